/*
 * Calculates with dates held as doubles, whose whole part counts days from 30.12.1899 and whose
 * fraction is the time of day, and reads such dates from text. Arithmetic runs on whole seconds:
 * toSeconds() and split() take a double apart, fromSeconds() and joinDay() put it together again.
 * ParseDateText() cuts a text into tokens, sorts them into numbers, names and a time, and lets
 * buildDate() decide which number is day, month or year. The current time comes from a replaceable
 * clock, and names, separators and number order come from the current locale.
 */
#include "platform/vb/Dates.h"

#include <cmath>
#include <optional>

#include "platform/vb/Locale.h"
#include "platform/vb/Strings.h"

namespace vb {

namespace {

constexpr qint64 kEpochJulianDay = 2415019;  // 30.12.1899
constexpr qint64 kSecondsPerDay = 86400;
constexpr qint64 kFirstDay = -657434;        // 01.01.0100
constexpr qint64 kLastDay = 2958465;         // 31.12.9999

// Rounds down where plain division rounds towards zero: floorDiv(-1, 86400) is -1, so a moment
// just before day 0 falls on day -1. With a positive b the remainder a - result * b is never
// negative.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// A day number as a point on a continuous time line: whole seconds counted
// from day 0, 00:00. The runtime's negative day numbers keep the time of day
// in the fraction's size, so -1.25 is one day back plus six hours.
qint64 toSeconds(double day)
{
    const double whole = std::trunc(day);
    const double fraction = std::fabs(day - whole);
    // Rounding can reach a full 86400 seconds, which then counts as midnight of the next day, as
    // 0.999999 does.
    return qint64(whole) * kSecondsPerDay + std::llround(fraction * kSecondsPerDay);
}

// The seconds count forward from midnight even on negative days, where the fraction is subtracted:
// day -1 and 21600 seconds give -1.25.
double joinDay(qint64 days, double secondsOfDay)
{
    const double f = secondsOfDay / kSecondsPerDay;
    return days >= 0 ? double(days) + f : double(days) - f;
}

double fromSeconds(qint64 seconds)
{
    const qint64 days = floorDiv(seconds, kSecondsPerDay);
    return joinDay(days, double(seconds - days * kSecondsPerDay));
}

struct DayParts {
    qint64 days;
    int seconds;
};

// Takes both parts from the rounded seconds, so that they agree when rounding carries into the
// next day; seconds lies in 0..86399.
DayParts split(double day)
{
    const qint64 s = toSeconds(day);
    const qint64 days = floorDiv(s, kSecondsPerDay);
    return {days, int(s - days * kSecondsPerDay)};
}

bool validDays(qint64 days)
{
    return days >= kFirstDay && days <= kLastDay;
}

QDate dateOf(qint64 days)
{
    return QDate::fromJulianDay(kEpochJulianDay + days);
}

qint64 daysOf(const QDate &date)
{
    return date.toJulianDay() - kEpochJulianDay;
}

ClockSource &clockSource()
{
    static ClockSource source;
    return source;
}

// Years 0 to 29 become 2000 to 2029 and 30 to 99 become 1930 to 1999; others, negative ones
// included, pass unchanged.
int twoDigitYear(int year)
{
    if (year >= 0 && year < 30)
        return year + 2000;
    if (year >= 30 && year < 100)
        return year + 1900;
    return year;
}

// Sunday-based weekday (1..7) of a day counted from day 0, a Saturday.
int sundayWeekday(qint64 days)
{
    // The second modulo lifts negative remainders: day -7 gives -1, then 6, then 7 for Saturday,
    // the same as day 0.
    return int(((days + 6) % 7 + 7) % 7) + 1;
}

int resolveFirstDay(int firstDayOfWeek)
{
    return firstDayOfWeek >= 1 && firstDayOfWeek <= 7 ? firstDayOfWeek : currentLocale().firstDayOfWeek;
}

// First day of week 1 of `year`.
qint64 weekOneStart(int year, int firstDayOfWeek, int firstWeekOfYear)
{
    const qint64 jan1 = daysOf(QDate(year, 1, 1));
    const int offset = Weekday(double(jan1), firstDayOfWeek) - 1;  // days since the week began
    // Mode 2 wants at least four days of the week in the new year. With weeks from Monday,
    // 1.1.2021 is a Friday, so offset is 4 and week 1 starts three days later, on 4.1.
    if (firstWeekOfYear == 2)
        return offset <= 3 ? jan1 - offset : jan1 + (7 - offset);
    // Mode 3 wants a full week, so week 1 starts on or after 1 January; other modes take the week
    // that contains that day.
    if (firstWeekOfYear == 3)
        return offset == 0 ? jan1 : jan1 + (7 - offset);
    return jan1 - offset;
}

}  // namespace

double fromQDate(const QDate &date)
{
    return date.isValid() ? double(daysOf(date)) : 0;
}

double fromQTime(const QTime &time)
{
    return time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0;
}

double fromDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0;
    return joinDay(daysOf(dateTime.date()), dateTime.time().msecsSinceStartOfDay() / 1000.0);
}

QDate toQDate(double day)
{
    const DayParts s = split(day);
    return validDays(s.days) ? dateOf(s.days) : QDate();
}

QTime toQTime(double day)
{
    return QTime::fromMSecsSinceStartOfDay(split(day).seconds * 1000);
}

QDateTime toDateTime(double day)
{
    const QDate d = toQDate(day);
    return d.isValid() ? QDateTime(d, toQTime(day)) : QDateTime();
}

// An empty source brings back the system clock, because currentDateTime() tests it on each call.
void setClockSource(ClockSource source)
{
    clockSource() = std::move(source);
}

QDateTime currentDateTime()
{
    const ClockSource &source = clockSource();
    return source ? source() : QDateTime::currentDateTime();
}

double Now()
{
    const QDateTime now = currentDateTime();
    return joinDay(daysOf(now.date()), now.time().msecsSinceStartOfDay() / 1000);
}

double Date()
{
    return fromQDate(currentDateTime().date());
}

double Time()
{
    return (currentDateTime().time().msecsSinceStartOfDay() / 1000) / double(kSecondsPerDay);
}

double Timer()
{
    return currentDateTime().time().msecsSinceStartOfDay() / 1000.0;
}

double DateSerial(int year, int month, int day, bool *ok)
{
    // Counting in months lets a month outside 1..12 carry into the year: 2020 and month 14 give
    // 24253, which is year 2021, month 2. Two-digit years are widened before the carry.
    const qint64 months = qint64(twoDigitYear(year)) * 12 + (month - 1);
    const qint64 y = floorDiv(months, 12);
    const int m = int(months - y * 12) + 1;
    bool good = y >= 100 && y <= 9999;
    qint64 days = 0;
    if (good) {
        // The day is an offset from the first of the month, so 0 means the last day of the month
        // before. The result is checked again because the offset can leave the valid range.
        days = daysOf(QDate(int(y), m, 1)) + (day - 1);
        good = validDays(days);
    }
    if (ok)
        *ok = good;
    return good ? double(days) : 0;
}

double TimeSerial(int hour, int minute, int second)
{
    // Parts may be negative or oversized: 6, -15, 0 makes 20700 seconds, which is 05:45.
    return fromSeconds(qint64(hour) * 3600 + qint64(minute) * 60 + second);
}

int Year(double day)
{
    return toQDate(day).year();
}

int Month(double day)
{
    return toQDate(day).month();
}

int Day(double day)
{
    return toQDate(day).day();
}

int Hour(double day)
{
    return split(day).seconds / 3600;
}

int Minute(double day)
{
    return split(day).seconds / 60 % 60;
}

int Second(double day)
{
    return split(day).seconds % 60;
}

int Weekday(double day, int firstDayOfWeek)
{
    const int f = resolveFirstDay(firstDayOfWeek);
    return (sundayWeekday(split(day).days) - f + 7) % 7 + 1;
}

int WeekOfYear(double date, int firstDayOfWeek, int firstWeekOfYear)
{
    const DayParts s = split(date);
    const int year = dateOf(s.days).year();
    // In mode 2 the last days of December can belong to week 1 of the next year: with weeks from
    // Monday, 31.12.2024 does, since that week starts on 30.12. Year 9999 is left out because no
    // valid year follows it.
    if (firstWeekOfYear == 2 && year < 9999 && s.days >= weekOneStart(year + 1, firstDayOfWeek, 2))
        return 1;
    qint64 start = weekOneStart(year, firstDayOfWeek, firstWeekOfYear);
    // Days before week 1 count from week 1 of the previous year: in mode 2 with weeks from Monday,
    // 1.1.2021 is 368 days after 30.12.2019 and gets week 53.
    if (s.days < start)
        start = weekOneStart(year - 1, firstDayOfWeek, firstWeekOfYear);
    return int((s.days - start) / 7) + 1;
}

static QString lowerInterval(const QString &interval)
{
    return interval.trimmed().toLower();
}

double DateAdd(const QString &interval, double number, double date, bool *ok)
{
    const QString iv = lowerInterval(interval);
    const qint64 n = qint64(RoundHalfEven(number));
    const DayParts s = split(date);
    // Stays empty for an unknown interval or a failed month step, which ends in 0 with ok set to
    // false.
    std::optional<qint64> seconds;
    if (iv == QLatin1String("yyyy") || iv == QLatin1String("q") || iv == QLatin1String("m")) {
        const qint64 months = n * (iv == QLatin1String("yyyy") ? 12 : (iv == QLatin1String("q") ? 3 : 1));
        if (validDays(s.days) && std::llabs(months) < 12 * 10000) {
            // addMonths() shortens the day to the month's end, so 31.1. plus one month is 28.2. or
            // 29.2.; the time of day is added back below.
            const QDate d = dateOf(s.days).addMonths(int(months));
            if (d.isValid())
                seconds = daysOf(d) * kSecondsPerDay + s.seconds;
        }
    } else if (iv == QLatin1String("y") || iv == QLatin1String("d") || iv == QLatin1String("w")) {
        seconds = toSeconds(date) + n * kSecondsPerDay;
    } else if (iv == QLatin1String("ww")) {
        seconds = toSeconds(date) + n * 7 * kSecondsPerDay;
    } else if (iv == QLatin1String("h")) {
        // Seconds carry across day 0: 0.5 less 30 hours is 43200 - 108000 = -64800, which
        // fromSeconds() writes as -1.25.
        seconds = toSeconds(date) + n * 3600;
    } else if (iv == QLatin1String("n")) {
        seconds = toSeconds(date) + n * 60;
    } else if (iv == QLatin1String("s")) {
        seconds = toSeconds(date) + n;
    }
    const bool good = seconds && validDays(floorDiv(*seconds, kSecondsPerDay));
    if (ok)
        *ok = good;
    return good ? fromSeconds(*seconds) : 0;
}

// Counts the calendar boundaries between the dates rather than full intervals, except for "w":
// from 31.12.2020 to 1.1.2021, "yyyy" gives 1. The dates are not range-checked; ok turns false
// only for an unknown interval.
qint64 DateDiff(const QString &interval, double date1, double date2, int firstDayOfWeek, bool *ok)
{
    const QString iv = lowerInterval(interval);
    const DayParts a = split(date1);
    const DayParts b = split(date2);
    const QDate da = dateOf(a.days);
    const QDate db = dateOf(b.days);
    if (ok)
        *ok = true;
    if (iv == QLatin1String("yyyy"))
        return db.year() - da.year();
    if (iv == QLatin1String("q"))
        return (db.year() * 4 + (db.month() - 1) / 3) - (da.year() * 4 + (da.month() - 1) / 3);
    if (iv == QLatin1String("m"))
        return (db.year() * 12 + db.month()) - (da.year() * 12 + da.month());
    if (iv == QLatin1String("y") || iv == QLatin1String("d"))
        return b.days - a.days;
    // Whole spans of seven days, cut towards zero: 13 days give 1 and -13 give -1.
    if (iv == QLatin1String("w"))
        return (b.days - a.days) / 7;
    if (iv == QLatin1String("ww")) {
        // Day 1 (31.12.1899) is a Sunday; count the weeks since a week start.
        const qint64 start = resolveFirstDay(firstDayOfWeek);
        // With Sunday as the start (1), day 7 to day 8 gives 1 - 0 = 1, because day 8 is a Sunday.
        return floorDiv(b.days - start, 7) - floorDiv(a.days - start, 7);
    }
    const qint64 sa = toSeconds(date1);
    const qint64 sb = toSeconds(date2);
    if (iv == QLatin1String("h"))
        return floorDiv(sb, 3600) - floorDiv(sa, 3600);
    if (iv == QLatin1String("n"))
        return floorDiv(sb, 60) - floorDiv(sa, 60);
    if (iv == QLatin1String("s"))
        return sb - sa;
    if (ok)
        *ok = false;
    return 0;
}

int DatePart(const QString &interval, double date, int firstDayOfWeek, int firstWeekOfYear, bool *ok)
{
    const QString iv = lowerInterval(interval);
    const QDate d = toQDate(date);
    if (ok)
        *ok = d.isValid();
    if (!d.isValid())
        return 0;
    if (iv == QLatin1String("yyyy"))
        return d.year();
    if (iv == QLatin1String("q"))
        return (d.month() - 1) / 3 + 1;
    if (iv == QLatin1String("m"))
        return d.month();
    if (iv == QLatin1String("y"))
        return d.dayOfYear();
    if (iv == QLatin1String("d"))
        return d.day();
    if (iv == QLatin1String("w"))
        return Weekday(date, firstDayOfWeek);
    if (iv == QLatin1String("ww"))
        return WeekOfYear(date, firstDayOfWeek, firstWeekOfYear);
    if (iv == QLatin1String("h"))
        return Hour(date);
    if (iv == QLatin1String("n"))
        return Minute(date);
    if (iv == QLatin1String("s"))
        return Second(date);
    if (ok)
        *ok = false;
    return 0;
}

// ---- Reading date texts -------------------------------------------------

namespace {

struct Token {
    enum Kind { Number, Word, Colon, Separator } kind;
    QString text;
    int value = 0;
};

bool tokenize(const QString &text, QList<Token> *tokens)
{
    const Locale &loc = currentLocale();
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        qsizetype j = i + 1;
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            while (j < text.size() && text.at(j).unicode() >= '0' && text.at(j).unicode() <= '9')
                ++j;
            // A run of more than four digits refuses the whole text, which also keeps toInt()
            // within range.
            if (j - i > 4)
                return false;
            const QString digits = text.mid(i, j - i);
            tokens->append({Token::Number, digits, digits.toInt()});
        } else if (c.isLetter()) {
            while (j < text.size() && text.at(j).isLetter())
                ++j;
            tokens->append({Token::Word, text.mid(i, j - i)});
        } else if (c == loc.timeSeparator || c == QLatin1Char(':')) {
            // Tested before the separators, so a locale whose time separator is a full stop gets
            // Colon tokens for it.
            tokens->append({Token::Colon, c});
        } else if (c == loc.dateSeparator || QStringLiteral(" \t.,/-").contains(c)) {
            tokens->append({Token::Separator, c});
        } else {
            return false;
        }
        i = j;
    }
    return true;
}

// 1-based index of `word` among the full or the short names; 0 for none.
int indexOfName(const QString &word, const QStringList &names, const QStringList &abbreviations)
{
    for (int i = 0; i < names.size(); ++i) {
        if (word.compare(names.at(i), Qt::CaseInsensitive) == 0 ||
            word.compare(abbreviations.value(i), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

// 0 for "AM", 12 for "PM", -1 for any other word.
int meridiemOfWord(const QString &word)
{
    const Locale &loc = currentLocale();
    auto is = [&](const QString &a, const char *b) {
        return word.compare(a, Qt::CaseInsensitive) == 0 || word.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
    };
    if (is(loc.am.isEmpty() ? QStringLiteral("AM") : loc.am, "AM") || is(QStringLiteral("A"), "A"))
        return 0;
    if (is(loc.pm.isEmpty() ? QStringLiteral("PM") : loc.pm, "PM") || is(QStringLiteral("P"), "P"))
        return 12;
    return -1;
}

struct DateNumber {
    int value;
    int digits;
    // Three or more digits, or a value no day can have: "0020" and "45" look like years, "20" does
    // not.
    bool yearLike() const { return digits >= 3 || value > 31; }
};

bool buildDate(const QList<DateNumber> &n, int monthWord, qint64 *days)
{
    const Locale &loc = currentLocale();
    int y = currentDateTime().date().year();
    int m = 0;
    int d = 1;
    bool explicitYear = true;
    if (monthWord) {
        m = monthWord;
        if (n.size() == 1) {
            // With a German locale, "Mai 2020" gives a year and keeps day 1, while "3 Mai" gives a
            // day and keeps the clock's year.
            if (n[0].yearLike())
                y = n[0].value;
            else
                d = n[0].value, explicitYear = false;
        } else if (n.size() == 2) {
            // When neither number looks like a year, the second one is taken as the year: "3 Mai
            // 20" is 3.5.2020.
            const bool yearFirst = n[0].yearLike();
            y = n[yearFirst ? 0 : 1].value;
            d = n[yearFirst ? 1 : 0].value;
        } else {
            return false;
        }
    } else if (n.size() == 2) {
        if (n[1].yearLike()) {
            m = n[0].value, y = n[1].value;
        } else if (n[0].yearLike()) {
            y = n[0].value, m = n[1].value;
        } else {
            explicitYear = false;
            const bool dayFirst = loc.dateOrder == Locale::DateOrder::DayMonthYear;
            d = n[dayFirst ? 0 : 1].value;
            m = n[dayFirst ? 1 : 0].value;
        }
    } else if (n.size() == 3) {
        // A leading number that looks like a year overrides the locale's order, so 2020-12-31 is
        // read year first whatever dateOrder says.
        if (n[0].yearLike() || loc.dateOrder == Locale::DateOrder::YearMonthDay) {
            y = n[0].value, m = n[1].value, d = n[2].value;
        } else if (loc.dateOrder == Locale::DateOrder::MonthDayYear) {
            m = n[0].value, d = n[1].value, y = n[2].value;
        } else {
            d = n[0].value, m = n[1].value, y = n[2].value;
        }
    } else {
        return false;
    }
    if (explicitYear && y < 100)
        y = twoDigitYear(y);
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > QDate(y, m, 1).daysInMonth())
        return false;
    *days = daysOf(QDate(y, m, d));
    return true;
}

}  // namespace

// The result is written only on success, and a null `day` makes the call a mere test, as IsDate()
// uses it.
bool ParseDateText(const QString &text, double *day)
{
    QList<Token> t;
    if (!tokenize(text, &t))
        return false;
    const Locale &loc = currentLocale();
    QList<DateNumber> numbers;
    int monthWord = 0;
    bool dayWord = false;
    bool comma = false;
    int hour = -1, minute = 0, second = 0, meridiem = -1;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const Token &k = t[i];
        if (k.kind == Token::Separator) {
            comma = comma || k.text == QLatin1String(",");
            continue;
        }
        // The colons of a time are consumed together with the number before them, so one met here
        // is stray.
        if (k.kind == Token::Colon)
            return false;
        if (k.kind == Token::Word) {
            const int mer = meridiemOfWord(k.text);
            const int mon = indexOfName(k.text, loc.monthNames, loc.monthAbbreviations);
            // An AM or PM word counts once, and only after an hour or a number; otherwise it may
            // still match a month or day name.
            if (mer >= 0 && meridiem < 0 && (hour >= 0 || !numbers.isEmpty())) {
                if (hour < 0) {  // "2 PM": the number before is the hour
                    // Taken off the list so that buildDate() does not read the hour as part of the
                    // date.
                    hour = numbers.takeLast().value;
                }
                meridiem = mer;
            } else if (mon && !monthWord) {
                monthWord = mon;
            } else if (!dayWord && indexOfName(k.text, loc.dayNames, loc.dayAbbreviations)) {
                dayWord = true;  // "Donnerstag, 31. Dezember 2020": the name adds nothing
            } else {
                return false;
            }
            continue;
        }
        // A number followed by a colon starts the time: h:n[:s].
        if (i + 2 < t.size() && t[i + 1].kind == Token::Colon && t[i + 2].kind == Token::Number) {
            if (hour >= 0)
                return false;
            hour = k.value;
            minute = t[i + 2].value;
            i += 2;
            if (i + 2 < t.size() && t[i + 1].kind == Token::Colon && t[i + 2].kind == Token::Number) {
                second = t[i + 2].value;
                i += 2;
            }
            continue;
        }
        numbers.append({k.value, int(k.text.size())});
    }
    // A comma separates only around names; "1,5" is a number, not a date.
    if (comma && !monthWord && !dayWord)
        return false;
    if (meridiem >= 0) {
        if (hour < 1 || hour > 12)
            return false;
        // 12 AM becomes 0, 12 PM stays 12 and 2 PM becomes 14.
        hour = hour % 12 + meridiem;
    }
    const bool hasTime = hour >= 0;
    if (hasTime && (hour > 23 || minute > 59 || second > 59))
        return false;
    qint64 days = 0;
    if (!numbers.isEmpty() || monthWord) {
        if (!buildDate(numbers, monthWord, &days))
            return false;
    } else if (!hasTime) {
        return false;
    }
    // A text with only a time keeps day 0: "14:30" gives 52200 / 86400, about 0.604.
    if (day)
        *day = joinDay(days, hasTime ? hour * 3600 + minute * 60 + second : 0);
    return true;
}

bool IsDate(const Variant &value)
{
    if (value.isDate())
        return true;
    return value.isString() && ParseDateText(value.text(), nullptr);
}

double DateValue(const QString &text, bool *ok)
{
    double d = 0;
    const bool good = ParseDateText(text, &d);
    if (ok)
        *ok = good;
    // A text with only a time is valid and gives 0 as well, so only ok tells it from a failure.
    return good ? double(split(d).days) : 0;
}

double TimeValue(const QString &text, bool *ok)
{
    double d = 0;
    const bool good = ParseDateText(text, &d);
    if (ok)
        *ok = good;
    return good ? split(d).seconds / double(kSecondsPerDay) : 0;
}

}  // namespace vb
