#pragma once

// The editor of area hygiene plans: one plan line at a time is shown,
// created, changed or deleted; the lines of the plan are offered in three
// trees (by group, by area, alphabetically). The same form serves leaflets
// and care standards when the hand-over flags say so; the kind is read from
// the flags when the form opens and kept.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "planning/PlanData.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class SeekCls;
class PlanTrees;
namespace richtext {
class RichTextBox;
}
using richtext::RichTextBox;

namespace grid {
class SpreadGrid;
}
namespace ui {
class HiddenCheckBox;
class HiddenOptionButton;
}

class Planung : public QWidget {
    Q_OBJECT
public:
    explicit Planung(QWidget *owner = nullptr);
    ~Planung() override;

    // ---- Controls ----
    QTabWidget *TreeTab;
    QTreeWidget *Tree[3];
    grid::SpreadGrid *SeekTab;
    QToolBar *Toolbar1;
    QAction *ToolbarButton[4];  // 1 print, 3 HTML
    QPushButton *BMAccept, *BMDel, *BMEnd;
    QGroupBox *ObjFrame;
    grid::SpreadGrid *Objekttab, *HaeufTab, *PersoTab, *DesTab, *Listtab;
    QLabel *WarumLab, *WieLab;
    RichTextBox *RTFWARUM, *RTFWie;
    QPushButton *BMTEXTUP, *BMTEXTDOWN, *BMStandardtext;
    QPlainTextEdit *Text1;
    QLabel *ZeilentypLab;
    QComboBox *Zeilentyp;
    QGroupBox *BereichFrame;
    QLabel *BereicheLab, *AnzahlStat;
    QPushButton *BMAlle, *BMKeinen;
    QGroupBox *PlanChkFrm;
    QCheckBox *HYGCHK, *DesInfCHK, *ProtoCHK, *AushangCHK;
    ui::HiddenCheckBox *FormShowMode;
    ui::HiddenOptionButton *TabCallBack, *SeekTabCallBack;

    // ---- Public members ----
    void SetFormMode();
    void BufToScr(qint32 recordNumber);
    void FillTrees(const QString &condition = QString());
    bool UserInputOK();
    bool scrtobuf(qint32 recordNumber);
    bool SavePlanRela(qint32 recordNumber);
    void InitForm();
    void InitScreen();
    void InitSuchTab();
    void CheckSeekTab();
    void InitBereichTab();
    void InitDesTab();
    void FillDesinfTab(int row);

    // What the form shows and keeps (for its own handlers and tests).
    qint32 CurrentRecord() const { return m_recid; }
    bool IsNewLine() const { return m_newLine; }
    QString LoadedAreas() const { return m_loadedAreas; }
    QString CurrentAreaName() const { return m_currentArea; }
    PlanData::Kind Kind() const { return m_kind; }
    PlanTrees *Trees() const { return m_trees.get(); }

    // ---- Event handlers (connected to the controls; callable from tests) ----
    void BMAcceptClick();
    void BMDelClick();
    void BMEndClick();
    void BMAlleClick();
    void BMKeinenClick();
    void BMTextCopy(bool up);
    void BMStandardtextClick();
    void ToolbarButtonClick(int index);
    void TreeNodeClick(int index, QTreeWidgetItem *node);
    void TreeRightClickOnEmpty(int index);
    void TabCallBackClick();
    void GridEditEnd(grid::SpreadGrid *grid, int column, int row, int mode, bool changed);
    void GridDblClick(grid::SpreadGrid *grid, int column, int row);
    void GridKeyDown(grid::SpreadGrid *grid, int &keyCode, int shift);
    void DesTabButtonClicked(int column, int row);
    void SeekTabEditEnd(int column, int row, bool changed);
    void SeekTabCheckClicked(int column, int row);
    void RichTextClick(RichTextBox *box);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void connectControls();
    void placeControls();
    void LockScreen();
    void UnlockScreen();
    void setScreenEnabled(bool on);
    void ClearScreen();
    void SetViewButtons();
    void SetEditButtons();
    void ShowPlanButtons() { SetViewButtons(); }
    void HidePlanButtons() { SetEditButtons(); }
    void MarkCurrentArea();
    void formShowModeChanged(int state);
    void setGridHeader(grid::SpreadGrid *grid, const QString &text);
    void updateCounts();
    void markDesButtons();
    PlanData::LineValues screenValues(bool *ok);
    QList<QPair<qint32, QString>> listedAreas() const;
    void openLookupForm(grid::SpreadGrid *grid, int column);
    void lookUp(grid::SpreadGrid *grid, int column, int row, int mode);
    void lookUpArea(int column, int row, int mode);
    void lookUpDisinfectant(int column, int row, int mode);
    QList<grid::SpreadGrid *> grids() const;
    int areaType() const { return m_kind.areaType; }
    bool istHygieneplan() const { return m_istHygieneplan; }

    PlanData::Kind m_kind;
    bool m_istHygieneplan = true;
    bool m_istPflegeStandard = false;
    qint32 m_recid = 0;
    bool m_newLine = false;
    QString m_loadedAreas;
    qint32 m_firstObject = 0;
    QString m_currentArea;
    bool m_filterChanged = false;
    bool m_expanded[3] = {true, true, true};
    bool m_unloading = false;
    std::unique_ptr<PlanTrees> m_trees;
    std::unique_ptr<SeekCls> m_seek;      // the form's own search list
    std::unique_ptr<SeekCls> m_lookup;    // the grids' look-ups
};
