#pragma once

// The writer of HTML layout templates: the whole file in one go, in the order
// the readers expect (GLOBAL, HEAD1 to HEAD3, the cells of line types 1 to 11,
// END), replacing an older file only when the new one is complete.

#include <QString>

#include "html/HtmlLayoutTemplate.h"

namespace StammDruHTML {

// The FONT value of a cell: text colour, name, size code, bold, italic,
// struck through, underlined ("Wahr"/"Falsch") and alignment, joined by "|".
QString WriteFontRecord(const HtmlCellLayout &cell, bool tableCell);

// The file's text.
QString HtmlLayoutTemplateText(const HtmlLayoutTemplate &layout);

// Writes the template to `path`. False, with the old file kept and the reason
// in `reason`, when it cannot be written whole.
bool WriteHtmlLayoutTemplate(const QString &path, const HtmlLayoutTemplate &layout, QString *reason = nullptr);

}  // namespace StammDruHTML
