/*
 * Checks how plan grids are turned into stored id lists and filled again from them, against an
 * in-test grid and small catalogue tables. A test puts rows into the grid, calls a MeravoBAS
 * function and compares the list text, the cells or the message boxes that result. In these grids
 * column 1 holds the record number, column 2 the code and column 5 the concentration number.
 * Tables are needed just for filling, so tests that do so call useCatalogues first.
 */
#include <gtest/gtest.h>

#include "framework/MeravoBAS.h"
#include "framework/PlanListFields.h"
#include "platform/grid/SpreadGrid.h"
#include "tests/framework/FrameworkFixture.h"

namespace {

// Fixture with an empty grid of seven columns, the width of a product row: id, code and
// designation, a spare column, then the same three for the concentration.
class PlanGrid : public FrameworkFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs before the grid is sized; an override does not call it by itself.
        FrameworkFixture::SetUp();
        grid.setMaxCols(7);
        grid.setMaxRows(rows);
    }

    // Creates the catalogues the fill functions read. Disinfectant 10040 has more than four
    // digits, and object 8 has a Null designation; both are there for edge cases. Ids such as 99
    // and 4711 are left out on purpose, so that tests can ask for a lost record.
    void useCatalogues()
    {
        useDatabase({
            QStringLiteral("CREATE TABLE MV_DESINFEKT (DES_RECID INTEGER PRIMARY KEY, DES_CODE VARCHAR(20), "
                           "DES_BEZEICH VARCHAR(80), DES_EINWIRK INTEGER)"),
            QStringLiteral("CREATE TABLE MV_KONZENTRATIONEN (KO_RECID INTEGER PRIMARY KEY, KO_CODE VARCHAR(20), "
                           "KO_BEZEICH VARCHAR(80))"),
            QStringLiteral("CREATE TABLE MV_CHECKPOINT (CHE_RECID INTEGER PRIMARY KEY, CHE_CODE VARCHAR(20), "
                           "CHE_BEZEICH VARCHAR(80), CHE_GRUPPE INTEGER, CHE_POSITION INTEGER)"),
            QStringLiteral("INSERT INTO MV_DESINFEKT VALUES (12, 'D1', 'Alkohol', 0)"),
            QStringLiteral("INSERT INTO MV_DESINFEKT VALUES (10040, 'D2', 'Chlor', 0)"),
            QStringLiteral("INSERT INTO MV_KONZENTRATIONEN VALUES (3, 'K3', '3 % 1 h')"),
            QStringLiteral("INSERT INTO MV_CHECKPOINT VALUES (7, 'O7', 'Waschbecken', 1, 10)"),
            QStringLiteral("INSERT INTO MV_CHECKPOINT VALUES (8, 'O8', NULL, 1, 10)"),
        });
    }

    // Rows given as "id|code" (code may be empty).
    void putRows(const QStringList &rowsText)
    {
        // Text lines count from 0 and grid rows from 1. The third part goes to column 5, the
        // concentration number; the first two go to columns 1 and 2.
        for (int r = 0; r < rowsText.size(); ++r) {
            const QStringList parts = rowsText.at(r).split(QLatin1Char('|'));
            for (int c = 0; c < parts.size(); ++c)
                grid.setCellText(c == 2 ? 5 : c + 1, r + 1, parts.at(c));
        }
    }

    // Reads all seven columns of a row, so a comparison also notices text left in a column that
    // should be empty.
    QStringList row(int r) const
    {
        QStringList cells;
        for (int col = 1; col <= 7; ++col)
            cells.append(grid.cellText(col, r));
        return cells;
    }

    int rows = 40;
    grid::SpreadGrid grid;
};

TEST_F(PlanGrid, IdListOfFilledRows)
{
    struct Case {
        const char *name;
        QStringList rows;
        qint32 maximum;
        bool duplicates;
        const char *expected;
        int messages;
    };
    // A row counts when it has both a code and a record number other than 0. In the maximum case,
    // the second 12 is not written but uses up the second of two places, so 7 no longer fits and
    // one message appears.
    const Case cases[] = {
        {"grid order", {"12|A", "105|B", "7|C"}, 30, false, "0012|0105|0007|", 0},
        {"rows without code or id skipped", {"12|", "0|B", "|C", "7|D"}, 30, false, "0007|", 0},
        {"large id", {"10012|A", "1001|B"}, 30, false, "10012|1001|", 0},
        {"duplicate left out", {"12|A", "12|A", "7|C"}, 30, false, "0012|0007|", 0},
        {"duplicate allowed", {"12|A", "12|A"}, 30, true, "0012|0012|", 0},
        {"duplicate counts toward the maximum", {"12|A", "12|A", "7|C"}, 2, false, "0012|", 1},
        {"nothing", {}, 30, false, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The grid and the message log are shared by all cases, so both are emptied before each
        // one. Otherwise a longer earlier case would leave rows behind.
        grid.ClearRange(grid::CellRange{1, 1, 7, rows}, true);
        testsupport::messages().clear();
        putRows(c.rows);
        EXPECT_EQ(MeravoBAS::GetTabIDListe(&grid, c.maximum, 1, c.duplicates).toString(),
                  QString::fromUtf8(c.expected));
        EXPECT_EQ(boxes().size(), c.messages);
    }
}

TEST_F(PlanGrid, ThirtyOneRowsGiveTheFirstThirtyAndOneMessage)
{
    QStringList filled;
    // Both places of %1 take the number, giving "1|C1" up to "31|C31", one row more than the
    // maximum.
    for (int i = 1; i <= 31; ++i)
        filled << QStringLiteral("%1|C%1").arg(i);
    putRows(filled);
    const QString list = MeravoBAS::GetTabIDListe(&grid, 30).toString();
    EXPECT_EQ(IdListField::Ids(list).size(), 30);
    EXPECT_FALSE(IdListField::Contains(list, 31));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.contains(QStringLiteral("MSG22002 [30]"))) << boxes().first().text.toStdString();
}

TEST_F(PlanGrid, OneRowGridGivesTheNumber)
{
    // With a single row the functions return the record number itself instead of a list, and 0
    // when the row is empty. No code is set below, so this form does not ask for one.
    grid.setMaxRows(1);
    EXPECT_EQ(MeravoBAS::GetTabIDListe(&grid, 30).toLong(), 0);
    EXPECT_EQ(MeravoBAS::GetDesTabProductList(&grid, 30).toLong(), 0);
    grid.setCellText(1, 1, QStringLiteral("10012"));
    EXPECT_EQ(MeravoBAS::GetTabIDListe(&grid, 30).toLong(), 10012);
    EXPECT_EQ(MeravoBAS::GetDesTabProductList(&grid, 30).toLong(), 10012);
}

TEST_F(PlanGrid, ProductListOfFilledRows)
{
    struct Case {
        const char *name;
        QStringList rows;  // id|code|concentration id
        bool duplicates;
        const char *expected;
    };
    const Case cases[] = {
        {"with and without concentration", {"12|D1|3", "40|D2|"}, false, "0012~0003\\0040~0000\\"},
        {"no code skipped", {"12||3", "40|D2|"}, false, "0040~0000\\"},
        {"same item twice", {"12|D1|3", "12|D1|3"}, false, "0012~0003\\"},
        {"same item allowed", {"12|D1|3", "12|D1|3"}, true, "0012~0003\\0012~0003\\"},
        {"same product, other concentration", {"12|D1|3", "12|D1|4"}, false, "0012~0003\\0012~0004\\"},
        {"large ids", {"10040|D2|10003"}, false, "10040~10003\\"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid.ClearRange(grid::CellRange{1, 1, 7, rows}, true);
        putRows(c.rows);
        EXPECT_EQ(MeravoBAS::GetDesTabProductList(&grid, 30, c.duplicates).toString(), QString::fromUtf8(c.expected));
    }
    // The log is not cleared between the cases, so this covers all of them.
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(PlanGrid, ProductListFillsRowsFromTheCatalogues)
{
    useCatalogues();
    // Old text in a row the list does not reach, to show that filling clears more than the rows it
    // writes.
    grid.setCellText(3, 9, QStringLiteral("alt"));
    // Four entries for four rows: a complete one, one without concentration, one without product,
    // and product 99, which has no record. Entries keep their position, so the third row stays
    // blank instead of being closed up.
    MeravoBAS::FillDesTabFromList(&grid, vb::Variant(QStringLiteral("0012~0003\\10040~0000\\0000~0003\\0099~0003\\")));
    EXPECT_EQ(row(1), (QStringList{"12", "D1", "Alkohol", "", "3", "K3", "3 % 1 h"}));
    EXPECT_EQ(row(2), (QStringList{"10040", "D2", "Chlor", "", "", "", ""}));
    EXPECT_EQ(row(3), QStringList(7, QString())) << "no disinfectant: the row stays empty";
    EXPECT_EQ(row(4).first(), QStringLiteral("99")) << "a lost disinfectant keeps its record number";
    EXPECT_TRUE(row(4).at(1).isEmpty());
    EXPECT_TRUE(grid.cellText(3, 9).isEmpty()) << "the grid is cleared first";
    EXPECT_EQ(grid.ActiveCol(), 2);
    EXPECT_EQ(grid.ActiveRow(), 1);

    // The lost disinfectant has no code, so the next save drops it.
    EXPECT_EQ(MeravoBAS::GetDesTabProductList(&grid, 30).toString(), QStringLiteral("0012~0003\\10040~0000\\"));
}

TEST_F(PlanGrid, ObjectRowFromItsRecordNumber)
{
    // Every call writes row 1 again. The unknown number 4711 comes last, so that the text of
    // object 8 has to disappear.
    useCatalogues();
    MeravoBAS::FillTabFromRecid(&grid, 7, 201);
    EXPECT_EQ(row(1).mid(0, 3), (QStringList{"7", "O7", "Waschbecken"}));
    MeravoBAS::FillTabFromRecid(&grid, 8, 201);
    EXPECT_EQ(row(1).mid(0, 3), (QStringList{"8", "O8", ""})) << "Null designation shows empty";
    MeravoBAS::FillTabFromRecid(&grid, 4711, 201);
    EXPECT_EQ(row(1).mid(0, 3), QStringList(3, QString()));
}

TEST_F(PlanGrid, CountsRowsWithRecordNumberAndKeepsCurrentCell)
{
    // The record number alone decides: row 3 counts without a code, although GetTabIDListe would
    // skip it.
    putRows({"12|A", "|B", "7|"});
    // Counting may move the current cell; it has to be back at this place afterwards.
    grid.setCol(3);
    grid.setRow(5);
    EXPECT_EQ(MeravoBAS::ZaehleGefuellteZeilen(&grid), 2);
    EXPECT_EQ(grid.Col(), 3);
    EXPECT_EQ(grid.Row(), 5);
}

TEST_F(PlanGrid, PlanGridColumns)
{
    grid.setWidth(3000);
    MeravoBAS::InitPlanungsTab(&grid, QStringLiteral("Objekt"));
    // Width 0 hides the record number, which the other functions still read from column 1.
    EXPECT_EQ(grid.ColWidth(1), 0);
    // Column widths are converted to twips to compare them with the grid width. Code and
    // designation share the room about 30 to 70.
    const double code = grid::SpreadGrid::ColWidthToTwips(grid.ColWidth(2));
    const double designation = grid::SpreadGrid::ColWidthToTwips(grid.ColWidth(3));
    EXPECT_NEAR(code / (code + designation), 0.3, 0.01);
    EXPECT_LT(code + designation, 3000) << "room is left for row headers and the scroll bar";
    EXPECT_GT(code + designation, 2000);
    EXPECT_EQ(grid.cellText(2, 0), QStringLiteral("Code"));
    EXPECT_EQ(grid.cellText(3, 0), QStringLiteral("Objekt"));
}

TEST(ReplaceUmlaute, FoldsLettersAndMarks)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    // Every letter or mark is replaced by exactly one character, so the length stays the same.
    // That is why "Ü" becomes "U" and not "Ue". In the fourth case the brackets, underscore,
    // backslash, caret, backtick and braces each become a space. "ß" is left alone.
    const Case cases[] = {
        {"Übergabe über", "Ubergabe uber"},
        {"ÄÖäöÁáÉéÓóÚú", "AOaoAaEeOoUu"},
        {"a~b", "a.b"},
        {"[x]_y\\z^`{}", " x  y z    "},
        {"Straße", "Straße"},
    };
    for (const Case &c : cases) {
        const QString in = QString::fromUtf8(c.text);
        const QString out = MeravoBAS::ReplaceUmlaute(in);
        EXPECT_EQ(out, QString::fromUtf8(c.expected));
        EXPECT_EQ(out.size(), in.size());
    }
}

}  // namespace
