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

// In maintenance mode loads the maintenance user at once; otherwise reads the
// user's row by name (quoted) and verifies the password against its hash.
// False after message 6030.
bool CheckLogin(const QString &name, const QString &password);
// Verifies a user's password without any message or change.
bool VerifyPassword(const QString &name, const QString &password);
// Loads the first user marked as standard user, without a password check.
// False when there is none or the query fails (the runtime has shown why).
bool LadeStandardbenutzer();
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
