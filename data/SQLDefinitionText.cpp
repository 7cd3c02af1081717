/*
 * Turns table arguments into registry numbers and names, and searches SQL text without being
 * misled by quoted values. The search is built in layers: quotedLength measures one literal,
 * findUnquoted uses it to jump over literals, and replaceMarked uses findUnquoted to locate its
 * start markers. No state is kept between calls. A scan must begin outside a literal, or inside
 * and outside change places for the rest of the text.
 */
#include "data/SQLDefinitionText.h"

#include "data/DBTOOLSRegistry.h"
#include "platform/vb/Strings.h"

namespace sqltext {

bool isNumber(const vb::Variant &v)
{
    if (v.isString())
        return !vb::Trim(v.text()).isEmpty() && vb::IsNumericText(v.text());
    return v.isPlainNumber();
}

qint16 tableNumber(const vb::Variant &v)
{
    return isNumber(v) ? v.toInt() : qint16(0);
}

QString tableName(const vb::Variant &v)
{
    return isNumber(v) ? DBTOOLS::GetTabName(v.toInt()) : v.toString();
}

qsizetype quotedLength(QStringView text, qsizetype start)
{
    // The character at start decides which quote closes the literal, so the other kind inside it
    // is ordinary text.
    const QChar q = text.at(start);
    qsizetype i = start + 1;
    while (i < text.size()) {
        if (text.at(i) == q) {
            // A doubled quote is content: 'it''s' is measured as 7 characters, not 4.
            if (i + 1 < text.size() && text.at(i + 1) == q) {
                i += 2;
                continue;
            }
            return i + 1 - start;
        }
        ++i;
    }
    // A literal that is never closed reaches to the end of the text, so callers that add the
    // length cannot run past it.
    return text.size() - start;
}

qsizetype findUnquoted(const QString &text, QStringView what, qsizetype from, Qt::CaseSensitivity cs)
{
    if (what.isEmpty())
        return -1;
    qsizetype i = from;
    while (i < text.size()) {
        qsizetype hit = text.indexOf(what, i, cs);
        if (hit < 0)
            return -1;
        // The first quote between i and the hit decides whether the hit is outside.
        qsizetype q = i;
        while (q < hit && text.at(q) != QLatin1Char('\'') && text.at(q) != QLatin1Char('"'))
            ++q;
        if (q == hit)
            return hit;
        // Continues behind the whole literal, not behind the hit, because the same literal may
        // hold further hits.
        i = q + quotedLength(text, q);
    }
    return -1;
}

bool wordBefore(QStringView text, qsizetype pos, QStringView word)
{
    qsizetype e = pos;
    while (e > 0 && text.at(e - 1) == QLatin1Char(' '))
        --e;
    const qsizetype b = e - word.size();
    if (b < 0 || text.sliced(b, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    // The word must not be the tail of a longer one: "DISLIKE" does not count as LIKE.
    return b == 0 || !(text.at(b - 1).isLetterOrNumber() || text.at(b - 1) == QLatin1Char('_'));
}

// The start marker must not be empty, because its first character is read for the quick test.
QString replaceMarked(const QString &text, const QString &start, const QString &end,
                      const std::function<QString(const QString &inner)> &f)
{
    // Every marker starts with a character that plain SQL texts rarely hold.
    if (!text.contains(start.front()) || !text.contains(start))
        return text;
    QString out;
    qsizetype pos = 0;
    for (;;) {
        // A marker inside quoted text is part of a value and stays as it is.
        const qsizetype i = findUnquoted(text, start, pos);
        if (i < 0)
            break;
        const qsizetype inner = i + start.size();
        const qsizetype j = text.indexOf(end, inner);
        if (j < 0)
            break;
        out += QStringView(text).sliced(pos, i - pos);
        out += f(text.mid(inner, j - inner));
        // The scan goes on behind the end marker in the source text, so what f returns is not
        // searched again.
        pos = j + end.size();
    }
    out += QStringView(text).sliced(pos);
    return out;
}

// Digits are required on both sides of the point, so "5." and ".5" are refused. isDigit() also
// accepts digits of other scripts, hence the limit to codes below 128.
bool isPlainNumber(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    const qsizetype digits = i;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128)
        ++i;
    if (i == digits)
        return false;
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        const qsizetype fraction = ++i;
        while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128)
            ++i;
        if (i == fraction)
            return false;
    }
    return i == text.size();
}

}  // namespace sqltext
