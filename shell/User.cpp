/*
 * Keeps the record of the logged-in user and fills it from table 54, from the standard user's row
 * or from a built-in maintenance user. CheckLogin opens the rows by name, walks them to the one
 * whose hash the password verifies and copies that row into a single shared record. The rights are
 * later read out of the profile text in that record, so SetUserRechte must follow a log-in. Log-in
 * reads wait for other workstations, and their result keeps a wrong password apart from a read
 * that failed or was given up.
 */
#include "shell/User.h"

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/MainWindowService.h"
#include "platform/vb/Strings.h"
#include "shell/DataInitializeStart.h"
#include "shell/Passwords.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsIni.h"
#include "util/VBToolsProfile.h"

namespace User {

namespace {

const qint16 UserTable = 54;
// Section of the profile text in USR_SETTING that holds the rights; right() grants one only where
// its entry is 1.
const QString Rights = QStringLiteral("BERECHTIGUNG");

struct State {
    shell::UserDatenRec daten;
    bool loggedIn = false;
};
State &state()
{
    // Built on the first call, so other static objects may use it whatever their order of
    // construction.
    static State s;
    return s;
}

bool maintenance()
{
    return VBTools::GetGlobalValue(VBTools::GVWartungSupervisor).toBool();
}

void fill(const db::Recordset &rs)
{
    // The record is emptied first: a row sets neither MenuRechte, Farben nor Flags, and values of
    // the maintenance user would otherwise stay.
    shell::UserDatenRec &u = state().daten;
    u = shell::UserDatenRec();
    u.Setting = DBTOOLS::NoNull(rs.value(u"USR_SETTING")).toString();
    u.RECID = rs.value(u"USR_RECID").toLong();
    u.Password = DBTOOLS::NoNull(rs.value(u"USR_PASSWORD")).toString();
    u.Name = DBTOOLS::NoNull(rs.value(u"USR_NAME")).toString().trimmed();
    state().loggedIn = true;
}

// The rows of table 54 with this name (the database compares without regard
// to case); the name goes into the statement quoted.
bool openByName(DBTOOLS::RecordsetPtr &rs, const QString &name, int type, bool silent)
{
    SQLDefinition q;
    q.SQLRecordMode(DBTOOLS::PassThroughMode());
    q.SQLSelect(QStringLiteral("*"));
    q.SQLFrom(vb::Variant(UserTable));
    q.SQLWhere(QStringLiteral(" USR_NAME = ") + DBTOOLS::SQLString(name.trimmed(), false, false, true));
    // A snapshot is only walked once from front to back, so it opens forward-only; the dynaset is
    // edited and keeps the plain mode.
    const int options = type == db::dbOpenSnapshot ? q.SQLRecordMode() + db::dbForwardOnly : q.SQLRecordMode();
    return DBTOOLS::OpenRS(rs, q.SQL(), type, options, silent);
}

// Moves rs to the first row whose stored hash the password verifies.
bool findVerified(DBTOOLS::RecordsetPtr &rs, const QString &password)
{
    // Several rows can carry the name. On success rs stays on the matching row, from which the
    // caller fills the record.
    for (; rs && !rs->eof(); rs->moveNext()) {
        if (Passwords::Verify(password, DBTOOLS::NoNull(rs->value(u"USR_PASSWORD")).toString()))
            return true;
    }
    return false;
}

// Runs the read of the users' table, waiting for another workstation's
// write; Verified once it has read.
LoginCheck readWaiting(const std::function<bool()> &read)
{
    // The reads are silent, so a message is due here only for a failure; giving up the wait was
    // the user's own choice and returns without one.
    switch (DataInitialize::ReadWaitingForOthers(read)) {
    case DataInitialize::WaitedRead::Read:
        return LoginCheck::Verified;
    case DataInitialize::WaitedRead::Cancelled:
        return LoginCheck::GaveUp;
    case DataInitialize::WaitedRead::Failed:
        break;
    }
    DBTOOLS::ShowDBErrors();
    return LoginCheck::NotRead;
}

// The user's rows by name, rs at the one the password verifies.
LoginCheck verify(DBTOOLS::RecordsetPtr &rs, const QString &name, const QString &password)
{
    // Verified means only that the table was read at this point; the password is decided by
    // findVerified.
    const LoginCheck read = readWaiting([&] { return openByName(rs, name, db::dbOpenSnapshot, true); });
    if (read != LoginCheck::Verified)
        return read;
    return findVerified(rs, password) ? LoginCheck::Verified : LoginCheck::Wrong;
}

bool right(const QString &key)
{
    // Val turns the entry's text into a number: "1" grants the right, "0" or an empty text gives 0
    // and denies it.
    return vb::Val(VBTools::GetProfileValue(vb::Variant(state().daten.Setting), Rights, key)) == 1.0;
}

}  // namespace

shell::UserDatenRec &UserDaten()
{
    // A reference into the shared state: what a caller changes in it holds for the whole program.
    return state().daten;
}

bool LoggedIn()
{
    return state().loggedIn;
}

void ResetUser()
{
    state() = State();
}

void SetLoggedInForTests(const QString &name)
{
    state().daten = shell::UserDatenRec();
    state().daten.Name = name;
    state().loggedIn = true;
}

LoginCheck CheckLogin(const QString &name, const QString &password)
{
    if (maintenance()) {
        LadeWartungsbenutzer();
        return LoginCheck::Verified;
    }
    DBTOOLS::RecordsetPtr rs;
    const LoginCheck found = verify(rs, name, password);
    // The record is replaced only on success; after a wrong password or a failed read the previous
    // user is still in it.
    if (found == LoginCheck::Verified)
        fill(*rs);
    else if (found == LoginCheck::Wrong)
        LanguageBas::ShowMsg(6030);
    return found;
}

LoginCheck VerifyPassword(const QString &name, const QString &password)
{
    DBTOOLS::RecordsetPtr rs;
    return verify(rs, name, password);
}

LoginCheck LadeStandardbenutzer()
{
    SQLDefinition q;
    q.SQLRecordMode(DBTOOLS::PassThroughMode());
    q.SQLSelect(QStringLiteral("*"));
    q.SQLFrom(vb::Variant(UserTable));
    // USR_MENU '1' is the mark the user form stores for its Standarduser box. The query sets no
    // order, so with several marked rows the database decides which comes first.
    q.SQLWhere(QStringLiteral("USR_MENU = '1'"));
    DBTOOLS::RecordsetPtr rs;
    const LoginCheck read =
        readWaiting([&] { return DBTOOLS::OpenRS(rs, q.SQL(), db::dbOpenSnapshot, q.SQLRecordMode(), true); });
    if (read != LoginCheck::Verified)
        return read;
    if (!rs || rs->eof())
        return LoginCheck::Wrong;
    fill(*rs);
    return LoginCheck::Verified;
}

void SetUserRechte()
{
    // The maintenance user has an empty setting text; reading rights from it would take back the
    // supervisor cell that LadeWartungsbenutzer has set.
    if (!maintenance()) {
        VBTools::SetGlobalValue(VBTools::GVSupervisor, vb::Variant(right(QStringLiteral("SUPERVISOR"))));
        VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(right(QStringLiteral("BEARBEITEN"))));
        VBTools::SetGlobalValue(VBTools::GVLayout, vb::Variant(right(QStringLiteral("LAYOUT"))));
    }
    const QString last =
        VBTools::ReadIni(QStringLiteral("Environment"), QStringLiteral("LastUser"), vb::Variant(QString())).toString();
    if (framework::MainWindowService *w = framework::MainWindowService::instance())
        w->setStatusPanel(3, last);
}

bool PruefePasswort(const QString &password)
{
    const QString p = password.trimmed();
    if (p.size() < 4)
        return false;
    // Each inner character is compared with both neighbours, so the bounds keep i - 1 and i + 1
    // inside the text. "abbbc" fails at i = 2, while "aabb" passes.
    for (qsizetype i = 1; i + 1 < p.size(); ++i) {
        if (p.at(i) == p.at(i - 1) && p.at(i) == p.at(i + 1))
            return false;
    }
    return true;
}

void LadeWartungsbenutzer()
{
    shell::UserDatenRec &u = state().daten;
    u = shell::UserDatenRec();
    u.RECID = 0;
    u.Name = QStringLiteral("HYGIENEWARTUNG");
    // A value that no password verifies: the maintenance user is reached only
    // through SUPERVISOR's login with the maintenance secret.
    u.Password = Passwords::LockValue();
    u.MenuRechte = QString(200, QLatin1Char('1'));
    u.Farben = QString(200, QLatin1Char(' '));
    u.Flags = -1;
    state().loggedIn = true;
    for (qint16 cell : {VBTools::GVSupervisor, VBTools::GVBezeichnungGross, VBTools::GVLoeschAbfrage,
                        VBTools::GVDruckbest})
        VBTools::SetGlobalValue(cell, vb::Variant(true));
    if (framework::MainWindowService *w = framework::MainWindowService::instance())
        w->placeForMaintenance();
}

void SpeichereBenutzerFenster()
{
    shell::UserDatenRec &u = state().daten;
    // The maintenance user is not loaded from a row, and an empty name means that nobody is logged
    // in.
    if (maintenance() || u.Name.trimmed().isEmpty())
        return;
    DBTOOLS::RecordsetPtr rs;
    if (!openByName(rs, u.Name, db::dbOpenDynaset, false))
        return;
    if (!rs || rs->eof()) {
        LanguageBas::ShowMsg(5520);
        return;
    }
    // The setting is read afresh, so the five window values go into the text as now stored and
    // entries saved since the log-in survive.
    u.Setting = DBTOOLS::NoNull(rs->value(u"USR_SETTING")).toString();
    framework::WindowPlacement p;
    if (framework::MainWindowService *w = framework::MainWindowService::instance()) {
        // Must come before placement(), or the position of a minimized window would be stored.
        w->maximizeIfMinimized();
        p = w->placement();
    }
    const QString section = QStringLiteral("Benutzereinstellungen");
    VBTools::SetProfileValue(u.Setting, section, QStringLiteral("WindowState"), vb::Variant(qint32(p.state)));
    VBTools::SetProfileValue(u.Setting, section, QStringLiteral("WindowTop"), vb::Variant(qint32(p.top)));
    VBTools::SetProfileValue(u.Setting, section, QStringLiteral("WindowLeft"), vb::Variant(qint32(p.left)));
    VBTools::SetProfileValue(u.Setting, section, QStringLiteral("WindowHeight"), vb::Variant(qint32(p.height)));
    VBTools::SetProfileValue(u.Setting, section, QStringLiteral("WindowWidth"), vb::Variant(qint32(p.width)));
    if (DBTOOLS::RSEdit(rs.get())) {
        rs->setValue(u"USR_SETTING", vb::Variant(u.Setting));
        DBTOOLS::RSUpdate(rs.get());
    }
}

}  // namespace User

// ---- UserCls ----

bool UserCls::changeAllowed(qint16, const QString &) const
{
    return true;
}

bool UserCls::Login(QString userName, QString userPassword)
{
    // False covers a wrong password, a failed read and a given-up wait alike; a caller that must
    // tell them apart uses User::CheckLogin.
    return User::CheckLogin(userName, userPassword) == User::LoginCheck::Verified;
}

bool UserCls::NorvexAGSupervisor() const
{
    // The flag lives in ShellServices and not in this object, so reset() leaves it as it is.
    return util::ShellServices::instance().maintenanceSupervisor();
}

void UserCls::NorvexAGSupervisor(bool on)
{
    util::ShellServices::instance().setMaintenanceSupervisor(on);
}

UserCls &UserCls::instance()
{
    static UserCls user;
    return user;
}

void UserCls::reset()
{
    // Assigns a fresh object to the static one, so references obtained from instance() stay valid.
    instance() = UserCls();
}
