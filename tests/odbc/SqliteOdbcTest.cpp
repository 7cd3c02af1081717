// The same plumbing through a second driver, the SQLite ODBC driver:
// connecting, statements and their error records, transactions and a
// recordset that writes rows back.

#include <QTemporaryDir>

#include "tests/odbc/OdbcFixture.h"

namespace {

// Drives the db engine directly, without DBTOOLS, against a SQLite file reached through ODBC. The
// data source comes from an environment variable, and without it the tests are skipped. Each test
// has its own temporary directory and so its own file, which lets them all create a table named t.
// SetUp opens the database, exec() runs statements that must succeed, and count() reads back how
// many rows t holds. The engine keeps the errors of failed opens and transactions, the database
// those of its statements.
class SqliteOdbc : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = qEnvironmentVariable("MERAVO_ODBC_SQLITE");
        if (source.isEmpty())
            GTEST_SKIP() << "MERAVO_ODBC_SQLITE is not set: the ODBC data sources exist only under scripts/test";
        ASSERT_TRUE(tmp.isValid());
        scopedEngine = std::make_unique<db::ScopedEngine>(db::createDefaultEngine());
        database = open();
        ASSERT_TRUE(database) << errorText(db::engine().errors());
    }

    void TearDown() override
    {
        // The database goes before the engine that opened it, and both go before the temporary
        // directory, which is removed when the fixture is destroyed.
        database.reset();
        scopedEngine.reset();
    }

    // The path is the same on every call within a test, so closing the database and calling this
    // again returns to the same file.
    std::unique_ptr<db::Database> open()
    {
        return db::engine().openDatabase(QStringLiteral("meravo_sqlite"), db::dbDriverNoPrompt, false,
                                         QStringLiteral("ODBC;%1;Database=%2").arg(source, tmp.filePath("odbc.db")));
    }

    // A failed assertion leaves only this helper; the test itself runs on after it.
    void exec(const QString &sql)
    {
        ASSERT_TRUE(database->execute(sql)) << sql.toStdString() << ": " << errorText(database->errors());
    }

    // Returns -1 if the recordset cannot be opened, which keeps a failure apart from an empty
    // table.
    qint64 count()
    {
        auto rs = database->openRecordset(QStringLiteral("SELECT COUNT(*) FROM t"), db::dbOpenSnapshot);
        return rs ? qint64(rs->value(0).number()) : -1;
    }

    QString source;
    QTemporaryDir tmp;
    std::unique_ptr<db::ScopedEngine> scopedEngine;
    std::unique_ptr<db::Database> database;
};

TEST_F(SqliteOdbc, StatementsAndErrorRecords)
{
    exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(30) NOT NULL)");
    qint64 affected = 0;
    ASSERT_TRUE(database->execute(QStringLiteral("INSERT INTO t (name) VALUES ('a')"), 0, &affected));
    EXPECT_EQ(affected, 1);
    EXPECT_EQ(database->lastInsertId(), 1);

    EXPECT_FALSE(database->execute(QStringLiteral("INSERT INTO missing VALUES (1)")));
    // The list is held by reference, so it is examined before the next statement can change it.
    const db::ErrorList &errors = database->errors();
    ASSERT_GE(errors.count(), 2) << errorText(errors);
    // number() yields the general ODBC failure, while the first item carries the driver's text
    // naming the table. That is why at least two records are required.
    EXPECT_EQ(errors.number(), db::err::OdbcCallFailed);
    EXPECT_TRUE(errors.items().first().description.contains(QStringLiteral("missing"))) << errorText(errors);

    // A statement of blanks gets an error number of its own, not that of a failed ODBC call.
    EXPECT_FALSE(database->execute(QStringLiteral(" ")));
    EXPECT_EQ(database->errors().number(), db::err::InvalidStatement);

    // The table was created as t, so this look-up must ignore case.
    EXPECT_TRUE(database->tableExists(QStringLiteral("T")));
    const QList<db::ColumnDef> cols = database->columnDefs(QStringLiteral("t"));
    ASSERT_EQ(cols.size(), 2) << errorText(database->errors());
    // SQLite numbers an INTEGER PRIMARY KEY by itself, which has to show as autoIncrement. The
    // size 30 comes from the declared type.
    EXPECT_TRUE(cols[0].autoIncrement);
    EXPECT_EQ(cols[1].type, db::dbText);
    EXPECT_EQ(cols[1].size, 30);
    EXPECT_TRUE(cols[1].required);
}

TEST_F(SqliteOdbc, AMissingDriverIsAnErrorRecord)
{
    auto none = db::engine().openDatabase(QString(), db::dbDriverNoPrompt, false,
                                          QStringLiteral("ODBC;DRIVER={No Such Driver};PWD=hidden"));
    ASSERT_FALSE(none);
    const db::ErrorList &errors = db::engine().errors();
    ASSERT_GE(errors.count(), 2);
    EXPECT_EQ(errors.number(), db::err::OdbcCallFailed);
    EXPECT_TRUE(errors.items().first().description.contains(QStringLiteral("No Such Driver"))) << errorText(errors);
    // The connect string held a password, and no record may repeat it, whether it comes from the
    // driver manager or the engine.
    for (const db::DbError &e : errors.items())
        EXPECT_FALSE(e.description.contains(QStringLiteral("hidden"))) << e.description.toStdString();
}

TEST_F(SqliteOdbc, TransactionsCommitAndRollBack)
{
    exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(30))");
    // Transactions are started on the engine's workspace, yet they must cover statements executed
    // on the database object.
    db::Workspace *ws = db::engine().workspace(0);
    ASSERT_TRUE(ws->beginTrans()) << errorText(db::engine().errors());
    exec("INSERT INTO t (name) VALUES ('gone')");
    EXPECT_EQ(count(), 1);
    ASSERT_TRUE(ws->rollback()) << errorText(db::engine().errors());
    EXPECT_EQ(count(), 0);

    ASSERT_TRUE(ws->beginTrans());
    exec("INSERT INTO t (name) VALUES ('kept')");
    // The inner rollback may undo 'inner' only. 'kept' belongs to the outer level and survives its
    // commit, so one row is left.
    ASSERT_TRUE(ws->beginTrans());
    exec("INSERT INTO t (name) VALUES ('inner')");
    ASSERT_TRUE(ws->rollback()) << errorText(db::engine().errors());
    ASSERT_TRUE(ws->commitTrans()) << errorText(db::engine().errors());
    EXPECT_EQ(count(), 1);

    // The old connection is closed before the file is opened again, so the count cannot come from
    // its uncommitted state.
    database.reset();
    database = open();
    ASSERT_TRUE(database);
    EXPECT_EQ(count(), 1) << "the commit reached the file";
}

TEST_F(SqliteOdbc, RecordsetsWriteRowsBack)
{
    exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(30), qty INTEGER)");
    exec("INSERT INTO t (name, qty) VALUES ('a', 1)");
    auto rs = database->openRecordset(QStringLiteral("t"), db::dbOpenDynaset);
    ASSERT_TRUE(rs) << errorText(database->errors());
    ASSERT_TRUE(rs->updatable());
    // No move is needed first: a newly opened recordset stands on its first row, here the one with
    // id 1.
    ASSERT_TRUE(rs->edit());
    ASSERT_TRUE(rs->setValue(QStringLiteral("qty"), vb::Variant(5)));
    ASSERT_TRUE(rs->update()) << errorText(rs->errors());
    ASSERT_TRUE(rs->addNew());
    ASSERT_TRUE(rs->setValue(QStringLiteral("name"), vb::Variant(QStringLiteral("b"))));
    ASSERT_TRUE(rs->update()) << errorText(rs->errors());
    EXPECT_EQ(rs->lastInsertId(), 2);
    EXPECT_EQ(count(), 2);
    // A second recordset reads the value from the table, not from the buffer of the one that wrote
    // it.
    auto check = database->openRecordset(QStringLiteral("SELECT qty FROM t WHERE id = 1"), db::dbOpenSnapshot);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->value(0).toLong(), 5);
}

}  // namespace
