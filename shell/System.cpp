/*
 * Shows the system settings and saves them in two places: separators and zoom factors go to the
 * INI file, the rest as one profile text to SETTING in the clinic table. The constructor builds
 * the controls and fills them; store checks and writes them. The hidden FormShowMode steers the
 * form: 2 while it is being filled, 1 with unsaved changes, 0 without. m_storedSetting keeps the
 * text as last read and m_settingsRead tells whether the latest read succeeded; store needs both
 * to notice a save made elsewhere. Accept and the question on closing both go through store, while
 * End drops the changes.
 */
#include "shell/System.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/ComboBoxCls.h"
#include "framework/HandlerWait.h"
#include "framework/PrintStartService.h"
#include "framework/UnsavedWork.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/EntryControls.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "platform/win/PrivateProfile.h"
#include "shell/DataInitializeStart.h"
#include "shell/MeravoBASDatenbank.h"
#include "shell/MeravoBASStart.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBTools.h"

namespace {

constexpr int MsgSupervisorOnly = 9403;
constexpr int MsgInputCheck = 9411;
constexpr int MsgNoExclusiveStart = 9412;
// The settings were saved at another workstation since the form read them;
// the separators and zoom factors were kept.
constexpr int MsgChangedElsewhere = 8003;
// The separators and zoom factors could not be written to the INI file:
// nothing was saved.
constexpr int MsgIniNotWritten = 8004;
// The stored settings were not read: nothing is saved.
constexpr int MsgSettingsUnread = 9527;
const QString kSection = QStringLiteral("EINSTELLUNGEN");
// FillControls finds the stored size here by its text, so entries must look as QString::number
// writes them: 10, not 10.0.
const QStringList kSizes = {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"};

// The INI file that could not be written; for a link, the file it names,
// where the write failed, and the link.
QString iniNotWritten()
{
    const QString ini = VBTools::IniFilePath();
    const QFileInfo info(ini);
    if (!info.isSymLink())
        return ini;
    // canonicalFilePath is empty for a file that does not exist, so a link whose target is missing
    // is named by the target it records.
    const QString target = info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
    // The trailing comma belongs to the text, as the message's sentence goes on after it. Passing
    // both paths in one arg call keeps a percent sign in the first from being taken as a
    // placeholder.
    return QStringLiteral("%1, auf die %2 verweist,").arg(target, ini);
}

vb::Variant cell(qint16 n)
{
    return VBTools::GetGlobalValue(n);
}

bool cellTrue(qint16 n)
{
    // An empty or null cell counts as not set; toBool is reached only with a real value.
    const vb::Variant v = cell(n);
    return !v.isEmpty() && !v.isNull() && v.toBool();
}

int check(const QCheckBox *box)
{
    // The profile text holds switches as 1 and 0, not as true and false.
    return box->isChecked() ? 1 : 0;
}

bool supervisor()
{
    // Tells the user at once when the right is lacking, so a caller just gives up on false.
    if (cellTrue(VBTools::GVSupervisor))
        return true;
    LanguageBas::ShowMsg(MsgSupervisorOnly);
    return false;
}

// An imprint position outside 50 to 2500 (or no number) becomes 150.
QString clampedPosition(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Both limits are allowed: 50 and 2500 stay, 49 and an empty text become 150. The user's own
    // spelling is kept apart from outer blanks, so 100.5 stays 100.5.
    return ok && v >= 50 && v <= 2500 ? text.trimmed() : QStringLiteral("150");
}

}  // namespace

// The order matters: build creates the grid that the colour list is set up on, and the fill needs
// both. Filling comes last and leaves the form in mode 0, with nothing to save.
System::System(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("System"));
    setWindowTitle(QStringLiteral("Systemeinstellungen"));
    build();
    SeekTabColor = new ComboBoxCls(this);
    SeekTabColor->Init(this, SeekTabColorTab);
    // A colour style the user picks is a change of its own.
    connect(SeekTabColorTab, &grid::SpreadGrid::comboSelChange, this, &System::SetFormMode);
    setProperty("Tag", QStringLiteral("SYSTEMEINSTELLUNGEN"));
    VBTools::RestoreFormPosition(this, false);
    // The result is not needed here: m_settingsRead keeps it, and showEvent closes the form if the
    // read failed.
    FillControls();
}

void System::build()
{
    auto check = [this](const char *name, const QString &caption) {
        auto *b = new QCheckBox(caption, this);
        b->setObjectName(QLatin1String(name));
        // clicked comes from the user only, not from setChecked, so filling the form does not
        // count as a change here.
        connect(b, &QCheckBox::clicked, this, &System::SetFormMode);
        return b;
    };
    auto edit = [this](const char *name, int width = 60) {
        auto *e = new QLineEdit(this);
        // Decoded as UTF-8 because one of the names has an umlaut; the check boxes above get by
        // with Latin-1, as their names are plain ASCII.
        e->setObjectName(QString::fromUtf8(name));
        e->setMaximumWidth(width);
        // The filter selects the whole text when the box is entered.
        e->installEventFilter(this);
        // Unlike clicked, textChanged also fires when the program sets the text. This is why
        // FillControls has to switch to mode 2 first.
        connect(e, &QLineEdit::textChanged, this, &System::SetFormMode);
        return e;
    };
    auto frame = [this](const QString &caption) {
        auto *g = new QGroupBox(caption, this);
        return g;
    };

    HygChk = check("HygChk", QStringLiteral("Hygieneplan"));
    DesInfCHK = check("DesInfCHK", QStringLiteral("&Desinfektionsplan"));
    ProtoCHK = check("ProtoCHK", QStringLiteral("&Protokolliste"));
    AushangCHK = check("AushangCHK", QStringLiteral("&Aushängeliste"));
    QGroupBox *plan = frame(QStringLiteral("Voreinstellung Plan"));
    auto *planLayout = new QVBoxLayout(plan);
    // Adding a box to the layout makes the group its parent in place of the dialog.
    for (QCheckBox *b : {HygChk, DesInfCHK, ProtoCHK, AushangCHK})
        planLayout->addWidget(b);

    OBJEKTText = edit("OBJEKTText");
    HäufigText = edit("HäufigText");
    PersonalText = edit("PersonalText");
    DKDelimeter = edit("DKDelimeter");
    DDDElimeter = edit("DDDElimeter");
    QGroupBox *layout = frame(QStringLiteral("Layouteinstellungen"));
    auto *layoutGrid = new QGridLayout(layout);
    const std::pair<QLineEdit *, QString> separators[] = {
        {OBJEKTText, QStringLiteral("Trenner zwischen Objekten")},
        {HäufigText, QStringLiteral("Trenner zwischen Wann")},
        {PersonalText, QStringLiteral("Trenner zwischen Personal")},
        {DKDelimeter, QStringLiteral("Trenner zwischen Desinfektions- mitteln und Konzentration")},
        {DDDElimeter, QStringLiteral("Trenner zwischen Desinfektions- mitteln")},
    };
    int row = 0;
    for (const auto &[box, caption] : separators) {
        // The break after the hyphen is the caption's own; a fixed break
        // gives the label the height of both lines.
        auto *label = new QLabel(QString(caption).replace(QStringLiteral("- "), QStringLiteral("-\n")), layout);
        layoutGrid->addWidget(label, row, 0);
        // The row moves on only here, so that label and box share one.
        layoutGrid->addWidget(box, row++, 1);
    }

    fontcmb = new QComboBox(this);
    fontcmb->setObjectName(QStringLiteral("fontcmb"));
    SizeCMB = new QComboBox(this);
    SizeCMB->setObjectName(QStringLiteral("SizeCMB"));
    SizeCMB->setEditable(true);
    SizeCMB->addItems(kSizes);
    // activated is sent for a choice by the user, not for setCurrentIndex, so filling the lists
    // does not reach fontBoxClicked.
    connect(fontcmb, qOverload<int>(&QComboBox::activated), this, [this] { fontBoxClicked(fontcmb); });
    connect(SizeCMB, qOverload<int>(&QComboBox::activated), this, [this] { fontBoxClicked(SizeCMB); });
    QGroupBox *editor = frame(QStringLiteral("Editor"));
    auto *editorLayout = new QGridLayout(editor);
    editorLayout->addWidget(new QLabel(QStringLiteral("Voreingestellte Schriftart"), editor), 0, 0, 1, 2);
    editorLayout->addWidget(fontcmb, 1, 0);
    editorLayout->addWidget(SizeCMB, 1, 1);

    ZoomFaktorWarum = new ui::IntegerEntry(this);
    ZoomFaktorWarum->setObjectName(QStringLiteral("ZoomFaktorWarum"));
    ZoomFaktorWie = new ui::IntegerEntry(this);
    ZoomFaktorWie->setObjectName(QStringLiteral("ZoomFaktorWie"));
    QGroupBox *zoom = frame(QStringLiteral("Textzoom"));
    auto *zoomLayout = new QGridLayout(zoom);
    zoomLayout->addWidget(new QLabel(QStringLiteral("Zoomfaktor für Warum ?"), zoom), 0, 0);
    zoomLayout->addWidget(ZoomFaktorWarum, 0, 1);
    zoomLayout->addWidget(new QLabel(QStringLiteral("Zoomfaktor für Wie ?"), zoom), 1, 0);
    zoomLayout->addWidget(ZoomFaktorWie, 1, 1);
    for (ui::IntegerEntry *z : {ZoomFaktorWarum, ZoomFaktorWie}) {
        z->setMaximumWidth(60);
        connect(z, &QLineEdit::textChanged, this, &System::SetFormMode);
    }

    Suchtabvis = check("Suchtabvis", QStringLiteral("Suchtabellen bei Bearbeitung ausblenden"));
    gefundenmelden = check("gefundenmelden", QStringLiteral("nicht gefunden melden"));
    BereichFilterChk = check("BereichFilterChk", QStringLiteral("In Bereichsplanung Filter erst nach Suche auslösen"));
    SeekTabColorTab = new grid::SpreadGrid(this);
    SeekTabColorTab->setObjectName(QStringLiteral("SeekTabColorTab"));
    SeekTabColorTab->setFixedSize(200, 24);
    QGroupBox *seek = frame(QStringLiteral("Suchtabellen"));
    auto *seekLayout = new QVBoxLayout(seek);
    // The casts give the list a single element type; check boxes and grid have only the base class
    // in common.
    for (QWidget *w : {static_cast<QWidget *>(Suchtabvis), static_cast<QWidget *>(gefundenmelden),
                       static_cast<QWidget *>(SeekTabColorTab), static_cast<QWidget *>(BereichFilterChk)})
        seekLayout->addWidget(w);

    DruckVar = check("DruckVar", QStringLiteral("Alte Druckvariablenamen nutzen"));
    Druckbest = check("Druckbest", QStringLiteral("Drucker bestätigen"));
    KeineLeerzeilen = check("KeineLeerzeilen", QStringLiteral("Bei formatierten Texten abschliessende Leerzeilen entfernen"));
    DruckFrame = frame(QStringLiteral("Druckvariablen"));
    DruckFrame->setObjectName(QStringLiteral("DruckFrame"));
    DruckFrame->setAcceptDrops(true);
    auto *druckLayout = new QVBoxLayout(DruckFrame);
    for (QCheckBox *b : {DruckVar, Druckbest, KeineLeerzeilen})
        druckLayout->addWidget(b);

    Doppel = check("Doppel", QStringLiteral("Doppelnennung in Planung zulassen"));
    AutoVergCode = check("AutoVergCode", QStringLiteral("Automatische Vergabe von Code in Katalogen"));
    NoLCaseCheck = check("NoLCaseCheck", QStringLiteral("Hyperlinks in HTML-Plänen NICHT in Kleinbuchstaben umwandeln"));
    SetHTMLAnkermarkeCheck =
        check("SetHTMLAnkermarkeCheck", QStringLiteral("In HTML-Plänen Objektname als Sprungmarke verwenden"));
    QGroupBox *watch = frame(QStringLiteral("Überwachung"));
    auto *watchLayout = new QVBoxLayout(watch);
    for (QCheckBox *b : {Doppel, AutoVergCode, NoLCaseCheck, SetHTMLAnkermarkeCheck})
        watchLayout->addWidget(b);

    QGroupBox *imprint = frame(QStringLiteral("Copyrightposition"));
    auto *imprintGrid = new QGridLayout(imprint);
    imprintGrid->addWidget(new QLabel(QStringLiteral("DIN A4"), imprint), 0, 1, 1, 3, Qt::AlignHCenter);
    imprintGrid->addWidget(new QLabel(QStringLiteral("DIN A3"), imprint), 0, 4, 1, 3, Qt::AlignHCenter);
    imprintGrid->addWidget(new QLabel(QStringLiteral("Hoch"), imprint), 2, 0);
    imprintGrid->addWidget(new QLabel(QStringLiteral("Quer"), imprint), 4, 0);
    // The index runs over paper size first, then orientation: 0 is A4 upright, 1 A3 upright, 2 A4
    // landscape, 3 A3 landscape. For 3, col is 4 and r is 3, so the headings stand in row 3 and
    // the fields in row 4, level with "Quer". Loading, saving and printing use the same index, so
    // the order must not change here alone.
    for (int i = 0; i < 4; ++i) {
        const int col = (i % 2) * 3 + 1;
        const int r = (i / 2) * 2 + 1;
        imprintGrid->addWidget(new QLabel(QStringLiteral("X-Achse"), imprint), r, col);
        imprintGrid->addWidget(new QLabel(QStringLiteral("Y-Achse"), imprint), r, col + 1);
        imprintGrid->addWidget(new QLabel(QStringLiteral("Schrift"), imprint), r, col + 2);
        // The temporary byte array lives until the end of the statement, and edit copies the name
        // before that.
        XAchse[size_t(i)] = edit(QStringLiteral("XAchse_%1").arg(i).toUtf8().constData(), 50);
        YAchse[size_t(i)] = edit(QStringLiteral("YAchse_%1").arg(i).toUtf8().constData(), 50);
        auto *font = new QLabel(imprint);
        font->setObjectName(QStringLiteral("FontTXT_%1").arg(i));
        font->setFrameShape(QFrame::Box);
        font->setMinimumWidth(110);
        // A label has no double-click signal; eventFilter catches the event and opens the font
        // dialog.
        font->installEventFilter(this);
        FontTXT[size_t(i)] = font;
        imprintGrid->addWidget(XAchse[size_t(i)], r + 1, col);
        imprintGrid->addWidget(YAchse[size_t(i)], r + 1, col + 1);
        imprintGrid->addWidget(font, r + 1, col + 2);
    }

    FormShowMode = new ui::HiddenCheckBox(this, QStringLiteral("FormShowMode"));
    // Ties the buttons to the mode. Mode 2 changes nothing, so they keep their look during a fill.
    // The buttons are created only below, so the mode must not change before build is through.
    FormShowMode->onChange(this, [this](int state) {
        if (state == 1) {
            BMAccept->setEnabled(true);
            BMEnd->setText(QStringLiteral("A&bbrechen"));
        } else if (state == 0) {
            BMAccept->setEnabled(false);
            BMEnd->setText(QStringLiteral("&Schließen"));
        }
    });
    BMAccept = new QPushButton(QStringLiteral("&Übernehmen"), this);
    BMAccept->setObjectName(QStringLiteral("BMAccept"));
    // Matches mode 0, since the handler above acts only on a change.
    BMAccept->setEnabled(false);
    BMEnd = new QPushButton(QStringLiteral("&Schließen"), this);
    BMEnd->setObjectName(QStringLiteral("BMEnd"));
    connect(BMAccept, &QPushButton::clicked, this, &System::Accept);
    connect(BMEnd, &QPushButton::clicked, this, &System::End);

    auto *left = new QVBoxLayout;
    left->addWidget(plan);
    left->addWidget(layout);
    left->addWidget(editor);
    left->addWidget(zoom);
    left->addStretch(1);
    // The imprint block stands in the right column, so that the form with
    // its buttons fits a screen of 768 lines.
    auto *right = new QVBoxLayout;
    right->addWidget(seek);
    right->addWidget(DruckFrame);
    right->addWidget(watch);
    right->addWidget(imprint);
    right->addStretch(1);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BMAccept);
    buttons->addWidget(BMEnd);
    auto *all = new QVBoxLayout(this);
    all->addLayout(columns);
    all->addLayout(buttons);
}

void System::SetFormMode()
{
    // Called for each change in a control. While the form is filled the mode is 2, and the signals
    // raised by the program's own setText calls are ignored.
    if (FormShowMode->Value() != 2)
        FormShowMode->setValue(1);
}

void System::fontBoxClicked(QComboBox *box)
{
    // During a fill neither colour nor mode may be touched.
    if (FormShowMode->Value() == 2)
        return;
    QPalette p = box->palette();
    p.setColor(QPalette::Text, Qt::black);
    box->setPalette(p);
    // The Tag holds the entry shown after the last fill. Choosing that same entry again is no
    // change and leaves the form as it is.
    if (box->currentText() != box->property("Tag").toString())
        SetFormMode();
}

// Loads the stored settings and shows them, dropping whatever was typed. Returns whether the read
// succeeded; the controls are filled in either case, from the values then in memory.
bool System::FillControls()
{
    // Another workstation may have saved the settings since they were
    // loaded: the form shows them as stored. A read that was refused or
    // given up is no empty setting.
    QString stored;
    // The text goes to a local first: after a failed read m_storedSetting keeps its former
    // content, and m_settingsRead stops store from using it.
    m_settingsRead = DataInitialize::InStartDatabase([&stored] { return MeravoBAS::LoadProjektSettings(stored); });
    if (m_settingsRead)
        m_storedSetting = stored;
    // Must come before the first setText below, or the form would look changed by its own loading.
    FormShowMode->setValue(2);
    HygChk->setChecked(cellTrue(VBTools::GVHygieneplan));
    DesInfCHK->setChecked(cellTrue(VBTools::GVDesinfektionsplan));
    ProtoCHK->setChecked(cellTrue(VBTools::GVProtokolliste));
    AushangCHK->setChecked(cellTrue(VBTools::GVAushang));
    Doppel->setChecked(cellTrue(VBTools::GVDoppelt));

    ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    SeekTabColor->Clear();
    SeekTabColor->AddItem(QStringLiteral("Farbe: Windows Style"));
    SeekTabColor->AddItem(QStringLiteral("Farbe: Citrus"));
    SeekTabColor->AddItem(QStringLiteral("Farbe: Aprico"));
    // The list has three entries, so a stored style of 7 selects the last one, 2, and a negative
    // one the first.
    SeekTabColor->setListIndex(qBound(0, int(defaults.SeekTabColorStyle), 2));

    framework::PrintStartService &print = framework::PrintStartService::instance();
    for (int i = 0; i < 4; ++i) {
        // The four values of each kind are addressed as base number plus index, so their numbers
        // must follow one another without a gap.
        XAchse[size_t(i)]->setText(cell(qint16(VBTools::GVCopyrightX + i)).toString());
        YAchse[size_t(i)]->setText(cell(qint16(VBTools::GVCopyrightY + i)).toString());
        print.ApplyLLFontString(cell(qint16(VBTools::GVCopyrightFont + i)).toString(), FontTXT[size_t(i)], true);
    }
    DKDelimeter->setText(cell(VBTools::GVTrennerDesinfektKonzentration).toString());
    DDDElimeter->setText(cell(VBTools::GVTrennerDesinfektDesinfekt).toString());
    OBJEKTText->setText(cell(VBTools::GVTrennerObjekte).toString());
    HäufigText->setText(cell(VBTools::GVTrennerWann).toString());
    PersonalText->setText(cell(VBTools::GVTrennerPersonal).toString());
    DruckVar->setChecked(cellTrue(VBTools::GVAlteVariablen));
    Suchtabvis->setChecked(cellTrue(VBTools::GVSuchtabUnsichtbar));
    Druckbest->setChecked(cell(VBTools::GVDruckbest).toLong() != 0);
    KeineLeerzeilen->setChecked(int(vb::Val(cell(VBTools::GVLeerZeilenWeg).toString())) != 0);
    gefundenmelden->setChecked(defaults.SCDisplayNotFound);
    AutoVergCode->setChecked(cellTrue(VBTools::GVAutoCodeVerg));
    NoLCaseCheck->setChecked(cellTrue(VBTools::GVNoLCase));
    SetHTMLAnkermarkeCheck->setChecked(cellTrue(VBTools::GVSetHTMLAnkermarke));
    BereichFilterChk->setChecked(cellTrue(VBTools::GVBereichFilter));

    fontcmb->clear();
    fontcmb->addItems(ui::FontFamilies());
    // A font not installed here stays the setting under its own name (the
    // shipped data names fonts that many machines lack).
    if (ui::ShowFontFamily(fontcmb, defaults.EditorDefaultFont) < 0)
        fontcmb->setCurrentIndex(0);
    // Taken after the selection, so that it names what the box really shows, even when the first
    // font stands in for the stored one.
    fontcmb->setProperty("Tag", fontcmb->currentText());
    const int size = SizeCMB->findText(QString::number(defaults.EditorDefaultFontSize));
    SizeCMB->setCurrentIndex(size < 0 ? 0 : size);
    SizeCMB->setProperty("Tag", SizeCMB->currentText());

    // Zoom factors come from this workstation's INI file, not from the settings text; a missing
    // entry reads as 0.
    ZoomFaktorWarum->setText(
        QString::number(VBTools::ReadIni(QStringLiteral("TEXT"), QStringLiteral("ZoomFaktorWarum"), vb::Variant(0)).toLong()));
    ZoomFaktorWie->setText(
        QString::number(VBTools::ReadIni(QStringLiteral("TEXT"), QStringLiteral("ZoomFaktorWie"), vb::Variant(0)).toLong()));
    // Ends the fill: later signals count as changes again, and the buttons go back to the
    // unchanged state.
    FormShowMode->setValue(0);
    return m_settingsRead;
}

// Serves the line edits made by edit and the four font labels. Entering is only observed and
// passed on, while a double-click on a label is used up here.
bool System::eventFilter(QObject *watched, QEvent *event)
{
    if (VBTools::EnteredControl(event)) {
        if (auto *box = qobject_cast<QLineEdit *>(watched))
            VBTools::SelectAllText(box);
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < 4; ++i) {
            if (watched == FontTXT[size_t(i)]) {
                ChooseFont(i);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void System::ChooseFont(int index)
{
    // The index is that of the imprint block, 0 to 3. The label itself holds the choice:
    // profileText later turns its font into the stored string.
    QLabel *label = FontTXT[size_t(index)];
    // The common font dialog.
    ui::DialogRequest CD1;
    CD1.kind = ui::DialogKind::Font;
    CD1.font = label->font();
    CD1.color = label->palette().color(QPalette::WindowText);
    CD1.owner = this;
    const ui::DialogAnswer answer = ui::DialogService::instance().run(CD1);
    // After a cancelled dialog the label's own font is used again, and further down its own colour
    // too.
    QFont font = answer.accepted ? answer.font : CD1.font;
    // A font without a family name would leave the label blank, so it gets a fixed one.
    const QString family = font.family().isEmpty() ? QStringLiteral("MS Sans Serif") : font.family();
    font.setFamily(family);
    label->setText(family);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, answer.accepted && answer.color.isValid() ? answer.color : CD1.color);
    label->setPalette(p);
    SetFormMode();
}

bool System::inputOk() const
{
    // At least one kind of plan must be ticked.
    if (!HygChk->isChecked() && !DesInfCHK->isChecked() && !ProtoCHK->isChecked() && !AushangCHK->isChecked())
        return false;
    // Only the first pair must hold numbers. In the other three, store turns a text that is no
    // number into 150 without a message.
    for (const QLineEdit *box : {XAchse[0], YAchse[0]}) {
        bool ok = false;
        box->text().trimmed().toDouble(&ok);
        if (!ok)
            return false;
    }
    return true;
}

// Builds the whole settings text from the controls. It starts empty, so a key not set here is gone
// after the next save. A new setting therefore needs a line here as well as one in FillControls.
QString System::profileText() const
{
    framework::PrintStartService &print = framework::PrintStartService::instance();
    QString text;
    auto set = [&text](const QString &key, const vb::Variant &value) {
        VBTools::SetProfileValue(text, kSection, key, value);
    };
    set(QStringLiteral("Druckbest"), vb::Variant(check(Druckbest)));
    set(QStringLiteral("Hygieneplan"), vb::Variant(check(HygChk)));
    set(QStringLiteral("Desinfektionsplan"), vb::Variant(check(DesInfCHK)));
    set(QStringLiteral("Protokolliste"), vb::Variant(check(ProtoCHK)));
    set(QStringLiteral("AUSHANG"), vb::Variant(check(AushangCHK)));
    set(QStringLiteral("Doppelt"), vb::Variant(check(Doppel)));
    for (int i = 0; i < 4; ++i) {
        const QString suffix = i == 0 ? QString() : QString::number(i);
        set(QStringLiteral("CopyrightX") + suffix, vb::Variant(XAchse[size_t(i)]->text().trimmed()));
        set(QStringLiteral("CopyrightY") + suffix, vb::Variant(YAchse[size_t(i)]->text().trimmed()));
        set(QStringLiteral("CopyrightFont") + suffix, vb::Variant(print.GetLLFontString(FontTXT[size_t(i)])));
    }
    set(QStringLiteral("GefundenMelden"), vb::Variant(check(gefundenmelden)));
    set(QStringLiteral("AutoCodeVerg"), vb::Variant(check(AutoVergCode)));
    set(QStringLiteral("NoLCase"), vb::Variant(check(NoLCaseCheck)));
    set(QStringLiteral("SetHTMLAnkermarke"), vb::Variant(check(SetHTMLAnkermarkeCheck)));
    set(QStringLiteral("EditFontSize"), vb::Variant(SizeCMB->currentText().trimmed()));
    set(QStringLiteral("EditFont"), vb::Variant(fontcmb->currentText()));
    set(QStringLiteral("SeekTabColorStyle"), vb::Variant(qint32(qMax(0, SeekTabColor->ListIndex()))));
    set(QStringLiteral("AlteVariablen"), vb::Variant(check(DruckVar)));
    set(QStringLiteral("SuchtabUnsichtbar"), vb::Variant(check(Suchtabvis)));
    set(QStringLiteral("LeerZeilenWeg"), vb::Variant(check(KeineLeerzeilen)));
    set(QStringLiteral("BereichFilter"), vb::Variant(check(BereichFilterChk)));
    // No control shows this value. It is carried over from memory because the text is written as a
    // whole and would otherwise lose it.
    VBTools::SetProfileValue(text, QStringLiteral("FUNCTION"), QStringLiteral("MULTICLIENT"),
                             cell(VBTools::GVMultiClient));
    return text;
}

bool System::Accept()
{
    bool stored = false;
    {
        // The waits of the save know their window: a close meanwhile is
        // asked and follows the save.
        const framework::HandlerOf handler(this);
        stored = store();
    }
    if (!stored)
        return false;
    // store has set the mode to 0 by now, so ConfirmClose lets the form go without a question.
    close();
    return true;
}

// Saves without closing the form, so that Accept and ConfirmClose can both use it. Returns true
// only when INI file and settings text are both written; on false the form stays open, and the
// user has been told why unless a close has already given up the work.
bool System::store()
{
    if (!supervisor())
        return false;
    // Must come before the correction below, which would turn a wrong first position into 150 and
    // so hide it from this check.
    if (!inputOk()) {
        LanguageBas::ShowMsg(MsgInputCheck);
        return false;
    }
    // Corrected values go back into the boxes, so the user sees them and profileText picks them up
    // from there.
    for (int i = 0; i < 4; ++i) {
        XAchse[size_t(i)]->setText(clampedPosition(XAchse[size_t(i)]->text()));
        YAchse[size_t(i)]->setText(clampedPosition(YAchse[size_t(i)]->text()));
    }
    // Without the settings as stored, the check for another workstation's
    // save has nothing to compare with.
    if (!m_settingsRead) {
        LanguageBas::ShowMsg(MsgSettingsUnread);
        return false;
    }
    const QString text = profileText();
    // From here on every way out, failed or not, has to call ReopenCurrent, since the start
    // database has taken the place of the current one.
    if (!DataInitialize::OpenStartDatabaseExclusive()) {
        MeravoBAS::ReopenCurrent();
        // A close answered "Nein" meanwhile needs no word.
        if (!framework::CloseDiscardsPendingWork())
            LanguageBas::ShowMsg(MsgNoExclusiveStart);
        return false;
    }
    // The separators and zoom factors are this workstation's own (INI file):
    // written before the settings text, whose save may be refused, and all
    // in one write, so that a failed one stores nothing at all. Quoted where
    // the reader would trim their blanks or take off their own quotes.
    auto separator = [](const QLineEdit *box) { return vb::Variant(win::PrivateProfile::quotedValue(box->text())); };
    const QString trenner = QStringLiteral("TRENNER");
    const QString textSection = QStringLiteral("TEXT");
    QString reason;
    if (!VBTools::WriteIniValues(
            {{trenner, QStringLiteral("DesinfektKonzentration"), separator(DKDelimeter)},
             {trenner, QStringLiteral("DesinfektDesinfekt"), separator(DDDElimeter)},
             {trenner, QStringLiteral("Objekte"), separator(OBJEKTText)},
             {trenner, QStringLiteral("Wann"), separator(HäufigText)},
             {trenner, QStringLiteral("Personal"), separator(PersonalText)},
             {textSection, QStringLiteral("ZoomFaktorWarum"), vb::Variant(qint32(ZoomFaktorWarum->text().toInt()))},
             {textSection, QStringLiteral("ZoomFaktorWie"), vb::Variant(qint32(ZoomFaktorWie->text().toInt()))}},
            QString(), &reason)) {
        // The typed values stay in the form for another try.
        MeravoBAS::ReopenCurrent();
        LanguageBas::ShowMsgVar(MsgIniNotWritten, iniNotWritten(), reason);
        return false;
    }
    // The update carries two conditions, and the second makes it a compare and write in one step.
    // A check by a separate query would leave a gap in which another workstation could save.
    SQLDefinition def;
    def.SQLRecordMode(DBTOOLS::PassThroughMode());
    def.SQLUpdate(qint16(1));
    def.SQLSet(QStringLiteral("SETTING"), vb::Variant(text));
    def.SQLWhere(QStringLiteral("KL_RECID > 0"));
    // Written only while stored as the form read it, in the same statement:
    // another workstation's save in the meantime is kept.
    def.SQLWhere(DBTOOLS::StoredAsRead(QStringLiteral("KL_SETTING"), m_storedSetting));
    // False means that the statement itself failed. A statement that ran but matched no row is
    // dealt with below.
    if (!DBTOOLS::ExecSQL(def.SQL(), def.SQLRecordMode())) {
        ui::MessageService::instance().show(QStringLiteral("Fehler beim Speichern der SYSTEMEINSTELLUNG"),
                                            LanguageBas::ProgramTitle(), ui::Critical);
        MeravoBAS::ReopenCurrent();
        return false;
    }
    // No row matched because the stored text is no longer the one read. The form is filled afresh,
    // which replaces the entries and also fetches the text that the next try compares with. The
    // INI values written above stay.
    if (DBTOOLS::GetRecordsAffected() == 0) {
        MeravoBAS::ReopenCurrent();
        FillControls();
        FormShowMode->setValue(0);
        LanguageBas::ShowMsg(MsgChangedElsewhere);
        return false;
    }
    // Reads the saved text back, as the basis for the next comparison and before the cells are
    // used below.
    m_settingsRead = MeravoBAS::LoadProjektSettings(m_storedSetting);

    ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    // The defaults hold a single position, that of imprint 0; the print service gets all four with
    // their fonts.
    defaults.CopyrightX = cell(VBTools::GVCopyrightX).toLong();
    defaults.CopyrightY = cell(VBTools::GVCopyrightY).toLong();
    framework::PrintStartService &print = framework::PrintStartService::instance();
    for (int i = 0; i < 4; ++i)
        print.SetImprint(i, {cell(qint16(VBTools::GVCopyrightX + i)).toLong(), cell(qint16(VBTools::GVCopyrightY + i)).toLong(),
                             cell(qint16(VBTools::GVCopyrightFont + i)).toString()});
    defaults.SCHideSeektab = cellTrue(VBTools::GVSuchtabUnsichtbar);
    // Nothing is pending any more; the close that follows relies on this.
    FormShowMode->setValue(0);
    MeravoBAS::ReopenCurrent();
    return true;
}

// Serves the button and Escape. With unsaved changes the first call reloads the stored settings
// and keeps the form open, and a second call closes it. If the reload fails, the form closes at
// once, as it has no stored state to show. In mode 2 nothing happens.
void System::End()
{
    if (FormShowMode->Value() == 1) {
        bool read = false;
        {
            const framework::HandlerOf handler(this);
            read = FillControls();
        }
        FormShowMode->setValue(0);
        if (!read)
            close();
    } else if (FormShowMode->Value() == 0) {
        close();
    }
}

void System::showEvent(QShowEvent *event)
{
    // The close below is put off with a zero timer, so it runs from the event loop once showing is
    // done.
    QDialog::showEvent(event);
    // The settings as stored could not be read: the form does not stay.
    if (!m_settingsRead)
        QTimer::singleShot(0, this, [this] { close(); });
}

void System::keyPressEvent(QKeyEvent *event)
{
    // Not left to QDialog, whose Escape rejects the dialog straight away and would skip the step
    // that only drops the changes.
    if (event->key() == Qt::Key_Escape) {
        End();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Asks only when there are unsaved changes. It hands over store and not Accept, because Accept
// would call close again while a close is already under way.
bool System::ConfirmClose()
{
    const framework::HandlerOf handler(this);
    return FormShowMode->Value() != 1 || framework::AskSaveBeforeClose(this, [this] { return store(); });
}

void System::closeEvent(QCloseEvent *event)
{
    // A refused close leaves the form as it is. The position is stored only once the form really
    // goes.
    if (!MayClose()) {
        event->ignore();
        return;
    }
    VBTools::SaveFormPosition(this);
    event->accept();
}
