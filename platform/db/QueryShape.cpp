#include "platform/db/QueryShape.h"

#include <QRegularExpression>

namespace db {

bool tableNameOf(const QString &source, QString *table)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_\\x{00C0}-\\x{024F}][\\w$]*$"));
    static const QRegularExpression quoted(QStringLiteral("^(?:\\[([^\\]]+)\\]|\"([^\"]+)\")$"));
    if (plain.match(source).hasMatch()) {
        *table = source;
        return true;
    }
    const auto m = quoted.match(source);
    if (m.hasMatch()) {
        *table = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        return true;
    }
    return false;
}

bool readsDerivedRows(const QString &sql)
{
    static const QRegularExpression words(
        QStringLiteral("\\b(GROUP|UNION|INTERSECT|EXCEPT|DISTINCT|DISTINCTROW|HAVING|JOIN|WINDOW|OVER)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QString bare;
    bare.reserve(sql.size());
    QChar quote;
    for (QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('['))
            quote = c == QLatin1Char('[') ? QLatin1Char(']') : c;
        else
            bare.append(c);
    }
    return words.match(bare).hasMatch();
}

bool baseTableOf(const QString &sql, QString *table)
{
    static const QRegularExpression from(
        QStringLiteral("^\\s*SELECT\\s.+?\\sFROM\\s+(\\[[^\\]]+\\]|\"[^\"]+\"|[\\w$]+)"
                       "(?:\\s+(?:AS\\s+)?(?!WHERE\\b|ORDER\\b)[\\w$]+)?"
                       "\\s*(?:$|;|WHERE\\b|ORDER\\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (readsDerivedRows(sql))
        return false;
    const auto m = from.match(sql);
    return m.hasMatch() && tableNameOf(m.captured(1), table);
}

}  // namespace db
