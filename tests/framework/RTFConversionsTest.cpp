/*
 * Checks the conversions between plain text and RTF, which work through one shared rich text box.
 * The fixture sets the editor font before each test, because the expected RTF spells out font and
 * size, and afterwards goes back to the default box. Several tests look at the box after the call
 * as well as at the result, since some conversions empty it and others leave their text there.
 * Texts passed as variables may be changed in place, which is checked separately from the returned
 * value.
 */
#include <gtest/gtest.h>

#include "framework/ConverterBox.h"
#include "framework/Edit.h"
#include "platform/richtext/RichTextBox.h"
#include "tests/framework/FrameworkFixture.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"

namespace {

// What the box writes ahead of the body for text in Arial alone. Tests that compare whole RTF
// texts append the body to it, so a change in the box's font table or line breaks shows up in all
// of them.
const QString Header = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n\\viewkind4\\uc1");

// The editor font is Arial, 10 points.
class RTFConversions : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        // One test switches to another font, so this has to be set anew for each test.
        GLOBAL::ProjektDefaults().SetEditorDefaultFont(QStringLiteral("Arial"), 10);
    }
    void TearDown() override
    {
        // A test may install a box that lives on its own stack; a null pointer brings the default
        // box back, so that no later test reaches a destroyed one.
        framework::InstallConverterBox(nullptr);
        FrameworkFixture::TearDown();
    }
    static richtext::RichTextBox &box() { return framework::ConverterBox(); }
};

// Input and expected output for the parameterized suites. The name becomes part of the test name,
// so GoogleTest accepts only letters, digits and underscores in it, and it must be unique within
// its suite.
struct Case {
    const char *name;
    QString in;
    QString out;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

}  // namespace

TEST_F(RTFConversions, ConverterBoxIsOneHiddenBox)
{
    richtext::RichTextBox &first = box();
    EXPECT_EQ(&first, &box());
    EXPECT_EQ(first.objectName(), "RTFKonverter");
    EXPECT_FALSE(first.isVisible());
    // The main window may hand over its own box.
    richtext::RichTextBox mine;
    framework::InstallConverterBox(&mine);
    EXPECT_EQ(&box(), &mine);
    framework::InstallConverterBox(nullptr);
    EXPECT_EQ(&box(), &first);
}

class RTFToText : public RTFConversions, public ::testing::WithParamInterface<Case> {};

TEST_P(RTFToText, GivesThePlainText)
{
    QString text = GetParam().in;
    EXPECT_EQ(Edit::RTFToText(text), GetParam().out);
    EXPECT_EQ(box().text(), "");  // emptied after use
}

// RTF is recognised in either case but only at the very start: one blank before the brace and the
// text comes back unchanged. Blanks alone give an empty text, and the \par that ends the last
// paragraph adds no line break.
INSTANTIATE_TEST_SUITE_P(
    Texts, RTFToText,
    ::testing::Values(Case{"Empty", "", ""}, Case{"Blank", "   ", ""},
                      Case{"Plain", "Hallo\r\nWelt", "Hallo\r\nWelt"},
                      Case{"Rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 \\b Hallo\\b0\\par Welt\\par }",
                           "Hallo\r\nWelt"},
                      Case{"UpperCaseRtf", "{\\RTF1 x\\par y}", "x\r\ny"},
                      Case{"BlankBeforeRtfIsNoRtf", " {\\rtf1 x}", " {\\rtf1 x}"},
                      Case{"Apostrophe", "{\\rtf1 It~~~s}", "It's"}),
    caseName);

TEST_F(RTFConversions, RTFToTextRestoresTheCallersApostrophes)
{
    QString text = QStringLiteral("Don~~~t");
    EXPECT_EQ(Edit::RTFToText(text), "Don't");
    EXPECT_EQ(text, "Don't");
    // A constant text is read as it is.
    EXPECT_EQ(Edit::RTFToText(QStringLiteral("~~~")), "'");
}

TEST_F(RTFConversions, TextToRTFGivesTheEditorFont)
{
    QString blank = QStringLiteral("  ~~~ ");
    EXPECT_EQ(Edit::TextToRTF(QString()), "");
    // "~~~" counts as text: only blanks make a text blank.
    EXPECT_NE(Edit::TextToRTF(blank), "");

    QString text = QStringLiteral("Hallo~~~s");
    // \fs counts half points, so the 10 point editor font appears as \fs20, and 12 points below as
    // \fs24.
    EXPECT_EQ(Edit::TextToRTF(text), Header + "\\pard\\f0\\fs20 Hallo's\r\n\\par }");
    EXPECT_EQ(text, "Hallo's");
    EXPECT_EQ(box().text(), "Hallo's");  // the box keeps the text

    // The default font is read at each conversion, so a change takes effect without a new box.
    GLOBAL::ProjektDefaults().SetEditorDefaultFont(QStringLiteral("Times New Roman"), 12);
    const QString rtf = Edit::TextToRTF(QStringLiteral("x"));
    EXPECT_TRUE(rtf.contains(QLatin1String("{\\f0\\fnil\\fcharset0 Times New Roman;}")));
    EXPECT_TRUE(rtf.contains(QLatin1String("\\fs24 x")));
}

TEST_F(RTFConversions, TextToRTFRewritesRtfWithoutBulletCharacters)
{
    // The bullet stands in two places: in \pntext as the visible character of each paragraph, and
    // in \pntxtb as the definition of the list. Only the \pntext groups lose theirs, together with
    // the \tab; the definition must survive, or the text would no longer read back as a bullet
    // list.
    const QString rtf = Edit::TextToRTF(QStringLiteral(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}\\f0\\fs20 "
        "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}\\fi-300\\li300 eins\\par "
        "{\\pntext\\f1\\'b7\\tab}zwei\\par\\pard drei\\par }"));
    EXPECT_EQ(rtf, "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
                   "{\\f1\\fnil\\fcharset2 Symbol;}}\r\n\\viewkind4\\uc1"
                   "\\pard{\\pntext\\f1}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}"
                   "\\fi-300\\li300\\f0\\fs20 eins\r\n"
                   "\\par {\\pntext\\f1}zwei\r\n\\par \\pard drei\r\n\\par }");
    // The cleaned text reads back with its bullets.
    box().setTextRtf(rtf);
    box().setSelStart(0);
    EXPECT_EQ(box().selBullet(), vb::Variant(true));
    EXPECT_EQ(box().text(), "eins\r\nzwei\r\ndrei");
}

class CleanRTFBullets : public RTFConversions, public ::testing::WithParamInterface<Case> {};

TEST_P(CleanRTFBullets, RemovesBulletCharacters)
{
    QString rtf = GetParam().in;
    EXPECT_EQ(Edit::CleanRTFBullets(rtf), GetParam().out);
    EXPECT_EQ(rtf, GetParam().out);  // changed in place
}

// A lower-case \'b7 loses only the character and its tab, and the group stays. With an upper-case
// \'B7 the whole group goes: before a \pard nothing replaces it, and before a closing brace a
// \pard takes its place. Numbered groups such as "1." are left alone.
INSTANTIATE_TEST_SUITE_P(
    Groups, CleanRTFBullets,
    ::testing::Values(Case{"ControlsGroup", "a{\\pntext\\f1\\'b7\\tab}b", "a{\\pntext\\f1}b"},
                      Case{"UpperBulletBeforePard", "{\\pntext\\f1\\'B7\\tab}\\pard x", "\\pard x"},
                      Case{"AllUpperTwoDigits", "{\\PNTEXT\\F12\\'B7\\TAB}\\PARD x", "\\pard x"},
                      Case{"UpperBulletAtGroupEnd", "{\\pntext\\f1\\'B7\\TAB}}", "\\pard}"},
                      Case{"TwoDigitsAtGroupEnd", "{\\pntext\\f12\\'B7\\tab}}y", "\\pard}y"},
                      Case{"Several", "{\\pntext\\f1\\'B7\\tab}\\pard a{\\pntext\\f1\\'B7\\tab}\\pard b",
                           "\\pard a\\pard b"},
                      Case{"OtherGroup", "{\\pntext\\f1 1.\\tab}x", "{\\pntext\\f1 1.\\tab}x"}),
    caseName);

TEST_F(RTFConversions, NormalizeFs23)
{
    // \fs23 is 11.5 points; each occurrence is rounded down to 11 points, and \fs24 stays.
    EXPECT_EQ(Edit::NormalizeFs23(QStringLiteral("\\fs23 a\\fs23 b\\fs24")), "\\fs22 a\\fs22 b\\fs24");
}

TEST_F(RTFConversions, ReplaceInConverter)
{
    // ReplaceInConverter works on whatever the box holds, so each step below starts from the text
    // the step before it left.
    box().setText(QStringLiteral("Hallo Welt,\r\nWelt"));
    Edit::ReplaceInConverter(QStringLiteral("Welt"), QStringLiteral("Erde"));
    EXPECT_EQ(box().text(), "Hallo Erde,\r\nErde");

    // A replacement that holds the searched text ends.
    Edit::ReplaceInConverter(QStringLiteral("Erde"), QStringLiteral("Erde und Erde"));
    EXPECT_EQ(box().text(), "Hallo Erde und Erde,\r\nErde und Erde");

    // An RTF replacement goes in with its format.
    Edit::ReplaceInConverter(QStringLiteral("und"),
                             QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\\b oder\\b0\\par }"));
    EXPECT_EQ(box().text(), "Hallo Erde oder Erde,\r\nErde oder Erde");
    // "Hallo " and "Erde " take 6 and 5 characters, so "oder" starts at 11, counted from 0, and is
    // 4 long.
    box().setSelStart(11);
    box().setSelLength(4);
    EXPECT_EQ(box().selBold(), vb::Variant(true));

    // Neither an equal replacement nor an empty search changes anything.
    Edit::ReplaceInConverter(QStringLiteral("Erde"), QStringLiteral("Erde"));
    Edit::ReplaceInConverter(QString(), QStringLiteral("x"));
    EXPECT_EQ(box().text(), "Hallo Erde oder Erde,\r\nErde oder Erde");

    // Line breaks can be searched and replaced.
    Edit::ReplaceInConverter(QStringLiteral(",\r\n"), QStringLiteral("; "));
    EXPECT_EQ(box().text(), "Hallo Erde oder Erde; Erde oder Erde");
    Edit::ReplaceInConverter(QStringLiteral("Erde"), QString());
    EXPECT_EQ(box().text(), "Hallo  oder ;  oder ");
}

TEST_F(RTFConversions, ReplaceInRTF)
{
    // A plain replacement takes over the format of the text it replaces: YY stands between \b and
    // \b0 just as X did.
    const QString rtf = Edit::ReplaceInRTF(Header + "\\pard\\f0\\fs20 a \\b X\\b0  b\r\n\\par }", QStringLiteral("X"),
                                           QStringLiteral("YY"));
    EXPECT_EQ(rtf, Header + "\\pard\\f0\\fs20 a \\b YY\\b0  b\r\n\\par }");
    EXPECT_EQ(box().textRtf(), rtf);
}

TEST_F(RTFConversions, AppendRTFJoinsTheSecondToTheLastParagraph)
{
    // The second text continues the last paragraph of the first, so "zwei" and "drei's" meet
    // without a line break between them.
    const QString first = Edit::TextToRTF(QStringLiteral("eins\r\nzwei"));
    QString second = Edit::TextToRTF(QStringLiteral("drei~~~s"));
    const QString joined = Edit::AppendRTF(first, second);
    box().setTextRtf(joined);
    EXPECT_EQ(box().text(), "eins\r\nzweidrei's");
    EXPECT_EQ(Edit::AppendRTF(first, QStringLiteral("{\\rtf1 x~~~}")).count(QLatin1String("x'")), 1);
    EXPECT_EQ(box().text(), "");  // emptied afterwards
}

TEST_F(RTFConversions, ToggleLineBreakMarkers)
{
    // The direction follows from the text: with markers present they are turned back, otherwise
    // breaks and tabs become markers. CR LF has to be matched as a pair before single characters,
    // or it would come out as two markers.
    QString text = QStringLiteral("a\r\nb\rc\nd\te");
    EXPECT_EQ(Edit::ToggleLineBreakMarkers(text), "a<#CRLF#>b<#CR#>c<#LF#>d<#TAB#>e");
    EXPECT_EQ(text, "a<#CRLF#>b<#CR#>c<#LF#>d<#TAB#>e");
    EXPECT_EQ(Edit::ToggleLineBreakMarkers(text), "a\r\nb\rc\nd\te");
    // LF CR is no CR LF.
    text = QStringLiteral("\n\r");
    Edit::ToggleLineBreakMarkers(text);
    EXPECT_EQ(text, "<#LF#><#CR#>");
}

class TrimTrailingParagraphs : public RTFConversions, public ::testing::WithParamInterface<Case> {};

TEST_P(TrimTrailingParagraphs, ClosesTheText)
{
    EXPECT_EQ(Edit::TrimTrailingParagraphs(GetParam().in), GetParam().out);
}

// Only paragraph marks at the very end go; the one before "b" stays because text follows it.
// Blanks around the text are dropped, and the result ends with a closing brace even where the
// input had none.
INSTANTIATE_TEST_SUITE_P(
    Texts, TrimTrailingParagraphs,
    ::testing::Values(Case{"LastMark", "{\\rtf1 x\r\n\\par }", "{\\rtf1 x}"},
                      Case{"EmptyParagraphs", "  {\\rtf1 x\r\n\\par \r\n\\par }  ", "{\\rtf1 x}"},
                      Case{"TextAfterMark", "{\\rtf1 a\r\n\\par b\r\n\\par }", "{\\rtf1 a\r\n\\par b}"},
                      Case{"Unclosed", "abc", "abc}"}),
    caseName);

TEST_F(RTFConversions, IsEmptyEditorRTF)
{
    const QString empty = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
        "\\viewkind4\\uc1\\pard\\fs20 \\par }");
    EXPECT_TRUE(Edit::IsEmptyEditorRTF(empty));
    QString split = empty;
    split.replace(QLatin1String("\\viewkind4"), QLatin1String("\r\n\\viewkind4"));
    // This also matches the beginning of \pard, so a break goes in before both. Line breaks in RTF
    // source carry no text, and the check has to see past them.
    split.replace(QLatin1String("\\par"), QLatin1String("\r\n\\par"));
    EXPECT_TRUE(Edit::IsEmptyEditorRTF(split));
    // This has no text either, but it is not the form the editor writes, so it does not count as
    // empty.
    EXPECT_FALSE(Edit::IsEmptyEditorRTF(QStringLiteral("{\\rtf1 }")));
    // The converter box writes exactly that for an empty text in the editor font.
    box().setFontName(QStringLiteral("Arial"));
    box().setFontSize(10);
    box().setText(QString());
    EXPECT_TRUE(Edit::IsEmptyEditorRTF(box().textRtf()));
    EXPECT_FALSE(Edit::IsEmptyEditorRTF(Edit::TextToRTF(QStringLiteral("x"))));
}
