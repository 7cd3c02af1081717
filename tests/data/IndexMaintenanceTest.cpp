// Index maintenance: names, equal indexes, creation and removal with their
// protocol rows, on a recording server engine and on a database file.

#include <gtest/gtest.h>

#include "data/SQLDefinition.h"
#include "tests/data/SchemaOpsFixture.h"

namespace {

using DBTOOLS::CreateIndex;
using DBTOOLS::FindEqualIndex;
using DBTOOLS::FindIndexNames;

// Tests script what the server engine answers and which indexes the catalogue lists, then call the
// index functions and check the returned value, the recorded SQL text and the protocol rows. Table
// number 15 resolves to MV_BEREICH, whose fields carry the prefix BA_; number 16 stands for a
// table that does not exist.
class IndexMaintenanceTest : public SchemaOpsFixture {
protected:
    // Lists MV_BEREICH as the one existing table after the server is open, so 15 is found and 16
    // is missing. Index entries are left to the test, which sets catalog.indexes itself where it
    // needs some.
    void openWithAreas(int dialect)
    {
        openServer(dialect);
        catalog.tables = {QStringLiteral("MV_BEREICH")};
    }

    // Builds a result with a single column and one row per value, in the order given. An empty
    // list gives the column without rows.
    static db::FakeResult rowsOf(const QString &column, const QStringList &values)
    {
        db::FakeResult r;
        r.columns = {column};
        for (const QString &v : values)
            r.rows.append({vb::Variant(v)});
        return r;
    }
};

// ---- Names ----

TEST_F(IndexMaintenanceTest, NextFreeNameOnSqlServer)
{
    openWithAreas(Mssql);
    // With no index listed yet, numbering starts at 1.
    EXPECT_EQ(FindIndexNames(15), QStringLiteral("MV_BEREICHI1"));
    // An entry reads name, then UNIQUE or nothing, then the fields with their directions, parted
    // by "~" and closed by ";".
    catalog.indexes = QStringLiteral("MV_BEREICHI1~~BA_CODE ASC;MV_BEREICHI3~UNIQUE~BA_BEZEICH ASC;OTHER~~BA_X ASC;");
    // The new number is the highest one in use plus one: 1 and 3 are taken, so 4 comes out and the
    // gap at 2 stays open. OTHER does not follow the name pattern and has no effect.
    EXPECT_EQ(FindIndexNames(15), QStringLiteral("MV_BEREICHI4"));
    // A missing table gives no name.
    EXPECT_EQ(FindIndexNames(16, "X"), QString());
    // A long name is cut to 24 characters before the "I".
    catalog.tables << QStringLiteral("MV_A_VERY_LONG_TABLE_NAME_TOO");
    // Without the old entries the expected number is 1 again, so the next check is about the cut
    // alone.
    catalog.indexes.clear();
    EXPECT_EQ(FindIndexNames("MV_A_VERY_LONG_TABLE_NAME_TOO"), QStringLiteral("MV_A_VERY_LONG_TABLE_NAMI1"));
}

TEST_F(IndexMaintenanceTest, NextFreeNameFromTheCatalogueOfAnywhereAndOracle)
{
    // The position in both arrays is the dialect value, so the places before Anywhere stay empty
    // and are not read by the loop.
    const std::array<const char *, 4> queries = {
        "", "",
        "select * from sys.sysindexes where tname = 'MV_BEREICH' and creator = 'meravo' and iname like 'MV_BEREICHI%'",
        "select index_name from all_indexes where upper(table_name) = 'MV_BEREICH' and upper(owner) = 'MERAVO' and "
        "upper(index_name) like 'MV_BEREICHI%'"};
    const std::array<const char *, 4> columns = {"", "", "iname", "INDEX_NAME"};
    for (int d = Anywhere; d <= Oracle; ++d) {
        openWithAreas(d);
        const QString query = QString::fromUtf8(queries[d]);
        // The suffixes are compared as numbers: 12 is the highest, so 13 follows. MV_BEREICHIX
        // fits the LIKE pattern but has no number after the "I" and must not disturb the count.
        fake->setResult(query, rowsOf(columns[d], {"MV_BEREICHI1", "MV_BEREICHI12", "MV_BEREICHIX"}));
        EXPECT_EQ(FindIndexNames(15, "ignored"), QStringLiteral("MV_BEREICHI13")) << dialectNames[d];
        // One lookup has to be enough. The count also relies on openServer starting with an empty
        // call record, because the previous pass made two lookups.
        ASSERT_EQ(fake->callsOf("openRecordset").size(), 1);
        EXPECT_EQ(fake->callsOf("openRecordset").first().text, query);
        EXPECT_EQ(fake->callsOf("openRecordset").first().type, db::dbOpenSnapshot);
        // A catalogue that cannot be read gives the base alone.
        fake->failNext(QStringLiteral("openRecordset"), {{1, QStringLiteral("no"), QStringLiteral("ODBC")}});
        // The base still ends in "I" but has no number, which sets a failed lookup apart from a
        // missing table, where the name is empty.
        EXPECT_EQ(FindIndexNames(15, QString(), true), QStringLiteral("MV_BEREICHI")) << dialectNames[d];
    }
}

TEST_F(IndexMaintenanceTest, TheStatementBuilderTakesTheNextFreeName)
{
    openWithAreas(Mssql);
    // Only number 2 is taken, so the builder has to arrive at 3 by the same highest-plus-one rule.
    catalog.indexes = QStringLiteral("MV_BEREICHI2~~BA_CODE ASC;");
    SQLDefinition q;
    q.SQLRecordMode(DBTOOLS::PassThroughMode());
    // The empty name makes the builder look for a free one itself. The two spaces after CREATE
    // belong to the expected text of an index that is not unique.
    const QString sql = q.SQLCreateIndex(15, QString(), false, {"CODE"});
    EXPECT_TRUE(sql.startsWith(QStringLiteral("CREATE  INDEX MV_BEREICHI3"))) << sql.toStdString();
}

// ---- Equal indexes ----

TEST_F(IndexMaintenanceTest, EqualIndexFromTheIndexListOfSqlServerAndOracle)
{
    for (int d : {Mssql, Oracle}) {
        openWithAreas(d);
        // IX_PLAIN and IX_UNIQUE differ only in uniqueness, and IX_CODE holds just the first field
        // of both, so each lookup below has exactly one right answer.
        catalog.indexes = QStringLiteral(
            "IX_PLAIN~~BA_CODE ASC,BA_BEZEICH DESC;IX_UNIQUE~UNIQUE~BA_CODE ASC,BA_BEZEICH DESC;IX_CODE~~BA_CODE ASC;");
        // Fields are normalised before comparing: "code" becomes "BA_CODE ASC", and "bezeich
        // desc" with its two spaces becomes "BA_BEZEICH DESC". Fields already written with prefix
        // and direction, as in the next call, give the same result.
        EXPECT_EQ(FindEqualIndex(15, {"code", "bezeich  desc"}, false), QStringLiteral("IX_PLAIN")) << dialectNames[d];
        EXPECT_EQ(FindEqualIndex(15, {"BA_CODE ASC", "BEZEICH DESC"}, true), QStringLiteral("IX_UNIQUE"));
        // A shared first field is not enough: IX_PLAIN also begins with BA_CODE, but the whole
        // field list has to agree.
        EXPECT_EQ(FindEqualIndex(15, {"CODE"}, false), QStringLiteral("IX_CODE"));
        // Direction and order count.
        EXPECT_EQ(FindEqualIndex(15, {"CODE", "BEZEICH"}, false), QString());
        EXPECT_EQ(FindEqualIndex(15, {"BEZEICH DESC", "CODE"}, false), QString());
        // IX_CODE has the right field but is not unique, so a search for a unique index does not
        // accept it.
        EXPECT_EQ(FindEqualIndex(15, {"CODE"}, true), QString());
    }
}

TEST_F(IndexMaintenanceTest, EqualIndexFromTheSystemTableOfAnywhere)
{
    openWithAreas(Anywhere);
    // No result is scripted yet, so nothing is found. The call serves to record the query text,
    // which is checked and then used as the key for the scripted result.
    EXPECT_EQ(FindEqualIndex(15, {"code"}, true), QString());
    ASSERT_EQ(opened().size(), 1);
    const QString query = opened().first();
    EXPECT_TRUE(query.contains(QStringLiteral("SYS.SYSINDEXES"))) << query.toStdString();
    EXPECT_TRUE(query.contains(QStringLiteral("tname = 'MV_BEREICH'")));
    EXPECT_TRUE(query.contains(QStringLiteral("colnames ='BA_CODE ASC'")));
    EXPECT_TRUE(query.contains(QStringLiteral("indextype='UNIQUE'")));
    fake->setResult(query, rowsOf("iname", {"MV_BEREICHI7"}));
    EXPECT_EQ(FindEqualIndex(15, {"code"}, true), QStringLiteral("MV_BEREICHI7"));

    // Temporary tables are not in the catalogue.
    fake->clearCalls();
    // The last argument marks the table as temporary. The answer is empty without a query being
    // opened, although a result for that query is still scripted.
    EXPECT_EQ(FindEqualIndex(15, {"code"}, true, false, true), QString());
    EXPECT_TRUE(opened().isEmpty());
}

// ---- Creating ----

TEST_F(IndexMaintenanceTest, CreateIndexRunsTheStatementAndLogsTheFields)
{
    openWithAreas(Mssql);
    // The result is a Variant with three outcomes: true for success, false for a failed statement
    // and empty for a missing table.
    EXPECT_EQ(CreateIndex(15, false, {"CODE", "BEZEICH"}), vb::Variant(true));
    EXPECT_EQ(executed(), QStringList{"CREATE  INDEX MV_BEREICHI1 ON MV_BEREICH (BA_CODE, BA_BEZEICH) "});
    // The row shows the fields as the caller gave them, without BA_. Each is followed by a comma
    // and a space, which explains the comma and double space before "has".
    EXPECT_EQ(protocolRows(), QStringList{"MV_BEREICH|Index CODE, BEZEICH,  has been created|OK"});
}

TEST_F(IndexMaintenanceTest, CreateIndexLeavesAnEqualIndexAlone)
{
    openWithAreas(Oracle);
    catalog.indexes = QStringLiteral("IX1~UNIQUE~BA_CODE ASC;");
    // An equal index counts as success, so the call returns true without running a statement or
    // writing a row.
    EXPECT_EQ(CreateIndex(15, true, {"code"}), vb::Variant(true));
    EXPECT_TRUE(executed().isEmpty());
    EXPECT_TRUE(protocolRows().isEmpty());
    // A missing table gives nothing.
    EXPECT_TRUE(CreateIndex(16, true, {"code"}).isEmpty());
}

TEST_F(IndexMaintenanceTest, AFailedCreateIsLoggedWithTheErrorText)
{
    openWithAreas(Mssql);
    fake->failNext(QStringLiteral("execute"), {{1913, QStringLiteral("index exists"), QStringLiteral("ODBC")}});
    EXPECT_EQ(CreateIndex(15, true, {"CODE"}, QString(), true), vb::Variant(false));
    const QStringList rows = protocolRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral("MV_BEREICH|ERROR: Index CODE,  not created")));
    EXPECT_TRUE(rows.first().contains(QStringLiteral("index exists")));
    EXPECT_TRUE(rows.first().endsWith(QStringLiteral("|ERROR")));
}

TEST_F(IndexMaintenanceTest, OnAnywhereATemporaryTablesIndexIgnoresErrors)
{
    openWithAreas(Anywhere);
    fake->failNext(QStringLiteral("execute"), {{1, QStringLiteral("no"), QStringLiteral("ODBC")}});
    // Both calls meet the same failure and differ only in the last argument: true marks a
    // temporary table and turns the error into success, false reports it.
    EXPECT_EQ(CreateIndex(15, false, {"CODE"}, QString(), true, true), vb::Variant(true));
    fake->failNext(QStringLiteral("execute"), {{1, QStringLiteral("no"), QStringLiteral("ODBC")}});
    EXPECT_EQ(CreateIndex(15, false, {"CODE"}, QString(), true, false), vb::Variant(false));
}

// ---- Removing ----

TEST_F(IndexMaintenanceTest, DropIndexStatementsAndRows)
{
    // Indexed by dialect value like the arrays above. SQL Server and Anywhere name the index
    // together with its table, Oracle names the index alone.
    const std::array<const char *, 4> expected = {"", "DROP INDEX MV_BEREICH.IX1", "DROP INDEX MV_BEREICH.IX1",
                                                  "DROP INDEX IX1"};
    for (int d = Mssql; d <= Oracle; ++d) {
        openWithAreas(d);
        EXPECT_TRUE(DBTOOLS::DropIndex(15, "IX1")) << dialectNames[d];
        EXPECT_EQ(executed(), QStringList{QString::fromUtf8(expected[d])}) << dialectNames[d];
    }
    EXPECT_EQ(protocolRows().first(), QStringLiteral("MV_BEREICH|Index IX1 has been deletetd|OK"));
    // The connection of the last pass, Oracle, is still open here.
    fake->failNext(QStringLiteral("execute"), {{1418, QStringLiteral("not there"), QStringLiteral("ODBC")}});
    EXPECT_FALSE(DBTOOLS::DropIndex(15, "IX2", true));
    EXPECT_TRUE(protocolRows().last().startsWith(QStringLiteral("MV_BEREICH|ERROR: Index IX2 not deletetd")));
    // A missing table: nothing to do, nothing logged.
    const qsizetype logged = protocolRows().size();
    // A missing table counts as success when dropping, whereas CreateIndex returns an empty
    // Variant for it.
    EXPECT_TRUE(DBTOOLS::DropIndex(16, "IX1"));
    EXPECT_EQ(protocolRows().size(), logged);
}

TEST_F(IndexMaintenanceTest, DropIndexByFieldsDropsBothKinds)
{
    openWithAreas(Mssql);
    catalog.indexes = QStringLiteral("IX_N~~BA_CODE ASC;IX_U~UNIQUE~BA_CODE ASC;");
    EXPECT_TRUE(DBTOOLS::DropIndexByFields(15, {"CODE"}));
    // The plain index goes first and the unique one second; the failure case below depends on this
    // order.
    EXPECT_EQ(executed(), (QStringList{"DROP INDEX MV_BEREICH.IX_N", "DROP INDEX MV_BEREICH.IX_U"}));
    EXPECT_EQ(protocolRows(), (QStringList{"MV_BEREICH|Index IX_N has been deletetd|OK",
                                           "MV_BEREICH|Index IX_N has been deletetd|OK",
                                           "MV_BEREICH|Index IX_U has been deletetd|OK"}));

    // A failed first drop keeps the unique index.
    fake->clearCalls();
    fake->failNext(QStringLiteral("execute"), {{1, QStringLiteral("no"), QStringLiteral("ODBC")}});
    EXPECT_FALSE(DBTOOLS::DropIndexByFields(15, {"CODE"}, true));
    EXPECT_EQ(executed(), QStringList{"DROP INDEX MV_BEREICH.IX_N"});

    // Neither kind, or no table: nothing to do.
    fake->clearCalls();
    EXPECT_TRUE(DBTOOLS::DropIndexByFields(15, {"BEZEICH"}));
    EXPECT_TRUE(DBTOOLS::DropIndexByFields(16, {"CODE"}));
    EXPECT_TRUE(executed().isEmpty());
}

// ---- Columns of a named index ----

TEST_F(IndexMaintenanceTest, IndexColumnsOfSqlServer)
{
    openWithAreas(Mssql);
    const QString query = QStringLiteral("exec sp_indexes @table_server = 'srv',@table_name  = 'MV_BEREICH',"
                                         "@table_catalog = 'hyg',@index_name = 'IX1'");
    db::FakeResult r;
    r.columns = {"COLUMN_NAME", "ASC_OR_DESC"};
    // The direction comes as "A" or "D", and the lower-case "ba_code" has to match CODE all the
    // same.
    r.rows = {{vb::Variant("ba_code"), vb::Variant("A")}, {vb::Variant("BA_BEZEICH"), vb::Variant("D")}};
    fake->setResult(query, r);
    EXPECT_TRUE(DBTOOLS::IndexHasColumns(15, "IX1", {"CODE", "bezeich desc"}));
    EXPECT_EQ(opened().first(), query);
    EXPECT_FALSE(DBTOOLS::IndexHasColumns(15, "IX1", {"CODE", "BEZEICH"}));
    // The number of fields must agree as well: one field too few fails here, one too many in the
    // next check.
    EXPECT_FALSE(DBTOOLS::IndexHasColumns(15, "IX1", {"CODE"}));
    EXPECT_FALSE(DBTOOLS::IndexHasColumns(15, "IX1", {"CODE", "BEZEICH DESC", "X"}));
    // No rows.
    EXPECT_FALSE(DBTOOLS::IndexHasColumns(15, "IX2", {"CODE"}));
}

TEST_F(IndexMaintenanceTest, IndexColumnsOfOracleAndAnywhere)
{
    openWithAreas(Oracle);
    // Run without a scripted result to obtain the query text, which then serves as the key for the
    // row below.
    EXPECT_FALSE(DBTOOLS::IndexHasColumns(15, "IX1", {"CODE DESC"}));
    ASSERT_EQ(opened().size(), 1);
    const QString query = opened().first();
    EXPECT_TRUE(query.contains(QStringLiteral("ALL_IND_COLUMNS"))) << query.toStdString();
    EXPECT_TRUE(query.contains(QStringLiteral("INDEX_NAME = 'IX1'")));
    EXPECT_TRUE(query.contains(QStringLiteral("COLUMN_POSITION")));
    db::FakeResult r;
    r.columns = {"COLUMN_NAME", "DESCEND"};
    // Oracle delivers the direction as the word DESC, not as a single letter as on SQL Server.
    r.rows = {{vb::Variant("BA_CODE"), vb::Variant("DESC")}};
    fake->setResult(query, r);
    EXPECT_TRUE(DBTOOLS::IndexHasColumns(15, "IX1", {"CODE DESC"}));

    openWithAreas(Anywhere);
    EXPECT_FALSE(DBTOOLS::IndexHasColumns(15, "IX1", {"CODE"}));
    const QString sa = opened().first();
    EXPECT_TRUE(sa.contains(QStringLiteral("iname = 'IX1'"))) << sa.toStdString();
    // The "_" of the pattern is a plain character.
    EXPECT_TRUE(sa.contains(QStringLiteral("colnames like'BA[_]CODE ASC'"))) << sa.toStdString();
    // On Anywhere the query itself compares the fields through colnames, so a returned row is
    // enough for a match, even though it holds only the index name.
    fake->setResult(sa, rowsOf("iname", {"IX1"}));
    EXPECT_TRUE(DBTOOLS::IndexHasColumns(15, "IX1", {"CODE"}));
}

// ---- On the database file ----

class IndexFileTest : public IndexMaintenanceTest {
protected:
    // The base set-up must come first, because it creates the folders and the language database.
    // Skipping here keeps the test body from running when the engine has no table definitions.
    void SetUp() override
    {
        IndexMaintenanceTest::SetUp();
        openFile({"CREATE TABLE MV_BEREICH (BA_RECID INTEGER PRIMARY KEY, BA_CODE VARCHAR(10), BA_BEZEICH VARCHAR(50))",
                  "INSERT INTO MV_BEREICH (BA_CODE, BA_BEZEICH) VALUES ('A', 'eins')"});
        if (!definitionsSupported())
            GTEST_SKIP() << "the engine keeps no table definitions yet";
    }
};

TEST_F(IndexFileTest, CreateFindAndDropOnTheFile)
{
    // On the file a given name comes back unchanged, while the server lookups above ignore it.
    EXPECT_EQ(FindIndexNames(15, "IXGIVEN"), QStringLiteral("IXGIVEN"));
    // An ASSERT, since every later step needs IX_AREA to exist.
    ASSERT_EQ(CreateIndex(15, false, {"CODE", "BEZEICH DESC"}, "IX_AREA"), vb::Variant(true));
    EXPECT_EQ(FindEqualIndex(15, {"code", "bezeich desc"}, false), QStringLiteral("IX_AREA"));
    EXPECT_EQ(FindEqualIndex(15, {"code", "bezeich desc"}, true), QString());
    // The file engine's check ignores the index name.
    EXPECT_TRUE(DBTOOLS::IndexHasColumns(15, "ANY", {"CODE", "BEZEICH DESC"}));
    EXPECT_FALSE(DBTOOLS::IndexHasColumns(15, "ANY", {"CODE", "BEZEICH"}));
    // Creating it again finds the equal one.
    EXPECT_EQ(CreateIndex(15, false, {"BA_CODE", "BA_BEZEICH DESC"}, "IX_OTHER"), vb::Variant(true));
    // CreateIndex returns true in either case, so only the definitions in the file show that no
    // second index was made.
    for (const db::IndexDef &index : DBTOOLS::CurrentDB()->indexDefs("MV_BEREICH"))
        EXPECT_NE(index.name, QStringLiteral("IX_OTHER"));

    EXPECT_TRUE(DBTOOLS::DropIndexByFields(15, {"CODE", "BEZEICH DESC"}));
    EXPECT_EQ(FindEqualIndex(15, {"code", "bezeich desc"}, false), QString());
    EXPECT_EQ(protocolRows().size(), 3);
}

}  // namespace
