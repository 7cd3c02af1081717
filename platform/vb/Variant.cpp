#include "platform/vb/Variant.h"

#include <cmath>
#include <limits>

#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"

namespace vb {

// True is stored as -1, so it also converts to -1 as a number and sorts before False.
Variant::Variant(bool b) : m_type(VarType::Boolean), m_num(b ? -1 : 0) {}
Variant::Variant(qint16 i) : m_type(VarType::Integer), m_num(i) {}
Variant::Variant(int i) : m_type(VarType::Long), m_num(i) {}
// The tag follows the range: 2147483647 becomes a Long, 2147483648 a Double. The number is held as
// a double either way, so it is exact up to 2^53.
Variant::Variant(qint64 i)
    : m_type(i >= std::numeric_limits<qint32>::min() && i <= std::numeric_limits<qint32>::max() ? VarType::Long
                                                                                               : VarType::Double),
      m_num(double(i))
{
}
Variant::Variant(double d) : m_type(VarType::Double), m_num(d) {}
Variant::Variant(const QString &s) : m_type(VarType::String), m_str(s) {}
Variant::Variant(QString &&s) : m_type(VarType::String), m_str(std::move(s)) {}
Variant::Variant(const char *s) : m_type(VarType::String), m_str(QString::fromUtf8(s)) {}
Variant::Variant(const QChar &c) : m_type(VarType::String), m_str(c) {}

Variant Variant::null()
{
    Variant v;
    v.m_type = VarType::Null;
    return v;
}

Variant Variant::byte(quint8 b)
{
    Variant v;
    v.m_type = VarType::Byte;
    v.m_num = b;
    return v;
}

Variant Variant::currency(double value)
{
    Variant v;
    v.m_type = VarType::Currency;
    // Rounding on the way in keeps the four-decimal rule for the stored number itself: 1.23456 is
    // held as 1.2346, and equality sees only that.
    v.m_num = Round(value, 4);
    return v;
}

Variant Variant::date(double dayNumber)
{
    Variant v;
    v.m_type = VarType::Date;
    v.m_num = dayNumber;
    return v;
}

bool Variant::isNumberType() const
{
    switch (m_type) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date:
    case VarType::Boolean:
    case VarType::Byte:
        return true;
    default:
        return false;
    }
}

bool Variant::isPlainNumber() const
{
    switch (m_type) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Byte:
        return true;
    default:
        return false;
    }
}

bool Variant::isNumeric() const
{
    if (m_type == VarType::Empty)
        return true;
    // Has to come before the isNumberType() test, which would accept a Date.
    if (m_type == VarType::Date)
        return false;
    if (isNumberType())
        return true;
    if (m_type == VarType::String)
        return IsNumericText(m_str);
    return false;
}

double Variant::toDouble(bool *ok) const
{
    if (ok)
        *ok = true;
    if (isNumberType())
        return m_num;
    if (m_type == VarType::Empty)
        return 0;
    if (m_type == VarType::String) {
        double d = 0;
        // The number reading goes first; the words are tried only when it fails.
        if (IsNumericText(m_str, &d))
            return d;
        const QString t = Trim(m_str);
        // Gives the same -1 that a stored True holds, so " TRUE " and a Boolean convert alike.
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return -1;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return 0;
    }
    // Reached by Null and by a text that is neither a number nor one of the two words.
    if (ok)
        *ok = false;
    return 0;
}

bool Variant::toBool(bool *ok) const
{
    return toDouble(ok) != 0;
}

qint16 Variant::toInt(bool *ok) const
{
    bool good = true;
    // Rounds before the range check, so 32767.4 still fits as 32767, while 32767.5 goes to the
    // even 32768 and is refused.
    double d = RoundHalfEven(toDouble(&good));
    // The check must precede the cast below, because C++ leaves the conversion of an out-of-range
    // double to an integer undefined. Overflow gives 0 with `ok` false, just like an unreadable
    // text.
    if (d < -32768 || d > 32767) {
        good = false;
        d = 0;
    }
    if (ok)
        *ok = good;
    return qint16(d);
}

qint32 Variant::toLong(bool *ok) const
{
    bool good = true;
    double d = RoundHalfEven(toDouble(&good));
    // Both limits are exact as doubles, so the comparison has no rounding of its own: 2147483647.5
    // rounds to 2147483648 and is refused.
    if (d < double(std::numeric_limits<qint32>::min()) || d > double(std::numeric_limits<qint32>::max())) {
        good = false;
        d = 0;
    }
    if (ok)
        *ok = good;
    return qint32(d);
}

double Variant::toDate(bool *ok) const
{
    if (m_type == VarType::String) {
        double d = 0;
        const bool good = ParseDateText(m_str, &d);
        if (ok)
            *ok = good;
        return d;
    }
    if (m_type == VarType::Null) {
        if (ok)
            *ok = false;
        return 0;
    }
    // Numbers are taken as day numbers as they stand; Empty gives day 0.
    return toDouble(ok);
}

QString Variant::toString() const
{
    switch (m_type) {
    case VarType::Empty:
    case VarType::Null:
        return QString();
    case VarType::String:
        return m_str;
    case VarType::Boolean:
        return m_num != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::Date:
        return DateToText(m_num);
    default:
        return NumberToText(m_num, true);
    }
}

bool Variant::operator==(const Variant &o) const
{
    // Stricter than compare(): an Integer 1 and a Long 1 differ here, though compare() returns 0
    // for them. Two Nulls or two Empties are equal, as their number stays 0.
    if (m_type != o.m_type)
        return false;
    if (m_type == VarType::String)
        return m_str == o.m_str;
    return m_num == o.m_num;
}

int compare(const Variant &a, const Variant &b, bool textCompare)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const bool aText = a.isString();
    const bool bText = b.isString();
    if (aText || bText) {
        // Empty against a text compares as "".
        const bool bothText = (aText || a.isEmpty()) && (bText || b.isEmpty());
        if (bothText)
            return StrComp(a.toString(), b.toString(), textCompare ? TextCompare : BinaryCompare);
        // A number against a text: by value when the text reads as a number
        // (or, against a date, as a date); otherwise the number sorts first.
        const Variant &t = aText ? a : b;
        // Exactly one side is a text from here on, so `n` is the other, non-text side.
        const Variant &n = aText ? b : a;
        double tv = 0;
        const bool readable = n.isDate() ? ParseDateText(t.text(), &tv) || IsNumericText(t.text(), &tv)
                                         : IsNumericText(t.text(), &tv);
        // The sign depends on which side the text is: 5 against "abc" gives -1, "abc" against 5
        // gives 1.
        if (!readable)
            return aText ? 1 : -1;
        // The parsed value stands in for the text's side, so 10 against "9" gives 1, where a
        // comparison by characters would put "10" first.
        const double av = aText ? tv : a.number();
        const double bv = bText ? tv : b.number();
        return av < bv ? -1 : (av > bv ? 1 : 0);
    }
    // Neither side is a text or Null here. Empty holds 0 and therefore equals a numeric 0.
    const double av = a.number();
    const double bv = b.number();
    return av < bv ? -1 : (av > bv ? 1 : 0);
}

}  // namespace vb
