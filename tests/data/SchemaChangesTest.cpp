// Column changes: the type texts of each dialect, the statements the
// operations send to a server, and the changes on a real database file.

#include <gtest/gtest.h>

#include "tests/data/SchemaOpsFixture.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Strings.h"
#include "util/VBToolsForms.h"

namespace {

using DBTOOLS::AddColumns;
using DBTOOLS::GetColumnTypeSQL;

// Checks the column operations of DBTOOLS at two levels. The server tests open a fake connection
// for a dialect, describe tables and columns in the scripted catalog, run one operation and
// compare the recorded statements, protocol rows, message boxes and wait cursor level. The derived
// file fixture runs the same operations on real tables and compares the rows and column
// definitions left behind. The catalog decides what an operation believes to exist, so it has to
// be filled after the server is opened and before the operation runs.
class SchemaChangesTest : public SchemaOpsFixture {
protected:
    // The objects table of the server with its key column.
    void scriptObjectsTable()
    {
        // Table number 201 resolves to MV_CHECKPOINT with the column prefix CHE_, and 203 to
        // MV_PLANUNG with PLA_. The catalog lists one column for each, so a name such as OBJEKT
        // counts as new and STATION as existing.
        catalog.tables = {QStringLiteral("MV_CHECKPOINT"), QStringLiteral("MV_PLANUNG")};
        catalog.columns = {QStringLiteral("MV_CHECKPOINT.CHE_RECID"), QStringLiteral("MV_PLANUNG.PLA_STATION")};
    }
};

// ---- Type texts ----

struct TypeCase {
    const char *name;
    int type;
    qint16 size;
    // With this flag set and no value given, the type picks the default itself: 0 for a long, NULL
    // for text, dates and times. With the flag off no DEFAULT clause is written.
    bool hasDefault;
    // An empty optional is passed on as a null pointer, which is not the same as a held Null. For
    // a long the first gives DEFAULT 0 and the second DEFAULT NULL.
    std::optional<vb::Variant> defaultValue;
    bool notNull;
    // Indexed by the dialect number, so the order has to follow the enum from Jet to Oracle.
    // Blanks count, because the texts are compared exactly.
    std::array<const char *, 4> expected;  // Jet, SQL Server, SQL Anywhere, Oracle
};

TEST_F(SchemaChangesTest, TypeTextsOfEveryDialect)
{
    const vb::Variant none;
    // The Jet texts carry neither DEFAULT nor NOT NULL, whatever is asked for. SQL Anywhere writes
    // NOT NULL before the default, while SQL Server and Oracle write it after. Types without a
    // text of their own, such as 1, 9 and 22, give an empty string even when a default and NOT
    // NULL are requested.
    const std::vector<TypeCase> cases = {
        {"long with default 0", 4, 0, true, vb::Variant(0), false,
         {" LONG ", " INT DEFAULT 0", " INTEGER DEFAULT 0", " NUMBER DEFAULT 0"}},
        {"long, default 0, not null", 4, 0, true, vb::Variant(0), true,
         {" LONG ", " INT DEFAULT 0 NOT NULL ", " INTEGER NOT NULL DEFAULT 0", " NUMBER DEFAULT 0 NOT NULL "}},
        {"long without default", 4, 0, true, std::nullopt, false,
         {" LONG ", " INT DEFAULT 0", " INTEGER DEFAULT 0", " NUMBER DEFAULT 0"}},
        {"long with a Null default", 4, 0, true, vb::Variant::null(), false,
         {" LONG ", " INT DEFAULT NULL", " INTEGER DEFAULT NULL", " NUMBER DEFAULT NULL"}},
        {"not null without default", 3, 0, false, std::nullopt, true,
         {" INTEGER ", " SMALLINT NOT NULL ", " SMALLINT NOT NULL ", " NUMBER(5) NOT NULL "}},
        {"byte", 2, 0, false, std::nullopt, false, {" BYTE ", " TINYINT ", " TINYINT ", " NUMBER(3) "}},
        {"currency", 5, 0, false, std::nullopt, false, {" CURRENCY ", " MONEY ", " DOUBLE ", " NUMBER(10,2) "}},
        {"single", 6, 0, false, std::nullopt, false, {" SINGLE ", " REAL ", " REAL ", " FLOAT "}},
        {"double with a decimal default", 7, 0, true, vb::Variant(1.5), false,
         {" DOUBLE ", " DOUBLE PRECISION DEFAULT 1.5", " DOUBLE DEFAULT 1.5", " DOUBLE PRECISION DEFAULT 1.5"}},
        {"float takes no clause", 21, 0, true, vb::Variant(0), true,
         {" DOUBLE ", " DOUBLE PRECISION ", " DOUBLE ", " DOUBLE PRECISION "}},
        {"date without default", 8, 0, true, std::nullopt, false,
         {" DATETIME ", " DATETIME DEFAULT NULL", " DATETIME DEFAULT NULL", " DATE DEFAULT NULL"}},
        {"text of size 0", 10, 0, true, std::nullopt, false,
         {" TEXT (255)", " VARCHAR (255) DEFAULT NULL", " VARCHAR (255) DEFAULT NULL", " VARCHAR2(255) DEFAULT NULL"}},
        {"text default with an apostrophe", 10, 20, true, vb::Variant("O'Brien"), true,
         {" TEXT (20)", " VARCHAR (20) DEFAULT 'O''Brien' NOT NULL ", " VARCHAR (20) NOT NULL DEFAULT 'O''Brien'",
          " VARCHAR2(20) DEFAULT 'O''Brien' NOT NULL "}},
        {"text default NULL stays unquoted", 10, 5, true, vb::Variant("null"), false,
         {" TEXT (5)", " VARCHAR (5) DEFAULT null", " VARCHAR (5) DEFAULT null", " VARCHAR2(5) DEFAULT null"}},
        {"time of day", 13, 0, true, std::nullopt, false,
         {"", " DATETIME  DEFAULT NULL", " TIME DEFAULT NULL", " DATE DEFAULT NULL"}},
        {"memo takes no clause", 12, 0, true, vb::Variant("x"), true, {" MEMO ", " TEXT ", " TEXT ", " CLOB "}},
        {"counter", 14, 0, true, std::nullopt, true,
         {" COUNTER ", " INT IDENTITY", " INTEGER NOT NULL DEFAULT AUTOINCREMENT ", " NUMBER "}},
        {"type 1", 1, 0, true, vb::Variant(0), true, {"", "", "", ""}},
        {"type 9", 9, 0, true, vb::Variant(0), true, {"", "", "", ""}},
        {"type 22", 22, 0, false, std::nullopt, false, {"", "", "", ""}},
    };
    for (const TypeCase &c : cases) {
        for (int d = Jet; d <= Oracle; ++d) {
            useServer(d);
            // Size and default are copied anew for each dialect because the call writes its
            // converted values back. Without the copies, a size of 0 would reach the second
            // dialect as 255 and a text default would arrive already quoted.
            qint16 size = c.size;
            vb::Variant def = c.defaultValue.value_or(none);
            const QString text =
                GetColumnTypeSQL(c.type, size, c.hasDefault, c.defaultValue ? &def : nullptr, 0, c.notNull);
            EXPECT_EQ(text, QString::fromUtf8(c.expected[d])) << c.name << " / " << dialectNames[d];
        }
    }
}

// Size and default are in-out arguments: callers such as AddColumns go on working with the
// converted form, so the write-back is as much part of the contract as the returned text.
TEST_F(SchemaChangesTest, TheDefaultAndSizeComeBackConverted)
{
    useServer(Mssql);
    qint16 size = 0;
    vb::Variant def("abc");
    GetColumnTypeSQL(10, size, true, &def, 0, false);
    EXPECT_EQ(size, 255);
    EXPECT_EQ(def.toString(), QStringLiteral("'abc'"));

    // The date default comes back as the literal of GetDatumLiteral, and that same literal stands
    // in the type text. The check for a non-empty string keeps the two comparisons from passing on
    // two empty texts.
    vb::Variant date = vb::Variant::date(vb::DateSerial(2026, 3, 4));
    const QString text = GetColumnTypeSQL(8, size, true, &date, 0, false);
    EXPECT_EQ(date.toString(), DBTOOLS::GetDatumLiteral(vb::Variant::date(vb::DateSerial(2026, 3, 4))));
    EXPECT_EQ(text, QStringLiteral(" DATETIME DEFAULT ") + date.toString());
    EXPECT_FALSE(date.toString().isEmpty());

    // A text that is no date gives no date default.
    vb::Variant notADate("tomorrow");
    GetColumnTypeSQL(8, size, true, &notADate, 0, false);
    EXPECT_EQ(notADate.toString(), QStringLiteral("NULL"));

    // A numeric default given as text counts only as far as it reads as a number.
    vb::Variant injected("1; DROP TABLE X");
    // Reading stops at the first character that is not part of the number, so "1; DROP TABLE X"
    // gives DEFAULT 1 and the rest never reaches the statement.
    EXPECT_EQ(GetColumnTypeSQL(4, size, true, &injected, 0, false), QStringLiteral(" INT DEFAULT 1"));
}

TEST_F(SchemaChangesTest, LongBinaryOnSqlServerFollowsTheServerVersion)
{
    openServer(Mssql);
    // The scripted answer is found by the query text, so this has to match what GetColumnTypeSQL
    // sends, character for character.
    const QString query = QStringLiteral("select serverproperty('productversion')");
    // The change comes with major version 9. Version 15 is there because the major number has to
    // be compared as a number: as text, "15" sorts before "9" and would give IMAGE.
    for (const auto &[version, expected] : {std::pair{"8.00.2039", " IMAGE "}, std::pair{"9.00.1399", " VARBINARY(MAX) "},
                                            std::pair{"15.0.2000", " VARBINARY(MAX) "}}) {
        // The answer changes while the connection stays open, so the expected texts hold only if
        // the version is asked for again on each call.
        fake->setResult(query, {{QStringLiteral("v")}, {{vb::Variant(version)}}});
        qint16 size = 0;
        EXPECT_EQ(GetColumnTypeSQL(11, size, false), QString::fromUtf8(expected)) << version;
    }
}

TEST_F(SchemaChangesTest, NumericTypesAreTwoToSeven)
{
    // The loop runs past both ends of the range, so that 0, 1 and 8 upward are shown to be
    // non-numeric too.
    for (int type = 0; type <= 25; ++type)
        EXPECT_EQ(DBTOOLS::IsNumericType(type), type >= 2 && type <= 7) << type;
}

// ---- Adding columns on a server ----

TEST_F(SchemaChangesTest, AddColumnsWritesTheUpgradeStatementsOfEachServer)
{
    // The Jet entry is empty because the loop starts at SQL Server. Each column gives its ALTER
    // and then its UPDATE before the next column begins, and only Oracle puts the new column in
    // parentheses.
    const std::array<QStringList, 4> expected = {
        QStringList(),
        {"ALTER TABLE MV_CHECKPOINT ADD CHE_OBJEKT INT DEFAULT 0", "UPDATE MV_CHECKPOINT SET CHE_OBJEKT= 0",
         "ALTER TABLE MV_CHECKPOINT ADD CHE_CHECKPOINT INT DEFAULT 0", "UPDATE MV_CHECKPOINT SET CHE_CHECKPOINT= 0"},
        {"ALTER TABLE MV_CHECKPOINT ADD CHE_OBJEKT INTEGER DEFAULT 0", "UPDATE MV_CHECKPOINT SET CHE_OBJEKT= 0",
         "ALTER TABLE MV_CHECKPOINT ADD CHE_CHECKPOINT INTEGER DEFAULT 0",
         "UPDATE MV_CHECKPOINT SET CHE_CHECKPOINT= 0"},
        {"ALTER TABLE MV_CHECKPOINT ADD (CHE_OBJEKT NUMBER DEFAULT 0)", "UPDATE MV_CHECKPOINT SET CHE_OBJEKT= 0",
         "ALTER TABLE MV_CHECKPOINT ADD (CHE_CHECKPOINT NUMBER DEFAULT 0)",
         "UPDATE MV_CHECKPOINT SET CHE_CHECKPOINT= 0"},
    };
    for (int d = Mssql; d <= Oracle; ++d) {
        openServer(d);
        scriptObjectsTable();
        // Built anew for each server, since AddColumns replaces the entries with their converted
        // form.
        QList<vb::Variant> defaults{vb::Variant(0), vb::Variant(0)};
        EXPECT_TRUE(AddColumns(201, {"OBJEKT", "CHECKPOINT"}, {4, 4}, nullptr, &defaults, false, false, true))
            << dialectNames[d];
        EXPECT_EQ(executed(), expected[d]) << dialectNames[d];
    }
    // The protocol names the column as the caller wrote it, without the prefix CHE_. Only the
    // first two rows are compared, one for each column.
    EXPECT_EQ(protocolRows().mid(0, 2), (QStringList{"MV_CHECKPOINT|add column OBJEKT|OK",
                                                     "MV_CHECKPOINT|add column CHECKPOINT|OK"}));
    // Every raise of the wait cursor has to be matched by a lowering, or the count would stay
    // above 0 after the calls.
    EXPECT_EQ(VBTools::WaitCursorLevel(), 0);
}

TEST_F(SchemaChangesTest, AddColumnsFillsRowsWithTheGivenDefaults)
{
    openServer(Mssql);
    scriptObjectsTable();
    const double day = vb::DateSerial(2026, 2, 1);
    // One default of each kind: text, date, Null, decimal number and an empty Variant. The empty
    // one stands for "not given" and leaves the choice to the type, which for the long is 0.
    QList<vb::Variant> defaults{vb::Variant("it's"), vb::Variant::date(day), vb::Variant::null(), vb::Variant(2.5),
                                vb::Variant()};
    const QList<qint16> sizes{30, 0, 10, 0, 0};
    // Given by name instead of by number, the table adds no prefix to the columns. The lower-case
    // c_text still comes out as C_TEXT.
    ASSERT_TRUE(AddColumns("MV_CHECKPOINT", {"c_text", "C_DATE", "C_NULL", "C_NUM", "C_LONG"}, {10, 8, 10, 7, 4},
                           &sizes, &defaults, false, false, false));
    const QString date = DBTOOLS::GetDatumLiteral(vb::Variant::date(day));
    // C_NULL has no UPDATE, as the existing rows already hold Null after the ALTER. C_LONG is
    // filled with 0 although the last argument is false, because a list of defaults was given. Its
    // UPDATE ends in a blank, unlike those written from a given value.
    EXPECT_EQ(executed(), (QStringList{
                              "ALTER TABLE MV_CHECKPOINT ADD C_TEXT VARCHAR (30) DEFAULT 'it''s'",
                              "UPDATE MV_CHECKPOINT SET C_TEXT= 'it''s'",
                              "ALTER TABLE MV_CHECKPOINT ADD C_DATE DATETIME DEFAULT " + date,
                              "UPDATE MV_CHECKPOINT SET C_DATE= " + date,
                              "ALTER TABLE MV_CHECKPOINT ADD C_NULL VARCHAR (10) DEFAULT NULL",
                              "ALTER TABLE MV_CHECKPOINT ADD C_NUM DOUBLE PRECISION DEFAULT 2.5",
                              "UPDATE MV_CHECKPOINT SET C_NUM= 2.5",
                              "ALTER TABLE MV_CHECKPOINT ADD C_LONG INT DEFAULT 0",
                              "UPDATE MV_CHECKPOINT SET C_LONG= 0 ",
                          }));
    // The caller's defaults take the converted form.
    EXPECT_EQ(defaults.at(0).toString(), QStringLiteral("'it''s'"));
    EXPECT_EQ(defaults.at(1).toString(), date);
}

TEST_F(SchemaChangesTest, AddColumnsFillsNumbersOnlyWhenAsked)
{
    // Without a list of defaults, the last argument decides whether existing rows get 0. The
    // DEFAULT clause is written either way, and the text column gets no UPDATE in either round.
    for (bool zeroNumerics : {false, true}) {
        openServer(Anywhere);
        scriptObjectsTable();
        const QList<qint16> sizes{0, 12};
        ASSERT_TRUE(AddColumns(201, {"SMALL", "NAME"}, {3, 10}, &sizes, nullptr, false, false, zeroNumerics));
        QStringList expected{"ALTER TABLE MV_CHECKPOINT ADD CHE_SMALL SMALLINT DEFAULT 0"};
        if (zeroNumerics)
            expected << "UPDATE MV_CHECKPOINT SET CHE_SMALL= 0 ";
        expected << "ALTER TABLE MV_CHECKPOINT ADD CHE_NAME VARCHAR (12) DEFAULT NULL";
        EXPECT_EQ(executed(), expected) << zeroNumerics;
    }
}

TEST_F(SchemaChangesTest, AddColumnsPassesTheNotNullFlags)
{
    openServer(Mssql);
    scriptObjectsTable();
    QList<vb::Variant> defaults{vb::Variant(0), vb::Variant(7)};
    const QList<bool> notNull{true, false};
    ASSERT_TRUE(AddColumns(201, {"A", "B"}, {4, 4}, nullptr, &defaults, false, false, false, &notNull));
    // Each column sends an ALTER and an UPDATE, so the ALTER of the first column is statement 0
    // and that of the second is statement 2.
    EXPECT_EQ(executed().at(0), QStringLiteral("ALTER TABLE MV_CHECKPOINT ADD CHE_A INT DEFAULT 0 NOT NULL "));
    EXPECT_EQ(executed().at(2), QStringLiteral("ALTER TABLE MV_CHECKPOINT ADD CHE_B INT DEFAULT 7"));

    // A list shorter than the names counts as not given.
    fake->clearCalls();
    const QList<bool> tooShort{true};
    // An empty column list makes both names count as new for the second call.
    catalog.columns.clear();
    ASSERT_TRUE(AddColumns(201, {"A", "B"}, {4, 4}, nullptr, nullptr, false, false, false, &tooShort));
    // The single flag was true, yet NOT NULL is missing: a short list is dropped as a whole, not
    // applied to the columns it does cover.
    EXPECT_EQ(executed().at(0), QStringLiteral("ALTER TABLE MV_CHECKPOINT ADD CHE_A INT DEFAULT 0"));
}

TEST_F(SchemaChangesTest, AddColumnsEdgeResults)
{
    openServer(Mssql);
    // The level is compared with its starting value, so the early returns have to leave the cursor
    // as they found it.
    const int level = VBTools::WaitCursorLevel();
    // A missing table is nothing to do.
    EXPECT_TRUE(AddColumns(201, {"OBJEKT"}, {4}));
    // Lists of different lengths and empty lists fail.
    scriptObjectsTable();
    EXPECT_FALSE(AddColumns(201, {"OBJEKT", "CHECKPOINT"}, {4}));
    EXPECT_FALSE(AddColumns(201, {}, {}));
    // Covers the three calls above together: neither the missing table nor the rejected lists send
    // a statement or write a protocol row, although the first call returns true and the others
    // false.
    EXPECT_TRUE(executed().isEmpty());
    EXPECT_TRUE(protocolRows().isEmpty());
    EXPECT_EQ(VBTools::WaitCursorLevel(), level);
}

TEST_F(SchemaChangesTest, AnExistingColumnIsLoggedAndTheOthersAreAdded)
{
    openServer(Oracle);
    scriptObjectsTable();
    // The existing column is entered under its full name with prefix, which is what the short name
    // OBJEKT has to be resolved to before the lookup.
    catalog.columns << QStringLiteral("MV_CHECKPOINT.CHE_OBJEKT");
    EXPECT_TRUE(AddColumns(201, {"OBJEKT", "CHECKPOINT"}, {4, 4}));
    EXPECT_EQ(executed(), (QStringList{"ALTER TABLE MV_CHECKPOINT ADD (CHE_CHECKPOINT NUMBER DEFAULT 0)",
                                       "UPDATE MV_CHECKPOINT SET CHE_CHECKPOINT= 0 "}));
    // The existing column is logged as ERROR, but the call still returns true. Only the protocol
    // tells a caller that a column was skipped.
    EXPECT_EQ(protocolRows(), (QStringList{"MV_CHECKPOINT|column already exist OBJEKT|ERROR",
                                           "MV_CHECKPOINT|add column CHECKPOINT|OK"}));
}

TEST_F(SchemaChangesTest, AFailedAddStopsTheList)
{
    openServer(Mssql);
    scriptObjectsTable();
    // The last argument limits the failure to a statement containing this text, here the first
    // ALTER.
    fake->failNext(QStringLiteral("execute"), {{102, QStringLiteral("syntax"), QStringLiteral("ODBC")}},
                   QStringLiteral("ADD CHE_OBJEKT"));
    EXPECT_FALSE(AddColumns(201, {"OBJEKT", "CHECKPOINT"}, {4, 4}, nullptr, nullptr, false, true));
    // The failed statement is recorded as well. Neither its UPDATE nor anything for CHECKPOINT
    // follows, so a failure leaves later columns of the list unadded.
    EXPECT_EQ(executed(), QStringList{"ALTER TABLE MV_CHECKPOINT ADD CHE_OBJEKT INT DEFAULT 0"});
    EXPECT_EQ(protocolRows(), QStringList{"MV_CHECKPOINT|error add column OBJEKT|ERROR"});
    EXPECT_TRUE(boxes().isEmpty());
}

// ---- Other operations on a server ----

TEST_F(SchemaChangesTest, AlterColumnTypeStatements)
{
    // The two blanks after the column name belong to the result: the statement writes one and the
    // type text starts with another.
    const std::array<const char *, 4> expected = {
        "", "ALTER TABLE MV_PLANUNG ALTER COLUMN PLA_STATION  TEXT ", "ALTER TABLE MV_PLANUNG MODIFY PLA_STATION  TEXT ",
        "ALTER TABLE MV_PLANUNG MODIFY (PLA_STATION  CLOB )"};
    for (int d = Mssql; d <= Oracle; ++d) {
        openServer(d);
        scriptObjectsTable();
        qint16 size = 0;
        EXPECT_TRUE(DBTOOLS::AlterColumnType(203, "STATION", 12, size)) << dialectNames[d];
        EXPECT_EQ(executed(), QStringList{QString::fromUtf8(expected[d])}) << dialectNames[d];
    }
    // A default reaches the statement on SQL Anywhere and Oracle, not on SQL Server.
    const std::array<const char *, 4> withDefault = {
        "", "ALTER TABLE MV_PLANUNG ALTER COLUMN PLA_ZAHL  INT ", "ALTER TABLE MV_PLANUNG MODIFY PLA_ZAHL  INTEGER DEFAULT 3",
        "ALTER TABLE MV_PLANUNG MODIFY (PLA_ZAHL  NUMBER DEFAULT 3)"};
    for (int d = Mssql; d <= Oracle; ++d) {
        openServer(d);
        scriptObjectsTable();
        qint16 size = 0;
        const vb::Variant three(3);
        // The name already carries its prefix and does not get a second one. PLA_ZAHL is not in
        // the scripted catalog, yet the statement is sent: on a server AlterColumnType checks the
        // table but leaves a missing column to the server.
        EXPECT_TRUE(DBTOOLS::AlterColumnType(203, "PLA_ZAHL", 4, size, &three)) << dialectNames[d];
        EXPECT_EQ(executed(), QStringList{QString::fromUtf8(withDefault[d])}) << dialectNames[d];
    }
    // A missing table fails.
    catalog.tables.clear();
    qint16 size = 0;
    EXPECT_FALSE(DBTOOLS::AlterColumnType(203, "STATION", 12, size));
}

TEST_F(SchemaChangesTest, ChangeFieldLengthStatements)
{
    // The length change writes VARCHAR on Oracle too, without the parentheses and the VARCHAR2
    // that the other operations use there.
    const std::array<const char *, 4> expected = {"", "ALTER TABLE MV_PLANUNG ALTER COLUMN PLA_STATION VARCHAR(80)",
                                                  "ALTER TABLE MV_PLANUNG MODIFY PLA_STATION VARCHAR(80)",
                                                  "ALTER TABLE MV_PLANUNG MODIFY PLA_STATION VARCHAR(80)"};
    for (int d = Mssql; d <= Oracle; ++d) {
        openServer(d);
        scriptObjectsTable();
        EXPECT_TRUE(DBTOOLS::ChangeFieldLength(203, "STATION", 80)) << dialectNames[d];
        EXPECT_EQ(executed(), QStringList{QString::fromUtf8(expected[d])}) << dialectNames[d];
    }
    catalog.tables.clear();
    // Unlike AlterColumnType, a missing table counts as success here.
    EXPECT_TRUE(DBTOOLS::ChangeFieldLength(203, "STATION", 80));
}

TEST_F(SchemaChangesTest, AFailedLengthChangeIsShownUnlessSilent)
{
    for (bool silent : {true, false}) {
        openServer(Mssql);
        scriptObjectsTable();
        // The boxes of an earlier round have to go first, or the silent and the visible case could
        // not be told apart.
        testsupport::messages().clear();
        fake->failNext(QStringLiteral("execute"), {{2705, QStringLiteral("no such column"), QStringLiteral("ODBC")}});
        EXPECT_FALSE(DBTOOLS::ChangeFieldLength(203, "STATION", 80, silent));
        if (silent) {
            EXPECT_TRUE(boxes().isEmpty());
        } else {
            // After the statement's own report, the box of the operation.
            ASSERT_FALSE(boxes().isEmpty());
            // The last box is the one of the operation itself. It has to name the full column, the
            // table and the error number of the server, so that the user can see which change
            // failed and why.
            const QString text = boxes().last().text;
            EXPECT_TRUE(text.contains(QStringLiteral("'PLA_STATION'"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("MV_PLANUNG")));
            EXPECT_TRUE(text.contains(QStringLiteral("2705")));
            EXPECT_EQ(boxes().last().style, ui::OkOnly);
        }
        EXPECT_EQ(VBTools::WaitCursorLevel(), 0);
    }
}

TEST_F(SchemaChangesTest, RenameColumnStatements)
{
    // The Oracle entry stays empty and the loop ends at SQL Anywhere, because Oracle takes several
    // statements and has its own test. In sp_rename the old name is qualified with the table,
    // while the new name is the bare column name.
    const std::array<const char *, 4> expected = {"", "EXEC sp_rename 'MV_PLANUNG.PLA_STATION', 'PLA_STATIONEN', 'COLUMN'",
                                                  "ALTER TABLE MV_PLANUNG RENAME PLA_STATION TO PLA_STATIONEN", ""};
    for (int d = Mssql; d <= Anywhere; ++d) {
        openServer(d);
        scriptObjectsTable();
        EXPECT_TRUE(DBTOOLS::RenameColumn(203, "STATION", "STATIONEN")) << dialectNames[d];
        EXPECT_EQ(executed(), QStringList{QString::fromUtf8(expected[d])}) << dialectNames[d];
    }
}

TEST_F(SchemaChangesTest, RenameColumnOnOracleCopiesThroughANewColumn)
{
    openServer(Oracle);
    scriptObjectsTable();
    // Describes the old column. The new one is built from this type and size, so type 10 with size
    // 40 becomes VARCHAR2(40).
    catalog.info.type = 10;
    catalog.info.size = 40;
    EXPECT_TRUE(DBTOOLS::RenameColumn(203, "STATION", "STATIONEN"));
    const QStringList sql = executed();
    // An assertion that ends the test, since the lines below read the list by index.
    ASSERT_EQ(sql.size(), 3);
    EXPECT_EQ(sql.at(0), QStringLiteral("ALTER TABLE MV_PLANUNG ADD (PLA_STATIONEN VARCHAR2(40) DEFAULT NULL)"));
    // The new column takes the values of the old one.
    EXPECT_EQ(sql.at(1), QStringLiteral("UPDATE MV_PLANUNG SET PLA_STATIONEN = PLA_STATION"));
    // The drop has to come last, because the UPDATE before it still reads the old column.
    EXPECT_EQ(sql.at(2), QStringLiteral("ALTER TABLE MV_PLANUNG DROP COLUMN PLA_STATION CASCADE CONSTRAINTS"));
}

// The result depends on which of the two names exist. Only the old name leads to a rename; the
// cases here are the ones that must not send anything.
TEST_F(SchemaChangesTest, RenameColumnCountsADoneRenameAndRefusesAClash)
{
    openServer(Mssql);
    scriptObjectsTable();
    // Only the new name: already done.
    EXPECT_TRUE(DBTOOLS::RenameColumn(203, "OLD", "STATION"));
    // Neither name.
    EXPECT_FALSE(DBTOOLS::RenameColumn(203, "OLD", "NEW"));
    // Both names.
    catalog.columns << QStringLiteral("MV_PLANUNG.PLA_OLD");
    EXPECT_FALSE(DBTOOLS::RenameColumn(203, "OLD", "STATION"));
    // A missing table.
    catalog.tables.clear();
    EXPECT_FALSE(DBTOOLS::RenameColumn(203, "OLD", "NEW"));
    // Holds for all four calls, including the one that returned true.
    EXPECT_TRUE(executed().isEmpty());
}

TEST_F(SchemaChangesTest, DropColumnStatements)
{
    const std::array<const char *, 4> expected = {"", "ALTER TABLE MV_PLANUNG DROP COLUMN PLA_STATION",
                                                  "ALTER TABLE MV_PLANUNG DELETE PLA_STATION",
                                                  "ALTER TABLE MV_PLANUNG DROP COLUMN PLA_STATION CASCADE CONSTRAINTS"};
    for (int d = Mssql; d <= Oracle; ++d) {
        openServer(d);
        scriptObjectsTable();
        EXPECT_TRUE(DBTOOLS::DropColumn(203, "STATION")) << dialectNames[d];
        // A column that does not exist is nothing to do.
        EXPECT_TRUE(DBTOOLS::DropColumn(203, "NOTHERE")) << dialectNames[d];
        // Two calls were made but one statement is expected, so the missing column was recognised
        // from the catalog and not by a failed DROP.
        EXPECT_EQ(executed(), QStringList{QString::fromUtf8(expected[d])}) << dialectNames[d];
    }
    // Applies to the connection opened last, the Oracle one, and fails its next statement. The
    // result must then be false.
    fake->failNext(QStringLiteral("execute"), {{1, QStringLiteral("locked"), QStringLiteral("ODBC")}});
    EXPECT_FALSE(DBTOOLS::DropColumn(203, "STATION", false, true));
}

TEST_F(SchemaChangesTest, SetAutoIncrementPerServer)
{
    // The text has to be registered before the case further down that shows message 2385.
    addMessage(2385, 3);
    openServer(Anywhere);
    scriptObjectsTable();
    catalog.info.type = 4;
    EXPECT_TRUE(DBTOOLS::SetAutoIncrement(201, "RECID"));
    EXPECT_EQ(executed(), QStringList{"ALTER TABLE MV_CHECKPOINT MODIFY CHE_RECID DEFAULT AUTOINCREMENT"});
    // A column not found fails, a missing table succeeds.
    EXPECT_FALSE(DBTOOLS::SetAutoIncrement(201, "NOTHERE"));
    // Table 15 is not among the scripted tables, which makes it the missing one.
    EXPECT_TRUE(DBTOOLS::SetAutoIncrement(15, "RECID"));

    // Already counting.
    fake->clearCalls();
    catalog.info.autoIncrement = true;
    EXPECT_TRUE(DBTOOLS::SetAutoIncrement(201, "RECID"));
    EXPECT_TRUE(executed().isEmpty());

    // Not a Long column: message 2385 with the column as written and the table.
    catalog.info.autoIncrement = false;
    catalog.info.type = 10;
    // First silent, then visible: both calls return false, but only the second shows the message.
    // The order lets the check for one message count just the second call.
    EXPECT_FALSE(DBTOOLS::SetAutoIncrement(201, "RECID", false, true));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_FALSE(DBTOOLS::SetAutoIncrement(201, "RECID"));
    expectOneMessage(2385, 48, "RECID", "MV_CHECKPOINT");

    // SQL Server cannot make a column count afterwards.
    openServer(Mssql);
    scriptObjectsTable();
    catalog.info.type = 4;
    // The column is a Long again, so the refusal comes from the server type alone, and it happens
    // before any statement is sent.
    EXPECT_FALSE(DBTOOLS::SetAutoIncrement(201, "RECID"));
    EXPECT_TRUE(executed().isEmpty());
    EXPECT_EQ(VBTools::WaitCursorLevel(), 0);
}

// ---- On the database file ----

class SchemaChangesFileTest : public SchemaChangesTest {
protected:
    void SetUp() override
    {
        SchemaChangesTest::SetUp();
        // MV_CHECKPOINT has the key column CHE_RECID, while MV_PLANUNG has none. The failing copy
        // further down depends on that difference. The third row holds a Null, to show that
        // changes keep it as Null.
        openFile({"CREATE TABLE MV_CHECKPOINT (CHE_RECID INTEGER PRIMARY KEY, CHE_CODE VARCHAR(10), "
                  "CHE_TEXT VARCHAR(20), CHE_MENGE INTEGER)",
                  "INSERT INTO MV_CHECKPOINT (CHE_CODE, CHE_TEXT, CHE_MENGE) VALUES ('A', 'eins', 1)",
                  "INSERT INTO MV_CHECKPOINT (CHE_CODE, CHE_TEXT, CHE_MENGE) VALUES ('B', 'zwei', 2)",
                  "INSERT INTO MV_CHECKPOINT (CHE_CODE, CHE_TEXT, CHE_MENGE) VALUES ('C', NULL, 3)",
                  "CREATE TABLE MV_PLANUNG (PLA_NR INTEGER, PLA_TEXT VARCHAR(10))",
                  "INSERT INTO MV_PLANUNG (PLA_NR, PLA_TEXT) VALUES (5, 'x')"});
        // A skip during SetUp also keeps the test body from running, so the tests below can rely
        // on table definitions being available.
        if (!definitionsSupported())
            GTEST_SKIP() << "the engine keeps no table definitions yet";
    }

    // Every row as "code|text|menge|extra columns...", in key order.
    QStringList rows()
    {
        QStringList out;
        DBTOOLS::RecordsetPtr rs;
        // SELECT * makes added, moved and dropped columns visible in the cells. If the query
        // cannot be opened, a marker is returned that matches no expected row, so the comparison
        // fails with a readable text.
        if (!DBTOOLS::OpenRS(rs, QStringLiteral("SELECT * FROM MV_CHECKPOINT ORDER BY CHE_RECID"), db::dbOpenSnapshot,
                             0, true))
            return {QStringLiteral("<no open>")};
        for (; !rs->eof(); rs->moveNext()) {
            QStringList cells;
            // Starts at 1 to leave out the key, which is the first column.
            for (int i = 1; i < rs->fieldCount(); ++i)
                cells << (rs->value(i).isNull() ? QStringLiteral("<null>") : rs->value(i).toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // Looks the column up without regard to case. If it is absent, an empty definition comes back,
    // and the tests take an empty name as the sign that the column does not exist.
    db::ColumnDef column(const QString &name)
    {
        for (const db::ColumnDef &c : DBTOOLS::CurrentDB()->columnDefs(QStringLiteral("MV_CHECKPOINT"))) {
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return c;
        }
        return {};
    }
};

TEST_F(SchemaChangesFileTest, AddColumnsKeepsTheRowsAndFillsThem)
{
    QList<qint16> sizes{0, 0, 15, 0};
    EXPECT_TRUE(AddColumns(201, {"OBJEKT", "ZEIT", "NAME", "ZAEHLER"}, {4, 13, 10, 3}, &sizes, nullptr, false, true,
                           true));
    // The four added cells follow the order of the names: 0 for the long, 00:00 for the time, Null
    // for the text and 0 for the small number. Row A thus grows from A\|eins\|1 to
    // A\|eins\|1\|0\|00:00\|<null>\|0.
    EXPECT_EQ(rows(), (QStringList{"A|eins|1|0|00:00|<null>|0", "B|zwei|2|0|00:00|<null>|0",
                                   "C|<null>|3|0|00:00|<null>|0"}));
    // The file has no separate time type here: a column asked for as 13 is stored as a date.
    EXPECT_EQ(column("CHE_ZEIT").type, db::dbDate);
    EXPECT_EQ(column("CHE_NAME").size, 15);
    EXPECT_EQ(protocolRows().size(), 4);
}

TEST_F(SchemaChangesFileTest, ATextWithoutSizeEndsTheAddWithoutARow)
{
    QList<qint16> sizes{0};
    // On the file a text of size 0 is refused, whereas the type text for the servers turns 0 into
    // 255. The caller learns of it only from the result, as no column and no protocol row are
    // left.
    EXPECT_FALSE(AddColumns(201, {"NAME"}, {10}, &sizes, nullptr, false, true));
    EXPECT_TRUE(column("CHE_NAME").name.isEmpty());
    EXPECT_TRUE(protocolRows().isEmpty());
    EXPECT_EQ(VBTools::WaitCursorLevel(), 0);
}

TEST_F(SchemaChangesFileTest, ChangesKeepEveryRow)
{
    qint16 size = 0;
    ASSERT_TRUE(DBTOOLS::AlterColumnType(201, "TEXT", 12, size, nullptr, true));
    EXPECT_EQ(column("CHE_TEXT").type, db::dbMemo);
    EXPECT_TRUE(column("CHE_TEXTTMP").name.isEmpty());
    // The retype goes through a temporary column, and the new CHE_TEXT ends up behind CHE_MENGE.
    // Code that reads columns by position would notice: A\|eins\|1 has become A\|1\|eins.
    EXPECT_EQ(rows(), (QStringList{"A|1|eins", "B|2|zwei", "C|3|<null>"}));

    ASSERT_TRUE(DBTOOLS::ChangeFieldLength(201, "CHE_CODE", 40, true));
    EXPECT_EQ(column("CHE_CODE").size, 40);
    ASSERT_TRUE(DBTOOLS::RenameColumn(201, "MENGE", "ANZAHL", true));
    EXPECT_FALSE(column("CHE_ANZAHL").name.isEmpty());
    ASSERT_TRUE(DBTOOLS::DropColumn(201, "CODE"));
    // The renamed CHE_ANZAHL keeps its place and values, and with CHE_CODE gone the rows begin
    // with it.
    EXPECT_EQ(rows(), (QStringList{"1|eins", "2|zwei", "3|<null>"}));
}

TEST_F(SchemaChangesFileTest, AFailedRetypeKeepsTheTemporaryColumn)
{
    // Given by name the table has no prefix, so the copy's condition names a
    // key column it lacks and the copy fails.
    qint16 size = 0;
    EXPECT_FALSE(DBTOOLS::AlterColumnType("MV_PLANUNG", "PLA_TEXT", 12, size, nullptr, true));
    QStringList names;
    for (const db::ColumnDef &c : DBTOOLS::CurrentDB()->columnDefs("MV_PLANUNG"))
        names << vb::UCase(c.name);
    // The original column is still there beside the temporary one, so the old values are not lost
    // when the copy fails. The leftover PLA_TEXTTMP remains in the table.
    EXPECT_EQ(names, (QStringList{"PLA_NR", "PLA_TEXT", "PLA_TEXTTMP"}));
}

TEST_F(SchemaChangesFileTest, SetAutoIncrementMarksTheField)
{
    // The number 203 supplies the prefix, so NR means PLA_NR, an INTEGER column that does not
    // count yet.
    ASSERT_TRUE(DBTOOLS::SetAutoIncrement(203, "NR", false, true));
    bool counting = false;
    for (const db::ColumnDef &c : DBTOOLS::CurrentDB()->columnDefs("MV_PLANUNG"))
        counting = counting || (c.name == QStringLiteral("PLA_NR") && c.autoIncrement);
    EXPECT_TRUE(counting);
    // Already counting.
    EXPECT_TRUE(DBTOOLS::SetAutoIncrement(203, "NR", false, true));
}

}  // namespace
