/*
 * Pins the results of the VB string, number and code page functions, mostly through tables whose
 * rows a loop feeds to the function under test. Text positions count from 1, and 0 stands for no
 * hit. Val reads numbers by fixed rules, while IsNumericText, and NumberToText with its second
 * argument true, follow the current locale: German here, unless a ScopedLocale puts another in
 * force until the end of its scope. The code page tests tie bytes 0 to 255 to characters and back,
 * and Asc and Chr build on the same mapping.
 */
#include <gtest/gtest.h>

#include "tests/platform/vb/Printing.h"

#include "platform/vb/Locale.h"
#include "platform/vb/Strings.h"
#include "platform/vb/Variant.h"

using namespace vb;

// The mapping works character by character, so ß stays: the full Unicode mapping would give "SS"
// and make the text longer. µ stays too, while ä, ö and ü change.
TEST(VbStrings, UCaseKeepsSharpSAndLength)
{
    EXPECT_EQ(UCase("straße"), QString("STRAßE"));
    EXPECT_EQ(UCase("µg/l äöü"), QString("µG/L ÄÖÜ"));
    EXPECT_EQ(LCase("ÄÖÜ STRASSE"), QString("äöü strasse"));
}

TEST(VbStrings, TrimRemovesBlanksOnly)
{
    // The blank after the tab goes and the tab then stops the trimming. QString::trimmed() would
    // take the tab as well and cannot stand in here.
    EXPECT_EQ(Trim("  a\t "), QString("a\t"));
    EXPECT_EQ(LTrim("  a "), QString("a "));
    EXPECT_EQ(RTrim("  a "), QString("  a"));
}

TEST(VbStrings, LeftRightMidCountFromOne)
{
    EXPECT_EQ(Left("abc", 5), QString("abc"));
    // A negative count gives an empty text, whereas QString::left() would return the whole one.
    // QString() equals any empty QString, so these checks do not tell null from empty.
    EXPECT_EQ(Left("abc", -1), QString());
    EXPECT_EQ(Right("abc", 2), QString("bc"));
    // Position 2 is index 1: three characters from there are b, c and d. A start one past the end,
    // as 4 in "abc" below, gives an empty text.
    EXPECT_EQ(Mid("abcdef", 2, 3), QString("bcd"));
    EXPECT_EQ(Mid("abcdef", 5), QString("ef"));
    EXPECT_EQ(Mid("abc", 4), QString());
    EXPECT_EQ(Space(3), QString("   "));
    EXPECT_EQ(String(2, 'x'), QString("xx"));
}

TEST(VbStrings, InStrBinaryAndText)
{
    struct Case {
        int start;
        // The literals become QString by a conversion that reads UTF-8, so they must reach the
        // program as UTF-8 for ß or Ü to count as one character.
        const char *s;
        const char *part;
        CompareMode mode;
        // The position counts from the beginning of s, not from start: a search for "a" from 2 in
        // "abcabc" gives 4, not 3.
        int expected;
    } cases[] = {
        {1, "abcA", "A", BinaryCompare, 4},
        {1, "abcA", "A", TextCompare, 1},
        {1, "Straße", "SSE", TextCompare, 0},  // character by character: ß is not "ss"
        {1, "MÜLLER", "müll", TextCompare, 1},
        {1, "MÜLLER", "müll", BinaryCompare, 0},
        {2, "abcabc", "a", BinaryCompare, 4},
        {9, "abc", "a", BinaryCompare, 0},
        {3, "abc", "", BinaryCompare, 3},   // empty part: the start
        {4, "abc", "", BinaryCompare, 0},   // start beyond the text
        {1, "", "", BinaryCompare, 0},      // empty text
        {0, "abc", "b", BinaryCompare, 2},  // start below 1 counts as 1
    };
    for (const Case &c : cases)
        EXPECT_EQ(InStr(c.start, c.s, c.part, c.mode), c.expected) << c.s << " / " << c.part << " from " << c.start;
}

TEST(VbStrings, InStrRevSearchesBackwardsFromStart)
{
    struct Case {
        const char *s;
        const char *part;
        // -1 searches from the end of the text. A start beyond the text is not pulled back to its
        // end: 4 in "abc" gives 0. With start 5, the "bc" at 5 and 6 of "abcabc" reaches too far,
        // so the one at 2 counts.
        int start;
        CompareMode mode;
        int expected;
    } cases[] = {
        {"abcabc", "bc", -1, BinaryCompare, 5},
        {"abcabc", "bc", 5, BinaryCompare, 2},  // a hit must end at or before start
        {"abcabc", "bc", 6, BinaryCompare, 5},
        {"abcABC", "bc", -1, TextCompare, 5},
        {"abcABC", "bc", -1, BinaryCompare, 2},
        {"abc", "x", -1, BinaryCompare, 0},
        {"abc", "", 2, BinaryCompare, 2},
        {"abc", "a", 4, BinaryCompare, 0},
        {"", "", -1, BinaryCompare, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InStrRev(c.s, c.part, c.start, c.mode), c.expected) << c.s << " / " << c.part << " from " << c.start;
}

TEST(VbStrings, ReplaceWithStartCountAndCompare)
{
    struct Case {
        const char *s, *find, *with;
        // A count of -1 replaces all hits and 0 replaces none. With start 3, "abcabc" first loses
        // "ab", and the remaining "cabc" becomes "cxbc"; a start past the end therefore leaves an
        // empty text.
        int start, count;
        CompareMode mode;
        // Inserted text is not searched again: in "aaa" the first "aa" becomes "a", the last "a"
        // is copied, and the result stays "aa".
        const char *expected;
    } cases[] = {
        {"a|b|c", "|", "\\", 1, -1, BinaryCompare, "a\\b\\c"},
        {"aAaA", "a", "x", 1, -1, BinaryCompare, "xAxA"},
        {"aAaA", "a", "x", 1, -1, TextCompare, "xxxx"},
        {"aaaa", "a", "x", 1, 2, BinaryCompare, "xxaa"},
        {"abcabc", "a", "x", 3, -1, BinaryCompare, "cxbc"},  // the result starts at start
        {"abc", "", "x", 1, -1, BinaryCompare, "abc"},
        {"abc", "b", "", 1, -1, BinaryCompare, "ac"},
        {"abc", "b", "x", 1, 0, BinaryCompare, "abc"},
        {"aaa", "aa", "a", 1, -1, BinaryCompare, "aa"},  // no overlapping hits
        {"abc", "a", "x", 9, -1, BinaryCompare, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Replace(c.s, c.find, c.with, c.start, c.count, c.mode), QString(c.expected)) << c.s;
}

TEST(VbStrings, StrCompGivesMinusOneZeroOne)
{
    // The result is exactly -1, 0 or 1, so callers may test it for equality. The binary order goes
    // by code: "A" (65) stands before "a" (97).
    EXPECT_EQ(StrComp("a", "b"), -1);
    EXPECT_EQ(StrComp("b", "a"), 1);
    EXPECT_EQ(StrComp("A", "a"), -1);
    EXPECT_EQ(StrComp("Ärger", "äRGER", TextCompare), 0);
}

TEST(VbStrings, LikeMatchesTheRuntimePatterns)
{
    struct Case {
        // The pattern must cover the whole text: "abcd" fails against "a*c" because d is left
        // over. "*" also matches nothing, "?" needs one character and "#" one digit; in brackets
        // "*" is an ordinary character and a leading "!" turns the set round. The bars in "*|34|*"
        // keep 34 from being found inside |345|.
        const char *text, *pattern;
        CompareMode mode;
        bool expected;
    } cases[] = {
        {"|12|34|", "*|34|*", BinaryCompare, true},
        {"|12|345|", "*|34|*", BinaryCompare, false},
        {"abc", "a?c", BinaryCompare, true},
        {"ac", "a?c", BinaryCompare, false},
        {"a1c", "a#c", BinaryCompare, true},
        {"abc", "a#c", BinaryCompare, false},
        {"F", "[A-Z]", BinaryCompare, true},
        {"f", "[A-Z]", BinaryCompare, false},
        {"f", "[A-Z]", TextCompare, true},
        {"f", "[!A-Z]", BinaryCompare, true},
        {"*", "[*]", BinaryCompare, true},
        {"ABC", "abc", TextCompare, true},
        {"ABC", "abc", BinaryCompare, false},
        {"", "*", BinaryCompare, true},
        {"", "?", BinaryCompare, false},
        {"aXbXc", "a*b*c", BinaryCompare, true},
        {"abcd", "a*c", BinaryCompare, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Like(c.text, c.pattern, c.mode), c.expected) << c.text << " Like " << c.pattern;
}

TEST(VbStrings, SplitAsTheRuntime)
{
    // An empty text gives no element at all, where QString::split() would give one empty string,
    // so a caller must not take the first element unchecked.
    EXPECT_TRUE(Split("", ",").isEmpty());
    EXPECT_EQ(Split("a,,b", ","), QStringList({"a", "", "b"}));
    // The limit counts elements, and the last one keeps the rest with its delimiters. An empty
    // delimiter, as in the next check, leaves the text in one piece.
    EXPECT_EQ(Split("a,b,c", ",", 2), QStringList({"a", "b,c"}));
    EXPECT_EQ(Split("a b", ""), QStringList({"a b"}));
    EXPECT_EQ(Split("aXbxc", "x", -1, TextCompare), QStringList({"a", "b", "c"}));
    EXPECT_EQ(Split("a b"), QStringList({"a", "b"}));
}

TEST(VbNumbers, ValReadsTheLeadingNumber)
{
    struct Case {
        // Blanks, tabs and line ends are skipped even inside a number, so "\t7\n8" gives 78. "."
        // is the decimal sign whatever the locale, and a comma ends the number. An exponent mark
        // without digits is dropped: "1e+" is 1.
        const char *text;
        // Hex values that fit 16 bits are signed: &H8000 is 32768 - 65536 = -32768, while &H10000
        // no longer fits 16 bits and stays 65536.
        double expected;
    } cases[] = {
        {"12,7", 12},
        {" 1 2.5x", 12.5},
        {"x1", 0},
        {"", 0},
        {"-  12", -12},
        {"+3", 3},
        {"--1", 0},
        {".5", 0.5},
        {"-.5", -0.5},
        {"1.2.3", 1.2},
        {"1e", 1},
        {"1e+", 1},
        {"1e2", 100},
        {"1E-2", 0.01},
        {"1d2", 100},
        {"1 e 2", 100},
        {"\t7\n8", 78},
        {"&HFF", 255},
        {"&hff", 255},
        {"&H", 0},
        {"&HG", 0},
        {"&H7FFF", 32767},
        {"&H8000", -32768},  // 16-bit values wrap
        {"&HFFFF", -1},
        {"&H10000", 65536},
        {"&HFFFFFFFF", -1},  // 32-bit values wrap
        {"&O17", 15},
        {"&", 0},
        {"1e400", 0},  // too large for a double
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(Val(c.text), c.expected) << c.text;
    // The NUL comes in through QChar(0) because a plain literal would be cut there on conversion,
    // and the "34" behind it would never reach Val.
    EXPECT_DOUBLE_EQ(Val(QString("12") + QChar(0) + "34"), 12);  // NUL ends the number
}

TEST(VbNumbers, StrHexOctIntFix)
{
    // The first place is kept for the sign, so zero and positive numbers start with a blank.
    EXPECT_EQ(Str(1.5), QString(" 1.5"));
    EXPECT_EQ(Str(-1.5), QString("-1.5"));
    EXPECT_EQ(Str(0), QString(" 0"));
    EXPECT_EQ(Hex(255), QString("FF"));
    EXPECT_EQ(Hex(3200), QString("C80"));
    // Negative numbers show their 32-bit two's complement, hence eight digits.
    EXPECT_EQ(Hex(-1), QString("FFFFFFFF"));
    EXPECT_EQ(Oct(8), QString("10"));
    // Int goes down to the next lower whole number, Fix cuts towards zero; they differ for
    // negative numbers with a fraction.
    EXPECT_DOUBLE_EQ(Int(-1.5), -2);
    EXPECT_DOUBLE_EQ(Fix(-1.5), -1);
    EXPECT_DOUBLE_EQ(Int(1.5), 1);
}

TEST(VbNumbers, RoundingToEvenNeighbour)
{
    // A tie goes to the even neighbour: 2.5 gives 2 and 1.5 gives 2. 0.125 and 0.375 are exact in
    // binary, so they are true ties at two digits; a value such as 0.15 is not stored exactly and
    // would not test the rule.
    struct Case {
        double in;
        int digits;
        double out;
    } cases[] = {{0.5, 0, 0}, {1.5, 0, 2}, {2.5, 0, 2}, {-2.5, 0, -2}, {2.6, 0, 3}, {0.125, 2, 0.12}, {0.375, 2, 0.38}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(Round(c.in, c.digits), c.out) << c.in;
}

TEST(VbNumbers, NumberToTextAsCStr)
{
    // The plain column is the call without a flag, the german one the call with true. Fifteen
    // digits still print in full, 1e15 switches to the exponent form; small numbers switch between
    // 0.0001 and 0.00001. The exponent has at least two digits, as in 1E-05.
    struct Case {
        double in;
        const char *plain;
        const char *german;
    } cases[] = {
        {0, "0", "0"},
        {1.5, "1.5", "1,5"},
        {-0.25, "-0.25", "-0,25"},
        {0.1 + 0.2, "0.3", "0,3"},  // 15 significant digits
        {1.0 / 3, "0.333333333333333", "0,333333333333333"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1e15, "1E+15", "1E+15"},
        {1.5e20, "1.5E+20", "1,5E+20"},
        {0.0001, "0.0001", "0,0001"},
        {0.00001, "1E-05", "1E-05"},
        {1e-100, "1E-100", "1E-100"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NumberToText(c.in), QString(c.plain)) << c.plain;
        EXPECT_EQ(NumberToText(c.in, true), QString(c.german)) << c.german;
    }
    // With English in force the same flag gives a point: it asks for the current locale, not for a
    // comma.
    ScopedLocale english(Locale::english());
    EXPECT_EQ(NumberToText(1.5, true), QString("1.5"));
}

TEST(VbNumbers, IsNumericTextInTheGermanLocale)
{
    struct Case {
        // In "1.234,5" the thousands sign is skipped and the comma is the decimal sign, giving
        // 1234.5. A trailing minus and a pair of brackets both negate. Unlike Val, the whole text
        // has to be a number, so "12a" and "1e" fail.
        const char *text;
        bool numeric;
        double value;
    } cases[] = {
        {"12", true, 12},
        {" 12 ", true, 12},
        {"1,5", true, 1.5},
        {"1.234,5", true, 1234.5},
        {"1.5", true, 15},  // "." is the thousands sign and is skipped, as the runtime does
        {",5", true, 0.5},
        {"5,", true, 5},
        {"-3", true, -3},
        {"+3", true, 3},
        {"3-", true, -3},
        {"(3)", true, -3},
        {"(3", false, 0},
        {"- 3", true, -3},
        {"1E3", true, 1000},
        {"1,5e-1", true, 0.15},
        {"1D2", true, 100},
        {"1e", false, 0},
        {"12 \u20AC", true, 12},
        {"&H10", true, 16},
        {"&H", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {",", false, 0},
        {".", false, 0},
        {".5", false, 0},  // a thousands sign needs a digit before it
        {"1,2,3", false, 0},
        {"12a", false, 0},
        {"a12", false, 0},
        {"--3", false, 0},
        {"1 000", false, 0},
        {"1e400", false, 0},
        {"١٢", false, 0},  // digits of other scripts are no numbers
    };
    for (const Case &c : cases) {
        // No row expects -99, so a call that returns true without storing a value fails the second
        // check.
        double v = -99;
        EXPECT_EQ(IsNumericText(QString::fromUtf8(c.text), &v), c.numeric) << c.text;
        // What the call leaves in v for a text that is no number is not pinned.
        if (c.numeric)
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    // Val stops at a NUL and keeps the 12; here the NUL makes the text no number.
    EXPECT_FALSE(IsNumericText(QString("12") + QChar(0)));
}

TEST(VbNumbers, IsNumericTextFollowsTheLocale)
{
    ScopedLocale english(Locale::english());
    double v = 0;
    // Comma and point swap their roles against the German table, and the currency sign changes
    // too: "$" is accepted and "€" refused.
    EXPECT_TRUE(IsNumericText("1,234.5", &v));
    EXPECT_DOUBLE_EQ(v, 1234.5);
    EXPECT_TRUE(IsNumericText("$3", &v));
    EXPECT_FALSE(IsNumericText("3 \u20AC"));
}

TEST(VbCodepage, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = fromWindows1252(all);
    // A fatal check, because the loop below indexes text up to 0x9D.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toWindows1252(text), all);
    // Windows-1252 assigns no character to these five bytes. They map to the control character of
    // the same code, which lets them survive the way back.
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(text.at(b).unicode(), b);
}

TEST(VbCodepage, SpecialCharactersAndUnmappable)
{
    EXPECT_EQ(fromWindows1252("\x80\x84\x9F\xDF\xE4"), QString("€„Ÿßä"));
    EXPECT_EQ(toWindows1252("€ äß"), QByteArray("\x80 \xE4\xDF"));
    // The emoji takes two QChars, a surrogate pair, so replacing one QChar at a time would give
    // three question marks.
    EXPECT_EQ(toWindows1252(QString::fromUtf8("aĀ😀b")), QByteArray("a??b"));  // one "?" per character
    // Byte 0x80 already stands for €, unlike 0x81, whose control character of the same code is
    // kept by the round trip above.
    EXPECT_EQ(toWindows1252(QString(QChar(0x80))), QByteArray("?"));       // C1 control without a byte
}

TEST(VbCodepage, AscAndChr)
{
    EXPECT_EQ(Asc("A"), 65);
    // Asc gives the Windows-1252 byte of the first character, 128 for €, while AscW below gives
    // the Unicode code 0x20AC. A character without a byte counts as "?", which is 63.
    EXPECT_EQ(Asc("€uro"), 128);
    EXPECT_EQ(Asc("ä"), 228);
    EXPECT_EQ(Asc(""), 0);
    EXPECT_EQ(Asc("Ā"), 63);
    EXPECT_EQ(Chr(128), QString("€"));
    EXPECT_EQ(Chr(0x9D), QString(QChar(0x9D)));
    // Codes outside 0 to 255 give an empty text.
    EXPECT_EQ(Chr(256), QString());
    EXPECT_EQ(Chr(-1), QString());
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(Asc(Chr(code)), code) << code;
    EXPECT_EQ(AscW("€"), 0x20AC);
    EXPECT_EQ(ChrW(0x20AC), QString("€"));
    // Negative codes wrap at 16 bits: -1 becomes 65535, which is 0xFFFF.
    EXPECT_EQ(ChrW(-1), QString(QChar(0xFFFF)));
}
