// Report text is drawn from the glyphs kept at layout; a page read back from
// storage has only the lines (plain text) or the rich text as given, laid out
// again. Both must put the same ink in the same place.

#include "platform/report/LayoutFile.h"
#include "platform/report/PageItems.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSet>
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

struct Ink {
    qsizetype ink = 0;    // dark pixels of the first picture
    qsizetype apart = 0;  // pixels that differ clearly between the two
};

Ink compareInk(const QImage &kept, const QImage &stored)
{
    Ink r;
    for (int y = 0; y < kept.height(); ++y) {
        const uchar *a = kept.constScanLine(y), *b = stored.constScanLine(y);
        for (int x = 0; x < kept.width(); ++x) {
            r.ink += a[x] < 128;
            r.apart += qAbs(int(a[x]) - int(b[x])) > 128;
        }
    }
    return r;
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

    const Ink d = compareInk(paint(page), paint(back));
    EXPECT_GT(d.ink, 200) << c.name;
    EXPECT_LT(d.apart, d.ink / 50 + 5) << c.name << ": " << d.apart << " of " << d.ink << " ink pixels differ";
}

TEST(ReportRichText, KeptLayoutDrawsLikeTheStoredDocument)
{
    report::Page page;
    page.size = QSize(80000, 40000);
    report::PageItem item;
    item.rect = QRectF(2000, 2000, 50000, 0);
    const QString rtf = QStringLiteral(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}\\f0\\fs24 Schritt 4: "
        "\\b H\\'e4nde desinfizieren\\b0 , danach \\i Fl\\'e4chen wischen\\i0  und \\ul trocknen\\ul0  lassen.\\par"
        "\\qc\\cf1 Einwirkzeit 30 s\\par}");
    const double height = report::layoutRich(item, rtf, report::FontSpec(), item.rect.width());
    item.rect.setHeight(height);
    ASSERT_GT(height, 0);
    page.items.append(item);
    // Drawing twice uses the kept layout both times.
    const QImage first = paint(page);
    const report::Page back = readBack(page);
    ASSERT_EQ(back.items.size(), 1);
    ASSERT_FALSE(back.items.first().doc);
    const Ink again = compareInk(first, paint(page));
    EXPECT_EQ(again.apart, 0);
    const Ink d = compareInk(first, paint(back));
    EXPECT_GT(d.ink, 300);
    EXPECT_LT(d.apart, d.ink / 50 + 5) << d.apart << " of " << d.ink << " ink pixels differ";
}

// A document used again for another cell lays its text out as a fresh one
// would, whatever the cell before held.
TEST(ReportRichText, ReusedDocumentLaysOutLikeAFreshOne)
{
    const QString beforeText = QStringLiteral(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs40\\qc\\sb400 Gro\\'dfe \\b Mitte\\par"
        "\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\li720\\fi-360 Punkt eins\\par}");
    const QString cell = QStringLiteral(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs18 Schritt 7: \\b H\\'e4nde desinfizieren\\b0 , danach "
        "\\i Fl\\'e4chen wischen\\i0  und trocknen lassen.\\par}");
    const report::FontSpec font = report::FontSpec::parse(QStringLiteral("{(0,0,0),9,-12,0,0,0,400,0,0,0,0,3,2,1,34,Arial}"));
    auto pageOf = [](const report::PageItem &item) {
        report::Page page;
        page.size = QSize(80000, 40000);
        page.items.append(item);
        return page;
    };

    // Cells of other texts and widths give their documents back when their
    // page is gone; the next cells take them.
    report::RichDocuments documents;
    QSet<const QTextDocument *> used;
    {
        QList<report::PageItem> before;
        for (int k = 0; k < 8; ++k) {
            report::PageItem item;
            report::layoutRich(item, beforeText, report::FontSpec(), 30000 + 4000 * k, &documents);
            used.insert(item.doc.get());
            before.append(item);
        }
    }
    int reusedCount = 0;
    for (int k = 0; k < 8; ++k) {
        const double width = 40000 + 1000 * k;
        report::PageItem reused, fresh;
        reused.rect = fresh.rect = QRectF(2000, 2000, width, 0);
        const double h = report::layoutRich(reused, cell, font, width, &documents);
        reusedCount += used.contains(reused.doc.get());
        EXPECT_EQ(h, report::layoutRich(fresh, cell, font, width)) << k;
        reused.rect.setHeight(h);
        fresh.rect.setHeight(h);
        const Ink d = compareInk(paint(pageOf(fresh)), paint(pageOf(reused)));
        EXPECT_GT(d.ink, 200) << k;
        EXPECT_EQ(d.apart, 0) << k;
    }
    EXPECT_GT(reusedCount, 0);

    // A document given back after its pool is gone is simply deleted.
    auto shortLived = std::make_unique<report::RichDocuments>();
    report::PageItem late;
    report::layoutRich(late, cell, font, 40000, shortLived.get());
    shortLived.reset();
    late.doc.reset();
}

// A line that does not fit is laid out again on the next page: the same rich
// text in a box of the same width and font takes the layout made before.
TEST(ReportRichText, SameTextInTheSameBoxIsLaidOutOnce)
{
    const QString text = QStringLiteral("Hände desinfizieren, danach Flächen wischen und trocknen lassen.");
    const report::FontSpec small = report::FontSpec::parse(QStringLiteral("{(0,0,0),9,-12,0,0,0,400,0,0,0,0,3,2,1,34,Arial}"));
    const report::FontSpec large = report::FontSpec::parse(QStringLiteral("{(0,0,0),16,-21,0,0,0,400,0,0,0,0,3,2,1,34,Arial}"));
    report::RichDocuments documents;
    report::PageItem first, again, narrow, larger;
    const double h = report::layoutRich(first, text, small, 40000, &documents);
    EXPECT_EQ(report::layoutRich(again, text, small, 40000, &documents), h);
    EXPECT_EQ(again.doc, first.doc);
    EXPECT_GT(report::layoutRich(narrow, text, small, 15000, &documents), h);
    EXPECT_NE(narrow.doc, first.doc);
    EXPECT_GT(report::layoutRich(larger, text, large, 40000, &documents), h);
    EXPECT_NE(larger.doc, first.doc);
}

// Text between cell frames: each text keeps its colour and each frame its
// pen width, whatever was drawn before.
TEST(ReportPaint, TextsBetweenFramesKeepTheirColoursAndFramesTheirWidths)
{
    const report::FontSpec font = report::FontSpec::parse(QStringLiteral("{(0,0,0),14,-19,0,0,0,700,0,0,0,0,3,2,1,34,Arial}"));
    report::Page page;
    page.size = QSize(80000, 40000);
    auto frame = [](double x) {
        report::PageItem f;
        f.kind = report::PageItem::Kind::Rect;
        f.rect = QRectF(x, 4000, 20000, 12000);
        f.penWidth = 400;
        return f;
    };
    auto text = [&](double x, QColor colour) {
        report::PageItem t;
        t.rect = QRectF(x + 1000, 6000, 18000, 0);
        report::FontSpec f = font;
        f.color = colour;
        t.rect.setHeight(report::layoutText(t, QStringLiteral("Hände"), f, t.rect.width(), report::AlignLeft));
        return t;
    };
    page.items << frame(2000) << text(2000, Qt::red) << frame(30000) << text(30000, Qt::black) << frame(56000);
    QImage image(int(page.size.width() / UnitsPerPixel), int(page.size.height() / UnitsPerPixel), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(1 / UnitsPerPixel, 1 / UnitsPerPixel);
        report::paintPage(painter, page);
    }
    auto count = [&](int x0, int x1, int y0, int y1, auto &&is) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += is(QColor(image.pixel(x, y)));
        return n;
    };
    const auto red = [](const QColor &c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; };
    const auto dark = [](const QColor &c) { return c.lightness() < 100; };
    // The texts: red in the first cell, black (and no red) in the second.
    EXPECT_GT(count(80, 520, 120, 380, red), 50);
    EXPECT_EQ(count(780, 1220, 120, 380, red), 0);
    EXPECT_GT(count(780, 1220, 120, 380, dark), 50);
    // Each frame's left edge is 400 units (10 pixels) wide.
    for (const int left : {50, 750, 1400}) {
        int width = 0;
        for (int x = left - 10; x < left + 10; ++x)
            width += dark(QColor(image.pixel(x, 250)));
        EXPECT_GE(width, 9) << left;
        EXPECT_LE(width, 11) << left;
    }
}

// Texts laid out once are reused: the same text in another box of the same
// width draws the same lines shifted with the box, and a box of another width
// or alignment gets a layout of its own.
TEST(ReportTextLayout, RepeatedTextFollowsItsBoxWidthAndAlignment)
{
    const report::FontSpec font = report::FontSpec::parse(QStringLiteral("{(0,0,0),10,-13,0,0,0,400,0,0,0,0,3,2,1,34,Arial}"));
    const QString text = QStringLiteral("Flächen und Geräte der Station täglich wischen und desinfizieren");
    auto laidOut = [&](QPointF at, double width, int align) {
        report::PageItem item;
        item.rect = QRectF(at, QSizeF(width, 0));
        item.rect.setHeight(report::layoutText(item, text, font, width, align));
        return item;
    };
    const report::PageItem wide = laidOut(QPointF(1000, 1000), 60000, report::AlignLeft);
    const report::PageItem moved = laidOut(QPointF(5000, 9000), 60000, report::AlignLeft);
    const report::PageItem narrow = laidOut(QPointF(1000, 1000), 25000, report::AlignLeft);
    const report::PageItem centred = laidOut(QPointF(1000, 1000), 60000, report::AlignCenter);
    const report::PageItem fresh = [&] {
        report::PageItem item;
        item.rect = QRectF(5000, 9000, 60000, 0);
        report::layoutText(item, QString(text).append(QStringLiteral(" ")), font, 60000, report::AlignLeft);
        return item;
    }();

    ASSERT_EQ(moved.lines, wide.lines);
    ASSERT_EQ(moved.origins.size(), wide.origins.size());
    for (qsizetype i = 0; i < wide.origins.size(); ++i)
        EXPECT_EQ(moved.origins[i] - wide.origins[i], QPointF(4000, 8000)) << i;
    EXPECT_EQ(moved.rect.height(), wide.rect.height());
    // A text laid out afresh in the same box lands where the reused one does.
    EXPECT_EQ(fresh.lines, moved.lines);
    EXPECT_EQ(fresh.origins, moved.origins);

    EXPECT_GT(narrow.lines.size(), wide.lines.size());
    EXPECT_GT(narrow.rect.height(), wide.rect.height());
    ASSERT_EQ(centred.lines, wide.lines);
    EXPECT_GT(centred.origins.first().x(), wide.origins.first().x());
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
