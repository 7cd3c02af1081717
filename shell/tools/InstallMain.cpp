// meravo-install <folder> [--demo] [--shared]: makes a new installation in
// <folder>; --shared for the installation in a shared folder whose databases
// the workstations use.
// meravo-install <folder> --server <data source> [--database <name>]
//                [--user <role>] [--demo]: an installation on a database
// server; the database and role default to the data source's.
// meravo-install <folder> --update-server-password: takes a changed password
// of the server role into an existing installation, read like the role's
// password below and checked against the server before it is stored.
// meravo-install <folder> --remove-unfinished: removes what the record of an
// interrupted run proves that run made, and the record; nothing else.
// meravo-install --lock-check-hold <file> and --lock-check <file>: whether a
// shared folder passes locks between two workstations (see LockCheck.h).
//
// Passwords never come from the command line. SUPERVISOR's first password
// comes from MERAVO_SUPERVISOR_PASSWORD or is asked twice on standard input
// (without echo on a terminal); only --demo falls back to the demo's
// documented password. A workstation joining a filled server database needs
// none. The role's password comes from MERAVO_SERVER_PASSWORD or standard
// input. The maintenance secret comes from MERAVO_MAINTENANCE_SECRET (none
// when unset).
//
// A new installation, and one that is kept, is linked as the user's
// "Meravo.INI" where the user has none yet, so that plain `meravo` starts
// it; a shared one never is, being no workstation's own. The step never opens a window: every message goes to standard error,
// and every question gets its cancelling answer. A question whose answer
// ends the program (the INI's "Message") fails the run. A stop signal at a
// prompt inside a run fails the run (exit status 130).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <odbcinst.h>
#include <poll.h>

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstring>
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <iterator>
#include <string>

// The driver manager's own names of its odbc.ini files; exported by
// libodbcinst, declared only in its build's headers.
extern "C" BOOL _odbcinst_UserINI(char *fileName, BOOL verify);
extern "C" BOOL _odbcinst_SystemINI(char *fileName, BOOL verify);

#include "platform/ui/ExitService.h"
#include "platform/ui/MessageService.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "platform/win/WholeFile.h"
#include "shell/Install.h"
#include "shell/tools/LockCheck.h"
#include "util/LanguageBas.h"

namespace {

const char *const kUsage =
    "usage: meravo-install <folder> [--demo] [--shared]\n"
    "       meravo-install <folder> --server <data source> [--database <name>] [--user <role>] [--demo]\n"
    "       meravo-install <folder> --update-server-password\n"
    "       meravo-install <folder> --remove-unfinished\n"
    "       meravo-install --lock-check-hold <file>\n"
    "       meravo-install --lock-check <file>\n";

// What ends the tool from its terminal: Ctrl+C, Ctrl+\, a kill, the
// terminal closed.
const int kStopSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The stop signal that came at a prompt; 0 when none came.
volatile sig_atomic_t g_stopSignal = 0;

extern "C" void noteStop(int signal)
{
    g_stopSignal = signal;
}

// One line typed at the terminal. The stop signals are blocked but while
// the tool waits for a key (`waiting` is the mask then), so that one that
// comes at any moment of the prompt ends the wait. False at the end of the
// input or at a stop.
bool readTerminalLine(std::string &line, const sigset_t &waiting)
{
    for (;;) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ppoll(&input, 1, nullptr, &waiting);
        if (g_stopSignal)
            return false;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return !line.empty();
        }
        char c = 0;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n <= 0)
            return !line.empty();
        if (c == '\n')
            return true;
        line.push_back(c);
    }
}

// One line of standard input; on a terminal after a prompt and without echo.
// Null at the end of the input. A stop signal at a prompt gives the terminal
// its echo back; outside a run the tool then ends by that signal, as it
// would have without the prompt. Inside a run (`insideRun`) the line is null
// and g_stopSignal names the signal: the run fails as at a failed step, and
// what it made is removed.
QString readSecretLine(const char *prompt, bool insideRun = false)
{
    std::string line;
    bool read = false;
    if (!isatty(STDIN_FILENO)) {
        read = bool(std::getline(std::cin, line));
    } else {
        sigset_t stops, waiting;
        sigemptyset(&stops);
        for (const int s : kStopSignals)
            sigaddset(&stops, s);
        sigprocmask(SIG_BLOCK, &stops, &waiting);
        struct sigaction note {};
        note.sa_handler = noteStop;
        sigemptyset(&note.sa_mask);
        struct sigaction previous[std::size(kStopSignals)] {};
        for (size_t i = 0; i < std::size(kStopSignals); ++i)
            sigaction(kStopSignals[i], &note, &previous[i]);
        termios saved{};
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        // The prompt comes once nothing typed is shown any more.
        std::cerr << prompt << std::flush;
        read = readTerminalLine(line, waiting);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::cerr << std::endl;
        for (size_t i = 0; i < std::size(kStopSignals); ++i)
            sigaction(kStopSignals[i], &previous[i], nullptr);
        const int stop = g_stopSignal;
        if (stop && !insideRun) {
            std::signal(stop, SIG_DFL);
            std::raise(stop);  // delivered once unblocked below
        }
        sigprocmask(SIG_SETMASK, &waiting, nullptr);
        if (stop)
            return QString();
    }
    if (!read)
        return QString();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

// SUPERVISOR's first password: the environment's, or typed twice alike.
// Empty when there is none; `why` then tells the reason.
QString supervisorPassword(bool demo, QString *why, bool insideRun = false)
{
    const QString given = win::Environment::instance().variable(QStringLiteral("MERAVO_SUPERVISOR_PASSWORD"));
    if (!given.isEmpty())
        return given;
    if (demo)
        return shell::DemoSupervisorPassword();
    const auto stopped = [why] {
        *why = QStringLiteral("stopped by %1 at the prompt for SUPERVISOR's first password; the run was undone and "
                              "nothing of it is left")
                   .arg(QLatin1String("SIG") + QLatin1String(sigabbrev_np(g_stopSignal)));
        return QString();
    };
    const QString first = readSecretLine("SUPERVISOR's first password: ", insideRun);
    if (g_stopSignal)
        return stopped();
    if (first.trimmed().isEmpty()) {
        *why = QStringLiteral("SUPERVISOR needs a first password: set MERAVO_SUPERVISOR_PASSWORD or type it when "
                              "asked (--demo alone uses the demo password)");
        return QString();
    }
    const QString again = readSecretLine("SUPERVISOR's first password again: ", insideRun);
    if (g_stopSignal)
        return stopped();
    if (again != first) {
        *why = QStringLiteral("the two passwords typed for SUPERVISOR differ");
        return QString();
    }
    return first;
}

// A value of the data source's entry in odbc.ini (the user's file, then the
// system's, as the driver manager reads them); without `key`, the names of
// its keys, empty when no file holds the data source.
QString dataSourceValue(const QString &dataSource, const char *key)
{
    char buffer[1024] = {};
    const QByteArray name = dataSource.toUtf8();
    SQLGetPrivateProfileString(name.constData(), key, "", buffer, int(sizeof buffer), "odbc.ini");
    return QString::fromUtf8(buffer).trimmed();
}

// The odbc.ini files the driver manager reads, as it names them itself
// (`odbcinst -j` shows the same): its functions take the user's file from
// ODBCINI or the account's home, the system's from ODBCSYSINI.
QStringList odbcIniFiles()
{
    char user[4096] = {};
    char system[4096] = {};
    QStringList files;
    if (_odbcinst_UserINI(user, 0))
        files.append(QString::fromLocal8Bit(user));
    if (_odbcinst_SystemINI(system, 0))
        files.append(QString::fromLocal8Bit(system));
    return files;
}

// Messages of the routines the install step runs (a protocol entry that
// cannot be written, for one) on standard error; a question is declined.
class StandardErrorMessages : public ui::MessageService {
public:
    int show(const QString &text, const QString &, int style) override
    {
        QString line = text;
        line.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QTextStream(stderr) << "meravo-install: " << line << "\n" << Qt::flush;
        const int answer = ui::cancellingAnswer(style);
        if (answer != ui::AnswerOk)
            m_declined = line;
        return answer;
    }
    // The last question that got its cancelling answer.
    const QString &declined() const { return m_declined; }

private:
    QString m_declined;
};

// Why a folder that is not there yet cannot be made by this user: the
// nearest folder of its path that is there may not be written (a shared
// folder of a group that this user is not in yet, or not since the last
// log-in). "" when it can be made. Told before any password is asked.
QString whyNotMakeable(const QString &folder)
{
    QString at = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    if (QFileInfo::exists(at))
        return QString();
    while (!QFileInfo::exists(at)) {
        const QString up = QFileInfo(at).path();
        if (up == at)
            return QString();
        at = up;
    }
    if (::faccessat(AT_FDCWD, QFile::encodeName(at).constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return QString();
    return QStringLiteral("%1 cannot be made: %2 may not be written by this user (%3); where it is a shared folder, "
                          "this user must be a member of the folder's group and have logged in again since being "
                          "added")
        .arg(folder, at, QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

int main(int argc, char **argv)
{
    // The lock check needs nothing of the program: no window system, no texts.
    if (argc >= 2 && std::strncmp(argv[1], "--lock-check", 12) == 0) {
        const int status = argc == 3 ? shell::tools::RunLockCheck(argv[1], argv[2]) : -1;
        if (status >= 0)
            return status;
        std::cerr << kUsage;
        return 2;
    }
    // No window ever opens: an inherited platform (xcb over ssh without a
    // display) would only end the step before it starts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    win::failWritesPastTheSizeLimit();
    win::provideRuntimeFolder();
    QGuiApplication app(argc, argv);
    StandardErrorMessages messages;
    ui::MessageService::install(&messages);
    // Numbered messages are read from the program folder's language
    // database when one is said.
    LanguageBas::InitLanguage(0, QString(), QString(), win::Environment::instance().programFolder(), true);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QString folder;
    QString dataSource, database, user;
    bool demo = false;
    bool server = false;
    bool updatePassword = false;
    bool removeUnfinished = false;
    bool shared = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        QString *value = a == QLatin1String("--server")     ? &dataSource
                         : a == QLatin1String("--database") ? &database
                         : a == QLatin1String("--user")     ? &user
                                                            : nullptr;
        if (value) {
            if (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1String("--"))) {
                err << "meravo-install: " << a << " needs a value\n" << kUsage;
                return 2;
            }
            *value = args.at(++i);
            server = server || value == &dataSource;
        } else if (a == QLatin1String("--demo")) {
            demo = true;
        } else if (a == QLatin1String("--shared")) {
            shared = true;
        } else if (a == QLatin1String("--update-server-password")) {
            updatePassword = true;
        } else if (a == QLatin1String("--remove-unfinished")) {
            removeUnfinished = true;
        } else if (folder.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            folder = a;
        } else {
            err << kUsage;
            return 2;
        }
    }
    if (folder.isEmpty() || (!server && !(database.isEmpty() && user.isEmpty())) ||
        (updatePassword && (server || demo)) || (removeUnfinished && (server || demo || updatePassword)) ||
        (shared && (server || updatePassword || removeUnfinished))) {
        err << kUsage;
        return 2;
    }
    // A program end that a routine asks for is recorded instead of ending
    // the process: the routine returns its failure, the install unwinds
    // (what it made is removed, the trial copy of the INI file too), and
    // the run then fails.
    ui::RecordingExitService endRequest;
    ui::ExitService::install(&endRequest);
    const auto endRequested = [&] {
        if (!endRequest.requested())
            return false;
        err << "meravo-install: "
            << (messages.declined().isEmpty()
                    ? QStringLiteral("a routine ended the program; the run failed")
                    : QStringLiteral("\"%1\" was answered No, which ends the program; nothing was changed")
                          .arg(messages.declined()))
            << "\n";
        return true;
    };
    const win::Environment &env = win::Environment::instance();
    QString error;
    if (removeUnfinished) {
        QStringList removed, kept;
        const bool done = shell::RemoveUnfinishedInstall(folder, &removed, &kept, &error);
        for (const QString &file : removed)
            QTextStream(stdout) << "removed: " << file << "\n";
        for (const QString &file : kept)
            QTextStream(stdout) << "kept: " << file << "\n";
        if (done)
            return 0;
        err << "meravo-install: " << error << "\n";
        return 1;
    }
    if (updatePassword) {
        QString password = env.variable(QStringLiteral("MERAVO_SERVER_PASSWORD"));
        if (password.isEmpty())
            password = readSecretLine("New password of the server role: ");
        const bool updated = shell::UpdateServerPassword(folder, password, &error);
        if (endRequested())
            return 1;
        if (updated) {
            QTextStream(stdout) << "updated the role's password: " << shell::InstallationIni(folder) << "\n";
            return 0;
        }
        err << "meravo-install: " << error << "\n";
        return 1;
    }
    shell::InstallOptions options;
    options.folder = folder;
    options.programFolder = env.programFolder();
    options.demoFolder = env.programFolder() + QStringLiteral("demo/");
    options.demo = demo;
    options.maintenanceSecret = env.variable(QStringLiteral("MERAVO_MAINTENANCE_SECRET"));
    shell::InstallResult result = shell::InstallResult::Failed;
    if (!server) {
        if (const QString why = whyNotMakeable(folder); !why.isEmpty()) {
            err << "meravo-install: " << why << "\n";
            return 1;
        }
        // Asked only once the folder is known to be one the run takes.
        options.askSupervisorPassword = [demo, &error] { return supervisorPassword(demo, &error); };
        result = shell::Install(options, &error);
    } else {
        shell::ServerInstallOptions s;
        s.base = options;
        s.dataSource = dataSource;
        s.database = database.isEmpty() ? dataSourceValue(dataSource, "Database") : database;
        s.user = user;
        for (const char *key : {"Username", "UID", "User"})
            if (s.user.isEmpty())
                s.user = dataSourceValue(dataSource, key);
        s.serverPassword = env.variable(QStringLiteral("MERAVO_SERVER_PASSWORD"));
        if ((s.database.isEmpty() || s.user.isEmpty()) && dataSourceValue(dataSource, nullptr).isEmpty())
            error = QStringLiteral("no data source %1 was found: the files of the ODBC driver manager that were "
                                   "looked in, %2, do not hold it. Add it there (see \"Each workstation\" in the "
                                   "README), or name one that they hold")
                        .arg(dataSource, odbcIniFiles().join(QStringLiteral(" and ")));
        else if (s.database.isEmpty())
            error = QStringLiteral("the data source %1 names no database: give --database").arg(dataSource);
        else if (s.user.isEmpty())
            error = QStringLiteral("the data source %1 names no user: give --user").arg(dataSource);
        else {
            s.askServerPassword = [] { return readSecretLine("Password of the server role: "); };
            // Asked inside the run, once the server's database was found empty.
            s.supervisorPassword = [demo, &error] { return supervisorPassword(demo, &error, true); };
            s.notice = [](const QString &text) { QTextStream(stdout) << text << "\n" << Qt::flush; };
            result = shell::InstallServer(s, &error);
        }
    }
    if (endRequested())
        return 1;
    if (g_stopSignal) {
        err << "meravo-install: " << error << "\n";
        return 130;
    }
    const QString ini = shell::InstallationIni(folder);
    const auto linkForUser = [&] {
        QTextStream(stdout) << (shared ? QStringLiteral("not linked as the user's Meravo.INI: the shared "
                                                        "installation is no workstation's own")
                                       : shell::LinkUserIni(ini, env.windowsFolder()))
                            << "\n";
    };
    switch (result) {
    case shell::InstallResult::Made:
        QTextStream(stdout) << "installed: " << ini << "\n";
        linkForUser();
        return 0;
    case shell::InstallResult::Joined:
        QTextStream(stdout) << "joined the server database as a further workstation: " << ini << "\n";
        // Its users are the database's own: a first password given here
        // would otherwise be taken for SUPERVISOR's.
        if (!env.variable(QStringLiteral("MERAVO_SUPERVISOR_PASSWORD")).isEmpty())
            QTextStream(stdout) << "the SUPERVISOR password given was not used: the server database has its users "
                                   "and their passwords already\n";
        linkForUser();
        return 0;
    case shell::InstallResult::Kept:
        // A note says what was done beside keeping it.
        QTextStream(stdout) << "kept: " << ini << " is a whole installation; "
                            << (error.isEmpty() ? QStringLiteral("nothing in it was changed") : error) << "\n";
        // Kept after a run stopped past its last step, or moved here: the
        // user without an INI of their own gets it as a new one would.
        linkForUser();
        return 0;
    case shell::InstallResult::Failed:
        break;
    }
    err << "meravo-install: " << error << "\n";
    return 1;
}
