/*
 * Scans an SQL statement once, character by character, and copies it into the shape, while each
 * number or quoted text that stands alone becomes a "?" and an entry in the value list. A table of
 * character classes steers the loop; words, quoted names and operators stay in the run of text
 * waiting to be copied. The scan gives up with false as soon as it meets something it does not
 * want to replace or cannot read. After false the shape and the values hold leftovers, so a caller
 * may use them only after true.
 */
#include "platform/db/LiteralParameters.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace db {

namespace {

// Other has to stay first: makeClasses starts from a zeroed table, so a character that gets no
// class of its own, such as "(" or ",", counts as Other.
enum CharClass : unsigned char { Other, Word, Digit, Quote, NameQuote, Refuse, Dash, Slash, Space, Dot };

// Classes of the ASCII characters; every other character is part of a word
// when it is a letter or digit.
constexpr std::array<CharClass, 128> makeClasses()
{
    std::array<CharClass, 128> t{};
    for (int c = 'a'; c <= 'z'; ++c)
        t[size_t(c)] = Word;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[size_t(c)] = Word;
    for (int c = '0'; c <= '9'; ++c)
        t[size_t(c)] = Digit;
    t['_'] = t['$'] = Word;
    t['\''] = Quote;
    t['"'] = t['['] = t['`'] = NameQuote;
    t['?'] = t[':'] = t['@'] = Refuse;
    t['-'] = Dash;
    t['/'] = Slash;
    t[' '] = t['\t'] = t['\r'] = t['\n'] = t['\f'] = t['\v'] = Space;
    t['.'] = Dot;
    return t;
}
constexpr std::array<CharClass, 128> kClasses = makeClasses();

inline CharClass classOf(char16_t c)
{
    if (c < 128)
        return kClasses[c];
    return QChar(c).isLetterOrNumber() ? Word : (QChar(c).isSpace() ? Space : Other);
}

// Digits continue a word, so the 1 of "T1" stays part of the name and does not become a value.
inline bool isWordChar(char16_t c)
{
    const CharClass k = classOf(c);
    return k == Word || k == Digit;
}

// The keywords are upper-case ASCII; a word with any other letter differs.
bool isWord(const char16_t *p, qsizetype length, QLatin1StringView keyword)
{
    if (length != keyword.size())
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        char16_t c = p[i];
        if (c >= 'a' && c <= 'z')
            c = char16_t(c - ('a' - 'A'));
        if (c != char16_t(uchar(keyword.at(i).toLatin1())))
            return false;
    }
    return true;
}

// Decimal digits as a whole number; false when it does not fit.
bool parseInteger(const char16_t *p, qsizetype length, qint64 *out)
{
    qint64 n = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const int d = p[i] - '0';
        // The test runs before the multiplication, so n cannot overflow. With n =
        // 922337203685477580 a 7 still fits and gives the largest qint64, while for an 8 the bound
        // drops to 922337203685477579 and the number is refused.
        if (n > (std::numeric_limits<qint64>::max() - d) / 10)
            return false;
        n = n * 10 + d;
    }
    *out = n;
    return true;
}

// A number of digits, ".", "e" and a sign, read as the C locale reads it.
bool parseReal(const char16_t *p, qsizetype length, double *out)
{
    char buffer[64];
    if (length <= 0 || length >= qsizetype(sizeof buffer))
        return false;
    for (qsizetype i = 0; i < length; ++i)
        buffer[i] = char(p[i]);
    // from_chars stops at the first character that does not fit, so the end is checked too:
    // "1.2.3" and "1e" are refused because part of the text is left over.
    const auto [end, error] = std::from_chars(buffer, buffer + length, *out);
    return error == std::errc() && end == buffer + length;
}

}  // namespace

bool splitLiterals(const QString &sql, QString *shape, std::vector<LiteralValue> *values)
{
    values->clear();
    const qsizetype n = sql.size();
    // The shape is never longer than the statement: it is written straight
    // into a buffer of that size (kept between statements) and cut at the end.
    shape->resize(n);
    char16_t *out = reinterpret_cast<char16_t *>(shape->data());
    const char16_t *s = reinterpret_cast<const char16_t *>(sql.constData());
    bool firstWord = true;
    qsizetype run = 0;  // start of the text not yet copied to the shape
    // Copies the waiting text up to `to` but leaves `run` where it is; the code that takes a
    // literal moves `run` behind it afterwards.
    auto copyRun = [&](qsizetype to) {
        std::copy(s + run, s + to, out);
        out += to - run;
    };
    auto literal = [&](qsizetype at, LiteralValue &&v) {
        copyRun(at);
        *out++ = u'?';
        values->push_back(std::move(v));
    };
    qsizetype i = 0;
    while (i < n) {
        const CharClass k = classOf(s[i]);
        switch (k) {
        case Space:
            ++i;
            continue;
        case Quote: {
            LiteralValue v;
            // The value is kept as a position in the statement, so the statement must outlive it.
            // For 'it''s' the length is 5, with both inner quotes counted, and `unquoted` becomes
            // "it's".
            v.start = i + 1;
            bool doubled = false;
            qsizetype j = i + 1;
            while (true) {
                if (j >= n)
                    return false;  // unterminated: SQLite reports it
                if (s[j] == '\'') {
                    if (j + 1 < n && s[j + 1] == '\'') {
                        doubled = true;
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            v.length = j - v.start;
            if (doubled)
                v.unquoted = sql.mid(v.start, v.length).replace(QLatin1String("''"), QLatin1String("'"));
            literal(i, std::move(v));
            i = j + 1;
            run = i;
            continue;
        }
        case NameQuote: {
            // A doubled closing quote, as in "a""b", reads as two quoted names side by side; both
            // are copied, so the shape stays the same.
            const char16_t close = s[i] == '[' ? u']' : s[i];
            qsizetype j = i + 1;
            while (j < n && s[j] != close)
                ++j;
            if (j >= n)
                return false;
            i = j + 1;
            continue;
        }
        case Refuse:
            return false;
        case Dash:
            if (i + 1 < n && s[i + 1] == '-')
                return false;  // a comment
            break;
        case Slash:
            if (i + 1 < n && s[i + 1] == '*')
                return false;
            break;
        case Word: {
            qsizetype j = i + 1;
            while (j < n && isWordChar(s[j]))
                ++j;
            const char16_t *w = s + i;
            const qsizetype len = j - i;
            if (firstWord && !isWord(w, len, QLatin1StringView("INSERT")) &&
                !isWord(w, len, QLatin1StringView("UPDATE")) && !isWord(w, len, QLatin1StringView("DELETE")))
                return false;
            if (isWord(w, len, QLatin1StringView("ORDER")) || isWord(w, len, QLatin1StringView("GROUP")) ||
                isWord(w, len, QLatin1StringView("LIMIT")) || isWord(w, len, QLatin1StringView("OFFSET")))
                return false;
            firstWord = false;
            i = j;
            continue;
        }
        case Digit:
        case Dot: {
            // A dot starts a number only before a digit, as in ".5"; in "T.A" it is copied like an
            // operator.
            if (k == Dot && !(i + 1 < n && classOf(s[i + 1]) == Digit))
                break;
            if (s[i] == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X'))
                return false;
            qsizetype j = i;
            bool real = false;
            while (j < n && (classOf(s[j]) == Digit || s[j] == '.')) {
                real = real || s[j] == '.';
                ++j;
            }
            if (j < n && (s[j] == 'e' || s[j] == 'E')) {
                real = true;
                ++j;
                if (j < n && (s[j] == '+' || s[j] == '-'))
                    ++j;
                while (j < n && classOf(s[j]) == Digit)
                    ++j;
            }
            if (j < n && isWordChar(s[j]))
                return false;  // "1abc": let SQLite judge it
            LiteralValue v;
            bool ok = false;
            // A whole number too large for 64 bits is read as a real instead, as SQLite itself
            // does.
            if (!real) {
                ok = parseInteger(s + i, j - i, &v.integer);
                v.kind = LiteralValue::Integer;
            }
            if (!ok) {
                ok = parseReal(s + i, j - i, &v.real);
                v.kind = LiteralValue::Real;
                if (!ok)
                    return false;
            }
            literal(i, std::move(v));
            i = j;
            run = i;
            continue;
        }
        default:
            break;
        }
        // A sign before the first word, as in "(INSERT", leaves the statement as it is.
        if (firstWord)
            return false;
        ++i;
    }
    copyRun(n);
    shape->truncate(out - reinterpret_cast<const char16_t *>(shape->constData()));
    return !values->empty();
}

}  // namespace db
