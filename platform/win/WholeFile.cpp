#include "platform/win/WholeFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace win {

namespace {

constexpr qsizetype BufferSize = 256 * 1024;

std::function<int(const QString &)> &syncFailure()
{
    static std::function<int(const QString &)> fails;
    return fails;
}

bool noReplaceRefused = false;

// The device's reason, or the system's when the device has none to give.
QString reasonOf(const QFileDevice &file, int error)
{
    QString text = file.errorString();
    if ((text.isEmpty() || text == QLatin1String("Unknown error")) && error != 0)
        text = QString::fromLocal8Bit(std::strerror(error));
    return text.isEmpty() ? QStringLiteral("Unknown error") : text;
}

// Why nothing can be written beside `path` when the failed call left no
// errno: its folder missing, on a file system mounted read-only, or not
// writable for this user.
int folderRefusal(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat st = {};
    if (::stat(folder.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    struct statvfs fs = {};
    if (::statvfs(folder.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY))
        return EROFS;
    return ::access(folder.constData(), W_OK | X_OK) == 0 ? 0 : errno;
}

}  // namespace

WholeFileWriter::WholeFileWriter(const QString &path, QObject *parent) : QIODevice(parent), m_path(path), m_file(path)
{
}

WholeFileWriter::~WholeFileWriter()
{
    if (!m_done)
        cancel();
}

bool WholeFileWriter::open(OpenMode mode)
{
    if ((mode & ReadOnly) || (mode & Append)) {
        fail(QStringLiteral("Only a new file can be written whole"));
        return false;
    }
    // Unbuffered: the device would keep the last part in its own buffer until
    // the commit and put the file in place even when that part failed.
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int error = errno != 0 ? errno : folderRefusal(m_path);
        fail(reasonOf(m_file, error), error);
        return false;
    }
    m_buffer.reserve(BufferSize);
    return QIODevice::open(WriteOnly | Unbuffered);
}

void WholeFileWriter::fail(const QString &reason, int error)
{
    if (!m_failed) {
        m_failed = true;
        m_reason = reason;
        m_error = error;
    }
    setErrorString(m_reason);
}

bool WholeFileWriter::writeOut(const char *data, qint64 len)
{
    // A short write is written again from where it stopped; only a write
    // that takes nothing fails, and it names its reason.
    for (qint64 done = 0; done < len;) {
        errno = 0;
        const qint64 n = m_file.write(data + done, len - done);
        if (n <= 0) {
            const int error = errno;
            fail(reasonOf(m_file, error), error);
            return false;
        }
        done += n;
    }
    return true;
}

bool WholeFileWriter::flushBuffer()
{
    if (m_buffer.isEmpty())
        return true;
    const bool ok = writeOut(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    return ok;
}

qint64 WholeFileWriter::writeData(const char *data, qint64 len)
{
    if (m_failed || m_done)
        return -1;
    if (m_buffer.size() + len > BufferSize) {
        if (!flushBuffer())
            return -1;
        if (len >= BufferSize)
            return writeOut(data, len) ? len : -1;
    }
    m_buffer.append(data, len);
    return len;
}

bool WholeFileWriter::commit()
{
    if (m_done)
        return !m_failed;
    if (!m_file.isOpen() && !m_failed)
        fail(QStringLiteral("The file was not opened"));
    if (!m_failed)
        flushBuffer();
    if (m_failed) {
        cancel();
        return false;
    }
    // QSaveFile syncs before its rename but ignores a failed sync; a share
    // that tells its write error only there would get the file called saved.
    errno = 0;
    if (!syncData(m_file.handle(), m_path)) {
        const int error = errno;
        fail(QString::fromLocal8Bit(std::strerror(error)), error);
        cancel();
        return false;
    }
    m_done = true;
    errno = 0;
    const bool committed = m_file.commit();
    if (!committed) {
        const int error = errno;
        fail(reasonOf(m_file, error), error);
    }
    QIODevice::close();
    return committed;
}

void WholeFileWriter::cancel()
{
    m_buffer.clear();
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit();  // removes the temporary file; the older file stays
    }
    // A cancelled writer never reports its file as written.
    if (!m_failed && !m_done)
        fail(QStringLiteral("The writing was cancelled"));
    m_done = true;
    if (isOpen())
        QIODevice::close();
}

void WholeFileWriter::close()
{
    if (!m_done)
        cancel();
    else if (isOpen())
        QIODevice::close();
}

bool WholeFileWriter::setPermissions(QFileDevice::Permissions permissions)
{
    errno = 0;
    if (m_file.isOpen() && m_file.setPermissions(permissions))
        return true;
    const int error = errno;
    fail(reasonOf(m_file, error), error);
    return false;
}

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *reason, QFileDevice::Permissions permissions,
                    int *error)
{
    WholeFileWriter out(path);
    if (out.open() && (!permissions || out.setPermissions(permissions)) && out.write(bytes) == bytes.size() &&
        out.commit())
        return true;
    out.cancel();
    if (reason)
        *reason = out.reason();
    if (error)
        *error = out.error();
    return false;
}

bool syncData(int fd, const QString &file)
{
    if (const auto &fails = syncFailure()) {
        if (const int code = fails(file)) {
            errno = code;
            return false;
        }
    }
    int rc;
    do
        rc = ::fdatasync(fd);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

int moveWithoutReplacing(const QString &from, const QString &to, const std::function<void()> &linked)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    int code = 0;
    if (noReplaceRefused)
        code = EINVAL;
    else if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0)
        code = errno;
    if (code != EINVAL)
        return code;
    // The flag is refused: a link never replaces either.
    if (::link(source.constData(), target.constData()) != 0) {
        code = errno;
        // A link whose reply was lost reports EEXIST although it was made:
        // then both names hold the one file.
        struct stat s {}, t {};
        const bool made = code == EEXIST && ::lstat(source.constData(), &s) == 0 && s.st_nlink == 2 &&
                          ::lstat(target.constData(), &t) == 0 && t.st_dev == s.st_dev && t.st_ino == s.st_ino;
        if (!made)
            return code == EPERM || code == EOPNOTSUPP ? EINVAL : code;
    }
    if (linked)
        linked();
    return ::unlink(source.constData()) == 0 ? 0 : errno;
}

void setSyncFailure(std::function<int(const QString &file)> fails)
{
    syncFailure() = std::move(fails);
}

void setNoReplaceRenameRefused(bool refused)
{
    noReplaceRefused = refused;
}

void failWritesPastTheSizeLimit()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

bool copyWholeFile(const QString &from, const QString &to, QString *reason)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = QStringLiteral("%1: %2").arg(from, in.errorString());
        return false;
    }
    WholeFileWriter out(to);
    if (out.open()) {
        QByteArray chunk(BufferSize, Qt::Uninitialized);
        for (;;) {
            const qint64 n = in.read(chunk.data(), chunk.size());
            if (n < 0) {
                out.fail(QStringLiteral("%1: %2").arg(from, in.errorString()));
                break;
            }
            if (n == 0 || out.write(chunk.constData(), n) != n)
                break;
        }
    }
    if (out.commit())
        return true;
    if (reason)
        *reason = out.reason();
    return false;
}

}  // namespace win
