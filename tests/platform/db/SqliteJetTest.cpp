/*
 * Checks the SQL dialect that the database layer offers on top of SQLite: LIKE patterns, caseless
 * collation, built-in functions, the clock and the MSysObjects catalogue. Most tests open the ADR
 * table through the fixture, run an expression or query with scalar() or column(), and compare the
 * result with a literal value. The text comparison behind the collation is also called directly,
 * without a database. Failures are judged by the error number left in the shared engine, so it has
 * to be read right after the call that failed. The clock source is state outside the fixture, so
 * the test that sets it also clears it.
 */
#include "platform/db/JetText.h"
#include "platform/vb/Dates.h"
#include "tests/platform/db/DbTestSupport.h"

namespace {

// Gives each test a new database with the ADR table and two ways to read results. It owns the
// Database, while the engine and its error list belong to the base fixture.
class JetTest : public SqliteFixture {
protected:
    // The base set-up has to come first, because createWithTable() builds on it. A failed
    // assertion here makes GoogleTest skip the test body, so tests use d without checking it.
    void SetUp() override
    {
        SqliteFixture::SetUp();
        d = createWithTable();
        ASSERT_TRUE(d);
    }
    // The single value of a one-row query.
    vb::Variant scalar(const QString &expression)
    {
        // The text goes in unchanged after SELECT, so a case may bring its own FROM clause, as the
        // IIF case with the subquery does.
        auto rs = d->openRecordset(QStringLiteral("SELECT ") + expression, db::dbOpenSnapshot);
        EXPECT_TRUE(rs) << expression.toStdString() << ": " << lastError();
        // After a failed open the caller gets an Empty value to compare, so the loop over the
        // cases goes on to the next one.
        return rs ? rs->value(0) : vb::Variant();
    }
    // Collects the first column as text, in result order. A failed open is reported without ending
    // the test and gives an empty list, as the loop tests rs before it uses it.
    QStringList column(const QString &sql)
    {
        QStringList out;
        auto rs = d->openRecordset(sql, db::dbOpenForwardOnly);
        EXPECT_TRUE(rs) << sql.toStdString() << ": " << lastError();
        for (; rs && !rs->eof(); rs->moveNext())
            out.append(rs->value(0).toString());
        return out;
    }

    std::unique_ptr<db::Database> d;
};

TEST_F(JetTest, LikeUsesTheEnginePatternsWithoutRegardToCase)
{
    struct Case {
        const char *text;
        const char *pattern;
        bool match;
    };
    // Here # stands for one digit, ? for one character, [!...] for one character not in the set,
    // while % and _ are ordinary characters: "1000" does not match "100%". "abcbc" LIKE "a*bc"
    // needs the star to give up its first try: taken as empty it leaves "bc" over, taken as "bc"
    // it lets the pattern end with the text. An unclosed "[" stands for itself, and an empty "[]"
    // matches nothing and takes no character.
    const Case cases[] = {
        {"Äpfel", "ä*", true},       {"äpfel", "Ä*", true},      {"Apfel", "ä*", false},
        {"Müller", "M?LLER", true},  {"Mueller", "M?ller", false}, {"ΣΟΦΙΑ", "σοφια", true},
        {"Straße", "STRAßE", true},  {"A1", "A#", true},          {"AX", "A#", false},
        {"b", "[a-c]", true},        {"B", "[a-c]", true},        {"d", "[a-c]", false},
        {"d", "[!a-c]", true},       {"b", "[!a-c]", false},      {"x*y", "x[*]y", true},
        {"xzy", "x[*]y", false},     {"a?c", "a[?]c", true},      {"100%", "100%", true},
        {"1000", "100%", false},     {"a_b", "a_b", true},        {"axb", "a_b", false},
        {"", "*", true},             {"abc", "*", true},          {"abcbc", "a*bc", true},
        {"abcb", "a*bc", false},     {"Hygieneplan", "*PLAN", true}, {"Plan", "*plan*", true},
        {"[x", "[x", true},          {"abc", "a[]bc", true},      {"abc", "ab", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " LIKE " + c.pattern);
        // arg() with two strings fills both markers in one pass, so text already put in is not
        // searched for markers again. A match counts as 1 here, not as the -1 that ISNULL gives
        // further down.
        EXPECT_EQ(scalar(QStringLiteral("'%1' LIKE '%2'").arg(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)))
                      .toLong(),
                  c.match ? 1 : 0);
    }
    // Null on the left makes the whole comparison Null, neither a match nor a mismatch.
    EXPECT_TRUE(scalar(QStringLiteral("NULL LIKE 'a*'")).isNull());
    EXPECT_EQ(scalar(QStringLiteral("'abc' NOT LIKE 'x*'")).toLong(), 1);
}

TEST_F(JetTest, TextColumnsCompareAndSortWithoutRegardToCase)
{
    const char *names[] = {"zebra", "Bär", "äpfel", "Apfel", "baer", "Ärger", "10", "2", "Zeder", "Ähre"};
    int code = 0;
    // The counter gives each row its own AD_CODE, which must be unique. The names go in unsorted,
    // so the order found below can only come from the query.
    for (const char *n : names)
        exec(*d, QStringLiteral("INSERT INTO ADR (AD_CODE, AD_NAME) VALUES ('%1', '%2')")
                     .arg(++code)
                     .arg(QString::fromUtf8(n)));
    // An umlaut sorts with its base letter: "Ähre" comes before "Apfel" because h is before p.
    // Only when the rest is equal does the plain letter go first, as in "Apfel" before "äpfel".
    // "baer" precedes "Bär" because e is before r, and digits compare as text, so "10" is before
    // "2".
    EXPECT_EQ(column(QStringLiteral("SELECT AD_NAME FROM ADR ORDER BY AD_NAME")),
              (QStringList{QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("Ähre"), QStringLiteral("Apfel"),
                           QStringLiteral("äpfel"), QStringLiteral("Ärger"),
                           QStringLiteral("baer"), QStringLiteral("Bär"), QStringLiteral("zebra"),
                           QStringLiteral("Zeder")}));
    // Equality ignores case but not the umlaut: "APFEL" must not find "äpfel", although the two
    // sort side by side.
    EXPECT_EQ(column(QStringLiteral("SELECT AD_NAME FROM ADR WHERE AD_NAME = 'APFEL'")),
              QStringList{QStringLiteral("Apfel")});
    EXPECT_EQ(column(QStringLiteral("SELECT AD_NAME FROM ADR WHERE AD_NAME = 'ÄPFEL'")),
              QStringList{QStringLiteral("äpfel")});
    // Both names are greater than 'Z' because they go on after the same first letter. Descending
    // order puts "Zeder" first, as d comes after b.
    EXPECT_EQ(column(QStringLiteral("SELECT AD_NAME FROM ADR WHERE AD_NAME > 'Z' ORDER BY AD_NAME DESC")),
              (QStringList{QStringLiteral("Zeder"), QStringLiteral("zebra")}));
    // An expression sorts by the collation when asked to.
    EXPECT_EQ(column(QStringLiteral("SELECT 'b' AS X UNION SELECT 'A' ORDER BY X COLLATE JETNOCASE")),
              (QStringList{QStringLiteral("A"), QStringLiteral("b")}));
}

// Plain ASCII at the start of two texts is compared apart from what follows
// it: the order must not change where the two meet.
TEST(JetTextCompare, OrderHoldsWhereAsciiMeetsOtherCharacters)
{
    struct Case {
        const char *a;
        const char *b;
        int sign;
    };
    // The expected signs fit ß counting as ss, with the difference deciding only a tie: "Straße"
    // is before "Strasst" because e is before t, but after "STRASSE", which is otherwise equal.
    // The "Station" and "STATION" pairs stay within ASCII, while "Bär" against "Bas" leaves it
    // after one shared letter.
    const Case cases[] = {
        {"Station 0001", "station 0002", -1}, {"STATION", "station", 0},     {"abc", "ABCD", -1},
        {"Abd", "abC", 1},                    {"a_", "A[", 1},               {"Bär", "baer", 1},
        {"Bar", "Bär", -1},                   {"Bär", "Bas", -1},            {"Straße", "STRASSE", 1},
        {"Strasse", "Straße", -1},            {"Straße", "Strasst", -1},     {"Ähre", "Apfel", -1},
        {"zebra", "Äpfel", 1},                {"xÄ", "XÄ", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " : " + c.b);
        const int forward = db::compareNoCase(c.a, c.b);
        const int backward = db::compareNoCase(c.b, c.a);
        // Only the sign is compared, so the size of the result does not matter. Swapping the
        // arguments must turn the sign round, or a sort using this comparison would have no
        // consistent order.
        EXPECT_EQ((forward > 0) - (forward < 0), c.sign);
        EXPECT_EQ((backward > 0) - (backward < 0), -c.sign);
    }
}

TEST_F(JetTest, EngineFunctionsFollowTheRuntimeRules)
{
    struct Case {
        // Placed after SELECT by scalar(), so it has to be valid there, including the quotes
        // around names that SQLite's grammar keeps for itself.
        const char *expression;
        vb::Variant expected;
    };
    // Halves round to the even neighbour: CLNG(2.5) is 2, CINT(3.5) is 4. INT goes down to -2 for
    // -1.5, FIX cuts to -1. INSTR counts from 1 and searches from its start argument: from 2 in
    // 'planplan' the next hit is 5, and a last argument of 0 makes it mind case. Day 44197 is 1
    // January 2021 and .75 is 18:00. DATEADD takes 44227, 31 January, to 44255, 28 February,
    // because the month is shorter. SWITCH without a true condition gives Null.
    const Case cases[] = {
        {"MID('Hygieneplan', 3, 4)", vb::Variant("gien")},
        {"Mid('Hygieneplan', 8)", vb::Variant("plan")},
        {"MID(NULL, 1, 2)", vb::Variant::null()},
        {"LEN('Ärger')", vb::Variant(5)},
        {"len(NULL)", vb::Variant::null()},
        {"LEN(12.5)", vb::Variant(4)},
        // LEFT, RIGHT and ISNULL are words of SQLite's grammar: called by quoted name.
        {"\"LEFT\"('Hygiene', 3)", vb::Variant("Hyg")},
        {"\"Right\"('Hygiene', 3)", vb::Variant("ene")},
        {"UCASE('straße äö')", vb::Variant("STRAßE ÄÖ")},
        {"UPPER('äö')", vb::Variant("ÄÖ")},
        {"LCASE('ÄRGER')", vb::Variant("ärger")},
        {"TRIM('  x  ')", vb::Variant("x")},
        {"LTRIM('  x ')", vb::Variant("x ")},
        {"INSTR('Hygieneplan', 'PLAN')", vb::Variant(8)},
        {"INSTR(9, 'planplan', 'plan')", vb::Variant(0)},
        {"INSTR(2, 'planplan', 'PLAN')", vb::Variant(5)},
        {"INSTR(1, 'planplan', 'PLAN', 0)", vb::Variant(0)},
        {"IIF(1 = 1, 'ja', 'nein')", vb::Variant("ja")},
        {"IIF(NULL, 'ja', 'nein')", vb::Variant("nein")},
        {"IIF(AD IS NULL, 0, 1) FROM (SELECT NULL AS AD)", vb::Variant(0)},
        {"NZ(NULL, 'x')", vb::Variant("x")},
        {"NZ(NULL)", vb::Variant("")},
        {"\"ISNULL\"(NULL)", vb::Variant(-1)},
        {"VAL('12.5abc')", vb::Variant(12.5)},
        {"CSTR(7)", vb::Variant("7")},
        {"CLNG('12')", vb::Variant(12)},
        {"CLNG(2.5)", vb::Variant(2)},
        {"CINT(3.5)", vb::Variant(4)},
        {"INT(-1.5)", vb::Variant(-2.0)},
        {"FIX(-1.5)", vb::Variant(-1.0)},
        {"ROUND(2.5)", vb::Variant(2.0)},
        {"ROUND(2.125, 2)", vb::Variant(2.12)},
        {"YEAR(44197)", vb::Variant(2021)},
        {"MONTH(44197.75)", vb::Variant(1)},
        {"DAY(44227)", vb::Variant(31)},
        {"HOUR(44197.75)", vb::Variant(18)},
        {"DATESERIAL(2021, 1, 1)", vb::Variant(44197.0)},
        {"DATEADD('m', 1, 44227)", vb::Variant(44255.0)},
        {"DATEDIFF('d', 44197, 44227)", vb::Variant(30)},
        {"FORMAT(44197, 'dd.mm.yyyy')", vb::Variant("01.01.2021")},
        {"FORMAT(3.5, '0.00')", vb::Variant("3,50")},
        {"SPACE(3)", vb::Variant("   ")},
        {"STRING(3, '*')", vb::Variant("***")},
        {"STR(5)", vb::Variant(" 5")},
        {"ASC('A')", vb::Variant(65)},
        {"CHR(65)", vb::Variant("A")},
        {"SWITCH(1 = 2, 'a', 2 = 2, 'b')", vb::Variant("b")},
        {"SWITCH(1 = 2, 'a')", vb::Variant::null()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(scalar(QString::fromUtf8(c.expression)), c.expected);
    }
    // A function that fails on the first row makes the open itself fail instead of giving Null.
    // The call bypasses scalar(), which would report that failure as a test error.
    EXPECT_FALSE(d->openRecordset(QStringLiteral("SELECT CLNG('x')"), db::dbOpenSnapshot));
    EXPECT_EQ(engine->errors().number(), db::err::TypeMismatch);
}

TEST_F(JetTest, FirstAndLastAggregatesKeepTheFirstAndLastRow)
{
    // AD_ANZ forms the groups: 1 holds "eins" and then "zwei", 2 holds only "drei". Insertion
    // order therefore decides what FIRST and LAST give for group 1.
    for (const char *row : {"('A', 'eins', 1)", "('B', 'zwei', 1)", "('C', 'drei', 2)"})
        exec(*d, QStringLiteral("INSERT INTO ADR (AD_CODE, AD_NAME, AD_ANZ) VALUES ") + QString::fromUtf8(row));
    auto rs = d->openRecordset(
        QStringLiteral("SELECT AD_ANZ, FIRST(AD_NAME), LAST(AD_NAME) FROM ADR GROUP BY AD_ANZ ORDER BY AD_ANZ"),
        db::dbOpenSnapshot);
    ASSERT_TRUE(rs) << lastError();
    EXPECT_EQ(rs->value(1).toString(), QStringLiteral("eins"));
    EXPECT_EQ(rs->value(2).toString(), QStringLiteral("zwei"));
    rs->moveNext();
    EXPECT_EQ(rs->value(1).toString(), QStringLiteral("drei"));
}

TEST_F(JetTest, NowAndDateComeFromTheRuntimeClock)
{
    const QDateTime fixed(QDate(2021, 1, 1), QTime(18, 0));
    // The lambda holds its own copy of the time, so each call gives the same moment: day 44197
    // plus 18/24, which is 44197.75. Date() must give only the whole part and TIME() only the
    // fraction.
    vb::setClockSource([fixed] { return fixed; });
    EXPECT_EQ(scalar(QStringLiteral("NOW()")), vb::Variant(44197.75));
    EXPECT_EQ(scalar(QStringLiteral("Date()")), vb::Variant(44197.0));
    EXPECT_EQ(scalar(QStringLiteral("TIME()")), vb::Variant(0.75));
    exec(*d, QStringLiteral("INSERT INTO ADR (AD_CODE, AD_DATUM) VALUES ('N', NOW())"));
    auto rs = d->openRecordset(QStringLiteral("SELECT AD_DATUM FROM ADR"), db::dbOpenSnapshot);
    ASSERT_TRUE(rs);
    // Read from a date column the number comes back as a date value, whereas NOW() in a bare
    // expression is compared with a plain number.
    EXPECT_EQ(rs->value(0), vb::Variant::date(44197.75));
    // The source is set outside the fixture, so a fixed time left in place would reach later
    // tests.
    vb::setClockSource(nullptr);
}

TEST_F(JetTest, TableExistenceQueryOfTheCatalogue)
{
    // AUTOINCREMENT makes SQLite create its own sqlite_sequence table, which the catalogue must
    // not list.
    exec(*d, QStringLiteral("CREATE TABLE WITHCOUNTER (ID INTEGER PRIMARY KEY AUTOINCREMENT)"));
    exec(*d, QStringLiteral("CREATE VIEW V_ADR AS SELECT AD_CODE FROM ADR"));
    const QString query = QStringLiteral(
        "SELECT MSysObjects.Name AS table_name From MSysObjects WHERE MSysObjects.Type = 1 And "
        "MSysObjects.Flags = 0 and MSysObjects.Name = '%1'");
    for (auto [name, exists] : {std::pair{"ADR", true}, std::pair{"adr", true}, std::pair{"NOTHERE", false},
                                std::pair{"V_ADR", false}, std::pair{"sqlite_sequence", false}}) {
        SCOPED_TRACE(name);
        auto rs = d->openRecordset(query.arg(QString::fromLatin1(name)), db::dbOpenSnapshot);
        ASSERT_TRUE(rs) << lastError();
        EXPECT_EQ(!rs->eof(), exists);
        // tableExists() also answers true for a view, while the query above asks for Type 1 and so
        // finds tables only. V_ADR is the one name where the two differ.
        EXPECT_EQ(d->tableExists(QString::fromLatin1(name)), exists || QLatin1String(name) == "V_ADR");
    }
    // Without the filter on Type the view is listed too, but sqlite_sequence still is not.
    EXPECT_EQ(column(QStringLiteral("SELECT MSysObjects.Name, MSysObjects.Flags, MSysObjects.Type FROM MSysObjects "
                                    "ORDER BY MSysObjects.Name ASC")),
              (QStringList{QStringLiteral("ADR"), QStringLiteral("V_ADR"), QStringLiteral("WITHCOUNTER")}));
    EXPECT_EQ(d->tableNames(), (QStringList{QStringLiteral("ADR"), QStringLiteral("WITHCOUNTER")}));
}

// The catalogue view is made when a statement first names it, on whichever
// path that statement takes, and only for that name.
TEST_F(JetTest, CatalogueViewAnswersTheFirstStatementThatNamesIt)
{
    struct Case {
        const char *sql;
        // Chooses the path: openRecordset() when true, execute() when false.
        bool recordset;
    };
    // The name appears in other letters, inside a subquery, with the temp prefix, and as the
    // source of an INSERT, so recognising it must not depend on case or place.
    const Case cases[] = {
        {"SELECT Name FROM msysobjects WHERE Type = 1", true},
        {"SELECT AD_CODE FROM ADR WHERE EXISTS (SELECT 1 FROM MSysObjects WHERE Name = 'adr')", true},
        {"SELECT Name FROM temp.MSysObjects WHERE Type = 1", true},
        {"INSERT INTO ADR (AD_CODE, AD_NAME) SELECT 'T', Name FROM MSysObjects WHERE Type = 1", false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        // Each pass adds a row with a new code, R1 to R4, so the recordset opened below has a row
        // to stand on.
        exec(*d, QStringLiteral("INSERT INTO ADR (AD_CODE) VALUES ('R%1')").arg(++n));
        // Opened anew for each case, so that the case's statement is the first on this Database to
        // name the catalogue.
        auto other = ws()->openDatabase(path());
        ASSERT_TRUE(other) << lastError();
        // A recordset already reading on the connection keeps its rows.
        auto open = other->openRecordset(QStringLiteral("SELECT AD_CODE FROM ADR"), db::dbOpenForwardOnly);
        ASSERT_TRUE(open) << lastError();
        const QString sql = QString::fromLatin1(c.sql);
        if (c.recordset) {
            auto rs = other->openRecordset(sql, db::dbOpenSnapshot);
            ASSERT_TRUE(rs) << lastError();
            EXPECT_FALSE(rs->eof());
        } else {
            EXPECT_TRUE(other->execute(sql)) << lastError();
        }
        EXPECT_FALSE(open->eof());
        other->close();
    }
    // ADR is the only table, so the INSERT case added exactly one row, and its name is the
    // table's.
    EXPECT_EQ(column(QStringLiteral("SELECT AD_NAME FROM ADR WHERE AD_CODE = 'T'")), QStringList{QStringLiteral("ADR")});
    // Another missing table still fails as missing, before and after the view is made.
    auto fresh = ws()->openDatabase(path());
    ASSERT_TRUE(fresh);
    for (const char *sql : {"SELECT * FROM NOTHERE", "SELECT Name FROM MSysObjects", "SELECT * FROM NOTHERE"}) {
        SCOPED_TRACE(sql);
        auto rs = fresh->openRecordset(QString::fromLatin1(sql), db::dbOpenSnapshot);
        const bool missing = QByteArray(sql).contains("NOTHERE");
        EXPECT_EQ(bool(rs), !missing);
        if (missing)
            EXPECT_EQ(engine->errors().number(), db::err::TableNotFound);
    }
}

TEST_F(JetTest, TableFieldsDescribeTheColumns)
{
    const QList<db::FieldInfo> fields = d->tableFields(QStringLiteral("adr"));
    // Stops the test before the indexing below could run past the end of the list.
    ASSERT_EQ(fields.size(), 9);
    EXPECT_EQ(fields[0].name, QStringLiteral("AD_RECID"));
    EXPECT_EQ(fields[0].type, db::dbLong);
    EXPECT_TRUE(fields[0].autoIncrement);
    EXPECT_EQ(fields[1].type, db::dbText);
    EXPECT_EQ(fields[1].size, 10);
    EXPECT_EQ(fields[3].type, db::dbMemo);
    EXPECT_EQ(fields[4].type, db::dbInteger);
    EXPECT_EQ(fields[5].type, db::dbCurrency);
    EXPECT_EQ(fields[7].type, db::dbDate);
    EXPECT_EQ(fields[8].type, db::dbBoolean);
    EXPECT_TRUE(fields[8].required);
    // An unknown table gives an empty list and an error number, so an empty list alone does not
    // tell the reason.
    EXPECT_TRUE(d->tableFields(QStringLiteral("NOTHERE")).isEmpty());
    EXPECT_EQ(engine->errors().number(), db::err::TableNotFound);

    // A name is only ever a name: quotes and statement text in it stay inside it.
    exec(*d, QStringLiteral("CREATE TABLE \"Odd \"\"Name\" (ID INTEGER PRIMARY KEY, T VARCHAR(5))"));
    // The SQL above doubles the quote inside the name, while tableFields() takes the name as it
    // is, with a single quote.
    const QList<db::FieldInfo> odd = d->tableFields(QStringLiteral("Odd \"Name"));
    ASSERT_EQ(odd.size(), 2);
    EXPECT_EQ(odd[1].name, QStringLiteral("T"));
    EXPECT_EQ(odd[1].size, 5);
    EXPECT_TRUE(d->tableFields(QStringLiteral("ADR\"); DROP TABLE ADR; --")).isEmpty());
    // The nine columns still being there shows that the DROP in the name before was not run.
    EXPECT_EQ(d->tableFields(QStringLiteral("ADR")).size(), 9);
}

}  // namespace
