#pragma once

// Our RTF writer: a QTextDocument, or a range of it, as RTF in the shape the
// Windows rich-text control writes and the system's RTF text operations and
// RTF-to-HTML conversion search as raw text:
//
//   {\rtf1\ansi\ansicpg1252\deff0\deflang1031{\fonttbl{\f0\fnil\fcharset0 Arial;}...}}CRLF
//   {\colortbl ;\red255\green0\blue0;}CRLF            (when colours are used)
//   \viewkind4\uc1\pard\f0\fs20 first paragraphCRLF
//   \par {\pntext\f1\'b7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'b7}}\fi-300\li300 bulletCRLF
//   \par }
//
// Every paragraph but the first begins a line with "\par "; the last "\par }"
// is the final paragraph mark. Character formats are switched on and off by
// control words (\b ... \b0), never by groups, and the text holds only ASCII:
// other characters are written as \'xx (Windows-1252) or \uN with "?".
// The font table lists the fonts in the order the text uses them (so the
// output does not depend on the box's own font when the text sets its own);
// a Symbol font joins it when a paragraph has a bullet.

#include <QString>

class QTextDocument;

namespace richtext {

class RtfWriter {
public:
    static QString write(const QTextDocument *doc);
    // The characters from `from` to `to` (document positions); partly
    // covered paragraphs keep their paragraph format.
    static QString write(const QTextDocument *doc, int from, int to);
};

}  // namespace richtext
