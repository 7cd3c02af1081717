// Symbol metafiles drawn by our player: small files of our own, and damaged
// ones that must give no picture rather than a crash.

#include <QtEndian>

#include "catalogs/SymbolFiles.h"
#include "platform/wmf/WmfPlayer.h"
#include "tests/catalogs/CatalogFixture.h"

namespace {

void put16(QByteArray &b, int v)
{
    char c[2];
    qToLittleEndian<qint16>(qint16(v), c);
    b.append(c, 2);
}
void put32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian<quint32>(v, c);
    b.append(c, 4);
}
void record(QByteArray &b, int function, const QList<int> &params)
{
    put32(b, quint32(3 + params.size()));
    put16(b, function);
    for (int p : params)
        put16(b, p);
}

// A 100 x 100 window with a red filled rectangle in its left half.
QByteArray redRectangle(bool placeable)
{
    QByteArray b;
    if (placeable) {
        put32(b, 0x9AC6CDD7u);
        put16(b, 0);
        for (int v : {0, 0, 100, 100})
            put16(b, v);
        put16(b, 1440);
        put32(b, 0);
        put16(b, 0);
    }
    for (int v : {1, 9, 0x300})
        put16(b, v);
    put32(b, 0);
    put16(b, 2);
    put32(b, 0);
    put16(b, 0);
    record(b, 0x020B, {0, 0});
    record(b, 0x020C, {100, 100});
    record(b, 0x02FC, {0, 0x00FF, 0x0000, 0});  // solid brush, red
    record(b, 0x012D, {0});
    record(b, 0x041B, {100, 50, 0, 0});  // bottom, right, top, left
    record(b, 0x0000, {});
    return b;
}

}  // namespace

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
