/*
 * Turns path texts with either separator and with drive letters into native paths, and looks
 * entries up without regard to case when the exact spelling is missing. nativePath() does the text
 * work without touching the disk; findPathNoCase() starts from its result and uses probePath() and
 * directory listings to correct the spelling. The per-user folders come from environment variables
 * with fallbacks, read through the Environment service so that a replacement steers them too.
 * Replaceable state is limited to the free-space service and the list of fallback base folders.
 */
#include "platform/win/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win/Environment.h"

namespace win {

namespace {
DiskSpace *g_space = nullptr;
QStringList g_runtimeBases;
}  // namespace

QString privateFolderIn(const QStringList &bases)
{
    // The effective user is the one who will own a folder made by mkdir() below, so the owner
    // check compares like with like.
    const uid_t uid = geteuid();
    for (const QString &base : bases) {
        if (base.isEmpty() || !QFileInfo(base).isDir())
            continue;
        const QString folder = QDir(base).filePath(QStringLiteral("meravo-%1").arg(uid));
        const QByteArray native = QFile::encodeName(folder);
        // An existing entry is no failure yet: the checks below decide whether it can be used. The
        // umask can only take bits away from 0700; the usual 022 leaves it as it is.
        if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            continue;
        struct stat st {};
        // lstat() looks at the entry itself, so a link to a folder fails S_ISDIR. The mask 07777
        // includes the set-id and sticky bits, so a mode such as 02700 is refused as well as 0755.
        if (lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
            (st.st_mode & 07777) == 0700)
            return folder;
    }
    return QString();
}

QString runtimeFolder()
{
    const QString runtime = Environment::instance().variable(QStringLiteral("XDG_RUNTIME_DIR"));
    // A variable that names no existing folder is treated like an unset one.
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    if (!g_runtimeBases.isEmpty())
        return privateFolderIn(g_runtimeBases);
    // Shared memory keeps a lock's writes off the disk where it exists.
    return privateFolderIn({QStringLiteral("/dev/shm"), QDir::tempPath()});
}

void setRuntimeFolderBases(const QStringList &bases)
{
    g_runtimeBases = bases;
}

void provideRuntimeFolder()
{
    // Looks at the process environment itself, because that is what qputenv() changes below. An
    // empty variable counts as unset, and it stays as it is when no folder is found.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QString folder = runtimeFolder();
    if (!folder.isEmpty())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}

QString logFolder()
{
    const Environment &env = Environment::instance();
    QString base = env.variable(QStringLiteral("XDG_STATE_HOME"));
    if (base.isEmpty()) {
        // HOME is asked through the service first, so a replaced environment moves the log folder
        // too; the real home folder is used only when that gives nothing. With HOME=/home/x the
        // result is /home/x/.local/state/meravo/.
        QString home = env.variable(QStringLiteral("HOME"));
        if (home.isEmpty())
            home = QDir::homePath();
        base = home + QStringLiteral("/.local/state");
    }
    return withTrailingSeparator(base) + QStringLiteral("meravo/");
}

int lastSeparator(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path.at(i)))
            return int(i);
    }
    return -1;
}

bool hasSeparator(const QString &path)
{
    return lastSeparator(path) >= 0;
}

bool hasDriveLetter(const QString &path)
{
    // The limit of 128 keeps out letters beyond ASCII, which isLetter() alone would accept. "C:"
    // without anything after it qualifies.
    return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter() && path.at(0).unicode() < 128;
}

QString withTrailingSeparator(const QString &path)
{
    if (path.isEmpty() || isSeparator(path.back()))
        return path;
    return path + QLatin1Char('/');
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    QString tail = name;
    // Leading separators of the name are dropped, so "/a/" and "/b" give "/a/b": a name that looks
    // absolute still lands below the folder.
    while (!tail.isEmpty() && isSeparator(tail.front()))
        tail.remove(0, 1);
    return withTrailingSeparator(folder) + tail;
}

QString nativePath(const QString &path)
{
    QString result = path;
    // "c:\Temp\x.log" loses "c:" and then the leading "\", leaving "Temp\x.log" to be put below
    // the log folder. The letter itself is not kept, so the same path on C: and D: leads to one
    // file.
    if (hasDriveLetter(result)) {
        QString rest = result.mid(2);
        while (!rest.isEmpty() && isSeparator(rest.front()))
            rest.remove(0, 1);
        result = logFolder() + rest;
    }
    // Comes last so that it also covers the part behind a drive letter: "Temp\x.log" ends as
    // "Temp/x.log".
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

PathState probePath(const QString &native)
{
    if (native.isEmpty())
        return PathState::Missing;
    struct stat st;
    // stat() follows links, so a link whose target is gone counts as Missing.
    if (::stat(QFile::encodeName(native).constData(), &st) == 0)
        return PathState::Exists;
    // Only ENOENT means that nothing is there. A file in the place of a folder (ENOTDIR) or a
    // folder that may not be searched (EACCES) gives Unreachable.
    return errno == ENOENT ? PathState::Missing : PathState::Unreachable;
}

namespace {

// The folder's entry of that name without regard to case; "" when none.
// Most names looked for are missing, so the folder is read unsorted; only
// when several entries differ just in case does the listing in name order
// pick the first.
QString entryNoCase(const QString &dirPath, const QString &part)
{
    constexpr QDir::Filters kAll = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QString match;
    int found = 0;
    // An ASCII name can only match an entry of the same length whose bytes
    // agree without regard to case: others are skipped undecoded.
    bool ascii = true;
    for (const QChar c : part)
        ascii = ascii && c.unicode() < 0x80;
    const QByteArray partBytes = ascii ? part.toLatin1() : QByteArray();
    if (DIR *dir = opendir(QFile::encodeName(dirPath).constData())) {
        while (const dirent *e = readdir(dir)) {
            if (qstrcmp(e->d_name, ".") == 0 || qstrcmp(e->d_name, "..") == 0)
                continue;
            if (ascii && (qstrlen(e->d_name) != uint(partBytes.size()) || qstricmp(e->d_name, partBytes.constData()) != 0))
                continue;
            const QString entry = QFile::decodeName(e->d_name);
            // Keeps the first match but goes on counting, because a second one means that the
            // order of the listing must not decide.
            if (entry.compare(part, Qt::CaseInsensitive) == 0 && found++ == 0)
                match = entry;
        }
        closedir(dir);
    }
    if (found < 2)
        return match;
    for (const QString &entry : QDir(dirPath).entryList(kAll)) {
        if (entry.compare(part, Qt::CaseInsensitive) == 0)
            return entry;
    }
    // Reached when the folder changed between the two readings and the second one no longer shows
    // a match.
    return match;
}

}  // namespace

QString findPathNoCase(const QString &path)
{
    const QString native = nativePath(path);
    // An exact hit wins over entries that differ in case, and an empty path is returned as it is.
    if (native.isEmpty() || probePath(native) == PathState::Exists)
        return native;

    // Mostly only the last part is missing: when the folder above exists as
    // written, its listing alone decides, without a look at every level.
    const qsizetype cut = native.lastIndexOf(QLatin1Char('/'));
    // Leaves out entries directly below the root and paths ending in "/", which the loop further
    // down handles.
    if (cut > 0 && cut < native.size() - 1) {
        const QString folder = native.left(cut);
        const QString last = native.mid(cut + 1);
        if (last != QLatin1String(".") && last != QLatin1String("..") && probePath(folder) == PathState::Exists) {
            const QString match = entryNoCase(folder, last);
            // With "/d/App.ini" missing and "app.ini" present in /d the result is "/d/app.ini".
            // Without a match the spelling asked for is returned, ready for creating the file.
            return match.isEmpty() ? native : folder + QLatin1Char('/') + match;
        }
    }

    // Resolve level by level; split() keeps the leading "" of an absolute path
    // and the trailing "" of a folder, so join() restores both.
    QStringList parts = native.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString part = parts.at(i);
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            continue;
        // Built from the parts already corrected, so each level is searched in the folder actually
        // found above it. A relative path starts at "."; for an absolute one the leading "" gives
        // an empty parent, which means the root.
        const QString parent = i == 0 ? QStringLiteral(".") : parts.mid(0, i).join(QLatin1Char('/'));
        const QString dirPath = parent.isEmpty() ? QStringLiteral("/") : parent;
        if (probePath(dirPath + QLatin1Char('/') + part) == PathState::Exists)
            continue;
        const QString match = entryNoCase(dirPath, part);
        // One level without a match ends the search, and corrections made so far are dropped in
        // favour of the path as written.
        if (match.isEmpty())
            return native;
        parts[i] = match;
    }
    return parts.join(QLatin1Char('/'));
}

QString profileFilePath(const QString &file)
{
    // The drive letter is tested separately because "c:app.ini" has no separator and is still a
    // path, not a bare name.
    if (hasSeparator(file) || hasDriveLetter(file))
        return nativePath(file);
    return Environment::instance().windowsFolder() + file;
}

qint64 DiskSpace::freeBytes(const QString &nativeFolder) const
{
    const QStorageInfo info(nativeFolder);
    // -1 keeps an unknown file system apart from a full one, which reports 0.
    if (!info.isValid())
        return -1;
    return info.bytesAvailable();
}

DiskSpace &DiskSpace::instance()
{
    static DiskSpace real;
    return g_space ? *g_space : real;
}

void DiskSpace::install(DiskSpace *space)
{
    g_space = space;
}

}  // namespace win
