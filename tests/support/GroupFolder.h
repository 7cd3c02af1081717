#pragma once

// A folder shared by a group as the README sets one up (set-group-ID,
// writable by the group), with the umask of a Debian user (0022) for the
// lifetime of the object.

#include <QFile>
#include <QString>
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

}  // namespace testsupport
