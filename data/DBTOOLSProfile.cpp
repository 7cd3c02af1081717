// The server profile, its accessors, the credentials kept in the INI file and
// the ODBC connect strings.

#include "data/DBTOOLSConnect.h"
#include "data/DBTOOLSState.h"

#include "platform/db/OdbcBackend.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsIni.h"
#include "util/VBToolsScramble.h"
#include "util/VBToolsSystem.h"
#include "util/VBToolsText.h"

namespace DBTOOLS {

namespace {

// Loads the database settings from the "SQL Server" section of the INI file into one shared
// profile and builds the ODBC connect strings from it. readProfile fills the profile and marks it
// as read; the accessors and both string builders use that same state without starting a read, so
// ReadServerDefinition or SetServerDefinition has to come first. Passwords stay out of the
// profile: they are fetched from the INI file and decoded at each call. The DatabaseOwner worked
// out during the read later decides which stored password enters the connect string.
const QString kSection = QStringLiteral("SQL Server");
// Our choice of the default server host of a profile without "ServerName".
const QString kDefaultServerHost = QStringLiteral("localhost");
const QString kDefaultDatabase = QStringLiteral("KELVOR");
const QString kPartnerDatabase = QStringLiteral("NORVEX");

QString readText(const QString &key, const QString &defaultValue)
{
    return VBTools::ReadIni(kSection, key, vb::Variant(defaultValue)).toString();
}

// A missing key reads as 0, so a numeric setting is off unless the INI file sets it.
qint32 readNumber(const QString &key)
{
    return VBTools::ReadIni(kSection, key, vb::Variant(0)).toLong();
}

// The INI's "Message": a question ending in "?" whose No ends the program, or
// a notice. False when the program is to end.
bool showProfileMessage()
{
    // Trimming makes a message of blanks count as none, and keeps blanks after the "?" from
    // turning a question into a notice.
    const QString message = vb::Trim(readText(QStringLiteral("Message"), QString()));
    if (message.isEmpty())
        return true;
    auto &box = ui::MessageService::instance();
    if (!message.endsWith(QLatin1Char('?'))) {
        box.show(message, LanguageBas::ProgramTitle(), ui::Information | ui::OkOnly);
        return true;
    }
    if (box.show(message, LanguageBas::ProgramTitle(), ui::YesNo | ui::Question) != ui::AnswerNo)
        return true;
    VBTools::EndProgram();
    return false;
}

// A secret setting: kept scrambled in the INI file, empty when not set.
QString readSecret(const QString &key)
{
    return DecodeText(readText(key, QString()));
}

}  // namespace

// ---- Profile ----

void ReadServerDefinition()
{
    detail::readProfile();
}

// Works once per profile: after a complete read it returns true at once, without showing the
// message again. ResetServerDefinition clears the flag, and the next call goes through message and
// settings again.
bool detail::readProfile()
{
    auto &s = detail::state();
    if (s.profileRead)
        return true;
    ServerDefinition &p = s.profile;
    // A declined question ends the program before any database is touched
    // (and the profile stays unread, so nothing opens when the end returns).
    if (!showProfileMessage())
        return false;

    // The type may be given as a number or a name in any case. A text that matches no branch
    // leaves SQLServerType as it was before the call.
    const QString type = vb::UCase(readText(QStringLiteral("Servertype"), QStringLiteral("MSACCESS")));
    if (type == QLatin1String("0") || type == QLatin1String("MSACCESS"))
        p.SQLServerType = ServerType::Jet;
    else if (type == QLatin1String("2") || type == QLatin1String("MSSERVER"))
        p.SQLServerType = ServerType::MSSQL;
    else if (type == QLatin1String("4") || type == QLatin1String("ANYWHERE"))
        p.SQLServerType = ServerType::Anywhere;
    else if (type == QLatin1String("5") || type == QLatin1String("ORACLE"))
        p.SQLServerType = ServerType::Oracle;

    const bool partner = GLOBAL::ProjektDefaults().ProgIsNorvex;
    const QString database = partner ? kPartnerDatabase : kDefaultDatabase;
    p.ServerName = readText(QStringLiteral("ServerName"), kDefaultServerHost);
    p.DSNName = readText(QStringLiteral("DSNName"), database);
    p.UID = readText(QStringLiteral("UID"), QStringLiteral("SYSADM"));
    p.DBClient = readText(QStringLiteral("DBClient"), QString());
    p.Optionen = readText(QStringLiteral("Optionen"), QString());
    // GetDefaultOwner looks at p.SQLServerType, so the type has to be settled before this line.
    // With Servertype "2" and no Username entry the owner becomes "dbo"; with Jet it stays empty.
    p.Username = readText(QStringLiteral("Username"), GetDefaultOwner(p));
    p.Address = readText(QStringLiteral("Address"), QString());
    p.Port = readText(QStringLiteral("Port"), QString());
    p.ConnectionName = readText(QStringLiteral("ConnectionName"), VBTools::GetWorkstationName(false));
    p.DataBaseName = readText(QStringLiteral("DataBaseName"), database);
    // Exactly 1 switches this on; a 2 in the INI file leaves it off.
    p.MultiServer = readNumber(QStringLiteral("MultiServer")) == 1;
    p.Links = readText(QStringLiteral("Links"), QString());
    p.TempConnection = qint16(readNumber(QStringLiteral("TempConnection")));
    // TempConnection is the starting value, and a recognised DatabaseOwner entry replaces it.
    // TempConnection=1 alone gives owner 1; together with DatabaseOwner=KELVOR it gives 0.
    p.DatabaseOwner = p.TempConnection;
    const QString owner = vb::UCase(readText(QStringLiteral("DatabaseOwner"), QString()));
    if (owner == QLatin1String("0") || owner == QLatin1String("KELVOR"))
        p.DatabaseOwner = 0;
    else if (owner == QLatin1String("1") || owner == QLatin1String("NORVEX"))
        p.DatabaseOwner = 1;
    else if (owner == QLatin1String("2") || owner == QLatin1String("VARDEON"))
        p.DatabaseOwner = 2;
    p.TableSpace = readText(QStringLiteral("TableSpace"), QString());
    p.IndexSpace = readText(QStringLiteral("IndexSpace"), QString());
    s.profileRead = true;
    return true;
}

bool ProfileRead() { return detail::state().profileRead; }
qint32 GetServerType() { return detail::state().profile.SQLServerType; }
void SetServerType(qint32 type) { detail::state().profile.SQLServerType = type; }
bool IsServer() { return GetServerType() != ServerType::Jet; }
QString GetDataBaseName() { return detail::state().profile.DataBaseName; }
QString GetTableOwner() { return detail::state().profile.Username; }
void SetTableSpace(const QString &text) { detail::state().profile.TableSpace = text; }
void SetIndexSpace(const QString &text) { detail::state().profile.IndexSpace = text; }
QString GetTableSpace() { return detail::state().profile.TableSpace; }
QString GetIndexSpace() { return detail::state().profile.IndexSpace; }
// Hands out a copy: changes to it take effect only through SetServerDefinition.
ServerDefinition GetServerDefinition() { return detail::state().profile; }

// Marking the profile as read keeps a later ReadServerDefinition from replacing these values with
// those of the INI file.
void SetServerDefinition(const ServerDefinition &profile)
{
    detail::state().profile = profile;
    detail::state().profileRead = true;
}

// Clears the flag only; the old values stay visible through the getters until the next read
// overwrites them.
void ResetServerDefinition() { detail::state().profileRead = false; }
void SetOneChannel(bool on) { detail::state().oneChannel = on; }

QString GetDefaultOwner(const ServerDefinition &profile)
{
    switch (profile.SQLServerType) {
    case ServerType::MSSQL:
        return QStringLiteral("dbo");
    case ServerType::Anywhere:
    case ServerType::Oracle:
        return QStringLiteral("SYSADM");
    default:
        return QString();
    }
}

// Scrambling comes first and Base64 last, so that the result is plain ASCII that fits on an INI
// line.
QString EncodeText(const QString &text)
{
    return VBTools::Base64Encode(VBTools::ScrambleText(text));
}

// Undoes EncodeText in reverse order. It calls the same ScrambleText, so the pair depends on that
// function giving the original text back when applied twice.
QString DecodeText(const QString &text)
{
    return VBTools::ScrambleText(VBTools::Base64Decode(text));
}

vb::Variant IgnoreValue(const vb::Variant &, const QString &)
{
    return vb::Variant();
}

// ---- Credentials ----

QString GetServerPassword() { return readSecret(QStringLiteral("ServerPassword")); }
QString GetDBUser() { return readSecret(QStringLiteral("DBUser")); }
QString GetDBPassword() { return readSecret(QStringLiteral("DBPassword")); }

// DatabaseOwner selects the password only when neither program flag is set; owner values other
// than 1 and 2 fall back to the server password.
QString GetConnectPassword()
{
    const auto &defaults = GLOBAL::ProjektDefaults();
    if (defaults.ProgIsNorvex || defaults.ProgIsSolvik)
        return GetServerPassword();
    switch (detail::state().profile.DatabaseOwner) {
    case 1:
        return readSecret(QStringLiteral("OwnerPassword1"));
    case 2:
        return readSecret(QStringLiteral("OwnerPassword2"));
    default:
        return GetServerPassword();
    }
}

// ---- Connect strings ----

QString GetConnectStringMasked()
{
    const ServerDefinition &p = detail::state().profile;
    // One layout for every server type, meant for display and not for connecting. The single arg
    // call replaces all three markers in one pass, so a "%2" inside a DSN name is left alone.
    return QStringLiteral("ODBC;DSN=%1;Database=%2;UID=%3;PWD=*****").arg(p.DSNName, p.DataBaseName, p.UID);
}

QString GetConnectString()
{
    // Taken as a non-const reference because the MSSQL branch may write a default port back into
    // the shared profile.
    ServerDefinition &p = detail::state().profile;
    // Every value quoted, so that no password or name adds or overrides an item.
    const auto item = [](const char *key, const QString &value) {
        // Each item closes with its own semicolon, so the pieces can be joined directly and the
        // order is set by the concatenation alone.
        return QLatin1String(key) + QLatin1Char('=') + db::connectValue(value) + QLatin1Char(';');
    };
    const QString pwd = QStringLiteral("PWD=") + db::connectSecret(GetConnectPassword()) + QLatin1Char(';');
    switch (p.SQLServerType) {
    case ServerType::MSSQL: {
        QString text = QStringLiteral("ODBC;") + item("DSN", p.DSNName) + item("UID", p.UID) + pwd +
                       item("DATABASE", p.DataBaseName) +
                       QStringLiteral("Timeout=600;LANGUAGE=Deutsch;Network=DBMSSOCN;QueryLog_On=Yes;"
                                      "StatsLog_On=Yes;Regional=Yes");
        if (!p.Address.isEmpty()) {
            // The default port is stored, not just used: after the first call GetServerDefinition
            // also reports "1433".
            if (p.Port.isEmpty())
                p.Port = QStringLiteral("1433");
            // Host and port form one value, as in "host,1433", and are quoted together. The fixed
            // options before it end without a semicolon, hence the leading one here.
            text += QStringLiteral(";Address=") + db::connectValue(p.Address + QLatin1Char(',') + p.Port);
        }
        return text;
    }
    case ServerType::Anywhere: {
        QString text = QStringLiteral("ODBC;") + item("EngineName", p.ServerName) + item("CON", p.ConnectionName) +
                       item("DSN", p.DSNName) + item("Databasename", p.DataBaseName) + item("UID", p.UID) + pwd +
                       QStringLiteral("Integrated=No;KeysInSQLStatistics=YES;PreventNotCapable=YES;");
        // The options above already end in a semicolon, so this last item needs none in front.
        if (!p.Links.isEmpty())
            text += QStringLiteral("CommLinks=") + db::connectValue(p.Links);
        return text;
    }
    case ServerType::Oracle:
        return QStringLiteral("ODBC;") + item("DSN", p.DSNName) + item("DBQ", p.DataBaseName) + item("UID", p.UID) +
               pwd + QStringLiteral("DBA=W;APA=T;FEN=T;FRC=10;FDL=10;LOB=T;RST=T;FRL=F;PFC=10;TLO=0;MTS=T;FBS=128000");
    // Jet has no ODBC string; an empty result means there is nothing to connect through ODBC.
    default:
        return QString();
    }
}

}  // namespace DBTOOLS
