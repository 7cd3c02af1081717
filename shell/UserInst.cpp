/*
 * Lets a supervisor find, create, change and delete the users of table 54. FormShowMode steers the
 * form: 0 is clean, 1 edited and 2 loading, and stateChanged sets the buttons and the search to
 * match. ShowUser fills the controls and remembers the stored values; save writes only the fields
 * that differ from them, on condition that the database still holds what was read. The first show
 * opens the start database after the check of the supervisor right, and closeEvent gives it back,
 * so the reads and writes of users belong between the two.
 */
#include "shell/UserInst.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <utility>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/HandlerWait.h"
#include "framework/TabTools.h"
#include "framework/UnsavedWork.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "shell/Login.h"
#include "shell/Passwords.h"
#include "shell/User.h"
#include "shell/UserForms.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsProfile.h"

namespace {

const qint16 UserTable = 54;
const QString Rights = QStringLiteral("BERECHTIGUNG");
// Shown when a conditional update found no row that still holds the values the form had read.
constexpr int MsgChangedElsewhere = 8010;
// Another workstation's write refused the begin or the write: nothing was stored.
constexpr int MsgUserSaveLocked = 8046;

// One condition for both counts, before and inside the transaction, so that they ask the same
// question.
QString nameTaken(const QString &name)
{
    return QStringLiteral("USR_NAME = ") + DBTOOLS::SQLString(name, false, false, true);
}

// The rights as the boxes show them, in the setting text `setting`.
void setRights(QString &setting, bool super, bool layout, bool edit)
{
    // Replaces just these three entries; the same text also carries other settings, such as the
    // user's window placement.
    VBTools::SetProfileValue(setting, Rights, QStringLiteral("SUPERVISOR"), vb::Variant(super ? 1 : 0));
    VBTools::SetProfileValue(setting, Rights, QStringLiteral("LAYOUT"), vb::Variant(layout ? 1 : 0));
    VBTools::SetProfileValue(setting, Rights, QStringLiteral("BEARBEITEN"), vb::Variant(edit ? 1 : 0));
}

int box(const QString &text, int style)
{
    return ui::MessageService::instance().show(text, LanguageBas::ProgramTitle(), style);
}

}  // namespace

// Builds and connects the controls without touching the database; texts that depend on the
// language and the first state follow in loadForm.
UserInst::UserInst(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("UserInst"));
    setProperty("Tag", QStringLiteral("USERINST"));
    setWindowTitle(QStringLiteral("Benutzerrechte"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(470, 330);

    SuchTab = new grid::SpreadGrid(this);
    SuchTab->setObjectName(QStringLiteral("SuchTab"));
    SuchTab->setGeometry(12, 12, 446, 48);

    m_nameLab = new QLabel(this);
    m_nameLab->setGeometry(12, 76, 150, 22);
    Namen = new QLineEdit(this);
    Namen->setObjectName(QStringLiteral("Namen"));
    Namen->setProperty("Tag", QStringLiteral("Bezeich"));
    // With the check in checkEntries this makes a name 4 to 12 characters long.
    Namen->setMaxLength(12);
    Namen->setGeometry(170, 74, 200, 26);
    Login::CapitalizeTyping(Namen);

    m_passLab = new QLabel(this);
    m_passLab->setGeometry(12, 112, 150, 22);
    m_confirmLab = new QLabel(QStringLiteral("bestätigen"), this);
    m_confirmLab->setGeometry(12, 146, 150, 22);
    for (int i = 0; i < 2; ++i) {
        Passwort[i] = new QLineEdit(this);
        Passwort[i]->setObjectName(QStringLiteral("Passwort"));
        // Both boxes share one object name; the index tells the password (0) from its confirmation
        // (1).
        Passwort[i]->setProperty("index", i);
        Passwort[i]->setProperty("Tag", QStringLiteral("Pass"));
        Passwort[i]->setEchoMode(QLineEdit::Password);
        Passwort[i]->setMaxLength(12);
        Passwort[i]->setGeometry(170, 110 + 34 * i, 200, 26);
    }

    m_rightsFrame = new QGroupBox(this);
    m_rightsFrame->setGeometry(12, 184, 446, 84);
    Super = new QCheckBox(m_rightsFrame);
    Super->setObjectName(QStringLiteral("Super"));
    Super->setGeometry(12, 24, 200, 22);
    Bearbeiten = new QCheckBox(QStringLiteral("Bearbeiten"), m_rightsFrame);
    Bearbeiten->setObjectName(QStringLiteral("Bearbeiten"));
    Bearbeiten->setGeometry(12, 52, 200, 22);
    Layout = new QCheckBox(QStringLiteral("Layout"), m_rightsFrame);
    Layout->setObjectName(QStringLiteral("Layout"));
    Layout->setGeometry(230, 24, 200, 22);
    StdUser = new QCheckBox(QStringLiteral("Standarduser"), m_rightsFrame);
    StdUser->setObjectName(QStringLiteral("StdUser"));
    StdUser->setGeometry(230, 52, 200, 22);

    BMAccept = new QPushButton(QStringLiteral("&Neu-"), this);
    BMAccept->setObjectName(QStringLiteral("BMAccept"));
    BMAccept->setGeometry(118, 284, 106, 32);
    BMDel = new QPushButton(QStringLiteral("&Löschen-"), this);
    BMDel->setObjectName(QStringLiteral("BMDel"));
    BMDel->setGeometry(234, 284, 106, 32);
    BMDel->setEnabled(false);
    BMEnd = new QPushButton(QStringLiteral("&Schließen"), this);
    BMEnd->setObjectName(QStringLiteral("BMEnd"));
    BMEnd->setGeometry(350, 284, 106, 32);

    SeekTabCallBack = new ui::HiddenOptionButton(this, QStringLiteral("SeekTabCallBack"));
    FormShowMode = new ui::HiddenCheckBox(this, QStringLiteral("FormShowMode"));

    connect(BMAccept, &QPushButton::clicked, this, &UserInst::acceptClicked);
    connect(BMDel, &QPushButton::clicked, this, &UserInst::deleteClicked);
    connect(BMEnd, &QPushButton::clicked, this, &UserInst::endClicked);
    FormShowMode->onChange(this, [this](int state) { stateChanged(state); });
    // The result list reports a chosen row through this hidden button. While edits are pending the
    // choice is ignored, as ShowUser would overwrite them.
    SeekTabCallBack->onClick(this, [this] {
        if (FormShowMode->Value() == 1)
            return;
        // Item 1 is RECID, the first column that Search selects.
        ShowUser(qint32(m_seek.SeekTabGetItem(1).toLong()));
    });
    // textEdited and clicked come only from the user, not from setText or setChecked, so filling
    // the controls in code does not mark the form as edited.
    for (QLineEdit *e : {Namen, Passwort[0], Passwort[1]})
        connect(e, &QLineEdit::textEdited, this, [this] { SetFormMode(); });
    for (QCheckBox *c : {Layout, Bearbeiten, StdUser})
        connect(c, &QCheckBox::clicked, this, [this] { SetFormMode(); });
    // The supervisor right brings the other two with it; taking it away leaves them as they are.
    // setChecked sends no clicked signal, so the state is set once below.
    connect(Super, &QCheckBox::clicked, this, [this](bool on) {
        if (on) {
            Layout->setChecked(true);
            Bearbeiten->setChecked(true);
        }
        SetFormMode();
    });
    // Mode 0 is the end of editing a cell; leaving it unchanged starts no search.
    connect(SuchTab, &grid::SpreadGrid::editModeChanged, this, [this](int col, int row, int mode, bool changed) {
        if (mode == 0 && changed)
            Search(TabTools::GetCellValue(SuchTab, col, row).toString());
    });
    // A double click on an empty search cell searches with "*" in place of a typed name.
    connect(SuchTab, &grid::SpreadGrid::cellDoubleClicked, this, [this](int, int) {
        if (TabTools::GetCellValue(SuchTab, 2, 1).toString().trimmed().isEmpty())
            Search(QStringLiteral("*"));
    });
    connect(SuchTab, &grid::SpreadGrid::gotFocus, this, [this] { TabTools::TabEditOn(SuchTab, true, BMAccept); });
    connect(SuchTab, &grid::SpreadGrid::lostFocus, this, [this] { TabTools::TabEditOff(SuchTab, 2, 1, BMAccept); });
    // The focus moves on to the neighbouring controls only while no result list is loaded.
    connect(SuchTab, &grid::SpreadGrid::advance, this, [this](bool forward) {
        if (!m_seek.SeekTabLoaded())
            TabTools::TabAdvance(SuchTab, 2, 1, forward, Namen, BMEnd);
    });
    // The form deletes itself after closing, so a pointer to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
}

UserInst::~UserInst()
{
    // The grid loses the focus while it is destroyed; its handlers must not run then.
    disconnect(SuchTab, nullptr, this, nullptr);
}

void UserInst::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_loaded)
        return;
    // Set before the load, because events run while it waits and another show event would
    // otherwise start a second load.
    m_loaded = true;
    // The load waits for another workstation's write to the start database
    // with window events running; a close asked for meanwhile comes once
    // the load is over (the waits hold it).
    const framework::HandlerOf handler(this);
    // Queued rather than called, so the close comes after this show event and its handler guard
    // have ended.
    if (!loadForm())
        QTimer::singleShot(0, this, [this] { close(); });
}

bool UserInst::loadForm()
{
    VBTools::RestoreFormPosition(this, true);
    VBTools::WaitCursorOn();
    // In state 2 stateChanged returns at once and SetFormMode does nothing, so the set-up below
    // does not count as an edit.
    FormShowMode->setValue(2);
    setWindowTitle(QStringLiteral("Benutzerrechte"));
    m_nameLab->setText(LanguageBas::GetText(52));
    m_rightsFrame->setTitle(LanguageBas::GetText(159));
    m_passLab->setText(LanguageBas::GetText(156));
    Super->setText(LanguageBas::GetText(160));
    SuchTab->setMaxRows(1);
    SuchTab->setMaxCols(2);
    TabTools::SetColumn(SuchTab, 1, 0, vb::Variant(QString()), grid::CellTypeInteger, false, 0);
    TabTools::SetColumn(SuchTab, 2, 40, vb::Variant(LanguageBas::GetText(52)), grid::CellTypeEdit, false, 255);
    TabTools::SetSeekTabColors(SuchTab);
    enableEntries(false);
    FormShowMode->setValue(0);
    BMDel->setEnabled(false);
    VBTools::WaitCursorOff();
    // Checked before the databases are switched: a refusal leaves the data database open and the
    // other windows usable.
    if (!shell::CheckSupervisorRight())
        return false;
    VBTools::WaitCursorOn();
    // Remembers whether closeEvent has something to give back. After a failed open the data
    // database has already been restored, and LeaveUserForm must not run again.
    m_startOpen = shell::OpenStartForUserForm(this);
    VBTools::WaitCursorOff();
    return m_startOpen;
}

void UserInst::SetFormMode()
{
    if (FormShowMode->Value() != 2)
        FormShowMode->setValue(1);
}

void UserInst::stateChanged(int state)
{
    if (state == 2)
        return;
    VBTools::SetEditModeButtons(this, state);
    const bool clean = state == 0;
    // Deleting needs a stored user without pending edits. The value is read here, so m_recid must
    // be set before the state goes to 0.
    BMDel->setEnabled(clean && m_recid > 0);
    // The search is locked during editing, so that no other user can replace the typed values.
    SuchTab->setEnabled(clean);
    if (clean)
        m_seek.SeekTabEnable();
    else
        m_seek.SeekTabDisable();
}

void UserInst::Search(const QString &text)
{
    // A blank text is ignored before the unload, so a list already shown stays.
    if (text.trimmed().isEmpty())
        return;
    m_seek.SeekUnload(false);
    SQLDefinition q;
    q.SQLRecordMode(DBTOOLS::PassThroughMode());
    q.SQLSelect(QStringLiteral("USER_ID.RECID, USER_ID.Name"));
    q.SQLFrom(vb::Variant(UserTable));
    q.SQLWhere(QStringLiteral("USER_ID.Name LIKE ") + DBTOOLS::SQLString(text.trimmed(), true));
    m_seek.SeekTabShowSQL(this, SeekTabCallBack, QStringLiteral("0|15|"), false, q, false);
    // The cell is empty again afterwards, so the next double click searches for "*".
    TabTools::SetCellText(SuchTab, 2, 1, vb::Variant(QString()));
}

void UserInst::ShowUser(qint32 recid)
{
    SQLDefinition q;
    q.SQLRecordMode(DBTOOLS::PassThroughMode());
    q.SQLSelect(QStringLiteral("*"));
    q.SQLFrom(vb::Variant(UserTable));
    q.SQLWhere(QStringLiteral("USR_RECID = %1").arg(recid));
    DBTOOLS::RecordsetPtr rs;
    // On each of these failures the method leaves without changing anything, m_recid included;
    // showStored relies on that.
    if (recid <= 0 || !DBTOOLS::OpenRS(rs, q.SQL(), db::dbOpenSnapshot, q.SQLRecordMode()) || !rs || rs->eof())
        return;
    // Going through 2 and back to 0 makes the state change even on a clean form, so stateChanged
    // runs with the new m_recid.
    FormShowMode->setValue(2);
    Namen->setText(DBTOOLS::NoNull(rs->value(u"USR_NAME")).toString().trimmed());
    // Passwords are never shown: empty boxes keep the stored one.
    Passwort[0]->clear();
    Passwort[1]->clear();
    // These three are kept exactly as stored, untrimmed, because save puts them into its
    // conditions and a tidied value would no longer match.
    m_readSetting = DBTOOLS::NoNull(rs->value(u"USR_SETTING")).toString();
    m_readMenu = DBTOOLS::NoNull(rs->value(u"USR_MENU")).toString();
    m_readPassword = DBTOOLS::NoNull(rs->value(u"USR_PASSWORD")).toString();
    const vb::Variant setting(m_readSetting);
    // A right without an entry does not read as 1 and leaves its box clear.
    Super->setChecked(VBTools::GetProfileLong(setting, Rights, QStringLiteral("SUPERVISOR")) == 1);
    Layout->setChecked(VBTools::GetProfileLong(setting, Rights, QStringLiteral("LAYOUT")) == 1);
    Bearbeiten->setChecked(VBTools::GetProfileLong(setting, Rights, QStringLiteral("BEARBEITEN")) == 1);
    StdUser->setChecked(DBTOOLS::NoNull(rs->value(u"USR_MENU")).toString().trimmed() == QLatin1String("1"));
    m_recid = recid;
    m_newUser = false;
    enableEntries(true);
    // The name of a stored user is fixed: save writes NAME only when it inserts.
    Namen->setEnabled(false);
    FormShowMode->setValue(0);
}

void UserInst::clearEntries()
{
    for (QLineEdit *e : {Namen, Passwort[0], Passwort[1]})
        e->clear();
    for (QCheckBox *c : {Super, Bearbeiten, Layout, StdUser})
        c->setChecked(false);
}

void UserInst::enableEntries(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{Namen, Passwort[0], Passwort[1], Super, Bearbeiten, Layout,
                                                      StdUser})
        w->setEnabled(on);
}

void UserInst::accept()
{
    // Enter goes to the default button, never past the checks.
}

void UserInst::reject()
{
    // Escape takes the way of the end button, so with pending edits it discards them first and
    // does not close.
    endClicked();
}

// One button with two tasks: in state 0 it starts a new user, in state 1 it saves. While the form
// is loading it only unloads the result list.
void UserInst::acceptClicked()
{
    m_seek.SeekUnload(false);
    if (FormShowMode->Value() == 0) {
        clearEntries();
        m_newUser = true;
        // Zero marks an entry without a row yet; endClicked then empties the form where it would
        // otherwise read the user again.
        m_recid = 0;
        FormShowMode->setValue(1);
        enableEntries(true);
        Namen->setFocus();
        return;
    }
    if (FormShowMode->Value() == 1)
        save();
}

bool UserInst::checkEntries()
{
    const QString name = Namen->text().trimmed();
    // "ABC" is refused, "ABCD" passes.
    if (name.size() <= 3) {
        LanguageBas::ShowMsg(6060);
        Namen->setFocus();
        return false;
    }
    // Only a stored user with both boxes empty keeps the password. Text in the confirmation alone
    // counts as a change and then fails on the empty first box.
    const bool keep = !m_newUser && Passwort[0]->text().isEmpty() && Passwort[1]->text().isEmpty();
    if (!keep) {
        if (Passwort[0]->text().trimmed().isEmpty() || !User::PruefePasswort(Passwort[0]->text())) {
            LanguageBas::ShowMsg(6012);
            Passwort[0]->clear();
            Passwort[0]->setFocus();
            return false;
        }
        // Compared untrimmed: "abcd" and "abcd " do not match.
        if (Passwort[0]->text() != Passwort[1]->text()) {
            box(QStringLiteral("Fehler bei Passworteingabe, bitte geben Sie das Passwort erneut ein."), ui::OkOnly);
            Passwort[0]->clear();
            Passwort[1]->clear();
            Passwort[0]->setFocus();
            return false;
        }
    }
    if (m_newUser) {
        // The same name, without regard to case: "ABCD" may join "ABCDE".
        // The save asks again inside its transaction.
        const DBTOOLS::RowCount same = DBTOOLS::CountRecords(UserTable, vb::Variant(nameTaken(name)), true);
        // A count that could not be read passes here; save counts again and refuses in that case.
        if (same.known() && same.value() != 0) {
            box(QStringLiteral("Ein User mit diesem Namen existiert bereits."), ui::Critical | ui::OkOnly);
            return false;
        }
    }
    return true;
}

bool UserInst::save()
{
    // Checked here and not in the button's handler, because ConfirmClose offers this save as well.
    if (!shell::CheckSupervisorRight())
        return false;
    if (!checkEntries())
        return false;
    const bool keepPassword = !m_newUser && Passwort[0]->text().isEmpty() && Passwort[1]->text().isEmpty();
    // Hashed before the transaction begins, so a failure can return with nothing to roll back.
    const QString hash = keepPassword ? QString() : Passwords::Hash(Passwort[0]->text());
    if (!keepPassword && hash.isEmpty())
        return false;
    // Only what the user changed is written, each under the condition that
    // it is still stored as the form read it: another supervisor's save in
    // the meantime is kept, not undone.
    const vb::Variant read(m_readSetting);
    auto readRight = [&](const char *key) {
        return VBTools::GetProfileLong(read, Rights, QLatin1String(key)) == 1;
    };
    // Compares the boxes with the rights read and not text with text: a missing entry and an entry
    // 0 both equal a clear box and cause no write.
    const bool rightsChanged = m_newUser || Super->isChecked() != readRight("SUPERVISOR") ||
                               Layout->isChecked() != readRight("LAYOUT") ||
                               Bearbeiten->isChecked() != readRight("BEARBEITEN");
    const QString menu = QString::fromLatin1(StdUser->isChecked() ? "1" : "0");
    const bool menuChanged = m_newUser || StdUser->isChecked() != (m_readMenu.trimmed() == QLatin1String("1"));
    // Nothing differs from what was read, so the form becomes clean without a transaction.
    if (!rightsChanged && !menuChanged && keepPassword) {
        FormShowMode->setValue(0);
        return true;
    }
    // An existing user's text is the base for the new one, so its entries outside the rights are
    // kept.
    QString setting = m_newUser ? QString() : m_readSetting;
    setRights(setting, Super->isChecked(), Layout->isChecked(), Bearbeiten->isChecked());

    const qint16 mode = DBTOOLS::PassThroughMode();
    // Silent: a refusal is told below, in the form's words.
    DBTOOLS::Transaction transaction(mode);
    // From here each step runs only while ok is true, so the first failure skips the rest and ends
    // in the common rollback below.
    bool ok = transaction.started();
    // Another supervisor may have made a user of that name since the check;
    // a count that could not be read is no free name.
    bool taken = false;
    if (ok && m_newUser) {
        const DBTOOLS::RowCount same =
            DBTOOLS::CountRecords(UserTable, vb::Variant(nameTaken(Namen->text().trimmed())), true);
        // A taken name and an unreadable count both stop the save, but only the first gets the
        // message about an existing user.
        taken = same.known() && same.value() != 0;
        ok = same.known();
    }
    ok = ok && !taken;
    SQLDefinition q;
    q.SQLRecordMode(mode);
    if (m_newUser) {
        q.SQLInsert(vb::Variant(UserTable));
        q.SQLSet(QStringLiteral("NAME"), vb::Variant(Namen->text().trimmed()));
    } else {
        // Each changed field adds its own condition to this one. If only the rights of user 7
        // changed, SETTING is written where USR_RECID is 7 and USR_SETTING is still as read; a
        // password changed elsewhere does not hinder it.
        q.SQLUpdate(vb::Variant(UserTable));
        q.SQLWhere(QStringLiteral("USR_RECID = %1").arg(m_recid));
    }
    if (!keepPassword) {
        q.SQLSet(QStringLiteral("PASSWORD"), vb::Variant(hash));
        if (!m_newUser)
            q.SQLWhere(DBTOOLS::StoredAsRead(QStringLiteral("USR_PASSWORD"), m_readPassword));
    }
    if (rightsChanged) {
        q.SQLSet(QStringLiteral("SETTING"), vb::Variant(setting));
        if (!m_newUser)
            q.SQLWhere(DBTOOLS::StoredAsRead(QStringLiteral("USR_SETTING"), m_readSetting));
    }
    if (menuChanged) {
        q.SQLSet(QStringLiteral("MENU"), vb::Variant(menu));
        if (!m_newUser)
            q.SQLWhere(DBTOOLS::StoredAsRead(QStringLiteral("USR_MENU"), m_readMenu));
    }
    ok = ok && DBTOOLS::ExecSQL(q.SQL(), mode, false, true);
    // An update that ran but met no row means that a value was changed or the user deleted
    // meanwhile. The count belongs to the last statement, so it is taken before the next one runs.
    const bool changedElsewhere = ok && !m_newUser && DBTOOLS::GetRecordsAffected() == 0;
    ok = ok && !changedElsewhere;
    // Taken inside the transaction and before the next statement, which needs it to spare the user
    // just inserted.
    const qint32 newRecid = ok && m_newUser ? DBTOOLS::GetLastRecid(0, UserTable, 0, true) : m_recid;
    // One standard user: the others lose the mark.
    if (ok && menuChanged && StdUser->isChecked()) {
        SQLDefinition clear;
        clear.SQLRecordMode(mode);
        clear.SQLUpdate(vb::Variant(UserTable));
        clear.SQLSet(QStringLiteral("MENU"), vb::Variant(QStringLiteral("0")));
        // If user 3 held the mark and user 7 gets it, 3 is set to '0' and 7 is left out. Both
        // writes share the transaction, so a failure here also undoes the first.
        clear.SQLWhere(QStringLiteral("USR_MENU = '1' AND USR_RECID <> %1").arg(newRecid));
        ok = DBTOOLS::ExecSQL(clear.SQL(), mode, false, true);
    }
    // The commit is a step like the others: if it fails, the rollback and the message follow.
    ok = ok && transaction.commit();
    if (!ok) {
        // Read before the rollback, which is a database call itself and could replace the error.
        const int refusal = DBTOOLS::GetLastDBError();
        transaction.rollback();
        if (taken) {
            box(QStringLiteral("Ein User mit diesem Namen existiert bereits."), ui::Critical | ui::OkOnly);
            return false;
        }
        if (changedElsewhere) {
            // The typed values are given up for what is stored now, so the next save compares with
            // current values.
            showStored();
            LanguageBas::ShowMsg(MsgChangedElsewhere);
            return false;
        }
        // Nothing was stored: the typed values stay, the form still editing.
        if (db::err::isBusyRefusal(refusal))
            LanguageBas::ShowMsg(MsgUserSaveLocked);
        else
            box(QStringLiteral("Fehler beim Speichern der Userdaten"), ui::OkOnly);
        return false;
    }
    m_recid = newRecid;
    m_newUser = false;
    Passwort[0]->clear();
    Passwort[1]->clear();
    Namen->setEnabled(false);
    // What was written now counts as read; with the old values the next save would match no row
    // and report a change made elsewhere. Fields that were not written keep the value read.
    if (rightsChanged)
        m_readSetting = setting;
    if (menuChanged)
        m_readMenu = menu;
    if (!keepPassword)
        m_readPassword = hash;
    // Comes last, since stateChanged enables the delete button from the m_recid set above.
    FormShowMode->setValue(0);
    return true;
}

void UserInst::showStored()
{
    const qint32 recid = m_recid;
    // Zero serves as a probe: ShowUser sets m_recid again only if it could read the row. If it
    // stays 0, the user is gone or unreadable and the form is emptied.
    m_recid = 0;
    ShowUser(recid);
    if (m_recid == 0) {
        clearEntries();
        enableEntries(false);
        m_newUser = false;
        FormShowMode->setValue(0);
        BMDel->setEnabled(false);
    }
}

void UserInst::deleteClicked()
{
    if (m_recid <= 0 || !shell::CheckSupervisorRight())
        return;
    // Compared in capitals, so "Supervisor" is protected too. The box is locked for a stored user
    // and therefore shows the name as read.
    if (vb::UCase(Namen->text().trimmed()) == QLatin1String("SUPERVISOR")) {
        box(QStringLiteral("Der Benutzer SUPERVISOR kann nicht gelöscht werden !"), ui::Information | ui::OkOnly);
        return;
    }
    if (box(QStringLiteral(" Wollen Sie diesen Benutzer wirklich aus der Datenbank entfernen ?"),
            ui::Question | ui::OkCancel) != ui::AnswerOk)
        return;
    // After a failure the user stays displayed with m_recid unchanged, so the deletion can be
    // tried again.
    if (!DBTOOLS::DeleteRecord(UserTable, vb::Variant(m_recid), true)) {
        box(QStringLiteral(" Fehler beim Löschen der Userdaten"), ui::OkOnly);
        return;
    }
    m_recid = 0;
    clearEntries();
    enableEntries(false);
    FormShowMode->setValue(0);
    // The form was usually in state 0 already, so the button is switched off directly and does not
    // depend on a state change.
    BMDel->setEnabled(false);
}

void UserInst::endClicked()
{
    // With pending edits the button only discards them; it takes a second press to close.
    if (FormShowMode->Value() != 1) {
        close();
        return;
    }
    BMEnd->setFocus();
    BMEnd->setDefault(true);
    m_newUser = false;
    // A stored user is read again from the database, which drops the typed values; an entry never
    // saved is simply emptied.
    if (m_recid > 0) {
        ShowUser(m_recid);
    } else {
        clearEntries();
        enableEntries(false);
    }
    // Needed even after ShowUser, which returns without touching the state when the row cannot be
    // read.
    FormShowMode->setValue(0);
    BMDel->setEnabled(m_recid > 0);
}

bool UserInst::ConfirmClose()
{
    // Only state 1 has something to lose; a clean or loading form closes without a question.
    return FormShowMode->Value() != 1 || framework::AskSaveBeforeClose(this, [this] { return save(); });
}

void UserInst::closeEvent(QCloseEvent *event)
{
    // A refused close leaves the form open and the start database with it.
    if (!MayClose()) {
        event->ignore();
        return;
    }
    // State 2 keeps changes during the closing from marking the form as edited.
    FormShowMode->setValue(2);
    if (m_startOpen) {
        // Cleared before the call, so that another close event cannot give the start database back
        // twice.
        m_startOpen = false;
        shell::LeaveUserForm();
    }
    m_seek.SeekUnload(false);
    VBTools::SaveFormPosition(this);
    // Not QDialog::closeEvent, which would go through reject().
    QWidget::closeEvent(event);
}
