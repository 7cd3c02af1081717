#pragma once

// A combo box drawn on a grid: a grid reduced to one cell (Init) or one cell
// of a larger grid (InitExt). It offers the members of a combo box, so that
// generic fill code fills it like a list box, and loads its selection from a
// record field and saves it to a field or a statement.
//
// The item texts, their order and the selection live in the grid cell; the
// object keeps the numbers of the items (ItemData, ItemDataExt) for positions
// 0 to 500. Positions count from 0; -1 means no selection.

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>

#include "platform/grid/SpreadGrid.h"
#include "platform/vb/Variant.h"

class QWidget;
class SQLDefinition;

namespace db {
class Recordset;
}

class ComboBoxCls : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxItemData = 500;

    explicit ComboBoxCls(QObject *parent = nullptr);

    // Position of the item AddItem added last.
    qint32 newIndex = 0;
    // 999 after creation; nothing reads it.
    qint16 Style = 999;

    // Appends the text (index -1, the default) or puts it at that position.
    void AddItem(const QString &Element, int index = -1);
    // Removes every item and the cell's text; all ItemData become 0
    // (ItemDataExt stays).
    void Clear();

    // Makes the grid a one-cell combo box.
    void Init(QWidget *Card, grid::SpreadGrid *ComboBoxTable);
    void InitForUserCtrl(grid::SpreadGrid *ComboBoxTable);
    // Makes one cell of a larger grid a combo cell that cannot be typed into.
    void InitExt(QWidget *Card, grid::SpreadGrid *ComboBoxTable, int Col, int Row);
    // Column 1 takes the grid's whole width.
    void ResizeWith();
    // The combo cell's address (each at least 1).
    void Position(int Col, int Row);
    // Bind form and grid once; later calls change nothing.
    void InitTable(QWidget *Card, grid::SpreadGrid *ComboBoxTable);
    void InitTableForUserCtrl(grid::SpreadGrid *ComboBoxTable);
    // Addresses the combo cell (current column and row of the grid).
    void SetRowCol();

    int AutoSearch() const;
    void setAutoSearch(int Wert);
    int ListCount() const;
    qint32 ComboBoxWidth() const;
    void setComboBoxWidth(qint32 Wert);
    // Positions outside 0 to 500 read 0 and are not written.
    qint32 ItemData(int index) const;
    void setItemData(int index, qint32 Wert);
    qint32 ItemDataExt(int index) const;
    void setItemDataExt(int index, qint32 Wert);
    // -1 for no selection; 0 when no grid is bound.
    int ListIndex() const;
    // Selects the item (-1: none) and raises click.
    void setListIndex(int Wert);
    bool Enabled() const;
    void setEnabled(bool Wert);
    // Place and size of the grid in twips.
    qint32 top() const;
    void setTop(qint32 Wert);
    qint32 left() const;
    void setLeft(qint32 Wert);
    qint32 height() const;
    void setHeight(qint32 Wert);
    qint32 Width() const;
    void setWidth(qint32 Wert);

    // Selects the item whose ItemData is the field's number (Null or empty: 0).
    void DBLoad(const db::Recordset &DataDS, const QString &Feldname);
    // Selects the item equal to the field's text without its first Len(Prefix) characters.
    void DBLoadbyText(const db::Recordset &DataDS, const QString &Feldname, const QString &Prefix);
    // The first item that begins with the text (without regard to case).
    void SetListbyTextPrefix(const QString &TextPrefix);
    // The first item equal to the text (case-sensitive).
    void SetListbyText(const QString &Text);
    // Removes the item; the ItemData values keep their positions.
    void RemoveItem(int index);
    // The field of the statement: the selected item's ItemData, or the
    // 16-bit 0 without a selection.
    void DBSQLSave(SQLDefinition &DBData, const QString &Feldname) const;
    // The field of the statement: Prefix and the selected item's text, or "".
    void DBSQLSavebyText(SQLDefinition &DBData, const QString &Feldname, const QString &Prefix) const;
    // The selected item's ItemData; 0 without a selection.
    qint32 value() const;
    // The field of the open record: ItemData (16-bit 0 without a selection) or the text.
    void DBSave(db::Recordset &DataDS, const QString &Feldname) const;
    void DBSavebyText(db::Recordset &DataDS, const QString &Feldname) const;

    // Writing has no effect; reading gives False.
    bool Sorted() const { return false; }
    void setSorted(bool) {}
    QString Tag() const;
    void setTag(const QString &Wert);
    QString List(int index) const;
    // Replaces the item's text (-1 appends, as AddItem).
    void setList(int index, const QString &Wert);
    // The selected item's text; "" for none. Writing replaces the selected
    // item's text, or appends one without a selection.
    QString Text() const;
    void setText(const QString &Wert);
    QString ToolTipText() const;
    void setToolTipText(const QString &Wert);
    int MaxVisibleLines() const;
    void setMaxVisibleLines(int Wert);
    qint32 ForeColor() const;
    void setForeColor(qint32 Wert);
    bool Visible() const;
    void setVisible(bool Wert);

    grid::SpreadGrid *grid() const { return m_grid; }

signals:
    void click();

private:
    // The item matching `matches`, or -1; a selected matching item stays
    // without an event.
    void selectFirst(const std::function<bool(const QString &text, int index)> &matches);
    void defineCell(bool styled);
    // Keeps the cell as wide and high as the grid whenever the grid changes its size.
    void followGridSize();
    // The combo cell's style; nullptr without a grid.
    const grid::CellStyle *cellStyle() const;
    // Addresses the combo cell and writes to it; nothing without a grid.
    void writeCell(const std::function<void(grid::SpreadGrid &)> &write);
    QStringList items() const;
    static QString fieldText(const db::Recordset &rs, const QString &field);

    QPointer<grid::SpreadGrid> m_grid;
    QPointer<QWidget> m_card;
    bool m_bound = false;
    int m_col = 1, m_row = 1;
    std::array<qint32, MaxItemData + 1> m_itemData{};
    std::array<qint32, MaxItemData + 1> m_itemDataExt{};
};
