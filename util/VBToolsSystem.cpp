/*
 * Answers questions about the machine, its windows, processes, registry and files, and acts on
 * them, by way of Qt, the win:: services and a few POSIX calls. Registry routines and several
 * others pass their outcome through apiResult, which keeps one shared code for LastApiResult, so
 * that code has to be read before the next such call. Window searches walk a guarded list from
 * topLevelWindows and let events run between the windows. ShellAndWait first looks for a running
 * window and starts a process only when there is none. CountInstances counts by session or over
 * all processes, depending on the CLIENTNAME variable.
 */
#include "util/VBToolsSystem.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTextStream>
#include <QWidget>
#include <QWindow>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/ui/EventPump.h"
#include "platform/ui/ExitService.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "platform/win/Processes.h"
#include "platform/win/Registry.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"

namespace VBTools {

namespace {

// Result codes kept for LastApiResult, numbered as the system reports them.
constexpr qint32 kApiOk = 0;
// The failure code apiResult records when its caller names no other.
constexpr qint32 kApiFailed = 1;
constexpr qint32 kApiNotFound = 2;
// One value for all callers: each apiResult call overwrites the code of the one before.
qint32 g_lastApiResult = kApiOk;

// Hands `ok` back unchanged, so a call can be recorded and tested in one condition.
bool apiResult(bool ok, qint32 failure = kApiFailed)
{
    g_lastApiResult = ok ? kApiOk : failure;
    return ok;
}

// Callers here treat an empty result as a variable that is not set.
QString environment(const char *name)
{
    return win::Environment::instance().variable(QString::fromLatin1(name));
}

// A "%NAME%" text is replaced by the variable's value; an unknown name stays
// as written, as the system's expansion leaves it.
QString expandVariables(const QString &text)
{
    // Trace for "50%x%TEMP%": "x" is unknown, so "50%x" is copied and the second "%" is read again
    // as a possible opening sign; then "%TEMP%" is found and replaced.
    QString out;
    int i = 0;
    while (i < text.size()) {
        const int open = int(text.indexOf(QLatin1Char('%'), i));
        const int close = open < 0 ? -1 : int(text.indexOf(QLatin1Char('%'), open + 1));
        // Without a closing "%" nothing more can be replaced, so the rest is copied as it is.
        if (close < 0) {
            out += text.mid(i);
            break;
        }
        const QString name = text.mid(open + 1, close - open - 1);
        const QString value = name.isEmpty() ? QString() : win::Environment::instance().variable(name);
        // An empty name ("%%") and a variable with an empty value are treated like an unknown
        // name.
        if (value.isEmpty()) {
            out += text.mid(i, close - i);
            // Continue at the closing "%", not behind it, because it may open the next name.
            i = close;
            continue;
        }
        // The inserted value is not scanned again, so percent signs inside it stay.
        out += text.mid(i, open - i) + value;
        i = close + 1;
    }
    return out;
}

// The program's visible top-level windows, the newest first as a window
// that is shown comes on top of the others; guarded, because the events run
// during a walk may close any of them.
QList<QPointer<QWidget>> topLevelWindows()
{
    // The widgets carry the titles, the window list gives the order; the map joins the two by
    // window handle.
    QHash<const QWindow *, QWidget *> byHandle;
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget *w : all) {
        // A widget has no handle until its native window exists, and without one it could not be
        // matched.
        if (w->isWindow() && w->isVisible() && w->windowHandle())
            byHandle.insert(w->windowHandle(), w);
    }
    QList<QPointer<QWidget>> windows;
    const QWindowList order = QGuiApplication::topLevelWindows();
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        // Windows that belong to no visible widget are not in the map and give null here.
        if (QWidget *w = byHandle.value(*it))
            windows.append(w);
    }
    return windows;
}

// A window title as a title buffer of `bufferSize` characters returns it.
QString windowTitle(const QWidget *w, int bufferSize)
{
    // One place goes to the terminating zero: a buffer of 220 holds at most 219 characters.
    return w->windowTitle().left(bufferSize - 1);
}

// Empty and Null become an empty text; other values are converted and lose the blanks at both
// ends.
QString defaultAsText(const vb::Variant &value)
{
    switch (value.type()) {
    case vb::VarType::Empty:
    case vb::VarType::Null:
        return QString();
    default:
        return vb::Trim(value.toString());
    }
}

// Ends with a backslash, because callers append the sub key directly.
QString programKeyPath()
{
    return QStringLiteral("SOFTWARE\\Norvex AG\\") + util::ShellServices::instance().programKey()
           + QLatin1Char('\\');
}

// Reads a value as the registry's query does into a buffer of `bufferSize`
// bytes: a value that does not fit (with its terminating zero) fails.
bool readWithBuffer(win::RegistryHive hive, const QString &key, const QString &name, int bufferSize,
                    win::RegistryValue *value)
{
    if (!win::Registry::readValue(hive, key, name, value))
        return false;
    if (value->type == win::RegistryType::Dword)
        return bufferSize >= 4;
    // In a buffer of 512 a text of 511 characters still fits and one of 512 fails.
    return value->text.size() + 1 <= bufferSize;
}

// Registry texts can hold a zero character; what follows the first one does not belong to the
// value.
QString cutAtZero(const QString &text)
{
    const int zero = int(text.indexOf(QChar(0)));
    return zero < 0 ? text : text.left(zero);
}

// `lowerName` must already be in lower case. "app" matches "APP" and "App.exe", but not
// "myapp.exe".
bool sameProgram(const QString &processName, const QString &lowerName)
{
    const QString name = processName.toLower();
    return name == lowerName || name == lowerName + QStringLiteral(".exe");
}

// One icon per window. The guarded pointer turns null when a window deletes its icon, so an entry
// left behind does not lead to a destroyed object.
QHash<QObject *, QPointer<QSystemTrayIcon>> &trayIcons()
{
    static QHash<QObject *, QPointer<QSystemTrayIcon>> icons;
    return icons;
}

}  // namespace

// ---- Workstation and system ----

QString GetWorkstationName(bool clientOnly)
{
    // With client "PC7" on computer "SRV1" the result is "PC7 (SRV1)", or "PC7" when only the
    // client is wanted.
    QString computer = environment("COMPUTERNAME");
    if (vb::Trim(computer).isEmpty())
        computer = GetComputerNameApi();
    QString client = environment("CLIENTNAME");
    // Without a remote client the computer name is returned, even when `clientOnly` is set.
    if (client.isEmpty() || vb::UCase(client) == QLatin1String("CONSOLE"))
        return computer;
    // The variable may itself hold an unexpanded "%NAME%". The size test keeps out a single "%",
    // which both starts and ends with the sign.
    if (client.size() > 1 && client.startsWith(QLatin1Char('%')) && client.endsWith(QLatin1Char('%')))
        client = expandVariables(client);
    return clientOnly ? client : client + QStringLiteral(" (") + computer + QLatin1Char(')');
}

QString GetComputerNameApi()
{
    return win::Environment::instance().hostName().left(254);
}

qint16 GetOSVersion()
{
    return -1;
}

// Makes the same test of CLIENTNAME as GetWorkstationName; CountInstances relies on it to choose
// its way of counting.
bool IsTerminalClient()
{
    const QString client = environment("CLIENTNAME");
    return !client.isEmpty() && vb::UCase(client) != QLatin1String("CONSOLE");
}

// Maps a folder number to a location of this platform. An unlisted number gives an empty text, and
// so does a location Qt cannot determine.
QString GetSpecialFolderPath(qint32 folder)
{
    QString path;
    switch (folder) {
    case 0x00: path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); break;
    case 0x05: path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); break;
    case 0x0D: path = QStandardPaths::writableLocation(QStandardPaths::MusicLocation); break;
    case 0x0E: path = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation); break;
    case 0x14: path = QStandardPaths::writableLocation(QStandardPaths::FontsLocation); break;
    case 0x1A:
    case 0x1C: path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); break;
    case 0x20: path = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation); break;
    case 0x24: path = win::Environment::instance().windowsFolder(); break;
    case 0x27: path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); break;
    case 0x28: path = QStandardPaths::writableLocation(QStandardPaths::HomeLocation); break;
    default: return QString();
    }
    // Shell folders come without a final separator.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // The root "/" keeps its separator, since the loop above stops at one character.
    return path;
}

// The first text is accepted but not used; only status and question reach the exit service.
void EndProgram(const QString &, ui::ExitService::Question question, int status)
{
    ui::ExitService::instance().exitProgram(status, question);
}

// ---- Windows ----

bool ActivateWindowByTitle(QWidget *, const QString &title, int n, bool testOnly, bool prefix)
{
    // Case and outer blanks do not count in the comparison, so both sides are trimmed and
    // upper-cased.
    const QString searched = vb::UCase(vb::Trim(title));
    // In prefix mode an empty text would match the first window that has a title.
    if (searched.isEmpty())
        return false;
    const QList<QPointer<QWidget>> windows = topLevelWindows();
    int walked = 0;
    for (const QPointer<QWidget> &w : windows) {
        if (++walked > 2000)
            break;
        // The pointer is tested at each step, as the events run below may have closed the window
        // meanwhile.
        if (w && !w->windowTitle().isEmpty()) {
            QString caption = vb::UCase(vb::Trim(windowTitle(w, 220)));
            // The caption is cut to the length of the searched text: "REPORT" then matches a
            // window titled "Report 12".
            if (prefix)
                caption = vb::Trim(caption.left(searched.size()));
            if (caption == searched) {
                // `n` counts down over the matches: 2 passes over the first and takes the second,
                // while 0 and 1 both take the first.
                if (n <= 1) {
                    // A mere test changes neither the window nor the code kept for LastApiResult.
                    if (!testOnly) {
                        w->showMinimized();
                        w->showMaximized();
                        w->activateWindow();
                        w->setFocus();
                        apiResult(true);
                    }
                    return true;
                }
                --n;
            }
        }
        ui::EventPump::run();
    }
    return false;
}

// Unlike ActivateWindowByTitle this compares with regard to case. `n` is the caller's variable and
// drops by one for each match, so after a null result it shows how many matches were still wanted.
QWidget *FindWindowByTitle(const QString &title, int &n)
{
    const QString searched = vb::Trim(title);
    const QList<QPointer<QWidget>> windows = topLevelWindows();
    for (const QPointer<QWidget> &w : windows) {
        // Titles are compared by their first 119 characters at most.
        if (w && vb::Trim(windowTitle(w, 120)) == searched) {
            --n;
            if (n <= 0)
                return w;
        }
        ui::EventPump::run();
    }
    return nullptr;
}

bool CloseWindowAndWait(QWidget *window, QString *error)
{
    if (!window) {
        if (error)
            *error = QStringLiteral("Es konnte kein Fenster-Handle ermittelt werden.");
        return false;
    }
    // Closing may delete the widget while events run; the guarded pointer lets the wait condition
    // notice that instead of touching freed memory.
    QPointer<QWidget> guarded(window);
    // Queued, so the close runs from the event loop and not inside this call. Success here means
    // that the request was posted.
    if (!QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection)) {
        if (error)
            *error = QStringLiteral("Die Nachricht konnte nicht ...");
        return false;
    }
    // Give the window the time to handle the request; callers rely on the
    // return, not on the window being gone.
    ui::EventPump::runFor(100, [&guarded] { return !guarded || !guarded->isVisible(); });
    return true;
}

bool SetTopMost(QWidget *form, bool onTop)
{
    if (!form)
        return apiResult(false);
    // Read before the flags change, because Qt hides a window whose flags are set anew.
    const bool visible = form->isVisible();
    // The opposite state is set first, so that the wanted one is a real change even if the window
    // already had it.
    for (bool state : {!onTop, onTop}) {
        form->setWindowFlag(Qt::WindowStaysOnTopHint, state);
        // Shows the window again after each change; one that was hidden before stays hidden.
        if (visible)
            form->show();
    }
    form->update();
    return apiResult(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop);
}

// Message 0 creates the window's icon if it has none, 2 removes it, and other values only update
// an existing one.
void SetTrayIcon(int message, QWidget *window, QWidget *form, const QString &tip)
{
    if (!window)
        return;
    QPointer<QSystemTrayIcon> &icon = trayIcons()[window];
    if (message == 2) {
        // `icon` refers to the entry inside the map, so it must not be used once that entry is
        // removed.
        delete icon.data();
        trayIcons().remove(window);
        return;
    }
    if (message == 0 && !icon) {
        // The window becomes the icon's parent and deletes it when it is destroyed itself.
        icon = new QSystemTrayIcon(window);
    }
    if (!icon)
        return;
    // Without a form the icon keeps the picture it has.
    if (form)
        icon->setIcon(form->windowIcon());
    icon->setToolTip(vb::Trim(tip).left(63));
    icon->show();
}

// ---- Processes ----

bool ShellAndWait(const QString &command, QWidget *mainForm, bool wait, QString *error)
{
    // The main form takes no input while events run during the search and the start.
    if (mainForm)
        mainForm->setEnabled(false);
    const QString trimmed = vb::Trim(command);
    // The program part: up to and including the first blank.
    const int blank = int(trimmed.indexOf(QLatin1Char(' ')));
    // The blank at its end does no harm, as ActivateWindowByTitle trims its title.
    const QString programPart = blank < 0 ? trimmed : trimmed.left(blank + 1);
    // Stays true when a running window is brought to the front instead of a new start.
    bool started = true;
    if (ActivateWindowByTitle(mainForm, programPart, 1, false, false)) {
        LanguageBas::ShowMsg(1, ui::OkOnly);
    } else {
        // Splits with regard to quotes: a quoted program path with blanks stays one part, unlike
        // in `programPart`.
        const QStringList parts = QProcess::splitCommand(trimmed);
        QString reason;
        if (parts.isEmpty()) {
            started = false;
            reason = QStringLiteral("no program given");
        } else {
            started = win::Processes::instance().start(parts.first(), parts.mid(1), wait,
                                                        [] { ui::EventPump::run(); }, &reason);
        }
        if (!started) {
            // In developer mode the reason goes to the caller and no box appears; otherwise the
            // user gets the general message and `error` stays untouched.
            if (util::ShellServices::instance().developerMode()) {
                if (error)
                    *error = reason;
            } else {
                LanguageBas::ShowMsg(13, ui::OkOnly);
            }
        }
    }
    // No branch above returns early, so a disabled form is enabled again in each case. A return
    // added in between would leave it locked.
    if (mainForm)
        mainForm->setEnabled(true);
    return started;
}

// On a terminal server other users may run the same program, so only the own session is counted
// there.
qint32 CountInstances(const QString &programName)
{
    if (IsTerminalClient())
        return CountSessionInstances(programName, 0);
    return CountProcessInstances(programName);
}

// The bytes must end with a zero, as the length is found by searching for it; they are read as
// Windows-1252. A null address gives an empty text.
QString StringFromPointer(const char *address)
{
    if (!address)
        return QString();
    return vb::fromWindows1252(QByteArray(address, qsizetype(std::strlen(address))));
}

qint32 CountSessionInstances(const QString &programName, qint64 sessionId)
{
    win::Processes &processes = win::Processes::instance();
    bool ok = false;
    const QList<win::ProcessInfo> list = processes.list(&ok);
    if (!ok) {
        // Saved at once, because the calls that build the message may change errno.
        const int systemError = errno;
        ui::MessageService::instance().show(LanguageBas::GetMsgText(26014),
                                            QStringLiteral("Error ") + QString::number(systemError),
                                            ui::Critical | ui::OkOnly);
        return 0;
    }
    // Zero or less stands for the own session: the own process is looked up and the function calls
    // itself with that session number.
    if (sessionId <= 0) {
        const qint64 own = processes.currentProcessId();
        for (const win::ProcessInfo &p : list) {
            // Only a positive session is passed on; with 0 the call would come back to this point
            // again and again.
            if (p.pid == own)
                return p.session > 0 ? CountSessionInstances(programName, p.session) : 0;
        }
        return 0;
    }
    const QString lowerName = vb::Trim(programName).toLower();
    qint32 count = 0;
    for (const win::ProcessInfo &p : list) {
        if (p.session == sessionId && sameProgram(p.name, lowerName))
            ++count;
    }
    return count;
}

qint16 CountProcessInstances(const QString &programName)
{
    if (GetOSVersion() == 5)
        return 1;
    // Each name ends with an empty text, so without this test all processes would be counted.
    if (programName.isEmpty())
        return 0;
    const QString lowerName = programName.toLower();
    const QString lowerExe = lowerName + QStringLiteral(".exe");
    qint16 count = 0;
    const QList<win::ProcessInfo> list = win::Processes::instance().list();
    for (const win::ProcessInfo &p : list) {
        const QString name = p.name.toLower();
        // The ending is enough here: "app" also counts "myapp.exe", while sameProgram wants the
        // whole name.
        if (name.endsWith(lowerName) || name.endsWith(lowerExe))
            ++count;
    }
    return count;
}

// Ends the processes whose file name equals that of this program, its own included, and logs each
// step.
void TerminateProgramProcesses()
{
    win::Processes &processes = win::Processes::instance();
    const QString fileName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    WriteDebugLog(fileName);
    QList<win::ProcessInfo> found;
    const QList<win::ProcessInfo> list = processes.list();
    for (const win::ProcessInfo &p : list) {
        if (p.name.compare(fileName, Qt::CaseInsensitive) == 0)
            found.append(p);
    }
    WriteDebugLog(QStringLiteral("Count=") + QString::number(found.size()));
    // The own process goes last, so that it cannot end the walk early.
    const qint64 own = processes.currentProcessId();
    std::stable_partition(found.begin(), found.end(), [own](const win::ProcessInfo &p) { return p.pid != own; });
    for (const win::ProcessInfo &p : found) {
        WriteDebugLog(p.name);
        if (!processes.terminate(p.pid)) {
            // errno is kept first, since writing the log makes system calls of its own.
            const int number = errno;
            WriteDebugLog(QString::number(number) + QStringLiteral(", ") + QString::fromLocal8Bit(std::strerror(number)));
        }
    }
}

// The date in the name gives one file per day; the drive path is translated to this platform's
// form.
QString DebugLogFile()
{
    const QString date = win::Clock::instance().now().date().toString(QStringLiteral("yyyy-MM-dd"));
    return win::nativePath(QStringLiteral("C:\\DEBUG_") + date + QStringLiteral(".TXT"));
}

void WriteDebugLog(const QString &text)
{
    const QString path = DebugLogFile();
    // Opening creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A log that cannot be opened is passed over silently, so logging does not stop its caller.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    const QDateTime now = win::Clock::instance().now();
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out << vb::Format(vb::Variant::date(vb::fromDateTime(now)), QStringLiteral("General Date")) << '\t' << text
        << '\n';
}

// ---- Registry ----

QString GetAppRegistryValue(const QString &subKey, const QString &valueName, const vb::Variant &defaultValue,
                            QString *keyPath)
{
    const QString fallback = defaultAsText(defaultValue);
    // `keyPath` works both ways: a blank one is filled with the program's own key for the caller's
    // next calls, another is used as given and must end with a backslash.
    QString path = keyPath ? *keyPath : QString();
    if (vb::Trim(path).isEmpty()) {
        path = programKeyPath();
        if (keyPath)
            *keyPath = path;
    }
    const QString key = path + subKey;
    if (!apiResult(win::Registry::keyExists(win::RegistryHive::LocalMachine, key), kApiNotFound))
        return fallback;
    win::RegistryValue value;
    // A number is not returned as text: it gives the fallback, although LastApiResult then reports
    // success.
    if (!apiResult(readWithBuffer(win::RegistryHive::LocalMachine, key, valueName, 2000, &value), kApiNotFound)
        || value.type == win::RegistryType::Dword)
        return fallback;
    const QString text = cutAtZero(value.text);
    // A stored but empty text counts as missing too.
    return text.isEmpty() ? fallback : text;
}

void SetAppRegistryValue(const QString &subKey, const QString &valueName, vb::Variant &value)
{
    // The caller's variable is changed as well: a Null comes back as an empty text.
    if (value.isNull())
        value = vb::Variant(QString());
    const QString key = programKeyPath() + subKey;
    // Written as text whatever the type, so a number 5 is stored as "5". With no return value,
    // LastApiResult is the way to learn of a failure.
    apiResult(win::Registry::writeValue(win::RegistryHive::LocalMachine, key, valueName,
                                        win::RegistryValue::string(defaultAsText(value))));
}

bool RegKeyExists(win::RegistryHive hive, const QString &key)
{
    return apiResult(win::Registry::keyExists(hive, key), kApiNotFound);
}

// On failure `value` keeps what the caller put there. A text is returned as stored, neither cut at
// a zero nor expanded.
bool RegReadValue(win::RegistryHive hive, const QString &key, const QString &valueName, QString &value)
{
    if (!apiResult(win::Registry::keyExists(hive, key), kApiNotFound))
        return false;
    win::RegistryValue stored;
    if (!apiResult(readWithBuffer(hive, key, valueName, 512, &stored), kApiNotFound))
        return false;
    value = stored.type == win::RegistryType::Dword ? QString::number(stored.number) : stored.text;
    return true;
}

bool RegGetValue(win::RegistryHive hive, const QString &key, const QString &valueName, QString &text)
{
    // Cleared first, so that a failed read leaves no old text, unlike RegReadValue.
    text.clear();
    if (!apiResult(win::Registry::keyExists(hive, key), kApiNotFound))
        return false;
    win::RegistryValue value;
    if (!apiResult(readWithBuffer(hive, key, valueName, 1024, &value), kApiNotFound))
        return false;
    switch (value.type) {
    case win::RegistryType::String:
        text = cutAtZero(value.text);
        return true;
    case win::RegistryType::ExpandString:
        // Cut before expanding, so that only the real value is searched for variable names.
        text = expandVariables(cutAtZero(value.text));
        return true;
    case win::RegistryType::Dword:
        text = QString::number(value.number);
        return true;
    // Here the read itself succeeded, so the result is false while LastApiResult reports success.
    case win::RegistryType::None:
        break;
    }
    return false;
}

// ---- Files ----

bool IsFileLocked(const QString &path)
{
    const QByteArray native = QFile::encodeName(win::nativePath(path));
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened counts as locked, and so does a missing one.
    if (fd < 0)
        return true;
    // A record lock of another program (databases take these) ...
    struct flock probe;
    // Start and length of zero make the probe cover the whole file, since for record locks a
    // length of zero reaches to the end.
    std::memset(&probe, 0, sizeof probe);
    // A write lock conflicts with read and write locks alike, so the probe finds both kinds.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // F_GETLK only asks and takes no lock; it sets the type to F_UNLCK when nothing stands in the
    // way.
    bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    // ... or a whole-file lock.
    if (!locked) {
        // Tries to take the lock without waiting and gives it back at once, so none is held after
        // the test.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::flock(fd, LOCK_UN);
        else
            locked = true;
    }
    ::close(fd);
    // True for the moment of the test only; another program may lock or release the file right
    // after.
    return locked;
}

// ---- System information that has no counterpart here ----

namespace {
QString classDefault(const QString &key)
{
    QString value;
    // The return value can be ignored, because a failed read leaves `value` empty.
    RegReadValue(win::RegistryHive::ClassesRoot, key, QString(), value);
    return value;
}
}  // namespace

qint32 LastApiResult()
{
    return g_lastApiResult;
}

bool TestOS(qint32)
{
    return false;
}

bool HasNamedIsOS()
{
    return false;
}

bool HasDotNetRuntime()
{
    return false;
}

bool IsDotNetInstalled(QString &version)
{
    // A blank version means "v4".
    if (vb::Trim(version).isEmpty())
        version = QStringLiteral("v4");
    QString path = QStringLiteral("SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\");
    QString subKey;
    if (version == QLatin1String("v4")) {
        path += QStringLiteral("v4\\Client\\");
        // The caller's variable served as the sub key: for v4 it is empty.
        version.clear();
    } else {
        // Another version is its own sub key: "v3.5" is looked up directly below the NDP key.
        subKey = version;
    }
    // `path` is not blank, so the lookup uses it instead of the program's own key. The outer
    // apiResult replaces the code of the inner calls: a missing version gives 1, not 2.
    return apiResult(!vb::Trim(GetAppRegistryValue(subKey, QStringLiteral("Version"), vb::Variant(), &path)).isEmpty());
}

void RegisterRunOnce(qint16 mode)
{
    if (mode != 2)
        return;
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    // The program title names the entry, so a repeated call under the same title replaces it
    // instead of adding a second.
    apiResult(win::Registry::writeValue(win::RegistryHive::CurrentUser,
                                        QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"),
                                        LanguageBas::ProgramTitle(), win::RegistryValue::string(program)));
}

// Checks an existing registration and writes nothing to the registry.
bool RegisterComponent(const QString &progId, const QString &dllPath)
{
    // RegKeyExists has recorded "not found"; the apiResult below replaces that with the general
    // failure code.
    if (!RegKeyExists(win::RegistryHive::ClassesRoot, progId))
        return apiResult(false);
    if (dllPath.isEmpty())
        return apiResult(true);
    // Follows the registration in two steps: the name leads to a class id, and the class id to the
    // path of its library.
    const QString classId = classDefault(progId + QStringLiteral("\\CLSID"));
    const QString server = classDefault(QStringLiteral("CLSID\\") + classId + QStringLiteral("\\InprocServer32"));
    // Without a class id the second lookup has no meaning, so that case fails by itself. The paths
    // must agree exactly, including case.
    return apiResult(!classId.isEmpty() && server == dllPath);
}

}  // namespace VBTools
