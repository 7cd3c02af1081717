/*
 * Runs the editor for plan lines of the kinds that KindOf describes, with one tree that groups the
 * lines under their areas. A click in the tree or a number in the search row leads to BufToScr,
 * which reads the record into the controls; screenValues collects them again for saving, and the
 * tree is then refilled. FormShowMode ties this together: 2 while code fills the fields, 1 while a
 * line is being edited, with tree and search row locked, and 0 when it is only shown. Forms opened
 * from the grids return their choice through the hand-over values and TabCallBackClick.
 */
#include "planning/PlanungAW.h"

#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/EditToolbar.h"
#include "framework/HandOver.h"
#include "framework/MeravoBAS.h"
#include "framework/OCXTools.h"
#include "framework/PlanListFields.h"
#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "framework/Targets.h"
#include "planning/PlanData.h"
#include "planning/PlanForms.h"
#include "planning/PlanTrees.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/grid/SpreadTypes.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ShellServices.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsText.h"

using namespace PlanForms;

namespace {

// In twips, 15 to the pixel: 800 x 500 pixels.
constexpr int MinWidth = 12000, MinHeight = 7500;

// An item without a key yields an empty string, which matches none of the prefixes tested here.
QString keyOf(const QTreeWidgetItem *item)
{
    return item->data(0, OCXTools::TreeKeyRole).toString();
}

// The plan number of a plan node's key "D" + number + "-" + counter.
qint32 planOfKey(const QString &key)
{
    // "D123-7" loses its first letter, is cut at the hyphen and gives 123. The counter after the
    // hyphen only keeps the keys apart.
    return qint32(vb::Val(key.mid(1).section(QLatin1Char('-'), 0, 0)));
}

}  // namespace

PlanungAW::KindInfo PlanungAW::KindOf(int planungsArt)
{
    // Only 3 and 4 have a row here; any other number keeps the defaults of KindInfo, so an unknown
    // value still opens a usable form.
    KindInfo k;
    if (planungsArt == 3)
        k = {3, 3, 2, "Planung Pflegestandards", "PLANUNGPFLEGESTANDARD", "Pflegestandard", "Pflegestandards", "Pflege"};
    else if (planungsArt == 4)
        k = {4, 4, 3, "Planung Aufbereitung", "AUFBEREITUNG", "Aufbereitung", "Aufbereitung", "Aufbereitung"};
    return k;
}

QIcon PlanungAW::FormIcon(const QString &key)
{
    // The keys are the last entries of the rows in KindOf. Any other key falls through to the icon
    // at the end, so the result does not depend on every kind being listed.
    QStyle *style = QApplication::style();
    if (key == QLatin1String("Pflege"))
        return style->standardIcon(QStyle::SP_DialogHelpButton);
    if (key == QLatin1String("Aufbereitung"))
        return style->standardIcon(QStyle::SP_BrowserReload);
    return style->standardIcon(QStyle::SP_FileDialogContentsView);
}

PlanungAW::PlanungAW(QWidget *owner) : PlanEditor(owner)
{
    // The kind has to be set before InitForm, which takes captions and icon from it, and before
    // FillTree, which selects the lines by it.
    setObjectName(QStringLiteral("PlanungAW"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The kind and the object kind are those of the opening; the print
    // dialog may change the hand-over values later.
    const framework::HandOverValues &h = framework::HandOver();
    m_kind = KindOf(h.PlanungsArt);
    m_istHygieneplan = h.IstHygieneplan;
    buildControls();
    connectControls();
    InitForm();
    FillTree(true);
    m_recid = 0;
    // This is the value the next click on BMtvExpand passes on. FillTree(true) has just opened the
    // areas, so the first click starts with false.
    m_expandFlag = false;
}

PlanungAW::~PlanungAW() = default;

// ---- Controls ----

void PlanungAW::buildControls()
{
    Tree = new QTreeWidget(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setHeaderHidden(true);
    Tree->viewport()->installEventFilter(this);
    BMtvExpand = new QToolButton(this);
    BMtvExpand->setObjectName(QStringLiteral("BMtvExpand"));
    BMtvExpand->setText(QStringLiteral("±"));
    BMtvExpand->setToolTip(QStringLiteral("Alle auf- oder zuklappen"));
    SeekTab = makeGrid(this, QStringLiteral("SeekTab"));

    ObjFrame = new QGroupBox(QStringLiteral("Objekt und Anweisungen"), this);
    ObjFrame->setObjectName(QStringLiteral("ObjFrame"));
    ListtabLab = makeLabel(ObjFrame, QStringLiteral("ListtabLab"), QStringLiteral("Merkblatt"));
    Listtab = makeGrid(ObjFrame, QStringLiteral("Listtab"));
    ObjekttabLab = makeLabel(ObjFrame, QStringLiteral("ObjekttabLab"), QStringLiteral("Checkpunkt/Teilziel"));
    Objekttab = makeGrid(ObjFrame, QStringLiteral("Objekttab"));
    RTFFrame = new QGroupBox(ObjFrame);
    RTFFrame->setObjectName(QStringLiteral("RTFFrame"));
    tb = new QToolBar(RTFFrame);
    tb->setObjectName(QStringLiteral("tb"));
    tb->setIconSize(QSize(16, 16));
    RTFWARUM = new RichTextBox(RTFFrame);
    RTFWARUM->setObjectName(QStringLiteral("RTFWARUM"));
    // Tab leaves the text instead of inserting a tab character, so the text box does not trap the
    // keyboard.
    RTFWARUM->setTabChangesFocus(true);
    RTFWARUM->installEventFilter(this);
    RTFWARUM->viewport()->installEventFilter(this);
    // Called after RTFWARUM exists, because the toolbar serves that box.
    buildTextToolbar();
    Text1 = new QLineEdit(ObjFrame);
    Text1->setObjectName(QStringLiteral("Text1"));
    // A line edit cuts longer text down to this length, also when code sets it. BufToScr and
    // screenValues allow for that with keepRemark and remarkToSave.
    Text1->setMaxLength(100);
    makeLineType(ObjFrame, ZeilentypLab, Zeilentyp);
    BMStandardtext = makeButton(ObjFrame, QStringLiteral("BMStandardtext"), QStringLiteral("Standardtext"));

    makeEditorButtons(this, Toolbar1, ToolbarButton, BMAccept, BMDel, BMEnd);
    BMDel->setEnabled(false);

    for (grid::SpreadGrid *g : {Listtab, Objekttab})
        g->setScrollBars(grid::ScrollBarsVertical);
    makeHiddenControls();
    Link = new QLineEdit(this);
    Link->setObjectName(QStringLiteral("Link"));
    Link->setVisible(false);
}

void PlanungAW::connectControls()
{
    connectEditorButtons();
    connect(BMtvExpand, &QToolButton::clicked, this, [this] { BMtvExpandClick(); });
    connect(BMStandardtext, &QPushButton::clicked, this, [this] { BMStandardtextClick(); });
    connect(Tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int) { TreeNodeClick(item); });
    connect(RTFWARUM, &QTextEdit::textChanged, this, [this] { SetFormMode(); });
    // Moving the caret without a selection emits only cursorPositionChanged, so both signals are
    // needed to follow the place in the text.
    connect(RTFWARUM, &QTextEdit::selectionChanged, this, [this] { RTFWARUMSelChange(); });
    connect(RTFWARUM, &QTextEdit::cursorPositionChanged, this, [this] { RTFWARUMSelChange(); });
    connect(Text1, &QLineEdit::textChanged, this, [this] { SetFormMode(); });
    connectLineType(this, Zeilentyp, [this] { SetFormMode(); });
    // The signal activated comes only from a choice by the user; presetting font and size in
    // InitForm does not reach these handlers.
    connect(FontCMB, &QComboBox::activated, this, [this] { FontCMBClick(); });
    connect(SizeCMB, &QComboBox::activated, this, [this] { SizeCMBClick(); });
    FormShowMode->onChange(this, [this](int state) { formShowModeChanged(state); });
    TabCallBack->onClick(this, [this] { TabCallBackClick(); });
    SeekTabCallBack->onClick(this, [this] { BufToScr(m_seek->SeekTabGetItem(1).toLong()); });

    for (grid::SpreadGrid *g : {Listtab, Objekttab}) {
        connect(g, &grid::SpreadGrid::editModeChanged, this, [this, g](int col, int row, int mode, bool changed) {
            // A non-zero mode means that an edit is beginning. The look-ups need the finished
            // entry and therefore wait for mode 0.
            if (mode != 0)
                return;
            if (g == Objekttab)
                ObjekttabEditMode(col, row, mode, changed);
            else
                ListtabEditMode(col, row, mode, changed);
        });
        connect(g, &grid::SpreadGrid::keyDown, this, [this, g](int &key, int shift) { GridKeyDown(g, key, shift); });
        connect(g, &grid::SpreadGrid::gotFocus, this, [g] { TabTools::TabEditOn(g, false, nullptr); });
        connect(g, &grid::SpreadGrid::lostFocus, this, [g] { TabTools::TabEditOff(g); });
        connect(g, &grid::SpreadGrid::gridMouseMove, this, [g](int, int, int x, int y) { TabTools::SetCellToolTip(g, x, y); });
    }
    connect(Objekttab, &grid::SpreadGrid::advance, this,
            [this](bool forward) { TabTools::TabAdvance(Objekttab, 2, 1, forward, Listtab, BMEnd); });
    connect(Listtab, &grid::SpreadGrid::advance, this,
            [this](bool forward) { TabTools::TabAdvance(Listtab, 2, 1, forward, Zeilentyp, RTFWARUM); });
    connect(SeekTab, &grid::SpreadGrid::editModeChanged, this, [this](int col, int row, int mode, bool changed) {
        if (mode == 0)
            SeekTabEditMode(col, row, changed);
    });
}

QList<QWidget *> PlanungAW::cardTabOrder() const
{
    // The grids hand the focus on from the object to the entries and the
    // line type; the text and the remark follow.
    return {Objekttab, Listtab, Zeilentyp, FontCMB, SizeCMB, RTFWARUM, Text1, BMStandardtext};
}

QList<QWidget *> PlanungAW::treeTabOrder() const
{
    return {Tree, BMtvExpand};
}

// ---- Set-up ----

void PlanungAW::InitForm()
{
    startInitForm();
    Zeilentyp->setProperty("Tag", 0);
    Zeilentyp->setCurrentIndex(0);
    m_objectHeader = QStringLiteral("Checkpunkt");
    setWindowTitle(QString::fromUtf8(m_kind.caption));
    setProperty("Tag", QString::fromUtf8(m_kind.tag));
    setWindowIcon(FormIcon(QString::fromUtf8(m_kind.icon)));
    ListtabLab->setText(QString::fromUtf8(m_kind.listLabel));
    ObjFrame->setTitle(QString::fromUtf8(m_kind.frameCaption));
    // The button belongs to kind 2 alone; the other kinds have no visible control for opening and
    // closing all nodes.
    BMtvExpand->setVisible(m_kind.planungsArt == 2);
    setMinimumSize(twips(MinWidth), twips(MinHeight));
    // The form starts at 15300 x 9000 twips, that is 1020 x 600 pixels, and can be made smaller
    // down to the minimum.
    resize(twips(MinWidth + 3300), twips(MinHeight + 1500));
    placeControls();
    TabTools::InitCodeTab(Objekttab, -1, false, 1, QString(), QString(), -1, false, true);
    TabTools::InitCodeTab(Listtab, -1, false, 10, QString(), QString(), -1, false, true);
    // After the default size, so that a restored position is not overwritten by it.
    VBTools::RestoreFormPosition(this, false);
    HidePlanButtons();
    LockScreen();
    ToolbarButton[1]->setEnabled(true);
    ToolbarButton[3]->setEnabled(true);
    applyDefaultFont(RTFWARUM);
    Edit::FillFontBox(FontCMB);
    RTFWARUM->moveCursor(QTextCursor::End);
    m_indentStep = 750;
    const ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    // Read back from the box after applyDefaultFont, so the list shows the font that is really in
    // use.
    const QString font = RTFWARUM->fontName();
    // The comparison ignores case. A font that is not in the list is still shown, as edit text,
    // instead of leaving the first entry on display.
    const int fontIndex = FontCMB->findText(font, Qt::MatchFixedString);
    if (fontIndex >= 0)
        FontCMB->setCurrentIndex(fontIndex);
    else
        FontCMB->setEditText(font);
    FontCMB->setProperty("Tag", font);
    // A default size of 0 or less counts as not set; then the size of the box is rounded to a
    // whole number, for example 9.75 to 10.
    const QString size = QString::number(defaults.EditorDefaultFontSize > 0 ? defaults.EditorDefaultFontSize
                                                                            : qRound(RTFWARUM->fontSize()));
    const int sizeIndex = SizeCMB->findText(size);
    if (sizeIndex >= 0)
        SizeCMB->setCurrentIndex(sizeIndex);
    else
        SizeCMB->setEditText(size);
    SizeCMB->setProperty("Tag", size);
    Init_SuchTab();
    m_expandFlag = false;
    // Comes after Init_SuchTab because the handler for state 0 works with the search row.
    FormShowMode->setValue(0);
}

void PlanungAW::InitBereichTab()
{
    Listtab->setMaxCols(3);
    // The two visible columns take 0.92 of the width. Of 5000 twips they get 1000 and 3600, and
    // 400 stay free.
    const double w = usableTwips(Listtab);
    TabTools::SetColumn(Listtab, 1, 0, QString(), grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(Listtab, 2, grid::SpreadGrid::TwipsToColWidth(w * 0.20), QStringLiteral("Code"),
                        grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(Listtab, 3, grid::SpreadGrid::TwipsToColWidth(w * 0.72), QStringLiteral("Bereich/Ablauf"),
                        grid::CellTypeEdit, false, 255);
    TabTools::ShareWidthByContent(Listtab, 2, 3);
}

// ---- Layout ----

void PlanungAW::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Until the hidden controls exist there is nothing to place; InitForm calls placeControls
    // itself once everything is built.
    if (FormShowMode)
        placeControls();
}

void PlanungAW::placeControls()
{
    // The offset a is measured from 12800, not from MinWidth, so it is negative in a small window:
    // 12000 gives -800 and an ObjFrame of 8370, the starting 15300 gives 2500 and 11670. The
    // offset b cannot fall below 0. New widths must therefore stay positive with a at -800.
    const int w = std::max(MinWidth, int(width() * 15));
    const int a = w - 12800;
    const int b = std::max(MinHeight, int(height() * 15)) - MinHeight;
    place(Tree, 120, 120, 3300, b + 6250);
    place(BMtvExpand, 3100, 140, 300, 300);
    // The button lies over the upper right corner of the tree and would be hidden behind it
    // otherwise.
    BMtvExpand->raise();
    place(SeekTab, 120, b + 6450, 3300, 560);
    place(BMAccept, 3600, b + 6540, 1150, 400);
    place(BMDel, 4850, b + 6540, 1150, 400);
    place(BMEnd, 6100, b + 6540, 1150, 400);
    place(Toolbar1, a + 8020 + 500, b + 6480, 1300, 500);
    place(ObjFrame, 3540, 60, a + 9170, b + 6355);
    // Two equal columns with gaps between and beside them. With a = 2500 each is 5405 wide, and
    // the second begins at 5645.
    const int half = (a + 8670 - 360) / 2;
    place(ListtabLab, 120, 220, half, 220);
    place(Listtab, 120, 440, half, 1050);
    place(ObjekttabLab, 240 + half, 220, half, 220);
    place(Objekttab, 240 + half, 440, half, 560);
    place(RTFFrame, 60, 1500, a + 9050, b + 4200);
    // The toolbar spans the text box, so that its buttons show in one row
    // from the default size on.
    place(tb, 60, 180, a + 8900, 380);
    // The toolbar may refuse the 380 twips just given if its buttons need more. From 27 pixels on
    // (405 twips) the text box starts 350 twips lower, and its height below is reduced by the same
    // amount. The toolbar must therefore be placed before its height is read.
    const int textTop = tb->height() * 15 > 400 ? 555 + 350 : 555;
    place(RTFWARUM, 60, textTop, a + 8895, b + 4200 - textTop - 80);
    place(Text1, 120, b + 5970, a + 4320, 300);
    place(ZeilentypLab, a + 4490, b + 5760, 1400, 200);
    place(Zeilentyp, a + 4490, b + 5970, 1800, 300);
    place(BMStandardtext, a + 7360, b + 5970, 1390, 300);
}

// ---- States ----

void PlanungAW::formShowModeChanged(int state)
{
    VBTools::SetEditModeButtons(this, state);
    // In state 1 the tree and the search row are locked, so no other line can be loaded over
    // unsaved input. State 2 falls through both branches: filling the fields leaves the locks as
    // they are.
    if (state == 1) {
        SetEditButtons();
        Tree->setEnabled(false);
        TabTools::TabLock(SeekTab, true);
        m_seek->SeekTabDisable();
    } else if (state == 0) {
        SetViewButtons();
        Tree->setEnabled(true);
        TabTools::TabUnlock(SeekTab, true);
        m_seek->SeekTabEnable();
    }
}

QList<QWidget *> PlanungAW::screenControls() const
{
    return {Zeilentyp, RTFWARUM, Text1, BMStandardtext, tb, FontCMB, SizeCMB};
}

void PlanungAW::ClearScreen()
{
    // startClear returns the state to be put back at the end. Everything between runs under it
    // because clearing the text fires textChanged just as typing does.
    const int previous = startClear({RTFWARUM});
    Text1->clear();
    TabTools::TabClearAll({Objekttab});
    Zeilentyp->setCurrentIndex(0);
    Zeilentyp->setProperty("Tag", 0);
    Objekttab->setCellText(3, 0, m_objectHeader);
    FormShowMode->setValue(previous);
}

void PlanungAW::objectHeaderCounted()
{
    // With three filled rows the heading reads "Checkpunkt [3]". It is always rebuilt from
    // m_objectHeader, so old counts do not pile up.
    Objekttab->setCellText(3, 0, m_objectHeader + QStringLiteral(" [") +
                                     QString::number(MeravoBAS::ZaehleGefuellteZeilen(Objekttab)) + QLatin1Char(']'));
}

// ---- Tree ----

void PlanungAW::FillTree(bool expand)
{
    // Hidden while it is refilled, which avoids a repaint for the changes in between.
    Tree->setVisible(false);
    FillEntryTree(Tree, m_kind.ablauf);
    if (expand) {
        // TreeRightClickOnEmpty flips this flag before using it, so setting it to false here makes
        // the call open all areas.
        m_rightExpand = false;
        TreeRightClickOnEmpty();
    }
    Tree->setVisible(true);
}

void PlanungAW::FillEntryTree(QTreeWidget *tree, int ablauf)
{
    // Clearing deletes the old items, so item pointers kept from before are invalid afterwards. If
    // the query fails, the tree stays empty.
    tree->clear();
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    statement.SQLSelect(QStringLiteral("PLA_RECID, CHE_BEZEICH, BA_BEZEICH"));
    statement.SQLJoin(vb::Variant(int(PlanData::RelationTable)), QStringLiteral("STATION"),
                      vb::Variant(int(PlanData::AreaTable)), QStringLiteral("RECID"));
    statement.SQLJoin(vb::Variant(int(PlanData::RelationTable)), QStringLiteral("PLAN"),
                      vb::Variant(int(PlanData::PlanTable)), QStringLiteral("RECID"));
    statement.SQLJoin(vb::Variant(int(PlanData::PlanTable)), QStringLiteral("OBJEKT"),
                      vb::Variant(int(PlanData::ObjectTable)), QStringLiteral("RECID"));
    statement.SQLWhere(QStringLiteral("PLA_Ablauf = ") + QString::number(ablauf));
    // Areas left out of printing do not appear in the tree, although ListtabEditMode accepts them.
    // A line that has only such areas can still be reached by its number in the search row.
    statement.SQLWhere(QStringLiteral("BEREICH_ID.NOPRINT = 0"));
    // The grouping below depends on this order: it starts a new node whenever the area name
    // changes, so rows of one area must follow each other.
    statement.SQLOrder(QStringLiteral("BEREICH_ID.BEZEICH, PLANRELA_ID.GRUPPE, PLANRELA_ID.POSITION"));
    DBTOOLS::RecordsetPtr rs;
    QList<QTreeWidgetItem *> roots;
    if (DBTOOLS::OpenRS(rs, statement.SQL(), db::dbOpenForwardOnly, statement.SQLRecordMode()) && rs) {
        QTreeWidgetItem *area = nullptr;
        QString areaKey;
        QList<QTreeWidgetItem *> children;
        int counter = 0;
        for (; !rs->eof(); rs->moveNext()) {
            // A line with several areas comes up once for each, and the running number keeps the
            // keys distinct, such as "D123-1" and "D123-8".
            ++counter;
            const QString areaName = DBTOOLS::NoNull(rs->value(2)).toString();
            const QString key = QLatin1Char('X') + areaName;
            // The finished area gets its children when the next one begins. With the rows Bad,
            // Bad, Küche the third row attaches two children to Bad, empties the list and opens
            // Küche. Areas that share a name share a node.
            if (!area || areaKey != key) {
                if (area)
                    area->addChildren(children);
                children.clear();
                area = new QTreeWidgetItem(QStringList{areaName});
                area->setData(0, OCXTools::TreeKeyRole, key);
                // The Open image also marks the item as an area: TreeRightClickOnEmpty looks for
                // it to decide what to expand.
                PlanTrees::SetImage(area, PlanTrees::Closed, PlanTrees::Open);
                roots << area;
                areaKey = key;
            }
            auto *plan = new QTreeWidgetItem(QStringList{DBTOOLS::NoNull(rs->value(1)).toString()});
            plan->setData(0, OCXTools::TreeKeyRole, QLatin1Char('D') + QString::number(rs->value(0).toLong()) +
                                                         QLatin1Char('-') + QString::number(counter));
            PlanTrees::SetImage(plan, PlanTrees::PlanBase);
            children << plan;
        }
        // The last area has no successor to trigger this, so its children are attached after the
        // loop.
        if (area)
            area->addChildren(children);
    }
    // The items are built detached and inserted in one step; from here on the tree owns them.
    tree->addTopLevelItems(roots);
}

void PlanungAW::TreeNodeClick(QTreeWidgetItem *node)
{
    // Area keys begin with X, so even an area whose name starts with D is not taken for a line.
    if (!node || !keyOf(node).startsWith(QLatin1Char('D')))
        return;
    BufToScr(planOfKey(keyOf(node)));
    // Loading may move the focus; it is returned so that the keyboard goes on working in the tree.
    Tree->setFocus();
}

void PlanungAW::TreeRightClickOnEmpty()
{
    m_rightExpand = !m_rightExpand;
    for (int i = 0; i < Tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = Tree->topLevelItem(i);
        if (item->data(0, PlanTrees::ExpandedImageRole).toInt() == PlanTrees::Open)
            item->setExpanded(m_rightExpand);
    }
}

void PlanungAW::BMtvExpandClick()
{
    // Guards against a second click that arrives while the tree is still being expanded; otherwise
    // the flag could be flipped in the middle of a run.
    if (m_expandBusy)
        return;
    m_expandBusy = true;
    OCXTools::TreeExpandAll(Tree, m_expandFlag);
    m_expandFlag = !m_expandFlag;
    m_expandBusy = false;
}

// ---- Loading ----

void PlanungAW::BufToScr(qint32 recordNumber)
{
    // Number 0 means no line: the fields are emptied and locked.
    if (recordNumber == 0) {
        ClearScreen();
        LockScreen();
        return;
    }
    UnlockScreen();
    const DBTOOLS::RecordsetPtr rs = openLine(recordNumber, m_kind.ablauf);
    if (!rs)
        return;
    // State 2 covers all the filling up to keepRead, since setting the texts fires the same
    // signals as typing. State 0 may only return once the last field is filled.
    FormShowMode->setValue(2);
    m_loadedAreas = showTypeAndAreas(*rs, Zeilentyp, Listtab);
    MeravoBAS::FillTabFromRecid(Objekttab, fieldNumber(*rs, "PLA_OBJEKT"), PlanData::ObjectTable);
    m_firstObject = fieldNumber(*rs, "PLA_OBJEKT");
    Text1->setText(fieldText(*rs, "PLA_BEMERKUNG"));
    // Keeps the stored remark together with what the field shows of it. Of 130 characters the
    // field holds 100, and remarkToSave is later given the visible text to work out what to store.
    keepRemark(fieldText(*rs, "PLA_BEMERKUNG"), Text1->text());
    // Undoes the encoding that screenValues applies on saving; the two calls must stay a pair.
    RTFWARUM->setTextRtf(ApostropheEscape::Decode(fieldText(*rs, "PLA_RTFWARUM")));
    keepRead(*rs);
    FormShowMode->setValue(0);
    UnlockScreen();
    m_recid = recordNumber;
    SetViewButtons();
    ObjFrame->setTitle(QLatin1Char('[') + QString::number(recordNumber) + QLatin1Char(']'));
}

// ---- Saving ----

bool PlanungAW::UserInputOK()
{
    // Column 1 holds the record number behind the visible code and name. Empty text counts as 0,
    // so typed text without a number found for it is refused. The first row decides.
    if (vb::Val(Objekttab->cellText(1, 1)) == 0)
        return refuseFor(Objekttab, QStringLiteral(" Sie müssen mindestens ein Objekt auswählen"));
    if (vb::Val(Listtab->cellText(1, 1)) == 0)
        return refuseFor(Listtab, QStringLiteral(" Sie müssen mindestens eine Station auswählen"));
    return true;
}

PlanData::LineValues PlanungAW::screenValues()
{
    PlanData::LineValues v;
    // The list counts from 0, the stored line type from 1: the first entry is saved as 1.
    v.zeilentyp = Zeilentyp->currentIndex() + 1;
    v.bemerkung = remarkToSave(Text1->text());
    v.ablauf = m_kind.ablauf;
    // The text is kept twice, as plain text and as formatted text. Both are taken from the box at
    // the same moment, so they agree.
    v.warum = RTFWARUM->text();
    v.rtfWarum = ApostropheEscape::Encode(RTFWARUM->textRtf());
    v.station = stationList();
    // The whole record number, also above 9999.
    v.objekt = qint32(vb::Val(Objekttab->cellText(1, 1)));
    return v;
}

void PlanungAW::showNewLine()
{
    ObjFrame->setTitle(QStringLiteral("Objekt und Anweisungen"));
}

void PlanungAW::acceptDone()
{
    // The refilled tree shows the line on screen, below the area it was shown under.
    const QTreeWidgetItem *shown = Tree->currentItem();
    // The area name is copied before FillTree deletes the item that shown points to. For a line
    // node it is the parent's text, for an area node its own, and with nothing selected it is
    // empty. The name is needed because a line can stand under several areas.
    const QString area = shown ? (shown->parent() ? shown->parent() : shown)->text(0) : QString();
    FillTree(true);
    if (m_recid > 0)
        PlanTrees::SelectPlan(Tree, m_recid, area);
}

void PlanungAW::showSavedLine()
{
    // Only a new line is added to the search list, as number, code and name of its object,
    // separated by tabs.
    if (m_newLine)
        m_seek->SeekTabAdd(m_recid, Objekttab->cellText(1, 1) + QLatin1Char('\t') + Objekttab->cellText(2, 1) +
                                        QLatin1Char('\t') + Objekttab->cellText(3, 1));
}

QStringList PlanungAW::formsToClose() const
{
    return {QStringLiteral("Bereiche"), QStringLiteral("Checkpoints"), QStringLiteral("EditRTF"),
            QStringLiteral("STDText")};
}

void PlanungAW::removeFromTrees(qint32 recid)
{
    const QString prefix = QLatin1Char('D') + QString::number(recid) + QLatin1Char('-');
    for (int i = Tree->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *root = Tree->topLevelItem(i);
        // Runs backwards because taking out a child moves the later ones up. The item taken out
        // belongs to the caller, hence the delete. An area that becomes empty stays in the tree.
        for (int c = root->childCount() - 1; c >= 0; --c)
            if (keyOf(root->child(c)).startsWith(prefix))
                delete root->takeChild(c);
    }
}

void PlanungAW::BMStandardtextClick()
{
    framework::HandOverValues &h = framework::HandOver();
    // Code 99 belongs to neither grid, so TabCallBackClick ignores it.
    h.TabCallBackCode = 99;
    h.StdTextVorgabe = RTFWARUM->textRtf();
    framework::Targets::instance().open(QStringLiteral("STDText"), this, framework::ShowAs::Modeless);
}

void PlanungAW::ToolbarButtonClick(int index)
{
    // Uses the flag kept since the opening, not the current hand-over value, which may have
    // changed by now.
    const int first = m_istHygieneplan ? 4 : 0;
    if (index == 1)
        openPrint(this, 0, 3, first);
    else if (index == 3)
        openPrint(this, 3, 3, first);
}

// ---- Grids ----

void PlanungAW::ObjekttabEditMode(int column, int row, int mode, bool changed)
{
    if (!changed || column < 2 || column > 3)
        return;
    // The flag decides which entries may be found: those marked as objects for a hygiene plan,
    // those marked as check points otherwise.
    lookUpObject(this, Objekttab, m_lookup, column, row, mode,
                 m_istHygieneplan ? QStringLiteral("CHE_OBJEKT =1") : QStringLiteral("CHE_CHECKPOINT =1"));
    Objekttab->Refresh();
    SetFormMode();
    // Counts after the look-up, which may have filled or emptied the row.
    objectHeaderCounted();
}

void PlanungAW::ListtabEditMode(int column, int row, int mode, bool changed)
{
    if (!changed)
        return;
    if (column < 2 || column > 3) {
        Listtab->Refresh();
        SetFormMode();
        return;
    }
    if (blank(Listtab, column, row)) {
        // Clears the whole row, so that the record number in column 1 does not outlive the code or
        // name that was deleted.
        TabTools::TabClearRange(Listtab, 1, row, 3, row);
    } else {
        // Entries of the kind, those left out of printing included.
        lookUpAreaCell(this, Listtab, m_lookup, column, row, mode, m_kind.areaType, false);
    }
    Listtab->Refresh();
    SetFormMode();
}

void PlanungAW::GridKeyDown(grid::SpreadGrid *g, int &keyCode, int shift)
{
    // Without an active cell the grid may report 0, which would be the heading; the lock is then
    // looked up for row or column 1.
    const bool unlocked = g->isEnabled() && !TabTools::IsCellLocked(g, std::max(1, g->ActiveCol()), std::max(1, g->ActiveRow()));
    if (!unlocked)
        return;
    if (keyCode == grid::vk::Insert && shift == 0) {
        framework::HandOverValues &h = framework::HandOver();
        // Codes 31 and 36 tell TabCallBackClick which grid the choice is meant for, so both places
        // must use the same numbers. Code and table number are set before the form opens, since it
        // may read them at once.
        h.TabCallBackCode = g == Objekttab ? 31 : 36;
        DBTOOLS::SetAktTabNr(g == Objekttab ? PlanData::ObjectTable : PlanData::AreaTable);
        framework::Targets::instance().open(g == Objekttab ? QStringLiteral("Checkpoints") : QStringLiteral("Bereiche"),
                                            this, framework::ShowAs::Modeless);
        keyCode = 0;
        return;
    }
    TabTools::TabKeyDownChanged(keyCode, shift, g, FormShowMode);
    if (TabTools::TabKeyDown(g, keyCode, shift, -1, FormShowMode))
        SetFormMode();
}

void PlanungAW::TabCallBackClick()
{
    const framework::HandOverValues &h = framework::HandOver();
    grid::SpreadGrid *g = h.TabCallBackCode == 31 ? Objekttab : h.TabCallBackCode == 36 ? Listtab : nullptr;
    if (!g)
        return;
    int row = 0;
    // Finds the first row without a code: with rows 1 and 2 filled it is row 3. The loop ends as
    // soon as row is set. If no row is free, nothing is written.
    for (int r = 1; r <= g->MaxRows() && row == 0; ++r)
        if (blank(g, 2, r))
            row = r;
    if (row == 0)
        return;
    g->setCellText(2, row, h.TabCallBackText);
    // The grid's own signal passes mode 0 only; here the handler is called directly with mode 3,
    // and with changed as true, because it would otherwise return before the look-up.
    if (g == Objekttab)
        ObjekttabEditMode(2, row, 3, true);
    else
        ListtabEditMode(2, row, 3, true);
}

void PlanungAW::SeekTabEditMode(int column, int, bool changed)
{
    if (column != 5 || !changed)
        return;
    // Empty text and anything that is no number give 0 and are dropped along with negative values.
    const qint32 wanted = qint32(vb::Val(SeekTab->cellText(5, 1)));
    if (wanted <= 0)
        return;
    const QString prefix = QLatin1Char('D') + QString::number(wanted) + QLatin1Char('-');
    // Searches all levels, and the first match wins, so a line with several areas is marked under
    // the first of them.
    for (QTreeWidgetItem *item : Tree->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive)) {
        if (keyOf(item).startsWith(prefix)) {
            Tree->setCurrentItem(item);
            break;
        }
    }
    // Making an item current does not emit itemClicked, so the line is loaded here, once, and also
    // when the tree has no node for it. The number is then removed to make room for the next one.
    BufToScr(wanted);
    SeekTab->setCellText(5, 1, QString());
}

void PlanungAW::keyPressEvent(QKeyEvent *event)
{
    // Alt must be the only modifier held. The key is used up here; everything else goes to the
    // base class, which lets unhandled keys travel on to the parent.
    if (grid::shiftState(event->modifiers()) == grid::AltMask && event->key() == Qt::Key_O) {
        TabTools::SetActiveCellVisible(Objekttab, 2, 1);
        return;
    }
    QWidget::keyPressEvent(event);
}
