// A table line taller than the space left on its page goes on over as many
// pages as it needs: its cells broken between their lines (rich text between
// the lines of its paragraphs), each line printed once; what cannot be broken
// is scaled to the space a page has.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include "platform/report/Engine.h"
#include "platform/report/OutputService.h"
#include "platform/report/PageItems.h"
#include "platform/report/ReportTypes.h"

namespace {

// A4 portrait; the table's lines end 5 mm above its rectangle's bottom, where
// its footer line begins.
const char *const Layout =
    "[Description]\r\nFileVersion=3\r\nText=Umbruch\r\n\r\n[Layout]\r\nxSize=210000\r\nySize=297000\r\nOrientation=1\r\n"
    "MarginTop=10000\r\nMarginBottom=10000\r\n\r\n"
    "[Object]\r\nKind=Text\r\nName=Fuss\r\nRect=20000,280000,190000,286000\r\nText=\"Seite \" + Seite\r\n\r\n"
    "[Object]\r\nKind=Table\r\nName=Liste\r\nRect=20000,30000,190000,270000\r\n"
    "Font={(0,0,0),10,-13,0,0,0,400,0,0,0,0,3,2,1,34,Arial}\r\n\r\n"
    "[Line]\r\nKind=Header\r\n\r\n[Column]\r\nWidth=60000\r\nText=\"Kopfzeile\"\r\nFrame=1\r\n\r\n"
    "[Column]\r\nWidth=80000\r\nText=\"Warum\"\r\nFrame=1\r\n\r\n[Column]\r\nWidth=30000\r\nText=\"Symbol\"\r\nFrame=1\r\n\r\n"
    "[Line]\r\nKind=Data\r\n\r\n[Column]\r\nWidth=60000\r\nText=Was\r\nFrame=1\r\n\r\n"
    "[Column]\r\nWidth=80000\r\nText=WarumRTF\r\nFrame=1\r\n\r\n[Column]\r\nWidth=30000\r\nText=Symbol\r\nFrame=1\r\n\r\n"
    "[Line]\r\nKind=Footer\r\n\r\n[Column]\r\nWidth=170000\r\nText=\"Anzahl: \" + Anzahl\r\n\r\n"
    "[USERVARIABLES]\r\n";

constexpr double TableBottom = 270000;
constexpr double WarumLeft = 80000;  // the rich column: 20 mm + 60 mm

struct Line {
    QString was;
    QString warum;   // RTF
    QString symbol;  // a picture file
};

class LineBreak : public ::testing::Test {
protected:
    void SetUp() override
    {
        report::OutputService::install(&output);
        QFile f(dir.filePath(QStringLiteral("UMBRUCH.lst")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Layout);
    }
    void TearDown() override { report::OutputService::install(nullptr); }

    // Prints the lines through the engine's print loop to its storage file
    // and reads the pages back.
    QList<report::Page> print(const QList<Line> &lines)
    {
        const qint32 job = engine.jobOpen(0);
        auto field = [&](const char *name, const QString &value, qint32 type = report::TypeText) {
            engine.defineField(job, QLatin1String(name), value, type);
        };
        engine.defineVariable(job, QStringLiteral("Seite"), QStringLiteral("1"), report::TypeText);
        field("Was", QString());
        field("WarumRTF", QString(), report::TypeRtf);
        field("Symbol", QString(), report::TypeDrawing);
        field("Anzahl", QString::number(lines.size()));
        engine.previewSetTempPath(job, dir.path());
        if (engine.printStart(job, report::KindList, dir.filePath(QStringLiteral("UMBRUCH.lst")), report::ModePreview,
                              false, nullptr, QStringLiteral("Umbruch"))
            != report::Ok) {
            ADD_FAILURE() << "no start";
            return {};
        }
        for (const Line &l : lines) {
            field("Was", l.was);
            field("WarumRTF", l.warum, report::TypeRtf);
            field("Symbol", l.symbol, report::TypeDrawing);
            EXPECT_EQ(engine.printLine(job, {}, nullptr), report::Ok);
        }
        EXPECT_EQ(engine.printEnd(job, 0), report::Ok);
        engine.jobClose(job);
        QList<report::Page> pages;
        report::StorageReader reader;
        if (!reader.open(dir.filePath(QStringLiteral("UMBRUCH.LL"))))
            return pages;
        report::Page p;
        while (reader.next(p)) {
            report::restoreDocuments(p);
            pages << p;
        }
        return pages;
    }

    // The rich parts of the "Warum" column, page by page.
    static QList<QList<report::PageItem>> warumParts(const QList<report::Page> &pages)
    {
        QList<QList<report::PageItem>> out;
        for (const report::Page &p : pages) {
            out.append(QList<report::PageItem>());
            for (const report::PageItem &i : p.items)
                if (i.kind == report::PageItem::Kind::Rich && qAbs(i.rect.left() - WarumLeft) < 1000)
                    out.last() << i;
        }
        return out;
    }

    // The numbers of the words "w<n>" of the texts, in order.
    static QList<int> wordNumbers(const QString &text)
    {
        QList<int> out;
        static const QRegularExpression word(QStringLiteral("w(\\d+)x"));
        for (auto it = word.globalMatch(text); it.hasNext();)
            out << it.next().captured(1).toInt();
        return out;
    }

    QTemporaryDir dir;
    report::Engine engine;
    report::ScriptedOutputService output;
};

QList<int> upTo(int n)
{
    QList<int> out;
    for (int i = 1; i <= n; ++i)
        out << i;
    return out;
}

// Paragraphs of words "w1x" to "w<n>x", every fourth paragraph in a larger
// font, so that lines of different heights meet at the page ends.
QString longRtf(int words)
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ");
    for (int i = 1; i <= words; ++i) {
        rtf += QStringLiteral("w%1x ").arg(i);
        if (i % 40 == 0)
            rtf += (i / 40) % 4 == 3 ? QStringLiteral("\\par\\fs36 ") : QStringLiteral("\\par\\fs20 ");
    }
    return rtf + QStringLiteral("\\par}");
}

QString longPlain(int lines)
{
    QStringList out;
    for (int i = 1; i <= lines; ++i)
        out << QStringLiteral("w%1x").arg(i);
    return out.join(QLatin1Char('\n'));
}

TEST_F(LineBreak, ARichCellGoesOnOverPagesBrokenBetweenItsLines)
{
    constexpr int Words = 1500;
    const QList<report::Page> pages = print({{QStringLiteral("kurz"), QStringLiteral("{\\rtf1 erste Zeile}"), {}},
                                             {QStringLiteral("lang"), longRtf(Words), {}}});
    ASSERT_GE(pages.size(), 3);
    const QList<QList<report::PageItem>> parts = warumParts(pages);
    // Every word once, in order, over the pages.
    QString shown;
    for (const report::Page &p : pages)
        shown += report::pageText(p) + QLatin1Char('\n');
    EXPECT_EQ(wordNumbers(shown), upTo(Words));
    // The long cell's parts follow one another in its document, each break
    // between two of its lines, the last one ending with it.
    QList<report::PageItem> chain;
    for (const auto &onPage : parts)
        for (const report::PageItem &i : onPage)
            if (i.source.contains(QLatin1String("w1x")))
                chain << i;
    ASSERT_EQ(chain.size(), pages.size());
    report::PageItem whole = chain.first();
    whole.docTop = 0;
    whole.rect.setHeight(1e9);
    const QList<report::LineBand> bands = report::lineBands(whole);
    ASSERT_GT(bands.size(), 60);
    EXPECT_EQ(chain.first().docTop, 0);
    for (qsizetype k = 1; k < chain.size(); ++k) {
        const double cut = chain[k].docTop;
        EXPECT_NEAR(cut, chain[k - 1].docTop + chain[k - 1].rect.height(), 1) << "part " << k;
        for (const report::LineBand &b : bands)
            EXPECT_FALSE(b.top < cut - 1 && b.bottom > cut + 1) << "a line cut at " << cut << " on page " << k + 1;
    }
    EXPECT_GE(chain.last().docTop + chain.last().rect.height(), chain.last().doc->size().height() * 0.3528 - 1);
    // Nothing is drawn below the footer's place; every page has the header.
    for (qsizetype k = 0; k < pages.size(); ++k) {
        for (const report::PageItem &i : pages[k].items) {
            if (i.kind == report::PageItem::Kind::Rich)
                EXPECT_LE(i.rect.bottom(), TableBottom) << "page " << k + 1;
            for (const QPointF &o : i.origins)
                if (o.y() > 30000 && o.y() < 275000)
                    EXPECT_LE(o.y(), TableBottom) << "page " << k + 1;
        }
        EXPECT_TRUE(report::pageText(pages[k]).contains(QLatin1String("Kopfzeile"))) << "page " << k + 1;
        EXPECT_EQ(report::pageText(pages[k]).count(QLatin1String("Anzahl: 2")), 1) << "page " << k + 1;
    }
}

TEST_F(LineBreak, APlainCellGoesOnOverPagesLineByLine)
{
    constexpr int Lines = 150;
    Line l{longPlain(Lines), QStringLiteral("{\\rtf1 kurz}"), {}};
    const QList<report::Page> pages = print({l});
    ASSERT_GE(pages.size(), 3);
    QString shown;
    for (const report::Page &p : pages)
        shown += report::pageText(p) + QLatin1Char('\n');
    EXPECT_EQ(wordNumbers(shown), upTo(Lines));
    EXPECT_EQ(shown.count(QLatin1String("kurz")), 1);
}

// A line that fits an empty page but not the space left moves there whole.
TEST_F(LineBreak, ALineThatFitsAPageMovesWhole)
{
    const QList<report::Page> pages =
        print({{longPlain(30), QStringLiteral("{\\rtf1 a}"), {}}, {longPlain(40), QStringLiteral("{\\rtf1 b}"), {}}});
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(wordNumbers(report::pageText(pages[0])), upTo(30));
    EXPECT_EQ(wordNumbers(report::pageText(pages[1])), upTo(40));
}

// What cannot be broken is scaled to the space of the page it begins on: a
// tall picture beside a long text, a word in a font taller than the page.
TEST_F(LineBreak, WhatCannotBeBrokenIsScaledToThePage)
{
    QImage picture(20, 2000, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int y = 1900; y < 2000; ++y)
        for (int x = 0; x < 20; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    const QString file = dir.filePath(QStringLiteral("hoch.png"));
    ASSERT_TRUE(picture.save(file));
    const QList<report::Page> pages =
        print({{longPlain(150), QStringLiteral("{\\rtf1 a}"), file},
               {QStringLiteral("riesig"), QStringLiteral("{\\rtf1\\ansi\\fs2400 RIESIG\\par}"), {}}});
    ASSERT_GE(pages.size(), 4);
    // The picture: once, on the first page, whole (its blue end shows).
    int pictures = 0;
    for (const report::Page &p : pages)
        for (const report::PageItem &i : p.items)
            pictures += i.kind == report::PageItem::Kind::Picture;
    EXPECT_EQ(pictures, 1);
    QImage first(210, 297, QImage::Format_RGB32);
    first.fill(Qt::white);
    {
        QPainter painter(&first);
        painter.scale(0.001, 0.001);
        report::paintPage(painter, pages.first());
    }
    int blue = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            blue += QColor(first.pixel(x, y)).blue() > 200 && QColor(first.pixel(x, y)).red() < 100;
    EXPECT_GT(blue, 0) << "the picture's end is not on its page";
    // The giant word, wider than its cell: each of its lines on a page of
    // its own, scaled to the table's space, every letter once.
    QString giant;
    int parts = 0;
    for (const report::Page &p : pages) {
        for (const report::PageItem &i : p.items) {
            if (i.kind != report::PageItem::Kind::Rich || !i.source.contains(QLatin1String("RIESIG")))
                continue;
            ++parts;
            report::Page alone;
            alone.items << i;
            giant += report::pageText(alone).trimmed();
            EXPECT_LT(i.scale, 1);
            EXPECT_LE(i.rect.top() + i.rect.height() * i.scale, TableBottom + 1);
        }
    }
    EXPECT_GE(parts, 2);
    EXPECT_EQ(giant, QStringLiteral("RIESIG"));
}

}  // namespace
