#pragma once

// Small text conversions of the HTML export: line breaks, colours, alignment
// words, anchor names, template texts and link targets.

#include <QString>

namespace StammDruHTML {

// Every CR LF, then LF, then CR becomes " <BR> ".
QString makeHTMLText(const QString &text);
// The template file's line-break mark "||" becomes CR LF.
QString getSaveText(const QString &templateText);
// 0 "left", 1 "right", 2 "center", else "".
QString GetAlign(int alignment);
// Hex text of a colour number (blue, green, red) to the HTML colour RRGGBB.
QString makeRGB(const QString &hexColour);
QString GetHTMLAnkername(const QString &designation);
// Doubled slashes of file targets back into backslashes (UNC paths); web
// addresses keep theirs. Changes `text` and returns it.
QString CorrectUNC(QString &text);

}  // namespace StammDruHTML
