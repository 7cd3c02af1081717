#include "shell/InstallUndo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "data/DBTOOLS.h"
#include "platform/db/Engine.h"
#include "platform/db/FileSystemKind.h"
#include "platform/win/WholeFile.h"

namespace shell {

namespace {

const char *const kRecordSection = "[Unfinished install]";

// A demo run on a server writes a few hundred lines; a record far beyond
// that is none this tool wrote, and reading it would take the way out long.
const qint64 kLargestRecord = 1 << 20;

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A descriptor closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    Fd(Fd &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// What identifies a file or folder, as the record holds it.
struct Identity {
    mode_t mode = 0;
    quint64 device = 0;
    quint64 inode = 0;
    QString birth;  // "-" where the file system keeps none
    qint64 size = 0;
    QString modified;
    QString changed;
};

// Of `name` in the folder `dir` (or of `dir` itself with an empty name),
// never through a link at the last level. False with errno set.
bool identityOf(int dir, const QByteArray &name, Identity &id)
{
    struct statx s {};
    const int flags = AT_SYMLINK_NOFOLLOW | (name.isEmpty() ? AT_EMPTY_PATH : 0);
    if (::statx(dir, name.isEmpty() ? "" : name.constData(), flags, STATX_BASIC_STATS | STATX_BTIME, &s) != 0)
        return false;
    id.mode = s.stx_mode;
    id.device = makedev(s.stx_dev_major, s.stx_dev_minor);
    id.inode = s.stx_ino;
    id.birth = (s.stx_mask & STATX_BTIME) ? QStringLiteral("%1.%2").arg(s.stx_btime.tv_sec).arg(s.stx_btime.tv_nsec)
                                          : QStringLiteral("-");
    id.size = qint64(s.stx_size);
    id.modified = QStringLiteral("%1.%2").arg(s.stx_mtime.tv_sec).arg(s.stx_mtime.tv_nsec);
    id.changed = QStringLiteral("%1.%2").arg(s.stx_ctime.tv_sec).arg(s.stx_ctime.tv_nsec);
    return true;
}

// The SHA-256 of the content of the file open at `fd`, in hex. False with
// errno set.
bool contentHash(int fd, QString &hash)
{
    QCryptographicHash sum(QCryptographicHash::Sha256);
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, block.data(), size_t(block.size()), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        sum.addData(QByteArrayView(block.constData(), n));
        at += n;
    }
    hash = QString::fromLatin1(sum.result().toHex());
    return true;
}

// What a "filled" line holds of the file open at `fd`: size, modification
// and change time, and the hash of its content. The hash makes the proof
// independent of how finely the file system keeps times.
bool filledFields(int fd, QString &fields)
{
    Identity id;
    QString hash;
    if (!identityOf(fd, QByteArray(), id) || !contentHash(fd, hash))
        return false;
    fields = QStringLiteral("%1 %2 %3 %4").arg(id.size).arg(id.modified, id.changed, hash);
    return true;
}

QString identityFields(const Identity &id)
{
    return QStringLiteral("%1 %2 %3").arg(id.device).arg(id.inode).arg(id.birth);
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The bytes of a database file with no tables, as the engine makes one.
QByteArray emptyDatabase()
{
    static const QByteArray bytes = [] {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("empty.mdb"));
        if (std::unique_ptr<db::Database> d = db::engine().workspace(0)->createDatabase(file))
            d->close();
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return bytes;
}

// The empty database for `file` in the journal mode of its file system:
// header bytes 18 and 19 say write-ahead log (2) on a local one and rollback
// journal (1) on a share, as a database the program makes there has it.
QByteArray emptyDatabaseFor(const QString &file)
{
    QByteArray bytes = emptyDatabase();
    if (bytes.size() >= 20) {
        const char mode = db::onNetworkFileSystem(file) ? 1 : 2;
        bytes[18] = mode;
        bytes[19] = mode;
    }
    return bytes;
}

bool syncFolderOf(const QString &file)
{
    Fd dir(::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.valid() && ::fsync(dir.get()) == 0;
}

}  // namespace

bool pathTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

const QStringList &InstallUndo::databaseCompanions()
{
    static const QStringList suffixes{QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    return suffixes;
}

InstallUndo::~InstallUndo()
{
    if (m_record >= 0)
        ::close(m_record);
    if (m_keep)
        return;
    DBTOOLS::CloseDB();
    for (auto it = m_files.rbegin(); it != m_files.rend(); ++it)
        QFile::remove(*it);
    for (auto it = m_dirs.rbegin(); it != m_dirs.rend(); ++it)
        QDir().rmdir(*it);
}

bool InstallUndo::openRecord(const QString &record, const QString &folder, const QString &text, bool ownerOnly,
                             QString *error)
{
    const QByteArray name = QFile::encodeName(record);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC,
                          ownerOnly ? 0600 : 0666);
    if (fd < 0) {
        const int code = errno;
        return fail(error, code == EEXIST ? QStringLiteral("%1 exists already; it is left as it is").arg(record)
                                          : QStringLiteral("%1 cannot be written: %2").arg(record, systemReason(code)));
    }
    m_files.append(record);
    m_record = fd;
    const QByteArray head = (text + QLatin1String(kRecordSection) +
                             QStringLiteral("\n; meravo-install writes the INI file from this one as the last step of "
                                            "its run; until then the files and folders below are the run's own, each "
                                            "as the line identifies it.\n"))
                                .toUtf8();
    if (!writeAll(fd, head) || ::fsync(fd) != 0 || !syncFolderOf(record))
        return fail(error, QStringLiteral("%1 cannot be written: %2").arg(record, systemReason(errno)));
    m_root = QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/');
    const QList<QStringList> waiting = std::exchange(m_waiting, {});
    for (const QStringList &w : waiting)
        if (!note(w.at(0), w.at(1), w.at(2), error))
            return false;
    return true;
}

bool InstallUndo::note(const QString &kind, const QString &fields, const QString &path, QString *error)
{
    return note({{kind, fields}}, path, error);
}

bool InstallUndo::note(const QList<std::pair<QString, QString>> &lines, const QString &path, QString *error)
{
    if (m_record < 0) {
        for (const auto &[kind, fields] : lines)
            m_waiting.append({kind, fields, path});
        return true;
    }
    const QString clean = QDir::cleanPath(path);
    QString relative;
    if (clean + QLatin1Char('/') == m_root)
        relative = QStringLiteral(".");
    else if (clean.startsWith(m_root))
        relative = clean.mid(m_root.size());
    else
        return true;  // above the installation: the way out leaves it
    // Written in one piece: a run stopped between the lines of one path
    // would leave it half proven.
    QString text;
    for (const auto &[kind, fields] : lines)
        text += QStringLiteral("Made%1=%2 %3%4\n")
                    .arg(++m_entries)
                    .arg(kind, fields.isEmpty() ? QString() : fields + QLatin1Char(' '), relative);
    if (!writeAll(m_record, text.toUtf8()) || ::fdatasync(m_record) != 0)
        return fail(error, QStringLiteral("the record of the run cannot be written: %1").arg(systemReason(errno)));
    return true;
}

bool InstallUndo::makePath(const QString &folder, QString *why)
{
    QStringList missing;
    QString level = QDir::cleanPath(QDir(folder).absolutePath());
    while (!pathTaken(level)) {
        missing.prepend(level);
        const QString parent = QFileInfo(level).absolutePath();
        if (parent == level)
            break;
        level = parent;
    }
    // A file (or a link to none) where a folder belongs: the system would
    // only say "Not a directory".
    if (!missing.isEmpty() && pathTaken(level) && !QFileInfo(level).isDir())
        return fail(why, QStringLiteral("%1 is in the way: it is no folder").arg(level));
    for (const QString &m : missing) {
        const QByteArray name = QFile::encodeName(m);
        if (!note(QStringLiteral("making"), QString(), m, why))
            return false;
        if (::mkdir(name.constData(), 0777) != 0)
            return fail(why, qt_error_string(errno));
        m_dirs.append(m);
        unrecorded(m);
        Identity id;
        if (!identityOf(AT_FDCWD, name, id))
            return fail(why, qt_error_string(errno));
        if (!note(QStringLiteral("folder"), identityFields(id), m, why))
            return false;
    }
    if (!QFileInfo(folder).isDir())
        return fail(why, QStringLiteral("%1 is in the way: it is no folder").arg(QDir::cleanPath(folder)));
    return true;
}

bool InstallUndo::makeFile(const QString &file, const std::function<bool()> &make, QString *error)
{
    if (pathTaken(file))
        return fail(error, QStringLiteral("%1 exists already; it is left as it is").arg(file));
    // A file written whole by a rename: the record says first that the run
    // makes it, and proves it the run's once it is there.
    if (!note(QStringLiteral("making"), QString(), file, error))
        return false;
    const bool made = make();
    if (pathTaken(file)) {
        m_files.append(file);
        Identity id;
        QString why;
        const bool noted = identityOf(AT_FDCWD, QFile::encodeName(file), id) &&
                           note(QStringLiteral("file"), identityFields(id), file, &why);
        if (!noted)
            return fail(error, why.isEmpty() ? QStringLiteral("%1: %2").arg(file, systemReason(errno)) : why);
    }
    return made;
}

QString InstallUndo::makingName(const QString &file)
{
    return file + QStringLiteral(".unfinished");
}

bool InstallUndo::makeDatabase(const QString &file, const std::function<bool(const QString &)> &fill, QString *error)
{
    const QString making = makingName(file);
    const auto exists = [&](const QString &f) {
        return fail(error, QStringLiteral("%1 exists already; it is left as it is").arg(f));
    };
    const auto cannotWrite = [&](const QString &f, int code) {
        return fail(error, QStringLiteral("%1 cannot be written: %2").arg(f, systemReason(code)));
    };
    // The companions of either name that are missing now are the run's.
    const auto missingCompanions = [&](const QString &f) {
        QStringList suffixes;
        for (const QString &suffix : databaseCompanions())
            if (!pathTaken(f + suffix)) {
                m_files.append(f + suffix);
                suffixes.append(suffix);
            }
        return suffixes.isEmpty() ? QStringLiteral("-") : suffixes.join(QLatin1Char(','));
    };
    for (const QString &f : {file, making})
        if (pathTaken(f))
            return exists(f);
    const QByteArray empty = emptyDatabaseFor(file);
    if (empty.isEmpty())
        return fail(error, QStringLiteral("%1 cannot be made: the engine made no empty database: %2")
                               .arg(file, db::engine().errors().description()));

    // Made empty under the run's own name and recorded before the engine
    // fills it: no user writes to that name.
    if (!note(QStringLiteral("making"), QString(), making, error))
        return false;
    Fd out(::open(QFile::encodeName(making).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out.valid())
        return errno == EEXIST ? exists(making) : cannotWrite(making, errno);
    m_files.append(making);
    unrecorded(making);
    QString companions = missingCompanions(making);
    Identity id;
    if (!identityOf(out.get(), QByteArray(), id))
        return cannotWrite(making, errno);
    if (!note(QStringLiteral("database"), identityFields(id) + QLatin1Char(' ') + companions, making, error))
        return false;
    if (m_emptyFileMade)
        m_emptyFileMade(making);
    if (!writeAll(out.get(), empty) || !win::syncData(out.get(), making))
        return cannotWrite(making, errno);
    out.reset();
    if (!fill(making))
        return false;

    // Closed whole, so that nothing of it stays behind under that name.
    for (const QString &suffix : databaseCompanions())
        if (pathTaken(making + suffix))
            return fail(error,
                        QStringLiteral("%1 was not closed whole: %2 is still there").arg(making, making + suffix));
    return place(making, file, QStringLiteral("database"), missingCompanions(file), error);
}

bool InstallUndo::place(const QString &making, const QString &file, const QString &kind, const QString &companions,
                        QString *error)
{
    const auto cannotWrite = [&](const QString &f, int code) {
        return fail(error, QStringLiteral("%1 cannot be written: %2").arg(f, systemReason(code)));
    };
    // Proven by its content before it moves: a run stopped between the move
    // and its line leaves a file the record proves at either name.
    Identity id;
    {
        Fd filled(::open(QFile::encodeName(making).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        QString hash;
        if (!filled.valid() || !identityOf(filled.get(), QByteArray(), id) || !contentHash(filled.get(), hash))
            return cannotWrite(making, errno);
        if (!note(QStringLiteral("placed"),
                  QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(identityFields(id), companions.isEmpty() ? QStringLiteral("-") : companions)
                      .arg(id.size)
                      .arg(id.modified, hash),
                  file, error))
            return false;
    }
    const int moved = win::moveWithoutReplacing(making, file, [&] {
        m_files.append(file);
        moment(Moment::Linked, file);
    });
    if (moved != 0)
        return moved == EEXIST ? fail(error, QStringLiteral("%1 exists already; it is left as it is").arg(file))
                               : cannotWrite(file, moved);
    if (!m_files.contains(file))
        m_files.append(file);
    moment(Moment::Moved, file);
    Fd placed(::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    QString filled;
    if (!placed.valid() || !identityOf(placed.get(), QByteArray(), id) || !filledFields(placed.get(), filled))
        return cannotWrite(file, errno);
    const QString fields = kind == QLatin1String("database")
                               ? identityFields(id) + QLatin1Char(' ') + (companions.isEmpty() ? QStringLiteral("-") : companions)
                               : identityFields(id);
    return note({{kind, fields}, {QStringLiteral("filled"), filled}}, file, error);
}

bool InstallUndo::noteFilled(const QString &file, QString *error)
{
    Fd in(::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    QString fields;
    if (!in.valid() || !filledFields(in.get(), fields))
        return fail(error, QStringLiteral("%1 cannot be read: %2").arg(file, systemReason(errno)));
    return note(QStringLiteral("filled"), fields, file, error);
}

bool InstallUndo::copyFile(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    const QFileInfo info(source);
    if (!info.exists())
        return fail(error, QStringLiteral("%1 cannot be read: it does not exist").arg(source));
    if (!info.isFile())
        return fail(error, QStringLiteral("%1 cannot be read: it is no file").arg(source));
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("%1 cannot be read: %2").arg(source, in.errorString()));
    const auto cannotWrite = [&](int code) {
        return fail(error, QStringLiteral("%1 cannot be written: %2").arg(target, systemReason(code)));
    };
    const auto exists = [&](const QString &f) {
        return fail(error, QStringLiteral("%1 exists already; it is left as it is").arg(f));
    };
    const QString making = makingName(target);
    for (const QString &f : {target, making})
        if (pathTaken(f))
            return exists(f);
    // Made empty under the run's own name and recorded before it gets its
    // content; the file at the copy's name is then always the whole copy,
    // proven by its content.
    if (!note(QStringLiteral("making"), QString(), making, error))
        return false;
    Fd out(::open(QFile::encodeName(making).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out.valid())
        return errno == EEXIST ? exists(making) : cannotWrite(errno);
    m_files.append(making);
    unrecorded(making);
    Identity id;
    if (!identityOf(out.get(), QByteArray(), id))
        return cannotWrite(errno);
    // With its source, against which the way out proves a copy stopped
    // while being filled.
    const QString sourceField = QString::fromLatin1(QFile::encodeName(info.absoluteFilePath()).toPercentEncoding());
    if (!note({{QStringLiteral("copy"), identityFields(id)}, {QStringLiteral("from"), sourceField}}, making, error))
        return false;
    if (m_emptyFileMade)
        m_emptyFileMade(making);
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 16);
        if (block.isEmpty() && in.error() != QFileDevice::NoError)
            return fail(error, QStringLiteral("%1 cannot be read: %2").arg(source, in.errorString()));
        if (!writeAll(out.get(), block))
            return cannotWrite(errno);
    }
    moment(Moment::CopyWritten, making);
    // The copy gets the source's permissions, as a copy by the system does.
    struct stat from {};
    if (::fstat(in.handle(), &from) != 0 || ::fchmod(out.get(), from.st_mode & 07777) != 0)
        return cannotWrite(errno);
    moment(Moment::ModeSet, making);
    if (!win::syncData(out.get(), making))
        return cannotWrite(errno);
    out.reset();
    return place(making, target, QStringLiteral("copy"), QString(), error);
}

namespace {

// One line of the record.
struct Entry {
    QString kind;  // folder, file, database, copy, placed
    QString path;  // below the installation; "." for the installation itself
    Identity id;
    QStringList companions;
    bool filled = false;  // a copy or database whose size and modification time are known
    QString hash;         // of its content, with its change time; none in a record of an earlier version
    QString source;       // of a copy; none in a record of an earlier version
    bool proven = false;
};

// What a record holds.
struct Record {
    QList<Entry> entries;
    QHash<QString, qsizetype> at;  // the entry of each path
    QStringList making;            // the paths the run was about to make, each once
    bool headerOnly = false;       // nothing but what a run writes before its first entry
};

// A path of the record: plain names below the installation, no "..", no
// "." but the installation itself, nothing absolute.
bool plainRecordedPath(const QString &path, bool folder)
{
    if (path == QLatin1String("."))
        return folder;
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    for (const QString &part : path.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

// The entries of the record's text; lines that prove nothing go to
// `refused`. False when the text is no record of this tool.
bool parseRecord(const QByteArray &bytes, Record &record, QStringList &refused)
{
    // Stopped before the record got its first line.
    if (bytes.isEmpty()) {
        record.headerOnly = true;
        return true;
    }
    const QString text = QString::fromUtf8(bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    const bool whole = text.endsWith(QLatin1Char('\n'));
    const qsizetype start = lines.indexOf(QLatin1String(kRecordSection));
    if (start < 0)
        return false;
    const qsizetype refusedBefore = refused.size();
    static const QRegularExpression line(QStringLiteral("^Made[0-9]+=([a-z]+) (.*)$"));
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression stamp(QStringLiteral("^(-|[0-9]+\\.[0-9]+)$"));
    static const QRegularExpression sha256(QStringLiteral("^[0-9a-f]{64}$"));
    QSet<QString> making;
    for (qsizetype n = start + 1; n < lines.size(); ++n) {
        const QString &l = lines.at(n);
        const bool last = n == lines.size() - 1;
        if (last && whole)
            break;
        if (l.startsWith(QLatin1Char(';')) || (l.isEmpty() && !last))
            continue;
        if (l.startsWith(QLatin1Char('[')))
            break;
        const auto refuse = [&](const QString &why) { refused.append(QStringLiteral("\"%1\": %2").arg(l, why)); };
        if (last) {
            refuse(QStringLiteral("the record ends inside this line (cut short)"));
            break;
        }
        const QRegularExpressionMatch m = line.match(l);
        const QString kind = m.hasMatch() ? m.captured(1) : QString();
        const QStringList parts = m.captured(2).split(QLatin1Char(' '));
        // A "filled" line of an earlier version holds size and modification
        // time only.
        const bool fullFilled = kind == QLatin1String("filled") && parts.size() > 4 &&
                                stamp.match(parts.at(2)).hasMatch() && sha256.match(parts.at(3)).hasMatch();
        const int fieldCount = kind == QLatin1String("making")     ? 0
                               : kind == QLatin1String("from")     ? 1
                               : kind == QLatin1String("placed")   ? 7
                               : kind == QLatin1String("filled")   ? (fullFilled ? 4 : 2)
                               : kind == QLatin1String("database") ? 4
                               : kind == QLatin1String("folder") || kind == QLatin1String("file") ||
                                       kind == QLatin1String("copy")
                                   ? 3
                                   : -1;
        if (fieldCount < 0) {
            refuse(QStringLiteral("not a line of this tool's record"));
            continue;
        }
        const QStringList fields = parts.mid(0, fieldCount);
        const QString path = parts.mid(fieldCount).join(QLatin1Char(' '));
        if (parts.size() <= fieldCount) {
            refuse(QStringLiteral("not a line of this tool's record"));
            continue;
        }
        if (!plainRecordedPath(path, kind == QLatin1String("folder") || kind == QLatin1String("making"))) {
            refuse(QStringLiteral("the path is not a plain path below the installation (absolute, or with \"..\")"));
            continue;
        }
        if (kind == QLatin1String("making")) {
            if (!making.contains(path)) {
                making.insert(path);
                record.making.append(path);
            }
            continue;
        }
        if (kind == QLatin1String("from")) {
            const qsizetype i = record.at.value(path, -1);
            Entry *e = i < 0 ? nullptr : &record.entries[i];
            const QByteArray source = QByteArray::fromPercentEncoding(fields.at(0).toLatin1());
            if (!e || e->kind != QLatin1String("copy") || !source.startsWith('/')) {
                refuse(QStringLiteral("not a line of this tool's record"));
                continue;
            }
            e->source = QFile::decodeName(source);
            continue;
        }
        if (kind == QLatin1String("filled")) {
            const qsizetype i = record.at.value(path, -1);
            Entry *e = i < 0 ? nullptr : &record.entries[i];
            if (!e || (e->kind != QLatin1String("copy") && e->kind != QLatin1String("database")) ||
                !number.match(fields.at(0)).hasMatch() || !stamp.match(fields.at(1)).hasMatch()) {
                refuse(QStringLiteral("not a line of this tool's record"));
                continue;
            }
            e->filled = true;
            e->id.size = fields.at(0).toLongLong();
            e->id.modified = fields.at(1);
            e->id.changed = fullFilled ? fields.at(2) : QString();
            e->hash = fullFilled ? fields.at(3) : QString();
            continue;
        }
        Entry e;
        e.kind = kind;
        e.path = path;
        const bool placed = kind == QLatin1String("placed");
        bool ok = number.match(fields.at(0)).hasMatch() && number.match(fields.at(1)).hasMatch() &&
                  stamp.match(fields.at(2)).hasMatch();
        e.id.device = fields.at(0).toULongLong();
        e.id.inode = fields.at(1).toULongLong();
        e.id.birth = fields.at(2);
        if ((kind == QLatin1String("database") || placed) && fields.at(3) != QLatin1String("-")) {
            e.companions = fields.at(3).split(QLatin1Char(','));
            for (const QString &c : e.companions)
                ok = ok && InstallUndo::databaseCompanions().contains(c);
        }
        if (placed) {
            // Proven by its content, without its change time, which the
            // move into place sets.
            ok = ok && number.match(fields.at(4)).hasMatch() && stamp.match(fields.at(5)).hasMatch() &&
                 sha256.match(fields.at(6)).hasMatch();
            e.filled = true;
            e.id.size = fields.at(4).toLongLong();
            e.id.modified = fields.at(5);
            e.hash = fields.at(6);
        }
        if (!ok) {
            refuse(QStringLiteral("not a line of this tool's record"));
            continue;
        }
        // A later line of a path stands in place of its earlier one.
        const auto enter = [&record](const Entry &entry) {
            const qsizetype i = record.at.value(entry.path, -1);
            if (i < 0) {
                record.at.insert(entry.path, record.entries.size());
                record.entries.append(entry);
                return;
            }
            const Entry before = record.entries.at(i);
            Entry &now = record.entries[i];
            now = entry;
            if (entry.companions.isEmpty())
                now.companions = before.companions;
            // The very file placed, now recorded at its name: what the
            // "placed" line proves of its content holds until its "filled"
            // line comes.
            if (!now.filled && before.filled && before.id.device == now.id.device &&
                before.id.inode == now.id.inode) {
                now.filled = true;
                now.id.size = before.id.size;
                now.id.modified = before.id.modified;
                now.id.changed = before.id.changed;
                now.hash = before.hash;
            }
        };
        if (placed) {
            // It is at the run's own name until its move, at its own after it.
            Entry own = e;
            own.path = InstallUndo::makingName(path);
            own.companions.clear();
            enter(own);
        }
        enter(e);
    }
    record.headerOnly = record.entries.isEmpty() && record.making.isEmpty() && refused.size() == refusedBefore;
    return true;
}

enum class Found { Nothing, Same, Other, Refused };

// The folder that holds `path` below `root`, opened level by level without
// following a link. `why` says what stops the way.
Found openParent(int root, const QString &path, Fd &parent, QByteArray &leaf, QString &why)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    parent = Fd(::dup(root));
    QString walked;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        walked += (walked.isEmpty() ? QString() : QStringLiteral("/")) + parts.at(i);
        Fd next(::openat(parent.get(), QFile::encodeName(parts.at(i)).constData(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            const int code = errno;
            if (code == ENOENT)
                return Found::Nothing;
            why = code == ELOOP || code == ENOTDIR
                      ? QStringLiteral("its way passes through %1, which is a link or no folder; nothing "
                                       "through it is touched")
                            .arg(walked)
                      : QStringLiteral("%1 cannot be opened: %2").arg(walked, systemReason(code));
            return Found::Refused;
        }
        parent = std::move(next);
    }
    leaf = QFile::encodeName(parts.last());
    return Found::Same;
}

// What the folder `name` in `dir` holds, each folder with a "/", never
// through a link.
QStringList namesIn(int dir, const QByteArray &name)
{
    QStringList names;
    const int fd = ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR *folder = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!folder) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    while (const dirent *d = ::readdir(folder)) {
        const QByteArray n(d->d_name);
        if (n == "." || n == "..")
            continue;
        Identity id;
        const bool sub = identityOf(::dirfd(folder), n, id) && S_ISDIR(id.mode);
        names.append(QFile::decodeName(n) + (sub ? QStringLiteral("/") : QString()));
    }
    ::closedir(folder);
    names.sort();
    return names;
}

QString notTheRuns(const QString &shownFolder, const QStringList &names)
{
    return QStringLiteral("%1/: it holds files that its record does not prove the run's: %2")
        .arg(shownFolder, names.join(QStringLiteral(", ")));
}

// Why a copy or database that the run had begun to fill, and not yet
// recorded as filled, is kept.
QString unprovenContent()
{
    return QStringLiteral("the run stopped before the record proved its content the run's, and it is not empty; "
                          "it is kept: check it yourself; once checked, it may be removed");
}

// Whether the copy open at `copy` holds its source's bytes as far as it
// goes: all of them, or the first ones, as a fill stopped midway leaves it.
bool holdsSourceStart(int copy, const QString &source)
{
    Fd in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat from {}, to {};
    if (!in.valid() || ::fstat(in.get(), &from) != 0 || !S_ISREG(from.st_mode) || ::fstat(copy, &to) != 0 ||
        to.st_size > from.st_size)
        return false;
    QByteArray mine(1 << 16, Qt::Uninitialized);
    QByteArray theirs(1 << 16, Qt::Uninitialized);
    for (off_t at = 0; at < to.st_size;) {
        const size_t want = size_t(std::min<off_t>(mine.size(), to.st_size - at));
        const ssize_t n = ::pread(copy, mine.data(), want, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        for (ssize_t got = 0; got < n;) {
            const ssize_t m = ::pread(in.get(), theirs.data() + got, size_t(n - got), at + got);
            if (m < 0 && errno == EINTR)
                continue;
            if (m <= 0)
                return false;
            got += m;
        }
        if (std::memcmp(mine.constData(), theirs.constData(), size_t(n)) != 0)
            return false;
        at += n;
    }
    return true;
}

// Whether the path holds the very file or folder the record names, with
// the content the run gave it.
Found check(int root, const Entry &e, Fd &parent, QByteArray &leaf, QString &why)
{
    if (e.path == QLatin1String("."))
        parent = Fd(::dup(root));
    else if (const Found way = openParent(root, e.path, parent, leaf, why); way != Found::Same)
        return way;
    Identity now;
    if (!identityOf(parent.get(), leaf, now)) {
        if (errno == ENOENT)
            return Found::Nothing;
        why = systemReason(errno);
        return Found::Refused;
    }
    const bool folder = e.kind == QLatin1String("folder");
    if (S_ISLNK(now.mode)) {
        why = QStringLiteral("it is a link, which the run never makes; it and its target are kept");
        return Found::Other;
    }
    if (folder ? !S_ISDIR(now.mode) : !S_ISREG(now.mode)) {
        why = folder ? QStringLiteral("it is no folder, so not the one the run made")
                     : QStringLiteral("it is no plain file, so not the one the run made");
        return Found::Other;
    }
    const bool birthKnown = e.id.birth != QLatin1String("-") && now.birth != QLatin1String("-");
    if (now.device != e.id.device || now.inode != e.id.inode || (birthKnown && now.birth != e.id.birth)) {
        why = folder ? QStringLiteral("it is another folder than the one the run made")
                     : QStringLiteral("it is another file than the one the run made (put there since)");
        return Found::Other;
    }
    if (!e.filled) {
        // A copy or database before the record proves its content is the
        // run's only while it is as the run made it, empty, or, for a copy,
        // while it holds the start of its source and nothing else: other
        // bytes in it may be anyone's.
        if ((e.kind == QLatin1String("copy") || e.kind == QLatin1String("database")) && now.size != 0) {
            Fd in;
            Identity opened;
            if (!e.source.isEmpty())
                in = Fd(::openat(parent.get(), leaf.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (in.valid() && identityOf(in.get(), QByteArray(), opened) && opened.inode == now.inode &&
                opened.device == now.device && holdsSourceStart(in.get(), e.source))
                return Found::Same;
            why = unprovenContent();
            return Found::Other;
        }
        return Found::Same;
    }
    bool same = now.size == e.id.size && now.modified == e.id.modified;
    if (same && !e.hash.isEmpty()) {
        Fd in(::openat(parent.get(), leaf.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        Identity opened;
        QString hash;
        same = in.valid() && identityOf(in.get(), QByteArray(), opened) && opened.inode == now.inode &&
               opened.device == now.device && (e.id.changed.isEmpty() || opened.changed == e.id.changed) &&
               contentHash(in.get(), hash) && hash == e.hash;
    }
    if (!same) {
        why = QStringLiteral("it was changed since the run wrote it (its size, times or content differ from the "
                             "record's), so it holds what is not the run's");
        return Found::Other;
    }
    return Found::Same;
}

}  // namespace

bool readRecord(const QString &folder, const QString &record, bool remove, RecordReading &reading, QString *error)
{
    const QString dir = QDir::cleanPath(QDir(folder).absolutePath());
    const auto shown = [&](const QString &path) {
        return path == QLatin1String(".") ? dir + QLatin1Char('/') : dir + QLatin1Char('/') + path;
    };
    Fd root(::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid())
        return fail(error, QStringLiteral("%1 cannot be opened: %2").arg(dir, systemReason(errno)));
    const QByteArray recordName = QFile::encodeName(QFileInfo(record).fileName());
    QByteArray bytes;
    {
        Fd in(::openat(root.get(), recordName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat s {};
        if (!in.valid() || ::fstat(in.get(), &s) != 0 || !S_ISREG(s.st_mode))
            return fail(error, QStringLiteral("%1 is no record of a run (no plain file that can be read); nothing was "
                                              "changed")
                                   .arg(record));
        if (s.st_size > kLargestRecord)
            return fail(error, QStringLiteral("%1 holds %2 bytes, far more than any run of this tool writes (less "
                                              "than %3), so it is no record this tool wrote; nothing was changed. "
                                              "Check the folder yourself")
                                   .arg(record)
                                   .arg(qint64(s.st_size))
                                   .arg(kLargestRecord));
        QFile file;
        if (!file.open(in.get(), QIODevice::ReadOnly))
            return fail(error, QStringLiteral("%1 cannot be read: %2").arg(record, file.errorString()));
        bytes = file.read(kLargestRecord + 1);
    }
    Record r;
    if (!parseRecord(bytes, r, reading.refused))
        return fail(error, QStringLiteral("%1 holds no section %2, so it is no record that this tool wrote whole; "
                                          "nothing was changed. Check the folder yourself")
                               .arg(record, QLatin1String(kRecordSection)));
    const auto removeFailed = [&](const QString &path, int code) {
        return fail(error, QStringLiteral("%1 cannot be removed: %2; the record %3 stays")
                               .arg(shown(path), systemReason(code), record));
    };

    // What the run was making as it stopped, before its line: the last
    // things it made, so removed first, and only while still empty.
    for (auto it = r.making.rbegin(); it != r.making.rend(); ++it) {
        const QString &m = *it;
        if (r.at.contains(m))
            continue;
        Fd parent;
        QByteArray leaf;
        QString why;
        const Found way = openParent(root.get(), m, parent, leaf, why);
        if (way == Found::Refused)
            reading.refused.append(QStringLiteral("%1: %2").arg(shown(m), why));
        Identity there;
        if (way != Found::Same || !identityOf(parent.get(), leaf, there))
            continue;
        const QString stopped = QStringLiteral("%1: the run stopped while making it, before the record could prove "
                                               "it the run's")
                                    .arg(shown(m));
        const bool folder = S_ISDIR(there.mode);
        const QStringList held = folder ? namesIn(parent.get(), leaf) : QStringList();
        if (S_ISLNK(there.mode) || !(folder || S_ISREG(there.mode))) {
            reading.kept.append(stopped + QStringLiteral(", and it is no plain file or folder; it is kept"));
            continue;
        }
        if (folder ? !held.isEmpty() : there.size != 0) {
            reading.kept.append(stopped + (folder ? QStringLiteral(", and it holds %1; it is kept: check it yourself")
                                                        .arg(held.join(QStringLiteral(", ")))
                                                  : QStringLiteral(", and it is not empty; it is kept: check it "
                                                                   "yourself")));
            continue;
        }
        const QString path = shown(m) + (folder ? QStringLiteral("/") : QString());
        reading.stopped.append(path);
        if (!remove)
            continue;
        if (::unlinkat(parent.get(), leaf.constData(), folder ? AT_REMOVEDIR : 0) != 0)
            return removeFailed(m, errno);
        reading.removed.append(path);
    }

    // Files first, last made first; then the folders, once they are empty.
    QList<Entry *> order;
    for (auto it = r.entries.rbegin(); it != r.entries.rend(); ++it)
        if (it->kind != QLatin1String("folder"))
            order.append(&*it);
    for (auto it = r.entries.rbegin(); it != r.entries.rend(); ++it)
        if (it->kind == QLatin1String("folder") && it->path != QLatin1String("."))
            order.append(&*it);
    for (Entry *e : order) {
        Fd parent;
        QByteArray leaf;
        QString why;
        const Found found = check(root.get(), *e, parent, leaf, why);
        if (found == Found::Refused)
            reading.refused.append(QStringLiteral("%1: %2").arg(shown(e->path), why));
        else if (found == Found::Other)
            reading.kept.append(QStringLiteral("%1: %2").arg(shown(e->path), why));
        // The log of a database kept holds its rows: it stays with it.
        if (found == Found::Other && why == unprovenContent())
            for (const QString &suffix : e->companions)
                if (Identity c; identityOf(parent.get(), leaf + QFile::encodeName(suffix), c))
                    reading.kept.append(QStringLiteral("%1: it belongs to %2, which is kept; it is kept with it")
                                            .arg(shown(e->path + suffix), shown(e->path)));
        if (found != Found::Same)
            continue;
        e->proven = true;
        const bool folder = e->kind == QLatin1String("folder");
        reading.proven.append(shown(e->path) + (folder ? QStringLiteral("/") : QString()));
        if (remove && ::unlinkat(parent.get(), leaf.constData(), folder ? AT_REMOVEDIR : 0) != 0) {
            if (folder && (errno == ENOTEMPTY || errno == EEXIST)) {
                reading.kept.append(notTheRuns(shown(e->path), namesIn(parent.get(), leaf)));
                continue;
            }
            return removeFailed(e->path, errno);
        }
        if (remove)
            reading.removed.append(shown(e->path) + (folder ? QStringLiteral("/") : QString()));
        // The database's companions that were missing before its step.
        for (const QString &suffix : e->companions) {
            const QByteArray name = leaf + QFile::encodeName(suffix);
            Identity c;
            if (!identityOf(parent.get(), name, c))
                continue;
            if (!S_ISREG(c.mode)) {
                reading.kept.append(QStringLiteral("%1: it is no plain file, so not the database's")
                                        .arg(shown(e->path + suffix)));
                continue;
            }
            reading.proven.append(shown(e->path + suffix));
            if (!remove)
                continue;
            if (::unlinkat(parent.get(), name.constData(), 0) != 0)
                return removeFailed(e->path + suffix, errno);
            reading.removed.append(shown(e->path + suffix));
        }
    }
    if (!remove)
        return true;
    if (::unlinkat(root.get(), recordName.constData(), 0) != 0 && errno != ENOENT)
        return removeFailed(QFileInfo(record).fileName(), errno);
    reading.removed.append(r.headerOnly ? QStringLiteral("%1 (it held nothing but what a run writes before it makes "
                                                         "anything: that run stopped before it made a file or folder "
                                                         "of the installation)")
                                              .arg(record)
                                        : record);
    // The installation folder itself, when the run made it: through its
    // parent, and only the very folder.
    const qsizetype self = r.at.value(QStringLiteral("."), -1);
    if (self < 0 || r.entries.at(self).kind != QLatin1String("folder"))
        return true;
    const Entry &e = r.entries.at(self);
    Fd unused;
    QByteArray none;
    QString why;
    if (check(root.get(), e, unused, none, why) != Found::Same)
        return true;
    Fd above(::open(QFile::encodeName(QFileInfo(dir).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const QByteArray base = QFile::encodeName(QFileInfo(dir).fileName());
    Identity there;
    if (!above.valid() || !identityOf(above.get(), base, there) || there.device != e.id.device ||
        there.inode != e.id.inode || !S_ISDIR(there.mode))
        return true;
    if (::unlinkat(above.get(), base.constData(), AT_REMOVEDIR) == 0)
        reading.removed.append(dir + QLatin1Char('/'));
    else if (errno == ENOTEMPTY || errno == EEXIST)
        reading.kept.append(notTheRuns(dir, namesIn(above.get(), base)));
    return true;
}

}  // namespace shell
