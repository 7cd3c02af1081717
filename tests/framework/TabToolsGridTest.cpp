// The grid toolkit on real grids: columns and typed cells, keys, editing and
// locking, and the further grid operations. Key and mouse events go to the
// grids as a user's would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "framework/TabTools.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/KeyState.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Locale.h"
#include "tests/framework/FrameworkFixture.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBTools.h"

using namespace grid;

namespace {

// A shown, active window holding a grid of 3 columns and 5 rows, a second
// grid, a line edit and an accept button; the form's FormShowMode box; a
// fixed clock (15.01.2026 09:05) and held keys from a fake.
class Toolkit : public FrameworkFixture {
protected:
    // The clock and the held keys are faked before the first grid exists, so whatever the widgets
    // ask for while they are built and shown already comes from the fakes. The grid gets its size
    // of 3 columns and 5 rows before the window is shown.
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        clock.current = QDateTime(QDate(2026, 1, 15), QTime(9, 5, 0));
        ui::KeyState::install(&keys);
        window = std::make_unique<QWidget>();
        window->resize(700, 480);
        grid = new SpreadGrid(window.get());
        // The object name becomes part of the file name that the Excel export proposes: "Listtab"
        // here and "Liste" in the call give "Listtab-Liste.xls". Renaming it breaks the export
        // test.
        grid->setObjectName(QStringLiteral("Listtab"));
        grid->setGeometry(10, 10, 500, 250);
        second = new SpreadGrid(window.get());
        second->setGeometry(10, 270, 300, 120);
        second->setMaxCols(3);
        second->setMaxRows(2);
        edit = new QLineEdit(window.get());
        edit->setGeometry(10, 400, 120, 24);
        accept = new QPushButton(QStringLiteral("OK"), window.get());
        accept->setGeometry(200, 400, 80, 24);
        mode = new ui::HiddenCheckBox(window.get(), QStringLiteral("FormShowMode"));
        grid->setMaxCols(3);
        grid->setMaxRows(5);
        window->show();
        QApplication::setActiveWindow(window.get());
        // The key tests need an active window, since without one Qt has no focus widget for key()
        // to send to. A fatal failure here ends SetUp and skips the test body, while TearDown
        // still runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        grid->setFocus();
    }

    void TearDown() override
    {
        // The window goes first and takes its child widgets with it, so handlers that run during
        // their destruction still find the fake keys. The fake is a member of the fixture and has
        // to be uninstalled before the fixture itself is gone.
        window.reset();
        ui::KeyState::install(nullptr);
        FrameworkFixture::TearDown();
    }
    // The two message numbers that the test of the list maximum provokes: 7 from the list of
    // record IDs and 22002 from the list of IDs.
    QList<Message> messages() const override { return {{7, 3}, {22002, 3}}; }

    // The form's KeyDown handler of an editable grid.
    void handleKeys(int deleteMode)
    {
        // The code comes by reference through both calls. If TabKeyDown sets it to 0, the key
        // counts as used up and TabKeyDownChanged does not see it; otherwise the second call
        // decides whether the key marks the form as changed.
        QObject::connect(grid, &SpreadGrid::keyDown, grid, [this, deleteMode](int &code, int shift) {
            TabTools::TabKeyDown(grid, code, shift, deleteMode, mode);
            if (code)
                TabTools::TabKeyDownChanged(code, shift, grid, mode);
        });
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        // The focus widget is looked up at each call, so once a cell editor has taken the focus,
        // the next key goes to the editor and not to the grid. Tests that want the grid again have
        // to close the editor and set the focus first.
        QTest::keyClick(QApplication::focusWidget(), k, mods);
    }
    // Writes the text into the sheet from cell (1, 1) on: a tab moves to the next column, a
    // carriage return to the next row.
    void fill(const QString &clip)
    {
        grid->sheet()->setClip({1, 1, grid->MaxCols(), grid->MaxRows()}, clip);
    }
    // Reads the sheet at its present size, so the result gains lines when rows are added. Empty
    // cells keep their tabs and each row ends in "\r\n": an empty row of 3 columns reads as
    // "\t\t\r\n".
    QString rows() const { return grid->sheet()->clip({1, 1, grid->MaxCols(), grid->MaxRows()}); }

    ui::FakeKeyState keys;
    // Owns the widgets below through Qt's parent relation. The plain pointers are valid until
    // TearDown resets the window and must not be deleted by a test.
    std::unique_ptr<QWidget> window;
    SpreadGrid *grid = nullptr;
    SpreadGrid *second = nullptr;
    QLineEdit *edit = nullptr;
    QPushButton *accept = nullptr;
    // Holds the change state of the form: 0 is unchanged, 1 is changed, and 2 means the form is
    // loading, during which typing leaves the value alone.
    ui::HiddenCheckBox *mode = nullptr;
};

}  // namespace

// ---- Columns and typed cells ----

TEST_F(Toolkit, ANegativeColumnIsTheOneAfterTheColumnDefinedLast)
{
    // Column 3 is the last one the grid has, so the -1 in the next call resolves to 4 and the
    // sheet has to grow for it.
    TabTools::SetColumn(grid, 3, 12, QString("Drei"), CellTypeEdit, true, 50);
    TabTools::SetColumn(grid, -1, 7, QString("Vier"), CellTypeInteger, false, 0, std::nullopt, std::nullopt, 0, 0, 0,
                        std::nullopt, "NUMMER");
    EXPECT_GE(grid->MaxCols(), 4);
    EXPECT_EQ(grid->GetColFromID("NUMMER"), 4);
    EXPECT_EQ(grid->cellText(4, 0), "Vier");
    EXPECT_EQ(grid->cellType(4, 5), CellTypeInteger);
    EXPECT_EQ(grid->cellStyle(4, 1).hAlign, HAlignCenter) << "integers are centred unless told";
    EXPECT_DOUBLE_EQ(grid->ColWidth(4), 7);
    EXPECT_TRUE(grid->cellStyle(3, 2).bold);
    EXPECT_EQ(grid->Row(), -1) << "the column stays addressed";
}

TEST_F(Toolkit, ColumnSettingsByType)
{
    TabTools::SetColumn(grid, 1, 10, QString(), CellTypeEdit, false, 100000, HAlignRight);
    TabTools::SetColumn(grid, 2, 10, QString(), CellTypeFloat, false, 100000, HAlignCenter);
    TabTools::SetColumn(grid, 3, 10, QString(), CellTypeButton, false, 0, std::nullopt, std::nullopt, 0xFF, 0x00FF00,
                        0, std::nullopt, QString(), QString(), "Info");
    // The request for 100000 characters is cut to 32767, the largest signed 16-bit number.
    EXPECT_EQ(grid->cellStyle(1, 1).maxEditLen, 32767);
    EXPECT_EQ(grid->cellStyle(1, 1).hAlign, HAlignRight);
    // Comparing with a fresh CellStyle shows that the length was not touched, whatever the default
    // happens to be.
    EXPECT_EQ(grid->cellStyle(2, 1).maxEditLen, CellStyle().maxEditLen) << "no effect on floats";
    EXPECT_EQ(grid->cellStyle(2, 1).decimals, 2);
    EXPECT_EQ(grid->cellStyle(2, 1).hAlign, -1) << "the float column ignores the alignment";
    grid->setCellText(2, 1, "3");
    // The two decimals of the column turn "3" into "3,00" or "3.00". The separator is taken from
    // the current locale, so the test does not depend on which one is set.
    EXPECT_EQ(grid->cellText(2, 1), QString("3") + vb::currentLocale().decimal + "00");
    EXPECT_EQ(grid->cellStyle(3, 4).buttonText, "Info");
    EXPECT_EQ(grid->cellStyle(3, 4).foreColor, 0xFFu);
    EXPECT_EQ(grid->cellStyle(3, 4).backColor, 0x00FF00u);
    EXPECT_EQ(grid->cellStyle(1, 1).foreColor, 0u) << "text colour 0 is black";
    EXPECT_EQ(grid->cellStyle(1, 1).lockForeColor, quint32(VBTools::GetSysColorSafe(17)));
}

TEST_F(Toolkit, DateColumnsTakeTheLocalesOrder)
{
    // The order of day, month and year in the pattern picks the date format, and four year digits
    // switch the century on. For example "m/d/yyyy" gives DateMMDDYY with century, while
    // "yy-mm-dd" gives DateYYMMDD without it.
    struct Case {
        const char *pattern;
        QChar separator;
        int order;
        bool century;
    } cases[] = {
        {"dd.mm.yyyy", u'.', DateDDMMYY, true},
        {"d.m.yy", u'.', DateDDMMYY, false},
        {"mm/dd/yyyy", u'/', DateMMDDYY, true},
        {"m/d/yyyy", u'/', DateMMDDYY, true},
        {"yy-mm-dd", u'-', DateYYMMDD, false},
    };
    for (const Case &c : cases) {
        vb::Locale locale = vb::Locale::german();
        locale.shortDate = QString::fromLatin1(c.pattern);
        locale.dateSeparator = c.separator;
        // The changed locale holds for one pass of the loop. InitDateFormats has to run after it
        // is in place and before SetColumn, because the column is expected to follow the new
        // pattern.
        const vb::ScopedLocale scoped(locale);
        VBTools::InitDateFormats();
        TabTools::SetColumn(grid, 1, 10, QString(), CellTypeDate, false, 0);
        const CellStyle &s = grid->cellStyle(1, 3);
        EXPECT_EQ(s.dateFormat, c.order) << c.pattern;
        EXPECT_EQ(s.dateCentury, c.century) << c.pattern;
        // The limits are the same text under each pattern. Both are a first of January, so they
        // read alike whether the day or the month comes first.
        EXPECT_EQ(s.dateMin, "01011890");
        EXPECT_EQ(s.dateMax, "01012045");
    }
    // The last scoped locale has ended with the loop. Setting the formats up again brings them
    // back in line with the restored locale, so the last pattern does not carry over.
    VBTools::InitDateFormats();
}

TEST_F(Toolkit, HeaderNumberIsALanguageTextAndHeaderTextStandsAsItIs)
{
    // The type of the header value decides: the number 7 is looked up as a language text and gives
    // "TXT7", while the string "1" in the next call is shown as "1" although it looks like a
    // number.
    TabTools::SetColumn(grid, 1, 10, vb::Variant(7), CellTypeEdit, false, 0);
    TabTools::SetColumn(grid, 2, 10, QString("1"), CellTypeEdit, false, 0, std::nullopt, std::nullopt, 0, 0, 0,
                        std::nullopt, QString(), "  [3]");
    // The final 1 puts the header text one header row lower, at HeaderRow + 1, and the grid gets a
    // second header row for it.
    TabTools::SetColumn(grid, 3, 10, QString("Unten"), CellTypeEdit, false, 0, std::nullopt, std::nullopt, 0, 0, 1);
    EXPECT_EQ(grid->cellText(1, 0), "TXT7");
    EXPECT_EQ(grid->cellText(2, 0), "1  [3]");
    EXPECT_EQ(grid->cellText(3, HeaderRow + 1), "Unten");
    EXPECT_EQ(grid->ColHeaderRows(), 2);
}

TEST_F(Toolkit, CodeGridSharesItsWidthAtTwoThousandTwips)
{
    // Below 2000 twips the code column gets 35 %, from 2000 on it gets 30 %. With row headers 3000
    // - 480 = 2520 is shared, giving 756 and 1764. A hidden code column leaves the whole width to
    // the designation.
    struct Case {
        double width;
        bool rowHeaders;
        bool hideCode;
        double code, designation;  // twips
    } cases[] = {
        {1999, false, false, 700, 1299},  // 35 % and 65 % of 1999, rounded
        {2000, false, false, 600, 1400},
        {3000, true, false, 756, 1764},  // of 3000 less the row headers (480)
        {3000, false, true, 0, 3000},
    };
    for (const Case &c : cases) {
        grid->setDisplayRowHeaders(c.rowHeaders);
        grid->setWidth(c.width);
        TabTools::InitCodeTab(grid, 0xFFFFFF, false, 8, QString("Code"), QString("Bezeichnung"), -1, c.hideCode, false);
        // Widths are stored in column units, and converting them back to twips leaves small
        // floating point errors, hence a comparison with a tolerance.
        EXPECT_NEAR(SpreadGrid::ColWidthToTwips(grid->ColWidth(2)), c.code, 1e-9) << c.width;
        EXPECT_NEAR(SpreadGrid::ColWidthToTwips(grid->ColWidth(3)), c.designation, 1e-9) << c.width;
    }
    // From here on the checks see the grid as the last case left it, with the code column hidden.
    // Hiding is done by width, so the column still counts and keeps its number and its ID.
    EXPECT_EQ(grid->MaxCols(), 3);
    EXPECT_EQ(grid->MaxRows(), 8);
    EXPECT_EQ(grid->GetColFromID("RECID"), 1);
    EXPECT_EQ(grid->GetColFromID("CODE"), 2);
    EXPECT_EQ(grid->GetColFromID("BEZEICH"), 3);
    // Qt counts columns from 0, so this asks about the first column of the sheet, RECID.
    EXPECT_TRUE(grid->isColumnHidden(0));
    EXPECT_EQ(grid->cellType(1, 1), CellTypeInteger);
    EXPECT_EQ(grid->cellStyle(2, 1).maxEditLen, 20);
    EXPECT_EQ(grid->cellStyle(3, 1).maxEditLen, 255);
    EXPECT_TRUE(grid->EditModePermanent());
    EXPECT_EQ(grid->cellStyle(2, 8).backColor, 0xFFFFFFu);
}

TEST_F(Toolkit, CodeGridFitsItsDesignationAndLocksWhenAsked)
{
    grid->setDisplayRowHeaders(false);
    // Without scroll bars no room is set aside for one, and just the margin and the code column
    // come off the 3000 twips. The code column's 900 is 30 % of the full width, before the margin
    // is taken.
    grid->setScrollBars(ScrollBarsNone);
    grid->setWidth(3000);
    TabTools::InitCodeTab(grid, -1, true, 4, QString("C"), QString("B"), 0x0000FF, false, true);
    // 3000 - 20 twips margin - 900 for the code column, plus 0.1 units.
    EXPECT_DOUBLE_EQ(grid->ColWidth(3), SpreadGrid::TwipsToColWidth(2080) + 0.1);
    EXPECT_TRUE(grid->cellStyle(2, 3).lock);
    EXPECT_EQ(grid->cellStyle(2, 3).lockForeColor, 0x0000FFu);
    EXPECT_EQ(grid->cellStyle(2, 3).backColor, DefaultColor) << "back colour -1 is left alone";
}

TEST_F(Toolkit, FitColumnsToWidthSharesTheFreeWidth)
{
    grid->setDisplayRowHeaders(false);
    grid->setScrollBars(ScrollBarsVertical);
    grid->setWidth(4000);
    grid->setColWidth(1, 10);  // 1200 twips
    TabTools::FitColumnsToWidth(grid, 2, 3, 1, 9);
    // 4000 - 20 - 249 - 1200 = 2531, half of it rounded to 1266 twips.
    EXPECT_DOUBLE_EQ(grid->ColWidth(2), SpreadGrid::TwipsToColWidth(1266));
    // Both columns get the same share: at 120 twips to a unit, 1266 twips are 10.55 units.
    EXPECT_DOUBLE_EQ(grid->ColWidth(3), 10.55);
    // Column 3 is now fitted alone. What is left is 4000 - 20 - 249 - 1200 - 1266 = 1265 twips,
    // about 10.5 units, which is less than the minimum of 30 passed here.
    TabTools::FitColumnsToWidth(grid, 3, -1, 30, 0);
    EXPECT_DOUBLE_EQ(grid->ColWidth(3), 30) << "never below the minimum";
}

TEST_F(Toolkit, TypedReadBackOfCells)
{
    grid->setMaxCols(9);
    // The position in this list is the column number less one, so the first number in each case
    // below also tells the cell type: column 4 is a float, column 9 a combo box.
    const int types[] = {CellTypeEdit, CellTypeDate, CellTypeTime, CellTypeFloat, CellTypeInteger,
                         CellTypeCheckBox, CellTypeNumber, CellTypeStaticText, CellTypeComboBox};
    for (int c = 1; c <= 9; ++c)
        TabTools::SetColumn(grid, c, 8, QString(), types[c - 1], false, 0);
    TabTools::SetCellText(grid, 1, 2, vb::Variant("  Text "));
    TabTools::SetCellText(grid, 2, 2, vb::Variant("15.01.2026"));
    TabTools::SetCellText(grid, 3, 2, vb::Variant("09:05"));
    TabTools::SetCellText(grid, 4, 2, vb::Variant(2.5));
    TabTools::SetCellText(grid, 5, 2, vb::Variant("12"));
    TabTools::SetCellText(grid, 6, 2, vb::Variant("1"));
    TabTools::SetCellText(grid, 7, 2, vb::Variant(" 0042 "));
    // Parks the current cell at a place that none of the cases reads, so that the check after the
    // loop can tell whether GetCellValue puts it back.
    grid->setCol(8);
    grid->setRow(4);
    // An empty edit, date or time cell reads as null, and raw turns that into "" or the zero date.
    // Empty float and check box cells read as 0 even without raw. The number cell returns text and
    // so keeps its leading zeros: " 0042 " becomes "0042".
    struct Case {
        int col, row;
        bool raw, untrimmed;
        vb::Variant expected;
    } cases[] = {
        {1, 1, false, false, vb::Variant::null()},
        {1, 1, true, false, vb::Variant("")},
        {1, 2, false, false, vb::Variant("Text")},
        {1, 2, true, true, vb::Variant("  Text ")},
        {2, 1, false, false, vb::Variant::null()},
        {2, 1, true, false, vb::Variant::date(0)},
        {2, 2, false, false, vb::Variant::date(vb::DateSerial(2026, 1, 15))},
        {3, 1, false, false, vb::Variant::null()},
        {3, 1, true, false, vb::Variant::date(0)},
        {3, 2, false, false, vb::Variant::date(vb::TimeSerial(9, 5, 0))},
        {4, 1, false, false, vb::Variant(0.0)},
        {4, 2, false, false, vb::Variant(2.5)},
        {5, 2, false, false, vb::Variant(12)},
        {6, 1, false, false, vb::Variant(0.0)},
        {6, 2, false, false, vb::Variant(1.0)},
        {7, 2, false, false, vb::Variant("0042")},
        {9, 1, false, false, vb::Variant("")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TabTools::GetCellValue(grid, c.col, c.row, c.raw, c.untrimmed), c.expected)
            << c.col << "/" << c.row << " raw " << c.raw;
    }
    EXPECT_EQ(grid->Col(), 8);
    EXPECT_EQ(grid->Row(), 4) << "the current cell comes back";
    // The ID goes to the current column, which is 8 again after the reads above. Its cell in row 1
    // was left empty and therefore reads as null.
    grid->setColID("TEXT");
    EXPECT_EQ(TabTools::GetCellValueByColID(grid, "TEXT", 1), vb::Variant::null());
}

TEST_F(Toolkit, EmptyCellsAndBlocks)
{
    TabTools::SetColumn(grid, 1, 8, QString(), CellTypeInteger, false, 0);
    TabTools::SetColumn(grid, 2, 8, QString(), CellTypeEdit, false, 0);
    // Read alone, an integer cell with 0 counts as empty, and so does an edit cell that holds
    // nothing but blanks.
    grid->setCellText(1, 1, "0");
    grid->setCellText(2, 1, "   ");
    grid->setCellText(3, 2, "x");
    EXPECT_TRUE(TabTools::IsCellEmpty(grid, 1, 1));
    EXPECT_TRUE(TabTools::IsCellEmpty(grid, 2, 1));
    EXPECT_FALSE(TabTools::IsCellEmpty(grid, 1, 1, 3)) << "a block is read as text: \"0\" is not blank";
    EXPECT_TRUE(TabTools::IsCellEmpty(grid, 2, 1, 3));
    // The last argument extends the block to row 2, where the x in (3, 2) ends the emptiness.
    // Without it the block is columns 2 and 3 of row 1, which are blank.
    EXPECT_FALSE(TabTools::IsCellEmpty(grid, 2, 1, 3, 2));
    EXPECT_FALSE(TabTools::IsCellEmpty(grid, 3, 2));
    EXPECT_FALSE(grid->BlockMode());
}

TEST_F(Toolkit, BlockWritersEndWithBlockModeOffAndTheSecondCornerAtZero)
{
    TabTools::SetBlockClip(grid, 1, 2, 3, 3, "a\tb\tc\rd\te\tf\r", HAlignCenter, true, 0x0000FF, 0x00FF00);
    // Rows go in separated by "\r" and come out ending in "\r\n", so text read from a grid is not
    // identical to the text that was written.
    EXPECT_EQ(TabTools::GetBlockClip(grid, 1, 2, 3, 3), "a\tb\tc\r\nd\te\tf\r\n");
    // Block mode and the second corner are state of the grid. If a writer left them set, the
    // single cell properties set further down would apply to the whole block.
    EXPECT_FALSE(grid->BlockMode());
    EXPECT_EQ(grid->Col2(), 0);
    EXPECT_EQ(grid->Row2(), 0);
    EXPECT_TRUE(grid->cellStyle(3, 3).bold);
    EXPECT_EQ(grid->cellStyle(2, 2).backColor, 0x00FF00u);
    EXPECT_FALSE(grid->cellStyle(2, 1).bold);
    // Locks the single cell (1, 2), which lies in the range cleared below, to show that clearing
    // goes through the lock and leaves it in place.
    grid->setCol(1);
    grid->setRow(2);
    grid->setLock(true);
    TabTools::TabClearRange(grid, 1, 2, 3, 1);  // last row above the first: nothing
    EXPECT_EQ(grid->cellText(1, 2), "a");
    // Clears columns 1 and 2 of rows 2 and 3. The c and f in column 3 lie outside and remain.
    TabTools::TabClearRange(grid, 1, 2, 2, 3);
    EXPECT_EQ(rows(), "\t\t\r\n\t\tc\r\n\t\tf\r\n\t\t\r\n\t\t\r\n");
    EXPECT_TRUE(grid->cellStyle(1, 2).lock) << "formats and locks stay";
}

TEST_F(Toolkit, CellFormatGrowsTheSheetAndAppliesWhatIsGiven)
{
    // Cell (5, 8) lies outside the sheet of 3 by 5, so the call first has to enlarge it. Formats
    // passed as std::nullopt are left as they are, which is why the back colour is still the
    // default afterwards.
    TabTools::SetCellFormat(grid, 5, 8, vb::Variant("neu"), HAlignRight, true, 0x112233, std::nullopt, CellTypeEdit,
                            false, -1, 12, std::nullopt, "Arial", true);
    EXPECT_EQ(grid->MaxCols(), 5);
    EXPECT_EQ(grid->MaxRows(), 8);
    const CellStyle &s = grid->cellStyle(5, 8);
    EXPECT_EQ(grid->cellText(5, 8), "neu");
    EXPECT_TRUE(s.bold);
    EXPECT_TRUE(s.underline);
    EXPECT_EQ(s.fontName, "Arial");
    EXPECT_FLOAT_EQ(s.fontSize, 12);
    EXPECT_EQ(s.foreColor, 0x112233u);
    EXPECT_EQ(s.backColor, DefaultColor);
    // A null text normally empties the cell, as the call after this one shows. The final true
    // keeps the text, so that a call can change formats alone.
    TabTools::SetCellFormat(grid, 5, 8, vb::Variant::null(), -1, std::nullopt, std::nullopt, std::nullopt,
                            std::nullopt, true);
    EXPECT_EQ(grid->cellText(5, 8), "neu") << "the text is left";
    TabTools::SetCellFormat(grid, 5, 8, vb::Variant::null());
    EXPECT_EQ(grid->cellText(5, 8), "");
    // An unknown column ID writes nothing. The row count of 0 can prove it because the one filled
    // cell was emptied just before.
    TabTools::SetCellTextByColID(grid, "FEHLT", 1, vb::Variant("x"));
    EXPECT_EQ(grid->DataRowCnt(), 0);
}

TEST_F(Toolkit, SearchGridColoursByStyle)
{
    // Each style has its own colours for the rows and the header of the search grid and for the
    // result grid. Style 4 gives 0 for all three, whereas style 0, tested after the loop, gives
    // system colours.
    struct Case {
        qint32 style, row, header, result;
    } cases[] = {
        {1, 0xDCFDFE, 0xC0FFFF, 0xDCFDFE},
        {2, 0xD9E4F7, 0xC0E0FF, 0xD9E4F7},
        {3, 0xFDF6EF, 0xF2E4D8, 0xFFFAF5},
        {4, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // The style is global and reaches SetSeekTabColors without being passed. It stays set
        // after the loop until it is changed again.
        GLOBAL::ProjektDefaults().SeekTabColorStyle = c.style;
        TabTools::SetSeekTabColors(grid, second);
        EXPECT_EQ(grid->cellStyle(2, 3).backColor, quint32(c.row)) << c.style;
        EXPECT_EQ(grid->ShadowColor(), quint32(c.header)) << c.style;
        EXPECT_EQ(second->cellStyle(1, 0).backColor, quint32(c.result)) << "header row of the result grid";
        EXPECT_EQ(second->cellStyle(3, 2).backColor, quint32(c.result));
    }
    GLOBAL::ProjektDefaults().SeekTabColorStyle = 0;
    EXPECT_EQ(TabTools::SeekTabRowColor(), VBTools::GetSysColorSafe(5));
    EXPECT_EQ(TabTools::SeekTabSelColor(), VBTools::GetSysColorSafe(15));
    TabTools::SetPlainTabColors(grid);
    EXPECT_EQ(grid->cellStyle(1, 1).backColor, 0xFFFFFFu);
}

TEST_F(Toolkit, DatesWithTwoDigitDayAndMonth)
{
    const vb::ScopedLocale german(vb::Locale::german());
    VBTools::InitDateFormats();
    EXPECT_EQ(TabTools::FormatDateTwoDigits(vb::Variant::date(vb::DateSerial(2026, 2, 3))), "03.02.2026");
    EXPECT_EQ(TabTools::FormatDateTwoDigits(vb::Variant::null()), "");
    // Date 0 is the zero point of VB dates and counts as no date here. Like null and text that is
    // not a date, it gives an empty string instead of an error.
    EXPECT_EQ(TabTools::FormatDateTwoDigits(vb::Variant::date(0)), "");
    EXPECT_EQ(TabTools::FormatDateTwoDigits(vb::Variant("kein Datum")), "");
}

// ---- Keys ----

TEST_F(Toolkit, ShiftInsertAndShiftDeleteMoveRowsAndKeepTheClipboard)
{
    handleKeys(0);
    // Shift+Delete and Shift+Insert are also the classic keys for cut and paste. This text is
    // still there at the end if the grid treated them purely as row keys.
    QApplication::clipboard()->setText("Zwischenablage");
    fill("1\ta\r2\tb\r3\tc\r4\td\r5\te");
    grid->SetActiveCell(2, 2);
    key(Qt::Key_Delete, Qt::ShiftModifier);
    // Row 2 is gone and the rows below have moved up. An empty row fills the end, so deleting
    // keeps the row count.
    EXPECT_EQ(grid->MaxRows(), 5);
    EXPECT_EQ(rows(), "1\ta\t\r\n3\tc\t\r\n4\td\t\r\n5\te\t\r\n\t\t\r\n");
    key(Qt::Key_Insert, Qt::ShiftModifier);
    // Inserting does enlarge the sheet, unlike deleting: the new empty row 2 pushes the rest down
    // and nothing falls off the end.
    EXPECT_EQ(grid->MaxRows(), 6);
    EXPECT_EQ(grid->sheet()->clip({1, 1, 3, 3}), "1\ta\t\r\n\t\t\r\n3\tc\t\r\n");
    EXPECT_EQ(QApplication::clipboard()->text(), "Zwischenablage");
    EXPECT_EQ(mode->Value(), 1);
    EXPECT_TRUE(grid->ChangeMade());
}

TEST_F(Toolkit, DeleteClearsByTheDeleteMode)
{
    // Mode 0 clears the active cell and -1 the whole row. Mode 1 in column 5 clears columns 4 to
    // 6, one neighbour on each side, and in column 1 just 1 and 2, as there is nothing to the
    // left. Mode 2 in column 6 clears 4 to 6, the cell and two to its left.
    struct Case {
        int mode, col;
        QString row;
    } cases[] = {
        {-1, 3, "\t\t\t\t\t\t\r\n"},
        {1, 5, "a\tb\tc\t\t\t\tg\r\n"},
        {2, 6, "a\tb\tc\t\t\t\tg\r\n"},
        {1, 1, "\t\tc\td\te\tf\tg\r\n"},
        {0, 4, "a\tb\tc\t\te\tf\tg\r\n"},
    };
    grid->setMaxCols(7);
    int deleteMode = 0;
    // Captures the mode by reference, so one connection serves all cases. Connecting inside the
    // loop would add a handler each time and run them all for a single key.
    QObject::connect(grid, &SpreadGrid::keyDown, grid,
                     [&](int &code, int shift) { TabTools::TabKeyDown(grid, code, shift, deleteMode, nullptr); });
    for (const Case &c : cases) {
        fill("a\tb\tc\td\te\tf\tg");
        deleteMode = c.mode;
        grid->SetActiveCell(c.col, 1);
        key(Qt::Key_Delete);
        EXPECT_EQ(grid->sheet()->clip({1, 1, 7, 1}), c.row) << "mode " << c.mode << " column " << c.col;
        EXPECT_FALSE(grid->BlockMode());
    }
    EXPECT_FALSE(grid->ChangeMade()) << "without a check box nothing is marked";
}

TEST_F(Toolkit, FunctionKeysStampAndEmptyDateAndTimeCells)
{
    handleKeys(0);
    TabTools::SetColumn(grid, 1, 8, QString(), CellTypeDate, false, 0);
    TabTools::SetColumn(grid, 2, 8, QString(), CellTypeTime, false, 0);
    grid->SetActiveCell(2, 1);
    key(Qt::Key_F3);
    // The stamp comes from the fixed clock of the fixture, 09:05 on 15.01.2026. cellValue returns
    // digits without separators: hours and minutes here, and month, day and year for the date
    // below.
    EXPECT_EQ(grid->cellValue(2, 1), "0905");
    grid->SetActiveCell(1, 1);
    key(Qt::Key_F3);
    EXPECT_EQ(grid->cellValue(1, 1), "01152026");
    key(Qt::Key_F2);
    EXPECT_EQ(grid->cellText(1, 1), "");
    EXPECT_FALSE(grid->EditMode()) << "the swallowed F2 opened no editor";
    grid->SetActiveCell(3, 1);
    // TabKeyDown is called directly to see both results. For a key it does not handle it returns
    // false and leaves the code unchanged, so the key stays available to the grid.
    int f2 = vk::F2;
    EXPECT_FALSE(TabTools::TabKeyDown(grid, f2, 0, 0, mode)) << "not in an edit cell";
    EXPECT_EQ(f2, vk::F2);
    // Keys on a locked cell are not handled.
    TabTools::LockBlock(grid, 1, 1, 1, 1);
    grid->SetActiveCell(1, 1);
    int f3 = vk::F3;
    EXPECT_FALSE(TabTools::TabKeyDown(grid, f3, 0, 0, mode));
}

TEST_F(Toolkit, TypingMarksTheFormChanged)
{
    TabTools::SetColumn(grid, 1, 8, QString(), CellTypeEdit, false, 0);
    TabTools::SetColumn(grid, 2, 8, QString(), CellTypeInteger, false, 0);
    TabTools::SetColumn(grid, 3, 8, QString(), CellTypeCheckBox, false, 0);
    QObject::connect(grid, &SpreadGrid::keyDown, grid,
                     [this](int &code, int shift) { TabTools::TabKeyDownChanged(code, shift, grid, mode); });
    // A key is expected to mark the form when the cell type would accept it. A letter counts in an
    // edit cell but not in an integer or check box cell, and Backspace counts in the edit cell
    // alone. Keys that move or run a command leave the mark at 0.
    struct Case {
        const char *name;
        int col;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool marks;
    } cases[] = {
        {"letter in an edit cell", 1, Qt::Key_A, {}, true},
        {"capital letter", 1, Qt::Key_M, Qt::ShiftModifier, true},
        {"umlaut", 1, Qt::Key_Adiaeresis, {}, true},
        {"comma", 1, Qt::Key_Comma, {}, true},
        {"keypad digit in an edit cell", 1, Qt::Key_7, Qt::KeypadModifier, true},
        {"paste", 1, Qt::Key_V, Qt::ControlModifier, true},
        {"Shift+Insert paste", 1, Qt::Key_Insert, Qt::ShiftModifier, true},
        {"Backspace in an edit cell", 1, Qt::Key_Backspace, {}, true},
        {"letter in an integer cell", 2, Qt::Key_A, {}, false},
        {"digit in an integer cell", 2, Qt::Key_5, {}, true},
        {"keypad digit in an integer cell", 2, Qt::Key_5, Qt::KeypadModifier, true},
        {"paste into an integer cell", 2, Qt::Key_V, Qt::ControlModifier, true},
        {"Backspace in an integer cell", 2, Qt::Key_Backspace, {}, false},
        {"space in a check box", 3, Qt::Key_Space, {}, true},
        {"letter in a check box", 3, Qt::Key_A, {}, false},
        {"Tab", 1, Qt::Key_Tab, {}, false},
        {"Enter", 1, Qt::Key_Return, {}, false},
        {"F1", 1, Qt::Key_F1, {}, false},
        {"Ctrl+A", 1, Qt::Key_A, Qt::ControlModifier, false},
        {"arrow", 1, Qt::Key_Down, {}, false},
        {"Home", 1, Qt::Key_Home, {}, false},
    };
    for (const Case &c : cases) {
        grid->SetActiveCell(c.col, 2);
        // A typed character may have opened an editor and Tab may have moved the focus. Both are
        // undone before each case, since key() sends to whatever has the focus, and the mark
        // starts at 0 again.
        grid->setEditMode(false);
        grid->setFocus();
        mode->setValue(0);
        key(c.key, c.mods);
        EXPECT_EQ(mode->Value(), c.marks ? 1 : 0) << c.name;
    }
    // While the form loads nothing is marked; a locked cell takes nothing.
    grid->SetActiveCell(1, 4);
    mode->setValue(2);
    key(Qt::Key_B);
    EXPECT_EQ(mode->Value(), 2);
    // Ends the edit that the B may have started, so that the next B meets a locked cell and not an
    // open editor.
    grid->setEditMode(false);
    TabTools::LockBlock(grid, 1, 4, 1, 4);
    mode->setValue(0);
    key(Qt::Key_B);
    EXPECT_EQ(mode->Value(), 0);
    EXPECT_TRUE(grid->Tag().isEmpty()) << "the marker Tag is removed again";
}

TEST_F(Toolkit, TypingIntoAnOpenEditorStillMarks)
{
    QObject::connect(grid, &SpreadGrid::keyDown, grid,
                     [this](int &code, int shift) { TabTools::TabKeyDownChanged(code, shift, grid, mode); });
    // A Tag of the grid's own has to survive, although TabKeyDownChanged uses the Tag for its
    // marker while it works.
    grid->setTag("NOSTYLE");
    grid->SetActiveCell(1, 1);
    key(Qt::Key_F2);
    ASSERT_TRUE(grid->EditMode());
    // The focus is in the editor by now, so the key goes there. The mark shows that the grid's
    // keyDown signal reports keys typed in its editor as well.
    key(Qt::Key_Udiaeresis);
    EXPECT_EQ(mode->Value(), 1);
    EXPECT_EQ(grid->Tag(), "NOSTYLE");
}

TEST_F(Toolkit, ClipboardKeysWhenTheGridLeavesThemToTheForm)
{
    // With this off the grid leaves the clipboard keys alone and TabClipboardKeys does the work.
    // With it on, as at the end of the test, the call returns 0 and does nothing, so that a key
    // does not act twice.
    grid->setAutoClipboard(false);
    grid->setCellText(2, 2, "Wert");
    // The result names what was done. In this test 3 is copy, 2 is cut, 1 is paste with Ctrl+V, 4
    // is paste with Shift+Insert, and 0 means that the key was not taken.
    EXPECT_EQ(TabTools::TabClipboardKeys(grid, 2, 2, vk::KeyC, CtrlMask), 3);
    EXPECT_EQ(QApplication::clipboard()->text(), "Wert");
    EXPECT_EQ(TabTools::TabClipboardKeys(grid, 2, 2, vk::KeyX, CtrlMask), 2);
    EXPECT_EQ(grid->cellText(2, 2), "");
    EXPECT_EQ(TabTools::TabClipboardKeys(grid, 1, 3, vk::KeyV, CtrlMask), 1);
    EXPECT_EQ(grid->cellText(1, 3), "Wert");
    QApplication::clipboard()->setText("x\ty\r\nz\tw");
    // The text of two by two cells is laid out from the given cell on and fills (2, 4) to (3, 5).
    EXPECT_EQ(TabTools::TabClipboardKeys(grid, 2, 4, vk::Insert, ShiftMask), 4);
    EXPECT_EQ(grid->sheet()->clip({2, 4, 3, 5}), "x\ty\r\nz\tw\r\n");
    EXPECT_EQ(TabTools::TabClipboardKeys(grid, 2, 4, vk::KeyA, CtrlMask), 0);
    grid->setAutoClipboard(true);
    EXPECT_EQ(TabTools::TabClipboardKeys(grid, 2, 4, vk::KeyC, CtrlMask), 0);
}

TEST_F(Toolkit, FirstLetterJumpSearchesBelowThenFromTheTop)
{
    fill("x\tApfel\rx\tbirne\rx\tAnanas\rx\tKiwi\rx\tbanane");
    grid->SetActiveCell(2, 3);
    int key = 'b';
    TabTools::JumpToFirstLetter(grid, key);
    // The search starts below the active row 3, so "banane" in row 5 is found before "birne" in
    // row 2. The key is set to 0 so that the grid does not act on it as well.
    EXPECT_EQ(grid->ActiveRow(), 5);
    EXPECT_EQ(key, 0);
    key = 'a';
    TabTools::JumpToFirstLetter(grid, key);
    // Nothing follows row 5, so the search goes on from the top and stops at "Apfel" in row 1.
    // Upper and lower case count as the same.
    EXPECT_EQ(grid->ActiveRow(), 1);
    key = ' ';
    TabTools::JumpToFirstLetter(grid, key);
    EXPECT_EQ(key, ' ') << "other characters stay with the grid";
    EXPECT_TRUE(grid->isEnabled());
}

// ---- Editing state and focus ----

TEST_F(Toolkit, EditingFollowsTheFocus)
{
    accept->setDefault(true);
    QObject::connect(grid, &SpreadGrid::gotFocus, grid, [this] { TabTools::TabEditOn(grid, true, accept); });
    QObject::connect(grid, &SpreadGrid::lostFocus, grid, [this] { TabTools::TabEditOff(grid, 2, 1, accept); });
    grid->setColWidth(1, 0);
    grid->setEditModePermanent(true);
    // The grid has had the focus since SetUp, before the handlers were connected. It has to lose
    // the focus and get it back for gotFocus to fire, which also runs TabEditOff once on the way.
    edit->setFocus();
    grid->setFocus();
    EXPECT_FALSE(grid->EditModePermanent());
    EXPECT_FALSE(grid->EditMode());
    EXPECT_FALSE(accept->isDefault()) << "Enter belongs to the grid";
    EXPECT_EQ(grid->ActiveCol(), 2) << "the first visible column";
    grid->SetActiveCell(3, 4);
    QTest::keyClicks(grid, "x");
    ASSERT_TRUE(grid->EditMode());
    // Leaving the grid runs TabEditOff with column 2 and row 1. The open edit is stored first,
    // then the active cell goes to (2, 1), and permanent editing and the default button come back.
    edit->setFocus();
    EXPECT_EQ(grid->cellText(3, 4), "x") << "the running edit ended";
    EXPECT_TRUE(grid->EditModePermanent());
    EXPECT_TRUE(accept->isDefault());
    EXPECT_EQ(grid->ActiveCol(), 2);
    EXPECT_EQ(grid->ActiveRow(), 1);
    EXPECT_FALSE(grid->hasFocus());
}

TEST_F(Toolkit, AdvanceMovesTheFocusToTheNeighbours)
{
    QObject::connect(grid, &SpreadGrid::advance, grid,
                     [this](bool forward) { TabTools::TabAdvance(grid, 2, 1, forward, second, edit); });
    second->setColWidth(1, 0);
    // Advance is tested from the two corners of the grid: Tab in the last cell (3, 5) asks to go
    // forward, Shift+Tab in (1, 1) further down asks to go back.
    grid->SetActiveCell(3, 5);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(second->ActiveCol(), 2) << "the next grid starts at its first visible cell";
    // Going forward also sets the grid that was left back to the cell passed to TabAdvance, column
    // 2 and row 1.
    EXPECT_EQ(grid->ActiveCol(), 2);
    EXPECT_EQ(grid->ActiveRow(), 1);
    grid->setFocus();
    grid->SetActiveCell(1, 1);
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(grid->ActiveCol(), 1) << "backwards the grid keeps its active cell";
}

// ---- Locking, clearing, rows ----

TEST_F(Toolkit, LockingTheWholeGridLooksAtTheFirstCell)
{
    TabTools::LockBlock(grid, 1, 1, 1, 1, 0x808080);
    EXPECT_TRUE(TabTools::IsCellLocked(grid, 1, 1));
    // With false, cell (1, 1) stands for the whole grid: as it is locked, the call changes
    // nothing, even though the other cells are open. With true the grid is locked whatever that
    // cell says. TabUnlock below works the same way round.
    TabTools::TabLock(grid, false);
    EXPECT_FALSE(TabTools::IsCellLocked(grid, 2, 2)) << "(1, 1) was locked already";
    TabTools::TabLock(grid, true);
    EXPECT_TRUE(TabTools::IsCellLocked(grid, 3, 5));
    EXPECT_FALSE(grid->EditModePermanent()) << "permanent edit mode comes back";
    grid->SetActiveCell(2, 2);
    QTest::keyClicks(grid, "x");
    EXPECT_FALSE(grid->EditMode());
    // Opens the first cell alone, so that TabUnlock with false takes the grid for unlocked and
    // leaves the other cells locked.
    TabTools::UnlockBlock(grid, 1, 1, 1, 1);
    TabTools::TabUnlock(grid, false);
    EXPECT_TRUE(TabTools::IsCellLocked(grid, 2, 2)) << "(1, 1) was unlocked already";
    TabTools::TabUnlock(grid, true);
    EXPECT_FALSE(TabTools::IsBlockLocked(grid, 2, 2, 3, 3));
    TabTools::LockProtectBlock(grid, 2, 2, 3, 3, 0x0000FF, 0xC0C0C0);
    EXPECT_TRUE(TabTools::IsBlockLocked(grid, 2, 2, 3, 3));
    EXPECT_EQ(grid->cellStyle(3, 3).lockBackColor, 0xC0C0C0u);
    EXPECT_TRUE(grid->Protect());
}

TEST_F(Toolkit, ClearAllKeepsFormatsAndStartsAtTheFirstVisibleColumn)
{
    fill("a\tb\tc\rd\te\tf");
    grid->setChangeMade(true);
    TabTools::LockBlock(grid, 3, 1, 3, 1);
    grid->setColWidth(1, 0);
    grid->setColWidth(2, 0);
    // A grid without rows has no cell (1, 1) to go to. Its current column is set to 2 first, so
    // that any move would show.
    second->setMaxRows(0);
    second->setCol(2);
    grid->SetActiveCell(3, 2);
    TabTools::TabClearAll({grid, second});
    EXPECT_EQ(grid->DataRowCnt(), 0);
    EXPECT_FALSE(grid->ChangeMade());
    EXPECT_TRUE(grid->cellStyle(3, 1).lock);
    // Col and Row name the cell that properties are read from and written to, which is separate
    // from the active cell the user sees. Columns 1 and 2 have width 0, so the first visible one
    // is 3.
    EXPECT_EQ(grid->Col(), 3);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->ActiveRow(), 2) << "the active cell is not moved";
    EXPECT_EQ(second->Col(), 2) << "a grid without rows is left alone";
}

TEST_F(Toolkit, NewRowMarkGoesIntoTheFirstFreeRow)
{
    fill("a\rb");
    EXPECT_TRUE(TabTools::SetNewRowMark(grid, 1, 0, 1, 0, false));
    // Rows 1 and 2 hold text, so row 3 is the first free one. The mark itself makes the row count
    // as used, and the next call looks further down.
    EXPECT_EQ(grid->cellText(1, 3), "*");
    grid->setRowHeightUnits(4, 0);
    EXPECT_TRUE(TabTools::SetNewRowMark(grid, 1, 0, 1, 0, false));
    EXPECT_EQ(grid->cellText(1, 5), "*") << "hidden rows are passed";
    // Rows 1, 2, 3 and 5 are taken and row 4 is hidden, so there is no place left. The call
    // returns false and does not add a row.
    EXPECT_FALSE(TabTools::SetNewRowMark(grid, 1, 0, 1, 0, false));
    // The third argument, 2, puts the mark in row 2, although row 1 of this column is free too.
    EXPECT_TRUE(TabTools::SetNewRowMark(grid, 2, 2, 1, 0, false));
    EXPECT_EQ(grid->cellText(2, 2), "*");
}

TEST_F(Toolkit, InsertAndDeleteRowsBeyondTheSheet)
{
    fill("1\r2\r3\r4\r5");
    // Two rows go in at row 5, so the old row 5 becomes row 7 and the sheet grows to keep it.
    TabTools::InsertRows(grid, 5, 2);
    EXPECT_EQ(grid->MaxRows(), 7);
    EXPECT_EQ(grid->cellText(1, 7), "5");
    // Row 9 lies beyond the 7 rows, and the call leaves the sheet as it is.
    TabTools::DeleteRows(grid, 9, 1);
    EXPECT_EQ(grid->MaxRows(), 7);
    TabTools::DeleteRows(grid, 1, 2);
    EXPECT_EQ(grid->cellText(1, 1), "3");
    EXPECT_EQ(grid->MaxRows(), 7);
}

// ---- Further operations ----

TEST_F(Toolkit, SortByTheKeyColumn)
{
    // More rows than data, so that the sort has empty rows to deal with. They stay below the
    // filled ones, both ascending and descending.
    grid->setMaxRows(6);
    fill("1\tc\tCherry\r2\ta\tApple\r3\tb\tBanana");
    TabTools::TabSort(grid, 3, SortAscending, SortByRow);
    EXPECT_EQ(grid->sheet()->clip({1, 1, 1, 4}), "2\r\n3\r\n1\r\n\r\n");
    TabTools::TabSort(grid, 2, SortDescending, SortByRow);
    EXPECT_EQ(grid->sheet()->clip({2, 1, 2, 3}), "c\r\nb\r\na\r\n");
}

TEST_F(Toolkit, ToolTipShowsTheRowUnderTheMouse)
{
    fill("1\tA\tErste Zeile\r2\tB\tZweite Zeile");
    QString tip;
    QObject::connect(grid, &SpreadGrid::gridMouseMove, grid,
                     [this](int, int, int x, int y) { TabTools::SetCellToolTip(grid, x, y); });
    // Model indexes count from 0 without headers, so index(1, 0) is column 1 of row 2 in the
    // sheet. The tip nevertheless shows the text from column 3 of that row.
    const QPoint inRow2 = grid->visualRect(grid->model()->index(1, 0)).center();
    QTest::mouseMove(grid->viewport(), inRow2);
    QApplication::processEvents();
    EXPECT_EQ(grid->toolTip(), "Zweite Zeile");
    QTest::mouseMove(grid->horizontalHeader()->viewport(), QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_EQ(grid->toolTip(), "Zweite Zeile") << "over the header the tip stays";
    // SetCellToolTip expects a point of the grid, while visualRect answers in coordinates of the
    // viewport. Without the mapping the headers would shift the hit to another cell.
    const QPoint p = grid->viewport()->mapTo(grid, grid->visualRect(grid->model()->index(0, 1)).center());
    int column = -1;
    // The mouse is over column 2, the column to be swapped, so the call reports 3 through the
    // pointer and takes the text from there.
    TabTools::SetCellToolTip(grid, p.x(), p.y(), &column, 2, 3);
    EXPECT_EQ(column, 3) << "the swap column is replaced";
    EXPECT_EQ(grid->toolTip(), "Erste Zeile");
    TabTools::SetCellToolTip(grid, p.x(), p.y(), nullptr, 0, 0, true);
    EXPECT_EQ(grid->toolTip(), "Spalte: 2 Zeile: 1");
}

TEST_F(Toolkit, MovingAndCompactingRows)
{
    grid->setMaxRows(6);
    fill("1\r2\r3\r4\r5\r6");
    TabTools::MoveRow(grid, 5, 2);
    EXPECT_EQ(rows(), "1\t\t\r\n5\t\t\r\n2\t\t\r\n3\t\t\r\n4\t\t\r\n6\t\t\r\n");
    EXPECT_EQ(grid->MaxRows(), 6);
    // The row lands in front of the one that was row 4 before the move. From 1, 5, 2, 3, 4, 6 the
    // 1 goes before the 3 and so ends up in row 3, since taking it out moves the others up.
    TabTools::MoveRow(grid, 1, 4);
    EXPECT_EQ(grid->sheet()->clip({1, 1, 1, 6}), "5\r\n2\r\n1\r\n3\r\n4\r\n6\r\n");
    grid->ClearRange({1, 1, 3, 6}, true);
    fill("A\r\rB\r\rC");
    TabTools::CompactRows(grid);
    EXPECT_EQ(grid->sheet()->clip({1, 1, 1, 6}), "A\r\nB\r\nC\r\n\r\n\r\n\r\n");
}

TEST_F(Toolkit, MovingColumnsTakesHeaderWidthAndId)
{
    grid->setMaxCols(4);
    fill("a\tb\tc\td");
    TabTools::SetColumn(grid, 3, 6, QString("Drei"), CellTypeEdit, false, 0, std::nullopt, std::nullopt, 0, 0, 0,
                        std::nullopt, "DREI");
    // Column 3 goes in front of column 1 and takes its header, ID and width along, so code that
    // looks a column up by its ID still finds it. The column count is the same afterwards.
    TabTools::MoveColumn(grid, 3, 1);
    EXPECT_EQ(grid->sheet()->clip({1, 1, 4, 1}), "c\ta\tb\td\r\n");
    EXPECT_EQ(grid->cellText(1, 0), "Drei");
    EXPECT_EQ(grid->GetColFromID("DREI"), 1);
    EXPECT_DOUBLE_EQ(grid->ColWidth(1), 6);
    EXPECT_EQ(grid->MaxCols(), 4);
    TabTools::InsertCols(grid, 2, 1);
    EXPECT_EQ(grid->MaxCols(), 5);
    EXPECT_EQ(grid->sheet()->clip({1, 1, 5, 1}), "c\t\ta\tb\td\r\n");
    TabTools::DeleteCols(grid, 2, 1);
    EXPECT_EQ(grid->sheet()->clip({1, 1, 4, 1}), "c\ta\tb\td\r\n");
}

TEST_F(Toolkit, FilledCountsAndEmptyRows)
{
    grid->setMaxRows(1200);
    for (int r = 1; r <= 1100; ++r)
        grid->setCellText(1, r, QString::number(r));
    grid->setCellText(2, 1105, "x");
    auto *label = new QLabel(window.get());
    TabTools::ShowFilledCount(grid, label);
    // Row 1105 has text in column 2 but none in column 1 and is not counted. The number is shown
    // with the thousands separator of the current locale.
    EXPECT_EQ(label->text(), QString("1") + vb::currentLocale().thousands + "100");
    EXPECT_EQ(TabTools::LastFilledRow(grid, 1), 1100);
    // The result is 0 although column 2 of this row holds an x, so a 0 does not mean that the row
    // is empty. IsRowClipEmpty answers that question.
    EXPECT_EQ(TabTools::LastFilledCol(grid, 1105), 0);
    EXPECT_TRUE(TabTools::IsRowClipEmpty(grid, 1150));
    EXPECT_FALSE(TabTools::IsRowClipEmpty(grid, 1105));
    EXPECT_FALSE(TabTools::IsRowClipEmpty(grid, 1));
}

TEST_F(Toolkit, SizingToTheGrid)
{
    grid->setDisplayRowHeaders(false);
    grid->setWidth(3000);
    grid->setColWidth(3, 0);
    TabTools::FitLastColumn(grid);
    // Column 3 is hidden, so column 2 is the last visible one. It gets what column 1 with its 1080
    // twips and a margin of 15 leave of the 3000.
    EXPECT_DOUBLE_EQ(grid->ColWidth(2), SpreadGrid::TwipsToColWidth(3000 - 1080 - 15));
    int column = -1;
    // With column 0 the function picks the column itself and reports its choice through the
    // pointer.
    TabTools::FitColumnToWidth(grid, 0, &column);
    EXPECT_EQ(column, 2);
    // Each visible column takes 0.35 units more than its set width. With that added, the two
    // columns fill the 3000 twips exactly.
    EXPECT_NEAR(SpreadGrid::ColWidthToTwips(grid->ColWidth(1) + 0.35) +
                    SpreadGrid::ColWidthToTwips(grid->ColWidth(2) + 0.35),
                3000, 1e-9);
    TabTools::SpreadColumnWidths(grid, {{1, 5}, {2, 5}});
    grid->setScrollBars(ScrollBarsNone);
    // The numbers passed are base widths, and each call starts from them, so the earlier call does
    // not add up. Two columns of 5 units take 1200 twips, the remaining 1800 are split into 900
    // each, and 5 + 7.5 gives 12.5 units.
    TabTools::SpreadColumnWidths(grid, {{1, 5}, {2, 5}});
    EXPECT_DOUBLE_EQ(grid->ColWidth(1), 5 + SpreadGrid::TwipsToColWidth((3000 - 1200) / 2.0));
    grid->setRowHeightUnits(2, 0);
    TabTools::SetRowHeights(grid, 0);
    EXPECT_DOUBLE_EQ(grid->RowHeight(1), 10.5);
    EXPECT_DOUBLE_EQ(grid->RowHeight(2), 0) << "hidden rows stay hidden";
    grid->setDisplayColHeaders(false);
    TabTools::ShrinkHeightToRows(grid, 100000, 3);
    EXPECT_EQ(grid->MaxRows(), 3);
    // Rows 1 and 3 take 10.5 units plus 0.35 each. The hidden row 2 still costs its 0.35, and
    // there is no header to add.
    EXPECT_DOUBLE_EQ(grid->Height(), SpreadGrid::RowHeightToTwips(10.85 + 0.35 + 10.85));
    grid->setCellText(1, 1, "eine\nzweite Zeile");
    grid->setCol(1);
    grid->setRow(1);
    grid->setTypeTextWordWrap(true);
    TabTools::FitRowHeights(grid);
    EXPECT_GT(grid->RowHeight(1), 10.5);
}

TEST_F(Toolkit, BlockFormatsAndColours)
{
    TabTools::SetBlockBold(grid, 1, 1, 2, 2, true);
    TabTools::SetBlockHAlign(grid, 1, 1, 2, 2, HAlignRight);
    TabTools::SetBlockVAlign(grid, 1, 1, 2, 2, VAlignTop);
    TabTools::SetBlockLockForeColor(grid, 1, 1, 2, 2, 0x123456);
    TabTools::SetBlockOverflow(grid, 1, 1, 2, 2);
    grid->setColID("DREI");
    grid->setCol(3);
    grid->setColID("DREI");
    // Columns may be given by number or by ID. This colours columns 2 and 3 of rows 3 and 4.
    TabTools::SetBlockBackColorByColID(grid, vb::Variant(2), 3, vb::Variant("DREI"), 4, 0x00FFFF);
    TabTools::SetBlockBorder(grid, 1, 1, 2, 2, 0xFF0000, 1);
    // Runs after the block above was coloured and replaces its colour: the checks on (3, 3) and
    // (3, 4) below find the alternating colours instead of 0x00FFFF.
    TabTools::SetAlternateRowColors(grid);
    const CellStyle &s = grid->cellStyle(2, 2);
    EXPECT_TRUE(s.bold);
    EXPECT_EQ(s.hAlign, HAlignRight);
    EXPECT_EQ(s.vAlign, VAlignTop);
    EXPECT_EQ(s.lockForeColor, 0x123456u);
    EXPECT_TRUE(s.overflow);
    // The border runs around the block as a whole. Cell (2, 2) is its lower right corner and
    // therefore has just the right and bottom sides.
    EXPECT_EQ(s.borderSides, BorderRight | BorderBottom);
    EXPECT_EQ(TabTools::GetCellBackColor(grid, 3, 3), 0xFFFFFF) << "odd rows take the other colour";
    EXPECT_EQ(TabTools::GetCellBackColor(grid, 3, 4), 200 | 200 << 8 | 200 << 16);
    EXPECT_EQ(TabTools::GetCellForeColor(grid, 1, 1), qint32(DefaultColor));
    TabTools::SetTabFont(grid, "Courier", 14, true);
    EXPECT_EQ(grid->cellStyle(1, 1).fontName, "Courier");
    EXPECT_TRUE(grid->cellStyle(1, 1).italic);
    TabTools::SetFormGridsRedraw(window.get(), false);
    // The second grid was not passed anywhere, so the function finds the grids through the window
    // that contains them.
    EXPECT_FALSE(second->Redraw());
    TabTools::SetFormGridsRedraw(window.get(), true);
    EXPECT_TRUE(grid->Redraw());
}

TEST_F(Toolkit, CopyAndExportTheWholeGrid)
{
    fill("a\tb\tc");
    TabTools::CopyAllToClipboard(grid);
    // The copy takes in the headers: first the column letters after an empty corner, then each row
    // with its number in front.
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("\tA\tB\tC\r\n1\ta\tb\tc\r\n"));
    TabTools::ExportToExcelFile(grid, 1, 0, "Liste", false);  // no dialog: nothing scripted
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());
    const QString file = path("export.xls");
    // The answer has to be queued before the export, which opens its file dialog and waits for the
    // result within the call.
    testsupport::dialogs().answerNext(ui::DialogAnswer::file(file));
    TabTools::ExportToExcelFile(grid, 0, 0, "Liste", false);
    ASSERT_EQ(testsupport::dialogs().shown().size(), 1);
    EXPECT_EQ(testsupport::dialogs().shown().first().kind, ui::DialogKind::Save);
    EXPECT_TRUE(testsupport::dialogs().shown().first().fileName.endsWith("Listtab-Liste.xls"));
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(Toolkit, MarkRowKeepsTheCurrentCell)
{
    grid->setCol(3);
    grid->setRow(2);
    TabTools::MarkRow(grid, 4);
    // The mark is a "1" in column 1. Col and Row are put back afterwards, so code that is working
    // on a cell of its own can call MarkRow in between.
    EXPECT_EQ(grid->cellText(1, 4), "1");
    EXPECT_EQ(grid->Col(), 3);
    EXPECT_EQ(grid->Row(), 2);
}

// ---- Check lists ----

TEST_F(Toolkit, CheckListsFromListsAndIds)
{
    grid->setTag("KEEP");
    TabTools::SetColumn(grid, 3, 4, QString(), CellTypeCheckBox, false, 0);
    fill("12\tZwölf\r15\tFünfzehn\r7\tSieben\r120\tHundertzwanzig");
    QStringList tags;
    QObject::connect(grid, &SpreadGrid::cellChanged, grid, [&](int, int) { tags.append(grid->Tag()); });
    // Entries are compared as numbers, so "000012" matches 12, and blanks around them are ignored.
    // The x matches no row. An empty separator stands for "|" in the list variant, while the ID
    // variant cuts the text into pieces of six digits. An empty list removes the checks.
    struct Case {
        QString list, separator;
        QString checks;  // column 3 of rows 1 to 4
        bool ids;
    } cases[] = {
        {"000012|000015|", "", "1\r\n1\r\n0\r\n0\r\n", false},
        {"12,15", ",", "1\r\n1\r\n0\r\n0\r\n", false},
        {" 7 ; x ;120", ";", "0\r\n0\r\n1\r\n1\r\n", false},
        {"000012000120", "", "1\r\n0\r\n0\r\n1\r\n", true},
        {"", "", "0\r\n0\r\n0\r\n0\r\n", true},
    };
    for (const Case &c : cases) {
        if (c.ids)
            TabTools::SetCheckColumnFromIDs(grid, c.list, c.separator);
        else
            TabTools::SetCheckColumnFromList(grid, c.list, c.separator);
        EXPECT_EQ(grid->sheet()->clip({3, 1, 3, 4}), c.checks) << c.list.toStdString();
    }
    EXPECT_EQ(grid->Tag(), "KEEP");
    // With Ctrl held the checks are set in all filled rows. The last case left them at 0, so the 0
    // in row 2 afterwards is due to its lock.
    keys.held.insert(Qt::Key_Control);
    TabTools::LockBlock(grid, 3, 2, 3, 2);
    TabTools::SetChecksByCtrl(grid);
    EXPECT_EQ(grid->sheet()->clip({3, 1, 3, 4}), "1\r\n0\r\n1\r\n1\r\n") << "locked rows stay";
    auto *label = new QLabel(window.get());
    TabTools::ShowCheckCount(grid, label);
    EXPECT_EQ(label->text(), "3");
    grid->setRowHeightUnits(4, 0);
    TabTools::ShowCheckCountVisible(grid, label);
    // Rows 1 and 3 are the checked ones that can be seen. Row 4 is checked too but hidden by its
    // height of 0.
    EXPECT_EQ(label->text(), "2/4");
    // The format gives each number four digits and a literal bar, so 7 becomes "0007|". Hidden row
    // 4 is included here, unlike in the count of visible checks.
    EXPECT_EQ(TabTools::GetCheckedColList(grid, 10, 1, 3, false, false, "0000\\|"), vb::Variant("0012|0007|0120|"));
    EXPECT_EQ(TabTools::GetCheckedColList(grid, 10, 1, 3, false, true, QString()),
              vb::Variant("Zwölf|Sieben|Hundertzwanzig|"));
    TabTools::ClearCheckColumn(grid);
    EXPECT_EQ(TabTools::GetCheckedIDList(grid, 5), vb::Variant(""));
}

TEST_F(Toolkit, CheckedListsStopAtTheirMaximumWithAMessage)
{
    grid->setMaxRows(300);
    for (int r = 1; r <= 300; ++r) {
        grid->setCellText(1, r, QString::number(r));
        grid->setCellText(3, r, "1");
    }
    const QString list = TabTools::GetCheckedRecIDList(grid, 1000).toString();
    // The limit of 1000 passed in is not reached: the list ends at 250 entries of seven characters
    // each, such as "000001|", and the message names 250.
    EXPECT_EQ(list.size(), 250 * 7);
    EXPECT_TRUE(list.endsWith("000250|"));
    expectOneMessage(7, 48, "250");
    // The first message is removed so that the next check finds exactly one. Reaching the limit
    // given by the caller, 2 here, raises a different message from reaching the built-in 250.
    testsupport::messages().clear();
    EXPECT_EQ(TabTools::GetCheckedIDList(grid, 2).toString(), "000001|000002|");
    expectOneMessage(22002, 48, "2");
    grid->setMaxRows(1);
    // With a single row and a format without a bar the result is a plain 1 and comes back as a
    // number instead of a text.
    EXPECT_EQ(TabTools::GetCheckedColList(grid, 5, 1, 3, false, false, "0"), vb::Variant(1));
}
