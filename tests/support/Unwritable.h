#pragma once

// A file or folder that this user may read but not write: its mode without
// the write bits, or, for root, whom modes do not stop, the immutable flag.

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testsupport {

// Sets or clears it; false where it cannot be set (a file system without the
// immutable flag, a path that names nothing). Clearing what was never set
// does no harm.
inline bool setUnwritable(const QString &path, bool unwritable)
{
    const QByteArray name = QFile::encodeName(path);
    if (::geteuid() != 0) {
        const QFileInfo info(path);
        if (!info.exists())
            return false;
        QFile::Permissions p = info.permissions();
        const QFile::Permissions write = QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
        return QFile::setPermissions(path, unwritable ? p & ~write : p | QFile::WriteOwner | QFile::WriteUser);
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        const int wanted = unwritable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = wanted == flags || ::ioctl(fd, FS_IOC_SETFLAGS, &wanted) == 0;
    }
    ::close(fd);
    return done;
}

}  // namespace testsupport
