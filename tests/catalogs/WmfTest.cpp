// Symbol metafiles drawn by our player: small files of our own, and damaged
// ones that must give no picture rather than a crash.

#include "catalogs/SymbolFiles.h"
#include "platform/wmf/WmfPlayer.h"
#include "tests/catalogs/CatalogFixture.h"
#include "tests/catalogs/WmfBytes.h"

using namespace wmf_bytes;

TEST(WmfPlayer, DrawsTheRecordsOfASymbol)
{
    for (bool placeable : {false, true}) {
        const QImage image = wmf::Render(redRectangle(placeable), QSize(40, 40));
        ASSERT_FALSE(image.isNull()) << placeable;
        EXPECT_EQ(QColor(image.pixel(10, 20)).red(), 255) << placeable;
        EXPECT_EQ(QColor(image.pixel(10, 20)).green(), 0) << placeable;
        EXPECT_EQ(QColor(image.pixel(35, 20)), QColor(Qt::white)) << placeable;
    }
}

TEST(WmfPlayer, AFileThatShowsNothingGivesNoPicture)
{
    // A white rectangle without a pen on white, with a white pen, and a red
    // one (which shows) for contrast.
    EXPECT_TRUE(wmf::Render(redRectangle(true, 0xFFFFFF, 5), QSize(40, 40)).isNull());
    EXPECT_FALSE(wmf::Render(redRectangle(true, 0xFFFFFF, 0), QSize(40, 40)).isNull());
    EXPECT_FALSE(wmf::Render(redRectangle(true, 0x0000FF, 5), QSize(40, 40)).isNull());
}

TEST(WmfPlayer, FillModeIsKeptAndBroughtBackWithTheState)
{
    // A five-pointed star (its middle is inside twice) in winding mode,
    // then after RestoreDC in the alternate mode saved before.
    const QList<int> star = {5, 50, 0, 80, 100, 0, 35, 100, 35, 20, 100};
    for (bool restored : {false, true}) {
        QByteArray b = redRectangle(false).left(18);
        record(b, 0x020C, {100, 100});
        record(b, 0x02FC, {0, 0x00FF, 0, 0});
        record(b, 0x012D, {0});
        record(b, 0x0106, {1});
        record(b, 0x001E, {});
        record(b, 0x0106, {2});
        if (restored)
            record(b, 0x0127, {-1});
        record(b, 0x0324, star);
        record(b, 0x0000, {});
        const QImage image = wmf::Render(b, QSize(100, 100));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(QColor(image.pixel(50, 45)) == QColor(Qt::white), restored) << restored;
        EXPECT_EQ(QColor(image.pixel(50, 10)).red(), 255);  // a point is filled either way
    }
}

TEST(WmfPlayer, TextStandsWhereItsAlignmentPutsIt)
{
    // "MMM" in a 20-unit font at (50, 50) of a 100 x 100 window.
    struct Case {
        int align;
        int minX, maxX, minY, maxY;  // bounds the ink must keep (-1: any)
    } cases[] = {
        {0, 49, -1, 49, -1},       // left, top
        {2 | 8, -1, 51, -1, 51},   // right, bottom
        {6 | 24, -1, -1, -1, 51},  // centre, baseline
    };
    for (const Case &c : cases) {
        QByteArray b = redRectangle(false).left(18);
        record(b, 0x020C, {100, 100});
        QList<int> font = {-20, 0, 0, 0, 400, 0, 0, 0, 0, 0x7241, 0x6169, 0x006C};
        while (font.size() < 9 + 16)
            font << 0;
        record(b, 0x02FB, font);
        record(b, 0x012D, {0});
        record(b, 0x012E, {c.align});
        record(b, 0x0521, {3, 0x4D4D, 0x004D, 50, 50});
        record(b, 0x0000, {});
        const QImage image = wmf::Render(b, QSize(100, 100));
        ASSERT_FALSE(image.isNull()) << c.align;
        QRect ink;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty()) << c.align;
        EXPECT_GT(ink.width(), 20) << c.align;
        if (c.minX >= 0)
            EXPECT_GE(ink.left(), c.minX) << c.align;
        if (c.maxX >= 0)
            EXPECT_LE(ink.right(), c.maxX) << c.align;
        if (c.minY >= 0)
            EXPECT_GE(ink.top(), c.minY) << c.align;
        if (c.maxY >= 0)
            EXPECT_LE(ink.bottom(), c.maxY) << c.align;
        if (c.align == (6 | 24)) {
            EXPECT_LT(ink.left(), 40);
            EXPECT_GT(ink.right(), 60);
            EXPECT_LT(ink.top(), 40);
        }
    }
}

TEST(WmfPlayer, DamagedFilesGiveNoPicture)
{
    const QByteArray good = redRectangle(false);
    QList<QByteArray> damaged = {QByteArray(), QByteArray("GIF89a"), good.left(20), good.left(good.size() - 9)};
    QByteArray hugeCount = good;
    hugeCount.append(QByteArray());
    // A polygon claiming 30000 points in a record of three words.
    QByteArray lying = good.left(18 + 20);
    record(lying, 0x0324, {30000});
    record(lying, 0x0000, {});
    damaged << lying;
    QByteArray zeroSize = good.left(18);
    put32(zeroSize, 0);
    put16(zeroSize, 0x041B);
    damaged << zeroSize;
    for (const QByteArray &data : damaged) {
        const QImage image = wmf::Render(data, QSize(20, 20));
        Q_UNUSED(image);  // no crash; a picture only where records were read
    }
    EXPECT_TRUE(wmf::Render(QByteArray("GIF89a"), QSize(20, 20)).isNull());
    EXPECT_TRUE(wmf::Render(zeroSize, QSize(20, 20)).isNull());
    // Fuzz: every truncation and single-byte change of a good file.
    for (int n = 0; n < good.size(); ++n) {
        wmf::Render(good.left(n), QSize(8, 8));
        QByteArray changed = good;
        changed[n] = char(0xFF);
        wmf::Render(changed, QSize(8, 8));
    }
}
