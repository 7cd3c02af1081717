/*
 * Checks the Variant value type: the type its constructors choose, its conversion to numbers,
 * texts, dates and truth values, and the comparison of two values. A conversion that fails returns
 * a fallback and clears an optional flag, so the tests look at value and flag together. Texts are
 * read and written in the current locale, German here unless a ScopedLocale is in force. Equality
 * asks for the same type and value, while compare() brings unlike types together first.
 */
#include <gtest/gtest.h>

#include "tests/platform/vb/Printing.h"

#include "platform/vb/Dates.h"
#include "platform/vb/Locale.h"
#include "platform/vb/Variant.h"

using namespace vb;

TEST(VbVariant, TypesOfTheConstructors)
{
    EXPECT_EQ(Variant().type(), VarType::Empty);
    EXPECT_EQ(Variant::null().type(), VarType::Null);
    EXPECT_EQ(Variant(true).type(), VarType::Boolean);
    EXPECT_EQ(Variant(qint16(3)).type(), VarType::Integer);
    EXPECT_EQ(Variant(3).type(), VarType::Long);
    // A 64-bit number that fits 32 bits becomes a Long; 1 << 40 does not fit and becomes a Double.
    EXPECT_EQ(Variant(qint64(3)).type(), VarType::Long);
    EXPECT_EQ(Variant(qint64(1) << 40).type(), VarType::Double);
    EXPECT_EQ(Variant(3.0).type(), VarType::Double);
    EXPECT_EQ(Variant("x").type(), VarType::String);
    EXPECT_EQ(Variant::currency(1.23456).type(), VarType::Currency);
    // Currency keeps four decimals and is rounded when the value is made, so number() no longer
    // sees the fifth.
    EXPECT_DOUBLE_EQ(Variant::currency(1.23456).number(), 1.2346);
    EXPECT_DOUBLE_EQ(Variant::currency(0.00005).number(), 0);  // half to even
    EXPECT_EQ(Variant::date(1).type(), VarType::Date);
    // True counts as -1, which also shows in the conversion of the text "True" and in compare().
    EXPECT_DOUBLE_EQ(Variant(true).number(), -1);
}

TEST(VbVariant, CIntAndCLngRoundHalfToEven)
{
    // The rows stay within 16 bits so that the same table serves both conversions; 32767.4 is the
    // upper edge, as it still rounds down.
    struct Case {
        double in;
        int out;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {-1.5, -2}, {2.6, 3}, {32767.4, 32767}};
    for (const Case &c : cases) {
        EXPECT_EQ(Variant(c.in).toInt(), c.out) << c.in;
        EXPECT_EQ(Variant(c.in).toLong(), c.out) << c.in;
    }
}

TEST(VbVariant, CIntAndCLngOverflowIsNoValue)
{
    // The expected flag changes from call to call, so a conversion that forgets to write it fails
    // the check after it.
    bool ok = true;
    EXPECT_EQ(Variant(32767.5).toInt(&ok), 0);  // rounds to 32768
    EXPECT_FALSE(ok);
    EXPECT_EQ(Variant(-32768.5).toInt(&ok), -32768);  // rounds to the even -32768
    EXPECT_TRUE(ok);
    // 2147483648 is 2^31, one more than a Long can hold, while -2^31 just fits.
    EXPECT_EQ(Variant(2147483648.0).toLong(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Variant(-2147483648.0).toLong(&ok), std::numeric_limits<qint32>::min());
    EXPECT_TRUE(ok);
}

TEST(VbVariant, CoercionOfTexts)
{
    // A point is the thousands sign in German, so "1.5" reads as 15. The words for true and false
    // are taken in either case, and an empty text is a failure, unlike an Empty value.
    struct Case {
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        {"1,5", true, 1.5}, {" 2 ", true, 2}, {"True", true, -1}, {"false", true, 0},
        {"abc", false, 0},  {"", false, 0},   {"1.5", true, 15},
    };
    for (const Case &c : cases) {
        // Starts as the opposite of what is expected, so the call has to set it.
        bool ok = !c.ok;
        EXPECT_DOUBLE_EQ(Variant(c.text).toDouble(&ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    bool ok = false;
    // The text is read by the locale and then rounded half to even: 2.5 goes to 2 and 3.5 to 4.
    EXPECT_EQ(Variant("2,5").toInt(&ok), 2);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Variant("3,5").toLong(), 4);
    EXPECT_TRUE(Variant("1").toBool());
    EXPECT_FALSE(Variant("0").toBool());
}

TEST(VbVariant, NullAndEmptyCoerce)
{
    bool ok = true;
    // Null has no numeric value, so the 0 comes with a cleared flag. Empty converts to a genuine 0
    // below and sets it; as texts both are empty.
    EXPECT_DOUBLE_EQ(Variant::null().toDouble(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Variant::null().toString(), QString());
    EXPECT_DOUBLE_EQ(Variant().toDouble(&ok), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Variant().toString(), QString());
    Variant::null().toDate(&ok);
    EXPECT_FALSE(ok);
}

TEST(VbVariant, CStrFollowsTheLocale)
{
    EXPECT_EQ(Variant(1.5).toString(), QString("1,5"));
    EXPECT_EQ(Variant(12).toString(), QString("12"));
    EXPECT_EQ(Variant(-1e20).toString(), QString("-1E+20"));
    EXPECT_EQ(Variant::currency(2.5).toString(), QString("2,5"));
    EXPECT_EQ(Variant(true).toString(), QString("True"));
    EXPECT_EQ(Variant(false).toString(), QString("False"));
    // The fraction times 86400 is a hair under 50620 seconds, which is 14:03:40. The time must
    // therefore be rounded to the nearest second; cutting it would show 14:03:39.
    EXPECT_EQ(Variant::date(44196.5858796296).toString(), QString("31.12.2020 14:03:40"));
    // A zero time part is left out, and so is a zero day part in the next check; when both are
    // zero the time is shown.
    EXPECT_EQ(Variant::date(44196).toString(), QString("31.12.2020"));
    EXPECT_EQ(Variant::date(0.5).toString(), QString("12:00:00"));
    EXPECT_EQ(Variant::date(0).toString(), QString("00:00:00"));
    ScopedLocale english(Locale::english());
    EXPECT_EQ(Variant(1.5).toString(), QString("1.5"));
    EXPECT_EQ(Variant::date(44196.5858796296).toString(), QString("12/31/2020 2:03:40 PM"));
}

TEST(VbVariant, CDateOfTextsAndNumbers)
{
    bool ok = false;
    EXPECT_DOUBLE_EQ(Variant("31.12.2020").toDate(&ok), 44196);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(Variant(44196.25).toDate(&ok), 44196.25);
    EXPECT_TRUE(ok);
    Variant("44196").toDate(&ok);  // a number in a text is no date text
    EXPECT_FALSE(ok);
    // A day the month does not have is refused, not carried over into March.
    Variant("31.02.2020").toDate(&ok);
    EXPECT_FALSE(ok);
}

TEST(VbVariant, IsNumericAndIsDate)
{
    // Empty passes as 0, Null does not. A date is not numeric although it holds a number.
    EXPECT_TRUE(Variant().isNumeric());
    EXPECT_FALSE(Variant::null().isNumeric());
    EXPECT_TRUE(Variant(true).isNumeric());
    EXPECT_TRUE(Variant("1,5").isNumeric());
    EXPECT_FALSE(Variant("x").isNumeric());
    EXPECT_FALSE(Variant::date(1).isNumeric());
    EXPECT_TRUE(IsDate(Variant::date(1)));
    EXPECT_TRUE(IsDate(Variant("1.6.2023")));
    // IsDate refuses a plain number even though toDate() accepts one, as 44196.25 above shows.
    EXPECT_FALSE(IsDate(Variant(5)));
    EXPECT_FALSE(IsDate(Variant::null()));
}

TEST(VbVariant, EqualityNeedsTypeAndValue)
{
    EXPECT_EQ(Variant(1), Variant(1));
    // Long 1 and Double 1.0 differ here, while compare() finds a 2 of two numeric types equal.
    EXPECT_NE(Variant(1), Variant(1.0));
    EXPECT_NE(Variant("a"), Variant("A"));
    // Null equals itself here, whereas the VB operator = would yield Null.
    EXPECT_EQ(Variant::null(), Variant::null());
    EXPECT_NE(Variant::null(), Variant());
}

TEST(VbVariant, CompareAsTheOperators)
{
    struct Case {
        Variant a, b;
        // True ignores case when two texts are compared; false goes by character code.
        bool text;
        // The sign tells how a stands to b. Against a number, "1,0E1" is read in the locale as 10
        // and ties with it, while "x" cannot be read and comes after it. Against a date the text
        // is read as a date: 1.1.2021 is day 44197, so 44196 comes before it.
        int expected;
    } cases[] = {
        {Variant(1), Variant(2.5), false, -1},
        {Variant(qint16(2)), Variant(2.0), false, 0},
        {Variant("a"), Variant("B"), false, 1},  // binary: "B" < "a"
        {Variant("a"), Variant("B"), true, -1},
        {Variant("ä"), Variant("Ä"), true, 0},
        {Variant(10), Variant("9"), false, 1},  // a numeric text by value
        {Variant(10), Variant("1,0E1"), false, 0},
        {Variant(10), Variant("x"), false, -1},  // a number before a text
        {Variant("x"), Variant(10), false, 1},
        {Variant(), Variant(""), false, 0},  // Empty as ""
        {Variant(), Variant("a"), false, -1},
        {Variant(), Variant(0), false, 0},   // Empty as 0
        {Variant(true), Variant(-1), false, 0},
        {Variant::date(44196), Variant("31.12.2020"), false, 0},
        {Variant::date(44196), Variant("1.1.2021"), false, -1},
        {Variant::null(), Variant(0), false, -1},
        {Variant::null(), Variant::null(), false, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(compare(c.a, c.b, c.text), c.expected) << c.a.toString().toStdString() << " vs "
                                                         << c.b.toString().toStdString();
    }
}
