/*
 * Implements the text half of the helper module: blank tests, conversions that absorb Null,
 * delimited lists, caption and HTML editing, line flattening, variant arithmetic and phonetic
 * match codes. The public functions are mostly thin shells over the helpers in the unnamed
 * namespace, which hold the rules for Null, error choice, type widening and replacement order.
 * Positions and item numbers count from 1, with 0 for "not found". Two globals outlive the calls:
 * SplitToTokens refills Tokens, and the three text buffer functions share TextBuffer. Neither is
 * locked, so calls that touch them must not overlap between threads.
 */
#include "util/VBToolsText.h"

#include <QVariant>
#include <algorithm>
#include <QWidget>
#include <cmath>
#include <initializer_list>

#include "platform/vb/Locale.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"
#include "util/ReadStream.h"

namespace VBTools {

// Items start at index 1 and slot 0 stays empty. Each SplitToTokens call replaces the whole list,
// so a caller that still needs earlier items must copy them first.
QStringList Tokens(1001);
// Keeps its content between calls until SetTextBuffer replaces it; reading it through
// GetTextBuffer does not clear it.
QString TextBuffer;

namespace {

const QString kAmp = QStringLiteral("&");
const QChar kCR(u'\r');
const QChar kLF(u'\n');

// A runtime error as the classic runtime reports it: number and description.
struct RuntimeError {
    int number;
    const char16_t *description;
};
// These constants live as long as the program, so toLongArgument and SafeInStr can pass around
// plain pointers to them, with nullptr meaning no error.
constexpr RuntimeError kInvalidCall{5, u"Ungültiger Prozeduraufruf oder ungültiges Argument"};
constexpr RuntimeError kOverflow{6, u"Überlauf"};
constexpr RuntimeError kTypeMismatch{13, u"Typen unverträglich"};
constexpr RuntimeError kInvalidNull{94, u"Unzulässige Verwendung von Null"};
constexpr RuntimeError kArgumentMissing{449, u"Argument ist nicht optional"};

// The value's text without surrounding blanks, or `blank` for Null or a blank text.
vb::Variant trimmedOr(const vb::Variant &value, const vb::Variant &blank)
{
    if (value.isNull())
        return blank;
    const QString t = vb::Trim(value.toString());
    // The result is a text even when a number came in; only the blank case hands back the caller's
    // own substitute.
    return t.isEmpty() ? blank : vb::Variant(t);
}

// A 32-bit argument of the runtime: Null, a non-number and an out-of-range
// number each fail with their own error.
const RuntimeError *toLongArgument(const vb::Variant &v, qint32 *out)
{
    // On Null *out is not touched, while a failed conversion below still writes to it, so a caller
    // may use *out only after a nullptr result.
    if (v.isNull())
        return &kInvalidNull;
    bool ok = false;
    *out = v.toLong(&ok);
    if (ok)
        return nullptr;
    // A value that is numeric yet did not convert must be out of range: 3000000000 gives error 6,
    // "abc" gives error 13.
    return v.isNumeric() ? &kOverflow : &kTypeMismatch;
}

// The parts of `list` at every `delimiter` (exact); an empty delimiter leaves one part.
QStringList cutAt(const QString &list, const QString &delimiter)
{
    // QString::split with an empty separator would cut between the single characters, so the list
    // is returned whole instead.
    if (delimiter.isEmpty())
        return {list};
    return list.split(delimiter, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

// Line breaks to one line; `joiner` is what a line break becomes.
QString flatten(QString s, const QString &joiner)
{
    const QString blank = QStringLiteral(" ");
    if (s.contains(kCR)) {
        // The breaks preceded by a blank go first, and pairs before single characters. With a
        // blank as joiner, "a \r\nb" becomes "a b" here; if blank + CR were replaced first, "a
        // \nb" would remain and the blank + LF step would delete the gap, giving "ab".
        s = vb::Replace(s, blank + kLF + kCR, joiner);
        s = vb::Replace(s, blank + kCR + kLF, joiner);
        s = vb::Replace(s, blank + kCR, joiner);
        s = vb::Trim(vb::Replace(s, blank + kLF, QString()));
        // Pairs count as one break. In "a\r\n\r\nb" the inner LF CR becomes one joiner, the
        // remaining CR another, and the last LF is dropped, so two breaks give two joiners.
        s = vb::Replace(s, QString(kLF) + kCR, joiner);
        s = vb::Replace(s, QString(kCR) + kLF, joiner);
        s = vb::Replace(s, QString(kCR), joiner);
        return vb::Trim(vb::Replace(s, QString(kLF), QString()));
    }
    // Without any CR a LF is the line break itself and becomes the joiner. The blank before it is
    // absorbed first, so "a \nb" gives one blank and not two.
    s = vb::Trim(vb::Replace(s, blank + kLF, joiner));
    return vb::Trim(vb::Replace(s, QString(kLF), joiner));
}

vb::Variant flattenValue(const vb::Variant &value, const QString &joiner)
{
    if (value.isNull())
        return value;
    return vb::Variant(flatten(value.toString(), joiner));
}

// The runtime's comparison operators: a comparison with Null is never true.
bool lessThan(const vb::Variant &a, const vb::Variant &b)
{
    return !a.isNull() && !b.isNull() && vb::compare(a, b) < 0;
}
// Not the negation of lessThan with swapped arguments: when either side is Null both functions
// return false, and Clamp has to cope with that.
bool notAbove(const vb::Variant &a, const vb::Variant &b)
{
    return !a.isNull() && !b.isNull() && vb::compare(a, b) <= 0;
}

// variable + delta with the runtime's widening: Integer stays Integer until it
// overflows, numeric texts become Double, Empty counts as 0 and Null stays Null.
vb::Variant addWhole(const vb::Variant &v, int delta)
{
    switch (v.type()) {
    case vb::VarType::Null:
        return v;
    case vb::VarType::Empty:
        return vb::Variant(qint16(delta));
    case vb::VarType::Integer:
    case vb::VarType::Byte:
    case vb::VarType::Boolean: {
        // The sum is formed as a double, so it cannot wrap before the range tests. Byte 255 + 1
        // leaves the byte range and becomes Integer 256, Byte 0 - 1 becomes Integer -1, and
        // Integer 32767 + 1 falls through to the wider int.
        const double r = v.number() + delta;
        if (v.type() == vb::VarType::Byte && r >= 0 && r <= 255)
            return vb::Variant::byte(quint8(r));
        if (r >= -32768 && r <= 32767)
            return vb::Variant(qint16(r));
        return vb::Variant(int(r));
    }
    case vb::VarType::Long:
        // Added in 64 bits, so 2147483647 + 1 does not wrap around.
        return vb::Variant(qint64(v.number()) + delta);
    case vb::VarType::Currency:
        return vb::Variant::currency(v.number() + delta);
    case vb::VarType::Date:
        return vb::Variant::date(v.number() + delta);
    case vb::VarType::Double:
        return vb::Variant(v.number() + delta);
    case vb::VarType::String: {
        double d = 0;
        // The variable changes its type here: the text "5" plus 1 comes back as the Double 6.
        if (vb::IsNumericText(v.text(), &d))
            return vb::Variant(d + delta);
        return v;  // not a number: outside the contract, left as it is
    }
    }
    return v;
}

// Replacements in order, each without regard to case.
struct Replacement {
    const char16_t *from;
    const char16_t *to;
};
// Each replacement works on the result of the one before it, so the order within a list is part of
// the outcome.
void replaceEach(QString &s, std::initializer_list<Replacement> replacements)
{
    for (const Replacement &r : replacements)
        s = vb::Replace(s, QString::fromUtf16(r.from), QString::fromUtf16(r.to), 1, -1, vb::TextCompare);
}

// A character that the text does not hold, to park literal "&&" while the
// other ampersands are worked on.
QChar unusedChar(const QString &text)
{
    // Walks the Unicode private use area, which ordinary captions do not use, so the first
    // candidate normally fits.
    for (char16_t c = 0xE000; c < 0xF8FF; ++c) {
        if (!text.contains(QChar(c)))
            return QChar(c);
    }
    return QChar(0xF8FF);
}

}  // namespace

// ---- Empty tests and null-safe conversions ----

bool IsEmptyText(const QString &text)
{
    return vb::Trim(text).isEmpty();
}

vb::Variant TrimOrNull(const vb::Variant &value)
{
    return trimmedOr(value, vb::Variant::null());
}

vb::Variant TrimOrEmpty(const vb::Variant &value)
{
    return trimmedOr(value, vb::Variant(QString()));
}

double NumberOrZero(const vb::Variant &value)
{
    return value.isNumeric() ? value.toDouble() : 0.0;
}

vb::Variant NumericOrZero(const vb::Variant &value)
{
    // Null, Empty and non-numbers become Integer 0. Anything else keeps its own type, so the text
    // "12" stays a text, unlike in NumberOrZero.
    if (value.isNull() || value.isEmpty() || !value.isNumeric())
        return vb::Variant(qint16(0));
    return value;
}

bool BoolOrFalse(vb::Variant &value)
{
    if (value.isEmpty() || value.isNull())
        return false;
    if (value.isString()) {
        if (IsEmptyText(value.text()))
            return false;
        const QString upper = vb::UCase(value.text());
        // Only these two words rewrite the caller's variable to a Boolean. Other texts go on
        // unchanged: "5" is numeric and gives true, "0" gives false, and a word such as "Falsch"
        // reaches the final false.
        if (upper == u"TRUE" || upper == u"WAHR")
            value = vb::Variant(true);
    }
    if (value.type() == vb::VarType::Boolean)
        return value.number() != 0;
    if (value.isNumeric())
        return value.toDouble() != 0;
    return false;
}

QString TrimAtNullChar(const vb::Variant &value)
{
    const QString s = value.toString();
    const qsizetype nul = s.indexOf(QChar(0));
    return nul < 0 ? s : s.left(nul);
}

bool IsRTFText(const QString &text)
{
    return text.startsWith(QStringLiteral("{\\rtf1"));
}

// ---- Counting, searching and delimited lists ----

qint32 CountSubstring(const QString &text, const QString &part)
{
    // An empty part is found at every position and would never move the search forward, so the
    // loop below would not end.
    if (part.isEmpty())
        return 0;
    qint32 n = 0;
    // The search resumes behind each hit, so hits do not overlap: "aa" occurs once in "aaa".
    for (qsizetype pos = text.indexOf(part); pos >= 0; pos = text.indexOf(part, pos + part.size()))
        ++n;
    return n;
}

qint32 CountChar(const QString &text, const QString &character)
{
    if (character.size() != 1)
        return 0;
    return qint32(text.count(character.at(0)));
}

qint32 FindCharPos(const QString &text, const QString &character, bool fromEnd)
{
    if (character.size() != 1 || IsEmptyText(text))
        return 0;
    // Both directions ignore case, unlike CountChar, which compares exactly.
    return fromEnd ? vb::InStrRev(text, character, -1, vb::TextCompare) : vb::InStr(text, character, vb::TextCompare);
}

vb::Variant SafeInStr(const vb::Variant &arg1, const vb::Variant &arg2, const std::optional<vb::Variant> &arg3,
                      const std::optional<vb::Variant> &arg4)
{
    // A text first: (text, part, [compare]); else (start, text, part, [compare]).
    const bool hasStart = !arg1.isString();
    const vb::Variant startArg = hasStart ? arg1 : vb::Variant(1);
    // The arguments shift by one place depending on the form. ("abc", "b") searches "abc" from 1
    // and gives 2; (3, "abcb", "b") searches from 3 and gives 4. Any first argument that is not a
    // text, Null included, is taken as the start.
    const vb::Variant &text = hasStart ? arg2 : arg1;
    const std::optional<vb::Variant> part = hasStart ? arg3 : std::optional<vb::Variant>(arg2);
    const std::optional<vb::Variant> &compareArg = hasStart ? arg4 : arg3;

    const RuntimeError *error = nullptr;
    qint32 start = 1;
    qint32 compare = 0;
    // The first failing check decides which error is reported. The start is converted inside the
    // last condition: if that fails, the branch is not entered but the assignment has already left
    // the error set.
    if (!part)
        error = &kArgumentMissing;
    else if (text.isNull() || part->isNull())
        error = &kInvalidNull;
    else if ((error = toLongArgument(startArg, &start)) == nullptr && compareArg)
        error = toLongArgument(*compareArg, &compare);
    // Start and compare are range-checked only after both converted, since a failed conversion
    // leaves no usable number.
    if (!error && (start < 1 || (compare != 0 && compare != 1)))
        error = &kInvalidCall;
    if (error) {
        LanguageBas::ShowMsgVar(2543, QString::number(error->number), QString::fromUtf16(error->description));
        return vb::Variant();
    }
    return vb::Variant(vb::InStr(start, text.toString(), part->toString(), compare == 1 ? vb::TextCompare
                                                                                        : vb::BinaryCompare));
}

bool IsInDelimitedList(const QString &list, const vb::Variant &value, const QString &delimiter, bool trimmed)
{
    const QString wanted = vb::UCase(value.toString());
    // A blank value never matches, not even an empty part between two delimiters.
    if (IsEmptyText(list) || IsEmptyText(wanted))
        return false;
    const QString trimmedWanted = vb::Trim(wanted);
    for (const QString &part : cutAt(vb::UCase(list), delimiter)) {
        // The list "A, B" holds the part " B", so a search for "b" succeeds only with trimmed set.
        if (part == wanted || (trimmed && vb::Trim(part) == trimmedWanted))
            return true;
    }
    return false;
}

bool IsTextInList(const QString &list, const vb::Variant &value, const QString &delimiter)
{
    return IsInDelimitedList(list, value, delimiter, false);
}

bool IsNumberInList(const QString &list, const vb::Variant &number, const QString &delimiter)
{
    const double wanted = number.isNumeric() ? number.toDouble() : 0.0;
    // Only positive numbers can be found; zero, negative values and non-numbers all answer False
    // here.
    if (IsEmptyText(list) || wanted <= 0)
        return false;
    for (const QString &part : cutAt(list, delimiter)) {
        if (IsEmptyText(part))
            continue;
        bool ok = false;
        const qint32 n = vb::Variant(part).toLong(&ok);
        // Parts are compared as whole numbers, so a wanted 2.5 matches nothing. Parts that do not
        // convert are passed over without an error.
        if (ok && double(n) == wanted)
            return true;
    }
    return false;
}

QString GetDelimitedItem(const QString &list, int n, int count, const QString &delimiter)
{
    if (n < 1 || n > count)
        return QString();
    const QString sep = delimiter.isEmpty() ? QStringLiteral("|") : delimiter.left(1);
    // Every item ends with the delimiter; a missing last one is supplied.
    const QStringList parts = (list.endsWith(sep) ? list : list + sep).split(sep);
    // The closing separator makes split add one empty part at the end, hence the strict
    // comparison: "a|b" becomes "a", "b", "", where n = 2 gives "b" and n = 3 gives "".
    return n < parts.size() ? parts.at(n - 1) : QString();
}

vb::Variant GetTokenAt(int n, const QString &text, const QString &separator)
{
    if (IsEmptyText(text) || n < 1)
        return vb::Variant();
    ReadStream stream;
    stream.read(text, separator, true);
    // A number past the end yields the last item, not an empty result.
    return stream.GetItem(qMin(n, int(stream.LastItem)));
}

qint16 SplitToTokens(const QString &text, const QString &delimiter)
{
    // Reset before the blank test, so a blank text also clears the items of the previous call.
    Tokens = QStringList(1001);
    if (IsEmptyText(text))
        return 0;
    ReadStream stream;
    stream.read(text, delimiter, false);
    const int count = stream.LastItem;
    // Items 1 to 1000 fit the standard size because slot 0 is unused; a longer text enlarges the
    // list until the next call resets it.
    if (count + 1 > Tokens.size())
        Tokens.resize(count + 1);
    for (int i = 1; i <= count; ++i)
        Tokens[i] = stream.itemText(i);
    return qint16(count);
}

// ---- Text transformations ----

QString EscapeHtml(const QString &text)
{
    // Most texts hold none of these and are returned as they are.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) {
            const char16_t u = c.unicode();
            return u == u'&' || u == u'\'' || u == u'<' || u == u'>' || u == u'"';
        }))
        return text;
    QString s = text;
    // The ampersand has to go first: done later, it would also hit the entities just written and
    // turn "&lt;" into "&amp;lt;".
    s.replace(kAmp, QStringLiteral("&amp;"));
    s.replace(QStringLiteral("'"), QStringLiteral("&apos;"));
    s.replace(QStringLiteral("<"), QStringLiteral("&lt;"));
    s.replace(QStringLiteral(">"), QStringLiteral("&gt;"));
    s.replace(QStringLiteral("\""), QStringLiteral("&quot;"));
    return s;
}

QString RemoveAmpersands(const QString &text)
{
    QString s = text;
    return s.remove(kAmp);
}

void SetAccessKey(QWidget *control, const vb::Variant &start)
{
    if (!control || (start.isString() && start.text() == kAmp))
        return;
    QString caption = control->property("text").toString();
    const QString literalAmp = QStringLiteral("&&");
    const QChar parked = unusedChar(caption);
    // With the literal "&&" parked as one character, the removal below strips only access key
    // marks, and a position given by the caller counts each literal ampersand once.
    caption.replace(literalAmp, QString(parked));
    caption.remove(kAmp);
    if (start.isString()) {
        if (!IsEmptyText(start.text())) {
            // For "&Save && Exit" and start "e", the first match ignoring case is the fourth
            // letter of "Save", so the caption ends as "Sav&e && Exit". A blank or unmatched text
            // leaves the caption without an access key.
            const int at = vb::InStr(caption, start.text(), vb::TextCompare);
            if (at > 0)
                caption.insert(at - 1, kAmp);
        }
    } else if (start.isNumberType()) {
        const qint32 at = start.toLong();
        if (at >= 1 && at <= caption.size())
            caption.insert(at - 1, kAmp);
    }
    caption.replace(parked, literalAmp);
    control->setProperty("text", caption);
}

QString StripSpecialChars(const QString &text, bool alsoSemicolon)
{
    QString s = text;
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    if (alsoSemicolon)
        s.replace(QLatin1Char(';'), QLatin1Char('.'));
    if (s.contains(QLatin1Char('\''))) {
        static const QString removed = QString(QChar(0)) + QStringLiteral(u"\"'\u00B4`\\&|");
        s.removeIf([](QChar c) { return removed.contains(c); });
    }
    return s;
}

vb::Variant FlattenLineBreaks(const vb::Variant &value)
{
    return flattenValue(value, QStringLiteral(" "));
}

vb::Variant ToTabbedLine(const vb::Variant &value)
{
    return flattenValue(value, QStringLiteral("\t"));
}

// The lowest byte is red: 16711935 gives "255,0,255". Blue is not reduced to a byte, so the parts
// stay within 0 to 255 only for colours from 0 to 16777215.
QString ColorToRGBText(qint32 color)
{
    // Integer division and remainder truncate toward zero, as the runtime's "\" and Mod do.
    const qint32 red = color % 256;
    const qint32 green = (color / 256) % 256;
    const qint32 blue = color / 65536;
    return QStringLiteral("%1,%2,%3").arg(red).arg(green).arg(blue);
}

void SwapControlTexts(QWidget *a, QWidget *b)
{
    if (!a || !b)
        return;
    // Saved first, because the next line overwrites it.
    const QVariant textA = a->property("text");
    a->setProperty("text", b->property("text"));
    b->setProperty("text", textA);
}

// ---- Text buffer ----

void SetTextBuffer(const QString &text)
{
    TextBuffer = text;
}

void AppendTextBuffer(const QString &text)
{
    TextBuffer += text;
}

vb::Variant GetTextBuffer()
{
    return vb::Variant(TextBuffer);
}

// ---- Numbers and counters ----

vb::Variant MinValue(const vb::Variant &a, const vb::Variant &b)
{
    // On a tie or with a Null on either side the first argument wins: (Null, 5) gives Null, (5,
    // Null) gives 5. MaxValue behaves the same way.
    return lessThan(b, a) ? b : a;
}

vb::Variant MaxValue(const vb::Variant &a, const vb::Variant &b)
{
    return lessThan(a, b) ? b : a;
}

vb::Variant Clamp(const vb::Variant &value, const vb::Variant &min, const vb::Variant &max)
{
    if (notAbove(min, value) && notAbove(value, max))
        return value;
    // What is left after this test gets the maximum. That includes a Null value, for which all the
    // comparisons are false.
    if (lessThan(value, min))
        return min;
    return max;
}

void Increment(vb::Variant &variable)
{
    variable = addWhole(variable, 1);
}

void Decrement(vb::Variant &variable)
{
    // Non-numbers are stopped here, whereas Increment relies on addWhole to hand them back
    // unchanged.
    if (variable.isNumeric())
        variable = addWhole(variable, -1);
}

double Log10(double x)
{
    // The quotient of two logarithms carries rounding error, so 1000 can come out just below 3;
    // round the result before cutting it to a whole number.
    return std::log(x) / std::log(10.0);
}

QString GetDecimalSeparator()
{
    // What "1,00" or "1.00" shows between its digits.
    return QString(vb::currentLocale().decimal);
}

// ---- Match codes ----

QString MakeMatchCode(const QString &text, qint16 level)
{
    // The levels build on each other: 1 strips punctuation and folds accents, 2 adds consonant
    // folding and removal of doubled letters, 3 adds vowel sounds and silent h.
    if (level <= 0)
        return vb::UCase(vb::Trim(text));

    QString s = vb::LCase(text);
    static const QString removed = QStringLiteral(u"' \u00B4`^-_/\\.,@|!\u00A7%()?=*+#<>;:");
    for (QChar c : removed)
        s.remove(c, Qt::CaseSensitive);

    replaceEach(s, {{u"\u00E1", u"a"}, {u"\u00E9", u"e"}, {u"\u00F3", u"o"}, {u"\u00E0", u"a"}, {u"\u00E8", u"e"},
                    {u"\u00F2", u"o"}, {u"\u00FC", u"ue"}, {u"\u00F6", u"oe"}, {u"\u00E4", u"ae"}, {u"\u00DF", u"s"}});
    // Has to come before "ie" becomes "i" further down. "Meier", "Maier" and "Mayer" all turn into
    // "meyer" here; with the other order "meier" would shrink to "meir" and end as "meyr".
    if (level >= 3)
        replaceEach(s, {{u"ei", u"ey"}, {u"ay", u"ey"}, {u"ai", u"ey"}});
    if (level >= 2) {
        // At level 2 "Schmidt" becomes "smidt" and then "smit"; "Schmitt" becomes "smitt" and
        // loses its doubled t below, so both give "SMIT". "ph" must be folded before level 3
        // removes the h it depends on.
        replaceEach(s, {{u"sch", u"s"}, {u"sh", u"s"}, {u"ck", u"c"}, {u"k", u"c"}, {u"z", u"c"}, {u"dt", u"t"},
                        {u"ph", u"f"}});
    }
    if (level >= 3) {
        // The first letter is kept so that names beginning with H stay distinct: "Hahn" becomes
        // "han".
        if (!s.isEmpty())
            s = s.left(1) + s.mid(1).remove(QLatin1Char('h'), Qt::CaseSensitive);
        replaceEach(s, {{u"ie", u"i"}, {u"sz", u"s"}});
    }
    if (level >= 2) {
        // Runs after all the folding, since that creates new doubles: "zk" becomes "cc" above and
        // "c" here.
        for (char16_t c = u'a'; c <= u'z'; ++c)
            s = vb::Replace(s, QString(2, QChar(c)), QString(QChar(c)), 1, -1, vb::TextCompare);
    }
    return vb::UCase(vb::Trim(s));
}

}  // namespace VBTools
