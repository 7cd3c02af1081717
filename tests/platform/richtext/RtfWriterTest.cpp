/*
 * Pins the RTF that RtfWriter produces, largely as exact strings, and checks that RtfReader turns
 * it back into the same document. Many tests fill a Box with text, format stretches of it through
 * the selection and compare rtf() with the expected output. The round trips compare documents by
 * the text describe() gives for them, as RTF from elsewhere may be spelled differently and still
 * mean the same. The last test sends the files of a corpus through reader and writer and compares
 * with recorded files, so a deliberate change of the output needs new recordings too.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextDocument>
#include <functional>

#include "platform/richtext/RichTextBox.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "tests/platform/richtext/DocDescription.h"

using richtext::RichTextBox;
using richtext::RtfReader;
using richtext::RtfWriter;
using richtext_test::describe;

namespace {

const QString Header = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n\\viewkind4\\uc1");

// A box in the editor's default font holding `text`.
struct Box {
    RichTextBox box;
    explicit Box(const QString &text = QString())
    {
        // The expected strings rest on this font: Arial becomes \f0, and 10 points become \fs20,
        // because RTF counts font sizes in half points.
        box.setFontName(QStringLiteral("Arial"));
        box.setFontSize(10);
        box.setText(text);
    }
    // Applies a format to `length` characters from `start` (text positions).
    Box &on(int start, int length, const std::function<void(RichTextBox &)> &format)
    {
        // A line break takes two positions, as the texts hold \r\n: in "Hallo Welt\r\nzweite" the
        // z is at 12, not 11. A miscounted start would format the wrong letters.
        box.setSelStart(start);
        box.setSelLength(length);
        format(box);
        return *this;
    }
    QString rtf() const { return box.textRtf(); }
};

// Writes the document, reads the result into a fresh one and returns that one's description, to be
// compared with describe(doc).
std::string roundTrip(const QTextDocument *doc)
{
    QTextDocument back;
    // Both documents start from the same default font, so a difference in the descriptions does
    // not stem from their defaults.
    back.setDefaultFont(doc->defaultFont());
    RtfReader::read(RtfWriter::write(doc), &back);
    return describe(&back);
}

}  // namespace

TEST(RtfWriter, EmptyTextIsTheEmptyEditorText)
{
    Box b;
    QString rtf = b.rtf();
    // The line breaks are taken out first, so this test leaves open where they stand. Unlike text
    // with characters in it, the empty text gets \fs20 without \f0.
    EXPECT_EQ(rtf.remove(QLatin1String("\r\n")),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
              "\\viewkind4\\uc1\\pard\\fs20 \\par }");
}

TEST(RtfWriter, WritesTheControlsShape)
{
    Box b(QStringLiteral("Hallo Welt\r\nzweite"));
    b.on(6, 4, [](RichTextBox &x) { x.setSelBold(true); });
    // A format is switched off where the next differing text begins, not where the old one ends:
    // \b0 comes after the \par, right before "zweite".
    EXPECT_EQ(b.rtf(), Header + "\\pard\\f0\\fs20 Hallo \\b Welt\r\n\\par \\b0 zweite\r\n\\par }");
}

TEST(RtfWriter, ColourTableFollowsTheFontTable)
{
    Box b(QStringLiteral("rot gruen schwarz"));
    // The colour number has red in its lowest byte: 0x0000FF is written as \red255 and 0x008000 as
    // \green128.
    b.on(0, 3, [](RichTextBox &x) { x.setSelColor(0x0000FF); });
    b.on(4, 5, [](RichTextBox &x) { x.setSelColor(0x008000); });
    // The lone semicolon opens the table with an empty entry 0, the default colour, so \cf0
    // returns to it and the first real colour is \cf1. The blank after a control word belongs to
    // the word, which is why "\cf0  \cf2" holds two: the second is the blank of the text.
    EXPECT_EQ(b.rtf(), "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
                       "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\r\n"
                       "\\viewkind4\\uc1\\pard\\cf1\\f0\\fs20 rot\\cf0  \\cf2 gruen\\cf0  schwarz\r\n\\par }");
}

TEST(RtfWriter, BulletsAsTheControlWritesThem)
{
    Box b(QStringLiteral("vorher\r\nSeife\r\nWasser\r\nnachher"));
    // Positions 8 to 20 cover "Seife", its break and "Wasser", so two paragraphs get the bullet.
    b.on(8, 13, [](RichTextBox &x) {
        x.setSelBullet(true);
        x.setSelHangingIndent(300);
    });
    // The first bulleted paragraph carries the list definition in \*\pn together with the indents;
    // the second repeats just the \pntext group, as paragraph formats last until the next \pard.
    // That \pard before "nachher" ends the list. The bullet character brings the Symbol font into
    // the table as \f1.
    EXPECT_EQ(b.rtf(), "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
                       "{\\f1\\fnil\\fcharset2 Symbol;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 vorher\r\n"
                       "\\par \\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}"
                       "\\fi-300\\li300 Seife\r\n"
                       "\\par {\\pntext\\f1\\'b7\\tab}Wasser\r\n"
                       "\\par \\pard nachher\r\n\\par }");
}

TEST(RtfWriter, TrailingEmptyParagraphsAreLinesOfTheirOwn)
{
    Box b(QStringLiteral("Text\r\n\r\n"));
    const QStringList lines = b.rtf().split(QLatin1String("\r\n"));
    ASSERT_GE(lines.size(), 3);
    // The text has three paragraphs, "Text" and two empty ones. Each ends with its own \par at the
    // start of a line, and the last of them shares its line with the closing brace.
    EXPECT_EQ(lines.mid(lines.size() - 3), QStringList({"\\par ", "\\par ", "\\par }"}));
}

TEST(RtfWriter, FormatsAreSwitchedNeverGrouped)
{
    // The letters a to f stand at the even positions 0 to 10 and g at 13, behind the two
    // characters of the break. The blanks between them stay plain, so each format has to be
    // switched off again before the next begins.
    Box b(QStringLiteral("a b c d e f\r\ng"));
    b.on(0, 1, [](RichTextBox &x) { x.setSelItalic(true); });
    b.on(2, 1, [](RichTextBox &x) { x.setSelUnderline(true); });
    b.on(4, 1, [](RichTextBox &x) { x.setSelStrikeThru(true); });
    b.on(6, 1, [](RichTextBox &x) { x.setSelFontSize(14); });
    b.on(8, 1, [](RichTextBox &x) { x.setSelFontName(QStringLiteral("Courier New")); });
    b.on(10, 1, [](RichTextBox &x) { x.setSelCharOffset(80); });
    b.on(13, 1, [](RichTextBox &x) { x.setSelCharOffset(-50); });
    const QString rtf = b.rtf();
    EXPECT_EQ(rtf.mid(rtf.indexOf(QLatin1String("\\viewkind4"))),
              "\\viewkind4\\uc1\\pard\\i\\f0\\fs20 a\\i0  \\ul b\\ulnone  \\strike c\\strike0  \\fs28 d\\fs20  "
              "\\f1 e\\f0  \\super\\up8 f\r\n\\par \\nosupersub\\up0\\sub\\dn5 g\r\n\\par }");
    EXPECT_TRUE(rtf.contains(QLatin1String("{\\f1\\fnil\\fcharset0 Courier New;}")));
}

// One text and the RTF expected for it, without the header before it and the closing \par behind
// it. The name becomes part of the test's name, where GoogleTest wants letters and digits.
struct EscapeCase {
    const char *name;
    QString text;
    QString rtf;
};

class RtfWriterEscapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(RtfWriterEscapes, WritesOnlyAscii)
{
    Box b(GetParam().text);
    const QString rtf = b.rtf();
    EXPECT_EQ(rtf, Header + "\\pard\\f0\\fs20 " + GetParam().rtf + "\r\n\\par }");
    // And it reads back to the same text.
    EXPECT_EQ(b.box.text(), GetParam().text);
    RichTextBox back;
    back.setTextRtf(rtf);
    EXPECT_EQ(back.text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, RtfWriterEscapes,
    ::testing::Values(EscapeCase{"Specials", "a\\b{c}", "a\\\\b\\{c\\}"},
                      EscapeCase{"Tab", "a\tb", "a\\tab b"},
                      EscapeCase{"TabBeforeBlank", "a\t b", "a\\tab  b"},
                      EscapeCase{"Umlauts", QString::fromUtf8("Hände für Öl"), "H\\'e4nde f\\'fcr \\'d6l"},
                      EscapeCase{"Windows1252", QString::fromUtf8("5 € „x“ –"), "5 \\'80 \\'84x\\'93 \\'96"},
                      EscapeCase{"Unicode", QString::fromUtf8("Пx"), "\\u1055 ?x"},
                      EscapeCase{"HighUnicode", QString::fromUtf8("\uffe0"), "\\u-32 ?"},
                      EscapeCase{"Pair", QString::fromUtf8("\U0001F600"), "\\u-10179 ?\\u-8704 ?"},
                      EscapeCase{"NoBreakSpace", QString::fromUtf8("a\u00a0b"), "a\\'a0b"},
                      EscapeCase{"LineBreak", QString::fromUtf8("a\vb"), "a\\line b"}),
    [](const ::testing::TestParamInfo<EscapeCase> &info) { return std::string(info.param.name); });

TEST(RtfWriter, WritesARange)
{
    Box b(QStringLiteral("eins zwei\r\ndrei\r\nvier"));
    b.on(5, 4, [](RichTextBox &x) { x.setSelBold(true); });
    b.on(11, 4, [](RichTextBox &x) { x.setSelAlignment(richtext::AlignCenter); });
    // The range below counts in document positions, where a break is one character, unlike the
    // selection above: "zwei" starts at 5, the break is at 9, "drei" runs from 10 to 13, and the
    // end 14 is exclusive.
    const QTextDocument *doc = b.box.document();
    // "zwei", the break and "drei": the paragraph format of "drei" comes along.
    const QString part = RtfWriter::write(doc, 5, 14);
    EXPECT_EQ(part, Header + "\\pard\\b\\f0\\fs20 zwei\r\n\\par \\pard\\qc\\b0 drei\r\n\\par }");
    // A range that ends behind a break ends with an empty paragraph.
    const QString withBreak = RtfWriter::write(doc, 0, 10);
    EXPECT_TRUE(withBreak.endsWith(QLatin1String("\\b zwei\r\n\\par \r\n\\par }"))) << withBreak.toStdString();
    // Reading the part back shows that the break at its end is kept and not swallowed by the
    // closing \par.
    RichTextBox back;
    back.setTextRtf(withBreak);
    EXPECT_EQ(back.text(), "eins zwei\r\n");
}

// Formatted text survives writing and reading.
TEST(RtfWriter, RoundTripsFormattedText)
{
    Box b(QStringLiteral("Titel\r\nfett kursiv unter durch\r\nrot gross klein\r\nH2O m2\r\n"
                         "Punkt eins\r\nPunkt zwei\r\neingerueckt\r\nrechts\r\n\r\nEnde"));
    b.on(0, 5, [](RichTextBox &x) {
        x.setSelAlignment(richtext::AlignCenter);
        x.setSelFontSize(16);
        x.setSelBold(true);
    });
    b.on(7, 4, [](RichTextBox &x) { x.setSelBold(true); });
    b.on(12, 6, [](RichTextBox &x) { x.setSelItalic(true); });
    b.on(19, 5, [](RichTextBox &x) { x.setSelUnderline(true); });
    b.on(25, 5, [](RichTextBox &x) { x.setSelStrikeThru(true); });
    b.on(32, 3, [](RichTextBox &x) { x.setSelColor(0x0000FF); });
    b.on(36, 5, [](RichTextBox &x) {
        x.setSelFontSize(20);
        x.setSelFontName(QStringLiteral("Times New Roman"));
    });
    b.on(42, 5, [](RichTextBox &x) { x.setSelFontSize(8); });
    b.on(50, 1, [](RichTextBox &x) { x.setSelCharOffset(-50); });
    b.on(54, 1, [](RichTextBox &x) { x.setSelCharOffset(80); });
    // Positions 57 to 78 span both "Punkt" lines with the break between them.
    b.on(57, 22, [](RichTextBox &x) {
        x.setSelBullet(true);
        x.setSelHangingIndent(300);
    });
    b.on(81, 11, [](RichTextBox &x) {
        x.setSelIndent(1500);
        x.setSelRightIndent(750);
    });
    b.on(94, 6, [](RichTextBox &x) { x.setSelAlignment(richtext::AlignRight); });
    const QTextDocument *doc = b.box.document();
    const std::string before = describe(doc);
    // The literal proves that the formats really arrived; otherwise the round trip could compare
    // two equally plain documents. Square brackets open a paragraph with its format, angle
    // brackets a stretch of text with its font.
    EXPECT_EQ(before,
              "[c]<Arial 16 b>Titel"
              "[]<Arial 10 b>fett<Arial 10> <Arial 10 i>kursiv<Arial 10> <Arial 10 u>unter<Arial 10> <Arial 10 s>durch"
              "[]<Arial 10 c#ff0000>rot<Arial 10> <Times New Roman 20>gross<Arial 10> <Arial 8>klein"
              "[]<Arial 10>H<Arial 10 o-50>2<Arial 10>O m<Arial 10 o80>2"
              "[li300 fi-300 bullet]<Arial 10>Punkt eins"
              "[li300 fi-300 bullet]<Arial 10>Punkt zwei"
              "[li1500 ri750]<Arial 10>eingerueckt"
              "[r]<Arial 10>rechts"
              "[]<Arial 10>"
              "[]<Arial 10>Ende");
    EXPECT_EQ(roundTrip(doc), before);

    // Writing what was read gives the same RTF again.
    Box back;
    back.box.setTextRtf(b.rtf());
    EXPECT_EQ(back.rtf(), b.rtf());
}

TEST(RtfWriter, RoundTripsWhatItReads)
{
    // Input in other spellings than the writer's own: a bullet list, a numbered list, and
    // justified text with spacing and a right indent. The RTF text may change on the way, so the
    // descriptions are compared.
    const QString samples[] = {
        QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}"
                       "\\viewkind4\\uc1\\pard\\f0\\fs20 a\\par\\pard\\qc\\b b\\b0\\par"
                       "\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}\\fi-720\\li720 c\\par}"),
        QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 {\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0"
                       "\\pnstart1\\pndec{\\pntxta.}}\\fi-360\\li360 eins\\par{\\pntext\\f0 2.\\tab}zwei\\par}"),
        QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 \\sb120\\sa60\\qj Blocksatz\\par\\pard\\ri300 r}"),
    };
    for (const QString &rtf : samples) {
        QTextDocument doc;
        doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
        RtfReader::read(rtf, &doc);
        EXPECT_EQ(roundTrip(&doc), describe(&doc)) << rtf.toStdString();
    }
}

// What the writer made of each input of the reader's corpus, whole and from a
// third of it to its end, when it was recorded: output stays byte for byte.
TEST(RtfWriter, WritesTheCorpusAsRecorded)
{
    const QDir corpus(QDir::cleanPath(QStringLiteral(MERAVO_TEST_DATA_DIR "/../fuzz/corpus")));
    const QDir written(QStringLiteral(MERAVO_TEST_DATA_DIR "/written"));
    const QStringList inputs = corpus.entryList(QDir::Files, QDir::Name);
    // With a wrong path the loop would run over nothing and the test would pass.
    ASSERT_FALSE(inputs.isEmpty()) << corpus.path().toStdString();
    for (const QString &name : inputs) {
        QFile input(corpus.filePath(name));
        ASSERT_TRUE(input.open(QIODevice::ReadOnly)) << name.toStdString();
        QTextDocument doc;
        doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
        RtfReader::readBytes(input.readAll(), &doc);
        // characterCount() includes the final paragraph separator, so an empty document counts 1
        // and gives length 0 here.
        const int length = doc.characterCount() - 1;
        const QPair<QString, QString> outputs[] = {
            {QStringLiteral(".whole.rtf"), RtfWriter::write(&doc)},
            {QStringLiteral(".part.rtf"), RtfWriter::write(&doc, length / 3, length)},
        };
        for (const auto &[suffix, rtf] : outputs) {
            // Only the last extension is dropped, so inputs that differ in nothing else would
            // share one recording.
            const QString base = QFileInfo(name).completeBaseName() + suffix;
            QFile recorded(written.filePath(base));
            ASSERT_TRUE(recorded.open(QIODevice::ReadOnly)) << base.toStdString();
            // Latin-1 maps each byte to one character, which makes this a comparison byte for
            // byte.
            EXPECT_EQ(rtf, QString::fromLatin1(recorded.readAll())) << base.toStdString();
        }
    }
}
