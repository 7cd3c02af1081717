/*
 * Turns a range of a document into RTF in two passes over the same list of paragraph segments. The
 * first pass works out the character formats in use and so fills the font and colour tables; then
 * the header is written, and the second pass writes the text with control words only where a
 * format changes. This order is binding, because a font or colour met after the header would get a
 * number that its table does not list. The writer remembers what a reader's state is at the
 * current point and writes differences against it, while formats already worked out are looked up
 * by their index in the document.
 */
#include "platform/richtext/RtfWriter.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <charconv>
#include <cmath>

#include "platform/richtext/CodePages.h"
#include "platform/richtext/RtfFormat.h"

namespace richtext {

namespace {

// The character format a reader has at the end of the output so far. The zeros and falses match
// what RTF starts with, so plain text needs no switches.
struct CharState {
    int font = 0;
    int sizeHalf = -1;  // unknown: the first text writes its size
    int color = 0;
    int highlight = 0;
    int offset = 0;  // twips
    int vAlign = 0;  // 1 super, 2 sub, without a twips offset
    bool bold = false, italic = false, underline = false, strike = false;
};

// What a character format comes to in RTF.
struct CharLook {
    int font = 0;
    int color = 0;
    int highlight = 0;
    int sizeHalf = 0;
    int offset = 0;  // twips
    int vAlign = 0;
    bool bold = false, italic = false, underline = false, strike = false;
};

// Two neighbouring paragraphs that compare equal share one \pard: the second inherits everything
// from the first. A new field that changes the output must be a member here, or a change in it
// alone goes unnoticed.
struct ParaState {
    int align = AlignLeft;
    Indents indents;
    int spaceBefore = 0, spaceAfter = 0;
    int listStyle = 0;
    int listStart = 1;
    bool operator==(const ParaState &) const = default;
};

// One paragraph's share of the range.
struct Segment {
    // Both ends are document positions, not offsets in the block; `end` is exclusive and never
    // counts the paragraph separator.
    QTextBlock block;
    int start = 0, end = 0;
};

bool isBulletStyle(int style)
{
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

const char *numberingWord(int style)
{
    // Decimal numbering, and any style without a word of its own, comes out as \pndec.
    switch (style) {
    case QTextListFormat::ListLowerAlpha: return "\\pnlcltr";
    case QTextListFormat::ListUpperAlpha: return "\\pnucltr";
    case QTextListFormat::ListLowerRoman: return "\\pnlcrm";
    case QTextListFormat::ListUpperRoman: return "\\pnucrm";
    default: return "\\pndec";
    }
}

// Two digits are written even for small values, as \' takes exactly two: 0xE9 gives \'e9.
void appendHexByte(QString &out, int b)
{
    static const char digits[] = "0123456789abcdef";
    out += QLatin1String("\\'");
    out += QLatin1Char(digits[(b >> 4) & 0xF]);
    out += QLatin1Char(digits[b & 0xF]);
}

// Text as RTF: ASCII as it stands, the rest escaped.
void appendEscaped(QString &out, QStringView text)
{
    // Start of the plain characters not yet copied. They are appended as one run when a special
    // character or the end of the text is reached, not one by one.
    qsizetype runStart = 0;
    auto flushPlain = [&](qsizetype upTo) {
        if (upTo > runStart)
            out.append(text.sliced(runStart, upTo - runStart));
    };
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t c = text[k].unicode();
        if (c >= 0x20 && c < 0x80 && c != '\\' && c != '{' && c != '}')
            continue;
        flushPlain(k);
        // The special character itself is left out of the next run; the switch writes its
        // replacement, or nothing.
        runStart = k + 1;
        switch (c) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '{': out += QLatin1String("\\{"); break;
        case '}': out += QLatin1String("\\}"); break;
        // The blank belongs to the control word and is swallowed by the reader; without it a
        // following letter would become part of the word.
        case '\t': out += QLatin1String("\\tab "); break;
        case QChar::LineSeparator: out += QLatin1String("\\line "); break;
        // A paragraph separator is dropped because writeParagraph() writes the breaks, and an
        // object placeholder has no text to show.
        case QChar::ParagraphSeparator:
        case QChar::ObjectReplacementCharacter: break;
        default: {
            if (c < 0x20)
                break;
            const int b = windows1252Byte(c);
            if (b >= 0x80) {
                appendHexByte(out, b);
            } else {
                // A blank ends the word, so the "?" that readers without
                // Unicode show stands apart from the text that follows.
                out += QLatin1String("\\u") + QString::number(qint16(c)) + QLatin1String(" ?");
            }
        }
        }
    }
    flushPlain(text.size());
}

// Holds the state of a single write: run() is called once per object, since tables, output and
// reader state are not reset. The document is only borrowed and must not change meanwhile, as the
// caches rely on its format indexes.
class Writer {
public:
    Writer(const QTextDocument *d, int from, int to, bool partial)
        : doc(d), rangeFrom(from), rangeTo(to), partial(partial)
    {
    }
    QString run();

private:
    QList<Segment> segments() const;
    int fontIndex(const QString &family);
    int colorIndex(const QBrush &brush);
    void collect(const QList<Segment> &segs);
    void writeHeader();
    void writeParagraph(const Segment &seg, bool first, bool trailingEmpty);
    void writeCharFormat(const CharLook &look, bool hasText);
    // Many fragments and paragraphs share a few formats: each format is
    // worked out once per write, by its index in the document.
    const CharLook &charLook(const QTextFragment &f)
    {
        // Fragments and blocks index the same format collection of the document, so one cache
        // serves both overloads. The returned reference points into the hash and holds only until
        // the next insertion.
        const auto it = charLooks.constFind(f.charFormatIndex());
        return it != charLooks.constEnd() ? it.value() : newCharLook(f.charFormatIndex(), f.charFormat());
    }
    const CharLook &charLook(const QTextBlock &b)
    {
        const auto it = charLooks.constFind(b.charFormatIndex());
        return it != charLooks.constEnd() ? it.value() : newCharLook(b.charFormatIndex(), b.charFormat());
    }
    const CharLook &newCharLook(int index, const QTextCharFormat &format);
    const ParaState &paraState(const QTextBlock &block);
    // The delimiter is left open, because a following control word or group needs none; only
    // text() has to supply the blank.
    void word(const char *w) { out += QLatin1String(w); delim = true; }
    void word(const char *w, int value)
    {
        out += QLatin1String(w);
        appendNumber(value);
        delim = true;
    }
    void appendNumber(int value)
    {
        // Room for the longest int, "-2147483648", which has 11 characters.
        char digits[12];
        const char *end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out += QLatin1String(digits, end - digits);
    }
    void text(QStringView t)
    {
        if (t.isEmpty())
            return;
        // Ends the last control word. Without the blank, \b followed by "old" would read as the
        // unknown word \bold, and \fs20 followed by "5" as size 205. The reader swallows this one
        // blank, so text that begins with a blank keeps its own.
        if (delim)
            out += QLatin1Char(' ');
        delim = false;
        appendEscaped(out, t);
    }
    ParaState paraOf(const QTextBlock &block) const;

    const QTextDocument *doc;
    const int rangeFrom, rangeTo;
    const bool partial;
    QString out;
    bool delim = false;  // a control word waits for its delimiter

    QStringList fontNames;
    QHash<QString, int> fonts;
    // Stays -1 without bullets and then matches no font number in writeHeader().
    int symbolFont = -1;
    // Colour n of the table is entry n - 1 here, as number 0 means the automatic colour.
    QList<QRgb> colorList;
    QHash<QRgb, int> colors;
    // Carried from paragraph to paragraph, because \pard resets paragraph formats but not
    // character formats.
    CharState cs;
    bool fontWritten = false;
    ParaState ps;
    QHash<int, CharLook> charLooks;
    QHash<int, ParaState> paraStates;
};

// Splits the range at paragraph borders. A block's length counts its separator, hence the - 1.
// With "abc" at 0 and "de" at 4, the range 2 to 4 gives the segments 2-3 and 4-4: a block that
// starts exactly at the end of the range is included as an empty segment.
QList<Segment> Writer::segments() const
{
    QList<Segment> segs;
    for (QTextBlock b = doc->findBlock(rangeFrom); b.isValid(); b = b.next()) {
        const int pos = b.position();
        if (pos > rangeTo)
            break;
        segs.append({b, qMax(rangeFrom, pos), qMin(rangeTo, pos + b.length() - 1)});
    }
    return segs;
}

// Returns the number used after \f, adding the family to the table on first sight. Numbers follow
// the order of first calls, which is why collect() walks the text from front to back.
int Writer::fontIndex(const QString &family)
{
    const auto it = fonts.constFind(family);
    if (it != fonts.constEnd())
        return it.value();
    const int index = int(fontNames.size());
    fontNames.append(family);
    fonts.insert(family, index);
    return index;
}

int Writer::colorIndex(const QBrush &brush)
{
    if (brush.style() == Qt::NoBrush)
        return 0;
    // Drops the alpha channel, so colours that differ only in transparency share an entry.
    const QRgb rgb = brush.color().rgb() & 0xFFFFFF;
    const auto it = colors.constFind(rgb);
    if (it != colors.constEnd())
        return it.value();
    colorList.append(rgb);
    // Taken after the append, so the first colour gets 1; entry 0 is the empty one that opens the
    // \colortbl group.
    const int index = int(colorList.size());
    colors.insert(rgb, index);
    return index;
}

// Fills the tables through the side effects of charLook(). It must reach each format that
// writeParagraph() will ask for, so an empty segment registers its block's own character format.
void Writer::collect(const QList<Segment> &segs)
{
    bool bullets = false;
    for (const Segment &seg : segs) {
        bullets = bullets || paraState(seg.block).listStyle == QTextListFormat::ListDisc;
        if (seg.start == seg.end)
            charLook(seg.block);
        for (auto it = seg.block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.position() < seg.end && f.position() + f.length() > seg.start)
                charLook(f);
        }
    }
    // Symbol is asked for last, so that it does not take number 0, the \deff0 font, from the text.
    if (bullets) {
        const auto it = fonts.constFind(QStringLiteral("Symbol"));
        symbolFont = it != fonts.constEnd() ? it.value() : fontIndex(QStringLiteral("Symbol"));
    }
}

void Writer::writeHeader()
{
    out += QLatin1String("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl");
    for (int k = 0; k < fontNames.size(); ++k) {
        QString name = fontNames.at(k);
        // These characters would end the entry or open a group or control word inside the font
        // table.
        name.remove(QLatin1Char(';')).remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('\\'));
        out += QLatin1String("{\\f");
        appendNumber(k);
        out += QLatin1String("\\fnil\\fcharset");
        out += QLatin1String(k == symbolFont ? "2 " : "0 ");
        appendEscaped(out, name);
        out += QLatin1String(";}");
    }
    out += QLatin1String("}\r\n");
    if (!colorList.isEmpty()) {
        out += QLatin1String("{\\colortbl ;");
        for (QRgb rgb : std::as_const(colorList))
            out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb));
        out += QLatin1String("}\r\n");
    }
    out += QLatin1String("\\viewkind4\\uc1");
}

const ParaState &Writer::paraState(const QTextBlock &block)
{
    // The block format carries the block's list membership too, so blocks with the same index also
    // agree on the list fields.
    const int index = block.blockFormatIndex();
    const auto it = paraStates.constFind(index);
    return it != paraStates.constEnd() ? it.value() : paraStates.insert(index, paraOf(block)).value();
}

ParaState Writer::paraOf(const QTextBlock &block) const
{
    const QTextBlockFormat bf = block.blockFormat();
    ParaState p;
    p.align = alignmentOf(bf);
    p.indents = indentsOf(bf);
    p.spaceBefore = int(std::lround(bf.topMargin() * TwipsPerPixel));
    p.spaceAfter = int(std::lround(bf.bottomMargin() * TwipsPerPixel));
    if (QTextList *list = block.textList()) {
        // Circles and squares are folded into the disc, so the rest of the writer tests for
        // ListDisc alone. List styles are non-zero, which leaves 0 to mean no list.
        p.listStyle = isBulletStyle(list->format().style()) ? int(QTextListFormat::ListDisc) : list->format().style();
        p.listStart = list->format().hasProperty(ListStart) ? list->format().intProperty(ListStart) : 1;
        // A list paragraph without a first-line indent of its own writes no \fi.
        if (!bf.hasProperty(FirstIndentTwips))
            p.indents.first = 0;
    }
    return p;
}

const CharLook &Writer::newCharLook(int index, const QTextCharFormat &f)
{
    CharLook look;
    // The font first, then the colours: the order the tables list them in.
    look.font = fontIndex(familyOf(f, doc));
    look.color = colorIndex(f.foreground());
    look.highlight = colorIndex(f.background());
    // RTF knows only bold or not: weights from DemiBold up count as bold.
    look.bold = f.fontWeight() >= QFont::DemiBold;
    look.italic = f.fontItalic();
    look.underline = f.fontUnderline();
    look.strike = f.fontStrikeOut();
    // \fs counts half points: 10 pt becomes 20, and 8.25 pt is rounded from 16.5 to 17.
    look.sizeHalf = int(std::lround(pointSizeOf(f, doc) * 2));
    // An exact offset wins over the vertical alignment; vAlign is set only when there is none.
    look.offset = f.hasProperty(CharOffsetTwips) ? f.intProperty(CharOffsetTwips) : 0;
    if (look.offset == 0 && f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        look.vAlign = 1;
    else if (look.offset == 0 && f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        look.vAlign = 2;
    return charLooks.insert(index, look).value();
}

// Writes only what differs from `cs` and updates it in the same step, so the two must stay
// together. `hasText` is false for a paragraph without text in the range.
void Writer::writeCharFormat(const CharLook &f, bool hasText)
{
    if (f.color != cs.color)
        word("\\cf", cs.color = f.color);
    if (f.highlight != cs.highlight)
        word("\\highlight", cs.highlight = f.highlight);
    if (f.bold != cs.bold)
        word((cs.bold = f.bold) ? "\\b" : "\\b0");
    if (f.italic != cs.italic)
        word((cs.italic = f.italic) ? "\\i" : "\\i0");
    if (f.underline != cs.underline)
        word((cs.underline = f.underline) ? "\\ul" : "\\ulnone");
    if (f.strike != cs.strike)
        word((cs.strike = f.strike) ? "\\strike" : "\\strike0");

    if (f.offset != cs.offset || f.vAlign != cs.vAlign) {
        if (cs.offset != 0 || cs.vAlign != 0)
            word("\\nosupersub");
        if (cs.offset != 0)
            word("\\up0");
        // \super and \sub let readers that know no offset show the raise.
        if (f.offset > 0 || f.vAlign == 1)
            word("\\super");
        else if (f.offset < 0 || f.vAlign == 2)
            word("\\sub");
        if (f.offset > 0)
            word("\\up", int(std::lround(f.offset / 10.0)));
        else if (f.offset < 0)
            word("\\dn", int(std::lround(-f.offset / 10.0)));
        cs.offset = f.offset;
        cs.vAlign = f.vAlign;
    }

    // The first text names its font even when it is font 0, which `cs` already assumes. An empty
    // paragraph before it does not count as having done so.
    if (f.font != cs.font || (hasText && !fontWritten)) {
        word("\\f", cs.font = f.font);
        fontWritten = fontWritten || hasText;
    }
    if (f.sizeHalf != cs.sizeHalf)
        word("\\fs", cs.sizeHalf = f.sizeHalf);
}

void Writer::writeParagraph(const Segment &seg, bool first, bool trailingEmpty)
{
    // The first paragraph follows the header directly. Later ones begin with the break that closes
    // the one before, and a control word still open gets its blank first.
    if (!first) {
        if (delim)
            out += QLatin1Char(' ');
        out += QLatin1String("\r\n\\par ");
        delim = false;
    }
    if (trailingEmpty)
        return;  // the break that the range ends with; its paragraph lies outside

    const ParaState p = paraState(seg.block);
    // `ps` holds nothing written yet at the first paragraph, so that one writes its \pard even
    // when it equals the defaults.
    const bool changed = first || !(p == ps);
    if (changed)
        word("\\pard");
    // The \pntext group repeats the visible mark for each list paragraph, while the \pn group that
    // defines the list is written only after a \pard.
    if (p.listStyle != 0) {
        const bool bullet = p.listStyle == QTextListFormat::ListDisc;
        const int symbol = qMax(symbolFont, 0);
        if (bullet) {
            out += QLatin1String("{\\pntext\\f");
            appendNumber(symbol);
            out += QLatin1String("\\'b7\\tab}");
        } else {
            out += QLatin1String("{\\pntext\\f0 ");
            // The number as Qt displays it for this item, so it is right even when the range
            // starts in the middle of a list.
            appendEscaped(out, seg.block.textList()->itemText(seg.block));
            out += QLatin1String("\\tab}");
        }
        // The closing brace already ends any control word; a blank after it would show as text.
        delim = false;
        if (changed) {
            if (bullet)
                out += QLatin1String("{\\*\\pn\\pnlvlblt\\pnf") + QString::number(symbol) +
                       QLatin1String("\\pnindent0{\\pntxtb\\'b7}}");
            else
                out += QLatin1String("{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart") + QString::number(p.listStart) +
                       QLatin1String(numberingWord(p.listStyle)) + QLatin1String("{\\pntxta.}}");
        }
    }
    // Zero values and left alignment are left out, because the \pard above has just reset them.
    if (changed) {
        if (p.indents.first != 0)
            word("\\fi", p.indents.first);
        if (p.indents.left != 0)
            word("\\li", p.indents.left);
        if (p.indents.right != 0)
            word("\\ri", p.indents.right);
        if (p.align == AlignCenter)
            word("\\qc");
        else if (p.align == AlignRight)
            word("\\qr");
        else if (p.align == AlignJustify)
            word("\\qj");
        if (p.spaceBefore > 0)
            word("\\sb", p.spaceBefore);
        if (p.spaceAfter > 0)
            word("\\sa", p.spaceAfter);
        ps = p;
    }

    bool wroteText = false;
    QString blockText;  // read once for all its fragments
    const int blockStart = seg.block.position();
    for (auto it = seg.block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        // Cuts the fragment to the segment. With a block at 10, a fragment from 12 to 18 and a
        // range starting at 15, the text taken is sliced(5, 3) of the block.
        const int start = qMax(seg.start, f.position());
        const int end = qMin(seg.end, f.position() + f.length());
        if (start >= end)
            continue;
        if (!wroteText)
            blockText = seg.block.text();
        writeCharFormat(charLook(f), true);
        text(QStringView(blockText).sliced(start - blockStart, end - start));
        wroteText = true;
    }
    // A paragraph without text still states its format, so the empty line keeps its font and
    // height.
    if (!wroteText)
        writeCharFormat(charLook(seg.block), false);
}

QString Writer::run()
{
    const QList<Segment> segs = segments();
    collect(segs);
    // A guess that spares most regrowth: a quarter more than the text, plus room for the header.
    out.reserve((rangeTo - rangeFrom) * 5 / 4 + 256);
    writeHeader();
    bool first = true;
    for (const Segment &seg : segs) {
        // A partial range that ends at the very start of a paragraph takes in only the break
        // before it: for "abc" and "de", 0 to 4 ends with a bare \par. In a whole document an
        // empty last paragraph is real and is written in full.
        const bool trailingEmpty = partial && !first && seg.block.position() == rangeTo;
        writeParagraph(seg, first, trailingEmpty);
        first = false;
    }
    if (delim)
        out += QLatin1Char(' ');
    out += QLatin1String("\r\n\\par }");
    return out;
}

}  // namespace

QString RtfWriter::write(const QTextDocument *doc)
{
    return Writer(doc, 0, documentLength(doc), false).run();
}

// Positions are clamped to the document and may come in either order. If they then cover
// everything, the result equals that of the overload without a range.
QString RtfWriter::write(const QTextDocument *doc, int from, int to)
{
    const int length = documentLength(doc);
    from = qBound(0, from, length);
    to = qBound(0, to, length);
    if (from > to)
        std::swap(from, to);
    return Writer(doc, from, to, from != 0 || to != length).run();
}

}  // namespace richtext
