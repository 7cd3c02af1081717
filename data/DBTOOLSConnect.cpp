// Opening and closing the current database and the direct server connection.

#include "data/DBTOOLSConnect.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <cstdio>

#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSServerInfo.h"
#include "data/DBTOOLSState.h"
#include "platform/db/SqliteBackend.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsIni.h"
#include "util/VBToolsProtocol.h"
#include "util/VBToolsSystem.h"

namespace DBTOOLS {

namespace {

const QString kWorkgroupFile = QStringLiteral("SYSTEM.MDW");
const QString kDirectWorkspace = QStringLiteral("NewODBCWorkspace");
const QString kDirectConnection = QStringLiteral("kelvor");
// The error number of the file engine that stands for "cannot open".
constexpr int kOpenRefused = db::err::ReservedError;

// The first workgroup file that exists; "" when none does.
QString workgroupFile()
{
    const auto &shell = util::ShellServices::instance();
    const QString candidates[] = {
        win::joinPath(win::Environment::instance().programFolder(), kWorkgroupFile),
        shell.folder(1) + kWorkgroupFile,
        VBTools::ReadIni(QStringLiteral("Directory"), QStringLiteral("SystemDB"), vb::Variant("XXX.XXX")).toString(),
    };
    for (const QString &file : candidates)
        if (VBTools::FileExists(file))
            return file;
    return QString();
}

// While the message of a file gone from its path shows, nothing asks again.
bool g_tellingFileGone = false;

// The watch of the current database file (see watchCurrentFile).
QPointer<QTimer> g_watch;
constexpr int kWatchIntervalMs = 1000;

void stopWatch()
{
    if (g_watch)
        g_watch->stop();
}

// `path` with its folder's links resolved; the file itself may be gone.
QString inRealFolder(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

// `logLeft` and the logs of `file` that an earlier close kept aside and
// that are still there: whichever way noticed the file gone, each is named.
QString logsKeptOf(const QString &file, const QString &logLeft)
{
    QStringList logs;
    if (!logLeft.isEmpty())
        logs << logLeft;
    const QString wal = inRealFolder(file) + QStringLiteral("-wal");
    for (const QString &log : std::as_const(detail::state().keptLogs))
        if (!logLeft.contains(log) && inRealFolder(log).startsWith(wal + QStringLiteral(".kept-")) &&
            QFileInfo::exists(log))
            logs << log;
    return logs.join(QStringLiteral(", "));
}

// The program ends as when the server can't be reached again, asking
// nothing, since no window's work could be saved any more. The message (and
// standard error, for an end nobody sees) names the file and the old file's
// logs that had to be kept aside under names of their own, if any.
void endAfterFileGone(const QString &file, const QString &leftNow)
{
    if (g_tellingFileGone)
        return;
    const QString logLeft = logsKeptOf(file, leftNow);
    g_tellingFileGone = true;
    stopWatch();
    QString line = QStringLiteral("meravo: the database file %1 was removed, renamed or replaced while it was open; "
                                  "the program ends")
                       .arg(file);
    if (!logLeft.isEmpty())
        line += QStringLiteral("; its log with changes saved before was kept aside as %1").arg(logLeft);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    LanguageBas::ShowMsgVar(2384, file, logLeft.isEmpty() ? QStringLiteral("–") : logLeft);
    g_tellingFileGone = false;
    VBTools::EndProgram(QString(), ui::ExitService::Question::Skip, VBTools::DatabaseGoneStatus);
}

// A save into the current database refused because its file, or the central
// one attached to it, is gone from its path.
void endAfterRefusedSave(const QString &database, const QString &file, const QString &logLeft)
{
    auto &s = detail::state();
    if (s.currentDB && s.currentDB->name() == database)
        endAfterFileGone(file, logLeft);
}

// Looks about once a second, while the program is idle, whether the path of
// the current database (and of the central one attached) still names the file
// open: a session on a file that is gone ends at once, before another program
// that opens the path takes its log in.
void watchCurrentFile()
{
    auto &s = detail::state();
    if (!s.currentDB || g_tellingFileGone || !s.currentDB->isOpen())
        return;
    db::Workspace *workspace = s.currentDB->workspace();
    if (workspace && workspace->transactionLevel() > 0)
        return;
    const QString moved = db::movedDatabaseFile(*s.currentDB);
    if (!moved.isEmpty())
        EndAfterDatabaseFileGone(moved);
}

void startWatch()
{
    if (!QCoreApplication::instance())
        return;
    if (!g_watch) {
        g_watch = new QTimer(QCoreApplication::instance());
        g_watch->setInterval(kWatchIntervalMs);
        QObject::connect(g_watch, &QTimer::timeout, watchCurrentFile);
    }
    g_watch->start();
}

// Makes `database` the current one.
void useAsCurrent(std::unique_ptr<db::Database> database)
{
    db::setDatabaseGoneHandler(endAfterRefusedSave);
    detail::state().currentDB = std::move(database);
    startWatch();
}

// Opens the direct connection on the direct workspace; the errors stay in the
// engine's list.
bool openDirectConnection()
{
    auto &s = detail::state();
    s.odbcConnection.reset();
    if (!s.odbcWorkspace) {
        detail::setEngineError(db::err::ObjectInvalid, QStringLiteral("Kein Arbeitsbereich für die Serververbindung"));
        return false;
    }
    s.odbcConnection = s.odbcWorkspace->openConnection(kDirectConnection, db::dbDriverComplete, false,
                                                       GetConnectString());
    if (!s.odbcConnection)
        return false;
    s.odbcConnection->setQueryTimeout(0);
    return true;
}

// Opens the server database (and on SQL Server the direct connection).
bool openServer(bool newWorkspace)
{
    auto &s = detail::state();
    auto &engine = db::engine();
    auto database = engine.workspace(0)->openDatabase(s.profile.DSNName, db::dbDriverCompleteRequired, false,
                                                      GetConnectString());
    if (!database)
        return false;
    database->setQueryTimeout(0);
    useAsCurrent(std::move(database));
    if (s.profile.SQLServerType != ServerType::MSSQL)
        return true;
    if (newWorkspace) {
        s.odbcWorkspace = engine.createWorkspace(kDirectWorkspace, QString(), QString(), db::dbUseODBC);
        s.odbcConnection.reset();
    }
    return s.odbcConnection || openDirectConnection();
}

// Opens the start database file. `missing` tells that it does not exist.
bool openFile(const QString &user, const QString &password, qint16 options, bool newWorkspace, bool *missing)
{
    auto &engine = db::engine();
    if (newWorkspace) {
        // The file engine's workgroup security: kept for the engine, but a
        // missing workgroup file does not stop a database file from opening.
        engine.setDefaultUser(user);
        engine.setDefaultPassword(password);
        const QString workgroup = workgroupFile();
        if (!workgroup.isEmpty())
            engine.setSystemDB(workgroup);
    }
    const auto &shell = util::ShellServices::instance();
    // The name is found without regard to case when the exact one is missing.
    const QString file = win::findPathNoCase(shell.folder(1) + shell.startDatabaseName());
    if (!QFileInfo(file).isFile()) {
        *missing = true;
        return false;
    }
    auto database = engine.workspace(0)->openDatabase(file, options, false);
    if (!database)
        return false;
    useAsCurrent(std::move(database));
    return true;
}

void reportMissingFile()
{
    const auto &shell = util::ShellServices::instance();
    LanguageBas::InitLanguage(3000);
    LanguageBas::ShowMsgVar(2388, vb::UCase(shell.folder(1) + shell.startDatabaseName()), QString(), QString(), 0);
}

}  // namespace

qint16 DBOpenOptions()
{
    return detail::state().dbOpenOptions;
}

bool OpenDB(const QString &defaultUser, const QString &defaultPassword, qint16 options, bool newWorkspace,
            bool showErrors, bool skipEngineStart)
{
    auto &s = detail::state();
    s.dbOpenOptions = options;
    // A declined question of the profile ends the program before any
    // database is touched.
    if (!detail::readProfile())
        return false;

    bool opened = false;
    bool &missing = s.openMissing;
    missing = false;
    if (s.profile.SQLServerType != ServerType::Jet) {
        if (!StartAnywhereEngine(skipEngineStart))
            return false;
        // The ODBC client here never opens a log-on dialog of its own, so
        // nothing has to be cancelled when errors are not to be shown.
        opened = openServer(newWorkspace);
    } else {
        opened = openFile(defaultUser, defaultPassword, options, newWorkspace, &missing);
        if (missing) {
            if (showErrors)
                reportMissingFile();
            return false;
        }
    }
    ui::EventPump::run();

    if (opened) {
        ReadServerInfo(true);
        SetCharSetClass();
        return true;
    }
    if (showErrors)
        ShowOpenDBError();
    return false;
}

void ShowOpenDBError()
{
    if (detail::state().openMissing) {
        reportMissingFile();
        return;
    }
    const db::ErrorList &errors = db::engine().errors();
    const int number = errors.number();
    if (number == kOpenRefused) {
        LanguageBas::ShowMsg(2389, ui::Critical);
        return;
    }
    const QString description =
        detail::maskPasswords(errors.isEmpty() ? QString() : EngineErrorText(errors.items().last()));
    // The driver's words tell a refused password from a server out of reach.
    const QString driver = GetDriverMessage();
    ShowDBErrors(QString(), true);
    QString text = QStringLiteral(" Fehler beim Öffnen der Datenbank  ") + description + detail::numberNote(number);
    if (!driver.isEmpty())
        text += QLatin1Char('\n') + driver;
    ui::MessageService::instance().show(text, detail::boxTitle(), ui::OkOnly);
    QString entry = description + QStringLiteral(", ") + QString::number(number);
    if (!driver.isEmpty())
        entry += QStringLiteral(": ") + driver;
    if (IsServer())
        entry = GetConnectStringMasked() + QStringLiteral(": ") + entry;
    VBTools::WriteSystemProtocol(QStringLiteral("Fehler beim Öffnen der Datenbank"), entry, false);
}

bool CloseDB(QString *why)
{
    auto &s = detail::state();
    stopWatch();
    // The close moves each file's log into it and tells when that fails;
    // a log it keeps aside is named when the program ends for that file.
    QStringList kept;
    const bool written = !s.currentDB || db::closeDatabase(*s.currentDB, why, &kept);
    for (const QString &log : std::as_const(kept))
        if (!s.keptLogs.contains(log))
            s.keptLogs << log;
    s.currentDB.reset();
    if (s.profile.SQLServerType == ServerType::MSSQL) {
        if (s.odbcConnection)
            s.odbcConnection->close();
        s.odbcConnection.reset();
    }
    return written;
}

bool IsConnected()
{
    return detail::state().currentDB != nullptr;
}

QString FindSystemDB()
{
    const QString found = workgroupFile();
    if (!found.isEmpty())
        return found;
    const QString programFolder = win::Environment::instance().programFolder();
    const QString text = QStringLiteral("Die Systemdatenbank SYSTEM.MDW existiert nicht oder kann nicht geöffnet "
                                        "werden. Folgende Ordner werden unterstützt.\n\n1. %1\n2. %2\n"
                                        "3. SystemDB = .. ORDNER\\SYSTEM.MDW in Abschnitt Directory definieren")
                             .arg(programFolder, util::ShellServices::instance().folder(1));
    ui::MessageService::instance().show(text, detail::boxTitle(), ui::Critical | ui::OkOnly);
    // Without the system database no window's work could be saved.
    VBTools::EndProgram(QString(), ui::ExitService::Question::Skip, VBTools::DatabaseGoneStatus);
    return QString();
}

bool ReopenConnection()
{
    if (openDirectConnection())
        return true;
    const db::ErrorList &errors = db::engine().errors();
    const QString description =
        detail::maskPasswords(errors.isEmpty() ? QString() : EngineErrorText(errors.items().last()));
    const int number = errors.number();
    ShowDBErrors(QString(), true);
    LanguageBas::ShowMsgVar(2383, description, QString::number(number));
    return false;
}

// ---- The current database and the direct server connection ----

db::Database *CurrentDB()
{
    return detail::state().currentDB.get();
}

void EndAfterDatabaseFileGone(const QString &file)
{
    auto &s = detail::state();
    const QStringList left = s.currentDB ? db::leaveMovedDatabaseFiles(*s.currentDB) : QStringList();
    endAfterFileGone(file, left.join(QStringLiteral(", ")));
}

void SetCurrentDB(std::unique_ptr<db::Database> database)
{
    auto &s = detail::state();
    if (s.currentDB && s.currentDB != database)
        s.currentDB->close();
    useAsCurrent(std::move(database));
}

std::unique_ptr<db::Database> TakeCurrentDB()
{
    stopWatch();
    return std::move(detail::state().currentDB);
}

db::Workspace *ODBCWorkspace()
{
    return detail::state().odbcWorkspace;
}

db::Database *ODBCConnection()
{
    return detail::state().odbcConnection.get();
}

}  // namespace DBTOOLS
