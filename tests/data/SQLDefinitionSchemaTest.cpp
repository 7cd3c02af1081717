// Table, index and key definitions of the statement builder, as golden
// texts per dialect (Jet, SQL Server, SQL Anywhere, Oracle 10).

#include <QRegularExpression>

#include "platform/vb/Dates.h"
#include "tests/data/BuilderFixture.h"

using vb::Variant;

namespace {

// Pins the exact text that SQLDefinition writes for tables, indexes, primary keys, index drops and
// column renames. A golden case is a name, a lambda that drives the builder it is handed, and four
// expected texts in the order Jet, SQL Server, SQL Anywhere, Oracle. Outside the golden cases a
// test sets the active server first and constructs its builder afterwards. The comparison is
// literal, so doubled and trailing blanks in the expected texts count.
class SQLDefinitionSchema : public BuilderFixture {};

TEST_F(SQLDefinitionSchema, TableDefinitions)
{
    // The column lists run in parallel: entry n of the names, types, constraints and lengths
    // describes the same column. Lists that are passed empty are accepted and simply write nothing
    // for their part.
    checkGolden({
        {"key column and text column of a registered table",
         [](SQLDefinition &q) {
             // Table 15 resolves to MV_BEREICH and puts BA_ before its column names. CODE takes
             // type 10, no constraint and length 20, which gives BA_CODE TEXT (20) in Jet; the
             // length 0 of RECID is not written.
             return q.SQLDeclareTable(15, {"RECID", "CODE"}, {14, 10}, {"PRIMARY KEY", ""}, {0, 20}, {}, 0);
         },
         {" CREATE TABLE MV_BEREICH(BA_RECID COUNTER  CONSTRAINT BA_RECID PRIMARY KEY, BA_CODE TEXT (20))",
          " CREATE TABLE MV_BEREICH (BA_RECID INT IDENTITY CONSTRAINT BA_RECID PRIMARY KEY, BA_CODE VARCHAR (20) )",
          " CREATE TABLE MV_BEREICH(BA_RECID INTEGER NOT NULL DEFAULT AUTOINCREMENT  PRIMARY KEY, BA_CODE VARCHAR "
          "(20)  )",
          " CREATE TABLE MV_BEREICH(BA_RECID NUMBER PRIMARY KEY, BA_CODE VARCHAR2(20) )"}},
        {"required flags, defaults and further keys of a table given as text",
         [](SQLDefinition &q) {
             // A table given as text gets no column prefix. The key list is flat: name, kind,
             // number of columns, then the columns, so "IX_A", "UNIQUE", "2", "TYP", "NAME"
             // becomes UNIQUE (TYP,NAME). Neither PRIMARY KEY entry of that list shows up in the
             // texts. An empty Variant writes no DEFAULT while a null one writes DEFAULT NULL, and
             // the text column with length 0 becomes 255 wide. Jet writes no defaults.
             return q.SQLDeclareTable(
                 "T_X", {"RECID", "TYP", "NAME", "DAY", "NOTE"}, {4, 3, 10, 8, 12}, {"PRIMARY KEY", "", "UNIQUE", "", ""},
                 {0, 0, 0, 0, 0},
                 {"IX_A", "UNIQUE", "2", "TYP", "NAME", "", "PRIMARY KEY", "1", "TYP", "K2", "PRIMARY KEY", "0", "X"}, 1,
                 false, {Variant(true), Variant(true), Variant(false), Variant(false), Variant(false)},
                 {Variant(), Variant(0), Variant("O'Neil"), Variant::null(), Variant()});
         },
         {" CREATE TABLE T_X(RECID COUNTER  CONSTRAINT RECID PRIMARY KEY, TYP INTEGER  NOT NULL , NAME TEXT (255) NULL  "
          "CONSTRAINT NAME UNIQUE, DAY DATETIME , NOTE MEMO  NULL , CONSTRAINT IX_A UNIQUE (TYP,NAME))",
          " CREATE TABLE T_X (RECID INT IDENTITY CONSTRAINT T_X_RECID PRIMARY KEY, TYP SMALLINT  NOT NULL  DEFAULT 0, "
          "NAME VARCHAR (255)  NULL  DEFAULT 'O''Neil' CONSTRAINT NAME UNIQUE, DAY DATETIME  DEFAULT NULL, NOTE TEXT  "
          "NULL , CONSTRAINT IX_A UNIQUE (TYP,NAME))",
          " CREATE TABLE T_X(RECID INTEGER NOT NULL DEFAULT AUTOINCREMENT  PRIMARY KEY, TYP SMALLINT  NOT NULL  DEFAULT "
          "0 , NAME VARCHAR (255)  NULL  DEFAULT 'O''Neil' , DAY DATETIME  DEFAULT NULL , NOTE TEXT  NULL  )",
          " CREATE TABLE T_X(RECID NUMBER PRIMARY KEY, TYP NUMBER(5)  DEFAULT 0 CONSTRAINT TYP  NOT NULL , NAME "
          "VARCHAR2(255)  DEFAULT 'O''Neil' CONSTRAINT NAME  NULL UNIQUE, DAY DATE  DEFAULT NULL CONSTRAINT DAY  NULL , "
          "NOTE CLOB  CONSTRAINT NOTE  NULL , UNIQUE (TYP,NAME))"}},
        {"a key after a default keeps its blank; numbers keep their decimals",
         [](SQLDefinition &q) {
             // The default of a numeric column is written as a number with a decimal point, so 2.5
             // stays 2.5, and the text "1,5 kg" is read only up to the comma and gives 1. With the
             // list of required flags empty, neither NULL nor NOT NULL appears.
             return q.SQLDeclareTable(15, {"CODE", "WERT", "MENGE"}, {4, 7, 7}, {"PRIMARY KEY", "", ""}, {0, 0, 0}, {},
                                      0, false, {}, {Variant(0), Variant(2.5), Variant("1,5 kg")});
         },
         {" CREATE TABLE MV_BEREICH(BA_CODE LONG  CONSTRAINT BA_CODE PRIMARY KEY, BA_WERT DOUBLE , BA_MENGE DOUBLE )",
          " CREATE TABLE MV_BEREICH (BA_CODE INT  DEFAULT 0 CONSTRAINT BA_CODE PRIMARY KEY, BA_WERT DOUBLE PRECISION  "
          "DEFAULT 2.5, BA_MENGE DOUBLE PRECISION  DEFAULT 1)",
          " CREATE TABLE MV_BEREICH(BA_CODE INTEGER  DEFAULT 0 PRIMARY KEY, BA_WERT DOUBLE  DEFAULT 2.5 , BA_MENGE "
          "DOUBLE  DEFAULT 1 )",
          " CREATE TABLE MV_BEREICH(BA_CODE NUMBER  DEFAULT 0 PRIMARY KEY, BA_WERT DOUBLE PRECISION  DEFAULT 2.5, "
          "BA_MENGE DOUBLE PRECISION  DEFAULT 1)"}},
        {"date defaults are literals of the dialect",
         [](SQLDefinition &q) {
             // BA_DAY already carries the prefix and is kept, while LATER gets it. Only a date
             // Variant turns into a date literal; a text default such as "morgen" is quoted as it
             // stands, even on a date column.
             return q.SQLDeclareTable(15, {"BA_DAY", "LATER"}, {8, 8}, {}, {}, {}, 0, false, {},
                                      {Variant::date(vb::DateSerial(2020, 12, 31)), Variant("morgen")});
         },
         {" CREATE TABLE MV_BEREICH(BA_DAY DATETIME , BA_LATER DATETIME )",
          " CREATE TABLE MV_BEREICH (BA_DAY DATETIME  DEFAULT '31.12.2020 00:00:00', BA_LATER DATETIME  DEFAULT "
          "'morgen')",
          " CREATE TABLE MV_BEREICH(BA_DAY DATETIME  DEFAULT '2020/12/31 00:00:00' , BA_LATER DATETIME  DEFAULT "
          "'morgen' )",
          " CREATE TABLE MV_BEREICH(BA_DAY DATE  DEFAULT TO_DATE ('2020-12-31 00:00:00', 'YYYY-MM-DD HH24:MI:SS'), "
          "BA_LATER DATE  DEFAULT 'morgen')"}},
        {"temporary tables",
         [](SQLDefinition &q) { return q.SQLDeclareTable(15, {"CODE"}, {10}, {""}, {5}, {}, 0, true); },
         {" CREATE TABLE MV_BEREICH(BA_CODE TEXT (5))", " CREATE TABLE MV_BEREICH (BA_CODE VARCHAR (5) )",
          " DECLARE LOCAL TEMPORARY TABLE MV_BEREICH(BA_CODE VARCHAR (5)  ) ON COMMIT PRESERVE ROWS",
          " CREATE GLOBAL TEMPORARY TABLE MV_BEREICH(BA_CODE VARCHAR2(5) ) ON COMMIT PRESERVE ROWS"}},
    });
}

TEST_F(SQLDefinitionSchema, OwnerAndSpacesOfTheProfile)
{
    ServerDefinition p;
    p.SQLServerType = Oracle;
    p.ServerVersion = 10;
    p.Username = "SYSADM";
    p.TableSpace = "TS";
    p.IndexSpace = "IX";
    DBTOOLS::SetServerDefinition(p);
    SQLDefinition q;
    // The owner stands before the table name, each key names the index space, and the table space
    // closes the statement.
    EXPECT_EQ(q.SQLDeclareTable(15, {"RECID"}, {14}, {"PRIMARY KEY"}, {0}, {"K", "UNIQUE", "1", "CODE"}, 0),
              " CREATE TABLE SYSADM.MV_BEREICH(BA_RECID NUMBER PRIMARY KEY USING INDEX TABLESPACE IX , UNIQUE "
              "(BA_CODE) USING INDEX TABLESPACE IX ) TABLESPACE TS");
    // Unlike CREATE TABLE, the index and key statements name the table without its owner.
    EXPECT_EQ(q.SQLCreateIndex(15, "IX1", false, {"CODE"}), "CREATE  INDEX IX1 ON MV_BEREICH (BA_CODE)  TABLESPACE IX");
    EXPECT_EQ(q.SQLCreatePrimaryKey(15, {"RECID"}),
              "ALTER TABLE MV_BEREICH ADD PRIMARY KEY (BA_RECID)  USING INDEX TABLESPACE IX ");

    // Only the server type changes; the spaces stay set in p, yet they leave no trace in the SQL
    // Anywhere texts.
    p.SQLServerType = Anywhere;
    DBTOOLS::SetServerDefinition(p);
    SQLDefinition anywhere;
    // A temporary table of the registry has no owner; one given as text keeps it.
    EXPECT_EQ(anywhere.SQLDeclareTable(15, {"CODE"}, {10}, {"UNIQUE"}, {5}, {}, 0, true),
              " DECLARE LOCAL TEMPORARY TABLE MV_BEREICH(BA_CODE VARCHAR (5)  ) ON COMMIT PRESERVE ROWS");
    EXPECT_EQ(anywhere.SQLDeclareTable("T", {"CODE"}, {10}, {""}, {5}, {}, 0, true),
              " DECLARE LOCAL TEMPORARY TABLE SYSADM.T(CODE VARCHAR (5)  ) ON COMMIT PRESERVE ROWS");

    // A server type without a dialect yields an empty text instead of a statement in some other
    // dialect.
    anywhere.SQLServerType(6);
    EXPECT_EQ(anywhere.SQLDeclareTable(15, {"CODE"}, {10}, {""}, {5}, {}, 0), QString());
    EXPECT_EQ(anywhere.SQLCreatePrimaryKey(15, {"RECID"}), QString());
    // Two refused definitions, two message boxes: the valid definitions before them showed none.
    EXPECT_EQ(boxes().size(), 2);
}

TEST_F(SQLDefinitionSchema, IndexesKeysAndRenames)
{
    // The array holds bare pointers, so pass string literals, which outlive the golden table.
    auto same = [](const char *text) { return std::array<const char *, 4>{text, text, text, text}; };
    // Column names are trimmed and empty ones skipped, and the known prefix is recognised in any
    // case: " CODE ", "" and "ba_typ" give (BA_CODE, ba_typ). Jet writes a primary key as an index
    // WITH PRIMARY, and it is the one dialect here whose DROP INDEX names the table.
    checkGolden({
        {"unique index", [](SQLDefinition &q) { return q.SQLCreateIndex(203, "IX2", true, {"OBJEKT"}); },
         same("CREATE  UNIQUE  INDEX IX2 ON MV_PLANUNG (PLA_OBJEKT) ")},
        {"index", [](SQLDefinition &q) { return q.SQLCreateIndex(15, "IX1", false, {" CODE ", "", "ba_typ"}); },
         same("CREATE  INDEX IX1 ON MV_BEREICH (BA_CODE, ba_typ) ")},
        {"primary key", [](SQLDefinition &q) { return q.SQLCreatePrimaryKey(15, {"RECID", " "}); },
         {" CREATE INDEX BA_PRIMARYKEY ON MV_BEREICH (BA_RECID) WITH PRIMARY ",
          "ALTER TABLE MV_BEREICH ADD CONSTRAINT PK_MV_BEREICH PRIMARY KEY (BA_RECID) ",
          "ALTER TABLE MV_BEREICH ADD PRIMARY KEY (BA_RECID) ", "ALTER TABLE MV_BEREICH ADD PRIMARY KEY (BA_RECID) "}},
        {"drop index",
         [](SQLDefinition &q) { return q.SQLDropIndex("IX1", 15) + "|" + q.SQLDropIndex("IX1", "T"); },
         {"DROP INDEX IX1 ON MV_BEREICH|DROP INDEX IX1 ON T", "DROP INDEX IX1|DROP INDEX IX1",
          "DROP INDEX IX1|DROP INDEX IX1", "DROP INDEX IX1|DROP INDEX IX1"}},
        {"column rename",
         [](SQLDefinition &q) {
             // Jet returns an empty text for both renames, which leaves just the bar. sp_rename
             // takes the old name qualified by its table but the new name bare.
             return q.SQLColumnRename(15, "CODE", "BA_KURZ") + "|" + q.SQLColumnRename("T", "A", "B");
         },
         {"|", "EXEC sp_rename 'MV_BEREICH.BA_CODE', 'BA_KURZ', 'COLUMN'|EXEC sp_rename 'T.A', 'B', 'COLUMN'",
          "ALTER TABLE MV_BEREICH RENAME BA_CODE TO BA_KURZ|ALTER TABLE T RENAME A TO B",
          "ALTER TABLE MV_BEREICH RENAME BA_CODE TO BA_KURZ|ALTER TABLE T RENAME A TO B"}},
    });

    // Without pass-through there is no rename.
    useServer(Mssql);
    // SQL Server is active and has a rename, as the golden text above shows, but q stays in its
    // starting mode.
    SQLDefinition q;
    EXPECT_EQ(q.SQLColumnRename(15, "CODE", "KURZ"), QString());

    // A new index gets the stem, today's day number and three random digits.
    const QString name = q.SQLCreateIndex(15, "  ", false, {"CODE"});
    // The greedy first group leaves exactly the last three digits to the second: 44196007 splits
    // into 44196 and 007. The blank name passed above counts as no name.
    const QRegularExpression form(QStringLiteral("^CREATE  INDEX MV_BEREICHI(\\d+)(\\d{3}) ON MV_BEREICH \\(BA_CODE\\) $"));
    const auto match = form.match(name);
    // Stops the test here on a mismatch, because the captures below would be empty.
    ASSERT_TRUE(match.hasMatch()) << name.toStdString();
    EXPECT_EQ(match.captured(1).toLongLong(), qint64(vb::Date()));
    EXPECT_GE(match.captured(2).toInt(), 1);
    // The range 1 to 100 fits the three digits; smaller numbers are padded with zeros.
    EXPECT_LE(match.captured(2).toInt(), 100);
}

TEST_F(SQLDefinitionSchema, DefinitionsLeaveTheStatementAlone)
{
    // The definitions use table 16 and the pending SELECT table 15, so anything they left behind
    // in the builder would show in the final text. Their own results are dropped on purpose.
    SQLDefinition q = builder(Jet);
    q.SQLSelect("A");
    q.SQLFrom(15);
    q.SQLDeclareTable(16, {"CODE"}, {10}, {""}, {5}, {}, 0);
    q.SQLCreateIndex(16, "I", false, {"CODE"});
    q.SQLCreatePrimaryKey(16, {"RECID"});
    q.SQLDropIndex("I", 16);
    EXPECT_EQ(q.SQL(), "SELECT  ALL A FROM MV_BEREICH");
}

}  // namespace
