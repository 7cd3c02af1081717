/*
 * Edits an HTML layout template in one window: head, table and footer grids, a description, a
 * background colour and the picture of the chosen cell. The table grid shows one line type at a
 * time, while m_table holds the columns of all of them; a change of tab first stores the shown
 * columns and then builds the grid anew. FormShowMode is the shared edit state: 2 while code fills
 * the form, 1 after a change by the user, 0 when nothing has changed. Signals and an event filter
 * lead clicks, keys and column drags to the handlers, which rely on the grids having been built
 * first.
 */
#include "html/HTMLLayouter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "html/HtmlLayoutTemplate.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"

namespace {

// The position of a name is the number its menu entry hands to Variable_Click and part of the
// action's object name, so a name put in the middle renumbers those after it. The names hold an ß
// and are read as UTF-8.
const char *const kTokens[] = {"MandantName1",
                               "MandantName2",
                               "MandantStraße",
                               "MandantOrt",
                               "MandantTelefon",
                               "MandantFax",
                               "MandantHFK",
                               "MandantHygienebeauftragter",
                               "MandantAerztlicheLeitung",
                               "MandantLeitenderOberArzt",
                               "Datum1",
                               "Datum2",
                               "Zeit",
                               "Formular",
                               "Planart"};

// Heading of the last table column, which takes up the width the chosen columns leave over. It is
// no column kind, and setupGrids measures it to keep the grid wide enough.
const QString Filler = QStringLiteral("Rest");
constexpr quint32 FillerGrey = 0xC0C0C0;  // RGB(192, 192, 192)
constexpr double TwipsPerPixel = 15.0;

grid::SpreadGrid *makeGrid(QWidget *parent, const QString &name)
{
    auto *g = new grid::SpreadGrid(parent);
    g->setObjectName(name);
    return g;
}

QGroupBox *frame(QWidget *parent, const QString &caption, const QString &name)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// The mouse pointer shown while a column is dragged: a small column with an arrow.
QPixmap dragPointer()
{
    QPixmap p(24, 24);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(6, 2, 10, 18);
    // The three lines meet at 2, 22, which makes the arrow's tip the lower left corner.
    painter.drawLine(2, 22, 8, 16);
    painter.drawLine(2, 22, 2, 17);
    painter.drawLine(2, 22, 7, 22);
    return p;
}

}  // namespace

HTMLLayouter::HTMLLayouter(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("HTMLLayouter"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("HTML Layouter"));
    // The order matters: connectHandlers needs the controls, and the tab bar selects its first tab
    // while it is being filled, which must not reach TabelleTab_Click yet. InitForm comes last and
    // runs with the handlers connected, so it holds FormShowMode at 2 to keep its own filling from
    // counting as an edit.
    buildControls();
    buildMenu();
    connectHandlers();
    InitForm();
}

HTMLLayouter::~HTMLLayouter()
{
    // Also covers a window that is deleted without a close event, for example together with its
    // owner. m_seek is deleted by hand after it has been unloaded; without a search both steps do
    // nothing.
    if (m_seek)
        m_seek->SeekUnload(false);
    delete m_seek;
}

void HTMLLayouter::buildControls()
{
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Separators take a number too, so Toolbar1_ButtonClick receives 1, 3, 5, 6, 7 or 9. A null
    // caption marks a separator.
    const struct {
        int index;
        const char *caption;
    } buttons[] = {{1, "Vorlage öffnen"},          {2, nullptr},
                   {3, "Vorlage speichern"},       {4, nullptr},
                   {5, "Neue Vorlage anlegen"},    {6, "Vorlage speichern unter"},
                   {7, "Vorlage löschen"},         {8, nullptr},
                   {9, "Schliessen"}};
    for (const auto &b : buttons) {
        if (!b.caption) {
            Toolbar1->addSeparator();
            continue;
        }
        QAction *a = Toolbar1->addAction(QString::fromUtf8(b.caption));
        a->setObjectName(QStringLiteral("Toolbar1_%1").arg(b.index));
        a->setToolTip(QString::fromUtf8(b.caption));
        // Copied because the lambda outlives the local array that b refers to.
        const int index = b.index;
        connect(a, &QAction::triggered, this, [this, index] { Toolbar1_ButtonClick(index); });
    }

    KopfFrame = frame(this, QStringLiteral("Kopfdaten"), QStringLiteral("KopfFrame"));
    TabKopf = makeGrid(KopfFrame, QStringLiteral("TabKopf"));
    (new QVBoxLayout(KopfFrame))->addWidget(TabKopf);

    TabellenFrame = frame(this, QStringLiteral("Tabelleninhalte"), QStringLiteral("TabellenFrame"));
    TabelleTab = new QTabBar(TabellenFrame);
    TabelleTab->setObjectName(QStringLiteral("TabelleTab"));
    // The order of the tabs fixes the line type, which is the tab index plus one: 1 to 9 for the
    // rows, 10 for "Kopf" and 11 for "Fuß".
    for (int t = 1; t <= 9; ++t)
        TabelleTab->addTab(QStringLiteral("Zeile %1").arg(t));
    TabelleTab->addTab(QStringLiteral("Kopf"));
    TabelleTab->addTab(QStringLiteral("Fuß"));
    TabelleTab->setExpanding(false);
    KindFrame = new QWidget(TabellenFrame);
    KindFrame->setObjectName(QStringLiteral("KindFrame"));
    auto *kinds = new QGridLayout(KindFrame);
    kinds->setContentsMargins(0, 0, 0, 0);
    kinds->setHorizontalSpacing(12);
    kinds->setVerticalSpacing(2);
    for (int k = 0; k < HtmlTableLayout::Kinds; ++k) {
        auto *box = new QCheckBox(HtmlTableLayout::kindCaption(k), KindFrame);
        box->setObjectName(QStringLiteral("CHKSpalte_%1").arg(k));
        CHKSpalte << box;
        // Both sets of kinds start again at row 0, column 0 and so share the same cells of the
        // layout. That works because InitForm shows just one of the sets. The eighth box of a set,
        // local 7, lands in row 1, column 2.
        const int local = k < HtmlTableLayout::FirstSkinKind ? k : k - HtmlTableLayout::FirstSkinKind;
        kinds->addWidget(box, local / 5, local % 5);
    }
    Leiste = makeGrid(TabellenFrame, QStringLiteral("Leiste"));
    TabListe = makeGrid(TabellenFrame, QStringLiteral("TabListe"));
    Line1 = new QFrame(TabellenFrame);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::VLine);
    Line1->setLineWidth(2);
    Line1->hide();
    auto *table = new QVBoxLayout(TabellenFrame);
    table->addWidget(TabelleTab);
    table->addWidget(KindFrame);
    table->addWidget(new QLabel(QStringLiteral("Spaltenbreiten (40 Teile der Tabellenbreite):"), TabellenFrame));
    table->addWidget(Leiste);
    table->addWidget(TabListe, 1);
    // Room to spare goes below the table, so the ruler stays under its title.
    table->addStretch(1);

    FussFrame = frame(this, QStringLiteral("Fußzeile"), QStringLiteral("FussFrame"));
    Tabfuss = makeGrid(FussFrame, QStringLiteral("Tabfuss"));
    (new QVBoxLayout(FussFrame))->addWidget(Tabfuss);

    BeschrFrame = frame(this, QStringLiteral("Beschreibung"), QStringLiteral("BeschrFrame"));
    BeschrTXT = new QPlainTextEdit(BeschrFrame);
    BeschrTXT->setObjectName(QStringLiteral("BeschrTXT"));
    (new QVBoxLayout(BeschrFrame))->addWidget(BeschrTXT);

    HintergrundFrame = frame(this, QStringLiteral("Hintergrund"), QStringLiteral("HintergrundFrame"));
    TabHintergrund = makeGrid(HintergrundFrame, QStringLiteral("TabHintergrund"));
    (new QVBoxLayout(HintergrundFrame))->addWidget(TabHintergrund);

    Dateitab = makeGrid(this, QStringLiteral("Dateitab"));
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameShape(QFrame::StyledPanel);
    Picture1->setAlignment(Qt::AlignCenter);
    Picture1->setFixedSize(120, 90);
    // eventFilter uses TabListe for the events of each watched object, so no filter may be
    // installed before that grid exists.
    Picture1->installEventFilter(this);

    // These controls are not seen by the user; they carry state and callbacks. FormShowMode is
    // also handed to TabTools, so its values 0, 1 and 2 are shared with that code.
    FormShowMode = new ui::HiddenCheckBox(this, QStringLiteral("FormShowMode"));
    FormShowMode->hide();
    saveascancel = new ui::HiddenCheckBox(this, QStringLiteral("saveascancel"));
    saveascancel->hide();
    SeekTabCallBack = new ui::HiddenOptionButton(this, QStringLiteral("SeekTabCallBack"));
    SeekTabCallBack->hide();
    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->hide();
    pic = new QLabel(this);
    pic->setObjectName(QStringLiteral("pic"));
    pic->hide();
    Picture2 = new QLabel(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setPixmap(dragPointer());
    Picture2->hide();

    auto *name = new QLabel(QStringLiteral("Vorlage:"), this);
    auto *side = new QVBoxLayout;
    side->addWidget(BeschrFrame, 2);
    side->addWidget(HintergrundFrame);
    side->addWidget(new QLabel(QStringLiteral("Bild der gewählten Zelle:"), this), 0, Qt::AlignHCenter);
    side->addWidget(Picture1, 0, Qt::AlignHCenter);
    auto *top = new QHBoxLayout;
    top->addWidget(name);
    top->addWidget(Dateitab, 1);
    auto *left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(KopfFrame);
    left->addWidget(TabellenFrame, 1);
    left->addWidget(FussFrame);
    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(side);
    auto *outer = new QVBoxLayout(this);
    outer->setMenuBar(Toolbar1);
    outer->addLayout(body, 1);
}

void HTMLLayouter::buildMenu()
{
    popmenu = new QMenu(this);
    popmenu->setObjectName(QStringLiteral("popmenu"));
    Hinter = popmenu->addAction(QStringLiteral("Hintergrundfarbe..."));
    Hinter->setObjectName(QStringLiteral("Hinter"));
    Schrift = popmenu->addAction(QStringLiteral("Schriftart..."));
    Schrift->setObjectName(QStringLiteral("Schrift"));
    GRMenu = popmenu->addMenu(QStringLiteral("Schriftgröße..."));
    GRMenu->setObjectName(QStringLiteral("GRMenu"));
    // The empty first entry lets GR be indexed by the font size itself, 1 to 7. Code that runs
    // through the list must skip entry 0.
    GR << nullptr;
    for (int n = 1; n <= 7; ++n) {
        QAction *a = GRMenu->addAction(QString::number(n));
        a->setObjectName(QStringLiteral("GR_%1").arg(n));
        a->setCheckable(true);
        GR << a;
        connect(a, &QAction::triggered, this, [this, n] { GR_Click(n); });
    }
    TxtAusr = popmenu->addMenu(QStringLiteral("Textausrichtung"));
    TxtAusr->setObjectName(QStringLiteral("TxtAusr"));
    // As with GR, entry 0 is null so that the alignment number 1 to 3 is the index.
    txt << nullptr;
    const char *const alignments[] = {"linksbündig", "zentriert", "rechtsbündig"};
    for (int n = 1; n <= 3; ++n) {
        QAction *a = TxtAusr->addAction(QString::fromUtf8(alignments[n - 1]));
        a->setObjectName(QStringLiteral("txt_%1").arg(n));
        a->setCheckable(true);
        txt << a;
        connect(a, &QAction::triggered, this, [this, n] { txt_Click(n); });
    }
    trenner3 = popmenu->addSeparator();
    Bild = popmenu->addAction(QStringLiteral("Bild einfügen"));
    Bild->setObjectName(QStringLiteral("Bild"));
    trenner2 = popmenu->addSeparator();
    Var = popmenu->addMenu(QStringLiteral("Variable einfügen..."));
    Var->setObjectName(QStringLiteral("Var"));
    int index = 0;
    for (const char *token : kTokens) {
        QAction *a = Var->addAction(QString::fromUtf8(token));
        a->setObjectName(QStringLiteral("Variable_%1").arg(index));
        Variable << a;
        // index is captured by value before it is raised, so each action keeps its own number.
        connect(a, &QAction::triggered, this, [this, index] { Variable_Click(index); });
        ++index;
    }
    connect(Hinter, &QAction::triggered, this, [this] { Hinter_Click(); });
    connect(Schrift, &QAction::triggered, this, [this] { Schrift_Click(); });
    connect(Bild, &QAction::triggered, this, [this] { Bild_Click(); });
}

void HTMLLayouter::connectHandlers()
{
    connect(TabelleTab, &QTabBar::currentChanged, this, [this] { TabelleTab_Click(); });
    // clicked is used because setChecked does not emit it: setChosenBoxes and InitForm can set the
    // boxes without running CHKSpalte_Click.
    for (int k = 0; k < CHKSpalte.size(); ++k)
        connect(CHKSpalte[k], &QCheckBox::clicked, this, [this, k] { CHKSpalte_Click(k); });
    // textChanged also comes when code sets the text; SetFormMode ignores it as long as
    // FormShowMode is 2.
    connect(BeschrTXT, &QPlainTextEdit::textChanged, this, [this] { SetFormMode(); });

    // The numbers must agree with gridOf, since the grid handlers get the number and not the grid.
    const QList<QPair<grid::SpreadGrid *, int>> grids = {{TabKopf, 1}, {TabListe, 2}, {Tabfuss, 3}, {TabHintergrund, 4}};
    for (const auto &[g, number] : grids) {
        // Plain copies, because a lambda cannot capture a structured binding before C++20.
        const int n = number;
        connect(g, &grid::SpreadGrid::rightClicked, this, [this, n](int col, int row, int, int) {
            Grid_RightClick(n, col, row);
        });
        connect(g, &grid::SpreadGrid::cellClicked, this, [this, n](int col, int row) { Grid_Click(n, col, row); });
        // The background cell is read-only and shows just a colour, so it needs no key or edit
        // handling.
        if (n == 4)
            continue;
        grid::SpreadGrid *grid = g;
        connect(g, &grid::SpreadGrid::keyDown, this, [this, grid, n](int &key, int shift) {
            TabTools::TabKeyDownChanged(key, shift, grid, FormShowMode);
            // While a cell is being edited, Delete belongs to its text; outside edit mode it goes
            // to Grid_DeleteKey.
            if ((key == Qt::Key_Delete || key == 46) && !grid->EditMode())
                Grid_DeleteKey(n);
        });
        connect(g, &grid::SpreadGrid::editModeChanged, this, [this](int, int, int mode, bool changed) {
            // Mode 0 means that editing has ended. Entering a cell, or leaving it with its text
            // unchanged, does not mark the template as changed.
            if (mode == 0 && changed)
                SetFormMode();
        });
    }
    connect(TabKopf, &grid::SpreadGrid::advance, this, [this](bool forward) {
        // skinMode is asked at each advance, so the target is a box of the set in use.
        // QList::value gives null instead of failing when the list is shorter than the index.
        TabTools::TabAdvance(TabKopf, 2, 1, forward, CHKSpalte.value(skinMode() ? 10 : 0), BeschrTXT);
    });
    connect(Tabfuss, &grid::SpreadGrid::advance, this,
            [this](bool forward) { TabTools::TabAdvance(Tabfuss, 1, 1, forward, TabListe, BeschrTXT); });
    connect(TabListe, &grid::SpreadGrid::advance, this,
            [this](bool forward) { TabTools::TabAdvance(TabListe, 1, 1, forward, Tabfuss, TabKopf); });
    for (grid::SpreadGrid *g : {TabKopf, Tabfuss}) {
        connect(g, &grid::SpreadGrid::gotFocus, this, [g] { TabTools::TabEditOn(g, false, nullptr); });
        connect(g, &grid::SpreadGrid::lostFocus, this, [g] { TabTools::TabEditOff(g); });
    }
    connect(Dateitab, &grid::SpreadGrid::cellDoubleClicked, this, [this] { loadHtmlFilename(); });
    // The button is hidden, so its click comes from code; it serves as the callback that runs
    // seekChosen.
    SeekTabCallBack->onClick(this, [this] { seekChosen(); });

    // Width changes of the table are taken when the user lets the column edge go.
    connect(TabListe->sheet(), &grid::SheetModel::colWidthChanged, this, [this](int col) {
        // A drag of the edge can send this signal many times, so only the column is noted here and
        // eventFilter acts on it at the release. m_settingWidths keeps widths set by code from
        // being taken for a drag.
        if (!m_settingWidths && col >= 1)
            m_pendingWidthCol = col;
    });
    // Mouse events go to the viewports of the header and the table, not to the widgets around
    // them, so the filters sit there.
    TabListe->horizontalHeader()->viewport()->installEventFilter(this);
    TabListe->viewport()->installEventFilter(this);
    for (QWidget *w : {static_cast<QWidget *>(TabellenFrame), KindFrame, static_cast<QWidget *>(TabelleTab),
                       static_cast<QWidget *>(FussFrame), static_cast<QWidget *>(BeschrFrame)})
        w->installEventFilter(this);
    // Without tracking, mouseMoveEvent would come only while a button is held down.
    setMouseTracking(true);
}

// ---- Opening ----

bool HTMLLayouter::skinMode()
{
    // Read anew at each call and not kept. InitForm chooses the visible boxes by it once, while
    // StoreLineLayout and setChosenBoxes ask again, so the value has to stay the same as long as
    // the window is open.
    return VBTools::GetGlobalValue(VBTools::GVFormModus).toLong() == 1;
}

void HTMLLayouter::InitForm()
{
    // Filling the grids and the description sends the same signals as typing. With 2 set,
    // SetFormMode leaves the state alone; the 0 at the end makes the newly filled form count as
    // unchanged.
    FormShowMode->setValue(2);
    m_defaults = true;
    const bool skin = skinMode();
    setProperty("Tag", skin ? QStringLiteral("HTMLLAYOUTHAUT") : QStringLiteral("HTMLLAYOUT"));
    for (int k = 0; k < CHKSpalte.size(); ++k) {
        // True when the kind's set and the mode agree: a kind below FirstSkinKind is visible
        // outside skin mode, the others within it. Hidden boxes are also unchecked, so that no
        // unseen choice remains.
        const bool visible = (k >= HtmlTableLayout::FirstSkinKind) == skin;
        CHKSpalte[k]->setVisible(visible);
        if (!visible)
            CHKSpalte[k]->setChecked(false);
    }
    setupGrids();
    resize(1000, 680);  // fits a 1366 x 768 screen with task and title bar
    VBTools::RestoreFormPosition(this, true);
    loadDefault();
    m_dragging = false;
    FormShowMode->setValue(0);
}

void HTMLLayouter::setupGrids()
{
    // Head: three thirds, the left one the clinic's address.
    TabKopf->setMaxCols(3);
    TabKopf->setMaxRows(2);
    TabKopf->setDisplayRowHeaders(false);
    TabKopf->setScrollBars(grid::ScrollBarsNone);
    // The grid may have no width before its first layout; 28 stands in until the size rule below
    // works out the real one.
    const double third = TabKopf->Width() > 0 ? grid::SpreadGrid::TwipsToColWidth(TabKopf->Width() * 0.33) : 28;
    const char *const heads[] = {"Text Links", "Text Mitte", "Text Rechts"};
    for (int c = 1; c <= 3; ++c) {
        TabTools::SetColumn(TabKopf, c, third, QString::fromUtf8(heads[c - 1]), grid::CellTypeEdit, false, 500);
        // setCol and setRow choose the cell that the following setters act on. The column stays
        // set, so the text options go to row 1 and the lock to row 2 of the same column.
        TabKopf->setCol(c);
        TabKopf->setRow(1);
        TabKopf->setTypeEditMultiLine(true);
        TabKopf->setTypeTextWordWrap(true);
        TabKopf->setRow(2);
        TabKopf->setLock(true);
    }
    TabKopf->setSizeRule(QStringLiteral("thirds"), {1, 2, 3}, [this] {
        // 0.33 instead of a full third leaves a little room, which matters as there are no scroll
        // bars: an inner width of 9000 twips gives three columns of 2970, together 8910.
        const double w = grid::SpreadGrid::TwipsToColWidth(TabKopf->InnerWidth() * 0.33);
        for (int c = 1; c <= 3; ++c)
            TabKopf->setColWidth(c, w);
    });
    TabKopf->setCol(1);
    TabKopf->setRow(1);
    // The left text is locked as well, which leaves the middle and right texts open to typing.
    TabKopf->setLock(true);
    TabKopf->setRowHeightUnits(1, 48);
    TabKopf->setProtect(true);
    // Has to follow the row heights, because heightForRows adds them up.
    TabKopf->setFixedHeight(TabKopf->heightForRows(2) + 4);

    // The ruler above the table.
    Leiste->setMaxCols(HtmlTableLayout::UnitsPerTable);
    Leiste->setMaxRows(1);
    Leiste->setDisplayRowHeaders(false);
    Leiste->setDisplayColHeaders(false);
    Leiste->setScrollBars(grid::ScrollBarsNone);
    for (int c = 1; c <= HtmlTableLayout::UnitsPerTable; ++c) {
        // The grid line is taken off each cell, so that cell and line together span one unit and
        // the marks do not drift away from the table's columns over the whole width.
        Leiste->setColWidth(c, grid::SpreadGrid::TwipsToColWidth(m_table.unit() - HtmlTableLayout::GridLine));
        Leiste->setCellText(c, 1, QStringLiteral(" "));
    }
    Leiste->setRowHeightUnits(1, 8);
    Leiste->setFixedHeight(Leiste->heightForRows(1) + 2);
    // A ruler only shows the scale, so it must take neither focus nor clicks.
    Leiste->setEnabled(false);

    // The table: headings, text row, picture row.
    TabListe->setMaxRows(2);
    // The columns depend on the line type; ShowLineLayout creates them along with the filler.
    TabListe->setMaxCols(0);
    TabListe->setDisplayRowHeaders(false);
    TabListe->setScrollBars(grid::ScrollBarsNone);
    TabListe->setRowHeightUnits(1, ListeRowHeight / grid::SpreadGrid::TwipsPerRowUnit * 4);
    TabListe->setProtect(true);
    TabListe->setFixedHeight(TabListe->heightForRows(2) + 4);
    // The grid is 50 twips wider than the table it shows, and the filler
    // keeps room for its heading when the columns fill the whole table.
    const int fillerHeading = TabListe->horizontalHeader()->fontMetrics().horizontalAdvance(Filler) + 10;
    // The width is worked out in twips and turned into pixels: a table of 9000 twips would need
    // 9050 / 15, cut to 603 pixels, plus the filler's heading and both frame edges.
    TabListe->setMinimumWidth(int((m_table.tableWidth() + 50) / TwipsPerPixel) + fillerHeading +
                              2 * TabListe->frameWidth());

    // Footer: one wide cell and the picture row.
    Tabfuss->setMaxCols(1);
    Tabfuss->setMaxRows(2);
    Tabfuss->setDisplayRowHeaders(false);
    Tabfuss->setDisplayColHeaders(false);
    Tabfuss->setScrollBars(grid::ScrollBarsNone);
    TabTools::SetColumn(Tabfuss, 1, 80, QString(), grid::CellTypeEdit, false, 500);
    Tabfuss->setCol(1);
    Tabfuss->setRow(1);
    Tabfuss->setTypeEditMultiLine(true);
    Tabfuss->setTypeTextWordWrap(true);
    Tabfuss->setRow(2);
    Tabfuss->setLock(true);
    Tabfuss->setProtect(true);
    Tabfuss->setRowHeightUnits(1, 26);
    Tabfuss->setSizeRule(QStringLiteral("wide"), {1}, [this] {
        // One percent is left free so that the column does not run past the edge, where no scroll
        // bar could reach it.
        Tabfuss->setColWidth(1, grid::SpreadGrid::TwipsToColWidth(Tabfuss->InnerWidth() * 0.99));
    });
    Tabfuss->setFixedHeight(Tabfuss->heightForRows(2) + 4);

    // Background: one read-only cell whose colour is the page's.
    TabHintergrund->setMaxCols(1);
    TabHintergrund->setMaxRows(1);
    TabHintergrund->setDisplayRowHeaders(false);
    TabHintergrund->setDisplayColHeaders(false);
    TabHintergrund->setScrollBars(grid::ScrollBarsNone);
    TabTools::SetColumn(TabHintergrund, 1, 20, QString(), grid::CellTypeEdit, false, 260);
    TabHintergrund->setCol(1);
    TabHintergrund->setRow(1);
    TabHintergrund->setLock(true);
    TabHintergrund->setProtect(true);
    TabHintergrund->setRowHeightUnits(1, 55);
    TabHintergrund->setSizeRule(QStringLiteral("whole"), {1}, [this] {
        TabHintergrund->setColWidth(1, grid::SpreadGrid::TwipsToColWidth(TabHintergrund->InnerWidth()));
    });
    TabHintergrund->setFixedHeight(TabHintergrund->heightForRows(1) + 4);

    // The name cell.
    Dateitab->setMaxCols(1);
    Dateitab->setMaxRows(1);
    Dateitab->setDisplayRowHeaders(false);
    Dateitab->setDisplayColHeaders(false);
    Dateitab->setScrollBars(grid::ScrollBarsNone);
    TabTools::SetColumn(Dateitab, 1, 30, QString(), grid::CellTypeEdit, true, 260);
    Dateitab->setCol(1);
    Dateitab->setRow(1);
    // The name is not typed here: setName writes it, and a double click on the cell starts
    // loadHtmlFilename.
    Dateitab->setLock(true);
    Dateitab->setProtect(true);
    Dateitab->setSizeRule(QStringLiteral("whole"), {1}, [this] {
        Dateitab->setColWidth(1, grid::SpreadGrid::TwipsToColWidth(Dateitab->InnerWidth()));
    });
    Dateitab->setFixedHeight(Dateitab->heightForRows(1) + 4);
}

// ---- Line types ----

void HTMLLayouter::selectFirstTab()
{
    // setCurrentIndex sends no signal when the tab is already the current one, so the handler is
    // called directly then. Either way TabelleTab_Click first stores what the grid shows under
    // m_lineType, which a caller that has just changed m_table must take into account.
    if (TabelleTab->currentIndex() == 0)
        TabelleTab_Click();
    else
        TabelleTab->setCurrentIndex(0);
}

void HTMLLayouter::TabelleTab_Click()
{
    const int next = TabelleTab->currentIndex() + 1;
    StoreLineLayout(m_lineType);
    m_lineType = next;
    ShowLineLayout(m_lineType);
}

int HTMLLayouter::tableColumns() const
{
    // The last column is the filler and does not count: three chosen columns make MaxCols 4 and
    // give 3. Before the first line is shown MaxCols is 0, and qMax turns the -1 into 0.
    return qMax(0, TabListe->MaxCols() - 1);
}

void HTMLLayouter::setTableWidth(int col, double twips)
{
    // The flag tells the colWidthChanged handler that this width comes from code; otherwise the
    // next mouse release would treat it as a change by the user.
    m_settingWidths = true;
    TabListe->setColWidth(col, grid::SpreadGrid::TwipsToColWidth(twips));
    m_settingWidths = false;
}

double HTMLLayouter::tableWidthOf(int col) const
{
    return grid::SpreadGrid::ColWidthToTwips(TabListe->ColWidth(col));
}

void HTMLLayouter::setChosenBoxes(int lineType)
{
    // The old state is put back at the end instead of a fixed value, so a call during InitForm
    // keeps its 2 and a later one keeps 0 or 1.
    const int held = FormShowMode->Value();
    FormShowMode->setValue(2);
    for (int k = 0; k < CHKSpalte.size(); ++k)
        if (CHKSpalte[k]->isVisible() || !isVisible())
            CHKSpalte[k]->setChecked((k >= HtmlTableLayout::FirstSkinKind) == skinMode() &&
                                     m_table.chosen(lineType, k));
    FormShowMode->setValue(held);
}

// Writes one cell record into a grid column: row 0 holds the heading, row 1 the text with its
// format, row 2 the picture. shownColumns is the way back, so a field that is added to one must be
// added to the other, or it is lost at the next change of tab.
void HTMLLayouter::showColumn(int col, const LayoutCell &cell)
{
    // The heading is more than a label: shownColumns finds the column's kind again from this
    // caption.
    TabListe->setCellText(col, 0, HtmlTableLayout::kindCaption(cell.kind));
    setTableWidth(col, cell.width);
    TabTools::SetCellType(TabListe, col, 1, grid::CellTypeEdit, false, 500);
    TabListe->setCol(col);
    TabListe->setRow(1);
    TabListe->setTypeEditMultiLine(true);
    TabListe->setTypeTextWordWrap(true);
    TabListe->setLock(false);
    TabListe->setBackColor(quint32(cell.backColour));
    TabListe->setForeColor(quint32(cell.textColour));
    TabListe->setFontName(cell.fontName);
    TabListe->setFontSize(cell.fontSize);
    TabListe->setFontBold(cell.bold);
    TabListe->setFontItalic(cell.italic);
    TabListe->setFontStrikethru(cell.strikethru);
    TabListe->setFontUnderline(cell.underline);
    TabListe->setTypeHAlign(cell.alignment);
    TabListe->setCellText(col, 1, cell.text);
    TabListe->setRow(2);
    // The picture entry is locked against typing, unlike the text above it.
    TabListe->setLock(true);
    TabListe->setCellText(col, 2, cell.picture);
}

void HTMLLayouter::addFiller(int col, qint32 width)
{
    TabListe->setCellText(col, 0, Filler);
    for (int row = 1; row <= 2; ++row) {
        TabListe->setCol(col);
        TabListe->setRow(row);
        TabListe->setLock(true);
        TabListe->setBackColor(FillerGrey);
        // The cells are locked, so the grey is set as the lock colour too and does not depend on
        // which of the two the grid paints.
        TabListe->setLockBackColor(FillerGrey);
        TabListe->setCellText(col, row, QString());
    }
    setTableWidth(col, width);
}

void HTMLLayouter::ShowLineLayout(int lineType)
{
    m_settingWidths = true;
    // Dropping all columns first keeps formats and texts of the previous line from showing through
    // in the new one. The flag covers width signals that this may send.
    TabListe->setMaxCols(0);
    m_settingWidths = false;
    setChosenBoxes(lineType);
    const QList<LayoutCell> cells = m_table.columns(lineType);
    // One column more than there are cells: with three cells, columns 1 to 3 show them and column
    // 4 is the filler.
    TabListe->setMaxCols(int(cells.size()) + 1);
    for (int i = 0; i < cells.size(); ++i)
        showColumn(i + 1, cells[i]);
    addFiller(int(cells.size()) + 1, m_table.fillerWidthShown(lineType));
    // The thumbnail belonged to a cell of the line shown before, so both the label and the kept
    // pixmap are emptied.
    Picture1->clear();
    m_thumb = QPixmap();
}

// Reads the columns back from the grid in their shown order, without the filler. The grid, not
// m_table, holds the user's latest texts, formats and widths until StoreLineLayout passes this
// list on.
QList<LayoutCell> HTMLLayouter::shownColumns() const
{
    QList<LayoutCell> cells;
    for (int col = 1; col <= tableColumns(); ++col) {
        const grid::CellStyle &s = TabListe->cellStyle(col, 1);
        LayoutCell c;
        // A heading that gives a negative kind is taken as kind 0, so the record holds no negative
        // number.
        c.kind = qint16(qMax(0, HtmlTableLayout::kindOfCaption(TabListe->cellText(col, 0))));
        c.text = TabListe->cellText(col, 1);
        c.alignment = qint16(s.hAlign);
        c.width = qRound(tableWidthOf(col));
        // The grid's default colour is a marker and not a real colour; the record gets plain white
        // here and black for the text below.
        c.backColour = qint32(s.backColor == grid::DefaultColor ? 0xFFFFFF : s.backColor);
        c.textColour = qint32(s.foreColor == grid::DefaultColor ? 0 : s.foreColor);
        c.fontName = s.fontName;
        // The record keeps whole sizes, so 9.75 would be stored as 10.
        c.fontSize = qRound(s.fontSize);
        c.bold = s.bold;
        c.italic = s.italic;
        c.strikethru = s.strikeout;
        c.underline = s.underline;
        c.picture = TabListe->cellText(col, 2);
        cells << c;
    }
    return cells;
}

// Takes over just the boxes of the set in use, together with the number of the first one: entry i
// of the list stands for kind first + i. The columns go along in the same call, so choices and
// widths come from the same moment.
void HTMLLayouter::StoreLineLayout(int lineType)
{
    const bool skin = skinMode();
    const int first = skin ? HtmlTableLayout::FirstSkinKind : 0;
    const int last = skin ? HtmlTableLayout::Kinds - 1 : HtmlTableLayout::FirstSkinKind - 1;
    QList<bool> boxes;
    for (int k = first; k <= last; ++k)
        boxes << CHKSpalte[k]->isChecked();
    m_table.store(lineType, first, boxes, shownColumns());
}

// ---- Edit state ----

void HTMLLayouter::SetFormMode()
{
    // Marks the form as changed, except while code is filling it. A form already at 1 stays there.
    if (FormShowMode->Value() != 2)
        FormShowMode->setValue(1);
}

QString HTMLLayouter::makeSaveText(const QString &text)
{
    QString result = text;
    // Puts a text with line breaks on one line, so "A", CR LF, "B" becomes "A||B". A single LF
    // without CR is left as it is. getSaveText turns the bars back into CR LF.
    return result.replace(QStringLiteral("\r\n"), QStringLiteral("||"));
}

QString HTMLLayouter::getSaveText(const QString &text)
{
    QString result = text;
    return result.replace(QStringLiteral("||"), QStringLiteral("\r\n"));
}

QString HTMLLayouter::templateName() const
{
    return Dateitab->cellText(1, 1);
}

void HTMLLayouter::setName(const QString &name)
{
    Dateitab->setCellText(1, 1, name);
}

void HTMLLayouter::TabKopf_MouseDown()
{
}

// The counterpart to the numbers given out in connectHandlers. Other numbers yield null, which a
// caller has to expect.
grid::SpreadGrid *HTMLLayouter::gridOf(int number) const
{
    switch (number) {
    case 1:
        return TabKopf;
    case 2:
        return TabListe;
    case 3:
        return Tabfuss;
    case 4:
        return TabHintergrund;
    default:
        return nullptr;
    }
}

// ---- Window ----

void HTMLLayouter::closeEvent(QCloseEvent *event)
{
    // MayClose decides before anything is given up; when it refuses, the search and the saved
    // position stay untouched and the window remains open.
    if (!MayClose()) {
        event->ignore();
        return;
    }
    if (m_seek)
        m_seek->SeekUnload(false);
    // The main window is enabled again when this form is gone.
    VBTools::SaveFormPosition(this);
    // With WA_DeleteOnClose the accepted close also deletes the window, so a pointer to it must
    // not be used afterwards.
    event->accept();
}

void HTMLLayouter::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}

void HTMLLayouter::mouseMoveEvent(QMouseEvent *event)
{
    Form_MouseMove();
    QWidget::mouseMoveEvent(event);
}

// Leads the raw mouse events of the watched widgets to the handlers, which work in twips relative
// to TabListe. Returning true keeps an event from its widget; the double click on the thumbnail
// and the press that starts a column drag end here, the rest is passed on.
bool HTMLLayouter::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    auto twipsIn = [this](QMouseEvent *m, QWidget *from) {
        const QPoint p = from->mapTo(TabListe, m->position().toPoint());
        // A point 100 pixels right and 20 down becomes 1500, 300.
        return QPointF(p.x() * TwipsPerPixel, p.y() * TwipsPerPixel);
    };
    if (watched == Picture1 && type == QEvent::MouseButtonDblClick) {
        Picture1_DblClick();
        return true;
    }
    QWidget *header = TabListe->horizontalHeader()->viewport();
    if (watched == header || watched == TabListe->viewport()) {
        // The table's other events (paint, hover, ...) are no mouse events.
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
            return QWidget::eventFilter(watched, event);
        auto *m = static_cast<QMouseEvent *>(event);
        const QPointF p = twipsIn(m, static_cast<QWidget *>(watched));
        // Buttons are numbered 2 for the right one and 1 for the others; a move is caused by no
        // button and gets 0.
        const int button = (type == QEvent::MouseMove) ? 0 : (m->button() == Qt::RightButton ? 2 : 1);
        if (type == QEvent::MouseButtonPress && watched == header && m->button() == Qt::LeftButton) {
            // The header counts sections from 0, the grid columns from 1. Outside the sections
            // logicalIndexAt gives -1, so col becomes 0 and fails the test below.
            const int col = TabListe->horizontalHeader()->logicalIndexAt(m->position().toPoint()) + 1;
            const int x = int(m->position().x());
            const int left = TabListe->horizontalHeader()->sectionViewportPosition(col - 1);
            const int right = left + TabListe->horizontalHeader()->sectionSize(col - 1);
            // 60 twips are 4 pixels. In a heading from 100 to 180 a drag starts from 105 to 175;
            // nearer to the edges the press is left to the header, which resizes the column.
            const double edge = 60 / TwipsPerPixel;
            // tableColumns leaves out the filler, so it cannot be dragged.
            if (col >= 1 && col <= tableColumns() && x > left + edge && x < right - edge) {
                TabListe_MouseDown(button, p.x(), p.y());
                return true;  // no resize, no selection while dragging
            }
        } else if (type == QEvent::MouseMove) {
            if (m_dragging)
                TabListe_MouseMove(p.x(), p.y());
        } else if (type == QEvent::MouseButtonRelease) {
            if (m_pendingWidthCol > 0) {
                // The noted column is cleared before the call, so that a width change noted during
                // the handler is not wiped out afterwards. The handler receives the width the
                // column has at the release, not the steps on the way.
                const int col = m_pendingWidthCol;
                m_pendingWidthCol = 0;
                TabListe_ColWidthChange(col, tableWidthOf(col));
            }
            // Runs for each release on the header or the table, also when no drag has begun.
            TabListe_MouseUp(button, p.x(), p.y());
        }
        return QWidget::eventFilter(watched, event);
    }
    if (type == QEvent::MouseButtonRelease && watched->isWidgetType()) {
        auto *m = static_cast<QMouseEvent *>(event);
        auto *w = static_cast<QWidget *>(watched);
        if (w == FussFrame || w == BeschrFrame) {
            EndDrag();
        } else {
            const QPointF p = twipsIn(m, w);
            TableArea_MouseUp(p.x(), p.y());
        }
    }
    return QWidget::eventFilter(watched, event);
}
