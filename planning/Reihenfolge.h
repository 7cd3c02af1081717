#pragma once

// The window that sets by hand the order of objects within their group, of
// the object groups, or of one area's plan lines within their group. Rows
// move by Ctrl+Up/Down or by dragging; the shown order is saved as
// positions 1, 2, 3 ... by grid row.

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <memory>

#include "data/DBTOOLSExec.h"
#include "framework/UnsavedWork.h"

class QPushButton;
class SeekCls;
namespace grid {
class SpreadGrid;
}
namespace ui {
class HiddenCheckBox;
class HiddenOptionButton;
}

// The small window that follows the mouse while a row is dragged.
class ToolTipFrm : public QWidget {
    Q_OBJECT
public:
    explicit ToolTipFrm(QWidget *owner = nullptr);
    // Light yellow, or red while over a row of another group.
    void setWarning(bool warning);
    bool warning() const { return m_warning; }

    QLabel *Label1 = nullptr;

private:
    bool m_warning = false;
};

class Reihenfolge : public QWidget, public framework::UnsavedWork {
    Q_OBJECT
public:
    explicit Reihenfolge(QWidget *owner = nullptr);
    ~Reihenfolge() override;
    // The form as the menu opens it; null (after the reason was told) when its
    // list could not be read.
    static Reihenfolge *Open(QWidget *owner = nullptr);
    // Whether a read of the list was refused (the form then does not stay open).
    bool readRefused() const { return m_readRefused; }

    // Asks about a changed order (state 1).
    bool ConfirmClose() override;

    void InitForm();
    void FillSortTable();
    void FillGruppenTable();
    void FillPlanSortTable();
    bool MoveSortRow(grid::SpreadGrid *grid, int from, int to);
    // Writes the shown order in one transaction; false (rolled back, after
    // its message) on failure.
    bool SaveSortOrder();
    // The area whose plan lines are shown (table 203).
    void setArea(qint32 area, const QString &caption);
    qint32 area() const { return m_area; }
    qint16 table() const { return m_table; }

    grid::SpreadGrid *SortTab = nullptr, *SuchTab = nullptr;
    QPushButton *BMACCEPT = nullptr, *BMEND = nullptr, *BMStandard = nullptr, *BMDel = nullptr;
    ui::HiddenCheckBox *FormShowMode = nullptr;
    ui::HiddenOptionButton *SeekTabCallBack = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void fillRows(const QList<QStringList> &rows);
    void listRefused();
    bool mayWrite() const;
    void FormShowModeClick();
    void BMACCEPTClick();
    void BMENDClick();
    void BMStandardClick();
    void SortTabKeyDown(int &key, int shift);
    void SuchTabEdit(int column);
    void SeekTabCallBackClick();
    void endDrag();
    int lastFilledRow() const;
    // Shows the order as stored again, of the kind shown.
    void fillAgain();

    qint16 m_table = 0;
    qint32 m_area = 0;
    bool m_readRefused = false;
    int m_dragRow = 0;
    QString m_dragGroup;
    bool m_borderShown = false;
    QPointer<ToolTipFrm> m_tip;
    std::unique_ptr<SeekCls> m_seek;
    DBTOOLS::RecordsetPtr m_rs;
    // Each shown row's position as read, by its key: a save writes a moved
    // row only while its position is still stored so.
    QHash<QString, vb::Variant> m_readPositions;
    bool m_unloading = false;
};
