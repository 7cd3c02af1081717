/*
 * Text and number helpers that turn 1-based positions into QString's 0-based ones and answer
 * out-of-range arguments with a clamped value, 0 or an empty text instead of an error. Val and
 * IsNumericText both gather plain ASCII characters into a buffer for strtod and share radixNumber
 * for "&H" and "&O"; Val stops at the first character it cannot use, while IsNumericText demands
 * that the whole text fits. Only NumberToText and IsNumericText depend on the current locale. Asc
 * and Chr work through the Windows-1252 conversions near the end.
 */
#include "platform/vb/Strings.h"

#include <cmath>
#include <cstdlib>

#include "platform/vb/Locale.h"

namespace vb {

QString UCase(const QString &s)
{
    // QString::toUpper turns "ß" into "SS" and so changes the length.
    // "µ" is kept as well: its capital lies outside the code page.
    auto upper = [](QChar c) { return c == QChar(0x00DF) || c == QChar(0x00B5) ? c : c.toUpper(); };
    // Finds the first character that would change. Those before it are already right, so the loop
    // that writes the copy goes on from the same i.
    qsizetype i = 0;
    while (i < s.size() && upper(s.at(i)) == s.at(i))
        ++i;
    if (i == s.size())
        return s;  // already upper case: no copy
    QString r = s;
    for (; i < r.size(); ++i)
        r[i] = upper(r.at(i));
    return r;
}

// Works character by character, so the length stays the same.
QString LCase(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        c = c.toLower();
    return r;
}

QString LTrim(const QString &s)
{
    int i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

QString RTrim(const QString &s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString Trim(const QString &s)
{
    return LTrim(RTrim(s));
}

QString Left(const QString &s, int n)
{
    // The guard matters for negative n, where QString::left would return the whole text; Right
    // needs it for the same reason.
    return n <= 0 ? QString() : s.left(n);
}

QString Right(const QString &s, int n)
{
    return n <= 0 ? QString() : s.right(n);
}

QString Mid(const QString &s, int start, int length)
{
    // A start below 1 moves to 1 without shortening the length: Mid("abc", 0, 2) gives "ab".
    if (start < 1)
        start = 1;
    if (start > s.size())
        return QString();
    return length < 0 ? s.mid(start - 1) : s.mid(start - 1, length);
}

QString Space(int n)
{
    return n <= 0 ? QString() : QString(n, QLatin1Char(' '));
}

QString String(int n, QChar c)
{
    return n <= 0 ? QString() : QString(n, c);
}

static Qt::CaseSensitivity cs(CompareMode mode)
{
    return mode == TextCompare ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

int InStr(int start, const QString &s, const QString &part, CompareMode mode)
{
    if (start < 1)
        start = 1;
    if (s.isEmpty() || start > s.size())
        return 0;
    if (part.isEmpty())
        return start;
    // Shifts to a 0-based index and back: searching "abcabc" for "a" from 3 starts at index 2,
    // hits index 3 and returns 4.
    const qsizetype p = s.indexOf(part, start - 1, cs(mode));
    return p < 0 ? 0 : int(p + 1);
}

int InStrRev(const QString &s, const QString &part, int start, CompareMode mode)
{
    if (start == -1)
        start = int(s.size());
    // Also catches an empty s, for which the default start has just become 0.
    if (start > s.size() || start < 1)
        return 0;
    if (part.isEmpty())
        return start;
    // The whole match must end at or before start, so this is the last index where it may begin.
    // For "bc" in "abcabc" with start 5, from is 3; the match at index 4 would end too late, and
    // the one at index 1 gives 2.
    const qsizetype from = start - int(part.size());
    // QString::lastIndexOf would count a negative index from the end of the text.
    if (from < 0)
        return 0;
    const qsizetype p = s.lastIndexOf(part, from, cs(mode));
    return p < 0 ? 0 : int(p + 1);
}

QString Replace(const QString &s, const QString &find, const QString &with, int start, int count,
                CompareMode mode)
{
    if (start < 1)
        start = 1;
    // The characters before start are dropped from the result: Replace("aXbX", "X", "-", 3) gives
    // "b-".
    QString src = s.mid(start - 1);
    if (find.isEmpty() || count == 0)
        return src;
    QString out;
    out.reserve(src.size());
    qsizetype pos = 0;
    int done = 0;
    // Each search resumes behind the last hit in src, so inserted text is not searched again and
    // hits do not overlap: "aa" to "b" turns "aaa" into "ba".
    while (count < 0 || done < count) {
        const qsizetype hit = src.indexOf(find, pos, cs(mode));
        if (hit < 0)
            break;
        out += QStringView(src).mid(pos, hit - pos);
        out += with;
        pos = hit + find.size();
        ++done;
    }
    out += QStringView(src).mid(pos);
    return out;
}

int StrComp(const QString &a, const QString &b, CompareMode mode)
{
    const int c = mode == TextCompare ? QString::compare(a, b, Qt::CaseInsensitive) : QString::compare(a, b);
    // QString::compare promises only the sign of its result, so it is reduced to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

static int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    // 99 stands for "no digit" and exceeds both bases in use, so the final comparison rejects it
    // together with digits too large for the base, such as "8" in octal.
    int d = 99;
    if (u >= '0' && u <= '9')
        d = u - '0';
    else if (u >= 'a' && u <= 'z')
        d = u - 'a' + 10;
    else if (u >= 'A' && u <= 'Z')
        d = u - 'A' + 10;
    return d < base ? d : -1;
}

// QChar::isDigit would also accept digits of other scripts, which do not survive the narrowing to
// char that callers do before strtod.
static bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// "&H..." / "&O..." after the "&": the digits read, wrapped to a signed 16-bit
// value when they fit 16 bits and to a signed 32-bit value when they fit 32.
// `length` receives the characters read (prefix letter included), 0 for none.
static double radixNumber(QStringView t, qsizetype *length)
{
    *length = 0;
    if (t.isEmpty())
        return 0;
    const QChar k = t.at(0).toUpper();
    const int base = k == QLatin1Char('H') ? 16 : (k == QLatin1Char('O') ? 8 : 0);
    if (!base)
        return 0;
    quint64 v = 0;
    qsizetype i = 1;
    for (; i < t.size(); ++i) {
        const int d = digitValue(t.at(i), base);
        if (d < 0)
            break;
        v = v * base + d;
        // Checked after each digit, while the 64-bit v cannot have wrapped yet. The length is
        // still 0 at this return, which makes IsNumericText refuse the text and Val give 0.
        if (v > 0xFFFFFFFFull)
            return 0;  // overflow: the runtime refuses it
    }
    *length = i;
    // The value decides, not the number of digits: "&H0000FFFF" is -1 just like "&HFFFF", while
    // "&H10000" is 65536.
    if (v <= 0xFFFF)
        return double(qint16(quint16(v)));
    return double(qint32(quint32(v)));
}

double Val(const QString &s)
{
    // Blanks, tabs and line feeds are ignored anywhere, as the runtime does.
    QString t;
    // Filtering first lets the parser below work without blanks: "1 2 3" reads as 123.
    t.reserve(s.size());
    for (QChar c : s) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            t += c;
    }
    if (t.startsWith(QLatin1Char('&'))) {
        qsizetype used = 0;
        return radixNumber(QStringView(t).mid(1), &used);
    }
    qsizetype i = 0;
    QByteArray num;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        num += char(t.at(i++).unicode());
    bool digits = false;
    auto takeDigits = [&](QByteArray &into) {
        bool any = false;
        while (i < t.size() && isAsciiDigit(t.at(i))) {
            into += char(t.at(i++).unicode());
            any = true;
        }
        return any;
    };
    digits = takeDigits(num);
    if (i < t.size() && t.at(i) == QLatin1Char('.')) {
        num += '.';
        ++i;
        // takeDigits stands left of the || so that it runs even when whole digits were found;
        // swapped, "1.5" would lose its decimals.
        digits = takeDigits(num) || digits;
    }
    if (!digits)
        return 0;
    if (i < t.size() && QStringLiteral("eEdD").contains(t.at(i))) {
        const qsizetype mark = i++;
        // Collected apart from num and always with "e", since strtod does not know "d". An
        // exponent without digits is dropped, so "1e" gives 1.
        QByteArray exp("e");
        if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
            exp += char(t.at(i++).unicode());
        if (takeDigits(exp))
            num += exp;
        else
            i = mark;
    }
    const double d = std::strtod(num.constData(), nullptr);
    return std::isfinite(d) ? d : 0;
}

QString Str(double d)
{
    const QString t = NumberToText(d, false);
    // The blank holds the place of the sign: 5 gives " 5" and -5 gives "-5".
    return d < 0 ? t : QLatin1Char(' ') + t;
}

static QString radixText(qint64 n, int base)
{
    // Negative numbers keep only their low 32 bits, so -1 gives FFFFFFFF in hex; others keep all
    // their bits.
    const quint64 v = n < 0 ? quint64(quint32(qint32(n))) : quint64(n);
    return QString::number(v, base).toUpper();
}

QString Hex(qint64 n)
{
    return radixText(n, 16);
}

QString Oct(qint64 n)
{
    return radixText(n, 8);
}

double Int(double d)
{
    // Differs from Fix for negative fractions: Int(-2.5) is -3, Fix(-2.5) is -2.
    return std::floor(d);
}

double Fix(double d)
{
    return std::trunc(d);
}

double RoundHalfEven(double d)
{
    return std::nearbyint(d);  // default rounding mode is to nearest, ties to even
}

double Round(double d, int digits)
{
    const double f = std::pow(10.0, digits);
    // Scales, rounds and scales back: 0.125 to two digits becomes 12.5, then 12, then 0.12, while
    // 0.375 becomes 37.5, then 38, then 0.38.
    return RoundHalfEven(d * f) / f;
}

QString NumberToText(double d, bool localeComma)
{
    // Negative zero ends here too and so loses its sign; infinities and NaN also give "0".
    if (d == 0 || !std::isfinite(d))
        return QStringLiteral("0");
    // Fifteen digits hide binary noise: 0.1 + 0.2 gives "0.3".
    QString r = QString::number(d, 'g', 15);
    const qsizetype e = r.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // The runtime writes "1E+20" and "1E-05": upper case, at least two exponent digits.
        QString exp = r.mid(e + 2);
        while (exp.size() < 2)
            exp.prepend(QLatin1Char('0'));
        r = r.left(e) + QLatin1Char('E') + r.at(e + 1) + exp;
    }
    // The "g" format writes no thousands signs, so the only "." that can occur is the decimal
    // point.
    if (localeComma)
        r.replace(QLatin1Char('.'), currentLocale().decimal);
    return r;
}

// Moves i through the text, each step consuming one optional part in a fixed order: sign or
// bracket, currency, digits, exponent, currency, trailing sign, closing bracket. `value` is
// written only on success.
bool IsNumericText(const QString &s, double *value)
{
    const Locale &loc = currentLocale();
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && (s.at(i) == QLatin1Char(' ') || s.at(i) == QLatin1Char('\t')))
            ++i;
    };
    auto at = [&](QChar c) { return i < n && s.at(i) == c; };
    // Called before and after the digits, so both "€ 5" and "5 €" pass under the German locale.
    auto skipCurrency = [&] {
        if (!loc.currencySymbol.isEmpty() && QStringView(s).mid(i).startsWith(loc.currencySymbol)) {
            i += loc.currencySymbol.size();
            skipBlanks();
        }
    };

    skipBlanks();
    if (at(QLatin1Char('&'))) {
        qsizetype used = 0;
        const double v = radixNumber(QStringView(s).mid(i + 1), &used);
        // `used` does not count the "&", hence the + 1. A lone "&H" gives used = 1 and is refused
        // below.
        i += used + 1;
        skipBlanks();
        if (used < 2 || i != n)
            return false;
        if (value)
            *value = v;
        return true;
    }
    bool negative = false;
    bool bracket = false;
    // Remembered so that a second sign is not consumed later: "-5-" then fails the check for the
    // end of the text.
    bool leadingSign = false;
    if (at(QLatin1Char('-')) || at(QLatin1Char('+'))) {
        negative = s.at(i++) == QLatin1Char('-');
        leadingSign = true;
    } else if (at(QLatin1Char('('))) {
        // No sign is read after the bracket, so "(5)" is -5 but "(-5)" is refused.
        bracket = negative = true;
        ++i;
    }
    skipBlanks();
    skipCurrency();
    QByteArray num;
    bool digits = false;
    // A thousands sign counts only after a digit. In German "1.234,5" fills num with "1234.5",
    // while ".5" is refused.
    while (i < n) {
        if (isAsciiDigit(s.at(i))) {
            num += char(s.at(i).unicode());
            digits = true;
        } else if (!(digits && s.at(i) == loc.thousands)) {
            break;
        }
        ++i;
    }
    if (at(loc.decimal)) {
        num += '.';
        ++i;
        while (i < n && isAsciiDigit(s.at(i))) {
            num += char(s.at(i++).unicode());
            digits = true;
        }
    }
    if (!digits)
        return false;
    if (i < n && QStringLiteral("eEdD").contains(s.at(i))) {
        num += 'e';
        ++i;
        if (at(QLatin1Char('-')) || at(QLatin1Char('+')))
            num += char(s.at(i++).unicode());
        bool expDigits = false;
        while (i < n && isAsciiDigit(s.at(i))) {
            num += char(s.at(i++).unicode());
            expDigits = true;
        }
        // Stricter than Val, which drops an incomplete exponent and keeps the number before it.
        if (!expDigits)
            return false;
    }
    skipBlanks();
    skipCurrency();
    if (!leadingSign && !bracket && (at(QLatin1Char('-')) || at(QLatin1Char('+')))) {
        negative = s.at(i++) == QLatin1Char('-');
        skipBlanks();
    }
    if (bracket) {
        if (!at(QLatin1Char(')')))
            return false;
        ++i;
        skipBlanks();
    }
    // Anything left over makes the text no number, such as "5 km".
    if (i != n)
        return false;
    const double d = std::strtod(num.constData(), nullptr);
    if (!std::isfinite(d))
        return false;
    // The sign is applied here because num never contains it; only the exponent's sign goes to
    // strtod.
    if (value)
        *value = negative ? -d : d;
    return true;
}

// Walks text and pattern together, with matchOne testing one character against one element. The
// pattern must cover the whole text, not just a part of it.
bool Like(const QString &text, const QString &pattern, CompareMode mode)
{
    auto same = [mode](QChar a, QChar b) {
        return mode == TextCompare ? a.toCaseFolded() == b.toCaseFolded() : a == b;
    };
    // Matches one pattern element at `p` against `c`; `next` receives the element's end.
    auto matchOne = [&](qsizetype p, QChar c, qsizetype *next) -> bool {
        const QChar k = pattern.at(p);
        *next = p + 1;
        if (k == QLatin1Char('?'))
            return true;
        if (k == QLatin1Char('#'))
            return isAsciiDigit(c);
        if (k != QLatin1Char('['))
            return same(k, c);
        qsizetype q = p + 1;
        const bool negate = q < pattern.size() && pattern.at(q) == QLatin1Char('!');
        if (negate)
            ++q;
        bool hit = false;
        // Lets a "]" directly after "[" or "[!" be a member instead of the end: "[]a]" matches "]"
        // and "a".
        bool first = true;
        for (; q < pattern.size() && (first || pattern.at(q) != QLatin1Char(']')); ++q, first = false) {
            QChar lo = pattern.at(q);
            QChar hi = lo;
            // A "-" just before the closing bracket is no range, so "[a-]" matches "a" or "-".
            const bool range = q + 2 < pattern.size() && pattern.at(q + 1) == QLatin1Char('-') &&
                               pattern.at(q + 2) != QLatin1Char(']');
            if (range) {
                hi = pattern.at(q + 2);
                q += 2;
            }
            // The folded test lets "[A-Z]" match "q". The plain test keeps ranges whose ends
            // change order when folded: "[Z-a]" still matches "_".
            if (mode == TextCompare) {
                const QChar f = c.toCaseFolded();
                hit = hit || (f >= lo.toCaseFolded() && f <= hi.toCaseFolded()) || (c >= lo && c <= hi);
            } else {
                hit = hit || (c >= lo && c <= hi);
            }
        }
        *next = q < pattern.size() ? q + 1 : q;
        return hit != negate;
    };
    // Iterative matching with one backtrack point for the last "*".
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        qsizetype next = 0;
        if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
            // Notes the element after the "*" and the text position where its run ends, at first
            // an empty run. A later "*" replaces the earlier one, which never needs another try.
            starP = ++p;
            starT = t;
        } else if (p < pattern.size() && matchOne(p, text.at(t), &next)) {
            p = next;
            ++t;
        } else if (starP >= 0) {
            // On a mismatch the last "*" takes one more character and matching restarts behind it.
            // For "aab" and "*ab", "b" fails at index 1, so the run grows to "a" and "ab" then
            // fits.
            p = starP;
            t = ++starT;
        } else {
            return false;
        }
    }
    // With the text used up, remaining "*" match nothing; any other element left over means no
    // match.
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

QStringList Split(const QString &s, const QString &delimiter, int limit, CompareMode mode)
{
    QStringList items;
    if (s.isEmpty() || limit == 0)
        return items;
    if (delimiter.isEmpty()) {
        items << s;
        return items;
    }
    qsizetype pos = 0;
    // Stops one short of the limit to leave room for the rest: "a,b,c" with limit 2 gives "a" and
    // "b,c".
    while (limit < 0 || items.size() < limit - 1) {
        const qsizetype hit = s.indexOf(delimiter, pos, cs(mode));
        if (hit < 0)
            break;
        items << s.mid(pos, hit - pos);
        pos = hit + delimiter.size();
    }
    // Added even when empty, so "a," gives "a" and "".
    items << s.mid(pos);
    return items;
}

// Windows-1252 differs from Latin-1 only in 0x80..0x9F. The five codes it
// leaves undefined map to the control characters of the same number, so that
// every byte survives a round trip.
static const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

static int cp1252Byte(char16_t u)
{
    // These codes equal their bytes. U+0080 is not among them and gives -1, since byte 0x80
    // belongs to the euro sign.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == u)
            return 0x80 + i;
    }
    return -1;
}

QByteArray toWindows1252(const QString &s)
{
    QByteArray out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // Skips the second half of a surrogate pair, so the result can have fewer bytes than s has
        // UTF-16 units.
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;  // one character, one "?"
        const int b = cp1252Byte(c.unicode());
        out += b < 0 ? '?' : char(b);
    }
    return out;
}

QString fromWindows1252(const QByteArray &bytes)
{
    // May start uninitialised because the loop writes exactly one character for each byte.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (char b : bytes) {
        // char can be signed; without the cast, bytes from 0x80 up would be negative and miss the
        // table.
        const quint8 u = quint8(b);
        *d++ = QChar(u >= 0x80 && u < 0xA0 ? kCp1252High[u - 0x80] : char16_t(u));
    }
    return out;
}

int Asc(const QString &s)
{
    if (s.isEmpty())
        return 0;
    // One UTF-16 unit gives exactly one byte, so at(0) exists. The cast keeps codes from 128 up
    // positive: "€" gives 128, and a character outside the code page gives 63, the code of "?".
    return int(quint8(toWindows1252(s.left(1)).at(0)));
}

QString Chr(int code)
{
    if (code < 0 || code > 255)
        return QString();
    return fromWindows1252(QByteArray(1, char(quint8(code))));
}

int AscW(const QString &s)
{
    return s.isEmpty() ? 0 : int(s.at(0).unicode());
}

QString ChrW(int code)
{
    if (code < -32768 || code > 65535)
        return QString();
    // The mask maps negative codes to the upper half of the range: -1 becomes 0xFFFF and -32768
    // becomes 0x8000.
    return QString(QChar(char16_t(code & 0xFFFF)));
}

}  // namespace vb
