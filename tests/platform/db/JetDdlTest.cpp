// Table and index statements of the program's dialect on SQLite: read into
// definitions, and made the same way as the definition calls make them.

#include <gtest/gtest.h>

#include "platform/db/JetDefinition.h"
#include "tests/platform/db/DbTestSupport.h"
#include "tests/platform/db/SchemaTestSupport.h"

using db::ColumnDef;
using db::IndexDef;
using db::JetDefinition;
using vb::Variant;

namespace {

// Puts a column into one line: name, type number, then only the attributes that are set, in a
// fixed order of size, required, counter, default. A size of 0 prints no brackets, so a byte
// column A gives "A 2" and a text column H of 20 gives "H 10(20)". The expected strings of all the
// tests here rest on this exact spacing and order.
QString describe(const ColumnDef &c)
{
    QString s = QStringLiteral("%1 %2").arg(c.name).arg(c.type);
    if (c.size)
        s += QStringLiteral("(%1)").arg(c.size);
    if (c.required)
        s += QStringLiteral(" required");
    if (c.autoIncrement)
        s += QStringLiteral(" counter");
    // Null and empty both count as no default. Otherwise the text is printed as the definition
    // holds it, quotes included, so a text default shows as 'it''s (x), COUNTER' and True shows as
    // -1.
    if (!c.defaultValue.isNull() && !c.defaultValue.isEmpty())
        s += QStringLiteral(" default ") + c.defaultValue.toString();
    return s;
}

// The fields carry their direction as a prefix, "+" for ascending and "-" for descending, so an
// index on A ASC, B DESC prints as "IX (+A,-B)".
QString describe(const IndexDef &i)
{
    // A primary key prints only "primary" even when its unique flag is set too. All four texts go
    // into one arg call, so a percent sign inside a name is not taken for a place marker.
    return QStringLiteral("%1%2%3 (%4)")
        .arg(i.name, i.primary ? QStringLiteral(" primary") : QString(),
             i.unique && !i.primary ? QStringLiteral(" unique") : QString(), i.fields.join(QLatin1Char(',')));
}

// Picks the describe overload by element type and keeps the order of the list. Both overloads have
// to stand above this template: their argument types belong to db, so a lookup at instantiation
// would not find ones declared later in this namespace. An empty list gives an empty text.
template <typename T>
QString describeAll(const QList<T> &items)
{
    QStringList parts;
    for (const T &i : items)
        parts.append(describe(i));
    return parts.join(QStringLiteral("; "));
}

// "kind table | columns | indexes | name", or "" when the text is not read.
QString parsed(const QString &sql)
{
    JetDefinition d;
    // Text that is not read gives a null QString, which compares equal to the empty expected text
    // of the cases left to SQLite.
    if (!db::parseJetDefinition(sql, &d))
        return QString();
    // Indexed by the number of d.kind, so the order has to follow the enumeration, with "none" at
    // 0. A new kind needs its word at the same position, or the later ones print the wrong name.
    static const char *const kinds[] = {"none",         "create table", "add column", "alter column",
                                        "drop column",  "create index", "drop index", "drop table"};
    // All the parts are printed even when empty, so a value that lands in the wrong list shows up.
    // Dropping column A of T gives "drop column T |  |  | A", with both lists blank.
    return QStringLiteral("%1 %2 | %3 | %4 | %5")
        .arg(QLatin1String(kinds[d.kind]), d.table, describeAll(d.columns), describeAll(d.indexes), d.name);
}

// The name appears only in the failure message. Both texts are read as UTF-8, since some names
// hold letters outside ASCII.
struct ParseCase {
    const char *name;
    const char *sql;
    const char *expected;  // "" = run as it stands
};

// Works on text alone, without a database, so a failure here lies in the reading and not in how
// the definition is carried out.
TEST(JetDefinitionParse, StatementsOfTheDialect)
{
    // A key written inside a column goes to the index list, not to the column: RECID COUNTER
    // CONSTRAINT RECID PRIMARY KEY gives "RECID 14" and "RECID primary (+RECID)". Some words
    // depend on a size: TEXT (5) is 10(5), TEXT alone is 12 like MEMO, and VARCHAR alone is
    // 10(255). Constraints added to or dropped from a table come out as index statements, and a
    // changed column is named both in the column list and at the end. One closing semicolon is
    // accepted, a second statement is not.
    const std::vector<ParseCase> cases = {
        {"the builder's table with a counter key",
         " CREATE TABLE MV_BEREICH(BA_RECID COUNTER  CONSTRAINT BA_RECID PRIMARY KEY, BA_CODE TEXT (20))",
         "create table MV_BEREICH | BA_RECID 14; BA_CODE 10(20) | BA_RECID primary (+BA_RECID) | "},
        {"required flags and further keys",
         " CREATE TABLE T_X(RECID COUNTER  CONSTRAINT RECID PRIMARY KEY, TYP INTEGER  NOT NULL , NAME TEXT (255) "
         "NULL  CONSTRAINT NAME UNIQUE, DAY DATETIME , NOTE MEMO  NULL , CONSTRAINT IX_A UNIQUE (TYP,NAME))",
         "create table T_X | RECID 14; TYP 3 required; NAME 10(255); DAY 8; NOTE 12 | RECID primary (+RECID); "
         "NAME unique (+NAME); IX_A unique (+TYP,+NAME) | "},
        {"every type word",
         "CREATE TABLE A (A BYTE, B SHORT, C LONG, D CURRENCY, E SINGLE, F DOUBLE, G DATETIME, H TEXT (5), "
         "I LONGBINARY, J MEMO, K BIT, L YESNO, M BINARY (8), N VARCHAR, O TEXT, P DOUBLE PRECISION, Q INT)",
         "create table A | A 2; B 3; C 4; D 5; E 6; F 7; G 8; H 10(5); I 11; J 12; K 1; L 1; M 9(8); N 10(255); "
         "O 12; P 7; Q 4 |  | "},
        {"quoted text and names stay as written",
         "CREATE TABLE [Meine Tabelle] ([Straße Nr] TEXT (10) DEFAULT 'it''s (x), COUNTER', B LONG DEFAULT -1, "
         "C DATETIME DEFAULT #12/31/2020#, D BIT DEFAULT True);",
         "create table Meine Tabelle | Straße Nr 10(10) default 'it''s (x), COUNTER'; B 4 default -1; C 8 default "
         "#12/31/2020#; D 1 default -1 |  | "},
        {"an added column", "ALTER TABLE T ADD COLUMN MEMO MEMO", "add column T | MEMO 12 |  | "},
        {"an added column without COLUMN", "ALTER TABLE MV_CHECKPOINT ADD CHE_OBJEKT LONG NOT NULL",
         "add column MV_CHECKPOINT | CHE_OBJEKT 4 required |  | "},
        {"an added key column", "ALTER TABLE T ADD ID COUNTER CONSTRAINT PK PRIMARY KEY",
         "add column T | ID 14 | PK primary (+ID) | "},
        {"a changed column", "ALTER TABLE T ALTER COLUMN A TEXT (50)", "alter column T | A 10(50) |  | A"},
        {"a dropped column", "ALTER TABLE T DROP COLUMN A", "drop column T |  |  | A"},
        {"a dropped column without COLUMN", "ALTER TABLE T DROP A", "drop column T |  |  | A"},
        {"a primary key constraint", "ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (A, B)",
         "create index T |  | PK_T primary (+A,+B) | "},
        {"a dropped constraint", "ALTER TABLE T DROP CONSTRAINT PK_T", "drop index T |  |  | PK_T"},
        {"a unique index", "CREATE  UNIQUE  INDEX IX2 ON MV_PLANUNG (PLA_OBJEKT) ",
         "create index MV_PLANUNG |  | IX2 unique (+PLA_OBJEKT) | "},
        {"directions", "CREATE INDEX IX ON T (A ASC, B DESC)", "create index T |  | IX (+A,-B) | "},
        {"the builder's primary key", " CREATE INDEX BA_PRIMARYKEY ON MV_BEREICH (BA_RECID) WITH PRIMARY ",
         "create index MV_BEREICH |  | BA_PRIMARYKEY primary (+BA_RECID) | "},
        {"index options", "CREATE INDEX IX ON T (A) WITH DISALLOW NULL", "create index T |  | IX (+A) | "},
        {"a dropped index", "DROP INDEX IX1 ON MV_BEREICH", "drop index MV_BEREICH |  |  | IX1"},
        {"a dropped table", "DROP TABLE MV_TMP", "drop table MV_TMP |  |  | "},
        // Left to SQLite as they stand.
        {"SQLite's row id key", "CREATE TABLE ADR (AD_RECID INTEGER PRIMARY KEY, X TEXT)", ""},
        {"a collation", "CREATE TABLE U(TEXT LONG, B TEXT COLLATE BINARY)", ""},
        {"a table from a query", "CREATE TABLE V AS SELECT A FROM W", ""},
        {"an owner", "CREATE TABLE dbo.T (A LONG)", ""},
        {"a check", "CREATE TABLE T (A LONG CHECK (A > 0))", ""},
        {"a drop of a server index", "DROP INDEX IX1", ""},
        {"a drop if it exists", "DROP TABLE IF EXISTS T", ""},
        {"an unknown type", "CREATE TABLE T (A GEOMETRY)", ""},
        {"an unclosed quote", "CREATE TABLE T (A TEXT (5) DEFAULT 'x)", ""},
        {"two statements", "DROP TABLE T; DROP TABLE U", ""},
        {"a query", "SELECT * FROM T", ""},
    };
    for (const ParseCase &c : cases)
        EXPECT_EQ(parsed(QString::fromUtf8(c.sql)), QString::fromUtf8(c.expected)) << c.name;
}

// Runs the statements on a database made anew for each test and reads tables, indexes and rows
// back as short texts that can be compared in one line.
class JetDdlTest : public SqliteFixture {
protected:
    void SetUp() override
    {
        SqliteFixture::SetUp();
        d = create();
        // A fatal failure in SetUp keeps the test body from running, so the tests use d without
        // checking it again.
        ASSERT_TRUE(d);
    }
    // Asks the database and not the statement, so the text shows what was really stored.
    QString defs(const char *table) { return describeAll(d->columnDefs(QString::fromUtf8(table))); }
    // The expected texts list indexes by name, not in the order they were made: T_X gets RECID
    // first, yet IX_A comes out first.
    QString indexes(const char *table) { return describeAll(d->indexDefs(QString::fromUtf8(table))); }
    // Joins cells with "|" and rows with "; ". Null is spelled out so that it differs from an
    // empty text.
    QString rows(const char *sql)
    {
        QStringList out;
        auto rs = d->openRecordset(QString::fromUtf8(sql), db::dbOpenSnapshot);
        EXPECT_TRUE(rs) << lastError();
        // The check of rs comes first because EXPECT_TRUE does not leave the function. A query
        // that fails is reported and then gives an empty text.
        for (; rs && !rs->eof(); rs->moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->fieldCount(); ++i)
                cells.append(rs->value(i).isNull() ? QStringLiteral("Null") : rs->value(i).toString());
            out.append(cells.join(QLatin1Char('|')));
        }
        return out.join(QStringLiteral("; "));
    }

    std::unique_ptr<db::Database> d;
};

// Makes each table twice, by statement and by calls, and compares the two. The literal texts are
// needed as well, since both ways could agree on the same wrong result.
TEST_F(JetDdlTest, StatementAndDefinitionCallsMakeTheSameTable)
{
    exec(*d, " CREATE TABLE S1(K COUNTER , A BYTE , B INTEGER  NOT NULL , C LONG , D CURRENCY , E SINGLE , "
             "F DOUBLE , G DATETIME , H TEXT (20), I LONGBINARY , J MEMO , L BIT )");
    // The arguments of col are name, type, size and the required flag, so B passes a size of 0
    // only to reach the flag.
    ASSERT_TRUE(d->createTable("S2", {col("K", db::dbCounter), col("A", db::dbByte), col("B", db::dbInteger, 0, true),
                                      col("C", db::dbLong), col("D", db::dbCurrency), col("E", db::dbSingle),
                                      col("F", db::dbDouble), col("G", db::dbDate), col("H", db::dbText, 20),
                                      col("I", db::dbLongBinary), col("J", db::dbMemo), col("L", db::dbBoolean)}))
        << lastError();
    EXPECT_EQ(defs("S1"), defs("S2"));
    // The counter is read back as type 4 with the counter flag, although the parser reports the
    // word COUNTER as type 14.
    EXPECT_EQ(defs("S1"), "K 4 counter; A 2; B 3 required; C 4; D 5; E 6; F 7; G 8; H 10(20); I 11; J 12; L 1");
    EXPECT_EQ(indexes("S1"), indexes("S2"));

    // The builder's table with its keys, and the same made by calls.
    exec(*d, " CREATE TABLE T_X(RECID COUNTER  CONSTRAINT RECID PRIMARY KEY, TYP INTEGER  NOT NULL , NAME TEXT (255) "
             "NULL  CONSTRAINT NAME UNIQUE, DAY DATETIME , NOTE MEMO  NULL , CONSTRAINT IX_A UNIQUE (TYP,NAME))");
    // The calls make the columns alone. The keys that the statement above names inline follow one
    // by one through createIndex.
    ASSERT_TRUE(d->createTable("T_Y", {col("RECID", db::dbCounter), col("TYP", db::dbInteger, 0, true),
                                       col("NAME", db::dbText, 255), col("DAY", db::dbDate), col("NOTE", db::dbMemo)}))
        << lastError();
    // The two flags are unique, then primary. The primary key sets both, the other two only the
    // first.
    for (const IndexDef &i : {IndexDef{"RECID", {"+RECID"}, true, true}, IndexDef{"NAME", {"+NAME"}, true, false},
                              IndexDef{"IX_A", {"+TYP", "+NAME"}, true, false}})
        ASSERT_TRUE(d->createIndex("T_Y", i)) << lastError();
    EXPECT_EQ(defs("T_X"), defs("T_Y"));
    EXPECT_EQ(indexes("T_X"), "IX_A unique (+TYP,+NAME); NAME unique (+NAME); RECID primary (+RECID)");
    EXPECT_EQ(indexes("T_X"), indexes("T_Y"));
}

// The steps build on one another: each change has to leave the rows, the counter key and the index
// as the step before left them.
TEST_F(JetDdlTest, ChangesByStatementKeepEveryRow)
{
    exec(*d, " CREATE TABLE MV_BEREICH(BA_RECID COUNTER  CONSTRAINT BA_RECID PRIMARY KEY, BA_CODE TEXT (20), "
             "BA_NAME TEXT (40), BA_NOTE MEMO , BA_TYP INTEGER )");
    // One column runs downwards, so a change that rebuilds the table and loses the direction is
    // noticed when the indexes are read back.
    exec(*d, "CREATE  UNIQUE  INDEX IX1 ON MV_BEREICH (BA_CODE ASC, BA_TYP DESC) ");
    // The leading zeros matter: '0012' would come back as 12 if the memo column got SQLite's
    // numeric affinity.
    exec(*d, "INSERT INTO MV_BEREICH (BA_CODE, BA_NAME, BA_NOTE, BA_TYP) VALUES ('K1', 'Küche', '0012', 1)");
    // An apostrophe and two Nulls, values that a careless copy of the rows would damage.
    exec(*d, "INSERT INTO MV_BEREICH (BA_CODE, BA_NAME, BA_NOTE, BA_TYP) VALUES ('k2', 'O''Brien', Null, Null)");
    // With every column selected, a change in column order or number shows up too, not only a
    // changed value.
    const char *all = "SELECT * FROM MV_BEREICH ORDER BY BA_RECID";
    const QString before = rows(all);
    ASSERT_EQ(before, "1|K1|Küche|0012|1; 2|k2|O'Brien|Null|Null");

    // Starts at -1, so the 0 expected below proves that the call wrote the count.
    qint64 affected = -1;
    ASSERT_TRUE(d->execute("ALTER TABLE MV_BEREICH ALTER COLUMN BA_NAME TEXT (80)", 0, &affected)) << lastError();
    EXPECT_EQ(affected, 0);
    // BA_TYP is part of IX1, so this changes the type of an indexed column.
    exec(*d, "ALTER TABLE MV_BEREICH ALTER COLUMN BA_TYP LONG");
    // The default also fills the rows already there: both gain a last cell of 0.
    exec(*d, "ALTER TABLE MV_BEREICH ADD COLUMN BA_NEU LONG DEFAULT 0");
    EXPECT_EQ(rows(all), "1|K1|Küche|0012|1|0; 2|k2|O'Brien|Null|Null|0");
    exec(*d, "ALTER TABLE MV_BEREICH DROP COLUMN BA_NEU");
    EXPECT_EQ(rows(all), before);
    EXPECT_EQ(defs("MV_BEREICH"), "BA_RECID 4 counter; BA_CODE 10(20); BA_NAME 10(80); BA_NOTE 12; BA_TYP 4");
    EXPECT_EQ(indexes("MV_BEREICH"), "BA_RECID primary (+BA_RECID); IX1 unique (+BA_CODE,-BA_TYP)");
    // Text still compares without case, the index still holds.
    EXPECT_EQ(rows("SELECT BA_RECID FROM MV_BEREICH WHERE BA_NAME = 'KÜCHE'"), "1");
    // Row 1 already holds the pair K1 and 1, so IX1 has to refuse it.
    EXPECT_FALSE(d->execute("INSERT INTO MV_BEREICH (BA_CODE, BA_TYP) VALUES ('K1', 1)"));

    // A change that does not fit is refused and changes nothing.
    EXPECT_FALSE(d->execute("ALTER TABLE MV_BEREICH ALTER COLUMN BA_NAME TEXT (3)"));
    // 'Küche' has 5 characters and 'O'Brien' 7, so neither fits into 3.
    EXPECT_EQ(d->errors().number(), db::err::FieldTooSmall);
    EXPECT_EQ(defs("MV_BEREICH"), "BA_RECID 4 counter; BA_CODE 10(20); BA_NAME 10(80); BA_NOTE 12; BA_TYP 4");
    // Equal to the first reading, which also shows that the refused insert above left no row.
    EXPECT_EQ(rows(all), before);

    exec(*d, "DROP INDEX IX1 ON MV_BEREICH");
    EXPECT_EQ(indexes("MV_BEREICH"), "BA_RECID primary (+BA_RECID)");
    exec(*d, "DROP TABLE MV_BEREICH");
    EXPECT_FALSE(d->tableExists("MV_BEREICH"));
}

// Adds, drops and replaces the primary key of a table that already holds a row.
TEST_F(JetDdlTest, KeysByStatement)
{
    exec(*d, " CREATE TABLE P(P_NR LONG  NOT NULL , P_TEIL TEXT (5) NOT NULL , P_TEXT MEMO )");
    exec(*d, "ALTER TABLE P ADD CONSTRAINT PK_P PRIMARY KEY (P_NR, P_TEIL)");
    EXPECT_EQ(indexes("P"), "PK_P primary (+P_NR,+P_TEIL)");
    exec(*d, "INSERT INTO P (P_NR, P_TEIL) VALUES (1, 'a')");
    // 'A' repeats 'a' here because text compares without case, in a key as well.
    EXPECT_FALSE(d->execute("INSERT INTO P (P_NR, P_TEIL) VALUES (1, 'A')"));
    EXPECT_EQ(d->errors().number(), db::err::DuplicateKey);
    exec(*d, "ALTER TABLE P DROP CONSTRAINT PK_P");
    EXPECT_EQ(indexes("P"), "");
    // An added counter key numbers the rows that come.
    exec(*d, "ALTER TABLE P ADD COLUMN P_ID COUNTER CONSTRAINT P_ID PRIMARY KEY");
    exec(*d, "INSERT INTO P (P_NR, P_TEIL) VALUES (2, 'b')");
    // The row that was there before the column has a number too: it holds 1, and the new row goes
    // on with 2.
    EXPECT_EQ(rows("SELECT P_NR, P_ID FROM P ORDER BY P_NR"), "1|1; 2|2");
    EXPECT_EQ(indexes("P"), "P_ID primary (+P_ID)");
}

// The same kind of text is read as a definition or not, depending on the option passed to execute.
TEST_F(JetDdlTest, PassThroughTextIsNotRead)
{
    exec(*d, " CREATE TABLE T(A LONG )");
    // SQLite itself does not know WITH PRIMARY, so the statement fails when handed over unread.
    // Without the option this form is read as a primary key.
    EXPECT_FALSE(d->execute("CREATE INDEX IX ON T (A) WITH PRIMARY", db::dbSQLPassThrough));
    EXPECT_EQ(indexes("T"), "");
    // A failing definition statement is reported like any other.
    EXPECT_FALSE(d->execute("ALTER TABLE NIX ADD COLUMN A LONG"));
    EXPECT_EQ(d->errors().number(), db::err::TableNotFound);
}

}  // namespace
