/*
 * Drives SpreadGrid with simulated keys, clicks and focus changes in a real window, then checks
 * cell texts, the active cell, signals and the Qt view underneath. Each fixture test starts from a
 * fresh window with a focused grid of 3 columns and 5 rows, so tests share no grid state. The
 * grid's own calls take the column first and count from 1, while the Qt model and headers count
 * from 0. Two positions run through the tests: the current cell, set by setCol and setRow and used
 * by the properties, and the active cell, where keys and edits go. Signal handlers write into
 * locals of the test, which are compared after the input.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHelpEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"

using namespace grid;

namespace {

// A grid of 3 columns and 5 rows in a shown, active window, with a line edit
// beside it to take the focus away.
class GridTest : public ::testing::Test {
protected:
    // The order matters: focus takes effect in an active window, so the window is shown and waited
    // for before the grid gets the focus. If activation fails, the ASSERT ends the setup and the
    // test body does not run, because its keys would have no proper target.
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(640, 420);
        grid = new SpreadGrid(window.get());
        grid->setGeometry(10, 10, 520, 300);
        // With the grid and this line edit as the two widgets in the focus chain, Tab and
        // Shift+Tab from here both lead into the grid. The tests on entering the grid by Tab rely
        // on that.
        other = new QLineEdit(window.get());
        other->setGeometry(10, 350, 120, 24);
        grid->setMaxCols(3);
        grid->setMaxRows(5);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        grid->setFocus();
        QApplication::processEvents();
    }
    // Destroying the window deletes the grid and the line edit as its Qt children. A test may
    // delete the grid earlier, since a deleted child takes itself off its parent's list.
    void TearDown() override { window.reset(); }

    // Gives a point in viewport coordinates, so mouse events must be sent to the viewport and not
    // to the grid. Column 2, row 3 becomes model row 2, column 1. The cell must be visible, as a
    // hidden one has no area to hit.
    QPoint cellCenter(int col, int row) const
    {
        return grid->visualRect(grid->model()->index(row - 1, col - 1)).center();
    }
    void click(int col, int row, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, cellCenter(col, row));
    }
    // Keys go where a user's keys go: to the widget with the focus.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(QApplication::focusWidget(), k, mods);
    }
    void type(const QString &text)
    {
        // The focus widget is looked up anew for each character, because the first one can open an
        // editor that takes the focus. In "ne" the n goes to the grid and the e to the editor.
        // Characters must be in Latin-1.
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    // Gives null when the focus is on something other than a line edit. It does not check whose
    // line edit it is, so it means the cell editor only while the focus is inside the grid.
    QLineEdit *lineEditor() const { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }

    // Owns both widgets below; the raw pointers are valid as long as this window lives.
    std::unique_ptr<QWidget> window;
    SpreadGrid *grid = nullptr;
    QLineEdit *other = nullptr;
};

}  // namespace

TEST_F(GridTest, PropertiesGoToTheCurrentCellOrTheBlockAndAreReadFromTheCurrentCell)
{
    grid->setCol(2);
    grid->setRow(3);
    grid->setText("x");
    grid->setFontBold(true);
    EXPECT_EQ(grid->cellText(2, 3), "x");
    EXPECT_TRUE(grid->FontBold());
    // The current cell (2, 3) is one corner and (Col2, Row2) the other, so in block mode a
    // property is written to columns 2 to 3 and rows 3 to 4. Cell (1, 4) lies just outside and
    // must keep its default colour.
    grid->setCol2(3);
    grid->setRow2(4);
    grid->setBlockMode(true);
    grid->setBackColor(0x0000FF);
    grid->setText("b");
    grid->setBlockMode(false);
    EXPECT_EQ(grid->cellStyle(3, 4).backColor, 0x0000FFu);
    EXPECT_EQ(grid->cellText(3, 4), "b");
    EXPECT_EQ(grid->cellStyle(1, 4).backColor, DefaultColor);
    // Row -1 is the whole column, also for rows added later.
    grid->setCol(1);
    grid->setRow(-1);
    grid->setCellType(CellTypeInteger);
    grid->setMaxRows(8);
    EXPECT_EQ(grid->cellType(1, 8), CellTypeInteger);
    EXPECT_EQ(grid->Col2(), 3) << "corners stay as they were set";
}

TEST_F(GridTest, ActiveCellIsIndependentOfTheCurrentCell)
{
    // The current cell is put at (3, 5) and the active cell at (2, 4), so a mix-up of the two
    // would show. Moving the active cell by call, key or click is followed by reading ActiveCol
    // and ActiveRow, and Col must still be 3 after the call.
    grid->setCol(3);
    grid->setRow(5);
    grid->SetActiveCell(2, 4);
    EXPECT_EQ(grid->ActiveCol(), 2);
    EXPECT_EQ(grid->ActiveRow(), 4);
    EXPECT_EQ(grid->Col(), 3);
    grid->SetActiveCell(9, 1);  // outside: ignored
    EXPECT_EQ(grid->ActiveCol(), 2);
    key(Qt::Key_Down);
    EXPECT_EQ(grid->ActiveRow(), 5);
    click(1, 2);
    EXPECT_EQ(grid->ActiveCol(), 1);
    EXPECT_EQ(grid->ActiveRow(), 2);
}

TEST_F(GridTest, TypingReplacesTheCellAndEnterEndsTheEditWithTheChange)
{
    grid->setCellText(2, 1, "alt");
    // Each entry is column, row, mode and changed. Mode 1 marks the start of an edit and 0 its
    // end, so typing "neu" over "alt" gives {2, 1, 1, 0} and then {2, 1, 0, 1}.
    QList<QList<int>> modes;
    QObject::connect(grid, &SpreadGrid::editModeChanged, grid,
            [&](int c, int r, int mode, bool changed) { modes.append({c, r, mode, changed ? 1 : 0}); });
    grid->SetActiveCell(2, 1);
    type("ne");
    ASSERT_TRUE(grid->EditMode());
    type("u");
    key(Qt::Key_Return);
    EXPECT_FALSE(grid->EditMode());
    EXPECT_EQ(grid->cellText(2, 1), "neu");
    EXPECT_TRUE(grid->ChangeMade());
    EXPECT_EQ(modes, (QList<QList<int>>{{2, 1, 1, 0}, {2, 1, 0, 1}}));
    // An edit that ends with the same text reports no change.
    grid->setChangeMade(false);
    // F2 opens the editor on the existing text instead of replacing it, so Return right after it
    // ends an edit with "neu" unchanged. ChangeMade was cleared before, so a true value here could
    // come only from this edit.
    key(Qt::Key_F2);
    ASSERT_TRUE(grid->EditMode());
    key(Qt::Key_Return);
    EXPECT_EQ(modes.last(), (QList<int>{2, 1, 0, 0}));
    EXPECT_FALSE(grid->ChangeMade());
}

// A form may recolour its grid after every key (a marked row); that must not
// touch what is being typed.
TEST_F(GridTest, RestylingTheEditedCellKeepsTheTypingAndTheCaret)
{
    // The restyle functions capture nothing and so convert to plain function pointers. Each moves
    // the current cell, or the block corners, which must not disturb the edit in the active cell
    // (2, 2). Column and row -1 together address the whole sheet.
    const struct {
        const char *name;
        void (*restyle)(SpreadGrid *);
    } cases[] = {
        {"back colour of a block over the cell",
         [](SpreadGrid *g) {
             g->setBlockMode(true);
             g->setCol(1), g->setRow(1), g->setCol2(3), g->setRow2(5);
             g->setBackColor(0xE0F0FF);
             g->setBlockMode(false);
         }},
        {"fore colour of the cell alone",
         [](SpreadGrid *g) {
             g->setCol(2), g->setRow(2);
             g->setForeColor(0x0000FF);
         }},
        {"bold font of the whole sheet",
         [](SpreadGrid *g) {
             g->setCol(-1), g->setRow(-1);
             g->setFontBold(true);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        grid->setCellText(2, 2, "alt");
        grid->SetActiveCell(2, 2);
        const auto restyle = c.restyle;
        // The handler restyles on each keyDown, so the restyling falls between the characters of
        // "S9T". An editor that reloaded the cell at that moment would lose what was typed so far.
        const QMetaObject::Connection each =
            QObject::connect(grid, &SpreadGrid::keyDown, grid, [&](int &, int) { restyle(grid); });
        type("S9T");
        ASSERT_TRUE(grid->EditMode());
        ASSERT_TRUE(lineEditor());
        EXPECT_EQ(lineEditor()->text(), "S9T");
        key(Qt::Key_Home);
        // Called once more outside the handler, after Home has put the caret at 0. If restyling
        // moved the caret to the end, the following "1" would give "S9T1" instead of "1S9T".
        restyle(grid);
        EXPECT_EQ(lineEditor()->cursorPosition(), 0);
        type("1");
        EXPECT_EQ(lineEditor()->text(), "1S9T");
        key(Qt::Key_Return);
        EXPECT_FALSE(grid->EditMode());
        EXPECT_EQ(grid->cellText(2, 2), "1S9T");
        // The handler refers to the loop's local restyle, so the connection must end with the
        // pass. Left in place it would also run along with the handlers of later cases.
        QObject::disconnect(each);
    }
    // A new text of the edited cell does reach the editor.
    grid->SetActiveCell(2, 2);
    type("x");
    // Unlike a change of style, a new text set by the program wins over the typing: the "x" in the
    // open editor is replaced.
    grid->setCellText(2, 2, "vom Programm");
    ASSERT_TRUE(lineEditor());
    EXPECT_EQ(lineEditor()->text(), "vom Programm");
    key(Qt::Key_Escape);
}

TEST_F(GridTest, EscapeRevertsAndArrowKeysEndTheEditAndMove)
{
    grid->setCellText(1, 2, "bleibt");
    grid->SetActiveCell(1, 2);
    // Typing starts an edit that replaces the cell's text, so Escape has to bring "bleibt" back
    // from before the edit. In the second edit Down stores "xy" and then moves from row 2 to row 3
    // instead of acting inside the editor.
    type("weg");
    key(Qt::Key_Escape);
    EXPECT_FALSE(grid->EditMode());
    EXPECT_EQ(grid->cellText(1, 2), "bleibt");
    type("xy");
    key(Qt::Key_Down);
    EXPECT_EQ(grid->cellText(1, 2), "xy");
    EXPECT_EQ(grid->ActiveRow(), 3);
}

TEST_F(GridTest, KeyDownHandlersSwallowKeysAlsoWhileTheEditorIsOpen)
{
    QList<int> seen;
    // The key code comes by reference, and setting it to 0 swallows the key. The code is recorded
    // first, so swallowed keys are in the list too.
    QObject::connect(grid, &SpreadGrid::keyDown, grid, [&](int &code, int) {
        seen.append(code);
        if (code == 'X' || code == vk::Delete)
            code = 0;
    });
    grid->setCellText(1, 1, "a");
    grid->SetActiveCell(1, 1);
    key(Qt::Key_Delete);
    EXPECT_EQ(grid->cellText(1, 1), "a") << "the swallowed Delete did not clear";
    type("x");
    EXPECT_FALSE(grid->EditMode());
    // The b opens the editor and the x is swallowed inside it, so together with the later c the
    // cell ends as "bc".
    type("bx");
    ASSERT_TRUE(grid->EditMode());
    type("c");
    key(Qt::Key_Return);
    EXPECT_EQ(grid->cellText(1, 1), "bc");
    // One entry per key shows that a key typed in the editor is not reported a second time by the
    // grid. Letters arrive as upper case codes whatever case was typed.
    EXPECT_EQ(seen, (QList<int>{vk::Delete, 'X', 'B', 'X', 'C', vk::Return}));
}

TEST_F(GridTest, KeyPressHandlersReplaceOrSwallowCharacters)
{
    // keyPress carries the character rather than a key code, again by reference. For "aqb", a (97)
    // becomes A (65), q becomes 0 and is dropped, and b becomes B, which leaves "AB". The first
    // character is changed as well, although it is the one that opens the editor.
    QObject::connect(grid, &SpreadGrid::keyPress, grid, [](int &ascii) {
        if (ascii == 'q')
            ascii = 0;
        else if (ascii >= 'a' && ascii <= 'z')
            ascii -= 32;
    });
    grid->SetActiveCell(3, 1);
    type("aqb");
    key(Qt::Key_Return);
    EXPECT_EQ(grid->cellText(3, 1), "AB");
}

TEST_F(GridTest, KeysReportWindowsCodesAndShiftStates)
{
    QList<QPair<int, int>> seen;
    QObject::connect(grid, &SpreadGrid::keyDown, grid, [&](int &code, int shift) {
        // QTest sends separate presses of the modifier keys around a key with modifiers, so they
        // are left out here to keep one entry per key below.
        if (code != vk::Shift && code != vk::Control && code != vk::Menu)  // the modifier keys themselves
            seen.append({code, shift});
        code = 0;  // nothing else happens
    });
    grid->SetActiveCell(1, 1);
    // The keypad modifier selects the numpad code but does not count as a shift state, so the
    // entry is Numpad0 + 5 with 0. As the handler sets each code to 0, no editor opens and the
    // grid stays the right target for all six keys.
    QTest::keyClick(grid, Qt::Key_5, Qt::KeypadModifier);
    QTest::keyClick(grid, Qt::Key_Adiaeresis);
    QTest::keyClick(grid, Qt::Key_Comma);
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_F3, Qt::AltModifier);
    EXPECT_EQ(seen, (QList<QPair<int, int>>{{vk::Numpad0 + 5, 0},
                                            {vk::Oem7, 0},
                                            {vk::OemComma, 0},
                                            {'V', CtrlMask},
                                            {vk::Insert, ShiftMask},
                                            {vk::F3, AltMask}}));
}

TEST_F(GridTest, LockedCellsTakeNoTypingButReportTheirKeys)
{
    int keys = 0;
    QObject::connect(grid, &SpreadGrid::keyDown, grid, [&](int &, int) { ++keys; });
    grid->setCol(2);
    grid->setRow(2);
    grid->setLock(true);
    // The lock stops the user's input, not the program: this text goes in after the cell was
    // locked.
    grid->setCellText(2, 2, "fest");
    grid->SetActiveCell(2, 2);
    type("a");
    key(Qt::Key_Delete);
    key(Qt::Key_F2);
    EXPECT_FALSE(grid->EditMode());
    EXPECT_EQ(grid->cellText(2, 2), "fest");
    EXPECT_EQ(keys, 3);
    // A lock works only while Protect is on. With it off, the same cell that refused the a above
    // opens its editor for it.
    grid->setProtect(false);
    type("a");
    EXPECT_TRUE(grid->EditMode());
}

TEST_F(GridTest, TabMovesOverVisibleCellsAndPastTheEdgesRaisesAdvance)
{
    QList<bool> advances;
    QObject::connect(grid, &SpreadGrid::advance, grid, [&](bool forward) { advances.append(forward); });
    // Width 0 hides column 2, so Tab goes from (1, 5) to (3, 5), the last cell. The next Tab has
    // no cell left, so the grid raises advance(true) and the active cell stays where it is;
    // Shift+Tab at (1, 1) raises advance(false).
    grid->setColWidth(2, 0);
    grid->SetActiveCell(1, 5);
    key(Qt::Key_Tab);
    EXPECT_EQ(grid->ActiveCol(), 3) << "the hidden column is skipped";
    type("z");
    key(Qt::Key_Tab);  // from the editor: the edit ends, then the edge
    EXPECT_EQ(grid->cellText(3, 5), "z");
    EXPECT_EQ(advances, (QList<bool>{true}));
    EXPECT_EQ(grid->ActiveCol(), 3);
    grid->SetActiveCell(1, 1);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(advances, (QList<bool>{true, false}));
    key(Qt::Key_Left);
    grid->setProcessTab(false);
    key(Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus()) << "without tab processing the focus moves on";
}

TEST_F(GridTest, FocusEventsCountTheEditorAsPartOfTheGridAndLeavingEndsTheEdit)
{
    // The focus starts outside the grid and the handlers are connected after that, so the counts
    // hold only what this test causes. Otherwise setFocus below would change nothing and gotFocus
    // would not come.
    other->setFocus();
    int got = 0, lost = 0;
    QObject::connect(grid, &SpreadGrid::gotFocus, grid, [&] { ++got; });
    QObject::connect(grid, &SpreadGrid::lostFocus, grid, [&] { ++lost; });
    QList<bool> changes;
    QObject::connect(grid, &SpreadGrid::editModeChanged, grid, [&](int, int, int mode, bool changed) {
        if (mode == 0)
            changes.append(changed);
    });
    grid->setFocus();
    EXPECT_EQ(got, 1);
    grid->SetActiveCell(1, 3);
    type("ab");
    ASSERT_TRUE(grid->EditMode());
    // Opening the editor moved the Qt focus from the grid to its child, which must not count as
    // leaving. Only the move to the other widget gives lostFocus, and it also ends the edit and
    // stores "ab".
    EXPECT_EQ(lost, 0);
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(grid->EditMode());
    EXPECT_EQ(grid->cellText(1, 3), "ab");
    EXPECT_EQ(changes, (QList<bool>{true}));
}

// The focus leaves a grid as it is destroyed (its own or its editor's); a
// grid already on its way out must not act on that nor tell its form.
TEST_F(GridTest, AGridBeingDestroyedSendsNoFocusOrEditSignals)
{
    for (const bool editing : {true, false}) {
        SCOPED_TRACE(editing ? "editing" : "not editing");
        // The first pass destroys the fixture's grid, so the second needs a new one. It must be
        // shown explicitly, because a child added to a window that is already visible stays hidden
        // and could not take the focus.
        if (!grid) {
            grid = new SpreadGrid(window.get());
            grid->setMaxCols(3);
            grid->setMaxRows(5);
            grid->show();
        }
        grid->setFocus();
        QApplication::processEvents();
        if (editing) {
            grid->SetActiveCell(1, 3);
            type("ab");
            ASSERT_TRUE(grid->EditMode());
        }
        ASSERT_TRUE(grid->isAncestorOf(QApplication::focusWidget()) || grid->hasFocus());
        // A receiver apart from the grid keeps the counting independent of the object being
        // destroyed. The connections are made after the edit has begun, so its opening signal is
        // not counted and the expected number is 0.
        QObject receiver;
        int signalsSent = 0;
        QObject::connect(grid, &SpreadGrid::lostFocus, &receiver, [&] { ++signalsSent; });
        QObject::connect(grid, &SpreadGrid::editModeChanged, &receiver, [&] { ++signalsSent; });
        delete grid;
        grid = nullptr;
        EXPECT_EQ(signalsSent, 0);
    }
}

TEST_F(GridTest, PermanentEditModeOpensTheActiveCellWhileTheGridHasTheFocus)
{
    // The mode is switched on while the focus is elsewhere, which must open nothing. The editor
    // opens when the focus arrives, is open again after the active cell moves, and closes when the
    // focus leaves.
    other->setFocus();
    grid->setEditModePermanent(true);
    EXPECT_FALSE(grid->EditMode());
    grid->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(grid->EditMode());
    grid->SetActiveCell(2, 2);
    EXPECT_TRUE(grid->EditMode());
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(grid->EditMode());
}

TEST_F(GridTest, CheckBoxCellsToggleBySpaceAndClick)
{
    grid->setCol(2);
    grid->setRow(-1);
    grid->setCellType(CellTypeCheckBox);
    QList<int> clicks;
    // Packs column, row and state into one number: cell (2, 3) switched on gives 231 and switched
    // off 230. The space key in (2, 1) gives 211, so keys and clicks are reported alike.
    QObject::connect(grid, &SpreadGrid::buttonClicked, grid, [&](int c, int r, int down) { clicks.append(c * 100 + r * 10 + down); });
    grid->SetActiveCell(2, 1);
    key(Qt::Key_Space);
    EXPECT_EQ(grid->cellText(2, 1), "1");
    EXPECT_TRUE(grid->ChangeMade());
    click(2, 3);  // the first click makes the cell active and toggles it
    EXPECT_EQ(grid->cellValue(2, 3), "1");
    click(2, 3);
    EXPECT_EQ(grid->cellValue(2, 3), "0");
    EXPECT_EQ(clicks, (QList<int>{211, 231, 230}));
    EXPECT_FALSE(grid->EditMode()) << "check boxes open no editor";
}

TEST_F(GridTest, ClickAndDoubleClickReportTheCellAndHeadersReportRowOrColumnZero)
{
    QList<QPoint> clicks, doubles;
    QObject::connect(grid, &SpreadGrid::cellClicked, grid, [&](int c, int r) { clicks.append({c, r}); });
    QObject::connect(grid, &SpreadGrid::cellDoubleClicked, grid, [&](int c, int r) { doubles.append({c, r}); });
    click(3, 4);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(3, 4));
    EXPECT_TRUE(grid->EditMode()) << "a double click edits the cell";
    QHeaderView *header = grid->horizontalHeader();
    // Header section 1 is column 2, and the header counts as row 0, hence the point (2, 0) below.
    // The 5 pixels put the click inside the section rather than on its border.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    // The first and last entries are compared instead of the whole list, which leaves open how
    // many clicks the double click adds between them.
    EXPECT_EQ(clicks.first(), QPoint(3, 4));
    EXPECT_EQ(clicks.last(), QPoint(2, 0));
    EXPECT_EQ(doubles, (QList<QPoint>{{3, 4}}));
}

TEST_F(GridTest, ComboCellsChooseByKeysAndReportTheSelection)
{
    grid->setCol(1);
    grid->setRow(2);
    grid->setCellType(CellTypeComboBox);
    grid->setTypeComboBoxList("Apfel\tBirne\tKirsche");
    int selChanges = 0;
    QObject::connect(grid, &SpreadGrid::comboSelChange, grid, [&](int, int) { ++selChanges; });
    grid->SetActiveCell(1, 2);
    // In a closed combo cell a letter picks the entry that begins with it, without an edit.
    // Indexes count from 0, so Kirsche is 2.
    type("k");
    EXPECT_EQ(grid->cellText(1, 2), "Kirsche");
    EXPECT_EQ(grid->TypeComboBoxCurSel(), 2);
    grid->setEditMode(true);
    auto *combo = qobject_cast<QComboBox *>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    // The list is closed first so that Up acts on the combo box itself. It steps from Kirsche to
    // Birne, which is the second selection change after the one made by typing k.
    combo->hidePopup();
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_FALSE(grid->EditMode()) << "a choice ends the edit";
    EXPECT_EQ(grid->cellText(1, 2), "Birne");
    EXPECT_EQ(selChanges, 2);
    EXPECT_TRUE(grid->ChangeMade());
}

TEST_F(GridTest, ATrailingTabEndsTheLastComboItem)
{
    grid->setCol(1);
    grid->setRow(1);
    grid->setCellType(CellTypeComboBox);
    // Both spellings must give two items and read back without the trailing tab. So a tab ends an
    // item rather than starting another one, and "\t" alone is one empty item, not two.
    for (const char *list : {"A\tB\t", "A\tB"}) {
        grid->setTypeComboBoxList(list);
        EXPECT_EQ(grid->TypeComboBoxCount(), 2) << list;
        EXPECT_EQ(grid->TypeComboBoxList(), "A\tB") << list;
    }
    grid->setTypeComboBoxList("\t");
    EXPECT_EQ(grid->TypeComboBoxCount(), 1) << "a lone tab is one empty item";
}

TEST_F(GridTest, MouseMovesReportGridCoordinatesThatFindTheCell)
{
    QPoint last;
    // The last two arguments are the position; it is fed back into cellFromPoint, so both must use
    // the same origin. That origin includes the headers: a point over the column header has to
    // give row 0, and one outside the grid row -1.
    QObject::connect(grid, &SpreadGrid::gridMouseMove, grid, [&](int, int, int x, int y) { last = {x, y}; });
    QTest::mouseMove(grid->viewport(), cellCenter(2, 3));
    QApplication::processEvents();
    int col = 0, row = 0;
    grid->cellFromPoint(last.x(), last.y(), &col, &row);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 3);
    QHeaderView *header = grid->horizontalHeader();
    QTest::mouseMove(header->viewport(), QPoint(header->sectionViewportPosition(0) + 5, 3));
    QApplication::processEvents();
    grid->cellFromPoint(last.x(), last.y(), &col, &row);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 1);
    grid->cellFromPoint(-5, -5, &col, &row);
    EXPECT_EQ(row, -1);
}

TEST_F(GridTest, PasteFillsFromTheActiveCellPastLockedCellsAndCountsAsAChange)
{
    grid->setCol(2);
    grid->setRow(1);
    grid->setLock(true);
    QApplication::clipboard()->setText("a\tb\tc\r\nd\te\tf\r\n");
    grid->SetActiveCell(1, 1);
    key(Qt::Key_V, Qt::ControlModifier);
    // The clip block is first column, first row, last column, last row. The locked cell (2, 1)
    // drops its "b" but still uses up its place, so "c" lands in column 3 and does not slide to
    // the left.
    EXPECT_EQ(grid->sheet()->clip({1, 1, 3, 2}), "a\t\tc\r\nd\te\tf\r\n");
    EXPECT_TRUE(grid->ChangeMade());
    grid->SetActiveCell(1, 2);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "d");
    key(Qt::Key_Delete, Qt::ShiftModifier);  // cut
    EXPECT_EQ(grid->cellText(1, 2), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "d");
    // The clipboard still holds "d" from the cut, so an empty cell after Shift+Insert shows that
    // the grid no longer handles the clipboard keys itself.
    grid->setAutoClipboard(false);
    key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(grid->cellText(1, 2), "");
}

TEST_F(GridTest, SizesInUnitsAndTwipsAndZeroHides)
{
    const double tpp = grid->twipsPerPixelX();
    grid->setColWidth(1, 10);
    // One unit of column width is 120 twips, so width 10 is 1200 twips, or 80 pixels at 15 twips
    // per pixel. Row heights use 20 twips a unit: 15 units are 300 twips.
    EXPECT_EQ(grid->columnWidth(0), qRound(1200 / tpp));
    EXPECT_DOUBLE_EQ(SpreadGrid::ColWidthToTwips(10), 1200);
    EXPECT_DOUBLE_EQ(SpreadGrid::TwipsToColWidth(600), 5);
    grid->setColWidth(3, 0);
    EXPECT_TRUE(grid->isColumnHidden(2));
    grid->setRowHeightUnits(2, 0);
    EXPECT_TRUE(grid->isRowHidden(1));
    grid->setRowHeightUnits(2, 15);
    EXPECT_FALSE(grid->isRowHidden(1));
    EXPECT_EQ(grid->rowHeight(1), qRound(300 / grid->twipsPerPixelY()));
    grid->setWidth(3000);
    // The width is kept in whole pixels, so what is read back may differ from 3000 twips by up to
    // one pixel.
    EXPECT_NEAR(grid->Width(), 3000, tpp);
    // Widths set before the sheet has the column apply when it grows.
    grid->setColWidth(5, 0);
    grid->setMaxCols(5);
    EXPECT_TRUE(grid->isColumnHidden(4));
    // Column 0 is the row header, so width 0 hides the vertical header and not a data column.
    grid->setColWidth(0, 0);
    EXPECT_FALSE(grid->verticalHeader()->isVisible());
}

TEST_F(GridTest, RedrawOffStopsScreenUpdatesUntilSwitchedOn)
{
    grid->setRedraw(false);
    EXPECT_FALSE(grid->updatesEnabled());
    // Rows may be separated by a lone carriage return. Two rows are filled in a block of five, and
    // DataRowCnt must give 2 although the data went in while drawing was off.
    grid->sheet()->setClip({1, 1, 3, 5}, u"1\t2\t3\r4\t5\t6");
    grid->setRedraw(true);
    EXPECT_TRUE(grid->updatesEnabled());
    EXPECT_EQ(grid->DataRowCnt(), 2);
}

TEST_F(GridTest, ToolTipOfTheGridShowsOverItsCells)
{
    grid->setToolTip("Bezeichnung");
    // The event goes straight to the viewport, which covers the cells, so the test need not wait
    // for a hover delay.
    QHelpEvent help(QEvent::ToolTip, cellCenter(1, 1), grid->viewport()->mapToGlobal(cellCenter(1, 1)));
    QApplication::sendEvent(grid->viewport(), &help);
    EXPECT_TRUE(help.isAccepted());
}

TEST_F(GridTest, ExportWritesASpreadsheetFile)
{
    grid->setCellText(1, 1, "A&B");
    grid->setCol(2);
    grid->setRow(-1);
    grid->setCellType(CellTypeInteger);
    grid->setCellText(2, 1, "42");
    // The process id keeps test runs going on at the same time from writing to the same file.
    const QString file = QDir::temp().filePath(QStringLiteral("meravo-grid-%1.xls").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(grid->ExportToExcel(file, "Blatt"));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(in.readAll());
    in.close();
    // The file is closed and removed before its content is checked, so a failed check leaves
    // nothing behind. Closing comes first because Windows does not remove a file that is still
    // open.
    QFile::remove(file);
    EXPECT_TRUE(xml.contains("ss:Name=\"Blatt\""));
    EXPECT_TRUE(xml.contains("A&amp;B"));
    EXPECT_TRUE(xml.contains("<Data ss:Type=\"Number\">42</Data>"));
    EXPECT_FALSE(grid->ExportToExcel("/nonexistent-folder/x.xls", "Blatt"));
}

// A list keeps blank rows below its data for the look; with TabDataRowsOnly
// Tab leaves after the last filled row and Shift+Tab from a blank row goes
// back to the last filled cell.
TEST_F(GridTest, TabStopsOnlyAtFilledRowsWhereAsked)
{
    grid->setCellText(1, 1, "a");
    grid->setCellText(2, 2, "b");
    // Points are column, then row. Rows 1 and 2 hold data, and a row with one filled cell counts
    // as filled as a whole. So Shift+Tab from the blank row 4 goes to (3, 2), the last column of
    // row 2, though that cell is empty.
    const struct {
        const char *name;
        bool dataRowsOnly;
        QPoint from;
        bool forward;
        QPoint to;  // (0, 0): the grid raises advance
    } cases[] = {
        {"Tab at the last filled cell", true, {3, 2}, true, {0, 0}},
        {"Tab inside the data", true, {3, 1}, true, {1, 2}},
        {"Tab on a blank row", true, {1, 4}, true, {0, 0}},
        {"Shift+Tab on a blank row", true, {2, 4}, false, {3, 2}},
        {"Shift+Tab at the first cell", true, {1, 1}, false, {0, 0}},
        {"blank rows are stops by default", false, {3, 2}, true, {1, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        grid->setTabDataRowsOnly(c.dataRowsOnly);
        QList<bool> advances;
        const auto connection =
            QObject::connect(grid, &SpreadGrid::advance, grid, [&](bool forward) { advances.append(forward); });
        grid->SetActiveCell(c.from.x(), c.from.y());
        c.forward ? key(Qt::Key_Tab) : key(Qt::Key_Backtab, Qt::ShiftModifier);
        QObject::disconnect(connection);
        // Cells count from 1, so (0, 0) can stand for "no cell". In that case exactly one advance
        // in the right direction is expected; otherwise none, and the active cell must have moved.
        if (c.to.isNull()) {
            EXPECT_EQ(advances, (QList<bool>{c.forward}));
        } else {
            EXPECT_TRUE(advances.isEmpty());
            EXPECT_EQ(QPoint(grid->ActiveCol(), grid->ActiveRow()), c.to);
        }
    }
}

// Where asked, the user's Tab (Shift+Tab) into the grid makes its first
// (last) cell that takes input active: no hidden column, no locked cell, no
// blank row where Tab skips them. A click, a shortcut or the program keep
// the cell last used unless it is hidden, and every entry where not asked
// keeps it.
TEST_F(GridTest, TabIntoTheGridEntersAtTheEdgeWhereAskedOtherwiseTheCellLastUsed)
{
    // Column 1 is hidden, (3, 5) is locked and row 3 is the last filled row. This makes (2, 1) the
    // first cell that takes input and (2, 5) the last, or (3, 3) when only filled rows count.
    grid->setColWidth(1, 0);
    grid->setCol(3);
    grid->setRow(5);
    grid->setLock(true);
    grid->setProtect(true);
    grid->setCellText(2, 3, "c");
    const struct {
        const char *name;
        bool atEdge;
        bool dataRowsOnly;
        Qt::FocusReason reason;
        QPoint to;
        QPoint from = {3, 2};
    } cases[] = {
        {"Tab", true, false, Qt::TabFocusReason, {2, 1}},
        {"Shift+Tab", true, false, Qt::BacktabFocusReason, {2, 5}},
        {"Shift+Tab, filled rows only", true, true, Qt::BacktabFocusReason, {3, 3}},
        {"a click", true, false, Qt::MouseFocusReason, {3, 2}},
        {"a shortcut", true, false, Qt::ShortcutFocusReason, {3, 2}},
        {"the program", true, false, Qt::OtherFocusReason, {3, 2}},
        {"Tab, not asked", false, false, Qt::TabFocusReason, {3, 2}},
        {"Shift+Tab, not asked", false, false, Qt::BacktabFocusReason, {3, 2}},
        // Left on the hidden first column, as a grid starts.
        {"a shortcut onto a hidden cell", true, false, Qt::ShortcutFocusReason, {2, 1}, {1, 1}},
        {"the program onto a hidden cell", true, false, Qt::OtherFocusReason, {2, 1}, {1, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        grid->setTabEntersAtEdge(c.atEdge);
        grid->setTabDataRowsOnly(c.dataRowsOnly);
        grid->SetActiveCell(c.from.x(), c.from.y());
        other->setFocus();
        // Tab and Shift+Tab are pressed in the line edit, so Qt's own focus chain brings the focus
        // in with its reason. The other reasons are passed to setFocus directly.
        if (c.reason == Qt::TabFocusReason)
            key(Qt::Key_Tab);
        else if (c.reason == Qt::BacktabFocusReason)
            key(Qt::Key_Backtab, Qt::ShiftModifier);
        else
            grid->setFocus(c.reason);
        ASSERT_TRUE(grid->hasFocus());
        EXPECT_EQ(QPoint(grid->ActiveCol(), grid->ActiveRow()), c.to);
        type("q");
        key(Qt::Key_Return);
        EXPECT_EQ(grid->cellText(c.to.x(), c.to.y()), "q") << "the typed key lands there";
        // The typed q must go again, because it makes its row a filled one. Left in (2, 5) by the
        // second case, it would move the last filled row from 3 to 5 and break the third.
        grid->setCellText(c.to.x(), c.to.y(), QString());
    }
}

// A combo cell that the focus reaches opens no list; F4, Alt+Down or a click
// opens it. Tab in the open list takes the entry moved to with the keys (none
// moved: the cell keeps its value) and goes on as Tab in the cell; Escape
// closes only the list.
TEST_F(GridTest, AComboCellOpensItsListOnRequestAndTabInTheListMovesOn)
{
    grid->setCol(1);
    grid->setRow(1);
    grid->setCellType(CellTypeComboBox);
    grid->setTypeComboBoxList("Apfel\tBirne\tKirsche");
    grid->setTypeComboBoxCurSel(0);
    grid->setEditModePermanent(true);
    // With no widget given, QTest chooses the target itself and prefers an open popup to the focus
    // widget. That way the keys reach the list while it is open and the cell editor otherwise.
    const auto press = [](Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(static_cast<QWidget *>(nullptr), k, mods);
        QApplication::processEvents();
    };
    const auto listOpen = [] { return QApplication::activePopupWidget() != nullptr; };
    // The focus leaves the grid first, which ends the edit of the previous pass. The active cell
    // is then set back to (1, 1) while the grid is without focus, and the permanent edit mode
    // opens it when the focus returns.
    const auto enter = [this] {
        other->setFocus();
        grid->SetActiveCell(1, 1);
        grid->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    };
    // The cases build on each other, so their order counts. From Apfel two steps down give
    // Kirsche; the second case moves nothing and keeps it; one step up then gives Birne, which the
    // Escape part below starts from.
    const struct {
        const char *name;
        Qt::Key open;
        Qt::KeyboardModifiers openMods;
        QList<Qt::Key> keys;  // in the open list, before Tab
        const char *value;
    } cases[] = {
        {"F4, two down, Tab", Qt::Key_F4, {}, {Qt::Key_Down, Qt::Key_Down}, "Kirsche"},
        {"Alt+Down, Tab", Qt::Key_Down, Qt::AltModifier, {}, "Kirsche"},
        {"F4, up, Tab", Qt::Key_F4, {}, {Qt::Key_Up}, "Birne"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        enter();
        ASSERT_TRUE(grid->EditMode());
        EXPECT_FALSE(listOpen()) << "the focus arriving opens no list";
        press(c.open, c.openMods);
        ASSERT_TRUE(listOpen());
        for (Qt::Key k : c.keys)
            press(k);
        press(Qt::Key_Tab);
        EXPECT_FALSE(listOpen());
        EXPECT_EQ(grid->cellText(1, 1), c.value);
        EXPECT_EQ(QPoint(grid->ActiveCol(), grid->ActiveRow()), QPoint(2, 1)) << "Tab went on to the next cell";
    }

    // Escape closes the list only; the edit and its value stay.
    enter();
    press(Qt::Key_F4);
    ASSERT_TRUE(listOpen());
    // Down moves the list to Kirsche without choosing it, so the cell must still hold Birne after
    // Escape.
    press(Qt::Key_Down);
    press(Qt::Key_Escape);
    EXPECT_FALSE(listOpen());
    EXPECT_TRUE(grid->EditMode());
    EXPECT_TRUE(grid->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(grid->cellText(1, 1), "Birne");

    // A click on the cell opens the list.
    other->setFocus();
    QApplication::processEvents();
    click(1, 1);
    QApplication::processEvents();
    EXPECT_TRUE(listOpen());
    // The list is closed so that no popup outlives the test. The pointer is checked because a
    // failed EXPECT above does not stop the test.
    if (QWidget *list = QApplication::activePopupWidget())
        list->close();
}
