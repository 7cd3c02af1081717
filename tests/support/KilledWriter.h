#pragma once

// A writer that dies in the middle of a save: the sqlite3 shell on a file in
// rollback mode writes more pages than its cache holds into one transaction
// and is killed before it commits, as a workstation's program that crashes
// or loses its power mid-save on a share. It leaves the file half written
// and its hot journal beside it; the next connection plays the journal back.
//
//   ASSERT_TRUE(testsupport::killWriterMidSave(file, "T"));

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// Leaves `file` with an unfinished save into `table` (a table of any
// columns); false when no hot journal could be made.
inline bool killWriterMidSave(const QString &file, const QString &table)
{
    QProcess writer;
    writer.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file});
    if (!writer.waitForStarted(30000))
        return false;
    writer.write(QStringLiteral("PRAGMA journal_mode=DELETE;\n"
                                "PRAGMA cache_size=2;\n"
                                "BEGIN;\n"
                                "CREATE TABLE unfinished (x TEXT);\n"
                                "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000) "
                                "INSERT INTO unfinished SELECT printf('%.400c', 'y') FROM c;\n"
                                "DELETE FROM %1;\n"
                                "SELECT 'mid-save';\n")
                     .arg(table)
                     .toUtf8());
    QByteArray out;
    while (!out.contains("mid-save") && writer.waitForReadyRead(30000))
        out += writer.readAllStandardOutput();
    writer.kill();
    writer.waitForFinished(30000);
    QFile journal(file + QStringLiteral("-journal"));
    return out.contains("mid-save") && journal.open(QIODevice::ReadOnly) && journal.size() > 0 &&
           journal.read(1) != QByteArray(1, '\0');
}

}  // namespace testsupport
