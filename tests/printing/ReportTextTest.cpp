// Plain report text is drawn from the glyphs kept at layout; a page read back
// from storage has only the lines and draws them as text. Both must put the
// same ink in the same place.

#include "platform/report/LayoutFile.h"
#include "platform/report/PageItems.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

constexpr double UnitsPerPixel = 40;

QImage paint(const report::Page &page)
{
    QImage image(int(page.size.width() / UnitsPerPixel), int(page.size.height() / UnitsPerPixel), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(1 / UnitsPerPixel, 1 / UnitsPerPixel);
    report::paintPage(painter, page);
    return image;
}

report::Page readBack(const report::Page &page)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        out << page;
    }
    QDataStream in(bytes);
    report::Page back;
    in >> back;
    return back;
}

struct TextCase {
    const char *name;
    const char *text;
    const char *font;
    int align;
};

class ReportText : public testing::TestWithParam<TextCase> {};

TEST_P(ReportText, KeptGlyphsDrawLikeTheStoredLines)
{
    const TextCase &c = GetParam();
    report::Page page;
    page.size = QSize(80000, 40000);
    report::PageItem item;
    item.rect = QRectF(2000, 2000, 60000, 0);
    const double height = report::layoutText(item, QString::fromUtf8(c.text), report::FontSpec::parse(QString::fromLatin1(c.font)),
                                             item.rect.width(), c.align);
    item.rect.setHeight(height);
    ASSERT_FALSE(item.runs.isEmpty());
    page.items.append(item);

    const report::Page back = readBack(page);
    ASSERT_EQ(back.items.size(), 1);
    EXPECT_TRUE(back.items.first().runs.isEmpty());
    EXPECT_EQ(back.items.first().lines, item.lines);

    const QImage kept = paint(page), stored = paint(back);
    qsizetype ink = 0, apart = 0;
    for (int y = 0; y < kept.height(); ++y) {
        const uchar *a = kept.constScanLine(y), *b = stored.constScanLine(y);
        for (int x = 0; x < kept.width(); ++x) {
            ink += a[x] < 128;
            apart += qAbs(int(a[x]) - int(b[x])) > 128;
        }
    }
    EXPECT_GT(ink, 200) << c.name;
    EXPECT_LT(apart, ink / 50 + 5) << c.name << ": " << apart << " of " << ink << " ink pixels differ";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportText,
    testing::Values(
        TextCase{"plain", "Hände desinfizieren", "{(0,0,0),12,-16,0,0,0,400,0,0,0,0,3,2,1,34,Arial}", report::AlignLeft},
        TextCase{"bold_underlined", "Flächen wischen", "{(0,0,0),12,-16,0,0,0,700,0,1,0,0,3,2,1,34,Arial}", report::AlignLeft},
        TextCase{"centred", "Einwirkzeit 30 s", "{(0,0,0),10,-13,0,0,0,400,0,0,0,0,3,2,1,34,Times New Roman}", report::AlignCenter},
        TextCase{"right", "Seite 12", "{(0,0,0),9,-12,0,0,0,400,0,0,0,0,3,2,1,34,Arial}", report::AlignRight},
        TextCase{"wrapped",
                 "Objekt 17: Flächen und Geräte der Station werden täglich gereinigt und danach desinfiziert.\nZweiter Absatz",
                 "{(0,0,0),11,-15,0,0,0,400,0,0,0,0,3,2,1,34,Arial}", report::AlignLeft},
        TextCase{"fallback_face", "Geprüft ✓ → erledigt", "{(0,0,0),12,-16,0,0,0,400,0,0,0,0,3,2,1,34,Arial}", report::AlignLeft}),
    [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

}  // namespace
