/*
 * Pins down dates kept as day numbers: day 0 is 30.12.1899, whole days are the integer part and
 * the time of day is the fraction. Tests build such a number from calendar values, run one
 * function on it and usually turn the result back into a Qt date for comparison. The fixture swaps
 * the clock for a fixed one, which also supplies the year for texts that leave it out. Input that
 * can't be handled is reported through a bool, not by a special number. German order and names
 * apply unless a test sets another locale for its scope.
 */
#include <gtest/gtest.h>

#include "tests/platform/vb/Printing.h"

#include "platform/vb/Dates.h"
#include "platform/vb/Locale.h"

using namespace vb;

namespace {

// A fixed clock for every test here; the system clock comes back afterwards.
class VbDates : public ::testing::Test {
protected:
    // The function reads `now` afresh at each call, so a test could move the clock by assigning to
    // it. It holds a pointer to this fixture and must not outlive it.
    void SetUp() override
    {
        setClockSource([this] { return now; });
    }
    // An empty source drops the function set above before the fixture it points to is destroyed.
    void TearDown() override { setClockSource({}); }

    // The half second is there on purpose: Timer() has to keep it, while Now() and Time() have to
    // drop it.
    QDateTime now = QDateTime(QDate(2024, 3, 15), QTime(10, 30, 15, 500));
};

// Expected values built here rest on fromDateTime() themselves, so the tests also compare with
// literal numbers such as -1.25.
double day(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return fromDateTime(QDateTime(QDate(y, m, d), QTime(h, n, s)));
}

}  // namespace

TEST_F(VbDates, DayNumbersOfKnownDates)
{
    // Each pair is checked in both directions. 1.1.1900 is day 2, since day 1 is 31.12.1899, and
    // the days before day 0 count down from -1.
    struct Case {
        QDate date;
        double number;
    } cases[] = {
        {QDate(1899, 12, 30), 0},      {QDate(1899, 12, 31), 1},     {QDate(1900, 1, 1), 2},
        {QDate(1899, 12, 29), -1},     {QDate(2020, 12, 31), 44196}, {QDate(100, 1, 1), kMinDate},
        {QDate(9999, 12, 31), 2958465},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(fromQDate(c.date), c.number) << c.date.toString().toStdString();
        EXPECT_EQ(toQDate(c.number), c.date) << c.number;
    }
    // One day beyond either end of the range gives an invalid date, not a wrapped one.
    EXPECT_FALSE(toQDate(kMinDate - 1).isValid());
    EXPECT_FALSE(toQDate(2958466).isValid());
}

TEST_F(VbDates, NegativeDayNumbersKeepTheTimeInTheFraction)
{
    // -1.25 is 29.12.1899 06:00, not 28.12.1899 18:00.
    EXPECT_DOUBLE_EQ(day(1899, 12, 29, 6), -1.25);
    // The integer part is cut towards zero and the fraction then counts forward from midnight:
    // -1.25 is day -1 plus a quarter day, 06:00. By the same rule -0.5 and 0.5 mean the same
    // moment, noon on day 0.
    EXPECT_EQ(toDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(toDateTime(-0.5), QDateTime(QDate(1899, 12, 30), QTime(12, 0)));
    EXPECT_EQ(toDateTime(44196.75), QDateTime(QDate(2020, 12, 31), QTime(18, 0)));
    EXPECT_EQ(toQTime(0.99999999), QTime(0, 0));  // rounds into the next day
    EXPECT_EQ(toQDate(0.99999999), QDate(1899, 12, 31));
    // Day -1 is 29.12.1899, and 0.99999999 of a day rounds up to a full one, so the date moves
    // forward to the 30th although the number is negative.
    EXPECT_EQ(toQDate(-1.99999999), QDate(1899, 12, 30));
}

TEST_F(VbDates, ClockSourceFeedsNowDateTimeAndTimer)
{
    EXPECT_DOUBLE_EQ(Date(), fromQDate(QDate(2024, 3, 15)));
    EXPECT_DOUBLE_EQ(Now(), day(2024, 3, 15, 10, 30, 15));  // whole seconds
    EXPECT_DOUBLE_EQ(Time(), TimeSerial(10, 30, 15));
    // Seconds since midnight with their fraction: 10 * 3600 + 30 * 60 + 15.5 = 37815.5.
    EXPECT_DOUBLE_EQ(Timer(), 37815.5);
    EXPECT_EQ(currentDateTime(), now);
}

TEST_F(VbDates, DateSerialCarriesOver)
{
    // Month and day may lie outside their ranges and carry into the neighbouring month or year:
    // day 0 is the last day of the month before, and month -11 of 2020 is January 2019. Years 5
    // and 29 fall in the 2000s, 30 and 99 in the 1900s, and 100 is taken as written. The century
    // is settled before the carry, so month 13 of year 99 is January 2000.
    struct Case {
        int y, m, d;
        QDate expected;
    } cases[] = {
        {2020, 13, 1, QDate(2021, 1, 1)},  {2020, 3, 0, QDate(2020, 2, 29)},  {2020, 1, -1, QDate(2019, 12, 30)},
        {2020, 0, 1, QDate(2019, 12, 1)},  {2020, 2, 30, QDate(2020, 3, 1)},  {2020, -11, 1, QDate(2019, 1, 1)},
        {5, 6, 1, QDate(2005, 6, 1)},      {29, 1, 1, QDate(2029, 1, 1)},     {30, 1, 1, QDate(1930, 1, 1)},
        {99, 13, 1, QDate(2000, 1, 1)},    {100, 1, 1, QDate(100, 1, 1)},
    };
    for (const Case &c : cases) {
        // The flag starts with the opposite value, so the check proves that the call set it.
        bool ok = false;
        EXPECT_EQ(toQDate(DateSerial(c.y, c.m, c.d, &ok)), c.expected) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    DateSerial(10000, 1, 1, &ok);
    EXPECT_FALSE(ok);
    DateSerial(100, 1, 0, &ok);  // before the first valid day
    EXPECT_FALSE(ok);
}

TEST_F(VbDates, TimeSerialCarriesOver)
{
    EXPECT_DOUBLE_EQ(TimeSerial(12, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(TimeSerial(6, -15, 0), TimeSerial(5, 45, 0));
    // Hours past 24 run into the integer part: 25 hours are one day and 1/24.
    EXPECT_DOUBLE_EQ(TimeSerial(25, 0, 0), 1 + 1.0 / 24);
    // One hour before day 0 is 23:00 on the day before. As a day number that is -1 - 23/24, about
    // -1.958, and not -1/24, which would read as 01:00 on day 0.
    EXPECT_EQ(toDateTime(TimeSerial(-1, 0, 0)), QDateTime(QDate(1899, 12, 29), QTime(23, 0)));
}

TEST_F(VbDates, PartsOfADate)
{
    const double d = day(2020, 12, 31, 14, 5, 9);  // a Thursday
    EXPECT_EQ(Year(d), 2020);
    EXPECT_EQ(Month(d), 12);
    EXPECT_EQ(Day(d), 31);
    EXPECT_EQ(Hour(d), 14);
    EXPECT_EQ(Minute(d), 5);
    EXPECT_EQ(Second(d), 9);
    EXPECT_EQ(Weekday(d), 5);     // Sunday = 1
    EXPECT_EQ(Weekday(d, 2), 4);  // Monday = 1
    EXPECT_EQ(Weekday(d, 0), 4);  // the German week starts on Monday
    EXPECT_EQ(Weekday(0), 7);     // 30.12.1899 was a Saturday
    // Day -1 is 29.12.1899, a Friday. Rounding -1.25 down to -2 would give Thursday, 5.
    EXPECT_EQ(Weekday(-1.25), 6);
    EXPECT_EQ(DatePart("q", d), 4);
    EXPECT_EQ(DatePart("y", d), 366);
    EXPECT_EQ(DatePart("w", d), 5);
    // "n" is the minute, because "m" stands for the month.
    EXPECT_EQ(DatePart("n", d), 5);
    bool ok = true;
    DatePart("x", d, 1, 1, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(VbDates, WeekOfYearByRule)
{
    // firstDay is 1 for Sunday and 2 for Monday. firstWeek picks week 1: the week with 1 January
    // (1), the first with at least four days in the year (2, the ISO rule) or the first full week
    // (3). Under the last two, days in early January can belong to the old year: with rule 3, full
    // Monday weeks of 2020 start on 6 January, so 3 January 2021 is still in week 52.
    struct Case {
        QDate date;
        int firstDay, firstWeek, expected;
    } cases[] = {
        {QDate(2021, 1, 1), 1, 1, 1},    // the week of 1 January
        {QDate(2021, 1, 3), 1, 1, 2},    // Sunday starts week 2
        {QDate(2021, 1, 3), 2, 1, 1},    // ... unless weeks start on Monday
        {QDate(2021, 1, 1), 2, 2, 53},   // ISO: belongs to 2020's last week
        {QDate(2021, 1, 4), 2, 2, 1},
        {QDate(2024, 12, 30), 2, 2, 1},  // ISO: already week 1 of 2025
        {QDate(2024, 12, 29), 2, 2, 52},
        {QDate(2021, 1, 3), 2, 3, 52},   // first full week starts 4 January
        {QDate(2021, 12, 31), 1, 1, 53},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WeekOfYear(fromQDate(c.date), c.firstDay, c.firstWeek), c.expected)
            << c.date.toString(Qt::ISODate).toStdString() << " " << c.firstDay << "/" << c.firstWeek;
}

TEST_F(VbDates, DateAddByInterval)
{
    // The 31st of a leap year's January makes month steps hit shorter months, and 10:00 shows that
    // the time of day survives.
    const double base = day(2020, 1, 31, 10, 0, 0);
    // Months, quarters and years move the calendar month and then cut the day to that month's
    // length: 31 January plus one quarter is 30 April. The other intervals add a fixed span, so
    // -601 minutes from 10:00 lead to 23:59 the day before. Capital letters work too, as "M"
    // shows.
    struct Case {
        const char *interval;
        double number;
        QDateTime expected;
    } cases[] = {
        {"m", 1, QDateTime(QDate(2020, 2, 29), QTime(10, 0))},  // month end kept inside the month
        {"M", 13, QDateTime(QDate(2021, 2, 28), QTime(10, 0))},
        {"m", -2, QDateTime(QDate(2019, 11, 30), QTime(10, 0))},
        {"yyyy", 1, QDateTime(QDate(2021, 1, 31), QTime(10, 0))},
        {"q", 1, QDateTime(QDate(2020, 4, 30), QTime(10, 0))},
        {"d", 1, QDateTime(QDate(2020, 2, 1), QTime(10, 0))},
        {"y", -31, QDateTime(QDate(2019, 12, 31), QTime(10, 0))},
        {"w", 2, QDateTime(QDate(2020, 2, 2), QTime(10, 0))},  // "w" adds days
        {"ww", 1, QDateTime(QDate(2020, 2, 7), QTime(10, 0))},
        {"h", 15, QDateTime(QDate(2020, 2, 1), QTime(1, 0))},
        {"n", -601, QDateTime(QDate(2020, 1, 30), QTime(23, 59))},
        {"s", 3600, QDateTime(QDate(2020, 1, 31), QTime(11, 0))},
        {"d", 1.5, QDateTime(QDate(2020, 2, 2), QTime(10, 0))},  // rounded to even
        {"d", 2.5, QDateTime(QDate(2020, 2, 2), QTime(10, 0))},
    };
    for (const Case &c : cases) {
        bool ok = false;
        EXPECT_EQ(toDateTime(DateAdd(c.interval, c.number, base, &ok)), c.expected) << c.interval << c.number;
        EXPECT_TRUE(ok);
    }
    // Across day 0 the negative day numbers still add up.
    EXPECT_EQ(toDateTime(DateAdd("h", -18, day(1899, 12, 30, 12))), QDateTime(QDate(1899, 12, 29), QTime(18, 0)));
    bool ok = true;
    DateAdd("x", 1, base, &ok);
    EXPECT_FALSE(ok);
    // The year would be 10020, past the last valid day in 9999.
    DateAdd("yyyy", 8000, base, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(VbDates, DateDiffCountsBoundaries)
{
    // What counts is how many starts of the interval lie between a and b, not the time passed: two
    // minutes across midnight are one day. The sign turns with the order. "w" differs and counts
    // full spans of seven days, so 13 days give 1. The rows around day 0 can't be solved by plain
    // subtraction: 0.25 - (-1.25) is 1.5, yet exactly one day has passed.
    struct Case {
        const char *interval;
        double a, b;
        qint64 expected;
    } cases[] = {
        {"d", day(2020, 1, 1, 23, 59), day(2020, 1, 2, 0, 1), 1},
        {"d", day(2020, 1, 2), day(2020, 1, 1), -1},
        {"h", day(2020, 1, 1, 10, 59), day(2020, 1, 1, 11, 1), 1},
        {"n", day(2020, 1, 1, 22, 0), day(2020, 1, 2, 2, 0), 240},
        {"s", day(2020, 1, 1), day(2020, 1, 1, 0, 1, 1), 61},
        {"yyyy", day(2020, 12, 31), day(2021, 1, 1), 1},
        {"q", day(2020, 3, 31), day(2020, 4, 1), 1},
        {"m", day(2020, 1, 31), day(2020, 2, 1), 1},
        {"m", day(2020, 2, 1), day(2020, 1, 31), -1},
        {"w", day(2020, 1, 1), day(2020, 1, 14), 1},   // whole weeks
        {"w", day(2020, 1, 14), day(2020, 1, 1), -1},
        {"ww", day(2020, 1, 4), day(2020, 1, 5), 1},   // Saturday to Sunday crosses a week start
        {"ww", day(2020, 1, 5), day(2020, 1, 11), 0},  // from a Sunday: that Sunday is not counted
        {"d", day(1899, 12, 29, 6), day(1899, 12, 30, 6), 1},
        {"h", day(1899, 12, 29, 6), day(1899, 12, 30, 6), 24},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DateDiff(c.interval, c.a, c.b), c.expected) << c.interval << " " << c.a << " " << c.b;
    // The 6th is a Monday, so it starts a week here; with weeks from Sunday the same pair would
    // cross no week start.
    EXPECT_EQ(DateDiff("ww", day(2020, 1, 5), day(2020, 1, 6), 2), 1);  // Monday weeks
    bool ok = true;
    DateDiff("x", 0, 1, 1, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(VbDates, ParseGermanDateTexts)
{
    // Parts left out are filled in: the year from the clock, the day with 1, and the date of a
    // bare time with day 0. Two-digit years split as in DateSerial, 23 to 2023 and 99 to 1999,
    // while 201 stays the year 201. A time may stand before or after the date, but two times, a
    // lone number, or a value outside its range make the whole text no date.
    struct Case {
        const char *text;
        QDateTime expected;  // invalid: no date
    } cases[] = {
        {"31.12.2020", QDateTime(QDate(2020, 12, 31), QTime(0, 0))},
        {"1.6.23", QDateTime(QDate(2023, 6, 1), QTime(0, 0))},
        {"1.6.99", QDateTime(QDate(1999, 6, 1), QTime(0, 0))},
        {"1.6.5", QDateTime(QDate(2005, 6, 1), QTime(0, 0))},
        {"1.6.201", QDateTime(QDate(201, 6, 1), QTime(0, 0))},
        {"1.6.", QDateTime(QDate(2024, 6, 1), QTime(0, 0))},  // the clock's year
        {"1.6", QDateTime(QDate(2024, 6, 1), QTime(0, 0))},
        {" 01.06.2023 ", QDateTime(QDate(2023, 6, 1), QTime(0, 0))},
        {"1/6/2023", QDateTime(QDate(2023, 6, 1), QTime(0, 0))},
        {"2023-06-01", QDateTime(QDate(2023, 6, 1), QTime(0, 0))},
        {"31. Dezember 2020", QDateTime(QDate(2020, 12, 31), QTime(0, 0))},
        {"31 dez 2020", QDateTime(QDate(2020, 12, 31), QTime(0, 0))},
        {"Donnerstag, 31. Dezember 2020", QDateTime(QDate(2020, 12, 31), QTime(0, 0))},
        {"Dezember 2020", QDateTime(QDate(2020, 12, 1), QTime(0, 0))},
        {"12.2020", QDateTime(QDate(2020, 12, 1), QTime(0, 0))},
        {"31.12.2020 14:05", QDateTime(QDate(2020, 12, 31), QTime(14, 5))},
        {"31.12.2020 14:05:09", QDateTime(QDate(2020, 12, 31), QTime(14, 5, 9))},
        {"14:05 31.12.2020", QDateTime(QDate(2020, 12, 31), QTime(14, 5))},
        {"7:5", QDateTime(QDate(1899, 12, 30), QTime(7, 5))},
        {"00:00", QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {"2:05 PM", QDateTime(QDate(1899, 12, 30), QTime(14, 5))},
        {"12:00 am", QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {"29.2.2020", QDateTime(QDate(2020, 2, 29), QTime(0, 0))},
        {"29.2.2021", QDateTime()},
        {"32.13.2023", QDateTime()},
        {"12.31.2020", QDateTime()},  // no guessing of another order
        {"31.12.99999", QDateTime()},
        {"1.6.2023.1", QDateTime()},
        {"24:00", QDateTime()},
        {"14:60", QDateTime()},
        {"13:00 PM", QDateTime()},
        {"12", QDateTime()},
        {"1,5", QDateTime()},
        {"ab", QDateTime()},
        {"", QDateTime()},
        {"31.12.2020 x", QDateTime()},
        {"1.1.99 14:05 15:00", QDateTime()},
    };
    for (const Case &c : cases) {
        double d = 0;
        const bool ok = ParseDateText(QString::fromUtf8(c.text), &d);
        EXPECT_EQ(ok, c.expected.isValid()) << c.text;
        // The number is compared only when a date was both found and expected; a mismatch of the
        // two has been reported above.
        if (ok && c.expected.isValid())
            EXPECT_EQ(toDateTime(d), c.expected) << c.text;
    }
    // A null character after an otherwise valid date spoils it. Only the verdict matters here, so
    // no place for the number is passed.
    EXPECT_FALSE(ParseDateText(QString("1.1.2020") + QChar(0), nullptr));
}

TEST_F(VbDates, ParseFollowsTheLocaleOrder)
{
    // English puts the month first. The last text is refused because 31 is no month; day and month
    // are not swapped to make it fit.
    ScopedLocale english(Locale::english());
    double d = 0;
    ASSERT_TRUE(ParseDateText("12/31/2020 2:05 PM", &d));
    EXPECT_EQ(toDateTime(d), QDateTime(QDate(2020, 12, 31), QTime(14, 5)));
    ASSERT_TRUE(ParseDateText("June 1, 2023", &d));
    EXPECT_EQ(toQDate(d), QDate(2023, 6, 1));
    EXPECT_FALSE(ParseDateText("31/12/2020", &d));
}

TEST_F(VbDates, DateValueAndTimeValue)
{
    bool ok = false;
    // DateValue drops the time of day and TimeValue drops the day, so the same kind of text gives
    // 44196 here and 0.5 below.
    EXPECT_DOUBLE_EQ(DateValue("31.12.2020 14:05", &ok), 44196);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(TimeValue("31.12.2020 12:00", &ok), 0.5);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(TimeValue("14:30:45", &ok), TimeSerial(14, 30, 45));
    TimeValue("x", &ok);
    EXPECT_FALSE(ok);
}
