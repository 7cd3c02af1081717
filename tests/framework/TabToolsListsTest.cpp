// The grid toolkit's id lists and block fills against a real database file.

#include <gtest/gtest.h>

#include <QWidget>

#include "data/SQLDefinition.h"
#include "framework/TabTools.h"
#include "platform/db/FakeEngine.h"
#include "platform/grid/SpreadGrid.h"
#include "tests/framework/FrameworkFixture.h"
#include "util/VBToolsForms.h"

using grid::SpreadGrid;

namespace {

// The area catalogue (table 15, MV_BEREICH) with the records 12, 15, 305,
// 401 to 408 and 500 in the current database, the list messages, and a code
// grid of 5 rows.
class GridLists : public FrameworkFixture {
protected:
    // The base fixture comes first, since useDatabase relies on it, and the widgets follow once
    // the tables are filled. BA_TYP splits the records for later filters: 0 for 12, 15 and 305, 1
    // for 401 to 408, 2 for 500.
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        QStringList statements = {
            "CREATE TABLE MV_BEREICH (BA_RECID INTEGER PRIMARY KEY, BA_CODE VARCHAR(20), BA_BEZEICH VARCHAR(255), "
            "BA_TYP INTEGER)",
            "INSERT INTO MV_BEREICH VALUES (12, 'S12', 'Station zwölf', 0)",
            "INSERT INTO MV_BEREICH VALUES (15, 'S15', 'Station fünfzehn', 0)",
            "INSERT INTO MV_BEREICH VALUES (305, 'S305', 'OP-Saal' || char(13, 10) || 'mit Schleuse', 0)",
            "INSERT INTO MV_BEREICH VALUES (500, 'abc', 'klein', 2)"};
        // arg replaces both %1 marks, so 401 gives (401, 'ABC', 'Bereich 401', 1). The shared code
        // 'ABC' differs from record 500's 'abc' in case alone, which the upper-casing test needs.
        for (int id = 401; id <= 408; ++id)
            statements.append(QStringLiteral("INSERT INTO MV_BEREICH VALUES (%1, 'ABC', 'Bereich %1', 1)").arg(id));
        useDatabase(statements);
        window = std::make_unique<QWidget>();
        grid = new SpreadGrid(window.get());
        grid->setMaxCols(3);
        grid->setMaxRows(5);
    }
    void TearDown() override
    {
        // The window goes before the base fixture is taken down and takes its child grid with it,
        // so the grid pointer must not be used after this.
        window.reset();
        FrameworkFixture::TearDown();
    }
    QList<Message> messages() const override { return {{7, 3}, {22002, 3}}; }

    // Cells are joined by tabs and each row ends in CR LF, so empty rows show up in the expected
    // text too. With last at 0 the text runs to MaxRows.
    QString rows(int last = 0) const
    {
        return grid->sheet()->clip({1, 1, grid->MaxCols(), last ? last : grid->MaxRows()});
    }
    // Sizes the grid to exactly these values, so no row of an earlier list is left below them. The
    // list counts from 0, the grid rows from 1.
    void column1(const QStringList &values)
    {
        grid->setMaxRows(int(values.size()));
        for (int r = 1; r <= values.size(); ++r)
            grid->setCellText(1, r, values.at(r - 1));
    }

    std::unique_ptr<QWidget> window;
    SpreadGrid *grid = nullptr;
};

}  // namespace

// ---- Lists from grids ----

TEST_F(GridLists, RecordNumberListsWithAndWithoutDuplicates)
{
    column1({"12", "0", "305", "12"});
    // The 0 is skipped and the second 12 dropped; each number is padded to six digits and closed
    // with a bar. Passing true as the last argument keeps the duplicate.
    EXPECT_EQ(TabTools::GetRecIDList(grid, 1000, false), vb::Variant("000012|000305|"));
    EXPECT_EQ(TabTools::GetRecIDList(grid, 1000, true), vb::Variant("000012|000305|000012|"));
    column1({"", "x"});
    EXPECT_EQ(TabTools::GetRecIDList(grid, 1000, false), vb::Variant(""));
    column1({"42"});
    // A single hit comes back as the number 42, not as "000042|". In text mode it is the bare text
    // "42", again without a bar, so callers must expect both shapes.
    EXPECT_EQ(TabTools::GetRecIDList(grid, 1000, false), vb::Variant(42));
    EXPECT_EQ(TabTools::GetColList(grid, 5, 1, false), vb::Variant(42));
    EXPECT_EQ(TabTools::GetColList(grid, 5, 1, false, true), vb::Variant("42"));
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(GridLists, RecordNumberListsStopAt250WithMessage7)
{
    QStringList many;
    for (int i = 1; i <= 260; ++i)
        many.append(QString::number(i));
    column1(many);
    const QString list = TabTools::GetRecIDList(grid, 1000, false).toString();
    // Asking for 1000 does not lift the cap of 250. Each entry is six digits and a bar, 7
    // characters, which makes 1750.
    EXPECT_EQ(list.size(), 250 * 7);
    expectOneMessage(7, 48, "1000");
}

TEST_F(GridLists, ColumnListsInNumberAndTextMode)
{
    column1({"12", "10012", "12", "0"});
    // The format pads to four digits but cuts nothing: 12 becomes 0012 while 10012 keeps its five
    // digits. The 0 in the last row is left out.
    EXPECT_EQ(TabTools::GetColList(grid, 50, 1, false, false, "0000\\|"), vb::Variant("0012|10012|"))
        << "12 is no duplicate of 10012";
    // Text mode trims before it compares, so "  A  " counts as a second "A".
    column1({"A", "  A  ", "B"});
    EXPECT_EQ(TabTools::GetColList(grid, 50, 1, false, true), vb::Variant("A|B|"));
    EXPECT_EQ(TabTools::GetColList(grid, 50, 1, true, true), vb::Variant("A|A|B|"));
    EXPECT_TRUE(boxes().isEmpty());
    // The limit of 2 is reached with "B" still to come, which brings up message 22002. The box
    // list had to be empty until here, because exactly one message is expected.
    EXPECT_EQ(TabTools::GetColList(grid, 2, 1, true, true), vb::Variant("A|A|"));
    expectOneMessage(22002, 48, "2");
}

TEST_F(GridLists, ColumnListRowRanges)
{
    column1({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    EXPECT_EQ(TabTools::GetColList(grid, 50, 1, false, false, "0\\|", 3), vb::Variant("3|4|5|6|7|8|9|10|"));
    EXPECT_EQ(TabTools::GetColList(grid, 50, 1, false, false, "0\\|", 3, 20), vb::Variant("3|4|5|6|7|8|9|10|"));
    // The last argument is a number of rows, not an end row: 2 rows from row 3 give 3 and 4. The
    // 20 above runs past row 10 and simply ends there.
    EXPECT_EQ(TabTools::GetColList(grid, 50, 1, false, false, "0\\|", 3, 2), vb::Variant("3|4|"));
    // An empty format falls back to six digits and a bar.
    EXPECT_EQ(TabTools::GetColList(grid, 50, 1, false, false, QString(), 9), vb::Variant("000009|000010|"));
}

// ---- Fills from id lists ----

TEST_F(GridLists, AnEmptyListClearsAndRunsNoStatement)
{
    grid->sheet()->setClip({1, 1, 3, 5}, u"1\ta\tb\r2\tc\td");
    for (const vb::Variant &empty : {vb::Variant("0"), vb::Variant(0), vb::Variant::null(), vb::Variant("  ")}) {
        TabTools::FillTabByRecIDs(grid, empty, 15);
        EXPECT_EQ(grid->DataRowCnt(), 0);
    }
    DBTOOLS::CloseDB();  // a statement would fail with a message
    TabTools::FillTabByRecIDs(grid, vb::Variant("0"), 15);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(GridLists, FillByRecordNumbersKeepsEveryFilledRow)
{
    const QString ids = "000401|000402|000403|000404|000405|000406|000407|000408|";
    for (bool keep : {false, true}) {
        // Back to 5 rows in each pass, otherwise the second would start with the 8 rows of the
        // first and show no growth.
        grid->setMaxRows(5);
        TabTools::FillTabByRecIDs(grid, vb::Variant(ids), 15, 1, keep);
        EXPECT_EQ(grid->MaxRows(), 8) << "keep " << keep;
        EXPECT_EQ(grid->sheet()->clip({1, 8, 3, 8}), "408\tABC\tBereich 408\r\n");
    }
    // The fill leaves the active cell one column right of its start column, here 1 + 1.
    EXPECT_EQ(grid->ActiveCol(), 2);
    EXPECT_FALSE(grid->BlockMode());
    // More rows than records: the sheet keeps its size, the rest is emptied.
    grid->setMaxRows(12);
    // Row 11 lies below the two records, so a leftover here would raise DataRowCnt to 11.
    grid->setCellText(2, 11, "alt");
    TabTools::FillTabByRecIDs(grid, vb::Variant("12|15"), 15);
    EXPECT_EQ(grid->MaxRows(), 12);
    EXPECT_EQ(grid->DataRowCnt(), 2);
    grid->setMaxRows(12);
    TabTools::FillTabByRecIDs(grid, vb::Variant("12|15"), 15, 1, true);
    EXPECT_EQ(grid->MaxRows(), 2) << "with the keep flag the sheet takes the data's size";
}

TEST_F(GridLists, FillByRecordNumbersReadsOnlyNumbers)
{
    // An entry counts if it is a number as a whole. "15) OR (1=1" is not, so it is dropped
    // entirely, its leading 15 included.
    TabTools::FillTabByRecIDs(grid, vb::Variant("12|15) OR (1=1|x"), 15);
    EXPECT_EQ(grid->DataRowCnt(), 1) << "only 12 is a number";
    EXPECT_EQ(grid->cellText(3, 1), "Station zwölf");
    TabTools::FillTabByRecIDs(grid, vb::Variant("1=1 OR 1"), 15);
    EXPECT_EQ(grid->DataRowCnt(), 0);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(GridLists, ValuesWithLineBreaksStayInTheirCell)
{
    TabTools::FillTabByRecIDs(grid, vb::Variant("000305|000015|"), 15);
    // The records come in the order 15, 305, not in that of the list. The CR LF inside 305 becomes
    // one blank, since a break in the clip text would split the record over two rows.
    EXPECT_EQ(rows(2), "15\tS15\tStation fünfzehn\r\n305\tS305\tOP-Saal mit Schleuse\r\n");
}

TEST_F(GridLists, FillsFromStatementsAndSqlTexts)
{
    SQLDefinition sql;
    sql.SQLRecordMode(DBTOOLS::PassThroughMode());
    sql.SQLSelect("BA_RECID, BA_BEZEICH");
    sql.SQLFrom(vb::Variant(qint16(15)));
    sql.SQLWhere("BA_TYP = 0");
    sql.SQLOrder("BA_RECID");
    // With a statement given, the list text picks no records: "alle" is no number, yet three rows
    // arrive. They start at column 2, row 2, leaving the first row and column empty.
    TabTools::FillTabByRecIDs(grid, vb::Variant("alle"), sql, 2, false, 2);
    EXPECT_EQ(rows(4), "\t\t\r\n\t12\tStation zwölf\r\n\t15\tStation fünfzehn\r\n\t305\tOP-Saal mit Schleuse\r\n");
    EXPECT_EQ(grid->ActiveCol(), 3);
    EXPECT_EQ(grid->ActiveRow(), 2);
    // An SQL text runs upper-cased, literals too.
    TabTools::FillTabByRecIDs(grid, vb::Variant("x"), "select BA_RECID, BA_CODE from MV_BEREICH where BA_CODE = 'abc'");
    // The literal 'abc' becomes 'ABC' and so finds the eight records 401 to 408 instead of record
    // 500.
    EXPECT_EQ(grid->DataRowCnt(), 8);
    EXPECT_EQ(grid->cellText(2, 1), "ABC");
}

TEST_F(GridLists, LimitedFills)
{
    grid->sheet()->setClip({1, 1, 3, 5}, u"a\tb\tc\rd\te\tf\rg\th\ti");
    TabTools::FillTabByRecIDs(grid, vb::Variant("0"), 15, 1, false, 1, QString(), true, 2);
    EXPECT_EQ(rows(3), "\tb\tc\r\n\te\tf\r\ng\th\ti\r\n") << "only the first column of the limit's rows";
    // The limit of 2 counts from the start row 2: 401 and 402 land in rows 2 and 3, 403 is left
    // out, and row 1 keeps its b and c.
    TabTools::FillTabByRecIDs(grid, vb::Variant("401|402|403"), 15, 1, false, 2, QString(), true, 2, true);
    EXPECT_EQ(rows(4), "\tb\tc\r\n401\tABC\tBereich 401\r\n402\tABC\tBereich 402\r\n\t\t\r\n");
    EXPECT_EQ(grid->MaxRows(), 5);
}

TEST_F(GridLists, FillByIdListKeepsListOrderWithoutGaps)
{
    grid->setMaxRows(1);
    // 9999 has no record and abc is no number; both are passed over without a blank row. Unlike
    // FillTabByRecIDs, the list's own order 15, 12, 305 is kept.
    TabTools::FillTabByRecIDList(grid, vb::Variant("0015\\9999\\0012\\abc\\0305\\"), 15, 1, false, 1, "\\");
    EXPECT_EQ(grid->MaxRows(), 3) << "every filled row stays";
    EXPECT_EQ(rows(), "15\tS15\tStation fünfzehn\r\n12\tS12\tStation zwölf\r\n305\tS305\tOP-Saal mit Schleuse\r\n");
    EXPECT_EQ(grid->ActiveCol(), 2);
    EXPECT_EQ(grid->ActiveRow(), 1);
    EXPECT_TRUE(boxes().isEmpty());
    // A longer grid keeps its size; the rows below the list are emptied.
    grid->setMaxRows(6);
    grid->setCellText(1, 6, "alt");
    // Without a separator argument the list is split at bars. The row above the start row 2 comes
    // out blank as well.
    TabTools::FillTabByRecIDList(grid, vb::Variant("0012|0015"), 15, 1, false, 2);
    EXPECT_EQ(grid->MaxRows(), 6);
    EXPECT_EQ(rows(), "\t\t\r\n12\tS12\tStation zwölf\r\n15\tS15\tStation fünfzehn\r\n\t\t\r\n\t\t\r\n\t\t\r\n");
    TabTools::FillTabByRecIDList(grid, vb::Variant::null(), 15);
    EXPECT_EQ(grid->DataRowCnt(), 0);
}

TEST_F(GridLists, StandardTextRow)
{
    grid->setCellText(2, 1, "alt");
    TabTools::FillStdTextRow(grid, 0, 15, true);
    EXPECT_EQ(grid->DataRowCnt(), 0);
    TabTools::FillStdTextRow(grid, 305, 15, true);
    // Here the line break inside the cell is kept, so this one record spans two lines of the
    // expected text.
    EXPECT_EQ(rows(1), "305\tS305\tOP-Saal\r\nmit Schleuse\r\n");
    TabTools::FillStdTextRow(grid, 999, 15, true);
    EXPECT_EQ(grid->DataRowCnt(), 0);
    TabTools::FillStdTextRow(grid, 12, 15, false);  // MV_BEREICH has no BA_TEXT
    // Stops the test when no box came up, because last() must not be called on an empty list.
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_EQ(boxes().last().text, "FEHLER: Standardtext mit ID 12 konnte nicht geladen werden.");
    EXPECT_EQ(boxes().last().style, 16);
    EXPECT_EQ(grid->DataRowCnt(), 0);
}

TEST_F(GridLists, CellBreakEscapes)
{
    // With false the breaks become marks that DecodeCellBreaks can turn back. With true a tab
    // becomes three blanks and CR LF one, which cannot be undone.
    EXPECT_EQ(TabTools::EncodeCellBreaks("a\tb\r\nc", false), "a~*~b~#~c");
    EXPECT_EQ(TabTools::EncodeCellBreaks("a\tb\r\nc", true), "a   b c");
    EXPECT_EQ(TabTools::DecodeCellBreaks("a~*~b~#~c"), "a\tb\r\nc");
}

TEST_F(GridLists, CheckListFromATable)
{
    // The third argument may be a WHERE clause, empty for the whole table, or a complete SELECT.
    // The row count follows the records found: 3, 12, then 1.
    TabTools::FillCheckList(15, grid, "WHERE BA_TYP = 0");
    EXPECT_EQ(grid->MaxRows(), 3);
    EXPECT_EQ(rows(), "305\tOP-Saal mit Schleuse\t\r\n15\tStation fünfzehn\t\r\n12\tStation zwölf\t\r\n");
    TabTools::FillCheckList(15, grid, "");
    EXPECT_EQ(grid->MaxRows(), 12);
    // The statement names the text first and the number second, while the grid shows the number in
    // column 1 and the text in column 2.
    TabTools::FillCheckList(15, grid, "SELECT BA_BEZEICH, BA_RECID FROM MV_BEREICH WHERE BA_RECID = 500");
    EXPECT_EQ(rows(), "500\tklein\t\r\n");
    EXPECT_EQ(VBTools::WaitCursorLevel(), 0);
}
