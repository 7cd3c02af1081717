/*
 * Turns RTF, given as a string or as raw bytes, into the blocks, character formats and lists of a
 * QTextDocument. Parser walks the source once with a stack of groups: an opening brace copies the
 * current state, a closing one drops it, and control words change the top. Text gathers in a run
 * that is written when its format changes or the paragraph ends. The font, colour and list tables
 * fill lookup maps that later text consults by number. Reading fills the document directly, while
 * inserting parses into a scratch document, trims it to the limit and copies it to the cursor.
 */
#include "platform/richtext/RtfReader.h"

#include <QHash>
#include <algorithm>
#include <climits>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/richtext/CodePages.h"
#include "platform/richtext/RtfFormat.h"

namespace richtext {

namespace {

// ---------------------------------------------------------------- keywords

enum class Kw : quint8 {
    // Result for a word the table lacks; handleWord ignores it, so the text around an unknown word
    // is still read.
    Unknown,
    // destinations
    FontTable, ColorTable, Pn, ListTable, List, ListLevel, ListOverrideTable, ListOverride, SkipDest, Bin,
    // document
    Ansi, AnsiCpg, Mac, Pc, Pca, Deff, Uc, U,
    // font and colour table
    F, FCharset, Cpg, Red, Green, Blue,
    // character
    Plain, B, I, Ul, UlNone, Strike, V, Fs, Cf, Highlight, Up, Dn, Super, Sub, NoSuperSub,
    // paragraph
    Pard, Par, Ql, Qr, Qc, Qj, Li, Ri, Fi, Sb, Sa, Ls, Ilvl,
    // bullets and numbering
    PnLvlBlt, PnLvlBody, PnLvlCont, PnDec, PnLcLtr, PnUcLtr, PnLcRm, PnUcRm, PnStart, ListId, LevelNfc,
    // characters
    Line, Tab, Cell, Row, EmDash, EnDash, EmSpace, EnSpace, QmSpace, Bullet, LQuote, RQuote, LDblQuote, RDblQuote,
    Zwj, Zwnj, LtrMark, RtlMark,
};

// Built on the first call and shared by all parsers afterwards. The keys are views of string
// literals, so they stay valid as long as the table does. Lookup is case-sensitive, and since
// emplace does not replace an entry, a word in the first list would win over the same word in the
// two loops.
const std::unordered_map<std::string_view, Kw> &keywords()
{
    static const std::unordered_map<std::string_view, Kw> table = [] {
        std::unordered_map<std::string_view, Kw> t = {
            {"fonttbl", Kw::FontTable}, {"colortbl", Kw::ColorTable}, {"pn", Kw::Pn},
            {"listtable", Kw::ListTable}, {"list", Kw::List}, {"listlevel", Kw::ListLevel},
            {"listoverridetable", Kw::ListOverrideTable}, {"listoverride", Kw::ListOverride}, {"bin", Kw::Bin},
            {"ansi", Kw::Ansi}, {"ansicpg", Kw::AnsiCpg}, {"mac", Kw::Mac}, {"pc", Kw::Pc}, {"pca", Kw::Pca},
            {"deff", Kw::Deff}, {"uc", Kw::Uc}, {"u", Kw::U}, {"f", Kw::F}, {"fcharset", Kw::FCharset},
            {"cpg", Kw::Cpg}, {"red", Kw::Red}, {"green", Kw::Green}, {"blue", Kw::Blue}, {"plain", Kw::Plain},
            {"b", Kw::B}, {"i", Kw::I}, {"ulnone", Kw::UlNone}, {"strike", Kw::Strike}, {"striked", Kw::Strike},
            {"v", Kw::V}, {"fs", Kw::Fs}, {"cf", Kw::Cf}, {"highlight", Kw::Highlight}, {"cb", Kw::Highlight},
            {"up", Kw::Up}, {"dn", Kw::Dn}, {"super", Kw::Super}, {"sub", Kw::Sub},
            {"nosupersub", Kw::NoSuperSub}, {"pard", Kw::Pard}, {"par", Kw::Par}, {"sect", Kw::Par},
            {"ql", Kw::Ql}, {"qr", Kw::Qr}, {"qc", Kw::Qc}, {"qj", Kw::Qj}, {"li", Kw::Li}, {"ri", Kw::Ri},
            {"fi", Kw::Fi}, {"sb", Kw::Sb}, {"sa", Kw::Sa}, {"ls", Kw::Ls}, {"ilvl", Kw::Ilvl},
            {"pnlvlblt", Kw::PnLvlBlt}, {"pnlvlbody", Kw::PnLvlBody}, {"pnlvl", Kw::PnLvlBody},
            {"pnlvlcont", Kw::PnLvlCont}, {"pndec", Kw::PnDec}, {"pnlcltr", Kw::PnLcLtr},
            {"pnucltr", Kw::PnUcLtr}, {"pnlcrm", Kw::PnLcRm}, {"pnucrm", Kw::PnUcRm}, {"pnstart", Kw::PnStart},
            {"listid", Kw::ListId}, {"levelnfc", Kw::LevelNfc}, {"levelnfcn", Kw::LevelNfc},
            {"line", Kw::Line}, {"tab", Kw::Tab}, {"cell", Kw::Cell}, {"nestcell", Kw::Cell}, {"row", Kw::Row},
            {"nestrow", Kw::Row}, {"emdash", Kw::EmDash}, {"endash", Kw::EnDash}, {"emspace", Kw::EmSpace},
            {"enspace", Kw::EnSpace}, {"qmspace", Kw::QmSpace}, {"bullet", Kw::Bullet}, {"lquote", Kw::LQuote},
            {"rquote", Kw::RQuote}, {"ldblquote", Kw::LDblQuote}, {"rdblquote", Kw::RDblQuote},
            {"zwj", Kw::Zwj}, {"zwnj", Kw::Zwnj}, {"ltrmark", Kw::LtrMark}, {"rtlmark", Kw::RtlMark},
        };
        // Every kind of underline reads as underline.
        for (std::string_view ul : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash",
                                    "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash",
                                    "ululdbwave", "ulw", "ulwave"})
            t.emplace(ul, Kw::Ul);
        // Destinations that hold no text of the document.
        for (std::string_view d :
             {"stylesheet", "info", "pict", "object", "objdata", "objclass", "objname", "result", "header",
              "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "footnote",
              "annotation", "atnid", "atnauthor", "atndate", "atnref", "atrfstart", "atrfend", "pntext",
              "pntxta", "pntxtb", "pnseclvl", "listtext", "leveltext", "levelnumbers", "listname", "fldinst",
              "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "rsidtbl",
              "generator", "mmathPr", "revtbl", "filetbl", "pgdsctbl", "shp", "shpinst", "nonshppict",
              "shppict", "sp", "sn", "sv", "xe", "tc", "tcn", "txe", "template", "docvar", "userprops",
              "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "bkmkstart", "bkmkend", "comment",
              "doccomm", "title", "subject", "author", "operator", "keywords", "company", "manager", "category",
              "hlinkbase", "creatim", "revtim", "printim", "buptim", "background", "wgrffmtfilter", "pgptbl",
              "listpicture", "mhtmltag", "htmltag", "passwordhash", "protusertbl", "blipuid", "fontemb",
              "fontfile", "falt", "panose", "file", "private", "docinfo"})
            t.emplace(d, Kw::SkipDest);
        return t;
    }();
    return table;
}

// ---------------------------------------------------------------- state

enum class Dest : quint8 {
    // Where the text and words of a group go. A group inherits this from its parent, and setDest
    // refuses to leave Skip, so everything nested in a skipped group is skipped too.
    Text, Skip, FontTable, ColorTable, Pn, ListTable, List, ListLevel, ListOverrideTable, ListOverride
};

// The defaulted comparison decides both when a text run ends and which cached format fits, so a
// field added here takes part in both by itself.
struct CharProps {
    qint32 font = -1;  // -1: the default font (\deff)
    // In half points, as \fs counts: 24 is 12 points.
    qint32 sizeHalf = 24;
    qint32 color = 0;
    qint32 highlight = 0;
    qint32 offsetHalf = 0;  // \up positive, \dn negative
    bool bold = false, italic = false, underline = false, strike = false, hidden = false;
    bool super = false, sub = false;
    bool operator==(const CharProps &) const = default;
};

// State that \pard resets as a whole. It reaches the document only when finishParagraph runs, so
// the values in force at the \par count, not those at the first character.
struct ParaProps {
    qint32 align = AlignLeft;
    qint32 li = 0, ri = 0, fi = 0, sb = 0, sa = 0;
    // Qt's list styles are negative numbers, which leaves 0 free for "no list".
    qint32 listStyle = 0;  // QTextListFormat::Style of a \pn paragraph, 0 none
    qint32 listStart = 1;
    qint32 ls = 0, ilvl = 0;  // word-processor lists
};

// Everything a brace pair scopes. openGroup copies it, and dropping the copy restores the outer
// state, so a setting that must outlive its group has to be kept in the Parser instead.
struct Group {
    CharProps ch;
    ParaProps para;
    qint32 uc = 1;
    Dest dest = Dest::Text;
    bool destOwner = false;  // this group started its destination
    bool star = false;       // "\*" stands at the start of the group
    // Destination to return to when the word after "\*" turns out to be one that is read.
    Dest beforeStar = Dest::Text;
};

constexpr qint32 MaxTwips = 31680;  // 22 inches
// 1638 points. As an offset this becomes 32760 twips, since a half point is 10 twips.
constexpr qint32 MaxHalfPoints = 3276;

// Takes 64 bits so that a value is brought into range before it is narrowed, not after.
qint32 clampInt(qint64 v, qint32 lo, qint32 hi)
{
    return qint32(std::clamp<qint64>(v, lo, hi));
}

// Maps the number format of a list level to a Qt list style. 255 gives 0, which finishParagraph
// takes as no list at all; numbers not named here, 0 among them, count as decimal.
int listStyleOfNfc(int nfc)
{
    switch (nfc) {
    case 1: return QTextListFormat::ListUpperRoman;
    case 2: return QTextListFormat::ListLowerRoman;
    case 3: return QTextListFormat::ListUpperAlpha;
    case 4: return QTextListFormat::ListLowerAlpha;
    case 23: return QTextListFormat::ListDisc;
    case 255: return 0;
    default: return QTextListFormat::ListDecimal;
    }
}

bool isHexDigit(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a character that isHexDigit accepts. Setting bit 0x20 folds upper case to lower: 'A'
// (0x41) becomes 'a' (0x61) and gives 10.
int hexValue(char16_t c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool isAsciiLetter(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// ---------------------------------------------------------------- parser

class Parser {
public:
    // The source is only viewed, so it must outlive the parser. In byte mode each character stands
    // for one byte. The group placed on the stack here lies below the file's own outermost group
    // and is not popped, so g() is valid throughout.
    Parser(QStringView source, bool byteMode, QTextCursor cursor)
        : s(source), n(source.size()), bytesInput(byteMode), cur(std::move(cursor))
    {
        stack.reserve(64);
        stack.emplace_back();
    }

    void run();

private:
    // The reference ends its life when openGroup grows the stack, so take it anew after a group
    // opens or closes.
    Group &g() { return stack.back(); }

    void openGroup();
    bool closeGroup();  // true when the document ends
    void parseControl();
    void handleWord(Kw kw, bool hasParam, qint32 param);
    void handleSymbol(char16_t c);
    void handleText(QStringView text);
    void handleByte(unsigned char b);
    void setDest(Dest d);
    void finishDest(const Group &closed);

    // Hidden text is dropped, not stored with a hidden format.
    bool textWanted() { return g().dest == Dest::Text && !g().ch.hidden; }
    void beginText();
    void emitChar(char16_t c);
    void emitCodePoint(qint64 code);
    void flushBytes();
    void flushRun();
    void paragraphBreak();
    void finishParagraph();
    void endDocument();
    void commitFont();
    int textCodePage();
    int listStyleFor(const ParaProps &p) const;
    QTextCharFormat formatFor(const CharProps &p);

    QStringView s;
    qsizetype i = 0;
    const qsizetype n;
    const bool bytesInput;
    QTextCursor cur;

    std::vector<Group> stack;
    int overflow = 0;  // groups opened beyond the depth cap
    bool rootOpened = false;
    int ucSkip = 0;

    // document tables
    int docCodePage = CodePageAnsi;
    int defaultFont = -1;
    struct Font {
        QString name;
        int codePage = 0;
    };
    // Keyed by the \f number, which need not be consecutive.
    QHash<int, Font> fonts;
    QList<QColor> colors;  // entry 0 is the automatic colour
    QHash<int, QList<int>> listLevels;  // list id -> number format per level
    QHash<int, int> overrides;          // \ls -> list id

    // tables being read
    int ftFont = -1;
    QString ftName;
    int ftCharset = 0, ftCpg = 0;
    // -1 means the component was not given. An entry with none of the three is the automatic
    // colour.
    int red = -1, green = -1, blue = -1;
    enum class PnKind { None, Bullet, Body } pnKind = PnKind::None;
    // Kept apart from pnKind because the number style may be named before or after the word that
    // says the paragraph is numbered.
    int pnNumberStyle = QTextListFormat::ListDecimal;
    int pnStart = 1;
    int listId = 0, listLevel = -1;
    // Number formats of the list being read, indexed by level.
    QList<int> listNfc;
    int overrideId = 0, overrideLs = 0;

    // text being written
    QString textRun;
    // Properties shared by all characters in textRun; beginText writes the run out before they
    // change.
    CharProps runProps;
    // Bytes awaiting decoding. They are collected because one character may take several bytes in
    // the code page.
    QByteArray bytes;
    int bytesCodePage = CodePageAnsi;
    // A paragraph has ended but the block after it is not inserted yet. It waits for text or
    // another break, so a \par at the very end leaves no empty paragraph behind.
    bool pendingPar = false;
    bool blockHasText = false;
    QTextList *lastList = nullptr;
    // The block number starts at -2 because the block before block 0 would compute as -1, which
    // must not match.
    int lastListStyle = 0, lastListLevel = 0, lastListBlock = -2;
    std::vector<std::pair<CharProps, QTextCharFormat>> formatCache;
};

// Each pass handles one brace, control word, control character, byte or stretch of plain text, and
// advances at least one character. Returns early when the outermost group closes, so whatever
// follows it is ignored.
void Parser::run()
{
    while (i < n) {
        const char16_t c = s[i].unicode();
        // Pending bytes are decoded as soon as something other than a further byte follows.
        // \'82\'a0 thus reaches the decoder as one pair, and the bytes are in textRun before any
        // control word can change the font or the paragraph.
        if (!bytes.isEmpty() && !(c == '\\' && i + 1 < n && s[i + 1] == u'\'') && !(bytesInput && c >= 0x80))
            flushBytes();
        switch (c) {
        case '{':
            ++i;
            openGroup();
            break;
        case '}':
            ++i;
            if (closeGroup())
                return;
            break;
        case '\\':
            parseControl();
            break;
        case '\r':
        // Line ends in the source only lay out the file; they are no text and do not use up
        // fallback characters.
        case '\n':
            ++i;
            break;
        case '\t':
            ++i;
            if (ucSkip > 0)
                --ucSkip;
            else
                handleText(u"\t");
            break;
        default:
            if (c < 0x20) {  // stray control characters are no text
                ++i;
                break;
            }
            // A raw byte above 0x7F takes the same path as a \'xx escape, so the font's code page
            // applies to both.
            if (bytesInput && c >= 0x80) {
                ++i;
                if (ucSkip > 0)
                    --ucSkip;
                else
                    handleByte(static_cast<unsigned char>(c));
                break;
            }
            // The stop conditions mirror the cases above. The first character has already failed
            // them all, so the loop takes at least one and the parser cannot stall.
            qsizetype start = i;
            while (i < n) {
                const char16_t d = s[i].unicode();
                if (d == '{' || d == '}' || d == '\\' || d < 0x20 || (bytesInput && d >= 0x80))
                    break;
                ++i;
            }
            if (ucSkip > 0) {
                const qsizetype skip = qMin<qsizetype>(ucSkip, i - start);
                ucSkip -= int(skip);
                start += skip;
            }
            if (i > start)
                handleText(s.sliced(start, i - start));
            break;
        }
    }
    // Reached when the input ends before its outermost group closes; the text read so far is kept.
    endDocument();
}

// The child starts with the parent's formatting and destination but does not own that destination,
// so closing it does not trigger finishDest a second time.
void Parser::openGroup()
{
    ucSkip = 0;
    // Beyond the cap groups are only counted, so their closing braces still pair up. Their words
    // then act on the deepest group kept.
    if (int(stack.size()) > RtfReader::MaxGroupDepth) {
        ++overflow;
        return;
    }
    rootOpened = true;
    Group child = g();
    child.destOwner = false;
    child.star = false;
    stack.push_back(child);
}

// The order of the tests matters: uncounted depth comes off first, then the bottom group is
// protected, and only then is a real group popped.
bool Parser::closeGroup()
{
    ucSkip = 0;
    if (overflow > 0) {
        --overflow;
        return false;
    }
    if (stack.size() <= 1)
        return false;  // an unbalanced brace
    if (stack.size() == 2 && rootOpened) {
        // The outermost group ends the document; its state formats the last paragraph.
        endDocument();
        return true;
    }
    // Copied before the pop because finishDest needs the closed group's destination while writing
    // into its parent, which g() returns by then.
    const Group closed = stack.back();
    stack.pop_back();
    // Also catches an entry without a closing semicolon. It runs for each group inside the table,
    // as the subgroups inherit the destination; with no name pending it stores nothing.
    if (closed.dest == Dest::FontTable)
        commitFont();
    if (closed.destOwner)
        finishDest(closed);
    return false;
}

void Parser::parseControl()
{
    ++i;  // the backslash
    if (i >= n)
        return;
    const char16_t c = s[i].unicode();
    if (!isAsciiLetter(c)) {
        ++i;
        if (c == '\'') {
            int value = 0, digits = 0;
            // The digits are consumed before the skip test, so a skipped or incomplete escape does
            // not leave them behind as text.
            while (digits < 2 && i < n && isHexDigit(s[i].unicode())) {
                value = value * 16 + hexValue(s[i].unicode());
                ++digits;
                ++i;
            }
            if (ucSkip > 0) {
                --ucSkip;
                return;
            }
            if (digits == 2)
                handleByte(static_cast<unsigned char>(value));
            return;
        }
        // "\*" is exempt because it decides whether the group is read at all.
        if (ucSkip > 0 && c != '*') {
            --ucSkip;
            return;
        }
        handleSymbol(c);
        return;
    }

    // Holds 32 letters, while len counts on. A longer word is therefore recognised as too long and
    // stays unknown instead of matching by its first 32 letters.
    char name[33];
    int len = 0;
    while (i < n && isAsciiLetter(s[i].unicode())) {
        if (len < 32)
            name[len] = char(s[i].unicode());
        ++len;
        ++i;
    }
    bool negative = false, hasParam = false;
    qint64 value = 0;
    // A minus belongs to the word only if a digit follows; in "\b-x" it stays text. The test
    // against 0x80 is needed because isDigit also accepts digits of other scripts.
    if (i + 1 < n && s[i] == u'-' && s[i + 1].isDigit() && s[i + 1].unicode() < 0x80) {
        negative = true;
        ++i;
    }
    while (i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
        // Stops growing after eleven digits, so the 64-bit value cannot overflow. The remaining
        // digits are still consumed, and the clamp below brings the result into 32 bits.
        if (value < 10'000'000'000LL)
            value = value * 10 + (s[i].unicode() - '0');
        hasParam = true;
        ++i;
    }
    // One space ends the word and is no text; a second one is.
    if (i < n && s[i] == u' ')
        ++i;
    const qint32 param = clampInt(negative ? -value : value, INT_MIN, INT_MAX);

    Kw kw = Kw::Unknown;
    if (len <= 32) {
        const auto &table = keywords();
        const auto it = table.find(std::string_view(name, size_t(len)));
        if (it != table.end())
            kw = it->second;
    }
    // Must come before the fallback and destination tests: the data may hold braces and
    // backslashes, which would upset the group stack if they were parsed. The length is cut to
    // what is left of the input.
    if (kw == Kw::Bin) {
        // Binary data is skipped whatever the destination.
        if (hasParam && param > 0)
            i += qMin<qsizetype>(param, n - i);
        return;
    }
    if (ucSkip > 0) {
        --ucSkip;
        return;
    }
    Group &group = g();
    // Only the first word after "\*" can lift the skip that handleSymbol set. Any other word
    // leaves the group skipped, and inside a group that was already skipped nothing is lifted.
    if (group.star) {
        group.star = false;
        if ((kw == Kw::Pn || kw == Kw::ListTable || kw == Kw::ListOverrideTable) && group.beforeStar != Dest::Skip) {
            group.dest = group.beforeStar;  // undo the provisional skip
            setDest(kw == Kw::Pn ? Dest::Pn : kw == Kw::ListTable ? Dest::ListTable : Dest::ListOverrideTable);
            return;
        }
    }
    handleWord(kw, hasParam, param);
}

// Redirects the current group and clears the fields in which its table is collected, so nothing
// carries over from an earlier one. Skip is final here; parseControl has to restore the old
// destination before calling this.
void Parser::setDest(Dest d)
{
    Group &group = g();
    if (group.dest == Dest::Skip)
        return;
    group.dest = d;
    group.destOwner = true;
    switch (d) {
    case Dest::FontTable: ftFont = -1; ftName.clear(); break;
    case Dest::ColorTable: red = green = blue = -1; break;
    case Dest::Pn:
        pnKind = PnKind::None;
        pnNumberStyle = QTextListFormat::ListDecimal;
        pnStart = 1;
        break;
    case Dest::List: listId = 0; listLevel = -1; listNfc.clear(); break;
    case Dest::ListLevel:
        // The count starts at -1, so the first level becomes 0. Levels past the ninth are counted
        // but get no slot, and the range check in handleWord then drops their number format.
        ++listLevel;
        if (listLevel >= 0 && listLevel < 9 && listNfc.size() <= listLevel)
            listNfc.resize(listLevel + 1, 0);
        break;
    case Dest::ListOverride: overrideId = 0; overrideLs = 0; break;
    default: break;
    }
}

// Runs after the pop, so g() is the group around the destination. That is how the list settings of
// a \pn group reach the paragraph it stands in, though the group's own state is gone.
void Parser::finishDest(const Group &closed)
{
    switch (closed.dest) {
    case Dest::Pn:
        // Without a bullet or body word the enclosing paragraph keeps the list settings it had.
        // With \pnlvlbody\pndec\pnstart3 it gets ListDecimal and a start of 3.
        if (pnKind != PnKind::None) {
            g().para.listStyle = pnKind == PnKind::Bullet ? int(QTextListFormat::ListDisc) : pnNumberStyle;
            g().para.listStart = pnStart;
        }
        break;
    case Dest::List:
        // Id 0 means that no \listid was read. The cap bounds the memory a file with endless lists
        // can claim.
        if (listId != 0 && listLevels.size() < 10000)
            listLevels.insert(listId, listNfc);
        break;
    case Dest::ListOverride:
        if (overrideLs != 0 && overrides.size() < 10000)
            overrides.insert(overrideLs, overrideId);
        break;
    default: break;
    }
}

void Parser::handleSymbol(char16_t c)
{
    switch (c) {
    // Skips the group provisionally and remembers where it stood; parseControl settles the matter
    // at the next word.
    case '*':
        g().star = true;
        g().beforeStar = g().dest;
        setDest(Dest::Skip);  // unless a destination we read follows
        return;
    case '\\':
    case '{':
    // Goes through handleText, so an escaped brace also reaches the tables, whereas the special
    // characters below are dropped outside document text.
    case '}': handleText(QStringView(&c, 1)); return;
    case '~': emitChar(0x00A0); return;
    case '_': emitChar(0x2011); return;
    case '\r':
    // A backslash at the end of a source line counts as \par.
    case '\n': paragraphBreak(); return;
    default: return;  // optional hyphen, index marks and the unknown
    }
}

// Works in layers: first destinations and document settings, which apply wherever the group is not
// skipped, then the words of the table being read, and last formatting and characters, which need
// document text.
void Parser::handleWord(Kw kw, bool hasParam, qint32 param)
{
    Group &group = g();
    const Dest dest = group.dest;
    if (dest == Dest::Skip)
        return;
    // \b and \b1 switch on, \b0 switches off.
    const bool on = !hasParam || param != 0;
    CharProps &ch = group.ch;
    ParaProps &para = group.para;

    switch (kw) {
    case Kw::Unknown: return;
    case Kw::FontTable: setDest(Dest::FontTable); return;
    case Kw::ColorTable: setDest(Dest::ColorTable); return;
    case Kw::Pn: setDest(Dest::Pn); return;
    case Kw::ListTable: setDest(Dest::ListTable); return;
    case Kw::List:
        // Lists count only inside the list table; elsewhere the word is ignored, so it cannot
        // divert document text.
        if (dest == Dest::ListTable)
            setDest(Dest::List);
        return;
    case Kw::ListLevel:
        if (dest == Dest::List)
            setDest(Dest::ListLevel);
        return;
    case Kw::ListOverrideTable: setDest(Dest::ListOverrideTable); return;
    case Kw::ListOverride:
        if (dest == Dest::ListOverrideTable)
            setDest(Dest::ListOverride);
        return;
    case Kw::SkipDest: setDest(Dest::Skip); return;
    case Kw::Bin: return;

    case Kw::Ansi: docCodePage = CodePageAnsi; return;
    case Kw::AnsiCpg:
        if (param > 0 && param < 65536)
            docCodePage = param;
        return;
    case Kw::Mac: docCodePage = 10000; return;
    case Kw::Pc: docCodePage = 437; return;
    case Kw::Pca: docCodePage = 850; return;
    case Kw::Deff: defaultFont = param; return;
    case Kw::Uc: group.uc = qBound(0, param, 255); return;
    case Kw::U: {
        if (!hasParam)
            return;
        qint64 code = param;
        if (code < 0)
            code += 65536;
        // Control characters are no text.
        if (code >= 0x20 || code == '\t') {
            if (dest == Dest::FontTable)
                ftName += QChar(char16_t(code & 0xFFFF));
            else
                emitCodePoint(code);
        }
        // Set even when the character itself was dropped, as its fallback text follows all the
        // same.
        ucSkip = g().uc;
        return;
    }
    case Kw::F:
        // Inside the table a new number starts an entry, so the previous one is stored first,
        // while ftFont and its charset still belong to it.
        if (dest == Dest::FontTable) {
            commitFont();
            ftFont = param;
            ftCharset = ftCpg = 0;
        } else if (dest == Dest::Text) {
            ch.font = param;
        }
        return;
    case Kw::FCharset:
        if (dest == Dest::FontTable)
            ftCharset = param;
        return;
    case Kw::Cpg:
        if (dest == Dest::FontTable)
            ftCpg = param;
        return;
    case Kw::Red: red = qBound(0, param, 255); return;
    case Kw::Green: green = qBound(0, param, 255); return;
    case Kw::Blue: blue = qBound(0, param, 255); return;
    default: break;
    }

    if (dest == Dest::Pn) {
        switch (kw) {
        case Kw::PnLvlBlt: pnKind = PnKind::Bullet; break;
        // A bullet wins over a body whichever word comes first.
        case Kw::PnLvlBody:
            if (pnKind == PnKind::None)
                pnKind = PnKind::Body;
            break;
        case Kw::PnLvlCont: pnKind = PnKind::None; break;
        case Kw::PnDec: pnNumberStyle = QTextListFormat::ListDecimal; break;
        case Kw::PnLcLtr: pnNumberStyle = QTextListFormat::ListLowerAlpha; break;
        case Kw::PnUcLtr: pnNumberStyle = QTextListFormat::ListUpperAlpha; break;
        case Kw::PnLcRm: pnNumberStyle = QTextListFormat::ListLowerRoman; break;
        case Kw::PnUcRm: pnNumberStyle = QTextListFormat::ListUpperRoman; break;
        case Kw::PnStart: pnStart = qBound(0, param, 32767); break;
        default: break;
        }
        return;
    }
    if (dest == Dest::List || dest == Dest::ListLevel) {
        // An id counts only directly in the list and a number format only in a level, so neither
        // is taken from the wrong group.
        if (kw == Kw::ListId && dest == Dest::List)
            listId = param;
        else if (kw == Kw::LevelNfc && dest == Dest::ListLevel && listLevel >= 0 && listLevel < listNfc.size())
            listNfc[listLevel] = param;
        return;
    }
    if (dest == Dest::ListOverride) {
        if (kw == Kw::ListId)
            overrideId = param;
        else if (kw == Kw::Ls)
            overrideLs = param;
        return;
    }
    if (dest != Dest::Text)
        return;

    switch (kw) {
    // Resets hidden as well, so text shows again after \plain.
    case Kw::Plain: ch = CharProps(); return;
    case Kw::B: ch.bold = on; return;
    case Kw::I: ch.italic = on; return;
    case Kw::Ul: ch.underline = on; return;
    case Kw::UlNone: ch.underline = false; return;
    case Kw::Strike: ch.strike = on; return;
    case Kw::V: ch.hidden = on; return;
    // A missing or non-positive size falls back to 12 points.
    case Kw::Fs: ch.sizeHalf = param > 0 ? qMin(param, MaxHalfPoints) : 24; return;
    case Kw::Cf: ch.color = param; return;
    case Kw::Highlight: ch.highlight = param; return;
    case Kw::Up: ch.offsetHalf = hasParam ? clampInt(param, -MaxHalfPoints, MaxHalfPoints) : 6; return;
    case Kw::Dn: ch.offsetHalf = hasParam ? -clampInt(param, -MaxHalfPoints, MaxHalfPoints) : -6; return;
    case Kw::Super: ch.super = on; ch.sub = false; return;
    case Kw::Sub: ch.sub = on; ch.super = false; return;
    case Kw::NoSuperSub: ch.super = ch.sub = false; return;

    // Clears the list settings too, so a \pn group has to follow the \pard of its paragraph to
    // take effect.
    case Kw::Pard: para = ParaProps(); return;
    case Kw::Par: paragraphBreak(); return;
    case Kw::Ql: para.align = AlignLeft; return;
    case Kw::Qr: para.align = AlignRight; return;
    case Kw::Qc: para.align = AlignCenter; return;
    case Kw::Qj: para.align = AlignJustify; return;
    case Kw::Li: para.li = clampInt(param, -MaxTwips, MaxTwips); return;
    case Kw::Ri: para.ri = clampInt(param, -MaxTwips, MaxTwips); return;
    case Kw::Fi: para.fi = clampInt(param, -MaxTwips, MaxTwips); return;
    case Kw::Sb: para.sb = clampInt(param, 0, MaxTwips); return;
    case Kw::Sa: para.sa = clampInt(param, 0, MaxTwips); return;
    case Kw::Ls: para.ls = param; return;
    // Nine levels, matching the slots that setDest provides.
    case Kw::Ilvl: para.ilvl = qBound(0, param, 8); return;

    // Breaks the line inside the same block, so both parts share one paragraph format.
    case Kw::Line: emitChar(QChar::LineSeparator); return;
    case Kw::Tab:
    // Tables are flattened: each cell ends in a tab and each row in a paragraph break, so two
    // cells "a" and "b" read as "a", tab, "b", tab.
    case Kw::Cell: emitChar('\t'); return;
    case Kw::Row: paragraphBreak(); return;
    case Kw::EmDash: emitChar(0x2014); return;
    case Kw::EnDash: emitChar(0x2013); return;
    case Kw::EmSpace: emitChar(0x2003); return;
    case Kw::EnSpace: emitChar(0x2002); return;
    case Kw::QmSpace: emitChar(0x2005); return;
    case Kw::Bullet: emitChar(0x2022); return;
    case Kw::LQuote: emitChar(0x2018); return;
    case Kw::RQuote: emitChar(0x2019); return;
    case Kw::LDblQuote: emitChar(0x201C); return;
    case Kw::RDblQuote: emitChar(0x201D); return;
    case Kw::Zwj: emitChar(0x200D); return;
    case Kw::Zwnj: emitChar(0x200C); return;
    case Kw::LtrMark: emitChar(0x200E); return;
    case Kw::RtlMark: emitChar(0x200F); return;
    default: return;
    }
}

// The destination decides what text means: content of the document, a font name ended by a
// semicolon, or semicolons that end colour entries. Elsewhere it is dropped.
void Parser::handleText(QStringView text)
{
    switch (g().dest) {
    case Dest::Text:
        if (!g().ch.hidden) {
            beginText();
            textRun.append(text);
        }
        return;
    case Dest::FontTable:
        for (QChar c : text) {
            if (c == u';')
                commitFont();
            else if (ftName.size() < 256)
                ftName += c;
        }
        return;
    case Dest::ColorTable:
        // Only semicolons matter. In "\colortbl ;\red255;" the first one stores an invalid colour
        // as entry 0, and the second stores 255, 0, 0 as entry 1, the missing components counting
        // as 0.
        for (QChar c : text) {
            if (c != u';')
                continue;
            if (colors.size() < 65536)
                colors.append(red < 0 && green < 0 && blue < 0 ? QColor()
                                                               : QColor(qMax(red, 0), qMax(green, 0), qMax(blue, 0)));
            red = green = blue = -1;
        }
        return;
    default: return;
    }
}

// The code page of the current font wins. An unknown font, or one whose code page is 0, falls back
// to that of the document.
int Parser::textCodePage()
{
    const int font = g().ch.font >= 0 ? g().ch.font : defaultFont;
    const auto it = fonts.constFind(font);
    if (it != fonts.constEnd() && it->codePage != 0)
        return it->codePage;
    return docCodePage;
}

void Parser::handleByte(unsigned char b)
{
    const Dest dest = g().dest;
    // Font names are decoded on the spot as Windows-1252, since the entry's own code page is
    // settled only when commitFont stores it.
    if (dest == Dest::FontTable) {
        const char16_t c = windows1252Char(b);
        handleText(QStringView(&c, 1));
        return;
    }
    if (!textWanted())
        return;
    const int cp = textCodePage();
    // This code page has one byte per character, so nothing needs collecting.
    if (cp == CodePageAnsi) {
        emitChar(windows1252Char(b));
        return;
    }
    if (!bytes.isEmpty() && bytesCodePage != cp)
        flushBytes();
    // The pending paragraph and the run's format must be settled with the first byte, because
    // flushBytes later appends the decoded text without calling beginText.
    if (bytes.isEmpty())
        beginText();
    bytes.append(char(b));
    bytesCodePage = cp;
}

void Parser::flushBytes()
{
    if (bytes.isEmpty())
        return;
    const QString text = decodeCodePage(bytes, bytesCodePage);
    bytes.clear();
    textRun.append(text);
}

// Must run before text is added to textRun. It inserts the block that a paragraph break left
// pending, then closes the current run if the format has changed.
void Parser::beginText()
{
    if (pendingPar) {
        flushRun();
        pendingPar = false;
        cur.insertBlock(QTextBlockFormat(), formatFor(g().ch));
        blockHasText = false;
    }
    // Compares values, not groups, so text on both sides of a brace or a redundant word stays in
    // one run.
    if (!(g().ch == runProps)) {
        flushRun();
        runProps = g().ch;
    }
    blockHasText = true;
}

void Parser::emitChar(char16_t c)
{
    if (!textWanted())
        return;
    beginText();
    textRun.append(QChar(c));
}

// Splits a code above 0xFFFF into its two surrogates; one beyond the Unicode range becomes the
// replacement character.
void Parser::emitCodePoint(qint64 code)
{
    if (code <= 0xFFFF) {
        emitChar(char16_t(code));
    } else if (code <= 0x10FFFF) {
        emitChar(QChar::highSurrogate(char32_t(code)));
        emitChar(QChar::lowSurrogate(char32_t(code)));
    } else {
        emitChar(QChar::ReplacementCharacter);
    }
}

namespace {
// Control characters (a \'01, or what a decoder makes of a broken byte),
// characters that carry structure in a QTextDocument, and halves of a pair.
bool needsCleaning(char16_t c)
{
    // Surrogates are listed only to send the run through cleanRun, which keeps proper pairs. The
    // tab is the one control character let through.
    return (c < 0x20 && c != '\t') || (c >= 0xD800 && c <= 0xDFFF) || c == QChar::ParagraphSeparator || c == 0xFDD0 ||
           c == 0xFDD1 ||
           c == QChar::ObjectReplacementCharacter;
}

void cleanRun(QString &run)
{
    QString clean;
    clean.reserve(run.size());
    for (qsizetype k = 0; k < run.size(); ++k) {
        const QChar c = run.at(k);
        if (c.isHighSurrogate() && k + 1 < run.size() && run.at(k + 1).isLowSurrogate()) {
            clean += c;
            clean += run.at(++k);
        } else if (c.isSurrogate()) {
            clean += QChar(QChar::ReplacementCharacter);
        } else if (c == QChar::ParagraphSeparator) {
            clean += QChar(QChar::LineSeparator);
        } else if (!needsCleaning(c.unicode())) {
            clean += c;
        }
    }
    run = clean;
}
}  // namespace

void Parser::flushRun()
{
    if (textRun.isEmpty())
        return;
    // Most runs need no copy, so cleaning starts only at the first hit. The loop must end right
    // there, since cleanRun replaces the string being walked.
    for (QChar c : std::as_const(textRun))
        if (needsCleaning(c.unicode())) {
            cleanRun(textRun);
            break;
        }
    // Cleaning may have removed everything.
    if (!textRun.isEmpty())
        cur.insertText(textRun, formatFor(runProps));
    textRun.clear();
}

// Ends the current paragraph but leaves its successor pending. The run is written first, so the
// text lands in the block that is about to be formatted.
void Parser::paragraphBreak()
{
    if (g().dest != Dest::Text)
        return;
    flushBytes();
    flushRun();
    // Two breaks in a row: the block left pending by the first got no text and is inserted now as
    // an empty paragraph. "a\par\par b" thus gives three blocks, the second one empty.
    if (pendingPar) {
        cur.insertBlock(QTextBlockFormat(), formatFor(g().ch));
        blockHasText = false;
    }
    finishParagraph();
    pendingPar = true;
}

// A \pn style takes precedence over \ls. An \ls without an override, or with a level the list does
// not describe, still shows as a bullet, so the paragraph remains a list item.
int Parser::listStyleFor(const ParaProps &p) const
{
    if (p.listStyle != 0)
        return p.listStyle;
    if (p.ls <= 0)
        return 0;
    const auto id = overrides.constFind(p.ls);
    if (id == overrides.constEnd())
        return QTextListFormat::ListDisc;
    const QList<int> levels = listLevels.value(id.value());
    return p.ilvl < levels.size() ? listStyleOfNfc(levels.at(p.ilvl)) : int(QTextListFormat::ListDisc);
}

// Formats the block at the cursor from the current group, so it must run before the group is
// popped and before the next block is inserted. Joining a list comes last, as Qt keeps the
// membership in the block format that is set here.
void Parser::finishParagraph()
{
    const ParaProps &p = g().para;
    const int style = listStyleFor(p);
    QTextBlockFormat bf;
    bf.setAlignment(qtAlignment(p.align));
    setIndents(bf, Indents{p.li, p.fi, p.ri}, style != 0);
    if (p.sb > 0)
        bf.setTopMargin(p.sb / TwipsPerPixel);
    if (p.sa > 0)
        bf.setBottomMargin(p.sa / TwipsPerPixel);
    cur.setBlockFormat(bf);
    // An empty paragraph has no characters to carry a font, so the format goes on the block
    // itself.
    if (!blockHasText)
        cur.setBlockCharFormat(formatFor(g().ch));
    if (style == 0)
        return;
    const int level = p.listStyle != 0 ? 0 : p.ilvl;
    const int blockNumber = cur.block().blockNumber();
    // Joins the list only if the block directly before belongs to it with the same style and
    // level. A plain paragraph between two items leaves a gap in the block numbers and so starts a
    // new list.
    if (lastList && lastListStyle == style && lastListLevel == level && lastListBlock == blockNumber - 1) {
        lastList->add(cur.block());
    } else {
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::Style(style));
        // The indent comes from the paragraph through setIndents; Qt's default list indent of 1
        // would add to it.
        lf.setIndent(0);
        // Read only when a list is created, so neighbouring paragraphs that repeat their \pnstart
        // keep counting on.
        if (p.listStyle != 0 && p.listStart != 1)
            lf.setProperty(ListStart, p.listStart);
        lastList = cur.createList(lf);
        lastListStyle = style;
        lastListLevel = level;
    }
    lastListBlock = blockNumber;
}

void Parser::endDocument()
{
    flushBytes();
    flushRun();
    // If a break is pending, the last paragraph was formatted at its \par and no text came after
    // it. Otherwise the last block, perhaps an empty one, still needs its format.
    if (!pendingPar)
        finishParagraph();
    pendingPar = false;
}

// Called at a semicolon, at the next \f and when a group closes. The name is cleared each time, so
// a repeated call finds nothing to store.
void Parser::commitFont()
{
    // A name keeps no control characters and nothing the font table cannot write.
    QString name;
    for (QChar c : std::as_const(ftName))
        if (!needsCleaning(c.unicode()) && c != u'{' && c != u'}' && c != u'\\' && c != u';' && c != u'\t')
            name += c;
    name = name.trimmed();
    if (ftFont >= 0 && !name.isEmpty() && fonts.size() < 10000) {
        Font font;
        font.name = name;
        // A valid \cpg takes precedence over the charset.
        font.codePage = ftCpg > 0 && ftCpg < 65536 ? ftCpg : codePageOfCharset(ftCharset);
        fonts.insert(ftFont, font);
    }
    ftName.clear();
}

QTextCharFormat Parser::formatFor(const CharProps &p)
{
    // Formats are few in practice and the cache is small, so a linear search will do.
    for (const auto &[props, format] : formatCache)
        if (props == p)
            return format;
    QTextCharFormat f;
    // An unknown font sets no family, which leaves the text to the document's default font.
    const auto font = fonts.constFind(p.font >= 0 ? p.font : defaultFont);
    if (font != fonts.constEnd())
        f.setFontFamilies(QStringList{font->name});
    const double points = p.sizeHalf / 2.0;
    f.setFontPointSize(points);
    if (p.bold)
        f.setFontWeight(QFont::Bold);
    if (p.italic)
        f.setFontItalic(true);
    if (p.underline)
        f.setFontUnderline(true);
    if (p.strike)
        f.setFontStrikeOut(true);
    // Entry 0, a number outside the table and an automatic entry all leave the colour unset, so
    // the display default shows through.
    if (p.color > 0 && p.color < colors.size() && colors.at(p.color).isValid())
        f.setForeground(colors.at(p.color));
    if (p.highlight > 0 && p.highlight < colors.size() && colors.at(p.highlight).isValid())
        f.setBackground(colors.at(p.highlight));
    if (p.offsetHalf != 0)
        setCharOffset(f, p.offsetHalf * 10, points);
    else if (p.super)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (p.sub)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // Emptied as a whole at 64 entries, which keeps the search short. Callers hold copies, so
    // clearing does not disturb them.
    if (formatCache.size() >= 64)
        formatCache.clear();
    formatCache.emplace_back(p, f);
    return f;
}

// Returns a view, so the string passed in must outlive its use.
QStringView withoutBom(const QString &text)
{
    QStringView v(text);
    if (v.startsWith(QChar(0xFEFF)))
        v = v.sliced(1);
    return v;
}

}  // namespace

namespace {

// Latin-1 maps each byte to the character of the same number, which lets one parser serve both
// inputs. A UTF-8 byte order mark is cut off first, as it would otherwise be read as three
// characters of text.
QString latinView(const QByteArray &rtf)
{
    return QString::fromLatin1(rtf.startsWith("\xEF\xBB\xBF") ? rtf.mid(3) : rtf);
}

// Replaces the whole content. Undo is off before the document is cleared, so no step is recorded,
// and the caller's setting returns at the end; the earlier undo history is gone.
void readInto(QStringView rtf, bool byteMode, QTextDocument *doc)
{
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->clear();
    // One edit for the whole text: the document then neither re-reads a
    // paragraph's layout after each run nor reports each run as a change.
    QTextCursor edit(doc);
    edit.beginEditBlock();
    Parser(rtf, byteMode, QTextCursor(doc)).run();
    edit.endEditBlock();
    doc->setUndoRedoEnabled(undo);
}

// Copies a document to the cursor. Text without a break goes into the
// paragraph at the cursor and keeps its format; with breaks, the paragraphs
// bring their formats and lists along, the first one only where it starts
// a paragraph. (Qt's fragment insertion would add an empty paragraph in
// front of a list.)
void insertDocument(const QTextDocument &source, QTextCursor &cursor)
{
    // One edit block makes the removal of the selection and the whole insertion a single undo
    // step.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const bool breaks = source.blockCount() > 1;
    QHash<QTextList *, QTextList *> lists;
    for (QTextBlock b = source.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat bf = b.blockFormat();
        // The index refers to list objects of the source document and would mean nothing, or
        // something else, in the target.
        bf.clearProperty(QTextFormat::ObjectIndex);
        const bool first = b == source.begin();
        if (!first)
            cursor.insertBlock(bf, b.charFormat());
        else if (breaks && cursor.atBlockStart())
            cursor.setBlockFormat(bf);
        // Only paragraphs that took over the source's format change lists. The cursor has not
        // moved since the test above, so the first paragraph gets the same answer both times.
        if (!first || (breaks && cursor.atBlockStart())) {
            const QTextBlock target = cursor.block();
            if (QTextList *old = target.textList())
                old->remove(target);
            if (QTextList *list = b.textList()) {
                // Maps each source list to its copy. A new key starts as null, so the first item
                // creates the list and later ones join it, even if they are not adjacent.
                QTextList *&copy = lists[list];
                if (copy)
                    copy->add(target);
                else
                    copy = cursor.createList(list->format());
            }
        }
        for (auto it = b.begin(); !it.atEnd(); ++it)
            cursor.insertText(it.fragment().text(), it.fragment().charFormat());
    }
    cursor.endEditBlock();
}

// Parses apart from the target, so the length limit can be applied to the finished text and the
// target's own formats do not mix in.
void insertInto(QStringView rtf, bool byteMode, QTextCursor &cursor, int maxChars)
{
    QTextDocument scratch;
    // Text without a font of its own is thus measured against the same default font as in the
    // target.
    scratch.setDefaultFont(cursor.document()->defaultFont());
    QTextCursor edit(&scratch);
    edit.beginEditBlock();
    Parser(rtf, byteMode, QTextCursor(&scratch)).run();
    edit.endEditBlock();
    // A negative limit means none. Qt positions count a paragraph break as one character, as
    // documentLength does, so the limit is also the position to cut at: with "ab", a break and
    // "cd", a limit of 4 leaves "ab", the break and "c".
    if (maxChars >= 0 && documentLength(&scratch) > maxChars) {
        QTextCursor tail(&scratch);
        tail.setPosition(maxChars);
        tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        tail.removeSelectedText();
    }
    insertDocument(scratch, cursor);
}

}  // namespace

void RtfReader::read(const QString &rtf, QTextDocument *doc)
{
    // Characters above 0x7F are already Unicode here and go straight into the text; only \'xx
    // escapes still pass through a code page.
    readInto(withoutBom(rtf), false, doc);
}

void RtfReader::readBytes(const QByteArray &rtf, QTextDocument *doc)
{
    // The temporary string lives until the call returns, which covers the view the parser holds.
    readInto(latinView(rtf), true, doc);
}

void RtfReader::insert(const QString &rtf, QTextCursor &cursor, int maxChars)
{
    insertInto(withoutBom(rtf), false, cursor, maxChars);
}

void RtfReader::insertBytes(const QByteArray &rtf, QTextCursor &cursor, int maxChars)
{
    insertInto(latinView(rtf), true, cursor, maxChars);
}

// Checks only the opening mark after leading blanks, so a true result does not mean that the rest
// is well formed.
bool RtfReader::isRtf(const QString &text)
{
    QStringView v = withoutBom(text);
    qsizetype k = 0;
    while (k < v.size() && (v[k] == u' ' || v[k] == u'\r' || v[k] == u'\n' || v[k] == u'\t'))
        ++k;
    return v.sliced(k).startsWith(u"{\\rtf", Qt::CaseInsensitive);
}

bool RtfReader::isRtf(const QByteArray &bytes)
{
    // Avoids converting a large buffer for a short mark. The mark must lie within the first 64
    // bytes, byte order mark and blanks included.
    return isRtf(latinView(bytes.left(64)));
}

}  // namespace richtext
