// The rich-text to HTML converter and the plain-text routines beside it.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "html/RTF2HTML.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/vb/Variant.h"
#include "util/VBToolsGlobals.h"

namespace {

// The table starts with an empty entry, so \cf0 means no colour and the first real colour is \cf1.
// Components are written as hex pairs: 0, 128, 5 becomes #008005.
const QString kColours = QStringLiteral("{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue5;}");

// The name also becomes the last part of the test's name, so it must be unique and use only
// letters, digits and underscores.
struct Case {
    const char *name;
    QString rtf;
    QString options;
    QString html;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class Conversion : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        // The converter's output depends on the product id: 20 puts a preformatted tag in front,
        // 30 does not. The id is global and another test changes it, so it is set again before
        // each case.
        VBTools::InitGlobalValues(400);
        VBTools::SetGlobalValue(VBTools::GVProduktID, vb::Variant(qint32(30)));
    }
};

TEST_P(Conversion, GivesTheExpectedFragment)
{
    // Font and colour tables outlive a conversion, so a case that expects a face or a colour has
    // to bring its own table. Otherwise its result would depend on which cases ran before it.
    const Case &c = GetParam();
    EXPECT_EQ(RTF2HTML::RTFToHTML(c.rtf, c.options), c.html);
}

const QString CRLF = QStringLiteral("\r\n");

INSTANTIATE_TEST_SUITE_P(
    Rtf, Conversion,
    ::testing::Values(
        Case{"FaceAndSizeWithoutTrailingBreak",
             QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\f0\\fs20 Hallo\\par}"), {},
             QStringLiteral("<font face=\"Arial\" size=2>Hallo</font>")},
        Case{"BoldInsideTheFont", QStringLiteral("\\pard\\fs20 a\\b b\\b0 c\\par"), {},
             QStringLiteral("<font size=2>a<b>b</b>c</font>")},
        Case{"CentredParagraphThenPlain", QStringLiteral("\\pard\\qc x\\par\\pard y\\par"), {},
             QStringLiteral("<table width=100%><tr><td align=\"center\">x</td></tr></table><br>y")},
        Case{"ColoursFromTheTable", kColours + QStringLiteral("\\pard\\cf1 rot\\cf0 schwarz\\cf2 gruen"), {},
             QStringLiteral("<font color=\"#FF0000\">rot</font>schwarz<font color=\"#008005\">gruen</font>")},
        Case{"EscapedUmlaut", QStringLiteral("M\\'e4rz"), {}, QStringLiteral("M&auml;rz")},
        Case{"UpperCaseHexIsDropped", QStringLiteral("\\'E4"), {}, QString()},
        Case{"RepeatedBytesAndNonDigits", QStringLiteral("\\'e4\\'E4\\'e4 \\'00\\'+0\\'00"), {},
             QStringLiteral("&auml;&auml; &nbsp;&nbsp;")},
        Case{"TradeMarkAsSuperscript", QStringLiteral("\\'99"), {}, QStringLiteral("<sup>TM</sup>")},
        Case{"Tab", QStringLiteral("a\\tab b"), {}, QStringLiteral("a\tb")},
        Case{"SmallestSize", QStringLiteral("\\fs6 x"), {}, QStringLiteral("<font size=1>x</font>")},
        Case{"LargestSizeIsEight", QStringLiteral("\\fs70 x"), {}, QStringLiteral("<font size=8>x</font>")},
        Case{"FixedSize", QStringLiteral("\\fs20 x"), QStringLiteral("+F=3"), QStringLiteral("<font size=3>x</font>")},
        Case{"LineBreaksWithCrLf", QStringLiteral("\\pard a\\par\\par b"), QStringLiteral("+CR"),
             QStringLiteral("a<br>") + CRLF + QStringLiteral("<br>") + CRLF + QStringLiteral("b")},
        Case{"NoFaces", QStringLiteral("{\\fonttbl{\\f0\\fnil Arial;}}\\f0\\fs20 x"), QStringLiteral("-FF"),
             QStringLiteral("<font size=2>x</font>")},
        Case{"BlanksAtLineStart", QStringLiteral("\\pard a\\par   \\b b\\par"), {},
             QStringLiteral("a&nbsp;&nbsp;<br><b>b</b>")},
        Case{"OuterCodesOpenFirstAtParagraphStart", QStringLiteral("\\pard\\b\\i x\\i0 y\\b0 z"), {},
             QStringLiteral("<b><i>x</i>y</b>z")},
        Case{"InnerCodesOpenFirstInsideParagraph", QStringLiteral("\\b\\i x\\i0 y\\b0 z"), {},
             QStringLiteral("<i><b>x</i>y</b>z")},
        Case{"BulletList",
             QStringLiteral("{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}\\fi-720\\li720 "
                            "item1\\par {\\pntext\\f1\\'b7\\tab}item2\\par \\pard after\\par"),
             QStringLiteral("+CR"),
             QStringLiteral("<li>item1</li>") + CRLF + QStringLiteral("<li>item2</li>") + CRLF + QStringLiteral("after")},
        Case{"GroupEndClosesCodes", QStringLiteral("\\pard\\b x}y"), {}, QStringLiteral("<b>x</b>y")},
        Case{"BoldTwiceBeforeText", QStringLiteral("\\b\\b x"), {}, QStringLiteral("<b><b>x</b></b>")},
        Case{"BoldWhileBoldIsOpen", QStringLiteral("\\b x\\b y"), {}, QStringLiteral("<b>xy</b>")},
        // Text read from the rich text is escaped; entities the converter
        // writes itself are not.
        Case{"MarkupInTheTextIsEscaped", QStringLiteral("a <b> & \"c\" \\'e4"), {},
             QStringLiteral("a &lt;b&gt; &amp; &quot;c&quot; &auml;")},
        Case{"EscapedBracesAndBackslash", QStringLiteral("a\\{b\\}c\\\\d"), {}, QStringLiteral("a&#123;b&#125;c&#92;d")},
        Case{"Windows1252Bytes", QStringLiteral("\\'80 \\'84x\\'93y\\'94 \\'96 \\'9a\\'9e \\'85"), {},
             QStringLiteral("€ „x“y” – šž ...")},
        Case{"UnicodeSkipsItsFallback", QStringLiteral("\\uc1\\u937 ?x\\u-3913 ?"), {},
             QStringLiteral("Ωx") + QChar(char16_t(61623))},
        // Escaped noncharacters stay text, however the escape is written.
        Case{"EscapedMarkersAroundMarkup",
             QStringLiteral("a\\u64976?<script>x</script><img src=x onerror=y>\\u64977?b"), {},
             QStringLiteral("a&#64976;&lt;script&gt;x&lt;/script&gt;&lt;img src=x onerror=y&gt;&#64977;b")},
        Case{"NegativeEscapedMarkersAroundMarkup", QStringLiteral("\\u-560?<script>x</script>\\u-559?"), {},
             QStringLiteral("&#64976;&lt;script&gt;x&lt;/script&gt;&#64977;")},
        Case{"WrappedEscapedMarker", QStringLiteral("\\u130512?<b>\\u130513?"), {},
             QStringLiteral("&#64976;&lt;b&gt;&#64977;")},
        Case{"EscapedPlanTextMarkers", QStringLiteral("\\u57345?x\\u57346?y\\u57347?"), {},
             QStringLiteral("&#57345;x&#57346;y&#57347;")},
        Case{"UnicodeFallbackAsEscapedByte", QStringLiteral("\\u8364\\'80!"), {}, QStringLiteral("€!")},
        Case{"LineControlWordBreaks", QStringLiteral("a\\line b"), {}, QStringLiteral("a<br>b")},
        Case{"SourceLineEndsAreNoBreaks", QStringLiteral("\\pard a\\par\nb\r\n\\par\rc"), {},
             QStringLiteral("a<br>b<br>c")},
        Case{"ControlWordRunsIntoText", QStringLiteral("\\b0x"), {}, QStringLiteral("x")},
        Case{"ColourOutsideTheTableAddsNoEmptyFont", QStringLiteral("\\cf9 x"), {}, QStringLiteral("x")},
        Case{"PictureIsSkipped", QStringLiteral("a{\\pict\\wmetafile8 0102ff}b"), {}, QStringLiteral("ab")}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(RtfConverter, TablesStayForTheNextTextWithoutThem)
{
    VBTools::InitGlobalValues(400);
    VBTools::SetGlobalValue(VBTools::GVProduktID, vb::Variant(qint32(30)));
    // This call is made only to fill the tables; its result isn't needed. The next one has no
    // tables of its own and must still find colour 2 and face 1.
    RTF2HTML::RTFToHTML(kColours + QStringLiteral("{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Courier New;}}x"), {});
    EXPECT_EQ(RTF2HTML::RTFToHTML(QStringLiteral("\\cf2\\f1 y"), {}),
              QStringLiteral("<font face=\"Courier New\" color=\"#008005\">y</font>"));
    // A font number without a face gives no face.
    EXPECT_EQ(RTF2HTML::RTFToHTML(QStringLiteral("\\f7\\fs14 z"), {}), QStringLiteral("<font size=2>z</font>"));
    // A text's own face table counts, also when the one before it had another.
    const struct {
        // The faces alternate under the same number \f0, and the third row returns to the first
        // face. A table that kept its old entry, or matched faces by an earlier text, would fail
        // in one of the rows.
        const char *face;
        const char *other;
    } tables[] = {{"Arial", "Times"}, {"Times", "Arial"}, {"Arial", "Times"}};
    for (const auto &t : tables) {
        const QString html = RTF2HTML::RTFToHTML(
            QStringLiteral("{\\fonttbl{\\f0\\fnil %1;}}\\f0 w").arg(QLatin1String(t.face)), {});
        EXPECT_TRUE(html.contains(QStringLiteral("face=\"%1\"").arg(QLatin1String(t.face)))) << html.toStdString();
        EXPECT_FALSE(html.contains(QLatin1String(t.other))) << html.toStdString();
    }
}

TEST(RtfConverter, OtherProductsGetThePreformattedPrefix)
{
    VBTools::InitGlobalValues(400);
    VBTools::SetGlobalValue(VBTools::GVProduktID, vb::Variant(qint32(20)));
    EXPECT_EQ(RTF2HTML::RTFToHTML(QStringLiteral("x"), {}), QStringLiteral("<pre class=\"pre\">x"));
    // The id outlives this test, so it goes back to 30. EXPECT_EQ does not leave the function on
    // failure, so this line is reached even then.
    VBTools::SetGlobalValue(VBTools::GVProduktID, vb::Variant(qint32(30)));
}

// What the program's own rich-text box writes converts to the text it shows.
TEST(RtfConverter, ReadsTheRichTextBoxOutput)
{
    VBTools::InitGlobalValues(400);
    VBTools::SetGlobalValue(VBTools::GVProduktID, vb::Variant(qint32(30)));
    richtext::RichTextBox box;
    box.setText(QStringLiteral("Händedesinfektion <30 s> & Ω €"));
    box.setSelStart(0);
    // Four characters cover "Händ", so the bold run ends inside the word and the rest,
    // "edesinfektion", has to follow as plain text.
    box.setSelLength(4);
    box.setSelBold(true);
    const QString html = RTF2HTML::RTFToHTML(box.textRtf(), {});
    // The font tag is optional in the pattern because the test is about the bold range, not about
    // which face or size the box writes.
    const QRegularExpression bold(QStringLiteral("<b>(<font[^>]*>)?H&auml;nd(</font>)?</b>"));
    EXPECT_TRUE(html.contains(bold)) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("edesinfektion &lt;30 s&gt; &amp; Ω €"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QLatin1String("<br>"))) << html.toStdString();
    // The text has no question mark or backslash of its own. A question mark here would be a
    // fallback character that wasn't skipped, a backslash a control word that wasn't converted.
    EXPECT_FALSE(html.contains(QLatin1Char('?'))) << html.toStdString();
    EXPECT_FALSE(html.contains(QLatin1Char('\\'))) << html.toStdString();

    box.setText(QStringLiteral("eins\nzwei"));
    box.setSelStart(0);
    // Nine characters are both lines with the line end between them, 4 + 1 + 4, so both paragraphs
    // get a bullet. The pattern below has no place for a bold tag, so the bold of the first text
    // must not carry over.
    box.setSelLength(9);
    box.setSelBullet(true);
    const QString list = RTF2HTML::RTFToHTML(box.textRtf(), QStringLiteral("+CR"));
    for (const char *item : {"eins", "zwei"})
        EXPECT_TRUE(list.contains(QRegularExpression(QStringLiteral("<li>(<font[^>]*>)?%1(</font>)?</li>").arg(QLatin1String(item)))))
            << list.toStdString();
}

TEST(RtfConverter, StoredApostrophesComeBackBeforeTheConversion)
{
    VBTools::InitGlobalValues(400);
    VBTools::SetGlobalValue(VBTools::GVProduktID, vb::Variant(qint32(30)));
    QString stored = QStringLiteral("Patient~~~s Bett");
    EXPECT_EQ(MeravoBAS::RTFToHTMLText(stored, false, {}), QStringLiteral("Patient's Bett"));
    // The string passed in is itself changed: the three tildes are an apostrophe in the caller's
    // copy too, not only in the result.
    EXPECT_EQ(stored, QStringLiteral("Patient's Bett"));
}

TEST(RtfConverterParts, GroupsAndLines)
{
    QString text = QStringLiteral("a{\\colortbl ;\\red1\\green2\\blue3;}b");
    // The position is that of the control word, one after the opening brace. The group is returned
    // with both braces and is cut out of the text at the same time, so positions found earlier no
    // longer fit.
    EXPECT_EQ(RTF2HTML::ExtractGroup(text, text.indexOf(QLatin1String("\\colortbl"))),
              QStringLiteral("{\\colortbl ;\\red1\\green2\\blue3;}"));
    EXPECT_EQ(text, QStringLiteral("ab"));
    // The first character of the text is never cut.
    QString first = QStringLiteral("{\\info x}rest");
    // Position 1 is the backslash here and the brace stands at 0. The cut therefore starts after
    // the brace, which stays in the text.
    RTF2HTML::ExtractGroup(first, 1);
    EXPECT_EQ(first, QStringLiteral("{rest"));
    EXPECT_EQ(RTF2HTML::TrimCrLf(QStringLiteral(" \r\n a b \r\n ")), QStringLiteral("a b"));
    EXPECT_EQ(RTF2HTML::HexCharToHtml(QStringLiteral("df")), QStringLiteral("&szlig;"));
    EXPECT_EQ(RTF2HTML::HexCharToHtml(QStringLiteral("00")), QStringLiteral("&nbsp;"));
    // Only bytes with an entry of their own give a result. An ordinary letter, 41 being "A", gives
    // an empty string.
    EXPECT_EQ(RTF2HTML::HexCharToHtml(QStringLiteral("41")), QString());
    // A control word loses the blanks on both sides. Text loses its trailing blanks but only one
    // leading blank, so "  x" keeps one: further blanks belong to the text.
    EXPECT_EQ(RTF2HTML::TrimWord(QStringLiteral("  \\b  ")), QStringLiteral("\\b"));
    EXPECT_EQ(RTF2HTML::TrimWord(QStringLiteral(" x  ")), QStringLiteral("x"));
    EXPECT_EQ(RTF2HTML::TrimWord(QStringLiteral("  x")), QStringLiteral(" x"));
}

TEST(RtfConverterParts, DumpShowsTheCutWord)
{
    const QString dump = RTF2HTML::DumpStacks(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    // The word is cut after 20 characters, at "t", and the dots mark the cut.
    EXPECT_TRUE(dump.startsWith(QStringLiteral("CurWord: abcdefghijklmnopqrst...\r\n\r\nBegCodes: ")));
    EXPECT_TRUE(dump.contains(QStringLiteral("Font String: ")));
}

struct PlainCase {
    const char *name;
    QString html;
    QString imageTemplate;
    QString plain;
};

void PrintTo(const PlainCase &c, std::ostream *os)
{
    *os << c.name;
}

// This needs a fixture of its own because the parameter type differs. It sets no globals, as the
// expected plain text doesn't depend on a product id.
class HtmlToPlainCase : public ::testing::TestWithParam<PlainCase> {};

TEST_P(HtmlToPlainCase, GivesThePlainText)
{
    EXPECT_EQ(RTF2HTML::HtmlToPlain(GetParam().html, GetParam().imageTemplate), GetParam().plain);
}

// A link's address is added in brackets only if it differs from the link's text, and "mailto:"
// doesn't count as a difference. With an empty image template images vanish; with one, an empty
// alt text is replaced by "Image" and the file name. Entities that aren't known, such as the euro
// here, stay as written. A quote mark goes only before lines that begin inside the quotation, so
// "b" has none and "c" has one.
INSTANTIATE_TEST_SUITE_P(
    Html, HtmlToPlainCase,
    ::testing::Values(
        PlainCase{"Paragraphs", QStringLiteral("<html><BODY bgcolor=x><p>Hallo<br>Welt</p></body>rest"), {},
                  QStringLiteral("Hallo\r\nWelt")},
        PlainCase{"ListItems", QStringLiteral("<li>eins<li>zwei"), {}, QStringLiteral("- eins\r\n   - zwei")},
        PlainCase{"LinkShownAsItsText", QStringLiteral("see <a href=\"http://x.de\">http://x.de</a>"), {},
                  QStringLiteral("see http://x.de")},
        PlainCase{"LinkWithOtherText", QStringLiteral("see <a href=\"http://x.de\">here</a>"), {},
                  QStringLiteral("see here [http://x.de]")},
        PlainCase{"MailLink", QStringLiteral("<a href=mailto:a@b.de>a@b.de</a>"), {}, QStringLiteral("a@b.de")},
        PlainCase{"Entities", QStringLiteral("&plusmn;&brvbar;&euro;&amp;&lt;x &y"), {},
                  QStringLiteral("±|&euro;&<x &y")},
        PlainCase{"Quoting", QStringLiteral("a<blockquote>b<br>c</blockquote>"), {}, QStringLiteral("ab\r\n> c")},
        PlainCase{"Image", QStringLiteral("x<img src=\"a b.png\" alt=\"\">y"), QStringLiteral("[%IMGALT]"),
                  QStringLiteral("x [Image a b.png] y")},
        PlainCase{"ImageDropped", QStringLiteral("x<img src=a.png>y"), {}, QStringLiteral("xy")},
        PlainCase{"ScriptSkipped", QStringLiteral("a<script>var x=1<2;</script>b"), {}, QStringLiteral("ab")},
        PlainCase{"Rule", QStringLiteral("a<hr>b"), {}, QStringLiteral("a\r\n") + QString(70, QLatin1Char('-')) +
                                                           QStringLiteral("\r\nb")}),
    [](const ::testing::TestParamInfo<PlainCase> &info) { return std::string(info.param.name); });

TEST(PlainTextRoutines, EscapeSplitUnquoteReplace)
{
    EXPECT_EQ(RTF2HTML::PlainToHtml(QStringLiteral("Größe <1>\r\nÄÖÜ")),
              QStringLiteral("Gr&ouml;&szlig;e &lt;1&gt;<BR>&Auml;&Ouml;&Uuml;"));
    EXPECT_EQ(RTF2HTML::PlainToHtml(QString()), QStringLiteral("&nbsp;"));
    // Blanks inside quotes don't split. Two blanks in a row give an empty entry, which callers
    // have to expect.
    EXPECT_EQ(RTF2HTML::SplitTagAttributes(QStringLiteral("a=\"x y\"  b=2"), QLatin1Char(' ')),
              (QStringList{QStringLiteral("a=\"x y\""), QString(), QStringLiteral("b=2")}));
    EXPECT_EQ(RTF2HTML::Unquote(QStringLiteral("\"abc\"")), QStringLiteral("abc"));
    // The closing quote goes even when there is no opening one.
    EXPECT_EQ(RTF2HTML::Unquote(QStringLiteral("abc\"")), QStringLiteral("abc"));
    // The replacement contains the search text. Each match is replaced once and what was inserted
    // isn't searched again, or this would not end.
    EXPECT_EQ(RTF2HTML::ReplaceEveryNoCase(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("xx")),
              QStringLiteral("axxbxxc"));
}

}  // namespace
