#pragma once

// What the RTF reader, the writer and the rich-text box agree on when they
// keep RTF properties in a QTextDocument: indents and the character offset in
// twips (kept exactly in user properties, mirrored into Qt's pixel margins and
// baseline offset for display), colours as the classic runtime numbers them.

#include <QColor>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextFormat>

class QTextBlock;
class QTextDocument;

namespace richtext {

// User properties of block and character formats.
enum Property {
    LeftIndentTwips = QTextFormat::UserProperty + 0x5210,
    FirstIndentTwips,
    RightIndentTwips,
    CharOffsetTwips,
    ListStart,  // first number of a numbered list (Qt 6.4 counts from 1)
};

// Paragraph alignment as the box reports it: left 0, right 1, centre 2;
// justified paragraphs that RTF brings in count as 3.
enum Alignment { AlignLeft = 0, AlignRight = 1, AlignCenter = 2, AlignJustify = 3 };

constexpr double TwipsPerPixel = 15.0;  // 1440 twips per inch at 96 pixels per inch

// Paragraph indents in twips as RTF writes them: \li, \fi (negative for a
// hanging indent), \ri.
struct Indents {
    int left = 0;
    int first = 0;
    int right = 0;
    bool operator==(const Indents &) const = default;
};

Indents indentsOf(const QTextBlockFormat &format);
// A list paragraph shows its bullet in the hanging part: Qt draws the bullet
// left of the text, so its first line is not moved there.
void setIndents(QTextBlockFormat &format, const Indents &indents, bool inList);

int alignmentOf(const QTextBlockFormat &format);
Qt::Alignment qtAlignment(int alignment);

// Raised (positive) or lowered text in twips; Qt's super- and subscript, which
// RTF readers get from \super and \sub, count as a third of the font size.
int charOffsetOf(const QTextCharFormat &format, double pointSize);
void setCharOffset(QTextCharFormat &format, int twips, double pointSize);

// Colour numbers of the classic runtime: red + green * 256 + blue * 65536.
qint32 colorNumber(const QColor &color);
QColor colorFromNumber(qint32 number);

// Effective font of a character format: its own family and size, else the
// document's default font.
QString familyOf(const QTextCharFormat &format, const QTextDocument *doc);
double pointSizeOf(const QTextCharFormat &format, const QTextDocument *doc);

// Character count of a document as the box counts it: every character, a
// paragraph break as one, the final paragraph mark not at all.
int documentLength(const QTextDocument *doc);

}  // namespace richtext
