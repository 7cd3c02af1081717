/*
 * Converts field values and typed text to dates and back, and does small sums and waits on the
 * clock. The format texts are worked out from the locale on first use and kept in one static
 * record, which the getters, the formatters and the completion of typed dates read. Conversions
 * follow one path: Null and blank text are turned away first, then the value is read, and a
 * failure becomes Null, zero or empty text. The current time comes from win::Clock throughout.
 * CheckElapsed keeps its start time between calls, so it has to be started before it is asked.
 */
#include "util/VBToolsDates.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QLineEdit>
#include <QThread>

#include "platform/ui/EventPump.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "platform/win/Environment.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsText.h"

namespace VBTools {

namespace {

// The ready flag tells a filled record from a fresh one; InitDateFormats sets it last, after the
// texts are in place.
struct Formats {
    bool ready = false;
    QString localeDatePattern, dateFormat, timeFormat, timeFormatSeconds, dateTimeFormat, dateTimeFormatSeconds;
};

// The record is a function static, so it is built on the first call and not in an unspecified
// order among the globals of other source files.
Formats &formats()
{
    static Formats f;
    return f;
}

const Formats &readyFormats()
{
    // InitDateFormats reaches the record through formats(), not through this function; going
    // through here would make the first use recurse without end.
    if (!formats().ready)
        InitDateFormats();
    return formats();
}

double now()
{
    return vb::fromDateTime(win::Clock::instance().now());
}

double today()
{
    // The whole part of a day number is the day and the fraction is the time, so rounding down
    // gives midnight of the current day.
    return std::floor(now());
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Replaces the listed texts in order.
QString replaceAll(QString text, std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    // Later pairs see the result of earlier ones, so longer texts must be listed before the
    // shorter ones they contain.
    for (const auto &[from, to] : pairs)
        text.replace(QLatin1String(from), QLatin1String(to));
    return text;
}

bool isBlank(const vb::Variant &value)
{
    // Only text can be blank here; numbers and dates go on to the conversion, and callers test for
    // Null themselves.
    return value.isString() && IsEmptyText(value.text());
}

// CDate of a field value; false when it is none.
bool toDate(const vb::Variant &value, double *date)
{
    // The output is written even when the result is false, so callers must not use it without
    // checking the result. A number that converts but lies outside kMinDate to kMaxDate also
    // counts as no date.
    bool ok = false;
    *date = value.toDate(&ok);
    return ok && *date >= vb::kMinDate && *date <= vb::kMaxDate;
}

// The time of day of a value: a date's fraction, or the time read from its text.
bool timeOf(const vb::Variant &value, double *time)
{
    // Null leaves the output untouched; the callers start it at 0 for that reason.
    if (value.isNull())
        return false;
    // A date value gives up its day part here, while anything else, plain numbers included, is
    // turned into text and read as a time.
    if (value.isDate()) {
        *time = vb::fromQTime(vb::toQTime(value.number()));
        return true;
    }
    bool ok = false;
    *time = vb::TimeValue(value.toString(), &ok);
    return ok;
}

QString formatDate(double date, const QString &pattern)
{
    return vb::Format(vb::Variant::date(date), pattern);
}

}  // namespace

// ---- formats ---------------------------------------------------------------------

const QString &LocaleDatePattern()
{
    // The reference points into the shared record, so the text seen through it changes when
    // InitDateFormats runs again.
    return readyFormats().localeDatePattern;
}
const QString &DateFormat()
{
    return readyFormats().dateFormat;
}
const QString &TimeFormat()
{
    return readyFormats().timeFormat;
}
const QString &TimeFormatSeconds()
{
    return readyFormats().timeFormatSeconds;
}
const QString &DateTimeFormat()
{
    return readyFormats().dateTimeFormat;
}
const QString &DateTimeFormatSeconds()
{
    return readyFormats().dateTimeFormatSeconds;
}

QString GetShortDatePattern()
{
    // Formats a known day and turns its digits back into field letters: "01.06.2000" becomes
    // "dd.mm.yyyy" and "6/1/2000" becomes "m/d/yyyy". The sample's day, month and year share no
    // digits that could be confused in this order; "2000" has to go before "00", or a four-digit
    // year would be torn apart.
    return replaceAll(formatDate(vb::DateSerial(2000, 6, 1), QStringLiteral("Short Date")),
                      {{"2000", "yyyy"}, {"06", "mm"}, {"01", "dd"}, {"00", "yy"}, {"6", "m"}, {"1", "d"}});
}

QString GetShortTimePattern()
{
    // The same method with 02:03:04 as the sample. The two-digit forms go first, since replacing
    // "2" first would turn "02" into "0h".
    return replaceAll(vb::Format(vb::Variant::date(vb::TimeSerial(2, 3, 4)), QStringLiteral("Short Time")),
                      {{"02", "hh"}, {"03", "nn"}, {"2", "h"}, {"3", "n"}});
}

QString GetLongTimePattern()
{
    return replaceAll(vb::Format(vb::Variant::date(vb::TimeSerial(2, 3, 4)), QStringLiteral("Long Time")),
                      {{"02", "hh"}, {"03", "nn"}, {"04", "ss"}, {"2", "h"}, {"3", "n"}, {"4", "s"}});
}

QString GetDateSeparator()
{
    // Skips the leading digits of a sample date and takes the one character after them, "." from
    // "01.06.2000". If the sample is made of digits alone, the result is empty, and callers must
    // allow for that.
    const QString text = formatDate(vb::DateSerial(2000, 6, 1), QStringLiteral("Short Date"));
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isDigit())
        ++i;
    return text.mid(i, 1);
}

void InitDateFormats()
{
    // Uses the record directly and overwrites it whether or not it is ready, which is how a
    // changed locale gets picked up.
    Formats &f = formats();
    const QString s = GetDateSeparator();
    f.localeDatePattern = GetShortDatePattern();
    QString format = f.localeDatePattern;
    if (!s.isEmpty()) {
        // Matching the separators on both sides limits the change to a lone letter in the middle:
        // "m/d/yyyy" becomes "m/dd/yyyy", while an existing "/dd/" stays as it is.
        format.replace(s + QLatin1Char('d') + s, s + QStringLiteral("dd") + s);
        format.replace(s + QLatin1Char('m') + s, s + QStringLiteral("mm") + s);
        // A field at the start or end has a separator on one side only, so it is widened
        // separately. "m/dd/yyyy" becomes "mm/dd/yyyy", and "yyyy-mm-d" becomes "yyyy-mm-dd".
        if (format.startsWith(QLatin1Char('d') + s))
            format.insert(0, QLatin1Char('d'));
        else if (format.startsWith(QLatin1Char('m') + s))
            format.insert(0, QLatin1Char('m'));
        if (format.endsWith(s + QLatin1Char('d')))
            format += QLatin1Char('d');
        else if (format.endsWith(s + QLatin1Char('m')))
            format += QLatin1Char('m');
    }
    f.dateFormat = format;
    f.timeFormat = QStringLiteral("hh:nn");
    f.timeFormatSeconds = QStringLiteral("hh:nn:ss");
    f.dateTimeFormat = format + QStringLiteral(" hh:nn");
    f.dateTimeFormatSeconds = format + QStringLiteral(" hh:nn:ss");
    f.ready = true;
}

bool PrepareDateFormats()
{
    // Recomputes the formats even if they are ready; the result is a constant True.
    InitDateFormats();
    return true;
}

// ---- conversions and formatting ----------------------------------------------------

vb::Variant DateOrNull(const vb::Variant &value)
{
    double date = 0;
    // The order matters: date is only meaningful once toDate has succeeded, so the zero test comes
    // last.
    if (value.isNull() || isBlank(value) || !toDate(value, &date) || IsZeroDate(date))
        return vb::Variant::null();
    return vb::Variant::date(date);
}

double DateOrZero(const vb::Variant &value)
{
    double date = 0;
    // A failed conversion and a real zero date give the same 0; use DateOrNull where Null is
    // needed instead.
    if (value.isNull() || isBlank(value) || !toDate(value, &date))
        return 0;
    return date;
}

vb::Variant TimeOrNull(const vb::Variant &value)
{
    double time = 0;
    if (value.isNull() || isBlank(value) || !timeOf(value, &time))
        return vb::Variant::null();
    bool ok = false;
    // Writing the time as "hh:nn" and reading it back cuts off the seconds: 08:15:42 becomes
    // "08:15" and then 08:15:00.
    const double minutes = vb::TimeValue(formatDate(time, TimeFormat()), &ok);
    return ok ? vb::Variant::date(minutes) : vb::Variant::null();
}

double TimeValueOrZero(const vb::Variant &value)
{
    double time = 0;
    // Midnight is 0 as well, so the result cannot tell it from Null, blank or unreadable input.
    if (value.isNull() || isBlank(value) || !timeOf(value, &time))
        return 0;
    return time;
}

QString FormatDateOrEmpty(const vb::Variant &value)
{
    double date = 0;
    if (value.isNull() || !vb::IsDate(value) || !toDate(value, &date) || IsZeroDate(date))
        return QString();
    return formatDate(date, DateFormat());
}

QString FormatTimeOrEmpty(const vb::Variant &value)
{
    const double time = TimeValueOrZero(value);
    return time == 0 ? QString() : formatDate(time, TimeFormat());
}

QString FormatDateTimeOrEmpty(const vb::Variant &value)
{
    double date = 0;
    if (value.isNull() || !vb::IsDate(value) || !toDate(value, &date) || IsZeroDate(date))
        return QString();
    const bool hasTime = vb::fromQTime(vb::toQTime(date)) != 0;
    // The fraction of the day picks the format: 45000.5 is noon and is written with its time,
    // 45000 without one.
    return formatDate(date, hasTime ? DateTimeFormat() : DateFormat());
}

bool IsZeroDate(double date)
{
    // An exact comparison: a value that holds only a time, such as 0.5 for noon, is not the zero
    // date.
    return date == 0;
}

QString NormalizeTimeText(QString &text)
{
    // The trimmed text is written back to the caller; the completed time is only returned.
    text = vb::Trim(text);
    if (text.isEmpty())
        return QString();
    QString hours = text;
    QString minutes;
    const int colon = vb::InStr(text, QStringLiteral(":"));
    // InStr counts from 1 and gives 0 when there is no colon. For ":30" it gives 1, so the hours
    // come out empty and are filled with "00" below.
    if (colon > 0) {
        hours = vb::Left(text, colon - 1);
        minutes = vb::Mid(text, colon + 1);
    }
    hours = vb::Trim(hours);
    minutes = vb::Trim(minutes);
    if (hours.isEmpty())
        hours = QStringLiteral("00");
    if (minutes.isEmpty())
        minutes = QStringLiteral("00");
    // Text that is no time gives 0 here and so ends as "00:00", not as an empty text.
    const double time = TimeValueOrZero(vb::Variant(hours + QLatin1Char(':') + minutes));
    return formatDate(time, QStringLiteral("hh:nn"));
}

// ---- arithmetic -----------------------------------------------------------------

qint16 TimeDiff(const QString &interval, double time1, double time2)
{
    if (IsZeroDate(time1) || IsZeroDate(time2))
        return 0;
    qint64 diff = vb::DateDiff(interval, time1, time2);
    // Handles spans across midnight: from 22:00 to 06:00 on one day is -960 minutes, and from
    // today 22:00 to tomorrow 06:00 it is 480. The day parts of both values are dropped for this
    // second attempt.
    if (diff < 0) {
        const double day = today();
        const double timeOfDay1 = vb::fromQTime(vb::toQTime(time1));
        const double timeOfDay2 = vb::fromQTime(vb::toQTime(time2));
        diff = vb::DateDiff(interval, day + timeOfDay1, day + 1 + timeOfDay2);
    }
    // Clamping keeps a large difference from wrapping round in 16 bits: ten hours in seconds,
    // 36000, gives 32767.
    return qint16(std::clamp<qint64>(diff, -32768, 32767));
}

qint32 YearsBetween(double date1, double date2)
{
    qint32 years = vb::Year(date2) - vb::Year(date1);
    // Takes one year off while the anniversary in the year of date2 is still to come: from
    // 15.06.1980 to 14.06.2020 the years differ by 40, but the result is 39.
    if (vb::DateSerial(vb::Year(date2), vb::Month(date1), vb::Day(date1)) > date2)
        --years;
    return years;
}

void MoveToWeekday(QLineEdit *control, int weekday)
{
    if (!control || IsEmptyText(control->text()))
        return;
    const double date = DateOrZero(vb::Variant(control->text()));
    // The remainder can be negative in C++, so 7 is added and the remainder taken again. From
    // Friday (6) to Monday (2) the difference is -4, which becomes 3 days ahead.
    const int ahead = ((weekday - vb::Weekday(date)) % 7 + 7) % 7;
    control->setText(formatDate(date + ahead, DateFormat()));
}

QString CompleteDateInput(const QString &text, const vb::Variant &min, const vb::Variant &max, bool allowFuture)
{
    const QString &pattern = LocaleDatePattern();
    const QString &format = DateFormat();
    const QString sep = GetDateSeparator();
    const double current = now();
    const double day0 = std::floor(current);
    const QString todayText = formatDate(day0, format);

    // Bounds given as text are read as dates.
    const auto bound = [](const vb::Variant &v) { return v.isString() ? DateOrZero(v) : v.toDate(); };
    // A bound text that is blank or unreadable counts as the zero date.
    const double minDate = bound(min);
    const double maxDate = bound(max);

    // The order of the fields, e.g. "dmy".
    QString order = replaceAll(pattern, {{"dd", "d"}, {"mm", "m"}, {"yyyy", "y"}, {"yy", "y"}});
    if (!sep.isEmpty())
        order.remove(sep);

    // The result starts as the format; the typed text is cut into three parts.
    QString result = format;
    QString parts[3];
    if (!sep.isEmpty() && text.contains(sep)) {
        // The text contains the separator, so the split yields at least two pieces; what follows
        // the second separator stays together as the third part.
        const QStringList pieces = text.split(sep);
        parts[0] = pieces.at(0);
        parts[1] = pieces.at(1);
        parts[2] = pieces.size() > 2 ? QStringList(pieces.mid(2)).join(sep) : QString();
    } else {
        // Without separators the text is cut by the width of the pattern's first field: with
        // "dd.mm.yyyy" that is 2, so "010624" gives "01", "06" and "24".
        const qsizetype width = sep.isEmpty() ? pattern.size() : qMax<qsizetype>(0, pattern.indexOf(sep));
        parts[0] = text.left(width);
        parts[1] = text.mid(width, width);
        parts[2] = text.mid(2 * width);
    }

    const int thisYear = vb::Year(day0);
    const auto setCurrentYear = [&] {
        // "yyyy" has to go before "yy", which would otherwise match twice inside it.
        result.replace(QStringLiteral("yyyy"), QString::number(thisYear));
        result.replace(QStringLiteral("yy"), twoDigits(thisYear % 100));
    };
    // A year completed to four digits fills a four-digit field whole, and its
    // last two digits a two-digit one.
    const auto setYear = [&](int year) {
        result.replace(QStringLiteral("yyyy"), QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')));
        result.replace(QStringLiteral("yy"), twoDigits(year % 100));
    };
    const int minYear = vb::Year(minDate);
    const int maxYear = vb::Year(maxDate);

    // Each part fills the field its place in the order names.
    for (int i = 0; i < 3 && i < order.size(); ++i) {
        const QString &part = parts[i];
        double number = 0;
        const bool numeric = vb::IsNumericText(part, &number);
        // The number is bounded before the cast, because converting a double that does not fit
        // into an int is undefined.
        const int value = numeric ? int(qBound(-1e9, vb::RoundHalfEven(number), 1e9)) : 0;
        switch (order.at(i).unicode()) {
        case 'd':
            // A missing or impossible day is replaced by today's day, not moved to the nearest
            // valid one; the month is treated alike.
            result.replace(QStringLiteral("dd"),
                           twoDigits(numeric && value >= 1 && value <= 31 ? value : vb::Day(day0)));
            break;
        case 'm':
            result.replace(QStringLiteral("mm"),
                           twoDigits(numeric && value >= 1 && value <= 12 ? value : vb::Month(day0)));
            break;
        case 'y':
            if (!numeric) {
                setCurrentYear();
            } else if (part.size() > 4) {
                // Leaves at once, so the bounds below are not applied to this result.
                return todayText;  // a year that is too long gives today
            } else if (part.size() >= 3) {
                // A three-digit year is completed with a zero: "202" is read as 2020.
                const int year = part.size() == 4 ? value : int(vb::Val(part + QLatin1Char('0')));
                if (year >= minYear && year <= maxYear)
                    setYear(year);
                else
                    setCurrentYear();
            } else {
                // One or two digits: the year of the current century, moved back
                // a century below when it lies too far ahead.
                setYear(thisYear / 100 * 100 + value);
            }
            break;
        default:
            break;
        }
    }

    // A date too far in the future goes back a hundred years.
    double date = 0;
    // Fields that are valid one by one can still make no date, such as 31 in February; the reading
    // decides that here.
    bool readable = toDate(vb::Variant(result), &date);
    const ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    // In 2025 the typed year "85" first becomes 2085. If that lies more than MaxFutureDays ahead,
    // the date moves to 1985, unless allowFuture or the project default turns this step off.
    if (readable && !allowFuture && !defaults.ProgIsNorvex && date > current + defaults.MaxFutureDays) {
        bool ok = false;
        const double back = vb::DateAdd(QStringLiteral("yyyy"), -100, date, &ok);
        if (ok) {
            result = formatDate(back, format);
            date = back;
        } else {
            readable = false;
        }
    }

    // What cannot be read gives today; the bounds hold the rest.
    if (!readable)
        return todayText;
    if (minDate + maxDate > 0) {
        if (date > maxDate)
            return formatDate(maxDate, format);
        if (date < minDate)
            return formatDate(minDate, format);
    }
    return vb::Trim(formatDate(date, format));
}

// ---- waiting and timing -----------------------------------------------------------

void WaitSeconds(qint16 seconds, bool yield)
{
    const QDateTime until = win::Clock::instance().now().addSecs(seconds);
    int rounds = 0;
    while (win::Clock::instance().now() < until) {
        // One round sleeps at least a millisecond, so events run about five times a second at
        // most. Without yield the calling thread simply blocks.
        if (yield && ++rounds % 201 == 0)
            ui::EventPump::run();
        QThread::msleep(1);
    }
}

bool CheckElapsed(qint32 milliseconds)
{
    // There is one stopwatch for the whole program: a start by one caller resets the time another
    // is measuring.
    static qint64 startMs = 0;
    static QDate startDate;
    const QDateTime current = win::Clock::instance().now();
    const qint64 msOfDay = current.time().msecsSinceStartOfDay();
    if (milliseconds == 0) {
        startMs = msOfDay;
        startDate = current.date();
        return false;
    }
    // The day count carries the measurement over midnight: a start at 86399000 ms and a test at
    // 1000 ms the next day give 2000 ms. The 64-bit factor keeps long spans from overflowing.
    const qint64 elapsed = msOfDay - startMs + startDate.daysTo(current.date()) * qint64(86400000);
    return elapsed >= milliseconds;
}

}  // namespace VBTools
