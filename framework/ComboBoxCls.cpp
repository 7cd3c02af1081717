/*
 * Makes one cell of a SpreadGrid act as a combo box whose items carry numbers, and moves its
 * choice to and from database records. An Init call binds the grid and fixes the cell in m_col and
 * m_row; reads mostly address the sheet by these coordinates, while writes first move the grid's
 * current cell there. Texts and selection live in the grid, the item numbers in arrays of this
 * object, matched by list position. The loading methods choose through selectFirst, which changes
 * the selection through setListIndex and so raises click.
 */
#include "framework/ComboBoxCls.h"

#include "data/SQLDefinition.h"
#include "framework/TabTools.h"
#include "platform/db/Engine.h"
#include "platform/vb/Strings.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"

using grid::SpreadGrid;

ComboBoxCls::ComboBoxCls(QObject *parent) : QObject(parent) {}

// ---- Binding ----

void ComboBoxCls::InitTable(QWidget *Card, SpreadGrid *ComboBoxTable)
{
    // The first grid stays bound for good; later calls change neither card nor grid. A null grid
    // does not count as bound, so a later call can still supply one.
    if (m_bound)
        return;
    m_card = Card;
    m_grid = ComboBoxTable;
    m_bound = ComboBoxTable != nullptr;
}

void ComboBoxCls::InitTableForUserCtrl(SpreadGrid *ComboBoxTable)
{
    InitTable(nullptr, ComboBoxTable);
}

void ComboBoxCls::Init(QWidget *Card, SpreadGrid *ComboBoxTable)
{
    InitTable(Card, ComboBoxTable);
    // The tag is read only here, so "NOSTYLE" must be set on the grid before Init.
    if (m_grid)
        defineCell(m_grid->Tag() != u"NOSTYLE");
}

void ComboBoxCls::InitForUserCtrl(SpreadGrid *ComboBoxTable)
{
    InitTableForUserCtrl(ComboBoxTable);
    if (m_grid)
        defineCell(true);
}

// One cell over the whole grid, looking like a plain combo box: no headers,
// no scroll bars, the list opening while the grid has the focus; styled, also
// no border and the program's control height.
void ComboBoxCls::defineCell(bool styled)
{
    // The height has to be set before the row height is derived from it further down. A
    // ControlHeight of 0 keeps the grid's own height.
    if (styled) {
        m_grid->setBorderStyle(0);
        const qint16 height = GLOBAL::ProjektDefaults().ControlHeight;
        if (height > 0)
            m_grid->setHeight(height);
    }
    m_grid->setMaxCols(1);
    m_grid->setMaxRows(1);
    m_col = m_row = 1;
    m_grid->setScrollBars(grid::ScrollBarsNone);
    m_grid->setDisplayColHeaders(false);
    m_grid->setDisplayRowHeaders(false);
    TabTools::SetColumn(m_grid, 1, SpreadGrid::TwipsToColWidth(m_grid->Width()), QString(), grid::CellTypeComboBox,
                        false, 0);
    m_grid->setRowHeightUnits(1, SpreadGrid::TwipsToRowHeight(m_grid->Height()));
    followGridSize();
    SetRowCol();
    m_grid->setTypeComboBoxMaxDrop(10);
    m_grid->setTypeComboBoxAutoSearch(1);
    // Last: a grid that has the focus opens its combo cell at once.
    m_grid->setEditModePermanent(true);
}

void ComboBoxCls::ResizeWith()
{
    if (!m_grid)
        return;
    m_grid->setColWidth(1, SpreadGrid::TwipsToColWidth(m_grid->Width()));
    followGridSize();
}

void ComboBoxCls::followGridSize()
{
    // The cell fills the grid also once the form's layout has sized it.
    SpreadGrid *table = m_grid;
    // The rule captures the grid pointer and not this object, so it does not depend on how long
    // the ComboBoxCls lives.
    table->setSizeRule(QStringLiteral("ComboBoxCls"), {1}, [table] {
        table->setColWidth(1, SpreadGrid::TwipsToColWidth(table->Width()));
        table->setRowHeightUnits(1, SpreadGrid::TwipsToRowHeight(table->Height()));
    });
}

// Turns a single cell of a larger grid into a combo box and leaves the grid's size, headers and
// other cells alone. The position is stored even when there is no grid yet.
void ComboBoxCls::InitExt(QWidget *Card, SpreadGrid *ComboBoxTable, int Col, int Row)
{
    InitTable(Card, ComboBoxTable);
    Position(Col, Row);
    if (!m_grid)
        return;
    SetRowCol();
    m_grid->setCellType(grid::CellTypeComboBox);
    m_grid->setTypeComboBoxEditable(false);
    m_grid->setTypeComboBoxMaxDrop(10);
    m_grid->setTypeComboBoxCurSel(-1);
    m_grid->setTypeComboBoxAutoSearch(1);
}

void ComboBoxCls::Position(int Col, int Row)
{
    // Values below 1 are raised to 1: Position(0, 5) means column 1, row 5. Moving to another cell
    // does not exchange the item numbers, which belong to this object.
    m_col = std::max(1, Col);
    m_row = std::max(1, Row);
    if (m_bound)
        SetRowCol();
}

void ComboBoxCls::SetRowCol()
{
    if (!m_grid)
        return;
    m_grid->setCol(m_col);
    m_grid->setRow(m_row);
}

// ---- Items ----

QStringList ComboBoxCls::items() const
{
    return m_grid ? m_grid->sheet()->comboItems(m_col, m_row) : QStringList();
}

void ComboBoxCls::AddItem(const QString &Element, int index)
{
    if (!m_grid)
        return;
    // The index has to be set before the string, because it says where the string goes.
    writeCell([&](SpreadGrid &g) {
        g.setTypeComboBoxIndex(index);
        g.setTypeComboBoxString(Element);
    });
    // With a negative index the new item is taken to be the last one: if the list now holds four
    // items, newIndex is 3. Callers can pass newIndex to setItemData.
    newIndex = index >= 0 ? index : ListCount() - 1;
}

void ComboBoxCls::Clear()
{
    if (m_grid) {
        SetRowCol();
        m_grid->comboRemoveItem(-1);
        m_grid->setText(QString());
    }
    // The numbers are reset even without a grid, so that new items do not inherit those of the old
    // list.
    m_itemData.fill(0);
}

void ComboBoxCls::RemoveItem(int index)
{
    writeCell([index](SpreadGrid &g) { g.comboRemoveItem(index); });
}

int ComboBoxCls::ListCount() const
{
    return int(items().size());
}

QString ComboBoxCls::List(int index) const
{
    const QStringList list = items();
    return index >= 0 && index < list.size() ? list.at(index) : QString();
}

void ComboBoxCls::setList(int index, const QString &Wert)
{
    if (!m_grid)
        return;
    SetRowCol();
    // Read before the text is replaced, so that the same item can be selected again afterwards.
    const int selected = m_grid->TypeComboBoxCurSel();
    m_grid->setTypeComboBoxIndex(index);
    m_grid->setTypeComboBoxString(Wert);
    if (selected >= 0 && selected == index)
        m_grid->setTypeComboBoxCurSel(selected);  // the cell shows the new text
}

QString ComboBoxCls::Text() const
{
    const int selected = ListIndex();
    return selected >= 0 ? List(selected) : QString();
}

void ComboBoxCls::setText(const QString &Wert)
{
    // Replaces the text of the selected list item itself; it does not search for an item with this
    // text.
    setList(m_grid ? ListIndex() : -1, Wert);
}

qint32 ComboBoxCls::ItemData(int index) const
{
    // MaxItemData is itself a valid index. Outside the range reading gives 0 and writing is
    // ignored, so items beyond it all count as number 0.
    return index >= 0 && index <= MaxItemData ? m_itemData[size_t(index)] : 0;
}

void ComboBoxCls::setItemData(int index, qint32 Wert)
{
    if (index >= 0 && index <= MaxItemData)
        m_itemData[size_t(index)] = Wert;
}

qint32 ComboBoxCls::ItemDataExt(int index) const
{
    return index >= 0 && index <= MaxItemData ? m_itemDataExt[size_t(index)] : 0;
}

void ComboBoxCls::setItemDataExt(int index, qint32 Wert)
{
    if (index >= 0 && index <= MaxItemData)
        m_itemDataExt[size_t(index)] = Wert;
}

// ---- Selection ----

int ComboBoxCls::ListIndex() const
{
    // Without a grid this is 0, not -1. Methods that would take 0 for a real selection therefore
    // test m_grid first.
    if (!m_grid)
        return 0;
    return m_grid->sheet()->comboCurSel(m_col, m_row);
}

void ComboBoxCls::setListIndex(int Wert)
{
    if (m_grid) {
        SetRowCol();
        m_grid->setTypeComboBoxCurSel(Wert);
    }
    // Raised on every call, also when the index is unchanged, is -1 or no grid is bound.
    emit click();
}

qint32 ComboBoxCls::value() const
{
    const int selected = m_grid ? ListIndex() : -1;
    return selected >= 0 ? ItemData(selected) : 0;
}

// Keeps the current selection if it matches, without a click; this also decides between
// duplicates. Otherwise it clears the selection and takes the first match, or leaves nothing
// selected. With A, B, C and A selected, looking for C raises click twice, first at index -1 and
// then at 2.
void ComboBoxCls::selectFirst(const std::function<bool(const QString &text, int index)> &matches)
{
    if (!m_grid)
        return;
    const int selected = ListIndex();
    if (selected >= 0 && matches(List(selected), selected))
        return;
    setListIndex(-1);
    const QStringList list = items();
    for (int i = 0; i < list.size(); ++i) {
        if (matches(list.at(i), i)) {
            setListIndex(i);
            return;
        }
    }
}

QString ComboBoxCls::fieldText(const db::Recordset &rs, const QString &field)
{
    const int index = rs.fieldIndex(field);
    if (index < 0)
        return QString();
    const vb::Variant &v = rs.value(index);
    return v.isNull() || v.isEmpty() ? QString() : v.toString();
}

void ComboBoxCls::DBLoad(const db::Recordset &DataDS, const QString &Feldname)
{
    const int index = DataDS.fieldIndex(Feldname);
    const vb::Variant v = index < 0 ? vb::Variant() : DataDS.value(index);
    // Text is converted by its leading number, so "12 x" looks for 12. A missing or null field
    // gives 0 and selects an item with number 0, if there is one.
    const double wanted = v.isNumberType() ? v.toDouble() : vb::Val(fieldText(DataDS, Feldname));
    selectFirst([&](const QString &, int i) { return ItemData(i) == wanted; });
}

void ComboBoxCls::DBLoadbyText(const db::Recordset &DataDS, const QString &Feldname, const QString &Prefix)
{
    // The prefix is cut off by length without being compared: with Prefix "AB" the value "AB7"
    // looks for "7". A value shorter than the prefix looks for an empty text.
    const QString wanted = fieldText(DataDS, Feldname).mid(Prefix.size());
    SetListbyText(wanted);
}

void ComboBoxCls::SetListbyText(const QString &Text)
{
    selectFirst([&](const QString &item, int) { return item == Text; });
}

void ComboBoxCls::SetListbyTextPrefix(const QString &TextPrefix)
{
    const QString prefix = vb::UCase(TextPrefix);
    // Upper and lower case are treated alike, so "ab" finds "Abc". An empty prefix matches every
    // item and so keeps the selection or takes the first item.
    selectFirst([&](const QString &item, int) { return vb::UCase(item).startsWith(prefix); });
}

// ---- Saving ----

void ComboBoxCls::DBSQLSave(SQLDefinition &DBData, const QString &Feldname) const
{
    const int selected = m_grid ? ListIndex() : -1;
    // No selection is stored as 0, the same value as a selected item with number 0; DBLoad cannot
    // tell the two apart.
    DBData.SQLSet(Feldname, selected >= 0 ? vb::Variant(ItemData(selected)) : vb::Variant(qint16(0)));
}

void ComboBoxCls::DBSQLSavebyText(SQLDefinition &DBData, const QString &Feldname, const QString &Prefix) const
{
    const int selected = m_grid ? ListIndex() : -1;
    // Counterpart of DBLoadbyText. Without a selection an empty text is stored, without the
    // prefix.
    DBData.SQLSet(Feldname, selected >= 0 ? vb::Variant(Prefix + List(selected)) : vb::Variant(QString()));
}

void ComboBoxCls::DBSave(db::Recordset &DataDS, const QString &Feldname) const
{
    const int selected = m_grid ? ListIndex() : -1;
    DataDS.setValue(DataDS.fieldIndex(Feldname),
                    selected >= 0 ? vb::Variant(ItemData(selected)) : vb::Variant(qint16(0)));
}

void ComboBoxCls::DBSavebyText(db::Recordset &DataDS, const QString &Feldname) const
{
    DataDS.setValue(DataDS.fieldIndex(Feldname), vb::Variant(Text()));
}

// ---- Properties of the cell and the grid ----

const grid::CellStyle *ComboBoxCls::cellStyle() const
{
    // Reads by coordinates and leaves the grid's current cell where it is. The result is null
    // without a grid, so each getter tests it.
    return m_grid ? &m_grid->cellStyle(m_col, m_row) : nullptr;
}

void ComboBoxCls::writeCell(const std::function<void(SpreadGrid &)> &write)
{
    if (!m_grid)
        return;
    // The grid's property setters work on its current cell, which other code may have moved since
    // the last call.
    SetRowCol();
    write(*m_grid);
}

int ComboBoxCls::AutoSearch() const
{
    return cellStyle() ? cellStyle()->comboAutoSearch : 0;
}

void ComboBoxCls::setAutoSearch(int Wert)
{
    writeCell([Wert](SpreadGrid &g) { g.setTypeComboBoxAutoSearch(Wert); });
}

qint32 ComboBoxCls::ComboBoxWidth() const
{
    return cellStyle() ? cellStyle()->comboWidth : 0;
}

void ComboBoxCls::setComboBoxWidth(qint32 Wert)
{
    writeCell([Wert](SpreadGrid &g) { g.setTypeComboBoxWidth(Wert); });
}

int ComboBoxCls::MaxVisibleLines() const
{
    return cellStyle() ? cellStyle()->comboMaxDrop : 0;
}

void ComboBoxCls::setMaxVisibleLines(int Wert)
{
    writeCell([Wert](SpreadGrid &g) { g.setTypeComboBoxMaxDrop(Wert); });
}

qint32 ComboBoxCls::ForeColor() const
{
    return cellStyle() ? qint32(cellStyle()->foreColor) : 0;
}

void ComboBoxCls::setForeColor(qint32 Wert)
{
    writeCell([Wert](SpreadGrid &g) { g.setForeColor(quint32(Wert)); });
}

bool ComboBoxCls::Enabled() const
{
    // Qt also reports false here while a parent widget is disabled.
    return m_grid && m_grid->isEnabled();
}

void ComboBoxCls::setEnabled(bool Wert)
{
    if (m_grid)
        m_grid->setEnabled(Wert);
}

bool ComboBoxCls::Visible() const
{
    // Tests only whether the grid itself is hidden, so a grid on a form not yet shown still counts
    // as visible.
    return m_grid && !m_grid->isHidden();
}

void ComboBoxCls::setVisible(bool Wert)
{
    if (m_grid)
        m_grid->setVisible(Wert);
}

QString ComboBoxCls::Tag() const
{
    return m_grid ? m_grid->Tag() : QString();
}

void ComboBoxCls::setTag(const QString &Wert)
{
    if (m_grid)
        m_grid->setTag(Wert);
}

QString ComboBoxCls::ToolTipText() const
{
    return m_grid ? m_grid->toolTip() : QString();
}

void ComboBoxCls::setToolTipText(const QString &Wert)
{
    if (m_grid)
        m_grid->setToolTip(Wert);
}

qint32 ComboBoxCls::top() const
{
    // Positions are pixels in Qt and twips for the callers: at 15 twips per pixel, y = 10 gives
    // 150, and setTop(150) leads back to 10. Halves round to the even number, so 2.5 becomes 2.
    return m_grid ? qint32(vb::RoundHalfEven(m_grid->y() * m_grid->twipsPerPixelY())) : 0;
}

void ComboBoxCls::setTop(qint32 Wert)
{
    if (m_grid)
        m_grid->move(m_grid->x(), int(vb::RoundHalfEven(Wert / m_grid->twipsPerPixelY())));
}

qint32 ComboBoxCls::left() const
{
    return m_grid ? qint32(vb::RoundHalfEven(m_grid->x() * m_grid->twipsPerPixelX())) : 0;
}

void ComboBoxCls::setLeft(qint32 Wert)
{
    if (m_grid)
        m_grid->move(int(vb::RoundHalfEven(Wert / m_grid->twipsPerPixelX())), m_grid->y());
}

qint32 ComboBoxCls::height() const
{
    // The grid's own Height and Width are already in twips, so unlike top and left they are only
    // rounded.
    return m_grid ? qint32(vb::RoundHalfEven(m_grid->Height())) : 0;
}

void ComboBoxCls::setHeight(qint32 Wert)
{
    if (m_grid)
        m_grid->setHeight(Wert);
}

qint32 ComboBoxCls::Width() const
{
    return m_grid ? qint32(vb::RoundHalfEven(m_grid->Width())) : 0;
}

void ComboBoxCls::setWidth(qint32 Wert)
{
    if (m_grid)
        m_grid->setWidth(Wert);
}
