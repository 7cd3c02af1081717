#pragma once

// The rich-text box control on QTextEdit, with what the forms use of it:
//  - text() in the control's form: paragraphs end in CR LF, a line break
//    within a paragraph is a vertical tab; selStart() and selLength() count in
//    that form, so a paragraph break counts as two characters;
//  - the content and the selection as RTF (our own reader and writer);
//  - selection formats that read as Null when the selection mixes them;
//  - a maximum length, locking, the clipboard with RTF ("text/rtf",
//    "text/richtext") and plain text.
// It works the same hidden, as the non-visual converter of the program.

#include <QTextEdit>

#include "platform/vb/Variant.h"

class QMimeData;

namespace richtext {

class RichTextBox : public QTextEdit {
    Q_OBJECT
public:
    explicit RichTextBox(QWidget *parent = nullptr);

    // Plain text with CR LF paragraph ends. Setting it replaces the content
    // with unformatted text in the box's font; CR LF, CR and LF each end a
    // paragraph. (Hides QTextEdit::setText, which guesses HTML.)
    QString text() const;
    void setText(const QString &text);

    // The content as RTF. Setting a text that is no RTF loads it as plain text.
    QString textRtf() const;
    void setTextRtf(const QString &rtf);
    void setTextRtfBytes(const QByteArray &rtf);  // a file's bytes

    // The selection, in positions of text(). Setting the start collapses the
    // selection there; setting the length extends it from the start.
    int selStart() const;
    void setSelStart(int start);
    int selLength() const;
    void setSelLength(int length);
    // Replaces the selection and leaves the caret behind the insertion.
    QString selText() const;
    void setSelText(const QString &text);
    QString selRtf() const;
    void setSelRtf(const QString &rtf);

    // Formats of the selection (of the caret when nothing is selected);
    // Null when the selection mixes them.
    vb::Variant selBold() const;
    vb::Variant selItalic() const;
    vb::Variant selUnderline() const;
    vb::Variant selStrikeThru() const;
    vb::Variant selColor() const;     // red + green * 256 + blue * 65536
    vb::Variant selFontName() const;
    vb::Variant selFontSize() const;  // points
    vb::Variant selCharOffset() const;  // twips; positive raises
    void setSelBold(bool on);
    void setSelItalic(bool on);
    void setSelUnderline(bool on);
    void setSelStrikeThru(bool on);
    void setSelColor(qint32 color);
    void setSelFontName(const QString &name);
    void setSelFontSize(double points);
    void setSelCharOffset(int twips);

    // Paragraph formats of the paragraphs the selection touches.
    vb::Variant selAlignment() const;  // 0 left, 1 right, 2 centre
    vb::Variant selBullet() const;
    vb::Variant selIndent() const;         // twips from the left edge to the first line
    vb::Variant selHangingIndent() const;  // twips from the first line to the following lines
    vb::Variant selRightIndent() const;
    void setSelAlignment(int alignment);
    void setSelBullet(bool on);
    void setSelIndent(int twips);
    void setSelHangingIndent(int twips);
    void setSelRightIndent(int twips);

    // The box's font: the default of new and plain text; setting it puts it on
    // the whole content, as the control does.
    QString fontName() const;
    void setFontName(const QString &name);
    double fontSize() const;
    void setFontSize(double points);

    // At most this many characters (a paragraph break counts as one); 0 means
    // no limit. Typing, pasting and the setters keep to it.
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length);

    // A locked box takes no input from the user; the program still changes it.
    bool locked() const { return isReadOnly(); }
    void setLocked(bool on);

    // Whether copy and paste use RTF (else plain text only).
    bool rtfClipboard() const { return m_rtfClipboard; }
    void setRtfClipboard(bool on) { m_rtfClipboard = on; }
    static bool clipboardHasRtf();
    static bool clipboardHasText();

    // Redraws the box now.
    void refresh();

    // Positions between text() and the document.
    int toTextPosition(int docPosition) const;
    int toDocumentPosition(int textPosition) const;

    static const QStringList &rtfMimeTypes();

protected:
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int room() const;  // characters that may still replace the selection
    void enforceMaxLength();
    void insertPlain(QTextCursor &cursor, const QString &text, int limit);
    template <typename Fn>
    void mergeSelectionFormat(Fn set);
    template <typename Fn>
    vb::Variant uniformChar(Fn value) const;
    template <typename Fn>
    vb::Variant uniformBlock(Fn value) const;
    template <typename Fn>
    void changeBlocks(Fn change);
    template <typename Fn>
    void changeIndents(Fn change);
    void setBoxFont(const QFont &font, const QTextCharFormat &change);

    int m_maxLength = 0;
    bool m_rtfClipboard = true;
};

}  // namespace richtext
