/*
 * A text box that works with two position systems: the document's, where a paragraph break is one
 * character, and the control's, where it is CR LF and counts as two. Text and selection calls
 * convert between them at the border, while the length limit works in document characters.
 * Insertions into the selection ask room() while the old selection still stands, edit through a
 * copy of the cursor and hand it back with setTextCursor. Format getters reduce the selection to
 * one value or Null; format setters merge a partial format or rewrite run by run or paragraph by
 * paragraph.
 */
#include "platform/richtext/RichTextBox.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <climits>
#include <optional>

#include "platform/richtext/RtfFormat.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "platform/vb/Strings.h"

namespace richtext {

namespace {

// Document text (paragraph and line separators) in the control's form.
QString toControlText(const QString &raw)
{
    QString out;
    // Each paragraph break grows the text by one character, so a little more than the raw size is
    // reserved.
    out.reserve(raw.size() + raw.size() / 32 + 8);
    qsizetype runStart = 0;
    for (qsizetype k = 0; k < raw.size(); ++k) {
        const char16_t c = raw.at(k).unicode();
        if (c != QChar::ParagraphSeparator && c != QChar::LineSeparator)
            continue;
        // Copies the stretch since the last separator in one piece. With a paragraph separator
        // between "ab" and "c", four characters become the five of "ab", CR, LF, "c".
        out.append(QStringView(raw).sliced(runStart, k - runStart));
        out.append(c == QChar::ParagraphSeparator ? QLatin1String("\r\n") : QLatin1String("\v"));
        runStart = k + 1;
    }
    out.append(QStringView(raw).sliced(runStart));
    return out;
}

// Control text for insertion: every CR LF, CR and LF ends a paragraph.
QString fromControlText(const QString &text)
{
    QString t = text;
    // CR LF has to go first: replacing single CRs before it would turn each pair into two
    // paragraph breaks. The vertical tab becomes a line separator, which keeps the text in the
    // same paragraph.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\v'), QChar(QChar::LineSeparator));
    return t;
}

bool isBulletList(const QTextList *list)
{
    // A paragraph outside a list has no QTextList. Numbered lists also give false, so selBullet
    // does not report them and setSelBullet converts them.
    if (!list)
        return false;
    const auto style = list->format().style();
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

}  // namespace

RichTextBox::RichTextBox(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
    document()->setDefaultFont(font());
}

// ---------------------------------------------------------------- content

QString RichTextBox::text() const
{
    return toControlText(document()->toRawText());
}

void RichTextBox::setText(const QString &text)
{
    QTextDocument *doc = document();
    doc->clear();
    doc->setDefaultFont(font());
    QTextCursor c(doc);
    QTextCharFormat f;
    f.setFontFamilies(QStringList{fontName()});
    f.setFontPointSize(fontSize());
    // The block's character format covers a paragraph without text, the cursor's covers the text
    // inserted next. Both are set before inserting, so that empty content still has the box's
    // font.
    c.setBlockCharFormat(f);
    c.setCharFormat(f);
    insertPlain(c, text, m_maxLength > 0 ? m_maxLength : INT_MAX);
    setTextCursor(QTextCursor(doc));
}

QString RichTextBox::textRtf() const
{
    return RtfWriter::write(document());
}

void RichTextBox::setTextRtf(const QString &rtf)
{
    // Text that is no RTF is loaded as plain text and gets its limit in setText.
    if (!RtfReader::isRtf(rtf)) {
        setText(rtf);
        return;
    }
    RtfReader::read(rtf, document());
    document()->setDefaultFont(font());
    // The reader gets no limit here, so the surplus is cut once the whole content is loaded.
    enforceMaxLength();
    setTextCursor(QTextCursor(document()));
}

void RichTextBox::setTextRtfBytes(const QByteArray &rtf)
{
    if (RtfReader::isRtf(rtf)) {
        RtfReader::readBytes(rtf, document());
        document()->setDefaultFont(font());
        enforceMaxLength();
        setTextCursor(QTextCursor(document()));
        return;
    }
    // Plain text files are UTF-8 now and Windows-1252 when older.
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Storing the result in a QString makes the conversion run, and only then does hasError() tell
    // anything. A byte 0xE9 followed by a plain letter, for example, is no valid UTF-8, so those
    // bytes are read as Windows-1252, where it is an accented e.
    const QString text = utf8.decode(rtf);
    setText(utf8.hasError() ? vb::fromWindows1252(rtf) : text);
}

void RichTextBox::insertPlain(QTextCursor &cursor, const QString &text, int limit)
{
    // Converted before it is measured, so the limit counts a CR LF as one character, as
    // documentLength does. A limit of 4 keeps "ab", the break and "c" of "ab", CR LF, "cd".
    QString t = fromControlText(text);
    // A limit of 0 leaves nothing to insert, and the selection is then just deleted.
    if (t.size() > limit)
        t.truncate(qMax(0, limit));
    if (t.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(t);
}

int RichTextBox::room() const
{
    // INT_MAX stands for no limit; the callers that pass it on to RtfReader turn it into -1.
    if (m_maxLength <= 0)
        return INT_MAX;
    const QTextCursor c = textCursor();
    const int selected = c.selectionEnd() - c.selectionStart();
    // The selected characters count as free because the insertion replaces them. With a maximum of
    // 10, a length of 8 and 3 selected, 5 may be inserted. Content longer than the maximum gives
    // 0, not a negative number.
    return qMax(0, m_maxLength - (documentLength(document()) - selected));
}

void RichTextBox::enforceMaxLength()
{
    if (m_maxLength <= 0 || documentLength(document()) <= m_maxLength)
        return;
    QTextCursor tail(document());
    // Keeps the first m_maxLength characters and deletes the rest. The check above ensures that
    // this position exists in the document.
    tail.setPosition(m_maxLength);
    tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    tail.removeSelectedText();
}

void RichTextBox::setMaxLength(int length)
{
    // A negative length means no limit, like 0. Content already in the box is not shortened here.
    m_maxLength = qMax(0, length);
}

void RichTextBox::setLocked(bool on)
{
    // setReadOnly sets the interaction flags itself, so it has to come before the line that adds
    // selection by keyboard. Unlocking needs no more than this call, which brings the editing
    // flags back.
    setReadOnly(on);
    if (on)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void RichTextBox::refresh()
{
    // The text is drawn on the viewport, a widget of its own; updating only the box would leave it
    // out.
    viewport()->update();
    update();
}

// ---------------------------------------------------------------- selection

int RichTextBox::toTextPosition(int docPosition) const
{
    const QTextDocument *doc = document();
    const int q = qBound(0, docPosition, documentLength(doc));
    // Every paragraph break before the position adds one character, and the block number is the
    // count of them. In "ab", break, "cd" the "c" is at document position 3 in block 1, so its
    // text position is 4.
    return q + doc->findBlock(q).blockNumber();
}

int RichTextBox::toDocumentPosition(int textPosition) const
{
    const QTextDocument *doc = document();
    const int p = qMax(0, textPosition);
    // The last paragraph whose start, in text positions, is not behind p.
    int lo = 0, hi = doc->blockCount() - 1;
    while (lo < hi) {
        // Rounds up so that lo = mid makes progress when only two blocks are left; rounding down
        // would loop forever.
        const int mid = (lo + hi + 1) / 2;
        if (doc->findBlockByNumber(mid).position() + mid <= p)
            lo = mid;
        else
            hi = mid - 1;
    }
    // With "ab", break, "cd", text position 4 finds block 1 and gives 4 - 1 = 3. Position 3,
    // between CR and LF, finds block 0 and is held at 2, the end of "ab". A position past the end,
    // such as 100, is held at 5, the end of the document.
    const QTextBlock b = doc->findBlockByNumber(lo);
    // A position inside the CR LF pair stays at the paragraph's end.
    return qMin(p - lo, b.position() + b.length() - 1);
}

int RichTextBox::selStart() const
{
    return toTextPosition(textCursor().selectionStart());
}

void RichTextBox::setSelStart(int start)
{
    QTextCursor c = textCursor();
    // Moving without KeepAnchor takes the anchor along and drops the old selection. Set the start
    // before the length, since the reverse order loses the length.
    c.setPosition(toDocumentPosition(start));
    setTextCursor(c);
}

int RichTextBox::selLength() const
{
    const QTextCursor c = textCursor();
    // Both ends are converted before subtracting, so each break inside the selection counts as
    // two.
    return toTextPosition(c.selectionEnd()) - toTextPosition(c.selectionStart());
}

void RichTextBox::setSelLength(int length)
{
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    c.setPosition(start);
    // The length is added in text positions, where a break is two wide. From the start of "ab",
    // break, "cd", a length of 4 selects the break too, while 3 ends inside the pair and selects
    // only "ab". A negative length selects nothing.
    c.setPosition(toDocumentPosition(toTextPosition(start) + qMax(0, length)), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QString RichTextBox::selText() const
{
    return toControlText(textCursor().selectedText());
}

void RichTextBox::setSelText(const QString &text)
{
    QTextCursor c = textCursor();
    // textCursor() returns a copy, so the widget's caret is put behind the new text by setting
    // that copy again.
    insertPlain(c, text, room());
    setTextCursor(c);
}

QString RichTextBox::selRtf() const
{
    const QTextCursor c = textCursor();
    return RtfWriter::write(document(), c.selectionStart(), c.selectionEnd());
}

void RichTextBox::setSelRtf(const QString &rtf)
{
    if (!RtfReader::isRtf(rtf)) {
        setSelText(rtf);
        return;
    }
    QTextCursor c = textCursor();
    // Taken before the insertion, because room() counts the selection that is about to be
    // replaced.
    const int limit = room();
    RtfReader::insert(rtf, c, limit == INT_MAX ? -1 : limit);
    setTextCursor(c);
}

// ---------------------------------------------------------------- character formats

template <typename Fn>
vb::Variant RichTextBox::uniformChar(Fn value) const
{
    const QTextCursor c = textCursor();
    if (!c.hasSelection())
        return value(c.charFormat());
    const int a = c.selectionStart(), b = c.selectionEnd();
    std::optional<vb::Variant> result;
    // Visits the runs of equal format that overlap the half-open range from a to b, and stops at
    // the first value that differs. An empty paragraph has no runs and so has no say in the
    // result.
    for (QTextBlock blk = document()->findBlock(a); blk.isValid() && blk.position() < b; blk = blk.next()) {
        for (auto it = blk.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.position() + f.length() <= a || f.position() >= b)
                continue;
            const vb::Variant v = value(f.charFormat());
            if (!result)
                result = v;
            else if (*result != v)
                return vb::Variant::null();
        }
    }
    // No run was found when the selection holds only paragraph breaks; the cursor's own format
    // answers then.
    return result ? *result : value(c.charFormat());
}

vb::Variant RichTextBox::selBold() const
{
    // DemiBold and heavier weights count as bold, so text loaded with such a weight reads as bold
    // although setSelBold writes Bold.
    return uniformChar([](const QTextCharFormat &f) { return vb::Variant(f.fontWeight() >= QFont::DemiBold); });
}

vb::Variant RichTextBox::selItalic() const
{
    return uniformChar([](const QTextCharFormat &f) { return vb::Variant(f.fontItalic()); });
}

vb::Variant RichTextBox::selUnderline() const
{
    return uniformChar([](const QTextCharFormat &f) { return vb::Variant(f.fontUnderline()); });
}

vb::Variant RichTextBox::selStrikeThru() const
{
    return uniformChar([](const QTextCharFormat &f) { return vb::Variant(f.fontStrikeOut()); });
}

vb::Variant RichTextBox::selColor() const
{
    return uniformChar([](const QTextCharFormat &f) {
        // Text without a colour of its own reads as 0, the same as explicit black, so a selection
        // of both is not mixed.
        return vb::Variant(f.foreground().style() == Qt::NoBrush ? 0 : colorNumber(f.foreground().color()));
    });
}

vb::Variant RichTextBox::selFontName() const
{
    const QTextDocument *doc = document();
    return uniformChar([doc](const QTextCharFormat &f) { return vb::Variant(familyOf(f, doc)); });
}

vb::Variant RichTextBox::selFontSize() const
{
    const QTextDocument *doc = document();
    return uniformChar([doc](const QTextCharFormat &f) { return vb::Variant(pointSizeOf(f, doc)); });
}

vb::Variant RichTextBox::selCharOffset() const
{
    const QTextDocument *doc = document();
    return uniformChar(
        [doc](const QTextCharFormat &f) { return vb::Variant(charOffsetOf(f, pointSizeOf(f, doc))); });
}

template <typename Fn>
void RichTextBox::mergeSelectionFormat(Fn set)
{
    QTextCharFormat f;
    set(f);
    // Merging touches only the properties set in f, so a selection with several fonts keeps them
    // when it is made bold. Without a selection the change applies to the text typed next.
    mergeCurrentCharFormat(f);
}

void RichTextBox::setSelBold(bool on)
{
    mergeSelectionFormat([on](QTextCharFormat &f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
}

void RichTextBox::setSelItalic(bool on)
{
    mergeSelectionFormat([on](QTextCharFormat &f) { f.setFontItalic(on); });
}

void RichTextBox::setSelUnderline(bool on)
{
    mergeSelectionFormat([on](QTextCharFormat &f) { f.setFontUnderline(on); });
}

void RichTextBox::setSelStrikeThru(bool on)
{
    mergeSelectionFormat([on](QTextCharFormat &f) { f.setFontStrikeOut(on); });
}

void RichTextBox::setSelColor(qint32 color)
{
    mergeSelectionFormat([color](QTextCharFormat &f) { f.setForeground(colorFromNumber(color)); });
}

void RichTextBox::setSelFontName(const QString &name)
{
    mergeSelectionFormat([&name](QTextCharFormat &f) { f.setFontFamilies(QStringList{name}); });
}

void RichTextBox::setSelFontSize(double points)
{
    if (points > 0)
        mergeSelectionFormat([points](QTextCharFormat &f) { f.setFontPointSize(points); });
}

void RichTextBox::setSelCharOffset(int twips)
{
    QTextDocument *doc = document();
    QTextCursor c = textCursor();
    if (!c.hasSelection()) {
        QTextCharFormat f = c.charFormat();
        setCharOffset(f, twips, pointSizeOf(f, doc));
        // Sets the whole format instead of merging it: an offset of 0 works by clearing
        // properties, and a merge cannot remove any.
        setCurrentCharFormat(f);
        return;
    }
    // The raise in Qt is a share of the font size, so each run gets its own.
    const int a = c.selectionStart(), b = c.selectionEnd();
    struct Run {
        int start, end;
        QTextCharFormat format;
    };
    // The runs are collected before anything is changed, because new formats can split or join the
    // fragments being walked. Each one is clipped to the selection, so a run that is only partly
    // selected changes only there.
    QList<Run> runs;
    for (QTextBlock blk = doc->findBlock(a); blk.isValid() && blk.position() < b; blk = blk.next())
        for (auto it = blk.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int s = qMax(a, f.position()), e = qMin(b, f.position() + f.length());
            if (s < e)
                runs.append({s, e, f.charFormat()});
        }
    QTextCursor edit(doc);
    // The edit block makes all runs one undo step. A cursor of its own does the work, which leaves
    // the user's selection alone.
    edit.beginEditBlock();
    for (Run &run : runs) {
        edit.setPosition(run.start);
        edit.setPosition(run.end, QTextCursor::KeepAnchor);
        setCharOffset(run.format, twips, pointSizeOf(run.format, doc));
        edit.setCharFormat(run.format);
    }
    edit.endEditBlock();
}

// ---------------------------------------------------------------- paragraph formats

namespace {
// The paragraphs a selection touches; one that the selection only reaches
// at its very start does not count.
template <typename Fn>
void forSelectedBlocks(const QTextDocument *doc, const QTextCursor &c, Fn fn)
{
    // Starts at the paragraph that holds the selection's start and goes on until the range ends or
    // fn returns false.
    const int a = c.selectionStart(), b = c.selectionEnd();
    for (QTextBlock blk = doc->findBlock(a); blk.isValid(); blk = blk.next()) {
        // In "ab", break, "cd", a selection from 0 to 3 ends just before "c" and covers only the
        // first paragraph. Without a selection, the paragraph of the caret still counts.
        if (blk.position() > b || (blk.position() == b && a < b && blk.position() > a))
            break;
        if (!fn(blk))
            break;
    }
}
}  // namespace

template <typename Fn>
vb::Variant RichTextBox::uniformBlock(Fn value) const
{
    std::optional<vb::Variant> result;
    bool mixed = false;
    forSelectedBlocks(document(), textCursor(), [&](const QTextBlock &blk) {
        const vb::Variant v = value(blk);
        if (!result)
            result = v;
        else if (*result != v)
            mixed = true;
        // Returning false ends the walk at the first difference.
        return !mixed;
    });
    if (mixed)
        return vb::Variant::null();
    return result ? *result : value(document()->firstBlock());
}

template <typename Fn>
void RichTextBox::changeBlocks(Fn change)
{
    QList<QTextBlock> blocks;
    forSelectedBlocks(document(), textCursor(), [&](const QTextBlock &blk) {
        blocks.append(blk);
        return true;
    });
    QTextCursor edit(document());
    edit.beginEditBlock();
    for (const QTextBlock &blk : std::as_const(blocks)) {
        // change edits a copy of the paragraph's full format, which is then written back whole, so
        // properties it does not touch stay as they were.
        QTextBlockFormat bf = blk.blockFormat();
        change(blk, bf);
        edit.setPosition(blk.position());
        edit.setBlockFormat(bf);
    }
    edit.endEditBlock();
}

vb::Variant RichTextBox::selAlignment() const
{
    return uniformBlock([](const QTextBlock &b) { return vb::Variant(alignmentOf(b.blockFormat())); });
}

vb::Variant RichTextBox::selBullet() const
{
    return uniformBlock([](const QTextBlock &b) { return vb::Variant(isBulletList(b.textList())); });
}

vb::Variant RichTextBox::selIndent() const
{
    return uniformBlock([](const QTextBlock &b) {
        const Indents in = indentsOf(b.blockFormat());
        // The first line is stored relative to the left indent: left 720 and first -360 put it 360
        // twips from the edge, with a hanging indent of 360.
        return vb::Variant(in.left + in.first);
    });
}

vb::Variant RichTextBox::selHangingIndent() const
{
    return uniformBlock([](const QTextBlock &b) { return vb::Variant(-indentsOf(b.blockFormat()).first); });
}

vb::Variant RichTextBox::selRightIndent() const
{
    return uniformBlock([](const QTextBlock &b) { return vb::Variant(indentsOf(b.blockFormat()).right); });
}

void RichTextBox::setSelAlignment(int alignment)
{
    changeBlocks([alignment](const QTextBlock &, QTextBlockFormat &bf) { bf.setAlignment(qtAlignment(alignment)); });
}

template <typename Fn>
void RichTextBox::changeIndents(Fn change)
{
    changeBlocks([&change](const QTextBlock &b, QTextBlockFormat &bf) {
        Indents in = indentsOf(bf);
        change(in);
        // List membership is passed on because setIndents gives list paragraphs no first-line
        // shift on screen.
        setIndents(bf, in, b.textList() != nullptr);
    });
}

void RichTextBox::setSelIndent(int twips)
{
    // Moves the whole paragraph and keeps the hanging indent: with first -360, an indent of 720
    // makes left 1080, and 1080 - 360 is 720 again.
    changeIndents([twips](Indents &in) { in.left = twips - in.first; });
}

void RichTextBox::setSelHangingIndent(int twips)
{
    changeIndents([twips](Indents &in) {
        // The first line stays where it is and only the following lines move. From left 720 and
        // first -360 it starts at 360; a hanging indent of 500 gives first -500 and left 860,
        // which still adds up to 360.
        const int start = in.left + in.first;
        in.first = -twips;
        in.left = start + twips;
    });
}

void RichTextBox::setSelRightIndent(int twips)
{
    changeIndents([twips](Indents &in) { in.right = twips; });
}

void RichTextBox::setSelBullet(bool on)
{
    QTextDocument *doc = document();
    QList<QTextBlock> blocks;
    forSelectedBlocks(doc, textCursor(), [&](const QTextBlock &blk) {
        blocks.append(blk);
        return true;
    });
    if (blocks.isEmpty())
        return;
    QTextCursor edit(doc);
    edit.beginEditBlock();
    QTextList *list = nullptr;
    if (on) {
        // Paragraphs next to a bulleted one join its list.
        const QTextBlock before = blocks.first().previous();
        if (before.isValid() && isBulletList(before.textList()))
            list = before.textList();
    }
    for (const QTextBlock &blk : std::as_const(blocks)) {
        QTextList *current = blk.textList();
        if (on && !isBulletList(current)) {
            // A paragraph in a numbered list leaves it before it gets a bullet.
            if (current)
                current->remove(blk);
            if (list) {
                list->add(blk);
            } else {
                QTextListFormat lf;
                lf.setStyle(QTextListFormat::ListDisc);
                // Without a list indent, the position comes from the paragraph's margins alone.
                lf.setIndent(0);
                edit.setPosition(blk.position());
                list = edit.createList(lf);
            }
        } else if (on) {
            // Selected paragraphs after this one join its list, so no new list is started between
            // them.
            list = current;
        } else if (current) {
            // Switching bullets off takes the paragraph out of a numbered list as well.
            current->remove(blk);
        }
        // The first line moves into or out of the bullet's place.
        QTextBlockFormat bf = blk.blockFormat();
        // The format is read only after the list calls, since list membership is part of it;
        // writing back an earlier copy would undo them. The indents in twips stay the same, and
        // only the first-line shift on screen is worked out anew.
        setIndents(bf, indentsOf(bf), on);
        edit.setPosition(blk.position());
        edit.setBlockFormat(bf);
    }
    edit.endEditBlock();
}

// ---------------------------------------------------------------- font

QString RichTextBox::fontName() const
{
    return font().family();
}

double RichTextBox::fontSize() const
{
    // A font sized in pixels reports a point size of -1; 12 takes its place.
    return font().pointSizeF() > 0 ? font().pointSizeF() : 12.0;
}

void RichTextBox::setFontName(const QString &name)
{
    QFont f = font();
    f.setFamilies(QStringList{name});
    QTextCharFormat m;
    // Only the family goes into the merged format, so a new name leaves different sizes in the
    // content as they are.
    m.setFontFamilies(QStringList{name});
    setBoxFont(f, m);
}

void RichTextBox::setFontSize(double points)
{
    if (points <= 0)
        return;
    QFont f = font();
    f.setPointSizeF(points);
    QTextCharFormat m;
    m.setFontPointSize(points);
    setBoxFont(f, m);
}

void RichTextBox::setBoxFont(const QFont &font, const QTextCharFormat &change)
{
    setFont(font);
    document()->setDefaultFont(font);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    // The first merge reaches the existing text, the second the paragraphs' own character formats,
    // which empty paragraphs rely on.
    all.mergeCharFormat(change);
    all.mergeBlockCharFormat(change);
}

// ---------------------------------------------------------------- clipboard and keys

const QStringList &RichTextBox::rtfMimeTypes()
{
    // The order is the order of preference: pasting takes the first type that really holds RTF.
    static const QStringList types{QStringLiteral("text/rtf"), QStringLiteral("text/richtext"),
                                   QStringLiteral("application/rtf")};
    return types;
}

bool RichTextBox::clipboardHasRtf()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data)
        return false;
    for (const QString &type : rtfMimeTypes())
        if (data->hasFormat(type))
            return true;
    return false;
}

bool RichTextBox::clipboardHasText()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

QMimeData *RichTextBox::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    const QTextCursor c = textCursor();
    // selectedText() marks breaks with Unicode separators, which other programs may not treat as
    // line ends. In the plain text both kinds become LF, so only the RTF can tell a line break
    // from a new paragraph.
    QString plain = c.selectedText();
    plain.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    plain.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    data->setText(plain);
    if (m_rtfClipboard) {
        // toLatin1 can hold only characters up to 0xFF, so this relies on the writer's output
        // staying in that range.
        const QByteArray rtf = RtfWriter::write(document(), c.selectionStart(), c.selectionEnd()).toLatin1();
        data->setData(QStringLiteral("text/rtf"), rtf);
        data->setData(QStringLiteral("text/richtext"), rtf);
    }
    return data;
}

bool RichTextBox::canInsertFromMimeData(const QMimeData *source) const
{
    if (source->hasText())
        return true;
    if (m_rtfClipboard)
        for (const QString &type : rtfMimeTypes())
            if (source->hasFormat(type))
                return true;
    return false;
}

void RichTextBox::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly())
        return;
    QTextCursor c = textCursor();
    const int limit = room();
    if (m_rtfClipboard) {
        for (const QString &type : rtfMimeTypes()) {
            if (!source->hasFormat(type))
                continue;
            const QByteArray rtf = source->data(type);
            // Data that carries an RTF type but is no RTF is passed over; the next type is tried,
            // and in the end the plain text.
            if (!RtfReader::isRtf(rtf))
                continue;
            RtfReader::insertBytes(rtf, c, limit == INT_MAX ? -1 : limit);
            setTextCursor(c);
            ensureCursorVisible();
            return;
        }
    }
    if (source->hasText()) {
        insertPlain(c, source->text(), limit);
        setTextCursor(c);
        ensureCursorVisible();
    }
}

void RichTextBox::keyPressEvent(QKeyEvent *event)
{
    // Combinations with Ctrl or Alt go straight to QTextEdit; a paste by shortcut still meets the
    // limit in insertFromMimeData.
    if (m_maxLength > 0 && !isReadOnly() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QString typed = event->text();
        const bool inserts = !typed.isEmpty() && (typed.at(0).isPrint() || typed.at(0) == u'\r' ||
                                                  typed.at(0) == u'\n' || typed.at(0) == u'\t');
        // Arrow keys and Backspace insert nothing and pass even when the box is full. Typing over
        // a selection passes too, as room() counts the selected characters. The refused key is
        // accepted, so it does not travel on to the parent widget.
        if (inserts && room() < typed.size()) {
            event->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

}  // namespace richtext
