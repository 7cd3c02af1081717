#pragma once

// Sets the file system kind that the program sees for every path ("network"
// or "local") for the lifetime of the object; the programs that a test
// starts meanwhile inherit it.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include "platform/db/FileSystemKind.h"

namespace testsupport {

class FileSystemIs {
public:
    explicit FileSystemIs(const char *kind)
        : m_had(qEnvironmentVariableIsSet(db::kFileSystemKindVariable)), m_old(qgetenv(db::kFileSystemKindVariable))
    {
        qputenv(db::kFileSystemKindVariable, kind);
    }
    ~FileSystemIs()
    {
        if (m_had)
            qputenv(db::kFileSystemKindVariable, m_old);
        else
            qunsetenv(db::kFileSystemKindVariable);
    }
    FileSystemIs(const FileSystemIs &) = delete;
    FileSystemIs &operator=(const FileSystemIs &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

// Header bytes 18 and 19 of a database file: "\1\1" rollback journal, "\2\2"
// write-ahead log.
inline QByteArray journalHeaderOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(20).mid(18, 2) : QByteArray();
}

}  // namespace testsupport
