/*
 * Checks reading and rewriting of INI-style text, first through free functions that take the whole
 * text, then through ProfileManager, which parses a text once and answers from stored entries. The
 * writing functions change the caller's QString in place, and when they refuse an input they
 * return false and leave the text as it was. Several tests read back what SetProfileValue has just
 * written, so a fault in the writer shows up in the reading tests too. The expected strings spell
 * out line breaks and blanks exactly, because these decide where a key starts and where a value
 * ends.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "tests/util/CaseName.h"
#include "util/ProfileManager.h"
#include "util/VBToolsProfile.h"

using namespace VBTools;

namespace {

// The last line has no line break, so reading Multiclient must also end at the end of the text.
const QString Settings = "[EINSTELLUNGEN]\r\nHygieneplan=1\r\n[FUNCTION]\r\nMulticlient=0";

// PrintTo has to stay in the same namespace as this struct, since GoogleTest finds it by
// argument-dependent lookup. The same holds for the other case structs that have one.
struct ReadCase {
    const char *name;
    QString profile;
    QString section;
    QString key;
    QString value;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, GivesTheValue)
{
    const ReadCase &c = GetParam();
    EXPECT_EQ(GetProfileValue(c.profile, c.section, c.key), c.value);
}

// A key counts when it stands directly behind a CR LF and directly before an equals sign, so "
// KEY=1" and "KEY =1" are both missed. A lone LF is no line start: in "X\nK=1" the key is "X\nK",
// not "K". Reading cuts trailing blanks but keeps leading ones, so "  a b  " gives "  a b", while
// a NUL at the end stays. A missing section, a missing key and an empty value give the same "", so
// a caller cannot tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    ::testing::Values(
        ReadCase{"NamesIgnoreCase", Settings, "einstellungen", "HYGIENEPLAN", "1"},
        ReadCase{"KeyOfAnotherSection", Settings, "EINSTELLUNGEN", "Multiclient", ""},
        ReadCase{"LastLineWithoutLineBreak", Settings, "function", "multiclient", "0"},
        ReadCase{"MissingSection", Settings, "NONE", "Hygieneplan", ""},
        ReadCase{"IndentedKeyNotFound", "[S]\r\n  KEY=1", "S", "KEY", ""},
        ReadCase{"BlankBeforeEqualsNotFound", "[S]\r\nKEY =1", "S", "KEY", ""},
        ReadCase{"TrailingBlanksRemovedLeadingKept", "[S]\r\nKEY=  a b  \r\n", "S", "KEY", "  a b"},
        ReadCase{"EmptyValue", "[S]\r\nKEY=\r\nB=2", "S", "KEY", ""},
        ReadCase{"FirstOccurrenceWins", "[S]\r\nK=1\r\nK=2", "S", "K", "1"},
        ReadCase{"ValueHoldsEquals", "[S]\r\nK=a=b", "S", "K", "a=b"},
        ReadCase{"BackslashBlankDropped", "[S]\r\nP=C:\\DATEN\\ \r\nQ=1", "S", "P", "C:\\DATEN\\"},
        ReadCase{"KeyMustFollowALineBreak", "[S]K=1", "S", "K", ""},
        ReadCase{"EmptyProfile", "", "S", "K", ""},
        ReadCase{"NonLatinAndNul", QStringLiteral("[\u00c4RZTE]\r\n\u00df=\u65e5") + QChar(0), QStringLiteral("\u00e4rzte"),
                 QStringLiteral("\u00df"), QStringLiteral("\u65e5") + QChar(0)},
        ReadCase{"UnclosedHeader", "[S\r\nK=1", "S", "K", ""},
        ReadCase{"KeyOnlyInAnEarlierSection", "[A]\r\nK=1\r\n[B]\r\nX=2", "B", "K", ""},
        ReadCase{"KeyAfterALineWithoutEquals", "[S]\r\nnote\r\nK=1", "S", "K", "1"},
        ReadCase{"KeyHoldingEquals", "[S]\r\nA=B=1", "S", "A=B", "1"},
        ReadCase{"LineFeedAloneStartsNoKey", "[S]\r\nX\nK=1", "S", "K", ""},
        ReadCase{"KeyHoldingALineFeed", "[S]\r\nX\nK=1", "S", "X\nK", "1"}),
    CaseName());

// Reads that switch between texts of the same length, and between sections,
// each find their own place.
TEST(Profile, AlternatingTextsAndSectionsKeepTheirOwnPlaces)
{
    // Both texts are equally long and have a header at offsets 0 and 10, but with A and B swapped.
    // If the place of A found in the first text were used for the second, the read would give 3
    // instead of 4.
    const QString first = "[A]\r\nK=1\r\n[B]\r\nK=2";
    const QString second = "[B]\r\nK=3\r\n[A]\r\nK=4";
    struct Read {
        const QString &text;
        const char *section;
        const char *value;
    };
    // The rows refer to the two strings above instead of copying them. The last row binds a
    // temporary, which lives as long as the array, and so tests a different QString object with
    // the same content.
    const Read reads[] = {{first, "A", "1"},  {first, "B", "2"},  {second, "B", "3"}, {second, "A", "4"},
                          {first, "A", "1"},  {second, "A", "4"}, {first, "B", "2"},  {second, "b", "3"},
                          {QString(first), "B", "2"}};
    for (const Read &r : reads) {
        SCOPED_TRACE(r.text.toStdString() + " " + r.section);
        EXPECT_EQ(GetProfileValue(r.text, r.section, "K"), r.value);
    }
}

TEST(Profile, NullProfileIsEmpty)
{
    EXPECT_EQ(GetProfileValue(vb::Variant::null(), "S", "K"), "");
    EXPECT_EQ(GetProfileSection(vb::Variant::null(), "S", true), "");
    // Null counts as an empty text, so no value is found and the minimum 8 is the result.
    EXPECT_EQ(GetProfileLong(vb::Variant::null(), "S", "K", 8), 8);
}

TEST(Profile, GetProfileSection)
{
    const QString text = "[A]\r\nK=1\r\nL=2\r\n[B]\r\nM=3\r\n";
    // The flag decides whether the header is part of the result. Without it the result begins with
    // the line break behind the header, as in "\r\nK=1\r\nL=2". The line break that closes the
    // section is left off either way.
    EXPECT_EQ(GetProfileSection(text, "a", true), "[A]\r\nK=1\r\nL=2");
    EXPECT_EQ(GetProfileSection(text, "a", false), "\r\nK=1\r\nL=2");
    EXPECT_EQ(GetProfileSection(text, "B", false), "\r\nM=3");
    EXPECT_EQ(GetProfileSection(text, "B", true), "[B]\r\nM=3");
    // A missing section gives "" even when the header is asked for.
    EXPECT_EQ(GetProfileSection(text, "C", true), "");
    EXPECT_EQ(GetProfileSection("[A]", "A", false), "");
}

TEST(Profile, GetProfileLong)
{
    struct Case {
        const char *name;
        QString value;
        vb::Variant min;
        vb::Variant max;
        qint32 result;
    };
    // An empty Variant, written {}, is a limit not given. The number is read from the start of the
    // value with a decimal point, so "12,7" stops at the comma and gives 12, while "12.7" rounds
    // to 13. Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Limits apply when both
    // are given: 3 with minimum 8 alone stays 3, with 8 and 20 it becomes 8. The lowest result is
    // written as a subtraction because 2147483648 does not fit in a 32-bit int.
    const Case cases[] = {
        {"DecimalCommaStopsTheNumber", "12,7", {}, {}, 12},
        {"DecimalPoint", "12.7", {}, {}, 13},
        {"HalfToEvenDown", "2.5", {}, {}, 2},
        {"HalfToEvenUp", "3.5", {}, {}, 4},
        {"EmptyGivesMin", "", 8, {}, 8},
        {"EmptyGivesMinRounded", "", 8.5, 20, 8},
        {"EmptyWithoutMin", "", {}, {}, 0},
        {"EmptyWithTextMin", "", "x", {}, 0},
        {"LimitedToMax", "30", 8, 20, 20},
        {"LimitedToMin", "3", 8, 20, 8},
        {"OnlyMinDoesNotLimit", "3", 8, {}, 3},
        {"NoNumber", "abc", {}, {}, 0},
        {"LeadingBlanks", "   42x", {}, {}, 42},
        {"HugeStopsAtTheLimit", "1e300", {}, {}, 2147483647},
        {"HugeNegative", "-1e300", {}, {}, -2147483647 - 1},
    };
    for (const Case &c : cases) {
        QString text;
        // The text to read is built by the writer. If that fails, ASSERT ends the whole test, so
        // the remaining rows do not run.
        ASSERT_TRUE(SetProfileValue(text, "S", "N", c.value)) << c.name;
        EXPECT_EQ(GetProfileLong(text, "S", "N", c.min, c.max), c.result) << c.name;
    }
}

TEST(Profile, GetProfileDouble)
{
    struct Case {
        const char *name;
        QString value;
        vb::Variant min;
        vb::Variant max;
        double result;
    };
    // Unlike GetProfileLong, this read uses the locale's decimal comma and wants the whole value
    // to be a number: "12abc" gives 0 here, whereas the long read takes 42 from "   42x". With
    // both limits given, "30,5" is cut to 20.
    const Case cases[] = {
        {"LocaleDecimalComma", "12,75", {}, {}, 12.75},
        {"EmptyGivesNumericMin", "", 1.5, {}, 1.5},
        {"EmptyWithTextMin", "", "x", {}, 0},
        {"NotANumber", "12abc", {}, {}, 0},
        {"Limited", "30,5", 8, 20, 20},
    };
    for (const Case &c : cases) {
        QString text;
        ASSERT_TRUE(SetProfileValue(text, "S", "D", c.value)) << c.name;
        EXPECT_DOUBLE_EQ(GetProfileDouble(text, "S", "D", c.min, c.max), c.result) << c.name;
    }
}

// Holds the complete text before and after the call, so an unwanted change elsewhere in the text
// fails the case as well.
struct SetCase {
    const char *name;
    QString before;
    QString section;
    QString key;
    QString value;
    QString after;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const SetCase &c, std::ostream *os) { *os << c.name; }

class ProfileSetValue : public ::testing::TestWithParam<SetCase> {};

TEST_P(ProfileSetValue, GivesTheText)
{
    const SetCase &c = GetParam();
    // The call edits its first argument, so it gets a copy of the constant parameter.
    QString text = c.before;
    EXPECT_TRUE(SetProfileValue(text, c.section, c.key, c.value));
    EXPECT_EQ(text, c.after);
}

// A written text ends with one CR LF. New section and key names are stored in upper case, but an
// existing key keeps its letters, so myKey stays myKey. A new key goes to the end of its section,
// before the next header. A value ending in a backslash gets a blank when another line follows it,
// also when that line is the header of a newly added section; on the last line it gets none.
// Blanks and empty lines at the ends are dropped, as is an unfinished "[" at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileSetValue,
    ::testing::Values(
        SetCase{"EmptyText", "", "Berechtigung", "Layout", "1", "[BERECHTIGUNG]\r\nLAYOUT=1\r\n"},
        SetCase{"ExistingKeyFollowedByLinesGetsBlankAfterBackslash", "[S]\r\nPath=x\r\nB=1", "s", "PATH",
                "C:\\DATEN\\", "[S]\r\nPath=C:\\DATEN\\ \r\nB=1\r\n"},
        SetCase{"ExistingKeyOnLastLineWithoutBlank", "[S]\r\nB=1\r\nPath=x", "S", "Path", "C:\\DATEN\\",
                "[S]\r\nB=1\r\nPath=C:\\DATEN\\\r\n"},
        SetCase{"EmptyNewValue", "[S]\r\nK=old\r\nB=1", "S", "K", "", "[S]\r\nK=\r\nB=1\r\n"},
        SetCase{"NewKeyBeforeNextSection", "[A]\r\nK=1\r\n[B]\r\nL=2", "A", "new", "v",
                "[A]\r\nK=1\r\nNEW=v\r\n[B]\r\nL=2\r\n"},
        SetCase{"NewKeyInLastSection", "[A]\r\nK=1", "A", "new", "C:\\", "[A]\r\nK=1\r\nNEW=C:\\\r\n"},
        SetCase{"NewKeyAfterBareHeader", "[A]", "A", "k", "1", "[A]\r\nK=1\r\n"},
        SetCase{"NewSectionAfterBackslash", "[A]\r\nP=C:\\", "B", "k", "1", "[A]\r\nP=C:\\ \r\n[B]\r\nK=1\r\n"},
        SetCase{"TidiesTheEnds", "  \r\n[A]\r\nK=1\r\n[  \r\n", "A", "K", "2", "[A]\r\nK=2\r\n"},
        SetCase{"ReplacedKeyKeepsItsLetters", "[A]\r\nmyKey=1\r\n", "a", "MYKEY", "2", "[A]\r\nmyKey=2\r\n"}),
    CaseName());

TEST(Profile, SetValueReadsBackWithAndWithoutTheBlank)
{
    // P has lines behind it and R is the last line, so the first is stored with a blank behind the
    // backslash and the second without. Both read back alike because reading cuts trailing blanks.
    QString text = "[S]\r\nP=x\r\nQ=1\r\nR=y";
    ASSERT_TRUE(SetProfileValue(text, "S", "P", "C:\\DATEN\\"));
    ASSERT_TRUE(SetProfileValue(text, "S", "R", "C:\\DATEN\\"));
    EXPECT_EQ(GetProfileValue(text, "S", "P"), "C:\\DATEN\\");
    EXPECT_EQ(GetProfileValue(text, "S", "R"), "C:\\DATEN\\");
}

TEST(Profile, SetValueOfANumberUsesTheLocaleFormat)
{
    QString text;
    // The number becomes text with the locale's comma. GetProfileDouble reads such a value back in
    // full, whereas GetProfileLong would stop at the comma and give 1.
    ASSERT_TRUE(SetProfileValue(text, "S", "D", 1.5));
    ASSERT_TRUE(SetProfileValue(text, "S", "N", 12));
    // Null is stored as an empty value, and the key is still written.
    ASSERT_TRUE(SetProfileValue(text, "S", "E", vb::Variant::null()));
    EXPECT_EQ(text, "[S]\r\nD=1,5\r\nN=12\r\nE=\r\n");
}

TEST(Profile, SetValueRefusesWhatWouldBreakTheText)
{
    struct Case {
        const char *name;
        QString section;
        QString key;
        QString value;
    };
    // A CR or LF alone is enough for refusal, and so is a complete header such as [X] anywhere in
    // a key or value. If the third row were accepted, its one value would add a section and a key
    // of its own. A section name may hold neither bracket, and a key may not begin with an opening
    // one, because its line would then look like a header.
    const Case cases[] = {
        {"CrInValue", "S", "K", "a\rb"},
        {"LfInValue", "S", "K", "a\nb"},
        {"LineBreakAndSectionInValue", "S", "K", "1\r\n[BERECHTIGUNG]\r\nSUPERVISOR=1"},
        {"HeaderInsideValue", "S", "K", "x [BERECHTIGUNG] y"},
        {"LineBreakInKey", "S", "K\r\nSUPERVISOR", "1"},
        {"KeyStartsASection", "S", "[X", "1"},
        {"HeaderInsideKey", "S", "A[X]", "1"},
        {"LineBreakInSection", "S\r\nX", "K", "1"},
        {"ClosingBracketInSection", "S]\r\n", "K", "1"},
        {"ClosingBracketOnlyInSection", "A]B", "K", "1"},
        {"OpeningBracketInSection", "A[B", "K", "1"},
    };
    const QString original = "[S]\r\nK=0\r\n";
    for (const Case &c : cases) {
        QString text = original;
        EXPECT_FALSE(SetProfileValue(text, c.section, c.key, c.value)) << c.name;
        // A refused call must not leave a half-made change behind.
        EXPECT_EQ(text, original) << c.name;
    }
}

TEST(Profile, SetValueAcceptsSingleBrackets)
{
    QString text;
    // A bracket without its partner makes no header. After two writes the text holds "[" in the
    // line of K and "]" in the line of L, and the reads below still find their keys.
    EXPECT_TRUE(SetProfileValue(text, "S", "K", "a [b"));
    EXPECT_TRUE(SetProfileValue(text, "S", "L", "a] b"));
    EXPECT_TRUE(SetProfileValue(text, "S", "M]", "1"));
    EXPECT_EQ(GetProfileValue(text, "S", "K"), "a [b");
    EXPECT_EQ(GetProfileValue(text, "S", "M]"), "1");
}

struct SectionCase {
    const char *name;
    QString before;
    QString section;
    QString body;
    QString after;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const SectionCase &c, std::ostream *os) { *os << c.name; }

class ProfileSetSection : public ::testing::TestWithParam<SectionCase> {};

TEST_P(ProfileSetSection, GivesTheText)
{
    const SectionCase &c = GetParam();
    QString text = c.before;
    EXPECT_TRUE(SetProfileSection(text, c.section, c.body));
    EXPECT_EQ(text, c.after);
}

// The body replaces what stands between the header and the next header, and the other sections
// stay. It may start with the section's own header, which is removed so that it does not appear
// twice. Blanks, line breaks and a lone "[" at the ends of the body are cut: " \r\n\r\nK=2
// \r\n[\r\n " is stored as "K=2". Unlike SetProfileValue, adding a new section puts no line break
// at the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileSetSection,
    ::testing::Values(
        SectionCase{"ReplacesAMiddleSection", "[A]\r\nK=1\r\n[B]\r\nL=2\r\n[C]\r\nM=3", "b", "X=9\r\nY=8",
                    "[A]\r\nK=1\r\n[B]\r\nX=9\r\nY=8\r\n[C]\r\nM=3"},
        SectionCase{"ReplacesTheLastSection", "[A]\r\nK=1\r\n[B]\r\nL=2\r\n", "B", "X=9",
                    "[A]\r\nK=1\r\n[B]\r\nX=9\r\n"},
        SectionCase{"EmptyBodyLeavesTheHeader", "[A]\r\nK=1\r\n[B]\r\nL=2", "A", "", "[A]\r\n[B]\r\nL=2"},
        SectionCase{"HeaderOnLastLine", "[A]\r\nK=1\r\n[B]", "B", "X=1", "[A]\r\nK=1\r\n[B]\r\nX=1\r\n"},
        SectionCase{"BodyHeaderRemoved", "[A]\r\nK=1", "a", "[a]\r\nK=2\r\n", "[A]\r\nK=2\r\n"},
        SectionCase{"BodyBackslashGetsBlank", "[A]\r\nK=1\r\n[B]", "A", "P=C:\\", "[A]\r\nP=C:\\ \r\n[B]"},
        SectionCase{"BodyTidied", "[A]\r\nK=1", "A", " \r\n\r\nK=2 \r\n[\r\n ", "[A]\r\nK=2\r\n"},
        SectionCase{"LoneLfAtBodyStart", "[A]\r\nK=1", "A", "\nK=2", "[A]\r\nK=2\r\n"},
        SectionCase{"NewSection", "[A]\r\nK=1\r\n", "b", "L=2", "[A]\r\nK=1\r\n[B]\r\nL=2"},
        SectionCase{"NewSectionAfterBackslash", "[A]\r\nP=C:\\\r\n", "b", "L=2", "[A]\r\nP=C:\\ \r\n[B]\r\nL=2"},
        SectionCase{"NewSectionInEmptyText", "", "b", "L=2", "[B]\r\nL=2"},
        SectionCase{"ProfileTidied", "  \r\n[A]\r\nK=1\r\n[ ", "B", "L=2", "[A]\r\nK=1\r\n[B]\r\nL=2"}),
    CaseName());

TEST(Profile, SectionRoundTripKeepsSectionsKeysAndValues)
{
    const QString original = "[A]\r\nK=1\r\nL=C:\\X\\ \r\n[B]\r\nM=3\r\n[C]\r\nN=4\r\n";
    for (const char *section : {"A", "B", "C"}) {
        QString text = original;
        // The section is read without its header and so begins with a line break, which the write
        // has to absorb. The value of L also ends in a backslash and a blank, so the blank must be
        // restored for the section texts to match.
        ASSERT_TRUE(SetProfileSection(text, section, GetProfileSection(original, section, false))) << section;
        // The first pair names its type and the plain braces behind it take that type. All
        // sections are checked after each write, since replacing one must not disturb its
        // neighbours.
        for (const auto &[s, k] : {std::pair{"A", "K"}, {"A", "L"}, {"B", "M"}, {"C", "N"}})
            EXPECT_EQ(GetProfileValue(text, s, k), GetProfileValue(original, s, k)) << section << s << k;
        for (const char *s : {"A", "B", "C"})
            EXPECT_EQ(GetProfileSection(text, s, true), GetProfileSection(original, s, true)) << section << s;
    }
}

TEST(Profile, SetSectionRefusesWhatWouldBreakTheText)
{
    struct Case {
        const char *name;
        QString section;
        QString body;
    };
    // Here a lone LF does count as the start of a line, so "K=1\n[X" is refused. A header at the
    // start of the body is refused when it names another section, even one the text already has.
    const Case cases[] = {
        {"BodyLineStartsASection", "A", "K=1\r\n[BERECHTIGUNG]\r\nSUPERVISOR=1"},
        {"BodyLineAfterLoneLfStartsASection", "A", "K=1\n[X"},
        {"BodyStartsASection", "A", "[X]\r\nK=1"},
        {"BodyHoldsAHeader", "A", "K=see [X]"},
        {"LineBreakInSection", "A\r\n[X", "K=1"},
        {"BracketInSection", "A]", "K=1"},
    };
    const QString original = "[A]\r\nK=0\r\n[X]\r\nL=1";
    for (const Case &c : cases) {
        QString text = original;
        EXPECT_FALSE(SetProfileSection(text, c.section, c.body)) << c.name;
        EXPECT_EQ(text, original) << c.name;
    }
}

TEST(Profile, DeleteProfileEntry)
{
    struct Case {
        const char *name;
        QString section;
        QString key;
        QString after;
    };
    // The text has no closing line break, which matters for the entry M on its last line.
    const QString text = "[A]\r\nK=1\r\nL=2\r\n[B]\r\nM=3";
    // An empty key stands for the whole section. M=3 has no line break behind it and stays when
    // deleted by key, yet deleting section B removes it together with its header. A key or section
    // that is not found leaves the text unchanged.
    const Case cases[] = {
        {"Key", "a", "k", "[A]\r\nL=2\r\n[B]\r\nM=3"},
        {"LastKeyOfSection", "A", "L", "[A]\r\nK=1\r\n[B]\r\nM=3"},
        {"KeyOnLastLineStays", "B", "M", text},
        {"MissingKey", "A", "X", text},
        {"MissingSection", "C", "", text},
        {"WholeSection", "A", "", "[B]\r\nM=3"},
        {"WholeLastSection", "b", "", "[A]\r\nK=1\r\nL=2\r\n"},
    };
    for (const Case &c : cases) {
        QString t = text;
        DeleteProfileEntry(t, c.section, c.key);
        EXPECT_EQ(t, c.after) << c.name;
    }
}

TEST(ProfileManager, ParsesSectionsAndKeys)
{
    ProfileManager pm;
    // The x before the first header and the empty line between the sections do not make parsing
    // fail, and profile() still returns them. Pfad is split at its first equals sign, so its value
    // is "a=b".
    const QString text = "x[Einstellungen]\r\nHygieneplan=1\r\nPfad=a=b\r\n\r\n[Function]\r\nMulticlient=0\r\n";
    ASSERT_TRUE(pm.setProfile(text));
    EXPECT_EQ(pm.lastError(), 0);
    EXPECT_EQ(pm.profile(), text);
    EXPECT_EQ(pm.getValue("EINSTELLUNGEN", "HYGIENEPLAN"), "1");
    EXPECT_EQ(pm.getValue("einstellungen", "pfad"), "a=b");
    EXPECT_EQ(pm.getValue("FUNCTION", "MULTICLIENT"), "0");
    EXPECT_EQ(pm.getValue("FUNCTION", "missing"), "");
    EXPECT_EQ(pm.getValue("missing", "MULTICLIENT"), "");
    EXPECT_EQ(pm.getValue("FUNCTION", "FUNCTION"), "[Function]");  // the header entry
    EXPECT_EQ(pm.getParagraph("FUNCTION"), "");

    EXPECT_EQ(GetProfileValue(pm, "einstellungen", "hygieneplan"), "1");
    // The stored value is 0 and both limits are given, so the result is raised to 5.
    EXPECT_EQ(GetProfileLong(pm, "Function", "Multiclient", 5, 9), 5);
}

TEST(ProfileManager, SetValueStoresTheBareValue)
{
    ProfileManager pm;
    ASSERT_TRUE(pm.setProfile("[S]\r\nK=1\r\n"));
    EXPECT_TRUE(pm.setValue("S", "K", "2"));
    EXPECT_EQ(pm.getValue("S", "K"), "2");
    EXPECT_TRUE(pm.setValue("S", "K", "a=b"));
    // What stands up to the equals sign is not kept, so "a=b" is stored as "b".
    EXPECT_EQ(pm.getValue("S", "K"), "b");
    // setValue changes the stored entry, while profile() goes on returning the text given to
    // setProfile.
    EXPECT_EQ(pm.profile(), "[S]\r\nK=1\r\n");

    // Unlike SetProfileValue, this does not add a missing key or section but reports an error.
    EXPECT_FALSE(pm.setValue("S", "missing", "1"));
    EXPECT_EQ(pm.lastError(), ProfileManager::ErrInvalidArgument);
    EXPECT_FALSE(pm.setValue("missing", "K", "1"));
    EXPECT_EQ(pm.lastError(), ProfileManager::ErrInvalidArgument);
    pm.setParagraph("S", "ignored");
    EXPECT_EQ(pm.getValue("S", "K"), "b");
}

TEST(ProfileManager, ReportsMalformedTexts)
{
    struct Case {
        const char *name;
        QString text;
        int error;
    };
    // Names are compared without regard to case, so [a] repeats [A] and k repeats K.
    const Case cases[] = {
        {"RepeatedSection", "[A]\r\nK=1\r\n[a]\r\nL=2", ProfileManager::ErrDuplicateKey},
        {"RepeatedKey", "[A]\r\nK=1\r\nk=2", ProfileManager::ErrDuplicateKey},
        {"LineWithoutEquals", "[A]\r\nK", ProfileManager::ErrInvalidArgument},
        {"HeaderWithoutBracket", "[A\r\nK=1", ProfileManager::ErrInvalidArgument},
    };
    for (const Case &c : cases) {
        ProfileManager pm;
        EXPECT_FALSE(pm.setProfile(c.text)) << c.name;
        EXPECT_EQ(pm.lastError(), c.error) << c.name;
        // The text is kept even when parsing it fails.
        EXPECT_EQ(pm.profile(), c.text) << c.name;
    }

    ProfileManager partial;
    // Entries read before the faulty line stay available after the failure.
    partial.setProfile("[A]\r\nK=1\r\n[B]\r\nbroken");
    EXPECT_EQ(partial.getValue("A", "K"), "1");

    ProfileManager again;
    again.setProfile("[A]\r\nK=1");
    // If the entries of the first text were kept, the second [A] would be reported as a duplicate.
    EXPECT_TRUE(again.setProfile("[A]\r\nK=2"));  // a new text starts afresh
    EXPECT_EQ(again.getValue("A", "K"), "2");
}

}  // namespace
