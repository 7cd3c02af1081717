#pragma once

// The logged-in user: the login check against table 54 (MV_USER) of the start
// database, the user's rights in the settings table, the password rule, the
// built-in maintenance user and the user's window settings; and UserCls, the
// one program-wide user object.

#include <QString>
#include <QtGlobal>

namespace shell {

// The module's record of the logged-in user; empty until a login.
struct UserDatenRec {
    qint32 RECID = 0;
    QString Name;
    QString MenuRechte;  // only the maintenance user's
    QString Farben;      // only the maintenance user's
    qint32 Flags = 0;    // only the maintenance user's
    QString Password;    // the stored hash (never a password)
    QString Setting;
};

}  // namespace shell

namespace User {

shell::UserDatenRec &UserDaten();
// Whether a login has filled UserDaten in this run.
bool LoggedIn();

// What a log-in's read of the users' table came to. A read that another
// workstation's write refuses is waited for as start-up waits; it is never
// a wrong password. NotRead: the read failed otherwise (the runtime's
// message has been shown); GaveUp: the user gave up waiting (Abbrechen at
// 9429), and the program is to end.
enum class LoginCheck { Verified, Wrong, NotRead, GaveUp };

// In maintenance mode loads the maintenance user at once; otherwise reads the
// user's row by name (quoted) and verifies the password against its hash.
// Wrong after message 6030.
LoginCheck CheckLogin(const QString &name, const QString &password);
// Verifies a user's password without any message or change (but the wait's).
LoginCheck VerifyPassword(const QString &name, const QString &password);
// Loads the first user marked as standard user, without a password check.
// Wrong when there is none.
LoginCheck LadeStandardbenutzer();
// Cells 1, 11 and 12 from the user's setting (not in maintenance mode) and
// the INI's last user in status-bar panel 3.
void SetUserRechte();
// At least 4 characters after trimming, no character three times in a row.
bool PruefePasswort(const QString &password);
void LadeWartungsbenutzer();
// Stores the main window's placement in the user's setting; no command calls it.
void SpeichereBenutzerFenster();

// Empties UserDaten (tests, and a new login).
void ResetUser();
// Tests of the main window's commands: a user of this name counts as logged
// in, with no row read.
void SetLoggedInForTests(const QString &name);

}  // namespace User

// The program-wide user object.
class UserCls {
public:
    QString KlinikSet;
    bool NewUser = false;
    qint32 Nummer = 0;
    QString Benutzer;
    QString Laborset;
    bool SingleLaborModus = false;
    QString Password;
    QString Zeichen;
    bool NoKlinik = false;

    bool changeAllowed(qint16 dbid, const QString &message) const;
    bool Login(QString userName, QString userPassword);
    // The maintenance flag; settings cell 28 follows it.
    bool NorvexAGSupervisor() const;
    void NorvexAGSupervisor(bool on);

    static UserCls &instance();
    static void reset();
};
