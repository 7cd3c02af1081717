// Our RTF reader and writer against Qt's HTML import and export of the same
// content, a formatted text of about 1 MB of RTF (bold, italic, colours,
// fonts, sizes, umlauts, centred, indented and bulleted paragraphs).
//
// read:  RtfReader::read of the RTF into a new document, against
//        QTextDocument::setHtml of the same document's HTML.
// write: RtfWriter::write of the document, against QTextDocument::toHtml.
// Each benchmark times both per iteration and reports ratio = ours / baseline.
// Neither side writes or reads a database file, so no journal is involved.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include "bench/BenchMain.h"
#include "bench/BenchTiming.h"
#include "platform/richtext/RtfFormat.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

namespace {

constexpr qsizetype TargetRtfSize = 1 << 20;

void fillParagraph(QTextCursor &c, int i)
{
    QTextCharFormat plain;
    plain.setFontFamilies(QStringList{QStringLiteral("Arial")});
    plain.setFontPointSize(10);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat coloured = plain;
    coloured.setFontItalic(true);
    coloured.setForeground(i % 3 == 0 ? QColor(200, 0, 0) : i % 3 == 1 ? QColor(0, 120, 0) : QColor(0, 0, 160));
    QTextCharFormat large = plain;
    large.setFontPointSize(12);
    QTextCharFormat serif = plain;
    serif.setFontFamilies(QStringList{QStringLiteral("Times New Roman")});
    serif.setFontUnderline(i % 4 == 0);

    c.insertText(QStringLiteral("%1. Hände gründlich waschen und ").arg(i), plain);
    c.insertText(QStringLiteral("desinfizieren"), bold);
    c.insertText(QStringLiteral(", danach die "), plain);
    c.insertText(QStringLiteral("Flächen und Geräte"), coloured);
    c.insertText(QStringLiteral(" prüfen: "), large);
    c.insertText(QStringLiteral("Einwirkzeit 30 s, Konzentration 0,5 %"), serif);
    c.insertText(QStringLiteral(" – Verantwortlich: Hygienefachkraft."), plain);

    QTextBlockFormat bf;
    if (i % 7 == 0)
        bf.setAlignment(Qt::AlignHCenter);
    if (i % 11 == 0)
        richtext::setIndents(bf, richtext::Indents{750, 0, 0}, false);
    c.setBlockFormat(bf);
    if (i % 5 == 0) {
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::ListDisc);
        lf.setIndent(0);
        c.createList(lf);
    }
}

// The same content as RTF and as HTML.
struct Content {
    QString rtf;
    QString html;
    QString text;
};

const Content &content()
{
    static const Content c = [] {
        auto build = [](int paragraphs, QTextDocument &doc) {
            doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
            QTextCursor cursor(&doc);
            for (int i = 0; i < paragraphs; ++i) {
                if (i > 0)
                    cursor.insertBlock(QTextBlockFormat());
                fillParagraph(cursor, i);
            }
        };
        QTextDocument probe;
        build(100, probe);
        const qsizetype perParagraph = richtext::RtfWriter::write(&probe).size() / 100;
        QTextDocument doc;
        build(int(TargetRtfSize / perParagraph), doc);
        return Content{richtext::RtfWriter::write(&doc), doc.toHtml(), doc.toPlainText()};
    }();
    return c;
}

// Runs both sides, alternating which goes first, so warm caches favour
// neither; after each run `check` tells what went wrong (empty: nothing).
template <typename Ours, typename Baseline, typename Check>
void compare(benchmark::State &state, Ours ours, Baseline baseline, Check check)
{
    OursAgainstBaseline timing;
    for (auto _ : state) {
        timing.run(ours, baseline);
        const QString failure = check();
        if (failsRun(state, failure))
            break;
    }
    timing.report(state);
    state.counters["rtf_kb"] = double(content().rtf.size()) / 1024.0;
}

}  // namespace

void read(benchmark::State &state)
{
    const Content &c = content();
    {
        QTextDocument fromRtf, fromHtml;
        richtext::RtfReader::read(c.rtf, &fromRtf);
        fromHtml.setHtml(c.html);
        if (fromRtf.toPlainText() != c.text || fromHtml.toPlainText() != c.text) {
            state.SkipWithError("the two readers disagree");
            return;
        }
    }
    QString oursText, baseText;
    compare(
        state,
        [&] {
            QTextDocument doc;
            richtext::RtfReader::read(c.rtf, &doc);
            oursText = doc.toPlainText();
        },
        [&] {
            QTextDocument doc;
            doc.setHtml(c.html);
            baseText = doc.toPlainText();
        },
        [&] { return oursText == c.text && baseText == c.text ? QString() : QStringLiteral("a reader lost text"); });
}

void write(benchmark::State &state)
{
    QTextDocument doc;
    richtext::RtfReader::read(content().rtf, &doc);
    QString rtf, html;
    compare(
        state, [&] { rtf = richtext::RtfWriter::write(&doc); }, [&] { html = doc.toHtml(); },
        [&] {
            // What each side wrote reads back as the text written.
            QTextDocument fromRtf, fromHtml;
            richtext::RtfReader::read(rtf, &fromRtf);
            fromHtml.setHtml(html);
            return fromRtf.toPlainText() == content().text && fromHtml.toPlainText() == content().text
                       ? QString()
                       : QStringLiteral("a writer lost text");
        });
}

BENCHMARK(read)->Unit(benchmark::kMillisecond);
BENCHMARK(write)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Documents need fonts, fonts need a GUI application; no display is used.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    return benchmain::runAll(argc, argv);
}
