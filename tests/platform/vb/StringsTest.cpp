#include <gtest/gtest.h>

#include "platform/vb/Strings.h"
#include "platform/vb/Variant.h"

using namespace vb;

TEST(VbStrings, UCaseKeepsSharpS)
{
    EXPECT_EQ(UCase("straße"), QString("STRAßE"));
    EXPECT_EQ(LCase("ÄÖÜ"), QString("äöü"));
}

TEST(VbStrings, TrimRemovesBlanksOnly)
{
    EXPECT_EQ(Trim("  a\t "), QString("a\t"));
}

TEST(VbStrings, InStrBinaryAndText)
{
    EXPECT_EQ(InStr("abcA", "A"), 4);
    EXPECT_EQ(InStr("abcA", "A", TextCompare), 1);
    EXPECT_EQ(InStr(2, "abcabc", "a"), 4);
    EXPECT_EQ(InStr(9, "abc", "a"), 0);
}

TEST(VbNumbers, CIntAndCLngRoundHalfToEven)
{
    struct Case {
        double in;
        int out;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {2.6, 3}};
    for (const Case &c : cases) {
        EXPECT_EQ(Variant(c.in).toInt(), c.out) << c.in;
        EXPECT_EQ(Variant(c.in).toLong(), c.out) << c.in;
    }
}

TEST(VbNumbers, ValReadsTheLeadingNumber)
{
    EXPECT_DOUBLE_EQ(Val("12,7"), 12);
    EXPECT_DOUBLE_EQ(Val(" 1 2.5x"), 12.5);
    EXPECT_DOUBLE_EQ(Val("x1"), 0);
    EXPECT_DOUBLE_EQ(Val("&HFF"), 255);
}
