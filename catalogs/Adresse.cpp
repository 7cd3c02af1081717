/*
 * Shows and edits the single clinic record that the start database object hands over as a map from
 * column name to text. Boxes are matched to columns by their Tag property, so filling, comparing
 * and saving all run over the same names. Two snapshots drive a save: the texts as the boxes
 * showed them decide which fields changed, and the values as stored become the conditions under
 * which those fields are written. Once a save has asked for the start database, both ways out must
 * restore the clinic type and reopen the data database.
 */
#include "catalogs/Adresse.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "catalogs/Katalog.h"
#include "catalogs/KatalogUnits.h"
#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/StartDatabase.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsForms.h"

namespace {

constexpr qint16 Clinic = 1;
// The record was changed at another workstation since the form read it.
constexpr int MsgChangedElsewhere = 8002;
// The write was refused: by another workstation's lock, or for another
// reason than the input.
constexpr int MsgSaveLocked = 8023;
constexpr int MsgSaveRefused = 8040;

CatalogueForm::Settings clinicSettings()
{
    CatalogueForm::Settings s;
    s.formName = QStringLiteral("Adresse");
    s.tableNr = Clinic;
    // In twips. InitStammForm sets the same height again outside maintenance mode, so the two
    // numbers must be changed together.
    s.cardHeight = 6122;
    s.cardWidth = 7400;
    s.checksEditRight = false;
    return s;
}

// The tag is the column name without the table prefix. It is upper-cased wherever it is used as a
// key, so "ArztLeit" finds ARZTLEIT. The length also cuts texts set by the program, not only typed
// ones.
QLineEdit *field(QWidget *parent, const char *name, const char *tag, int length)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setProperty("Tag", QLatin1String(tag));
    box->setMaxLength(length);
    return box;
}

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

}  // namespace

// The table number passed in is ignored: clinicSettings fixes the table. The search frame, result
// grid and delete button come with the base form and are hidden, as there is just one record to
// show.
Adresse::Adresse(QWidget *owner, qint16) : CatalogueForm(owner, clinicSettings())
{
    SuchFrame->hide();
    SuchErgTab->hide();
    BMDel->hide();
    BezeichLab->setObjectName(QStringLiteral("Name1Lab"));
    Name2 = field(StammFrame, "Name2", "NAME2", 100);
    Strasse = field(StammFrame, "Strasse", "STRASSE", 100);
    PLZ = field(StammFrame, "PLZ", "PLZ", 8);
    Ort = field(StammFrame, "Ort", "ORT", 100);
    Tel = field(StammFrame, "Tel", "TEL", 50);
    Fax = field(StammFrame, "Fax", "FAX", 50);
    HFK = field(StammFrame, "HFK", "HFK", 100);
    HygBeauftrag = field(StammFrame, "HygBeauftrag", "HYGBEAUFTR", 100);
    ArztLeit = field(StammFrame, "ArztLeit", "ArztLeit", 100);
    LeitOArzt = field(StammFrame, "LeitOArzt", "LeitOArzt", 100);
    Info = new QPlainTextEdit(StammFrame);
    Info->setObjectName(QStringLiteral("Info"));
    Info->setProperty("Tag", QStringLiteral("INFO"));
    Info->setMaximumHeight(60);
    Info->setTabChangesFocus(true);
    // Carries no Tag and lies outside StammFrame, so the loops over tagged boxes pass it by. Each
    // method that needs it names it and, for showing and reading, asks maintenance() first.
    Setting = new QPlainTextEdit(topArea());
    Setting->setObjectName(QStringLiteral("Setting"));
    Setting->hide();
    PLZ->setMaximumWidth(70);
    Fax->setMaximumWidth(160);

    QGridLayout *card = cardLayout();
    card->addWidget(Bezeich, 1, 1, 1, 3);
    card->addWidget(label(StammFrame, "Name2Lab", LanguageBas::GetText(52) + QStringLiteral("-2")), 2, 0);
    card->addWidget(Name2, 2, 1, 1, 3);
    card->addWidget(label(StammFrame, "StrasseLab", LanguageBas::GetText(54)), 3, 0);
    card->addWidget(Strasse, 3, 1, 1, 3);
    card->addWidget(label(StammFrame, "OrtLab", LanguageBas::GetText(55)), 4, 0);
    card->addWidget(PLZ, 4, 1);
    card->addWidget(Ort, 4, 2, 1, 2);
    card->addWidget(label(StammFrame, "TelLab",
                          LanguageBas::GetText(56) + QStringLiteral(" / ") + LanguageBas::GetPrintText(57)),
                    5, 0);
    card->addWidget(Tel, 5, 1, 1, 2);
    card->addWidget(Fax, 5, 3);
    card->addWidget(label(StammFrame, "HFKLab", QStringLiteral("HFK")), 6, 0);
    card->addWidget(HFK, 6, 1, 1, 3);
    card->addWidget(label(StammFrame, "HygBeauftragLab", QStringLiteral("Hygienearzt")), 7, 0);
    card->addWidget(HygBeauftrag, 7, 1, 1, 3);
    card->addWidget(label(StammFrame, "ArztLeitLab", LanguageBas::GetText(123)), 8, 0);
    card->addWidget(ArztLeit, 8, 1, 1, 3);
    card->addWidget(label(StammFrame, "LeitOArztLab", LanguageBas::GetText(124)), 9, 0);
    card->addWidget(LeitOArzt, 9, 1, 1, 3);
    card->addWidget(label(StammFrame, "Label1", QStringLiteral("Info")), 10, 0, Qt::AlignTop);
    card->addWidget(Info, 10, 1, 1, 3);
    topLayout()->addWidget(Setting);
    // setPlainText and clear raise this signal as typing does. AfterLoad and Save therefore put
    // setState(0) after ShowKlinikDaten, so that filling the box does not leave the form marked as
    // edited.
    connect(Setting, &QPlainTextEdit::textChanged, this, [this] { SetFormMode(); });
}

// Asked afresh at each call. m_shown and a later boxTexts must be taken under the same answer, as
// SETTING is a key only in maintenance mode.
bool Adresse::maintenance() const
{
    return util::ShellServices::instance().maintenanceSupervisor();
}

// Line edits only: boxTexts reads whatever is not a line edit from Info. Info itself is not in the
// list, so boxTexts adds it, and enabling and disabling leave it alone.
QList<QWidget *> Adresse::fields() const
{
    return {PLZ, Fax, Tel, Ort, HFK, HygBeauftrag, LeitOArzt, ArztLeit, Code, Strasse, Name2, Bezeich};
}

void Adresse::InitStammForm()
{
    CatalogueForm::InitStammForm();
    BezeichLab->setText(LanguageBas::GetText(52) + QStringLiteral("-1"));
    KeyLab->setText(maintenance() ? QStringLiteral("Kundennummer") : LanguageBas::GetText(536));
    Setting->setVisible(maintenance());
    setCardHeight(maintenance() ? 8400 : 6122);
}

// Refreshes the start database's copy of the record first, because ShowKlinikDaten fills the boxes
// from that copy and not from the table. Without a start database the boxes stay as they are.
void Adresse::AfterLoad()
{
    // Another workstation may have saved the record since start-up.
    if (framework::StartDatabase *start = framework::StartDatabase::instance())
        start->ReadKlinikDaten();
    EnableStammFields();
    setState(2);
    ShowKlinikDaten();
    setState(0);
}

void Adresse::ClearStammCard()
{
    CatalogueForm::ClearStammCard();
    Setting->clear();
}

void Adresse::DisableStammFields()
{
    for (QWidget *w : fields())
        w->setEnabled(false);
}

void Adresse::EnableStammFields()
{
    for (QWidget *w : fields())
        w->setEnabled(true);
}

void Adresse::EditModeButtons(int value)
{
    VBTools::SetEditModeButtonsNoDel(this, value, false, false);
}

// Fills the boxes and renews both snapshots, so a save must have taken its changed fields before
// calling this. AfterLoad uses it for the first display, Save for showing what is stored
// afterwards.
void Adresse::ShowKlinikDaten()
{
    framework::StartDatabase *start = framework::StartDatabase::instance();
    if (!start)
        return;
    m_read = start->KlinikDaten();
    // The condition of a save compares with the code as stored, not with
    // the trimmed one the program goes by.
    if (m_read.contains(QStringLiteral("CODE_AS_STORED")))
        m_read.insert(QStringLiteral("CODE"), m_read.take(QStringLiteral("CODE_AS_STORED")));
    // Goes over all child widgets rather than fields(), so Info is reached through its tag too. A
    // column missing from the record gives an empty box. Line edits get trimmed text, multi-line
    // boxes the text with its blanks.
    for (QWidget *w : findChildren<QWidget *>()) {
        const QString tag = w->property("Tag").toString().trimmed().toUpper();
        if (tag.isEmpty())
            continue;
        if (auto *line = qobject_cast<QLineEdit *>(w))
            line->setText(m_read.value(tag).trimmed());
        else if (auto *text = qobject_cast<QPlainTextEdit *>(w))
            text->setPlainText(m_read.value(tag));
    }
    if (maintenance())
        Setting->setPlainText(m_read.value(QStringLiteral("SETTING")));
    // Must follow the filling, as it reads back what the boxes made of the values. A postcode
    // stored with nine characters is cut to eight by its box; compared with m_read it would count
    // as a change, compared with m_shown it does not.
    m_shown = boxTexts();
    m_recid = m_read.value(QStringLiteral("RECID")).toInt();
    m_recordShown = true;
    StammFrame->setTitle(LanguageBas::GetText(60) + QStringLiteral("  (") + m_read.value(QStringLiteral("CODE")).trimmed() +
                         QLatin1Char(')'));
}

QHash<QString, QString> Adresse::boxTexts() const
{
    QHash<QString, QString> texts;
    QList<QWidget *> card = fields();
    card << Info;
    for (QWidget *w : card) {
        const QString tag = w->property("Tag").toString().trimmed().toUpper();
        auto *line = qobject_cast<QLineEdit *>(w);
        if (!tag.isEmpty())
            texts.insert(tag, (line ? line->text() : Info->toPlainText()).trimmed());
    }
    // Outside maintenance mode the key is missing, so the settings text can never be among the
    // fields a save writes.
    if (maintenance())
        texts.insert(QStringLiteral("SETTING"), Setting->toPlainText().trimmed());
    return texts;
}

// Starts from all boxes and drops those that still read as in m_shown; what is left maps column
// names to new texts. With "ab1" shown, "AB1" is dropped although Save has upper-cased the box,
// while "AB2" stays.
QHash<QString, QString> Adresse::changedFields() const
{
    QHash<QString, QString> changed = boxTexts();
    for (auto it = changed.begin(); it != changed.end();) {
        // A code is stored upper-cased once the user changes it; one stored
        // in lower case counts as changed only beyond letter case.
        const bool code = it.key() == QLatin1String("CODE");
        if (code ? vb::UCase(it.value()) == vb::UCase(m_shown.value(it.key())) : it.value() == m_shown.value(it.key()))
            it = changed.erase(it);
        else
            ++it;
    }
    return changed;
}

// Runs in a fixed order: tidy the boxes, find the changes, switch to the start database, write,
// read back, switch back, and only then show a message. The message thus appears with the data
// database open again and the wait cursor gone.
void Adresse::Save()
{
    framework::StartDatabase *start = framework::StartDatabase::instance();
    if (!start) {
        // Without the start database nothing can be saved: say so rather
        // than leave the click unanswered.
        LanguageBas::ShowMsgVar(9402, QStringLiteral("Klinikadresse speichern"));
        return;
    }
    // Upper-casing and trimming come before the comparison, so the texts compared are the same
    // ones that are written and later checked against the stored record.
    Code->setText(vb::UCase(Code->text()));
    VBTools::TrimTextBoxes(this);
    // Only what the user changed is written, and only while the stored
    // value is still the one the form read: another workstation's save of
    // the same record in the meantime is kept, not undone.
    const QHash<QString, QString> changed = changedFields();
    // Leaves before the switch of databases, so a save without changes needs no exclusive access.
    if (changed.isEmpty()) {
        setState(0);
        return;
    }
    VBTools::WaitCursorOn();
    // Kept from before the switch and put back on both ways out, each time ahead of
    // ReopenDataDatabase.
    const int kind = start->KlinikTyp();
    const qint32 recid = m_read.value(QStringLiteral("RECID")).toInt();
    // A start database held by another workstation: its message has been
    // shown; the data database comes back and the typed values stay.
    if (!start->OpenStartDatabaseExclusive()) {
        start->SetKlinikTyp(kind);
        start->ReopenDataDatabase();
        VBTools::WaitCursorOff();
        return;
    }
    // The check and the write are one statement, so no other save can come
    // between them on a server either.
    const QString prefix = DBTOOLS::GetTabPrefix(Clinic);
    SQLDefinition update;
    update.SQLRecordMode(DBTOOLS::PassThroughMode());
    update.SQLUpdate(vb::Variant(qint32(Clinic)));
    update.SQLWhere(QStringLiteral("KL_RECID = ") + QString::number(recid));
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        // The settings text is stored as typed, also when empty.
        const bool setting = it.key() == QLatin1String("SETTING");
        // An emptied fax number is written as null, an emptied settings text as an empty text.
        update.SQLSet(it.key(), it.value().isEmpty() && !setting ? vb::Variant::null() : vb::Variant(it.value()));
        // Adds one condition for each changed field, compared with the value as stored. Changing
        // only Tel tests only TEL, so another workstation's new Ort neither blocks this save nor
        // is overwritten by it.
        update.SQLWhere(DBTOOLS::StoredAsRead(prefix + it.key(), m_read.value(it.key())));
    }
    const bool saved = DBTOOLS::ExecSQL(update.SQL(), update.SQLRecordMode(), false, true);
    // The error, its reason and the row count are fetched directly after the statement, ahead of
    // the database calls that read the record back.
    const int refusal = saved ? 0 : DBTOOLS::GetLastDBError();
    const QString reason = saved ? QString() : DBTOOLS::GetLastErrorReason().trimmed();
    // A statement whose conditions no longer hold succeeds but touches no row. That is the sign of
    // a conflict, as opposed to a refused write.
    const bool conflict = saved && DBTOOLS::GetRecordsAffected() == 0;
    bool same = false;
    // Also runs after a conflict, since saved is true then: the boxes and both snapshots take the
    // stored values, and the next save starts from them. If the record cannot be opened, same
    // stays false and the user is told.
    if (saved && Katalog::OpenStammRecord(m_rs, Clinic, QStringLiteral("KL_RECID = ") + QString::number(recid))) {
        start->CheckStartDB(true);
        const QHash<QString, QString> stored = start->KlinikDaten();
        same = true;
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            same = same && stored.value(it.key()).trimmed() == it.value();
        setState(2);
        ShowKlinikDaten();
        setState(0);
    }
    Katalog::CloseStammRecordset(m_rs);
    start->SetKlinikTyp(kind);
    start->ReopenDataDatabase();
    VBTools::WaitCursorOff();
    // Tested first because a conflict also has saved set, and its fields will usually differ from
    // the stored ones; the next branch would otherwise take it.
    if (conflict) {
        // The form shows the stored values now; the user's changes are gone.
        LanguageBas::ShowMsg(MsgChangedElsewhere);
    } else if (saved && !same) {
        setState(1);
        LanguageBas::ShowMsg(8001);
    } else if (!saved && db::err::isBusyRefusal(refusal)) {
        LanguageBas::ShowMsg(MsgSaveLocked);
    } else if (!saved) {
        // After a refused write the record was not read back, so the typed values and the
        // snapshots are unchanged and the save can be tried again.
        LanguageBas::ShowMsgVar(MsgSaveRefused, reason);
    }
}

void Adresse::CancelEdit()
{
    NoDisplay();
    VBTools::SafeSetFocus(BMEnd);
    BMEnd->setDefault(true);
    setState(0);
}

// The height is set only when it differs, so a resize that leads back here finds nothing more to
// do. The top area is then stretched over the whole form.
void Adresse::ResizeForm()
{
    // One record and no search: the form is its card.
    SuchErgTab->hide();
    const int cardPx = Katalog::pixelsFromTwipsY(effectiveCardHeight());
    if (height() != cardPx)
        resize(width(), cardPx);
    topArea()->setGeometry(0, 0, width(), cardPx);
}

QList<QWidget *> Adresse::CardTabOrder() const
{
    return {Code, Bezeich, Name2, Strasse, PLZ, Ort, Tel, Fax, HFK, HygBeauftrag, ArztLeit, LeitOArzt, Info};
}
