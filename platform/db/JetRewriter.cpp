/*
 * Turns a statement of the file engine's dialect into one that SQLite runs. A quick scan lets text
 * without any trigger pass unchanged; otherwise the text is split into tokens, and a fixed series
 * of passes edits the one list: single tokens, operators, then whole clauses. A pass that has
 * finished a stretch folds it into a Group token, which later passes treat as one operand. DELETE
 * and UPDATE come last, because they may flatten the list into new text; in other cases the tokens
 * are joined again. Forms that no pass recognises stay as they are.
 */
#include "platform/db/JetRewriter.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <vector>

#include "platform/db/SqliteBackend.h"
#include "platform/vb/Dates.h"

namespace db {

namespace {

// Ident is a name in brackets or backquotes, and after rewriteTokens also a function name in
// double quotes. Group is text that a pass has already built: it is not split again.
enum class Kind { Space, Word, Number, String, Ident, Date, Op, Open, Close, Comma, Semicolon, Dot, Group };

// Blanks are tokens too, so joining an unedited list gives back the input exactly. Code that looks
// at neighbours has to step over them.
struct Token {
    Kind kind;
    QString text;
};
using Tokens = std::vector<Token>;

bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Length of a quoted run from `start`, the closing quote included; a doubled
// quote stays inside. An unclosed run takes the rest.
qsizetype quotedRun(const QString &s, qsizetype start, QChar close)
{
    qsizetype i = start + 1;
    while (i < s.size()) {
        if (s.at(i) == close) {
            // A doubled quote is a quote within the text: for 'it''s' the loop jumps over the pair
            // and the length is 7. Brackets have no doubled form, so the first "]" closes the
            // name.
            if (close != QLatin1Char(']') && i + 1 < s.size() && s.at(i + 1) == close) {
                i += 2;
                continue;
            }
            return i + 1 - start;
        }
        ++i;
    }
    return s.size() - start;
}

Tokens tokenize(const QString &s)
{
    Tokens out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    // Each round adds one token and moves on by its length, which is at least 1, so the loop ends
    // and no character is lost.
    auto add = [&out, &s](Kind k, qsizetype from, qsizetype len) { out.push_back(Token{k, s.mid(from, len)}); };
    while (i < n) {
        const QChar c = s.at(i);
        // The defaults: a character that no branch claims becomes an operator of length 1.
        qsizetype len = 1;
        Kind kind = Kind::Op;
        if (c.isSpace()) {
            while (i + len < n && s.at(i + len).isSpace())
                ++len;
            kind = Kind::Space;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            len = quotedRun(s, i, c);
            kind = Kind::String;
        } else if (c == QLatin1Char('[')) {
            len = quotedRun(s, i, QLatin1Char(']'));
            kind = Kind::Ident;
        } else if (c == QLatin1Char('`')) {
            len = quotedRun(s, i, QLatin1Char('`'));
            kind = Kind::Ident;
        } else if (c == QLatin1Char('#')) {
            // A "#" without a partner stays an operator of one character.
            const qsizetype close = s.indexOf(QLatin1Char('#'), i + 1);
            if (close > i) {
                len = close + 1 - i;
                kind = Kind::Date;
            }
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            // A dot comes here only with a digit behind it, as in .5; otherwise it is the Dot of a
            // qualified name.
            while (i + len < n && (s.at(i + len).isDigit() || s.at(i + len) == QLatin1Char('.')))
                ++len;
            if (i + len < n && (s.at(i + len) == QLatin1Char('E') || s.at(i + len) == QLatin1Char('e'))) {
                // The exponent is taken only if a digit follows it. For 1.5E+3, len is 3 at the E,
                // e moves over the sign to 5, and len ends at 6. In 2E the number is just 2, and E
                // becomes a word.
                qsizetype e = len + 1;
                if (i + e < n && (s.at(i + e) == QLatin1Char('+') || s.at(i + e) == QLatin1Char('-')))
                    ++e;
                if (i + e < n && s.at(i + e).isDigit()) {
                    len = e;
                    while (i + len < n && s.at(i + len).isDigit())
                        ++len;
                }
            }
            kind = Kind::Number;
        } else if (isWordStart(c)) {
            while (i + len < n && isWordChar(s.at(i + len)))
                ++len;
            kind = Kind::Word;
        } else if (c == QLatin1Char('(')) {
            kind = Kind::Open;
        } else if (c == QLatin1Char(')')) {
            kind = Kind::Close;
        } else if (c == QLatin1Char(',')) {
            kind = Kind::Comma;
        } else if (c == QLatin1Char(';')) {
            kind = Kind::Semicolon;
        } else if (c == QLatin1Char('.')) {
            kind = Kind::Dot;
        } else if (i + 1 < n) {
            // Pairs are kept whole, so a test for "=" does not match the second half of "<=" or
            // ">=".
            const QStringView two = QStringView(s).sliced(i, 2);
            if (two == u"<>" || two == u"<=" || two == u">=" || two == u"!=" || two == u"||")
                len = 2;
        }
        add(kind, i, len);
        i += len;
    }
    return out;
}

// Joins the half-open range [from, to); the default for `to` is the largest size_t, which means up
// to the end.
QString join(const Tokens &t, size_t from = 0, size_t to = size_t(-1))
{
    QString r;
    for (size_t i = from; i < t.size() && i < to; ++i)
        r += t[i].text;
    return r;
}

bool isWord(const Token &t, QStringView word)
{
    return t.kind == Kind::Word && t.text.compare(word, Qt::CaseInsensitive) == 0;
}

bool isOp(const Token &t, QStringView op)
{
    return t.kind == Kind::Op && t.text.compare(op, Qt::CaseInsensitive) == 0;
}

// Words that never stand for a value.
bool isKeyword(const Token &t)
{
    // LEFT and RIGHT are listed for the sake of joins. Where they are function calls,
    // rewriteTokens has already made them Ident tokens, so they still count as operands. NULL is
    // not listed and is therefore a value.
    static const QSet<QString> words = {
        "SELECT", "FROM",   "WHERE",  "AND",      "OR",          "NOT",     "LIKE",  "BETWEEN", "IS",
        "IN",     "ON",     "AS",     "SET",      "ORDER",       "BY",      "GROUP", "HAVING",  "VALUES",
        "INTO",   "UNION",  "ALL",    "DISTINCT", "DISTINCTROW", "TOP",     "CASE",  "WHEN",    "THEN",
        "ELSE",   "END",    "JOIN",   "LEFT",     "RIGHT",       "INNER",   "OUTER", "MOD",     "ESCAPE",
        "ASC",    "DESC",   "LIMIT",  "EXISTS",   "INSERT",      "UPDATE",  "DELETE", "CREATE", "DROP",
        "TABLE",  "INDEX",  "WITH",   "PRIMARY",  "KEY",         "CONSTRAINT", "UNIQUE", "PERCENT", "ALTER", "ADD", "COLUMN",
    };
    return t.kind == Kind::Word && words.contains(t.text.toUpper());
}

// ---- Navigation ----

long nextSolid(const Tokens &t, long i)
{
    // Returns i itself when that token is no blank, so callers pass i + 1 to move on. i must not
    // be negative; -1 comes back when just blanks or nothing remain.
    while (i < long(t.size()) && t[size_t(i)].kind == Kind::Space)
        ++i;
    return i < long(t.size()) ? i : -1;
}

// The mirror of nextSolid. It accepts -1 and gives -1 when it runs off the front, so calls can be
// chained without a test in between.
long prevSolid(const Tokens &t, long i)
{
    while (i >= 0 && t[size_t(i)].kind == Kind::Space)
        --i;
    return i;
}

// `open` must be the index of the opening bracket itself, which brings the depth to 1. Gives -1
// when the bracket is never closed.
long matchingClose(const Tokens &t, long open)
{
    int depth = 0;
    for (long i = open; i < long(t.size()); ++i) {
        if (t[size_t(i)].kind == Kind::Open)
            ++depth;
        else if (t[size_t(i)].kind == Kind::Close && --depth == 0)
            return i;
    }
    return -1;
}

long matchingOpen(const Tokens &t, long close)
{
    int depth = 0;
    for (long i = close; i >= 0; --i) {
        if (t[size_t(i)].kind == Kind::Close)
            ++depth;
        else if (t[size_t(i)].kind == Kind::Open && --depth == 0)
            return i;
    }
    return -1;
}

// Tells whether a token can be an operand by itself. Group has to be among them, or a weaker
// operator would not find the result of a stronger one.
bool isValueToken(const Token &t)
{
    switch (t.kind) {
    case Kind::Word:
        return !isKeyword(t);
    case Kind::Number:
    case Kind::String:
    case Kind::Ident:
    case Kind::Date:
    case Kind::Group:
        return true;
    default:
        return false;
    }
}

// A part of a qualified name after its dot: a name or the "*" of "T.*".
bool isNamePart(const Token &t)
{
    return isValueToken(t) || isOp(t, u"*");
}

// A "*" ends an operand only directly after a dot, as in T.*; elsewhere it is multiplication.
bool isOperandEnd(const Tokens &t, long i)
{
    if (i < 0)
        return false;
    const Token &tok = t[size_t(i)];
    return tok.kind == Kind::Close || isValueToken(tok) ||
           (isOp(tok, u"*") && i > 0 && t[size_t(i - 1)].kind == Kind::Dot);
}

// First token of the operand that ends at `end`; -1 when none ends there.
long operandStart(const Tokens &t, long end)
{
    if (!isOperandEnd(t, end))
        return -1;
    long s = end;
    if (t[size_t(end)].kind == Kind::Close) {
        s = matchingOpen(t, end);
        if (s < 0)
            return -1;
        // In F(a, b) the walk goes from ")" to "(" and on to F, so the whole call is the operand.
        // After a keyword, as in IN (1, 2), it stays at the bracket.
        const long p = prevSolid(t, s - 1);
        if (p >= 0 && ((t[size_t(p)].kind == Kind::Word && !isKeyword(t[size_t(p)])) || t[size_t(p)].kind == Kind::Ident))
            s = p;  // a function call
    }
    // Steps over a dot and the name before it together, so A.B.C is followed back to A. Blanks
    // around the dot end the walk.
    while (s >= 2 && t[size_t(s - 1)].kind == Kind::Dot && isValueToken(t[size_t(s - 2)]))
        s -= 2;  // a qualified name
    return s;
}

// One past the operand that starts at `start`; -1 when none starts there.
long operandEnd(const Tokens &t, long start)
{
    if (start < 0)
        return -1;
    const Token &tok = t[size_t(start)];
    // Signs may be stacked; each recursion passes one. A missing operand behind them gives -1
    // through nextSolid.
    if (isOp(tok, u"-") || isOp(tok, u"+"))
        return operandEnd(t, nextSolid(t, start + 1));  // a sign
    if (tok.kind == Kind::Open) {
        const long c = matchingClose(t, start);
        return c < 0 ? -1 : c + 1;
    }
    if (!isValueToken(tok))
        return -1;
    long e = start + 1;
    // Unlike the first token, a later part of the name may be "*".
    while (e + 1 < long(t.size()) && t[size_t(e)].kind == Kind::Dot && isNamePart(t[size_t(e + 1)]))
        e += 2;
    if (tok.kind == Kind::Word || tok.kind == Kind::Ident) {
        const long n = nextSolid(t, e);
        // A bracket after a single name is its argument list, with or without a blank between.
        // After a qualified name the bracket is left alone.
        if (n >= 0 && t[size_t(n)].kind == Kind::Open && e == start + 1) {
            const long c = matchingClose(t, n);
            return c < 0 ? -1 : c + 1;
        }
    }
    return e;
}

// Binding strength of a binary operator as the file engine ranks them; 0 for
// anything that ends an operand.
int strength(const Token &t)
{
    // A higher number binds more tightly. Comparisons, AND, commas and brackets get 0, so each of
    // them ends the search for an operand at any level in use.
    if (t.kind != Kind::Op && t.kind != Kind::Word)
        return 0;
    if (isOp(t, u"^"))
        return 7;
    if (isOp(t, u"*") || isOp(t, u"/"))
        return 6;
    if (isOp(t, u"\\"))
        return 5;
    if (isWord(t, u"MOD"))
        return 4;
    if (isOp(t, u"+") || isOp(t, u"-"))
        return 3;
    if (isOp(t, u"&"))
        return 2;
    return 0;
}

struct Span {
    // -1 in `from` means that no operand was found; callers test it before they use the span.
    long from = -1, to = -1;  // [from, to)
};

// The operand left of the operator at `op`, taking in operators that bind
// more strongly than `level`.
Span leftOperand(const Tokens &t, long op, int level)
{
    long start = operandStart(t, prevSolid(t, op - 1));
    if (start < 0)
        return {};
    for (;;) {
        const long p = prevSolid(t, start - 1);
        if (p < 0)
            break;
        const long before = prevSolid(t, p - 1);
        if ((isOp(t[size_t(p)], u"-") || isOp(t[size_t(p)], u"+")) && !isOperandEnd(t, before)) {
            start = p;  // a sign binds before every operator here
            continue;
        }
        // An operator of the same strength also stops the walk. Chains are handled from the left,
        // so what stood before has by then become one Group.
        if (strength(t[size_t(p)]) <= level)
            break;
        const long s = operandStart(t, before);
        if (s < 0)
            break;
        start = s;
    }
    return {start, prevSolid(t, op - 1) + 1};
}

Span rightOperand(const Tokens &t, long op, int level)
{
    // Grows to the right under the same rule, so for a MOD b * c the operand is b * c. A sign
    // before an operand is taken in by operandEnd.
    const long first = nextSolid(t, op + 1);
    long end = operandEnd(t, first);
    if (end < 0)
        return {};
    for (;;) {
        const long p = nextSolid(t, end);
        if (p < 0 || strength(t[size_t(p)]) <= level)
            break;
        const long e = operandEnd(t, nextSolid(t, p + 1));
        if (e < 0)
            break;
        end = e;
    }
    return {first, end};
}

QString spanText(const Tokens &t, Span s)
{
    return join(t, size_t(s.from), size_t(s.to)).trimmed();
}

// The list gets shorter, so indexes behind `from` no longer hold, and neither do references to
// tokens. Callers go on from `from` and look for their spans again.
void replaceSpan(Tokens &t, long from, long to, const QString &text)
{
    t.erase(t.begin() + from, t.begin() + to);
    t.insert(t.begin() + from, Token{Kind::Group, text});
}

// ---- Token rewrites ----

// #m/d/y [h:n[:s] [AM|PM]]#, #y-m-d ...# or #h:n[:s]#: the day number.
bool dateLiteral(const QString &body, double *day)
{
    // Compiled once. Groups 1 to 3 are the date, 4 to 6 the time and 7 is AM or PM.
    static const QRegularExpression form(
        QStringLiteral("^\\s*(?:(\\d{1,4})[/.-](\\d{1,2})[/.-](\\d{1,4}))?\\s*(?:(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?"
                       "\\s*(AM|PM)?)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = form.match(body);
    // Both halves of the pattern are optional, so a blank body matches as well and has to be
    // turned away here.
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(4).isEmpty()))
        return false;
    double value = 0;
    if (!m.captured(1).isEmpty()) {
        int a = m.captured(1).toInt(), b = m.captured(2).toInt(), c = m.captured(3).toInt();
        // More than two digits in front mean that the year comes first: 2020-03-05 is read as
        // year, month, day, and 3/5/2020 as month 3, day 5.
        const bool yearFirst = m.captured(1).size() > 2;
        const int year = yearFirst ? a : c, month = yearFirst ? b : a, dayOfMonth = yearFirst ? c : b;
        if (month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > 31)
            return false;
        bool ok = false;
        value = vb::DateSerial(year, month, dayOfMonth, &ok);
        // DateSerial carries days that are too high over into the next month. 2/30/2021 would
        // become March 2, whose day is not 30, so the literal is rejected.
        if (!ok || vb::Day(value) != dayOfMonth)
            return false;
    }
    if (!m.captured(4).isEmpty()) {
        int hour = m.captured(4).toInt();
        const int minute = m.captured(5).toInt(), second = m.captured(6).toInt();
        const QString half = m.captured(7).toUpper();
        // 12 PM stays 12 and 12 AM becomes 0; other PM hours up to 11 gain 12.
        if (half == QLatin1String("PM") && hour < 12)
            hour += 12;
        else if (half == QLatin1String("AM") && hour == 12)
            hour = 0;
        if (hour > 23 || minute > 59 || second > 59)
            return false;
        // The time is a fraction of a day on top of the day number: 18:00 adds 0.75. A literal
        // with only a time has day 0.
        value += vb::TimeSerial(hour, minute, second);
    }
    *day = value;
    return true;
}

// Changes tokens in place and neither adds nor removes any, so the reference and the index stay
// valid throughout.
void rewriteTokens(Tokens &t)
{
    for (size_t i = 0; i < t.size(); ++i) {
        Token &tok = t[i];
        const long next = nextSolid(t, long(i) + 1);
        // The bracket tells the function LEFT(x, 1) from the keyword in LEFT JOIN.
        const bool call = next >= 0 && t[size_t(next)].kind == Kind::Open;
        // This test has to come before the general one for double quotes, which would turn the
        // function's name into a text literal.
        if (call && tok.kind == Kind::String && tok.text.startsWith(QLatin1Char('"'))) {
            tok.kind = Kind::Ident;  // a function named in quotes
        } else if (call && (isWord(tok, u"LEFT") || isWord(tok, u"RIGHT") || isWord(tok, u"ISNULL"))) {
            // Functions of the file engine whose names are SQLite keywords.
            tok = Token{Kind::Ident, QLatin1Char('"') + tok.text.toUpper() + QLatin1Char('"')};
        } else if (tok.kind == Kind::String && tok.text.startsWith(QLatin1Char('"'))) {
            // Double-quoted text becomes a single-quoted literal. The doubled double quotes are
            // undone first, then single quotes are doubled: "a""b'c" becomes 'a"b''c'.
            QString inner = tok.text.mid(1, tok.text.size() - 2);
            inner.replace(QLatin1String("\"\""), QLatin1String("\""));
            inner.replace(QLatin1Char('\''), QLatin1String("''"));
            tok.text = QLatin1Char('\'') + inner + QLatin1Char('\'');
        } else if (tok.kind == Kind::Date) {
            double day = 0;
            // A body that is no valid date keeps its token as written.
            if (dateLiteral(tok.text.mid(1, tok.text.size() - 2), &day)) {
                // 17 significant digits are enough to read the same double back.
                tok = Token{Kind::Number, QString::number(day, 'g', 17)};
            }
        } else if (isWord(tok, u"TRUE")) {
            tok = Token{Kind::Number, QStringLiteral("-1")};
        } else if (isWord(tok, u"FALSE")) {
            tok = Token{Kind::Number, QStringLiteral("0")};
        } else if (isWord(tok, u"DISTINCTROW")) {
            // Stays a Word, because rewriteTop later looks for DISTINCT between SELECT and TOP.
            tok.text = QStringLiteral("DISTINCT");
        }
    }
}

// Replaces each binary operator that `isOperator` finds, with its operands of
// the given binding level, by what `build` makes of the two operand texts
// (nothing when it gives an empty text).
template <typename IsOperator, typename Build>
void rewriteBinary(Tokens &t, int level, IsOperator isOperator, Build build)
{
    for (long i = 0; i < long(t.size()); ++i) {
        if (!isOperator(t[size_t(i)]))
            continue;
        const Span l = leftOperand(t, i, level), r = rightOperand(t, i, level);
        // Without an operand on both sides the operator stays as written.
        if (l.from < 0 || r.from < 0)
            continue;
        const QString replacement = build(spanText(t, l), spanText(t, r));
        if (replacement.isEmpty())
            continue;
        replaceSpan(t, l.from, r.to, replacement);
        // Continues behind the new Group; its text is finished and not searched again.
        i = l.from;
    }
}

// Operators of the file engine that SQLite lacks or ranks differently.
void rewriteOperators(Tokens &t)
{
    // Integer division binds more strongly than Mod, Mod more than + and -.
    rewriteBinary(t, 5, [](const Token &tok) { return isOp(tok, u"\\"); },
                  [](const QString &l, const QString &r) {
                      return QLatin1String("(CAST(") + l + QLatin1String(" AS INTEGER) / CAST(") + r +
                             QLatin1String(" AS INTEGER))");
                  });
    rewriteBinary(t, 4, [](const Token &tok) { return isWord(tok, u"MOD"); },
                  [](const QString &l, const QString &r) {
                      // SQLite ranks % together with * and /, so the brackets have to carry the
                      // file engine's order: a MOD b * c becomes ((a) % (b * c)), where plain text
                      // would be read as (a % b) * c.
                      return QLatin1String("((") + l + QLatin1String(") % (") + r + QLatin1String("))");
                  });
    // x + "" makes a text of x; SQLite's + would make a number.
    rewriteBinary(t, 3, [](const Token &tok) { return isOp(tok, u"+"); },
                  [](const QString &l, const QString &r) {
                      // rewriteTokens has already turned "" into '', so one spelling is enough to
                      // compare with.
                      const QLatin1String empty("''");
                      // An empty return tells rewriteBinary to leave an ordinary addition alone.
                      if (l != empty && r != empty)
                          return QString();
                      return QLatin1String("((") + (r == empty ? l : r) + QLatin1String(") || '')");
                  });
    // a & b & c: Null counts as an empty text, unless every part is Null.
    for (long i = 0; i < long(t.size()); ++i) {
        if (!isOp(t[size_t(i)], u"&"))
            continue;
        const Span l = leftOperand(t, i, 2);
        if (l.from < 0)
            continue;
        // The whole chain is gathered before anything is built. Each part is written twice below,
        // once in the test and once in the result, so folding pair by pair would double the text
        // of the earlier parts at each step.
        QStringList parts{spanText(t, l)};
        long op = i, end = -1;
        for (;;) {
            const Span r = rightOperand(t, op, 2);
            if (r.from < 0)
                break;
            parts.append(spanText(t, r));
            end = r.to;
            const long next = nextSolid(t, end);
            if (next < 0 || !isOp(t[size_t(next)], u"&"))
                break;
            op = next;
        }
        // Nothing stood to the right of the first "&".
        if (end < 0)
            continue;
        QStringList nullTests, texts;
        for (const QString &p : parts) {
            nullTests.append(QLatin1Char('(') + p + QLatin1String(") IS NULL"));
            texts.append(QLatin1String("COALESCE((") + p + QLatin1String("), '')"));
        }
        // For a & b this writes (CASE WHEN (a) IS NULL AND (b) IS NULL THEN NULL ELSE
        // COALESCE((a), '') || COALESCE((b), '') END).
        replaceSpan(t, l.from, end,
                    QLatin1String("(CASE WHEN ") + nullTests.join(QLatin1String(" AND ")) +
                        QLatin1String(" THEN NULL ELSE ") + texts.join(QLatin1String(" || ")) +
                        QLatin1String(" END)"));
        i = l.from;
    }
}

// ---- Statement rewrites ----

// The index of the first word `word` at parenthesis depth 0 from `from`; -1 when none.
long findTop(const Tokens &t, QStringView word, long from = 0, long to = -1)
{
    // Depth counts from `from`, which therefore has to lie outside any bracket of its own. A FROM
    // or WHERE within a subquery is passed over.
    int depth = 0;
    const long end = to < 0 ? long(t.size()) : to;
    for (long i = from; i < end; ++i) {
        const Kind k = t[size_t(i)].kind;
        if (k == Kind::Open)
            ++depth;
        else if (k == Kind::Close)
            --depth;
        else if (depth == 0 && isWord(t[size_t(i)], word))
            return i;
    }
    return -1;
}

// Whether the span names more than one table: a join, a list or brackets.
bool isJoined(const Tokens &t, long from, long to)
{
    // An opening bracket counts as a join as well, because file engine joins of several tables are
    // nested in brackets.
    for (long i = from; i < to; ++i) {
        const Token &tok = t[size_t(i)];
        if (isWord(tok, u"JOIN") || tok.kind == Kind::Comma || tok.kind == Kind::Open)
            return true;
    }
    return false;
}

// SELECT [ALL|DISTINCT] TOP n ...: LIMIT n at the end of that SELECT.
void rewriteTop(Tokens &t)
{
    // Visits each SELECT in the list, including those in subqueries, and gives each its own limit.
    for (long i = 0; i < long(t.size()); ++i) {
        if (!isWord(t[size_t(i)], u"SELECT"))
            continue;
        long top = nextSolid(t, i + 1);
        if (top >= 0 && (isWord(t[size_t(top)], u"ALL") || isWord(t[size_t(top)], u"DISTINCT")))
            top = nextSolid(t, top + 1);
        if (top < 0 || !isWord(t[size_t(top)], u"TOP"))
            continue;
        const long n = nextSolid(t, top + 1);
        if (n < 0 || t[size_t(n)].kind != Kind::Number)
            continue;
        const long after = nextSolid(t, n + 1);
        if (after >= 0 && isWord(t[size_t(after)], u"PERCENT"))
            continue;  // no counterpart; SQLite reports it
        // Copied now, because the erase below removes this token.
        const QString limit = t[size_t(n)].text;
        long cut = n + 1;
        // One blank goes along with the number, so SELECT TOP 5 a FROM t becomes SELECT a FROM t
        // LIMIT 5 with no gap left behind.
        if (cut < long(t.size()) && t[size_t(cut)].kind == Kind::Space)
            ++cut;
        t.erase(t.begin() + top, t.begin() + cut);
        // The end of this SELECT: the bracket that closes it, or the end of the statement.
        int depth = 0;
        long end = long(t.size());
        for (long j = i + 1; j < long(t.size()); ++j) {
            const Kind k = t[size_t(j)].kind;
            if (k == Kind::Open) {
                // Brackets opened within this SELECT are counted, so the limit does not land
                // inside a nested query. A closing bracket met at depth 0 belongs to the query
                // around it: (SELECT TOP 1 x FROM t) becomes (SELECT x FROM t LIMIT 1).
                ++depth;
            } else if (k == Kind::Close && depth-- == 0) {
                end = j;
                break;
            } else if (k == Kind::Semicolon && depth == 0) {
                end = j;
                break;
            }
        }
        // Puts the limit before trailing blanks, since its own text begins with one.
        while (end > i + 1 && t[size_t(end - 1)].kind == Kind::Space)
            --end;
        t.insert(t.begin() + end, Token{Kind::Group, QLatin1String(" LIMIT ") + limit});
    }
}

// SELECT list INTO T FROM ...: CREATE TABLE T AS SELECT list FROM ...
void rewriteSelectInto(Tokens &t)
{
    const long select = nextSolid(t, 0);
    if (select < 0 || !isWord(t[size_t(select)], u"SELECT"))
        return;
    const long into = findTop(t, u"INTO", select);
    const long from = findTop(t, u"FROM", select);
    // INTO has to come before FROM at the outer level. A SELECT without any FROM is accepted.
    if (into < 0 || (from >= 0 && from < into))
        return;
    const long name = nextSolid(t, into + 1);
    if (name < 0)
        return;
    long nameEnd = operandEnd(t, name);
    if (nameEnd < 0)
        return;
    const long next = nextSolid(t, nameEnd);
    if (next >= 0 && isWord(t[size_t(next)], u"IN"))
        return;  // a foreign database
    // The target is copied first. Then the later stretch is erased before the insertion at the
    // front, so that neither edit shifts an index the other still needs.
    const QString target = join(t, size_t(name), size_t(nameEnd));
    t.erase(t.begin() + into, t.begin() + nameEnd);
    // This is a Group and not the word CREATE, so rewriteIndex and rewriteTableTypes, which look
    // at the first token, pass over the statement.
    t.insert(t.begin() + select, Token{Kind::Group, QLatin1String("CREATE TABLE ") + target + QLatin1String(" AS ")});
}

// The table that `alias` stands for in a FROM text (the alias itself when none).
QString tableOf(const Tokens &t, long from, long to, const QString &alias)
{
    for (long i = from; i < to; ++i) {
        // For Orders AS o the match is o; the walk goes back over AS to Orders. A match without a
        // name before it, such as o in ON o.id, is passed over, and the loop goes on.
        if (t[size_t(i)].text.compare(alias, Qt::CaseInsensitive) != 0 || t[size_t(i)].kind != Kind::Word)
            continue;
        long p = prevSolid(t, i - 1);
        if (p >= 0 && isWord(t[size_t(p)], u"AS"))
            p = prevSolid(t, p - 1);
        if (p >= from && (t[size_t(p)].kind == Kind::Word || t[size_t(p)].kind == Kind::Ident) &&
            !isKeyword(t[size_t(p)]))
            return t[size_t(p)].text;
    }
    return alias;
}

QString firstTable(const Tokens &t, long from, long to)
{
    // Takes the first name in the span, brackets and keywords skipped; in a join that is the
    // leftmost table. Empty when there is none.
    for (long i = from; i < to; ++i) {
        if ((t[size_t(i)].kind == Kind::Word && !isKeyword(t[size_t(i)])) || t[size_t(i)].kind == Kind::Ident)
            return t[size_t(i)].text;
    }
    return QString();
}

// DELETE T.* FROM ...: SQLite names the table after FROM; a join selects the rows.
bool rewriteDelete(Tokens &t, QString *out)
{
    // False means that the tokens are unchanged and the caller goes on with them.
    const long del = nextSolid(t, 0);
    if (del < 0 || !isWord(t[size_t(del)], u"DELETE"))
        return false;
    const long from = findTop(t, u"FROM", del);
    if (from < 0)
        return false;
    // What stands between DELETE and FROM: "T.*", "*" or nothing.
    QString target;
    const long first = nextSolid(t, del + 1);
    // In T.* only the T is kept; a bare * leaves the target empty.
    if (first >= 0 && first < from && (t[size_t(first)].kind == Kind::Word || t[size_t(first)].kind == Kind::Ident))
        target = t[size_t(first)].text;
    const long where = findTop(t, u"WHERE", from);
    const long fromEnd = where < 0 ? long(t.size()) : where;
    const QString fromText = join(t, size_t(from + 1), size_t(fromEnd)).trimmed();
    const QString whereText = where < 0 ? QString() : QLatin1Char(' ') + join(t, size_t(where)).trimmed();
    // With a single table the part between DELETE and FROM is simply dropped: DELETE T.* FROM T
    // WHERE a = 1 becomes DELETE FROM T WHERE a = 1.
    if (!isJoined(t, from + 1, fromEnd)) {
        *out = QLatin1String("DELETE FROM ") + fromText + whereText;
        return true;
    }
    // The outer DELETE needs the real table, while the subquery has to use the alias, which hides
    // the table's name there. DELETE o.* FROM Orders AS o INNER JOIN ... deletes from Orders and
    // selects o.rowid. A row that the join finds several times is still deleted once.
    const QString table = target.isEmpty() ? firstTable(t, from + 1, fromEnd) : tableOf(t, from + 1, fromEnd, target);
    const QString rows = target.isEmpty() ? table : target;
    *out = QLatin1String("DELETE FROM ") + table + QLatin1String(" WHERE rowid IN (SELECT ") + rows +
           QLatin1String(".rowid FROM ") + fromText + whereText + QLatin1Char(')');
    return true;
}

// UPDATE: qualified targets lose their table; a join selects the rows.
bool rewriteUpdate(Tokens &t, QString *out)
{
    // Edits the tokens even when it returns false: the targets have then lost their table names,
    // and the caller joins the changed list.
    const long upd = nextSolid(t, 0);
    if (upd < 0 || !isWord(t[size_t(upd)], u"UPDATE"))
        return false;
    const long set = findTop(t, u"SET", upd);
    if (set < 0)
        return false;
    const long where = findTop(t, u"WHERE", set);
    long setEnd = where < 0 ? long(t.size()) : where;
    // Each assignment: a target "T.F =" becomes "F =".
    long item = set + 1;
    while (item < setEnd) {
        const long a = nextSolid(t, item);
        if (a < 0 || a >= setEnd)
            break;
        // A qualified target is three tokens, name, dot and name, with "=" after them. Qualified
        // names to the right of "=" are not touched.
        if (a + 2 < setEnd && t[size_t(a + 1)].kind == Kind::Dot) {
            const long eq = nextSolid(t, a + 3);
            if (eq >= 0 && isOp(t[size_t(eq)], u"=")) {
                t.erase(t.begin() + a, t.begin() + a + 2);
                // Two tokens are gone, so the end moves with them. The same item is then looked at
                // again and, being plain now, is skipped up to its comma.
                setEnd -= 2;
                continue;
            }
        }
        int depth = 0;
        long j = a;
        for (; j < setEnd; ++j) {
            // Commas within brackets belong to function arguments and do not end the assignment.
            const Kind k = t[size_t(j)].kind;
            if (k == Kind::Open)
                ++depth;
            else if (k == Kind::Close)
                --depth;
            else if (k == Kind::Comma && depth == 0)
                break;
        }
        item = j + 1;
    }
    // One table needs no new statement; the edited tokens are enough.
    if (!isJoined(t, upd + 1, set))
        return false;
    const QString tables = join(t, size_t(upd + 1), size_t(set)).trimmed();
    const QString table = firstTable(t, upd + 1, set);
    const QString assignments = join(t, size_t(set + 1), size_t(setEnd)).trimmed();
    // `where` was found before the erasures above and may be out of date by now; setEnd has been
    // kept in step and marks the same token.
    const QString whereText = where < 0 ? QString() : QLatin1Char(' ') + join(t, size_t(setEnd)).trimmed();
    *out = QLatin1String("UPDATE ") + table + QLatin1String(" SET ") + assignments +
           QLatin1String(" WHERE rowid IN (SELECT ") + table + QLatin1String(".rowid FROM ") + tables + whereText +
           QLatin1Char(')');
    return true;
}

// CREATE INDEX ... WITH PRIMARY / DISALLOW NULL / IGNORE NULL; DROP INDEX i ON t.
void rewriteIndex(Tokens &t)
{
    const long first = nextSolid(t, 0);
    if (first < 0)
        return;
    if (isWord(t[size_t(first)], u"DROP")) {
        const long index = nextSolid(t, first + 1);
        if (index < 0 || !isWord(t[size_t(index)], u"INDEX"))
            return;
        const long on = findTop(t, u"ON", index);
        // Cuts from behind the index name to the end, so DROP INDEX i ON t becomes DROP INDEX i.
        // SQLite finds an index by its name alone.
        if (on >= 0)
            t.erase(t.begin() + prevSolid(t, on - 1) + 1, t.end());
        return;
    }
    if (!isWord(t[size_t(first)], u"CREATE"))
        return;
    const long with = findTop(t, u"WITH", first);
    if (with < 0)
        return;
    // Read before the next line removes these words from the list.
    const QString options = join(t, size_t(with + 1)).toUpper();
    t.erase(t.begin() + prevSolid(t, with - 1) + 1, t.end());
    const long second = nextSolid(t, first + 1);
    // The second word is INDEX only when UNIQUE is not there yet, so it is not written twice.
    // CREATE INDEX k ON t (a) WITH PRIMARY becomes CREATE UNIQUE INDEX k ON t (a).
    if (options.contains(QLatin1String("PRIMARY")) && second >= 0 && isWord(t[size_t(second)], u"INDEX"))
        t.insert(t.begin() + second, Token{Kind::Group, QStringLiteral("UNIQUE ")});
}

// Column types whose SQLite affinity would change the values: a MEMO would
// turn "0012" into 12; a COUNTER key counts only as INTEGER PRIMARY KEY.
// Text columns compare without regard to case, as the file engine's do.
void rewriteTableTypes(Tokens &t)
{
    const QString noCase = QLatin1String(" COLLATE ") + QLatin1String(kNoCaseCollation);
    const long first = nextSolid(t, 0);
    if (first < 0 || !(isWord(t[size_t(first)], u"CREATE") || isWord(t[size_t(first)], u"ALTER")))
        return;
    const long table = nextSolid(t, first + 1);
    if (table < 0 || !isWord(t[size_t(table)], u"TABLE"))
        return;
    // A type stands right after a column name, which follows "(", "," or ADD [COLUMN].
    auto isTypeSlot = [&t](long i) {
        // Checking the place keeps a column that is named like a type apart from the type: in
        // (Memo TEXT) the word Memo follows the bracket directly and is no type, while TEXT
        // follows a column name.
        const long name = prevSolid(t, i - 1);
        if (name < 0 || !((t[size_t(name)].kind == Kind::Word && !isKeyword(t[size_t(name)])) ||
                          t[size_t(name)].kind == Kind::Ident))
            return false;
        const long before = prevSolid(t, name - 1);
        return before >= 0 && (t[size_t(before)].kind == Kind::Open || t[size_t(before)].kind == Kind::Comma ||
                               isWord(t[size_t(before)], u"ADD") || isWord(t[size_t(before)], u"COLUMN"));
    };
    for (long i = table + 1; i < long(t.size()); ++i) {
        Token &tok = t[size_t(i)];
        if (isWord(tok, u"AS") && nextSolid(t, i + 1) >= 0 && isWord(t[size_t(nextSolid(t, i + 1))], u"SELECT"))
            return;  // a table made from a query has no column types
        if (!isTypeSlot(i))
            continue;
        if (isWord(tok, u"MEMO") || isWord(tok, u"TEXT")) {
            tok.text = QStringLiteral("TEXT");
            // A length in brackets belongs to the type, so the collation has to go behind it: TEXT
            // (20) COLLATE ...
            long end = i + 1;
            const long open = nextSolid(t, end);
            if (open >= 0 && t[size_t(open)].kind == Kind::Open) {
                const long close = matchingClose(t, open);
                if (close > 0)
                    end = close + 1;
            }
            const long next = nextSolid(t, end);
            // A collation given in the statement wins. The insertion may move the list in memory,
            // so `tok` must not be used after it.
            if (next < 0 || !isWord(t[size_t(next)], u"COLLATE"))
                t.insert(t.begin() + end, Token{Kind::Group, noCase});
            i = end;
        } else if (isWord(tok, u"COUNTER")) {
            // Only a counter that is the key can count by itself.
            long j = i + 1;
            int depth = 0;
            bool key = false;
            // Looks through the rest of this column's definition, up to a comma or the bracket
            // that closes the column list. Brackets within the definition are counted, so their
            // commas do not end it.
            for (; j < long(t.size()); ++j) {
                const Kind k = t[size_t(j)].kind;
                if (k == Kind::Open)
                    ++depth;
                else if (k == Kind::Close && depth-- == 0)
                    break;
                else if (k == Kind::Comma && depth == 0)
                    break;
                else if (isWord(t[size_t(j)], u"PRIMARY"))
                    key = true;
            }
            // INTEGER PRIMARY KEY makes the column SQLite's row number, which is assigned on
            // insert. A counter that is not the key keeps its type name.
            if (key)
                tok.text = QStringLiteral("INTEGER");
        }
    }
}

// Whether the text holds anything that the rewrites change; most statements
// hold nothing, and they pass without being split into tokens.
bool needsRewrite(const QString &s)
{
    // A rewrite that starts from a new word needs that word here, or its statements never reach
    // the tokens. MEMO, COUNTER and WITH are covered by CREATE and ALTER. A false hit, such as a
    // column named Top, costs just the time to split the text.
    static const QLatin1String words[] = {
        QLatin1String("TRUE"),   QLatin1String("FALSE"),  QLatin1String("TOP"),    QLatin1String("DISTINCTROW"),
        QLatin1String("MOD"),    QLatin1String("LEFT"),   QLatin1String("RIGHT"),  QLatin1String("ISNULL"),
        QLatin1String("DELETE"), QLatin1String("UPDATE"), QLatin1String("CREATE"), QLatin1String("ALTER"),
        QLatin1String("DROP")};
    const qsizetype n = s.size();
    qsizetype i = 0;
    bool select = false;  // INTO matters only in a SELECT (SELECT ... INTO T)
    bool first = true;
    while (i < n) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'')) {
            // Text in single quotes is skipped, so a "#" or a TRUE inside it does not count.
            i += quotedRun(s, i, c);
        } else if (c == QLatin1Char('#') || c == QLatin1Char('"') || c == QLatin1Char('&') || c == QLatin1Char('\\') ||
                   c == QLatin1Char('+')) {
            return true;
        } else if (isWordStart(c)) {
            qsizetype e = i + 1;
            while (e < n && isWordChar(s.at(e)))
                ++e;
            const QStringView word = QStringView(s).sliced(i, e - i);
            // Only the first word decides, so an INSERT INTO is not held up by its INTO.
            if (first)
                select = word.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0;
            first = false;
            if (select && word.compare(QLatin1String("INTO"), Qt::CaseInsensitive) == 0)
                return true;
            for (const QLatin1String &w : words) {
                if (word.size() == w.size() && word.compare(w, Qt::CaseInsensitive) == 0)
                    return true;
            }
            i = e;
        } else {
            ++i;
        }
    }
    return false;
}

}  // namespace

bool jetTextNeedsRewrite(const QString &jetSql)
{
    return needsRewrite(jetSql);
}

// `day` is written only when the body is a valid literal.
bool jetDateLiteral(const QString &body, double *day)
{
    return dateLiteral(body, day);
}

QString rewriteJetStatement(const QString &jetSql)
{
    // Most statements end here and come back as the same text.
    if (!needsRewrite(jetSql))
        return jetSql;
    Tokens t = tokenize(jetSql);
    // Has to be the first pass: the operator pass relies on '' for empty texts and on Ident for
    // LEFT and RIGHT calls, and rewriteTop relies on DISTINCT.
    rewriteTokens(t);
    rewriteOperators(t);
    rewriteTop(t);
    rewriteSelectInto(t);
    rewriteIndex(t);
    rewriteTableTypes(t);
    QString statement;
    // At most one of the two applies, as each tests the first word. Both build plain text from the
    // tokens, so the other passes must have run before.
    if (rewriteDelete(t, &statement) || rewriteUpdate(t, &statement))
        return statement;
    return join(t);
}

}  // namespace db
