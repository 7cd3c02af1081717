// The editor's table layout: units, new columns, snapping, moves and fillers.

#include <gtest/gtest.h>

#include "html/HtmlTableLayout.h"

namespace {

LayoutCell cellOf(int kind, qint32 width)
{
    LayoutCell c;
    c.kind = qint16(kind);
    c.text = HtmlTableLayout::kindCaption(kind);
    c.width = width;
    return c;
}

// Each column gets its position, counted from 0, as its kind, so kindsOf() later shows where it
// went. Units become shown widths on the way: {3, 4} gives cells of 750 and 1005.
QList<LayoutCell> unitsColumns(const HtmlTableLayout &t, const QList<int> &units)
{
    QList<LayoutCell> cells;
    for (int i = 0; i < units.size(); ++i)
        cells << cellOf(i, t.unitsToWidth(units[i]));
    return cells;
}

QList<int> kindsOf(const QList<LayoutCell> &cells)
{
    QList<int> kinds;
    for (const LayoutCell &c : cells)
        kinds << c.kind;
    return kinds;
}

QList<qint32> widthsOf(const QList<LayoutCell> &cells)
{
    QList<qint32> widths;
    for (const LayoutCell &c : cells)
        widths << c.width;
    return widths;
}

}  // namespace

TEST(HtmlTableLayoutUnits, WidthsAndSpans)
{
    HtmlTableLayout t;
    EXPECT_DOUBLE_EQ(t.unit(), 255);
    EXPECT_EQ(t.unitsToWidth(3), 750);
    EXPECT_EQ(t.unitsToWidth(4), 1005);
    // A span is the number of units a width needs, rounded up: 800 is more than the 750 of three
    // units, so it takes 4. Even 765, exactly 3 × 255, takes 4, because three units show only 750.
    const struct {
        double width;
        qint32 span;
    } spans[] = {{750, 3}, {800, 4}, {1005, 4}, {240, 1}, {765, 4}, {10185, 40}};
    for (const auto &c : spans)
        EXPECT_EQ(t.widthToSpan(c.width), c.span) << c.width;
    // A span read back gives the shown width.
    EXPECT_EQ(t.unitsToWidth(t.widthToSpan(800)), 1005);
}

TEST(HtmlTableLayoutUnits, SnappingToWholeUnits)
{
    HtmlTableLayout t;
    // Snapping goes to the nearest whole unit but not below one: 382 / 255 is just under 1.5 and
    // gives 1, 383 is just over it and gives 2.
    const struct {
        double width;
        qint32 units;
    } cases[] = {{1300, 5}, {100, 1}, {0, 1}, {382, 1}, {383, 2}, {1005, 4}, {1020, 4}, {1148, 5}};
    for (const auto &c : cases) {
        EXPECT_EQ(t.snapUnits(c.width), c.units) << c.width;
    }
    EXPECT_EQ(t.unitsToWidth(t.snapUnits(1300)), 1260);
    EXPECT_EQ(t.unitsToWidth(t.snapUnits(100)), 240);
}

TEST(HtmlTableLayoutUnits, CellFontSizes)
{
    const struct {
        double chosen;
        qint32 kept;
    } cases[] = {{13, 12}, {22, 20}, {6, 8}, {12, 12}, {9.4, 8}, {19.6, 20}, {12.5, 12}};
    for (const auto &c : cases)
        EXPECT_EQ(HtmlTableLayout::cellFontSize(c.chosen), c.kept) << c.chosen;
}

TEST(HtmlTableLayoutKinds, CaptionsBothWays)
{
    EXPECT_EQ(HtmlTableLayout::kindCaption(0), QStringLiteral("Symbol + Was"));
    EXPECT_EQ(HtmlTableLayout::kindCaption(16), QStringLiteral("Desinfektionsmittel"));
    EXPECT_EQ(HtmlTableLayout::kindCaption(18), QStringLiteral("Info"));
    EXPECT_EQ(HtmlTableLayout::kindCaption(19), QString());
    // The way back works only while no two kinds share a caption, so a new kind needs its own.
    for (int k = 0; k < HtmlTableLayout::Kinds; ++k)
        EXPECT_EQ(HtmlTableLayout::kindOfCaption(HtmlTableLayout::kindCaption(k)), k);
    EXPECT_EQ(HtmlTableLayout::kindOfCaption(QStringLiteral("Rest")), -1);
}

TEST(HtmlTableLayoutNewColumn, TakesFreeUnitsFirstThenFromTheLeft)
{
    // The filler width passed in decides how many units are free, not the columns: {3, 3, 3} fills
    // only 9 of the 40 units, yet with a filler of 50 it counts as having none.
    const struct {
        const char *name;
        QList<int> units;  // existing columns
        qint32 filler;      // shown filler width
        QList<int> after;   // units of the existing columns afterwards
        int missing;
    } cases[] = {
        // 27 units used, 13 free: nothing narrowed.
        {"room", {10, 10, 7}, 13 * 255 - 15 + 50, {10, 10, 7}, 0},
        // The filler holds nothing: four columns of 4+ units give one each.
        {"full", {10, 10, 10, 10}, 50, {9, 9, 9, 9}, 0},
        // Two free units; the others come from the wide columns only.
        {"some", {3, 20, 3, 12}, 2 * 255 + 20, {3, 19, 3, 11}, 0},
        // One wide column gives round after round.
        {"rounds", {2, 36, 2}, 50, {2, 32, 2}, 0},
        // Nothing left to give: the search stops instead of going on for ever.
        {"none", {3, 3, 3}, 50, {3, 3, 3}, 4},
    };
    for (const auto &c : cases) {
        HtmlTableLayout t;
        QList<LayoutCell> cells = unitsColumns(t, c.units);
        // The new column is already last in the list, with width 0, when room is sought for its
        // four units. In the row "some", a filler of 530 holds two units; the other two come from
        // the columns of 20 and 12, and those of 3 are passed over.
        cells << cellOf(15, 0);
        t.setColumns(1, cells);
        EXPECT_EQ(t.allocateNewColumn(1, c.filler), c.missing) << c.name;
        const QList<LayoutCell> result = t.columns(1);
        ASSERT_EQ(result.size(), c.units.size() + 1) << c.name;
        EXPECT_EQ(result.last().width, 1005) << c.name;
        QList<qint32> expected;
        for (int u : c.after)
            expected << t.unitsToWidth(u);
        EXPECT_EQ(widthsOf(result).mid(0, c.units.size()), expected) << c.name;
    }
}

TEST(HtmlTableLayoutFiller, ShownAndAfterWidthChange)
{
    HtmlTableLayout t;
    t.setColumns(2, unitsColumns(t, {10, 10}));
    // S = 2 × (2535 + 15) = 5100
    EXPECT_EQ(t.fillerWidthShown(2), 10200 - 5100 - 15 + 50);
    // After a width change the filler is 15 wider than the one shown, 5150 against 5135. Both
    // include the fixed 50.
    EXPECT_EQ(t.fitAfterWidthChange(2).fillerWidth, 10200 - 5100 + 50);
    EXPECT_EQ(t.fitAfterWidthChange(2).excess, 0);
    // Wider than the table: the filler keeps 50, the changed column loses the excess.
    t.setColumns(2, unitsColumns(t, {30, 15}));
    EXPECT_EQ(t.fillerWidthShown(2), 50);
    EXPECT_EQ(t.fitAfterWidthChange(2).fillerWidth, 50);
    // 45 units need 11475 of 10200, so 1275 is over. The excess is only reported: the second call
    // still finds it in the stored columns.
    EXPECT_EQ(t.fitAfterWidthChange(2).excess, 45 * 255 - 10200);
    // No columns: the whole table is filler.
    EXPECT_EQ(t.fillerWidthShown(3), 10200 - 15 + 50);
}

TEST(HtmlTableLayoutMoves, ColumnStandsBeforeTheOneItWasDroppedOn)
{
    // Source and target count from 1, the kinds in order from 0. Target 4 is one past the last of
    // three columns and means the end; 5 is refused. Dropping column 1 on column 2 counts as a
    // move although the order stays the same.
    const struct {
        int source, target;
        QList<int> order;
        bool moved;
    } cases[] = {
        {1, 3, {1, 0, 2}, true}, {3, 1, {2, 0, 1}, true}, {1, 4, {1, 2, 0}, true}, {2, 0, {1, 0, 2}, true},
        {2, 2, {0, 1, 2}, false}, {1, 5, {0, 1, 2}, false}, {1, 2, {0, 1, 2}, true},
    };
    for (const auto &c : cases) {
        HtmlTableLayout t;
        QList<LayoutCell> cells = unitsColumns(t, {3, 4, 5});
        EXPECT_EQ(HtmlTableLayout::moveColumn(cells, c.source, c.target), c.moved) << c.source << "->" << c.target;
        EXPECT_EQ(kindsOf(cells), c.order) << c.source << "->" << c.target;
    }
    // A moved cell keeps everything it had.
    HtmlTableLayout t;
    QList<LayoutCell> cells = unitsColumns(t, {3, 4});
    cells[0].picture = QStringLiteral("hand.jpg");
    cells[0].bold = true;
    t.setColumns(4, cells);
    ASSERT_TRUE(t.moveColumn(4, 1, 3));
    EXPECT_EQ(t.columns(4).last(), cells.first());
}

TEST(HtmlTableLayoutStore, ChoicesAndCellsOfOneLineType)
{
    HtmlTableLayout t;
    t.setColumns(2, unitsColumns(t, {3, 4, 5, 6}));
    // The three choices land on numbers 10, 11 and 12 of line type 2, and line type 1 is
    // untouched. The single cell replaces all four columns.
    t.store(2, 10, {true, false, true}, unitsColumns(t, {7}));
    EXPECT_TRUE(t.chosen(2, 10));
    EXPECT_FALSE(t.chosen(2, 11));
    EXPECT_TRUE(t.chosen(2, 12));
    EXPECT_FALSE(t.chosen(1, 10));
    ASSERT_EQ(t.columns(2).size(), 1) << "the cells after the stored ones are cleared";
    EXPECT_EQ(t.columns(2).first().width, t.unitsToWidth(7));
    t.clear();
    EXPECT_FALSE(t.chosen(2, 10));
    EXPECT_TRUE(t.columns(2).isEmpty());
    // Out of range: nothing happens.
    t.setChosen(12, 1, true);
    EXPECT_FALSE(t.chosen(12, 1));
    EXPECT_TRUE(t.columns(0).isEmpty());
}
