/*
 * Compares UTF-8 texts for sorting and matches them against LIKE patterns. compareNoCase folds the
 * leading ASCII in place, then lets two SortKeyReaders turn the rest into base letters and
 * accents, which LatinTable supplies for the Latin letters. likeNoCase decodes text and pattern
 * whole into folded code points and walks them with matchOne; accents stay on there, and "ss" does
 * not match "ß".
 */
#include "platform/db/JetText.h"

#include <QChar>
#include <QString>
#include <algorithm>
#include <array>
#include <vector>

namespace db {

namespace {

// Next code point of UTF-8 text; a broken sequence yields its first byte.
char32_t nextCodePoint(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    // The lead byte tells how many bytes follow: C3 84 gives (0x03 << 6) | 0x04 = 0xC4, "Ä". A
    // sequence cut short yields the lead byte with p moved on by one, so callers still advance.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra == 0 || end - p < extra)
        return c;
    char32_t cp = c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return c;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return cp;
}

// One unit of the sort key: the case-folded base letter and the accent that
// was taken off it (0 for none). Some letters expand to two units.
struct SortUnit {
    char32_t base;
    char32_t accent;
};

struct Expansion {
    SortUnit units[2];
    int count;
};

// Units of U+0080..U+024F, worked out once from Unicode's decompositions.
class LatinTable {
public:
    LatinTable()
    {
        for (char32_t c = 0x80; c < kEnd; ++c) {
            Expansion &e = m_table[c - 0x80];
            e.count = 1;
            e.units[0] = {QChar::toCaseFolded(c), 0};
            // "Ä" decomposes to "A" and U+0308 and is stored as {a, 0x308}, the same as "ä". A
            // letter without a canonical decomposition keeps its own folded code point as base.
            if (QChar::decompositionTag(c) == QChar::Canonical) {
                const QString d = QChar::decomposition(c);
                if (d.size() >= 2 && !d.at(0).isSurrogate()) {
                    e.units[0] = {QChar::toCaseFolded(char32_t(d.at(0).unicode())), d.at(1).unicode()};
                }
            }
        }
        // These follow the loop because it has already filled the same entries with single units.
        setPair(0xDF, 's', 's');   // ß
        setPair(0xC6, 'a', 'e');   // Æ
        setPair(0xE6, 'a', 'e');   // æ
        setPair(0x152, 'o', 'e');  // Œ
        setPair(0x153, 'o', 'e');  // œ
    }
    static constexpr char32_t kEnd = 0x250;
    const Expansion &at(char32_t c) const { return m_table[c - 0x80]; }

private:
    // The letter itself serves as the accent of both units, so "ß" has the bases of "ss" and sorts
    // after it without being equal.
    void setPair(char32_t c, char32_t a, char32_t b)
    {
        m_table[c - 0x80] = Expansion{{{a, c}, {b, c}}, 2};
    }
    std::array<Expansion, kEnd - 0x80> m_table{};
};

const LatinTable &latinTable()
{
    static const LatinTable table;
    return table;
}

// Reads the text in place, so the text must outlive the reader.
class SortKeyReader {
public:
    explicit SortKeyReader(std::string_view s)
        : m_p(reinterpret_cast<const unsigned char *>(s.data())), m_end(m_p + s.size())
    {
    }
    bool next(SortUnit &u)
    {
        // Tested before the end of the text, since the expanded letter may have been the last one.
        if (m_pending) {
            u = m_second;
            m_pending = false;
            return true;
        }
        if (m_p >= m_end)
            return false;
        const char32_t c = nextCodePoint(m_p, m_end);
        if (c < 0x80) {
            u = {c >= 'A' && c <= 'Z' ? c + 32 : c, 0};
        } else if (c < LatinTable::kEnd) {
            const Expansion &e = latinTable().at(c);
            u = e.units[0];
            if (e.count == 2) {
                m_second = e.units[1];
                m_pending = true;
            }
        } else if (c == 0x1E9E) {  // capital sharp s
            // The same two units as the table holds for "ß", so the two compare equal.
            u = {'s', 0xDF};
            m_second = u;
            m_pending = true;
        } else {
            u = {QChar::toCaseFolded(c), 0};
        }
        return true;
    }

private:
    const unsigned char *m_p;
    const unsigned char *m_end;
    SortUnit m_second{};
    bool m_pending = false;
};

char32_t foldCodePoint(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// The pattern is folded like the text, which makes "[A-Z]" the range a to z.
void decodeFolded(std::string_view s, std::vector<char32_t> &out)
{
    out.clear();
    auto p = reinterpret_cast<const unsigned char *>(s.data());
    const auto end = p + s.size();
    while (p < end)
        out.push_back(foldCodePoint(nextCodePoint(p, end)));
}

// Matches one pattern element at `p` against `c`; advances `p` past it.
// Returns false when it does not match.
bool matchOne(const char32_t *&p, const char32_t *pe, char32_t c)
{
    // The caller ensures p < pe and passes a copy, because p can move even without a match. It
    // also handles "*" itself.
    const char32_t pc = *p;
    if (pc == '?') {
        ++p;
        return true;
    }
    if (pc == '#') {
        ++p;
        return c >= '0' && c <= '9';
    }
    if (pc == '[') {
        const char32_t *q = p + 1;
        const char32_t *close = q;
        // A "]" right after "[" or "[!" belongs to the list.
        if (close < pe && *close == '!')
            ++close;
        if (close < pe && *close == ']')
            ++close;
        while (close < pe && *close != ']')
            ++close;
        if (close >= pe) {  // no closing bracket: a plain "["
            ++p;
            return c == '[';
        }
        bool negate = false;
        if (*q == '!' && q + 1 < close) {
            negate = true;
            ++q;
        }
        bool found = false;
        while (q < close) {
            // A range needs a character on both sides of the "-": "[a-c]" takes a to c, while in
            // "[a-]" both "a" and "-" are plain members.
            if (q + 2 < close && q[1] == '-') {
                found = found || (c >= q[0] && c <= q[2]);
                q += 3;
            } else {
                found = found || c == *q;
                ++q;
            }
        }
        p = close + 1;
        return found != negate;
    }
    ++p;
    return pc == c;
}

}  // namespace

int compareNoCase(std::string_view a, std::string_view b)
{
    // Sorting meets the same text again and again.
    if (a == b)
        return 0;
    // Texts mostly start with plain ASCII (often alike): those characters
    // are folded here, and the readers take over at the first other one.
    const size_t common = std::min(a.size(), b.size());
    size_t i = 0;
    for (; i < common; ++i) {
        const unsigned char x = uchar(a[i]), y = uchar(b[i]);
        if ((x | y) >= 0x80)
            break;
        if (x == y)
            continue;
        const unsigned char fx = x >= 'A' && x <= 'Z' ? x + 32 : x;
        const unsigned char fy = y >= 'A' && y <= 'Z' ? y + 32 : y;
        if (fx != fy)
            return fx < fy ? -1 : 1;
    }
    a.remove_prefix(i);
    b.remove_prefix(i);
    SortKeyReader ra(a);
    SortKeyReader rb(b);
    int accentOrder = 0;
    SortUnit ua;
    SortUnit ub;
    while (true) {
        const bool ha = ra.next(ua);
        const bool hb = rb.next(ub);
        if (!ha || !hb) {
            // The text that runs out first sorts first, whatever accents were seen: "ä" comes
            // before "ab".
            if (ha != hb)
                return ha ? 1 : -1;
            return accentOrder;
        }
        if (ua.base != ub.base)
            return ua.base < ub.base ? -1 : 1;
        // The first accent difference is only remembered, and decides when all base letters are
        // equal. "Äb" against "ac" sets 1 here, but b < c then returns -1.
        if (accentOrder == 0 && ua.accent != ub.accent)
            accentOrder = ua.accent < ub.accent ? -1 : 1;
    }
}

bool likeNoCase(std::string_view text, std::string_view pattern)
{
    thread_local std::vector<char32_t> t;
    thread_local std::vector<char32_t> p;
    decodeFolded(text, t);
    decodeFolded(pattern, p);
    const char32_t *tp = t.data();
    const char32_t *te = tp + t.size();
    const char32_t *pp = p.data();
    const char32_t *pe = pp + p.size();
    const char32_t *starP = nullptr;
    const char32_t *starT = nullptr;
    while (tp < te) {
        if (pp < pe && *pp == '*') {
            starP = ++pp;
            starT = tp;
            continue;
        }
        if (pp + 1 < pe && pp[0] == '[' && pp[1] == ']') {  // "[]" matches no character
            pp += 2;
            continue;
        }
        const char32_t *next = pp;
        if (pp < pe && matchOne(next, pe, *tp)) {
            pp = next;
            ++tp;
            continue;
        }
        // The latest "*" takes one more character and the pattern after it is tried again. "*ab"
        // on "abab" first matches at the start, finds text left over, and succeeds once the star
        // holds "ab". Earlier stars need no retry, as the latest can absorb the same characters.
        if (starP) {
            pp = starP;
            tp = ++starT;
            continue;
        }
        return false;
    }
    // With the text used up, only elements that need no character may remain: an empty text
    // matches "*" but not "?".
    while (pp < pe && (*pp == '*' || (pp + 1 < pe && pp[0] == '[' && pp[1] == ']')))
        pp += *pp == '*' ? 1 : 2;
    return pp == pe;
}

}  // namespace db
