/*
 * Edits one plan line at a time in a form with three plan trees, a search grid, grids for objects
 * and areas, four product grids and two rich texts. A click on a plan node or a number typed into
 * the search grid leads to BufToScr, which loads the record into the controls; screenValues goes
 * the other way and gathers the controls into the values to save. FormShowMode is the shared
 * state: 1 locks trees and search during an edit, 0 opens them again, and 2 is set while a record
 * is being loaded. The product grids are addressed by index, and that index must mean the same
 * product kind wherever it is used.
 */
#include "planning/PLANHand.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/EditEditor.h"
#include "framework/HandOver.h"
#include "framework/MeravoBAS.h"
#include "framework/OCXTools.h"
#include "framework/PlanListFields.h"
#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "framework/Targets.h"
#include "planning/PlanForms.h"
#include "planning/PlanTrees.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/grid/SpreadTypes.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsText.h"

using namespace PlanForms;

namespace {

// The least height leaves the controls a small margin and fits a 1366 x 768 screen.
constexpr int MinWidth = 13995, MinHeight = 10200;

}  // namespace

// The order matters: PlanTrees and connectControls take pointers that buildControls creates, and
// the saved window size is restored before InitForm, which lays out the controls and derives the
// column widths from it.
PLANHand::PLANHand(QWidget *owner) : PlanEditor(owner)
{
    setObjectName(QStringLiteral("PLANHand"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    m_trees = std::make_unique<PlanTrees>(Tree[0], Tree[1], Tree[2], TreeOptions());
    connectControls();
    setProperty("Tag", QStringLiteral("PLANUNGHAUT"));
    setWindowTitle(QStringLiteral("Planung Hautschutz"));
    resize(twips(MinWidth), twips(MinHeight));
    setMinimumSize(twips(MinWidth), twips(MinHeight));
    VBTools::RestoreFormPosition(this, false);
    InitForm();
    FillTrees();
    m_recid = 0;
}

// Defined here, where PlanTrees is a complete type, as the smart pointer needs that to delete its
// object.
PLANHand::~PLANHand() = default;

PlanTrees::Options PLANHand::TreeOptions()
{
    PlanTrees::Options options;
    // The same 2 that screenValues stores as `ablauf` in a saved line; the two belong together.
    options.ablauf = 2;
    // Group pictures 5 to 8 in turn, shown on the plan nodes as they are.
    options.groupImageFirst = 4;
    options.groupImageLast = 8;
    options.groupImageWrap = 5;
    options.planImageOffset = 0;
    options.alphaImage = PlanTrees::PlanBase;
    options.cacheExtraTexts = false;
    options.skipBlankAreas = false;
    options.skipBlankGroups = false;
    options.waitCursor = false;
    return options;
}

// The index runs parallel to DesTab: 0 to 2 go with PLA_HANDDES0 to PLA_HANDDES2 and 3 with
// PLA_DESINFEKTION. An index outside the range gives an empty text.
QString PLANHand::ProductHeader(int grid)
{
    static const char *const headers[] = {"Hautschutz", "Hautreinigung", "Hautpflege", "Desinfektionsmittel"};
    return grid >= 0 && grid < ProductGrids ? QString::fromUtf8(headers[grid]) : QString();
}

// The grids that share the signal handling in connectControls. SeekTab is left out because it has
// its own edit handler there.
QList<grid::SpreadGrid *> PLANHand::grids() const
{
    return {Objekttab, DesTab[0], DesTab[1], DesTab[2], DesTab[3], Listtab};
}

// Returns -1 for a grid that is not a product grid, which connectControls uses to tell the two
// kinds apart.
int PLANHand::productGridIndex(const grid::SpreadGrid *g) const
{
    for (int i = 0; i < ProductGrids; ++i)
        if (DesTab[i] == g)
            return i;
    return -1;
}

// ---- Controls ----

void PLANHand::buildControls()
{
    TreeTab = new QTabWidget(this);
    TreeTab->setObjectName(QStringLiteral("TreeTab"));
    const char *tabs[] = {"Gruppen", "Stationen", "A-Z"};
    for (int i = 0; i < 3; ++i) {
        // Created without a parent; addTab hands the tree over to the tab widget, which then owns
        // it.
        Tree[i] = new QTreeWidget;
        Tree[i]->setObjectName(QStringLiteral("Tree%1").arg(i));
        Tree[i]->setHeaderHidden(true);
        TreeTab->addTab(Tree[i], QString::fromUtf8(tabs[i]));
    }
    SeekTab = makeGrid(this, QStringLiteral("SeekTab"));
    makeEditorButtons(this, Toolbar1, ToolbarButton, BMAccept, BMDel, BMEnd);
    BMDel->setEnabled(false);

    Frame2 = new QGroupBox(QStringLiteral("Objekt und Bereich"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Objekttab = makeGrid(Frame2, QStringLiteral("Objekttab"));
    for (int i = 0; i < ProductGrids; ++i)
        DesTab[i] = makeGrid(Frame2, QStringLiteral("DesTab%1").arg(i));
    Label2 = makeLabel(Frame2, QStringLiteral("Label2"), QStringLiteral("Info"));
    RTFWARUM = new RichTextBox(Frame2);
    RTFWARUM->setObjectName(QStringLiteral("RTFWARUM"));
    Label3 = makeLabel(Frame2, QStringLiteral("Label3"), QStringLiteral("Hinweis"));
    RTFWie = new RichTextBox(Frame2);
    RTFWie->setObjectName(QStringLiteral("RTFWie"));
    for (RichTextBox *box : {RTFWARUM, RTFWie}) {
        box->setReadOnly(true);  // edited in the rich-text editor
        // A click opens the editor; as a Tab stop it would show no caret
        // and do nothing.
        box->setFocusPolicy(Qt::ClickFocus);
        // The filter sits on the viewport because that is the widget a scroll area receives its
        // mouse events on. eventFilter compares against the same viewports.
        box->viewport()->installEventFilter(this);
    }
    BMStandardtext = makeButton(Frame2, QStringLiteral("BMStandardtext"), QStringLiteral("Standardtext"));
    BMStandardtext->setVisible(false);
    Text1 = new QPlainTextEdit(Frame2);
    Text1->setObjectName(QStringLiteral("Text1"));
    // The Tab key moves on to the next control instead of writing a tab character into the remark.
    Text1->setTabChangesFocus(true);
    makeLineType(Frame2, ZeilentypLab, Zeilentyp);

    BereichFrame = new QGroupBox(QStringLiteral("Plan und Bereich"), Frame2);
    BereichFrame->setObjectName(QStringLiteral("BereichFrame"));
    StationenLab = makeLabel(BereichFrame, QStringLiteral("StationenLab"), QStringLiteral("Stationen"));
    makeAreaControls(BereichFrame, AnzahlStat, BMAlle, BMKeinen, Listtab);

    for (grid::SpreadGrid *g : grids())
        g->setScrollBars(grid::ScrollBarsVertical);
    makeHiddenControls();
}

void PLANHand::connectControls()
{
    connectEditorButtons();
    connect(BMAlle, &QPushButton::clicked, this, [this] { BMAlleClick(); });
    connect(BMKeinen, &QPushButton::clicked, this, [this] { BMKeinenClick(); });
    connect(BMStandardtext, &QPushButton::clicked, this, [this] { BMStandardtextClick(); });
    for (int i = 0; i < 3; ++i)
        connect(Tree[i], &QTreeWidget::itemClicked, this,
                [this, i](QTreeWidgetItem *item, int) { TreeNodeClick(i, item); });
    connectRemark(this, Text1, [this] { SetFormMode(); });
    connectLineType(this, Zeilentyp, [this] { SetFormMode(); });
    FormShowMode->onChange(this, [this](int state) { formShowModeChanged(state); });
    TabCallBack->onClick(this, [this] { TabCallBackClick(); });
    // The first value of the search result is taken as the record number to load.
    SeekTabCallBack->onClick(this, [this] { BufToScr(m_seek->SeekTabGetItem(1).toLong()); });

    for (grid::SpreadGrid *g : grids()) {
        connect(g, &grid::SpreadGrid::keyDown, this, [this, g](int &key, int shift) { GridKeyDown(g, key, shift); });
        connect(g, &grid::SpreadGrid::gotFocus, this, [g] { TabTools::TabEditOn(g, false, nullptr); });
        connect(g, &grid::SpreadGrid::lostFocus, this, [g] { TabTools::TabEditOff(g); });
        const int i = productGridIndex(g);
        connect(g, &grid::SpreadGrid::editModeChanged, this, [this, g, i](int col, int row, int mode, bool changed) {
            // Only the end of an edit, mode 0, is passed on; the handlers are not called when
            // editing begins.
            if (mode != 0)
                return;
            if (g == Objekttab)
                ObjekttabEditMode(col, row, mode, changed);
            else if (g == Listtab)
                ListtabEditMode(col, row, mode, changed);
            else
                DesTabEditMode(i, col, row, mode, changed);
        });
        // Product grids have buttons and two texts per row, so they get extra handlers and a tool
        // tip of their own; the object and area grids show the tip of the single cell.
        if (i >= 0) {
            connect(g, &grid::SpreadGrid::cellDoubleClicked, this, [this, i](int col, int row) { DesTabDblClick(i, col, row); });
            connect(g, &grid::SpreadGrid::buttonClicked, this,
                    [this, i](int col, int row, int) { DesTabButtonClicked(i, col, row); });
            connect(g, &grid::SpreadGrid::gridMouseMove, this, [g](int, int, int x, int y) {
                int col = 0, row = 0;
                g->cellFromPoint(x, y, &col, &row);
                // Column and row start at 0, so a point on no cell or on a header leaves the tool
                // tip as it was. Elsewhere the tip joins columns 3 and 7 of the row, whichever
                // cell the mouse is over.
                if (row > 0 && col > 0)
                    g->setToolTip(g->cellText(3, row) + QStringLiteral("   ") + g->cellText(7, row));
            });
        } else {
            connect(g, &grid::SpreadGrid::gridMouseMove, this, [g](int, int, int x, int y) {
                TabTools::SetCellToolTip(g, x, y);
            });
        }
    }
    // Tab order at the grid edges (home cell: column 2, row 1).
    const struct {
        // For each grid, the control that follows it and the one before it. Keep this in step with
        // cardTabOrder.
        grid::SpreadGrid *grid;
        QWidget *next, *previous;
    } edges[] = {{Objekttab, Listtab, BMEnd},     {Listtab, Zeilentyp, Objekttab}, {DesTab[0], DesTab[1], Zeilentyp},
                 {DesTab[1], DesTab[2], DesTab[0]}, {DesTab[2], DesTab[3], DesTab[1]}, {DesTab[3], Text1, DesTab[2]}};
    // The lambda copies its entry, because the array is local and gone by the time the signal
    // arrives. Leaving DesTab[3] forward goes to Text1, backward to DesTab[2].
    for (const auto &e : edges)
        connect(e.grid, &grid::SpreadGrid::advance, this,
                [e](bool forward) { TabTools::TabAdvance(e.grid, 2, 1, forward, e.next, e.previous); });

    connect(SeekTab, &grid::SpreadGrid::editModeChanged, this, [this](int col, int row, int mode, bool changed) {
        if (mode == 0)
            SeekTabEditMode(col, row, changed);
    });
}

// The two rich-text boxes are in the list, but with click focus only the Tab key passes over them.
QList<QWidget *> PLANHand::cardTabOrder() const
{
    // The grids hand the focus on from the objects to the areas, the line
    // type, the four product grids and the remark.
    return {Objekttab, Listtab, Zeilentyp, DesTab[0], DesTab[1], DesTab[2], DesTab[3],
            RTFWARUM,  RTFWie,  Text1,     BMAlle,    BMKeinen,  BMStandardtext};
}

QList<QWidget *> PLANHand::treeTabOrder() const
{
    // A tab widget's focus proxy is its tab bar, which is the part that takes the keyboard focus.
    return {TreeTab->focusProxy(), Tree[0], Tree[1], Tree[2]};
}

// ---- Set-up ----

void PLANHand::InitForm()
{
    startInitForm();
    Zeilentyp->setProperty("Tag", 0);
    Zeilentyp->setCurrentIndex(0);
    LockScreen();
    // Must come before the grids are set up, as their column widths are shares of the grid's
    // current width.
    placeControls();
    InitTab(Objekttab, QStringLiteral("Objekt"));
    Objekttab->setMaxRows(ObjectRows + 1);
    InitDesTab();
    Init_SuchTab();
    InitBereichTab();
    ToolbarButton[1]->setEnabled(true);
    ToolbarButton[3]->setEnabled(true);
    m_recid = 0;
    AnzahlStat->setText(QStringLiteral("0"));
    applyDefaultFont(RTFWARUM);
    applyDefaultFont(RTFWie);
    FormShowMode->setValue(0);
}

// Column 1 has no width: it is part of each row but not seen. Of 6000 usable twips the code column
// gets 1200 and the text column 4740.
void PLANHand::InitTab(grid::SpreadGrid *g, const QString &header)
{
    g->setMaxCols(3);
    const double w = usableTwips(g);
    TabTools::SetColumn(g, 1, 0, QString(), grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(g, 2, grid::SpreadGrid::TwipsToColWidth(w * 0.20), QStringLiteral("Code"), grid::CellTypeEdit,
                        false, 20);
    TabTools::SetColumn(g, 3, grid::SpreadGrid::TwipsToColWidth(w * 0.79), header, grid::CellTypeEdit, false, 255);
}

void PLANHand::InitDesTab()
{
    for (int i = 0; i < ProductGrids; ++i) {
        grid::SpreadGrid *g = DesTab[i];
        g->setMaxCols(7);
        setRowsKeepingFilled(g, ProductRows);
        const double w = usableTwips(g);
        // The visible shares are 0.08, 0.38, 0.07, 0.08 and 0.38, together 0.99 of the usable
        // width. Columns 1 and 5 have no width, each standing before a pair of code and text.
        auto width = [w](double share) { return grid::SpreadGrid::TwipsToColWidth(w * share); };
        TabTools::SetColumn(g, 1, 0, QString(), grid::CellTypeEdit, false, 20);
        TabTools::SetColumn(g, 2, width(0.08), QStringLiteral("Code"), grid::CellTypeEdit, false, 20);
        TabTools::SetColumn(g, 3, width(0.38), ProductHeader(i), grid::CellTypeEdit, false, 255);
        TabTools::SetColumn(g, 4, width(0.07), QStringLiteral("?"), grid::CellTypeEdit, false, 20);
        TabTools::SetColumn(g, 5, 0, QString(), grid::CellTypeEdit, false, 20);
        TabTools::SetColumn(g, 6, width(0.08), QStringLiteral("Code"), grid::CellTypeEdit, false, 20);
        TabTools::SetColumn(g, 7, width(0.38), QStringLiteral("Konzentr. + Einwirkzeit"), grid::CellTypeEdit, false,
                            255);
        // Needed after the columns are defined, because that made column 4 a plain edit column and
        // the buttons have to be set again row by row.
        markDesButtons(i);
    }
}

void PLANHand::InitBereichTab()
{
    Listtab->setMaxCols(3);
    // Rows are only added here, never removed, so areas in rows beyond the limit are kept.
    if (Listtab->MaxRows() < PlanData::MaxAreas)
        Listtab->setMaxRows(PlanData::MaxAreas);
    const double w = usableTwips(Listtab);
    TabTools::SetColumn(Listtab, 1, 0, QString(), grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(Listtab, 2, grid::SpreadGrid::TwipsToColWidth(w * 0.20), QStringLiteral("Code"),
                        grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(Listtab, 3, grid::SpreadGrid::TwipsToColWidth(w * 0.71), QStringLiteral("Bereich/Ablauf"),
                        grid::CellTypeEdit, false, 255);
    // The shares set above are only a starting point; the code and text columns are divided anew
    // by their content.
    TabTools::ShareWidthByContent(Listtab, 2, 3);
}

// ---- Layout ----

void PLANHand::setRowsKeepingFilled(grid::SpreadGrid *g, int rows)
{
    // Rows added with Shift+Insert stay while they hold something.
    int last = 0;
    // Searches upward from the last row and stops at the first one with text in any column. With
    // 10 rows wanted, 14 present and text in row 12, the grid keeps 12 rows; if all the extra rows
    // are blank, it goes back to 10.
    for (int row = g->MaxRows(); row > rows && last == 0; --row)
        for (int col = 1; col <= g->MaxCols() && last == 0; ++col)
            if (!g->cellText(col, row).trimmed().isEmpty())
                last = row;
    g->setMaxRows(std::max(rows, last));
}

void PLANHand::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize that arrives before the controls exist must not touch them; FormShowMode, null
    // until then, serves as the sign.
    if (!FormShowMode)
        return;
    // Placing comes first, since the columns are measured against the new grid sizes.
    placeControls();
    defineColumns();
}

void PLANHand::defineColumns()
{
    // This runs again after a resize, with data in the grids, so the row counts go through
    // setRowsKeepingFilled instead of being cut to the standard number.
    InitTab(Objekttab, QStringLiteral("Objekt"));
    setRowsKeepingFilled(Objekttab, ObjectRows);
    InitDesTab();
    InitBereichTab();
}

void PLANHand::placeControls()
{
    // The twips by which the window exceeds its minimum size, at 15 twips to a pixel and never
    // below 0. A width of 1033 pixels is 15495 twips, so a is 1500 and the controls meant to widen
    // grow by that much.
    const int a = std::max(0, int(width() * 15) - MinWidth);
    const int b = std::max(0, int(height() * 15) - MinHeight);
    place(TreeTab, 120, 120, 3300, b + 9250);
    place(SeekTab, 120, b + 9435, 3300, 560);
    place(BMAccept, 3600, b + 9480, 1200, 400);
    place(BMDel, 4900, b + 9480, 1200, 400);
    place(BMEnd, 6200, b + 9480, 1200, 400);
    place(Toolbar1, a + 9000, b + 9420, 1500, 500);
    place(Frame2, 3540, 60, a + 10245, b + 9315);
    // The extra height is shared out in ninths: one each for the object grid and the four product
    // grids, two for each rich text. With b at 1800 a product grid grows by 200 to 1310. A changed
    // share means that everything placed below it has to shift as well.
    const int gridHeight = 1110 + b / 9;
    place(Objekttab, 120, 300, a + 6900, 1140 + b / 9);
    // The added b / 9 makes room for the growth of the object grid above. At minimum height the
    // tops are 1425, 2535, 3645 and 4755, and the last grid ends at 5865, just above Label2.
    for (int i = 0; i < ProductGrids; ++i)
        place(DesTab[i], 120, 1425 + gridHeight * i + b / 9, a + 6900, gridHeight);
    place(Label2, 120, 5880 + 5 * b / 9, 3000, 200);
    place(RTFWARUM, 120, 6075 + 5 * b / 9, a + 6900, 1170 + 2 * b / 9);
    place(Label3, 120, 7230 + 7 * b / 9, 3000, 200);
    place(RTFWie, 120, 7425 + 7 * b / 9, a + 6900, 1170 + 2 * b / 9);
    place(Text1, 120, b + 8640, a + 4980, 600);
    place(ZeilentypLab, a + 5145, b + 8640, 1800, 240);
    place(Zeilentyp, a + 5205, b + 8880, 1815, 330);
    // Lies over ZeilentypLab, so the two cannot be shown together; buildControls hides the button.
    place(BMStandardtext, a + 5205, b + 8640, 1390, 330);
    place(BereichFrame, a + 7095, 240, 3075, b + 9060);
    place(StationenLab, 120, 280, 1000, 260);
    place(AnzahlStat, 1150, 280, 700, 260);
    place(BMAlle, 2130, 240, 420, 330);
    place(BMKeinen, 2580, 240, 420, 330);
    place(Listtab, 120, 620, 2835, b + 8340);
}

// ---- States ----

void PLANHand::formShowModeChanged(int state)
{
    VBTools::SetEditModeButtons(this, state);
    // During an edit the trees and the search are locked, so that no other line can be loaded over
    // the unsaved input. State 2 has no branch and leaves them as they are.
    if (state == 1) {
        SetEditButtons();
        m_seek->SeekTabDisable();
        TabTools::TabLock(SeekTab, true);
        SeekTab->setEnabled(false);
        TreeTab->setEnabled(false);
    } else if (state == 0) {
        SetViewButtons();
        m_seek->SeekTabEnable();
        TabTools::TabUnlock(SeekTab, true);
        SeekTab->setEnabled(true);
        TreeTab->setEnabled(true);
    }
}

QList<QWidget *> PLANHand::screenControls() const
{
    return {Zeilentyp, RTFWARUM, RTFWie, BMAlle, BMKeinen, Text1};
}

void PLANHand::ClearScreen()
{
    // Emptying the remark and the line type can trigger their change handlers, which call
    // SetFormMode. The earlier mode is therefore remembered here and put back as the last step, so
    // that clearing does not count as an edit.
    const int previous = startClear({RTFWARUM, RTFWie});
    Text1->clear();
    TabTools::TabClearAll({Objekttab, Listtab, DesTab[0], DesTab[1], DesTab[2], DesTab[3]});
    for (int i = 0; i < ProductGrids; ++i) {
        // With column 1 empty again, the buttons of the cleared rows turn back into plain cells.
        markDesButtons(i);
        // Loading a line adds a count to the header, so the plain text is put back.
        DesTab[i]->setCellText(3, 0, ProductHeader(i));
    }
    Objekttab->setCellText(3, 0, QStringLiteral("Objekt"));
    Zeilentyp->setCurrentIndex(0);
    Zeilentyp->setProperty("Tag", 0);
    AnzahlStat->setText(QStringLiteral("0"));
    FormShowMode->setValue(previous);
}

// The hidden column 1 decides whether a row counts as filled, not the visible text. Call this
// after each change to the rows, or a button stays on an empty row or is missing on a filled one.
void PLANHand::markDesButtons(int i)
{
    grid::SpreadGrid *g = DesTab[i];
    for (int row = 1; row <= g->MaxRows(); ++row) {
        const bool filled = !g->cellText(1, row).trimmed().isEmpty();
        TabTools::SetCellType(g, 4, row, filled ? grid::CellTypeButton : grid::CellTypeStaticText, false, 20);
        if (filled)
            g->setCellText(4, row, QStringLiteral("..."));
    }
}

void PLANHand::updateProductHeaders()
{
    for (int i = 0; i < ProductGrids; ++i)
        DesTab[i]->setCellText(3, 0, counted(ProductHeader(i), DesTab[i]));
}

void PLANHand::countAreas()
{
    AnzahlStat->setText(QString::number(MeravoBAS::ZaehleGefuellteZeilen(Listtab)));
}

void PLANHand::updateCounts()
{
    Objekttab->setCellText(3, 0, counted(QStringLiteral("Objekt / Checkpoints"), Objekttab));
    updateProductHeaders();
    countAreas();
}

// ---- Loading ----

void PLANHand::BufToScr(qint32 recordNumber)
{
    // Number 0 stands for no record and leaves an empty, locked form.
    if (recordNumber == 0) {
        ClearScreen();
        LockScreen();
        return;
    }
    const DBTOOLS::RecordsetPtr rs = openLine(recordNumber, 2);
    if (!rs)
        return;
    // Filling the controls fires the same signals as typing. The mode is 2 until all of them are
    // filled and goes to 0 only then.
    FormShowMode->setValue(2);
    m_loadedAreas = showTypeAndAreas(*rs, Zeilentyp, Listtab);
    // The object grid is filled from two columns, the list of further objects here and the single
    // main object next. screenValues splits the grid's list into the same two again.
    TabTools::FillTabByRecIDList(Objekttab, vb::Variant(fieldText(*rs, "PLA_OBJEKTEXT")), PlanData::ObjectTable, 1,
                                 false, 2, QStringLiteral("\\"));
    MeravoBAS::FillTabFromRecid(Objekttab, fieldNumber(*rs, "PLA_OBJEKT"), PlanData::ObjectTable);
    // The order must match DesTab, ProductHeader and the targets in screenValues; otherwise
    // products would be saved to a different column than they were read from.
    const char *lists[] = {"PLA_HANDDES0", "PLA_HANDDES1", "PLA_HANDDES2", "PLA_DESINFEKTION"};
    for (int i = 0; i < ProductGrids; ++i) {
        MeravoBAS::FillDesTabFromList(DesTab[i], vb::Variant(fieldText(*rs, lists[i])));
        markDesButtons(i);
    }
    Text1->setPlainText(fieldText(*rs, "PLA_BEMERKUNG"));
    // The edit control can return a text that differs from the stored one, for example in its line
    // ends. Both forms are kept, and the remark passes through remarkToSave when it is collected.
    keepRemark(fieldText(*rs, "PLA_BEMERKUNG"), Text1->toPlainText());
    // The stored rich text has its apostrophes escaped; this undoes the Encode in screenValues.
    RTFWARUM->setTextRtf(ApostropheEscape::Decode(fieldText(*rs, "PLA_RTFWARUM")));
    RTFWie->setTextRtf(ApostropheEscape::Decode(fieldText(*rs, "PLA_RTFWIE")));
    m_firstObject = fieldNumber(*rs, "PLA_OBJEKT");
    FormShowMode->setValue(0);
    UnlockScreen();
    // Set only after the controls are filled, so the number does not name a record that is not yet
    // on screen.
    m_recid = recordNumber;
    keepRead(*rs);
    ShowPlanButtons();
    Frame2->setTitle(QStringLiteral("Objekt und Bereich    [") + QString::number(recordNumber) + QLatin1Char(']'));
    // Comes last because the counts are taken from the filled grids.
    updateCounts();
}

void PLANHand::FillTrees()
{
    m_trees->FillTrees();
    for (QTreeWidget *tree : Tree)
        OCXTools::TreeExpandAll(tree, true);
}

// ---- Saving ----

bool PLANHand::UserInputOK()
{
    // The answer is read both as a list and as a plain number, and is refused only if neither
    // gives an id; a bare 7 passes. Areas are checked before objects, so with both missing the
    // user is told about the areas first.
    if (IdListField::Ids(TabTools::GetRecIDList(Listtab, 1000, false)).isEmpty() &&
        TabTools::GetRecIDList(Listtab, 1000, false).toLong() <= 0)
        return refuseFor(Listtab, QStringLiteral(" Sie müssen mindestens eine Station auswählen"));
    if (IdListField::Ids(TabTools::GetRecIDList(Objekttab, 1000, false)).isEmpty() &&
        TabTools::GetRecIDList(Objekttab, 1000, false).toLong() <= 0)
        return refuseFor(Objekttab, QStringLiteral(" Sie müssen mindestens eine Objekt auswählen"));
    return true;
}

// The counterpart of BufToScr: reads the controls and changes none of them. Both rich texts are
// taken twice, as plain text and as escaped RTF.
PlanData::LineValues PLANHand::screenValues()
{
    const bool duplicates = VBTools::GetGlobalValue(VBTools::GVDoppelt).toBool();
    PlanData::LineValues v;
    v.handDes = true;
    v.hyg = 0;
    // The combo box counts from 0 and the stored type from 1, so the first entry is saved as 1.
    v.zeilentyp = Zeilentyp->currentIndex() + 1;
    v.bemerkung = remarkToSave(Text1->toPlainText());
    v.ablauf = 2;
    v.warum = RTFWARUM->text();
    v.rtfWarum = ApostropheEscape::Encode(RTFWARUM->textRtf());
    v.wie = RTFWie->text();
    v.rtfWie = ApostropheEscape::Encode(RTFWie->textRtf());
    v.station = stationList();
    const vb::Variant objects = MeravoBAS::GetTabIDListe(Objekttab, PlanData::MaxListEntries, 1, duplicates);
    // A one-row answer is the number itself.
    const QString objectList = objects.isString() ? objects.toString()
                               : objects.toLong() > 0 ? IdListField::Item(objects.toLong(), IdListField::InMemory)
                                                      : QString();
    // With the objects 5, 6 and 7 in the grid, 5 becomes the main object and 6 and 7 the further
    // ones, so the order of the rows matters.
    const IdListField::ObjectColumns split = IdListField::SplitObjects(objectList);
    v.objekt = split.first;
    v.objektExt = split.further;
    vb::Variant *targets[] = {&v.handDes0, &v.handDes1, &v.handDes2, &v.desinfektion};
    for (int i = 0; i < ProductGrids; ++i) {
        const vb::Variant list = MeravoBAS::GetDesTabProductList(DesTab[i], MaxProducts, true);
        // An answer that is not a string counts as no products, and a blank list is stored as
        // null, not as an empty text.
        const QString text = list.isString() ? IdListField::ToStored(list.toString()) : QString();
        *targets[i] = text.trimmed().isEmpty() ? vb::Variant::null() : vb::Variant(text);
    }
    return v;
}

void PLANHand::showNewLine()
{
    Frame2->setTitle(QStringLiteral("Objekt und Bereich"));
}

QStringList PLANHand::formsToClose() const
{
    return {QStringLiteral("Bereiche"), QStringLiteral("Checkpoints"), QStringLiteral("StammTSL"),
            QStringLiteral("Desinfekt"), QStringLiteral("STDText")};
}

// ---- Buttons ----

void PLANHand::BMAlleClick()
{
    // The count is renewed only if the areas were really listed; otherwise the grid and its number
    // stay as they are.
    if (listAreasOfKind(1))
        countAreas();
}

void PLANHand::BMKeinenClick()
{
    TabTools::TabClearAll({Listtab});
    // Emptying the areas counts as an edit. The line cannot pass UserInputOK until at least one
    // area is entered again.
    SetFormMode();
    AnzahlStat->setText(QStringLiteral("0"));
}

void PLANHand::RichTextClick(RichTextBox *box)
{
    // The box is disabled while its editor is open, so this test also keeps a second click from
    // opening another one.
    if (!box->isEnabled())
        return;
    // The form goes into edit mode before the editor opens, so it stays there even if the text
    // comes back unchanged.
    SetFormMode();
    box->setEnabled(false);
    const QString result = Edit::ShowEditor(this, box->textRtf(), 4000, false, true, true);
    box->setTextRtf(result);
    box->setEnabled(true);
}

void PLANHand::BMStandardtextClick()
{
    framework::HandOverValues &h = framework::HandOver();
    // With Ctrl held the second rich text is handed over, otherwise the first. The values have to
    // be in place before the form that is to use them opens.
    h.StdTextVorgabe = VBTools::IsCtrlPressed() ? RTFWie->textRtf() : RTFWARUM->textRtf();
    h.TabCallBackCode = 99;
    framework::Targets::instance().open(QStringLiteral("STDText"), this, framework::ShowAs::Modeless);
}

void PLANHand::ToolbarButtonClick(int index)
{
    framework::HandOverValues &h = framework::HandOver();
    // This editor neither reads nor restores the plan flag, and its HTML
    // export leaves the main window alone.
    const bool hygieneplan = h.IstHygieneplan;
    // Shift with button 1 goes straight to openPrint, and none of the values further down are set.
    if (index == 1 && VBTools::IsShiftPressed()) {
        openPrint(this, 0, 2, 3);
        return;
    }
    if (index != 1 && index != 3)
        return;
    const QString folder = util::ShellServices::instance().folder(13);
    if (index == 1 && !folder.isEmpty())
        VBTools::ChangeDirectory(folder);
    // Buttons 1 and 3 open the same form and differ in the mode handed over, 4 or 3; only button 1
    // also changes to the folder, if there is one.
    VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(index == 1 ? 4 : 3));
    h.DruckVorauswahl = 3;
    VBTools::SetGlobalValue(VBTools::GVDruckAufrufer, vb::Variant(2));
    framework::Targets::instance().open(QStringLiteral("StammDru"), this, framework::ShowAs::Modeless);
    // The hand-over values are shared, so the flag read at the start is put back in case opening
    // the form changed it.
    h.IstHygieneplan = hygieneplan;
}

// ---- Trees and keys ----

void PLANHand::TreeNodeClick(int index, QTreeWidgetItem *node)
{
    if (!node)
        return;
    const QString key = node->data(0, OCXTools::TreeKeyRole).toString();
    // Nodes without a plan key, such as headings, load nothing and leave the current line on
    // screen.
    if (!PlanTreeKeys::IsPlanKey(key))
        return;
    BufToScr(PlanTreeKeys::PlanNumber(key));
    // Keeps the keyboard in the tree that was clicked after the line has been loaded.
    Tree[index]->setFocus();
}

void PLANHand::SeekTabEditMode(int column, int, bool changed)
{
    if (column != 5 || !changed)
        return;
    // Val reads the leading number, so 12abc gives 12, and a text without one gives 0 and is
    // ignored.
    const qint32 wanted = qint32(vb::Val(SeekTab->cellText(5, 1)));
    if (wanted <= 0)
        return;
    // The plan is selected in all three trees, so they agree whichever tab is in front.
    for (QTreeWidget *tree : Tree)
        PlanTrees::SelectPlan(tree, wanted);
    BufToScr(wanted);
    // Leaves the cell empty for the next number.
    SeekTab->setCellText(5, 1, QString());
}

void PLANHand::keyPressEvent(QKeyEvent *event)
{
    const int shift = grid::shiftState(event->modifiers());
    // The modifier state is compared as a whole, so Alt+O and Alt+D work but not together with
    // Shift or Ctrl. A handled key returns early and does not reach the base class.
    if (shift == grid::AltMask && (event->key() == Qt::Key_O || event->key() == Qt::Key_D)) {
        TabTools::SetActiveCellVisible(event->key() == Qt::Key_O ? Objekttab : DesTab[0], 2, 1);
        return;
    }
    if (event->key() == Qt::Key_F5 && shift == 0) {
        // Column 5 of row 1 is the cell that SeekTabEditMode reads the number from.
        TabTools::SetActiveCellVisible(SeekTab, 5, 1);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PLANHand::eventFilter(QObject *watched, QEvent *event)
{
    // Acts when the button is released, and returning true keeps that event from the text box.
    // Other events and other widgets take the normal path.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == RTFWARUM->viewport()) {
            RichTextClick(RTFWARUM);
            return true;
        }
        if (watched == RTFWie->viewport()) {
            RichTextClick(RTFWie);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
