/*
 * Converts rich text into HTML. RTFToHTML strips the outer braces, takes out the colour and font
 * tables, drops other header groups and cuts each source line into tokens for HandleControl and
 * HandleText. Control words write nothing to the output themselves: they queue tags in `pend` or
 * mark entries of `stack` as killed, and HandleText writes closings, breaks and openings just
 * before the next visible text. All of this lives in one shared State, so conversions must run one
 * after another, never nested or in parallel threads.
 */
#include "html/RTF2HTML.h"
#include "html/HtmlEntities.h"

#include <QList>
#include <QPair>
#include <QStringMatcher>
#include <array>
#include <optional>

#include "framework/PlanTextMarkers.h"
#include "platform/vb/Variant.h"
#include "util/VBToolsGlobals.h"

namespace RTF2HTML {

namespace {

// Closing tags double as keys: the stack and the pending list are searched by comparing these
// exact strings, so every place that queues or ends a tag must spell it the same way.
const QString kTable = QStringLiteral("</td></tr></table>");
const QString kItem = QStringLiteral("</li>");
const QString kFont = QStringLiteral("</font>");

// Entities that the converter writes itself travel through the token buffer
// between these two noncharacters, so that the escaping of text read from the
// rich text leaves them alone. They are removed from the input first, and they
// differ from the plan text markers, which pass through unchanged.
constexpr QChar kRawOpen(0xFDD0);
constexpr QChar kRawClose(0xFDD1);

QString raw(const QString &html)
{
    return kRawOpen + html + kRawClose;
}

// The value of a lower-case hex digit, -1 for anything else: only these
// name an escaped byte.
int lowerHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'0' && u <= u'9' ? int(u - u'0') : u >= u'a' && u <= u'f' ? int(u - u'a' + 10) : -1;
}

// Windows-1252 characters of the bytes 0x80 to 0x9f (0 where the code page has none).
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Pending, pending group, active, active group, killed.
enum class Status : char { None, P, PG, A, G, K };

// Indexed by the enum's value, so the names must stay in the order of Status.
QLatin1String statusName(Status st)
{
    static const char *const names[] = {"", "P", "PG", "A", "G", "K"};
    return QLatin1String(names[int(st)]);
}

// One tag on the stack. Its status tells whether the opening tag is still to be written (P, PG),
// has been written (A, G) or the entry is to be closed (K). PG and G mark tables and list items,
// which outlive the end of a character group.
struct Entry {
    QString code;  // closing tag
    QString beg;   // opening tag
    Status status = Status::None;
};
using Pair = QPair<QString, QString>;  // closing tag, opening tag

// The four inputs of MakeFontTag with the tag they gave.
struct FontTagMemo {
    QString face, colour, sizeText;
    int fixedSize = 0;
    QString tag;
};

// Working data of a conversion. Tags move from `pend` to `stack` when text arrives, and `before`
// collects line breaks until then. `line` is a private copy of the current source line, because
// replacements are written into it while it is being read.
struct State {
    QList<Entry> stack;  // stack[0] is the innermost entry
    QList<Pair> pend;    // pend[0] comes first
    QStringList colours{QString()};  // index 0, the automatic colour, stays empty
    QStringList faces;
    QString facesFrom;  // the group `faces` were read from
    QString colour, face, sizeText, fontTag, alignTag;
    int sizeNumber = 0;
    QString output, before;
    QString line;
    qsizetype linePos = 0;  // the part of `line` before it is read
    bool atLineStart = true;
    bool newParagraph = false;
    bool hasListTable = false;
    int skipDepth = 0;
    int skipNext = 0;
    int unicodeSkip = 1;
    QString lineBreak;
    int fixedSize = -1;
    bool useFaces = true;
    QList<FontTagMemo> fontTags;
};

State state;

inline State &S()
{
    return state;
}

// --- code operations ------------------------------------------------------

bool InStack(const QString &tag, bool openedOnly)
{
    // With openedOnly, entries that are waiting or already killed do not count.
    for (const Entry &e : S().stack)
        if (e.code == tag && (!openedOnly || e.status == Status::A || e.status == Status::G))
            return true;
    return false;
}

bool InPending(const QString &tag)
{
    for (const Pair &p : S().pend)
        if (p.first == tag)
            return true;
    return false;
}

// The count lets a caller see that nothing was pending and queue the tag instead.
int PendSetBeg(const QString &tag, const QString &opening)
{
    int n = 0;
    for (Pair &p : S().pend)
        if (p.first == tag) {
            p.second = opening;
            ++n;
        }
    return n;
}

// The pending pairs are one list; these fill its closing and opening halves.
void PendAppend(const QString &closing)
{
    S().pend.append({closing, QString()});
}

void PendAppendBeg(const QString &opening)
{
    // Fills the pair that PendAppend has just added; on an empty list there would be no last
    // element.
    S().pend.last().second = opening;
}

void PendInsert(const QString &closing)
{
    S().pend.prepend({closing, QString()});
}

void PendInsertBeg(const QString &opening)
{
    // The counterpart for PendInsert, with the same need for a pair already in place.
    S().pend.first().second = opening;
}

void Queue(const QString &closing, const QString &opening)
{
    PendAppend(closing);
    PendAppendBeg(opening);
}

// tag "" means every entry; spared None spares none.
void MarkKill(QStringView tag, Status spared = Status::None)
{
    // Killing only marks. The closing tag is written by FlushClosings and the entry removed by
    // DropKilled, both when the next text comes.
    for (Entry &e : S().stack)
        if ((tag.isEmpty() || e.code == tag) && (spared == Status::None || e.status != spared))
            e.status = Status::K;
}

void RependInner(const QString &tag)
{
    // HTML tags must nest, so ending an outer tag also closes those inside it, and these have to
    // be opened again. With <b><i> open, "\b0" queues <i> anew and kills </b>; the next text is
    // then preceded by </i></b><i>. Going from the innermost entry outwards and inserting at the
    // front keeps their nesting.
    State &s = S();
    for (const Entry &e : std::as_const(s.stack)) {
        if (e.code == tag)
            break;
        if (e.status != Status::K && !InPending(e.code)) {
            PendInsert(e.code);
            PendInsertBeg(e.beg);
        }
    }
}

void PendDropBefore(const QString &tag)
{
    State &s = S();
    // Without the tag in the list nothing is worth keeping; otherwise its first occurrence and
    // everything after it stay.
    if (!InPending(tag)) {
        s.pend.clear();
        return;
    }
    while (!s.pend.isEmpty() && s.pend.first().first != tag)
        s.pend.removeFirst();
}

void PendRemove(const QString &tag)
{
    State &s = S();
    const qsizetype m = s.pend.size();
    if (m == 0)
        return;
    for (qsizetype i = 0; i < m - 1; ++i)
        if (s.pend.at(i).first == tag) {
            s.pend.removeAt(i);
            return;
        }
    s.pend.removeLast();
}

void MarkActive(const QString &tag)
{
    for (Entry &e : S().stack)
        if (e.code == tag)
            e.status = Status::A;
}

// The opening tag of the outermost font entry, null when there is none.
const QString *StackFontTag()
{
    // stack[0] is the innermost entry, so the search for the outermost runs from the end.
    const QList<Entry> &st = S().stack;
    for (qsizetype i = st.size() - 1; i >= 0; --i)
        if (st.at(i).code == kFont)
            return &st.at(i).beg;
    return nullptr;
}

// Appends the closing tags of the killed entries to `out`.
void FlushClosings(QString &out)
{
    State &s = S();
    const QString *stackFont = StackFontTag();
    // The font wanted now is compared with the one on the stack only here, so several font changes
    // without text between them cost a single tag.
    if (stackFont ? *stackFont != s.fontTag : !s.fontTag.isEmpty()) {
        MarkKill(kFont);
        // A font already pending just gets the new opening tag; a second entry is queued only when
        // there was none.
        if (!s.fontTag.isEmpty() && PendSetBeg(kFont, s.fontTag) == 0)
            Queue(kFont, s.fontTag);
    } else if (!InPending(kItem)) {
        // The wanted font equals the open one, so a kill set in the meantime, by "\plain" for
        // example, is taken back and the tag is not closed and reopened. A pending list item
        // prevents this, as the font has to be reopened inside the item.
        MarkActive(kFont);
    }
    qsizetype k = -1;
    // Finds the outermost killed entry; everything inside it has to be closed along with it.
    for (qsizetype i = s.stack.size() - 1; i >= 0; --i)
        if (s.stack.at(i).status == Status::K) {
            k = i;
            break;
        }
    if (k < 0)
        return;
    for (qsizetype i = 0; i <= k; ++i) {
        out += s.stack.at(i).code;
        if (s.stack.at(i).code == kItem)
            out += s.lineBreak;
    }
    // Entries closed only because they lay inside a killed one are queued again, from the outside
    // in so that their order holds. Marking them killed lets DropKilled remove the old entries
    // while the queued copies take their place.
    for (qsizetype i = k; i >= 0; --i) {
        Entry &e = s.stack[i];
        if (e.status != Status::K) {
            if (!InPending(e.code))
                Queue(e.code, e.beg);
            e.status = Status::K;
        }
    }
}

void ActivatePending()
{
    State &s = S();
    if (InPending(kItem)) {
        // Moves a list item step by step to the front of the list, so that it encloses the
        // formatting queued before it: </b>, </li> becomes </li>, </b>.
        for (qsizetype j = s.pend.size() - 1; j >= 1; --j)
            if (s.pend.at(j).first == kItem) {
                s.pend[j] = s.pend.at(j - 1);
                s.pend[j - 1] = {kItem, QStringLiteral("<li>")};
            }
    }
    // Each pair is put in front of the last, so pend[0] ends up as the outermost of the new
    // entries.
    for (const Pair &p : std::as_const(s.pend)) {
        const bool group = p.first == kTable || p.first == kItem;
        s.stack.prepend({p.first, p.second, group ? Status::PG : Status::P});
    }
    s.pend.clear();
}

// Writes the opening tag of a waiting entry and marks it open; for other entries it does nothing,
// which makes repeated calls harmless.
bool Open(Entry &e, QString &out)
{
    if (e.status == Status::P)
        e.status = Status::A;
    else if (e.status == Status::PG)
        e.status = Status::G;
    else
        return false;
    out += e.beg;
    return true;
}

void OpeningsAll(QString &out)
{
    QList<Entry> &st = S().stack;
    // From the outermost entry inwards, the order in which nested tags open.
    for (qsizetype i = st.size() - 1; i >= 0; --i)
        Open(st[i], out);
}

void OpeningsUpToTable(const QString &tag, QString &out)
{
    // Stops at the innermost entry with this tag; that entry and those around it keep their
    // status.
    for (Entry &e : S().stack) {
        if (e.code == tag)
            break;
        Open(e, out);
    }
}

void DropKilled()
{
    QList<Entry> &st = S().stack;
    // Has to run after FlushClosings, which still needs the killed entries to write their closing
    // tags.
    st.removeIf([](const Entry &e) { return e.status == Status::None || e.status == Status::K; });
}

QString ClosingsAll()
{
    QString out;
    // Walks from the innermost entry outwards, as nesting demands.
    for (const Entry &e : S().stack)
        out += e.code;
    return out;
}

void ResetStacks()
{
    S().stack.clear();
    S().pend.clear();
}

void ResetCharFormat()
{
    // With the font tag empty, FlushClosings sees a difference to any font still open and closes
    // it at the next text.
    State &s = S();
    s.colour.clear();
    s.face.clear();
    s.sizeText.clear();
    s.alignTag.clear();
    s.fontTag.clear();
    s.sizeNumber = 0;
}

QString attribute(const QString &value)
{
    QString v = value;
    // The ampersand comes first; later it would also hit those of the entities just inserted.
    v.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return v;
}

QString MakeFontTag()
{
    State &s = S();
    // Without colour, size or face there is no font tag at all, even when a fixed size is set.
    if (s.colour.isEmpty() && s.sizeText.isEmpty() && s.face.isEmpty())
        return {};
    QString tag = QStringLiteral("<font");
    if (!s.face.isEmpty())
        tag += QStringLiteral(" face=\"%1\"").arg(attribute(s.face));
    if (!s.colour.isEmpty())
        tag += QStringLiteral(" color=\"%1\"").arg(attribute(s.colour));
    // A positive fixed size overrides the text's own size; otherwise the text's size is used if it
    // has one.
    if (s.fixedSize > 0)
        tag += QStringLiteral(" size=") + QString::number(s.fixedSize);
    else if (!s.sizeText.isEmpty() && s.sizeText.toInt() != s.fixedSize)
        tag += QStringLiteral(" size=") + s.sizeText;
    return tag + QLatin1Char('>');
}

// --- tables ---------------------------------------------------------------

int colourValue(const QString &text, qsizetype at)
{
    // Reads at most three digits: "255;" gives 255, and "0\green" stops after the 0.
    QString digits = text.mid(at, 1);
    for (qsizetype k = at + 1; k < at + 3 && k < text.size() && text.at(k).isDigit(); ++k)
        digits += text.at(k);
    return digits.toInt();
}

QString hexByte(int v)
{
    // Padding keeps the colour at six digits: 5 gives "05".
    return QString::number(v, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

void ReadColourTable(const QString &group)
{
    QStringList &colours = S().colours;
    colours = QStringList{QString()};
    const qsizetype table = group.indexOf(QLatin1String("\\colortbl"));
    const qsizetype first = table < 0 ? -1 : group.indexOf(QLatin1Char(';'), table);
    // The first semicolon ends the automatic colour, so the search for real colours starts there.
    // "{\colortbl ;\red255\green0\blue0;}" gives an empty entry 0 and "FF0000" as entry 1, which
    // matches the numbers used by \cf.
    const qsizetype end = first < 0 ? -1 : group.indexOf(QLatin1String(";}"), first);
    if (end < 0)
        return;
    qsizetype from = first;
    for (;;) {
        const qsizetype r = group.indexOf(QLatin1String("\\red"), from);
        if (r < 0 || r > end)
            break;
        const qsizetype g = group.indexOf(QLatin1String("\\green"), r);
        const qsizetype b = g < 0 ? -1 : group.indexOf(QLatin1String("\\blue"), g);
        if (b < 0)
            break;
        colours << hexByte(colourValue(group, r + 4)) + hexByte(colourValue(group, g + 6)) +
                       hexByte(colourValue(group, b + 5));
        from = b;
    }
}

void ReadFaceTable(const QString &group)
{
    // The texts of one site mostly share one face table.
    State &s = S();
    // The null test tells "nothing read yet" from a group read earlier.
    if (!s.facesFrom.isNull() && s.facesFrom == group)
        return;
    s.facesFrom = group;
    QStringList &faces = s.faces;
    faces.clear();
    const qsizetype table = group.indexOf(QStringView(u"\\fonttbl"));
    // The semicolon of the last font, its closing brace and that of the table mark the end.
    const qsizetype end = table < 0 ? -1 : group.indexOf(QStringView(u";}}"), table);
    if (end < 0)
        return;
    qsizetype from = table;
    for (int j = 0;; ++j) {
        // Fonts are looked up as \f0, \f1 and so on, each after the previous one, so the position
        // in `faces` equals the font number. The first number not found ends the table.
        const qsizetype f = group.indexOf(QLatin1String("\\f") + QString::number(j), from);
        if (f < 0 || f > end)
            break;
        qsizetype k = f;
        int depth = 0;
        // Skips the font's control words up to the first blank outside braces, or up to the end of
        // a nested group. Both "\f0\fswiss Arial;" and "\f0\froman{\*\panose 02020603}Times New
        // Roman;" lead to the name, which runs to the semicolon.
        for (; k < group.size(); ++k) {
            const QChar c = group.at(k);
            if (c == QLatin1Char('{')) {
                ++depth;
            } else if (c == QLatin1Char('}')) {
                if (depth > 0 && --depth == 0)
                    break;
            } else if (c == QLatin1Char(' ') && depth == 0) {
                break;
            }
        }
        const qsizetype semi = group.indexOf(QLatin1Char(';'), k + 1);
        faces << (semi < 0 ? group.mid(k + 1) : group.mid(k + 1, semi - k - 1));
        from = k + 1;
    }
}

// --- tokens ---------------------------------------------------------------

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// The next token of the line being read, as a view into `line`; the read
// position moves past it. A control word takes one following blank with it.
QStringView CutNextWord(const QString &line, qsizetype &pos)
{
    // The caller must make sure that something is left of the line, since the first character is
    // read without a test.
    const QStringView l = QStringView(line).mid(pos);
    const qsizetype size = l.size();
    const QChar c0 = l.at(0);
    qsizetype k = 1;
    if (c0 == QLatin1Char('{') || c0 == QLatin1Char('}')) {
        pos += 1;
        return l.first(1);
    }
    if (c0 == QLatin1Char('\\') && size > 1 && l.at(1) == QLatin1Char('\'')) {
        // An escaped byte cut off by the end of the line yields a shorter token.
        k = std::min<qsizetype>(4, size);
        pos += k;
        return l.first(k);
    }
    if (c0 == QLatin1Char('\\')) {
        if (k < size && !l.at(k).isLetter()) {
            pos += 2;  // control symbol such as \* or \{
            return l.first(2);
        }
        while (k < size && l.at(k).isLetter() && l.at(k).unicode() < 128)
            ++k;
        if (k < size && l.at(k) == QLatin1Char('-') && k + 1 < size && l.at(k + 1).isDigit())
            ++k;
        while (k < size && l.at(k).isDigit())
            ++k;
        pos += k;
        // The blank that ends a control word is stepped over but is not part of the token.
        if (k < size && l.at(k) == QLatin1Char(' '))
            ++pos;
        return l.first(k);
    }
    // Text runs to the next backslash or brace.
    while (k < size && l.at(k) != QLatin1Char('\\') && l.at(k) != QLatin1Char('{') && l.at(k) != QLatin1Char('}'))
        ++k;
    pos += k;
    return l.first(k);
}

// Puts text back in front of what is left of the line being read.
void PutBack(QStringView text)
{
    // Overwrites the part already read, so the new text is the next thing cut. Tokens are views
    // into this line: after the call the current token must not be used any more.
    State &s = S();
    s.line.replace(qsizetype(0), s.linePos, text.data(), text.size());
    s.linePos = 0;
}

// The number after a control word's letters, or false when something else follows.
bool numberAfter(QStringView token, QLatin1String word, int &n)
{
    if (token.size() <= word.size() || !token.startsWith(word))
        return false;
    const QStringView rest = token.mid(word.size());
    // Up to nine plain digits with an optional minus are read here; anything
    // else goes to the full number parser.
    const qsizetype first = rest.at(0) == QLatin1Char('-') ? 1 : 0;
    if (rest.size() > first && rest.size() - first <= 9) {
        // Nine digits give at most 999999999, which an int holds.
        int value = 0;
        qsizetype k = first;
        for (; k < rest.size() && rest.at(k) >= QLatin1Char('0') && rest.at(k) <= QLatin1Char('9'); ++k)
            value = value * 10 + (rest.at(k).unicode() - u'0');
        if (k == rest.size()) {
            n = first ? -value : value;
            return true;
        }
    }
    bool ok = false;
    n = rest.toInt(&ok);
    return ok;
}

void appendEscaped(QString &out, QStringView token)
{
    // Raw mode does not carry over to the next token. Both markers always arrive in one token,
    // because the entities between them contain neither backslash nor brace.
    bool rawMode = false;
    // Characters that stay as they are go out in runs.
    const QChar *p = token.constData();
    const qsizetype n = token.size();
    qsizetype run = 0;
    for (qsizetype k = 0; k < n; ++k) {
        const QChar c = p[k];
        // Most characters lie above '>' and are neither marker.
        if (c.unicode() > u'>' && c != kRawOpen && c != kRawClose)
            continue;
        // The markers themselves are dropped; inside them nothing is escaped.
        QLatin1String entity;
        if (c == kRawOpen || c == kRawClose) {
            rawMode = c == kRawOpen;
        } else if (rawMode) {
            continue;
        } else if (c == QLatin1Char('&')) {
            entity = QLatin1String("&amp;");
        } else if (c == QLatin1Char('<')) {
            entity = QLatin1String("&lt;");
        } else if (c == QLatin1Char('>')) {
            entity = QLatin1String("&gt;");
        } else if (c == QLatin1Char('"')) {
            entity = QLatin1String("&quot;");
        } else {
            continue;
        }
        // Writes the pending run and then the entity; for a marker the entity is empty, so the
        // marker disappears.
        out.append(p + run, k - run);
        out += entity;
        run = k + 1;
    }
    out.append(p + run, n - run);
}

void toggleOn(const QString &closing, const QString &opening)
{
    // A killed entry does not count as open, so "\plain\b" queues a new <b> although the old one
    // has not been closed yet.
    if (!InStack(closing, true))
        Queue(closing, opening);
}

void toggleOff(const QString &closing)
{
    // A tag on the stack has to be closed, one that is only pending is just withdrawn: "\b\b0"
    // without text in between leaves nothing in the output.
    if (InStack(closing, false)) {
        RependInner(closing);
        MarkKill(closing);
    }
    if (InPending(closing))
        PendRemove(closing);
}

void queueUnlessOutermost(const QString &closing, const QString &opening)
{
    // Repeating the word while its tag is the outermost entry has no effect.
    const QList<Entry> &st = S().stack;
    if (!st.isEmpty() && st.last().code == closing && !st.last().beg.isEmpty())
        return;
    Queue(closing, opening);
}

void fontChanged()
{
    State &s = S();
    // Texts name the same few fonts again and again: their tags are kept with
    // what they were made of.
    for (const FontTagMemo &m : std::as_const(s.fontTags))
        if (m.face == s.face && m.colour == s.colour && m.sizeText == s.sizeText && m.fixedSize == s.fixedSize) {
            s.fontTag = m.tag;
            return;
        }
    s.fontTag = MakeFontTag();
    // Keeps sixteen tags at most, dropping the oldest.
    if (s.fontTags.size() >= 16)
        s.fontTags.removeFirst();
    s.fontTags.append({s.face, s.colour, s.sizeText, s.fixedSize, s.fontTag});
}

// Drops the fallback of a \u character: `count` characters, an escaped byte
// counting as one.
void skipUnicodeFallback(int count)
{
    State &s = S();
    while (count-- > 0 && s.linePos < s.line.size()) {
        const QStringView rest = QStringView(s.line).mid(s.linePos);
        if (rest.startsWith(QLatin1String("\\'")))
            s.linePos += std::min<qsizetype>(4, rest.size());
        else if (rest.at(0) == QLatin1Char('\\') || rest.at(0) == QLatin1Char('{') || rest.at(0) == QLatin1Char('}'))
            return;
        else
            ++s.linePos;
    }
}

// What an escaped byte ("\\'xx") puts back into the line: its entity between
// the raw markers, or rich text to read on. Made once per byte value: the
// umlauts of German texts come again and again.
QString escapedByte(QStringView hexDigits)
{
    auto convert = [](const QString &digits) {
        const QString r = HexCharToHtml(digits);
        // The prefix marks a result that is rich text. It is cut off, and the added blank ends the
        // last control word so that following letters do not join it.
        if (r.startsWith(QLatin1String("<rtf>:")))
            return r.mid(6) + QLatin1Char(' ');
        return r.isEmpty() ? r : raw(r);
    };
    // Anything but two lower-case digits is worked out each time.
    const int high = hexDigits.size() == 2 ? lowerHexDigit(hexDigits[0]) : -1;
    // Both digits form the index into the cache: "e4" is 14 * 16 + 4 = 228.
    const int low = hexDigits.size() == 2 ? lowerHexDigit(hexDigits[1]) : -1;
    if (high < 0 || low < 0)
        return convert(hexDigits.toString());
    static std::array<std::optional<QString>, 256> made;
    std::optional<QString> &m = made[size_t(high * 16 + low)];
    if (!m)
        m = convert(hexDigits.toString());
    return *m;
}

void HandleText(QStringView token)
{
    State &s = S();
    // Blanks alone do not trigger waiting tags or breaks. Within a line they are copied as they
    // are; at its start, where HTML would swallow them, each becomes an &nbsp; and the line start
    // stays in force.
    if (std::all_of(token.begin(), token.end(), [](QChar c) { return c == QLatin1Char(' '); })) {
        if (!s.atLineStart) {
            s.output += token;
            return;
        }
        for (qsizetype k = 0; k < token.size(); ++k)
            s.output += QLatin1String("&nbsp;");
        return;
    }
    // Closings, the breaks before the text, openings, then the text itself.
    FlushClosings(s.output);
    s.output += s.before;
    s.before.truncate(0);
    ActivatePending();
    // After \par or \pard every waiting entry is opened, tables included; within a paragraph only
    // those inside the innermost table.
    if (s.newParagraph) {
        OpeningsAll(s.output);
        s.newParagraph = false;
    } else {
        OpeningsUpToTable(kTable, s.output);
    }
    // The closings have been written by now, so the killed entries can go.
    DropKilled();
    appendEscaped(s.output, token);
    s.atLineStart = false;
}

void HandleControl(QStringView token)
{
    State &s = S();
    int n = 0;
    // An opening brace needs no action, as formatting ends at the closing one.
    if (token == QLatin1String("{"))
        return;
    if (token == QLatin1String("}")) {
        // The end of a group closes character formatting but spares open list items and tables. Of
        // the pending tags, only those from the first list item on remain.
        MarkKill({}, Status::G);
        PendDropBefore(kItem);
        ResetCharFormat();
        return;
    }
    // Control words are told apart by their first character, then in turn.
    const char16_t first = token.size() > 1 && token.at(0) == QLatin1Char('\\') ? token.at(1).unicode() : 0;
    switch (first) {
    case u'\'':
        // The replacement is read again as ordinary text, so it gets the waiting tags in front of
        // it and joins the characters that follow.
        PutBack(escapedByte(token.mid(2, 2)));
        break;
    case u'\\':
    case u'{':
    case u'}':
        // Put back as a character reference: the bare character would be taken for the start of a
        // control word or for a group brace.
        if (token.size() == 2)
            PutBack(raw(QStringLiteral("&#%1;").arg(token.at(1).unicode())));
        break;
    case u'~':
        if (token.size() == 2)
            PutBack(raw(QStringLiteral("&nbsp;")));
        break;
    case u'_':
        // The non-breaking hyphen becomes a plain one.
        if (token.size() == 2)
            PutBack(u"-");
        break;
    case u'b':
        // "\bullet" starts a list item; the bullet character itself is not written.
        if (token == QLatin1String("\\b"))
            toggleOn(QStringLiteral("</b>"), QStringLiteral("<b>"));
        else if (token == QLatin1String("\\bullet"))
            Queue(kItem, QStringLiteral("<li>"));
        else if (token == QLatin1String("\\b0"))
            toggleOff(QStringLiteral("</b>"));
        break;
    case u'c':
        // Nothing is queued here; FlushClosings notices the changed font tag.
        if (token == QLatin1String("\\cf0")) {
            s.colour.clear();
            fontChanged();
        } else if (numberAfter(token, QLatin1String("\\cf"), n)) {
            // A number outside the table leaves the current colour in place.
            if (n >= 1 && n < s.colours.size())
                s.colour = QLatin1Char('#') + s.colours.at(n);
            if (s.colour != QLatin1String("#")) {
                fontChanged();
                // A font still pending is rewritten, so no empty pair of font tags arises. One
                // already on the stack is killed and replaced, and the tags inside it are queued
                // again.
                if (InPending(kFont)) {
                    PendSetBeg(kFont, s.fontTag);
                } else if (InStack(kFont, false)) {
                    Queue(kFont, s.fontTag);
                    RependInner(kFont);
                    MarkKill(kFont);
                } else if (!s.fontTag.isEmpty()) {
                    // An empty font tag would leave a closing tag without its opening.
                    Queue(kFont, s.fontTag);
                }
            }
        }
        break;
    case u'f':
        if (numberAfter(token, QLatin1String("\\fs"), n)) {
            // \fs counts half points; a seventh of it, cut to 1 ... 8, serves as the HTML size.
            // "\fs24" (12 points) gives 3, "\fs10" gives 1 and "\fs96" gives 8.
            s.sizeNumber = std::clamp(n / 7, 1, 8);
            s.sizeText = QString::number(s.sizeNumber);
            fontChanged();
        } else if (numberAfter(token, QLatin1String("\\f"), n)) {
            if (s.useFaces) {
                // An unknown font number gives an empty face, and the tag then has no face
                // attribute.
                s.face = s.faces.value(n);
                fontChanged();
            }
        }
        break;
    case u'i':
        if (token == QLatin1String("\\i"))
            toggleOn(QStringLiteral("</i>"), QStringLiteral("<i>"));
        else if (token == QLatin1String("\\i0"))
            toggleOff(QStringLiteral("</i>"));
        break;
    case u'l':
        if (token == QLatin1String("\\line")) {
            // The break waits in `before`, so that closing tags are written ahead of it and breaks
            // after the last text can be dropped.
            s.before += QLatin1String("<br>") + s.lineBreak;
            s.atLineStart = true;
        }
        break;
    case u'n':
        if (token == QLatin1String("\\nosupersub")) {
            // One word ends both kinds, so each is tested on its own. The trademark sign from
            // HexCharToHtml relies on this to end its superscript.
            for (const QString &tag : {QStringLiteral("</sub>"), QStringLiteral("</sup>")}) {
                if (InStack(tag, true)) {
                    RependInner(tag);
                    MarkKill(tag);
                }
                if (InPending(tag))
                    PendRemove(tag);
            }
        }
        break;
    case u'p':
        if (token == QLatin1String("\\par")) {
            // Inside a list a paragraph ends the item, which already starts a new line; a <br>
            // would add an empty one.
            if (InStack(QStringLiteral("</ul>"), false) || InStack(kItem, false)) {
                MarkKill(kItem);
                PendRemove(kItem);
            } else {
                s.before += QLatin1String("<br>") + s.lineBreak;
            }
            s.atLineStart = true;
            s.newParagraph = true;
        } else if (token == QLatin1String("\\pard")) {
            // A paragraph reset ends what "}" and "\plain" spare: alignment tables and list items,
            // whether written or still waiting.
            for (Entry &e : s.stack)
                if (e.status == Status::G || e.status == Status::PG)
                    e.status = Status::K;
            if (!s.hasListTable && InStack(kItem, false)) {
                MarkKill(kItem);
                PendRemove(kItem);
            }
            s.newParagraph = true;
        } else if (token == QLatin1String("\\plain")) {
            // Ends character formatting like a closing brace does, but leaves the pending tags
            // alone.
            MarkKill({}, Status::G);
            ResetCharFormat();
        } else if (token == QLatin1String("\\pnlvlblt")) {
            if (!InPending(kItem))
                Queue(kItem, QStringLiteral("<li>"));
        } else if (token == QLatin1String("\\pntxta") || token == QLatin1String("\\pntxtb")) {
            // The token after these words is the text around a list number; it must not reach the
            // output.
            s.skipNext = 1;
        } else if (token == QLatin1String("\\pntext")) {
            // Starts a list item: everything live is queued again to stand inside the new <li>,
            // then the whole stack is killed. The previous item is not queued a second time,
            // because a list item is pending by then. The number text after the word is skipped by
            // RTFToHTML.
            if (!InPending(kItem)) {
                Queue(kItem, QStringLiteral("<li>"));
                RependInner(QStringLiteral("</table>"));
                MarkKill({});
            }
        }
        break;
    case u'q':
        if (token == QLatin1String("\\qc") || token == QLatin1String("\\qr")) {
            // Alignment is done with a table of one cell across the full width; its tag takes
            // effect at the next text.
            const QString word = token == QLatin1String("\\qc") ? QStringLiteral("center") : QStringLiteral("right");
            if (!InPending(kTable))
                s.alignTag = QStringLiteral("<table width=100%><tr><td align=\"%1\">").arg(word);
            if (InPending(kTable)) {
                PendSetBeg(kTable, s.alignTag);
            } else if (InStack(kTable, false)) {
                Queue(kTable, s.alignTag);
                RependInner(kTable);
            } else {
                Queue(kTable, s.alignTag);
            }
        }
        break;
    case u's':
        if (token == QLatin1String("\\strike"))
            queueUnlessOutermost(QStringLiteral("</s>"), QStringLiteral("<s>"));
        else if (token == QLatin1String("\\super"))
            queueUnlessOutermost(QStringLiteral("</sup>"), QStringLiteral("<sup>"));
        else if (token == QLatin1String("\\sub"))
            queueUnlessOutermost(QStringLiteral("</sub>"), QStringLiteral("<sub>"));
        else if (token == QLatin1String("\\strike0"))
            toggleOff(QStringLiteral("</s>"));
        break;
    case u't':
        // Becomes a tab character, which is then handled as text.
        if (token == QLatin1String("\\tab"))
            PutBack(u"\t");
        break;
    case u'u':
        if (token == QLatin1String("\\ul")) {
            toggleOn(QStringLiteral("</u>"), QStringLiteral("<u>"));
        } else if (token == QLatin1String("\\ulnone")) {
            toggleOff(QStringLiteral("</u>"));
        } else if (numberAfter(token, QLatin1String("\\uc"), n)) {
            s.unicodeSkip = std::max(0, n);
        } else if (numberAfter(token, QLatin1String("\\u"), n)) {
            // The fallback has to be skipped before the character is put back, or the character
            // itself would be skipped.
            skipUnicodeFallback(s.unicodeSkip);
            const QChar c(char16_t(n < 0 ? n + 65536 : n));
            // An escaped marker must not switch the escaping off, nor pose as a
            // plan text marker: it goes out as a character reference.
            if (c == kRawOpen || c == kRawClose || PlanTextMarkers::HasMarkers(QString(c)))
                PutBack(raw(QStringLiteral("&#%1;").arg(c.unicode())));
            else
                PutBack(QStringView(&c, 1));
        }
        break;
    default:
        break;
    }
}

void HandleRtfWord(QStringView token)
{
    State &s = S();
    // Counts tokens of any sort, so a brace or control word is dropped just like text.
    if (s.skipNext > 0) {
        --s.skipNext;
        return;
    }
    const QChar c0 = token.at(0);
    if (c0 == QLatin1Char('\\') || c0 == QLatin1Char('{') || c0 == QLatin1Char('}'))
        HandleControl(token.trimmed());
    else
        HandleText(token);
}

QString PrefixForProduct(const QString &html)
{
    // Product 30 gets the bare HTML; otherwise only the opening tag is put in front.
    if (VBTools::GetGlobalValue(VBTools::GVProduktID).toLong() == 30)
        return html;
    return QStringLiteral("<pre class=\"pre\">") + html;
}

}  // namespace

// --- public ---------------------------------------------------------------

bool IsDigitChar(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString TrimCrLf(const QString &text)
{
    // Tabs are not trimmed, only blanks, CR and LF.
    qsizetype from = 0;
    qsizetype to = text.size();
    auto trimmable = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    while (from < to && trimmable(text.at(from)))
        ++from;
    while (to > from && trimmable(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

QString ReplaceEvery(const QString &text, const QString &find, const QString &replacement)
{
    // QString::replace with an empty search text would insert the replacement between all
    // characters.
    if (find.isEmpty())
        return text;
    QString out = text;
    return out.replace(find, replacement);
}

QString ExtractGroup(QString &text, qsizetype keywordPos)
{
    if (text.isEmpty() || keywordPos < 0 || keywordPos >= text.size())
        return {};
    qsizetype start = -1;
    // The keyword lies inside the group, so the depth starts at 1 in both directions and nested
    // groups on the way cancel out.
    int depth = 1;
    for (qsizetype k = keywordPos - 1; k >= 0; --k) {
        if (text.at(k) == QLatin1Char('}'))
            ++depth;
        else if (text.at(k) == QLatin1Char('{') && --depth == 0) {
            start = k;
            break;
        }
    }
    // Position 0 is never part of the group, even when no opening brace was found.
    start = std::max<qsizetype>(start, 1);
    // Without a matching brace the group reaches to the end of the text.
    qsizetype end = text.size() - 1;
    depth = 1;
    for (qsizetype k = keywordPos + 1; k < text.size() - 1; ++k) {
        if (text.at(k) == QLatin1Char('{'))
            ++depth;
        else if (text.at(k) == QLatin1Char('}') && --depth == 0) {
            end = k;
            break;
        }
    }
    if (start > end)
        return {};
    const QString group = text.mid(start, end - start + 1);
    // The text gets shorter here, so positions the caller found earlier no longer hold.
    text.remove(start, end - start + 1);
    // Cutting out a group that stood on lines of its own leaves two line ends in a row; they are
    // merged.
    if (text.contains(QLatin1Char('\r')))
        text = ReplaceEvery(text, QStringLiteral("\r\n\r\n"), QStringLiteral("\r\n"));
    return group;
}

QString HexCharToHtml(const QString &hexDigits)
{
    if (hexDigits == QLatin1String("00"))
        return QStringLiteral("&nbsp;");
    // Three dots, although the table below has an ellipsis character: this test has to come first.
    if (hexDigits == QLatin1String("85"))
        return QStringLiteral("...");
    // The prefix tells escapedByte that the rest is rich text to read on, not HTML.
    if (hexDigits == QLatin1String("99"))
        return QStringLiteral("<rtf>:\\super TM\\nosupersub");
    if (hexDigits == QLatin1String("9a"))
        return QString(QChar(0x0161));
    if (hexDigits == QLatin1String("9e"))
        return QString(QChar(0x017E));
    if (hexDigits.size() != 2 || lowerHexDigit(hexDigits.at(0)) < 0 || lowerHexDigit(hexDigits.at(1)) < 0)
        return {};
    const int code = lowerHexDigit(hexDigits.at(0)) * 16 + lowerHexDigit(hexDigits.at(1));
    if (code >= 0x80 && code <= 0x9f) {
        const char16_t c = kCp1252High[code - 0x80];
        // Unassigned bytes of the code page give an empty string, and the escape then vanishes
        // from the text.
        return c ? QString(QChar(c)) : QString();
    }
    // From 0xa0 on Windows-1252 and Latin-1 agree, so the entity can be looked up by the byte's
    // value.
    if (code >= 0xa0)
        return QLatin1Char('&') + QLatin1String(Latin1EntityName(code)) + QLatin1Char(';');
    return {};
}

QString RTFToHTML(const QString &rtfText, const QString &options)
{
    State &s = S();
    ResetStacks();
    // The buffer keeps its room from one text to the next.
    s.output.truncate(0);
    s.atLineStart = true;
    s.newParagraph = false;

    s.lineBreak = options.contains(QLatin1String("+CR")) ? QStringLiteral("\r\n") : QString();
    const qsizetype f = options.indexOf(QLatin1String("+F="));
    if (f < 0) {
        s.fixedSize = -1;
    } else {
        s.fixedSize = 0;
        // "+F=3" gives 3, and "+F=" without digits gives 0. Stopping at 100000 keeps the number at
        // six digits at most, far from an overflow.
        for (qsizetype k = f + 3; k < options.size() && IsDigitChar(options.at(k)) && s.fixedSize < 100000; ++k)
            s.fixedSize = s.fixedSize * 10 + options.at(k).digitValue();
    }
    s.useFaces = !options.contains(QLatin1String("-FF"));

    QString text = TrimCrLf(rtfText);
    if (text.contains(kRawOpen) || text.contains(kRawClose)) {
        text.remove(kRawOpen);
        text.remove(kRawClose);
    }
    // The braces around the whole document go, so their end is not handled as the end of a
    // formatted group.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('{')) && text.endsWith(QLatin1Char('}')))
        text = text.mid(1, text.size() - 2);
    static const QStringMatcher listTable(u"\\list\\");
    // Has to be asked before \listtable is cut out below; afterwards the word could be gone.
    s.hasListTable = listTable.indexIn(text) >= 0;

    // Matchers made once: every plan text of a site is converted.
    static const QStringMatcher colourTable(u"\\colortbl"), faceTable(u"\\fonttbl");
    static const QStringMatcher otherGroups[] = {QStringMatcher(u"\\stylesheet"), QStringMatcher(u"\\info"),
                                                 QStringMatcher(u"\\listtable"),
                                                 QStringMatcher(u"\\listoverridetable")};
    qsizetype at = colourTable.indexIn(text);
    if (at >= 0)
        ReadColourTable(ExtractGroup(text, at));
    // Searched anew, since taking out the colour table has moved everything behind it.
    at = faceTable.indexIn(text);
    if (at >= 0)
        ReadFaceTable(ExtractGroup(text, at));
    // These groups are taken out only to be thrown away; their contents would otherwise appear as
    // text.
    for (const QStringMatcher &word : otherGroups) {
        at = word.indexIn(text);
        if (at >= 0)
            ExtractGroup(text, at);
    }

    s.skipDepth = 0;
    // Any line end (CR LF, LF or CR) ends a source line; it is never text,
    // and blanks at either end of a line are dropped.
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || isLineEnd(c); };
    // A view of `text`, which therefore must not change inside the loop.
    const QStringView all(text);
    qsizetype next = 0;
    for (;;) {
        while (next < all.size() && blank(all.at(next)))
            ++next;
        if (next >= all.size())
            break;
        const qsizetype cr = all.indexOf(QLatin1Char('\r'), next), lf = all.indexOf(QLatin1Char('\n'), next);
        // The nearer of CR and LF, or the end of the text when neither is left.
        const qsizetype end = cr < 0 ? (lf < 0 ? all.size() : lf) : (lf < 0 ? cr : std::min(cr, lf));
        qsizetype last = end;
        while (last > next && blank(all.at(last - 1)))
            --last;
        s.line.resize(0);
        s.line.append(all.mid(next, last - next));
        s.linePos = 0;
        next = end;
        // The size is read anew in each round, because handling a token can put text back and
        // change the line.
        while (s.linePos < s.line.size()) {
            const QStringView token = CutNextWord(s.line, s.linePos);
            if (s.skipDepth <= 0) {
                // Skips the rest of the enclosing group, over several lines if need be. In
                // "{\*\x{a}b}c" the depth goes 1, 2, 1, 0, and c is the first text again; the
                // final brace is swallowed and ends no formatting.
                if (token == QLatin1String("\\*") || token == QLatin1String("\\pict")) {
                    s.skipDepth = 1;
                    continue;
                }
                // The text of the group is skipped, but the word itself is still handled below,
                // since it starts the list item.
                if (token == QLatin1String("\\pntext"))
                    s.skipDepth = 1;
            } else {
                if (token == QLatin1String("{"))
                    ++s.skipDepth;
                else if (token == QLatin1String("}"))
                    --s.skipDepth;
                continue;
            }
            if (!token.isEmpty())
                HandleRtfWord(token);
        }
    }

    QString trailing = s.before;
    // Breaks after the last text would only add empty lines at the end.
    if (!trailing.isEmpty())
        trailing.remove(QStringLiteral("<br>")).remove(QStringLiteral("\r\n"));
    QString result = s.output + trailing + ClosingsAll();
    s.output.truncate(0);
    s.before.clear();
    // The start of a conversion does not reset the character format, so it is done here; otherwise
    // the next text would begin in this one's last font.
    ResetCharFormat();
    return PrefixForProduct(result);
}

// --- operations that the conversion does not use --------------------------

bool InStackBeg(const QString &openingTag)
{
    for (const Entry &e : S().stack)
        if (e.beg == openingTag)
            return true;
    return false;
}

void StackToPending()
{
    State &s = S();
    for (const Entry &e : std::as_const(s.stack))
        Queue(e.code, e.beg);
    s.stack.clear();
}

QString StackPop()
{
    // Takes the last element, which is the outermost entry; an empty stack gives an empty string.
    QList<Entry> &st = S().stack;
    if (st.isEmpty())
        return {};
    return st.takeLast().code;
}

void MarkAllOpened()
{
    // Only the change of status is wanted, so the tags go into a string that is thrown away.
    QString ignored;
    for (Entry &e : S().stack)
        Open(e, ignored);
}

QString KillDownTo(const QString &tag)
{
    State &s = S();
    QString out;
    // Goes from the outermost entry inwards and stops at the tag, which stays. Entries whose
    // opening tag is also pending are left as they are and add nothing to the result.
    for (qsizetype i = s.stack.size() - 1; i >= 0; --i) {
        Entry &e = s.stack[i];
        if (e.code == tag)
            break;
        bool pending = false;
        for (const Pair &p : std::as_const(s.pend))
            pending = pending || p.second == e.beg;
        if (!pending) {
            out += e.code;
            e.status = Status::K;
        }
    }
    return out;
}

void StackSetBeg(const QString &tag, const QString &opening)
{
    // Changes the innermost matching entry only and sets it to waiting, so that the new opening
    // tag can still be written.
    for (Entry &e : S().stack)
        if (e.code == tag) {
            e.beg = opening;
            e.status = Status::P;
            return;
        }
}

QString TrimWord(const QString &word)
{
    qsizetype k = 0;
    while (k < word.size() && word.at(k) == QLatin1Char(' '))
        ++k;
    // A control word or group is trimmed at both ends. Plain text loses one leading blank but all
    // trailing ones: two blanks, "a" and two blanks become one blank and "a".
    if (k < word.size() && (word.at(k) == QLatin1Char('{') || word.at(k) == QLatin1Char('\\')))
        return word.trimmed();
    QString out = word;
    if (out.startsWith(QLatin1Char(' ')))
        out.remove(0, 1);
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

QString DumpStacks(const QString &word)
{
    const State &s = S();
    const QString crlf = QStringLiteral("\r\n");
    // Long words are cut to 20 characters to keep the dump readable; the state itself is not
    // changed.
    QString out = QStringLiteral("CurWord: ") + (word.size() > 20 ? word.left(20) + QLatin1String("...") : word);
    out += crlf + crlf + QStringLiteral("BegCodes: ");
    for (const Entry &e : s.stack)
        out += e.beg + QLatin1Char('(') + statusName(e.status) + QLatin1String("), ");
    out += crlf + QStringLiteral("Codes: ");
    for (const Entry &e : s.stack)
        out += e.code + QLatin1Char('(') + statusName(e.status) + QLatin1String("), ");
    out += crlf + crlf + QStringLiteral("NextBegCodes: ");
    for (const Pair &p : s.pend)
        out += p.second + QLatin1String(", ");
    out += crlf + QStringLiteral("NextCodes: ");
    for (const Pair &p : s.pend)
        out += p.first + QLatin1String(", ");
    out += crlf + crlf + QStringLiteral("Font String: ") + s.fontTag;
    out += crlf + crlf + QStringLiteral("Before Text: ") + s.before;
    return out;
}

}  // namespace RTF2HTML

namespace MeravoBAS {

QString RTFToHTMLText(QString &rtf, bool flag, const QString &options)
{
    Q_UNUSED(flag);
    // The caller's string is changed in place: each "~~~" in it becomes an apostrophe before the
    // conversion. The test for a single "~" spares texts without one the replacement.
    if (rtf.contains(QLatin1Char('~')))
        rtf.replace(QLatin1String("~~~"), QLatin1String("'"));
    return RTF2HTML::RTFToHTML(rtf, options);
}

}  // namespace MeravoBAS
