#include "shell/InstallUndo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

#include "data/DBTOOLS.h"

namespace shell {

namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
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
    if (m_keep)
        return;
    DBTOOLS::CloseDB();
    for (auto it = m_files.rbegin(); it != m_files.rend(); ++it)
        QFile::remove(*it);
    for (auto it = m_dirs.rbegin(); it != m_dirs.rend(); ++it)
        QDir().rmdir(*it);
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
        if (::mkdir(QFile::encodeName(m).constData(), 0777) != 0)
            return fail(why, qt_error_string(errno));
        m_dirs.append(m);
    }
    if (!QFileInfo(folder).isDir())
        return fail(why, QStringLiteral("%1 is in the way: it is no folder").arg(QDir::cleanPath(folder)));
    return true;
}

bool InstallUndo::make(const QString &file, const QStringList &companions, const std::function<bool()> &make,
                       QString *error)
{
    if (pathTaken(file))
        return fail(error, QStringLiteral("%1 exists already; it is left as it is").arg(file));
    QStringList ours{file};
    for (const QString &suffix : companions)
        if (!pathTaken(file + suffix))
            ours.append(file + suffix);
    const bool made = make();
    // The companions may come only later, while the database is in use.
    if (pathTaken(file))
        m_files += ours;
    return made;
}

bool InstallUndo::makeFile(const QString &file, const std::function<bool()> &make, QString *error)
{
    return this->make(file, {}, make, error);
}

bool InstallUndo::makeDatabase(const QString &file, const std::function<bool()> &make, QString *error)
{
    return this->make(file, databaseCompanions(), make, error);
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
    in.close();
    return make(
        target, {},
        [&] {
            if (in.copy(target))
                return true;
            return fail(error, QStringLiteral("%1 cannot be written: %2").arg(target, in.errorString()));
        },
        error);
}

}  // namespace shell
