// The template preview picture.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "html/HTMLLayouterPreview.h"

namespace {

// Draws the template preview into an in-memory picture and checks single pixels of it. The page
// tests start from twoColumns(), draw onto a fresh emptySurface() and compare through rgb(), which
// turns a page's colour numbers into Qt's form. Drawing changes the surface in place, so a test
// that needs the earlier picture keeps its own copy.
const qint32 Grey = 12632256;
const qint32 White = 16777215;
const qint32 Red = 255;
const qint32 Blue = 16711680;

// The lowest byte is red and the third is blue, the reverse of QRgb. Blue, 16711680, is 0xFF0000:
// its low bytes give 0 and 0, the shift by 16 gives 255, hence qRgb(0, 0, 255).
QRgb rgb(qint32 colour)
{
    return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

HTMLLayouterPreview::Page twoColumns()
{
    HTMLLayouterPreview::Page page;
    page.background = Grey;
    page.heads = {White, White, White};
    page.columns = {{1005, Red}, {1005, Blue}};
    page.footer = White;
    return page;
}

}  // namespace

TEST(HtmlTemplatePreview, TwoEqualColumnsGiveTwoBands)
{
    QImage surface = HTMLLayouterPreview::emptySurface();
    ASSERT_TRUE(HTMLLayouterPreview::draw(surface, twoColumns()));
    EXPECT_EQ(surface.size(), QSize(220, 150));
    const struct {
        int x, y;
        qint32 colour;
        const char *what;
    } points[] = {
        {111, 60, 0, "line after column 1"},   {211, 60, 0, "line after column 2"},
        {13, 60, Red, "column 1"},             {109, 60, Red, "column 1 right"},
        {113, 60, Blue, "column 2"},           {209, 60, Blue, "column 2 right"},
        {77, 10, White, "head cell 2"},        {5, 10, Grey, "left margin"},
        {215, 60, Grey, "right of the table"}, {11, 1, 0, "head frame"},
        {76, 10, 0, "head line at 66"},        {50, 130, White, "footer"},
        {50, 140, 0, "bottom line"},           {50, 145, Grey, "below the table"},
    };
    for (const auto &p : points)
        EXPECT_EQ(surface.pixel(p.x, p.y), rgb(p.colour)) << p.what;
}

TEST(HtmlTemplatePreview, HeadCellsInTheirColours)
{
    HTMLLayouterPreview::Page page = twoColumns();
    page.heads = {Red, White, Blue};
    QImage surface = HTMLLayouterPreview::emptySurface();
    ASSERT_TRUE(HTMLLayouterPreview::draw(surface, page));
    EXPECT_EQ(surface.pixel(12, 2), rgb(Red));
    EXPECT_EQ(surface.pixel(75, 19), rgb(Red));
    EXPECT_EQ(surface.pixel(77, 2), rgb(White));
    EXPECT_EQ(surface.pixel(142, 19), rgb(White));
    EXPECT_EQ(surface.pixel(144, 2), rgb(Blue));
    EXPECT_EQ(surface.pixel(209, 19), rgb(Blue));
}

// The background is changed as well, so a draw that filled the page before it noticed the missing
// columns would fail the comparison.
TEST(HtmlTemplatePreview, WithoutColumnsTheSurfaceStays)
{
    QImage surface = HTMLLayouterPreview::emptySurface();
    ASSERT_TRUE(HTMLLayouterPreview::draw(surface, twoColumns()));
    const QImage before = surface;
    HTMLLayouterPreview::Page page = twoColumns();
    page.columns.clear();
    page.background = Red;
    EXPECT_FALSE(HTMLLayouterPreview::draw(surface, page));
    EXPECT_EQ(surface, before);
}

// The x values are shifted by 10 and the y values are not: x 5 lands on pixel 15, rows 7 to 9.
TEST(HtmlTemplatePreview, DrawRectIncludesBothEnds)
{
    QImage surface = HTMLLayouterPreview::emptySurface();
    HTMLLayouterPreview::drawrect(surface, 5, 7, 5, 9, Red);
    EXPECT_EQ(surface.pixel(15, 7), rgb(Red));
    EXPECT_EQ(surface.pixel(15, 9), rgb(Red));
    EXPECT_EQ(surface.pixel(15, 10), rgb(White));
    EXPECT_EQ(surface.pixel(16, 8), rgb(White));
    // Points outside the surface are left out.
    HTMLLayouterPreview::drawrect(surface, 205, 140, 215, 160, Red);
    EXPECT_EQ(surface.pixel(219, 149), rgb(Red));
}

TEST(HtmlTemplatePreview, SavedAsBitmap)
{
    QTemporaryDir dir;
    QImage surface = HTMLLayouterPreview::emptySurface();
    ASSERT_TRUE(HTMLLayouterPreview::draw(surface, twoColumns()));
    const QString file = dir.filePath(QStringLiteral("Station A.mvv"));
    ASSERT_TRUE(HTMLLayouterPreview::save(surface, file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The ending .mvv names no picture format, so the first two bytes have to show that a BMP was
    // written.
    EXPECT_EQ(f.read(2), QByteArray("BM"));
    f.close();
    QImage back(file, "BMP");
    EXPECT_EQ(back.pixel(13, 60), rgb(Red));
    EXPECT_FALSE(HTMLLayouterPreview::save(surface, dir.filePath(QStringLiteral("missing/x.mvv"))));
}
