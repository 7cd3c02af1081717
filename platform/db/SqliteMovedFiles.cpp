#include "platform/db/SqliteMovedFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/db/EngineState.h"
#include "platform/db/SqliteLocks.h"

namespace db {

namespace {

// Logs kept aside are named <file>-wal.kept-<time>-<process>[-n].
constexpr char kKeptMark[] = ".kept-";
// The write-ahead log's header; frames follow it.
constexpr qint64 kWalHeaderBytes = 32;

// The folder of `file` and its own name.
QPair<QByteArray, QByteArray> splitPath(const QByteArray &file)
{
    const qsizetype slash = file.lastIndexOf('/');
    if (slash < 0)
        return {QByteArray("."), file};
    return {slash == 0 ? QByteArray("/") : file.left(slash), file.mid(slash + 1)};
}

QByteArray joinPath(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The identity of the name itself: a link is never taken for the file it
// points to.
FileId nameIdOf(const QByteArray &path)
{
    struct stat st = {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return {st.st_dev, st.st_ino, true};
}

bool namesSomething(const QByteArray &path)
{
    struct stat st = {};
    return ::lstat(path.constData(), &st) == 0 || errno != ENOENT;
}

// A free name for a log kept aside; the time and the process make it the
// run's own, the number only matters when one process keeps two at once.
QByteArray keptName(const QByteArray &log)
{
    const QByteArray stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1() +
                             '-' + QByteArray::number(qint64(::getpid()));
    QByteArray name = log + kKeptMark + stamp;
    for (int n = 2; namesSomething(name); ++n)
        name = log + kKeptMark + stamp + '-' + QByteArray::number(n);
    return name;
}

// Renames `from` to `to` only while `to` names nothing.
bool renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    // File systems without hard links (some shares): the name is the run's own.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    if (namesSomething(to))
        return false;
    return ::rename(from.constData(), to.constData()) == 0;
}

}  // namespace

FileId fileIdOf(const QByteArray &path)
{
    struct stat st = {};
    if (::stat(path.constData(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino, true};
}

QPair<quint64, quint64> idKey(const FileId &id)
{
    return {quint64(id.device), quint64(id.inode)};
}

int statPath(const QByteArray &file, struct stat *st)
{
    int error = 0;
    if (const PathLookupHook &hook = engineState().pathLookup)
        error = hook(QFile::decodeName(file));
    if (error == 0 && ::stat(file.constData(), st) != 0)
        error = errno;
    return error;
}

PathLookup lookUpPath(const QByteArray &file, const FileId &opened)
{
    struct stat st = {};
    const int error = statPath(file, &st);
    if (error == ENOENT || error == ENOTDIR)
        return {PathState::Moved, error};
    if (error != 0)
        return {PathState::Unknown, error};
    if (opened.exists && (st.st_dev != opened.device || st.st_ino != opened.inode))
        return {PathState::Moved, 0};
    return {};
}

void rememberOpenFile(const FileId &id)
{
    if (id.exists)
        ++engineState().openFileIds[idKey(id)];
}

void forgetOpenFile(const FileId &id)
{
    if (!id.exists)
        return;
    auto &ids = engineState().openFileIds;
    if (--ids[idKey(id)] <= 0)
        ids.remove(idKey(id));
}

namespace {

// One lock of the kernel's table: its process and the file as the kernel
// names it ("major:minor:inode", the device numbers in hex), with the range.
struct LockLine {
    QByteArray process;
    QByteArray file;
    qint64 start = 0;
    qint64 end = 0;
};

// The granted locks of the table (a waiting one has "->" after its number).
QList<LockLine> readLockTable(FILE *table)
{
    QList<LockLine> locks;
    char *line = nullptr;
    size_t size = 0;
    while (::getline(&line, &size, table) > 0) {
        // "1: POSIX  ADVISORY  READ 4711 08:01:1234 128 128"
        const QList<QByteArray> f = QByteArray(line).simplified().split(' ');
        if (f.size() < 8 || f[1] == "->")
            continue;
        const qint64 end = f[7] == "EOF" ? std::numeric_limits<qint64>::max() : f[7].toLongLong();
        locks.append({f[4], f[5], f[6].toLongLong(), end});
    }
    std::free(line);
    return locks;
}

}  // namespace

namespace {

// Whether another process holds a lock on the dead-man switch of the index,
// asked of the kernel at once (the lock table is read in pieces, between
// which other processes' locks come and go, so that one may be missed):
// through a descriptor this process has open on the index already, as
// opening and closing another would drop this process's locks on it.
// -1 when no descriptor of this process is open on it.
int otherLockOnIndex(const FileId &index)
{
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &name : fds) {
        bool number = false;
        const int fd = name.toInt(&number);
        struct stat st = {};
        if (!number || ::fstat(fd, &st) != 0 || st.st_ino != index.inode || st.st_dev != index.device)
            continue;
        struct flock range = {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = kShmDeadManSwitch;
        range.l_len = 1;
        if (::fcntl(fd, F_GETLK, &range) == 0)
            return range.l_type != F_UNLCK ? 1 : 0;
    }
    return -1;
}

}  // namespace

bool logIndexUsedElsewhere(const FileId &index)
{
    if (!index.exists)
        return false;
    const QString &other = engineState().lockTable;
    if (other.isEmpty()) {
        const int asked = otherLockOnIndex(index);
        if (asked >= 0)
            return asked == 1;
    }
    FILE *table = std::fopen(other.isEmpty() ? "/proc/locks" : QFile::encodeName(other).constData(), "re");
    if (!table)
        return true;
    const QList<LockLine> locks = readLockTable(table);
    std::fclose(table);
    // The kernel may name a file by another device than stat gives (a
    // btrfs subvolume, an overlay): the names it gives our own locks on an
    // index of that inode are the ones to look for. Without one, the inode
    // alone decides, on the safe side.
    const QByteArray inode = ':' + QByteArray::number(quint64(index.inode));
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    QSet<QByteArray> ours;
    for (const LockLine &l : locks)
        if (l.process == self && l.file.endsWith(inode))
            ours.insert(l.file);
    for (const LockLine &l : locks) {
        if (l.process == self || !(ours.isEmpty() ? l.file.endsWith(inode) : ours.contains(l.file)))
            continue;
        if (l.start <= kShmDeadManSwitch && kShmDeadManSwitch <= l.end)
            return true;
    }
    return false;
}

namespace {

// Every name the log `suffix` of `file`, known by `id`, has now: its path and
// the names kept aside beside it (two programs may each have given it one).
QList<QByteArray> logPaths(const QByteArray &file, size_t suffix, const FileId &id)
{
    QList<QByteArray> paths;
    if (!id.exists)
        return paths;
    const QByteArray atPath = file + kLogSuffixes[suffix];
    if (nameIdOf(atPath) == id)
        paths << atPath;
    const auto [folder, name] = splitPath(atPath);
    const QStringList kept = QDir(QFile::decodeName(folder))
                                 .entryList({QFile::decodeName(name + kKeptMark) + QLatin1Char('*')},
                                            QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &candidate : kept) {
        const QByteArray path = joinPath(folder, QFile::encodeName(candidate));
        if (nameIdOf(path) == id)
            paths << path;
    }
    return paths;
}

}  // namespace

QByteArray currentLogPath(const QByteArray &file, size_t suffix, const FileId &id)
{
    const QList<QByteArray> paths = logPaths(file, suffix, id);
    return paths.isEmpty() ? QByteArray() : paths.front();
}

QByteArray keepLogsAside(const OpenLogs &logs)
{
    // The log goes first: whatever opens the path meanwhile finds no log
    // of the old file to take in.
    QByteArray wal;
    for (size_t n = 0; n < std::size(kLogSuffixes); ++n) {
        const QByteArray atPath = logs.file + kLogSuffixes[n];
        QByteArray now = currentLogPath(logs.file, n, logs.logs[n]);
        if (now == atPath) {
            const QByteArray kept = keptName(atPath);
            if (renameNoReplace(atPath, kept))
                now = kept;
        }
        if (n == kWal)
            wal = now;
    }
    return wal;
}

void removeLogs(const OpenLogs &logs)
{
    for (size_t n = 0; n < std::size(kLogSuffixes); ++n) {
        for (const QByteArray &path : logPaths(logs.file, n, logs.logs[n]))
            ::unlink(path.constData());
    }
}

bool logHoldsFrames(const QByteArray &path)
{
    struct stat st = {};
    return !path.isEmpty() && ::stat(path.constData(), &st) == 0 && st.st_size > kWalHeaderBytes;
}

}  // namespace db
