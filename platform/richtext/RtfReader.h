#pragma once

// Our RTF reader: RTF as the Windows rich-text control and word processors
// write it, into a QTextDocument. It keeps what the rich-text box shows and
// reports: character formats, fonts, sizes, colours, raised and lowered text,
// alignment, indents, spacing and bullet or numbered paragraphs. Groups that
// carry no text (pictures, starred destinations, style sheets, document
// information, headers, list texts) are skipped.
//
// Bad input never throws, crashes or hangs: the reader works in one pass
// without recursion, caps the group depth, clamps numbers and skips what it
// does not understand.
//
// The final paragraph mark of the text (its last \par) closes the last
// paragraph and adds no empty one, as the rich-text control reads it.

#include <QByteArray>
#include <QString>

class QTextCursor;
class QTextDocument;

namespace richtext {

class RtfReader {
public:
    // Replaces the document's content. Characters above 0x7F in `rtf` stand
    // for themselves.
    static void read(const QString &rtf, QTextDocument *doc);
    // The same for RTF as bytes (a file, the clipboard): characters above
    // 0x7F are bytes in the document's code page.
    static void readBytes(const QByteArray &rtf, QTextDocument *doc);
    // Inserts the text at the cursor, replacing its selection; the cursor ends
    // behind the insertion. At most `maxChars` characters are inserted when
    // that is not negative.
    static void insert(const QString &rtf, QTextCursor &cursor, int maxChars = -1);
    static void insertBytes(const QByteArray &rtf, QTextCursor &cursor, int maxChars = -1);

    // Whether a text starts as RTF: "{\rtf" in any letter case, after blanks
    // and line ends.
    static bool isRtf(const QString &text);
    static bool isRtf(const QByteArray &bytes);

    // Groups nested deeper than this share the state of the deepest one.
    static constexpr int MaxGroupDepth = 1000;
};

}  // namespace richtext
