/*
 * Turns a value and a pattern into text the way the VB runtime's Format does. A pattern is first
 * looked up among the named formats, then cut at its semicolons into sections, and the marks in
 * the first section decide whether the value is treated as a number, a date or a text. The
 * renderers read their section through the same scanner, so quotes and backslashes mean the same
 * in all of them. The number and date renderers turn the section into tokens first, because a
 * token's meaning can depend on what comes later. Separators, names and the longer date patterns
 * come from the current locale.
 */
#include "platform/vb/Format.h"

#include <cmath>

#include "platform/vb/Dates.h"
#include "platform/vb/Locale.h"
#include "platform/vb/Strings.h"

namespace vb {

namespace {

// ---- Pattern scanning shared by all kinds ------------------------------

// Calls `literal(text)` for quoted text and backslash escapes and
// `plain(index)` for every other character; `plain` returns the index of the
// last character it used.
template <typename Literal, typename Plain>
void scan(const QString &p, Literal literal, Plain plain)
{
    // The loop's own step moves past the character that `i` is left on, so both callbacks and the
    // quote branch leave `i` on the last character used, not on the next one.
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype end = p.indexOf(QLatin1Char('"'), i + 1);
            // A quote that is never closed takes the rest of the pattern as literal text; `i` then
            // lands on the pattern's size and the loop ends.
            literal(p.mid(i + 1, (end < 0 ? p.size() : end) - i - 1));
            i = end < 0 ? p.size() : end;
        } else if (c == QLatin1Char('\\')) {
            // A trailing backslash stands for itself.
            literal(i + 1 < p.size() ? QString(p.at(++i)) : QStringLiteral("\\"));
        } else {
            i = plain(i);
        }
    }
}

// Cuts a pattern at the semicolons that stand outside quotes and escapes. The result has at least
// one section, even for an empty pattern, so callers may use the first one unchecked. Example:
// 0;"a;b" gives the two sections 0 and \a\;\b.
QStringList splitSections(const QString &pattern)
{
    QStringList sections;
    QString current;
    scan(
        pattern,
        [&](const QString &text) {
            // Keep the literal escaped so the section scans the same way again.
            for (QChar c : text)
                current += QLatin1Char('\\') + c;
        },
        [&](qsizetype i) {
            if (pattern.at(i) == QLatin1Char(';')) {
                sections << current;
                current.clear();
            } else {
                current += pattern.at(i);
            }
            return i;
        });
    sections << current;
    return sections;
}

enum class Kind { Number, Date, Text };

// Decides the kind from unquoted marks alone. Text marks win over everything, digits win over date
// letters, and "<" or ">" count only when neither digits nor date letters are there. So "0 st" is
// a number although "s" and "t" are date letters, and a section of plain literals is a number too.
Kind classify(const QString &section)
{
    bool digits = false, text = false, date = false, caseMark = false;
    scan(section, [](const QString &) {}, [&](qsizetype i) {
        const QChar c = section.at(i).toLower();
        if (c == QLatin1Char('0') || c == QLatin1Char('#'))
            digits = true;
        else if (c == QLatin1Char('@') || c == QLatin1Char('&'))
            text = true;
        else if (c == QLatin1Char('<') || c == QLatin1Char('>'))
            caseMark = true;
        else if (QStringLiteral("dwmqyhnsct").contains(c) ||
                 section.mid(i, 2).compare(QLatin1String("am"), Qt::CaseInsensitive) == 0 ||
                 section.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0)
            date = true;
        return i;
    });
    if (text || (caseMark && !digits && !date))
        return Kind::Text;
    if (digits || !date)
        return Kind::Number;
    return Kind::Date;
}

// ---- Numbers -------------------------------------------------------------

// A non-negative number as decimal digits: value = 0.digits x 10^point.
struct Decimal {
    QString digits;  // no leading or trailing zeros; empty for 0
    int point = 0;

    // Expects a non-negative number, since the first character of the printed form is taken as a
    // digit. 1234.5 prints as 1.23450000000000e+03, which becomes digits 12345 and point 4. Zero,
    // infinity and NaN all give the empty digits of 0.
    static Decimal of(double x)
    {
        Decimal d;
        if (x == 0 || !std::isfinite(x))
            return d;
        // Stopping at 15 digits drops the noise of binary fractions: 0.1 + 0.2 becomes the single
        // digit 3 with point 0.
        const QString s = QString::number(x, 'e', 14);  // d.dddddddddddddde+XX: 15 significant digits
        const qsizetype e = s.indexOf(QLatin1Char('e'));
        d.digits = s.left(1) + s.mid(2, e - 2);
        d.point = s.mid(e + 1).toInt() + 1;
        d.trim();
        return d;
    }

    void trim()
    {
        // Trailing zeros can go without changing the value, but each leading zero removed must
        // lower the point by one. Digits that are all zeros end up empty, which is how the rest of
        // the code recognises 0.
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        while (digits.startsWith(QLatin1Char('0'))) {
            digits.remove(0, 1);
            --point;
        }
    }

    // Keeps `keep` leading digits, rounding half away from zero.
    void round(int keep)
    {
        // This also catches empty digits when `keep` is 0 or more, so the digit lookup below stays
        // in range.
        if (keep >= digits.size())
            return;
        // A negative `keep` means the value is less than a tenth of the last place shown: 0.004 at
        // one decimal has point -2, so `keep` is -1 and the result is 0.
        if (keep < 0) {
            digits.clear();
            return;
        }
        const bool up = digits.at(keep) >= QLatin1Char('5');
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits.at(i) == QLatin1Char('9'))
                digits[i--] = QLatin1Char('0');
            if (i >= 0) {
                digits[i] = QChar(digits.at(i).unicode() + 1);
            } else {
                // The carry ran past the first digit, so the number gains a place. 9.99 at one
                // decimal goes from 999 to 00, then to 100 with point 2, which is 10. With `keep`
                // 0 the same branch turns 0.05 at one decimal into 0.1.
                digits.prepend(QLatin1Char('1'));
                ++point;
            }
        }
        trim();
    }

    // Digit `i` counted from the first significant one; zeros outside them.
    QChar at(int i) const { return i >= 0 && i < digits.size() ? digits.at(i) : QLatin1Char('0'); }
};

struct NumberToken {
    enum Type { Digit, Point, Comma, Percent, Exponent, Literal } type;
    QString text;  // Digit: "0" or "#"; Exponent: "E+" etc.; Literal: the text
};

// `x` must not be negative; the sign comes in through `minus` and is put before the whole result,
// literals included, so -5 with "$0" gives "-$5". The work runs in a fixed order: tokens, scaling,
// rounding, digit strings, then a second walk over the tokens that places the digits.
QString renderNumber(double x, const QString &section, bool minus)
{
    const Locale &loc = currentLocale();
    QList<NumberToken> t;
    bool seenPoint = false;
    scan(section, [&](const QString &text) { t.append({NumberToken::Literal, text}); }, [&](qsizetype i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            t.append({NumberToken::Digit, c});
        } else if (c == QLatin1Char('.') && !seenPoint) {
            // Only the first point is the decimal point. A later one falls through to the last
            // branch and is printed as it stands, not as the locale's mark.
            seenPoint = true;
            t.append({NumberToken::Point, c});
        } else if (c == QLatin1Char(',')) {
            t.append({NumberToken::Comma, c});
        } else if (c == QLatin1Char('%')) {
            t.append({NumberToken::Percent, c});
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < section.size() &&
                   (section.at(i + 1) == QLatin1Char('+') || section.at(i + 1) == QLatin1Char('-'))) {
            // The sign belongs to the token, so the scan has to skip it too. An "E" with no sign
            // after it is an ordinary literal.
            t.append({NumberToken::Exponent, section.mid(i, 2)});
            return i + 1;
        } else {
            t.append({NumberToken::Literal, c});
        }
        return i;
    });

    qsizetype pointAt = -1, expAt = -1;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i].type == NumberToken::Point && pointAt < 0)
            pointAt = i;
        if (t[i].type == NumberToken::Exponent && expAt < 0)
            expAt = i;
    }
    // The point and the exponent split the placeholders into three groups. In "0.00E+00" one
    // belongs to the whole part, two to the fraction, and the two zeros after the exponent only
    // set its least width.
    const qsizetype intEnd = pointAt >= 0 ? pointAt : (expAt >= 0 ? expAt : t.size());
    const qsizetype fracEnd = expAt >= 0 ? expAt : t.size();
    QList<qsizetype> intPH, fracPH;
    int expZeros = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i].type != NumberToken::Digit)
            continue;
        if (i < intEnd)
            intPH << i;
        else if (i < fracEnd)
            fracPH << i;
        else if (t[i].text == QLatin1String("0"))
            ++expZeros;
    }
    // Commas between whole-number placeholders group; commas right after the
    // last one divide by 1000 each.
    bool group = false;
    for (qsizetype i = 0; i < intEnd; ++i) {
        // Commas before the first whole-number placeholder do nothing. 1234567 with "#,##0," is
        // grouped by the first comma and divided by the second, giving 1235 with one separator.
        if (t[i].type != NumberToken::Comma || intPH.isEmpty() || i < intPH.first())
            continue;
        if (i < intPH.last())
            group = true;
        else
            x /= 1000;
    }
    // Each percent sign multiplies by 100. Like the division above, this has to happen before the
    // digits are taken, so that rounding sees the scaled value: 0.256 with "0%" is rounded as 25.6
    // and gives 26%.
    for (const NumberToken &k : t) {
        if (k.type == NumberToken::Percent)
            x *= 100;
    }

    const int nInt = int(intPH.size());
    const int nFrac = int(fracPH.size());
    Decimal dec = Decimal::of(x);
    int exponent = 0;
    if (expAt >= 0) {
        if (!dec.digits.isEmpty()) {
            // The number of whole placeholders fixes how many digits stand before the point. 12345
            // with "0.00E+00" keeps three digits, 123, and gets exponent 5 - 1 = 4; 99999 rounds
            // up to 1 with point 6 and so gets exponent 5.
            const int lead = std::max(nInt, 1);
            dec.round(lead + nFrac);
            exponent = dec.point - lead;  // after rounding, which may carry into a new digit
            dec.point = lead;
        }
    } else {
        // Counts the kept digits from the first significant one: 2.345 at two decimals has point
        // 1, so three digits stay and the result is 2.35.
        dec.round(dec.point + nFrac);
    }

    // Whole part: the digits, padded with zeros up to the leftmost "0" placeholder.
    QString whole;
    // Positions past the stored digits read as zeros, which brings back the ones trimmed from
    // 1200. For a value below 1 the loop adds nothing, so 0.5 with "#.00" has no digit before the
    // point.
    for (int i = 0; i < dec.point; ++i)
        whole += dec.at(i);
    // The leftmost "0" sets the width, and a "#" to its right pads like a "0": 5 with "0##" gives
    // 005, with "#00" it gives 05.
    int zeroWidth = 0;
    for (int k = 0; k < nInt; ++k) {
        if (t[intPH[k]].text == QLatin1String("0")) {
            zeroWidth = nInt - k;
            break;
        }
    }
    if (whole.size() < zeroWidth)
        whole = QString(zeroWidth - whole.size(), QLatin1Char('0')) + whole;
    QString frac;
    // A negative point starts the lookup before the first digit, which yields the zeros after the
    // decimal point: 0.05 has digit 5 and point -1, so two places read as 05.
    for (int i = 0; i < nFrac; ++i)
        frac += dec.at(dec.point + i);
    // "#" places drop trailing zeros.
    int fracShown = nFrac;
    // Stops at the first "0" place or non-zero digit from the right, so 1.5 with "0.0#" shows one
    // decimal.
    while (fracShown > 0 && t[fracPH[fracShown - 1]].text == QLatin1String("#") &&
           frac.at(fracShown - 1) == QLatin1Char('0'))
        --fracShown;

    QString out;
    const int L = int(whole.size());
    int nextDigit = 0;  // index into `whole`
    // Writes whole digits up to, but not including, `upTo` and remembers where it stopped, so
    // later calls go on from there. Separators depend on how many digits are still to come, not on
    // where the pattern's commas stand.
    auto emitWhole = [&](int upTo) {
        for (; nextDigit < upTo; ++nextDigit) {
            out += whole.at(nextDigit);
            const int right = L - 1 - nextDigit;
            if (group && right > 0 && right % 3 == 0)
                out += loc.thousands;
        }
    };
    int intIndex = 0, fracIndex = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const NumberToken &k = t[i];
        switch (k.type) {
        case NumberToken::Digit:
            if (i < intEnd) {
                // The first placeholder takes every surplus digit.
                const int upTo = L - (nInt - 1 - intIndex);
                // Digits are lined up from the right, so literals between placeholders keep their
                // place: 5551234 with "000-0000" gives 555-1234. When there are fewer digits than
                // placeholders, `upTo` drops to 0 or below for the first ones and they write
                // nothing.
                emitWhole(std::max(upTo, 0));
                ++intIndex;
            } else if (i < fracEnd) {
                if (fracIndex < fracShown)
                    out += frac.at(fracIndex);
                ++fracIndex;
            }
            break;
        case NumberToken::Point:
            if (nInt == 0)
                emitWhole(L);  // no whole-number placeholder: the digits stand before the point
            // The point is written even when every "#" place after it was dropped, so 2 with
            // "0.##" ends in the decimal mark.
            out += loc.decimal;
            break;
        case NumberToken::Exponent: {
            const bool negative = exponent < 0;
            out += k.text.at(0);
            // "E+" shows either sign, "E-" only a minus. The zeros after it give a least width, so
            // a longer exponent is not cut.
            if (negative || k.text.at(1) == QLatin1Char('+'))
                out += negative ? QLatin1Char('-') : QLatin1Char('+');
            QString e = QString::number(std::abs(exponent));
            if (e.size() < expZeros)
                e.prepend(QString(expZeros - e.size(), QLatin1Char('0')));
            out += e;
            break;
        }
        case NumberToken::Percent:
            out += QLatin1Char('%');
            break;
        case NumberToken::Comma:
            break;
        case NumberToken::Literal:
            out += k.text;
            break;
        }
    }
    // A value that rounds to nothing but zeros carries no minus sign.
    if (minus && !dec.digits.isEmpty())
        out.prepend(QLatin1Char('-'));
    return out;
}

QString formatNumber(double v, const QStringList &sections)
{
    // The second section gets the value without its sign and no minus is added, so it must show
    // the sign itself: -5 with "0;(0)" gives (5). If that section is empty or absent, the first
    // one is used with a minus.
    if (v < 0) {
        if (sections.size() >= 2 && !sections[1].isEmpty())
            return renderNumber(-v, sections[1], false);
        return renderNumber(-v, sections[0], true);
    }
    // This tests the value before rounding, so 0.001 with two decimals still uses the first
    // section.
    if (v == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return renderNumber(0, sections[2], false);
    return renderNumber(v, sections[0], false);
}

// ---- Dates ---------------------------------------------------------------

struct DateToken {
    enum Type {
        Literal, General, DayNumber, DayName, ShortDate, LongDate, WeekdayNumber, WeekOfYearNumber,
        MonthNumber, MonthName, MinuteNumber, Quarter, DayOfYear, YearNumber, HourNumber, SecondNumber,
        LongTime, Meridiem
    } type;
    int width = 1;  // digits, or 3/4 for short/long names
    QString text;   // Literal; Meridiem: the pattern's text ("AM/PM", "a/p", "AMPM")
};

// Letters are matched in any case and by the length of their run. A run longer than the longest
// known form is cut, and the scan goes on with the rest: "yyy" is a two-digit year followed by the
// day of the year.
QList<DateToken> tokenizeDate(const QString &p)
{
    const Locale &loc = currentLocale();
    QList<DateToken> t;
    scan(p, [&](const QString &text) { t.append({DateToken::Literal, 0, text}); }, [&](qsizetype i) -> qsizetype {
        const QChar c = p.at(i).toLower();
        qsizetype run = 1;
        while (i + run < p.size() && p.at(i + run).toLower() == c)
            ++run;
        auto take = [&](DateToken::Type type, int width, qsizetype used) {
            t.append({type, width, QString()});
            return i + used - 1;
        };
        // These are tried before the single letters; otherwise the "m" in them would be read as a
        // month.
        for (const char *m : {"am/pm", "a/p", "ampm"}) {
            const qsizetype n = qsizetype(qstrlen(m));
            if (p.mid(i, n).compare(QLatin1String(m), Qt::CaseInsensitive) == 0) {
                t.append({DateToken::Meridiem, 0, p.mid(i, n)});
                return i + n - 1;
            }
        }
        switch (c.unicode()) {
        case 'c':
            return take(DateToken::General, 1, 1);
        case 'd':
            if (run >= 6)
                return take(DateToken::LongDate, 1, 6);
            if (run == 5)
                return take(DateToken::ShortDate, 1, 5);
            return take(run >= 3 ? DateToken::DayName : DateToken::DayNumber, int(run), run);
        case 'w':
            return run >= 2 ? take(DateToken::WeekOfYearNumber, 1, 2) : take(DateToken::WeekdayNumber, 1, 1);
        case 'm':
            run = std::min<qsizetype>(run, 4);
            return take(run >= 3 ? DateToken::MonthName : DateToken::MonthNumber, int(run), run);
        case 'q':
            return take(DateToken::Quarter, 1, 1);
        case 'y':
            if (run >= 4)
                return take(DateToken::YearNumber, 4, 4);
            if (run >= 2)
                return take(DateToken::YearNumber, 2, 2);
            return take(DateToken::DayOfYear, 1, 1);
        case 'h':
            return take(DateToken::HourNumber, int(std::min<qsizetype>(run, 2)), std::min<qsizetype>(run, 2));
        case 'n':
            return take(DateToken::MinuteNumber, int(std::min<qsizetype>(run, 2)), std::min<qsizetype>(run, 2));
        case 's':
            return take(DateToken::SecondNumber, int(std::min<qsizetype>(run, 2)), std::min<qsizetype>(run, 2));
        case 't':
            if (run >= 5)
                return take(DateToken::LongTime, 1, 5);
            // Fewer than five "t" have no meaning here and are printed as letters.
            break;
        case '/':
            t.append({DateToken::Literal, 0, loc.dateSeparator});
            return i;
        case ':':
            t.append({DateToken::Literal, 0, loc.timeSeparator});
            return i;
        default:
            break;
        }
        t.append({DateToken::Literal, 0, p.at(i)});
        return i;
    });
    // "m" and "mm" next to an hour or a second mean minutes.
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i].type != DateToken::MonthNumber)
            continue;
        // Finds the nearest token on one side that is not a literal, so separators don't matter.
        // In "dd/mm/yyyy hh:mm" the first "mm" stands between day and year and stays the month,
        // while the second follows the hour and becomes minutes. This needs the full token list,
        // since "mm:ss" is settled by what comes after.
        auto neighbour = [&](qsizetype step) {
            for (qsizetype j = i + step; j >= 0 && j < t.size(); j += step) {
                if (t[j].type != DateToken::Literal)
                    return t[j].type;
            }
            return DateToken::Literal;
        };
        if (neighbour(-1) == DateToken::HourNumber || neighbour(1) == DateToken::SecondNumber)
            t[i].type = DateToken::MinuteNumber;
    }
    return t;
}

// Pads to `width`, which may be more than two: the year 800 at width 4 gives 0800. A width below 2
// adds no padding.
QString twoDigits(int n, int width)
{
    return width >= 2 ? QString::number(n).rightJustified(width, QLatin1Char('0')) : QString::number(n);
}

// Calls itself for the short date, long date and long time with the locale's patterns. Those
// patterns must therefore not contain the token that stands for themselves, or the calls would
// never end. A day outside the valid dates is printed as a number.
QString renderDate(double day, const QString &pattern, int firstDayOfWeek, int firstWeekOfYear)
{
    const Locale &loc = currentLocale();
    const QDate date = toQDate(day);
    if (!date.isValid())
        return NumberToText(day, true);
    const QList<DateToken> tokens = tokenizeDate(pattern);
    bool twelveHour = false;
    // The hour usually comes before the AM/PM mark, so the whole pattern is searched first. Each
    // nested call searches only its own pattern, so a mark out here does not change the clock of a
    // "ttttt".
    for (const DateToken &k : tokens)
        twelveHour = twelveHour || k.type == DateToken::Meridiem;
    const int hour = Hour(day);
    QString out;
    for (const DateToken &k : tokens) {
        switch (k.type) {
        case DateToken::Literal:
            out += k.text;
            break;
        case DateToken::General:
            out += DateToText(day);
            break;
        case DateToken::DayNumber:
            out += twoDigits(date.day(), k.width);
            break;
        case DateToken::DayName: {
            // Weekday counts Sunday as 1, so the locale's day names must start with Sunday. The
            // caller's first day of the week must not be used here, as it would shift the names.
            const int w = Weekday(day, 1) - 1;
            out += (k.width == 3 ? loc.dayAbbreviations : loc.dayNames).value(w);
            break;
        }
        case DateToken::ShortDate:
            out += renderDate(day, loc.shortDate, firstDayOfWeek, firstWeekOfYear);
            break;
        case DateToken::LongDate:
            out += renderDate(day, loc.longDate, firstDayOfWeek, firstWeekOfYear);
            break;
        case DateToken::WeekdayNumber:
            out += QString::number(Weekday(day, firstDayOfWeek));
            break;
        case DateToken::WeekOfYearNumber:
            out += QString::number(WeekOfYear(day, firstDayOfWeek, firstWeekOfYear));
            break;
        case DateToken::MonthNumber:
            out += twoDigits(date.month(), k.width);
            break;
        case DateToken::MonthName:
            out += (k.width == 3 ? loc.monthAbbreviations : loc.monthNames).value(date.month() - 1);
            break;
        case DateToken::MinuteNumber:
            out += twoDigits(Minute(day), k.width);
            break;
        case DateToken::Quarter:
            out += QString::number((date.month() - 1) / 3 + 1);
            break;
        case DateToken::DayOfYear:
            out += QString::number(date.dayOfYear());
            break;
        case DateToken::YearNumber:
            out += k.width == 4 ? twoDigits(date.year(), 4) : twoDigits(date.year() % 100, 2);
            break;
        case DateToken::HourNumber:
            // On the twelve-hour clock both 0 and 12 are shown as 12, and 13 as 1.
            out += twoDigits(twelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour, k.width);
            break;
        case DateToken::SecondNumber:
            out += twoDigits(Second(day), k.width);
            break;
        case DateToken::LongTime:
            out += renderDate(day, loc.longTime, firstDayOfWeek, firstWeekOfYear);
            break;
        case DateToken::Meridiem: {
            // With a slash the pattern's own halves are printed in the case they were written, so
            // "a/p" gives a or p. "AMPM" has no slash and takes the locale's words.
            const qsizetype slash = k.text.indexOf(QLatin1Char('/'));
            if (slash < 0)
                out += hour < 12 ? loc.am : loc.pm;
            else
                out += hour < 12 ? k.text.left(slash) : k.text.mid(slash + 1);
            break;
        }
        }
    }
    return out;
}

// ---- Text ----------------------------------------------------------------

QString renderText(const QString &value, const QString &section)
{
    // "<", ">" and "!" act on the whole text wherever they stand in the section. The case is
    // changed during the scan, so the lengths below are measured on the changed text.
    QString text = value;
    bool leftToRight = false;
    struct Piece {
        bool placeholder;
        QChar c;
        QString literal;
    };
    QList<Piece> pieces;
    int slotCount = 0;
    scan(section, [&](const QString &lit) { pieces.append({false, QChar(), lit}); }, [&](qsizetype i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('@') || c == QLatin1Char('&')) {
            pieces.append({true, c, QString()});
            ++slotCount;
        } else if (c == QLatin1Char('<')) {
            text = LCase(text);
        } else if (c == QLatin1Char('>')) {
            text = UCase(text);
        } else if (c == QLatin1Char('!')) {
            leftToRight = true;
        } else {
            pieces.append({false, QChar(), c});
        }
        return i;
    });
    // Without slots the literals come first and the whole text follows them.
    if (slotCount == 0) {
        QString out;
        for (const Piece &p : pieces)
            out += p.literal;
        return out + text;
    }
    // Character for each slot; surplus characters go with the first slot
    // (filled from the right) or the last (filled from the left).
    const int surplus = std::max<int>(int(text.size()) - slotCount, 0);
    // At most one of `surplus` and `missing` is above zero. "ab" in "@@@@" misses two: filled from
    // the right the blanks come first, and with "!" they come last.
    const int missing = std::max<int>(slotCount - int(text.size()), 0);
    QString out;
    int slot = 0, next = 0;
    for (const Piece &p : pieces) {
        if (!p.placeholder) {
            out += p.literal;
            continue;
        }
        const bool empty = leftToRight ? slot >= slotCount - missing : slot < missing;
        if (empty) {
            // An empty "@" leaves a space, an empty "&" leaves nothing.
            if (p.c == QLatin1Char('@'))
                out += QLatin1Char(' ');
        } else {
            // "abcdef" in "@@-@" has three surplus characters, so the first slot takes four and
            // the result is abcde-f; with "!" the last slot takes them and the result is ab-cdef.
            const bool takesSurplus = leftToRight ? slot == slotCount - 1 : slot == 0;
            const int n = takesSurplus ? 1 + surplus : 1;
            out += text.mid(next, n);
            next += n;
        }
        ++slot;
    }
    return out;
}

// ---- Named formats -------------------------------------------------------

QString namedPattern(const QString &name)
{
    const Locale &loc = currentLocale();
    // The fixed patterns are written with "." and "," as pattern marks; the number renderer puts
    // in the locale's characters.
    const std::pair<const char *, QString> names[] = {
        {"currency", loc.currency},
        {"fixed", QStringLiteral("0.00")},
        {"standard", QStringLiteral("#,##0.00")},
        {"percent", QStringLiteral("0.00%")},
        {"scientific", QStringLiteral("0.00E+00")},
        {"long date", loc.longDate},
        {"medium date", loc.mediumDate},
        {"short date", loc.shortDate},
        {"long time", loc.longTime},
        {"medium time", QStringLiteral("hh:nn AMPM")},
        {"short time", QStringLiteral("hh:nn")},
    };
    for (const auto &[key, pattern] : names) {
        if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return pattern;
    }
    // An empty result tells Format that the pattern is not a name and is to be used as written.
    return QString();
}

// The value as a number for a number pattern; false for a text that is none.
bool numberOf(const Variant &value, double *x)
{
    if (value.isString())
        return IsNumericText(value.text(), x);
    *x = value.number();
    return true;
}

// The value as a day number for a date pattern; false for a text that is neither.
bool dayOf(const Variant &value, double *day)
{
    // The date reading goes first, so a text that both readers accept counts as a date. A plain
    // number is then taken as a day number.
    if (value.isString())
        return ParseDateText(value.text(), day) || IsNumericText(value.text(), day);
    *day = value.number();
    return true;
}

}  // namespace

QString DateToText(double day)
{
    const Locale &loc = currentLocale();
    const QDate date = toQDate(day);
    if (!date.isValid())
        return NumberToText(day, true);
    // Day 0 stands for "no date", so 0.5 shows only the time. A whole day shows only the date, and
    // 0 itself shows midnight as a time.
    const bool hasDate = date != QDate(1899, 12, 30);
    const bool hasTime = toQTime(day) != QTime(0, 0);
    if (hasDate && hasTime)
        return renderDate(day, loc.shortDate + QLatin1Char(' ') + loc.longTime, 1, 1);
    return renderDate(day, hasDate ? loc.shortDate : loc.longTime, 1, 1);
}

QString Format(const Variant &value, const QString &pattern, int firstDayOfWeek, int firstWeekOfYear)
{
    const Locale &loc = currentLocale();
    if (pattern.isEmpty())
        return value.toString();

    const QString name = pattern.toLower();
    // These names have no pattern behind them: they end in the general number form or one of two
    // locale words, so they are answered before the pattern lookup. Null gives an empty text, and
    // a text that is no number comes back unchanged.
    if (name == QLatin1String("general number") || name == QLatin1String("yes/no") ||
        name == QLatin1String("true/false") || name == QLatin1String("on/off")) {
        double x = 0;
        if (value.isNull())
            return QString();
        if (!numberOf(value, &x))
            return value.text();
        if (name == QLatin1String("general number"))
            return NumberToText(x, true);
        // Any value other than zero counts as on, negative ones included.
        const bool on = x != 0;
        if (name == QLatin1String("yes/no"))
            return on ? loc.yesText : loc.noText;
        if (name == QLatin1String("true/false"))
            return on ? loc.trueText : loc.falseText;
        return on ? loc.onText : loc.offText;
    }
    if (name == QLatin1String("general date")) {
        double day = 0;
        if (value.isNull())
            return QString();
        return dayOf(value, &day) ? DateToText(day) : value.text();
    }
    const QString named = namedPattern(pattern);
    // Named patterns are split as well, so one taken from the locale may have its own sections.
    const QStringList sections = splitSections(named.isEmpty() ? pattern : named);

    // The first section alone picks the kind for all of them. Date letters in the second section
    // of a number pattern are therefore printed as literals.
    switch (classify(sections.first())) {
    case Kind::Text: {
        const QString text = value.toString();
        // For a text pattern the second section is the one for Null and empty text; without it the
        // first section is filled with the empty text.
        if ((value.isNull() || text.isEmpty()) && sections.size() >= 2)
            return renderText(text, sections[1]);
        return renderText(text, sections[0]);
    }
    case Kind::Date: {
        double day = 0;
        if (value.isNull())
            return QString();
        if (!dayOf(value, &day))
            return value.text();
        // Date patterns use only their first section; anything after a semicolon is ignored.
        return renderDate(day, sections.first(), firstDayOfWeek, firstWeekOfYear);
    }
    case Kind::Number:
        break;
    }
    // Null is handled before the number is read, so it is not mistaken for zero. The fourth
    // section is its own, and with fewer sections the result is empty.
    if (value.isNull())
        return sections.size() >= 4 ? renderNumber(0, sections[3], false) : QString();
    double x = 0;
    if (!numberOf(value, &x))
        return value.text();
    return formatNumber(x, sections);
}

}  // namespace vb
