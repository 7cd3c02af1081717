// The option and channel rules of the database runtime, on an engine that
// records the calls it gets.

#include <gtest/gtest.h>

#include "tests/data/DataFixture.h"
#include "util/LanguageBas.h"

namespace {

using db::DbError;
using db::FakeCall;

// Drives the DBTOOLS calls for opening, statements, recordsets, keys and transactions against a
// fake engine and checks where they arrive and what the user and the caller learn of a failure. A
// test installs the engine, through open() or by itself, plants results or failures for coming
// calls, runs DBTOOLS and then compares the recorded calls, the message boxes, the last error text
// and the last error number. The engine, the boxes and the DBTOOLS settings are shared state, so
// tests that loop over cases clear the log or reset the services between cases. The fake must be
// installed before calls() is used, because that helper reads through the pointer.
class ChannelRulesTest : public DataFixture {
protected:
    // Opens the profile's database on a recording engine.
    void open(qint32 serverType, bool newWorkspace = true)
    {
        // The engine comes back by reference and is not owned here. It has to be in place before
        // OpenDB, which already talks to it.
        fake = &useFakeEngine();
        writeIni("[SQL Server]\nServertype=" + QByteArray::number(serverCode(serverType)) + "\nDSNName=dsn\n");
        // The Jet cases open this path. The content need not be a real database, since the fake
        // engine stands behind the open.
        writeFile("db/Meravo.mdb", "stand-in");
        // A failed ASSERT leaves only this helper, not the calling test, which then runs on. The
        // ASSERT macros also require the function to return void.
        ASSERT_TRUE(DBTOOLS::OpenDB("user", "pw", 0, newWorkspace));
        // Drops the calls made by the opening itself, so the tests can compare complete lists that
        // begin with their own first call.
        fake->clearCalls();
    }

    // The profile does not store the ServerType value itself: type 1 is written as 2, type 2 as 4
    // and type 3 as 5. Only 0 to 3 are valid, since the index is not checked.
    static int serverCode(qint32 type)
    {
        const int codes[] = {0, 2, 4, 5};
        return codes[type];
    }

    // "object: operation text [type] [options]" of every call of `operation`.
    QStringList calls(const QString &operation) const
    {
        QStringList out;
        // The object is its kind alone, "database" or "connection", without the name that
        // callTexts() adds. A call without text leaves two blanks, as in "#Default
        // Workspace#/workspace  0 0".
        for (const FakeCall &c : fake->callsOf(operation))
            out << QStringLiteral("%1/%2 %3 %4 %5").arg(c.workspace, c.object, c.text).arg(c.type).arg(c.options);
        return out;
    }

    // Table 390, MV_SEQ, whose key comes from a sequence.
    static void registerSequenceTable()
    {
        // Both names used by the Oracle tests derive from this entry: the sequence seq_MV_SEQ from
        // the table name, and the key column SQ_RECID from the prefix.
        TabellenDef seq;
        seq.TabName = "MV_SEQ";
        seq.Prefix = "SQ_";
        seq.AutoRecid = true;
        DBTOOLS::SetTabDefinition(390, seq);
    }

    // Every system protocol page of the sandbox, its entities read back; ""
    // when none was written.
    QString protocolText() const
    {
        QString all;
        for (const QFileInfo &file : QDir(path("state/meravo")).entryInfoList({QStringLiteral("*.HTML")}, QDir::Files))
            all += QString::fromUtf8(readFile(QStringLiteral("state/meravo/") + file.fileName()));
        // The ampersand must come last. A page with "&amp;lt;" stands for the text "&lt;";
        // decoding "&amp;" first would produce "&lt;" too early and the next step would turn it
        // into "<".
        for (const auto &[entity, letter] : {std::pair{"&Ouml;", "Ö"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
            all.replace(QString::fromUtf8(entity), QString::fromUtf8(letter));
        return all;
    }

    // Null until a test calls open() or useFakeEngine(). A second open() replaces it, and with it
    // the log that calls() reads.
    db::FakeEngine *fake = nullptr;
};

const QString kDefaultWs = QStringLiteral("#Default Workspace#");

// SQL Server gets two ways to the same data: the database object in the default workspace (channel
// 0) and a connection in a workspace of its own (channel 1). The other tests for this server build
// on that split.
TEST_F(ChannelRulesTest, OpeningSqlServerCreatesTheDirectWorkspaceAndConnection)
{
    fake = &useFakeEngine();
    // The password is stored encoded and must arrive decoded in the connect string. The braces
    // there are the ODBC quoting that lets a value contain a semicolon.
    writeIni("[SQL Server]\nServertype=MSSERVER\nDSNName=dsn\nServerPassword=" +
             DBTOOLS::EncodeText("secret").toUtf8() + "\n");
    ASSERT_TRUE(DBTOOLS::OpenDB(QString(), QString(), 0, true));
    // The full list also fixes the order: the database object is opened and set up before the
    // second workspace exists, and the connection comes last. Both objects get their own query
    // timeout.
    EXPECT_EQ(fake->callTexts(),
              (QStringList{"#Default Workspace#/workspace: openDatabase dsn options=3",
                           "#Default Workspace#/database dsn: setQueryTimeout 0",
                           "NewODBCWorkspace/engine: createWorkspace type=1",
                           "NewODBCWorkspace/workspace: openConnection kelvor",
                           "NewODBCWorkspace/connection kelvor: setQueryTimeout 0"}));
    EXPECT_TRUE(DBTOOLS::CurrentDB()->connect().contains("PWD={secret};"));
    EXPECT_EQ(DBTOOLS::ODBCWorkspace()->name(), "NewODBCWorkspace");
    EXPECT_EQ(DBTOOLS::ODBCConnection()->connect(), DBTOOLS::CurrentDB()->connect());

    // A re-open without a new workspace keeps the connection.
    fake->clearCalls();
    // The false asks for no new workspace. The database is opened again while the direct
    // connection from the first open stays in use, hence no openConnection in the log.
    ASSERT_TRUE(DBTOOLS::OpenDB(QString(), QString(), 0, false));
    EXPECT_TRUE(fake->callsOf("openConnection").isEmpty());
    // Closing drops the connection, the workspace stays.
    DBTOOLS::CloseDB();
    EXPECT_FALSE(DBTOOLS::IsConnected());
    EXPECT_EQ(DBTOOLS::ODBCConnection(), nullptr);
    EXPECT_NE(DBTOOLS::ODBCWorkspace(), nullptr);
}

// With these servers everything runs through the database object, so there is no second workspace.
TEST_F(ChannelRulesTest, OtherServersOpenOneDatabaseObject)
{
    for (qint32 type : {ServerType::Anywhere, ServerType::Oracle}) {
        open(type);
        DBTOOLS::CloseDB();
        // Closing keeps an existing workspace, as the SQL Server test above shows. A null pointer
        // after CloseDB therefore means that none was created by the open.
        EXPECT_EQ(DBTOOLS::ODBCWorkspace(), nullptr) << type;
    }
}

// No profile is written here, so the open falls back to the database file.
TEST_F(ChannelRulesTest, TheFileOpenSetsTheWorkgroupUserAndOpensTheStartDatabase)
{
    fake = &useFakeEngine();
    writeFile("db/Meravo.mdb", "stand-in");
    // The -1 is handed to the engine unchanged and is also kept for DBOpenOptions().
    ASSERT_TRUE(DBTOOLS::OpenDB("hyg", "pw", -1, true));
    EXPECT_EQ(DBTOOLS::DBOpenOptions(), -1);
    const QStringList texts = fake->callTexts();
    // Must be an ASSERT: the next lines index the list, and a shorter one would be read past its
    // end.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], "/engine: setDefaultUser hyg");
    // The log entry carries no password, so whether one was set is asked of the engine separately
    // below.
    EXPECT_EQ(texts[1], "/engine: setDefaultPassword");
    EXPECT_EQ(texts[2], kDefaultWs + "/workspace: openDatabase " + path("db/Meravo.mdb") + " options=-1");
    EXPECT_TRUE(fake->defaultPasswordSet());
    EXPECT_TRUE(fake->systemDB().isEmpty()) << "no workgroup file exists";
}

// On SQL Server the options decide both the channel and the bits that reach the engine. A
// statement without options is not the same as one with options 0.
TEST_F(ChannelRulesTest, StatementOptionsOnSqlServer)
{
    open(ServerType::MSSQL);
    struct Case {
        std::optional<int> options;
        const char *expected;
        qint16 channel;
    };
    // No options give 32 alone, while 0 gives 32 + 512 = 544. With 16 the 32 is left out: 16 + 512
    // = 528. With 512 already set only 32 is added, again 544. The 64 moves the statement to the
    // direct connection, which then gets options 0.
    const Case cases[] = {
        {std::nullopt, "#Default Workspace#/database x 0 32", 0},
        {0, "#Default Workspace#/database x 0 544", 0},
        {16, "#Default Workspace#/database x 0 528", 0},
        {64, "NewODBCWorkspace/connection x 0 0", 1},
        {512, "#Default Workspace#/database x 0 544", 0},
    };
    for (const Case &c : cases) {
        fake->clearCalls();
        ASSERT_TRUE(DBTOOLS::ExecSQL("x", c.options));
        // Comparing with a list of one also proves that the statement ran once. Missing options
        // are printed as -1 in a failure message.
        EXPECT_EQ(calls("execute"), QStringList{c.expected}) << c.options.value_or(-1);
        EXPECT_EQ(DBTOOLS::GetLastChannel(), c.channel);
    }
}

// Without a direct connection, 64 is passed on instead of choosing a channel, giving 64 + 32 = 96.
// No 512 is added for these servers, so missing options and 0 both end as 32, and 16 stays 16.
TEST_F(ChannelRulesTest, StatementOptionsOnTheOtherTypes)
{
    for (qint32 type : {ServerType::Jet, ServerType::Anywhere, ServerType::Oracle}) {
        open(type);
        const QString object = type == ServerType::Jet ? "database " + path("db/Meravo.mdb") : "database dsn";
        ASSERT_TRUE(DBTOOLS::ExecSQL("a", 0));
        ASSERT_TRUE(DBTOOLS::ExecSQL("b", 16));
        ASSERT_TRUE(DBTOOLS::ExecSQL("c", 64));
        ASSERT_TRUE(DBTOOLS::ExecSQL("d"));
        // The log was cleared by open() and not since, so the four statements appear here in the
        // order they ran.
        const QStringList got = calls("execute");
        EXPECT_EQ(got, (QStringList{kDefaultWs + "/database a 0 32", kDefaultWs + "/database b 0 16",
                                    kDefaultWs + "/database c 0 96", kDefaultWs + "/database d 0 32"}))
            << type;
    }
}

// For recordsets the type matters too: a snapshot with options 0 goes to the direct connection, a
// dynaset stays on the database object.
TEST_F(ChannelRulesTest, RecordsetsOnSqlServer)
{
    open(ServerType::MSSQL);
    fake->setResult("SELECT 1", db::FakeResult{{"A"}, {{vb::Variant(1)}}});
    DBTOOLS::RecordsetPtr rs;
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, "SELECT 1", db::dbOpenSnapshot, 0));
    EXPECT_EQ(DBTOOLS::GetLastChannel(), 1);
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, "SELECT 2", db::dbOpenDynaset, 0));
    EXPECT_EQ(DBTOOLS::GetLastChannel(), 0);
    // The 64 does not move a dynaset to the direct connection, unlike a statement. It also keeps
    // the 512 from being added: options 0 became 512 above, 64 stays 64.
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, "SELECT 3", db::dbOpenDynaset, 64));
    EXPECT_EQ(calls("openRecordset"), (QStringList{"NewODBCWorkspace/connection SELECT 1 4 0",
                                                   kDefaultWs + "/database SELECT 2 2 512",
                                                   kDefaultWs + "/database SELECT 3 2 64"}));
}

// SQL Server keeps @@IDENTITY per session, so a read on the other channel would miss the row just
// inserted. GetLastRecid therefore follows the channel that the last ExecSQL left behind.
TEST_F(ChannelRulesTest, TheIdentityIsReadOnTheChannelOfTheLastStatement)
{
    open(ServerType::MSSQL);
    fake->setResult("SELECT @@IDENTITY AS RECID", db::FakeResult{{"RECID"}, {{vb::Variant(77)}}});
    ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT 1", 64));
    EXPECT_EQ(DBTOOLS::GetLastRecid(0), 77);
    ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT 2", 0));
    EXPECT_EQ(DBTOOLS::GetLastRecid(0), 77);
    // A caller that updated through a recordset of the database object says so.
    ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT 3", 64));
    // INSERT 3 ran on the direct connection, so without the third argument the read would go
    // there. The -1 forces the database object.
    EXPECT_EQ(DBTOOLS::GetLastRecid(0, std::nullopt, -1), 77);
    // A key that is already known comes straight back without a query. That is why four calls
    // after the first insert leave only three entries in the list below.
    EXPECT_EQ(DBTOOLS::GetLastRecid(57), 57);
    EXPECT_EQ(calls("openRecordset"),
              (QStringList{"NewODBCWorkspace/connection SELECT @@IDENTITY AS RECID 4 0",
                           kDefaultWs + "/database SELECT @@IDENTITY AS RECID 4 576",
                           kDefaultWs + "/database SELECT @@IDENTITY AS RECID 4 576"}));
}

// Anywhere is asked for @@IDENTITY like SQL Server but through its only channel, with 64 and no
// 512. Oracle reads the current value of the table's sequence instead.
TEST_F(ChannelRulesTest, IdentityAndSequencesOnTheOtherServers)
{
    open(ServerType::Anywhere);
    fake->setResult("SELECT @@IDENTITY AS RECID", db::FakeResult{{"RECID"}, {{vb::Variant::null()}}});
    EXPECT_EQ(DBTOOLS::GetLastRecid(0), 0) << "Null gives 0";
    EXPECT_EQ(calls("openRecordset"), QStringList{kDefaultWs + "/database SELECT @@IDENTITY AS RECID 4 64"});

    // This installs a new engine with an empty log, so the count at the end covers the Oracle
    // reads alone.
    open(ServerType::Oracle);
    registerSequenceTable();
    fake->setResult("select seq_MV_SEQ.currval from dual", db::FakeResult{{"V"}, {{vb::Variant(12)}}});
    // GetLastRecid(0) names no table and so falls back on this number to find the sequence.
    DBTOOLS::SetLastTabNr(390);
    EXPECT_EQ(DBTOOLS::GetLastRecid(0), 12);
    // The second argument goes before the last table number. Table 15 has no sequence, so the
    // result is 0 and no query is sent; the count of 1 below proves it.
    EXPECT_EQ(DBTOOLS::GetLastRecid(0, qint16(15)), 0) << "no sequence for that table";
    EXPECT_EQ(calls("openRecordset").size(), 1);
}

// Options 3 never reach the recordset, in either version. Below version 10 the isolation level is
// raised by a procedure call instead.
TEST_F(ChannelRulesTest, AnywhereBelowVersion10RaisesTheIsolationLevelForDenyOptions)
{
    open(ServerType::Anywhere);
    DBTOOLS::SetDatabaseVersion("9.0.2");
    DBTOOLS::RecordsetPtr rs;
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, "SELECT 1", db::dbOpenDynaset, 3));
    // One open leaves the procedure call twice in the log, each with 64 + 32 = 96. The recordset
    // itself is opened with options 0.
    EXPECT_EQ(calls("execute"),
              (QStringList{kDefaultWs + "/database CALL SetIsoLevel3() 0 96", kDefaultWs + "/database CALL SetIsoLevel3() 0 96"}));
    EXPECT_EQ(calls("openRecordset"), QStringList{kDefaultWs + "/database SELECT 1 2 0"});
    EXPECT_TRUE(DBTOOLS::SetIsoLevel0(false));
    // The log still holds the two calls from the open; setting the level back adds the third.
    EXPECT_EQ(calls("execute").size(), 3);

    fake->clearCalls();
    // The versions must be compared as numbers: as text, "10.0" would sort before "9.0.2" and
    // still count as the older one.
    DBTOOLS::SetDatabaseVersion("10.0");
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, "SELECT 1", db::dbOpenDynaset, 3));
    EXPECT_TRUE(calls("execute").isEmpty());
    EXPECT_EQ(calls("openRecordset"), QStringList{kDefaultWs + "/database SELECT 1 2 0"});
}

// A transaction must run in the workspace of the channel its statements use. On SQL Server 64
// selects the direct workspace; with Jet there is one workspace, whatever the options.
TEST_F(ChannelRulesTest, TransactionsChooseTheWorkspaceByTheOptions)
{
    open(ServerType::Jet);
    for (int options : {0, 64}) {
        ASSERT_TRUE(DBTOOLS::DBBeginTrans(options));
        ASSERT_TRUE(DBTOOLS::DBCommitTrans(options));
    }
    EXPECT_EQ(calls("beginTrans"), (QStringList{kDefaultWs + "/workspace  0 0", kDefaultWs + "/workspace  0 0"}));

    open(ServerType::MSSQL);
    ASSERT_TRUE(DBTOOLS::DBBeginTrans(0));
    ASSERT_TRUE(DBTOOLS::DBRollback(0));
    EXPECT_TRUE(calls("openConnection").isEmpty()) << "the direct channel is not touched";
    ASSERT_TRUE(DBTOOLS::DBBeginTrans(64));
    ASSERT_TRUE(DBTOOLS::ExecSQL("UPDATE 1", 64));
    // A commit on the direct workspace is followed by a new openConnection, so UPDATE 2 already
    // runs on a fresh connection, with its query timeout set again.
    ASSERT_TRUE(DBTOOLS::DBCommitTrans(64));
    ASSERT_TRUE(DBTOOLS::ExecSQL("UPDATE 2", 64));
    // Skips the first two entries, the begin and rollback in the default workspace.
    EXPECT_EQ(fake->callTexts().mid(2),
              (QStringList{"NewODBCWorkspace/workspace: beginTrans", "NewODBCWorkspace/connection kelvor: execute UPDATE 1",
                           "NewODBCWorkspace/workspace: commitTrans",
                           "NewODBCWorkspace/workspace: openConnection kelvor",
                           "NewODBCWorkspace/connection kelvor: setQueryTimeout 0",
                           "NewODBCWorkspace/connection kelvor: execute UPDATE 2"}));
}

// The commit went through: it is reported as done, and the end asks no
// window to save into a database out of reach.
TEST_F(ChannelRulesTest, AConnectionThatCannotBeReopenedEndsTheProgramWithoutAskingAndTheCommitStands)
{
    // Must exist before the commit, so that a question asked while the program ends is counted.
    CountingEndQuestion endQuestion;
    open(ServerType::MSSQL);
    ASSERT_TRUE(DBTOOLS::DBBeginTrans(64));
    // Planted after open(), whose own openConnection has already succeeded, so the failure hits
    // the reopening that follows the commit.
    fake->failNext("openConnection", {DbError{3146, "ODBC-Aufruf fehlgeschlagen PWD=secret;", "ODBC"}});
    EXPECT_TRUE(DBTOOLS::DBCommitTrans(64));
    // Only the value after PWD= is masked, up to the semicolon, which stays.
    expectOneMessage(2383, ui::Critical, "ODBC-Aufruf fehlgeschlagen PWD=*****;", "3146");
    EXPECT_TRUE(testsupport::exitRequests().requested());
    // The exit code differs from 0, so a caller of the program can tell this end from a normal
    // one.
    EXPECT_NE(testsupport::exitRequests().code(), 0);
    EXPECT_EQ(endQuestion.asked, 0);
}

TEST_F(ChannelRulesTest, AFailedTransactionCallReportsItsWord)
{
    open(ServerType::Jet);
    // No transaction was begun, so the engine refuses the commit with 3034.
    EXPECT_FALSE(DBTOOLS::DBCommitTrans(0));
    ASSERT_EQ(boxes().size(), 1);
    // The box names no internal word; the last error text keeps it.
    EXPECT_TRUE(boxes().first().text.endsWith(" (Fehler 3034)\r\r")) << boxes().first().text.toStdString();
    EXPECT_FALSE(boxes().first().text.contains(QStringLiteral("CommitTrans")));
    EXPECT_TRUE(DBTOOLS::GetLastErrorText().endsWith(QStringLiteral(" (Fehler 3034)\r\rCommitTrans\r")));
    EXPECT_EQ(DBTOOLS::GetLastDBError(), 3034);
    // The true makes the call silent: it still fails and returns false, but the box count stays at
    // the one from the commit.
    EXPECT_FALSE(DBTOOLS::DBRollback(0, true));
    EXPECT_EQ(boxes().size(), 1);
}

// A failed open has three outcomes: a plain box with a protocol entry, a numbered message without
// one, or nothing at all when the caller asked for no errors.
TEST_F(ChannelRulesTest, ServerOpenFailures)
{
    struct Case {
        QList<DbError> errors;
        bool showErrors;
        QString text;    // "" = no plain box
        int message;     // numbered message instead, 0 = none
        QString logged;  // the detail of the protocol entry; "" = none
    };
    // The mask runs to the next semicolon or the end of the text, so "(PWD=geheim)" becomes
    // "(PWD=*****" and loses its closing bracket. With several entries the last one, 3146, gives
    // the first line and the earlier ones are joined by "; " on the second.
    const Case cases[] = {
        {{{3146, "Verbindung abgelehnt (PWD=geheim)", "ODBC"}}, true,
         " Fehler beim Öffnen der Datenbank  Verbindung abgelehnt (PWD=***** (Fehler 3146)", 0,
         "ODBC;DSN=KELVOR;Database=KELVOR;UID=SYSADM;PWD=*****: Verbindung abgelehnt (PWD=*****, 3146"},
        // The driver's own records stand on a line of their own.
        {{{101, "FATAL: password authentication failed for user \"u\" (SQLSTATE 08001)", "ODBC"},
          {102, "keine Antwort (SQLSTATE 08001)", "ODBC"},
          {3146, "ODBC--connection to 'KELVOR' failed.", "ODBC"}},
         true,
         " Fehler beim Öffnen der Datenbank  ODBC--connection to 'KELVOR' failed. (Fehler 3146)\n"
         "FATAL: password authentication failed for user \"u\" (SQLSTATE 08001); keine Antwort (SQLSTATE 08001)",
         0,
         "ODBC;DSN=KELVOR;Database=KELVOR;UID=SYSADM;PWD=*****: ODBC--connection to 'KELVOR' failed., 3146: "
         "FATAL: password authentication failed for user \"u\" (SQLSTATE 08001); keine Antwort (SQLSTATE 08001)"},
        {{{3000, "reserviert", "DAO"}}, true, "", 2389, ""},
        {{{3146, "Verbindung abgelehnt", "ODBC"}}, false, "", 0, ""},
    };
    for (const Case &c : cases) {
        fake = &useFakeEngine();
        testsupport::resetServices();
        // Entries of the case before would otherwise be found by protocolText(), and the cases
        // that expect an empty protocol would fail.
        QDir(path("state/meravo")).removeRecursively();
        writeIni("[SQL Server]\nServertype=ORACLE\n");
        fake->failNext("openDatabase", c.errors);
        EXPECT_FALSE(DBTOOLS::OpenDB(QString(), QString(), 0, false, c.showErrors));
        EXPECT_FALSE(DBTOOLS::IsConnected());
        if (!c.text.isEmpty()) {
            ASSERT_EQ(boxes().size(), 1);
            EXPECT_EQ(boxes().first().text, c.text);
            EXPECT_EQ(boxes().first().style, 0);
            EXPECT_FALSE(DBTOOLS::GetLastErrorText().contains("geheim"));
        } else if (c.message) {
            expectOneMessage(c.message, ui::Critical);
        } else {
            EXPECT_TRUE(boxes().isEmpty());
        }
        const QString protocol = protocolText();
        if (c.logged.isEmpty()) {
            EXPECT_TRUE(protocol.isEmpty());
        } else {
            // Searched with contains, because the page holds more than this detail.
            EXPECT_TRUE(protocol.contains(c.logged)) << protocol.toStdString();
            EXPECT_TRUE(protocol.contains(QStringLiteral("Fehler beim Öffnen der Datenbank")));
            EXPECT_FALSE(protocol.contains("geheim"));
        }
    }
}

TEST_F(ChannelRulesTest, ServerRecordsetErrorsWithOneEntryGetTheOwnText)
{
    open(ServerType::MSSQL);
    // Fails two opens: the loud one here and the silent one further down.
    fake->failNext("openRecordset", {DbError{3146, "ODBC-Aufruf fehlgeschlagen", "ODBC"}}, QString(), 2);
    DBTOOLS::RecordsetPtr rs;
    EXPECT_FALSE(DBTOOLS::OpenRS(rs, "SELECT X", db::dbOpenDynaset, 0));
    // A failed open hands back a null recordset, so the caller must check the result before using
    // it.
    EXPECT_EQ(rs, nullptr);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().style, ui::Critical);
    // The box tells the reason; the statement stays in the last error text.
    EXPECT_EQ(boxes().first().text, "ODBC-Aufruf fehlgeschlagen (Fehler 3146)");
    // For a single entry the reason comes first, then time and statement. The list form below
    // starts with the time. The exact comparison relies on a fixed clock.
    EXPECT_EQ(DBTOOLS::GetLastErrorText(), "ODBC-Aufruf fehlgeschlagen (Fehler 3146)\r15.01.2026 10:30:00: SELECT X\r");
    EXPECT_EQ(DBTOOLS::GetLastDBError(), 3146);

    // Silent: no box and no text, but the number.
    EXPECT_FALSE(DBTOOLS::OpenRS(rs, "SELECT X", db::dbOpenDynaset, 0, true));
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_EQ(DBTOOLS::GetLastErrorText(), "");
    EXPECT_EQ(DBTOOLS::GetLastDBError(), 3146);

    // Two entries: the DB error list.
    fake->failNext("openRecordset", {DbError{100, "erste", "ODBC"}, DbError{3146, "zweite", "ODBC"}});
    EXPECT_FALSE(DBTOOLS::OpenRS(rs, "SELECT X", db::dbOpenDynaset, 0));
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_EQ(boxes().last().style, ui::Exclamation);
    EXPECT_EQ(boxes().last().text, "15.01.2026 10:30:00: erste (Fehler 100)\rzweite (Fehler 3146)\r\r");
    EXPECT_EQ(DBTOOLS::GetLastErrorText(), "15.01.2026 10:30:00: erste (Fehler 100)\rzweite (Fehler 3146)\r\rSELECT X\r");
    // With several entries the number is that of the first one, 100, although the last is 3146.
    EXPECT_EQ(DBTOOLS::GetLastDBError(), 100);
}

// Silence only affects the box. Text and number of the error are kept in all these cases, unlike
// the silent OpenRS above, which leaves the text empty.
TEST_F(ChannelRulesTest, TheDbErrorListAndItsSilentRules)
{
    open(ServerType::Jet);
    struct Case {
        DBTOOLS::SilentFlag silent;
        bool noShowMessage;
        qint16 forcedMode;
        bool shown;
    };
    // The flag keeps bool and number apart: true and -1, the Basic value of True, are silent,
    // while 1 and 2 still show the box. The project default or a forced mode of -1 also silences a
    // loud call, and a forced mode of 1 shows the box even for a silent one.
    const Case cases[] = {
        {false, false, 0, true}, {1, false, 0, true},   {2, false, 0, true},  {true, false, 0, false},
        {-1, false, 0, false},   {false, true, 0, false}, {false, false, -1, false}, {true, false, 1, true},
    };
    for (const Case &c : cases) {
        testsupport::resetServices();
        GLOBAL::ProjektDefaults().NoShowMessage = c.noShowMessage;
        DBTOOLS::SetDBErrorMode(c.forcedMode);
        fake->failNext("execute", {DbError{3078, "Tabelle fehlt", "DAO"}});
        EXPECT_FALSE(DBTOOLS::ExecSQL("DELETE FROM X", 0, false, c.silent));
        EXPECT_EQ(boxes().size(), c.shown ? 1 : 0) << c.silent.value() << c.noShowMessage << c.forcedMode;
        // The box says what the language's text of the number says.
        EXPECT_EQ(DBTOOLS::GetLastErrorText(), QStringLiteral("15.01.2026 10:30:00: ") + LanguageBas::GetMsgText(13078) +
                                                   QStringLiteral(" (Fehler 3078)\r\rDELETE FROM X\r"));
        EXPECT_EQ(DBTOOLS::GetLastDBError(), 3078);
    }
    // Both settings are global, and the last case leaves the forced mode at 1.
    DBTOOLS::SetDBErrorMode(0);
    GLOBAL::ProjektDefaults().NoShowMessage = false;

    // An empty collection after a failure.
    testsupport::resetServices();
    // The engine fails without naming an error. The call still returns false, but the number is 0,
    // so a last error of 0 alone does not prove success.
    fake->failNext("execute", {});
    EXPECT_FALSE(DBTOOLS::ExecSQL("DELETE FROM X", 0));
    EXPECT_EQ(DBTOOLS::GetLastErrorText(), "15.01.2026 10:30:00: \rDELETE FROM X\r");
    EXPECT_EQ(DBTOOLS::GetLastDBError(), 0);
}

TEST_F(ChannelRulesTest, IgnoredErrorsAreNeitherShownNorKept)
{
    open(ServerType::Jet);
    fake->failNext("execute", {DbError{3078, "Tabelle fehlt", "DAO"}});
    // The third argument makes the failure count as success: true comes back and no trace of the
    // error remains.
    EXPECT_TRUE(DBTOOLS::ExecSQL("DELETE FROM X", 0, true));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(DBTOOLS::GetLastDBError(), 0);
    EXPECT_EQ(DBTOOLS::GetLastErrorText(), "");
}

// The engine's words are its own; a box tells an engine error by the
// language's text of its number where there is one (the lock and walk
// errors among them), else by the engine's words.
TEST_F(ChannelRulesTest, AnEngineErrorIsToldByTheLanguagesTextOfItsNumber)
{
    open(ServerType::Jet);
    // An engine number is looked up 10000 higher, so 3045 is told by message 13045. The two
    // numbers from db::err are already message numbers and are used as they are. 3146 has no text
    // of its own, and the engine's words appear.
    const struct {
        int number;
        bool hasText;
        int message;  // 0: the number past 10000
    } cases[] = {{3045, true, 0},  {3046, true, 0}, {3187, true, 0}, {3219, true, 0}, {3146, false, 0},
                 // The engine's own number among the program's messages: a write into a table WITHOUT ROWID.
                 {db::err::NoRowIds, true, 9560},
                 // A walk whose rows cannot be checked after a wait.
                 {db::err::RowsUncheckedAfterWait, true, 9561}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        testsupport::resetServices();
        fake->failNext("execute", {DbError{c.number, "engine words", "DAO"}});
        EXPECT_FALSE(DBTOOLS::ExecSQL("DELETE FROM X", 0));
        ASSERT_EQ(boxes().size(), 1);
        const QString text = boxes().first().text;
        // This and the next check together demand exactly one source: the language's text or the
        // engine's words, not both and not neither.
        EXPECT_EQ(text.contains(QStringLiteral("MSG%1").arg(c.message ? c.message : c.number + 10000)), c.hasText)
            << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("engine words")), !c.hasText) << text.toStdString();
        // Callers see the engine's raw number, not the one moved up by 10000 for the text.
        EXPECT_EQ(DBTOOLS::GetLastDBError(), c.number);
    }
}

// The German text keeps the files the engine names, never its statement.
TEST_F(ChannelRulesTest, AnEngineErrorKeepsTheFilesItNamesButNotItsStatement)
{
    open(ServerType::Jet);
    // Quotes alone do not make a file name: the paths in the first two texts are kept, while the
    // quoted SELECT in the third is dropped.
    const struct {
        const char *words;
        QStringList shown;
        QStringList hidden;
    } cases[] = {
        {"Could not find file '/data/Meravo50.mdb'.", {"/data/Meravo50.mdb"}, {"Could not find"}},
        {"The database file '/d/A.mdb' was removed; its log was kept aside as '/d/A.mdb-wal.kept'.",
         {"/d/A.mdb", "/d/A.mdb-wal.kept"}, {"removed"}},
        {"near 'SELECT X FROM Y': syntax error", {}, {"SELECT", "near"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words);
        testsupport::resetServices();
        fake->failNext("execute", {DbError{3024, QString::fromUtf8(c.words), "DAO"}});
        EXPECT_FALSE(DBTOOLS::ExecSQL("DELETE FROM X", 0));
        ASSERT_EQ(boxes().size(), 1);
        const QString text = boxes().first().text;
        EXPECT_TRUE(text.contains(QStringLiteral("MSG13024"))) << text.toStdString();
        for (const QString &s : c.shown)
            EXPECT_TRUE(text.contains(s)) << text.toStdString();
        for (const QString &s : c.hidden)
            EXPECT_FALSE(text.contains(s)) << text.toStdString();
    }
}

// The mode picks the message. In mode 2 some numbers have their own, such as 3046 with 590 instead
// of 13046; others take the number plus 10000, as 3078 does. Modes 0 and 3 give the general
// message 4, and mode 1 gives none.
TEST_F(ChannelRulesTest, ErrorNumbersToMessages)
{
    struct Case {
        qint32 number;
        qint16 mode;
        int message;  // 0 = none
    };
    const Case cases[] = {{3022, 1, 0},  {3022, 2, 510}, {3046, 2, 590},
                          {3078, 2, 13078}, {3022, 0, 4},  {3022, 3, 4}, {db::err::NoRowIds, 2, 9560},
                          {db::err::RowsUncheckedAfterWait, 2, 9561}};
    for (const Case &c : cases) {
        testsupport::resetServices();
        DBTOOLS::ShowDBErrorNr(c.number, c.mode);
        // The number is kept in mode 1 as well, where nothing is shown.
        EXPECT_EQ(DBTOOLS::GetLastDBError(), c.number);
        if (c.message)
            expectOneMessage(c.message, ui::Exclamation);
        else
            EXPECT_TRUE(boxes().isEmpty());
    }
}

TEST_F(ChannelRulesTest, RecordsetWrappersReportUnlessSilent)
{
    open(ServerType::Jet);
    fake->setResult("SELECT A FROM T", db::FakeResult{{"A"}, {{vb::Variant(1)}}});
    DBTOOLS::RecordsetPtr rs;
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, "SELECT A FROM T", db::dbOpenDynaset, db::dbReadOnly));
    // The recordset was opened read-only, so adding a row must fail. Mode 1 hides this completely,
    // even from GetLastDBError(); mode 0 reports it.
    EXPECT_FALSE(DBTOOLS::RSAddNew(rs.get(), 1));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(DBTOOLS::GetLastDBError(), 0);
    EXPECT_FALSE(DBTOOLS::RSAddNew(rs.get(), 0));
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_NE(DBTOOLS::GetLastDBError(), 0);

    ASSERT_TRUE(DBTOOLS::OpenRS(rs, "SELECT A FROM T", db::dbOpenDynaset, 0));
    fake->setLastInsertId(88);
    ASSERT_TRUE(DBTOOLS::RSAddNew(rs.get()));
    qint32 recid = 0;
    // A new row with recid 0 takes its key from the engine's last insert id, 88. A recid given by
    // the caller, 57 below, is returned as it is.
    EXPECT_EQ(DBTOOLS::UpdateWithRecid(rs.get(), recid), 88);
    ASSERT_TRUE(DBTOOLS::RSEdit(rs.get()));
    recid = 57;
    EXPECT_EQ(DBTOOLS::UpdateWithRecid(rs.get(), recid), 57);
    ASSERT_TRUE(DBTOOLS::RSEdit(rs.get()));
    recid = 0;
    EXPECT_EQ(DBTOOLS::UpdateWithRecid(rs.get(), recid), 0) << "an edited row is no new row";

    fake->failNext("update", {DbError{3022, "doppelt", "DAO"}});
    ASSERT_TRUE(DBTOOLS::RSAddNew(rs.get()));
    // The 0 returned here means failure, whereas an edited row without a recid gave 0 after a
    // successful update. The result alone does not tell the two apart.
    EXPECT_EQ(DBTOOLS::UpdateWithRecid(rs.get(), recid, 1), 0);
    EXPECT_EQ(DBTOOLS::GetLastDBError(), 0) << "mode 1 keeps the state cleared";
}

// Oracle has no key to read back after the insert, so the next sequence value is fetched first and
// written into the new row.
TEST_F(ChannelRulesTest, OracleSequenceTablesGetTheirKeyBeforeTheUpdate)
{
    open(ServerType::Oracle);
    registerSequenceTable();
    fake->setResult("select seq_MV_SEQ.nextval from dual", db::FakeResult{{"V"}, {{vb::Variant(31)}}});
    // No rows, but the key column must be there to take the 31.
    fake->setResult("SELECT SQ_RECID FROM MV_SEQ", db::FakeResult{{"SQ_RECID"}, {}});
    DBTOOLS::RecordsetPtr rs;
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, "SELECT SQ_RECID FROM MV_SEQ"));
    ASSERT_TRUE(DBTOOLS::RSAddNew(rs.get()));
    qint32 recid = 0;
    EXPECT_EQ(DBTOOLS::UpdateWithRecid(rs.get(), recid, 2, qint16(390)), 31);
    EXPECT_EQ(recid, 31);
    // The table is remembered after the update, so a later GetLastRecid(0) finds the right
    // sequence.
    EXPECT_EQ(DBTOOLS::GetLastTabNr(), 390);
}

// A row stored under key 0 would collide with the next such row and point
// every reference at nothing: without a sequence value nothing is stored.
TEST_F(ChannelRulesTest, OracleWithoutASequenceValueStoresNothing)
{
    struct Case {
        const char *name;
        bool readFails;  // else the sequence gives no row
        bool silent;
    };
    const Case cases[] = {{"read fails", true, false}, {"read fails, silent", true, true},
                          {"no value", false, false}, {"no value, silent", false, true}};
    for (const Case &c : cases) {
        open(ServerType::Oracle);
        testsupport::resetServices();
        registerSequenceTable();
        // A marker: the number must still be 7 afterwards, because a table counts as the last one
        // only when a row was stored.
        DBTOOLS::SetLastTabNr(7);
        // The "nextval" filter limits the failure to the sequence read. Without it the opening of
        // MV_SEQ below would fail first.
        if (c.readFails)
            fake->failNext("openRecordset", {DbError{3146, "ORA-02289", "ODBC"}}, "nextval");
        else
            fake->setResult("select seq_MV_SEQ.nextval from dual", db::FakeResult{{"V"}, {}});
        fake->setResult("SELECT SQ_RECID FROM MV_SEQ", db::FakeResult{{"SQ_RECID"}, {}});
        DBTOOLS::RecordsetPtr rs;
        ASSERT_TRUE(DBTOOLS::OpenRS(rs, "SELECT SQ_RECID FROM MV_SEQ"));
        ASSERT_TRUE(DBTOOLS::RSAddNew(rs.get()));
        qint32 recid = 0;
        EXPECT_EQ(DBTOOLS::UpdateWithRecid(rs.get(), recid, 2, qint16(390), c.silent), 0) << c.name;
        EXPECT_TRUE(fake->callsOf("update").isEmpty()) << c.name;
        EXPECT_TRUE(rs->value(0).isNull()) << c.name << ": no key 0 in the row";
        EXPECT_EQ(DBTOOLS::GetLastTabNr(), 7) << c.name;
        // This holds for the silent cases too, and for a sequence without a row, where the engine
        // itself reported no error.
        EXPECT_NE(DBTOOLS::GetLastDBError(), 0) << c.name << ": the caller can tell why";
        EXPECT_EQ(boxes().size(), c.silent ? 0 : 1) << c.name;
    }
}

// Error 3197 means the row was changed by someone else since it was read. The user may retry once;
// a second conflict ends the call instead of asking again.
TEST_F(ChannelRulesTest, AnEditConflictAsksOnceAndRetriesOnce)
{
    open(ServerType::Jet);
    fake->setResult("SELECT A FROM T", db::FakeResult{{"A"}, {{vb::Variant(1)}}});
    DBTOOLS::RecordsetPtr rs;
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, "SELECT A FROM T"));
    const QList<DbError> changed{DbError{3197, "geändert", "DAO"}};
    struct Case {
        int answer;
        int failures;  // edits that fail
        bool result;
        int lastMessage;  // 0 = none after the question
    };
    // Yes with one failure: the retry succeeds and no closing message follows. Yes with two: the
    // retry fails as well and 6890 closes. No: there is no retry, and 6900 closes.
    const Case cases[] = {{ui::AnswerYes, 1, true, 0}, {ui::AnswerYes, 2, false, 6890}, {ui::AnswerNo, 1, false, 6900}};
    for (const Case &c : cases) {
        testsupport::resetServices();
        fake->failNext("edit", changed, QString(), c.failures);
        testsupport::messages().answerNext(c.answer);
        EXPECT_EQ(DBTOOLS::RSEdit(rs.get()), c.result);
        // The error list, the question, and perhaps the closing message.
        ASSERT_EQ(boxes().size(), c.lastMessage ? 3 : 2);
        EXPECT_EQ(boxes()[1].text, "MSG6880 [<VAR>] [<VAR1>]");
        // The second button, No, is the default, so a careless Enter does not retry over the other
        // user's change.
        EXPECT_EQ(boxes()[1].style, ui::YesNo | ui::Question | ui::DefaultButton2);
        if (c.lastMessage)
            EXPECT_TRUE(boxes()[2].text.startsWith(QStringLiteral("MSG%1").arg(c.lastMessage)));
        // Ends the edit that a successful retry leaves open, so the next case starts from an
        // unedited row.
        rs->cancelUpdate();
    }
    // Mode 1: no question.
    testsupport::resetServices();
    fake->failNext("edit", changed);
    EXPECT_FALSE(DBTOOLS::RSEdit(rs.get(), 1));
    EXPECT_TRUE(boxes().isEmpty());
}

}  // namespace
