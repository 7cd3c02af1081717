#pragma once

// Folders that refuse a file written into them, each for its own reason: a
// file where the folder should be, a folder this user may not write, a
// read-only file system and a full disk (the last two small tmpfs mounts of
// their own, root only). Made on demand below `base`; the destructor
// unmounts what it mounted and gives the locked folder its rights back.
// The full disk has 64 KiB of room, which a larger write fills while it
// writes; with `filledBeforehand`, for a write smaller than that, it has
// no room left at all.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace testsupport {

class RefusedFolders {
public:
    struct Case {
        const char *name;
        bool needsRoot;
        std::function<QString()> folder;  // "" when it cannot be set up
        int reason;
    };

    explicit RefusedFolders(const QString &base, bool filledBeforehand = false)
        : m_base(base), m_filledBeforehand(filledBeforehand)
    {
        m_cases = {
            {"a file where the folder should be", false,
             [this] {
                 QDir().mkpath(m_base);
                 QFile f(m_base + QStringLiteral("/kein-ordner"));
                 return f.open(QIODevice::WriteOnly) ? f.fileName() : QString();
             },
             ENOTDIR},
            {"a folder this user may not write", false,
             [this] {
                 const QString at = m_base + QStringLiteral("/gesperrt");
                 QDir().mkpath(at);
                 QFile::setPermissions(at, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                 m_locked << at;
                 return at;
             },
             EACCES},
            {"a read-only file system", true, [this] { return mounted(QStringLiteral("nurlesen"), true); }, EROFS},
            {"a full disk", true,
             [this] {
                 const QString at = mounted(QStringLiteral("voll"), false);
                 return at.isEmpty() || !m_filledBeforehand || filled(at + QStringLiteral("/.fuellung")) ? at
                                                                                                        : QString();
             },
             ENOSPC},
        };
    }
    ~RefusedFolders()
    {
        for (const QString &at : std::as_const(m_mounts))
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), at});
        for (const QString &at : std::as_const(m_locked))
            QFile::setPermissions(at, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    RefusedFolders(const RefusedFolders &) = delete;
    RefusedFolders &operator=(const RefusedFolders &) = delete;

    const QList<Case> &cases() const { return m_cases; }

    // Whether this user cannot meet the case (root may write any folder;
    // mounting needs root); says so on stderr.
    static bool passedOver(const Case &c)
    {
        const bool root = ::geteuid() == 0;
        if ((c.needsRoot && !root) || (c.reason == EACCES && root)) {
            std::fprintf(stderr, "passed over: %s (%s)\n", c.name, root ? "root may write any folder" : "needs root");
            return true;
        }
        return false;
    }

private:
    // A 64 KiB file system of its own: a write of more fills it.
    QString mounted(const QString &name, bool readOnly)
    {
        const QString at = m_base + QLatin1Char('/') + name;
        QDir().mkpath(at);
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                        QStringLiteral("size=64k"), QStringLiteral("tmpfs"), at}) != 0)
            return QString();
        m_mounts << at;
        if (readOnly &&
            QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), at}) != 0)
            return QString();
        return at;
    }

    // A file that takes all the room there is; true when the disk is full.
    static bool filled(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size()) {
        }
        f.close();
        return f.error() != QFileDevice::NoError || f.size() > 0;
    }

    QString m_base;
    bool m_filledBeforehand;
    QList<Case> m_cases;
    QStringList m_mounts;
    QStringList m_locked;
};

}  // namespace testsupport
