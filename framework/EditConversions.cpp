/*
 * Converts texts between plain text and RTF, and edits RTF, partly by loading them into the shared
 * converter box and reading them back, partly by plain string work. The box is shared state: each
 * routine that uses it overwrites its content, so a result must be read before the next routine
 * loads its own text. The overloads taking a non-const reference change the caller's string, while
 * the const ones work on a copy.
 */
#include "framework/EditConversions.h"

#include <QCoreApplication>

#include "framework/ConverterBox.h"
#include "framework/HandlerWait.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/vb/Strings.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"

namespace Edit {

namespace {

const QString ApostropheMark = QStringLiteral("~~~");
const QString CrLf = QStringLiteral("\r\n");

// Only the very start counts: a blank or line break before the brace makes the text plain.
bool startsAsRtf(const QString &text)
{
    return vb::UCase(vb::Left(text, 5)) == QLatin1String("{\\RTF");
}

bool isBlank(const QString &text)
{
    return vb::Trim(text).isEmpty();
}

void useEditorFont(richtext::RichTextBox &box)
{
    const ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    if (!defaults.EditorDefaultFont.isEmpty())
        box.setFontName(defaults.EditorDefaultFont);
    if (defaults.EditorDefaultFontSize > 0)
        box.setFontSize(defaults.EditorDefaultFontSize);
}

// Upper case of ASCII letters only, so that positions stay where they were.
QString asciiUpper(const QString &text)
{
    // Full Unicode upper-casing can lengthen a text ("ß" becomes "SS"), and positions found in the
    // copy would then no longer fit the original.
    QString upper = text;
    for (QChar &c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return upper;
}

}  // namespace

QString RTFToText(QString &text)
{
    richtext::RichTextBox &box = framework::ConverterBox();
    // Emptied first, so that a blank text, which is not loaded below, reads back as "" and not as
    // the previous content.
    box.setText(QString());
    text.replace(ApostropheMark, QStringLiteral("'"));
    if (startsAsRtf(text)) {
        box.setTextRtf(text);
    } else if (!isBlank(text)) {
        useEditorFont(box);
        box.setText(text);
    }
    const QString result = box.text();
    box.setText(QString());
    return result;
}

QString RTFToText(const QString &text)
{
    QString copy = text;
    return RTFToText(copy);
}

QString TextToRTF(QString &text)
{
    // A blank text returns before the box is touched, so the box still holds whatever was loaded
    // earlier.
    if (isBlank(text))
        return QString();
    text.replace(ApostropheMark, QStringLiteral("'"));
    richtext::RichTextBox &box = framework::ConverterBox();
    if (!startsAsRtf(text)) {
        useEditorFont(box);
        box.setText(text);
    } else {
        box.setTextRtf(text);
    }
    QString rtf = box.textRtf();
    return CleanRTFBullets(rtf);
}

QString TextToRTF(const QString &text)
{
    QString copy = text;
    return TextToRTF(copy);
}

QString CleanRTFBullets(QString &rtf)
{
    // This handles the lower-case spelling everywhere, even outside bullet groups. The loop below
    // therefore deals with groups in another case, such as "\'B7\tab".
    rtf.replace(QLatin1String("\\'b7\\tab"), QString());
    static const QString Open = QStringLiteral("{\\PNTEXT\\F");  // 10 characters
    static const QString ToPard = QStringLiteral("\\'B7\\TAB}\\PARD");  // 14 characters
    static const QString ToGroupEnd = QStringLiteral("\\'B7\\TAB}}");  // 10 characters
    QString upper = asciiUpper(rtf);
    int pos = vb::InStr(1, upper, Open);
    while (pos > 0) {
        // InStr counts from 1. For "{\pntext\f1\'B7\tab}\pard" at pos 1, digit is 11 and the
        // bullet starts at 12, so the 14-character match sets rest to 26. A two-digit font number
        // shifts this by one.
        const int digit = pos + 10;  // the font number behind the opening
        QString replacement;
        int rest = 0;  // first position behind what is replaced
        for (int digits = 1; digits <= 2 && rest == 0; ++digits)
            if (vb::Mid(upper, digit + digits, 14) == ToPard) {
                replacement = QStringLiteral("\\pard");
                rest = digit + digits + 14;
            }
        for (int digits = 1; digits <= 2 && rest == 0; ++digits)
            if (vb::Mid(upper, digit + digits, 10) == ToGroupEnd) {
                replacement = QStringLiteral("\\pard}");
                rest = digit + digits + 10;
            }
        // When neither form follows the font number, rest stays 0 and the group is left as it is.
        if (rest > 0) {
            rtf = vb::Left(rtf, pos - 1) + replacement + vb::Mid(rtf, rest);
            // The copy must be rebuilt after each change, because its positions have to match
            // those in rtf.
            upper = asciiUpper(rtf);
        }
        pos = vb::InStr(pos + 1, upper, Open);
    }
    return rtf;
}

QString CleanRTFBullets(const QString &rtf)
{
    QString copy = rtf;
    return CleanRTFBullets(copy);
}

QString NormalizeFs23(const QString &rtf)
{
    // RTF gives font sizes in half points, so 11.5 points become 11.
    return vb::Replace(rtf, QStringLiteral("\\fs23"), QStringLiteral("\\fs22"));
}

void ReplaceInConverter(const QString &find, const QString &replacement)
{
    const bool asRtf = startsAsRtf(replacement);
    // An empty search text would be found everywhere and for ever.
    if (replacement == find || find.isEmpty())
        return;
    richtext::RichTextBox &box = framework::ConverterBox();
    int from = 1;
    QString text = box.text();
    for (int pos = vb::InStr(from, text, find); pos > 0; pos = vb::InStr(from, text, find)) {
        // InStr counts from 1, the selection from 0.
        box.setSelStart(pos - 1);
        box.setSelLength(int(find.size()));
        if (asRtf)
            box.setSelRtf(replacement);
        else
            box.setSelText(replacement);
        box.refresh();
        framework::RunEvents();
        // Search on behind the insertion: a replacement that holds the
        // searched text would otherwise be found again and again.
        const QString changed = box.text();
        // The cursor's position, turned back into one that counts from 1 for InStr.
        const int next = box.selStart() + 1;
        // Neither the text changed nor the cursor moved past the match, so another round would
        // find the same place for ever.
        if (changed == text && next <= pos)
            break;
        from = next;
        text = changed;
    }
}

QString ReplaceInRTF(const QString &rtf, const QString &find, const QString &replacement)
{
    richtext::RichTextBox &box = framework::ConverterBox();
    box.setTextRtf(rtf);
    ReplaceInConverter(find, replacement);
    return box.textRtf();
}

QString AppendRTF(const QString &first, const QString &second)
{
    // The second text goes through the box first, which gives it the box's own RTF form. Its tail
    // must be read out before the first text is loaded, since both use the same box.
    richtext::RichTextBox &box = framework::ConverterBox();
    QString tail = second;
    tail.replace(ApostropheMark, QStringLiteral("'"));
    box.setTextRtf(tail);
    tail = box.textRtf();
    box.setTextRtf(QString());
    if (tail.endsWith(QLatin1String("\\par }"))) {
        // "\par }" has 6 characters; the closing brace goes back on, so only the last paragraph
        // mark is lost and no empty line follows the joined text.
        tail.chop(6);
        tail += QLatin1Char('}');
    }
    QString head = first;
    head.replace(ApostropheMark, QStringLiteral("'"));
    box.setTextRtf(head);
    // The length of the plain text, not of the RTF, is the position behind the last character.
    box.setSelStart(int(box.text().size()));
    box.setSelLength(0);
    tail.replace(ApostropheMark, QStringLiteral("'"));
    box.setSelRtf(tail);
    const QString result = box.textRtf();
    box.setTextRtf(QString());
    return result;
}

QString ToggleLineBreakMarkers(QString &text)
{
    static const QString Markers[] = {QStringLiteral("<#CRLF#>"), QStringLiteral("<#CR#>"), QStringLiteral("<#LF#>"),
                                      QStringLiteral("<#TAB#>")};
    bool hasMarker = false;
    for (const QString &m : Markers)
        hasMarker = hasMarker || text.contains(m);
    // One marker is enough to choose this direction; real line breaks and tabs already in the text
    // then stay as they are.
    if (hasMarker) {
        text.replace(Markers[0], CrLf);
        text.replace(Markers[1], QStringLiteral("\r"));
        text.replace(Markers[2], QStringLiteral("\n"));
        text.replace(Markers[3], QStringLiteral("\t"));
    } else {
        // The pair must be replaced before its single characters, or "a\r\nb" would become
        // "a<#CR#><#LF#>b" and not "a<#CRLF#>b".
        text.replace(CrLf, Markers[0]);
        text.replace(QLatin1Char('\t'), Markers[3]);
        text.replace(QLatin1Char('\r'), Markers[1]);
        text.replace(QLatin1Char('\n'), Markers[2]);
    }
    return text;
}

QString TrimTrailingParagraphs(const QString &rtf)
{
    static const QString LastMark = QStringLiteral("\r\n\\par }");
    QString text = vb::Trim(rtf);
    // The mark includes the closing brace, which is put back each round and can complete the mark
    // before it. "{x\r\n\par \r\n\par }" first becomes "{x\r\n\par }" and then "{x}".
    while (text.contains(LastMark)) {
        text.remove(LastMark);
        if (text.endsWith(CrLf))
            text.chop(2);
        text += QLatin1Char('}');
    }
    if (!text.endsWith(QLatin1Char('}')))
        text += QLatin1Char('}');
    return text;
}

bool IsEmptyEditorRTF(const QString &rtf)
{
    QString text = rtf;
    // The box's RTF may be broken into lines, while the pattern is one line. Otherwise the match
    // is exact: another font, size or language code counts as not empty.
    text.remove(CrLf);
    return text == QLatin1String(
                       "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
                       "\\viewkind4\\uc1\\pard\\fs20 \\par }");
}

}  // namespace Edit
