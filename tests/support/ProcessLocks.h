#pragma once

// The file locks a process holds on a file, as the kernel lists them in
// /proc/locks: "POSIX ADVISORY READ 1234 fe:00:5678 0 EOF" and the like.

#include <QFile>
#include <QStringList>
#include <sys/stat.h>

namespace testsupport {

inline QStringList locksOn(const QString &file, qint64 pid)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return {QStringLiteral("no such file: ") + file};
    QFile list(QStringLiteral("/proc/locks"));
    if (!list.open(QIODevice::ReadOnly))
        return {QStringLiteral("/proc/locks cannot be read")};
    QStringList held;
    const QString inode = QStringLiteral(":%1").arg(quint64(st.st_ino));
    for (const QByteArray &raw : list.readAll().split('\n')) {
        const QStringList f = QString::fromLatin1(raw).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A blocked request ("->") has one field more before the lock's own.
        const int at = f.value(1) == QLatin1String("->") ? 1 : 0;
        if (f.size() > at + 5 && f.at(at + 4).toLongLong() == pid && f.at(at + 5).endsWith(inode))
            held << QString::fromLatin1(raw);
    }
    return held;
}

}  // namespace testsupport
