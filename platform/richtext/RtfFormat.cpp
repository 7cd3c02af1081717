/*
 * Translates between Qt's text formats and the numbers of the control and of RTF: indents and
 * raised text in twips, colours and alignments as integers. Indents and offsets are stored twice,
 * as exact twips in properties of our own and as the Qt values that drive the layout. Readers
 * prefer the exact twips and derive them from the Qt values only when a format lacks them, so a
 * change of either should go through setIndents or setCharOffset.
 */
#include "platform/richtext/RtfFormat.h"

#include <QFont>
#include <QTextDocument>
#include <QVariant>
#include <cmath>

namespace richtext {

namespace {
int twipsFromPixels(double px)
{
    // Rounds to the nearest twip, since cutting off the fraction could lose one.
    return int(std::lround(px * TwipsPerPixel));
}
}  // namespace

Indents indentsOf(const QTextBlockFormat &format)
{
    Indents in;
    // Each indent falls back on its own, so a format may carry exact twips for one and only a Qt
    // margin for another.
    in.left = format.hasProperty(LeftIndentTwips) ? format.intProperty(LeftIndentTwips)
                                                  : twipsFromPixels(format.leftMargin());
    in.first = format.hasProperty(FirstIndentTwips) ? format.intProperty(FirstIndentTwips)
                                                    : twipsFromPixels(format.textIndent());
    in.right = format.hasProperty(RightIndentTwips) ? format.intProperty(RightIndentTwips)
                                                    : twipsFromPixels(format.rightMargin());
    return in;
}

void setIndents(QTextBlockFormat &format, const Indents &indents, bool inList)
{
    format.setProperty(LeftIndentTwips, indents.left);
    format.setProperty(FirstIndentTwips, indents.first);
    format.setProperty(RightIndentTwips, indents.right);
    // Qt's margins are held at 0 or more, while a negative indent survives in the twips property
    // and is read back unchanged.
    format.setLeftMargin(qMax(0.0, indents.left / TwipsPerPixel));
    format.setRightMargin(qMax(0.0, indents.right / TwipsPerPixel));
    // In a list the bullet takes the place of the first-line shift. The twips keep the real value,
    // so it returns when the paragraph leaves the list.
    format.setTextIndent(inList ? 0.0 : indents.first / TwipsPerPixel);
}

int alignmentOf(const QTextBlockFormat &format)
{
    const Qt::Alignment a = format.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        return AlignCenter;
    if (a & Qt::AlignJustify)
        return AlignJustify;
    if (a & Qt::AlignRight)
        return AlignRight;
    return AlignLeft;
}

Qt::Alignment qtAlignment(int alignment)
{
    switch (alignment) {
    // AlignAbsolute keeps left and right from being swapped in right-to-left paragraphs.
    case AlignRight: return Qt::AlignRight | Qt::AlignAbsolute;
    case AlignCenter: return Qt::AlignHCenter;
    case AlignJustify: return Qt::AlignJustify;
    default: return Qt::AlignLeft | Qt::AlignAbsolute;
    }
}

int charOffsetOf(const QTextCharFormat &format, double pointSize)
{
    if (format.hasProperty(CharOffsetTwips))
        return format.intProperty(CharOffsetTwips);
    switch (format.verticalAlignment()) {
    // Without stored twips, superscript counts as raised by a third of the font size: 12 points
    // are 240 twips, which gives 80, and subscript gives -80.
    case QTextCharFormat::AlignSuperScript: return int(std::lround(pointSize * 20.0 / 3.0));
    case QTextCharFormat::AlignSubScript: return -int(std::lround(pointSize * 20.0 / 3.0));
    default: return 0;
    }
}

void setCharOffset(QTextCharFormat &format, int twips, double pointSize)
{
    // Ends any superscript or subscript, so that it neither adds to the offset nor is read back in
    // its place.
    format.setVerticalAlignment(QTextCharFormat::AlignNormal);
    if (twips == 0) {
        // Removing both properties, rather than storing 0, leaves the format like one that was
        // never raised.
        format.clearProperty(CharOffsetTwips);
        format.clearProperty(QTextFormat::TextBaselineOffset);
        return;
    }
    format.setProperty(CharOffsetTwips, twips);
    // Qt raises by a share of the font height; twips over the size in twips.
    const double sizeTwips = pointSize > 0 ? pointSize * 20.0 : 240.0;
    // A raise of 60 twips at 12 points is 100 * 60 / 240 = 25 percent. The share depends on the
    // size, so text of another size needs its own call.
    format.setBaselineOffset(100.0 * twips / sizeTwips);
}

qint32 colorNumber(const QColor &color)
{
    // Red is in the lowest byte: red 255, green 128 and blue 0 give 255 + 32768 = 33023.
    // colorFromNumber reverses this and ignores the bits above the three colours.
    return color.red() + color.green() * 256 + color.blue() * 65536;
}

QColor colorFromNumber(qint32 number)
{
    return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}

QString familyOf(const QTextCharFormat &format, const QTextDocument *doc)
{
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return doc ? doc->defaultFont().family() : QString();
}

double pointSizeOf(const QTextCharFormat &format, const QTextDocument *doc)
{
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        return format.fontPointSize();
    const double size = doc ? doc->defaultFont().pointSizeF() : -1;
    // Reached with -1 when there is no document or its font is sized in pixels, so callers get a
    // size above 0.
    return size > 0 ? size : 12.0;
}

int documentLength(const QTextDocument *doc)
{
    // Qt also counts the separator that ends the last paragraph, so an empty document has one
    // character and a length of 0.
    return doc->characterCount() - 1;
}

}  // namespace richtext
