/*
 * Checks how CmdLineParameterCls takes a command line of .TAG=value switches apart. The order of
 * calls matters: setCommandLine stores the text, SetCmdLineParameter registers the tags and
 * parses, and Item and ErrMessage then give the outcome. The table runs each line through that
 * path with the same two tags; the single tests after it take length limits, failed parses,
 * registration and the searches. The last test checks that GLOBAL hands out one shared object
 * until ReleaseAll drops it.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "tests/util/CaseName.h"
#include "util/CmdLineParameterCls.h"
#include "util/Global.h"

namespace {

const QStringList StartTags = {"INI", "VB"};

// An empty ini or vb stands both for a switch that was not found and for one with an empty value,
// as Item gives the same text for the two.
struct ParseCase {
    // CaseName makes this the test's name, so it has to be unique in the table and hold letters,
    // digits and underscores alone.
    const char *name;
    QString commandLine;
    QString ini;
    QString vb;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.name; }

class CmdLineParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CmdLineParse, GivesTheValues)
{
    const ParseCase &c = GetParam();
    CmdLineParameterCls cmd;
    cmd.setCommandLine(c.commandLine);
    cmd.SetCmdLineParameter(StartTags);
    EXPECT_EQ(cmd.Item("INI"), c.ini);
    EXPECT_EQ(cmd.Item("VB"), c.vb);
    EXPECT_EQ(cmd.ErrMessage(), "");
}

// A value starts after the equals sign and ends before the next registered switch that has a blank
// in front. In .INI=a .INI=b the second .INI starts no new value, so INI gives a .INI=b.
INSTANTIATE_TEST_SUITE_P(
    Cases, CmdLineParse,
    ::testing::Values(
        ParseCase{"BothSwitches", R"(.INI=C:\x\a.ini .VB=1)", R"(C:\x\a.ini)", "1"},
        ParseCase{"TagsIgnoreCaseValuesKeepIt", ".vb=1 .ini=A.ini", "A.ini", "1"},
        ParseCase{"QuotesStay", R"(.INI="C:\Program Files\a.ini" .VB=1)", R"("C:\Program Files\a.ini")", "1"},
        ParseCase{"UnregisteredSwitchBelongsToTheValue", ".INI=a.ini .XYZ=5", "a.ini .XYZ=5", ""},
        ParseCase{"RepeatedTagBelongsToTheValue", ".INI=a .INI=b", "a .INI=b", ""},
        ParseCase{"BlankBeforeTheDotRequired", "x.INI=a", "", ""},
        ParseCase{"EmptyCommandLine", "", "", ""},
        ParseCase{"BlankCommandLine", "   ", "", ""},
        ParseCase{"EmptyValue", ".INI= .VB=1", "", "1"},
        ParseCase{"ValueTrimmed", "  .INI=   a.ini   ", "a.ini", ""},
        ParseCase{"LeadingWordsIgnored", "foo bar .VB=1", "", "1"},
        ParseCase{"NoEqualsSign", ".INI a.ini", "", ""},
        ParseCase{"NonLatinAndNul", QStringLiteral(".INI=\u00e4\u65e5") + QChar(0) + QStringLiteral(" .VB=1"),
                  QStringLiteral("\u00e4\u65e5") + QChar(0), "1"}),
    CaseName());

TEST(CmdLineParameterCls, UnregisteredTagIsEmpty)
{
    CmdLineParameterCls cmd;
    cmd.setCommandLine(".INI=a .XYZ=5");
    cmd.SetCmdLineParameter(StartTags);
    EXPECT_EQ(cmd.Item("xyz"), "");
    EXPECT_EQ(cmd.Item(" ini "), "a .XYZ=5");
}

TEST(CmdLineParameterCls, SwitchBeyondPosition9999IsNeverTaken)
{
    CmdLineParameterCls cmd;
    // The .VB=1 part and its blank take 6 positions and the filler 10000, so the dot of .INI
    // stands at position 10008. The value of VB runs on into the filler.
    cmd.setCommandLine(".VB=1 " + QString(10000, QLatin1Char('x')) + " .INI=a.ini");
    cmd.SetCmdLineParameter(StartTags);
    EXPECT_EQ(cmd.Item("INI"), "");
    EXPECT_TRUE(cmd.Item("VB").startsWith("1 xxx"));
    EXPECT_EQ(cmd.ErrMessage(), "");
}

TEST(CmdLineParameterCls, TooLongCommandLineSetsTheErrorAndKeepsTheTags)
{
    CmdLineParameterCls cmd;
    cmd.setCommandLine(".INI=a.ini .VB=1 " + QString(CmdLineParameterCls::MaxCommandLineLength, QLatin1Char('x')));
    cmd.SetCmdLineParameter(StartTags);
    EXPECT_EQ(cmd.ErrMessage(), CmdLineParameterCls::ParseErrorText);
    EXPECT_FALSE(cmd.ErrMessage().isEmpty());
    EXPECT_EQ(cmd.tags(), StartTags);
    EXPECT_EQ(cmd.Item("INI"), "");
    EXPECT_EQ(cmd.Item("VB"), "");

    // A later parse of a valid command line clears the error.
    cmd.setCommandLine(".VB=1");
    cmd.SetCmdLineParameter(StartTags);
    EXPECT_EQ(cmd.ErrMessage(), "");
    EXPECT_EQ(cmd.Item("VB"), "1");
}

TEST(CmdLineParameterCls, LongestCommandLineIsParsed)
{
    CmdLineParameterCls cmd;
    QString line = ".VB=1 .INI=";
    // Fills the line to exactly the limit. The text so far has 11 characters, which are the 11
    // taken off the expected length of INI below.
    line += QString(CmdLineParameterCls::MaxCommandLineLength - line.size(), QLatin1Char('a'));
    cmd.setCommandLine(line);
    cmd.SetCmdLineParameter(StartTags);
    EXPECT_EQ(cmd.ErrMessage(), "");
    EXPECT_EQ(cmd.Item("VB"), "1");
    EXPECT_EQ(cmd.Item("INI").size(), CmdLineParameterCls::MaxCommandLineLength - 11);
}

TEST(CmdLineParameterCls, OverlappingSwitchesSetTheErrorAndKeepEarlierValues)
{
    // The tag "A .B" holds a blank and a dot, so the switch .B= starts inside it.
    CmdLineParameterCls cmd;
    cmd.setCommandLine(".X=1 .A .B=2");
    // Counted from 1, .A .B= covers positions 6 to 11 and .B= positions 9 to 11, so no value fits
    // between the two switches. The parse ends with the error, yet X, which comes before them,
    // keeps its 1.
    cmd.SetCmdLineParameter({"X", "A .B", "B"});
    EXPECT_EQ(cmd.ErrMessage(), CmdLineParameterCls::ParseErrorText);
    EXPECT_EQ(cmd.Item("X"), "1");
    EXPECT_EQ(cmd.Item("A .B"), "");
    EXPECT_EQ(cmd.Item("B"), "");
}

TEST(CmdLineParameterCls, RegistrationTrimsUpperCasesAndSkipsBlanks)
{
    CmdLineParameterCls cmd;
    cmd.InitCmdLineParameter({" ini ", "", "  ", "vb", "INI"});
    EXPECT_EQ(cmd.tags(), QStringList({"VB", "INI"}));  // a tag set again moves to the end
    EXPECT_EQ(cmd.Item("ini"), "");
}

TEST(CmdLineParameterCls, InitResetsAValue)
{
    CmdLineParameterCls cmd;
    cmd.setCommandLine(".VB=1");
    cmd.SetCmdLineParameter(StartTags);
    ASSERT_EQ(cmd.Item("VB"), "1");
    cmd.InitCmdLineParameter({"vb"});
    EXPECT_EQ(cmd.Item("VB"), "");
}

TEST(CmdLineParameterCls, FoundTagsNeedsARegisteredTagAfterABlank)
{
    struct Case {
        QString commandLine;
        bool found;
    };
    const Case cases[] = {
        {".ini=a", true},
        {"x .VB=1", true},
        {"x.VB=1", false},
        {".XYZ=1", false},
        {".INI a", false},
        {"", false},
        {"   ", false},
    };
    for (const Case &c : cases) {
        CmdLineParameterCls cmd;
        cmd.InitCmdLineParameter(StartTags);
        // The line may be set after the tags: FoundTags searches the current command line and
        // needs no parse before it.
        cmd.setCommandLine(c.commandLine);
        EXPECT_EQ(cmd.FoundTags(), c.found) << c.commandLine.toStdString();
    }
}

TEST(CmdLineParameterCls, FoundLooksForAnyTagOfTheArray)
{
    CmdLineParameterCls cmd;
    // No blank stands before the dot, which FoundTags would turn down, but Found takes it. One
    // matching tag in the list is enough.
    cmd.setCommandLine("x.Debug=1");
    EXPECT_TRUE(cmd.Found({" debug "}));
    EXPECT_TRUE(cmd.Found({"", "other", "DEBUG"}));
    EXPECT_FALSE(cmd.Found({"other"}));
    EXPECT_FALSE(cmd.Found({"", "  "}));
    EXPECT_FALSE(cmd.Found({}));

    cmd.setCommandLine(" ");
    EXPECT_FALSE(cmd.Found({"DEBUG"}));
}

TEST(CmdLineParameterCls, OldParseRegistersTagsAndFailsOnANonBlankCommandLine)
{
    CmdLineParameterCls blank;
    QStringList tags = StartTags;
    blank.SetCmdLineParameterOld(tags);
    EXPECT_EQ(blank.ErrMessage(), "");
    EXPECT_EQ(blank.tags(), StartTags);
    EXPECT_EQ(blank.Item("INI"), "");

    CmdLineParameterCls given;
    given.setCommandLine(".INI=a .VB=1");
    given.SetCmdLineParameterOld(tags);
    EXPECT_EQ(given.ErrMessage(), CmdLineParameterCls::ParseErrorText);
    EXPECT_EQ(given.tags(), StartTags);
    EXPECT_EQ(given.Item("INI"), "");
    EXPECT_EQ(given.Item("VB"), "");
    EXPECT_EQ(tags, StartTags);
}

TEST(GlobalStore, HandsOutOneCommandLineObject)
{
    // Drops an object an earlier test may have left, so the first call below starts from a new
    // one.
    GLOBAL::ReleaseAll();
    CmdLineParameterCls &first = GLOBAL::CmdLineParameter();
    first.setCommandLine(".VB=1");
    first.SetCmdLineParameter(StartTags);
    EXPECT_EQ(&GLOBAL::CmdLineParameter(), &first);
    EXPECT_EQ(GLOBAL::CmdLineParameter().Item("VB"), "1");

    // After this the reference first must not be used again; the checks fetch the object anew and
    // find neither the value nor the tags.
    GLOBAL::ReleaseAll();
    EXPECT_EQ(GLOBAL::CmdLineParameter().Item("VB"), "");
    EXPECT_TRUE(GLOBAL::CmdLineParameter().tags().isEmpty());
    GLOBAL::ReleaseAll();
}

}  // namespace
