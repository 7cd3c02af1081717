/*
 * Builds, wires, lays out and refits the form that edits one line of an area plan beside three
 * trees of lines. The constructor fixes the kind of plan, creates the controls, hands the trees to
 * PlanTrees, connects the signals and then runs the set-up, which places the grids before it
 * divides their widths into columns. Edits of the texts, check boxes and line type report through
 * SetFormMode. FormShowMode is the shared state: InitScreen sets it to 2 while it fills fields and
 * then puts the former value back. Layout figures are twips, 15 to the pixel.
 */
#include "planning/Planung.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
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
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"

using namespace PlanForms;

namespace {

// The least height leaves the controls a small margin and fits a 1366 x 768 screen.
constexpr int MinWidth = 14025, MinHeight = 10200;
constexpr qint32 White = 16777215, MarkColour = 15394814;


}  // namespace

// The order of the calls matters: the kind must be known before PlanTrees gets its options, the
// tree widgets must exist before their pointers are passed on, and InitForm needs both, since it
// ends by filling the trees. The last call, with record number 0, starts the form without a loaded
// line.
Planung::Planung(QWidget *owner) : PlanEditor(owner)
{
    setObjectName(QStringLiteral("Planung"));
    // The form deletes itself when it is closed, so it has to be created with new, and a pointer
    // kept elsewhere dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    const framework::HandOverValues &h = framework::HandOver();
    m_istHygieneplan = h.IstHygieneplan;
    m_istPflegeStandard = h.IstPflegeStandard;
    m_kind = PlanData::KindFromFlags(m_istHygieneplan, m_istPflegeStandard);
    buildControls();
    PlanTrees::Options options;
    options.ablauf = m_kind.ablauf;
    m_trees = std::make_unique<PlanTrees>(Tree[0], Tree[1], Tree[2], options);
    connectControls();
    InitForm();
    BufToScr(0);
}

Planung::~Planung() = default;

// SeekTab is left out on purpose: it has its own handlers and shows no scroll bars. The pointers
// are valid only once buildControls has created the grids, and a grid added here gets the shared
// wiring of connectControls as well.
QList<grid::SpreadGrid *> Planung::grids() const
{
    return {Objekttab, HaeufTab, PersoTab, DesTab, Listtab};
}

// ---- Controls ----

void Planung::buildControls()
{
    TreeTab = new QTabWidget(this);
    TreeTab->setObjectName(QStringLiteral("TreeTab"));
    const char *tabs[] = {"Gruppen", "Bereiche", "A-Z"};
    for (int i = 0; i < 3; ++i) {
        // Created without a parent; addTab below makes the tab widget the owner.
        Tree[i] = new QTreeWidget;
        Tree[i]->setObjectName(QStringLiteral("Tree%1").arg(i));
        Tree[i]->setHeaderHidden(true);
        // Mouse events of a scrolling widget arrive at its viewport, so a filter on the tree
        // itself would miss the clicks.
        Tree[i]->viewport()->installEventFilter(this);
        TreeTab->addTab(Tree[i], QString::fromUtf8(tabs[i]));
    }
    auto verticalOnly = [](grid::SpreadGrid *g) { g->setScrollBars(grid::ScrollBarsVertical); };
    SeekTab = makeGrid(this, QStringLiteral("SeekTab"));

    makeEditorButtons(this, Toolbar1, ToolbarButton, BMAccept, BMDel, BMEnd);

    ObjFrame = new QGroupBox(QStringLiteral("Objekt und Anweisungen"), this);
    ObjFrame->setObjectName(QStringLiteral("ObjFrame"));
    Objekttab = makeGrid(ObjFrame, QStringLiteral("Objekttab"));
    HaeufTab = makeGrid(ObjFrame, QStringLiteral("HäufTab"));
    PersoTab = makeGrid(ObjFrame, QStringLiteral("PersoTab"));
    DesTab = makeGrid(ObjFrame, QStringLiteral("DesTab"));
    WarumLab = makeLabel(ObjFrame, QStringLiteral("WarumLab"), QStringLiteral("Warum (Hintergrundinformation für den Hygieneplan)"));
    RTFWARUM = new RichTextBox(ObjFrame);
    RTFWARUM->setObjectName(QStringLiteral("RTFWARUM"));
    WieLab = makeLabel(ObjFrame, QStringLiteral("WieLab"), QStringLiteral("Wie (Kurzbeschreibung für den Desinfektionsplan)"));
    RTFWie = new RichTextBox(ObjFrame);
    RTFWie->setObjectName(QStringLiteral("RTFWie"));
    for (RichTextBox *box : {RTFWARUM, RTFWie}) {
        box->setReadOnly(true);  // edited in the rich-text editor
        // A click opens the editor; as a Tab stop it would show no caret
        // and do nothing.
        box->setFocusPolicy(Qt::ClickFocus);
        box->viewport()->installEventFilter(this);
    }
    // RTFWARUM stands above RTFWie, so the down arrow copies from the first to the second and the
    // up arrow the other way.
    BMTEXTDOWN = makeButton(ObjFrame, QStringLiteral("BMTEXTDOWN"), QString());
    BMTEXTDOWN->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    BMTEXTDOWN->setToolTip(QStringLiteral("Warum nach Wie kopieren"));
    BMTEXTUP = makeButton(ObjFrame, QStringLiteral("BMTEXTUP"), QString());
    BMTEXTUP->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    BMTEXTUP->setToolTip(QStringLiteral("Wie nach Warum kopieren"));
    BMStandardtext = makeButton(ObjFrame, QStringLiteral("BMStandardtext"), QStringLiteral("Standardtext"));
    Text1 = new QPlainTextEdit(ObjFrame);
    Text1->setObjectName(QStringLiteral("Text1"));
    // Here the filter sits on the edit itself, where key and focus events arrive, not on the
    // viewport as with the rich-text boxes.
    Text1->installEventFilter(this);
    Text1->setTabChangesFocus(true);
    makeLineType(ObjFrame, ZeilentypLab, Zeilentyp);

    // Nested in ObjFrame, and PlanChkFrm in turn in this frame, so placeControls gives their
    // positions relative to the enclosing frame, not to the window.
    BereichFrame = new QGroupBox(QStringLiteral("Plan und Bereiche"), ObjFrame);
    BereichFrame->setObjectName(QStringLiteral("BereichFrame"));
    BereicheLab = makeLabel(BereichFrame, QStringLiteral("BereicheLab"), QStringLiteral("Bereiche"));
    makeAreaControls(BereichFrame, AnzahlStat, BMAlle, BMKeinen, Listtab);
    PlanChkFrm = new QGroupBox(BereichFrame);
    PlanChkFrm->setObjectName(QStringLiteral("PlanChkFrm"));
    HYGCHK = makeCheck(PlanChkFrm, QStringLiteral("HYGCHK"), QStringLiteral("Hygieneplan"));
    // The ampersands give Alt+F, Alt+K and Alt+A. Alt with O, W, P and D leads to the grids, so a
    // new mnemonic must avoid those letters too.
    DesInfCHK = makeCheck(PlanChkFrm, QStringLiteral("DesInfCHK"), QStringLiteral("Desin&fektionsplan"));
    ProtoCHK = makeCheck(PlanChkFrm, QStringLiteral("ProtoCHK"), QStringLiteral("Proto&kolliste"));
    AushangCHK = makeCheck(PlanChkFrm, QStringLiteral("AushangCHK"), QStringLiteral("&Aushängeliste"));

    // Has to follow makeAreaControls, which creates Listtab, the last grid in the list.
    for (grid::SpreadGrid *g : grids())
        verticalOnly(g);
    makeHiddenControls();
}

void Planung::connectControls()
{
    connectEditorButtons();
    connect(BMAlle, &QPushButton::clicked, this, [this] { BMAlleClick(); });
    connect(BMKeinen, &QPushButton::clicked, this, [this] { BMKeinenClick(); });
    connect(BMTEXTUP, &QPushButton::clicked, this, [this] { BMTextCopy(true); });
    connect(BMTEXTDOWN, &QPushButton::clicked, this, [this] { BMTextCopy(false); });
    connect(BMStandardtext, &QPushButton::clicked, this, [this] { BMStandardtextClick(); });
    for (int i = 0; i < 3; ++i)
        connect(Tree[i], &QTreeWidget::itemClicked, this,
                [this, i](QTreeWidgetItem *item, int) { TreeNodeClick(i, item); });
    // The signal is clicked rather than toggled because setChecked does not emit it: presetting
    // the boxes in InitScreen is no edit.
    for (QCheckBox *box : {HYGCHK, DesInfCHK, ProtoCHK, AushangCHK})
        connect(box, &QCheckBox::clicked, this, [this] { SetFormMode(); });
    // Unlike clicked, textChanged also fires when code sets the text, so this handler runs while a
    // line is being filled in, not just when someone types.
    for (RichTextBox *box : {RTFWARUM, RTFWie})
        connect(box, &QTextEdit::textChanged, this, [this] { SetFormMode(); });
    connectRemark(this, Text1, [this] { SetFormMode(); });
    connectLineType(this, Zeilentyp, [this] { SetFormMode(); });
    FormShowMode->onChange(this, [this](int state) { formShowModeChanged(state); });
    TabCallBack->onClick(this, [this] { TabCallBackClick(); });
    // Loads the line chosen in the search row, but only if that row has been edited. Text that is
    // no number turns into 0, which stands for no line.
    SeekTabCallBack->onClick(this, [this] {
        if (m_filterChanged)
            BufToScr(m_seek->SeekTabGetItem(1).toLong());
    });

    for (grid::SpreadGrid *g : grids()) {
        // The signal comes on entering and on leaving a cell; mode 0 is the end of the edit, and
        // only then is there a value to work on.
        connect(g, &grid::SpreadGrid::editModeChanged, this, [this, g](int col, int row, int mode, bool changed) {
            if (mode == 0)
                GridEditEnd(g, col, row, mode, changed);
        });
        connect(g, &grid::SpreadGrid::cellDoubleClicked, this, [this, g](int col, int row) { GridDblClick(g, col, row); });
        // The key is passed by reference, so a handler can mark it as used up by writing 0 into
        // it, as the search row does below.
        connect(g, &grid::SpreadGrid::keyDown, this, [this, g](int &key, int shift) { GridKeyDown(g, key, shift); });
        connect(g, &grid::SpreadGrid::gotFocus, this, [g] { TabTools::TabEditOn(g, false, nullptr); });
        connect(g, &grid::SpreadGrid::lostFocus, this, [g] { TabTools::TabEditOff(g); });
        connect(g, &grid::SpreadGrid::gridMouseMove, this, [this, g](int, int, int x, int y) {
            if (g == DesTab) {
                int col = 0, row = 0;
                // The tip for a disinfectant joins columns 3 and 7 of the row under the mouse,
                // agent and amount, so both can be read in full although the columns are narrow.
                // Row 0 is the heading and leaves the tip as it was.
                g->cellFromPoint(x, y, &col, &row);
                if (row > 0)
                    g->setToolTip(g->cellText(3, row).trimmed() + QStringLiteral("   ") + g->cellText(7, row));
            } else {
                TabTools::SetCellToolTip(g, x, y);
            }
        });
    }
    // Tab order at the grid edges (home cell: column 2, row 1).
    const struct {
        // Each entry names a grid, the control after it and the control before it. Leaving
        // HaeufTab forwards leads to PersoTab, leaving it backwards to Objekttab.
        grid::SpreadGrid *grid;
        QWidget *next, *previous;
    } edges[] = {{Objekttab, HaeufTab, BMEnd}, {HaeufTab, PersoTab, Objekttab}, {PersoTab, DesTab, HaeufTab},
                 {DesTab, Text1, PersoTab},    {Listtab, Zeilentyp, AushangCHK}};
    // The lambda copies its entry: the table is a local array and is gone by the time the signal
    // arrives.
    for (const auto &e : edges)
        connect(e.grid, &grid::SpreadGrid::advance, this, [e](bool forward) {
            TabTools::TabAdvance(e.grid, 2, 1, forward, e.next, e.previous);
        });
    connect(DesTab, &grid::SpreadGrid::buttonClicked, this, [this](int col, int row, int) { DesTabButtonClicked(col, row); });

    connect(SeekTab, &grid::SpreadGrid::editModeChanged, this, [this](int col, int row, int mode, bool changed) {
        if (mode == 0)
            SeekTabEditEnd(col, row, changed);
        // Set on entering a cell as well as on leaving it, and after SeekTabEditEnd, which
        // therefore still sees the former value.
        m_filterChanged = true;
    });
    connect(SeekTab, &grid::SpreadGrid::buttonClicked, this, [this](int col, int row, int) { SeekTabCheckClicked(col, row); });
    connect(SeekTab, &grid::SpreadGrid::cellDoubleClicked, this, [this](int col, int row) {
        if (col != 2)
            return;
        // A double click in the filter column enters an asterisk and then takes the same path as a
        // typed filter, with changed set to true.
        SeekTab->setCellText(2, 1, QStringLiteral("*"));
        SeekTabEditEnd(2, row, true);
    });
    connect(SeekTab, &grid::SpreadGrid::keyDown, this, [this](int &key, int shift) {
        // The jump keys are tested first, and the key is cleared so that the grid does not act on
        // it a second time.
        if (shift == grid::AltMask && jumpToGrid(key)) {
            key = 0;
            return;
        }
        // The column is read before TabKeyDown, so the test below concerns the cell in which the
        // key was pressed, even if the active cell moves. TabKeyDown itself has to run for all
        // columns, hence its place before the column test.
        const int col = SeekTab->ActiveCol();
        if (TabTools::TabKeyDown(SeekTab, key, shift, 0, nullptr) && col == 2)
            SeekTabEditEnd(2, 1, true);
    });
}

QList<QWidget *> Planung::cardTabOrder() const
{
    // The grids hand the focus on from objects to staff, disinfectants and
    // the remark, and from the areas to the line type.
    return {Objekttab, HaeufTab, PersoTab, DesTab,   Text1,     RTFWARUM, BMTEXTDOWN, BMTEXTUP, BMStandardtext,
            RTFWie,    BMAlle,   BMKeinen, HYGCHK,   DesInfCHK, ProtoCHK, AushangCHK, Listtab,  Zeilentyp};
}

QList<QWidget *> Planung::treeTabOrder() const
{
    // A tab widget passes its focus on to its tab bar, so the order has to name the bar, which
    // focusProxy returns.
    return {TreeTab->focusProxy(), Tree[0], Tree[1], Tree[2]};
}

// ---- Set-up ----

void Planung::InitForm()
{
    // Size and placement come first because the column widths are shares of the grid widths.
    // RestoreFormPosition follows the default size, which would otherwise overwrite what it
    // restores.
    startInitForm();
    Zeilentyp->setCurrentIndex(0);
    Zeilentyp->setProperty("Tag", 0);
    setProperty("Tag", QStringLiteral("PLANUNGBEREICH"));
    BereichFrame->setTitle(QStringLiteral("Plan und Bereiche"));
    setWindowTitle(QStringLiteral("Planung Bereiche"));
    resize(twips(MinWidth), twips(MinHeight));
    setMinimumSize(twips(MinWidth), twips(MinHeight));
    placeControls();
    // Columns past the three would be cells out of sight that Tab visits.
    for (grid::SpreadGrid *g : {Objekttab, HaeufTab, PersoTab})
        g->setMaxCols(3);
    MeravoBAS::InitPlanungsTab(Objekttab, QStringLiteral("Objekt"));
    MeravoBAS::InitPlanungsTab(PersoTab, QStringLiteral("Personal"));
    MeravoBAS::InitPlanungsTab(HaeufTab, QStringLiteral("Wann ?"));
    VBTools::RestoreFormPosition(this, false);
    SetEditButtons();
    Objekttab->setMaxRows(11);
    HaeufTab->setMaxRows(15);
    PersoTab->setMaxRows(15);
    InitBereichTab();
    InitDesTab();
    InitSuchTab();
    LockScreen();
    // Enabled after SetEditButtons and LockScreen, so that these two buttons are usable while no
    // line is loaded.
    ToolbarButton[1]->setEnabled(true);
    ToolbarButton[3]->setEnabled(true);
    applyDefaultFont(RTFWARUM);
    applyDefaultFont(RTFWie);
    FormShowMode->setValue(0);
    FillTrees();
}

void Planung::InitBereichTab()
{
    Listtab->setMaxCols(3);
    Listtab->setMaxRows(PlanData::MaxAreas);
    // Column 1 has width 0 and stays out of sight; the other two share the whole usable width.
    // With 2700 twips they get 729 and 1971.
    const double w = usableTwips(Listtab);
    TabTools::SetColumn(Listtab, 1, 0, QString(), grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(Listtab, 2, grid::SpreadGrid::TwipsToColWidth(w * 0.27), QStringLiteral("Code"),
                        grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(Listtab, 3, grid::SpreadGrid::TwipsToColWidth(w * 0.73), QStringLiteral("Bereich/Ablauf"),
                        grid::CellTypeEdit, false, 255);
    TabTools::ShareWidthByContent(Listtab, 2, 3);
}

void Planung::InitDesTab()
{
    DesTab->setMaxCols(7);
    // Rows are only ever added: this method runs again on a resize, and a grid that has grown past
    // ten rows must keep its entries.
    if (DesTab->MaxRows() < 10)
        DesTab->setMaxRows(10);
    const double w = usableTwips(DesTab);
    // The visible shares add up to 0.99. Of 6600 twips the five columns take 528, 2508, 462, 528
    // and 2508, which leaves 66 spare.
    auto width = [w](double share) { return grid::SpreadGrid::TwipsToColWidth(w * share); };
    TabTools::SetColumn(DesTab, 1, 0, QString(), grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(DesTab, 2, width(0.08), QStringLiteral("Code"), grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(DesTab, 3, width(0.38), QStringLiteral("Womit ?"), grid::CellTypeEdit, false, 255);
    TabTools::SetColumn(DesTab, 4, width(0.07), QStringLiteral("?"), grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(DesTab, 5, 0, QString(), grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(DesTab, 6, width(0.08), QStringLiteral("Code"), grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(DesTab, 7, width(0.38), QStringLiteral("Wieviel ?"), grid::CellTypeEdit, false, 255);
    // Comes last because the calls above have just set column 4 up as a plain edit column again.
    markDesButtons();
}

void Planung::InitSuchTab()
{
    SeekTab->setMaxCols(9);
    SeekTab->setMaxRows(1);
    TabTools::SetColumn(SeekTab, 1, 0, QStringLiteral("Objektbez."), grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(SeekTab, 2, 10, QStringLiteral("Filter"), grid::CellTypeEdit, false, 50);
    TabTools::SetColumn(SeekTab, 3, 0, QString(), grid::CellTypeEdit, false, 255);
    TabTools::SetColumn(SeekTab, 4, 0, QString(), grid::CellTypeEdit, false, 255);
    const char *checks[] = {"Hyg", "Des", "Pro", "Aus"};
    // The four check boxes land in columns 5 to 8, "Hyg" in 5 and "Aus" in 8.
    for (int i = 0; i < 4; ++i)
        TabTools::SetColumn(SeekTab, 5 + i, 4.5, QString::fromUtf8(checks[i]), grid::CellTypeCheckBox, false, 0);
    // The upper limit is the largest value a qint32 holds, the type BufToScr takes.
    TabTools::SetIntegerColumn(SeekTab, 9, 10, QStringLiteral("Datensatz Nr."), 0, 2147483647, false);
    TabTools::SetSeekTabColors(SeekTab);
    SeekTab->setDisplayRowHeaders(false);
    SeekTab->setScrollBars(0);
}

void Planung::InitScreen()
{
    // The former state is kept and put back, so the method can be called in any state without
    // changing it.
    const int previous = FormShowMode->Value();
    FormShowMode->setValue(2);
    HYGCHK->setChecked(VBTools::GetGlobalValue(VBTools::GVHygieneplan).toBool());
    DesInfCHK->setChecked(VBTools::GetGlobalValue(VBTools::GVDesinfektionsplan).toBool());
    ProtoCHK->setChecked(VBTools::GetGlobalValue(VBTools::GVProtokolliste).toBool());
    AushangCHK->setChecked(VBTools::GetGlobalValue(VBTools::GVAushang).toBool());
    FormShowMode->setValue(previous);
}

// ---- Layout ----

void Planung::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeControls();
    // A resize can arrive before the set-up has created the hidden controls; until then there are
    // no columns to refit.
    if (FormShowMode) {
        // Column widths follow the grid widths.
        const int state = FormShowMode->Value();
        MeravoBAS::InitPlanungsTab(Objekttab, QStringLiteral("Was ?"));
        MeravoBAS::InitPlanungsTab(PersoTab, QStringLiteral("Wer ?"));
        MeravoBAS::InitPlanungsTab(HaeufTab, QStringLiteral("Wann ?"));
        InitDesTab();
        // InitPlanungsTab has just written plain headings, so the counts must be put back if a
        // line is loaded or being edited.
        if (m_recid > 0 || state == 1)
            updateCounts();
    }
}

void Planung::placeControls()
{
    // The space beyond the least size, in twips and never negative. A window 1000 pixels wide has
    // 15000 - 14025 = 975 to give away.
    const int dW = std::max(0, int(width() * 15) - MinWidth);
    const int dH = std::max(0, int(height() * 15) - MinHeight);
    place(TreeTab, 120, 120, 3300, 9330 + dH);
    place(SeekTab, 120, 9495 + dH, 4950, 560);
    place(BMAccept, 5200, 9560 + dH, 1200, 400);
    place(BMDel, 6500, 9560 + dH, 1200, 400);
    place(BMEnd, 7800, 9560 + dH, 1200, 400);
    place(Toolbar1, 9050 + dW, 9500 + dH, 1500, 500);
    place(ObjFrame, 3540, 60, 10335 + dW, 9390 + dH);
    // Extra height is split among the stacked controls: a quarter to the upper grids, half to
    // RTFWARUM, a quarter to RTFWie. With dH = 400 they grow by 100, 200 and 100, so DesTab below
    // moves down by the full 400. Changing one share means changing the offsets of everything
    // beneath it.
    place(Objekttab, 120, 300, 3435 + dW / 2, 1455 + dH / 4);
    place(HaeufTab, 3660 + dW / 2, 300, 3435 + dW / 2, 1455 + dH / 4);
    place(PersoTab, 7170 + dW, 300, 3045, 1455 + dH / 4);
    place(WarumLab, 120, 1800 + dH / 4, 6900, 280);
    place(RTFWARUM, 120, 2100 + dH / 4, 6900 + dW, 3765 + dH / 2);
    place(BMTEXTDOWN, 4700 + dW, 5925 + 3 * dH / 4, 435, 330);
    place(BMTEXTUP, 5165 + dW, 5925 + 3 * dH / 4, 435, 330);
    place(BMStandardtext, 5630 + dW, 5925 + 3 * dH / 4, 1390, 330);
    place(WieLab, 120, 6030 + 3 * dH / 4, 4560 + dW, 240);
    place(RTFWie, 120, 6300 + 3 * dH / 4, 6900 + dW, 1275 + dH / 4);
    place(DesTab, 120, 7620 + dH, 6900 + dW, 1080);
    place(Text1, 120, 8760 + dH, 4905 + dW, 540);
    place(ZeilentypLab, 5160 + dW, 8760 + dH, 1800, 240);
    place(Zeilentyp, 5160 + dW, 9000 + dH, 1860, 320);
    place(BereichFrame, 7140 + dW, 1830 + dH / 4, 3075, 7515 + 3 * dH / 4);
    place(BereicheLab, 120, 280, 1000, 260);
    place(AnzahlStat, 1150, 280, 700, 260);
    place(BMAlle, 2130, 240, 420, 330);
    place(BMKeinen, 2580, 240, 420, 330);
    // Takes up all the height that BereichFrame gains, so PlanChkFrm keeps its size and just moves
    // down.
    place(Listtab, 120, 620, 2835, 5650 + 3 * dH / 4);
    place(PlanChkFrm, 120, 6330 + 3 * dH / 4, 2835, 1100);
    place(HYGCHK, 90, 40, 2600, 250);
    place(DesInfCHK, 90, 295, 2600, 250);
    place(ProtoCHK, 90, 550, 2600, 250);
    place(AushangCHK, 90, 805, 2600, 250);
}
