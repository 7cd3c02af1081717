#pragma once

// A folder shared by a group as the README sets one up (set-group-ID,
// writable by the group), with the umask of a Debian user (0022) for the
// lifetime of the object.

#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <sys/stat.h>

namespace testsupport {

class SharedGroupFolder {
public:
    explicit SharedGroupFolder(const QString &folder) : m_umask(::umask(022))
    {
        m_made = ::chmod(QFile::encodeName(folder).constData(), 02775) == 0;
    }
    ~SharedGroupFolder() { ::umask(m_umask); }
    SharedGroupFolder(const SharedGroupFolder &) = delete;
    SharedGroupFolder &operator=(const SharedGroupFolder &) = delete;

    bool made() const { return m_made; }

private:
    mode_t m_umask;
    bool m_made = false;
};

// Whether the group may read and write `file`.
inline bool groupMayReadAndWrite(const QString &file)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 &&
           (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
}

// Each folder and file at and below `top` whose mode lacks what a group's
// shared folder needs (folders: the group's read, write, search and
// set-group-ID; files: the group's read and write) when `shared`, or that
// others (and, when not `shared`, the group) may write. Each is named with
// its mode; `count` tells how many were looked at.
inline QStringList modesAmiss(const QString &top, bool shared, int *count = nullptr)
{
    QStringList amiss;
    QStringList entries{top};
    for (QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        entries << it.next();
    for (const QString &entry : entries) {
        struct stat st = {};
        if (::lstat(QFile::encodeName(entry).constData(), &st) != 0) {
            amiss << entry + QStringLiteral(" (gone)");
            continue;
        }
        const mode_t wanted = !shared ? 0 : S_ISDIR(st.st_mode) ? mode_t(02070) : mode_t(060);
        const mode_t barred = shared ? mode_t(S_IWOTH) : mode_t(S_IWGRP | S_IWOTH);
        if ((st.st_mode & wanted) != wanted || (st.st_mode & barred) != 0)
            amiss << entry + QStringLiteral(" ") + QString::number(st.st_mode & 07777, 8);
    }
    if (count)
        *count = int(entries.size());
    return amiss;
}

}  // namespace testsupport
