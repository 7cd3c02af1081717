/*
 * Lists processes by reading /proc, ends them with SIGTERM and starts programs through QProcess.
 * Callers get the service from instance(), which returns the object given to install() or, without
 * one, a built-in real one. list() takes the numbered folders of /proc and lets the helpers find a
 * name and a session for each. The fake at the end answers from its own fields and records
 * requests without touching the system.
 */
#include "platform/win/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace win {

namespace {
Processes *g_processes = nullptr;

// The kernel shows this number, the largest in 32 bits, for a process without an audit session, so
// it must not pass as an id.
constexpr qint64 NoAuditSession = 4294967295LL;

QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024);
}

// argv[0] names the program as it was started; kernel threads have none and
// keep their short command name.
QString processName(const QString &dir)
{
    const QByteArray cmdline = readProcFile(dir + QStringLiteral("/cmdline"));
    // NUL bytes separate the arguments, so "/opt/plan\0-x" is cut to "/opt/plan", which gives the
    // name "plan".
    const QByteArray argv0 = cmdline.left(cmdline.indexOf('\0') < 0 ? cmdline.size() : cmdline.indexOf('\0'));
    if (!argv0.isEmpty())
        return QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
    return QString::fromLocal8Bit(readProcFile(dir + QStringLiteral("/comm"))).trimmed();
}

// The audit login session when the system keeps one; otherwise the user
// stands for the session, kept apart from real session numbers.
qint64 processSession(const QString &dir)
{
    bool ok = false;
    const qint64 id = readProcFile(dir + QStringLiteral("/sessionid")).trimmed().toLongLong(&ok);
    if (ok && id > 0 && id != NoAuditSession)
        return id;
    const QFileInfo info(dir);
    if (!info.exists())
        return 0;
    // Bit 32 lies above the 32-bit session numbers: user 1000 becomes 4294968296 and cannot equal
    // a real session.
    return (qint64(1) << 32) + info.ownerId();
}
}  // namespace

QList<ProcessInfo> Processes::list(bool *ok) const
{
    QList<ProcessInfo> result;
    const QDir proc(QStringLiteral("/proc"));
    if (!proc.exists()) {
        if (ok)
            *ok = false;
        return result;
    }
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        // /proc also has folders such as "sys" that stand for no process.
        if (!isPid)
            continue;
        const QString dir = proc.filePath(entry);
        ProcessInfo info;
        info.pid = pid;
        info.name = processName(dir);
        info.session = processSession(dir);
        // A process that ended while we read it leaves no name.
        if (!info.name.isEmpty())
            result.append(info);
    }
    if (ok)
        *ok = true;
    return result;
}

qint64 Processes::currentProcessId() const
{
    return QCoreApplication::applicationPid();
}

bool Processes::terminate(qint64 pid)
{
    // kill() takes zero and negative numbers as process groups, so such a pid could signal many
    // processes at once.
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), SIGTERM) == 0;
}

bool Processes::start(const QString &program, const QStringList &arguments, bool wait,
                      const std::function<void()> &whileWaiting, QString *error)
{
    if (program.isEmpty()) {
        if (error)
            *error = QStringLiteral("no program given");
        return false;
    }
    if (!wait) {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        if (process.startDetached())
            return true;
        if (error)
            *error = QStringLiteral("cannot start ") + program;
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        if (error)
            *error = process.errorString();
        return false;
    }
    // Each round waits up to 20 ms and then runs the callback on the calling thread; a program
    // that ends within the first round never triggers it. The exit code is not looked at.
    while (!process.waitForFinished(20)) {
        // waitForFinished() also returns false when the process is no longer running; without this
        // check the loop would never end.
        if (process.state() == QProcess::NotRunning)
            break;
        if (whileWaiting)
            whileWaiting();
    }
    return true;
}

Processes &Processes::instance()
{
    static Processes real;
    // The installed object is not owned here, so it must outlive its use or be replaced by nullptr
    // first.
    return g_processes ? *g_processes : real;
}

void Processes::install(Processes *processes)
{
    g_processes = processes;
}

QList<ProcessInfo> FakeProcesses::list(bool *ok) const
{
    if (ok)
        *ok = !listFails;
    return listFails ? QList<ProcessInfo>() : processes;
}

bool FakeProcesses::terminate(qint64 pid)
{
    terminated.append(pid);
    return true;
}

bool FakeProcesses::start(const QString &program, const QStringList &arguments, bool wait,
                          const std::function<void()> &whileWaiting, QString *error)
{
    if (startFails) {
        if (error)
            *error = QStringLiteral("cannot start ") + program;
        return false;
    }
    started.append({program, arguments, wait});
    // One call stands for the whole wait, so a test sees the callback run exactly once.
    if (wait && whileWaiting)
        whileWaiting();
    return true;
}

}  // namespace win
