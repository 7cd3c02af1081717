#pragma once

// The editor of skin-protection plans: plan lines of kind 2, each naming its
// objects, four product lists (skin protection, cleansing, care and
// disinfectant, each product with its concentration), an information and a
// note text, a line type, a remark and its areas. Built like the area plan
// editor; the lines are offered in three trees (by group, by station,
// alphabetically).

#include <QString>
#include <QWidget>
#include <memory>

#include "planning/PlanEditor.h"
#include "planning/PlanTrees.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
namespace richtext {
class RichTextBox;
}
using richtext::RichTextBox;

class PLANHand : public PlanEditor {
    Q_OBJECT
public:
    explicit PLANHand(QWidget *owner = nullptr);
    ~PLANHand() override;

    static inline constexpr int ProductGrids = 4;
    static inline constexpr int ProductRows = 5;
    static inline constexpr int ObjectRows = 10;
    // 255 / 6 product rows fit into one stored list.
    static inline constexpr int MaxProducts = 42;

    // ---- Controls ----
    QTabWidget *TreeTab;
    QTreeWidget *Tree[3];
    QGroupBox *Frame2;
    grid::SpreadGrid *DesTab[ProductGrids];
    QLabel *Label2, *Label3;
    RichTextBox *RTFWARUM, *RTFWie;
    QPushButton *BMStandardtext;
    QPlainTextEdit *Text1;
    QLabel *ZeilentypLab;
    QComboBox *Zeilentyp;
    QGroupBox *BereichFrame;
    QLabel *StationenLab, *AnzahlStat;
    QPushButton *BMAlle, *BMKeinen;

    // ---- Public members ----
    bool UserInputOK() override;
    void BufToScr(qint32 recordNumber) override;
    void FillTrees();
    void InitForm();
    void InitTab(grid::SpreadGrid *grid, const QString &header);
    void InitDesTab();
    void InitBereichTab();
    void FillDesinfTab(int grid, int row);

    PlanTrees *Trees() const { return m_trees.get(); }
    // How this editor's trees are filled.
    static PlanTrees::Options TreeOptions();
    // The plain header of product grid i.
    static QString ProductHeader(int grid);

    // ---- Event handlers (connected to the controls; callable from tests) ----
    void BMAlleClick();
    void BMKeinenClick();
    void BMStandardtextClick();
    void ToolbarButtonClick(int index) override;
    void TreeNodeClick(int index, QTreeWidgetItem *node);
    void TabCallBackClick();
    void ObjekttabEditMode(int column, int row, int mode, bool changed);
    void ListtabEditMode(int column, int row, int mode, bool changed);
    // The product grids' edit handler (grid 0 to 3).
    void DesTabEditMode(int grid, int column, int row, int mode, bool changed);
    void DesTabDblClick(int grid, int column, int row);
    void DesTabButtonClicked(int grid, int column, int row);
    void GridKeyDown(grid::SpreadGrid *grid, int &keyCode, int shift);
    void SeekTabEditMode(int column, int row, bool changed);
    void RichTextClick(RichTextBox *box);

protected:
    QList<QWidget *> screenControls() const override;
    QList<grid::SpreadGrid *> screenGrids() const override { return grids(); }
    QList<QWidget *> cardTabOrder() const override;
    QList<QWidget *> treeTabOrder() const override;
    void ClearScreen() override;
    void showNewLine() override;
    QStringList formsToClose() const override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void connectControls();
    void placeControls();
    void defineColumns();
    void formShowModeChanged(int state);
    void updateCounts();
    void updateProductHeaders();
    void countAreas();
    void markDesButtons(int grid);
    int productGridIndex(const grid::SpreadGrid *grid) const;
    PlanData::LineValues screenValues() override;
    QList<grid::SpreadGrid *> grids() const;
    void openLookupForm(grid::SpreadGrid *grid, int column);
    void setRowsKeepingFilled(grid::SpreadGrid *grid, int rows);
};
