// Sizes that follow the grid's real size, the narrowest a shown column is
// drawn, the colours of a running edit and of a disabled grid, and the row
// selection of pick lists.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include "platform/grid/SpreadGrid.h"

using namespace grid;

namespace {

// A grid in a laid-out window that starts small and is resized like a form.
class GridSizeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        grid = new SpreadGrid(window.get());
        layout->addWidget(grid);
        grid->setMaxCols(3);
        grid->setMaxRows(4);
    }
    void TearDown() override { window.reset(); }

    void showAt(int width, int height)
    {
        window->resize(width, height);
        window->show();
        QApplication::processEvents();
    }

    // Columns 2 and 3 share the usable width 30 : 70, as the code grids do.
    void shareWidth()
    {
        auto share = [this] {
            const double usable = grid->Width();
            grid->setColWidth(2, SpreadGrid::TwipsToColWidth(usable * 0.3));
            grid->setColWidth(3, SpreadGrid::TwipsToColWidth(usable * 0.7));
        };
        grid->setColWidth(1, 0);
        share();
        grid->setSizeRule(QStringLiteral("share"), {2, 3}, share);
    }

    std::unique_ptr<QWidget> window;
    SpreadGrid *grid = nullptr;
};

TEST_F(GridSizeTest, RuleRunsAgainAfterLayoutAndEveryResize)
{
    shareWidth();  // while the grid still has its first, unlaid-out size
    struct Case {
        int windowWidth;
    };
    for (const Case &c : {Case{600}, Case{900}, Case{420}}) {
        showAt(c.windowWidth, 300);
        const double twips = grid->Width();
        EXPECT_NEAR(SpreadGrid::ColWidthToTwips(grid->ColWidth(2)), twips * 0.3, 1) << c.windowWidth;
        EXPECT_NEAR(SpreadGrid::ColWidthToTwips(grid->ColWidth(3)), twips * 0.7, 1) << c.windowWidth;
        EXPECT_NEAR(grid->columnPixels(2) + grid->columnPixels(3), grid->width(), 3) << c.windowWidth;
    }
}

TEST_F(GridSizeTest, WidthGivenElsewhereEndsTheRuleThatSizedTheColumn)
{
    shareWidth();
    showAt(600, 300);
    EXPECT_TRUE(grid->hasSizeRule(QStringLiteral("share")));
    grid->setColWidth(3, 12);  // the form's own width
    EXPECT_FALSE(grid->hasSizeRule(QStringLiteral("share")));
    window->resize(800, 300);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(grid->ColWidth(3), 12);
    // An empty rule removes a rule; another key stays.
    grid->setSizeRule(QStringLiteral("a"), {}, [] {});
    grid->setSizeRule(QStringLiteral("b"), {}, [] {});
    grid->setSizeRule(QStringLiteral("a"), {}, {});
    EXPECT_FALSE(grid->hasSizeRule(QStringLiteral("a")));
    EXPECT_TRUE(grid->hasSizeRule(QStringLiteral("b")));
}

TEST_F(GridSizeTest, ShownColumnIsNeverNarrowerThanItsHeaderOrThreeCharacters)
{
    showAt(600, 300);
    grid->setCol(2);
    grid->setRow(0);
    grid->setText(QStringLiteral("Bezeichnung des Objekts"));
    grid->setColWidth(2, 0.2);  // 24 twips: a pixel or two
    const int header = QFontMetrics(grid->horizontalHeader()->font()).horizontalAdvance(
        QStringLiteral("Bezeichnung des Objekts"));
    EXPECT_GT(grid->columnPixels(2), header);
    grid->setCol(3);
    grid->setText(QString());
    grid->setColWidth(3, 0.1);
    EXPECT_GE(grid->columnPixels(3), QFontMetrics(grid->font()).horizontalAdvance(QStringLiteral("000")));
    // The width the program set stays as it was; a width of 0 still hides.
    EXPECT_DOUBLE_EQ(grid->ColWidth(2), 0.2);
    grid->setColWidth(2, 0);
    EXPECT_EQ(grid->columnPixels(2), 0);
}

TEST_F(GridSizeTest, HeaderTextSetAfterTheWidthWidensTheColumn)
{
    showAt(600, 300);
    grid->setColWidth(2, 1);
    const int before = grid->columnPixels(2);
    grid->setCol(2);
    grid->setRow(0);
    grid->setText(QStringLiteral("Häufigkeit der Reinigung"));
    EXPECT_GT(grid->columnPixels(2), before);
}

TEST_F(GridSizeTest, HeightForRowsShowsHeaderAndRowsWhole)
{
    showAt(600, 400);
    const int h = grid->heightForRows(4);
    grid->setFixedHeight(h);
    QApplication::processEvents();
    EXPECT_LE(grid->rowViewportPosition(3) + grid->rowHeight(3), grid->viewport()->height());
    grid->setDisplayColHeaders(false);
    EXPECT_LT(grid->heightForRows(4), h);
}

TEST_F(GridSizeTest, HeaderRowIsAsHighAsItsTextNeeds)
{
    showAt(600, 400);
    QHeaderView *header = grid->horizontalHeader();
    const int needed = QFontMetrics(header->font()).height() +
                       2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (double rowHeight : {grid->RowHeight(0), 5.0}) {
        grid->setRowHeightUnits(0, rowHeight);
        EXPECT_GE(header->height(), needed) << rowHeight;
    }
    // A taller row stays as tall; a row of height 0 hides the header.
    grid->setRowHeightUnits(0, 60);
    EXPECT_GT(header->height(), needed);
    grid->setRowHeightUnits(0, 0);
    EXPECT_TRUE(header->isHidden());
}

TEST_F(GridSizeTest, InnerWidthLeavesOutFrameAndNeededScrollBar)
{
    showAt(600, 400);
    grid->setDisplayRowHeaders(false);
    const double tpp = grid->twipsPerPixelX();
    EXPECT_NEAR(grid->InnerWidth(), (grid->width() - 2 * grid->frameWidth()) * tpp, 1);
    grid->setMaxRows(200);  // the rows need a vertical scroll bar now
    QApplication::processEvents();
    EXPECT_LT(grid->InnerWidth(), (grid->width() - 2 * grid->frameWidth() - 8) * tpp);
}

TEST_F(GridSizeTest, RunningEditShowsTheCellsColoursNotTheGreyArea)
{
    showAt(600, 300);
    grid->setGrayAreaBackColor(0x808080);
    grid->setCol(2);
    grid->setRow(1);
    grid->setBackColor(0xFFFFFF);
    grid->setFocus();
    grid->SetActiveCell(2, 1);
    grid->setEditMode(true);
    QApplication::processEvents();
    auto *editor = grid->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->palette().color(QPalette::Base), QColor(Qt::white));
    grid->setEditMode(false);
}

TEST_F(GridSizeTest, RowSelectionSelectsTheWholeRow)
{
    showAt(600, 300);
    grid->setRowSelection(true);
    grid->setColWidth(1, 8);
    grid->SetActiveCell(2, 3);
    QApplication::processEvents();
    const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
    EXPECT_EQ(selected.size(), 3);
    for (const QModelIndex &i : selected)
        EXPECT_EQ(i.row(), 2);
}

}  // namespace
