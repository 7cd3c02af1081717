#include "data/DBTOOLSMarkers.h"

#include "data/DBTOOLSConnect.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"

namespace DBTOOLS {

QString SQLString(const QString &text, bool like, bool /*reserved*/, bool noWildcard, bool contains)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    // A trailing backslash would escape SQL Anywhere's closing apostrophe.
    if (GetServerType() == ServerType::Anywhere)
        t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1Char('|'), Marker::Bar);
    // Each of these markers holds only its own character, so one pass each is enough.
    t.replace(QLatin1Char('%'), Marker::Percent);
    t.replace(QLatin1Char('_'), Marker::Underscore);
    t.replace(QLatin1Char('['), Marker::Bracket);
    t.replace(QLatin1Char('#'), Marker::Hash);
    // Without wildcards "*" and "?" stand for themselves also where the
    // file engine would read them as a pattern.
    t.replace(QLatin1Char('*'), noWildcard ? Marker::Star : Marker::AnyChars);
    t.replace(QLatin1Char('?'), noWildcard ? Marker::Question : Marker::OneChar);

    QString r;
    r.reserve(t.size() + 8);
    r += QLatin1Char('\'');
    if (like && contains)
        r += Marker::AnyChars;
    r += t;
    if (like)
        r += Marker::AnyChars;
    r += QLatin1Char('\'');
    // vb::UCase keeps the marker characters as they are.
    return GetServerType() == ServerType::Oracle ? vb::UCase(r) : r;
}

QString DatumMarker(const vb::Variant &date)
{
    bool ok = false;
    const double day = date.toDate(&ok);
    const QString text = ok ? vb::DateToText(day) : date.toString();
    return Marker::DateStart + vb::Trim(text) + Marker::DateEnd;
}

QString FeldMarker(const QString &expression)
{
    return Marker::FieldStart + expression + Marker::FieldEnd;
}

QString SubstringMarker(const QString &field, const vb::Variant &value)
{
    return Marker::BitField + field + Marker::BitValue + value.toString() + Marker::BitEnd;
}

QString StoredAsRead(const QString &column, const QString &read)
{
    // Text columns compare without regard to case; the builder writes the
    // dialect's exact comparison of the marked column.
    const QString exact = Marker::ExactStart + column + Marker::ExactEnd;
    if (read.isEmpty())
        return QLatin1Char('(') + column + QStringLiteral(" IS NULL OR ") + exact + QStringLiteral(" = '')");
    return exact + QStringLiteral(" = ") + SQLString(read, false, false, true);
}

QString StoredAsRead(const QString &column, const vb::Variant &read)
{
    if (read.isNull() || read.isEmpty())
        return column + QStringLiteral(" IS NULL");
    if (read.isPlainNumber())
        return column + QStringLiteral(" = ") + QString::number(read.toDouble(), 'g', 17);
    if (read.isString())
        return StoredAsRead(column, read.toString());
    // A date or truth value is no text of the column: compared as before.
    return column + QStringLiteral(" = ") + SQLString(read.toString(), false, false, true);
}

bool HasApostrophe(const QString &text)
{
    return text.contains(QLatin1Char('\''));
}

bool IsFieldExpression(const QString &text)
{
    qsizetype first = 0;
    while (first < text.size() && text.at(first) == QLatin1Char(' '))
        ++first;
    if (first == text.size() || text.at(first) != Marker::FieldStart.front())
        return false;
    const QString t = vb::Trim(text);
    return t.startsWith(Marker::FieldStart) && t.indexOf(Marker::FieldEnd, Marker::FieldStart.size()) >= 0;
}

QString UnwrapFieldExpression(const QString &text)
{
    QString t = text;
    t.remove(Marker::FieldStart);
    t.remove(Marker::FieldEnd);
    return t;
}

}  // namespace DBTOOLS
