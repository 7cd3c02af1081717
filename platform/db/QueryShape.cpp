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

namespace {

// The query with quoted text and names blanked and everything inside the
// outer parentheses made spaces, so that only its own words remain, at their
// places.
QString topLevelOf(const QString &sql)
{
    QString top(sql.size(), QLatin1Char(' '));
    QChar quote;
    int depth = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            top[i] = QLatin1Char('_');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            quote = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            top[i] = QLatin1Char('_');
        } else if (c == QLatin1Char('(')) {
            if (depth++ == 0)
                top[i] = c;
        } else if (c == QLatin1Char(')')) {
            if (--depth == 0)
                top[i] = c;
        } else if (depth == 0) {
            top[i] = c;
        }
    }
    return top;
}

}  // namespace

bool joinedTablesOf(const QString &sql, QStringList *tables, QStringList *names)
{
    if (readsDerivedRows(sql))
        return false;
    const QString top = topLevelOf(sql);
    // An aggregate makes one row of many, which no row ids name.
    static const QRegularExpression aggregate(
        QStringLiteral("\\b(COUNT|SUM|TOTAL|AVG|MIN|MAX|GROUP_CONCAT|STRING_AGG)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    QString unquoted = sql;
    for (qsizetype i = 0; i < sql.size(); ++i)
        if (top.at(i) == QLatin1Char('_') && sql.at(i) != QLatin1Char('_'))
            unquoted[i] = QLatin1Char('_');
    if (aggregate.match(unquoted).hasMatch())
        return false;
    static const QRegularExpression from(QStringLiteral("\\bFROM\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression end(QStringLiteral("\\b(WHERE|ORDER|LIMIT)\\b|;"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto f = from.match(top);
    if (!f.hasMatch() || !top.left(f.capturedStart()).trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
        return false;
    const auto e = end.match(top, f.capturedEnd());
    const qsizetype stop = e.hasMatch() ? e.capturedStart() : top.size();
    // A derived table in the list is not a table whose rows can be found again.
    if (top.mid(f.capturedEnd(), stop - f.capturedEnd()).contains(QLatin1Char('(')))
        return false;
    static const QRegularExpression item(QStringLiteral("^\\s*(\\[[^\\]]+\\]|\"[^\"]+\"|[\\w$]+)"
                                                        "(?:\\s+(?:AS\\s+)?(\\[[^\\]]+\\]|\"[^\"]+\"|[\\w$]+))?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    tables->clear();
    names->clear();
    // Split at the list's own commas, not at those of quoted names.
    QStringList parts;
    qsizetype start = f.capturedEnd();
    for (qsizetype i = start; i <= stop; ++i) {
        if (i == stop || top.at(i) == QLatin1Char(',')) {
            parts.append(sql.mid(start, i - start));
            start = i + 1;
        }
    }
    for (const QString &part : parts) {
        const auto m = item.match(part);
        QString table;
        if (!m.hasMatch() || !tableNameOf(m.captured(1), &table))
            return false;
        tables->append(table);
        names->append(m.captured(2).isEmpty() ? m.captured(1) : m.captured(2));
    }
    return !tables->isEmpty();
}

}  // namespace db
