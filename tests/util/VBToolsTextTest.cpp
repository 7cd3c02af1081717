/*
 * Pins the text, list, number and control helpers of VBTools, including how they treat null, empty
 * and blank values. Most tests walk a table of cases and name the failing row, and Variant results
 * go through expectSame, which prints type and text on failure. SplitToTokens and the text buffer
 * keep their result in state shared by the program, so those tests fill it themselves before they
 * read it. SafeInStr reports failures as message boxes, and its fixture therefore sets up an
 * environment and the language database, then looks at the recorded messages. Tests that depend on
 * the decimal separator set a locale for their own scope.
 */
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/vb/Locale.h"
#include "platform/win/Environment.h"
#include "tests/support/TestSupport.h"
#include "util/LanguageBas.h"
#include "util/VBTools.h"

using vb::Variant;

namespace {

// The type number in front keeps values apart that print alike, such as the number 5 and the text
// "5".
std::string show(const Variant &v)
{
    return std::to_string(int(v.type())) + ":" + v.toString().toStdString();
}

// Same type and value, with a readable failure.
void expectSame(const Variant &expected, const Variant &actual, const char *what)
{
    EXPECT_TRUE(expected == actual) << what << ": expected " << show(expected) << ", got " << show(actual);
}

}  // namespace

// ---- Empty tests and null-safe conversions ----

TEST(VBToolsEmptyTests, IsEmptyText)
{
    EXPECT_TRUE(VBTools::IsEmptyText("  "));
    EXPECT_TRUE(VBTools::IsEmptyText(""));
    EXPECT_FALSE(VBTools::IsEmptyText(" a "));
    EXPECT_FALSE(VBTools::IsEmptyText("\t"));  // only blanks count as blank
}

// The two functions differ only when nothing is left after trimming: TrimOrNull gives null and
// TrimOrEmpty gives "". Numbers come back as text, and a tab is not trimmed.
TEST(VBToolsEmptyTests, TrimmedConversions)
{
    struct Case {
        const char *name;
        Variant value;
        Variant orNull;
        Variant orEmpty;
    };
    const Case cases[] = {
        {"blank text", Variant("  "), Variant::null(), Variant("")},
        {"padded text", Variant(" a "), Variant("a"), Variant("a")},
        {"null", Variant::null(), Variant::null(), Variant("")},
        {"empty value", Variant(), Variant::null(), Variant("")},
        {"number", Variant(5), Variant("5"), Variant("5")},
        {"tab stays", Variant("\tx "), Variant("\tx"), Variant("\tx")},
    };
    for (const Case &c : cases) {
        expectSame(c.orNull, VBTools::TrimOrNull(c.value), c.name);
        expectSame(c.orEmpty, VBTools::TrimOrEmpty(c.value), c.name);
    }
}

TEST(VBToolsEmptyTests, NumberConversions)
{
    EXPECT_EQ(VBTools::NumberOrZero(Variant(2.5)), 2.5);
    EXPECT_EQ(VBTools::NumberOrZero(Variant("12")), 12);
    EXPECT_EQ(VBTools::NumberOrZero(Variant("x")), 0);
    EXPECT_EQ(VBTools::NumberOrZero(Variant::null()), 0);

    // What cannot be read as a number becomes a 16-bit zero. Numeric input is handed back
    // unchanged, so a caller may still receive the text "7".
    expectSame(Variant(qint16(0)), VBTools::NumericOrZero(Variant::null()), "null");
    expectSame(Variant(qint16(0)), VBTools::NumericOrZero(Variant()), "empty");
    expectSame(Variant(qint16(0)), VBTools::NumericOrZero(Variant("abc")), "text");
    expectSame(Variant("7"), VBTools::NumericOrZero(Variant("7")), "numeric text stays as it is");
    expectSame(Variant(3.5), VBTools::NumericOrZero(Variant(3.5)), "number");
}

// The argument is also an output: the words "true" and "Wahr" are replaced by a real boolean in
// the caller's variable. Other values stay as they were, even "2", which counts as true.
TEST(VBToolsEmptyTests, BoolOrFalse)
{
    struct Case {
        const char *name;
        Variant value;
        bool result;
        Variant after;  // the caller's variable afterwards
    };
    const Case cases[] = {
        {"empty", Variant(), false, Variant()},
        {"null", Variant::null(), false, Variant::null()},
        {"blank", Variant("   "), false, Variant("   ")},
        {"true text", Variant("true"), true, Variant(true)},
        {"wahr text", Variant("Wahr"), true, Variant(true)},
        {"numeric text", Variant("2"), true, Variant("2")},
        {"zero text", Variant("0"), false, Variant("0")},
        {"number", Variant(-1), true, Variant(-1)},
        {"zero", Variant(0), false, Variant(0)},
        {"false", Variant(false), false, Variant(false)},
        {"other text", Variant("yes"), false, Variant("yes")},
    };
    for (const Case &c : cases) {
        // A copy is needed because the call may change its argument and the table is const.
        Variant v = c.value;
        EXPECT_EQ(VBTools::BoolOrFalse(v), c.result) << c.name;
        expectSame(c.after, v, c.name);
    }
}

TEST(VBToolsEmptyTests, NullCharAndRtf)
{
    // The NUL is joined in as a QChar, because a literal would end at it.
    EXPECT_EQ(VBTools::TrimAtNullChar(Variant(QString("ab") + QChar(0) + "cd")), "ab");
    EXPECT_EQ(VBTools::TrimAtNullChar(Variant("abc")), "abc");
    EXPECT_EQ(VBTools::TrimAtNullChar(Variant::null()), "");
    EXPECT_TRUE(VBTools::IsRTFText("{\\rtf1\\ansi x}"));
    // The RTF mark must stand at the very start and in small letters.
    EXPECT_FALSE(VBTools::IsRTFText(" {\\rtf1"));
    EXPECT_FALSE(VBTools::IsRTFText("{\\RTF1"));
}

// ---- Counting and searching ----

TEST(VBToolsCountTests, CountsAndPositions)
{
    // Matches do not overlap: in "aaaa" the search goes on behind the first "aa" and finds one
    // more, while "aaa" has just one letter left.
    EXPECT_EQ(VBTools::CountSubstring("aaaa", "aa"), 2);
    EXPECT_EQ(VBTools::CountSubstring("aaa", "aa"), 1);
    EXPECT_EQ(VBTools::CountSubstring("Aa", "a"), 1);
    EXPECT_EQ(VBTools::CountSubstring("abc", ""), 0);
    EXPECT_EQ(VBTools::CountSubstring("", "a"), 0);

    EXPECT_EQ(VBTools::CountChar("a.b.c", "."), 2);
    // The second argument must be a single character; a longer or empty one counts as no match.
    EXPECT_EQ(VBTools::CountChar("a.b.c", ".b"), 0);
    EXPECT_EQ(VBTools::CountChar("a.b.c", ""), 0);
    EXPECT_EQ(VBTools::CountChar(QString(40000, QLatin1Char('x')), "x"), 40000);  // beyond 16 bits

    // The flag picks the last match instead of the first, and case is ignored: in "abcA" a search
    // for "a" gives 4 with it, and a search for "A" gives 1 without it. Positions count from 1, so
    // 0 means not found.
    EXPECT_EQ(VBTools::FindCharPos("abcA", "a", true), 4);
    EXPECT_EQ(VBTools::FindCharPos("abcA", "A", false), 1);
    EXPECT_EQ(VBTools::FindCharPos("abc", "x", false), 0);
    // Blank text gives 0 even when a blank is what is looked for.
    EXPECT_EQ(VBTools::FindCharPos("   ", " ", false), 0);
    EXPECT_EQ(VBTools::FindCharPos("abc", "ab", false), 0);
    EXPECT_EQ(VBTools::FindCharPos(QString::fromUtf16(u"x\u00C4y\u00E4"), QString::fromUtf16(u"\u00E4"), false), 2);
}

// Failures show message 2543 from the generated language database.
class SafeInStrTest : public ::testing::Test {
protected:
    // The environment is installed before InitLanguage, which is given the same program folder,
    // the one that holds the generated database. If the temporary folder is missing, the assertion
    // ends the setup and the test body does not run.
    void SetUp() override
    {
        ASSERT_TRUE(m_windowsDir.isValid());
        m_env.windowsDir = m_windowsDir.path() + "/";
        m_env.programDir = QFileInfo(QStringLiteral(MERAVO_LANGUAGE_DB)).absolutePath() + "/";
        win::Environment::install(&m_env);
        LanguageBas::InitLanguage(0, QString(), QString(), m_env.programDir, true);
    }
    // The database is closed while the environment is still installed. Installing nullptr
    // afterwards keeps the program from holding a pointer to m_env, which dies with the fixture.
    void TearDown() override
    {
        LanguageBas::CloseLanguageDB();
        win::Environment::install(nullptr);
    }

    // A failed call returns an empty value, not 0, so it differs from "not found". Messages left
    // over from elsewhere would break the count of one.
    void expectFailure(const Variant &result, int errorNumber)
    {
        EXPECT_TRUE(result.isEmpty());
        // Must stop the check here, since first() on an empty list is not allowed.
        ASSERT_EQ(testsupport::messages().shown().size(), 1);
        const auto &box = testsupport::messages().shown().first();
        EXPECT_EQ(ui::buttonsOf(box.style), ui::OkOnly);
        EXPECT_TRUE(box.text.contains(QString::number(errorNumber))) << box.text.toStdString();
        // A "<VAR" left in the text would mean that a placeholder was not filled in.
        EXPECT_FALSE(box.text.contains("<VAR", Qt::CaseInsensitive)) << box.text.toStdString();
        EXPECT_FALSE(box.text.startsWith("MSG Status")) << box.text.toStdString();
    }

private:
    QTemporaryDir m_windowsDir;
    win::FakeEnvironment m_env;
};

// The start may be left out, and the first argument is then the text. Positions count from the
// beginning of the text even with a start: from 3, the "b" in "abcb" is found at 4. A start past
// the end is not an error and gives 0.
TEST_F(SafeInStrTest, FindsWithAndWithoutStart)
{
    expectSame(Variant(2), VBTools::SafeInStr("abcb", "b"), "text first");
    expectSame(Variant(4), VBTools::SafeInStr(3, "abcb", "b"), "start");
    expectSame(Variant(0), VBTools::SafeInStr("abc", "B"), "exact");
    expectSame(Variant(2), VBTools::SafeInStr("abc", "B", Variant(1)), "text compare after text");
    expectSame(Variant(2), VBTools::SafeInStr(1, "abc", "B", Variant(1)), "text compare after start");
    expectSame(Variant(0), VBTools::SafeInStr(9, "abc", "b"), "start beyond the text");
    EXPECT_TRUE(testsupport::messages().shown().isEmpty());
}

// A start of 0 is refused because positions begin at 1. It reports the same number as an unknown
// compare mode.
TEST_F(SafeInStrTest, StartBelowOneShowsMessage)
{
    expectFailure(VBTools::SafeInStr(0, "abc", "b"), 5);
}

TEST_F(SafeInStrTest, NullArgumentShowsMessage)
{
    expectFailure(VBTools::SafeInStr(1, Variant::null(), "b"), 94);
}

TEST_F(SafeInStrTest, NullStartShowsMessage)
{
    expectFailure(VBTools::SafeInStr(Variant::null(), "abc", "b"), 94);
}

TEST_F(SafeInStrTest, BadCompareModeShowsMessage)
{
    expectFailure(VBTools::SafeInStr(1, "abc", "b", Variant(7)), 5);
}

// With a number in front, "abc" is taken as the text to search, so the part to look for is
// missing.
TEST_F(SafeInStrTest, MissingPartShowsMessage)
{
    expectFailure(VBTools::SafeInStr(1, "abc"), 449);
}

// ---- Delimited lists ----

TEST(VBToolsListTests, IsInDelimitedList)
{
    struct Case {
        const char *list;
        Variant value;
        const char *delimiter;
        bool trimmed;
        bool result;
    };
    // Items are compared without regard to case. Trimming applies to the items and to the value: "
    // b " is found in "A,B" when it is on. An empty delimiter makes the whole list one item, and
    // the number 13 matches the item "13".
    const Case cases[] = {
        {"A, B", "b", ",", false, false},
        {"A, B", "b", ",", true, true},
        {"A,B", " b ", ",", true, true},
        {"a;b", "B", ";", false, true},
        {"a AND b", "b", " and ", false, false},  // the delimiter matches exactly
        {"  ", "a", ",", false, false},
        {"a,b", " ", ",", true, false},
        {"12,13", 13, ",", false, true},
        {"abc", "abc", "", false, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(VBTools::IsInDelimitedList(c.list, c.value, c.delimiter, c.trimmed), c.result)
            << c.list << " / " << c.value.toString().toStdString() << " trimmed " << c.trimmed;
    }
    EXPECT_TRUE(VBTools::IsTextInList("x|Y", "y", "|"));
    // There is no trimming here, so " Y" does not match "y".
    EXPECT_FALSE(VBTools::IsTextInList("x| Y", "y", "|"));
}

TEST(VBToolsListTests, IsNumberInList)
{
    EXPECT_TRUE(VBTools::IsNumberInList("1;5; 7", 7, ";"));
    // Stays in force to the end of the test, so the items below are read with a decimal comma:
    // "2,5" is 2.5 and rounds to 2.
    vb::ScopedLocale german(vb::Locale::german());
    EXPECT_TRUE(VBTools::IsNumberInList("2,5;x", 2, ";"));  // the part rounds to the even neighbour
    // Empty and non-numeric items are skipped and do not count as 0.
    EXPECT_FALSE(VBTools::IsNumberInList("1;;x", 0, ";"));
    EXPECT_FALSE(VBTools::IsNumberInList("-3", -3, ";"));
    EXPECT_FALSE(VBTools::IsNumberInList(" ", 1, ";"));
    EXPECT_FALSE(VBTools::IsNumberInList("1e30;4", 3, ";"));  // too large for 32 bits: skipped
}

// The third argument limits how many items are looked at: item 3 with a limit of 2 gives "". An
// item that is empty and one that does not exist give the same result.
TEST(VBToolsListTests, GetDelimitedItem)
{
    EXPECT_EQ(VBTools::GetDelimitedItem("a|b|c", 2, 10), "b");
    EXPECT_EQ(VBTools::GetDelimitedItem("a|b|c", 3, 10), "c");
    EXPECT_EQ(VBTools::GetDelimitedItem("a|b|c|", 3, 10), "c");
    EXPECT_EQ(VBTools::GetDelimitedItem("a|b|c", 4, 10), "");
    EXPECT_EQ(VBTools::GetDelimitedItem("a|b|c", 3, 2), "");  // beyond the items looked at
    EXPECT_EQ(VBTools::GetDelimitedItem("a||c", 2, 5), "");
    EXPECT_EQ(VBTools::GetDelimitedItem("a;b", 2, 5, ";"), "b");
    EXPECT_EQ(VBTools::GetDelimitedItem("a|b", 0, 5), "");
    EXPECT_EQ(VBTools::GetDelimitedItem("", 1, 5), "");
}

// Unlike GetDelimitedItem, this trims the item and gives the last one when n is too large: n = 9
// in "a;b;c" gives "c". An empty value is kept for n below 1 and for blank text.
TEST(VBToolsListTests, GetTokenAt)
{
    expectSame(Variant("b"), VBTools::GetTokenAt(2, "a; b ;c", ";"), "trimmed item");
    expectSame(Variant("c"), VBTools::GetTokenAt(9, "a;b;c", ";"), "last item for n beyond the count");
    expectSame(Variant(), VBTools::GetTokenAt(0, "a;b", ";"), "n below 1");
    expectSame(Variant(), VBTools::GetTokenAt(1, "   ", ";"), "blank text");
    expectSame(Variant("B"), VBTools::GetTokenAt(2, "A and B", " AND "), "separator without regard to case");
}

// Counts from 1 over a list that starts at index 0, so item 2 of two is the last element. Outside
// the list the result is an empty value, which differs from an element that is null.
TEST(VBToolsListTests, GetArrayItem)
{
    const QStringList items{"x", "y"};
    expectSame(Variant("x"), VBTools::GetArrayItem(1, items), "first");
    expectSame(Variant("y"), VBTools::GetArrayItem(2, items), "last");
    expectSame(Variant(), VBTools::GetArrayItem(3, items), "beyond");
    expectSame(Variant(), VBTools::GetArrayItem(0, items), "below");
    const QList<Variant> values{Variant(4), Variant::null()};
    expectSame(Variant::null(), VBTools::GetArrayItem(2, values), "a value of any kind");
}

// Tokens start at index 1 and element 0 stays empty. The array is filled up to 1000 places, so
// reading behind the last token gives "" rather than running past the end.
TEST(VBToolsTokenTests, SplitsIntoTokens)
{
    EXPECT_EQ(VBTools::SplitToTokens("a|b", "|"), 2);
    EXPECT_EQ(VBTools::Tokens.at(0), "");
    EXPECT_EQ(VBTools::Tokens.at(1), "a");
    EXPECT_EQ(VBTools::Tokens.at(2), "b");
    EXPECT_EQ(VBTools::Tokens.at(3), "");
    EXPECT_EQ(VBTools::Tokens.size(), 1001);
}

TEST(VBToolsTokenTests, BlankTextEmptiesTheArray)
{
    // Puts tokens into the array first, so that the check below shows they are cleared.
    VBTools::SplitToTokens("x|y", "|");
    EXPECT_EQ(VBTools::SplitToTokens("   ", "|"), 0);
    EXPECT_EQ(VBTools::Tokens.size(), 1001);
    EXPECT_EQ(VBTools::Tokens.count(QString()), 1001);
}

TEST(VBToolsTokenTests, ListReadingRule)
{
    struct Case {
        const char *text;
        const char *delimiter;
        QStringList tokens;
    };
    // Empty items at the start and in the middle count, but a separator at the end adds none:
    // "a;b; " has two tokens. The delimiter is matched without regard to case, unlike in
    // IsInDelimitedList.
    const Case cases[] = {
        {"a;;b", ";", {"a", "", "b"}},
        {";a", ";", {"", "a"}},
        {"a;b; ", ";", {"a", "b"}},   // a closing separator with blanks behind it ends the list
        {" x , y ", ",", {" x ", " y "}},  // no trimming
        {"A and B", " AND ", {"A", "B"}},
        {"a--b", "--", {"a", "b"}},
    };
    for (const Case &c : cases) {
        const int n = VBTools::SplitToTokens(c.text, c.delimiter);
        // Ends the test on a wrong count, so the loop below does not read past the expected
        // tokens.
        ASSERT_EQ(n, c.tokens.size()) << c.text;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(VBTools::Tokens.at(i + 1), c.tokens.at(i)) << c.text << " token " << i + 1;
    }
}

TEST(VBToolsTokenTests, LongResultKeepsItsLength)
{
    QStringList parts;
    for (int i = 1; i <= 1500; ++i)
        parts << QString::number(i);
    // More than 1000 tokens are not cut off; the array grows to 1500 places plus element 0.
    EXPECT_EQ(VBTools::SplitToTokens(parts.join(','), ","), 1500);
    EXPECT_EQ(VBTools::Tokens.size(), 1501);
    EXPECT_EQ(VBTools::Tokens.at(1500), "1500");
    // A shorter split afterwards pads to 1000 again and leaves no old token behind.
    EXPECT_EQ(VBTools::SplitToTokens("q", ","), 1);
    EXPECT_EQ(VBTools::Tokens.size(), 1001);
    EXPECT_EQ(VBTools::Tokens.at(2), "");
}

// A NUL is a token like another character. An empty delimiter gives no tokens, but the array keeps
// its usual size.
TEST(VBToolsTokenTests, BadInputNeverCrashes)
{
    EXPECT_EQ(VBTools::SplitToTokens(QString(QChar(0)) + "|" + QString::fromUtf16(u"\u4E2D\u6587"), "|"), 2);
    EXPECT_EQ(VBTools::Tokens.at(2), QString::fromUtf16(u"\u4E2D\u6587"));
    EXPECT_EQ(VBTools::SplitToTokens("abc", ""), 0);
    EXPECT_EQ(VBTools::Tokens.size(), 1001);
}

// ---- Text transformations ----

TEST(VBToolsTransformTests, HtmlAndAmpersands)
{
    EXPECT_EQ(VBTools::EscapeHtml(QString::fromUtf16(u"a&b <c> \"d\" 'e' \u00FC")),
              QString::fromUtf16(u"a&amp;b &lt;c&gt; &quot;d&quot; &apos;e&apos; \u00FC"));
    // Text that is already escaped is escaped again, so the function must run just once on a text.
    EXPECT_EQ(VBTools::EscapeHtml("&lt;"), "&amp;lt;");
    // Doubled ampersands go as well, which leaves the two blanks around them side by side.
    EXPECT_EQ(VBTools::RemoveAmpersands("&Datei && Mehr"), "Datei  Mehr");
}

// The old access mark is removed first while "&&" stays, as Qt shows that as a plain ampersand.
// The new mark goes before the first match of a text, ignoring case, or before a position counted
// from 1: 3 in "Datei" gives "Da&tei". Without a match, or with a position past the end, the
// caption is left without a mark.
TEST(VBToolsTransformTests, SetAccessKey)
{
    struct Case {
        const char *caption;
        Variant start;
        const char *result;
    };
    const Case cases[] = {
        {"&Datei && Mehr", "m", "Datei && &Mehr"},
        {"&Datei", "&", "&Datei"},
        {"&Datei", "", "Datei"},
        {"&Datei", 0, "Datei"},
        {"Datei", 3, "Da&tei"},
        {"Datei", 9, "Datei"},
        {"&Datei", "x", "Datei"},
        {"A&&B&C", "b", "A&&&BC"},
    };
    // One button serves the whole table, since its caption is set afresh for each row. Qt needs an
    // application object before a widget is made.
    QPushButton button;
    for (const Case &c : cases) {
        button.setText(c.caption);
        VBTools::SetAccessKey(&button, c.start);
        EXPECT_EQ(button.text(), c.result) << c.caption << " / " << c.start.toString().toStdString();
    }
    VBTools::SetAccessKey(nullptr, "a");  // no control: nothing to do
}

TEST(VBToolsTransformTests, StripSpecialChars)
{
    // Commas turn into points in both modes; the flag decides whether semicolons do too.
    EXPECT_EQ(VBTools::StripSpecialChars("1,5;2", false), "1.5;2");
    EXPECT_EQ(VBTools::StripSpecialChars("1,5;2", true), "1.5.2");
    // Without an apostrophe nothing is removed.
    EXPECT_EQ(VBTools::StripSpecialChars("a\"b&c|d", false), "a\"b&c|d");
    // The apostrophe in "O'Neil" switches the removal on, and quotes, accents, the backslash, the
    // ampersand, the bar and the NUL then go with it.
    EXPECT_EQ(VBTools::StripSpecialChars(QString::fromUtf16(u"O'Neil \"x\" \u00B4`\\&|") + QChar(0) + "z", false),
              "ONeil x z");
}

TEST(VBToolsTransformTests, FlattenLineBreaks)
{
    struct Case {
        const char *name;
        QString text;
        QString flat;
        QString tabbed;
    };
    // What a line feed becomes depends on whether the text holds a carriage return. In "a \nb\rc"
    // the return becomes the blank, while the line feed goes together with the blank before it:
    // "ab c". With line feeds alone, they become the blank. A closing break leaves "a\t" in the
    // tabbed form, because trimming does not remove tabs.
    const Case cases[] = {
        {"crlf", "a\r\nb", "a b", "a\tb"},
        {"blank before crlf", "a \r\nb", "a b", "a\tb"},
        {"lfcr", "a\n\rb", "a b", "a\tb"},
        {"cr only", "a\rb", "a b", "a\tb"},
        {"blank lf with cr", "a \nb\rc", "ab c", "ab\tc"},
        {"lf only", "a\nb", "a b", "a\tb"},
        {"blank lf only", "a \nb", "a b", "a\tb"},
        {"ends trimmed", " a\r\n", "a", "a\t"},
        {"no break", " a ", "a", "a"},
    };
    for (const Case &c : cases) {
        expectSame(Variant(c.flat), VBTools::FlattenLineBreaks(Variant(c.text)), c.name);
        expectSame(Variant(c.tabbed), VBTools::ToTabbedLine(Variant(c.text)), c.name);
    }
    expectSame(Variant::null(), VBTools::FlattenLineBreaks(Variant::null()), "null");
}

TEST(VBToolsTransformTests, ColorToRGBText)
{
    // Red is the lowest byte: 0x40, 0x80 and 0xFF give 64, 128 and 255. In 0x01FFFFFF the bits
    // above green are 0x1FF, hence 511.
    EXPECT_EQ(VBTools::ColorToRGBText(0x00FF8040), "64,128,255");
    EXPECT_EQ(VBTools::ColorToRGBText(0), "0,0,0");
    EXPECT_EQ(VBTools::ColorToRGBText(0x01FFFFFF), "255,255,511");  // blue is not cut to a byte
}

// The two controls may be of different classes. With one missing, the other keeps its text.
TEST(VBToolsTransformTests, SwapControlTexts)
{
    QLineEdit a;
    QLabel b;
    a.setText("left");
    b.setText("right");
    VBTools::SwapControlTexts(&a, &b);
    EXPECT_EQ(a.text(), "right");
    EXPECT_EQ(b.text(), "left");
    VBTools::SwapControlTexts(&a, nullptr);
    EXPECT_EQ(a.text(), "right");
}

// ---- Text buffer ----

TEST(VBToolsBufferTests, BuildsOneText)
{
    // Setting replaces whatever an earlier user of the buffer left there, so a new text has to
    // begin with this call and not with an append.
    VBTools::SetTextBuffer("SELECT ");
    VBTools::AppendTextBuffer("* ");
    VBTools::AppendTextBuffer("FROM T");
    expectSame(Variant("SELECT * FROM T"), VBTools::GetTextBuffer(), "buffer");
    VBTools::SetTextBuffer("");
    // A cleared buffer is an empty text, not an empty value.
    expectSame(Variant(""), VBTools::GetTextBuffer(), "cleared");
}

// ---- Numbers and counters ----

TEST(VBToolsNumberTests, MinMaxClamp)
{
    expectSame(Variant(10), VBTools::Clamp(15, 1, 10), "above");
    expectSame(Variant(1), VBTools::Clamp(-3, 1, 10), "below");
    expectSame(Variant(5), VBTools::Clamp(5, 1, 10), "inside");
    expectSame(Variant("b"), VBTools::Clamp("b", "a", "c"), "texts");
    expectSame(Variant(10), VBTools::Clamp(Variant::null(), 1, 10), "null gives max");

    // Equal values: the first argument comes back.
    expectSame(Variant(qint16(3)), VBTools::MinValue(qint16(3), 3), "min of equal");
    expectSame(Variant(qint16(3)), VBTools::MaxValue(qint16(3), 3.0), "max of equal");
    expectSame(Variant(2), VBTools::MinValue(3, 2), "min");
    expectSame(Variant(3), VBTools::MaxValue(3, 2), "max");
    expectSame(Variant("B"), VBTools::MinValue("a", "B"), "texts by character code");
    // The comparison is numeric, 10 against 9, but the winner comes back as the text it was.
    expectSame(Variant("10"), VBTools::MaxValue(9, "10"), "numeric text by value");
}

TEST(VBToolsNumberTests, IncrementAndDecrement)
{
    struct Case {
        const char *name;
        Variant value;
        Variant incremented;
        Variant decremented;
    };
    // An empty value counts as a 16-bit 0. Adding 1 to 32767 widens the result to 32 bits instead
    // of overflowing, and numeric text turns into a double. Null and other texts are left
    // untouched.
    const Case cases[] = {
        {"empty", Variant(), Variant(qint16(1)), Variant(qint16(-1))},
        {"integer", Variant(qint16(4)), Variant(qint16(5)), Variant(qint16(3))},
        {"integer overflow", Variant(qint16(32767)), Variant(32768), Variant(qint16(32766))},
        {"long", Variant(7), Variant(8), Variant(6)},
        {"double", Variant(1.5), Variant(2.5), Variant(0.5)},
        {"numeric text", Variant("4"), Variant(5.0), Variant(3.0)},
        {"null", Variant::null(), Variant::null(), Variant::null()},
        {"text", Variant("x"), Variant("x"), Variant("x")},
    };
    for (const Case &c : cases) {
        Variant up = c.value;
        VBTools::Increment(up);
        expectSame(c.incremented, up, c.name);
        // Starts from a fresh copy, because Increment has changed the first one in place.
        Variant down = c.value;
        VBTools::Decrement(down);
        expectSame(c.decremented, down, c.name);
    }
}

TEST(VBToolsNumberTests, LogAndDecimalSeparator)
{
    // The logarithm is a floating-point result, so an exact comparison with 3 could fail.
    EXPECT_NEAR(VBTools::Log10(1000), 3.0, 1e-12);
    {
        // The inner block ends the German locale before the English one begins.
        vb::ScopedLocale german(vb::Locale::german());
        EXPECT_EQ(VBTools::GetDecimalSeparator(), ",");
    }
    vb::ScopedLocale english(vb::Locale::english());
    EXPECT_EQ(VBTools::GetDecimalSeparator(), ".");
}

// ---- Match codes ----

TEST(VBToolsMatchCodeTests, Table)
{
    struct Case {
        const char16_t *text;
        qint16 level;
        const char16_t *code;
    };
    // Higher levels fold more spellings together. Level 0 trims and capitalises; level 1 also
    // writes out umlauts and drops blanks and punctuation, though "&" stays. Level 2 folds groups
    // and double letters: "Schmidt" loses CH and D and becomes "SMIT". Pairs are folded once, so
    // "aaa" keeps two letters. Level 3 also drops an H behind the first letter, so "Hoh-Hahn"
    // gives "HOAN", and writes EI, AI and AY as EY.
    const Case cases[] = {
        {u"M\u00FCller", 1, u"MUELLER"},
        {u"M\u00FCller", 2, u"MUELER"},
        {u"Meier", 3, u"MEYER"},
        {u"Maier", 3, u"MEYER"},
        {u"Mayer", 3, u"MEYER"},
        {u"Schmidt", 2, u"SMIT"},
        {u" Hans ", 0, u"HANS"},
        {u" stra\u00DFe ", 0, u"STRA\u00DFE"},
        {u"aaa", 2, u"AA"},
        {u"aaa", 1, u"AAA"},
        {u"Hoh-Hahn", 3, u"HOAN"},
        {u"Dr. K\u00F6hler, Z\u00FCrich", 2, u"DRCOEHLERCUERICH"},
        {u"Dr. K\u00F6hler, Z\u00FCrich", 3, u"DRCOELERCUERIC"},
        {u"Philipp", 2, u"FILIP"},
        {u"Stra\u00DFe 5 & Co", 1, u"STRASE5&CO"},
        {u"", 3, u""},
    };
    for (const Case &c : cases) {
        // The table holds UTF-16 literals with escapes, so the umlauts do not depend on the
        // encoding of the source file.
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(VBTools::MakeMatchCode(text, c.level), QString::fromUtf16(c.code))
            << text.toStdString() << " level " << c.level;
    }
}
