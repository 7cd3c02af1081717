// The journal of a database file follows its file system: on a share the
// rollback journal (SQLite's write-ahead log does not work over a network),
// on a local file system the write-ahead log for the files the program
// makes. A file in rollback mode stays so everywhere. The file system's kind
// is set through the test seam, which the child programs inherit.

#include <sqlite3.h>

#include <QFile>
#include <QProcess>

#include "platform/db/Compact.h"
#include "platform/db/FileSystemKind.h"
#include "platform/db/LinkedTables.h"
#include "tests/platform/db/DbTestSupport.h"
#include "tests/support/FileSystemKindSeam.h"

namespace {

using testsupport::FileSystemIs;

class JournalModeTest : public SqliteFixture {
protected:
    static QByteArray headerMode(const QString &file) { return testsupport::journalHeaderOf(file); }
    static bool hasLogs(const QString &file)
    {
        return QFile::exists(file + QStringLiteral("-wal")) || QFile::exists(file + QStringLiteral("-shm"));
    }
    // The journal mode the file is in, as a reader of its own finds it.
    static std::string modeOf(const QString &file)
    {
        sqlite3 *raw = nullptr;
        sqlite3_stmt *stmt = nullptr;
        std::string mode = "(cannot be read)";
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            mode = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        sqlite3_close(raw);
        return mode;
    }
    qint64 rowsOf(db::Database &d, const QString &table)
    {
        auto rs = d.openRecordset(QStringLiteral("SELECT count(*) FROM %1").arg(table), db::dbOpenSnapshot,
                                  db::dbSQLPassThrough);
        return rs && !rs->eof() ? rs->value(0).toLong() : -1;
    }
    // A file with table T and `rows` rows, made by the program on a local
    // file system (write-ahead log).
    QString walFile(const QString &name, int rows)
    {
        FileSystemIs local("local");
        auto d = create(name);
        if (!d)
            return QString();
        exec(*d, QStringLiteral("CREATE TABLE T (W VARCHAR(10), N INTEGER)"));
        for (int i = 1; i <= rows; ++i)
            exec(*d, QStringLiteral("INSERT INTO T (W, N) VALUES ('wal', %1)").arg(i));
        d->close();
        EXPECT_EQ(headerMode(path(name)), QByteArray("\2\2"));
        return path(name);
    }
    // A file with table T and one row, made by another tool in rollback mode.
    QString rollbackFile(const QString &name)
    {
        sqlite3 *raw = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path(name)).constData(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw,
                               "PRAGMA journal_mode=DELETE; CREATE TABLE T (W TEXT, N INTEGER); "
                               "INSERT INTO T VALUES ('tool', 1)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
        EXPECT_EQ(headerMode(path(name)), QByteArray("\1\1"));
        return path(name);
    }
};

// Another connection holding a file in WAL mode with a commit in its log
// that it has not written back.
struct WalHolder {
    explicit WalHolder(const QString &file)
    {
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, "PRAGMA wal_autocheckpoint=0; INSERT INTO T VALUES ('holder', 1)", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
    }
    ~WalHolder() { sqlite3_close(raw); }
    int rows() const
    {
        sqlite3_stmt *stmt = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(raw, "SELECT count(*) FROM T", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        return n;
    }
    sqlite3 *raw = nullptr;
};

// Two workstations writing into one file on a share at once: every row of
// both is stored, no write-ahead log or its index is ever made, and the
// file keeps the rollback journal.
TEST_F(JournalModeTest, OnAShareTwoWorkstationsWritingAtOnceStoreEveryRow)
{
    FileSystemIs network("network");
    const QString file = path(QStringLiteral("shared.mdb"));
    {
        auto d = create(QStringLiteral("shared.mdb"));
        ASSERT_TRUE(d);
        exec(*d, QStringLiteral("CREATE TABLE T (W VARCHAR(10), N INTEGER)"));
        EXPECT_EQ(modeOf(file), "delete");
        EXPECT_FALSE(hasLogs(file)) << "made in rollback mode";
    }
    EXPECT_EQ(headerMode(file), QByteArray("\1\1"));

    QProcess writers[2];
    for (int i = 0; i < 2; ++i) {
        writers[i].start(QStringLiteral(ROW_WRITER_CHILD),
                         {file, QStringLiteral("w%1").arg(i + 1), QStringLiteral("500")});
        ASSERT_TRUE(writers[i].waitForStarted(30000));
    }
    // Both are open before either writes, so that their writes meet.
    for (QProcess &w : writers) {
        while (!w.canReadLine())
            ASSERT_TRUE(w.waitForReadyRead(60000)) << w.readAllStandardError().toStdString();
        ASSERT_EQ(w.readLine().trimmed(), QByteArray("ready"));
        EXPECT_FALSE(hasLogs(file));
    }
    for (QProcess &w : writers) {
        w.write("go\n");
        w.closeWriteChannel();
    }
    for (QProcess &w : writers) {
        ASSERT_TRUE(w.waitForFinished(300000));
        EXPECT_EQ(w.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(w.exitCode(), 0) << w.readAllStandardError().toStdString();
    }

    EXPECT_FALSE(hasLogs(file));
    EXPECT_EQ(headerMode(file), QByteArray("\1\1"));
    auto d = ws()->openDatabase(file);
    ASSERT_TRUE(d) << lastError();
    EXPECT_EQ(modeOf(file), "delete");
    EXPECT_EQ(rowsOf(*d, QStringLiteral("T")), 1000);
    for (const char *writer : {"w1", "w2"})
        EXPECT_EQ(rowsOf(*d, QStringLiteral("T WHERE W = '%1' AND N BETWEEN 1 AND 500").arg(QLatin1String(writer))),
                  500)
            << writer;
}

// A file in WAL mode found on a share with no other connection is switched
// to the rollback journal at its open, its rows kept, also when it is
// opened exclusively.
TEST_F(JournalModeTest, OnAShareAWalFileFoundAloneIsSwitchedWithItsRows)
{
    for (int exclusive : {0, 1}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        const QString file = walFile(QStringLiteral("alone%1.mdb").arg(exclusive), 3);
        FileSystemIs network("network");
        auto d = ws()->openDatabase(file, exclusive);
        ASSERT_TRUE(d) << lastError();
        EXPECT_EQ(headerMode(file), QByteArray("\1\1"));
        EXPECT_FALSE(hasLogs(file));
        EXPECT_EQ(rowsOf(*d, QStringLiteral("T")), 3);
        exec(*d, QStringLiteral("INSERT INTO T (W, N) VALUES ('after', 4)"));
        EXPECT_FALSE(hasLogs(file));
        d->close();
        EXPECT_EQ(modeOf(file), "delete");
        d = ws()->openDatabase(file, exclusive);
        ASSERT_TRUE(d) << lastError();
        EXPECT_EQ(rowsOf(*d, QStringLiteral("T")), 4);
    }
}

// While another connection holds the file in WAL mode, an open on a share
// is refused with the file and the reason, and neither the file nor the
// other connection's log is touched.
TEST_F(JournalModeTest, OnAShareAWalFileThatAnotherConnectionHoldsIsRefusedUnchanged)
{
    const QString file = walFile(QStringLiteral("held.mdb"), 2);
    WalHolder holder(file);
    ASSERT_EQ(holder.rows(), 3);
    const QByteArray before = bytesOf(file);
    const QByteArray log = bytesOf(file + QStringLiteral("-wal"));
    ASSERT_FALSE(log.isEmpty());

    FileSystemIs network("network");
    for (int exclusive : {0, 1}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        EXPECT_FALSE(ws()->openDatabase(file, exclusive));
        EXPECT_EQ(engine->errors().number(), db::err::CannotOpenFile) << lastError();
        EXPECT_TRUE(engine->errors().description().contains(file)) << lastError();
        EXPECT_TRUE(engine->errors().description().contains(QLatin1String("network file system"))) << lastError();
        EXPECT_EQ(bytesOf(file), before);
        EXPECT_EQ(bytesOf(file + QStringLiteral("-wal")), log);
        EXPECT_EQ(holder.rows(), 3);
    }
}

// A file attached on a share uses the rollback journal for its schema before
// the first read through a link; one that another connection holds in WAL
// mode is refused and not attached.
TEST_F(JournalModeTest, OnAShareAnAttachedFileUsesTheRollbackJournal)
{
    const QString central = walFile(QStringLiteral("central.mdb"), 2);
    const QString held = walFile(QStringLiteral("heldcentral.mdb"), 2);
    FileSystemIs network("network");
    auto d = create(QStringLiteral("project.mdb"));
    ASSERT_TRUE(d);

    ASSERT_TRUE(db::linkTables(*d, central, QStringLiteral("central"), {{QStringLiteral("ZT"), QStringLiteral("T")}}))
        << db::engine().errors().description().toStdString();
    EXPECT_EQ(modeOf(central), "delete");
    EXPECT_EQ(rowsOf(*d, QStringLiteral("ZT")), 2);
    EXPECT_EQ(headerMode(central), QByteArray("\1\1"));
    EXPECT_FALSE(hasLogs(central));

    WalHolder holder(held);
    const QByteArray before = bytesOf(held);
    EXPECT_FALSE(db::linkTables(*d, held, QStringLiteral("other"), {{QStringLiteral("OT"), QStringLiteral("T")}}));
    EXPECT_EQ(db::engine().errors().number(), db::err::CannotOpenFile);
    EXPECT_TRUE(db::engine().errors().description().contains(held));
    EXPECT_FALSE(db::isLinkedTable(*d, QStringLiteral("OT")));
    EXPECT_EQ(bytesOf(held), before);
    EXPECT_EQ(holder.rows(), 3);
}

// A copy (compaction, export, print database, backup) is made in the journal
// of its target's file system.
TEST_F(JournalModeTest, ACopyIsMadeInTheJournalOfItsTargetsFileSystem)
{
    struct Case {
        const char *kind;
        QByteArray header;
        const char *mode;
    };
    const QString source = walFile(QStringLiteral("source.mdb"), 5);
    for (const Case &c : {Case{"network", "\1\1", "delete"}, Case{"local", "\2\2", "wal"}}) {
        SCOPED_TRACE(c.kind);
        FileSystemIs kind(c.kind);
        const QString target = path(QStringLiteral("copy-%1.mdb").arg(QLatin1String(c.kind)));
        db::ErrorList errors;
        ASSERT_TRUE(db::compactDatabaseFile(source, target, errors)) << errors.description().toStdString();
        EXPECT_EQ(headerMode(target), c.header);
        EXPECT_FALSE(hasLogs(target));
        auto d = ws()->openDatabase(target);
        ASSERT_TRUE(d) << lastError();
        EXPECT_EQ(modeOf(target), c.mode);
        EXPECT_EQ(rowsOf(*d, QStringLiteral("T")), 5);
    }
}

// A file in rollback mode is never switched to WAL, on any file system and
// by any open; only a file the program makes on a local file system gets
// WAL.
TEST_F(JournalModeTest, ARollbackFileStaysSoAndOnlyANewLocalFileGetsWal)
{
    struct Case {
        const char *kind;
        int exclusive;
        bool readOnly;
    };
    const Case cases[] = {
        {"local", 0, false}, {"local", 1, false}, {"local", 0, true},
        {"network", 0, false}, {"network", 1, false}, {"network", 0, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " exclusive " << c.exclusive << " read-only " << c.readOnly);
        const QString file = rollbackFile(QStringLiteral("tool%1.mdb").arg(++n));
        FileSystemIs kind(c.kind);
        auto d = ws()->openDatabase(file, c.exclusive, c.readOnly);
        ASSERT_TRUE(d) << lastError();
        EXPECT_EQ(rowsOf(*d, QStringLiteral("T")), 1);
        if (!c.readOnly)
            exec(*d, QStringLiteral("INSERT INTO T (W, N) VALUES ('program', 2)"));
        EXPECT_FALSE(hasLogs(file));
        d->close();
        EXPECT_EQ(modeOf(file), "delete");
        EXPECT_EQ(headerMode(file), QByteArray("\1\1"));
    }
    FileSystemIs local("local");
    auto made = create(QStringLiteral("new.mdb"));
    ASSERT_TRUE(made);
    EXPECT_EQ(modeOf(path(QStringLiteral("new.mdb"))), "wal");
    made->close();
    EXPECT_EQ(headerMode(path(QStringLiteral("new.mdb"))), QByteArray("\2\2"));
}

}  // namespace
