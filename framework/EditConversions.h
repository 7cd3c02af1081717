#pragma once

// Texts turned into RTF and back for the whole program. Every conversion runs
// through the one converter box (framework/ConverterBox.h): a text is loaded
// into it as RTF or as plain text and read back in the other form, so one
// conversion must end before the next starts.
//
// A text counts as RTF when its first five characters, upper-cased, are
// "{\RTF". Stored rich texts carry "~~~" for each apostrophe.

#include <QString>

namespace Edit {

// The plain text of a text, paragraphs ending in CR LF; a plain text comes
// back as it is. "~~~" in `text` becomes "'" (the caller's variable keeps it).
// The converter box is emptied before and after; a blank text gives "".
QString RTFToText(QString &text);
QString RTFToText(const QString &text);

// The RTF of a text without the bullet characters of its bullet groups; a
// plain text gets the editor's default font. "~~~" in `text` becomes "'".
// The converter box keeps the text; a blank text gives "".
QString TextToRTF(QString &text);
QString TextToRTF(const QString &text);

// Removes the bullet character and tab from the bullet text groups
// ("{\pntext\f1\'b7\tab}" keeps "{\pntext\f1}"), in place.
QString CleanRTFBullets(QString &rtf);
QString CleanRTFBullets(const QString &rtf);

// Every "\fs23" becomes "\fs22".
QString NormalizeFs23(const QString &rtf);

// Replaces every occurrence of `find` in the converter box's plain text by
// `replacement`, as RTF when that is RTF, else as plain text. The search goes
// on behind each insertion, so a replacement that holds `find` ends.
void ReplaceInConverter(const QString &find, const QString &replacement);
// Loads `rtf` into the converter box, replaces there and returns its RTF.
QString ReplaceInRTF(const QString &rtf, const QString &find, const QString &replacement);

// The second text joined to the end of the first one's last paragraph.
QString AppendRTF(const QString &first, const QString &second);

// Turns the markers "<#CRLF#>", "<#CR#>", "<#LF#>", "<#TAB#>" into the
// characters when the text holds any of them, else the characters into the
// markers; in place.
QString ToggleLineBreakMarkers(QString &text);

// Drops the final paragraph marks that stand on lines of their own.
QString TrimTrailingParagraphs(const QString &rtf);

// Whether the text is the editor's empty text (Arial, 10 points), whatever its
// line breaks.
bool IsEmptyEditorRTF(const QString &rtf);

}  // namespace Edit
