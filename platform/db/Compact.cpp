#include "platform/db/Compact.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "platform/db/FileSystemKind.h"
#include "platform/db/SqliteBackend.h"
#include "platform/db/SqliteLocks.h"
#include "platform/db/SqliteMovedFiles.h"

namespace db {

namespace {

const QString kSource = QStringLiteral("CompactDatabase");
// The source of the refusal of a save that another program broke off.
const QString kUnfinishedSave = QStringLiteral("UnfinishedSave");

// The open sign's byte: far beyond SQLite's lock bytes (from the pending
// byte at 1 GiB) and still within 31 bits, which every file system's lock
// protocol carries. Pages there exist only in files past 2 GiB, so the
// mandatory byte-range locks of an SMB server never meet a page read.
constexpr off_t kOpenSignByte = 0x7FFFFF00;
constexpr off_t kOpenSignBytes = 1;

struct SignDescriptor {
    int descriptor = -1;
    int holders = 0;
    // Descriptors of the file opened while it was signed already: closing
    // one would drop the locks SQLite holds on the file here.
    QList<int> spare;
};

// Never destroyed: connections still close while the program ends.
QMutex &signMutex()
{
    static auto *mutex = new QMutex;
    return *mutex;
}

// This process's signs by the file's device and inode.
QHash<QString, SignDescriptor> &openSigns()
{
    static auto *signs = new QHash<QString, SignDescriptor>;
    return *signs;
}

QString signKey(const struct stat &st)
{
    return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

// The temporary copy and the files SQLite makes beside it while writing
// it (its journal): none stays in the folder when the copy fails.
void removeTemporaryCopy(const QString &temporary)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(temporary + QLatin1String(suffix));
}

// A name beside the target that no file uses yet; the file is not kept.
// "" with the system's reason in `error` when nothing can be made there.
QString temporaryNameBeside(const QString &target, int *error)
{
    const QString folder = QFileInfo(target).absolutePath();
    QTemporaryFile probe(folder + QStringLiteral("/.compact-XXXXXX.tmp"));
    errno = 0;
    if (!probe.open()) {
        *error = errno;
        struct statvfs fs = {};
        if (::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY))
            *error = EROFS;
        else if (*error == 0)
            *error = ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0 ? EIO : errno;
        return QString();
    }
    const QString name = probe.fileName();
    probe.close();
    probe.remove();
    return name;
}

// The exclusive hold of a database file, as a connection in exclusive mode
// has it: no other connection can read or write the file while it lasts.
// Open-file-description locks conflict with SQLite's record locks in every
// process, this one included, and are not lost when SQLite closes a file.
class ExclusiveHold {
public:
    enum State { Held, InUse, NotLockable };

    ExclusiveHold() = default;
    ExclusiveHold(const ExclusiveHold &) = delete;
    ExclusiveHold &operator=(const ExclusiveHold &) = delete;
    ~ExclusiveHold() { release(); }

    // Held when the file is missing or now held by us alone.
    State take(const QString &path)
    {
        if (!QFileInfo::exists(path))
            return Held;
        State state = Held;
        m_database = lock(path, kPendingByte, kDatabaseLockBytes, state, true);
        if (m_database < 0)
            return state;
        // An index file that is missing has no users; it is never made here.
        const QString shm = path + QStringLiteral("-shm");
        if (QFileInfo::exists(shm)) {
            m_shm = lock(shm, kShmLockFirst, kShmLockBytes, state, false);
            if (m_shm < 0)
                release();
        }
        return state;
    }

    // Whether the file held is the one the path names now: another file
    // may have taken the path (another replacement) since it was opened.
    bool holdsFileAt(const QString &path) const
    {
        struct stat held = {}, now = {};
        if (m_database < 0)
            return !QFileInfo::exists(path);
        return ::fstat(m_database, &held) == 0 && ::stat(QFile::encodeName(path).constData(), &now) == 0 &&
               held.st_dev == now.st_dev && held.st_ino == now.st_ino;
    }

    void release()
    {
        for (int *fd : {&m_shm, &m_database}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

private:
    // The descriptor that holds the range (and the open sign, when
    // `withSign`), or -1 with the reason in `state`.
    static int lock(const QString &file, off_t start, off_t length, State &state, bool withSign)
    {
        std::vector<struct flock> ranges{writeLock(start, length)};
        // A program that waits for its person holds none of SQLite's locks,
        // only the sign.
        if (withSign)
            ranges.insert(ranges.begin(), writeLock(kOpenSignByte, kOpenSignBytes));
        const QByteArray name = QFile::encodeName(file);
        int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            for (struct flock &range : ranges) {
                if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
                    state = errno == EAGAIN || errno == EACCES ? InUse : NotLockable;
                    ::close(fd);
                    return -1;
                }
            }
            return fd;
        }
        // Only a file open for writing can be held: a connection could open
        // any other one between this check and the rename. Whether one has
        // it open now decides which refusal is true.
        state = NotLockable;
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            for (struct flock &range : ranges) {
                if (::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK)
                    state = InUse;
            }
            ::close(fd);
        }
        return -1;
    }

    static struct flock writeLock(off_t start, off_t length)
    {
        struct flock range = {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = start;
        range.l_len = length;
        return range;
    }

    int m_database = -1;
    int m_shm = -1;
};

void setInUse(ErrorList &errors, const QString &target)
{
    errors.set(err::FileInUse, QStringLiteral("The file '%1' is already in use.").arg(QFileInfo(target).fileName()),
               kSource);
}

// Takes the hold of `target`; false, with the refusal in `errors`, when it is
// in use or cannot be locked.
bool holdTarget(ExclusiveHold &hold, const QString &target, ErrorList &errors)
{
    const ExclusiveHold::State state = isFileOpenHere(target) ? ExclusiveHold::InUse : hold.take(target);
    if (state == ExclusiveHold::InUse)
        setInUse(errors, target);
    else if (state == ExclusiveHold::NotLockable)
        errors.set(err::CannotLockFile,
                   QStringLiteral("The file '%1' cannot be locked for writing.").arg(QFileInfo(target).fileName()),
                   kSource);
    return state == ExclusiveHold::Held;
}

}  // namespace

namespace {

// Gives back one holder's share of the sign `key`; the lock lasts while the
// descriptor does. Called with the mutex held.
void dropSign(const QString &key)
{
    const auto sign = openSigns().find(key);
    if (sign == openSigns().end() || --sign->holders > 0)
        return;
    if (sign->descriptor >= 0)
        ::close(sign->descriptor);
    for (const int fd : std::as_const(sign->spare))
        ::close(fd);
    openSigns().erase(sign);
}

// How often a sign taken on a file that was replaced meanwhile is tried
// again on the new file.
constexpr int kSignTries = 50;

SignOpenHook &signOpenHook()
{
    static auto *hook = new SignOpenHook;
    return *hook;
}

// The descriptor for the sign, or -1 with errno set.
int openForSign(const QString &path, const QByteArray &name)
{
    if (const SignOpenHook &hook = signOpenHook()) {
        if (const int error = hook(path)) {
            errno = error;
            return -1;
        }
    }
    return ::open(name.constData(), O_RDONLY | O_CLOEXEC);
}

ReplaceHeldHook &replaceHeldHook()
{
    static auto *hook = new ReplaceHeldHook;
    return *hook;
}

}  // namespace

void setSignOpenHook(SignOpenHook hook)
{
    QMutexLocker locked(&signMutex());
    signOpenHook() = std::move(hook);
}

void setReplaceHeldHook(ReplaceHeldHook hook)
{
    replaceHeldHook() = std::move(hook);
}

OpenSign holdOpenSign(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    QMutexLocker locked(&signMutex());
    OpenSign result;
    for (int attempt = 0; attempt < kSignTries; ++attempt) {
        struct stat st = {};
        if (::stat(name.constData(), &st) != 0) {
            result.error = errno;
            return result;
        }
        // A file signed here already shares that sign; its own descriptor
        // names the file that was at the path when it was opened, whatever
        // takes the path later.
        int fd = -1;
        if (!openSigns().contains(signKey(st))) {
            fd = openForSign(path, name);
            if (fd < 0 || ::fstat(fd, &st) != 0) {
                result.error = errno;
                if (fd >= 0)
                    ::close(fd);
                return result;
            }
        }
        const QString key = signKey(st);
        SignDescriptor &sign = openSigns()[key];
        if (sign.holders++ > 0) {
            if (fd >= 0)
                sign.spare.append(fd);
        } else {
            struct flock range = {};
            range.l_type = F_RDLCK;
            range.l_whence = SEEK_SET;
            range.l_start = kOpenSignByte;
            range.l_len = kOpenSignBytes;
            // A replacement holds the byte alone only while it renames.
            int error = 0;
            for (int tries = 0; ::fcntl(fd, F_OFD_SETLK, &range) != 0; ++tries) {
                error = errno;
                if ((error != EAGAIN && error != EACCES) || tries >= 200)
                    break;
                error = 0;
                ::usleep(5000);
            }
            if (error != 0) {
                ::close(fd);
                openSigns().remove(key);
                result.error = error;
                result.fromLock = true;
                return result;
            }
            sign.descriptor = fd;
        }
        // Held: no replacement goes over the signed file from now on. When
        // the path names it still, it is the file that opens there.
        struct stat now = {};
        if (::stat(name.constData(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
            result.token = key;
            result.device = quint64(st.st_dev);
            result.inode = quint64(st.st_ino);
            return result;
        }
        dropSign(key);
    }
    result.error = EAGAIN;
    result.fromLock = true;
    return result;
}

QString openSignRefusal(const QString &path, const OpenSign &sign)
{
    const QString file = QFileInfo(path).fileName();
    const QString reason = QString::fromLocal8Bit(std::strerror(sign.error));
    if (sign.replacing())
        return QStringLiteral("The file '%1' is being replaced by another program; its open sign could not be "
                              "taken. Try again.")
            .arg(file);
    if (sign.fromLock)
        return QStringLiteral("The open sign of the file '%1' could not be taken (%2): this file system does not "
                              "pass byte-range locks, so a replacement could not see that the file is open.")
            .arg(file, reason);
    if (sign.error == ENOENT)
        return QStringLiteral("Could not find file '%1'.").arg(path);
    // The full path, so that the German text still names the file.
    return QStringLiteral("The database file '%1' cannot be opened (%2).").arg(path, reason);
}

int openSignRefusalNumber(const OpenSign &sign)
{
    if (sign.replacing())
        return err::FileInUse;
    if (sign.fromLock)
        return err::CannotOpenFile;
    switch (sign.error) {
    case ENOENT:
    case ENOTDIR:
        return err::FileNotFound;
    case EACCES:
    case EPERM:
        return err::NoPermission;
    case EIO:
        return err::DiskError;
    default:
        return err::CannotOpenFile;
    }
}

void releaseOpenSign(const QString &token)
{
    if (token.isEmpty())
        return;
    QMutexLocker locked(&signMutex());
    dropSign(token);
}

bool isDatabaseFileHeld(const QString &path)
{
    if (isFileOpenHere(path))
        return true;
    ExclusiveHold hold;
    return hold.take(path) == ExclusiveHold::InUse;
}

namespace {

// The journal of a save that a writer left unfinished when it died: a
// rollback journal with its header still in place ("hot").
bool hasHotJournal(const QString &file)
{
    static const char kJournalMagic[] = {'\xd9', '\xd5', '\x05', '\xf9', '\x20', '\xa1', '\x63', '\xd7'};
    QFile journal(file + QStringLiteral("-journal"));
    if (!journal.open(QIODevice::ReadOnly))
        return false;
    return journal.read(sizeof kJournalMagic) == QByteArray(kJournalMagic, sizeof kJournalMagic);
}

}  // namespace

bool rollBackUnfinishedSave(const QString &target, ErrorList &errors)
{
    // A live writer's journal has the same header: only the journal of a
    // file that nobody holds is a save broken off.
    if (!hasHotJournal(target) || isDatabaseFileHeld(target))
        return true;
    sqlite3 *h = nullptr;
    // No wait: a lock met now is a program that came meanwhile.
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    const QString why = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString();
    const int systemError = h ? sqlite3_system_errno(h) : 0;
    sqlite3_close_v2(h);
    if (!hasHotJournal(target) || isDatabaseFileHeld(target))
        return true;
    // SQLite opens a file it may not write read-only, without a word: the
    // roll-back then fails for want of the write permission, which is said.
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    int refused = ::access(QFile::encodeName(target).constData(), W_OK) == 0 ? 0 : errno;
    if (refused == 0 && ::access(folder.constData(), W_OK | X_OK) != 0)
        refused = errno;
    errors.set(DbError{err::DiskError,
                       QStringLiteral("The file '%1' holds a save that another program broke off, and it could not "
                                      "be rolled back (%2); the file is not replaced.")
                           .arg(QFileInfo(target).fileName(), why),
                       kUnfinishedSave, refused != 0 ? refused : systemError});
    return false;
}

bool isUnfinishedSaveRefusal(const ErrorList &errors)
{
    return !errors.isEmpty() && errors.items().last().source == kUnfinishedSave;
}

namespace {

// Whether `file` opens as a whole database. Opened for writing, so that the
// last connection's close leaves no log of a file in WAL mode behind.
bool opensWhole(const QString &file, QString &why)
{
    sqlite3 *h = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = registerJetExtensions(h);
    QByteArray verdict;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(h, sqliteBusyTimeout());
        sqlite3_stmt *stmt = nullptr;
        rc = sqlite3_prepare_v2(h, "PRAGMA quick_check", -1, &stmt, nullptr);
        if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            verdict = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            rc = SQLITE_OK;
        }
        sqlite3_finalize(stmt);
    }
    why = rc != SQLITE_OK ? (h ? QString::fromUtf8(sqlite3_errmsg(h)) : QStringLiteral("cannot be opened"))
                          : QString::fromUtf8(verdict);
    sqlite3_close_v2(h);
    return rc == SQLITE_OK && verdict == "ok";
}

// The files beside a database file that belong to it alone.
constexpr const char *kCompanions[] = {"-journal", "-wal", "-shm"};

}  // namespace

bool replaceDatabaseFile(const QString &replacement, const QString &target, ErrorList &errors)
{
    errors.clear();
    // A save under way is refused at once, and its journal is left alone.
    if (isDatabaseFileHeld(target)) {
        setInUse(errors, target);
        return false;
    }
    if (!rollBackUnfinishedSave(target, errors))
        return false;
    // Checked before the hold: openers of the target wait while it lasts.
    QString why;
    if (!opensWhole(replacement, why)) {
        errors.set(err::CorruptDatabase, QStringLiteral("The copy '%1' is damaged: %2").arg(replacement, why), kSource);
        return false;
    }
    ExclusiveHold hold;
    if (!holdTarget(hold, target, errors))
        return false;
    if (const ReplaceHeldHook &hook = replaceHeldHook())
        hook(target);
    // A writer may have died between the rollback and the hold.
    if (hasHotJournal(target)) {
        errors.set(err::DiskError,
                   QStringLiteral("The file '%1' holds a save that another program broke off; the file is not "
                                  "replaced.")
                       .arg(QFileInfo(target).fileName()),
                   kUnfinishedSave);
        return false;
    }
    // Another replacement may have put its file at the path since this one
    // opened the old: the held file is the one renamed over, or nothing is
    // touched, its companions neither.
    if (!hold.holdsFileAt(target)) {
        setInUse(errors, target);
        return false;
    }
    // The old file's journal and logs leave the path before the new file
    // takes it, so that nothing that opens the path reads them with the new
    // one; they come back if the rename fails.
    int asideRefused = 0;
    const QString aside = temporaryNameBeside(target, &asideRefused);
    QStringList moved;
    for (const char *suffix : kCompanions) {
        const QString companion = target + QLatin1String(suffix);
        if (QFileInfo::exists(companion) && !aside.isEmpty() &&
            ::rename(QFile::encodeName(companion).constData(), QFile::encodeName(aside + QLatin1String(suffix)).constData()) == 0)
            moved << QLatin1String(suffix);
        else if (QFileInfo::exists(companion) && !QFile::remove(companion))
            moved << QString();
    }
    const auto putBack = [&] {
        for (const QString &suffix : std::as_const(moved))
            if (!suffix.isEmpty())
                ::rename(QFile::encodeName(aside + suffix).constData(), QFile::encodeName(target + suffix).constData());
    };
    if (moved.contains(QString())) {
        putBack();
        errors.set(err::DiskError, QStringLiteral("The logs of '%1' could not be moved.").arg(target), kSource);
        return false;
    }
    // The old file keeps a name until the new one is seen whole at the path
    // (where the file system has hard links).
    const QByteArray oldKept = QFile::encodeName(aside);
    const bool keptOld = !aside.isEmpty() && ::link(QFile::encodeName(target).constData(), oldKept.constData()) == 0;
    const FileId made = fileIdOf(QFile::encodeName(replacement));
    if (::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(target).constData()) != 0) {
        if (keptOld)
            ::unlink(oldKept.constData());
        putBack();
        errors.set(err::DiskError, QStringLiteral("The copy could not be renamed to '%1'.").arg(target), kSource);
        return false;
    }
    // Done only when the file at the path is the new one and opens whole;
    // otherwise the old file goes back.
    const bool whole = fileIdOf(QFile::encodeName(target)) == made && opensWhole(target, why);
    if (!whole && keptOld &&
        ::rename(oldKept.constData(), QFile::encodeName(target).constData()) == 0) {
        putBack();
        moved.clear();
    }
    hold.release();
    if (keptOld)
        ::unlink(oldKept.constData());
    for (const QString &suffix : std::as_const(moved))
        QFile::remove(aside + suffix);
    if (!whole) {
        errors.set(err::CorruptDatabase,
                   QStringLiteral("The new file '%1' does not open whole: %2").arg(target, why), kSource);
        return false;
    }
    return true;
}

bool compactDatabaseFile(const QString &source, const QString &target, ErrorList &errors, quint32 mark)
{
    errors.clear();
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile()) {
        errors.set(err::FileNotFound, QStringLiteral("Could not find file '%1'.").arg(source), kSource);
        return false;
    }
    if (sameFile(source, target)) {
        errors.set(err::InvalidArgument, QStringLiteral("Source and target are the same file."), kSource);
        return false;
    }
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir()) {
        errors.set(err::InvalidPath, QStringLiteral("'%1' is not a valid path.").arg(target), kSource);
        return false;
    }
    // Refused before the work of the copy; the replacement holds it again.
    {
        ExclusiveHold hold;
        if (!holdTarget(hold, target, errors))
            return false;
    }
    int refused = 0;
    const QString temporary = temporaryNameBeside(target, &refused);
    if (temporary.isEmpty()) {
        errors.set(DbError{err::DiskError, QStringLiteral("Cannot write into the folder of '%1'.").arg(target), kSource,
                           refused});
        return false;
    }

    sqlite3 *h = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    // The copy rebuilds the indexes, which use the program's collation.
    if (rc == SQLITE_OK)
        rc = registerJetExtensions(h);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(h, sqliteBusyTimeout());
        // The schema names the program's collation; the copy needs it too.
        registerJetExtensions(h);
        sqlite3_stmt *stmt = nullptr;
        rc = sqlite3_prepare_v2(h, "VACUUM INTO ?1", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray name = QFile::encodeName(temporary);
            sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
        sqlite3_finalize(stmt);
    }
    if (rc != SQLITE_OK) {
        const QString message = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString();
        errors.set(sqliteErrorOf(h, rc, message, true));
        sqlite3_close_v2(h);
        removeTemporaryCopy(temporary);
        return false;
    }
    sqlite3_close_v2(h);
    shareWithFolderGroup(temporary);

    // The copy keeps its journal as the program's files do (write-ahead log,
    // or the rollback journal on a share), so that it opens like any
    // database the program made there.
    sqlite3 *copy = nullptr;
    rc = sqlite3_open_v2(QFile::encodeName(temporary).constData(), &copy, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = registerJetExtensions(copy);
    // The copy carries its maker's mark, never one the source had.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(copy, QByteArray("PRAGMA application_id=" + QByteArray::number(qint32(mark))).constData(),
                          nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = onNetworkFileSystem(target) ? useRollbackJournal(copy, "main")
                                         : sqlite3_exec(copy, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    const DbError prepared = sqliteErrorOf(copy, rc, QStringLiteral("the copy cannot be prepared"), true);
    sqlite3_close_v2(copy);
    if (rc != SQLITE_OK) {
        errors.set(prepared);
        removeTemporaryCopy(temporary);
        return false;
    }

    if (!replaceDatabaseFile(temporary, target, errors)) {
        removeTemporaryCopy(temporary);
        return false;
    }
    return true;
}

}  // namespace db
