/*
 * Runs a catalogue window: a card for one record, a search row, a result list and the steps to
 * display, add, change and delete a record. Construction only builds controls; Load must follow,
 * as it sets the column prefix, the caller and the search. The hidden FormShowMode holds the state
 * the methods share: 0 at rest, 1 editing, 2 while code fills the card and changes do not count as
 * edits. A row picked in the list reaches DisplayStammData, which opens m_rs, fills the card and
 * keeps the row as read in m_readStored. Save writes the differences from that copy in a
 * transaction and reads the row back before committing. Derived catalogues adapt single steps
 * through virtual methods.
 */
#include "catalogs/CatalogueForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "catalogs/Katalog.h"
#include "catalogs/KatalogUnits.h"
#include "catalogs/KatalogUse.h"
#include "data/DBTOOLS.h"
#include "data/DBTOOLSTrans.h"
#include "data/SQLDefinition.h"
#include "framework/ComboBoxCls.h"
#include "framework/HandOver.h"
#include "framework/MeravoBAS.h"
#include "framework/OCXTools.h"
#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "platform/db/Engine.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"

namespace {

// The row shown was deleted at another workstation; a save of it finds none.
constexpr int MsgDeletedElsewhere = 8021;
constexpr int MsgSaveOfDeleted = 8022;
// Another workstation's write refused the save, the delete or the read.
constexpr int MsgSaveLocked = 8023;
constexpr int MsgDeleteLocked = 8024;
constexpr int MsgReadLocked = 8025;
// A begin or write the database refused for a reason other than the input.
constexpr int MsgSaveRefused = 8040;
constexpr int MsgDeleteRefused = 8041;
// The delete's check whether the entry is in use could not read.
constexpr int MsgUseCheckLocked = 8042;
constexpr int MsgUseCheckFailed = 8043;
// A column the save writes was changed at another workstation since shown.
constexpr int MsgChangedElsewhere = 8026;
// The count of entries at the open was refused: the caption shows none.
constexpr int MsgCountRefused = 9541;

// Judges the last error the database layer recorded, so it must be asked before another database
// call can replace that error. rollBackToTyped and delClicked keep the answer in a local before
// they roll back.
bool refusedByLock()
{
    return db::err::isLockRefusal(DBTOOLS::GetLastDBError());
}

// Says so when a use check could not read whether the entry is in use;
// the entry then stays.
bool useCheckFailed()
{
    // The error belongs to the UsedIn call before it; the callers clear it first, so that a
    // failure of an earlier check is not reported for this entry.
    const int number = KatalogUse::ReadError();
    if (number == 0)
        return false;
    if (db::err::isBusyRefusal(number))
        LanguageBas::ShowMsg(MsgUseCheckLocked);
    else
        LanguageBas::ShowMsgVar(MsgUseCheckFailed, QString::number(number));
    return true;
}

// Reads a global setting as yes or no. Empty and null give false, a number gives true unless it is
// 0, and a value that is no number gives true unless it is blank: 0 is false, a letter is true.
bool cellSet(int cell)
{
    const vb::Variant v = VBTools::GetGlobalValue(cell);
    if (v.isEmpty() || v.isNull())
        return false;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d != 0 : !v.toString().trimmed().isEmpty();
}

// The designation column (5) of a search grid takes the width the others leave.
void fitDesignationColumn(grid::SpreadGrid *g)
{
    // Widths are in the grid's column units. With 60 units of client width and 35 taken by the
    // other columns, column 5 gets 25; with 50 taken, 10 would remain, so the minimum of 18
    // applies and the grid becomes wider than its view.
    if (!g || g->MaxCols() < 5)
        return;
    double others = 0;
    for (int c = 1; c <= g->MaxCols(); ++c) {
        if (c != 5)
            others += g->ColWidth(c);
    }
    const double client = grid::SpreadGrid::TwipsToColWidth((g->viewport()->width() - 2) * g->twipsPerPixelX());
    g->setColWidth(5, std::max(18.0, client - others));
}

// The code column is as wide as its longest code in both grids, which scroll
// together.
void fitCodeColumn(grid::SpreadGrid *criteria, grid::SpreadGrid *result)
{
    constexpr int CodeColumn = 4;
    // A code column of width 0 is hidden and must stay so, hence the test on the width before
    // anything is measured.
    if (!result || result->MaxCols() < CodeColumn || result->ColWidth(CodeColumn) <= 0)
        return;
    const QFontMetrics metrics(result->font());
    int pixels = 0;
    // Measuring stops after 5000 rows to bound the work on a long list; a longer code below that
    // row does not widen the column.
    const int rows = std::min(result->MaxRows(), 5000);
    for (int r = 1; r <= rows; ++r)
        pixels = std::max(pixels, metrics.horizontalAdvance(result->cellText(CodeColumn, r)));
    const double units = grid::SpreadGrid::TwipsToColWidth((pixels + 12) * result->twipsPerPixelX());
    // The column grows but does not shrink here: a later search with shorter codes keeps the width
    // an earlier one needed.
    if (units <= result->ColWidth(CodeColumn))
        return;
    for (grid::SpreadGrid *g : {criteria, result}) {
        if (g && g->MaxCols() >= CodeColumn)
            g->setColWidth(CodeColumn, units);
    }
}

// The Tag property of a control names its database column. An empty Tag or NOSTYLE, in either
// letter case, names none, and cardValues then leaves the control out of its comparison with the
// stored row.
bool isBound(const QObject *control)
{
    const QString tag = control->property("Tag").toString().trimmed();
    return !tag.isEmpty() && tag.compare(QLatin1String("NOSTYLE"), Qt::CaseInsensitive) != 0;
}

// Controls that belong to a composite (a grid's editor, a combo's line edit)
// are no controls of the form.
bool insideComposite(const QWidget *w, const QWidget *form)
{
    // The walk starts at the parent, so a grid or combo box placed on the form is itself not
    // inside a composite, while the editor within it is.
    for (const QWidget *p = w->parentWidget(); p && p != form; p = p->parentWidget()) {
        if (qobject_cast<const grid::SpreadGrid *>(p) || qobject_cast<const QComboBox *>(p))
            return true;
    }
    return false;
}

}  // namespace

// No virtual method is called from here, because overrides of a derived catalogue cannot be
// reached while its base is being constructed; they run from Load on.
CatalogueForm::CatalogueForm(QWidget *owner, Settings settings) : QWidget(owner), m_settings(std::move(settings))
{
    if (owner) {
        setWindowFlag(Qt::Window, true);
        // A form that goes with its owner (a plan editor) is closed first, so
        // that its own close routine runs while it is still whole; the
        // destructor could only run the pattern's. The owner asked about
        // the form's unsaved work before it closed.
        connect(owner, &QObject::destroyed, this, [this] {
            SkipNextQuestion();
            close();
        });
    }
    setObjectName(m_settings.formName);
    buildControls();
}

// Covers a form destroyed without a close event. After a close, unload finds m_unloaded set and
// does nothing. Called from here, Unloading resolves to this class's version, since the derived
// part is already gone.
CatalogueForm::~CatalogueForm()
{
    unload();
}

// Brings a form that is already open to the front instead of letting the caller make a second one.
// Name and table number must both match, and a form already unloaded but not yet destroyed is
// passed over. The result is null when none is open.
CatalogueForm *CatalogueForm::findOpen(const QString &formName, qint16 tableNr)
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        auto *form = qobject_cast<CatalogueForm *>(w);
        if (form && !form->m_unloaded && form->m_settings.formName == formName && form->tableNr() == tableNr) {
            form->raise();
            form->activateWindow();
            return form;
        }
    }
    return nullptr;
}

// Maps a look-up code to the object name of the plan editor that asked. Code 15 gives PLANHand and
// 36 gives PlanungAW; 8 or 25 lie in no range and give an empty name.
QString CatalogueForm::EditorForCode(int code)
{
    if (code >= 1 && code <= 6)
        return QStringLiteral("Planung");
    if (code >= 11 && code <= 20)
        return QStringLiteral("PLANHand");
    if (code == 31 || code == 36)
        return QStringLiteral("PlanungAW");
    return QString();
}

void CatalogueForm::buildControls()
{
    m_top = new QWidget(this);
    m_top->setObjectName(QStringLiteral("CardArea"));
    auto *outer = new QHBoxLayout(m_top);
    outer->setContentsMargins(6, 6, 6, 4);
    m_topLayout = new QVBoxLayout;
    outer->addLayout(m_topLayout, 1);

    StammFrame = new QGroupBox(m_top);
    StammFrame->setObjectName(QStringLiteral("StammFrame"));
    m_cardLayout = new QGridLayout(StammFrame);
    KeyLab = new QLabel(StammFrame);
    KeyLab->setObjectName(QStringLiteral("KeyLab"));
    Code = new QLineEdit(StammFrame);
    Code->setObjectName(QStringLiteral("Code"));
    // The Tag is the column name without the table's prefix. cardValues puts m_prefix before it to
    // compare it with the columns of a save, so renaming a Tag changes which column the control is
    // checked against.
    Code->setProperty("Tag", QStringLiteral("CODE"));
    Code->setMaxLength(10);
    BezeichLab = new QLabel(StammFrame);
    BezeichLab->setObjectName(QStringLiteral("BezeichLab"));
    Bezeich = new QLineEdit(StammFrame);
    Bezeich->setObjectName(QStringLiteral("Bezeich"));
    Bezeich->setProperty("Tag", QStringLiteral("BEZEICH"));
    Bezeich->setMaxLength(100);
    m_cardLayout->addWidget(KeyLab, 0, 0);
    m_cardLayout->addWidget(Code, 0, 1);
    m_cardLayout->addWidget(BezeichLab, 1, 0);
    m_cardLayout->addWidget(Bezeich, 1, 1);
    m_cardLayout->setColumnStretch(1, 1);
    m_topLayout->addWidget(StammFrame);

    SuchFrame = new QGroupBox(QStringLiteral("Suche"), m_top);
    SuchFrame->setObjectName(QStringLiteral("SuchFrame"));
    auto *searchRow = new QHBoxLayout(SuchFrame);
    searchRow->setContentsMargins(4, 4, 4, 4);
    SuchTab = new grid::SpreadGrid(SuchFrame);
    SuchTab->setObjectName(QStringLiteral("SuchTab"));
    SuchTab->setFixedHeight(48);
    SuchTab->setDisplayRowHeaders(false);
    SuchTab->setScrollBars(grid::ScrollBarsNone);
    BMSeekEntkoppeln = new QPushButton(QStringLiteral("↕"), SuchFrame);
    BMSeekEntkoppeln->setObjectName(QStringLiteral("BMSeekEntkoppeln"));
    BMSeekEntkoppeln->setFixedWidth(24);
    BMSeekEntkoppeln->setToolTip(QStringLiteral("Trefferliste im Formular oder im eigenen Fenster"));
    searchRow->addWidget(SuchTab, 1);
    searchRow->addWidget(BMSeekEntkoppeln, 0, Qt::AlignBottom);
    m_topLayout->addWidget(SuchFrame);

    m_buttons = new QVBoxLayout;
    BMAccept = new QPushButton(QStringLiteral("&Neu-"), m_top);
    BMAccept->setObjectName(QStringLiteral("BMAccept"));
    BMDel = new QPushButton(QStringLiteral("&Löschen-"), m_top);
    BMDel->setObjectName(QStringLiteral("BMDel"));
    BMEnd = new QPushButton(QStringLiteral("&Schließen"), m_top);
    BMEnd->setObjectName(QStringLiteral("BMEnd"));
    for (QPushButton *b : {BMAccept, BMDel, BMEnd}) {
        b->setMinimumWidth(90);
        m_buttons->addWidget(b);
    }
    m_buttons->addStretch(1);
    outer->addLayout(m_buttons);

    SuchErgTab = new grid::SpreadGrid(this);
    SuchErgTab->setObjectName(QStringLiteral("SuchErgTab"));
    SuchErgTab->setDisplayRowHeaders(false);

    SeekTabCallBack = new ui::HiddenOptionButton(this, QStringLiteral("SeekTabCallBack"));
    SeekTabCallBack->hide();
    FormShowMode = new ui::HiddenCheckBox(this, QStringLiteral("FormShowMode"));
    FormShowMode->hide();

    // A write to FormShowMode reaches onStateChanged through this connection, so setState also
    // switches buttons, search and delete. Changing a state elsewhere than through setState would
    // leave them out of step.
    FormShowMode->onChange(this, [this](int value) { onStateChanged(value); });
    // The result list reports a chosen row by this hidden control; item 1 of the row is the
    // record's key.
    SeekTabCallBack->onClick(this, [this] {
        if (m_seek)
            DisplayStammData(m_seek->SeekTabGetItem(1).toLong());
    });
    connect(BMAccept, &QPushButton::clicked, this, [this] { acceptClicked(); });
    connect(BMDel, &QPushButton::clicked, this, [this] { delClicked(); });
    connect(BMEnd, &QPushButton::clicked, this, [this] { endClicked(); });
    connect(BMSeekEntkoppeln, &QPushButton::clicked, this, [this] {
        if (!m_seek)
            return;
        // The toggle decides where the list goes, and m_showWindow copies the outcome because it
        // stands in wherever no m_seek exists, as in RunSearch and Unloading.
        Katalog::ToggleSeekWindow(this, effectiveCardHeight(), m_seek.get());
        m_showWindow = m_seek->ShowWindow;
    });

    // Mode 0 means the cell's editor has closed. Leaving a criterion unchanged starts no search.
    connect(SuchTab, &grid::SpreadGrid::editModeChanged, this, [this](int col, int, int mode, bool changed) {
        if (mode == 0 && changed)
            RunSearch(col);
    });
    // A double click is a short way to search a column with an asterisk. It goes into the first
    // blank criterion row of that column; when the rows are all filled, nothing happens. Column
    // numbers below 1 are headers.
    connect(SuchTab, &grid::SpreadGrid::cellDoubleClicked, this, [this](int col, int) {
        if (col < 1 || SuchTab->isCellLocked(col, 1) || !SuchTab->isEnabled())
            return;
        for (int row = 1; row <= std::max(1, SuchTab->MaxRows()); ++row) {
            if (vb::Trim(SuchTab->cellText(col, row)).isEmpty()) {
                SuchTab->setCellText(col, row, QStringLiteral("*"));
                RunSearch(col);
                return;
            }
        }
    });
    connect(SuchTab, &grid::SpreadGrid::advance, this, [this](bool forward) { SuchTabAdvance(forward); });
    connect(SuchTab, &grid::SpreadGrid::gotFocus, this, [this] { SuchTabFocus(true); });
    connect(SuchTab, &grid::SpreadGrid::lostFocus, this, [this] { SuchTabFocus(false); });
    connect(SuchErgTab, &grid::SpreadGrid::cellClicked, this, [this](int col, int row) {
        if (m_seek)
            m_seek->SeekTableClick(col, row);
    });
    connect(SuchErgTab, &grid::SpreadGrid::cellDoubleClicked, this, [this](int col, int row) {
        if (m_seek)
            m_seek->SeekTableDblClick(col, row);
    });
    connect(SuchErgTab, &grid::SpreadGrid::keyDown, this, [this](int &key, int shift) {
        if (m_seek)
            m_seek->SeekErgTableKeyDown(key, shift);
    });
    connect(SuchErgTab, &grid::SpreadGrid::keyPress, this, [this](int &key) {
        if (m_seek)
            m_seek->SeekTableKeyPress(key);
    });
    // The criteria scroll with the result list.
    connect(SuchErgTab, &grid::SpreadGrid::topLeftChanged, this,
            [this](int, int, int newLeft, int) { SuchTab->setLeftCol(newLeft); });
}

void CatalogueForm::setTag(const QString &tag)
{
    setProperty("Tag", tag);
}

// Makes a grid that serves as a combo box take part in editing. Delete clears the choice only
// while no cell is being edited, since inside an editor the key belongs to the text; setting key
// to 0 keeps the grid from handling it again.
void CatalogueForm::bindComboGrid(grid::SpreadGrid *grid, ComboBoxCls *combo)
{
    connect(grid, &grid::SpreadGrid::cellChanged, this, [this](int, int) { SetFormMode(); });
    connect(grid, &grid::SpreadGrid::keyDown, this, [this, grid, combo](int &key, int) {
        if (key == grid::vk::Delete && !grid->EditMode()) {
            combo->setListIndex(-1);
            SetFormMode();
            key = 0;
        }
    });
}

// The configured height is a minimum in twips. If the settings say 3000 and the laid-out controls
// need 3600, 3600 is used, so fields a derived form adds are not cut off.
qint32 CatalogueForm::effectiveCardHeight() const
{
    const qint32 needed = qint32(Katalog::twipsFromPixelsY(m_top->sizeHint().height()));
    return std::max(m_settings.cardHeight, needed);
}

int CatalogueForm::state() const
{
    return FormShowMode->Value();
}

void CatalogueForm::setState(int value)
{
    FormShowMode->setValue(value);
}

bool CatalogueForm::EditRightGranted() const
{
    return cellSet(VBTools::GVBearbeiten);
}

// ---- Loading ----

void CatalogueForm::Load()
{
    // The order matters. State 2 comes first, so that filling controls does not look like an edit;
    // the prefix is set before any condition is built; the caller is found before InitStammForm,
    // which hides the delete button and places the window by it; change events are connected after
    // InitStammForm, when the controls a derived form adds there exist.
    VBTools::WaitCursorOn();
    util::ShellServices::instance().setMainWindowEnabled(false);
    Katalog::CloseStammRecordset(m_rs);
    setState(2);
    m_prefix = DBTOOLS::GetTabPrefix(tableNr());
    setTag(m_settings.tag.isEmpty() ? DBTOOLS::GetTabName(tableNr()) : m_settings.tag);
    const int code = framework::HandOver().TabCallBackCode;
    // A code outside the form's own look-up codes leaves m_callerCode at 0, and the form then
    // works as an ordinary catalogue: it offers delete and hands nothing back.
    if (m_settings.lookupCodes.contains(code)) {
        m_callerCode = code;
        const QString editor = EditorForCode(code);
        QWidget *owner = parentWidget();
        // The owner is preferred, because several windows may carry the editor's name. Without a
        // match there, the top-level windows are searched and the last one with the name is taken.
        if (owner && owner->objectName() == editor) {
            m_editor = owner;
        } else {
            const QList<QWidget *> windows = QApplication::topLevelWidgets();
            for (QWidget *w : windows) {
                if (w != this && w->objectName() == editor)
                    m_editor = w;
            }
        }
    }
    InitStammForm();
    orderTabChain();
    // A count the database refused was told; the caption then shows none,
    // never "no entry".
    const DBTOOLS::RowCount count = CountEntries();
    m_countKnown = count.known();
    m_count = m_countKnown ? count.value() : 0;  // shown only when known
    if (!m_countKnown) {
        const QString reason = DBTOOLS::GetLastErrorReason().trimmed();
        LanguageBas::ShowMsgVar(MsgCountRefused,
                                reason.isEmpty() ? QString::number(DBTOOLS::GetLastDBError()) : reason);
    }
    connectChangeEvents();
    NoDisplay();
    UpdateCaption();
    setState(0);
    AfterLoad();
    focusFirstStop();
    VBTools::WaitCursorOff();
}

// Gives the card's part of the Tab chain, which orderTabChain completes with buttons, search row
// and list. A form that adds fields overrides it; focusFirstStop also walks the chain, so the
// first entry is where the form normally opens.
QList<QWidget *> CatalogueForm::CardTabOrder() const
{
    return {Code, Bezeich};
}

void CatalogueForm::orderTabChain()
{
    // In the order the controls were made, Tab would run from the
    // designation into the search and pass the buttons before the fields a
    // form adds to the card.
    QList<QWidget *> chain = CardTabOrder();
    // Tab into a grid of the card starts typing in its first (Shift+Tab: its
    // last) cell that takes input, wherever the grid was left before.
    for (QWidget *w : std::as_const(chain))
        if (auto *g = qobject_cast<grid::SpreadGrid *>(w))
            g->setTabEntersAtEdge(true);
    // The button layout also holds a stretch, an item without a widget, which must not enter the
    // chain.
    for (int i = 0; i < m_buttons->count(); ++i)
        if (QWidget *button = m_buttons->itemAt(i)->widget())
            chain << button;
    chain << SuchTab << BMSeekEntkoppeln << SuchErgTab;
    VBTools::SetTabChain(chain);
    m_chain = chain;
    // The result list keeps Tab for its cells: past its edges, and with
    // Ctrl+Tab anywhere in it, the focus goes on round the chain to the card.
    TabTools::AdvanceAlongChain(SuchErgTab, chain);
    TabTools::LeaveByCtrlTab(SuchErgTab);
}

void CatalogueForm::focusFirstStop()
{
    // The search gave its result list the focus; the form opens on the first
    // control the user can take, so that the first keys go somewhere.
    for (QWidget *w : std::as_const(m_chain)) {
        // A control that is disabled, hidden or no Tab stop is passed over. As NoDisplay has just
        // disabled code and designation, the focus usually lands on a button or the search row.
        if (w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus) &&
            !(w == SuchErgTab && SuchErgTab->DataRowCnt() == 0)) {
            VBTools::SafeSetFocus(w);
            return;
        }
    }
}

bool CatalogueForm::focusNextPrevChild(bool next)
{
    const bool moved = QWidget::focusNextPrevChild(next);
    // An empty result list is no Tab stop: it hands the focus straight on.
    if (moved && SuchErgTab->hasFocus() && SuchErgTab->DataRowCnt() == 0)
        emit SuchErgTab->advance(next);
    return moved;
}

void CatalogueForm::InitStammForm()
{
    // The stored value 1 means the result list was in its own window when the form last closed;
    // Unloading writes it.
    m_showWindow = VBTools::RestoreFormPosition(this, true) == 1;
    if (m_editor)
        VBTools::PlaceAsLookUp(this, m_editor);
    setWindowTitle(DBTOOLS::GetTabCaption(tableNr()));
    StammFrame->setTitle(LanguageBas::GetText(60));
    KeyLab->setText(LanguageBas::GetText(270));
    BezeichLab->setText(LanguageBas::GetText(51));
    if (m_callerCode != 0)
        BMDel->hide();
    // A layout table of 0 stands for the catalogue's own table. Both grids are built from the same
    // layout, so that criteria and results share their columns and can scroll together.
    const qint16 layout = m_settings.seekLayoutTable ? m_settings.seekLayoutTable : tableNr();
    Katalog::InitSeekTabColumns(SuchTab, layout, m_settings.noImportCodes, m_settings.noGroups, 0, false);
    Katalog::InitSeekTabColumns(SuchErgTab, layout, m_settings.noImportCodes, m_settings.noGroups, 0, true);
    TabTools::SetSeekTabColors(SuchTab, SuchErgTab);
    m_seek = std::make_unique<SeekCls>();
    // The list gets two heights, with and without the embedded list. EmbeddedListTwips is added
    // only while the list sits in the form; with its own window, the form is just as high as the
    // card.
    m_seek->setSeekErgTable(SuchErgTab, effectiveCardHeight() + (m_showWindow ? 0 : SeekCls::EmbeddedListTwips),
                            effectiveCardHeight(), m_showWindow);
    if (!m_settings.sizable)
        setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    resize(Katalog::pixelsFromTwipsX(m_settings.cardWidth),
           Katalog::pixelsFromTwipsY(effectiveCardHeight() + (m_showWindow ? 0 : SeekCls::EmbeddedListTwips)));
}

// Turns a user's change in any card control into state 1. The signals for line edits, check boxes
// and combo boxes come from user action alone, but textChanged of the two text editors also fires
// when code sets the text, so filling a card must run in state 2. A second call would connect
// everything twice.
void CatalogueForm::connectChangeEvents()
{
    const QList<QWidget *> all = findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (insideComposite(w, this) || w == FormShowMode || w == SeekTabCallBack)
            continue;
        if (auto *line = qobject_cast<QLineEdit *>(w)) {
            if (line->isReadOnly())
                continue;
            connect(line, &QLineEdit::textEdited, this, [this] { SetFormMode(); });
            line->installEventFilter(this);
        } else if (auto *box = qobject_cast<QCheckBox *>(w)) {
            connect(box, &QCheckBox::clicked, this, [this] { SetFormMode(); });
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            connect(combo, &QComboBox::activated, this, [this] { SetFormMode(); });
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            connect(plain, &QPlainTextEdit::textChanged, this, [this] { SetFormMode(); });
        } else if (auto *rich = qobject_cast<QTextEdit *>(w)) {
            connect(rich, &QTextEdit::textChanged, this, [this] { SetFormMode(); });
        }
    }
}

bool CatalogueForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *line = qobject_cast<QLineEdit *>(watched);
    if (line && event->type() == QEvent::FocusIn) {
        // Selecting the text happens on a real entry into the field, so that typing replaces the
        // old value.
        if (VBTools::EnteredControl(event))
            VBTools::SelectAllText(line);
    } else if (line && event->type() == QEvent::FocusOut && state() == 1) {
        // Leaving a field tidies what was typed, and only during an edit, so that walking through
        // a record at rest cannot alter it. setText does not emit textEdited, so the tidying
        // itself does not count as a change.
        if (line == Code)
            Code->setText(vb::UCase(Code->text()));
        else if (line == Bezeich)
            MeravoBAS::FormatBezeichnung(Bezeich, true);
        VBTools::TrimTextBoxes(this);
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Display ----

void CatalogueForm::NoDisplay()
{
    // m_recordShown is cleared before the state returns to 0, because that change runs
    // UnlockSeekAndDelete, which keeps delete disabled only when no record is shown. State 2
    // around the clearing keeps it from counting as an edit. The fields end up disabled.
    Katalog::CloseStammRecordset(m_rs);
    m_recordShown = false;
    setState(2);
    ClearStammCard();
    setState(0);
    DisableStammFields();
    // An unknown count leaves the search usable; only a count known to be 0 closes it.
    SuchTab->setEnabled(m_count > 0 || !m_countKnown);
}

void CatalogueForm::ClearStammCard()
{
    OCXTools::ClearCard(this);
}

void CatalogueForm::DisableStammFields()
{
    VBTools::DisableControls(Code, Bezeich);
}

void CatalogueForm::EnableStammFields()
{
    VBTools::EnableControls(Code, Bezeich);
}

void CatalogueForm::LockSeekAndDelete()
{
    VBTools::DisableControls(BMDel, SuchTab);
}

// With a record shown, delete and search are both released. Without one there is nothing to
// delete, and the search depends on whether the table may hold entries.
void CatalogueForm::UnlockSeekAndDelete()
{
    if (m_recordShown) {
        VBTools::EnableControls(BMDel, SuchTab);
    } else {
        BMDel->setEnabled(false);
        SuchTab->setEnabled(m_count > 0 || !m_countKnown);
    }
}

QString CatalogueForm::keyCondition(qint32 recid) const
{
    return m_prefix + KeyColumn() + QLatin1String(" = ") + QString::number(recid);
}

void CatalogueForm::DisplayStammData(qint32 recid)
{
    if (!Katalog::OpenStammRecord(m_rs, tableNr(), keyCondition(recid), true)) {
        if (recid <= 0)
            return;  // no row highlighted
        // The card never keeps another record's values under the row the
        // list highlights: it is emptied, and why is told.
        const bool read = m_rs != nullptr;
        // Taken before NoDisplay works on the recordset, so that the message still tells the cause
        // of this read.
        const bool locked = !read && refusedByLock();
        NoDisplay();
        m_recid = 0;
        if (read)
            LanguageBas::ShowMsg(MsgDeletedElsewhere);
        else if (locked)
            LanguageBas::ShowMsg(MsgReadLocked);
        else
            DBTOOLS::ShowDBErrors();
        return;
    }
    showOpenedRecord();
}

// Expects m_rs open on the record. m_recordShown must be set before UnlockSeekAndDelete looks at
// it, and the copy in m_readStored is taken from the same row the card was filled from: it is what
// the next save compares with.
void CatalogueForm::showOpenedRecord()
{
    m_recordShown = true;
    EnableStammFields();
    UnlockSeekAndDelete();
    setState(2);
    ShowStammRecord();
    m_readStored = readColumns();
    setState(0);
}

// Keys are upper case, as holdToRead looks them up so. Without a current row the result is empty,
// and a save would then write its columns without holding them to a value read.
QHash<QString, vb::Variant> CatalogueForm::readColumns() const
{
    QHash<QString, vb::Variant> columns;
    if (!m_rs || m_rs->eof() || m_rs->bof())
        return columns;
    for (int i = 0; i < m_rs->fieldCount(); ++i)
        columns.insert(m_rs->field(i).name.toUpper(), m_rs->value(i));
    return columns;
}

void CatalogueForm::ShowStammRecord()
{
    if (!m_rs)
        return;
    m_recid = DBTOOLS::NoNull(m_rs->value(m_prefix + KeyColumn())).toLong();
    OCXTools::RecordToCard(this, *m_rs, m_prefix, -1);
}

// Starts an edit on a user's change. State 2 blocks this, which is what lets display, clearing and
// restoring set controls freely.
void CatalogueForm::SetFormMode()
{
    if (state() != 2)
        setState(1);
}

void CatalogueForm::EditModeButtons(int value)
{
    VBTools::SetEditModeButtons(this, value, false);
}

// During an edit, search, delete and result list are locked, so that no other record can replace
// the one being typed. State 0 releases them. State 2 changes the buttons alone and leaves the
// locks as they were.
void CatalogueForm::onStateChanged(int value)
{
    EditModeButtons(value);
    if (value == 1) {
        LockSeekAndDelete();
        if (m_seek)
            m_seek->SeekTabDisable();
    } else if (value == 0) {
        UnlockSeekAndDelete();
        if (m_seek)
            m_seek->SeekTabEnable();
    }
}

QString CatalogueForm::CaptionText()
{
    if (!m_countKnown)
        return DBTOOLS::GetTabCaption(tableNr());
    return Katalog::KatalogCaptionText(tableNr(), m_count);
}

DBTOOLS::RowCount CatalogueForm::CountEntries()
{
    return DBTOOLS::CountRecords(tableNr(), vb::Variant(), true);
}

void CatalogueForm::UpdateCaption()
{
    setWindowTitle(CaptionText());
}

// ---- Searching ----

void CatalogueForm::RunSearch(int column)
{
    // The window choice is read from the list in use if there is one. A negative SearchPlanungsArt
    // means the plan kind in the hand-over applies; Bereiche returns its own mode instead.
    const bool showWindow = m_seek ? m_seek->ShowWindow : m_showWindow;
    Katalog::InitSeekGroupSwitch(m_settings.noGroups);
    Katalog::SeekKatalogMode(this, m_seek, tableNr(), SuchTab, column, SearchCondition(), SuchErgTab,
                             effectiveCardHeight(), showWindow, false,
                             SearchPlanungsArt() >= 0 ? SearchPlanungsArt() : framework::HandOver().PlanungsArt);
    fitGrids();
    // Loaded results set m_searchDone, which makes SuchTabAdvance swallow the Tab that ended the
    // criterion. Without results the card is emptied, so that it shows no record missing from the
    // list.
    if (m_seek && m_seek->SeekTabLoaded())
        m_searchDone = true;
    else
        NoDisplay();
}

void CatalogueForm::SuchTabAdvance(bool forward)
{
    // The Tab that ended the search stays in the grid; the next one leaves.
    if (m_searchDone) {
        m_searchDone = false;
        return;
    }
    TabTools::TabAdvance(SuchTab, 2, 1, forward, BMAccept, BMEnd);
}

void CatalogueForm::SuchTabFocus(bool gotFocus)
{
    if (gotFocus)
        TabTools::TabEditOn(SuchTab, false, nullptr);
    else
        TabTools::TabEditOff(SuchTab);
    SuchTab->Refresh();
}

// ---- New record, save ----

void CatalogueForm::acceptClicked()
{
    // One button starts a new record in state 0 and saves in state 1; in state 2 it does nothing.
    // The right is tested before either.
    if (m_settings.checksEditRight && !EditRightGranted()) {
        ui::MessageService::instance().show(QStringLiteral("Sie haben keine Berechtigung Daten zu ändern."),
                                            LanguageBas::ProgramTitle(), ui::Critical);
        return;
    }
    if (state() == 0)
        StartNewRecord();
    else if (state() == 1)
        Save();
}

// Going to state 1 first locks search and delete before the card is emptied. The list is closed at
// the end, so a new entry has no row there, and Save does not try to change one.
void CatalogueForm::StartNewRecord()
{
    setState(1);
    LockSeekAndDelete();
    ClearStammCard();
    EnableStammFields();
    // This flag makes Save insert a row and use key 0 in the duplicate check; m_recid may still
    // hold the record shown before.
    m_newRecord = true;
    if (VBTools::GetGlobalValue(VBTools::GVAutoCodeVerg).toString().trimmed() == QLatin1String("1")) {
        const QString code = MeravoBAS::GetFreienCode(tableNr()).trimmed();
        // A free code of 0 means none was found, so the field stays empty for the user to fill.
        Code->setText(code == QLatin1String("0") ? QString() : code);
    }
    // The proposed code is selected, so that a typed one replaces it, also
    // where the focus was in Code already.
    VBTools::SafeSetFocus(Code);
    VBTools::SelectAllText(Code);
    BMAccept->setDefault(true);
    if (m_seek)
        m_seek->SeekUnload(true);
}

// A designation is the one entry required here; a blank code passes. Returning false after telling
// the user leaves the form in its edit, and a form with more required fields overrides this.
bool CatalogueForm::CheckInput()
{
    if (VBTools::IsControlEmpty(Bezeich)) {
        LanguageBas::ShowMsgVar(5010, vb::UCase(LanguageBas::GetPrintText(51)));
        VBTools::SafeSetFocus(Bezeich);
        return false;
    }
    return true;
}

QString CatalogueForm::SetSaveFields(qint32 recid, SQLDefinition &statement)
{
    return Katalog::SetStammSQLFields(this, recid, tableNr(), statement);
}

// Collects the card's values for two purposes. With boundOnly false it takes grids, combo boxes
// and free text too, for restoreCard to put back after a failed save. With boundOnly true it takes
// tagged line edits and check boxes, limited to the given columns, for reread. Both passes of a
// save walk the children in the same order, so their lists can be compared by position.
QList<CatalogueForm::CardValue> CatalogueForm::cardValues(bool boundOnly, const QStringList *columns) const
{
    QList<CardValue> values;
    const QList<QWidget *> all = findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (insideComposite(w, this) || w == FormShowMode || w == SeekTabCallBack)
            continue;
        if (boundOnly && !isBound(w))
            continue;
        if (boundOnly && columns) {
            const QString tag = w->property("Tag").toString().trimmed().toUpper();
            // A Tag may carry the prefix or not: with prefix XY_, both CODE and XY_CODE become
            // XY_CODE.
            const QString column = tag.startsWith(m_prefix, Qt::CaseInsensitive) ? tag : m_prefix.toUpper() + tag;
            if (!columns->contains(column, Qt::CaseInsensitive))
                continue;
        }
        if (auto *line = qobject_cast<QLineEdit *>(w))
            values.append({line, line->text()});
        else if (auto *box = qobject_cast<QCheckBox *>(w))
            values.append({box, int(box->checkState())});
        else if (boundOnly)
            continue;
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            values.append({combo, combo->currentIndex()});
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            values.append({plain, plain->toPlainText()});
        else if (auto *rich = qobject_cast<QTextEdit *>(w))
            values.append({rich, rich->toHtml()});
        else if (auto *g = qobject_cast<grid::SpreadGrid *>(w); g && g != SuchTab && g != SuchErgTab)
            values.append({g, TabTools::GetBlockClip(g, 1, 1, g->MaxCols(), g->MaxRows())});
    }
    return values;
}

// Puts values back by the type of control, as cardValues stored them: check state, list index,
// HTML or grid block. It must run in state 2, since setting a text editor emits its change signal.
// A combo box is restored by index, so its list must not have changed in between.
void CatalogueForm::restoreCard(const QList<CardValue> &values)
{
    for (const CardValue &v : values) {
        QObject *c = v.control;
        if (auto *line = qobject_cast<QLineEdit *>(c))
            line->setText(v.value.toString());
        else if (auto *box = qobject_cast<QCheckBox *>(c))
            box->setCheckState(Qt::CheckState(v.value.toInt()));
        else if (auto *combo = qobject_cast<QComboBox *>(c))
            combo->setCurrentIndex(v.value.toInt());
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(c))
            plain->setPlainText(v.value.toString());
        else if (auto *rich = qobject_cast<QTextEdit *>(c))
            rich->setHtml(v.value.toString());
        else if (auto *g = qobject_cast<grid::SpreadGrid *>(c))
            TabTools::SetBlockClip(g, 1, 1, g->MaxCols(), g->MaxRows(), v.value.toString());
    }
}

// Undoes the transaction and returns the user to the edit with the typed values. The result tells
// whether a lock was the cause, and reason receives the database's text, possibly empty.
bool CatalogueForm::rollBackToTyped(DBTOOLS::Transaction &transaction, const QList<CardValue> &typed, QString &reason)
{
    // The statements ran silently: the database's reason is taken before the
    // roll-back and shown with the message after it.
    reason = DBTOOLS::GetLastErrorReason().trimmed();
    const bool locked = refusedByLock();
    transaction.rollback();
    putBackTyped(typed);
    return locked;
}

// The card may show stored values by now, since reread fills it, so the typed ones are put back
// under state 2. Ending in state 1 lets the user correct and save again. With the recordset
// closed, that next save takes the key from m_recid.
void CatalogueForm::putBackTyped(const QList<CardValue> &typed)
{
    Katalog::CloseStammRecordset(m_rs);
    setState(2);
    restoreCard(typed);
    setState(1);
    VBTools::WaitCursorOff();
}

// Picks one message after the roll-back: a text from the caller comes first, then the lock
// message, then the general one with the database's reason, or without it when there is none. No
// dialog is open while the transaction still runs.
void CatalogueForm::failSave(DBTOOLS::Transaction &transaction, const QList<CardValue> &typed, const QString &message)
{
    QString reason;
    const bool locked = rollBackToTyped(transaction, typed, reason);
    if (message.isEmpty() && locked)
        LanguageBas::ShowMsg(MsgSaveLocked);
    else if (message.isEmpty() && reason.isEmpty())
        LanguageBas::ShowMsg(8001);
    else if (message.isEmpty())
        ui::MessageService::instance().show(LanguageBas::GetMsgText(8001) + QStringLiteral("\r\r") + reason,
                                            LanguageBas::ProgramTitle(),
                                            LanguageBas::MessageStyle(LanguageBas::LastMessageSymbol(), 0));
    else
        ui::MessageService::instance().show(message, LanguageBas::ProgramTitle(), ui::Critical);
}

// Reads the row inside the transaction and compares what it gives on the card with what was to be
// written, so a value the database stored differently, such as a shortened text, fails the save.
// It overwrites the card and leaves state 2; the caller then either completes the save or puts the
// typed values back.
bool CatalogueForm::reread(qint32 recid, const QStringList &columns, const QList<CardValue> &expected)
{
    if (!Katalog::OpenStammRecord(m_rs, tableNr(), keyCondition(recid)))
        return false;
    setState(2);
    ShowStammRecord();
    const QList<CardValue> stored = cardValues(true, &columns);
    if (stored.size() != expected.size())
        return false;
    for (int i = 0; i < stored.size(); ++i) {
        if (stored.at(i).value != expected.at(i).value)
            return false;
    }
    return true;
}

// Input and duplicates are checked first, without a transaction, so the common refusals cost no
// write. The writes, the dependent updates and the read-back then share one transaction, and any
// failure among them rolls all of it back with the typed values kept.
void CatalogueForm::Save()
{
    VBTools::WaitCursorOn();
    if (!CheckInput()) {
        VBTools::WaitCursorOff();
        return;
    }
    const bool noImport = !cellSet(VBTools::GVImportExportCodes);
    // An open recordset gives the key of the row shown; after a failed save it is closed, and
    // m_recid supplies the key. A new record has 0 until its insert.
    const qint32 existing =
        m_newRecord ? 0 : (m_rs && m_rs->isOpen() ? DBTOOLS::NoNull(m_rs->value(m_prefix + KeyColumn())).toLong() : m_recid);
    // A changed card without a key has no row to update; the typed values stay on the card.
    if (!m_newRecord && existing == 0) {
        VBTools::WaitCursorOff();
        LanguageBas::ShowMsg(MsgSaveOfDeleted);
        return;
    }
    if (Katalog::CheckDoubleEntry(this, tableNr(), existing, noImport, 0)) {
        VBTools::WaitCursorOff();
        // The refusal points at the code, so that the next code typed replaces it.
        VBTools::SafeSetFocus(Code);
        VBTools::SelectAllText(Code);
        return;
    }
    // Taken before anything below can overwrite the card; the failure paths after the start of the
    // transaction restore from it.
    const QList<CardValue> typed = cardValues(false);
    DBTOOLS::Transaction transaction;
    if (!transaction.started()) {
        // Nothing was written: the typed values stay as they are.
        VBTools::WaitCursorOff();
        if (refusedByLock())
            LanguageBas::ShowMsg(MsgSaveLocked);
        else
            LanguageBas::ShowMsgVar(MsgSaveRefused, DBTOOLS::LastTransactionError());
        return;
    }
    // Another workstation may have stored the same code or designation
    // since the check above; inside the transaction none can until it ends.
    QString duplicates;
    switch (Katalog::FindDoubleEntries(this, tableNr(), existing, duplicates)) {
    case Katalog::DoubleEntry::None:
        break;
    case Katalog::DoubleEntry::Found: {
        QString reason;
        // The message follows the roll-back, so that an unanswered dialog does not keep the
        // transaction open.
        rollBackToTyped(transaction, typed, reason);
        Katalog::ShowDoubleEntries(duplicates);
        VBTools::SafeSetFocus(Code);
        VBTools::SelectAllText(Code);
        return;
    }
    case Katalog::DoubleEntry::ReadFailed:
        failSave(transaction, typed);
        return;
    }
    qint32 recid = existing;
    // A new entry is inserted first, which yields its key, and then goes through the same update,
    // follow-up and read-back as a changed one. A key of 0 or less means the insert failed.
    if (m_newRecord) {
        SQLDefinition insert;
        insert.SQLRecordMode(DBTOOLS::PassThroughMode());
        insert.SQLInsert(vb::Variant(qint32(tableNr())));
        SetSaveFields(0, insert);
        recid = DBTOOLS::ExecDefinition(insert, 0, true);
        if (recid <= 0) {
            failSave(transaction, typed);
            return;
        }
    }
    SQLDefinition update;
    update.SQLRecordMode(DBTOOLS::PassThroughMode());
    update.SQLUpdate(vb::Variant(qint32(tableNr())));
    SetSaveFields(recid, update);
    // A shown record is written only where the card differs from it, so that
    // another workstation's change of other columns stays.
    const QStringList written = m_newRecord ? update.SQLSetFields() : holdToRead(update);
    update.SQLWhere(keyCondition(recid));
    // Must be read before AfterUpdate and reread, because from then on the card shows stored
    // values rather than typed ones.
    const QList<CardValue> expected = cardValues(true, &written);
    if (written.isEmpty()) {
        // Nothing to write; the row must still be there.
        if (!Katalog::OpenStammRecord(m_rs, tableNr(), keyCondition(recid), true)) {
            // An open set without a row means the record was deleted; no set at all means the read
            // itself failed.
            if (m_rs)
                refuseChangedElsewhere(transaction, recid, typed);
            else
                failSave(transaction, typed);
            return;
        }
    } else if (!DBTOOLS::ExecSQL(update.SQL(), update.SQLRecordMode(), false, true)) {
        failSave(transaction, typed);
        return;
    } else if (!m_newRecord && DBTOOLS::GetRecordsAffected() == 0) {
        // The condition asks for the key and for the old value of each column held to its reading.
        // No row affected therefore means the record is gone or one of those values has changed,
        // and the call finds out which.
        refuseChangedElsewhere(transaction, recid, typed);
        return;
    }
    // A non-empty text is an error message from updates that depend on this row. They run before
    // the commit, so a failure there takes the row's own change back too.
    const QString dependents = AfterUpdate(recid);
    if (!dependents.isEmpty() || !reread(recid, written, expected)) {
        failSave(transaction, typed, dependents);
        return;
    }
    // What is stored now is what the next save holds to; taken before the
    // commit, which may close the connection's recordsets.
    QHash<QString, vb::Variant> stored = readColumns();
    if (!transaction.commit()) {
        failSave(transaction, typed);
        return;
    }
    // The new copy replaces the old one only once the commit has succeeded; after a failed commit,
    // the next try still compares with the row as first read.
    m_readStored = std::move(stored);
    // A server connection starts afresh after its transaction, closing its
    // recordsets: the form keeps its record open, as after a display.
    if (m_rs && !m_rs->isOpen())
        Katalog::OpenStammRecord(m_rs, tableNr(), keyCondition(recid), true);
    const bool wasNew = m_newRecord;
    m_recid = recid;
    // Set before the state returns to 0, because that change enables delete only when a record is
    // shown.
    m_recordShown = true;
    m_newRecord = false;
    EnableStammFields();
    setState(0);
    // wasNew was kept because m_newRecord is already reset. A new entry raises the count and the
    // caption, a changed one rewrites its row in the list.
    if (wasNew) {
        ++m_count;
        UpdateCaption();
    } else if (m_seek) {
        m_seek->SeekTabModify(recid, ListRowText());
    }
    AfterSave(wasNew);
    VBTools::WaitCursorOff();
}

// Cuts the update down to the columns that differ and guards each with its old value. If the row
// was read with code A1 and designation Bad, and the card now says Bett, the code is dropped from
// the update, and the designation is written on the condition that Bad is still stored. The
// columns left are returned; an empty list means nothing to write.
QStringList CatalogueForm::holdToRead(SQLDefinition &update) const
{
    // Each value as the card would write it from the row as read.
    SQLDefinition asRead;
    asRead.SQLRecordMode(update.SQLRecordMode());
    asRead.SQLUpdate(vb::Variant(qint32(tableNr())));
    QStringList written;
    for (const QString &column : update.SQLSetFields()) {
        const auto read = m_readStored.constFind(column.toUpper());
        // A column that was not in the row as read has no old value to hold to, so it is written
        // without a condition.
        if (read == m_readStored.cend()) {
            written.append(column);
            continue;
        }
        asRead.SQLSet(column, *read);
        // Both values are compared in the form the statement would write them, so a difference
        // that disappears in writing does not count as a change.
        if (asRead.SQLSet(column) == update.SQLSet(column)) {
            update.SQLSetRemove(column);
            continue;
        }
        update.SQLWhere(DBTOOLS::StoredAsRead(column, *read));
        written.append(column);
    }
    return written;
}

// Ends a save that met another workstation's change. The row is read again after the roll-back. If
// it still exists, the card shows the stored values, the typed ones are dropped, and the next edit
// starts from the new reading. If it is gone or cannot be read, the typed values stay in an open
// edit.
void CatalogueForm::refuseChangedElsewhere(DBTOOLS::Transaction &transaction, qint32 recid,
                                           const QList<CardValue> &typed)
{
    transaction.rollback();
    if (!Katalog::OpenStammRecord(m_rs, tableNr(), keyCondition(recid), true)) {
        // Deleted meanwhile: what was typed stays, it may be saved as a new entry.
        const bool gone = m_rs != nullptr;
        putBackTyped(typed);
        if (gone)
            LanguageBas::ShowMsg(MsgSaveOfDeleted);
        else if (refusedByLock())
            LanguageBas::ShowMsg(MsgSaveLocked);
        else
            DBTOOLS::ShowDBErrors();
        return;
    }
    showOpenedRecord();
    if (m_seek)
        m_seek->SeekTabModify(recid, ListRowText());
    VBTools::WaitCursorOff();
    LanguageBas::ShowMsg(MsgChangedElsewhere);
}

// Builds nine fields parted by tabs, with the code third, the designation fourth and the rest
// empty. The tab count must fit the list's columns, or SeekTabModify would put texts in the wrong
// place.
QString CatalogueForm::ListRowText()
{
    return QStringLiteral("\t\t") + Code->text().trimmed() + QLatin1Char('\t') + Bezeich->text().trimmed() +
           QStringLiteral("\t\t\t\t\t");
}

// ---- Cancel, close, hand-back ----

void CatalogueForm::endClicked()
{
    // The button cancels during an edit and closes at rest, so leaving from an edit takes two
    // clicks. In state 2 it does nothing. A look-up hands its record back before it closes.
    if (state() == 1) {
        CancelEdit();
        return;
    }
    if (state() != 0)
        return;
    if (m_callerCode != 0)
        HandBack();
    close();
}

void CatalogueForm::CancelEdit()
{
    // After a cancelled new entry the card stays empty, though m_recid may still name the record
    // shown earlier. After a cancelled change, the record is read afresh from the database, which
    // discards what was typed.
    const bool wasNew = m_newRecord;
    NoDisplay();
    if (!wasNew && m_recid != 0)
        DisplayStammData(m_recid);
    VBTools::SafeSetFocus(BMEnd);
    BMEnd->setDefault(true);
    setState(0);
    m_newRecord = false;
    if (m_seek)
        m_seek->SeekTabEnable();
}

// The code and the caller's number must stand in the hand-over before the editor's hidden
// TabCallBack is pulsed. With no record shown, the text handed back is empty.
void CatalogueForm::HandBack()
{
    framework::HandOverValues &h = framework::HandOver();
    h.TabCallBackText = m_recordShown ? Code->text() : QString();
    h.TabCallBackCode = m_callerCode;
    if (!m_editor)
        return;
    if (auto *button = m_editor->findChild<ui::HiddenOptionButton *>(QStringLiteral("TabCallBack")))
        button->pulse();
}

// Outside an edit the answer is yes without a question. A save chosen in the question counts as
// done only if the state is 0 afterwards, since a refused one leaves the form in state 1 and must
// keep it open.
bool CatalogueForm::ConfirmClose()
{
    return state() != 1 || framework::AskSaveBeforeClose(this, [this] {
               acceptClicked();
               return state() == 0;
           });
}

void CatalogueForm::closeEvent(QCloseEvent *event)
{
    // A form already unloaded is not asked again. Ignoring the event keeps the window open with
    // its edit.
    if (!m_unloaded && !MayClose()) {
        event->ignore();
        return;
    }
    unload();
    QWidget::closeEvent(event);
}

// The flag is set before Unloading runs, so that the close event and the destructor together, or a
// nested call, release things once.
void CatalogueForm::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    Unloading();
}

void CatalogueForm::Unloading()
{
    setState(2);
    Katalog::CloseStammRecordset(m_rs);
    // Read before the list is unloaded; InitStammForm uses the saved value at the next open.
    const bool ownWindow = m_seek ? m_seek->ShowWindow : m_showWindow;
    VBTools::SaveFormPosition(this, QString(), 0, ownWindow ? 1 : 0);
    if (m_seek)
        m_seek->SeekUnload(false);
    if (m_callerCode != 0) {
        // The code is cleared only while it is still this form's own, so that a look-up begun by
        // another form keeps its code. An ordinary catalogue instead enables the main window that
        // Load had disabled, unless m_keepMainDisabled is set.
        if (framework::HandOver().TabCallBackCode == m_callerCode)
            framework::HandOver().TabCallBackCode = 0;
    } else if (!m_keepMainDisabled) {
        util::ShellServices::instance().setMainWindowEnabled(true);
    }
}

// ---- Delete ----

QString CatalogueForm::UsedIn()
{
    // An empty text means no use was found. A catalogue whose entries are referred to overrides
    // this and returns the caption shown in the refusal.
    return QString();
}

// True means the entry must stay. A check that could not read counts as in use, because deleting
// on an unknown answer could leave references to a missing entry.
bool CatalogueForm::CheckInUse()
{
    KatalogUse::ClearReadError();
    const QString caption = UsedIn();
    if (useCheckFailed())
        return true;
    if (caption.isEmpty())
        return false;
    LanguageBas::ShowMsgVar(2100, caption);
    return true;
}

bool CatalogueForm::CanDelete()
{
    if (m_settings.checksEditRight && !EditRightGranted()) {
        ui::MessageService::instance().show(QStringLiteral("Sie haben keine Berechtigung Daten zu ändern."),
                                            LanguageBas::ProgramTitle(), ui::Critical);
        return false;
    }
    return true;
}

bool CatalogueForm::DeleteStammRecord(qint32 recid)
{
    return DBTOOLS::DeleteRecord(tableNr(), vb::Variant(m_prefix + KeyColumn() + QLatin1String(" = ") + QString::number(recid)),
                                 true);
}

void CatalogueForm::delClicked()
{
    if (state() != 0 || !m_recordShown || !m_rs)
        return;
    const qint32 recid = DBTOOLS::NoNull(m_rs->value(m_prefix + KeyColumn())).toLong();
    // The tests stop at the first refusal, so the user is asked for confirmation only when the
    // right is there and no use was found.
    if (!CanDelete() || CheckInUse() || !VBTools::CheckUserCanDelete(this, true))
        return;
    VBTools::WaitCursorOn();
    // Why a delete failed: another workstation's write, or the database's
    // own reason.
    const auto refused = [](const QString &reason) {
        if (refusedByLock())
            LanguageBas::ShowMsg(MsgDeleteLocked);
        else
            LanguageBas::ShowMsgVar(MsgDeleteRefused, reason);
    };
    // From here on, the use check and the delete share one transaction, and each way out before
    // the commit rolls back before showing its message.
    DBTOOLS::Transaction transaction;
    if (!transaction.started()) {
        VBTools::WaitCursorOff();
        refused(DBTOOLS::LastTransactionError());
        return;
    }
    // The entry may have come into use while the question was open.
    KatalogUse::ClearReadError();
    const QString usedBy = UsedIn();
    if (KatalogUse::ReadError() != 0) {
        transaction.rollback();
        VBTools::WaitCursorOff();
        useCheckFailed();
        return;
    }
    if (!usedBy.isEmpty() || !DeleteStammRecord(recid)) {
        // Reason and lock are read before the roll-back. A lock is considered only where the
        // delete itself failed; for an entry in use, the message names its user.
        const QString reason = DBTOOLS::GetLastErrorReason().trimmed();
        const bool locked = usedBy.isEmpty() && refusedByLock();
        transaction.rollback();
        VBTools::WaitCursorOff();
        if (!usedBy.isEmpty())
            LanguageBas::ShowMsgVar(2100, usedBy);
        else if (locked)
            LanguageBas::ShowMsg(MsgDeleteLocked);
        else
            refused(reason);
        return;
    }
    if (!transaction.commit()) {
        VBTools::WaitCursorOff();
        refused(DBTOOLS::LastTransactionError());
        return;
    }
    setState(2);
    --m_count;
    UpdateCaption();
    NoDisplay();
    // With the key at 0, cancelling a later edit does not try to read the deleted row.
    m_recid = 0;
    // NoDisplay ended in state 0; the form returns to state 2 so that the follow-up and the moves
    // in the list are not taken for edits.
    setState(2);
    AfterSave(false);
    if (m_seek) {
        // Key 0 finds no row: the list closes.
        m_seek->SeekTabDel(m_settings.closeListAfterDelete ? 0 : recid);
        m_seek->SeekTabForceClick(true);
    }
    setState(0);
    VBTools::WaitCursorOff();
}

// ---- Keys and size ----

void CatalogueForm::keyPressEvent(QKeyEvent *event)
{
    // Escape acts as a click on the close button, so it cancels an edit first and closes at rest.
    // The form's own keys are tried only outside an edit; during one, they pass on unhandled.
    const int key = grid::virtualKeyCode(event);
    const int shift = grid::shiftState(event->modifiers());
    if (key == grid::vk::Escape) {
        BMEnd->click();
        return;
    }
    if (state() != 1 && FormKeyDown(key, shift))
        return;
    QWidget::keyPressEvent(event);
}

bool CatalogueForm::FormKeyDown(int keyCode, int shift)
{
    // Page keys would step the set off the shown record, and a later save
    // would then find none: they are swallowed without stepping.
    if (keyCode == grid::vk::Prior || keyCode == grid::vk::Next)
        return true;
    // The key is swallowed even when there is no list to go to, so it has no other effect.
    if (keyCode == 81 && shift == grid::AltMask) {
        if (m_seek)
            m_seek->SeekTabFocus();
        return true;
    }
    if (keyCode == grid::vk::KeyX && shift == grid::AltMask) {
        VBTools::SafeSetFocus(SuchTab);
        return true;
    }
    return false;
}

void CatalogueForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ResizeForm();
}

void CatalogueForm::ResizeForm()
{
    // A minimised window has no useful size to fit the card and grids to.
    if (isMinimized())
        return;
    const int cardPx = Katalog::pixelsFromTwipsY(effectiveCardHeight());
    m_top->setGeometry(0, 0, width(), cardPx);
    Katalog::ResizeKatalogForm(this, effectiveCardHeight(), m_settings.sizable ? 0 : m_settings.cardWidth, m_seek.get());
    // Set once more because the width may differ after ResizeKatalogForm, which receives the fixed
    // card width when the form is not sizable.
    m_top->setGeometry(0, 0, width(), cardPx);
    fitGrids();
}

void CatalogueForm::fitGrids()
{
    // The criteria row is as high as its title and one row, without a grey band.
    SuchTab->setFixedHeight(SuchTab->heightForRows(1));
    if (QLayout *layout = m_top->layout())
        layout->activate();
    fitCodeColumn(SuchTab, SuchErgTab);
    for (grid::SpreadGrid *g : {SuchTab, SuchErgTab})
        fitDesignationColumn(g);
}

// Sizes a one-row grid used as a field: at least 18 pixels high plus the frame, with the last
// column filling the rest. With 40 units of width and 12 in the other columns, the last gets 28;
// if no more than 1 unit remains, it keeps its width.
void CatalogueForm::fitCodeGrid(grid::SpreadGrid *g)
{
    if (!g || g->MaxCols() < 1)
        return;
    const int rowPixels = qRound(grid::SpreadGrid::RowHeightToTwips(g->RowHeight(1)) / g->twipsPerPixelY());
    g->setFixedHeight(std::max(18, rowPixels) + 2 * g->frameWidth());
    double others = 0;
    for (int c = 1; c < g->MaxCols(); ++c)
        others += g->ColWidth(c);
    const double client = grid::SpreadGrid::TwipsToColWidth((g->viewport()->width() - 1) * g->twipsPerPixelX());
    if (client - others > 1)
        g->setColWidth(g->MaxCols(), client - others);
}

void CatalogueForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Fitted again on showing, because widths measured before the window is laid out need not be
    // the final ones.
    fitGrids();
}

void CatalogueForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The form does not stay maximised; its size follows the card and the list.
    if (event->type() == QEvent::WindowStateChange && isMaximized())
        showNormal();
    // Coming back to the window forgets a finished search, so that the first Tab then leaves the
    // criteria as usual instead of being swallowed.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_searchDone = false;
}
