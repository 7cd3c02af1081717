/*
 * Makes sure that a SQL Anywhere engine or client runs before a database is opened, and afterwards
 * collects what the server reports about itself. StartAnywhereEngine looks for the engine by
 * window title or process, starts it when neither is found and polls until one appears. After the
 * open, ReadServerInfo fills the shared g_serverInfo, and SetCharSetClass then derives the
 * profile's class from the collation stored there. The profile lives in the module state and is
 * changed in place, so later calls see an extended command, added options or a new server version.
 */
#include "data/DBTOOLSServerInfo.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "data/DBTOOLSConnect.h"
#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSState.h"
#include "platform/db/Engine.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "platform/win/Processes.h"
#include "util/LanguageBas.h"
#include "util/VBToolsIni.h"
#include "util/VBToolsSystem.h"

namespace DBTOOLS {

namespace {

ServerInfoRecord g_serverInfo;
PauseFunction g_pause;

void pause(int milliseconds)
{
    if (g_pause)
        g_pause(milliseconds);
    else
        QThread::msleep(ulong(milliseconds));
}

ServerDefinition &profile() { return detail::state().profile; }

// ---- Finding the engine ----

// What shows that the engine or client runs: its window title (exact, or as
// the beginning of a title) or a process of its program.
struct EngineMark {
    QString title;
    bool prefix = false;
    QString program;
};

// The program name of a command: file name of its first part, without ".exe".
QString programName(const QString &command)
{
    // splitCommand honours double quotes, so a path with blanks has to be quoted in the command:
    // "C:\Db Files\dbeng9.exe" -c 8M ends up as dbeng9.
    const QStringList parts = QProcess::splitCommand(vb::Trim(command));
    if (parts.isEmpty())
        return {};
    // QFileInfo takes a backslash as a separator only on Windows, so the path is turned to slashes
    // first.
    QString name = QString(parts.first()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = QFileInfo(name).fileName();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

bool processRuns(const QString &program)
{
    if (program.isEmpty())
        return false;
    for (const win::ProcessInfo &p : win::Processes::instance().list()) {
        QString name = p.name;
        if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
            name.chop(4);
        if (name.compare(program, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool found(const EngineMark &mark)
{
    // The process list is read only when no window title fits; it also finds an engine that runs
    // hidden and shows no window.
    return VBTools::ActivateWindowByTitle(nullptr, mark.title, 1, true, mark.prefix) || processRuns(mark.program);
}

bool containsAny(const QString &upper, std::initializer_list<const char *> names)
{
    for (const char *n : names) {
        if (upper.contains(QLatin1String(n)))
            return true;
    }
    return false;
}

const EngineMark kClient{QStringLiteral("dbclient"), false, QStringLiteral("dbclient")};

void showEngineFailure(const QString &command)
{
    const QString text = QStringLiteral(" Die Verbindung zum SQL Server konnte nicht hergestellt werden!. \n\n") +
                         vb::UCase(command) +
                         QStringLiteral("\n\n Der dazunotwenige Client konnte nicht gestartet werden. Das Programm "
                                        "wird beendet");
    ui::MessageService::instance().show(text, detail::boxTitle(), ui::Critical | ui::OkOnly);
}

// Starts the engine hidden: the command's own parts, then the server name as
// one argument, then the options. Nothing passes through a shell. False when
// the program could not be started at all.
bool startEngine(const ServerDefinition &p)
{
    // With the command "dbeng9 -c 8M", the server name KASSE and the options "-x tcpip", the
    // program is dbeng9 and its arguments are -c, 8M, -n, KASSE, -x, tcpip. A server name with
    // blanks stays one argument.
    QStringList parts = QProcess::splitCommand(vb::Trim(p.DBClient));
    if (parts.isEmpty())
        return false;
    const QString program = parts.takeFirst();
    if (!p.MultiServer)
        parts << QStringLiteral("-n") << p.ServerName;
    parts << QProcess::splitCommand(p.Optionen);
    return win::Processes::instance().start(program, parts, false);
}

// A query that does not open, a result without rows and a Null all come back as an empty text,
// which callers take as the sign to try another source.
QString firstValue(const QString &sql, bool silent)
{
    RecordsetPtr rs;
    if (!OpenRS(rs, sql, db::dbOpenSnapshot, db::dbSQLPassThrough, silent))
        return {};
    QString value;
    if (!rs->eof() && rs->fieldCount() > 0)
        value = rs->value(0).toString();  // Null reads as ""
    rs->close();
    return value;
}

bool isYes(const vb::Variant &value) { return value.toString() == QLatin1String("Y"); }

// The columns are matched by name, so one that the server does not deliver leaves its field in
// g_serverInfo at the previous value.
void readAnywhereInfo()
{
    RecordsetPtr rs;
    if (OpenRS(rs, QStringLiteral("select * from sys.SYSINFO"), db::dbOpenSnapshot, db::dbSQLPassThrough, true)) {
        if (!rs->eof()) {
            for (int i = 0; i < rs->fieldCount(); ++i) {
                const QString name = vb::LCase(vb::Trim(rs->field(i).name));
                const vb::Variant value = rs->value(i);
                if (name == QLatin1String("page_size")) {
                    g_serverInfo.PageSize = value.toLong();
                } else if (name == QLatin1String("encryption")) {
                    g_serverInfo.Encryption = isYes(value);
                } else if (name == QLatin1String("blank_padding")) {
                    g_serverInfo.BlankPadding = isYes(value);
                } else if (name == QLatin1String("case_sensitivity")) {
                    g_serverInfo.CaseSensitivity = isYes(value);
                } else if (name == QLatin1String("default_collation")) {
                    g_serverInfo.DefaultCollation = value.toString();
                } else if (name == QLatin1String("classes_version")) {
                    g_serverInfo.ClassesVersion = value.toString();
                } else if (name == QLatin1String("database_version")) {
                    // Three sources in order of preference: @@version, the ProductVersion property
                    // and the column's own text. The first that is not empty wins.
                    QString version = GetServerVersion(true);
                    if (version.isEmpty())
                        version = firstValue(QStringLiteral("SELECT PROPERTY ('ProductVersion') as DBVersion"), true);
                    if (version.isEmpty())
                        version = value.toString();
                    g_serverInfo.DatabaseVersion = version;
                }
            }
        }
        rs->close();
    }
    // Covers a SYSINFO that could not be opened, had no row or had no version column.
    if (g_serverInfo.DatabaseVersion.isEmpty())
        g_serverInfo.DatabaseVersion = GetServerVersion(true);
}

}  // namespace

const ServerInfoRecord &ServerInfo() { return g_serverInfo; }
void ClearServerInfo() { g_serverInfo = ServerInfoRecord(); }
void SetEnginePause(PauseFunction function) { g_pause = std::move(function); }

bool StartAnywhereEngine(bool skipEngineStart)
{
    ServerDefinition &p = profile();
    if (p.SQLServerType != ServerType::Anywhere || vb::Trim(p.DBClient).isEmpty() || skipEngineStart)
        return true;

    const QString client = vb::UCase(p.DBClient);
    // The default mark serves a command that none of the lists below knows: the bare server name
    // as an exact title, together with the process name of the program.
    EngineMark mark{p.ServerName, false, programName(p.DBClient)};
    bool version10 = false;
    if (containsAny(client, {"DBENG8", "DBSRV8"})) {
        mark.title = p.ServerName + QStringLiteral(" - ADAPTIVE SERVER ANYWHERE");
    } else if (containsAny(client, {"DBENG9", "DBSRV9"})) {
        mark.title = p.ServerName + QStringLiteral(" - ADAPTIVE SERVER ANYWHERE - ");
        mark.prefix = true;
    } else if (containsAny(client, {"DBENG10", "DBENG11", "DBENG12", "DBSRV10", "DBSRV11", "DBSRV12"})) {
        mark.title = p.ServerName + QStringLiteral(" - SQL Anywhere");
        version10 = true;
    }

    bool running = false;
    if (p.MultiServer) {
        // A client that already runs is enough; the options are touched only when one has to be
        // started.
        if (found(kClient))
            return true;
        // Optionen belongs to the profile, so the switch stays there after this call, and the
        // contains test keeps a second call from adding it again.
        if (!version10 && !p.Optionen.contains(QLatin1String("-y")))
            p.Optionen += QStringLiteral(" -y");
        mark = kClient;
    }
    running = found(mark);

    if (!running) {
        const bool engine = containsAny(client, {"DBENG", "DBSRV"});
        // With pauses of 100 ms, 200 steps give an engine about 20 seconds and 50 steps give a
        // client about 5.
        int steps = engine ? 200 : 50;
        // A DBENG50 command without a drive or leading slash gets the installation folder in
        // front, and the longer command is kept in the profile. When SQLANY is not set the folder
        // is empty and the command stays as it was.
        if (client.contains(QLatin1String("DBENG50")) && !p.DBClient.contains(QLatin1String(":\\")) &&
            !p.DBClient.startsWith(QLatin1Char('/')))
            p.DBClient = GetAnywherePath() + p.DBClient;
        const bool started = startEngine(p);
        pause(100);
        // A program that did not start at all is not waited for.
        if (!started)
            steps = -1;
        if (p.MultiServer) {
            int n = 1;
            // An error box means that the client will not come up, so it is closed and the wait is
            // cut to a single look.
            if (QWidget *error = VBTools::FindWindowByTitle(QStringLiteral("Startup Error"), n)) {
                steps = -1;
                VBTools::CloseWindowAndWait(error);
            }
        }
        // The body runs before the test, so even with steps at -1 the mark is looked for once.
        do {
            pause(100);
            --steps;
            running = found(mark);
        } while (steps >= 0 && !running);
        // The extra 7 seconds apply only to an engine started by this call; one found running
        // beforehand skips the whole block.
        if (running && engine)
            pause(7000);
    }
    // In multi-server mode the open goes on even when the client was not found.
    if (running || p.MultiServer)
        return true;

    QString command = p.DBClient + (p.MultiServer ? QStringLiteral(" ") : QStringLiteral(" -n ") + p.ServerName +
                                                                              QStringLiteral(" ")) +
                      p.Optionen;
    showEngineFailure(command);
    return false;
}

QString GetAnywherePath()
{
    QString folder = VBTools::GetEnvironment(QStringLiteral("SQLANY"));
    if (folder.isEmpty()) {
        LanguageBas::ShowMsg(2386, 0);
        return {};
    }
    // Either separator is accepted at the end. C:\SQLANY50 becomes C:\SQLANY50/win32/, to which a
    // program name can be appended directly.
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("win32/");
}

void ReadServerInfo(bool)
{
    switch (GetServerType()) {
    case ServerType::Anywhere:
        readAnywhereInfo();
        break;
    case ServerType::Oracle: {
        g_serverInfo.DatabaseVersion = GetServerVersion(true);
        g_serverInfo.CaseSensitivity = true;
        // Only the leading number counts: a version text that starts with 11.2 is read as 11.2 and
        // rounded to 11.
        profile().ServerVersion = qint16(vb::RoundHalfEven(vb::Val(g_serverInfo.DatabaseVersion)));
        break;
    }
    default:
        break;
    }
}

QString GetServerVersion(bool silent)
{
    switch (GetServerType()) {
    case ServerType::MSSQL:
        return firstValue(QStringLiteral("select @@VERSION as test"), silent);
    case ServerType::Anywhere:
        return firstValue(QStringLiteral("select @@version as test"), silent);
    case ServerType::Oracle:
        return firstValue(QStringLiteral("select VERSION from v$instance"), silent);
    default:
        return {};
    }
}

QString GetServerDescription(bool silent)
{
    const QString unavailable = QStringLiteral("nicht verfügbar");
    switch (GetServerType()) {
    case ServerType::MSSQL:
    case ServerType::Oracle: {
        const QString version = GetServerVersion(true);
        if (version.isEmpty())
            return unavailable;
        // With the LF at index 20 the text keeps its characters 0 to 18, and the CR at 19 goes
        // too. Text without an LF is returned whole.
        const qsizetype lf = version.indexOf(QLatin1Char('\n'));
        if (lf <= 0)
            return version;
        // The line ends in CR LF: the text up to two characters before the LF.
        return version.left(qMax<qsizetype>(lf - 1, 0));
    }
    case ServerType::Anywhere: {
        QString text = QStringLiteral("SQL Anywhere ") + GetServerVersion(true);
        RecordsetPtr rs;
        if (OpenRS(rs, QStringLiteral("select @@max_connections as test"), db::dbOpenSnapshot, db::dbSQLPassThrough,
                   silent)) {
            if (!rs->eof() && rs->fieldCount() > 0)
                text += QStringLiteral(" max. Connections ") + rs->value(0).toString();
            rs->close();
        }
        return text + QStringLiteral(" Zeichensatz ") + GetCollation() + QLatin1Char(' ');
    }
    default:
        return unavailable;
    }
}

void SetCharSetClass()
{
    // Has to run after ReadServerInfo, which stores the collation. The names are compared exactly:
    // "1252DEU" gives 2, an empty collation gives 0.
    const QString collation = g_serverInfo.DefaultCollation;
    qint16 &charSet = profile().CharSetClass;
    if (collation == QLatin1String("1252DEU"))
        charSet = 2;
    else if (collation == QLatin1String("1252LATIN1") || collation == QLatin1String("850LATIN1"))
        charSet = 1;
    else if (collation == QLatin1String("850") || collation.isEmpty())
        charSet = 0;
}

qint16 GetCharSetClass() { return profile().CharSetClass; }

QString GetCollation()
{
    return GetServerType() == ServerType::Anywhere ? g_serverInfo.DefaultCollation : QString();
}

bool NeedsUmlautClass(const QString &text)
{
    // With class 2 no text needs the umlaut classes, so the characters are searched only for the
    // other classes.
    if (GetServerType() != ServerType::Anywhere || profile().CharSetClass == 2)
        return false;
    for (const QChar c : QStringView(u"äÄöÖüÜ")) {
        if (text.contains(c))
            return true;
    }
    return false;
}

QString GetDatabaseVersion() { return g_serverInfo.DatabaseVersion; }
void SetDatabaseVersion(const QString &version) { g_serverInfo.DatabaseVersion = version; }

}  // namespace DBTOOLS
