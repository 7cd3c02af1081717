#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <string>

#include "platform/db/Engine.h"
#include "platform/db/EngineState.h"
#include "platform/db/SqliteBackend.h"

namespace {

// A program that holds a database open as it ends must end cleanly, and its
// connection must have closed: SQLite removes the write-ahead log when the
// last connection to the file closes. A file removed before the end leaves
// no log at its path either, which the next file of that name would take in.
TEST(EngineEnd, ProgramHoldingADatabaseEndsCleanly)
{
    for (const bool removed : {false, true}) {
        for (const char *how : {"return", "exit", "noapp"}) {
            SCOPED_TRACE(std::string(how) + (removed ? ", the file removed" : ""));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString file = dir.filePath(QStringLiteral("held.db"));
            QStringList arguments{file, QString::fromLatin1(how)};
            if (removed)
                arguments << QStringLiteral("removed");
            QProcess child;
            child.start(QStringLiteral(ENGINE_END_CHILD), arguments);
            ASSERT_TRUE(child.waitForFinished(60000));
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
            EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
            EXPECT_EQ(QFile::exists(file), !removed);
            EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
            EXPECT_FALSE(QFile::exists(file + QStringLiteral("-shm")));
        }
    }
}

// Ending the engine closes its connections; the next use starts afresh.
TEST(EngineEnd, EndClosesConnectionsAndALaterUseStartsAfresh)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("t.db"));
    std::unique_ptr<db::Database> d = db::engine().workspace(0)->createDatabase(file);
    ASSERT_TRUE(d);
    ASSERT_TRUE(db::isFileOpenHere(file));
    db::endEngine();
    EXPECT_FALSE(db::isFileOpenHere(file));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
    d.reset();
    std::unique_ptr<db::Database> again = db::engine().workspace(0)->openDatabase(file, 0, false, QString());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->execute(QStringLiteral("CREATE TABLE T (A INTEGER)")));
    EXPECT_TRUE(db::isFileOpenHere(file));
}

}  // namespace
