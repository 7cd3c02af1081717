/*
 * Decides from a query's text alone whether its rows can be traced back to table rows, and to
 * which tables. Quoted text is dropped or blanked first, so that words inside it do not count;
 * then patterns look for words that rule a query out and for the borders of its clauses. One table
 * is found by a single pattern; several are found by cutting out the FROM list, splitting it into
 * tokens and walking these. There is no SQL parser: a shape that is not recognised gives false or
 * -1. Calls share nothing but constant patterns, so their order does not matter.
 */
#include "platform/db/QueryShape.h"

#include <QRegularExpression>
#include <vector>

namespace db {

bool tableNameOf(const QString &source, QString *table)
{
    // Spaces and dots do not fit, so neither a whole SELECT nor "dbo.T" passes for a table's name.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_\\x{00C0}-\\x{024F}][\\w$]*$"));
    static const QRegularExpression quoted(QStringLiteral("^(?:\\[([^\\]]+)\\]|\"([^\"]+)\")$"));
    if (plain.match(source).hasMatch()) {
        *table = source;
        return true;
    }
    // Only one group takes part in a match, and it is never empty, so an empty first group means
    // the name stood in double quotes.
    const auto m = quoted.match(source);
    if (m.hasMatch()) {
        *table = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        return true;
    }
    return false;
}

namespace {

// The query with quoted text and names left out.
QString unquotedWords(const QString &sql)
{
    QString bare;
    bare.reserve(sql.size());
    QChar quote;
    for (QChar c : sql) {
        if (!quote.isNull()) {
            // A doubled quote needs no case of its own: in 'it''s' the second quote closes the
            // text and the third opens it again, so nothing inside leaks out.
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('['))
            quote = c == QLatin1Char('[') ? QLatin1Char(']') : c;
        else
            bare.append(c);
    }
    return bare;
}

// Words that make a query's rows other than rows of its tables.
bool makesDerivedRows(const QString &bare)
{
    // Searched at any depth: a DISTINCT in a subquery of the WHERE clause rules the query out too.
    static const QRegularExpression words(
        QStringLiteral("\\b(GROUP|UNION|INTERSECT|EXCEPT|DISTINCT|DISTINCTROW|HAVING|WINDOW|OVER)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return words.match(bare).hasMatch();
}

}  // namespace

bool readsDerivedRows(const QString &sql)
{
    // JOIN is kept out of makesDerivedRows because joinedTablesOf shares that test and accepts
    // joins.
    static const QRegularExpression join(QStringLiteral("\\bJOIN\\b"), QRegularExpression::CaseInsensitiveOption);
    const QString bare = unquotedWords(sql);
    return makesDerivedRows(bare) || join.match(bare).hasMatch();
}

qsizetype selectListStart(const QString &sql)
{
    // For "SELECT x" the list starts at 7, for "SELECT  ALL x" at 12.
    static const QRegularExpression head(QStringLiteral("^\\s*SELECT(?:\\s+ALL)?\\s+(?!ALL\\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression distinct(QStringLiteral("^DISTINCT(ROW)?\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto m = head.match(sql);
    if (!m.hasMatch() || distinct.match(QStringView(sql).mid(m.capturedEnd())).hasMatch())
        return -1;
    return m.capturedEnd();
}

bool baseTableOf(const QString &sql, QString *table)
{
    // After the name and an optional alias only the end, a semicolon or one of three clause words
    // may follow, so "FROM T, U" fails at its comma. The lookahead keeps those clause words from
    // being taken for an alias.
    static const QRegularExpression from(
        QStringLiteral("^\\s*SELECT\\s.+?\\sFROM\\s+(\\[[^\\]]+\\]|\"[^\"]+\"|[\\w$]+)"
                       "(?:\\s+(?:AS\\s+)?(?!WHERE\\b|ORDER\\b|LIMIT\\b)[\\w$]+)?"
                       "\\s*(?:$|;|WHERE\\b|ORDER\\b|LIMIT\\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Needed before the pattern, which stops looking at WHERE and would accept "SELECT a FROM T
    // WHERE b = 1 GROUP BY a".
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
    // Keeps the length of `sql`, so a position found in the result can be used to cut the query
    // itself. For example, a(b)'c' becomes a( )___.
    QString top(sql.size(), QLatin1Char(' '));
    QChar quote;
    int depth = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            // Quoted characters become underscores inside parentheses too; joinedTablesOf finds
            // them by that mark. An underscore is a word character, so no keyword appears there.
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

// A FROM list's pieces: names (plain, bracketed or quoted), brackets,
// commas and anything else.
struct FromToken {
    // Other takes in operators, dots and quoted text. "dbo.T" thus becomes Name, Other, Name,
    // which tablesOfFromList refuses.
    enum Kind { Name, Open, Close, Comma, Other } kind;
    QString text;
};

std::vector<FromToken> fromTokens(QStringView list)
{
    std::vector<FromToken> tokens;
    for (qsizetype i = 0; i < list.size();) {
        const QChar c = list.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        qsizetype len = 1;
        FromToken::Kind kind = FromToken::Other;
        if (c == QLatin1Char('[') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('\'')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const qsizetype end = list.indexOf(close, i + 1);
            // The brackets stay in the token, so a table called [ON] is not mistaken for the word
            // ON. Without a closing mark the token takes the rest of the list.
            len = (end < 0 ? list.size() : end + 1) - i;
            kind = c == QLatin1Char('\'') ? FromToken::Other : FromToken::Name;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$')) {
            while (i + len < list.size() &&
                   (list.at(i + len).isLetterOrNumber() || list.at(i + len) == QLatin1Char('_') ||
                    list.at(i + len) == QLatin1Char('$')))
                ++len;
            kind = FromToken::Name;
        } else if (c == QLatin1Char('(')) {
            kind = FromToken::Open;
        } else if (c == QLatin1Char(')')) {
            kind = FromToken::Close;
        } else if (c == QLatin1Char(',')) {
            kind = FromToken::Comma;
        }
        tokens.push_back({kind, list.mid(i, len).toString()});
        i += len;
    }
    return tokens;
}

bool isWord(const FromToken &t, const char *word)
{
    return t.kind == FromToken::Name && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isKeyword(const FromToken &t)
{
    // Without this list the LEFT of "T LEFT JOIN U" would be read as the alias of T.
    for (const char *word : {"AS", "ON", "USING", "JOIN", "LEFT", "RIGHT", "FULL", "INNER", "CROSS", "NATURAL",
                             "OUTER", "INDEXED", "NOT", "WHERE", "ORDER", "GROUP", "LIMIT", "SELECT", "VALUES"})
        if (isWord(t, word))
            return true;
    return false;
}

// Whether a join's words ("LEFT OUTER JOIN", "JOIN", ...) start at `i`;
// `after` gets the place after them.
// The sides a join leaves optional: the table after it (LEFT), those before
// it (RIGHT), or both (FULL).
enum JoinSides { OptionalAfter = 1, OptionalBefore = 2 };

bool joinAt(const std::vector<FromToken> &t, size_t i, size_t *after, int *sides = nullptr)
{
    int optional = 0;
    while (i < t.size() && (isWord(t[i], "LEFT") || isWord(t[i], "RIGHT") || isWord(t[i], "FULL") ||
                            isWord(t[i], "INNER") || isWord(t[i], "CROSS") || isWord(t[i], "NATURAL") ||
                            isWord(t[i], "OUTER"))) {
        if (isWord(t[i], "LEFT") || isWord(t[i], "FULL"))
            optional |= OptionalAfter;
        if (isWord(t[i], "RIGHT") || isWord(t[i], "FULL"))
            optional |= OptionalBefore;
        ++i;
    }
    if (sides)
        *sides = optional;
    // LEFT or RIGHT without a JOIN behind it is no join, so a call such as LEFT(a, 1) in a
    // condition does not end that condition. `sides` is written even then, `after` only on
    // success.
    if (i >= t.size() || !isWord(t[i], "JOIN"))
        return false;
    *after = i + 1;
    return true;
}

// The tables of a FROM list of tables, comma-separated or joined (with ON
// or USING, in brackets or not), each with its alias or none.
bool tablesOfFromList(QStringView list, QStringList *tables, QStringList *names, QList<bool> *optional)
{
    const std::vector<FromToken> t = fromTokens(list);
    size_t i = 0;
    // The walk alternates between two states: a table is due (at the start, after a comma or a
    // join), or something that may follow a table is.
    bool wantTable = true;
    bool nextOptional = false;
    while (i < t.size()) {
        if (wantTable) {
            // Grouping brackets are only skipped; the nesting of joins does not matter for the
            // list of tables.
            while (i < t.size() && t[i].kind == FromToken::Open)
                ++i;
            QString table;
            // A derived table (a SELECT in brackets) or a function is no table whose rows can be found again.
            if (i >= t.size() || t[i].kind != FromToken::Name || isKeyword(t[i]) || !tableNameOf(t[i].text, &table) ||
                (i + 1 < t.size() && t[i + 1].kind == FromToken::Open))
                return false;
            // The name keeps its brackets as written, while `table` has lost them: [My T] without
            // an alias gives the table My T and the name [My T].
            QString name = t[i].text;
            ++i;
            if (i < t.size() && isWord(t[i], "AS"))
                ++i;
            if (i < t.size() && t[i].kind == FromToken::Name && !isKeyword(t[i]))
                name = t[i++].text;
            tables->append(table);
            names->append(name);
            optional->append(nextOptional);
            nextOptional = false;
            wantTable = false;
            continue;
        }
        size_t after = 0;
        if (t[i].kind == FromToken::Close) {
            ++i;
        } else if (t[i].kind == FromToken::Comma) {
            ++i;
            wantTable = true;
        } else if (int sides = 0; joinAt(t, i, &after, &sides)) {
            i = after;
            wantTable = true;
            nextOptional = sides & OptionalAfter;
            // Applies to the tables gathered so far. "A LEFT JOIN B ON ... RIGHT JOIN C ON ..."
            // ends with A and B optional and C not.
            if (sides & OptionalBefore)
                std::fill(optional->begin(), optional->end(), true);
        } else if (isWord(t[i], "ON")) {
            // The condition ends at a join, a comma or the bracket that closes its group.
            int depth = 0;
            for (++i; i < t.size(); ++i) {
                if (t[i].kind == FromToken::Open) {
                    ++depth;
                } else if (t[i].kind == FromToken::Close) {
                    // A closing bracket at depth 0 belongs to the group around the join. In "ON (a
                    // = b))" the first one brings the depth back to 0 and the second ends the
                    // condition; `i` stays on it for the outer loop.
                    if (depth-- == 0)
                        break;
                } else if (depth == 0 && (t[i].kind == FromToken::Comma || joinAt(t, i, &after))) {
                    break;
                }
            }
        } else if (isWord(t[i], "USING") && i + 1 < t.size() && t[i + 1].kind == FromToken::Open) {
            i += 2;
            while (i < t.size() && t[i].kind != FromToken::Close)
                ++i;
            ++i;
        } else {
            // The lists may already hold tables at this point, so they mean something only when
            // the result is true.
            return false;
        }
    }
    // A list that breaks off where a table is due, such as "T JOIN", fails here, as does an empty
    // one.
    return !wantTable && !tables->isEmpty();
}

}  // namespace

bool joinedTablesOf(const QString &sql, QStringList *tables, QStringList *names, QList<bool> *optional)
{
    if (makesDerivedRows(unquotedWords(sql)))
        return false;
    const QString top = topLevelOf(sql);
    // An aggregate makes one row of many, which no row ids name.
    static const QRegularExpression aggregate(
        QStringLiteral("\\b(COUNT|SUM|TOTAL|AVG|MIN|MAX|GROUP_CONCAT|STRING_AGG)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    // `top` has lost what is inside parentheses, so the aggregates are sought in a copy that
    // blanks quoted text alone. MAX( in a subquery is then found, 'MAX(' in a text is not, and a
    // column named Count passes because no bracket follows it.
    QString unquoted = sql;
    for (qsizetype i = 0; i < sql.size(); ++i)
        if (top.at(i) == QLatin1Char('_') && sql.at(i) != QLatin1Char('_'))
            unquoted[i] = QLatin1Char('_');
    if (aggregate.match(unquoted).hasMatch())
        return false;
    static const QRegularExpression from(QStringLiteral("\\bFROM\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression end(QStringLiteral("\\b(WHERE|ORDER|LIMIT)\\b|;"),
                                        QRegularExpression::CaseInsensitiveOption);
    // Searching `top` passes over the FROM of a subquery in the select list. The words before it
    // must begin with SELECT, which turns away "DELETE FROM T".
    const auto f = from.match(top);
    if (!f.hasMatch() || !top.left(f.capturedStart()).trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
        return false;
    const auto e = end.match(top, f.capturedEnd());
    const qsizetype stop = e.hasMatch() ? e.capturedStart() : top.size();
    // The refusals above leave the caller's lists as they were; from here on they are replaced.
    tables->clear();
    names->clear();
    QList<bool> sides;
    // tablesOfFromList writes to this list without testing it, so a caller who passes none gets a
    // local one.
    if (!optional)
        optional = &sides;
    optional->clear();
    // Places come from `top`, the text from `sql`, where the names are still readable. In "SELECT
    // a FROM [T] b WHERE x" the part from 13 to 20 is cut out and gives table T, name b.
    return tablesOfFromList(QStringView(sql).mid(f.capturedEnd(), stop - f.capturedEnd()), tables, names, optional);
}

}  // namespace db
