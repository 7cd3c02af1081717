// The expansion of logical table names finds the names a statement holds in
// one pass over an index of the registry; the index must follow every change
// of the registry and match names exactly as a case-insensitive search would.

#include <gtest/gtest.h>

#include "data/DBTOOLSRecords.h"
#include "data/DBTOOLSRegistry.h"

namespace {

class TabPlaceholderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DBTOOLS::InitTabRegistry(40);
        add(1, "MV_PLANUNG", "PLAN_ID", "PLA_");
        add(2, "MV_PLANRELA", "PLANRELA_ID", "PR_");
        add(3, "MV_HAEUFIGKEIT", "HÄUFIGKEIT_ID", "HAE_");
        add(4, "MV_UEBUNG", "ÜBUNG_ID", "UE_");
        add(5, "Plan-Druck", "DRUCK_ID", "", false);
    }

    static void add(qint16 nr, const char *table, const char *id, const char *prefix, bool sql = true)
    {
        TabellenDef def;
        def.TabName = QString::fromUtf8(table);
        def.IDName = QString::fromUtf8(id);
        def.Prefix = QString::fromUtf8(prefix);
        def.IsSQLTable = sql;
        DBTOOLS::SetTabDefinition(nr, def);
    }

    static QString expand(const char *text) { return DBTOOLS::ReplaceTabPlaceholders(QString::fromUtf8(text)); }
};

TEST_F(TabPlaceholderTest, FindsEveryNameWithoutRegardToCase)
{
    const std::pair<const char *, const char *> cases[] = {
        {"SELECT plan_id.CODE, PlanRela_ID.* FROM PLAN_ID, PLANRELA_ID",
         "SELECT MV_PLANUNG.PLA_CODE, MV_PLANRELA.* FROM MV_PLANUNG, MV_PLANRELA"},
        {"SELECT häufigkeit_id.CODE FROM HÄUFIGKEIT_ID", "SELECT MV_HAEUFIGKEIT.HAE_CODE FROM MV_HAEUFIGKEIT"},
        {"SELECT übung_id.X FROM Übung_ID", "SELECT MV_UEBUNG.UE_X FROM MV_UEBUNG"},
        {"DELETE FROM PLAN_ID WHERE PLAN_ID.TEXT = 'PLAN_ID'",
         "DELETE FROM MV_PLANUNG WHERE MV_PLANUNG.PLA_TEXT = 'PLAN_ID'"},
        {"SELECT * FROM DRUCK_ID", "SELECT * FROM DRUCK_ID"},
        {"UPDATE MV_X SET A = 1 WHERE PLA", "UPDATE MV_X SET A = 1 WHERE PLA"},
        {"", ""},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(expand(text), QString::fromUtf8(expected)) << text;
}

TEST_F(TabPlaceholderTest, FollowsChangesOfTheRegistry)
{
    EXPECT_EQ(expand("SELECT * FROM NEU_ID"), "SELECT * FROM NEU_ID");
    add(7, "MV_NEU", "NEU_ID", "NE_");
    EXPECT_EQ(expand("SELECT * FROM NEU_ID"), "SELECT * FROM MV_NEU");
    DBTOOLS::SetTabNameAndPrefix(7, "mv_neu2", "ne2_");
    EXPECT_EQ(expand("SELECT NEU_ID.A FROM NEU_ID"), "SELECT MV_NEU2.NE2_A FROM MV_NEU2");
    DBTOOLS::InitTabRegistry(40);
    EXPECT_EQ(expand("SELECT * FROM NEU_ID"), "SELECT * FROM NEU_ID");
}

TEST_F(TabPlaceholderTest, GivenTablesOnly)
{
    EXPECT_EQ(DBTOOLS::ReplaceTabPlaceholders("SELECT PLAN_ID.A, PLANRELA_ID.B FROM PLAN_ID", 2),
              "SELECT PLAN_ID.A, MV_PLANRELA.PR_B FROM PLAN_ID");
    EXPECT_EQ(DBTOOLS::ReplaceTabPlaceholders("SELECT A FROM X", 1, 2), "SELECT A FROM X");
    // A table given by number is expanded even when it is no SQL table.
    EXPECT_EQ(DBTOOLS::ReplaceTabPlaceholders("FROM druck_id", 5), "FROM PLAN-DRUCK");
}

// The language columns of a table: groups separated by "|", names by ",";
// a name with a logical table name before its "." belongs to that table.
TEST_F(TabPlaceholderTest, LanguageColumnsAndTheirTables)
{
    TabellenDef rela = DBTOOLS::GetTabDefinition(2);
    rela.SprachFelder = QStringLiteral("TEXTD, TEXTE|PLAN_ID.WARUMD , INFO|.X, planrela_id.Y|");
    DBTOOLS::SetTabDefinition(2, rela);

    struct Table {
        int group;
        int n;
        qint16 table;
    };
    const Table tables[] = {{1, 1, 0}, {2, 1, 1}, {2, 2, 0}, {3, 1, 0}, {3, 2, 2}, {1, 0, 0}, {1, 3, 0}, {4, 1, 0}};
    for (const Table &t : tables)
        EXPECT_EQ(DBTOOLS::FindTabByLanguageColumn(2, t.group, t.n), t.table) << t.group << "/" << t.n;

    struct Columns {
        int group;
        std::optional<qint16> other;
        const char *expected;
    };
    const Columns columns[] = {
        {1, std::nullopt, "PR_TEXTD,PR_TEXTE"},
        {1, qint16(1), "PLA_TEXTD,PLA_TEXTE"},
        {2, std::nullopt, "MV_PLANUNG.PLA_WARUMD,PR_INFO"},
        {3, std::nullopt, ".X,MV_PLANRELA.PR_Y"},
        {4, std::nullopt, ""},
    };
    for (const Columns &c : columns)
        EXPECT_EQ(DBTOOLS::GetLanguageColumns(2, c.group, c.other), QString::fromLatin1(c.expected)) << c.group;
}

}  // namespace
