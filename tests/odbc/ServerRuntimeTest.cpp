// The database runtime on a real server: the profile of a SQL Server opens
// the PostgreSQL test database through ODBC with its two channels, runs
// statements of the SQL Server dialect, reports the driver's error records
// and keeps transactions per channel.

#include "data/SQLDefinition.h"
#include "platform/vb/Dates.h"
#include "tests/data/DataFixture.h"
#include "tests/odbc/OdbcFixture.h"

namespace {

// Checks the DBTOOLS runtime against a live PostgreSQL database that an INI profile presents as a
// SQL Server. SetUp makes the database and the engine and then writes the profile, but leaves
// opening to the test, so that a test can replace the profile first. Statements travel over one of
// two channels: mode 0 uses the current database, PassThroughMode() the direct ODBC connection.
// The tests check results, error texts and message boxes, and mostly read rows back through
// count(). TearDown resets the runtime before it drops the database.
class ServerRuntime : public DataFixture {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so neither the base fixture nor the database
        // exists after a skip.
        if (!OdbcTestDatabase::available())
            GTEST_SKIP() << OdbcTestDatabase::kSkipReason;
        DataFixture::SetUp();
        std::string error;
        // A failed assertion ends SetUp here, and GoogleTest then leaves out the test body but
        // still runs TearDown.
        ASSERT_TRUE(server.create(&error)) << error;
        scopedEngine = std::make_unique<db::ScopedEngine>(db::createDefaultEngine());
        useProfile(OdbcTestDatabase::item(QStringLiteral("PWD")));
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown after a skipped SetUp too, so the same condition is asked
        // again to avoid tearing down what was not built.
        if (!OdbcTestDatabase::available())
            return;
        // The reset must come before the drop, because PostgreSQL by default refuses to drop a
        // database that still has sessions.
        resetRuntime();
        server.drop();
        DataFixture::TearDown();
    }

    // The INI profile of a SQL Server whose data source is the test database.
    void useProfile(const QString &password)
    {
        // The four values go in through a single arg() call, so a percent sign inside one of them
        // is not taken for a further placeholder. The password is stored in its encoded form.
        writeIni(QStringLiteral("[SQL Server]\nServertype=MSSERVER\nDSNName=%1\nUID=%2\nDataBaseName=%3\n"
                                "ServerPassword=%4\n")
                     .arg(OdbcTestDatabase::item(QStringLiteral("DSN")), OdbcTestDatabase::item(QStringLiteral("UID")),
                          server.name(), DBTOOLS::EncodeText(password))
                     .toUtf8());
        // A test may write a second profile over the one from SetUp, so the definition is reset
        // after each write and not once per test.
        DBTOOLS::ResetServerDefinition();
    }

    // With showErrors left at false the caller has to print the error text itself; the test of the
    // wrong password passes true because it examines the message box.
    bool openServer(bool showErrors = false)
    {
        return DBTOOLS::OpenDB(QString(), QString(), 0, true, showErrors);
    }

    // Returns -1 when the query cannot be opened, so a failed look-up never passes for an expected
    // count, not even for 0. The query runs in pass-through mode, so call it only when no
    // transaction is open on the other channel.
    qint32 count(const QString &where)
    {
        DBTOOLS::RecordsetPtr rs;
        if (!DBTOOLS::OpenRS(rs, QStringLiteral("SELECT COUNT(*) FROM MV_BEREICH WHERE ") + where,
                             db::dbOpenSnapshot, db::dbSQLPassThrough, true))
            return -1;
        return rs->value(0).toLong();
    }

    // BA_RECID is a SERIAL, so rows are numbered from 1 in the order of their inserts, and tests
    // rely on those numbers. A failed assertion leaves only this helper, not the calling test.
    void makeTable()
    {
        ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral(
            "CREATE TABLE MV_BEREICH (BA_RECID SERIAL PRIMARY KEY, BA_CODE VARCHAR(20), BA_TYP INTEGER, "
            "BA_STAMP TIMESTAMP, BA_PREIS NUMERIC(19,4))")))
            << DBTOOLS::GetLastErrorText().toStdString();
    }

    OdbcTestDatabase server;
};

TEST_F(ServerRuntime, OpensBothChannelsOfASqlServerProfile)
{
    ASSERT_TRUE(openServer()) << DBTOOLS::GetLastErrorText().toStdString() << errorText(db::engine().errors());
    ASSERT_TRUE(DBTOOLS::IsConnected());
    ASSERT_NE(DBTOOLS::ODBCConnection(), nullptr);
    ASSERT_NE(DBTOOLS::ODBCWorkspace(), nullptr);
    EXPECT_EQ(DBTOOLS::ODBCWorkspace()->type(), db::dbUseODBC);
    // In DAO a query timeout of 0 means no time limit, and both channels have to carry it.
    EXPECT_EQ(DBTOOLS::CurrentDB()->queryTimeout(), 0);
    EXPECT_EQ(DBTOOLS::ODBCConnection()->queryTimeout(), 0);
    EXPECT_TRUE(boxes().isEmpty());

    makeTable();
    // A pass-through statement runs on the direct connection.
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE) VALUES ('a')"),
                                 DBTOOLS::PassThroughMode()));
    // The state records the channel of the last statement: 1 is the direct connection, 0 the
    // current database.
    EXPECT_EQ(DBTOOLS::detail::state().lastChannel, 1);
    EXPECT_EQ(DBTOOLS::GetRecordsAffected(), 1);
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_BEREICH SET BA_TYP = 2"), 0));
    // Read before count(), which issues a statement of its own.
    EXPECT_EQ(DBTOOLS::detail::state().lastChannel, 0);
    EXPECT_EQ(count(QStringLiteral("BA_TYP = 2")), 1);

    DBTOOLS::CloseDB();
    EXPECT_FALSE(DBTOOLS::IsConnected());
    // Closing must end the direct connection along with the current database, so the accessor
    // returns null again.
    EXPECT_EQ(DBTOOLS::ODBCConnection(), nullptr);
}

TEST_F(ServerRuntime, AWrongPasswordIsReportedWithoutIt)
{
    // The random number makes the password distinctive, so meeting it in the box, the error text
    // or the protocol can only mean that it was copied there.
    const QString wrong = QStringLiteral("NotThePassword%1").arg(QRandomGenerator::global()->bounded(100000));
    // Replaces the profile with the right password from SetUp before anything has been opened.
    useProfile(wrong);
    EXPECT_FALSE(openServer(true));
    EXPECT_FALSE(DBTOOLS::IsConnected());
    ASSERT_EQ(boxes().size(), 1);
    // The open error as it always read, and the driver's own reason below it.
    const QStringList lines = boxes().first().text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << boxes().first().text.toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral(" Fehler beim Öffnen der Datenbank  ")));
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(" (Fehler %1)").arg(db::err::OdbcCallFailed)));
    const QString reason = QStringLiteral("password authentication failed for user \"%1\"")
                               .arg(OdbcTestDatabase::item(QStringLiteral("UID")));
    EXPECT_TRUE(lines.last().contains(reason)) << lines.last().toStdString();
    EXPECT_FALSE(boxes().first().text.contains(wrong));
    EXPECT_FALSE(DBTOOLS::GetLastErrorText().contains(wrong));
    // 08001 is the standard SQLSTATE for a client that cannot establish its connection.
    EXPECT_TRUE(DBTOOLS::GetLastErrorText().contains(QStringLiteral("SQLSTATE 08001")));

    // The system protocol keeps the reason, without the password.
    QString protocol;
    // The file names are not known here, so the text of all HTML files in the folder is joined and
    // searched as one.
    for (const QFileInfo &file : QDir(path("state/meravo")).entryInfoList({QStringLiteral("*.HTML")}, QDir::Files))
        protocol += QString::fromUtf8(readFile(QStringLiteral("state/meravo/") + file.fileName()));
    // The protocol is HTML, so the umlaut is looked for as an entity, while the box above holds
    // the plain letter.
    EXPECT_TRUE(protocol.contains(QStringLiteral("Fehler beim &Ouml;ffnen der Datenbank"))) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(reason)) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("ERROR")));
    EXPECT_FALSE(protocol.contains(wrong));
}

TEST_F(ServerRuntime, TheDriversErrorRecordsFormTheErrorList)
{
    ASSERT_TRUE(openServer());
    EXPECT_FALSE(DBTOOLS::ExecSQL(QStringLiteral("DELETE FROM MV_FEHLT"), DBTOOLS::PassThroughMode(), false, true));
    const QString text = DBTOOLS::GetLastErrorText();
    // 42P01 is PostgreSQL's SQLSTATE for an undefined table. The server's own code has to survive
    // beside the general number 3146.
    EXPECT_TRUE(text.contains(QStringLiteral("SQLSTATE 42P01"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ODBC--call failed. (Fehler 3146)\r")));
    // Carriage returns separate the parts of the text, and the failed statement closes it.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\rDELETE FROM MV_FEHLT\r")));
    EXPECT_NE(DBTOOLS::GetLastDBError(), 0);
    EXPECT_TRUE(boxes().isEmpty());

    DBTOOLS::RecordsetPtr rs;
    // Mode 0 sends this over the current database, so the server's code must come through on the
    // other channel as well.
    EXPECT_FALSE(DBTOOLS::OpenRS(rs, QStringLiteral("SELECT * FROM MV_FEHLT"), db::dbOpenSnapshot, 0, true));
    // The pointer stays null after a failure, so a caller can test it instead of meeting a
    // half-opened recordset.
    EXPECT_FALSE(rs);
    EXPECT_TRUE(DBTOOLS::GetLastErrorText().contains(QStringLiteral("42P01")));
}

TEST_F(ServerRuntime, TransactionsFollowTheChannelOfTheirStatements)
{
    ASSERT_TRUE(openServer());
    makeTable();
    const int passThrough = DBTOOLS::PassThroughMode();

    // On the direct channel: rolled back, then a new connection is opened.
    db::Database *before = DBTOOLS::ODBCConnection();
    ASSERT_TRUE(DBTOOLS::DBBeginTrans(passThrough));
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE) VALUES ('weg')"), passThrough));
    ASSERT_TRUE(DBTOOLS::DBRollback(passThrough));
    EXPECT_NE(DBTOOLS::ODBCConnection(), nullptr);
    // The old pointer is only compared and never dereferenced, since the rollback may have
    // destroyed its object. If the address is the same, the connection behind it must be open.
    EXPECT_TRUE(DBTOOLS::ODBCConnection() != before || DBTOOLS::ODBCConnection()->isOpen());
    EXPECT_EQ(count(QStringLiteral("BA_CODE = 'weg'")), 0);

    ASSERT_TRUE(DBTOOLS::DBBeginTrans(passThrough));
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE) VALUES ('da')"), passThrough));
    ASSERT_TRUE(DBTOOLS::DBCommitTrans(passThrough));
    EXPECT_EQ(count(QStringLiteral("BA_CODE = 'da'")), 1);
    // Statements after the commit run on the new connection.
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_BEREICH SET BA_TYP = 5"), passThrough));

    // A nested transaction on the direct channel ends without losing the
    // outer one.
    ASSERT_TRUE(DBTOOLS::DBBeginTrans(passThrough));
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE) VALUES ('outer')"), passThrough));
    ASSERT_TRUE(DBTOOLS::DBBeginTrans(passThrough));
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE) VALUES ('inner')"), passThrough));
    // Committing the inner level must not make its row permanent: the outer rollback that follows
    // has to remove 'inner' together with 'outer', hence the count of 0.
    ASSERT_TRUE(DBTOOLS::DBCommitTrans(passThrough));
    ASSERT_TRUE(DBTOOLS::DBRollback(passThrough));
    EXPECT_EQ(count(QStringLiteral("BA_CODE IN ('outer', 'inner')")), 0);

    // A change on the other channel than the open transaction's would escape
    // it: refused, and nothing of it is written.
    ASSERT_TRUE(DBTOOLS::DBBeginTrans(0));
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE) VALUES ('db')"), 0));
    // The open transaction belongs to mode 0, so a pass-through insert could not be rolled back
    // with it and has to fail with InvalidOperation. The block after it checks the same rule with
    // the channels exchanged.
    EXPECT_FALSE(DBTOOLS::ExecSQL(QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE) VALUES ('direct')"), passThrough,
                                  false, true));
    EXPECT_EQ(DBTOOLS::GetLastDBError(), db::err::InvalidOperation);
    ASSERT_TRUE(DBTOOLS::DBRollback(0));
    ASSERT_TRUE(DBTOOLS::DBBeginTrans(passThrough));
    EXPECT_FALSE(DBTOOLS::ExecSQL(QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE) VALUES ('db')"), 0, false, true));
    EXPECT_EQ(DBTOOLS::GetLastDBError(), db::err::InvalidOperation);
    ASSERT_TRUE(DBTOOLS::DBRollback(passThrough));
    // Three inserts were tried, one rolled back and two refused, so no row may remain. Both
    // transactions are over by now, so count() is free to use the direct channel.
    EXPECT_EQ(count(QStringLiteral("BA_CODE IN ('db', 'direct')")), 0);
    EXPECT_FALSE(testsupport::exitRequests().requested());
}

TEST_F(ServerRuntime, StatementsOfTheSqlServerDialectRunForReal)
{
    ASSERT_TRUE(openServer());
    makeTable();
    // Day 31 cannot be read as a month, so a date literal with day and month exchanged could not
    // slip through as another valid date.
    const double newYearsEve = vb::fromDateTime(QDateTime(QDate(2020, 12, 31), QTime(14, 5, 0)));
    // Sets the record mode before any clause is added, matching the mode that the finished text is
    // later executed with.
    const auto build = [] {
        SQLDefinition q;
        q.SQLRecordMode(DBTOOLS::PassThroughMode());
        return q;
    };
    // The apostrophe checks that SQLSet quotes text properly. The rows receive the ids 1 for
    // O'Neil, 2 for Nebel and 3 for Zorn.
    for (const char *code : {"O'Neil", "Nebel", "Zorn"}) {
        SQLDefinition insert = build();
        // Table number 15 yields MV_BEREICH, and SQLSet takes the column names without their BA_
        // prefix.
        insert.SQLInsert(15);
        insert.SQLSet("CODE", QString::fromUtf8(code));
        // 16 + 2 gives 18, a value with the bit 16 set, which the select below filters on.
        insert.SQLSet("TYP", 16 + 2);
        insert.SQLSet("STAMP", vb::Variant::date(newYearsEve));
        insert.SQLSet("PREIS", vb::Variant::currency(2.25));
        ASSERT_TRUE(DBTOOLS::ExecSQL(insert.SQL(), DBTOOLS::PassThroughMode()))
            << insert.SQL().toStdString() << DBTOOLS::GetLastErrorText().toStdString();
    }

    SQLDefinition update = build();
    update.SQLUpdate(15);
    update.SQLSet("TYP", 1);
    // The ids come as a list with a bar after each one. "1|3|" selects O'Neil and Zorn, so two
    // records are affected and Nebel keeps 18.
    update.SQLWhereIn("BA_RECID", "1|3|");
    ASSERT_TRUE(DBTOOLS::ExecSQL(update.SQL(), DBTOOLS::PassThroughMode())) << update.SQL().toStdString();
    EXPECT_EQ(DBTOOLS::GetRecordsAffected(), 2);

    SQLDefinition select = build();
    select.SQLSelect("BA_CODE, BA_STAMP, BA_PREIS");
    select.SQLFrom(15);
    select.SQLWhere("BA_CODE LIKE '%Ne%'");
    // Both conditions must hold. LIKE finds O'Neil and Nebel, but O'Neil now has type 1 and 1 & 16
    // is 0, while Nebel's 18 & 16 is 16, so only Nebel remains.
    select.SQLWhere("BA_TYP & 16=16");
    select.SQLOrder("BA_CODE");
    DBTOOLS::RecordsetPtr rs;
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, select.SQL(), db::dbOpenSnapshot, DBTOOLS::PassThroughMode()))
        << select.SQL().toStdString() << DBTOOLS::GetLastErrorText().toStdString();
    ASSERT_FALSE(rs->eof()) << select.SQL().toStdString();
    EXPECT_EQ(rs->value(0).toString(), "Nebel");
    EXPECT_DOUBLE_EQ(rs->value(1).number(), newYearsEve);
    EXPECT_DOUBLE_EQ(rs->value(2).number(), 2.25);
    // Stepping from the last row to the end still counts as success; only eof() tells that no row
    // is left.
    ASSERT_TRUE(rs->moveNext());
    EXPECT_TRUE(rs->eof()) << "O'Neil's type was changed to 1";
}

TEST_F(ServerRuntime, RecordsetWrappersWriteThroughTheDatabaseObject)
{
    ASSERT_TRUE(openServer());
    makeTable();
    DBTOOLS::RecordsetPtr rs;
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, QStringLiteral("SELECT * FROM MV_BEREICH"), db::dbOpenDynaset, 0));
    ASSERT_TRUE(DBTOOLS::RSAddNew(rs.get()));
    ASSERT_TRUE(rs->setValue(QStringLiteral("BA_CODE"), vb::Variant(QStringLiteral("neu"))));
    ASSERT_TRUE(DBTOOLS::RSUpdate(rs.get())) << DBTOOLS::GetLastErrorText().toStdString();
    EXPECT_EQ(rs->lastInsertId(), 1);
    // count() asks over the direct channel while the recordset wrote in mode 0, so a hit shows
    // that the row reached the server.
    EXPECT_EQ(count(QStringLiteral("BA_CODE = 'neu'")), 1);

    DBTOOLS::RecordsetPtr snapshot;
    ASSERT_TRUE(DBTOOLS::OpenRS(snapshot, QStringLiteral("SELECT * FROM MV_BEREICH"), db::dbOpenSnapshot, 0));
    // A snapshot cannot take new rows. Called this way the wrapper just returns false, without an
    // error number or a message box, so the return value is the only sign.
    EXPECT_FALSE(DBTOOLS::RSAddNew(snapshot.get(), 1));
    EXPECT_EQ(DBTOOLS::GetLastDBError(), 0);
    EXPECT_TRUE(boxes().isEmpty());
}

}  // namespace
