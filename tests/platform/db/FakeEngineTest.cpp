/*
 * Exercises the scripted database engine by itself, with no real database behind it. Tests open
 * databases, connections and recordsets through it, run statements, and then read back the
 * recorded calls and the error list. Failures and result rows have to be scripted before the call
 * they are meant for. The first four tests talk to a local engine directly, while the last reaches
 * it through db::engine().
 */
#include "platform/db/FakeEngine.h"
#include "tests/platform/db/DbTestSupport.h"

namespace {

// What code under test sees of the fake: objects by workspace and name,
// every call in order, scripted rows and failures.
TEST(FakeEngineTest, RecordsWhichObjectEachCallWentTo)
{
    db::FakeEngine fake;
    auto database = fake.openDatabase(QStringLiteral("KELVOR"), db::dbDriverCompleteRequired, false,
                                      QStringLiteral("ODBC;DSN=KELVOR;PWD=secret"));
    ASSERT_TRUE(database);
    db::Workspace *direct = fake.createWorkspace(QStringLiteral("NewODBCWorkspace"), QString(), QString(),
                                                 db::dbUseODBC);
    auto connection = direct->openConnection(QStringLiteral("kelvor"), 0, false,
                                             QStringLiteral("ODBC;DSN=KELVOR;PWD=secret"));
    ASSERT_TRUE(connection);
    // Drops the calls recorded while opening, so that the exact list compared below starts with
    // the first execute.
    fake.clearCalls();

    EXPECT_TRUE(database->execute(QStringLiteral("DELETE FROM A"), 544));
    EXPECT_TRUE(connection->execute(QStringLiteral("DELETE FROM B"), 0));
    EXPECT_TRUE(direct->beginTrans());
    EXPECT_TRUE(direct->commitTrans());
    EXPECT_TRUE(database->openRecordset(QStringLiteral("SELECT 1"), db::dbOpenDynaset, 512));

    // Each text gives workspace, object, method and arguments. The two names differ only in case,
    // so the text also shows that each is kept as passed. Options of 0 leave no trace: the first
    // execute ends in options=544, the second has no such part.
    EXPECT_EQ(fake.callTexts(),
              (QStringList{QStringLiteral("#Default Workspace#/database KELVOR: execute DELETE FROM A options=544"),
                           QStringLiteral("NewODBCWorkspace/connection kelvor: execute DELETE FROM B"),
                           QStringLiteral("NewODBCWorkspace/workspace: beginTrans"),
                           QStringLiteral("NewODBCWorkspace/workspace: commitTrans"),
                           QStringLiteral("#Default Workspace#/database KELVOR: openRecordset SELECT 1 type=2 "
                                          "options=512")}));
    // The filter goes by method name across objects: one execute came from the database, the other
    // from the connection.
    EXPECT_EQ(fake.callsOf(QStringLiteral("execute")).size(), 2);
}

TEST(FakeEngineTest, ScriptedFailuresAndRows)
{
    db::FakeEngine fake;
    auto database = fake.openDatabase(QStringLiteral("x.mdb"));
    ASSERT_TRUE(database);
    // The last argument narrows the failure to matching statements, so the DELETE passes without
    // using it up and the UPDATE after it fails.
    fake.failNext(QStringLiteral("execute"),
                  {db::DbError{4060, QStringLiteral("server says no"), QStringLiteral("ODBC")},
                   db::DbError{db::err::OdbcCallFailed, QStringLiteral("ODBC--call failed."), QStringLiteral("DAO")}},
                  QStringLiteral("UPDATE"));
    EXPECT_TRUE(database->execute(QStringLiteral("DELETE FROM A")));
    EXPECT_FALSE(database->execute(QStringLiteral("UPDATE A SET X = 1")));
    ASSERT_EQ(fake.errors().count(), 2);
    EXPECT_EQ(fake.errors().items().first().number, 4060);
    // With two errors listed, number() gives that of the last one, while the server's 4060 stays
    // first.
    EXPECT_EQ(fake.errors().number(), db::err::OdbcCallFailed);
    EXPECT_TRUE(database->execute(QStringLiteral("UPDATE A SET X = 1")));  // only once
    // The successful retry has emptied the list left by the failure.
    EXPECT_TRUE(fake.errors().isEmpty());
    // A blank statement fails without any script.
    EXPECT_FALSE(database->execute(QStringLiteral("  ")));
    EXPECT_EQ(fake.errors().number(), db::err::InvalidStatement);

    fake.setResult(QStringLiteral("SELECT @@IDENTITY AS RECID"),
                   db::FakeResult{{QStringLiteral("RECID")}, {{vb::Variant(57)}}});
    auto rs = database->openRecordset(QStringLiteral("SELECT @@IDENTITY AS RECID"), db::dbOpenSnapshot, 576);
    ASSERT_TRUE(rs);
    // The column was scripted as RECID, so this lookup also shows that case is ignored.
    EXPECT_EQ(rs->value(QStringLiteral("recid")).toLong(), 57);
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
    // A statement with no scripted result still opens, as a recordset without rows: eof and bof
    // hold together.
    auto empty = database->openRecordset(QStringLiteral("SELECT other"), db::dbOpenSnapshot);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->eof() && empty->bof());

    fake.failNext(QStringLiteral("openDatabase"), {db::DbError{db::err::FileNotFound, QStringLiteral("gone"), {}}});
    EXPECT_FALSE(fake.openDatabase(QStringLiteral("y.mdb")));
    EXPECT_EQ(fake.errors().number(), db::err::FileNotFound);
}

TEST(FakeEngineTest, RecordsetEditsAreRecordedAndCanFail)
{
    db::FakeEngine fake;
    auto database = fake.openDatabase(QStringLiteral("x.mdb"));
    fake.setResult(QStringLiteral("SELECT * FROM U"),
                   db::FakeResult{{QStringLiteral("U_NAME")}, {{vb::Variant("a")}, {vb::Variant("b")}}});
    fake.setLastInsertId(12);
    auto rs = database->openRecordset(QStringLiteral("SELECT * FROM U"), db::dbOpenDynaset);
    ASSERT_TRUE(rs && rs->updatable());
    ASSERT_TRUE(rs->edit());
    rs->setValue(0, vb::Variant("c"));
    ASSERT_TRUE(rs->update());
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("c"));
    ASSERT_TRUE(rs->addNew());
    ASSERT_TRUE(rs->update());
    EXPECT_EQ(rs->lastInsertId(), 12);
    fake.failNext(QStringLiteral("edit"), {db::DbError{db::err::DataChanged, QStringLiteral("changed"), {}}});
    EXPECT_FALSE(rs->edit());
    EXPECT_EQ(fake.errors().number(), db::err::DataChanged);
    EXPECT_TRUE(rs->edit());
    // Neither the failed edit nor the one begun after it reached update(), so two entries remain,
    // and their text tells a changed row from a new one.
    const QList<db::FakeCall> updates = fake.callsOf(QStringLiteral("update"));
    ASSERT_EQ(updates.size(), 2);
    EXPECT_EQ(updates[0].text, QStringLiteral("edit"));
    EXPECT_EQ(updates[1].text, QStringLiteral("insert"));
    // A snapshot refuses addNew with ReadOnly although no failure was scripted.
    auto snapshot = database->openRecordset(QStringLiteral("SELECT * FROM U"), db::dbOpenSnapshot);
    EXPECT_FALSE(snapshot->addNew());
    EXPECT_EQ(fake.errors().number(), db::err::ReadOnly);
}

TEST(FakeEngineTest, PasswordsAreNeverRecorded)
{
    db::FakeEngine fake;
    fake.setDefaultUser(QStringLiteral("Meister"));
    fake.setDefaultPassword(QStringLiteral("geheim"));
    // The call is recorded even though the returned database is dropped at once.
    fake.openDatabase(QStringLiteral("KELVOR"), 0, false, QStringLiteral("ODBC;UID=x;PWD=geheim"));
    EXPECT_TRUE(fake.defaultPasswordSet());
    EXPECT_EQ(fake.defaultUser(), QStringLiteral("Meister"));
    for (const QString &call : fake.callTexts())
        EXPECT_FALSE(call.contains(QStringLiteral("geheim"))) << call.toStdString();
}

TEST(FakeEngineTest, InstalledEngineServesTheProgram)
{
    auto fake = std::make_unique<db::FakeEngine>();
    // Taken before the move below, which leaves the unique_ptr empty.
    db::FakeEngine *raw = fake.get();
    {
        db::ScopedEngine scope(std::move(fake));
        EXPECT_EQ(&db::engine(), raw);
        db::engine().openDatabase(QStringLiteral("z.mdb"));
        EXPECT_EQ(raw->callsOf(QStringLiteral("openDatabase")).size(), 1);
    }
    // Outside the braces the scope has ended, so raw is only compared, not dereferenced. The cast
    // gives null for another kind of engine, which also differs from raw.
    EXPECT_NE(dynamic_cast<db::FakeEngine *>(&db::engine()), raw);
}

}  // namespace
