/*
 * Drives RichTextBox through its setters and getters, and through key events and the application
 * clipboard for typing and pasting, which need a QApplication. Each test gets a fresh box in Arial
 * 10 from the fixture, and expected descriptions and RTF rely on that font. Selection positions
 * count characters as text() returns them, with a paragraph break as two. The parameterised tests
 * take one FormatCase per format, apply it to part of a text in SelectionFormat::check() and then
 * read it back at several other selections.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>
#include <functional>

#include "platform/richtext/RichTextBox.h"
#include "tests/platform/richtext/DocDescription.h"

using richtext::RichTextBox;
using vb::Variant;

namespace {

// gtest builds a new object per test, so no text, lock or length limit carries over from one test
// to the next. The clipboard is shared by the whole process, so tests that use it fill it
// themselves first.
class RichTextBoxTest : public ::testing::Test {
protected:
    void SetUp() override { inArial10(box); }
    // Static and with the box as a parameter, so that tests can give a second box the same font.
    // Descriptions of two boxes compare only if their default fonts agree.
    static void inArial10(RichTextBox &b)
    {
        b.setFontName(QStringLiteral("Arial"));
        b.setFontSize(10);
    }
    void select(int start, int length)
    {
        // The start goes first because the length counts from it. In the other order the length
        // would apply to the old start.
        box.setSelStart(start);
        box.setSelLength(length);
    }
    void type(QChar c)
    {
        // The character travels in the event's text, with 0 as key code. sendEvent() delivers
        // before it returns and does not take ownership, so the event can live on the stack and
        // the result can be checked on the next line.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&box, &press);
    }
    RichTextBox box;
};

}  // namespace

TEST_F(RichTextBoxTest, TextEndsParagraphsWithCrLf)
{
    // CR LF, a lone CR and a lone LF each end a paragraph, while \v stays a character inside its
    // paragraph. That makes four blocks, the last one "d\ve".
    box.setText(QStringLiteral("a\r\nb\rc\nd\ve"));
    EXPECT_EQ(box.text(), "a\r\nb\r\nc\r\nd\ve");
    EXPECT_EQ(box.document()->blockCount(), 4);
}

TEST_F(RichTextBoxTest, SelectionCountsABreakAsTwoCharacters)
{
    // Positions: a 0, b 1, break 2 and 3, c 4, d 5, break 6 and 7, e 8, f 9, end 10.
    box.setText(QStringLiteral("ab\r\ncd\r\nef"));
    select(4, 1);
    EXPECT_EQ(box.selText(), "c");
    EXPECT_EQ(box.selStart(), 4);
    select(0, 4);
    EXPECT_EQ(box.selText(), "ab\r\n");
    EXPECT_EQ(box.selLength(), 4);
    // Eight characters from 1 on: b, the break (2), c, d, the break (2) and e.
    select(1, 8);
    EXPECT_EQ(box.selText(), "b\r\ncd\r\ne");
    EXPECT_EQ(box.selLength(), 8);
    // Between CR and LF the position stays at the end of the paragraph.
    box.setSelStart(3);
    EXPECT_EQ(box.selStart(), 2);
    // A start beyond the text is cut to its end, here 10, and a negative length counts as 0.
    box.setSelStart(100);
    EXPECT_EQ(box.selStart(), 10);
    box.setSelStart(0);
    box.setSelLength(-5);
    EXPECT_EQ(box.selLength(), 0);
}

TEST_F(RichTextBoxTest, SelTextReplacesTheSelectionAndMovesTheCaretBehind)
{
    box.setText(QStringLiteral("Hallo Welt"));
    select(6, 4);
    box.setSelText(QStringLiteral("Leute\r\nneu"));
    EXPECT_EQ(box.text(), "Hallo Leute\r\nneu");
    // The selection started at 6 and the new text has 5 + 2 + 3 = 10 characters, so the caret
    // lands at 16.
    EXPECT_EQ(box.selStart(), 16);
    EXPECT_EQ(box.selLength(), 0);
    // Without a selection it inserts at the caret.
    box.setSelStart(0);
    box.setSelText(QStringLiteral(">"));
    EXPECT_EQ(box.text(), ">Hallo Leute\r\nneu");
}

TEST_F(RichTextBoxTest, SelRtfCarriesTheFormat)
{
    box.setText(QStringLiteral("Hallo Welt"));
    select(6, 4);
    box.setSelBold(true);
    const QString part = box.selRtf();
    EXPECT_TRUE(part.startsWith(QLatin1String("{\\rtf1")));
    // \fs counts half points, so 10 points are written as \fs20.
    EXPECT_TRUE(part.contains(QLatin1String("\\b\\f0\\fs20 Welt")));
    EXPECT_FALSE(part.contains(QLatin1String("Hallo")));

    RichTextBox other;
    inArial10(other);
    other.setText(QStringLiteral("[]"));
    // Inserting between the brackets shows that the text on both sides keeps its own format: the
    // closing bracket must not turn bold.
    other.setSelStart(1);
    other.setSelRtf(part);
    EXPECT_EQ(other.text(), "[Welt]");
    // The first "[]" is the paragraph format, the single brackets further on are text.
    EXPECT_EQ(richtext_test::describe(other.document()), "[]<Arial 10>[<Arial 10 b>Welt<Arial 10>]");
    // A text that is no RTF goes in as plain text.
    other.setSelRtf(QStringLiteral("x"));
    EXPECT_EQ(other.text(), "[Weltx]");
}

TEST_F(RichTextBoxTest, SelRtfKeepsBulletsAndParagraphFormats)
{
    RichTextBox source;
    inArial10(source);
    // "eins" is at 0 to 3, "zwei" at 6 to 9 and "mitte" at 12 to 16. Ten characters from 0 reach
    // the end of "zwei", and 17 cover the whole text.
    source.setText(QStringLiteral("eins\r\nzwei\r\nmitte"));
    source.setSelStart(0);
    source.setSelLength(10);
    source.setSelBullet(true);
    source.setSelHangingIndent(300);
    source.setSelStart(12);
    source.setSelAlignment(richtext::AlignCenter);
    source.setSelStart(0);
    source.setSelLength(17);

    box.setText(QStringLiteral("vorher\r\n"));
    // Six letters and the break make 8, the start of the empty second paragraph. The first
    // inserted paragraph must bring its bullet and indents into that paragraph, and "vorher" must
    // stay as it was.
    box.setSelStart(8);
    box.setSelRtf(source.selRtf());
    EXPECT_EQ(box.text(), "vorher\r\neins\r\nzwei\r\nmitte");
    EXPECT_EQ(richtext_test::describe(box.document()),
              "[]<Arial 10>vorher[li300 fi-300 bullet]<Arial 10>eins[li300 fi-300 bullet]<Arial 10>zwei"
              "[c]<Arial 10>mitte");
}

TEST_F(RichTextBoxTest, TextRtfRoundTripsAndTakesPlainText)
{
    box.setText(QStringLiteral("eins\r\nzwei"));
    select(0, 4);
    box.setSelItalic(true);
    const QString rtf = box.textRtf();
    RichTextBox other;
    inArial10(other);
    other.setTextRtf(rtf);
    EXPECT_EQ(other.text(), "eins\r\nzwei");
    // Writing what was read must give the same RTF again, character by character. This holds only
    // while both boxes share the default font.
    EXPECT_EQ(other.textRtf(), rtf);
    other.setTextRtf(QStringLiteral("kein RTF\r\n"));
    EXPECT_EQ(other.text(), "kein RTF\r\n");
    // Inside RTF the byte E4 is read in the document's code page, where \ansi makes it an ä.
    other.setTextRtfBytes(QByteArray("{\\rtf1\\ansi M\xe4rz}"));
    EXPECT_EQ(other.text(), QString::fromUtf8("März"));
    // Without an RTF header the bytes are plain text. E4 followed by r is not valid UTF-8 and
    // still has to give ä; the pair C3 A4 below is valid UTF-8 and gives the same letter.
    other.setTextRtfBytes(QByteArray("M\xe4rz"));
    EXPECT_EQ(other.text(), QString::fromUtf8("März"));
    other.setTextRtfBytes(QByteArray("M\xc3\xa4rz"));
    EXPECT_EQ(other.text(), QString::fromUtf8("März"));
}

namespace {

// One format as data: how to set it, how to read it, and the values expected where it was applied
// and where it was not. The name becomes part of the gtest name, so it must be unique within its
// suite and hold only letters and digits.
struct FormatCase {
    const char *name;
    std::function<void(RichTextBox &)> apply;
    std::function<Variant(const RichTextBox &)> read;
    Variant applied;
    Variant plain;
};

// Without this overload gtest would print the bytes of the struct for each parameter.
void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.name;
}

// Joins the fixture with the parameter interface, so a test has both the box and GetParam().
class SelectionFormat : public RichTextBoxTest, public ::testing::WithParamInterface<FormatCase> {
protected:
    enum Expect { Applied, Plain, Null };
    struct Probe {
        int start, length;
        Expect expect;
    };
    // Applies the format to a part of `text`, then reads it at each probe.
    void check(const QString &text, int start, int length, std::initializer_list<Probe> probes)
    {
        // The format is applied once and the loop then changes nothing but the selection, so each
        // probe sees the same document. The position goes into the message because all probes
        // share these assertions.
        const FormatCase &c = GetParam();
        box.setText(text);
        select(start, length);
        c.apply(box);
        for (const Probe &p : probes) {
            select(p.start, p.length);
            const Variant value = c.read(box);
            const std::string where = "at " + std::to_string(p.start) + "+" + std::to_string(p.length);
            if (p.expect == Null)
                EXPECT_TRUE(value.isNull()) << where;
            else
                EXPECT_EQ(value, p.expect == Applied ? c.applied : c.plain) << where;
        }
    }
};

// A suite of its own lets the paragraph cases run with their own text and probes; instantiated as
// SelectionFormat they would run the character test.
class ParagraphFormat : public SelectionFormat {};

}  // namespace

// Each selection format reads the value of a uniform selection, of the
// character in front of the caret, and Null for a mixed selection.
TEST_P(SelectionFormat, IsNullWhenMixed)
{
    // The format covers positions 4 to 6. The probe 2+3 takes in an a, the space and a b and is
    // therefore mixed. The caret at 6 has a formatted b in front of it, the caret at 2 a plain a.
    check(QStringLiteral("aaa bbb"), 4, 3,
          {{4, 3, Applied}, {0, 3, Plain}, {2, 3, Null}, {6, 0, Applied}, {2, 0, Plain}});
}

// The last value of each case is what unformatted text reads: Arial and 10.0 come from the
// fixture's font, and a colour that was not set reads 0. Font sizes are compared as doubles.
INSTANTIATE_TEST_SUITE_P(
    Characters, SelectionFormat,
    ::testing::Values(
        FormatCase{"Bold", [](RichTextBox &b) { b.setSelBold(true); }, [](const RichTextBox &b) { return b.selBold(); },
                   Variant(true), Variant(false)},
        FormatCase{"Italic", [](RichTextBox &b) { b.setSelItalic(true); },
                   [](const RichTextBox &b) { return b.selItalic(); }, Variant(true), Variant(false)},
        FormatCase{"Underline", [](RichTextBox &b) { b.setSelUnderline(true); },
                   [](const RichTextBox &b) { return b.selUnderline(); }, Variant(true), Variant(false)},
        FormatCase{"StrikeThru", [](RichTextBox &b) { b.setSelStrikeThru(true); },
                   [](const RichTextBox &b) { return b.selStrikeThru(); }, Variant(true), Variant(false)},
        FormatCase{"Color", [](RichTextBox &b) { b.setSelColor(0x00FF80); },
                   [](const RichTextBox &b) { return b.selColor(); }, Variant(0x00FF80), Variant(0)},
        FormatCase{"FontName", [](RichTextBox &b) { b.setSelFontName(QStringLiteral("Courier New")); },
                   [](const RichTextBox &b) { return b.selFontName(); }, Variant("Courier New"), Variant("Arial")},
        FormatCase{"FontSize", [](RichTextBox &b) { b.setSelFontSize(14); },
                   [](const RichTextBox &b) { return b.selFontSize(); }, Variant(14.0), Variant(10.0)},
        FormatCase{"CharOffset", [](RichTextBox &b) { b.setSelCharOffset(80); },
                   [](const RichTextBox &b) { return b.selCharOffset(); }, Variant(80), Variant(0)}),
    [](const ::testing::TestParamInfo<FormatCase> &info) { return std::string(info.param.name); });

// Paragraph formats of the paragraphs a selection touches; a selection that
// ends at the start of a paragraph leaves that one out.
TEST_P(ParagraphFormat, IsNullWhenMixed)
{
    // "eins" starts at 0, "zwei" at 6 and "drei" at 12. Selecting one letter at 7 formats all of
    // "zwei". The probe 2+5 ends at 7 and touches two paragraphs, so it is Null; 6+6 ends at 12,
    // right where "drei" starts, and still counts as "zwei" alone.
    check(QStringLiteral("eins\r\nzwei\r\ndrei"), 7, 1,
          {{7, 1, Applied}, {0, 2, Plain}, {2, 5, Null}, {12, 0, Plain}, {6, 6, Applied}});
}

// Alignments read as numbers: 0 for the default, 1 for right and 2 for centred. The hanging indent
// is positive here, although the document holds it as a negative first-line indent.
INSTANTIATE_TEST_SUITE_P(
    Paragraphs, ParagraphFormat,
    ::testing::Values(
        FormatCase{"Alignment", [](RichTextBox &b) { b.setSelAlignment(richtext::AlignCenter); },
                   [](const RichTextBox &b) { return b.selAlignment(); }, Variant(2), Variant(0)},
        FormatCase{"AlignRight", [](RichTextBox &b) { b.setSelAlignment(richtext::AlignRight); },
                   [](const RichTextBox &b) { return b.selAlignment(); }, Variant(1), Variant(0)},
        FormatCase{"Bullet", [](RichTextBox &b) { b.setSelBullet(true); },
                   [](const RichTextBox &b) { return b.selBullet(); }, Variant(true), Variant(false)},
        FormatCase{"Indent", [](RichTextBox &b) { b.setSelIndent(750); },
                   [](const RichTextBox &b) { return b.selIndent(); }, Variant(750), Variant(0)},
        FormatCase{"HangingIndent", [](RichTextBox &b) { b.setSelHangingIndent(300); },
                   [](const RichTextBox &b) { return b.selHangingIndent(); }, Variant(300), Variant(0)},
        FormatCase{"RightIndent", [](RichTextBox &b) { b.setSelRightIndent(500); },
                   [](const RichTextBox &b) { return b.selRightIndent(); }, Variant(500), Variant(0)}),
    [](const ::testing::TestParamInfo<FormatCase> &info) { return std::string(info.param.name); });

TEST_F(RichTextBoxTest, IndentAndHangingIndentAreIndependent)
{
    box.setText(QStringLiteral("x"));
    box.setSelIndent(750);
    box.setSelHangingIndent(300);
    EXPECT_EQ(box.selIndent(), Variant(750));
    EXPECT_EQ(box.selHangingIndent(), Variant(300));
    // \li is the edge of the lines after the first, so it holds the sum 750 + 300 = 1050, and
    // \fi-300 takes the first line back to 750.
    EXPECT_TRUE(box.textRtf().contains(QLatin1String("\\fi-300\\li1050")));
    // Changing the indent has to move both edges together, or the hanging indent would change with
    // it.
    box.setSelIndent(0);
    EXPECT_EQ(box.selHangingIndent(), Variant(300));
}

TEST_F(RichTextBoxTest, BulletsOnAndOff)
{
    box.setText(QStringLiteral("a\r\nb\r\nc"));
    select(0, 1);
    box.setSelBullet(true);
    select(3, 1);
    box.setSelBullet(true);
    // The second paragraph joins the list of the first.
    EXPECT_EQ(box.document()->findBlockByNumber(0).textList(), box.document()->findBlockByNumber(1).textList());
    // Four characters from 0 are a, the break and b, so both list items are selected and the
    // bullet reads as uniform.
    select(0, 4);
    EXPECT_EQ(box.selBullet(), Variant(true));
    box.setSelBullet(false);
    EXPECT_EQ(box.selBullet(), Variant(false));
    // A \pntext group would still give the paragraph a bullet when the RTF is read again.
    EXPECT_FALSE(box.textRtf().contains(QLatin1String("pntext")));
}

TEST_F(RichTextBoxTest, MaxLengthLimitsSettersTypingAndPasting)
{
    box.setMaxLength(10);
    box.setText(QStringLiteral("0123456789ABC"));
    EXPECT_EQ(box.text(), "0123456789");
    box.setSelStart(10);
    box.setSelText(QStringLiteral("xyz"));
    EXPECT_EQ(box.text(), "0123456789");
    type(u'x');
    EXPECT_EQ(box.text(), "0123456789");
    // A selection makes room for as many characters as it holds.
    select(0, 3);
    // Ten characters less the three selected leave room for three, so "abc" goes in and the rest
    // is dropped.
    box.setSelText(QStringLiteral("abcdef"));
    EXPECT_EQ(box.text(), "abc3456789");
    select(0, 1);
    type(u'Z');
    EXPECT_EQ(box.text(), "Zbc3456789");
    // The limit holds for the text of the RTF and not for its markup: the first ten of "eins zwei
    // drei" end with the second space.
    box.setTextRtf(QStringLiteral("{\\rtf1 eins zwei drei}"));
    EXPECT_EQ(box.text(), "eins zwei ");
    // Two selected characters leave room for two of the five on the clipboard.
    select(0, 2);
    QApplication::clipboard()->setText(QStringLiteral("12345"));
    box.paste();
    EXPECT_EQ(box.text(), "12ns zwei ");
    // 0 lifts the limit. The caret still stands behind the pasted "12", so "frei" goes in there in
    // full.
    box.setMaxLength(0);
    box.setSelText(QStringLiteral("frei"));
    EXPECT_EQ(box.text(), "12freins zwei ");
}

TEST_F(RichTextBoxTest, LockedTakesNoInputButChangesByProgram)
{
    box.setText(QStringLiteral("fest"));
    box.setLocked(true);
    EXPECT_TRUE(box.locked());
    // Locking stops keys but not the setters: the caret can still be moved, and setSelText() below
    // still changes the text.
    box.setSelStart(4);
    type(u'x');
    EXPECT_EQ(box.text(), "fest");
    box.setSelText(QStringLiteral("!"));
    EXPECT_EQ(box.text(), "fest!");
    select(0, 4);
    EXPECT_EQ(box.selText(), "fest");
    box.setLocked(false);
    box.setSelStart(5);
    type(u'x');
    EXPECT_EQ(box.text(), "fest!x");
}

TEST_F(RichTextBoxTest, ClipboardCarriesRtfAndPlainText)
{
    box.setText(QStringLiteral("Hallo Welt"));
    select(6, 4);
    box.setSelBold(true);
    box.copy();
    // The clipboard owns this object and replaces it with the next copy, so the pointer must not
    // be used after plain.copy() below.
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/rtf")));
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/richtext")));
    EXPECT_EQ(data->text(), "Welt");
    EXPECT_TRUE(RichTextBox::clipboardHasRtf());
    EXPECT_TRUE(RichTextBox::clipboardHasText());

    RichTextBox target;
    inArial10(target);
    target.setText(QStringLiteral("<>"));
    target.setSelStart(1);
    target.paste();
    // The outer "<" and ">" that look unpaired are the target's own text.
    EXPECT_EQ(richtext_test::describe(target.document()), "[]<Arial 10><<Arial 10 b>Welt<Arial 10>>");

    // Without RTF the box copies and pastes plain text only.
    RichTextBox plain;
    plain.setRtfClipboard(false);
    plain.setText(QStringLiteral("<>"));
    plain.setSelStart(1);
    // The clipboard still holds the bold "Welt" with its RTF. Only the text may arrive, which the
    // check of selBold() confirms.
    plain.paste();
    EXPECT_EQ(plain.text(), "<Welt>");
    plain.setSelStart(1);
    plain.setSelLength(4);
    EXPECT_EQ(plain.selBold(), Variant(false));
    plain.setSelStart(0);
    plain.setSelLength(6);
    // This copy replaces what the first box left on the clipboard, so RTF found afterwards could
    // only come from this box.
    plain.copy();
    EXPECT_FALSE(RichTextBox::clipboardHasRtf());
    EXPECT_EQ(QApplication::clipboard()->text(), "<Welt>");
}

TEST_F(RichTextBoxTest, FontIsTheDefaultOfPlainText)
{
    box.setText(QStringLiteral("alt"));
    // A new default font has to reach the text that is already there as well as text set later.
    // Twelve points appear as \fs24 in the RTF.
    box.setFontName(QStringLiteral("Courier New"));
    box.setFontSize(12);
    EXPECT_EQ(richtext_test::describe(box.document()), "[]<Courier New 12>alt");
    box.setText(QStringLiteral("neu"));
    const QString rtf = box.textRtf();
    EXPECT_TRUE(rtf.contains(QLatin1String("{\\fonttbl{\\f0\\fnil\\fcharset0 Courier New;}}")));
    EXPECT_TRUE(rtf.contains(QLatin1String("\\fs24 neu")));
}
