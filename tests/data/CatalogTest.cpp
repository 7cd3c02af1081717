// Catalogue queries: the statements each dialect sends and the reading of
// their answers from canned rows, and the file database's table definitions.

#include <gtest/gtest.h>

#include "data/DBTOOLSCatalog.h"
#include "platform/vb/Strings.h"
#include "tests/data/DataFixture.h"

namespace {

using db::FakeCall;
using db::FakeResult;
using vb::Variant;

// Checks the catalogue functions of DBTOOLS in two ways: against a recording fake engine that
// answers canned rows for exact statement texts, and further down against a real file database.
// open() installs the fake and chooses the dialect through the ini file, answer() ties rows to one
// statement, and opened() returns what DBTOOLS sent. A wrong text therefore shows up as a missing
// answer as well as in the compared list. Since open() starts with a new fake, answers must be set
// after it, and earlier calls are gone. ServerColumnTest builds on this fixture, while
// JetCatalogTest uses no fake.
class CatalogTest : public DataFixture {
protected:
    // Opens the profile's database of the server type on a recording engine;
    // the tables belong to "HYG" in the database "PLAN".
    void open(qint32 serverType)
    {
        fake = &useFakeEngine();
        // The ini file has its own codes, looked up here by ServerType: Oracle, place 3, is
        // written as 5. A type outside 0 to 3 would read past the array.
        const int codes[] = {0, 2, 4, 5};
        writeIni("[SQL Server]\nServertype=" + QByteArray::number(codes[serverType]) +
                 "\nDSNName=dsn\nUsername=hyg\nDataBaseName=PLAN\n");
        // Plain text, no database: the fake engine stands in for one that would have to read the
        // file.
        writeFile("db/Meravo.mdb", "stand-in");
        ASSERT_TRUE(DBTOOLS::OpenDB("user", "pw", 0, true));
        // Whatever the opening itself asked is dropped, so that opened() begins with the test's
        // first question.
        fake->clearCalls();
    }

    // The texts of every recordset the runtime opened, in order.
    QStringList opened() const
    {
        // Looks at recordsets only; a statement run in another way does not show up here.
        QStringList out;
        for (const FakeCall &c : fake->callsOf("openRecordset"))
            out << c.text;
        return out;
    }

    // Makes a catalogue statement answer one row (the table exists).
    void answer(const QString &sql, const QStringList &columns, const QList<QList<Variant>> &rows)
    {
        // The match is on the whole text. A statement that differs by a single blank finds no
        // rows, just like a question for a missing table.
        fake->setResult(sql, FakeResult{columns, rows});
    }
    // That a row comes back is what counts; its value "X" matches none of the table names asked
    // for.
    void tableFound(const QString &sql) { answer(sql, {"table_name"}, {{Variant("X")}}); }

    db::FakeEngine *fake = nullptr;
};

// ---- Type masks ----

TEST_F(CatalogTest, TypeMasksAndReportedTypes)
{
    struct Case {
        qint32 server;
        Variant name;
        qint32 mask;
        qint16 reported;
    };
    // Sets one bit per type number: bits({2, 3}) is 4 + 8 = 12.
    const auto bits = [](std::initializer_list<int> types) {
        qint32 m = 0;
        for (int t : types)
            m |= 1 << t;
        return m;
    };
    // One server type can stand for several engine types: "float" sets bits 5, 6, 20 and 21 and is
    // reported as 21, and in each row here the reported type is the highest bit. Letter case and
    // additions such as IDENTITY or null do not matter. A name that is not known gives mask 0 and
    // type 0. On Jet the name is already the type number, so 10 simply becomes bit 10.
    const Case cases[] = {
        {ServerType::Jet, Variant(10), 1 << 10, 10},
        {ServerType::Jet, Variant(21), 1 << 21, 21},
        {ServerType::MSSQL, Variant("INT IDENTITY"), bits({4}), 4},
        {ServerType::MSSQL, Variant("float"), bits({5, 6, 20, 21}), 21},
        {ServerType::MSSQL, Variant("nvarchar"), bits({10}), 10},
        {ServerType::MSSQL, Variant("smallint null"), bits({3}), 3},
        {ServerType::MSSQL, Variant("smallmoney"), bits({5}), 5},
        {ServerType::MSSQL, Variant("uniqueidentifier"), 0, 0},
        {ServerType::Anywhere, Variant("double"), bits({5, 6, 7, 21}), 21},
        {ServerType::Anywhere, Variant("long varchar"), bits({12}), 12},
        {ServerType::Anywhere, Variant("TIMESTAMP"), bits({8}), 8},
        {ServerType::Anywhere, Variant("TINYINT"), bits({2}), 2},
        {ServerType::Oracle, Variant("number"), bits({2, 3, 4, 5, 6, 7, 21}), 21},
        {ServerType::Oracle, Variant("LONG RAW"), bits({11}), 11},
        {ServerType::Oracle, Variant("UNDEFINED"), 0, 0},
        {ServerType::Oracle, Variant("XMLTYPE"), 0, 0},
    };
    for (const Case &c : cases) {
        // The type names are read according to the profile, so setting its server type is enough
        // and open() is not needed.
        ServerDefinition p;
        p.SQLServerType = c.server;
        DBTOOLS::SetServerDefinition(p);
        const qint32 mask = DBTOOLS::GetTypeMask(c.name);
        EXPECT_EQ(mask, c.mask) << c.server << " " << c.name.toString().toStdString();
        EXPECT_EQ(DBTOOLS::TypeFromMask(mask), c.reported) << c.name.toString().toStdString();
    }
}

// ---- TableExists ----

TEST_F(CatalogTest, TableExistsAsksEachCatalogue)
{
    struct Case {
        qint32 server;
        Variant table;
        const char *statement;
        int type;
        int options;
    };
    // The dialects differ in how the name is sent: Jet and Anywhere get 'Plan' as given, Oracle
    // and SQL Server get PLAN. Jet is asked with options 0, the servers with 64, and SQL Server is
    // the one asked through a dynaset.
    const Case cases[] = {
        {ServerType::Jet, Variant("Plan"),
         "SELECT MSysObjects.Name AS table_name From MSysObjects WHERE MSysObjects.Type = 1 And MSysObjects.Flags = 0 "
         "and MSysObjects.Name = 'Plan'",
         db::dbOpenSnapshot, 0},
        {ServerType::Anywhere, Variant("Plan"),
         "select tname as table_name From sys.SYSCATALOG where creator='hyg' and tname = 'Plan'", db::dbOpenSnapshot,
         64},
        {ServerType::Oracle, Variant("Plan"),
         "select table_name from all_catalog where owner='hyg' and table_type= 'TABLE' and UPPER(table_name) = 'PLAN'",
         db::dbOpenSnapshot, 64},
        {ServerType::MSSQL, Variant("Plan"), "EXEC sp_tables PLAN, hyg, PLAN", db::dbOpenDynaset, 64},
        // Lower-case "tempdb." is no temporary table.
        {ServerType::MSSQL, Variant("tempdb.x"), "EXEC sp_tables TEMPDB.X, hyg, PLAN", db::dbOpenDynaset, 64},
    };
    for (const Case &c : cases) {
        open(c.server);
        // The first question comes before any answer is set and must be false. The same statement
        // then finds a row, so the change to true comes from the answer alone.
        EXPECT_FALSE(DBTOOLS::TableExists(c.table)) << c.statement;
        tableFound(c.statement);
        EXPECT_TRUE(DBTOOLS::TableExists(c.table)) << c.statement;
        const QList<FakeCall> calls = fake->callsOf("openRecordset");
        // Two questions give two statements: the first result is not remembered, and a miss is not
        // followed by another kind of query.
        ASSERT_EQ(calls.size(), 2);
        EXPECT_EQ(calls[0].text, c.statement);
        EXPECT_EQ(calls[0].type, c.type) << c.statement;
        EXPECT_EQ(calls[0].options, c.options) << c.statement;
        EXPECT_TRUE(boxes().isEmpty());
    }
}

TEST_F(CatalogTest, TemporaryTablesAreTestedByOpeningThem)
{
    open(ServerType::MSSQL);
    // The upper-case prefix marks a temporary table, which is tested without the catalogue. No
    // answer is set, yet the result is true, because opening succeeds.
    EXPECT_TRUE(DBTOOLS::TableExists(Variant("TEMPDB.##Liste")));
    open(ServerType::Anywhere);
    // The third argument declares the table temporary where the name does not show it.
    EXPECT_TRUE(DBTOOLS::TableExists(Variant("Liste"), false, true));
    // Fails just the next recordset, which turns the same question from true to false.
    fake->failNext("openRecordset", {{3146, "no table", "ODBC"}});
    EXPECT_FALSE(DBTOOLS::TableExists(Variant("Liste"), false, true));
    // The second open() brought a new fake, so the SQL Server statement is not in this list. Both
    // entries read the table itself, not a catalogue.
    EXPECT_EQ(opened(), (QStringList{"SELECT * FROM Liste", "SELECT * FROM Liste"}));
    EXPECT_TRUE(boxes().isEmpty()) << "the test is silent";
}

TEST_F(CatalogTest, TableNumbersNamesAndQuoting)
{
    open(ServerType::Anywhere);
    // Table 15 of the registry; an unregistered number asks for the empty name.
    DBTOOLS::TableExists(Variant(qint16(15)));
    // An unregistered number is no error: the question is still sent, which is why three
    // statements are counted below.
    EXPECT_FALSE(DBTOOLS::TableExists(Variant(qint16(399))));
    DBTOOLS::TableExists(Variant("O'Brien"));
    const QStringList texts = opened();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[0].endsWith("tname = '" + DBTOOLS::GetTabName(15) + "'")) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].endsWith("tname = ''"));
    // The quote is doubled inside the literal; left single it would end the name after the O.
    EXPECT_TRUE(texts[2].endsWith("tname = 'O''Brien'")) << texts[2].toStdString();

    // Bare procedure arguments stay bare only while they are plain names.
    open(ServerType::MSSQL);
    // Comma, blanks and semicolon make this no plain name. Sent bare it would split into more
    // arguments and a second statement; quoted, it stays one upper-cased name.
    DBTOOLS::TableExists(Variant("a, b; drop table x"));
    EXPECT_EQ(opened(), QStringList{"EXEC sp_tables 'A, B; DROP TABLE X', hyg, PLAN"});
}

// ---- CheckColumn on the servers ----

class ServerColumnTest : public CatalogTest {
protected:
    // Opens the server and lets the table "PLAN_T" exist.
    void openWithTable(qint32 server)
    {
        open(server);
        // Indexed by server type, so the order SQL Server, Anywhere, Oracle from place 1 on must
        // be kept.
        const char *exists[] = {
            "",
            "EXEC sp_tables PLAN_T, hyg, PLAN",
            "select tname as table_name From sys.SYSCATALOG where creator='hyg' and tname = 'PLAN_T'",
            "select table_name from all_catalog where owner='hyg' and table_type= 'TABLE' and UPPER(table_name) = "
            "'PLAN_T'",
        };
        tableFound(exists[server]);
    }
    // One catalogue row for the column: type name, length, default, nullable.
    void columnRow(const QString &sql, const QList<Variant> &row)
    {
        // The place is the server type that open() has set, so columnRow() has to be called after
        // it. A row needs five values in the order above, whatever the dialect calls its columns.
        const QStringList columns[] = {
            {},
            {"COLUMN_NAME", "TYPE_NAME", "LENGTH", "COLUMN_DEF", "NULLABLE"},
            {"cname", "coltype", "length", "default_value", "nulls"},
            {"COLUMN_NAME", "DATA_TYPE", "DATA_LENGTH", "DATA_DEFAULT", "NULLABLE"},
        };
        answer(sql, columns[DBTOOLS::GetServerType()], {row});
    }
    // Takes the column as it stands, so a test must pass it the way DBTOOLS will write it.
    static QString mssqlColumn(const QString &column)
    {
        return "EXEC sp_columns @table_name ='PLAN_T', @table_owner ='hyg', @column_name ='" + column + "'";
    }
    // The comparison is in upper case on both sides, so the column has to be passed in capitals
    // even when the test asks for "Anzahl".
    static QString oracleColumn(const QString &column)
    {
        return "select * from ALL_TAB_COLUMNS where upper(OWNER)='HYG' and upper(TABLE_NAME)='PLAN_T' and "
               "upper(COLUMN_NAME)='" + column + "'";
    }
    // No upper() here: the names go into the statement in the case they were given.
    static QString anywhereColumn(const QString &column)
    {
        return "select * from sys.syscolumns where creator='hyg' and tname='PLAN_T' and cname='" + column + "'";
    }
};

TEST_F(ServerColumnTest, MissingTableOrColumnGivesFalseAndAClearedRecord)
{
    // No table answer is set after this open(), so the check has to end at the table.
    open(ServerType::Oracle);
    EXPECT_FALSE(DBTOOLS::CheckColumn(Variant("PLAN_T"), "CODE"));
    EXPECT_FALSE(DBTOOLS::LastColumnInfo().exists);
    EXPECT_TRUE(DBTOOLS::LastColumnInfo().table.isEmpty()) << "cleared for a missing table";
    EXPECT_EQ(opened().size(), 1) << "no column query without the table";

    openWithTable(ServerType::Oracle);
    EXPECT_FALSE(DBTOOLS::CheckColumn(Variant("PLAN_T"), "CODE"));
    // With the table present and just the column missing, the record keeps the column asked for
    // and sets all matches to false. A missing table, by contrast, leaves the record cleared.
    const DBTOOLS::ColumnInfo &info = DBTOOLS::LastColumnInfo();
    EXPECT_FALSE(info.exists);
    EXPECT_EQ(info.column, "CODE");
    EXPECT_FALSE(info.typeMatches || info.sizeMatches || info.defaultMatches || info.requiredMatches);
    // The column query is the last statement, after the one for the table.
    EXPECT_EQ(opened().last(), oracleColumn("CODE"));
}

TEST_F(ServerColumnTest, OracleNumberMatchesAnIntegerButReportsAsFloat)
{
    openWithTable(ServerType::Oracle);
    // Oracle has one number type, whose mask holds types 2 to 7 and 21. Asked without a type it is
    // reported as 21. Asked for 4, which is in the mask, it matches and is reported as 4. Asked
    // for 10, which is not, it fails and is reported as 21 again.
    columnRow(oracleColumn("ANZAHL"), {Variant("ANZAHL"), Variant("NUMBER"), Variant(22), Variant::null(), Variant("Y")});
    EXPECT_TRUE(DBTOOLS::CheckColumn(Variant("PLAN_T"), "Anzahl"));
    EXPECT_EQ(DBTOOLS::LastColumnInfo().type, 21);
    EXPECT_TRUE(DBTOOLS::CheckColumn(Variant("PLAN_T"), "Anzahl", 4));
    EXPECT_EQ(DBTOOLS::LastColumnInfo().type, 4);
    EXPECT_FALSE(DBTOOLS::CheckColumn(Variant("PLAN_T"), "Anzahl", 10));
    EXPECT_FALSE(DBTOOLS::LastColumnInfo().typeMatches);
    EXPECT_EQ(DBTOOLS::LastColumnInfo().type, 21);
    // No size was asked for, so the length 22 of the catalogue row cannot cause a mismatch.
    EXPECT_TRUE(DBTOOLS::LastColumnInfo().sizeMatches);
}

// Defaults: an asked one is compared by type before the catalogue text is
// cleaned; an unasked or mismatching one comes back cleaned.
TEST_F(ServerColumnTest, SqlServerDefaults)
{
    openWithTable(ServerType::MSSQL);
    struct Case {
        const char *typeName;
        Variant catalogue;
        // An empty optional means that no default is asked for, which differs from asking for a
        // null default.
        std::optional<Variant> asked;
        bool matches;
        Variant handedBack;  // when not asked or not matching
    };
    // Without a question the text is cleaned: ((5)) on an int loses both pairs of brackets and
    // becomes the number 5, while ('abc') loses the brackets and keeps its quotes. A question for
    // abc still matches ('abc'), because the comparison looks through the quotes. NULL, quoted or
    // not, counts as no default. In the last row 44196 is the day number of 31.12.2020, counted
    // from 30.12.1899.
    const Case cases[] = {
        {"int", Variant("(0)"), std::nullopt, true, Variant(0.0)},
        {"int", Variant("((5))"), std::nullopt, true, Variant(5.0)},
        {"int", Variant("NULL"), std::nullopt, true, Variant::null()},
        {"varchar", Variant("'NULL'"), std::nullopt, true, Variant::null()},
        {"varchar", Variant("('abc')"), std::nullopt, true, Variant("'abc'")},
        {"int", Variant("(0)"), Variant(0), true, {}},
        {"int", Variant("((7))"), Variant(7), true, {}},
        {"int", Variant("(0)"), Variant(1), false, Variant(0.0)},
        {"int", Variant("NULL"), Variant(99), false, Variant::null()},
        {"varchar", Variant("('abc')"), Variant("abc"), true, {}},
        {"varchar", Variant("('abc')"), Variant("abd"), false, Variant("'abc'")},
        {"varchar", Variant("'NULL'"), Variant(99), false, Variant::null()},
        {"varchar", Variant::null(), Variant::null(), true, {}},
        {"varchar", Variant("NULL"), Variant::null(), true, {}},
        {"varchar", Variant::null(), Variant("(NULL)"), true, {}},
        {"varchar", Variant::null(), Variant("x"), false, Variant::null()},
        {"datetime", Variant("('31.12.2020')"), Variant::date(44196), true, {}},
    };
    for (const Case &c : cases) {
        // Replaces the previous round's answer, since the statement text is the same for every
        // case.
        columnRow(mssqlColumn("X"), {Variant("X"), Variant(c.typeName), Variant(10), c.catalogue, Variant(1)});
        // A copy, because CheckColumn writes through the pointer and the case itself must keep the
        // value asked for.
        Variant asked = c.asked.value_or(Variant());
        const std::string label = std::string(c.typeName) + " " + c.catalogue.toString().toStdString() + " / " +
                                  asked.toString().toStdString();
        // Type 0 and size 0 ask for neither, so the result depends on the default alone.
        EXPECT_EQ(DBTOOLS::CheckColumn(Variant("PLAN_T"), "X", 0, 0, c.asked ? &asked : nullptr), c.matches) << label;
        // A match leaves the asked value in place, as for 7 against ((7)); otherwise the cleaned
        // catalogue value is expected, as 0 when 1 was asked against (0).
        const Variant expected = c.matches && c.asked ? *c.asked : c.handedBack;
        EXPECT_EQ(DBTOOLS::LastColumnInfo().defaultValue, expected) << label;
        // The caller's variable must end up with the same value as the stored record.
        if (c.asked)
            EXPECT_EQ(asked, expected) << label;
    }
}

TEST_F(ServerColumnTest, SizeRequiredAndAutoIncrement)
{
    openWithTable(ServerType::Anywhere);
    // A table number adds the prefix to the column.
    const QString tab15 = DBTOOLS::GetTabName(15);
    // Read from the registry, so the test holds whatever name and prefix table 15 has.
    const QString prefix = DBTOOLS::GetTabPrefix(15);
    ASSERT_FALSE(prefix.isEmpty());
    // This table is not PLAN_T, so its existence needs an answer of its own before the column can
    // be asked.
    tableFound("select tname as table_name From sys.SYSCATALOG where creator='hyg' and tname = '" + tab15 + "'");
    columnRow("select * from sys.syscolumns where creator='hyg' and tname='" + tab15 + "' and cname='" + prefix +
                  "CODE'",
              {Variant(prefix + "CODE"), Variant("varchar"), Variant(20), Variant::null(), Variant("N")});
    // The column is a varchar of 20 that may not be null. Asked for type 10, size 30 and nullable,
    // the type matches and the other two do not, so the whole check fails.
    Variant required = Variant(false);
    EXPECT_FALSE(DBTOOLS::CheckColumn(Variant(qint16(15)), "CODE", 10, 30, nullptr, &required));
    DBTOOLS::ColumnInfo info = DBTOOLS::LastColumnInfo();
    EXPECT_TRUE(info.exists);
    EXPECT_EQ(info.prefix, prefix);
    EXPECT_EQ(info.column, "CODE");
    EXPECT_TRUE(info.typeMatches);
    EXPECT_FALSE(info.sizeMatches);
    EXPECT_EQ(info.size, 20);
    EXPECT_FALSE(info.requiredMatches);
    EXPECT_EQ(required, Variant(true)) << "the actual nullability comes back";
    required = Variant(true);
    // The column may also be given with its prefix, which is then not added a second time. With
    // size 20 and required true, everything matches.
    EXPECT_TRUE(DBTOOLS::CheckColumn(Variant(qint16(15)), prefix + "CODE", 10, 20, nullptr, &required));

    // Anywhere marks a counter by its default text, not by its type name as SQL Server does with
    // "int identity".
    columnRow(anywhereColumn("RECID"), {Variant("RECID"), Variant("integer"), Variant(4), Variant("autoincrement"),
                                        Variant("N")});
    EXPECT_TRUE(DBTOOLS::CheckColumn(Variant("PLAN_T"), "RECID", 4));
    EXPECT_TRUE(DBTOOLS::LastColumnInfo().autoIncrement);
    EXPECT_TRUE(DBTOOLS::LastColumnInfo().required);
}

TEST_F(ServerColumnTest, ColumnListsAndLoadedColumns)
{
    openWithTable(ServerType::MSSQL);
    // The same procedure as for one column, but without @column_name, so it returns the whole
    // table.
    answer("EXEC sp_columns @table_name ='PLAN_T', @table_owner ='hyg'",
           {"COLUMN_NAME", "TYPE_NAME", "LENGTH", "COLUMN_DEF", "NULLABLE"},
           {{Variant("RECID"), Variant("int identity"), Variant(4), Variant::null(), Variant(0)},
            {Variant("CODE"), Variant("varchar"), Variant(10), Variant("('x')"), Variant(1)},
            {Variant("MENGE"), Variant("float"), Variant(8), Variant("((2))"), Variant(1)},
            {Variant("BILD"), Variant("geometry"), Variant(0), Variant::null(), Variant(1)}});
    // The names come in the order of the rows, joined by commas without blanks.
    EXPECT_EQ(DBTOOLS::GetColumnList(Variant("PLAN_T")), "RECID,CODE,MENGE,BILD");
    DBTOOLS::LoadTableColumns(Variant("PLAN_T"));
    // A reference to the list DBTOOLS keeps. The next LoadTableColumns fills that list anew, so
    // cols must be read before then.
    const QList<DBTOOLS::ColumnInfo> &cols = DBTOOLS::TableColumns();
    // Four columns and the unused element 0, so the columns count from 1.
    ASSERT_EQ(cols.size(), 5);
    EXPECT_FALSE(cols[0].exists) << "element 0 holds nothing";
    EXPECT_TRUE(cols[1].autoIncrement);
    // NULLABLE is 0 for this row, which makes the column required.
    EXPECT_TRUE(cols[1].required);
    EXPECT_EQ(cols[1].type, 4);
    EXPECT_EQ(cols[2].type, 10);
    EXPECT_EQ(cols[2].size, 10);
    // Defaults are cleaned as in a single check: ('x') becomes 'x' with its quotes, and ((2)) on a
    // float becomes the number 2.
    EXPECT_EQ(cols[2].defaultValue, Variant("'x'"));
    EXPECT_EQ(cols[3].type, 21);
    EXPECT_EQ(cols[3].defaultValue, Variant(2.0));
    EXPECT_TRUE(cols[4].exists) << "an unknown catalogue type still exists";
    EXPECT_EQ(cols[4].type, 0);
    for (int i = 1; i < cols.size(); ++i)
        EXPECT_EQ(cols[i].table, Variant("PLAN_T"));

    // The engine here keeps no definitions of a server table.
    qint16 size = -1;
    EXPECT_EQ(DBTOOLS::GetFieldType(Variant("PLAN_T"), "CODE", size), 0);
    // The size is set to 0 when the field is not found; the -1 from before the call must not
    // survive.
    EXPECT_EQ(size, 0);

    // A missing table: empty list, empty element 0 only.
    open(ServerType::MSSQL);
    // The new engine knows no answer for PLAN_T, so the table that was found a moment ago is now
    // missing.
    EXPECT_EQ(DBTOOLS::GetColumnList(Variant("PLAN_T")), "");
    DBTOOLS::LoadTableColumns(Variant("PLAN_T"));
    EXPECT_EQ(DBTOOLS::TableColumns().size(), 1);
}

TEST_F(ServerColumnTest, ColumnListQueriesOfTheOtherServers)
{
    openWithTable(ServerType::Oracle);
    DBTOOLS::GetColumnList(Variant("plan_t"));
    openWithTable(ServerType::Anywhere);
    DBTOOLS::GetColumnList(Variant("PLAN_T"));
    // The Oracle statement above ran in the previous engine; check the latest.
    EXPECT_EQ(opened().last(), "select * from sys.syscolumns where creator='hyg' and tname='PLAN_T'");
}

// ---- Selectable columns ----

TEST_F(CatalogTest, ColumnSelectableRunsOnlyPlainNames)
{
    open(ServerType::Oracle);
    // No answer is set, so the recordset has no rows. The column is selectable all the same: what
    // counts is that the statement opens.
    EXPECT_TRUE(DBTOOLS::ColumnSelectable(Variant("PLAN_T"), "CODE"));
    // The server would refuse an unknown column in this way. The next call has to turn the failure
    // into false without a box and without leaving the error behind.
    fake->failNext("openRecordset", {{3146, "invalid column", "ODBC"}});
    EXPECT_FALSE(DBTOOLS::ColumnSelectable(Variant("PLAN_T"), "NOPE"));
    EXPECT_EQ(db::engine().errors().number(), 0) << "the error is cleared";
    // The column goes bare into a SELECT, so text that is no plain name is turned down before
    // anything is sent. The list below therefore holds two statements for three questions.
    EXPECT_FALSE(DBTOOLS::ColumnSelectable(Variant("PLAN_T"), "CODE FROM X; DELETE"));
    EXPECT_EQ(opened(), (QStringList{"SELECT CODE FROM PLAN_T", "SELECT NOPE FROM PLAN_T"}));
    EXPECT_TRUE(boxes().isEmpty());
}

// ---- Index lists and primary keys on the servers ----

TEST_F(CatalogTest, SqlServerIndexList)
{
    open(ServerType::MSSQL);
    const QString sql = "exec sp_helpindex @objname = 'PLAN_T'";
    // Four kinds of row: a primary key, a statistics entry, a unique index with stray blanks and
    // small letters, and a plain index that mixes a given and a missing direction.
    answer(sql, {"index_name", "index_description", "index_keys"},
           {{Variant("PK_PLAN"), Variant("clustered, unique, primary key located on PRIMARY"), Variant("RECID")},
            {Variant("_WA_Sys_1"), Variant("nonclustered, statistics, auto create located on PRIMARY"),
             Variant("CODE")},
            {Variant("IX_CODE"), Variant("nonclustered, unique located on PRIMARY"), Variant("code,  bezeich(-)  desc")},
            {Variant("IX_DATE"), Variant("nonclustered located on PRIMARY"), Variant("DATUM DESC, TYP")}});
    // Each entry reads name~kind~columns; and the kind stays blank for a plain index. "code,
    // bezeich(-)  desc" becomes "CODE ASC,BEZEICH(-) DESC": upper case, single blanks, and ASC
    // where no direction is given. The primary key is left out unless the second argument asks for
    // it, and the statistics entry is left out of both lists.
    EXPECT_EQ(DBTOOLS::GetIndexList(Variant("PLAN_T")),
              "IX_CODE~UNIQUE~CODE ASC,BEZEICH(-) DESC;IX_DATE~~DATUM DESC,TYP ASC;");
    EXPECT_EQ(DBTOOLS::GetIndexList(Variant("PLAN_T"), true),
              "PK_PLAN~PRIMARY KEY~RECID ASC;IX_CODE~UNIQUE~CODE ASC,BEZEICH(-) DESC;IX_DATE~~DATUM DESC,TYP ASC;");
    // The procedure runs on the current database, not the direct connection.
    for (const FakeCall &c : fake->callsOf("openRecordset")) {
        EXPECT_EQ(c.object, "database");
        EXPECT_EQ(c.type, db::dbOpenSnapshot);
    }
    // This flag of the shared state has to be off again once the lists are read, or it would
    // affect later queries.
    EXPECT_FALSE(DBTOOLS::detail::state().identityQuery);

    // The primary key's name comes from the list (the table must exist).
    tableFound("EXEC sp_tables PLAN_T, hyg, PLAN");
    // Here the key is picked out of the index list set up above, so no statement of its own needs
    // an answer.
    EXPECT_EQ(DBTOOLS::GetPrimaryKeyName(Variant("PLAN_T")), "PK_PLAN");
    // A table without indexes answers nothing.
    EXPECT_EQ(DBTOOLS::GetIndexList(Variant("OTHER")), "");
}

TEST_F(CatalogTest, AnywhereAndOracleIndexLists)
{
    open(ServerType::Anywhere);
    // The first call finds nothing and serves to catch the statement. Its text is checked, then
    // used as the key for the answer.
    EXPECT_EQ(DBTOOLS::GetIndexList(Variant("PLAN_T")), "");
    const QString anywhere = opened().first();
    EXPECT_EQ(anywhere, "SELECT  ALL * FROM SYS.SYSINDEXES WHERE tname = 'PLAN_T' AND creator = 'hyg'");
    answer(anywhere, {"iname", "indextype", "colnames"},
           {{Variant("IX_A"), Variant("Unique"), Variant("CODE ASC,TYP DESC")},
            {Variant("IX_B"), Variant("Non-unique"), Variant("BEZEICH ASC")}});
    // Anywhere delivers the columns ready with their directions, so they are taken as they are;
    // "Non-unique" leaves the kind blank.
    EXPECT_EQ(DBTOOLS::GetIndexList(Variant("PLAN_T")), "IX_A~UNIQUE~CODE ASC,TYP DESC;IX_B~~BEZEICH ASC;");
    tableFound("select tname as table_name From sys.SYSCATALOG where creator='hyg' and tname = 'PLAN_T'");
    EXPECT_EQ(DBTOOLS::GetPrimaryKeyName(Variant("PLAN_T")), "") << "never asked on this server";

    open(ServerType::Oracle);
    // Oracle needs two statements, one for the indexes and one for their columns. As with
    // Anywhere, each is caught by a call that finds no rows.
    EXPECT_EQ(DBTOOLS::GetIndexList(Variant("PLAN_T")), "");
    const QString indexes = opened().first();
    EXPECT_EQ(indexes, "SELECT  ALL * FROM ALL_INDEXES WHERE ALL_INDEXES.TABLE_OWNER = 'HYG' AND "
                       "ALL_INDEXES.TABLE_NAME = 'PLAN_T' ORDER BY ALL_INDEXES.INDEX_NAME");
    answer(indexes, {"INDEX_NAME", "UNIQUENESS"},
           {{Variant("IX_A"), Variant("UNIQUE")}, {Variant("IX_B"), Variant("NONUNIQUE")}});
    // Both indexes are known by now, but an index without columns does not enter the list.
    EXPECT_EQ(DBTOOLS::GetIndexList(Variant("PLAN_T")), "") << "no column rows";
    const QString columns = opened().last();
    EXPECT_EQ(columns, "SELECT  ALL ALL_IND_COLUMNS.INDEX_NAME, ALL_IND_COLUMNS.COLUMN_NAME, ALL_IND_COLUMNS.DESCEND "
                       "FROM ALL_IND_COLUMNS WHERE ALL_IND_COLUMNS.TABLE_OWNER = 'HYG' AND "
                       "ALL_IND_COLUMNS.TABLE_NAME = 'PLAN_T' ORDER BY ALL_IND_COLUMNS.INDEX_NAME, "
                       "ALL_IND_COLUMNS.COLUMN_POSITION");
    // The rows of one index follow each other in column order, as the ORDER BY asks. CODE and TYP
    // are therefore gathered under IX_A before IX_B begins.
    answer(columns, {"INDEX_NAME", "COLUMN_NAME", "DESCEND"},
           {{Variant("IX_A"), Variant("CODE"), Variant("ASC")},
            {Variant("IX_A"), Variant("TYP"), Variant("DESC")},
            {Variant("IX_B"), Variant("BEZEICH"), Variant("ASC")}});
    EXPECT_EQ(DBTOOLS::GetIndexList(Variant("PLAN_T")), "IX_A~UNIQUE~CODE ASC,TYP DESC;IX_B~~BEZEICH ASC;");
}

TEST_F(CatalogTest, PrimaryKeysOnTheServers)
{
    const QString tab = DBTOOLS::GetTabName(15);
    struct Case {
        qint32 server;
        QString statement;
    };
    // HasPrimaryKey takes a table number, so the statements are built with the registered name of
    // table 15.
    const Case cases[] = {
        {ServerType::Anywhere,
         "select * from sys.syscolumn join systable where table_name like '" + tab + "' and pkey ='Y'"},
        {ServerType::Oracle,
         "select * from ALL_CONSTRAINTS where table_name like '" + tab + "' and  constraint_type = 'P'"},
        {ServerType::MSSQL, "EXEC sp_pkeys " + tab + ", hyg, PLAN"},
    };
    for (const Case &c : cases) {
        open(c.server);
        // False without a row and true with one, whatever the row holds: the answer has a single
        // column "x".
        EXPECT_FALSE(DBTOOLS::HasPrimaryKey(15));
        answer(c.statement, {"x"}, {{Variant(1)}});
        EXPECT_TRUE(DBTOOLS::HasPrimaryKey(15));
        // One statement per question; the existence of the table is not asked first.
        EXPECT_EQ(opened(), (QStringList{c.statement, c.statement}));
    }

    open(ServerType::Oracle);
    // The name of the key is asked only for a table that exists, so this answer has to be in place
    // as well.
    tableFound("select table_name from all_catalog where owner='hyg' and table_type= 'TABLE' and "
               "UPPER(table_name) = 'PLAN_T'");
    answer("select constraint_name from all_constraints where upper(table_name) = 'PLAN_T' and upper(owner) = 'HYG' "
           "and upper(constraint_type) = 'P'",
           {"constraint_name"}, {{Variant("PK_PLAN_T")}});
    EXPECT_EQ(DBTOOLS::GetPrimaryKeyName(Variant("PLAN_T")), "PK_PLAN_T");
    // No answer is set for this table, so the result is the empty name and not an error.
    EXPECT_EQ(DBTOOLS::GetPrimaryKeyName(Variant("MISSING")), "");
}

TEST_F(CatalogTest, TableAndIndexSpaceComeFromTheProfile)
{
    // ReadServerDefinition() takes these values straight from the ini file, so no database is
    // opened. Servertype 5 is the code open() writes for Oracle.
    writeIni("[SQL Server]\nServertype=5\nTableSpace=HYG_DATA\nIndexSpace=HYG_IDX\n");
    DBTOOLS::ReadServerDefinition();
    EXPECT_EQ(DBTOOLS::GetTableSpace(), "HYG_DATA");
    EXPECT_EQ(DBTOOLS::GetIndexSpace(), "HYG_IDX");
}

}  // namespace

// ---- The file database's table definitions ----

namespace {

// Builds a real database file with two tables, so that these tests see the engine's own
// definitions and not canned rows. PLAN_T has a counter, a text with a default, a required number
// and a date, besides three indexes. LEER has one column and no index, for the empty results.
class JetCatalogTest : public DataFixture {
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        auto database = db::engine().workspace(0)->createDatabase(path("db/Meravo.mdb"));
        ASSERT_TRUE(database) << db::engine().errors().description().toStdString();
        // Ownership moves to DBTOOLS and the local pointer is null from here on, which is why the
        // database is fetched again through CurrentDB() below.
        DBTOOLS::SetCurrentDB(std::move(database));
        // A profile left at its defaults stands for the file database, so no server dialect is
        // used.
        DBTOOLS::SetServerDefinition(ServerDefinition());
        db::Database *db = DBTOOLS::CurrentDB();
        // The two flags are required and counter, in this order: MENGE below is required without
        // being a counter.
        db::ColumnDef recid{"RECID", db::dbCounter, 0, true, true, Variant::null()};
        // The default is stored with its quotes, while a question for plain abc has to match it.
        db::ColumnDef code{"CODE", db::dbText, 10, false, false, Variant("'abc'")};
        db::ColumnDef menge{"MENGE", db::dbLong, 0, true, false, Variant("0")};
        db::ColumnDef datum{"DATUM", db::dbDate, 0, false, false, Variant::null()};
        ASSERT_TRUE(db->createTable("PLAN_T", {recid, code, menge, datum}))
            << db->errors().description().toStdString();
        // The sign before a column gives its direction, + rising and - falling. The flags after
        // the list are unique and primary.
        ASSERT_TRUE(db->createIndex("PLAN_T", {"PK_PLAN", {"+RECID"}, true, true}));
        ASSERT_TRUE(db->createIndex("PLAN_T", {"IX_CODE", {"+CODE", "-DATUM"}, true, false}));
        ASSERT_TRUE(db->createIndex("PLAN_T", {"IX_MENGE", {"-MENGE"}, false, false}));
        ASSERT_TRUE(db->createTable("LEER", {code}));
    }
};

TEST_F(JetCatalogTest, TablesAndColumns)
{
    EXPECT_TRUE(DBTOOLS::TableExists(Variant("PLAN_T")));
    EXPECT_TRUE(DBTOOLS::TableExists(Variant("plan_t"))) << "names compare without regard to case";
    EXPECT_FALSE(DBTOOLS::TableExists(Variant("O'Brien")));
    // An unregistered number has no table name, so it is simply not found.
    EXPECT_FALSE(DBTOOLS::TableExists(Variant(qint16(399))));
    EXPECT_EQ(DBTOOLS::GetColumnList(Variant("PLAN_T")), "RECID,CODE,MENGE,DATUM");
    // A missing table gives an empty list, not an error.
    EXPECT_EQ(DBTOOLS::GetColumnList(Variant("NONE")), "");

    // Asked in small letters and without type or size, so the column's existence alone decides.
    EXPECT_TRUE(DBTOOLS::CheckColumn(Variant("PLAN_T"), "code"));
    DBTOOLS::ColumnInfo info = DBTOOLS::LastColumnInfo();
    EXPECT_TRUE(info.exists);
    EXPECT_EQ(info.type, db::dbText);
    EXPECT_EQ(info.size, 10);
    EXPECT_FALSE(info.required);

    EXPECT_TRUE(DBTOOLS::CheckColumn(Variant("PLAN_T"), "RECID"));
    EXPECT_TRUE(DBTOOLS::LastColumnInfo().autoIncrement);

    struct Case {
        const char *column;
        qint16 type;
        qint16 size;
        std::optional<Variant> defaultValue;
        std::optional<Variant> required;
        bool matches;
    };
    // Type 0 and size 0 are not compared. Size 20 fails against a text of 10, yet size 50 passes
    // for MENGE, because a number has no size to compare. A column without a default matches null
    // but not 0, as DATUM shows.
    const Case cases[] = {
        {"CODE", db::dbText, 10, std::nullopt, std::nullopt, true},
        {"CODE", db::dbText, 20, std::nullopt, std::nullopt, false},
        {"CODE", db::dbMemo, 0, std::nullopt, std::nullopt, false},
        {"CODE", 0, 0, Variant("abc"), Variant(false), true},
        {"CODE", 0, 0, Variant("abd"), std::nullopt, false},
        {"MENGE", db::dbLong, 50, Variant(0), Variant(true), true},
        {"MENGE", 0, 0, Variant(1), std::nullopt, false},
        {"MENGE", 0, 0, std::nullopt, Variant(false), false},
        {"DATUM", db::dbDate, 0, Variant::null(), std::nullopt, true},
        {"DATUM", 0, 0, Variant(0), std::nullopt, false},
        {"MISSING", 0, 0, std::nullopt, std::nullopt, false},
    };
    for (const Case &c : cases) {
        // Copies, since CheckColumn may write the actual values back. The pointers are passed only
        // where the case asks, so an unasked default is not mistaken for a null one.
        Variant def = c.defaultValue.value_or(Variant());
        Variant req = c.required.value_or(Variant());
        EXPECT_EQ(DBTOOLS::CheckColumn(Variant("PLAN_T"), c.column, c.type, c.size,
                                       c.defaultValue ? &def : nullptr, c.required ? &req : nullptr),
                  c.matches)
            << c.column << " " << c.type << " " << c.size;
    }
    // A mismatch hands the actual value back.
    Variant def = Variant(5);
    // Both questions are wrong on purpose: MENGE has the default 0, not 5, and is required.
    Variant req = Variant(false);
    DBTOOLS::CheckColumn(Variant("PLAN_T"), "MENGE", 0, 0, &def, &req);
    // Val() compares the number, so it does not matter whether the default comes back as text or
    // as a number.
    EXPECT_EQ(vb::Val(def.toString()), 0);
    EXPECT_EQ(req, Variant(true));
}

TEST_F(JetCatalogTest, LoadedColumnsAndFieldTypes)
{
    DBTOOLS::LoadTableColumns(Variant("PLAN_T"));
    const QList<DBTOOLS::ColumnInfo> &cols = DBTOOLS::TableColumns();
    // Element 0 is unused here too, so RECID is at 1 and DATUM at 4.
    ASSERT_EQ(cols.size(), 5);
    EXPECT_EQ(cols[1].column, "RECID");
    EXPECT_TRUE(cols[1].autoIncrement);
    EXPECT_EQ(cols[2].size, 10);
    EXPECT_TRUE(cols[3].required);
    EXPECT_EQ(cols[4].type, db::dbDate);
    DBTOOLS::LoadTableColumns(Variant("NONE"));
    // Loading a missing table drops the earlier columns and leaves element 0 alone, so old
    // definitions cannot be taken for new ones.
    EXPECT_EQ(DBTOOLS::TableColumns().size(), 1);

    // Starts at a value no field has, so the checks prove that each call sets it.
    qint16 size = -1;
    EXPECT_EQ(DBTOOLS::GetFieldType(Variant("PLAN_T"), "code", size), db::dbText);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(DBTOOLS::GetFieldType(Variant("PLAN_T"), "MENGE", size), db::dbLong);
    // The 10 of the call before must be overwritten: a number reports size 0.
    EXPECT_EQ(size, 0);
    EXPECT_EQ(DBTOOLS::GetFieldType(Variant("PLAN_T"), "NONE", size), 0);

    EXPECT_TRUE(DBTOOLS::ColumnSelectable(Variant("PLAN_T"), "MENGE"));
    // The engine refuses this statement for real, and the refusal must stay without a box.
    EXPECT_FALSE(DBTOOLS::ColumnSelectable(Variant("PLAN_T"), "NONE"));
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(JetCatalogTest, IndexesWithSignedColumns)
{
    // Directions stay as signs here, where the server lists write ASC and DESC. The key appears
    // although the second argument was not given, and its kind is UNIQUE, not PRIMARY KEY.
    EXPECT_EQ(DBTOOLS::GetIndexList(Variant("PLAN_T")),
              "IX_CODE~UNIQUE~+CODE,-DATUM;IX_MENGE~~-MENGE;PK_PLAN~UNIQUE~+RECID;")
        << "in the engine's order, the primary key as a unique index";
    EXPECT_EQ(DBTOOLS::GetIndexList(Variant("LEER"), true), "");
    EXPECT_EQ(DBTOOLS::GetPrimaryKeyName(Variant("PLAN_T")), "") << "never asked on the file database";

    // HasPrimaryKey takes a number, so the two tables of this fixture are first entered in the
    // registry as 390 and 391.
    DBTOOLS::SetTabNameAndPrefix(390, "PLAN_T", "PT_");
    DBTOOLS::SetTabNameAndPrefix(391, "LEER", "");
    EXPECT_TRUE(DBTOOLS::HasPrimaryKey(390));
    EXPECT_FALSE(DBTOOLS::HasPrimaryKey(391));
}

TEST_F(JetCatalogTest, DefinitionsChangedElsewhereShow)
{
    // Another connection adds a column; the next question sees it.
    {
        // The inner block closes the second connection before the question is asked, so the new
        // column is in the file while DBTOOLS still holds its own connection from SetUp.
        auto other = db::engine().workspace(0)->openDatabase(path("db/Meravo.mdb"));
        ASSERT_TRUE(other);
        ASSERT_TRUE(other->appendColumn("PLAN_T", {"NOTE", db::dbMemo, 0, false, false, Variant::null()}));
    }
    EXPECT_TRUE(DBTOOLS::CheckColumn(Variant("PLAN_T"), "NOTE", db::dbMemo));
    // The added column comes last, after the four from SetUp.
    EXPECT_EQ(DBTOOLS::GetColumnList(Variant("PLAN_T")), "RECID,CODE,MENGE,DATUM,NOTE");
}

}  // namespace
