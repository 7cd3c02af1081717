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

#include "planning/PlanEditor.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class PlanTrees;
namespace richtext {
class RichTextBox;
}
using richtext::RichTextBox;


class Planung : public PlanEditor {
    Q_OBJECT
public:
    explicit Planung(QWidget *owner = nullptr);
    ~Planung() override;

    // ---- Controls ----
    QTabWidget *TreeTab;
    QTreeWidget *Tree[3];
    QGroupBox *ObjFrame;
    grid::SpreadGrid *HaeufTab, *PersoTab, *DesTab;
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

    // ---- Public members ----
    void BufToScr(qint32 recordNumber) override;
    void FillTrees(const QString &condition = QString());
    bool UserInputOK() override;
    void InitForm();
    void InitScreen();
    void InitSuchTab();
    void CheckSeekTab();
    void InitBereichTab();
    void InitDesTab();
    void FillDesinfTab(int row);

    // What the form shows and keeps (for its own handlers and tests).
    QString CurrentAreaName() const { return m_currentArea; }
    PlanData::Kind Kind() const { return m_kind; }
    PlanTrees *Trees() const { return m_trees.get(); }

    // ---- Event handlers (connected to the controls; callable from tests) ----
    void BMAlleClick();
    void BMKeinenClick();
    void BMTextCopy(bool up);
    void BMStandardtextClick();
    void ToolbarButtonClick(int index) override;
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
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void connectControls();
    void placeControls();
    QList<QWidget *> screenControls() const override;
    QList<grid::SpreadGrid *> screenGrids() const override { return grids(); }
    QList<QWidget *> cardTabOrder() const override;
    QList<QWidget *> treeTabOrder() const override;
    void ClearScreen() override;
    void prepareNewLine() override;
    void showNewLine() override;
    QStringList formsToClose() const override;
    void MarkCurrentArea();
    void formShowModeChanged(int state);
    void setGridHeader(grid::SpreadGrid *grid, const QString &text);
    void updateCounts();
    void markDesButtons();
    PlanData::LineValues screenValues() override;
    // Alt+O, W, P, D: to the objects, frequencies, staff or disinfectants.
    bool jumpToGrid(int key);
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
    QString m_currentArea;
    bool m_filterChanged = false;
    bool m_expanded[3] = {true, true, true};
};
