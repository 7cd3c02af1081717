/*
 * Checks the date and time helpers of VBTools with a fixed clock and a fake environment, which the
 * Dates fixture installs for the length of one test. The helpers take the current day from that
 * clock and their formats from the locale, so a test that changes the locale calls InitDateFormats
 * again before it looks at a result. For the tests of waiting and timing the clock is moved by
 * hand or replaced by MovingClock.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTemporaryDir>

#include "platform/vb/Dates.h"
#include "platform/vb/Locale.h"
#include "platform/win/Environment.h"
#include "tests/platform/vb/Printing.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsDates.h"

namespace {

// Dates are numbers of days counted from 30.12.1899 with the time of day as the fraction, so the
// result can be added to that of time(), which gives 0.34375 for 8:15.
double date(int y, int m, int d)
{
    return vb::DateSerial(y, m, d);
}

double time(int h, int n, int s = 0)
{
    return vb::TimeSerial(h, n, s);
}

// Today is Thursday 15.01.2026, 10:30, for the program's clock and the runtime's.
class Dates : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.windowsDir = dir.path() + QLatin1Char('/');
        win::Environment::install(&env);
        win::Clock::install(&clock);
        GLOBAL::ReleaseAll();
        VBTools::InitDateFormats();
    }
    void TearDown() override
    {
        GLOBAL::ReleaseAll();
        // The fakes are members and die with the fixture, so the pointers to them have to be taken
        // out before that.
        win::Clock::install(nullptr);
        win::Environment::install(nullptr);
        // A locale set inside a test has ended by now, so this brings the formats back to the
        // restored one.
        VBTools::InitDateFormats();
    }

    QTemporaryDir dir;
    win::FakeEnvironment env;
    win::FakeClock clock;
};

// ---- formats ----------------------------------------------------------------------

TEST_F(Dates, FormatsFollowTheLocaleWithTwoDigitDayAndMonth)
{
    // The pattern repeats the locale's short date as it is, while the format doubles a single d or
    // m and leaves the year alone: d/m/yyyy gives dd/mm/yyyy, and yy stays yy.
    const struct {
        const char *shortDate;
        char separator;
        const char *pattern;
        const char *format;
    } cases[] = {
        {"dd.mm.yyyy", '.', "dd.mm.yyyy", "dd.mm.yyyy"}, {"d.m.yyyy", '.', "d.m.yyyy", "dd.mm.yyyy"},
        {"d/m/yyyy", '/', "d/m/yyyy", "dd/mm/yyyy"},     {"m/d/yyyy", '/', "m/d/yyyy", "mm/dd/yyyy"},
        {"yyyy-m-d", '-', "yyyy-m-d", "yyyy-mm-dd"},     {"yyyy-d-m", '-', "yyyy-d-m", "yyyy-dd-mm"},
        {"dd.mm.yy", '.', "dd.mm.yy", "dd.mm.yy"},
    };
    for (const auto &c : cases) {
        vb::Locale locale = vb::Locale::german();
        locale.shortDate = QString::fromLatin1(c.shortDate);
        locale.dateSeparator = QLatin1Char(c.separator);
        vb::ScopedLocale scoped(locale);
        VBTools::InitDateFormats();
        EXPECT_EQ(VBTools::LocaleDatePattern(), QLatin1String(c.pattern)) << c.shortDate;
        EXPECT_EQ(VBTools::DateFormat(), QLatin1String(c.format)) << c.shortDate;
        EXPECT_EQ(VBTools::DateTimeFormat(), QLatin1String(c.format) + QStringLiteral(" hh:nn")) << c.shortDate;
        EXPECT_EQ(VBTools::DateTimeFormatSeconds(), QLatin1String(c.format) + QStringLiteral(" hh:nn:ss"));
        EXPECT_EQ(VBTools::TimeFormat(), QStringLiteral("hh:nn"));
        EXPECT_EQ(VBTools::TimeFormatSeconds(), QStringLiteral("hh:nn:ss"));
        EXPECT_EQ(VBTools::GetDateSeparator(), QString(QLatin1Char(c.separator)));
    }
}

TEST_F(Dates, TimePatternsOfTheGermanLocale)
{
    EXPECT_EQ(VBTools::GetLongTimePattern(), QStringLiteral("hh:nn:ss"));
    EXPECT_EQ(VBTools::GetShortTimePattern(), QStringLiteral("hh:nn"));
}

// ---- completing a typed date --------------------------------------------------------

TEST_F(Dates, CompletesTypedDatesWithinTheBounds)
{
    // The bounds are wide enough to leave the other years alone; 1700 and 2600 fall outside and
    // give way to the current year instead of being cut to the nearest bound.
    const vb::Variant min = vb::Variant::date(date(1800, 1, 1));
    const vb::Variant max = vb::Variant::date(date(2500, 12, 31));
    // A day or month out of range is replaced by today's while the rest stays, so 32.13.2023 gives
    // 15.01.2023. With all parts in range but no such day, as in 31.02.2023, the whole input gives
    // way to today. A date beyond the future limit goes back 100 years, from 2040 to 1940, unless
    // allowFuture is set.
    const struct {
        const char *typed;
        bool allowFuture;
        const char *expected;
    } cases[] = {
        {"1.6.2023", false, "01.06.2023"},
        {"01.06.2023", false, "01.06.2023"},
        {"1.6", false, "01.06.2026"},
        {"1.6.", false, "01.06.2026"},
        {"32.13.2023", false, "15.01.2023"},
        {"0.0.2023", false, "15.01.2023"},
        {"-1.-3.2023", false, "15.01.2023"},
        {"01062023", false, "01.06.2023"},
        {"1.6.99999", false, "15.01.2026"},
        {"1.6.1700", false, "01.06.2026"},
        {"1.6.2600", false, "01.06.2026"},
        {"1.6.201", false, "01.06.2010"},
        {"1.6.2040", false, "01.06.1940"},
        {"1.6.2040", true, "01.06.2040"},
        {"ab", false, "15.01.2026"},
        {"", false, "15.01.2026"},
        {"31.02.2023", false, "15.01.2026"},
        {"1.6.2023.7", false, "15.01.2026"},  // "2023.7" is a number of six characters
        // Up to now plus 3650 days (13.01.2036 10:30) a date stays in the future.
        {"13.1.2036", false, "13.01.2036"},
        {"14.1.2036", false, "14.01.1936"},
        // One- and two-digit years give a whole year of this century, moved
        // back a century when too far ahead.
        {"1.6.23", false, "01.06.2023"},
        {"1.6.5", false, "01.06.2005"},
        {"1.6.0", false, "01.06.2000"},
        {"1.6.00", false, "01.06.2000"},
        {"1.6.99", false, "01.06.1999"},
        {"1.6.40", false, "01.06.1940"},
        {"1.6.40", true, "01.06.2040"},
        {"010623", false, "01.06.2023"},
        {"0106", false, "01.06.2026"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VBTools::CompleteDateInput(QString::fromLatin1(c.typed), min, max, c.allowFuture),
                  QLatin1String(c.expected))
            << c.typed << (c.allowFuture ? " (future allowed)" : "");
}

TEST_F(Dates, CompletedDateIsHeldWithinTheBounds)
{
    // A completed date outside the bounds becomes the nearer bound: 25.1 is first completed to
    // 25.01.2026 and then cut to 20.01.2026. Bounds may be texts, and a lower bound that is no
    // date holds nothing back.
    const struct {
        const char *typed;
        vb::Variant min, max;
        const char *expected;
    } cases[] = {
        {"5.1.2026", vb::Variant::date(date(2026, 1, 10)), vb::Variant::date(date(2026, 1, 20)), "10.01.2026"},
        {"25.1", vb::Variant::date(date(2026, 1, 10)), vb::Variant::date(date(2026, 1, 20)), "20.01.2026"},
        {"12.1", vb::Variant::date(date(2026, 1, 10)), vb::Variant::date(date(2026, 1, 20)), "12.01.2026"},
        {"1.6.2023", vb::Variant("01.01.1800"), vb::Variant("31.12.2500"), "01.06.2023"},
        {"1.6.2023", vb::Variant("no date"), vb::Variant("31.12.2500"), "01.06.2023"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VBTools::CompleteDateInput(QString::fromLatin1(c.typed), c.min, c.max, false),
                  QLatin1String(c.expected))
            << c.typed;
}

TEST_F(Dates, FutureLimitComesFromTheProjectDefaults)
{
    const vb::Variant min = vb::Variant::date(date(1800, 1, 1));
    const vb::Variant max = vb::Variant::date(date(2500, 12, 31));
    // With 0 days the limit is now, 15.01.2026 10:30, so midnight of the next day already lies
    // beyond it and goes back a century.
    GLOBAL::ProjektDefaults().MaxFutureDays = 0;
    EXPECT_EQ(VBTools::CompleteDateInput(QStringLiteral("16.1.2026"), min, max, false), QStringLiteral("16.01.1926"));
    // This flag keeps the future date although the limit is still 0. The test puts neither field
    // back and relies on the fixture's ReleaseAll for that.
    GLOBAL::ProjektDefaults().ProgIsNorvex = true;
    EXPECT_EQ(VBTools::CompleteDateInput(QStringLiteral("16.1.2026"), min, max, false), QStringLiteral("16.01.2026"));
}

TEST_F(Dates, CompletionFollowsTheLocaleOrder)
{
    vb::ScopedLocale english(vb::Locale::english());
    VBTools::InitDateFormats();
    const vb::Variant min = vb::Variant::date(date(1800, 1, 1));
    const vb::Variant max = vb::Variant::date(date(2500, 12, 31));
    EXPECT_EQ(VBTools::CompleteDateInput(QStringLiteral("6/1/2023"), min, max, false), QStringLiteral("06/01/2023"));
    EXPECT_EQ(VBTools::CompleteDateInput(QStringLiteral("6/1/23"), min, max, false), QStringLiteral("06/01/2023"));
    // The month comes first here: 13 is no month and 40 no day, so both are replaced by today's.
    // Read day first, 13 would have stayed.
    EXPECT_EQ(VBTools::CompleteDateInput(QStringLiteral("13/40"), min, max, false), QStringLiteral("01/15/2026"));
}

// ---- conversions ------------------------------------------------------------------

TEST_F(Dates, NullSafeConversionsGiveTheirEmptyResult)
{
    const vb::Variant null = vb::Variant::null();
    EXPECT_TRUE(VBTools::DateOrNull(vb::Variant("")).isNull());
    EXPECT_TRUE(VBTools::DateOrNull(vb::Variant("   ")).isNull());
    EXPECT_TRUE(VBTools::DateOrNull(null).isNull());
    EXPECT_TRUE(VBTools::DateOrNull(vb::Variant("abc")).isNull());
    EXPECT_TRUE(VBTools::DateOrNull(vb::Variant::date(0)).isNull());
    EXPECT_EQ(VBTools::DateOrNull(vb::Variant("01.06.2023")), vb::Variant::date(date(2023, 6, 1)));
    EXPECT_EQ(VBTools::DateOrNull(vb::Variant::date(45000.25)), vb::Variant::date(45000.25));

    EXPECT_EQ(VBTools::DateOrZero(vb::Variant("abc")), 0);
    EXPECT_EQ(VBTools::DateOrZero(null), 0);
    EXPECT_EQ(VBTools::DateOrZero(vb::Variant(" ")), 0);
    EXPECT_EQ(VBTools::DateOrZero(vb::Variant("1.6.2023")), date(2023, 6, 1));

    // The seconds are cut off, not rounded, and a day in the value is dropped: 8:15:59 on
    // 01.06.2023 gives 8:15.
    EXPECT_EQ(VBTools::TimeOrNull(vb::Variant("14:30:45")), vb::Variant::date(time(14, 30)));
    EXPECT_EQ(VBTools::TimeOrNull(vb::Variant::date(date(2023, 6, 1) + time(8, 15, 59))),
              vb::Variant::date(time(8, 15)));
    EXPECT_TRUE(VBTools::TimeOrNull(vb::Variant("")).isNull());
    EXPECT_TRUE(VBTools::TimeOrNull(null).isNull());
    EXPECT_TRUE(VBTools::TimeOrNull(vb::Variant("xyz")).isNull());

    EXPECT_EQ(VBTools::TimeValueOrZero(vb::Variant("7:5")), time(7, 5));
    EXPECT_EQ(VBTools::TimeValueOrZero(vb::Variant("abc")), 0);
    EXPECT_EQ(VBTools::TimeValueOrZero(null), 0);
}

TEST_F(Dates, FormattingGivesEmptyTextForNoValue)
{
    // Date and time are judged apart. 1.6.2023 has no time of day, so its time text is empty and
    // the combined text holds the date alone, without 00:00.
    const struct {
        vb::Variant value;
        const char *date, *time, *dateTime;
    } cases[] = {
        {vb::Variant::null(), "", "", ""},
        {vb::Variant(""), "", "", ""},
        {vb::Variant("abc"), "", "", ""},
        {vb::Variant::date(0), "", "", ""},
        {vb::Variant(45000.0), "", "", ""},  // a number is no date
        {vb::Variant("00:00"), "", "", ""},
        {vb::Variant("7:5"), "30.12.1899", "07:05", "30.12.1899 07:05"},  // a time is a date of day 0
        {vb::Variant::date(date(2023, 6, 1)), "01.06.2023", "", "01.06.2023"},
        {vb::Variant::date(date(2023, 6, 1) + time(14, 30, 45)), "01.06.2023", "14:30", "01.06.2023 14:30"},
        {vb::Variant("1.6.2023"), "01.06.2023", "", "01.06.2023"},
    };
    for (const auto &c : cases) {
        const QString shown = c.value.toString();
        EXPECT_EQ(VBTools::FormatDateOrEmpty(c.value), QLatin1String(c.date)) << shown.toStdString();
        EXPECT_EQ(VBTools::FormatTimeOrEmpty(c.value), QLatin1String(c.time)) << shown.toStdString();
        EXPECT_EQ(VBTools::FormatDateTimeOrEmpty(c.value), QLatin1String(c.dateTime)) << shown.toStdString();
    }
    EXPECT_TRUE(VBTools::IsZeroDate(0));
    EXPECT_FALSE(VBTools::IsZeroDate(time(0, 1)));
}

TEST_F(Dates, NormalizesTimeTexts)
{
    const struct {
        const char *typed, *trimmed, *expected;
    } cases[] = {
        {"8", "8", "08:00"},
        {"8:", "8:", "08:00"},
        {":30", ":30", "00:30"},
        {" 9 : 15 ", "9 : 15", "09:15"},
        {"", "", ""},
        {"   ", "", ""},
        {"x", "x", "00:00"},
        {"25:00", "25:00", "00:00"},
        {"14:30:45", "14:30:45", "14:30"},
    };
    for (const auto &c : cases) {
        // NormalizeTimeText also trims its argument in place, so it gets a variable, and the
        // changed text is checked as well. Blanks inside stay in the text but not in the result.
        QString text = QString::fromLatin1(c.typed);
        EXPECT_EQ(VBTools::NormalizeTimeText(text), QLatin1String(c.expected)) << c.typed;
        EXPECT_EQ(text, QLatin1String(c.trimmed)) << c.typed;
    }
}

// ---- arithmetic ---------------------------------------------------------------------

TEST_F(Dates, CountsCompletedYears)
{
    // A year counts once its day has been reached: from 29.02.2000, 28.02.2001 is too early and
    // 01.03.2001 completes the first year. An end before the start gives a negative count.
    const struct {
        double from, to;
        qint32 years;
    } cases[] = {
        {date(2000, 3, 15), date(2010, 3, 14), 9},   {date(2000, 3, 15), date(2010, 3, 15), 10},
        {date(2000, 2, 29), date(2001, 2, 28), 0},   {date(2000, 2, 29), date(2001, 3, 1), 1},
        {date(2010, 3, 15), date(2000, 3, 15), -10},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VBTools::YearsBetween(c.from, c.to), c.years) << c.from << " " << c.to;
}

TEST_F(Dates, TimeDifferencesRunOverMidnight)
{
    // An end before the start is taken as the next day: 120 minutes to midnight and 120 after it.
    EXPECT_EQ(VBTools::TimeDiff(QStringLiteral("n"), time(22, 0), time(2, 0)), 240);
    EXPECT_EQ(VBTools::TimeDiff(QStringLiteral("h"), time(8, 0), time(17, 0)), 9);
    // A start of 0 gives 0 and not 120, so midnight as a start counts as no time.
    EXPECT_EQ(VBTools::TimeDiff(QStringLiteral("n"), 0, time(2, 0)), 0);
    EXPECT_EQ(VBTools::TimeDiff(QStringLiteral("s"), time(10, 0), time(10, 1, 5)), 65);
}

TEST_F(Dates, MovesAControlDateToAWeekday)
{
    // Weekdays count from Sunday as 1. The date moves forward or stays put, so from Thursday to
    // Wednesday is six days ahead. A blank field is left as it is.
    const struct {
        const char *text;
        int weekday;
        const char *expected;
    } cases[] = {
        {"15.01.2026", 2, "19.01.2026"},  // Thursday to Monday
        {"15.01.2026", 5, "15.01.2026"},  // already Thursday
        {"15.1.2026", 4, "21.01.2026"},  // to Wednesday
        {"   ", 2, "   "},
    };
    for (const auto &c : cases) {
        QLineEdit edit;
        edit.setText(QString::fromLatin1(c.text));
        VBTools::MoveToWeekday(&edit, c.weekday);
        EXPECT_EQ(edit.text(), QLatin1String(c.expected)) << c.text;
    }
}

// ---- waiting and timing ---------------------------------------------------------------

TEST_F(Dates, StopwatchCountsAcrossMidnight)
{
    clock.current = QDateTime(QDate(2026, 1, 15), QTime(23, 59, 59, 500));
    // A call with 0 starts the watch. Calls with a limit leave the start alone, so 400 can be
    // reached while 1000 is still ahead.
    EXPECT_FALSE(VBTools::CheckElapsed(0));
    EXPECT_FALSE(VBTools::CheckElapsed(400));
    clock.current = clock.current.addMSecs(400);
    EXPECT_TRUE(VBTools::CheckElapsed(400));
    EXPECT_FALSE(VBTools::CheckElapsed(1000));
    clock.current = QDateTime(QDate(2026, 1, 16), QTime(0, 0, 0, 500));
    // Exactly 1000 ms have passed since 23:59:59.500, and reaching the limit is enough. A
    // difference of the times of day alone would be negative here.
    EXPECT_TRUE(VBTools::CheckElapsed(1000));
    EXPECT_FALSE(VBTools::CheckElapsed(1001));
}

// A clock that moves on by 100 ms whenever it is read.
class MovingClock : public win::Clock {
public:
    QDateTime now() const override
    {
        current = current.addMSecs(100);
        ++reads;
        return current;
    }
    // Mutable because now() is const and still has to move the time and count the read.
    mutable QDateTime current = QDateTime(QDate(2026, 1, 15), QTime(10, 30, 0));
    mutable int reads = 0;
};

TEST_F(Dates, WaitsUntilTheClockHasPassed)
{
    MovingClock moving;
    win::Clock::install(&moving);
    VBTools::WaitSeconds(2, true);
    EXPECT_GE(moving.current, QDateTime(QDate(2026, 1, 15), QTime(10, 30, 2)));
    // Two seconds take 20 reads at 100 ms each; the limit leaves room for a few more but not for a
    // second read on every round.
    EXPECT_LE(moving.reads, 25);
    const int before = moving.reads;
    VBTools::WaitSeconds(0);
    EXPECT_LE(moving.reads - before, 2);
    // The local clock goes out of scope before TearDown runs, so the installed pointer has to
    // leave it first.
    win::Clock::install(&clock);
}

}  // namespace
