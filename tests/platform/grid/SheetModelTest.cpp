/*
 * Checks the grid's data model without a view: styles, typed cells, headers, clips, row and column
 * edits, sorting and combo lists. Cells are addressed column first and counted from 1, with row 0
 * as the header; blocks are given as first column, first row, last column, last row, and -1 stands
 * for a whole column or sheet. Many tests fill a block with setClip, change the sheet and compare
 * the text that clip returns, so a wrong shift shows up in the neighbouring cells too.
 */
#include <gtest/gtest.h>

#include "platform/grid/SheetModel.h"
#include "platform/vb/Locale.h"

using namespace grid;

namespace {

void sized(SheetModel &m, int cols, int rows)
{
    m.setMaxCols(cols);
    m.setMaxRows(rows);
}

// Writes the type to the whole column (row -1), so rows added later take it as well. The optional
// callback sets further fields within the same style change.
void setType(SheetModel &m, int col, int type, const std::function<void(CellStyle &)> &more = {})
{
    m.changeStyle({col, -1, col, -1}, [&](CellStyle &s) {
        s.type = qint8(type);
        if (more)
            more(s);
    });
}

}  // namespace

TEST(SheetModel, EmptySheetHoldsNoRowsAndRowsAddedLaterTakeTheirColumnsStyle)
{
    SheetModel m;
    sized(m, 3, 2);
    setType(m, 2, CellTypeInteger, [](CellStyle &s) { s.lock = true; });
    m.setMaxRows(50);
    EXPECT_EQ(m.style(2, 50).type, CellTypeInteger);
    EXPECT_TRUE(m.style(2, 50).lock);
    EXPECT_EQ(m.style(1, 50).type, CellTypeEdit);
    // Neither the 50 rows nor the column styles count as data; only written cells would.
    EXPECT_EQ(m.dataRowCount(), 0);
}

TEST(SheetModel, ColumnWriteReachesCellsWrittenBeforeButKeepsTheirOtherSettings)
{
    SheetModel m;
    sized(m, 2, 3);
    // The cell gets its own style before the column write, which must then change backColor there
    // and leave bold alone.
    m.changeStyle({1, 2, 1, 2}, [](CellStyle &s) { s.bold = true; });
    m.changeStyle({1, -1, 1, -1}, [](CellStyle &s) { s.backColor = 0xFF; });
    EXPECT_EQ(m.style(1, 2).backColor, 0xFFu);
    EXPECT_TRUE(m.style(1, 2).bold);
    EXPECT_EQ(m.style(1, 3).backColor, 0xFFu);
    EXPECT_FALSE(m.style(1, 3).bold);
    EXPECT_EQ(m.style(2, 2).backColor, DefaultColor);
}

TEST(SheetModel, SheetWriteReachesColumnsAddedLater)
{
    SheetModel m;
    sized(m, 2, 2);
    m.changeStyle({-1, -1, -1, -1}, [](CellStyle &s) { s.lock = true; });
    m.setMaxCols(4);
    EXPECT_TRUE(m.style(4, 1).lock);
    EXPECT_FALSE(m.style(1, 0).lock) << "headers are not data cells";
}

TEST(SheetModel, ClipWritesTabsAndAnyLineEndAndReadsBackWithCrLf)
{
    SheetModel m;
    sized(m, 3, 4);
    // The result counts the fields written, empty ones included: 3 + 2 + 1 + 3 = 9. CR, CRLF and
    // LF each end one row.
    EXPECT_EQ(m.setClip({1, 1, 3, 4}, u"a\tb\tc\rd\te\r\nf\ng\t\th"), 9);
    EXPECT_EQ(m.text(3, 1), "c");
    EXPECT_EQ(m.text(2, 2), "e");
    EXPECT_EQ(m.text(1, 3), "f");
    EXPECT_EQ(m.text(3, 4), "h");
    // Row 2 got only two fields, so its third reads back empty; the last row ends with CRLF too.
    EXPECT_EQ(m.clip({1, 1, 3, 2}), "a\tb\tc\r\nd\te\t\r\n");
    EXPECT_EQ(m.dataRowCount(), 4);
}

TEST(SheetModel, ClipStopsAtTheBlockAndTabsAloneEmptyCells)
{
    SheetModel m;
    sized(m, 4, 2);
    m.setClip({1, 1, 4, 2}, u"1\t2\t3\t4\r5\t6\t7\t8\r");
    // The block is two columns by one row, so z and the whole second line are dropped.
    m.setClip({2, 1, 3, 1}, u"x\ty\tz\rnot\there");
    EXPECT_EQ(m.clip({1, 1, 4, 2}), "1\tx\ty\t4\r\n5\t6\t7\t8\r\n");
    // Three tabs separate four empty fields; the block takes three of them, and the 8 in column 4
    // stays.
    m.setClip({1, 2, 3, 2}, u"\t\t\t");
    EXPECT_EQ(m.clip({1, 2, 4, 2}), "\t\t\t8\r\n");
}

TEST(SheetModel, LockedCellsKeepTheirTextOnlyWhenAskedAndProtected)
{
    SheetModel m;
    sized(m, 2, 1);
    m.changeStyle({1, 1, 1, 1}, [](CellStyle &s) { s.lock = true; });
    // The last argument asks to spare locked cells. The field a is still used up on the locked
    // cell, so b lands in column 2.
    m.setClip({1, 1, 2, 1}, u"a\tb", true);
    EXPECT_EQ(m.text(1, 1), "");
    EXPECT_EQ(m.text(2, 1), "b");
    // Without protection the cell no longer counts as locked, although its style keeps the lock
    // flag.
    m.setProtected(false);
    EXPECT_FALSE(m.isLocked(1, 1));
    m.setClip({1, 1, 2, 1}, u"a\tb", true);
    EXPECT_EQ(m.text(1, 1), "a");
}

TEST(SheetModel, TypedCellsNormaliseTextAndValue)
{
    vb::ScopedLocale german(vb::Locale::german());
    SheetModel m;
    sized(m, 7, 1);
    setType(m, 1, CellTypeFloat, [](CellStyle &s) { s.decimals = 2; });
    setType(m, 2, CellTypeInteger);
    setType(m, 3, CellTypeDate, [](CellStyle &s) { s.dateFormat = DateDDMMYY; });
    setType(m, 4, CellTypeTime);
    setType(m, 5, CellTypeCheckBox);
    setType(m, 6, CellTypeEdit, [](CellStyle &s) { s.maxEditLen = 3; });
    setType(m, 7, CellTypeDate, [](CellStyle &s) {
        s.dateFormat = DateYYMMDD;
        s.dateCentury = false;
    });
    // The text follows the locale and the cell's format, while the value has a fixed form: a
    // decimal point, dates as month, day, year, and times as four digits. So 010224 is read as
    // day, month, year, shown as 01.02.2024 and has the value 02012024. Input that doesn't fit the
    // type, such as 31.02.2024, keeps its text but has an empty value.
    struct Case {
        int col;
        QString in, text, value;
    } cases[] = {
        {1, "3,5", "3,50", "3.5"},
        {1, "-1234,567", "-1234,57", "-1234.57"},
        {1, "", "", ""},
        {2, "12", "12", "12"},
        {2, "abc", "abc", ""},
        {3, "31.12.2024", "31.12.2024", "12312024"},
        {3, "010224", "01.02.2024", "02012024"},
        {3, "31.02.2024", "31.02.2024", ""},
        {4, "905", "09:05", "0905"},
        {4, "23:59", "23:59", "2359"},
        {5, "1", "1", "1"},
        {5, "", "", "0"},
        {6, "abcdef", "abc", "abc"},
        {7, "2024-12-31", "24.12.31", "12312024"},
    };
    for (const Case &c : cases) {
        m.setText(c.col, 1, c.in);
        EXPECT_EQ(m.text(c.col, 1), c.text) << c.col << " " << c.in.toStdString();
        EXPECT_EQ(m.value(c.col, 1), c.value) << c.col << " " << c.in.toStdString();
    }
    // setValue takes the fixed form, here month 02, day 29, year 2024, and the text is formatted
    // from it.
    m.setValue(3, 1, "02292024");
    EXPECT_EQ(m.text(3, 1), "29.02.2024");
    m.setValue(4, 1, "0905");
    EXPECT_EQ(m.text(4, 1), "09:05");
    m.setValue(1, 1, "2.5");
    EXPECT_EQ(m.text(1, 1), "2,50");
}

TEST(SheetModel, HeaderCellsShowLettersAndNumbersUntilGivenATextEvenAnEmptyOne)
{
    SheetModel m;
    sized(m, 28, 3);
    // Header sections count from 0 but columns from 1: section 27 is column 28, which is 26 + 2
    // and so "AB".
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "A");
    EXPECT_EQ(m.headerData(27, Qt::Horizontal).toString(), "AB");
    EXPECT_EQ(m.headerData(2, Qt::Vertical).toString(), "3");
    m.setText(1, 0, QString());
    EXPECT_TRUE(m.hasHeaderText(1, 0));
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "");
    m.setHeaderRowCount(2);
    m.setText(2, 0, "Oben");
    m.setText(2, HeaderRow + 1, "Unten");
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "Oben\nUnten");
    EXPECT_EQ(m.text(2, HeaderRow), "Oben") << "row 0 and the first header row are one";
}

TEST(SheetModel, InsertAndDeleteRowsKeepTheSheetSizeAndMoveCellsWithTheirStyles)
{
    SheetModel m;
    sized(m, 1, 4);
    m.setClip({1, 1, 1, 4}, u"a\rb\rc\rd");
    m.changeStyle({1, 2, 1, 2}, [](CellStyle &s) { s.bold = true; });
    // The sheet stays at four rows, so the blank row 2 pushes d off the end, and b takes its bold
    // style along to row 3.
    m.insertRows(2, 1);
    EXPECT_EQ(m.maxRows(), 4);
    EXPECT_EQ(m.clip({1, 1, 1, 4}), "a\r\n\r\nb\r\nc\r\n");
    EXPECT_TRUE(m.style(1, 3).bold);
    m.deleteRows(1, 2);
    EXPECT_EQ(m.maxRows(), 4);
    EXPECT_EQ(m.clip({1, 1, 1, 4}), "b\r\nc\r\n\r\n\r\n");
    // Row 9 is beyond the sheet, so nothing changes.
    m.deleteRows(9, 1);
    EXPECT_EQ(m.text(1, 1), "b");
}

TEST(SheetModel, InsertAndDeleteColumns)
{
    SheetModel m;
    sized(m, 3, 1);
    m.setClip({1, 1, 3, 1}, u"a\tb\tc");
    m.setColId(2, "CODE");
    // The id moves with its column from 2 to 3, and looking it up ignores case.
    m.insertCols(2, 1);
    EXPECT_EQ(m.clip({1, 1, 3, 1}), "a\t\tb\r\n");
    EXPECT_EQ(m.colFromId("code"), 3);
    m.deleteCols(1, 2);
    EXPECT_EQ(m.clip({1, 1, 3, 1}), "b\t\t\r\n");
    EXPECT_EQ(m.colFromId("CODE"), 1);
    EXPECT_EQ(m.maxCols(), 3);
}

TEST(SheetModel, SortPutsBlankKeysLastAndComparesNumbersAsNumbers)
{
    SheetModel m;
    sized(m, 2, 5);
    setType(m, 1, CellTypeInteger);
    // Compared as text, 100 would come before 9. Rows 2 and 5 have a blank key in column 1 and
    // keep their order to each other.
    m.setClip({1, 1, 2, 5}, u"10\tzehn\r\t-\r9\tneun\r100\thundert\r");
    m.sort({1, 1, 2, 5}, SortByRow, 1, SortAscending);
    EXPECT_EQ(m.clip({1, 1, 2, 5}), "9\tneun\r\n10\tzehn\r\n100\thundert\r\n\t-\r\n\t\r\n");
    m.sort({1, 1, 2, 5}, SortByRow, 2, SortDescending);
    EXPECT_EQ(m.text(2, 1), "zehn");
    EXPECT_EQ(m.text(2, 4), "-");
    EXPECT_EQ(m.text(2, 5), "") << "blank keys go last in both orders";
    // Only the first three rows are sorted, so the blank key and "-" below them stay where they
    // are.
    m.sort({1, 1, 2, 3}, SortByRow, 2, SortAscending);
    EXPECT_EQ(m.text(2, 1), "hundert");
}

TEST(SheetModel, CopyAndMoveRanges)
{
    SheetModel m;
    sized(m, 3, 3);
    m.setClip({1, 1, 3, 1}, u"a\tb\tc");
    m.changeStyle({2, 1, 2, 1}, [](CellStyle &s) { s.bold = true; });
    m.copyRange({1, 1, 3, 1}, 1, 2);
    EXPECT_EQ(m.clip({1, 2, 3, 2}), "a\tb\tc\r\n");
    EXPECT_TRUE(m.style(2, 2).bold);
    // A move empties the source of both text and style, where the copy above left it as it was.
    m.moveRange({1, 1, 3, 1}, 1, 3);
    EXPECT_EQ(m.clip({1, 1, 3, 3}), "\t\t\r\na\tb\tc\r\na\tb\tc\r\n");
    EXPECT_FALSE(m.style(2, 1).bold);
    // Overlapping: the block moves one column right.
    m.moveRange({1, 3, 2, 3}, 2, 3);
    // Row 3 held a, b, c. Copying cell by cell from the left would overwrite b before it was read
    // and give a twice.
    EXPECT_EQ(m.clip({1, 3, 3, 3}), "\ta\tb\r\n");
}

TEST(SheetModel, ComboListsPerCellOrPerColumnAndTheSelectionFollowsTheText)
{
    SheetModel m;
    sized(m, 2, 3);
    setType(m, 1, CellTypeComboBox);
    m.setComboItems(1, -1, {"rot", "grün", "blau"});
    m.setText(1, 2, "blau");
    EXPECT_EQ(m.comboCurSel(1, 2), 2);
    // A list set for one cell takes the place of the column's list there; the other rows keep the
    // three items.
    m.setComboItems(1, 3, {"eins", "zwei"});
    EXPECT_EQ(m.comboItems(1, 3), QStringList({"eins", "zwei"}));
    EXPECT_EQ(m.comboItems(1, 1).size(), 3);
    m.setComboCurSel(1, 3, 1);
    EXPECT_EQ(m.text(1, 3), "zwei");
    m.removeComboItem(1, 3, 0);
    EXPECT_EQ(m.comboCurSel(1, 3), 0) << "the selection moves with its item";
    // An index past the end of the list selects nothing and empties the cell's text.
    m.setComboCurSel(1, 3, 5);
    EXPECT_EQ(m.comboCurSel(1, 3), -1);
    EXPECT_EQ(m.text(1, 3), "");
    m.clearRange({1, 2, 1, 2}, true);
    EXPECT_EQ(m.comboCurSel(1, 2), -1);
    EXPECT_EQ(m.comboItems(1, 2).size(), 3) << "clearing data keeps the list";
}

TEST(SheetModel, ClearingDataKeepsStylesClearingAllResetsThem)
{
    SheetModel m;
    sized(m, 2, 2);
    m.setClip({1, 1, 2, 2}, u"a\tb\rc\td");
    m.changeStyle({1, 1, 2, 2}, [](CellStyle &s) { s.lock = true; });
    m.clearRange({1, 1, 2, 1}, true);
    EXPECT_EQ(m.clip({1, 1, 2, 2}), "\t\r\nc\td\r\n");
    EXPECT_TRUE(m.style(1, 1).lock);
    // With false the styles go as well, here for the whole sheet.
    m.clearRange({-1, -1, -1, -1}, false);
    EXPECT_EQ(m.dataRowCount(), 0);
    EXPECT_FALSE(m.style(2, 2).lock);
}

TEST(SheetModel, ShrinkingTheSheetDropsItsCells)
{
    SheetModel m;
    sized(m, 3, 3);
    m.setClip({1, 1, 3, 3}, u"a\tb\tc\rd\te\tf\rg\th\ti");
    m.setMaxRows(2);
    m.setMaxCols(2);
    // Growing again must not bring back the dropped cells: row 3 and column 3 return empty.
    m.setMaxRows(3);
    m.setMaxCols(3);
    EXPECT_EQ(m.clip({1, 1, 3, 3}), "a\tb\t\r\nd\te\t\r\n\t\t\r\n");
    EXPECT_EQ(m.dataColCount(), 2);
}

TEST(SheetModel, SizesReadBackInTheirUnits)
{
    SheetModel m;
    m.setColWidth(2, 12.5);
    EXPECT_DOUBLE_EQ(m.colWidth(2), 12.5);
    EXPECT_TRUE(m.hasColWidth(2));
    EXPECT_FALSE(m.hasColWidth(3));
    // Column -1 sets the width of all columns and replaces the 12.5 given to column 2 before.
    m.setColWidth(-1, 7);
    EXPECT_DOUBLE_EQ(m.colWidth(2), 7);
    m.setRowHeight(3, 0);
    EXPECT_DOUBLE_EQ(m.rowHeight(3), 0);
    // A negative width is stored as 0.
    m.setColWidth(4, -3);
    EXPECT_DOUBLE_EQ(m.colWidth(4), 0);
}
