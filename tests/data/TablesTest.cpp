// Tables, grants, Oracle sequences and insert triggers: the statements of
// each server on a recording engine, and table creation on a real SQLite file.

#include "data/DBTOOLSCatalog.h"
#include "data/DBTOOLSRecords.h"
#include "data/DBTOOLSTables.h"
#include "platform/vb/Dates.h"
#include "tests/data/SqliteFileFixture.h"

using db::FakeCall;
using vb::Variant;

namespace {

// Every protocol page written into the folder.
QString protocolIn(const QString &folder)
{
    // Every file directly in the folder is joined into one string, so tests can count phrases
    // without knowing how the pages are named or split. A file that cannot be opened is skipped,
    // and a folder without files gives an empty string.
    QString all;
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files)) {
        QFile f(file.filePath());
        if (f.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(f.readAll());
    }
    return all;
}

// Runs the table functions against an engine that records calls instead of executing them. A test
// calls open() first, which sets the engine pointer, then tableExists() where the catalogue should
// find a table, then the function under test, and compares the recorded statements. Both helpers
// clear the record when they finish, so the assertions see just the calls of the tested function.
class TablesOnServerTest : public BuilderFixture {
protected:
    // Opens a server of the type on a recording engine.
    void open(qint32 serverType)
    {
        fake = &useFakeEngine();
        // The server type is the index and the ini file holds a different code, so type 3 is
        // written as 5. Types above 3 have no entry and must not be passed.
        const int codes[] = {0, 2, 4, 5};
        writeIni("[SQL Server]\nServertype=" + QByteArray::number(codes[serverType]) + "\nDSNName=dsn\n");
        writeFile("db/Meravo.mdb", "stand-in");
        // A failing ASSERT leaves this helper only; the calling test goes on, with the calls made
        // so far still in the record.
        ASSERT_TRUE(DBTOOLS::OpenDB("user", "pw", 0, true));
        // Drops what opening the database recorded, so that tests can expect an empty or exact
        // list.
        fake->clearCalls();
    }

    // Makes the catalogue answer that the table exists.
    void tableExists(const Variant &table)
    {
        // The engine answers by statement text, and that text differs between servers. The first
        // TableExists call is therefore made just to record the catalogue question, and its text
        // is then used as the key for the prepared answer.
        fake->clearCalls();
        DBTOOLS::TableExists(table, true);
        const QList<FakeCall> opens = fake->callsOf("openRecordset");
        ASSERT_FALSE(opens.isEmpty());
        // The row carries the name of table 15 whichever table was asked about. The assertion
        // below confirms that this is enough for the table to count as existing.
        fake->setResult(opens.last().text, {{"table_name"}, {{Variant(DBTOOLS::GetTabName(15))}}});
        ASSERT_TRUE(DBTOOLS::TableExists(table, true));
        fake->clearCalls();
    }

    // Texts of the executed statements in the order they were sent, failed ones included.
    // Catalogue questions and other reads go through openRecordset and do not appear here.
    QStringList executed() const
    {
        QStringList texts;
        for (const FakeCall &c : fake->callsOf("execute"))
            texts << c.text;
        return texts;
    }

    db::FakeEngine *fake = nullptr;
};

TEST_F(TablesOnServerTest, RenameStatementsPerServer)
{
    // Table 15 is given by number and must come out as MV_BEREICH, while the old name is passed as
    // text.
    const std::pair<qint32, const char *> cases[] = {
        {Anywhere, "ALTER TABLE MV_OLD RENAME MV_BEREICH"},
        {Oracle, "RENAME MV_OLD TO MV_BEREICH"},
        {Mssql, "EXEC sp_rename 'MV_OLD', 'MV_BEREICH'"},
    };
    for (const auto &[server, expected] : cases) {
        // Reopening in each round also discards the prepared catalogue answer of the round before;
        // otherwise the new table would already exist and no rename would be sent.
        open(server);
        EXPECT_TRUE(DBTOOLS::RenameTable("MV_OLD", 15));
        EXPECT_EQ(executed(), QStringList{expected}) << dialectNames[server];
        // Done already when the new table exists.
        tableExists(15);
        EXPECT_TRUE(DBTOOLS::RenameTable("MV_OLD", 15));
        EXPECT_TRUE(executed().isEmpty());
    }
    open(Mssql);
    // A name holding a quote and further text is refused before any statement is sent.
    EXPECT_FALSE(DBTOOLS::RenameTable("MV_OLD'; DROP TABLE X; --", 15));
    EXPECT_TRUE(executed().isEmpty());
}

TEST_F(TablesOnServerTest, GrantsPerServer)
{
    const std::pair<qint32, const char *> cases[] = {
        {Oracle, "GRANT SELECT ON SYSADM.MV_BEREICH TO reader"},
        {Anywhere, "GRANT SELECT ON SYSADM.MV_BEREICH TO \"reader\""},
        {Mssql, "GRANT SELECT ON MV_BEREICH TO reader"},
    };
    for (const auto &[server, expected] : cases) {
        open(server);
        // After open() the catalogue has no answer for table 15, so the grant is refused until
        // tableExists() has prepared one.
        EXPECT_FALSE(DBTOOLS::GrantSelect("reader", 15, true)) << "the table does not exist";
        tableExists(15);
        EXPECT_TRUE(DBTOOLS::GrantSelect("reader", 15));
        EXPECT_EQ(executed(), QStringList{expected}) << dialectNames[server];
        fake->clearCalls();
        // An empty user name counts as success with nothing to do, whereas a malformed user name
        // or a number without an SQL table is a failure. None of the three sends a statement.
        EXPECT_TRUE(DBTOOLS::GrantSelect("", 15));
        EXPECT_FALSE(DBTOOLS::GrantSelect("reader; DROP TABLE MV_BEREICH", 15));
        EXPECT_FALSE(DBTOOLS::GrantSelect("reader", 234)) << "no SQL table";
        EXPECT_TRUE(executed().isEmpty());
    }
}

TEST_F(TablesOnServerTest, GrantsOnEveryTableStopAtTheFirstFailureExceptOnOracle)
{
    open(Mssql);
    tableExists(15);
    tableExists(10);
    // Table number 0 stands for all tables. The statements follow the table numbers, 10 before 15,
    // not the order in which the answers were prepared. Tables the catalogue does not find are
    // passed over without turning the result to false.
    EXPECT_TRUE(DBTOOLS::GrantSelect("reader", 0));
    EXPECT_EQ(executed(), (QStringList{"GRANT SELECT ON MV_GRUPPEN TO reader", "GRANT SELECT ON MV_BEREICH TO reader"}));

    fake->clearCalls();
    // Only a statement containing MV_GRUPPEN fails. That is the first of the two grants, so a
    // single recorded statement proves that MV_BEREICH was not tried afterwards.
    fake->failNext("execute", {{3146, "denied", "ODBC"}}, "MV_GRUPPEN");
    EXPECT_FALSE(DBTOOLS::GrantSelect("reader", 0, true));
    EXPECT_EQ(executed().size(), 1);
    EXPECT_TRUE(boxes().isEmpty());

    open(Oracle);
    tableExists(15);
    // On Oracle a failed grant still returns true and shows no message, although the call is not
    // silent.
    fake->failNext("execute", {{3146, "denied", "ODBC"}});
    EXPECT_TRUE(DBTOOLS::GrantSelect("reader", 15));
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(TablesOnServerTest, SequencesStartAfterTheHighestRecid)
{
    // A start value of 0 asks for the start to be worked out from the highest RECID in the table;
    // any other value here is used as it stands.
    open(Oracle);
    EXPECT_FALSE(DBTOOLS::CreateSequence(15, 0, true)) << "the table does not exist";
    EXPECT_TRUE(executed().isEmpty());

    tableExists(15);
    // No answer is prepared for the MAX query, which stands for a table without rows, and the
    // start falls back to 1.
    EXPECT_TRUE(DBTOOLS::CreateSequence(15, 0));
    EXPECT_EQ(executed(), QStringList{" CREATE SEQUENCE seq_MV_BEREICH START WITH 1"}) << "an empty table starts at 1";

    fake->clearCalls();
    // The key must match the query text exactly, prefixed column included. The highest key 41
    // gives the start 41 + 1 = 42.
    fake->setResult("SELECT MAX(BA_RECID) FROM MV_BEREICH", {{"m"}, {{Variant(41)}}});
    EXPECT_TRUE(DBTOOLS::CreateSequence(15, 0));
    EXPECT_EQ(executed(), QStringList{" CREATE SEQUENCE seq_MV_BEREICH START WITH 42"});

    // An existing sequence is dropped and created again with the same start.
    fake->clearCalls();
    // Just the first CREATE SEQUENCE fails. The function then drops the sequence and repeats the
    // CREATE, which succeeds, so three statements are recorded and no message is shown.
    fake->failNext("execute", {{3146, "exists", "ODBC"}}, "CREATE SEQUENCE");
    EXPECT_TRUE(DBTOOLS::CreateSequence(15, 500));
    EXPECT_EQ(executed(), (QStringList{" CREATE SEQUENCE seq_MV_BEREICH START WITH 500", " DROP SEQUENCE seq_MV_BEREICH",
                                       " CREATE SEQUENCE seq_MV_BEREICH START WITH 500"}));
    EXPECT_TRUE(boxes().isEmpty());

    // The drop's errors are shown even when silent.
    fake->clearCalls();
    // The filter matches both CREATE SEQUENCE and DROP SEQUENCE, and the count of 2 makes both
    // fail. After the failed drop the CREATE is not repeated, hence two statements.
    fake->failNext("execute", {{3146, "fails", "ODBC"}}, "SEQUENCE", 2);
    EXPECT_FALSE(DBTOOLS::CreateSequence(15, 500, true));
    EXPECT_EQ(executed().size(), 2);
    EXPECT_FALSE(boxes().isEmpty());
}

TEST_F(TablesOnServerTest, AllSequencesOnlyOnOracleAndOnlyForServerKeys)
{
    open(Mssql);
    // On a server without sequences there is nothing to do, which counts as success.
    EXPECT_TRUE(DBTOOLS::CreateAllSequences());
    EXPECT_TRUE(executed().isEmpty());

    open(Oracle);
    // On Oracle, finding no table with AutoRecid set is reported as a failure, unlike the case
    // above.
    EXPECT_FALSE(DBTOOLS::CreateAllSequences()) << "no table takes its key from a sequence";
    EXPECT_TRUE(executed().isEmpty());

    // The definition is a local copy, so the changed flag takes effect only once it is written
    // back to the registry. The tables without the flag still get no sequence.
    TabellenDef def = DBTOOLS::GetTabDefinition(15);
    def.AutoRecid = true;
    DBTOOLS::SetTabDefinition(15, def);
    tableExists(15);
    EXPECT_TRUE(DBTOOLS::CreateAllSequences());
    EXPECT_EQ(executed(), QStringList{" CREATE SEQUENCE seq_MV_BEREICH START WITH 1"});
}

TEST_F(TablesOnServerTest, InsertTriggers)
{
    // No tableExists() is needed here, since the triggers are created without the catalogue having
    // to find the table. A table given by number uses its prefixed key BA_RECID, one given by name
    // the plain RECID. The trigger draws from seq_ plus the table name, the same name
    // CreateSequence uses, so the two must change together.
    open(Oracle);
    EXPECT_TRUE(DBTOOLS::CreateInsertTrigger(15));
    EXPECT_TRUE(DBTOOLS::CreateInsertTrigger("MV_FREI"));
    EXPECT_TRUE(DBTOOLS::DropInsertTrigger(15));
    EXPECT_EQ(executed(), (QStringList{"Create or replace trigger trg_MV_BEREICH\n"
                                       "before insert on MV_BEREICH\n"
                                       "for each row\n"
                                       "declare\n"
                                       "icounter MV_BEREICH.BA_RECID%TYPE;\n"
                                       "begin\n"
                                       "if inserting then\n"
                                       "select seq_MV_BEREICH.nextval into icounter from dual;\n"
                                       ":new.BA_RECID := icounter;\n"
                                       "end if;\n"
                                       "END;",
                                       "Create or replace trigger trg_MV_FREI\n"
                                       "before insert on MV_FREI\n"
                                       "for each row\n"
                                       "declare\n"
                                       "icounter MV_FREI.RECID%TYPE;\n"
                                       "begin\n"
                                       "if inserting then\n"
                                       "select seq_MV_FREI.nextval into icounter from dual;\n"
                                       ":new.RECID := icounter;\n"
                                       "end if;\n"
                                       "END;",
                                       "drop trigger trg_MV_BEREICH"}));
}

TEST_F(TablesOnServerTest, NextSequenceValueOnOracleOnly)
{
    open(Oracle);
    fake->setResult("select seq_MV_BEREICH.nextval from dual", {{"n"}, {{Variant(77)}}});
    EXPECT_EQ(DBTOOLS::GetNextSequenceValue(15), 77);
    ASSERT_EQ(fake->callsOf("openRecordset").size(), 1);
    // Pass-through hands the text to the server unparsed, which the Oracle-specific nextval query
    // needs.
    EXPECT_EQ(fake->callsOf("openRecordset").first().options, db::dbSQLPassThrough);
    fake->failNext("openRecordset", {{3146, "no sequence", "ODBC"}});
    // A failed read gives 0, so callers must treat 0 as "no value" and not as a key.
    EXPECT_EQ(DBTOOLS::GetNextSequenceValue(15, true), 0);

    // Elsewhere the sequence and trigger functions are no-ops: the value is 0 and the others
    // report success. The check covers all recorded calls, so not even a catalogue question may be
    // sent.
    for (qint32 server : {Mssql, Anywhere}) {
        open(server);
        EXPECT_EQ(DBTOOLS::GetNextSequenceValue(15), 0);
        EXPECT_TRUE(DBTOOLS::CreateSequence(15));
        EXPECT_TRUE(DBTOOLS::CreateInsertTrigger(15));
        EXPECT_TRUE(DBTOOLS::DropInsertTrigger(15));
        EXPECT_TRUE(fake->calls().isEmpty()) << dialectNames[server];
    }
}

TEST_F(TablesOnServerTest, ExecWithSequenceMakesTheOracleSequenceBeforeTheStatement)
{
    // Builds a fresh INSERT for each run. It asks PassThroughMode() at that moment, so it is
    // called after open() has chosen the server.
    const auto insert = [] {
        SQLDefinition q;
        q.SQLRecordMode(DBTOOLS::PassThroughMode());
        q.SQLInsert(Variant(15));
        q.SQLSet(QStringLiteral("BEZEICH"), Variant(QStringLiteral("Neu")));
        return q;
    };
    open(Oracle);
    // CreateSequence refuses a table the catalogue does not find, so the answer must be prepared
    // before the statement can run.
    tableExists(15);
    SQLDefinition q = insert();
    EXPECT_TRUE(DBTOOLS::ExecWithSequence(15, 500, q));
    ASSERT_EQ(executed().size(), 2);
    EXPECT_EQ(executed().first(), " CREATE SEQUENCE seq_MV_BEREICH START WITH 500");
    EXPECT_EQ(executed().last(), " INSERT INTO MV_BEREICH (BA_BEZEICH) VALUES ('Neu')");

    // Without its sequence the statement does not run.
    open(Oracle);
    // Reopening discarded the answer for table 15, so creating the sequence fails and the INSERT
    // is held back.
    q = insert();
    EXPECT_FALSE(DBTOOLS::ExecWithSequence(15, 500, q, true));
    EXPECT_TRUE(executed().isEmpty());

    // Without sequences the INSERT is the only statement. Comparing just its trimmed beginning
    // leaves room for differences between the servers' dialects.
    for (qint32 server : {Jet, Mssql, Anywhere}) {
        open(server);
        q = insert();
        EXPECT_TRUE(DBTOOLS::ExecWithSequence(15, 500, q)) << dialectNames[server];
        ASSERT_EQ(executed().size(), 1) << dialectNames[server];
        EXPECT_TRUE(executed().first().trimmed().startsWith("INSERT INTO MV_BEREICH")) << dialectNames[server];
    }
    EXPECT_TRUE(boxes().isEmpty());

    // A server type the program does not know: nothing runs, message 4 unless silent.
    fake->clearCalls();
    DBTOOLS::SetServerType(7);
    q = insert();
    EXPECT_FALSE(DBTOOLS::ExecWithSequence(15, 500, q, true));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_FALSE(DBTOOLS::ExecWithSequence(15, 500, q));
    expectOneMessage(4, ui::Exclamation);
    EXPECT_TRUE(fake->calls().isEmpty());
}

TEST_F(TablesOnServerTest, ServerErrorCodes)
{
    // On the database file the code passed in is already the final one and comes back unchanged.
    open(Jet);
    EXPECT_EQ(DBTOOLS::GetServerErrorCode(3022), 3022);
    EXPECT_EQ(DBTOOLS::GetServerErrorCode(0), 0);
    for (qint32 server : {Mssql, Anywhere}) {
        open(server);
        EXPECT_EQ(DBTOOLS::GetServerErrorCode(0), 0) << "no question for no error";
        EXPECT_TRUE(fake->calls().isEmpty());
        fake->setResult("SELECT @@ERROR AS ERROR", {{"ERROR"}, {{Variant(2627)}}});
        // On these servers the passed code only says that something failed; the result is the
        // number the server itself reports, so 3146 becomes 2627.
        EXPECT_EQ(DBTOOLS::GetServerErrorCode(3146), 2627) << dialectNames[server];
        ASSERT_EQ(fake->callsOf("openRecordset").size(), 1);
        // The type is tested as a bit, because other flags may be combined with the snapshot type.
        EXPECT_TRUE(fake->callsOf("openRecordset").first().type & db::dbOpenSnapshot);
        // When the question itself fails the result is 0, not the code passed in, so 0 does not
        // prove that no error occurred.
        fake->failNext("openRecordset", {{3146, "gone", "ODBC"}});
        EXPECT_EQ(DBTOOLS::GetServerErrorCode(3146), 0) << dialectNames[server];
    }
}

TEST_F(TablesOnServerTest, AnywhereMakesTheUniqueIndexesItsDeclarationLeavesOut)
{
    open(Anywhere);
    // One column: its UNIQUE marker gets no index; a group of 0 fields ends the walk.
    EXPECT_TRUE(DBTOOLS::CreateTable("MV_EINS", {"CODE"}, {10}, {"UNIQUE"}, {10},
                                     {"I_LEER", "UNIQUE", "0", "CODE", "I_NIE", "UNIQUE", "1", "CODE"}, 0));
    const QStringList one = executed();
    ASSERT_EQ(one.size(), 1);
    EXPECT_TRUE(one.first().trimmed().startsWith("CREATE TABLE")) << one.first().toStdString();

    // The catalogue finds the table once it has been declared.
    tableExists("MV_ZWEI");
    // Lets the first catalogue question about MV_ZWEI fail, so CreateTable takes the table as
    // absent and declares it. Later questions get the prepared answer, which the indexes need.
    fake->failNext("openRecordset", {{3146, "not yet", "ODBC"}}, "MV_ZWEI");
    // With several columns the UNIQUE marker on CODE does lead to an index of its own, followed by
    // the I_BT group over two fields. The kind "unique " shows that case and trailing blanks are
    // ignored.
    EXPECT_TRUE(DBTOOLS::CreateTable("MV_ZWEI", {"CODE", "BEZEICH", "TYP"}, {10, 10, 4}, {"UNIQUE", "", ""},
                                     {10, 80, 0}, {"I_BT", "unique ", "2", "BEZEICH", "TYP"}, 0));
    QStringList indexes;
    for (const QString &text : executed())
        if (text.contains("INDEX", Qt::CaseInsensitive))
            indexes << text;
    ASSERT_EQ(indexes.size(), 2) << executed().join("\n").toStdString();
    EXPECT_TRUE(indexes[0].contains("UNIQUE") && indexes[0].contains("(CODE"));
    EXPECT_TRUE(indexes[1].contains("UNIQUE") && indexes[1].contains("BEZEICH") && indexes[1].contains("TYP"));
}

TEST_F(TablesOnServerTest, OracleCreatesTheSequenceAndLogsTheTableWhateverFollows)
{
    open(Oracle);
    QDir(tmp.path()).mkpath("log");
    shell.setFolder(3, path("log/"));
    tableExists(15);
    // The empty filter matches any query, so the first existence check fails and the table is
    // declared; the following check, made for the sequence, finds it.
    fake->failNext("openRecordset", {{3146, "not yet", "ODBC"}}, "", 1);
    EXPECT_TRUE(DBTOOLS::CreateTable(15, {"RECID", "CODE"}, {4, 10}, {"", ""}, {0, 10}, {}, 1));
    const QStringList texts = executed();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1], " CREATE SEQUENCE seq_MV_BEREICH START WITH 1");

    // The sequence cannot be made when the catalogue does not find the table;
    // the table is logged as created all the same.
    open(Oracle);
    shell.setFolder(3, path("log/"));
    // No answer is prepared for table 10, so it is declared but its sequence is refused. The
    // result is false although the declaration went through.
    EXPECT_FALSE(DBTOOLS::CreateTable(10, {"RECID"}, {4}, {""}, {0}, {}, 1, false, {}, {}, true));
    EXPECT_EQ(executed().size(), 1);
    const QString logged = protocolIn(path("log"));
    // Both CreateTable calls write into the same log folder, so the count includes the entry for
    // MV_BEREICH from the first half.
    EXPECT_EQ(logged.count("table successful created"), 2);
    EXPECT_TRUE(logged.contains("MV_GRUPPEN"));
}

TEST_F(TablesOnServerTest, AnExistingTableIsNotCreatedAgain)
{
    open(Oracle);
    tableExists(15);
    // The catalogue already finds the table, so the call succeeds without a declaration or a new
    // sequence.
    EXPECT_TRUE(DBTOOLS::CreateTable(15, {"RECID"}, {4}, {""}, {0}, {}, 1));
    EXPECT_TRUE(executed().isEmpty());
}

// Table creation on the database file, with the protocol in a folder of its own.
class TablesOnFileTest : public SqliteFileFixture {
protected:
    void SetUp() override
    {
        // The base fixture must be set up first, because the log folder is created inside its
        // temporary folder.
        SqliteFileFixture::SetUp();
        addMessage(2387);
        QDir(tmp.path()).mkpath("log");
        shell.setFolder(3, path("log/"));
    }

    QString protocol() const { return protocolIn(path("log")); }

    // The lists run in parallel, one entry per column, and an empty Variant means that no default
    // is given. ANZAHL gets a numeric zero, PREIS none, and the text column a "0" that must not
    // become its default.
    bool createArea(bool silent = false)
    {
        return DBTOOLS::CreateTable(15, {"RECID", "CODE", "ANZAHL", "PREIS", "TEXT"}, {4, 10, 4, 7, 10},
                                    {"PRIMARY KEY", "UNIQUE", "", "", ""}, {0, 10, 0, 0, 40}, {}, 1, false, {},
                                    {Variant(), Variant(), Variant(0), Variant(), Variant("0")}, silent);
    }
};

TEST_F(TablesOnFileTest, CreatesTheTableWithZeroDefaultsAndLogsIt)
{
    ASSERT_TRUE(createArea());
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(DBTOOLS::TableExists(15, true));
    // Keyed by upper-case name, so the lookups do not depend on the case in which the file stores
    // its columns.
    QMap<QString, Variant> defaults;
    for (const db::ColumnDef &c : DBTOOLS::CurrentDB()->columnDefs("MV_BEREICH"))
        defaults.insert(c.name.toUpper(), c.defaultValue);
    EXPECT_EQ(defaults.value("BA_ANZAHL").toString(), "0");
    EXPECT_TRUE(defaults.value("BA_PREIS").isNull()) << "no default given";
    EXPECT_TRUE(defaults.value("BA_TEXT").isNull()) << "a text gets no zero default";
    EXPECT_EQ(protocol().count("table successful created"), 1);

    // A second call finds the table and logs nothing.
    EXPECT_TRUE(createArea());
    EXPECT_EQ(protocol().count("table successful created"), 1);
}

TEST_F(TablesOnFileTest, NamesGivenWithTheirPrefixGetTheZeroDefaultToo)
{
    // The prefix is recognised without regard to case, so ba_menge is taken as already prefixed. A
    // doubled prefix would give BA_BA_ANZAHL and the lookup below would miss.
    ASSERT_TRUE(DBTOOLS::CreateTable(15, {"BA_RECID", "BA_ANZAHL", "ba_menge"}, {4, 4, 4}, {"PRIMARY KEY", "", ""},
                                     {0, 0, 0}, {}, 1, false, {}, {Variant(), Variant(0), Variant(0)}));
    QMap<QString, Variant> defaults;
    for (const db::ColumnDef &c : DBTOOLS::CurrentDB()->columnDefs("MV_BEREICH"))
        defaults.insert(c.name.toUpper(), c.defaultValue);
    EXPECT_TRUE(defaults.contains("BA_ANZAHL")) << "the prefix is not doubled";
    EXPECT_EQ(defaults.value("BA_ANZAHL").toString(), "0");
    EXPECT_EQ(defaults.value("BA_MENGE").toString(), "0");
}

TEST_F(TablesOnFileTest, AFailedDeclarationIsReportedUnlessSilent)
{
    // Two columns of the same name cannot be declared.
    EXPECT_FALSE(DBTOOLS::CreateTable("MV_KAPUTT", {"A", "A"}, {4, 4}, {"", ""}, {0, 0}, {}, 0, false, {}, {}, true));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(protocol().isEmpty());

    EXPECT_FALSE(DBTOOLS::CreateTable("MV_KAPUTT", {"A", "A"}, {4, 4}, {"", ""}, {0, 0}, {}, 0));
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_TRUE(boxes().last().text.startsWith("MSG2387 "));
    EXPECT_EQ(protocol().count("ERROR: Table not created"), 1);
}

TEST_F(TablesOnFileTest, RenamesAndJetDefaults)
{
    ASSERT_TRUE(DBTOOLS::CreateTable("MV_ALT", {"CODE"}, {10}, {""}, {10}, {}, 0));
    EXPECT_TRUE(DBTOOLS::RenameTable("MV_ALT", "MV_NEU"));
    EXPECT_TRUE(DBTOOLS::TableExists("MV_NEU", true));
    EXPECT_FALSE(DBTOOLS::TableExists("MV_ALT", true));
    EXPECT_TRUE(DBTOOLS::GrantSelect("reader", 0)) << "no grants on the file";

    // Created without defaults, so whatever is found below can come only from SetJetDefaultValues.
    ASSERT_TRUE(DBTOOLS::CreateTable(15, {"RECID", "ANZAHL", "DATUM", "TEXT"}, {4, 4, 8, 10}, {"", "", "", ""},
                                     {0, 0, 0, 40}, {}, 1));
    // Each value is converted by its column's type. The number keeps its leading whole part,
    // "12,5x" giving 12, and the text becomes a quoted literal with its inner quote doubled.
    EXPECT_TRUE(DBTOOLS::SetJetDefaultValues(15, {"RECID", "ANZAHL", "DATUM", "TEXT"}, {4, 4, 8, 10}, 1,
                                             {Variant(5), Variant("12,5x"), Variant("31.05.2024 13:45:00"),
                                              Variant("O'Neil")}));
    QMap<QString, Variant> defaults;
    for (const db::ColumnDef &c : DBTOOLS::CurrentDB()->columnDefs("MV_BEREICH"))
        defaults.insert(c.name.toUpper(), c.defaultValue);
    EXPECT_TRUE(defaults.value("BA_RECID").isNull()) << "the counter keeps none";
    EXPECT_EQ(defaults.value("BA_ANZAHL").toString(), "12");
    // The date is stored as a number of days whose fraction is the time, 13:45 being about
    // 0.572917. The tolerance of 1e-6 of a day is below a tenth of a second and absorbs rounding
    // in the text form.
    EXPECT_NEAR(defaults.value("BA_DATUM").toString().toDouble(),
                vb::fromDateTime(QDateTime(QDate(2024, 5, 31), QTime(13, 45))), 1e-6);
    EXPECT_EQ(defaults.value("BA_TEXT").toString(), "'O''Neil'");
}

}  // namespace
