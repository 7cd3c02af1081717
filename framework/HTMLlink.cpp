/*
 * Runs one modal form in two modes: building a link target for an editor, or searching and
 * replacing in its text. In link mode, filling one source disables or locks its rivals, and
 * buildTarget later finds the source by which controls are still enabled, so these switches carry
 * data and are not just appearance. The code grids hold one row of record number, code and name,
 * filled from a search list. okClick checks the target and leaves it in the editor's Link box,
 * which ShowLink empties beforehand. SearchCheck, set before the form is shown, selects search
 * mode, where m_search does the work.
 */
#include "framework/HTMLlink.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/ComboBoxCls.h"
#include "framework/EditEditor.h"
#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/HiddenControls.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"

namespace {

// These two numbers are both the results of CheckTarget and the messages that okClick shows for
// them.
constexpr int MsgTargetBreaksMarkup = 22810;
constexpr int MsgTargetScript = 22811;
constexpr int FileDialogFlags = 0x200006;
// Item data of the blank first entry in the kind list. PageFolder has no folder for it, just as
// for the 0 that chosenKind returns when nothing is selected.
constexpr qint32 NoKind = 99;
constexpr int CodeCol = 2, NameCol = 3;
// Corresponds to 96 pixels per inch, as an inch has 1440 twips.
constexpr int TwipsPerPixel = 15;

QString upper(const QLineEdit *box) { return vb::UCase(box->text()); }

// Column 1 of the single row holds the record number. An empty cell counts as 0, which the callers
// take as "nothing chosen".
qint32 recordNumber(grid::SpreadGrid *grid) { return qint32(vb::Val(grid->cellText(1, 1))); }

QString digits(qint32 number, const char *pattern) { return vb::Format(vb::Variant(number), QLatin1String(pattern)); }

void setUpCodeGrid(grid::SpreadGrid *grid)
{
    TabTools::InitCodeTab(grid, -1, false, 1, QString(), QString(), -1, false, true);
    grid->setDisplayColHeaders(false);
    grid->setDisplayRowHeaders(false);
    // One row, shown whole and nothing below it.
    grid->setFixedHeight(grid->heightForRows(1));
}

// Browsers drop blanks, tabs and line breaks before and inside a scheme.
QString schemeOf(const QString &target)
{
    // Characters up to the blank are dropped wherever they stand and the rest is lowered, so "Java
    // Script:x" gives "javascript:".
    QString compact;
    for (const QChar c : target) {
        if (c.unicode() > 0x20)
            compact += c.toLower();
    }
    const int colon = int(compact.indexOf(QLatin1Char(':')));
    // The colon belongs to the result. A text without a colon, or one that starts with it, has no
    // scheme and gives an empty string.
    return colon > 0 ? compact.left(colon + 1) : QString();
}

}  // namespace

// m_kinds is created before the body runs because buildLinkTabs connects to its signal; its Init
// comes later, as it needs the grid that buildLinkTabs makes. Without a parent the form belongs to
// the editor and is destroyed with it.
HTMLlink::HTMLlink(EditRTF *editor, QWidget *parent)
    : QDialog(parent ? parent : editor), m_editor(editor), m_kinds(std::make_unique<ComboBoxCls>())
{
    setObjectName(QStringLiteral("HTMLlink"));
    setProperty("Tag", QStringLiteral("HTMLINK"));
    setWindowTitle(QStringLiteral("Hyperlinkeingabe"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    buildLinkTabs();
    buildSearchFrame();
    layout->addWidget(LinkFrm);
    layout->addWidget(SuchFrame);

    auto *buttons = new QHBoxLayout;
    BMOK = new QPushButton(QStringLiteral("&OK"), this);
    BMOK->setObjectName(QStringLiteral("BMOK"));
    BMOK->setDefault(true);
    BMOK->setEnabled(false);
    BMEnd = new QPushButton(QStringLiteral("A&bbrechen"), this);
    BMEnd->setObjectName(QStringLiteral("BMEnd"));
    buttons->addStretch();
    buttons->addWidget(BMOK);
    buttons->addWidget(BMEnd);
    layout->addLayout(buttons);

    FormShowMode = new ui::HiddenCheckBox(this, QStringLiteral("FormShowMode"));
    FormShowMode->setText(QStringLiteral("Check1"));
    SearchCheck = new ui::HiddenCheckBox(this, QStringLiteral("SearchCheck"));
    SearchCheck->setText(QStringLiteral("Suche"));
    FormShowMode->hide();
    SearchCheck->hide();

    // FormShowMode acts as a switch for the OK button: the sources set it to 1 or 0. Some handlers
    // also set the button directly, so the two can differ for a while.
    FormShowMode->onChange(this, [this](int value) { BMOK->setEnabled(value == 1); });
    connect(BMOK, &QPushButton::clicked, this, &HTMLlink::okClick);
    connect(BMEnd, &QPushButton::clicked, this, &HTMLlink::cancelClick);

    // Loading.
    VBTools::RestoreFormPosition(this, false);
    m_kinds->Init(this, PlanArtCMBTab);
    m_kinds->setObjectName(QStringLiteral("PlanArtCMB"));
    // Without an editor there is no text to search; m_search stays null and the search handlers do
    // nothing.
    if (m_editor)
        m_search = std::make_unique<Edit::TextSearch>(m_editor->Text);
}

HTMLlink::~HTMLlink() = default;

void HTMLlink::buildLinkTabs()
{
    LinkFrm = new QTabWidget(this);
    LinkFrm->setObjectName(QStringLiteral("LinkFrm"));

    // The helpers create their widgets under the form; adding them to a page's layout moves them
    // to that page. The event filter is what lets the form see a box gain the focus.
    auto makeBox = [this](const char *name) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QLatin1String(name));
        box->installEventFilter(this);
        return box;
    };
    auto makeLabel = [this](const char *name, const QString &caption, QWidget *buddy) {
        auto *label = new QLabel(caption, this);
        label->setObjectName(QLatin1String(name));
        if (buddy)
            label->setBuddy(buddy);
        return label;
    };
    auto makeGrid = [this](const char *name) {
        auto *grid = new grid::SpreadGrid(this);
        grid->setObjectName(QLatin1String(name));
        grid->setFixedHeight(24);
        return grid;
    };

    auto *topic = new QWidget(LinkFrm);
    auto *topicLayout = new QGridLayout(topic);
    hyplink = makeBox("hyplink");
    Email = makeBox("Email");
    PlanArtCMBTab = makeGrid("PlanArtCMBTab");
    Station = makeGrid("Station");
    Gruppe = makeGrid("Gruppe");
    Label1 = makeLabel("Label1", QStringLiteral("&Internetadresse"), hyplink);
    Label3 = makeLabel("Label3", QStringLiteral("&E-Mail Adresse"), Email);
    Label7 = makeLabel("Label7", QStringLiteral("Meravo- Planungsthema"), nullptr);
    StationLab = makeLabel("StationLab", QStringLiteral("Bereich/Pflegestd./Merkb."), nullptr);
    GruppeLab = makeLabel("GruppeLab", QStringLiteral("Gruppe"), nullptr);
    int row = 0;
    for (auto [label, field] : {std::pair<QLabel *, QWidget *>{Label1, hyplink}, {Label3, Email},
                                {Label7, PlanArtCMBTab}, {StationLab, Station}, {GruppeLab, Gruppe}}) {
        topicLayout->addWidget(label, row, 0);
        // The row advances after the field is placed, so a label and its field share one row.
        // After the five pairs row is 5, the empty row that takes the spare height.
        topicLayout->addWidget(field, row++, 1);
    }
    topicLayout->setRowStretch(row, 1);
    Gruppe->hide();
    GruppeLab->hide();
    GruppeLab->setEnabled(false);
    StationLab->setEnabled(false);
    LinkFrm->addTab(topic, QStringLiteral("Themenlink oder Email Adressse einfügen"));

    auto *expert = new QWidget(LinkFrm);
    auto *expertLayout = new QGridLayout(expert);
    intLink = makeBox("intLink");
    file = new QPushButton(QStringLiteral("..."), this);
    file->setObjectName(QStringLiteral("file"));
    RelLink = makeBox("RelLink");
    PlanungssatzTab = makeGrid("PlanungssatzTab");
    Label2 = makeLabel("Label2", QStringLiteral("&Interner Link"), intLink);
    Label6 = makeLabel("Label6", QStringLiteral("relativer Link"), RelLink);
    PlanungssatzTabLab = makeLabel("PlanungssatzTabLab", QStringLiteral("Planungssatz"), nullptr);
    expertLayout->addWidget(Label2, 0, 0);
    expertLayout->addWidget(intLink, 0, 1);
    expertLayout->addWidget(file, 0, 2);
    expertLayout->addWidget(Label6, 1, 0);
    expertLayout->addWidget(RelLink, 1, 1, 1, 2);
    expertLayout->addWidget(PlanungssatzTabLab, 2, 0);
    expertLayout->addWidget(PlanungssatzTab, 2, 1, 1, 2);
    expertLayout->setRowStretch(3, 1);
    LinkFrm->addTab(expert, QStringLiteral("Experten - Link"));
    LinkFrm->setCurrentIndex(1);

    // textChanged also fires for text set by code, so a file name put in by chooseFile switches
    // the other sources just as typing does.
    for (QLineEdit *box : {hyplink, Email, intLink, RelLink})
        connect(box, &QLineEdit::textChanged, this, [this, box] { sourceTyped(box); });
    connect(file, &QPushButton::clicked, this, &HTMLlink::chooseFile);
    connect(m_kinds.get(), &ComboBoxCls::click, this, &HTMLlink::kindChanged);
    connect(PlanArtCMBTab, &grid::SpreadGrid::comboSelChange, this, [this](int, int) { kindChanged(); });
    connect(PlanArtCMBTab, &grid::SpreadGrid::keyDown, this, [this](int &keyCode, int) {
        // Outside edit mode Delete drops the whole choice; during editing the key is left to the
        // cell.
        if (keyCode == grid::vk::Delete && !PlanArtCMBTab->EditMode()) {
            keyCode = 0;
            m_kinds->setListIndex(-1);
        }
    });
    connectCodeGrid(Station, &HTMLlink::searchArea);
    connectCodeGrid(PlanungssatzTab, &HTMLlink::searchPlanLine);
    connectCodeGrid(Gruppe, &HTMLlink::searchGroup);
}

void HTMLlink::buildSearchFrame()
{
    SuchFrame = new QGroupBox(QStringLiteral("Suchen"), this);
    SuchFrame->setObjectName(QStringLiteral("SuchFrame"));
    SuchFrame->hide();
    auto *layout = new QGridLayout(SuchFrame);
    SuchTXT = new QLineEdit(SuchFrame);
    SuchTXT->setObjectName(QStringLiteral("SuchTXT"));
    ErsetzTXT = new QLineEdit(SuchFrame);
    ErsetzTXT->setObjectName(QStringLiteral("ErsetzTXT"));
    Label4 = new QLabel(QStringLiteral("Suchen"), SuchFrame);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label5 = new QLabel(QStringLiteral("Ersetzen"), SuchFrame);
    Label5->setObjectName(QStringLiteral("Label5"));
    WortChk = new QCheckBox(QStringLiteral("Nur ganzes Wort suchen"), SuchFrame);
    WortChk->setObjectName(QStringLiteral("WortChk"));
    GrossKleinChk = new QCheckBox(QStringLiteral("Gross-/Kleinschreibung beachten"), SuchFrame);
    GrossKleinChk->setObjectName(QStringLiteral("GrossKleinChk"));
    auto button = [this](const char *name, const QString &caption, void (HTMLlink::*handler)()) {
        auto *b = new QPushButton(caption, SuchFrame);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    BMSearch = button("BMSearch", QStringLiteral("Weitersuchen"), &HTMLlink::findNext);
    BMErsetzen = button("BMErsetzen", QStringLiteral("Ersetzen"), &HTMLlink::replace);
    BMAlleErsetzen = button("BMAlleErsetzen", QStringLiteral("Alle Ersetzen"), &HTMLlink::replaceAll);
    BmAbbruch = button("BmAbbruch", QStringLiteral("Abbrechen"), &HTMLlink::cancelClick);
    layout->addWidget(Label4, 0, 0);
    layout->addWidget(SuchTXT, 0, 1);
    layout->addWidget(BMSearch, 0, 2);
    layout->addWidget(Label5, 1, 0);
    layout->addWidget(ErsetzTXT, 1, 1);
    layout->addWidget(BMErsetzen, 1, 2);
    layout->addWidget(WortChk, 2, 1);
    layout->addWidget(BMAlleErsetzen, 2, 2);
    layout->addWidget(GrossKleinChk, 3, 1);
    layout->addWidget(BmAbbruch, 3, 2);
}

// Gives a one-row grid its search handler. A search starts when an edit ends with a change in an
// unlocked cell, or on a double click in an empty one; moving through a cell without changing it
// starts none.
void HTMLlink::connectCodeGrid(grid::SpreadGrid *grid, void (HTMLlink::*search)(int, int))
{
    connect(grid, &grid::SpreadGrid::editModeChanged, this, [this, grid, search](int col, int row, int mode,
                                                                                bool changeMade) {
        if (mode == 0 && changeMade && !TabTools::IsCellLocked(grid, col, row))
            (this->*search)(col, row);
    });
    connect(grid, &grid::SpreadGrid::cellDoubleClicked, this, [this, grid, search](int col, int row) {
        // Row numbers below 1 are headers. A filled cell is left alone, so that a double click
        // does not overwrite a choice already made.
        if (row < 1 || TabTools::IsCellLocked(grid, col, row) || !vb::Trim(grid->cellText(col, row)).isEmpty())
            return;
        // The star gives the search a pattern to work with: searchArea and searchPlanLine would
        // take an empty cell as a request to clear the row.
        grid->setCellText(col, row, QStringLiteral("*"));
        (this->*search)(col, row);
    });
    connect(grid, &grid::SpreadGrid::keyDown, this,
            [this, grid](int &keyCode, int shift) { gridKey(grid, keyCode, shift); });
    connect(grid, &grid::SpreadGrid::gotFocus, this, [grid] { TabTools::TabEditOn(grid, false, nullptr); });
    connect(grid, &grid::SpreadGrid::lostFocus, this, [grid] { TabTools::TabEditOff(grid); });
}

// ---- Opening ----

void HTMLlink::ShowLink(EditRTF &editor)
{
    // Emptied first, so that a target from an earlier call cannot be mistaken for the result of
    // this one.
    editor.Link->clear();
    // exec() runs its own event loop, in which the editor may be destroyed and take the form with
    // it. The QPointer is then null, and deleting null does nothing.
    QPointer<HTMLlink> form = new HTMLlink(&editor);
    form->exec();
    delete form.data();
}

void HTMLlink::ShowSearch(EditRTF &editor)
{
    QPointer<HTMLlink> form = new HTMLlink(&editor);
    // Must be set before exec(), because the first show event reads it to choose the mode.
    form->SearchCheck->setValue(1);
    form->exec();
    delete form.data();
}

void HTMLlink::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can receive more than one show event; the flag keeps a later one from filling the
    // kind list again and resetting the controls.
    if (m_firstActivation) {
        m_firstActivation = false;
        firstActivation();
    }
}

void HTMLlink::firstActivation()
{
    if (SearchCheck->Value() != 1) {
        loadLinkMode();
        return;
    }
    SuchFrame->show();
    LinkFrm->hide();
    setWindowTitle(QStringLiteral("Suchen und Ersetzen"));
    BMOK->setEnabled(false);
    adjustSize();
    // At least 189 pixels (2835 / 15), or more when the layout needs it. adjustSize comes first,
    // after the tabs are hidden, so that the form shrinks to the search frame.
    setFixedHeight(qMax(minimumSizeHint().height(), 2835 / TwipsPerPixel));
    VBTools::SafeSetFocus(SuchTXT);
}

void HTMLlink::loadLinkMode()
{
    m_kinds->Clear();
    // The blank entry takes index 0, and kindChanged relies on that: index 0 and -1 both mean that
    // no kind is chosen.
    m_kinds->AddItem(QStringLiteral("  "));
    m_kinds->setItemData(m_kinds->newIndex, NoKind);
    DBTOOLS::FillTabList(
        [this](const QString &caption, qint16 nr) {
            m_kinds->AddItem(caption);
            // newIndex refers to the entry just added, so the number has to be stored before the
            // next AddItem.
            m_kinds->setItemData(m_kinds->newIndex, nr);
        },
        DBTOOLS::MakeFlagString({20}), DBTOOLS::MakeFlagString({30}));
    for (grid::SpreadGrid *grid : {Station, Gruppe, PlanungssatzTab})
        setUpCodeGrid(grid);
    PlanungssatzTab->setEnabled(true);
    // Area and group depend on a kind and stay disabled until kindChanged enables them.
    for (QWidget *w : std::initializer_list<QWidget *>{Station, StationLab, Gruppe, GruppeLab})
        w->setEnabled(false);
}

// ---- Sources ----

QList<QWidget *> HTMLlink::textSources() const { return {hyplink, Email, intLink, RelLink}; }

// Makes the box the sole text source while it holds text; emptying it gives the others back. The
// text is not trimmed, so a single blank already counts as filled.
void HTMLlink::sourceTyped(QLineEdit *box)
{
    const bool filled = !box->text().isEmpty();
    FormShowMode->setValue(filled ? 1 : 0);
    for (QWidget *other : textSources()) {
        if (other != box)
            other->setEnabled(!filled);
    }
    file->setEnabled(!filled);
    PlanArtCMBTab->setEnabled(!filled);
    // The plan line grid is locked rather than disabled. It may stay enabled because buildTarget
    // asks for it last, after the typed box has been found.
    if (filled)
        TabTools::TabLock(PlanungssatzTab, false);
    else
        TabTools::TabUnlock(PlanungssatzTab, false);
}

// Counterpart of sourceTyped for a plan line. With the text boxes disabled and no kind chosen,
// buildTarget falls through to PlanungssatzTab.
void HTMLlink::switchPlanLineSources(bool chosen)
{
    FormShowMode->setValue(chosen ? 1 : 0);
    for (QWidget *w : textSources())
        w->setEnabled(!chosen);
    file->setEnabled(!chosen);
    PlanArtCMBTab->setEnabled(!chosen);
}

qint32 HTMLlink::chosenKind() const
{
    const int index = m_kinds->ListIndex();
    return index >= 0 ? m_kinds->ItemData(index) : 0;
}

void HTMLlink::kindChanged()
{
    // A record found for the previous kind need not belong to the new one, so both rows are
    // emptied and OK stays off until an area is found.
    TabTools::TabClearAll({Station, Gruppe});
    BMOK->setEnabled(false);
    const bool kind = m_kinds->ListIndex() > 0;
    for (QWidget *w : std::initializer_list<QWidget *>{Station, StationLab, Gruppe, GruppeLab})
        w->setEnabled(kind);
    // Disabling these is what leads buildTarget to the Station branch, since it tests the text
    // boxes first.
    for (QWidget *w : std::initializer_list<QWidget *>{RelLink, hyplink, intLink, file, Email, PlanungssatzTab})
        w->setEnabled(!kind);
}

// The selection in the kind list is kept; the rows and the enabled states that depend on it are
// set afresh.
void HTMLlink::ResetKindChoice() { kindChanged(); }

void HTMLlink::chooseFile()
{
    if (!m_editor)
        return;
    ui::CommonDialog &dialog = m_editor->CmD1;
    // The file dialog belongs to the editor and is borrowed here: this form owns it while it is
    // open, so that it appears above the modal form.
    dialog.Owner = this;
    // Clearing the old name keeps an earlier selection from being taken for a new one.
    dialog.FileName.clear();
    dialog.Filter = QStringLiteral("HTML file (*.htm) | *.HTM|TEXT file (*.TXT) | *.TXT|Alle Dateien (*.*) | *.*");
    dialog.Flags = FileDialogFlags;
    const QPointer<HTMLlink> self(this);
    dialog.ShowOpen();
    // The form may have been destroyed while the file dialog was open; from here on its members
    // could no longer be used.
    if (!self)
        return;
    if (m_editor)
        m_editor->CmD1.Owner = m_editor;
    if (!dialog.Cancelled() && !dialog.FileName.isEmpty())
        intLink->setText(dialog.FileName);
}

// ---- Searches in the code grids ----

void HTMLlink::searchArea(int col, int row)
{
    Q_UNUSED(row);
    const QString typed = vb::Trim(Station->cellText(col, 1));
    if (typed.isEmpty()) {
        TabTools::TabClearRange(Station, 1, 1, NameCol, 1);
    } else if (col == CodeCol || col == NameCol) {
        const qint32 kind = chosenKind();
        // These types go with the folders in PageFolder: 231 reads type 2 and links to
        // "pflegestandard", 221 reads type 0 and links to "merkblaetter", and the plan kinds read
        // type 1. A new kind needs a look at both places.
        const int type = kind == 231 ? 2 : kind == 221 ? 0 : 1;
        QString sql = QStringLiteral("Select * From MV_BEREICH WHERE BA_TYP = ") + QString::number(type);
        if (col == CodeCol)
            sql += QStringLiteral(" and BA_CODE LIKE ") + DBTOOLS::SQLString(typed) +
                   QStringLiteral(" order by BA_CODE");
        else
            sql += QStringLiteral(" and BA_BEZEICH LIKE ") + DBTOOLS::SQLString(typed, true) +
                   QStringLiteral(" order by BA_BEZEICH");
        // False means that the form is gone, so not even the OK button may be touched.
        if (!lookUp(Station, col, SeekSource(sql)))
            return;
    }
    // Also reached after the row was cleared: the record number is then 0 and OK goes off.
    BMOK->setEnabled(recordNumber(Station) > 0);
}

void HTMLlink::searchPlanLine(int col, int row)
{
    Q_UNUSED(row);
    const QString typed = vb::Trim(PlanungssatzTab->cellText(col, 1));
    if (typed.isEmpty()) {
        TabTools::TabClearRange(PlanungssatzTab, 1, 1, NameCol, 1);
    } else if (col == CodeCol || col == NameCol) {
        const QString field = col == CodeCol ? QStringLiteral("CHE_CODE") : QStringLiteral("CHE_BEZEICH");
        // PLA_RECID is selected twice because the columns fill the row in order: once as the
        // record number in column 1 and once as the visible code in column 2. The search itself
        // compares with the checkpoint's code or name.
        const QString sql = QStringLiteral("Select PLA_RECID, PLA_RECID, CHE_BEZEICH From MV_PLANUNG, MV_CHECKPOINT "
                                           "WHERE PLA_OBJEKT = CHE_RECID AND ") +
                            field + QStringLiteral(" LIKE ") + DBTOOLS::SQLString(typed, true) +
                            QStringLiteral(" order by ") + field;
        if (!lookUp(PlanungssatzTab, col, SeekSource(sql)))
            return;
    }
    const bool chosen = recordNumber(PlanungssatzTab) > 0;
    switchPlanLineSources(chosen);
    // Set directly as well, since gridKey may have turned the button off while FormShowMode still
    // holds 1.
    BMOK->setEnabled(chosen);
}

void HTMLlink::searchGroup(int col, int row)
{
    Q_UNUSED(row);
    const QString typed = vb::Trim(Gruppe->cellText(col, 1));
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    statement.SQLSelect(QStringLiteral("GRUPPEN_ID.RECID, GRUPPEN_ID.CODE, GRUPPEN_ID.BEZEICH FROM GRUPPEN_ID"));
    statement.SQLWhere(QStringLiteral("GRUPPEN_ID.GRUPPE = 201"));
    if (col == CodeCol) {
        statement.SQLWhere(QStringLiteral("GRUPPEN_ID.CODE LIKE ") + DBTOOLS::SQLString(typed));
        statement.SQLOrder(QStringLiteral("GRUPPEN_ID.CODE"));
    } else {
        statement.SQLWhere(QStringLiteral("GRUPPEN_ID.BEZEICH LIKE ") + DBTOOLS::SQLString(typed, true));
        statement.SQLOrder(QStringLiteral("GRUPPEN_ID.BEZEICH"));
    }
    // Nothing follows the search, so its result is not needed. The OK button is left alone because
    // a group is an optional addition to an area.
    lookUp(Gruppe, col, SeekSource(statement));
}

// Runs the search list for row 1 of the grid and returns false when the form was destroyed
// meanwhile. Callers must then return at once without using any member.
bool HTMLlink::lookUp(grid::SpreadGrid *grid, int col, const SeekSource &source)
{
    // The search list fills the row from the result's first three columns.
    const QPointer<HTMLlink> self(this);
    m_seek = std::make_unique<SeekCls>();
    m_seek->SeekTabItem(this, grid, col, 1, source, col == CodeCol, false, std::nullopt, QString(), QString(), false,
                        QString(), false, 3);
    return !self.isNull();
}

void HTMLlink::gridKey(grid::SpreadGrid *grid, int &keyCode, int shift)
{
    // The grid's general key handling comes first, because it may change the row whose record
    // number is read below.
    TabTools::TabKeyDown(grid, keyCode, shift, -1, nullptr);
    if (grid == Gruppe)
        return;
    if (grid == PlanungssatzTab)
        switchPlanLineSources(recordNumber(PlanungssatzTab) > 0);
    // Must come last: switchPlanLineSources can turn OK on through FormShowMode. After a key press
    // the row may no longer match its record, so OK waits for the next search.
    BMOK->setEnabled(false);
}

// Selects the whole text when one of the three address boxes is entered; RelLink is left out. The
// event is passed on in any case.
bool HTMLlink::eventFilter(QObject *watched, QEvent *event)
{
    if (VBTools::EnteredControl(event) && (watched == hyplink || watched == Email || watched == intLink)) {
        // After the click that gave the focus has placed the cursor.
        QPointer<QLineEdit> box = static_cast<QLineEdit *>(watched);
        QTimer::singleShot(0, this, [box] {
            if (box)
                box->selectAll();
        });
    }
    return QDialog::eventFilter(watched, event);
}

// ---- OK and cancel ----

QString HTMLlink::PageFolder(qint32 kind)
{
    // The result ends with the first letter of the page's file name, to which buildTarget appends
    // the number. An empty string means that the kind has no pages.
    switch (kind) {
    case 211:
        return QStringLiteral("hygieneplan/s");
    case 213:
        return QStringLiteral("desinfektionsplan/s");
    case 214:
        return QStringLiteral("aushängeplan/s");
    case 220:
        return QStringLiteral("hautschutzplan/s");
    case 221:
        return QStringLiteral("merkblaetter/m");
    case 231:
        return QStringLiteral("pflegestandard/p");
    default:
        return QString();
    }
}

// Returns 0 for an acceptable target, otherwise the number of the message to show. A file name
// with a comma is refused too.
int HTMLlink::CheckTarget(const QString &target)
{
    // The markup ends its target at the last comma before the first "]".
    if (target.contains(QLatin1Char(']')) || target.contains(QLatin1Char(',')))
        return MsgTargetBreaksMarkup;
    static const QStringList scripts{QStringLiteral("javascript:"), QStringLiteral("vbscript:"),
                                     QStringLiteral("data:")};
    if (scripts.contains(schemeOf(target)))
        return MsgTargetScript;
    return 0;
}

bool HTMLlink::buildTarget(QString &target) const
{
    // The order of these tests matters: the first enabled source wins, whether or not it holds
    // text. The states set by sourceTyped, switchPlanLineSources and kindChanged must therefore
    // leave the filled source as the first one enabled.
    if (hyplink->isEnabled()) {
        const QString u = upper(hyplink);
        target = u.startsWith(QLatin1String("HTTP://")) || u.startsWith(QLatin1String("HTTPS://"))
                     ? hyplink->text()
                     : QStringLiteral("HTTP://") + hyplink->text();
    } else if (intLink->isEnabled()) {
        target = upper(intLink).startsWith(QLatin1String("FILE://")) ? intLink->text()
                                                                      : QStringLiteral("FILE://") + intLink->text();
    } else if (Email->isEnabled()) {
        target = upper(Email).startsWith(QLatin1String("MAILTO:")) ? Email->text()
                                                                   : QStringLiteral("mailto:") + Email->text();
    } else if (RelLink->isEnabled()) {
        target = RelLink->text();
    } else if (Station->isEnabled()) {
        const QString folder = PageFolder(chosenKind());
        target.clear();
        if (!folder.isEmpty()) {
            // Kind 211 with area 12 gives "../hygieneplan/s0012.htm", and with group 5
            // "../hygieneplan/s0012G005.htm". A kind without a folder leaves the target empty, yet
            // the method still returns true.
            target = QStringLiteral("../") + folder + digits(recordNumber(Station), "0000");
            const qint32 group = recordNumber(Gruppe);
            if (group != 0)
                target += QLatin1Char('G') + digits(group, "000");
            target += QStringLiteral(".htm");
        }
    } else if (PlanungssatzTab->isEnabled()) {
        target = QStringLiteral("Planungsatz:") + digits(recordNumber(PlanungssatzTab), "0000");
    } else {
        return false;
    }
    return true;
}

void HTMLlink::okClick()
{
    // Search mode has no target to deliver, and without an editor there is no place to put one.
    if (SearchCheck->Value() == 1 || !m_editor) {
        accept();
        return;
    }
    QString target;
    if (buildTarget(target)) {
        if (const int refused = CheckTarget(target)) {
            LanguageBas::ShowMsgVar(refused, refused == MsgTargetScript ? schemeOf(target) : target);
            // The form stays open with its entries, so that the user can correct the target.
            return;
        }
        if (m_editor)
            m_editor->Link->setText(target);
    }
    accept();
}

// Serves the cancel buttons of both modes, so cancelling a search empties Link as well.
void HTMLlink::cancelClick()
{
    if (m_editor)
        m_editor->Link->clear();
    reject();
}

// OK, cancel and the title bar's close button all end here. The flag makes the clean-up run once,
// and the position is saved before QDialog::done hides the form.
void HTMLlink::done(int result)
{
    if (!m_unloaded) {
        m_unloaded = true;
        VBTools::SaveFormPosition(this);
        SearchCheck->setValue(0);
        if (m_search)
            m_search->reset();
    }
    QDialog::done(result);
}

// ---- Search mode ----

int HTMLlink::searchPosition() const { return m_search ? m_search->position() : 0; }

namespace {
// Read afresh for each button click, so a changed text or check box applies from the next step on.
Edit::SearchOptions optionsOf(const HTMLlink &form)
{
    Edit::SearchOptions options;
    options.find = form.SuchTXT->text();
    options.replacement = form.ErsetzTXT->text();
    options.matchCase = form.GrossKleinChk->isChecked();
    options.wholeWord = form.WortChk->isChecked();
    return options;
}
}  // namespace

// Like the two handlers below, does nothing without an editor, because m_search works on the
// editor's text box.
void HTMLlink::findNext()
{
    if (m_search && m_editor)
        m_search->findNext(optionsOf(*this));
}

void HTMLlink::replace()
{
    if (m_search && m_editor)
        m_search->replace(optionsOf(*this));
}

void HTMLlink::replaceAll()
{
    if (m_search && m_editor)
        m_search->replaceAll(optionsOf(*this));
}
