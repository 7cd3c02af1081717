/*
 * Answers questions about environment variables, folders and time through two services that can be
 * replaced at run time. Callers ask instance(), which returns the installed object or else a real
 * one created on first use. Installing a clock also redirects the date functions of the vb layer,
 * so both layers read the same time.
 */
#include "platform/win/Environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSysInfo>

#include "platform/vb/Dates.h"

namespace win {

namespace {
// Borrowed pointers, null while the real service is in use. An installed object must stay alive
// until install(nullptr) or another install() replaces it.
Environment *g_env = nullptr;
Clock *g_clock = nullptr;

QString withSlash(QString path)
{
    // An empty path stays empty, since adding a slash would turn it into the root folder.
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}
}  // namespace

QString dataFolderOf(const QString &programDir)
{
    const QString installed = QDir(programDir).filePath(QStringLiteral("../share/meravo"));
    // For a program in /opt/x/bin this looks at /opt/x/share/meravo; cleanPath() then removes the
    // "..".
    if (QFileInfo(installed).isDir())
        return withSlash(QDir::cleanPath(installed));
    return withSlash(programDir);
}

QString Environment::variable(const QString &name) const
{
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

QString Environment::hostName() const
{
    return QSysInfo::machineHostName();
}

QString Environment::windowsFolder() const
{
    QString dir = variable(QStringLiteral("XDG_CONFIG_HOME"));
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.config");
    return withSlash(dir);
}

QString Environment::programFolder() const
{
    // MERAVO_DATA_DIR points a development build at the source tree's data.
    const QString configured = variable(QStringLiteral("MERAVO_DATA_DIR"));
    if (!configured.isEmpty())
        return withSlash(configured);
    // The program's own folder can only be asked for once an application object exists; before
    // that the current folder stands in.
    if (QCoreApplication::instance())
        return dataFolderOf(QCoreApplication::applicationDirPath());
    return dataFolderOf(QDir::currentPath());
}

Environment &Environment::instance()
{
    static Environment real;
    return g_env ? *g_env : real;
}

void Environment::install(Environment *env)
{
    g_env = env;
}

qint64 Clock::tickCount() const
{
    // Shared by all calls and started by the first one, which therefore returns about 0.
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

Clock &Clock::instance()
{
    static Clock real;
    return g_clock ? *g_clock : real;
}

void Clock::install(Clock *clock)
{
    // The lambda below asks Clock::instance() at each call instead of holding this pointer, so it
    // follows whatever is installed.
    g_clock = clock;
    // The runtime's Now and Date follow the installed clock too.
    if (clock)
        vb::setClockSource([] { return Clock::instance().now(); });
    else
        vb::setClockSource({});
}

}  // namespace win
