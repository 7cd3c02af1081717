/*
 * Translates one SQL Server statement into PostgreSQL's dialect by editing a list of tokens rather
 * than parsing a grammar. The statement is cut once into tokens that cover it without gaps; the
 * passes of run() then replace tokens, empty them or put text after them, and render() joins the
 * result. Questions about a token are answered from the source text, so a later pass still sees
 * the words that an earlier one replaced. Calls of known catalogue procedures skip the passes and
 * become a whole new query. Besides the SQL, the result records the sizes of the text domains that
 * came up, whose names and creating statements come from the functions at the end.
 */
#include "platform/db/PostgresRewriter.h"

#include <QMap>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace db {

namespace {

// String covers N'...' as well as '...', Ident is a name in double quotes, Var is "@name" or
// "@@NAME". Punct is always a single character, so an operator such as "<=" makes two tokens.
enum class Kind { Space, Comment, Word, Number, String, Ident, Bracket, Var, Punct };

struct Tok {
    Kind kind;
    // Position and length point into the source statement, which must stay unaltered while the
    // tokens are in use.
    qsizetype pos;
    qsizetype len;
    // Tells a token emptied on purpose (changed, with empty text) from one that goes out as it
    // stands in the source.
    bool changed = false;
    QString out;    // the token's new text when changed
    QString after;  // text put after the token
};

// "#" opens the name of a temporary table on SQL Server. "$" is allowed inside a word but not at
// its start.
bool wordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#');
}

bool wordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// Length of a run quoted with `close` from `start`, the closing quote
// included; a doubled quote stays inside (not for "]"). An unclosed run takes
// the rest.
qsizetype quotedRun(const QString &s, qsizetype start, QChar close)
{
    // The run 'it''s' has length 7: the doubled quote in the middle is stepped over as a pair and
    // the last quote ends it.
    qsizetype i = start + 1;
    while (i < s.size()) {
        if (s.at(i) == close) {
            if (i + 1 < s.size() && s.at(i + 1) == close) {
                i += 2;
                continue;
            }
            return i + 1 - start;
        }
        ++i;
    }
    return s.size() - start;
}

// Each character lands in exactly one token, so rendering unchanged tokens gives back the source
// letter for letter. Unclosed quotes, brackets and comments take the rest of the text instead of
// failing.
std::vector<Tok> tokenize(const QString &s)
{
    std::vector<Tok> out;
    out.reserve(size_t(s.size() / 3 + 4));
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        qsizetype len = 1;
        Kind kind = Kind::Punct;
        if (c.isSpace()) {
            while (i + len < n && s.at(i + len).isSpace())
                ++len;
            kind = Kind::Space;
        } else if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
            // The line break is left to the next Space token. If a pass empties the comment, the
            // lines around it still stay apart.
            while (i + len < n && s.at(i + len) != QLatin1Char('\n'))
                ++len;
            kind = Kind::Comment;
        } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            len = end < 0 ? n - i : end + 2 - i;
            kind = Kind::Comment;
        } else if (c == QLatin1Char('\'')) {
            len = quotedRun(s, i, c);
            kind = Kind::String;
        } else if ((c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n && s.at(i + 1) == QLatin1Char('\'') &&
                   (i == 0 || !wordChar(s.at(i - 1)))) {
            // The prefix N belongs to the token; the 1 counts it in front of the quoted run.
            len = 1 + quotedRun(s, i + 1, QLatin1Char('\''));
            kind = Kind::String;
        } else if (c == QLatin1Char('"')) {
            len = quotedRun(s, i, c);
            kind = Kind::Ident;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = s.indexOf(QLatin1Char(']'), i + 1);
            len = end < 0 ? n - i : end + 1 - i;
            kind = Kind::Bracket;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            while (i + len < n && (s.at(i + len).isDigit() || s.at(i + len) == QLatin1Char('.')))
                ++len;
            // An exponent only when digits follow.
            if (i + len + 1 < n && (s.at(i + len) == QLatin1Char('e') || s.at(i + len) == QLatin1Char('E'))) {
                // "1e5" is one number, while "1else" is the number 1 and the word "else", because
                // no digit follows the "e".
                qsizetype k = i + len + 1;
                if (s.at(k) == QLatin1Char('+') || s.at(k) == QLatin1Char('-'))
                    ++k;
                if (k < n && s.at(k).isDigit()) {
                    while (k < n && s.at(k).isDigit())
                        ++k;
                    len = k - i;
                }
            }
            kind = Kind::Number;
        } else if (wordStart(c)) {
            while (i + len < n && wordChar(s.at(i + len)))
                ++len;
            kind = Kind::Word;
        } else if (c == QLatin1Char('@')) {
            while (i + len < n && (wordChar(s.at(i + len)) || s.at(i + len) == QLatin1Char('@')))
                ++len;
            kind = Kind::Var;
        }
        out.push_back(Tok{kind, i, len, false, QString(), QString()});
        i += len;
    }
    return out;
}

// Counterpart of Rewriter::stringValue(): quotes inside are doubled again, so a text taken apart,
// changed and put back is still one literal.
QString quoted(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// True for a name that can stand in a statement without quotes. "#" is refused here though
// wordStart() takes it, so a bracketed [#T] comes out as "#T" in double quotes.
bool plainName(QStringView name)
{
    if (name.isEmpty() || !(name.front().isLetter() || name.front() == QLatin1Char('_')))
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$')))
            return false;
    return true;
}

// Serves one statement and one run(), since the passes alter the tokens in place. It holds
// references to the statement and the identity function, so both must outlive it.
class Rewriter {
public:
    Rewriter(const QString &sql, const std::function<qint64()> &identity)
        : m_src(sql), m_toks(tokenize(sql)), m_identity(identity)
    {
    }

    // The order matters. A procedure call replaces the whole statement, so it is tried first.
    // nullsInOrder() precedes topClauses() because both append to the last token of a SELECT and
    // "NULLS FIRST" has to stand before "LIMIT". functions() renders arguments with the edits of
    // the earlier passes in them. joinedChanges() comes last because it renders the whole
    // statement into a single token.
    PostgresStatement run()
    {
        if (procedureCall())
            return m_result;
        simpleTokens();
        likePatterns();
        concatenation();
        nullsInOrder();
        topClauses();
        tableStatements();
        functions();
        joinedChanges();
        m_result.sql = render(0, size());
        return m_result;
    }

private:
    int size() const { return int(m_toks.size()); }
    QStringView text(int i) const { return QStringView(m_src).mid(m_toks[size_t(i)].pos, m_toks[size_t(i)].len); }
    Kind kind(int i) const { return m_toks[size_t(i)].kind; }
    bool significant(int i) const { return kind(i) != Kind::Space && kind(i) != Kind::Comment; }
    // An index outside the list gives false, so results of next() and prev() can be passed on
    // unchecked. The comparison uses the source text: a LIKE already turned into SIMILAR TO still
    // counts as LIKE.
    bool isWord(int i, const char *word) const
    {
        return i >= 0 && i < size() && kind(i) == Kind::Word &&
               text(i).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isPunct(int i, char c) const
    {
        return i >= 0 && i < size() && kind(i) == Kind::Punct && text(i).front() == QLatin1Char(c);
    }
    // Steps over blanks and comments; size() when nothing follows.
    int next(int i) const
    {
        for (++i; i < size(); ++i)
            if (significant(i))
                return i;
        return size();
    }
    // The same backwards; -1 when nothing stands before, which isWord() and isPunct() accept.
    int prev(int i) const
    {
        for (--i; i >= 0; --i)
            if (significant(i))
                return i;
        return -1;
    }
    int first() const { return next(-1); }
    // The ")" that closes the "(" at `open`; size() when none.
    int closing(int open) const
    {
        // The parenthesis at `open` itself raises the depth to 1, so the match is the one that
        // brings it back to 0.
        int depth = 0;
        for (int i = open; i < size(); ++i) {
            if (isPunct(i, '('))
                ++depth;
            else if (isPunct(i, ')') && --depth == 0)
                return i;
        }
        return size();
    }
    // Text already put after the token stays; only clear() drops it.
    void set(int i, const QString &out)
    {
        Tok &t = m_toks[size_t(i)];
        t.changed = true;
        t.out = out;
    }
    // Removes the tokens from..to-1 with what was put after them.
    void clear(int from, int to)
    {
        for (int i = from; i < to; ++i) {
            set(i, QString());
            m_toks[size_t(i)].after.clear();
        }
    }
    // Both ends are clamped to the list, so size() or a value beyond it is fine as `to`. The
    // result contains the edits made so far, which lets one pass build on another.
    QString render(int from, int to) const
    {
        QString out;
        out.reserve(m_src.size() + 16);
        for (int i = std::max(from, 0); i < std::min(to, size()); ++i) {
            const Tok &t = m_toks[size_t(i)];
            if (t.changed)
                out += t.out;
            else
                out += text(i);
            out += t.after;
        }
        return out;
    }
    // The content of a quoted text token, quotes undone.
    QString stringValue(int i) const
    {
        QStringView t = text(i);
        if (t.front() != QLatin1Char('\''))
            t = t.mid(1);
        // An unclosed literal has no last quote to cut off, so everything after the first one is
        // its content. N'it''s' gives it's.
        QString v = t.mid(1, t.size() >= 2 && t.back() == QLatin1Char('\'') ? t.size() - 2 : t.size() - 1).toString();
        v.replace(QLatin1String("''"), QLatin1String("'"));
        return v;
    }
    // The arguments of the call whose "(" is at `open`: token ranges split
    // at the commas of the call's own level.
    std::vector<std::pair<int, int>> arguments(int open, int close) const
    {
        // For F(A, G(B, C)) the ranges are "A" and " G(B, C)": the comma inside G stands at depth
        // 1 and does not split. Nothing between the parentheses gives an empty list.
        std::vector<std::pair<int, int>> args;
        int depth = 0;
        int start = open + 1;
        for (int i = open + 1; i < close; ++i) {
            if (isPunct(i, '('))
                ++depth;
            else if (isPunct(i, ')'))
                --depth;
            else if (depth == 0 && isPunct(i, ',')) {
                args.emplace_back(start, i);
                start = i + 1;
            }
        }
        if (start < close || !args.empty())
            args.emplace_back(start, close);
        return args;
    }
    // Comes from render(), so a call inside the argument that was rewritten before appears in its
    // new form.
    QString argument(const std::pair<int, int> &range) const { return render(range.first, range.second).trimmed(); }

    void simpleTokens();
    void likePatterns();
    void concatenation();
    void topClauses();
    void nullsInOrder();
    void tableStatements();
    void functions();
    void joinedChanges();
    bool procedureCall();
    QString typeAt(int i, int *end);
    // Names the domain and records its size once in the result, so that whoever runs the statement
    // can tell which domains it refers to.
    QString textDomain(int size)
    {
        if (!m_result.textSizes.contains(size))
            m_result.textSizes.append(size);
        m_result.usesCitext = true;
        return postgresTextDomain(size);
    }
    void deleteWithJoin(int deleteTok);
    void updateWithJoin(int updateTok);

    const QString &m_src;
    std::vector<Tok> m_toks;
    // May be empty; "@@IDENTITY" then becomes NULL.
    const std::function<qint64()> &m_identity;
    PostgresStatement m_result;
};

void Rewriter::simpleTokens()
{
    for (int i = 0; i < size(); ++i) {
        switch (kind(i)) {
        case Kind::String:
            // Drops the prefix N, since a plain PostgreSQL literal already holds Unicode text.
            if (text(i).front() != QLatin1Char('\''))
                set(i, text(i).mid(1).toString());
            break;
        case Kind::Bracket: {
            // A bracketed name that is not plain becomes a quoted one: [Order No] turns into
            // "Order No", which PostgreSQL then matches with its exact case.
            QStringView name = text(i).mid(1);
            if (name.endsWith(QLatin1Char(']')))
                name.chop(1);
            // A plain name goes in unquoted, so that the server folds it as it
            // folds the statement's other names.
            if (plainName(name))
                set(i, name.toString());
            else
                set(i, QLatin1Char('"') + name.toString().replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                           QLatin1Char('"'));
            break;
        }
        // "dbo.T" becomes "T". In "X.dbo.T" the owner stays, because taking it out would change
        // which part of the name X is.
        case Kind::Word:
            // SQL Server's default owner: PostgreSQL finds the tables on
            // its search path.
            if (text(i).compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 && isPunct(i + 1, '.') &&
                (i == 0 || !isPunct(i - 1, '.')))
                clear(i, i + 2);
            break;
        case Kind::Number:
            // SQL Server reads "0NOT" as a number and a word; PostgreSQL
            // wants them apart.
            if (i + 1 < size() && kind(i + 1) == Kind::Word)
                m_toks[size_t(i)].after = QStringLiteral(" ");
            break;
        case Kind::Var: {
            const QStringView v = text(i);
            // The identity function is called only when the statement really contains
            // "@@IDENTITY". Variables not listed here go out unchanged.
            if (v.compare(QLatin1String("@@IDENTITY"), Qt::CaseInsensitive) == 0)
                set(i, m_identity ? QString::number(m_identity()) : QStringLiteral("NULL"));
            else if (v.compare(QLatin1String("@@ERROR"), Qt::CaseInsensitive) == 0 ||
                     v.compare(QLatin1String("@@ROWCOUNT"), Qt::CaseInsensitive) == 0)
                set(i, QStringLiteral("0"));
            else if (v.compare(QLatin1String("@@VERSION"), Qt::CaseInsensitive) == 0)
                set(i, QStringLiteral("version()"));
            break;
        }
        default:
            break;
        }
    }
}

// A LIKE pattern of SQL Server: "[x]" is the character x, a longer class
// matches one of its characters, and a backslash is an ordinary character.
// PostgreSQL's LIKE knows no classes and reads the backslash as its escape,
// so the pattern is written with an explicit escape, and one with a real
// class becomes SIMILAR TO, which has classes.
QString likePattern(const QString &pattern, QChar escape, bool *similar)
{
    // Finds the "]" that ends the class opened at `open`; negative when there is none.
    auto closingOf = [&pattern](qsizetype open) {
        qsizetype close = pattern.indexOf(QLatin1Char(']'), open + 1);
        if (close == open + 1)  // "[]]" holds the bracket itself
            close = pattern.indexOf(QLatin1Char(']'), open + 2);
        return close;
    };
    const bool defaultEscape = escape.isNull();
    if (defaultEscape)
        escape = QLatin1Char('\\');
    *similar = false;
    // Looks ahead for a class with more than one character, since a single one decides how the
    // whole pattern has to be escaped. "[x]" alone does not count, as it is just the character x.
    // With an escape of the caller's own the pattern stays a LIKE.
    if (defaultEscape) {
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            if (pattern.at(i) != QLatin1Char('['))
                continue;
            const qsizetype close = closingOf(i);
            if (close < 0)
                break;
            if (close - i - 1 > 1) {
                *similar = true;
                break;
            }
            i = close;
        }
    }
    // SIMILAR TO gives a meaning to more characters than LIKE does, so an ordinary "+" or "(" must
    // be escaped there: 'a+[0-9]%' becomes 'a\+[0-9]%'.
    const QString special = *similar ? QStringLiteral("%_|*+?{}()[]\\") : QStringLiteral("%_\\");
    QString out;
    out.reserve(pattern.size() + 8);
    // Writes a character that stands for itself, with the escape in front where the server would
    // read it otherwise. '50[%]' becomes '50\%', which still matches only a real percent sign.
    auto literal = [&](QChar c) {
        if (c == escape || (defaultEscape && special.contains(c)) || (!defaultEscape && (c == QLatin1Char('%') ||
                                                                                      c == QLatin1Char('_'))))
            out += escape;
        out += c;
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // Must come before the tests for wildcards and brackets, or an escaped "%" would be taken
        // for a wildcard.
        if (!defaultEscape && c == escape) {
            // The caller's own escape: it and the character after stay.
            out += c;
            if (i + 1 < pattern.size())
                out += pattern.at(++i);
            continue;
        }
        if (c == QLatin1Char('%') || c == QLatin1Char('_')) {
            out += c;
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = closingOf(i);
            // A bracket that is never closed opens no class and is written as an ordinary
            // character.
            if (close < 0) {
                literal(c);
                continue;
            }
            const QString content = pattern.mid(i + 1, close - i - 1);
            if (content.size() == 1)
                literal(content.front());
            else if (*similar)
                out += QLatin1Char('[') + content + QLatin1Char(']');
            else
                out += pattern.mid(i, close - i + 1);  // a class under the caller's escape stays
            // Goes on behind the closing bracket, so the content is not written a second time.
            i = close;
        } else {
            literal(c);
        }
    }
    return out;
}

// Only a pattern written as a quoted text can be translated; a parameter or a column after LIKE
// stays as it is. LIKE 'A[0-9]%' becomes SIMILAR TO 'A[0-9]%' ESCAPE '\'.
void Rewriter::likePatterns()
{
    for (int i = 0; i < size(); ++i) {
        if (!isWord(i, "LIKE"))
            continue;
        const int p = next(i);
        if (p >= size() || kind(p) != Kind::String)
            continue;
        QChar escape;
        const int e = next(p);
        if (isPunct(e, '+') || isPunct(e, '|'))
            continue;  // a pattern put together from parts is no text to rewrite
        if (isWord(e, "ESCAPE")) {
            const int c = next(e);
            // An ESCAPE that is not a quoted text of exactly one character leaves the whole
            // condition untouched, so the server judges it.
            if (c >= size() || kind(c) != Kind::String || stringValue(c).size() != 1)
                continue;
            escape = stringValue(c).front();
        }
        bool similar = false;
        set(p, quoted(likePattern(stringValue(p), escape, &similar)));
        if (similar)
            set(i, QStringLiteral("SIMILAR TO"));
        // The clause is added only where the statement has none, as a second ESCAPE would be an
        // error.
        if (escape.isNull())
            m_toks[size_t(p)].after += QStringLiteral(" ESCAPE '\\'");
    }
}

// "+" joins texts on SQL Server. A chain of operands joined by "+" in which a
// quoted text stands is a text, and its "+" become "||".
void Rewriter::concatenation()
{
    // These words end a chain of operands. Any other word, such as a column name, counts as an
    // operand and keeps the chain going.
    static const QStringList breaking = {
        QStringLiteral("SELECT"), QStringLiteral("FROM"),   QStringLiteral("WHERE"),  QStringLiteral("AND"),
        QStringLiteral("OR"),     QStringLiteral("NOT"),    QStringLiteral("AS"),     QStringLiteral("ON"),
        QStringLiteral("JOIN"),   QStringLiteral("SET"),    QStringLiteral("VALUES"), QStringLiteral("INTO"),
        QStringLiteral("ORDER"),  QStringLiteral("GROUP"),  QStringLiteral("BY"),     QStringLiteral("HAVING"),
        QStringLiteral("LIKE"),   QStringLiteral("IN"),     QStringLiteral("IS"),     QStringLiteral("BETWEEN"),
        QStringLiteral("THEN"),   QStringLiteral("ELSE"),   QStringLiteral("WHEN"),   QStringLiteral("CASE"),
        QStringLiteral("END"),    QStringLiteral("UNION"),  QStringLiteral("ALL"),    QStringLiteral("DISTINCT"),
        QStringLiteral("TOP"),    QStringLiteral("ESCAPE"), QStringLiteral("ASC"),    QStringLiteral("DESC"),
        QStringLiteral("SIMILAR"), QStringLiteral("TO"),    QStringLiteral("DEFAULT"),
    };
    // State of the chain at one depth of parentheses: where its "+" stand and whether a quoted
    // text was met in it.
    struct Level {
        std::vector<int> plus;
        bool text = false;
    };
    std::vector<Level> levels(1);
    // Ends a chain and settles its "+" signs. True only for a text with at least one "+", which
    // tells the level outside that the group in parentheses is itself a text.
    auto finish = [this](Level &l) {
        const bool wasText = l.text && !l.plus.empty();
        if (l.text)
            for (int p : l.plus)
                set(p, QStringLiteral("||"));
        l.plus.clear();
        l.text = false;
        return wasText;
    };
    // Most work is spared when the statement has no "+" at all.
    bool any = false;
    for (int i = 0; i < size(); ++i) {
        if (isPunct(i, '+')) {
            any = true;
            break;
        }
    }
    if (!any)
        return;
    for (int i = 0; i < size(); ++i) {
        switch (kind(i)) {
        case Kind::String:
            levels.back().text = true;
            break;
        case Kind::Word:
            if (next(i) < size() && isPunct(next(i), '('))
                break;  // a function call: its result is an operand
            if (breaking.contains(text(i).toString(), Qt::CaseInsensitive))
                finish(levels.back());
            break;
        case Kind::Punct: {
            const QChar c = text(i).front();
            // The content of parentheses is a chain of its own. In LEN('a') + 1 the quoted text
            // belongs to the inner level, so the outer "+" remains an addition.
            if (c == QLatin1Char('(')) {
                levels.emplace_back();
            } else if (c == QLatin1Char(')')) {
                // In ('a' + B) + C the inner chain is a text, which makes the outer one a text
                // too, and both "+" become "||".
                const bool wasText = finish(levels.back());
                // The outermost level is kept even when the statement has a ")" too many, so that
                // back() always has an element.
                if (levels.size() > 1)
                    levels.pop_back();
                if (wasText)
                    levels.back().text = true;
            } else if (c == QLatin1Char('+')) {
                // The "+" is only noted here, because the quoted text that decides about it may
                // come later, as in A + ', '.
                levels.back().plus.push_back(i);
            } else if (c != QLatin1Char('.')) {
                // A comma, a comparison or another operator ends the chain; the dot does not,
                // since T.F is one operand. In "A + 1, 'x'" the comma keeps 'x' from turning the
                // addition into a text.
                finish(levels.back());
            }
            break;
        }
        default:
            break;
        }
    }
    for (Level &l : levels)
        finish(l);
}

// SQL Server sorts Null before every value, PostgreSQL after: each ORDER BY
// item says where Null goes unless it says so itself.
void Rewriter::nullsInOrder()
{
    // "ORDER BY A, B DESC" becomes "ORDER BY A NULLS FIRST, B DESC NULLS LAST".
    for (int i = 0; i < size(); ++i) {
        if (!isWord(i, "ORDER") || !isWord(next(i), "BY"))
            continue;
        int depth = 0;
        int last = -1;  // the last token of the current item
        bool named = false;
        // Closes the current item. An empty item, or one that names NULLS itself, gets nothing.
        auto finish = [&]() {
            if (last < 0 || named)
                return;
            const bool descending = isWord(last, "DESC");
            m_toks[size_t(last)].after += descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
        };
        int k = next(next(i));
        for (; k < size(); k = next(k)) {
            if (isPunct(k, '(')) {
                ++depth;
            } else if (isPunct(k, ')')) {
                // A ")" below the starting depth closes the subquery or window around this ORDER
                // BY, so the list ends before it.
                if (--depth < 0)
                    break;
            } else if (depth == 0 && isPunct(k, ',')) {
                finish();
                last = -1;
                named = false;
                continue;
            } else if (depth == 0 && (isPunct(k, ';') || isWord(k, "LIMIT") || isWord(k, "OFFSET") ||
                                      isWord(k, "FOR") || isWord(k, "UNION"))) {
                // These begin what follows the list; the addition has to go before them, on the
                // last token of the item.
                break;
            }
            if (isWord(k, "NULLS"))
                named = true;
            last = k;
        }
        finish();
        // The outer loop continues with the token that ended the list.
        i = k - 1;
    }
}

// Moves the row limit from the front of a SELECT to its end: "SELECT TOP 5 A FROM T ORDER BY A;"
// becomes "SELECT A FROM T ORDER BY A NULLS FIRST LIMIT 5;". A SELECT in parentheses is handled by
// itself, with the limit inside them.
void Rewriter::topClauses()
{
    for (int i = 0; i < size(); ++i) {
        if (!isWord(i, "SELECT"))
            continue;
        int t = next(i);
        // DISTINCT or ALL stands before TOP and stays where it is.
        if (isWord(t, "ALL") || isWord(t, "DISTINCT"))
            t = next(t);
        if (!isWord(t, "TOP"))
            continue;
        int n = next(t);
        int last = n;
        QString count;
        if (isPunct(n, '(')) {
            last = closing(n);
            count = render(n + 1, last).trimmed();
        } else if (n < size() && kind(n) == Kind::Number) {
            count = text(n).toString();
        } else {
            // A count that is neither a number nor in parentheses is left for the server to
            // report.
            continue;
        }
        // TOP n PERCENT and WITH TIES have no plain LIMIT: they stay, so
        // that the server reports them.
        const int after = next(last);
        if (isWord(after, "PERCENT") || isWord(after, "WITH"))
            continue;
        // The gap after the count goes as well; the blank before TOP remains to separate SELECT
        // from the column list.
        clear(t, after);
        // The LIMIT goes at the end of this SELECT: before the ")" that
        // closes its level, or at the end of the statement.
        int depth = 0;
        int end = size();
        for (int k = after; k < size(); ++k) {
            if (isPunct(k, '('))
                ++depth;
            else if (isPunct(k, ')') && --depth < 0) {
                end = k;
                break;
            }
        }
        int lastTok = prev(end);
        // The limit has to stand before a closing semicolon, or it would fall outside the
        // statement.
        if (end == size() && isPunct(lastTok, ';'))
            lastTok = prev(lastTok);
        if (lastTok >= 0)
            m_toks[size_t(lastTok)].after += QStringLiteral(" LIMIT ") + count;
    }
}

// The PostgreSQL type of the SQL Server type named at `i`; `end` is the first
// token after it. An empty text when it is no type to change.
QString Rewriter::typeAt(int i, int *end)
{
    *end = i + 1;
    // Only bare words are taken for types.
    if (kind(i) != Kind::Word)
        return QString();
    const QString word = text(i).toString().toUpper();
    const int open = next(i);
    int size = -1;  // -1 none, 0 MAX
    if (isPunct(open, '(')) {
        const int close = closing(open);
        const QString inner = render(open + 1, close).trimmed();
        if (inner.compare(QLatin1String("MAX"), Qt::CaseInsensitive) == 0) {
            size = 0;
        } else {
            bool ok = false;
            size = inner.toInt(&ok);
            // Marks a size that is no whole number, such as "10,2". The character types below then
            // leave the type alone.
            if (!ok)
                size = -2;
        }
        if (close < this->size())
            *end = close + 1;
    }
    const bool sized = size != -1;
    if (word == QLatin1String("VARCHAR") || word == QLatin1String("NVARCHAR") || word == QLatin1String("CHAR") ||
        word == QLatin1String("NCHAR")) {
        if (size == -2)
            return QString();
        // VARCHAR(30) gives varchar_ci_30 and VARCHAR(MAX) gives text_ci. Without a size SQL
        // Server declares a column of one character, hence the 1.
        return textDomain(size == 0 ? 0 : size > 0 ? size : 1);
    }
    if (!sized)
        *end = i + 1;
    if (word == QLatin1String("TEXT") || word == QLatin1String("NTEXT"))
        return textDomain(0);
    // A precision in parentheses, as in DATETIME2(3), is covered by `end` and disappears with the
    // old type.
    if (word == QLatin1String("DATETIME") || word == QLatin1String("SMALLDATETIME") ||
        word == QLatin1String("DATETIME2"))
        return QStringLiteral("TIMESTAMP");
    if (word == QLatin1String("IMAGE") || word == QLatin1String("VARBINARY") || word == QLatin1String("BINARY")) {
        if (sized)
            *end = closing(open) + 1;
        return QStringLiteral("BYTEA");
    }
    // PostgreSQL has no one-byte integer, and its boolean cannot be compared with the numbers 0
    // and 1 as a BIT column can.
    if (word == QLatin1String("TINYINT") || word == QLatin1String("BIT"))
        return QStringLiteral("SMALLINT");
    // Precision 19 with 4 decimals is also what sp_columns below reports as money and what the
    // ODBC side's fieldTypeOf() reads as currency, so the three have to agree.
    if (word == QLatin1String("MONEY") || word == QLatin1String("SMALLMONEY"))
        return QStringLiteral("NUMERIC(19,4)");
    if (word == QLatin1String("FLOAT")) {
        if (sized)
            *end = closing(open) + 1;
        return QStringLiteral("DOUBLE PRECISION");
    }
    if (word == QLatin1String("INT") || word == QLatin1String("INTEGER")) {
        // "INT IDENTITY(1,1)" as a whole becomes SERIAL, a column that PostgreSQL fills from a
        // sequence counting from 1 in steps of 1. A plain INT needs no change and gives the empty
        // text.
        const int identity = next(i);
        if (isWord(identity, "IDENTITY")) {
            *end = identity + 1;
            const int seed = next(identity);
            if (isPunct(seed, '('))
                *end = closing(seed) + 1;
            return QStringLiteral("SERIAL");
        }
        return QString();
    }
    return QString();
}

// Works on CREATE and ALTER TABLE, where a type is recognised by its place, right after a word
// that can be a column's name. CREATE INDEX only loses its CLUSTERED or NONCLUSTERED, which
// PostgreSQL does not know.
void Rewriter::tableStatements()
{
    const int f = first();
    const bool create = isWord(f, "CREATE");
    const bool alter = isWord(f, "ALTER") && isWord(next(f), "TABLE");
    if (!create && !alter)
        return;
    int k = next(f);
    // UNIQUE stays, as both servers know it; the other two are dropped in whatever order they
    // stand.
    while (isWord(k, "UNIQUE") || isWord(k, "CLUSTERED") || isWord(k, "NONCLUSTERED")) {
        if (!isWord(k, "UNIQUE"))
            clear(k, k + 1);
        k = next(k);
    }
    if (!isWord(k, "TABLE")) {
        return;
    }
    // After one of these words comes a name or a clause, not a type. Without the list a column
    // called TEXT in "ADD TEXT INT" would be taken for a type itself.
    static const QStringList notNames = {QStringLiteral("ADD"), QStringLiteral("COLUMN"), QStringLiteral("TABLE"),
                                         QStringLiteral("CONSTRAINT"), QStringLiteral("ALTER"), QStringLiteral("KEY"),
                                         QStringLiteral("DEFAULT"), QStringLiteral("NOT"), QStringLiteral("NULL")};
    for (int i = next(k); i < size(); i = next(i)) {
        if (isWord(i, "CLUSTERED") || isWord(i, "NONCLUSTERED")) {
            clear(i, i + 1);
            continue;
        }
        if (kind(i) != Kind::Word)
            continue;
        // A type follows the name of its column.
        const int p = prev(i);
        if (p < 0 || kind(p) != Kind::Word || notNames.contains(text(p).toString(), Qt::CaseInsensitive))
            continue;
        const int before = prev(p);
        int end = i + 1;
        const QString type = typeAt(i, &end);
        if (type.isEmpty())
            continue;
        // The whole type, with its size, is emptied, and the new one goes into its first token.
        clear(i, end);
        set(i, type);
        // "ALTER COLUMN C VARCHAR(50)" becomes "ALTER COLUMN C TYPE varchar_ci_50 USING
        // C::varchar_ci_50". The cast is spelled out because PostgreSQL refuses a change of type
        // for which it has no implicit conversion.
        if (alter && isWord(before, "COLUMN") && isWord(prev(before), "ALTER")) {
            // ALTER COLUMN c type: PostgreSQL names the change and how the
            // values become the new type.
            set(i, QStringLiteral("TYPE ") + type + QStringLiteral(" USING ") + text(p).toString() +
                       QStringLiteral("::") + type);
        }
        // Continues behind the type, so that its size or IDENTITY is not looked at as a column
        // definition.
        i = end - 1;
    }
}

// CONVERT's date styles as PostgreSQL formats.
QString styleFormat(int style)
{
    switch (style) {
    case 104:
    case 4:
        return QStringLiteral("DD.MM.YYYY");
    case 103:
    case 3:
        return QStringLiteral("DD/MM/YYYY");
    case 101:
    case 1:
        return QStringLiteral("MM/DD/YYYY");
    case 102:
    case 2:
        return QStringLiteral("YYYY.MM.DD");
    case 112:
        return QStringLiteral("YYYYMMDD");
    case 108:
    case 8:
        return QStringLiteral("HH24:MI:SS");
    case 120:
    case 20:
        return QStringLiteral("YYYY-MM-DD HH24:MI:SS");
    case 121:
    case 21:
        return QStringLiteral("YYYY-MM-DD HH24:MI:SS.MS");
    // An unlisted style gives a null text, which makes functions() fall back to a plain CAST.
    default:
        return QString();
    }
}

void Rewriter::functions()
{
    // Goes from right to left so that inner calls are rewritten before the outer call that renders
    // them: LEN(ISNULL(A, B)) ends as LENGTH(RTRIM(CAST(COALESCE(A, B) AS TEXT))).
    for (int i = size() - 1; i >= 0; --i) {
        if (kind(i) != Kind::Word)
            continue;
        const int open = next(i);
        if (!isPunct(open, '('))
            continue;
        const QStringView name = text(i);
        auto is = [&name](const char *n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
        // The arguments mean the same in both dialects, so changing the name is enough.
        if (is("ISNULL")) {
            set(i, QStringLiteral("COALESCE"));
            continue;
        }
        if (!(is("GETDATE") || is("LEN") || is("CHARINDEX") || is("CONVERT") || is("SUBSTRING")))
            continue;
        const int close = closing(open);
        // A call without its closing parenthesis stays for the server to report.
        if (close >= size())
            continue;
        const auto args = arguments(open, close);
        QString out;
        if (is("SUBSTRING") && args.size() == 3) {
            // A part of a text compares as the text does, without regard to case.
            out = QStringLiteral("CAST(SUBSTRING(CAST(%1 AS TEXT), %2, %3) AS %4)")
                      .arg(argument(args[0]), argument(args[1]), argument(args[2]), textDomain(0));
        } else if (is("GETDATE") && args.empty()) {
            out = QStringLiteral("CAST(statement_timestamp() AS TIMESTAMP(3))");
        } else if (is("LEN") && args.size() == 1) {
            // SQL Server's LEN does not count trailing blanks.
            out = QStringLiteral("LENGTH(RTRIM(CAST(%1 AS TEXT)))").arg(argument(args[0]));
        } else if (is("CHARINDEX") && args.size() == 2) {
            // Found as SQL Server's collation finds it: without regard to case.
            out = QStringLiteral("STRPOS(LOWER(CAST(%1 AS TEXT)), LOWER(CAST(%2 AS TEXT)))")
                      .arg(argument(args[1]), argument(args[0]));
        } else if (is("CHARINDEX") && args.size() == 3) {
            const QString from = argument(args[2]);
            // Searches the part from the start position on and counts the result back to the whole
            // text. CHARINDEX('b', 'abcb', 3) finds "b" at 2 in "cb", and 2 + 3 - 1 = 4. The CASE
            // keeps "not found" at 0, which the sum would turn into 2. A start below 1 counts as
            // 1.
            out = QStringLiteral("(CASE WHEN STRPOS(LOWER(SUBSTRING(CAST(%1 AS TEXT), GREATEST(%3, 1))), "
                                 "LOWER(CAST(%2 AS TEXT))) = 0 THEN 0 ELSE STRPOS(LOWER(SUBSTRING(CAST(%1 AS "
                                 "TEXT), GREATEST(%3, 1))), LOWER(CAST(%2 AS TEXT))) + GREATEST(%3, 1) - 1 END)")
                      .arg(argument(args[1]), argument(args[0]), from);
        } else if (is("CONVERT") && (args.size() == 2 || args.size() == 3)) {
            // The argument's range may begin with blanks or comments, while typeAt() needs the
            // word itself.
            int typeEnd = args[0].first;
            while (typeEnd < args[0].second && !significant(typeEnd))
                ++typeEnd;
            int end = typeEnd + 1;
            QString type = typeAt(typeEnd, &end);
            const QString typeWord = text(typeEnd).toString().toUpper();
            // Conversions to a character type go to plain TEXT, without the declared length.
            const bool toText = typeWord.contains(QLatin1String("CHAR")) || typeWord.contains(QLatin1String("TEXT"));
            if (toText)
                type = QStringLiteral("TEXT");
            else if (type.isEmpty())
                type = argument(args[0]);
            const QString value = argument(args[1]);
            // Without a third argument, or with a style that styleFormat() does not list, the
            // conversion is a plain CAST.
            const QString format = args.size() == 3 ? styleFormat(argument(args[2]).toInt()) : QString();
            // CONVERT(VARCHAR(10), D, 104) becomes TO_CHAR(D, 'DD.MM.YYYY'); the same style with
            // DATETIME as target reads a text in that format through TO_TIMESTAMP.
            if (!format.isEmpty() && toText)
                out = QStringLiteral("TO_CHAR(%1, '%2')").arg(value, format);
            else if (!format.isEmpty() && type == QLatin1String("TIMESTAMP"))
                out = QStringLiteral("CAST(TO_TIMESTAMP(%1, '%2') AS TIMESTAMP)").arg(value, format);
            else
                out = QStringLiteral("CAST(%1 AS %2)").arg(value, type);
        } else {
            // A known name with another number of arguments is left as it stands.
            continue;
        }
        clear(i, close + 1);
        set(i, out);
    }
}

// Only a statement that itself begins with DELETE or UPDATE is concerned.
void Rewriter::joinedChanges()
{
    const int f = first();
    if (isWord(f, "DELETE"))
        deleteWithJoin(f);
    else if (isWord(f, "UPDATE"))
        updateWithJoin(f);
}

// "DELETE FROM ( T JOIN ... ) WHERE c" and "DELETE T FROM T JOIN ... WHERE c":
// PostgreSQL deletes from one table only; the rows are those of the join.
void Rewriter::deleteWithJoin(int del)
{
    int k = next(del);
    if (isWord(k, "FROM"))
        k = next(k);
    QString table;
    int sourceFrom = -1;
    // In the form with parentheses, the first word inside them, however deeply nested, is the
    // table that loses rows.
    if (isPunct(k, '(')) {
        int t = next(k);
        while (isPunct(t, '('))
            t = next(t);
        if (t >= size() || kind(t) != Kind::Word)
            return;
        table = render(t, t + 1);
        sourceFrom = k;
    } else if (k < size() && kind(k) == Kind::Word && isWord(next(k), "FROM")) {
        table = render(k, k + 1);
        sourceFrom = next(next(k));
    } else {
        // An ordinary "DELETE FROM T WHERE c" ends here unchanged.
        return;
    }
    // Rendered before the tokens are emptied, with all earlier edits in it. The ctid is
    // PostgreSQL's own address of a row, so no key is needed: "DELETE T FROM T JOIN U ON T.K =
    // U.K" becomes "DELETE FROM T WHERE ctid IN (SELECT T.ctid FROM T JOIN U ON T.K = U.K)". Both
    // texts go into one arg() call, which does not search inserted text again, so a '%1' in a
    // pattern of the statement survives.
    const QString rest = render(sourceFrom, size()).trimmed();
    clear(del, size());
    set(del, QStringLiteral("DELETE FROM %1 WHERE ctid IN (SELECT %1.ctid FROM %2)").arg(table, rest));
}

// SQL Server's "UPDATE T SET ... FROM T JOIN U ... WHERE c" names T twice;
// PostgreSQL would join T with itself. The rows of T are taken from the join
// by their ctid. SET names no table before its columns on PostgreSQL.
void Rewriter::updateWithJoin(int upd)
{
    const int t = next(upd);
    if (t >= size() || kind(t) != Kind::Word)
        return;
    const int setTok = next(t);
    if (!isWord(setTok, "SET"))
        return;
    const QString table = text(t).toString();
    int from = -1;
    int where = -1;
    int depth = 0;
    bool otherTables = false;
    // True at the start of each assignment, where the name before a dot is the target's and has to
    // go.
    bool atTarget = true;
    for (int i = next(setTok); i < size(); i = next(i)) {
        if (isPunct(i, '('))
            ++depth;
        else if (isPunct(i, ')'))
            --depth;
        // What stands inside parentheses is passed over, so a FROM or WHERE of a subquery is not
        // mistaken for the statement's own.
        if (depth != 0)
            continue;
        if (from < 0 && isWord(i, "FROM")) {
            from = i;
        } else if (isWord(i, "WHERE")) {
            where = i;
            break;
        } else if (from < 0) {
            // A comma outside parentheses starts the next assignment.
            if (isPunct(i, ',')) {
                atTarget = true;
                continue;
            }
            if (atTarget && kind(i) == Kind::Word && isPunct(next(i), '.')) {
                clear(i, next(i) + 1);  // SET T.F = ...: the target's own name goes
            } else if (kind(i) == Kind::Word && isPunct(next(i), '.') &&
                       text(i).compare(table, Qt::CaseInsensitive) != 0) {
                otherTables = true;
            }
            atTarget = false;
        }
    }
    // A plain UPDATE needs no join, but the table names removed from its SET list above stay
    // removed.
    if (from < 0)
        return;
    // Looks for the first table of the source behind any opening parentheses.
    int src = next(from);
    while (isPunct(src, '('))
        src = next(src);
    if (src >= size() || kind(src) != Kind::Word || text(src).compare(table, Qt::CaseInsensitive) != 0)
        return;  // T is not in the source: PostgreSQL reads it as SQL Server does
    // The three parts are rendered before clear() empties the tokens they come from.
    const QString sets = render(next(setTok), from).trimmed();
    const QString source = render(next(from), where < 0 ? size() : where).trimmed();
    const QString condition = where < 0 ? QString() : render(next(where), size()).trimmed();
    QString out;
    // Here SET can reach only the target's columns, which is enough for values that take nothing
    // from the joined tables. "UPDATE T SET T.A = 1 FROM T JOIN U ON T.K = U.K WHERE U.B = 2"
    // becomes "UPDATE T SET A = 1 WHERE ctid IN (SELECT T.ctid FROM T JOIN U ON T.K = U.K WHERE
    // U.B = 2)".
    if (!otherTables) {
        out = QStringLiteral("UPDATE %1 SET %2 WHERE ctid IN (SELECT %1.ctid FROM %3%4)")
                  .arg(table, sets, source, condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition);
    } else {
        // The values need the joined row, so the source stays in FROM. The target gets an alias so
        // that T names the source's copy alone, and comparing the two ctids ties each target row
        // to itself. The parentheses around the condition keep an OR in it from bypassing that
        // tie.
        out = QStringLiteral("UPDATE %1 AS meravo_target SET %2 FROM %3 WHERE %4meravo_target.ctid = %1.ctid")
                  .arg(table, sets, source, condition.isEmpty() ? QString() : QStringLiteral("(") + condition +
                                                                                   QStringLiteral(") AND "));
    }
    clear(upd, size());
    set(upd, out);
}

// The catalogue procedures of SQL Server that the program calls, answered
// from PostgreSQL's catalogue with the columns SQL Server gives. Names are
// compared without regard to case: PostgreSQL keeps unquoted names in lower
// case, the program writes them in upper case.
bool Rewriter::procedureCall()
{
    // False means that the statement is no call answered here, and run() carries on with the
    // ordinary passes.
    const int f = first();
    if (!isWord(f, "EXEC") && !isWord(f, "EXECUTE"))
        return false;
    const int p = next(f);
    if (p >= size() || kind(p) != Kind::Word)
        return false;
    const QString proc = text(p).toString().toLower();
    // Arguments by position and by name ("@name = value"), quotes undone.
    QStringList positional;
    // Keys are in lower case and without the "@", as arg() asks for them.
    QMap<QString, QString> named;
    QString pendingName;
    QString value;
    bool haveValue = false;
    // Stores the argument read so far. An empty quoted text still counts as a value, so the
    // positions of those after it do not shift.
    auto flush = [&]() {
        if (!haveValue && pendingName.isEmpty())
            return;
        if (pendingName.isEmpty())
            positional.append(value.trimmed());
        else
            named.insert(pendingName, value.trimmed());
        pendingName.clear();
        value.clear();
        haveValue = false;
    };
    for (int i = next(p); i < size(); i = next(i)) {
        if (isPunct(i, ',')) {
            flush();
        } else if (kind(i) == Kind::Var && isPunct(next(i), '=')) {
            // The name is kept until its value is complete; the step after it skips the "=".
            pendingName = text(i).mid(1).toString().toLower();
            i = next(i);
        } else if (kind(i) == Kind::String) {
            value += stringValue(i);
            haveValue = true;
        } else {
            // Unquoted arguments may consist of several tokens, such as T.A, and are joined again
            // without blanks.
            value += text(i);
            haveValue = true;
        }
    }
    flush();
    // A named argument wins over the position; one given neither way is a null text.
    auto arg = [&](int position, const char *name) {
        const QString key = QString::fromLatin1(name);
        if (named.contains(key))
            return named.value(key);
        return position < positional.size() ? positional.at(position) : QString();
    };
    // The schemas on the search path without the system ones, so the same tables are found as by
    // an unqualified name in a statement.
    const QString schemas = QStringLiteral("ANY (current_schemas(false))");
    QString sql;
    if (proc == QLatin1String("sp_rename")) {
        const QString old = arg(0, "objname");
        const QString renamed = arg(1, "newname");
        const bool column = arg(2, "objtype").compare(QLatin1String("COLUMN"), Qt::CaseInsensitive) == 0;
        const qsizetype dot = old.indexOf(QLatin1Char('.'));
        // Names go into the statement bare, hence the test of each part. sp_rename 'T.A', 'B',
        // 'COLUMN' becomes "ALTER TABLE T RENAME COLUMN A TO B".
        if (column && dot > 0 && plainName(QStringView(old).left(dot)) && plainName(QStringView(old).mid(dot + 1)) &&
            plainName(renamed))
            sql = QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(old.left(dot), old.mid(dot + 1), renamed);
        else if (!column && plainName(old) && plainName(renamed))
            sql = QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(old, renamed);
        else
            return false;  // the server reports what it cannot read
    } else if (proc == QLatin1String("sp_tables")) {
        sql = QStringLiteral("SELECT current_database() AS \"TABLE_QUALIFIER\", table_schema AS \"TABLE_OWNER\", "
                             "UPPER(table_name) AS \"TABLE_NAME\", CASE WHEN table_type = 'VIEW' THEN 'VIEW' ELSE "
                             "'TABLE' END AS \"TABLE_TYPE\", CAST(NULL AS TEXT) AS \"REMARKS\" FROM "
                             "information_schema.tables WHERE UPPER(table_name) LIKE UPPER(%1) ESCAPE '' AND "
                             "table_schema = %2 ORDER BY table_name")
                  .arg(quoted(arg(0, "table_name")), schemas);
    } else if (proc == QLatin1String("sp_columns")) {
        // Optional; without it the answer has a row for each column of the table.
        const QString column = arg(2, "column_name");
        // Types are reported under SQL Server's names, so the domains made here must be recognised
        // again. "varchar_ci_" has 11 characters, so the text from position 12 of varchar_ci_30 is
        // the length 30; a change of the names in postgresTextDomain() has to be repeated here. A
        // whole-number column whose default calls nextval is one made by SERIAL and is shown as
        // "int identity" without a default.
        sql = QStringLiteral(
                  "SELECT current_database() AS \"TABLE_QUALIFIER\", c.table_schema AS \"TABLE_OWNER\", "
                  "UPPER(c.table_name) AS \"TABLE_NAME\", UPPER(c.column_name) AS \"COLUMN_NAME\", "
                  "CASE WHEN c.domain_name LIKE 'varchar\\_ci\\_%' THEN 'varchar' WHEN c.domain_name = 'text_ci' OR c.udt_name = 'citext' THEN "
                  "'text' WHEN c.data_type IN ('character varying', 'character') THEN 'varchar' WHEN c.data_type = "
                  "'text' THEN 'text' WHEN c.data_type = 'integer' AND c.column_default LIKE 'nextval(%' THEN "
                  "'int identity' WHEN c.data_type IN ('integer', 'bigint') THEN 'int' WHEN c.data_type = "
                  "'smallint' THEN 'smallint' WHEN c.data_type IN ('double precision', 'real') THEN 'float' WHEN "
                  "c.data_type = 'numeric' AND c.numeric_precision = 19 AND c.numeric_scale = 4 THEN 'money' WHEN "
                  "c.data_type = 'numeric' THEN 'numeric' WHEN c.data_type LIKE 'timestamp%' OR c.data_type = "
                  "'date' THEN 'datetime' WHEN c.data_type = 'bytea' THEN 'image' WHEN c.data_type = 'boolean' "
                  "THEN 'bit' ELSE c.data_type END AS \"TYPE_NAME\", "
                  "CASE WHEN c.domain_name LIKE 'varchar\\_ci\\_%' THEN CAST(SUBSTR(c.domain_name, 12) AS INTEGER) "
                  "ELSE c.character_maximum_length END AS \"LENGTH\", "
                  "CASE WHEN c.column_default LIKE 'nextval(%' THEN NULL WHEN c.data_type IN ('integer', 'bigint', "
                  "'smallint', 'numeric', 'double precision', 'real') THEN BTRIM(REGEXP_REPLACE(c.column_default, "
                  "'::[^'')]+$', ''), '''') ELSE REGEXP_REPLACE(c.column_default, '::[^'')]+$', '') END AS "
                  "\"COLUMN_DEF\", CASE WHEN c.is_nullable = 'YES' THEN 1 ELSE 0 END AS \"NULLABLE\", "
                  "c.ordinal_position AS \"ORDINAL_POSITION\" FROM information_schema.columns c WHERE "
                  "UPPER(c.table_name) = UPPER(%1) AND c.table_schema = %2%3 ORDER BY c.ordinal_position")
                  .arg(quoted(arg(0, "table_name")), schemas,
                       column.isEmpty() ? QString()
                                        : QStringLiteral(" AND UPPER(c.column_name) = UPPER(%1)").arg(quoted(column)));
    } else if (proc == QLatin1String("sp_pkeys")) {
        // The join compares schema and table besides the constraint's name, because PostgreSQL
        // allows the same constraint name on different tables.
        sql = QStringLiteral("SELECT current_database() AS \"TABLE_QUALIFIER\", tc.table_schema AS \"TABLE_OWNER\", "
                             "UPPER(tc.table_name) AS \"TABLE_NAME\", UPPER(k.column_name) AS \"COLUMN_NAME\", "
                             "k.ordinal_position AS \"KEY_SEQ\", UPPER(tc.constraint_name) AS \"PK_NAME\" FROM "
                             "information_schema.table_constraints tc JOIN information_schema.key_column_usage k ON "
                             "k.constraint_name = tc.constraint_name AND k.table_schema = tc.table_schema AND "
                             "k.table_name = tc.table_name WHERE tc.constraint_type = 'PRIMARY KEY' AND "
                             "UPPER(tc.table_name) = UPPER(%1) AND tc.table_schema = %2 ORDER BY k.ordinal_position")
                  .arg(quoted(arg(0, "table_name")), schemas);
    } else if (proc == QLatin1String("sp_helpindex")) {
        // One row for each index, its columns gathered in key order into a list such as "A DESC,
        // B". Ordinality counts from 1 but indoption from 0, hence k.n - 1; the lowest bit there
        // marks a descending column.
        sql = QStringLiteral(
                  "SELECT UPPER(i.relname) AS \"index_name\", CASE WHEN x.indisprimary THEN 'clustered, unique, "
                  "primary key located on PRIMARY' WHEN x.indisunique THEN 'nonclustered, unique located on "
                  "PRIMARY' ELSE 'nonclustered located on PRIMARY' END AS \"index_description\", (SELECT "
                  "STRING_AGG(UPPER(a.attname) || CASE WHEN (x.indoption[k.n - 1] & 1) = 1 THEN ' DESC' ELSE '' "
                  "END, ', ' ORDER BY k.n) FROM UNNEST(CAST(x.indkey AS SMALLINT[])) WITH ORDINALITY AS k(attnum, "
                  "n) JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum) AS \"index_keys\" "
                  "FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid "
                  "JOIN pg_namespace s ON s.oid = t.relnamespace WHERE UPPER(t.relname) = UPPER(%1) AND "
                  "s.nspname = %2 ORDER BY i.relname")
                  .arg(quoted(arg(0, "objname")), schemas);
    } else if (proc == QLatin1String("sp_indexes")) {
        // In this procedure a server name comes first, so the table is argument 1 and the index
        // argument 4. The answer has a row for each column of an index, unlike sp_helpindex.
        const QString index = arg(4, "index_name");
        sql = QStringLiteral(
                  "SELECT UPPER(t.relname) AS \"TABLE_NAME\", UPPER(i.relname) AS \"INDEX_NAME\", "
                  "UPPER(a.attname) AS \"COLUMN_NAME\", k.n AS \"ORDINAL_POSITION\", CASE WHEN (x.indoption[k.n - "
                  "1] & 1) = 1 THEN 'D' ELSE 'A' END AS \"ASC_OR_DESC\", CASE WHEN x.indisunique THEN 0 ELSE 1 END "
                  "AS \"NON_UNIQUE\" FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON "
                  "t.oid = x.indrelid JOIN pg_namespace s ON s.oid = t.relnamespace CROSS JOIN "
                  "UNNEST(CAST(x.indkey AS SMALLINT[])) WITH ORDINALITY AS k(attnum, n) JOIN pg_attribute a ON "
                  "a.attrelid = x.indrelid AND a.attnum = k.attnum WHERE UPPER(t.relname) = UPPER(%1) AND "
                  "s.nspname = %2%3 ORDER BY i.relname, k.n")
                  .arg(quoted(arg(1, "table_name")), schemas,
                       index.isEmpty() ? QString()
                                       : QStringLiteral(" AND UPPER(i.relname) = UPPER(%1)").arg(quoted(index)));
    } else {
        return false;
    }
    m_result.sql = sql;
    return true;
}

}  // namespace

// The single place where the domains get their names: 30 gives varchar_ci_30, and 0 or less gives
// text_ci.
QString postgresTextDomain(int size)
{
    return size > 0 ? QStringLiteral("varchar_ci_%1").arg(size) : QStringLiteral("text_ci");
}

QString postgresTextDomainStatement(int size)
{
    // Umlauts sort beside their letters with ICU's root collation, where the
    // server has it. Two workstations may make the same domain at once: the
    // one that comes second finds it made.
    const QString check = size > 0 ? QStringLiteral(" CHECK (char_length(VALUE) <= %1)").arg(size) : QString();
    // CREATE DOMAIN has no IF NOT EXISTS, so the block catches the error of a domain that is
    // already there and leaves that one as it is. Size 30 adds CHECK (char_length(VALUE) <= 30),
    // which counts characters and not bytes; size 0 has no check.
    return QStringLiteral("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_collation WHERE collname = 'und-x-icu') THEN "
                          "CREATE DOMAIN %1 AS citext COLLATE \"und-x-icu\"%2; ELSE CREATE DOMAIN %1 AS citext%2; "
                          "END IF; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$")
        .arg(postgresTextDomain(size), check);
}

// Gives PostgreSQL a "+" that joins two texts. concatenation() recognises a text only by a quoted
// literal in the chain, so "A + B" of two text columns reaches the server with its "+". Where the
// user may not create operators, the block ends without an error and without the operator.
QString postgresTextPlusStatement()
{
    return QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprname = '+' AND oprleft = "
                          "'text'::regtype AND oprright = 'text'::regtype) THEN CREATE OPERATOR + (LEFTARG = text, "
                          "RIGHTARG = text, FUNCTION = textcat); END IF; EXCEPTION WHEN duplicate_function OR "
                          "duplicate_object OR unique_violation OR insufficient_privilege THEN NULL; END $$");
}

// The Rewriter lives only within this call, so the references it keeps to both arguments stay
// valid.
PostgresStatement rewriteForPostgres(const QString &sqlServerSql, const std::function<qint64()> &identity)
{
    return Rewriter(sqlServerSql, identity).run();
}

}  // namespace db
