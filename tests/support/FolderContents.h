#pragma once

// What a folder holds, for tests that check a step left it as it was.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

namespace testsupport {

// Every entry under `root` by its path below it: a file with its bytes, a
// folder as "<dir>", a link that cannot be read as "<unreadable>".
inline QMap<QString, QByteArray> folderContents(const QString &root)
{
    QMap<QString, QByteArray> all;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        all.insert(p.mid(root.size()), it.fileInfo().isDir()        ? QByteArray("<dir>")
                                       : f.open(QIODevice::ReadOnly) ? f.readAll()
                                                                     : QByteArray("<unreadable>"));
    }
    return all;
}

}  // namespace testsupport
