// Connecting to the PostgreSQL server through ODBC: a good and a bad
// password, the error records, and passwords kept out of every text.

#include "tests/odbc/OdbcFixture.h"

namespace {

using PostgresConnect = OdbcFixture;

// The fixture's SetUp has already opened `database`, so a failed connection is reported there;
// this test only asks the open database what it tells about itself.
TEST_F(PostgresConnect, OpensTheDataSourceAndHidesThePassword)
{
    EXPECT_TRUE(database->isOpen());
    EXPECT_EQ(database->name(), server.name());
    const QString password = OdbcTestDatabase::item(QStringLiteral("PWD"));
    // Every text contains the empty string, so without a password the next check could not mean
    // anything.
    ASSERT_FALSE(password.isEmpty());
    EXPECT_FALSE(database->connect().contains(password));
    EXPECT_TRUE(database->connect().contains(QStringLiteral("PWD=*****")));
    EXPECT_EQ(database->workspace(), db::engine().workspace(0));
}

TEST_F(PostgresConnect, ADirectConnectionOnAnOdbcWorkspace)
{
    db::Workspace *direct =
        db::engine().createWorkspace(QStringLiteral("NewODBCWorkspace"), QString(), QString(), db::dbUseODBC);
    auto connection = direct->openConnection(QStringLiteral("kelvor"), 0, false, server.connectString());
    ASSERT_TRUE(connection) << errorText(db::engine().errors());
    EXPECT_EQ(connection->workspace(), direct);
    qint64 affected = -1;
    EXPECT_TRUE(connection->execute(QStringLiteral("CREATE TABLE t (a INTEGER)"), db::dbSQLPassThrough, &affected));
    // The table was made over the second connection and is looked up over the first, so both must
    // reach the same database. It was created as t and is asked for as T, which must find it too.
    EXPECT_TRUE(database->tableExists(QStringLiteral("T")));
}

TEST_F(PostgresConnect, AWrongPasswordGivesTheDriversRecordsAndNoPassword)
{
    // An unusual text, so that finding it in an error record can only come from the connect
    // string.
    const QString wrong = QStringLiteral("Wr0ngSecret%1").arg(QRandomGenerator::global()->bounded(100000));
    QString connect = server.connectString();
    connect.replace(QStringLiteral("PWD=") + OdbcTestDatabase::item(QStringLiteral("PWD")),
                    QStringLiteral("PWD=") + wrong);
    // item() finds the key in any case, but the replacement needs "PWD=" exactly. If it changed
    // nothing, the right password would still be in place and the test would prove nothing.
    ASSERT_TRUE(connect.contains(wrong));
    auto refused = db::engine().openDatabase(server.name(), db::dbDriverNoPrompt, false, connect);
    ASSERT_FALSE(refused);
    const db::ErrorList &errors = db::engine().errors();
    // One record is the engine's own, with its number and the database name; the others come from
    // the driver. State 08001 means that the client could not establish the connection.
    ASSERT_GE(errors.count(), 2) << errorText(errors);
    EXPECT_EQ(errors.number(), db::err::OdbcCallFailed);
    EXPECT_TRUE(errors.description().contains(server.name()));
    bool stateShown = false;
    for (const db::DbError &e : errors.items()) {
        EXPECT_FALSE(e.description.contains(wrong)) << e.description.toStdString();
        EXPECT_FALSE(e.description.contains(OdbcTestDatabase::item(QStringLiteral("PWD"))));
        stateShown = stateShown || e.description.contains(QStringLiteral("SQLSTATE 08001"));
    }
    EXPECT_TRUE(stateShown) << errorText(errors);
}

TEST_F(PostgresConnect, AnUnknownDataSourceFails)
{
    // The data source is unknown to the driver manager, so this fails before a server is involved.
    auto missing = db::engine().openDatabase(QStringLiteral("no_such_source"), db::dbDriverNoPrompt, false,
                                             QStringLiteral("ODBC;DSN=no_such_source;UID=x;PWD=secret"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(db::engine().errors().number(), db::err::OdbcCallFailed);
    for (const db::DbError &e : db::engine().errors().items())
        EXPECT_FALSE(e.description.contains(QStringLiteral("secret")));
}

TEST_F(PostgresConnect, ClosedDatabaseRefusesWork)
{
    // TearDown closes the same object again, so close has to bear a second call.
    database->close();
    EXPECT_FALSE(database->isOpen());
    EXPECT_FALSE(database->execute(QStringLiteral("SELECT 1")));
    // Read before the next call, which may replace the error list.
    EXPECT_EQ(database->errors().number(), db::err::ObjectInvalid);
    EXPECT_FALSE(database->openRecordset(QStringLiteral("SELECT 1")));
}

}  // namespace
