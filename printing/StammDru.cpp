/*
 * Runs the print dialog, whose face depends on a mode number: plan print, plan data, catalogue
 * data or HTML export. The constructor saves the shared hand-over values, builds the controls,
 * switches the caller off and lets InitModus show what the mode needs. Choosing a topic fills the
 * layout list and may change the mode; choosing a layout enables the buttons; PrintClicked then
 * takes the print path that belongs to the mode. Closing leads through unload, which gives the
 * shared values and the caller back once.
 */
#include "printing/StammDru.h"

#include "data/DBTOOLSRegistry.h"
#include "data/SQLDefinition.h"
#include "data/DBTOOLSExec.h"
#include "framework/HandOver.h"
#include "framework/MeravoBAS.h"
#include "framework/PlanPrinter.h"
#include "framework/Targets.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/EntryControls.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/ListItemData.h"
#include "platform/ui/MessageService.h"
#include "platform/win/Paths.h"
#include "printing/HygienePrinting.h"
#include "printing/PRNTOOLS.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsIni.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QHelpEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QLocale>
#include <QVBoxLayout>

namespace {

// The dialog's selection lists could not be read when it opened.
constexpr int MsgListsNotRead = 9542;
// Holds umlauts, so it has to go through QString::fromUtf8 as the labels below do; a Latin-1
// conversion would garble it.
const char *const NoEntries = "Es existieren keine Einträge, die zu Ihren Einschränkungen passen.";
// The index is the template kind, 0 to 6, shared with KindLabels, FormularCMB, BMFormular,
// m_pdfLayouts and the numbers in the INI keys. Kind 3, for instance, is table 221 and the
// leaflets. Reordering one of them breaks the others and the stored settings.
const int PdfKindTables[7] = {211, 213, 231, 221, 218, 214, 233};
const char *const KindLabels[7] = {"Hygienepläne", "Desinfektionspläne", "Pflegestandards", "Merkblätter",
                                   "Hautschutzpläne", "Aushängepläne", "Aufbereitung"};

int twipsToPixels(int twips)
{
    // Fifteen twips make one pixel at 96 dots per inch, so a width of 14085 gives 939. The
    // division drops any remainder.
    return twips / 15;
}

// Sets the object name and returns the widget with its own type, so a control can be created and
// assigned in one expression. The names matter: option and listSelection find controls by them at
// run time.
template <typename T>
T *named(QWidget *parent, const char *name, T *widget)
{
    widget->setObjectName(QLatin1String(name));
    Q_UNUSED(parent);
    return widget;
}

// These names are looked up in framework::Targets to find the window that opened the dialog. Code
// 0 is handled before enableCaller gets here.
QString callerName(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("Planung");
    case 2:
        return QStringLiteral("PLANHand");
    case 3:
        return QStringLiteral("PlanungAW");
    default:
        return QStringLiteral("MainMenu");
    }
}

// The toolkit disables the windows a widget owns together with it, this
// dialog among them: of an editor that owns the dialog only its own controls
// go off, and exactly those come back on. The main window has its own way.
void enableCaller(QWidget *dialog, bool enable, QList<QPointer<QWidget>> &disabled)
{
    // The recorded controls come back first, whatever the caller code says by now. The guarded
    // pointers skip controls that were deleted while the dialog was open.
    if (enable) {
        for (const QPointer<QWidget> &w : std::as_const(disabled))
            if (w)
                w->setEnabled(true);
        disabled.clear();
    }
    const int caller = VBTools::GetGlobalValue(VBTools::GVDruckAufrufer).toLong();
    if (caller == 0) {
        util::ShellServices::instance().setMainWindowEnabled(enable);
        return;
    }
    QWidget *w = framework::Targets::instance().find(callerName(caller));
    if (!w)
        return;
    bool owns = false;
    // Walks up the dialog's parents; if the caller is among them, disabling it as a whole would
    // disable the dialog as well.
    for (QWidget *p = dialog->parentWidget(); p && !owns; p = p->parentWidget())
        owns = p == w;
    if (!owns) {
        w->setEnabled(enable);
        return;
    }
    if (enable)
        return;
    for (QObject *child : w->children()) {
        auto *control = qobject_cast<QWidget *>(child);
        // Child windows are left out, because the dialog itself can be one of them. Controls that
        // were already off are not recorded, so they stay off afterwards. Direct children are
        // enough, since Qt disables what lies inside them too.
        if (control && !control->isWindow() && control->isEnabled()) {
            control->setEnabled(false);
            disabled.append(control);
        }
    }
}

}  // namespace

// One row for each mode: caption, tag, topic positions and the window size in twips. A zero width
// lets InitModus choose the width. Modes 0 and 4 share their settings, as do 3 and 5. The first
// row doubles as ModeOf's answer for an unknown mode, so it should remain the plan print.
const QList<StammDru::ModeSpec> &StammDru::Modes()
{
    static const QList<ModeSpec> modes = {
        {0, "Pläne drucken ", "BEREICHDRUCK", {20, 30}, 8100, 0},
        {4, "Pläne drucken ", "BEREICHDRUCK", {20, 30}, 8100, 0},
        {2, "Planungsdaten drucken für Bereiche, Merkblätter und Pflegestandards ", "PLANDATENDRUCK", {21, 30}, 6800, 7845},
        {6, "Planungsdaten drucken für Hautschutz", "PLANDATENHAUT", {23, 30}, 5300, 7845},
        {-1, "Katalogdaten", "DRUCKKATALOG", {19, 30}, 6450, 7845},
        {3, "HTML-Ausgabe", "PLANDATENHTML", {22}, 11100, 0},
        {5, "HTML-Ausgabe", "PLANDATENHTML", {22}, 11100, 0},
    };
    return modes;
}

const StammDru::ModeSpec &StammDru::ModeOf(int mode)
{
    for (const ModeSpec &m : Modes())
        if (m.mode == mode)
            return m;
    return Modes().first();
}

StammDru::StammDru(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("StammDru"));
    const framework::HandOverValues &h = framework::HandOver();
    // These must be read before InitModus and TopicChosen write their own values into the same
    // shared places; unload puts them back.
    m_savedPlanungsArt = h.PlanungsArt;
    m_savedIstHygieneplan = h.IstHygieneplan;
    m_savedIstPflegeStandard = h.IstPflegeStandard;
    m_savedFormModus = VBTools::GetGlobalValue(VBTools::GVFormModus).toLong();
    m_mode = m_savedFormModus;
    PRNTOOLS::EnsurePrinting();
    buildControls();
    VBTools::WaitCursorOn();
    // The caller goes off as soon as the controls exist, and m_callerControls remembers what was
    // switched off inside it.
    enableCaller(this, false, m_callerControls);
    InitModus();
    DBTOOLS::SetAktTabNr(0);
    const QString folder11 = util::ShellServices::instance().folder(11);
    if (!folder11.isEmpty() && QFileInfo(win::nativePath(folder11)).isDir()) {
        VerzTXT->setText(win::withTrailingSeparator(folder11) + QStringLiteral("html-plan"));
    } else {
        VerzTXT->setText(QStringLiteral("c:\\html-plan"));
        VBTools::WriteIni(QStringLiteral("Default Directory"), QStringLiteral("HTML-PLAN"), QStringLiteral("C:\\"));
        util::ShellServices::instance().setFolder(11, QStringLiteral("C:\\"));
    }
    BMDrucken[0]->setText(LanguageBas::GetText(10));
    BMDrucken[1]->setText(LanguageBas::GetText(11));
    BMEnd->setText(LanguageBas::GetText(6));
    if (FormularList->count() > 0) {
        FormularList->setCurrentRow(0);
        LayoutChosen();
    }
    // InitPlanDruck selects its topic with signals blocked, so this call is what fills its layout
    // list. The HTML export shows no topics and is left out.
    if (m_mode != 3 && m_mode != 5 && StammList->currentItem())
        TopicChosen();
    // Comes after the mode has set its default size, which the remembered position may then
    // replace.
    VBTools::RestoreFormPosition(this, false);
    // Never narrower than the shown controls need.
    resize(size().expandedTo(minimumSizeHint()));
    VBTools::WaitCursorOff();
}

StammDru::~StammDru()
{
    // Covers a dialog destroyed without being closed. The child controls still exist at this
    // point, because Qt deletes them after this body has run, so their texts can be saved.
    unload();
}

void StammDru::showEvent(QShowEvent *event)
{
    // The HTML export starts at its least height: its lists scroll, and its
    // buttons stay on a screen of 768 lines.
    if ((m_mode == 3 || m_mode == 5) && !m_shownOnce)
        resize(width(), minimumSizeHint().height());
    m_shownOnce = true;
    QDialog::showEvent(event);
}

// Creates the controls for all modes at once and connects them; InitModus later shows those a mode
// needs. The defaults are set before the signals are connected, so setting them runs no handlers.
// The columns are, from the left, topics and layouts, selection lists, print options, HTML options
// and the contents grid.
void StammDru::buildControls()
{
    auto *main = new QGridLayout(this);
    auto label = [this](const char *name, const QString &text) { return named(this, name, new QLabel(text, this)); };
    auto check = [this](const char *name, const QString &text) { return named(this, name, new QCheckBox(text, this)); };
    auto radio = [this](const char *name, const QString &text) { return named(this, name, new QRadioButton(text, this)); };
    auto list = [this](const char *name, bool multi) {
        auto *l = named(this, name, new QListWidget(this));
        if (multi)
            l->setSelectionMode(QAbstractItemView::MultiSelection);
        return l;
    };

    // Left column: topics, layouts, preview.
    auto *left = new QVBoxLayout;
    StammListLab = label("StammListLab", QString());
    StammList = list("StammList", false);
    StammList->setSortingEnabled(true);
    StammList->setMinimumWidth(300);
    // Sorting mixes the layouts of several folders into one list, so an item's row says nothing
    // about its folder; TopicChosen stores the folder number in the item.
    FormularListLab = label("FormularListLab", LanguageBas::GetText(91));
    FormularList = list("FormularList", false);
    FormularList->setSortingEnabled(true);
    VorschauLab = label("VorschauLab", LanguageBas::GetText(180));
    Figur1 = named(this, "Figur1", new QFrame(this));
    Figur1->setFrameShape(QFrame::Box);
    Vorschau = label("Vorschau", QString());
    Vorschau->setParent(Figur1);
    Vorschau->setScaledContents(true);
    Vorschau->setFixedSize(105, 148);
    (new QVBoxLayout(Figur1))->addWidget(Vorschau, 0, Qt::AlignCenter);
    // The frame keeps its size while no sketch shows in it.
    Figur1->setMinimumHeight(Figur1->sizeHint().height());
    FormularLab = label("FormularLab", LanguageBas::GetText(90));
    FormularLab->setWordWrap(true);
    for (QWidget *w : std::initializer_list<QWidget *>{StammListLab, StammList, FormularListLab, FormularList, FormularLab, VorschauLab, Figur1})
        left->addWidget(w);
    main->addLayout(left, 0, 0);

    // Middle: area and group lists, HTML lists.
    auto *middle = new QVBoxLayout;
    // Builds a multi-selection list with a caption and a count. The count starts as Alle because
    // an empty selection stands for every entry. The filter goes on the viewport, since that is
    // where the list's tooltip events arrive.
    auto listWithCount = [&](QLabel *&lab, const char *labName, const QString &caption, QListWidget *&l,
                             const char *listName, QLabel *&count, const char *countName) {
        lab = label(labName, caption);
        l = list(listName, true);
        count = label(countName, QStringLiteral("Alle"));
        auto *row = new QHBoxLayout;
        row->addWidget(lab);
        row->addStretch();
        row->addWidget(count);
        middle->addLayout(row);
        middle->addWidget(l);
        QListWidget *theList = l;
        QLabel *theCount = count;
        l->viewport()->installEventFilter(this);
        connect(l, &QListWidget::itemSelectionChanged, this, [this, theList, theCount] { setCount(theList, theCount); });
        // A plain double click clears the selection, which means all entries again; with Ctrl held
        // it selects each entry explicitly.
        connect(l, &QListWidget::itemDoubleClicked, this, [theList] {
            if (ui::KeyState::instance().isDown(Qt::Key_Control))
                theList->selectAll();
            else
                theList->clearSelection();
        });
    };
    listWithCount(BereicheLab, "BereicheLab", QStringLiteral("Ber./Merkb./Pfl.Std./Aufb."), BereichList, "BereichList", AnzahlBereiche, "AnzahlBereiche");
    listWithCount(ObjektgruppenLab, "ObjektgruppenLab", QStringLiteral("Objektgruppen"), Gruplist, "Gruplist", AnzahlGruppen, "AnzahlGruppen");
    listWithCount(HTMLANWLab, "HTMLANWLab", QStringLiteral("Merkblätter"), HTMLAnwTab, "HTMLAnwTab", HTMLAnzAnw, "HTMLAnzAnw");
    listWithCount(PflegeStdLab, "PflegeStdLab", QStringLiteral("Pflegestandards"), PflegestdLst, "PflegestdLst", AnzahlPflStd, "AnzahlPflStd");
    listWithCount(AufbereitungLab, "AufbereitungLab", QStringLiteral("Aufbereitung"), AufbereitungLst, "AufbereitungLst", AnzahlAufbereitung, "AnzahlAufbereitung");
    main->addLayout(middle, 0, 1);

    // Right: range, sort, kinds, texts, page breaks, HTML templates.
    auto *right = new QVBoxLayout;
    BereichFrame = named(this, "BereichFrame", new QGroupBox(LanguageBas::GetText(140), this));
    DruckbereichLab = label("DruckbereichLab", QStringLiteral("Druckbereich"));
    DruckbereichLab->hide();
    auto *bf = new QGridLayout(BereichFrame);
    All = radio("All", LanguageBas::GetText(63));
    Bezeich = radio("Bezeich", LanguageBas::GetText(51));
    All->setChecked(true);
    VonLab = label("VonLab", LanguageBas::GetText(61));
    BisLab.append(label("BisLab(0)", LanguageBas::GetText(62)));
    Von = named(this, "Von", new QLineEdit(this));
    Bis = named(this, "Bis", new QLineEdit(this));
    for (QLineEdit *e : {Von, Bis}) {
        // Leaving a box runs RangeBoxLeft, which turns the text to upper case and puts the two
        // ends in order. The event filter selects the content when the box is entered.
        e->setMaxLength(30);
        QFont f = e->font();
        f.setBold(true);
        e->setFont(f);
        e->installEventFilter(this);
        connect(e, &QLineEdit::editingFinished, this, [this, e] { RangeBoxLeft(e); });
    }
    InDatei = check("InDatei", QStringLiteral("Ausgabe in Datei umleiten (Exportieren)"));
    bf->addWidget(All, 0, 0, 1, 2);
    bf->addWidget(Bezeich, 1, 0, 1, 2);
    bf->addWidget(VonLab, 2, 0);
    bf->addWidget(Von, 2, 1);
    bf->addWidget(BisLab[0], 3, 0);
    bf->addWidget(Bis, 3, 1);
    bf->addWidget(InDatei, 4, 0, 1, 2);
    right->addWidget(BereichFrame);
    SortOrderLab = label("SortOrderLab", QStringLiteral("Sortierung"));
    SortOrderList = named(this, "SortOrderList", new QComboBox(this));
    right->addWidget(SortOrderLab);
    right->addWidget(SortOrderList);

    // The controls are created with the dialog as parent, and adding them to a group box's layout
    // moves them into that box. Radio buttons exclude each other within one parent, so the range,
    // text and page break choices stay independent of one another.
    PLANFr = named(this, "PLANFr", new QGroupBox(QStringLiteral("Planart"), this));
    auto *pf = new QVBoxLayout(PLANFr);
    HYGchk = check("HYGchk", QStringLiteral("&Hygieneplan"));
    HYGchk->setChecked(true);
    PROchk = check("PROchk", QStringLiteral("&Protokolliste"));
    AUSchk = check("AUSchk", QStringLiteral("&Aushängeschild"));
    DESchk = check("DESchk", QStringLiteral("&Desinfektionsplan"));
    Ablaufplanung = check("Ablaufplanung", QStringLiteral("Merkblätter"));
    Pflegestandard = check("Pflegestandard", QStringLiteral("Pflegestandard"));
    AufbereitungChk = check("AufbereitungChk", QStringLiteral("Aufbereitung"));
    for (QWidget *w : std::initializer_list<QWidget *>{HYGchk, PROchk, AUSchk, DESchk, Ablaufplanung, Pflegestandard, AufbereitungChk})
        pf->addWidget(w);
    right->addWidget(PLANFr);

    TextFr = named(this, "TextFr", new QGroupBox(QStringLiteral("Textbausteine"), this));
    auto *tf = new QVBoxLayout(TextFr);
    AllesText = radio("AllesText", QStringLiteral("Alle"));
    AllesText->setChecked(true);
    nurText = radio("nurText", QStringLiteral("nur Text"));
    Referenz = radio("Referenz", QStringLiteral("Referenz"));
    Entfernen = radio("Entfernen", QStringLiteral("&Entfernen"));
    Fontzoom = check("Fontzoom", QStringLiteral("formatierte Schrift (RTF) vergrössern "));
    for (QWidget *w : std::initializer_list<QWidget *>{AllesText, nurText, Referenz, Entfernen, Fontzoom})
        tf->addWidget(w);
    right->addWidget(TextFr);

    SeitenWFR = named(this, "SeitenWFR", new QGroupBox(this));
    auto *sw = new QGridLayout(SeitenWFR);
    SeitenWLab = label("SeitenWLab", QStringLiteral("Seitenwechsel"));
    NoSW = radio("NoSW", QStringLiteral("&kein Seitenwechsel"));
    StationSW = radio("StationSW", QStringLiteral("&bei Stationswechsel"));
    GruppenSW = radio("GruppenSW", QStringLiteral("bei &Gruppenwechsel"));
    StationSW->setChecked(true);
    StationNewSZ = check("StationNewSZ", QStringLiteral("&neue Seitenzahl"));
    GruppeNewSZ = check("GruppeNewSZ", QStringLiteral("&neue Seitenzahl"));
    StationNewDatei = check("StationNewDatei", QStringLiteral("eigene HTML Datei pro Station"));
    GruppeNewDatei = check("GruppeNewDatei", QStringLiteral("eigene HTML Datei pro Gruppe"));
    StationNewDatei->setChecked(true);
    GruppeNewDatei->setChecked(true);
    SeiteFPLab = label("SeiteFPLab", QStringLiteral("Seite beginnt mit Nummer:"));
    SeiteFP = named(this, "SeiteFP", new ui::IntegerEntry(this));
    SeiteFP->setText(QStringLiteral("1"));
    sw->addWidget(SeitenWLab, 0, 0, 1, 2);
    sw->addWidget(NoSW, 1, 0, 1, 2);
    sw->addWidget(StationSW, 2, 0);
    sw->addWidget(StationNewSZ, 2, 1);
    sw->addWidget(StationNewDatei, 2, 2);
    sw->addWidget(GruppenSW, 3, 0);
    sw->addWidget(GruppeNewSZ, 3, 1);
    sw->addWidget(GruppeNewDatei, 3, 2);
    sw->addWidget(SeiteFPLab, 4, 0);
    sw->addWidget(SeiteFP, 4, 1);
    right->addWidget(SeitenWFR);
    ExportPDF = check("ExportPDF", QStringLiteral("Als PDF Dokument drucken"));
    NoZTCHK = check("NoZTCHK", QStringLiteral("PDF/RTF Dateien pro Stationen trennen"));
    NoZTCHK->setEnabled(false);
    MakeContentDirChk = check("MakeContentDirChk", QStringLiteral("Inhaltsverzeichnis erstellen"));
    MakeContentDirChk->setToolTip(QStringLiteral("Erstellt vor Planbeginn ein Inhaltsverzeichnis (Hinweis: Druckvrolage muss entsprechend angepasst sein)"));
    GrpHygOnlyChk = check("GrpHygOnlyChk", QStringLiteral("Gruppenwechsel nur bei Hygieneplänen"));
    for (QWidget *w : std::initializer_list<QWidget *>{ExportPDF, NoZTCHK, MakeContentDirChk, GrpHygOnlyChk})
        right->addWidget(w);

    FormularFrm = named(this, "FormularFrm", new QGroupBox(QStringLiteral("HTML Vorlagen"), this));
    auto *ff = new QGridLayout(FormularFrm);
    for (int i = 0; i < 7; ++i) {
        auto *cmb = new QComboBox(this);
        cmb->setObjectName(QStringLiteral("FormularCMB(%1)").arg(i));
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("BMFormular(%1)").arg(i));
        b->setText(QStringLiteral("PDF"));
        // The loop index is captured by value, so each button keeps its own template kind.
        connect(b, &QToolButton::clicked, this, [this, i] { choosePdfLayout(i); });
        // Choosing a template makes the export possible at once.
        connect(cmb, &QComboBox::currentIndexChanged, this, [this] {
            if (m_mode == 3 || m_mode == 5)
                EnablePrintControls();
        });
        ff->addWidget(new QLabel(QString::fromUtf8(KindLabels[i]), this), i, 0);
        ff->addWidget(cmb, i, 1);
        ff->addWidget(b, i, 2);
        FormularCMB.append(cmb);
        BMFormular.append(b);
    }
    right->addWidget(FormularFrm);
    // The HTML options and folders stand in a column of their own: below
    // the templates they would push the buttons off a screen of 768 lines.
    auto *options = new QVBoxLayout;
    OptionFrame = named(this, "OptionFrame", new QGroupBox(QStringLiteral("Optionen"), this));
    auto *of = new QVBoxLayout(OptionFrame);
    LinkChk = check("LinkChk", QStringLiteral("HyperLinks einfügen"));
    RTFchk = check("RTFchk", QStringLiteral("formatieren Text verwenden"));
    PDFChk = check("PDFChk", QStringLiteral("Druckversion (PDF) im HTML Plan einbinden"));
    LongName = check("LongName", QStringLiteral("Lange Dateinamen verwenden"));
    ClkNurText = check("ClkNurText", QStringLiteral("nur Textreferenzen auflösen (Rest entfernen)"));
    AnwOnlyGenChk = check("AnwOnlyGenChk", QStringLiteral("Merkblätter nicht in Menü aufnehmen"));
    DELVChk = check("DELVChk", QStringLiteral("Inhalt des HTML Ordners löschen"));
    PlanAnzeigecHK = check("PlanAnzeigecHK", QStringLiteral("erzeugte Pläne anzeigen"));
    FontZoomHTML = check("FontZoomHTML", QStringLiteral("Feste Grösse für form. Schrift (RTF)"));
    FontZoomSize = named(this, "FontZoomSize", new ui::IntegerEntry(this));
    for (QCheckBox *c : {LinkChk, RTFchk, DELVChk, PlanAnzeigecHK})
        c->setChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{LinkChk, RTFchk, PDFChk, LongName, ClkNurText, AnwOnlyGenChk, DELVChk, PlanAnzeigecHK, FontZoomHTML, FontZoomSize})
        of->addWidget(w);
    options->addWidget(OptionFrame);
    auto *pathRow = new QGridLayout;
    StartseiteLab = label("StartseiteLab", QStringLiteral("HTML Startseite"));
    Startseite = named(this, "Startseite", new QLineEdit(this));
    BMStartseite = named(this, "BMStartseite", new QPushButton(QStringLiteral("..."), this));
    verzLabel = label("verzLabel", QStringLiteral("Verzeichnis"));
    VerzTXT = named(this, "VerzTXT", new QLineEdit(this));
    VerzTXT->setReadOnly(true);
    VerzCMD = named(this, "VerzCMD", new QPushButton(QStringLiteral("..."), this));
    pathRow->addWidget(StartseiteLab, 0, 0);
    pathRow->addWidget(Startseite, 0, 1);
    pathRow->addWidget(BMStartseite, 0, 2);
    pathRow->addWidget(verzLabel, 1, 0);
    pathRow->addWidget(VerzTXT, 1, 1);
    pathRow->addWidget(VerzCMD, 1, 2);
    options->addLayout(pathRow);
    options->addStretch();
    right->addStretch();
    main->addLayout(right, 0, 2);
    main->addLayout(options, 0, 3);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (int i = 0; i < 2; ++i) {
        auto *b = new QPushButton(this);
        b->setObjectName(QStringLiteral("BMDrucken(%1)").arg(i));
        connect(b, &QPushButton::clicked, this, [this, i] { PrintClicked(i); });
        BMDrucken.append(b);
        buttons->addWidget(b);
    }
    // Enter triggers the preview button, not the print button.
    BMDrucken[1]->setDefault(true);
    BMEnd = named(this, "BMEnd", new QPushButton(this));
    connect(BMEnd, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(BMEnd);
    main->addLayout(buttons, 1, 0, 1, 4);
    // The contents grid stays hidden until InitModus shows it for a developer. Its column takes
    // the spare width.
    InhaltTab = named(this, "InhaltTab", new grid::SpreadGrid(this));
    InhaltTab->hide();
    main->addWidget(InhaltTab, 0, 4);
    main->setColumnStretch(4, 1);
    textrtf = named(this, "textrtf", new richtext::RichTextBox(this));
    textrtf->hide();

    StammList->viewport()->installEventFilter(this);
    FormularList->viewport()->installEventFilter(this);
    // Filling or clearing these lists can move the current row and so run these handlers; the code
    // that refills them blocks signals around it where that is not wanted.
    connect(StammList, &QListWidget::currentRowChanged, this, [this] { TopicChosen(); });
    connect(FormularList, &QListWidget::currentRowChanged, this, [this] { LayoutChosen(); });
    // The range button carries the name of the sort column, since Von and Bis apply to it. The two
    // combined orders show just their second part: Typ und Code gives Kennung.
    connect(SortOrderList, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        Bezeich->setText(t == QLatin1String("Typ und Bezeichnung") ? QStringLiteral("Bezeichnung")
                         : t == QLatin1String("Typ und Code")      ? QStringLiteral("Kennung")
                                                                   : t);
    });
    // Choosing everything empties the range. Only switching on does this, so the change to Bezeich
    // in RangeBoxLeft keeps what was typed.
    connect(All, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            Von->clear();
            Bis->clear();
        }
    });
    // Exporting to a file needs no layout, so the layout list and the preview go off and the first
    // button becomes Export, even if nothing was selected in the list. Switching back ends in
    // LayoutChosen, which disables the buttons again when no layout is selected.
    connect(InDatei, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            for (QWidget *w : std::initializer_list<QWidget *>{Von, Bis, BMDrucken[0], SortOrderList, Bezeich, All, VonLab, BisLab[0]})
                w->setEnabled(true);
            FormularList->setEnabled(false);
            BMDrucken[1]->setEnabled(false);
            Figur1->hide();
            // No layout is needed: neither its description nor its preview's title.
            FormularLab->hide();
            VorschauLab->hide();
            BMDrucken[0]->setText(QStringLiteral("Export"));
        } else {
            BMDrucken[0]->setText(LanguageBas::GetText(10));
            BMDrucken[1]->setText(LanguageBas::GetText(11));
            BMEnd->setText(LanguageBas::GetText(6));
            FormularList->setEnabled(true);
            BMDrucken[1]->setEnabled(true);
            // The layout sketch comes back with the layouts.
            FormularLab->show();
            VorschauLab->show();
            Figur1->show();
            LayoutChosen();
        }
    });
    // Splitting by station applies to PDF output here, so it is cleared along with it. The HTML
    // export enables the same box under another caption.
    connect(ExportPDF, &QCheckBox::toggled, this, [this](bool on) {
        NoZTCHK->setEnabled(on);
        if (!on)
            NoZTCHK->setChecked(false);
    });
    connect(NoSW, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            for (QCheckBox *c : {StationNewSZ, GruppeNewSZ, StationNewDatei, GruppeNewDatei})
                c->setEnabled(false);
    });
    // In a normal print both new page number boxes stay available. In the HTML export the group's
    // boxes go off, as they belong to the other kind of break; the handler for GruppenSW does the
    // reverse.
    connect(StationSW, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        for (QCheckBox *c : {StationNewSZ, StationNewDatei, GruppeNewSZ})
            c->setEnabled(true);
        if (m_mode == 3 || m_mode == 5) {
            GruppeNewDatei->setEnabled(false);
            GruppeNewSZ->setEnabled(false);
        }
    });
    connect(GruppenSW, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        for (QCheckBox *c : {GruppeNewSZ, GruppeNewDatei, StationNewSZ})
            c->setEnabled(true);
        if (m_mode == 3 || m_mode == 5) {
            StationNewSZ->setEnabled(false);
            StationNewDatei->setEnabled(false);
        }
    });
    // Keeps two boxes opposite: checking one clears the other, and clearing one checks the other.
    // The test before setChecked ends the exchange, because the second handler finds the pair
    // already opposite. The pairs start out opposite, as the file boxes are checked above and the
    // number boxes are not.
    auto complementary = [this](QCheckBox *a, QCheckBox *b) {
        connect(a, &QCheckBox::toggled, this, [b](bool on) {
            if (b->isChecked() == on)
                b->setChecked(!on);
        });
        connect(b, &QCheckBox::toggled, this, [a](bool on) {
            if (a->isChecked() == on)
                a->setChecked(!on);
        });
    };
    complementary(StationNewSZ, StationNewDatei);
    complementary(GruppeNewSZ, GruppeNewDatei);
    connect(VerzCMD, &QPushButton::clicked, this, [this] { chooseFolder(); });
    connect(BMStartseite, &QPushButton::clicked, this, [this] { chooseStartPage(); });
}

void StammDru::showFor(const QList<QWidget *> &widgets, bool visible)
{
    for (QWidget *w : widgets)
        w->setVisible(visible);
}

void StammDru::InitModus()
{
    const ModeSpec &spec = ModeOf(m_mode);
    setWindowTitle(QString::fromUtf8(spec.caption));
    setProperty("Tag", QString::fromLatin1(spec.tag));
    const bool developer = util::ShellServices::instance().developerMode();
    // The developer's contents grid widens the window, no more than a 1366 wide screen holds.
    const int width = spec.widthTwips ? spec.widthTwips : (developer ? 20400 : 14085);
    resize(twipsToPixels(width), twipsToPixels(spec.heightTwips));
    // Every mode starts from nothing shown but the buttons.
    showFor({StammListLab, StammList, FormularListLab, FormularList, VorschauLab, Figur1, FormularLab, BereicheLab,
             BereichList, AnzahlBereiche, ObjektgruppenLab, Gruplist, AnzahlGruppen, HTMLANWLab, HTMLAnwTab, HTMLAnzAnw,
             PflegeStdLab, PflegestdLst, AnzahlPflStd, AufbereitungLab, AufbereitungLst, AnzahlAufbereitung, BereichFrame,
             InDatei, SortOrderLab, SortOrderList, PLANFr, TextFr, Fontzoom, SeitenWFR, StationNewDatei, GruppeNewDatei,
             SeiteFPLab, SeiteFP, ExportPDF, NoZTCHK, MakeContentDirChk, GrpHygOnlyChk, FormularFrm, OptionFrame,
             StartseiteLab, Startseite, BMStartseite, verzLabel, VerzTXT, VerzCMD},
            false);
    // The developer's extra width holds the contents grid.
    InhaltTab->setVisible(developer && !spec.widthTwips);
    // The table number is stored in the item because the list sorts itself, so the row does not
    // identify the topic.
    auto add = [this](const QString &caption, qint16 nr) {
        auto *it = new QListWidgetItem(caption.trimmed());
        ui::setItemData(it, nr);
        StammList->addItem(it);
    };
    // Signals are blocked so that filling the list does not run TopicChosen for a topic nobody
    // picked.
    StammList->blockSignals(true);
    StammList->clear();
    // A mode with two positions passes one flag string for each, such as 20 and 30 for the plan
    // print. A mode with a single position passes the same one twice.
    if (spec.topicPositions.size() >= 2)
        DBTOOLS::FillTabList(add, DBTOOLS::MakeFlagString({spec.topicPositions[0]}),
                             DBTOOLS::MakeFlagString({spec.topicPositions[1]}));
    else
        DBTOOLS::FillTabList(add, DBTOOLS::MakeFlagString({spec.topicPositions[0]}),
                             DBTOOLS::MakeFlagString({spec.topicPositions[0]}));
    StammList->blockSignals(false);
    // Has to be set before the mode's own set-up, since InitBereichTab chooses the area type by
    // it.
    framework::HandOver().PlanungsArt = 1;
    switch (m_mode) {
    case 0:
    case 4:
        InitPlanDruck();
        break;
    case 2:
        InitPlanDatenDruck();
        break;
    case 6:
        InitPlanDatenHaut();
        break;
    case -1:
        InitKatalogDruck();
        break;
    default:
        InitHTMLAusgabe();
        break;
    }
}

void StammDru::InitPlanDruck()
{
    StammListLab->setText(QStringLiteral("Thema und Formular"));
    showFor({StammListLab, StammList, FormularListLab, FormularList, Figur1, FormularLab, BereicheLab, BereichList,
             AnzahlBereiche, ObjektgruppenLab, Gruplist, AnzahlGruppen, TextFr, Fontzoom, SeitenWFR, SeiteFPLab, SeiteFP,
             ExportPDF, NoZTCHK},
            true);
    InitBereichTab();
    InitGruppenTab();
    // The caller's preselection is a row in the sorted topic list. Outside the list it falls back
    // to row 0, and to no row when the list is empty. The constructor calls TopicChosen
    // afterwards.
    const int index = framework::HandOver().DruckVorauswahl;
    StammList->blockSignals(true);
    StammList->setCurrentRow(index >= 0 && index < StammList->count() ? index : (StammList->count() ? 0 : -1));
    StammList->blockSignals(false);
}

void StammDru::InitPlanDatenDruck()
{
    StammListLab->setText(LanguageBas::GetText(179));
    showFor({FormularListLab, FormularList, VorschauLab, Figur1, FormularLab, BereichFrame, SortOrderLab, SortOrderList,
             PLANFr, TextFr},
            true);
    // With signals on, selecting the first row runs TopicChosen right away and fills the layouts.
    if (StammList->count())
        StammList->setCurrentRow(0);
}

void StammDru::InitPlanDatenHaut()
{
    StammListLab->setText(LanguageBas::GetText(179));
    showFor({FormularListLab, FormularList, VorschauLab, Figur1, FormularLab, BereichFrame, TextFr, Fontzoom}, true);
    if (StammList->count())
        StammList->setCurrentRow(0);
}

void StammDru::InitKatalogDruck()
{
    StammListLab->setText(LanguageBas::GetText(179));
    // The export box comes and goes with the topic; its room stays, so the
    // window keeps its width.
    QSizePolicy policy = InDatei->sizePolicy();
    // Without this the layout would close the gap whenever the box is hidden.
    policy.setRetainSizeWhenHidden(true);
    InDatei->setSizePolicy(policy);
    showFor({StammListLab, StammList, FormularListLab, FormularList, VorschauLab, Figur1, FormularLab, BereichFrame,
             SortOrderLab, SortOrderList},
            true);
    if (StammList->count())
        StammList->setCurrentRow(0);
}

void StammDru::InitHTMLAusgabe()
{
    BereicheLab->setText(QStringLiteral("Bereiche"));
    showFor({BereicheLab, BereichList, AnzahlBereiche, ObjektgruppenLab, Gruplist, AnzahlGruppen, HTMLANWLab, HTMLAnwTab,
             HTMLAnzAnw, PflegeStdLab, PflegestdLst, AnzahlPflStd, AufbereitungLab, AufbereitungLst, AnzahlAufbereitung,
             SeitenWFR, StationNewDatei, GruppeNewDatei, NoZTCHK, MakeContentDirChk, GrpHygOnlyChk, FormularFrm,
             OptionFrame, StartseiteLab, Startseite, BMStartseite, verzLabel, VerzTXT, VerzCMD},
            true);
    // The HTML export uses controls of the plan print under other captions: the PDF split box now
    // means ignoring line types, and the new page number boxes mean a new table. Code that reads
    // these options has to know the mode.
    NoZTCHK->setText(QStringLiteral("Zeilentypen ignorieren"));
    NoZTCHK->setEnabled(true);
    StationNewSZ->setText(QStringLiteral("Neue &Tabelle"));
    GruppeNewSZ->setText(QStringLiteral("Neue &Tabelle"));
    // The export has no preview, so the two remaining buttons share its room, 223 pixels each:
    // 6700 twips are 446 pixels, halved.
    BMDrucken[1]->hide();
    BMDrucken[0]->setMinimumWidth(twipsToPixels(6700) / 2);
    BMEnd->setMinimumWidth(twipsToPixels(6700) / 2);
    const QString folder = win::nativePath(util::ShellServices::instance().folder(10));
    for (int i = 0; i < 7; ++i) {
        // A change of index enables the print controls, so signals stay off until LoadHTMLVorlagen
        // has decided whether a template is really chosen.
        FormularCMB[i]->blockSignals(true);
        FormularCMB[i]->clear();
        // Kind 4, the skin protection plans, has template files with an ending of its own.
        const QString pattern = i == 4 ? QStringLiteral("*.mh4") : QStringLiteral("*.mv4");
        QList<VBTools::FileFindRecord> found;
        if (!folder.isEmpty())
            VBTools::FindFiles(folder, 0, pattern, found);
        for (const auto &f : found)
            FormularCMB[i]->addItem(f.Name.toUpper());
        FormularCMB[i]->setCurrentIndex(-1);
        FormularCMB[i]->blockSignals(false);
        m_pdfLayouts[i] = VBTools::ReadIni(QStringLiteral("HTML"), QStringLiteral("PDFFORMULAR%1").arg(i), QString()).toString();
        showPdfLayout(i);
    }
    StationSW->setChecked(true);
    InitBereichTab();
    InitHTMLAnwTab();
    InitGruppenTab();
    InitPflStdTab();
    InitAufbereitungTab();
    // Comes last, because it looks the stored names up in the boxes filled above.
    LoadHTMLVorlagen();
}

// Fills a list with the names from a table and keeps each RECID in its item, where the selection
// functions read it. The table's own prefix completes the two column names, while where and order
// must carry theirs already. A failed read empties and disables the list.
void StammDru::fillList(QListWidget *list, QLabel *count, const QString &where, const QString &order, qint16 table)
{
    list->clear();
    const QString prefix = DBTOOLS::GetTabPrefix(table);
    SQLDefinition sql;
    sql.SQLSelect(prefix + QStringLiteral("RECID, ") + prefix + QStringLiteral("BEZEICH"));
    sql.SQLFrom(table);
    if (!where.isEmpty())
        sql.SQLWhere(where);
    sql.SQLOrder(order);
    DBTOOLS::RecordsetPtr rs;
    bool read = DBTOOLS::OpenRS(rs, sql.SQL(), db::dbOpenSnapshot, 0, true) && rs;
    while (read && !rs->eof()) {
        auto *it = new QListWidgetItem(rs->value(1).toString());
        ui::setItemData(it, rs->value(0).toLong());
        list->addItem(it);
        rs->moveNext();
    }
    // A walk that breaks off ends the loop just as the last row does, so the failure has to be
    // asked for. A partly filled list counts as not read.
    if (read && rs->walkFailed())
        read = false;
    if (!read) {
        // An empty selection means every entry: a list that could not be
        // read must not pass for one with nothing in it. Told once.
        if (!m_listsRefused)
            DBTOOLS::ShowDBErrors();
        // PrintClicked tests this flag and refuses to print, and the error is shown for the first
        // failed list alone.
        m_listsRefused = true;
        list->clear();
        list->setEnabled(false);
        if (count)
            count->clear();
        return;
    }
    if (count)
        count->setText(QStringLiteral("Alle"));
}

// Lists the printable areas. The plan and HTML modes also narrow them to the type that goes with
// PlanungsArt, so a change of topic has to refill the list; the other modes show all types.
void StammDru::InitBereichTab()
{
    QString where = QStringLiteral("BA_NOPRINT = 0");
    if (m_mode == 0 || m_mode == 3 || m_mode == 4 || m_mode == 5) {
        static const int types[5] = {1, 1, 0, 2, 3};
        // PlanungsArt is held between 1 and 4 before it indexes the table, so entry 0 is not
        // reached. Topic 221 sets 2 and gets BA_TYP 0, 231 sets 3 and gets 2, and 233 sets 4 and
        // gets 3.
        const int art = qBound(1, framework::HandOver().PlanungsArt, 4);
        where += QStringLiteral(" AND BA_TYP = %1").arg(types[art]);
    }
    fillList(BereichList, AnzahlBereiche, where, QStringLiteral("BA_BEZEICH"));
}

void StammDru::InitGruppenTab()
{
    // The groups keep the order given by GRP_POSITION instead of being sorted by name.
    fillList(Gruplist, AnzahlGruppen, QStringLiteral("GRP_GRUPPE = 201"), QStringLiteral("GRP_POSITION"), 10);
}

void StammDru::InitHTMLAnwTab()
{
    fillList(HTMLAnwTab, HTMLAnzAnw, QStringLiteral("BA_TYP = 0"), QStringLiteral("BA_BEZEICH"));
    HTMLAnwTab->show();
}

void StammDru::InitPflStdTab()
{
    fillList(PflegestdLst, AnzahlPflStd, QStringLiteral("BA_TYP = 2"), QStringLiteral("BA_BEZEICH"));
}

void StammDru::InitAufbereitungTab()
{
    fillList(AufbereitungLst, AnzahlAufbereitung, QStringLiteral("BA_TYP = 3"), QStringLiteral("BA_BEZEICH"));
}

// An empty selection reads Alle, in step with listSelection, which then returns every entry.
// Otherwise the number is written the way the default locale writes it.
void StammDru::setCount(QListWidget *list, QLabel *label)
{
    const int n = list->selectedItems().size();
    label->setText(n == 0 ? QStringLiteral("Alle") : QLocale().toString(n));
}

void StammDru::EnablePrintControls()
{
    for (QWidget *w : std::initializer_list<QWidget *>{SortOrderList, Bezeich, All, VonLab, BisLab[0], Von, Bis, BMDrucken[0], BMDrucken[1]})
        w->setEnabled(true);
    // The second button is the preview, which the HTML export does not have.
    if (m_mode == 3 || m_mode == 5)
        BMDrucken[1]->setEnabled(false);
}

// The sort list is not touched here; TopicChosen disables it itself.
void StammDru::DisablePrintControls()
{
    for (QWidget *w : std::initializer_list<QWidget *>{VonLab, BisLab[0], All, Bezeich, Von, Bis, BMDrucken[0], BMDrucken[1]})
        w->setEnabled(false);
}

void StammDru::LoadHTMLVorlagen()
{
    bool any = false;
    for (int i = 0; i < 7; ++i) {
        const QString stored = VBTools::ReadIni(QStringLiteral("HTML"), QStringLiteral("FORMULAR%1").arg(i), QString()).toString();
        // The names in the boxes are upper case, and MatchFixedString ignores case, so a stored
        // name in any spelling is found. If the file is gone the result is -1 and nothing is
        // selected.
        const int at = stored.isEmpty() ? -1 : FormularCMB[i]->findText(stored, Qt::MatchFixedString);
        FormularCMB[i]->blockSignals(true);
        FormularCMB[i]->setCurrentIndex(at);
        FormularCMB[i]->blockSignals(false);
        any |= at >= 0;
    }
    // One template found is enough to allow the export.
    if (any)
        EnablePrintControls();
    else
        DisablePrintControls();
    Startseite->setText(VBTools::ReadIni(QStringLiteral("HTML"), QStringLiteral("STARTSEITE"), QString()).toString());
}

// Makes the dialog follow the selected topic: plan kind, areas, mode, layouts and sort columns. It
// ends with no layout chosen and the print controls off, so the user has to pick one before
// printing. Without a current topic it sets m_topic to 0, leaves the layouts empty and returns
// early.
void StammDru::TopicChosen()
{
    FormularList->blockSignals(true);
    // Clearing with signals on would call LayoutChosen in the middle of the change.
    FormularList->clear();
    FormularList->blockSignals(false);
    QListWidgetItem *current = StammList->currentItem();
    m_topic = current ? qint16(ui::itemData(current)) : 0;
    InDatei->setVisible(m_topic == 202 && m_mode == -1);
    // Clearing the box also runs its handler, which brings the layout list and the normal button
    // captions back.
    if (m_topic != 202)
        InDatei->setChecked(false);
    framework::HandOverValues &h = framework::HandOver();
    const bool groups = m_topic >= 211 && m_topic <= 215;
    if (groups) {
        h.PlanungsArt = 1;
        // StationSW is usually checked already, and setting it again would emit nothing. The
        // detour over GruppenSW forces a real change, so the StationSW handler runs and sets the
        // boxes that depend on it.
        GruppenSW->setChecked(true);
        StationSW->setChecked(true);
        h.IstHygieneplan = true;
        h.IstPflegeStandard = false;
    } else if (m_topic == 221 || m_topic == 231 || m_topic == 233) {
        // 221 gives plan kind 2, 231 gives 3 and 233 gives 4. Topic 233 leaves the two flags as
        // they are.
        h.PlanungsArt = m_topic == 221 ? 2 : m_topic == 231 ? 3 : 4;
        if (m_topic != 233) {
            h.IstPflegeStandard = m_topic == 231;
            h.IstHygieneplan = false;
        }
        StationSW->setChecked(true);
    }
    if (groups || m_topic == 221 || m_topic == 231 || m_topic == 233) {
        // Has to follow the change of StationSW, whose handler enables GruppeNewSZ; for topics
        // without groups it is switched off again here.
        for (QWidget *w : std::initializer_list<QWidget *>{GruppeNewSZ, GruppeNewDatei, GruppenSW, ObjektgruppenLab, Gruplist})
            w->setEnabled(groups);
        // Reads the plan kind set just above, so it cannot come earlier.
        InitBereichTab();
    }
    MakeContentDirChk->setVisible(m_topic == 211 && (m_mode == 0 || m_mode == 4));
    // The topic decides the mode from here on, and with it the path PrintClicked takes: 218 leads
    // to mode 4 and the skin protection print. A topic not named here keeps the present mode.
    if ((m_topic >= 211 && m_topic <= 214) || m_topic == 221 || m_topic == 231 || m_topic == 233)
        m_mode = 0;
    else if (m_topic == 218)
        m_mode = 4;
    else if (m_topic == 222 || (m_topic >= 224 && m_topic <= 227))
        m_mode = 3;
    else if (m_topic == 223)
        m_mode = 5;
    // Other code sees the new mode through this global value; unload restores the caller's.
    VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(m_mode));
    if (!current)
        return;
    const QString code = DBTOOLS::GetTabKurzCode(m_topic);
    FormularList->blockSignals(true);
    // Collects the topic's layouts from four folders and skips those that are unset or absent. A
    // file name present in two folders appears twice, told apart by the folder number in the item.
    for (int j = 0; j < 4; ++j) {
        const QString folder = PRNTOOLS::GetFormularPath(j);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        QList<VBTools::FileFindRecord> found;
        VBTools::FindFiles(folder, 0, code + QStringLiteral("*.lst"), found);
        for (const auto &f : found) {
            auto *it = new QListWidgetItem(f.Name);
            ui::setItemData(it, j);
            FormularList->addItem(it);
        }
    }
    // With sorting on and items added, this makes sure that no layout counts as chosen.
    FormularList->setCurrentRow(-1);
    FormularList->blockSignals(false);
    DisablePrintControls();
    // No layout is chosen, so no layout's sketch shows.
    Vorschau->hide();
    SortOrderList->setEnabled(false);
    FormularLab->setText(LanguageBas::GetText(90));
    LanguageBas::FillListFromText(SortOrderList, DBTOOLS::GetSpaltenListe(m_topic), 20, false, true);
}

// Enables printing for the chosen layout and shows its description and sketch. Without a chosen
// layout it just disables the controls.
void StammDru::LayoutChosen()
{
    QListWidgetItem *current = FormularList->currentRow() >= 0 ? FormularList->currentItem() : nullptr;
    if (!current) {
        DisablePrintControls();
        return;
    }
    EnablePrintControls();
    FormularLab->setText(PRNTOOLS::GetFormularDescription(current->text()));
    const QString name = current->text();
    const QString folder13 = win::nativePath(util::ShellServices::instance().folder(13));
    // The sketch has the layout's name with the last letter replaced by V, so Plan.lst looks for
    // Plan.lsV. Folder 13 is searched first, ignoring case, and then the layout folders.
    QString sketch = folder13.isEmpty() ? QString() : win::findPathNoCase(win::joinPath(folder13, name.left(name.size() - 1) + QLatin1Char('V')));
    if (sketch.isEmpty() || !QFileInfo(sketch).isFile())
        sketch = PRNTOOLS::GetFormularPath(name.left(name.size() - 1) + QLatin1Char('V'));
    if (!sketch.isEmpty() && QFileInfo(sketch).isFile()) {
        VBTools::ShowPicture(Vorschau, sketch);
        Vorschau->show();
    } else {
        // Hides the picture alone; the frame around it stays, so the column does not jump.
        Vorschau->hide();
    }
}

// Runs when either range box is left. Text in one of them moves the choice from All to the range.
void StammDru::RangeBoxLeft(QLineEdit *box)
{
    box->setText(box->text().toUpper());
    if (All->isChecked()) {
        if (Von->text().trimmed().isEmpty() && Bis->text().trimmed().isEmpty())
            All->setChecked(true);
        else
            Bezeich->setChecked(true);
    }
    // Reversed ends are swapped: Von M and Bis C become C and M. An empty Bis is left alone, since
    // it would otherwise sort before any Von and be swapped.
    if (!Bis->text().trimmed().isEmpty() && QString::compare(Von->text(), Bis->text()) > 0) {
        const QString v = Von->text();
        Von->setText(Bis->text());
        Bis->setText(v);
    }
}

void StammDru::chooseFolder()
{
    QString start = VerzTXT->text();
    // The browser should open in the parent folder, not in the site root the box shows.
    start.remove(QStringLiteral("html-plan"));
    // A cancelled browser changes nothing.
    ui::DialogRequest request;
    request.kind = ui::DialogKind::Folder;
    request.title = QStringLiteral("Bitte geben Sie das Verzeichnis an, indem die Meravo HTML-Pläne erstellt werden sollen.");
    request.folder = start;
    request.owner = this;
    const ui::DialogAnswer answer = ui::DialogService::instance().run(request);
    if (!answer.accepted || answer.fileNames.isEmpty() || answer.fileNames.first().isEmpty())
        return;
    // The parent folder is what gets stored, in the INI file and as folder 11, while the box shows
    // it with html-plan appended. Choosing D:\Web shows D:\Web\html-plan and stores D:\Web\.
    const QString folder = win::withTrailingSeparator(answer.fileNames.first());
    VerzTXT->setText(folder + QStringLiteral("html-plan"));
    VBTools::WriteIni(QStringLiteral("Default Directory"), QStringLiteral("HTML-PLAN"), folder);
    util::ShellServices::instance().setFolder(11, folder);
}

void StammDru::chooseStartPage()
{
    ui::DialogRequest request;
    request.kind = ui::DialogKind::Open;
    // Starts from the page already entered, or from folder 9 when there is none. A cancelled
    // dialog keeps the present entry.
    request.folder = Startseite->text().isEmpty() ? util::ShellServices::instance().folder(9) : Startseite->text();
    request.filter = QStringLiteral("HTML-Dateien (*.HTM/*.HTML) | *.html;*.htm|Multimedia HTML (*.MHT/*.MHTML)| *.mht;*.mhtml|andere Dateien (*.*)|*.*");
    request.flags = 0x200004;
    request.owner = this;
    const ui::DialogAnswer answer = ui::DialogService::instance().run(request);
    if (answer.accepted && !answer.fileNames.isEmpty())
        Startseite->setText(answer.fileNames.first());
}

void StammDru::choosePdfLayout(int kind)
{
    // When SelectFormular returns false the stored layout is cleared, so leaving the selection
    // without a choice removes an earlier one.
    if (PRNTOOLS::SelectFormular(qint16(PdfKindTables[kind]), DBTOOLS::MakeFlagString({2, 3}), QString(), false))
        m_pdfLayouts[kind] = PRNTOOLS::GetFormularName();
    else
        m_pdfLayouts[kind].clear();
    showPdfLayout(kind);
}

void StammDru::showPdfLayout(int kind)
{
    QToolButton *button = BMFormular[kind];
    button->setToolTip(m_pdfLayouts[kind]);
    // The button tells whether a layout is set through its icon and the layoutSet property; the
    // layout's name is in the tooltip.
    const bool set = !m_pdfLayouts[kind].isEmpty();
    button->setIcon(style()->standardIcon(set ? QStyle::SP_DialogApplyButton : QStyle::SP_FileIcon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setProperty("layoutSet", set);
}

bool StammDru::eventFilter(QObject *watched, QEvent *event)
{
    if (VBTools::EnteredControl(event) && (watched == Von || watched == Bis)) {
        auto *box = static_cast<QLineEdit *>(watched);
        // After the click that gave the focus has placed the cursor.
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
    } else if (event->type() == QEvent::ToolTip) {
        for (QListWidget *list : {BereichList, Gruplist, HTMLAnwTab, PflegestdLst, AufbereitungLst, StammList, FormularList}) {
            // The null test matters because the filter is already installed on the first lists
            // while the later ones are still being built.
            if (!list || watched != list->viewport())
                continue;
            const auto *help = static_cast<QHelpEvent *>(event);
            const QListWidgetItem *item = list->itemAt(help->pos());
            const QString text = item ? item->text() : QString();
            // The area list always names the entry; the others only when
            // the entry is wider than the list.
            const bool show = item && (list == BereichList ||
                                       list->fontMetrics().horizontalAdvance(text) > list->viewport()->width());
            if (show)
                QToolTip::showText(help->globalPos(), list == BereichList ? text.trimmed() : text, list->viewport());
            else
                QToolTip::hideText();
            // The event counts as handled even when no tooltip is shown, so the list adds none of
            // its own.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Button 0 prints and button 1 previews. The checks come before SetPreview, so a refused click
// leaves the preview setting alone. After that the mode decides: HTML export, skin protection
// print, or Printstamm with the current topic for everything else.
void StammDru::PrintClicked(int index)
{
    // A print that runs keeps its preview flag and its values.
    if (PRNTOOLS::IsPrinting())
        return;
    if (m_listsRefused) {
        LanguageBas::ShowMsg(MsgListsNotRead);
        return;
    }
    PRNTOOLS::SetPreview(index == 1);
    if (m_mode == 3 || m_mode == 5) {
        // The dialog passes itself, and the export reads its choices from it.
        framework::HtmlExport::instance().PrintHTML(*this);
        return;
    }
    if (m_mode == 4) {
        // No selection means all areas in the list. If that is empty too, nothing fits the
        // restrictions and the user is told instead of getting an empty print.
        QString areas = VBTools::GetSelectedItemData(BereichList, 1000);
        if (areas.isEmpty())
            areas = MeravoBAS::GetListeItemDataAlle(BereichList, 1000);
        if (areas.isEmpty()) {
            ui::MessageService::instance().show(QString::fromUtf8(NoEntries), LanguageBas::ProgramTitle(), ui::Information);
            return;
        }
        const QString layout = FormularList->currentItem() ? FormularList->currentItem()->text() : QString();
        QString exportPath, exportKind;
        // Goes through the framework's plan printer instead of calling the method directly. The
        // export path and kind start empty, and whatever comes back in them is not used.
        framework::PlanPrinter::instance().PrintHautschutz(this, layout, SeiteFP->text().toInt(), areas,
                                                           NoZTCHK->isChecked(), exportPath, exportKind);
        return;
    }
    VBTools::WaitCursorOn();
    // Set before Printstamm, so the current table number matches the topic being printed.
    DBTOOLS::SetAktTabNr(m_topic);
    Printstamm(m_topic);
}

// Defines the values for the heading: the common ones, the range as a sentence and the sort order.
// With noPrint false and a layout ending in .lst it also calls Print, so that the variables are
// complete by then.
void StammDru::DefineBereichVariablen(bool noPrint)
{
    HygienePrinting::DefineCommonValues(false, 0);
    if (All->isChecked())
        PRNTOOLS::DefineVariable(140, LanguageBas::GetPrintText(148));
    else
        PRNTOOLS::DefineVariable(140, LanguageBas::GetPrintText(149) + QStringLiteral(", ") + LanguageBas::GetPrintText(151)
                                          + QLatin1Char(' ')
                                          + (Von->text() + QLatin1Char(' ') + LanguageBas::GetPrintText(154) + QLatin1Char(' ')
                                             + Bis->text().trimmed()).trimmed());
    PRNTOOLS::DefineVariable(141, SortOrderList->currentText());
    if (!noPrint && PRNTOOLS::GetFormularName().right(4).compare(QLatin1String(".lst"), Qt::CaseInsensitive) == 0)
        PRNTOOLS::Print();
}

// Looks a control up by object name, first among the check boxes and then among the radio buttons.
// An unknown name gives false, just like an unchecked control, so a misspelt name goes unnoticed.
bool StammDru::option(const QString &controlName) const
{
    if (auto *c = findChild<QCheckBox *>(controlName))
        return c->isChecked();
    if (auto *r = findChild<QRadioButton *>(controlName))
        return r->isChecked();
    return false;
}

// Returns the ids of the selected entries, or those of the whole list when none is selected. An
// empty result therefore means an empty list or an unknown list name.
QString StammDru::listSelection(const QString &listName) const
{
    auto *list = findChild<QListWidget *>(listName);
    if (!list)
        return QString();
    const QString selected = VBTools::GetSelectedItemData(list, 1000);
    return selected.isEmpty() ? MeravoBAS::GetListeItemDataAlle(list, 1000) : selected;
}

// A kind outside 0 to 6 gives "", the same as no template chosen; pdfLayout follows the same rule.
QString StammDru::templateName(int kind) const
{
    return kind >= 0 && kind < 7 ? FormularCMB[kind]->currentText() : QString();
}

QString StammDru::pdfLayout(int kind) const
{
    return kind >= 0 && kind < 7 ? m_pdfLayouts[kind] : QString();
}

QString StammDru::startPage() const
{
    return Startseite->text();
}

// The folder the site root is made in: folder table entry 11, which the
// folder button sets. The text box shows the site root ("…html-plan").
QString StammDru::targetFolder() const
{
    return util::ShellServices::instance().folder(11);
}

qint32 StammDru::firstPage() const
{
    // An empty or non-numeric entry gives 0, as toInt does on failure.
    return SeiteFP->text().toInt();
}

qint32 StammDru::fontZoomSize() const
{
    return FontZoomSize->text().toInt();
}

// Undoes what the constructor did to the caller and the shared values, and saves the settings.
// Several ways of closing lead here, some of them one after another, so the flag lets the first
// call do the work; a second one would overwrite values that others may have changed since.
void StammDru::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    VBTools::SaveFormPosition(this);
    // The template boxes are filled in the HTML modes alone; saving in another mode would
    // overwrite the stored names with empty ones.
    if (m_mode == 3 || m_mode == 5) {
        for (int i = 0; i < 7; ++i) {
            VBTools::WriteIni(QStringLiteral("HTML"), QStringLiteral("FORMULAR%1").arg(i), FormularCMB[i]->currentText());
            VBTools::WriteIni(QStringLiteral("HTML"), QStringLiteral("PDFFORMULAR%1").arg(i), m_pdfLayouts[i]);
        }
        VBTools::WriteIni(QStringLiteral("HTML"), QStringLiteral("STARTSEITE"), Startseite->text());
    }
    // The shared values go back to what the caller had: an area-plan editor
    // must not save under the last topic's plan kind.
    framework::HandOverValues &h = framework::HandOver();
    h.PlanungsArt = m_savedPlanungsArt;
    h.IstHygieneplan = m_savedIstHygieneplan;
    h.IstPflegeStandard = m_savedIstPflegeStandard;
    VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(m_savedFormModus));
    // The same list that was filled when the caller was disabled now brings its controls back.
    enableCaller(this, true, m_callerControls);
}

// Accepting and rejecting both end here. The clean-up runs before the base class hides the dialog,
// so the position is saved while it is still visible and the caller is enabled again before it
// gets the focus.
void StammDru::done(int result)
{
    unload();
    QDialog::done(result);
}

// The base class goes on to reject a visible dialog and so reaches done as well; the flag in
// unload makes that second call harmless.
void StammDru::closeEvent(QCloseEvent *event)
{
    unload();
    QDialog::closeEvent(event);
}
