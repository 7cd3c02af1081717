#pragma once

// The runtime's Format function over the current locale (platform/vb/Locale.h).
//
// Numbers: 0 (digit or zero) and # (digit or nothing) placeholders, "." the
// locale's decimal sign, "," between placeholders the thousands sign and
// right of the last whole-number placeholder a division by 1000, "%" times
// 100, E+ E- e+ e- exponents; up to four sections "positive;negative;zero;
// null" (an empty section falls back to the first, with a minus sign).
// Rounding goes half away from zero, at 15 significant digits. Whole digits
// beyond the placeholders are all shown.
//
// Dates: d dd ddd dddd ddddd dddddd, w ww, m mm mmm mmmm (minutes after h or
// before s), q, y yy yyyy, h hh, n nn, s ss, ttttt, c, AM/PM am/pm A/P a/p
// AMPM; "/" and ":" are the locale's date and time separators. Letters are
// read in any case ("DD.MM.YYYY").
//
// Text: @ (character or blank) and & (character or nothing), filled from the
// right unless "!" is given, "<" lower and ">" upper case.
//
// Everywhere: "literal text", \x for a literal x; other characters stand for
// themselves. Named formats: General Number, Currency, Fixed, Standard,
// Percent, Scientific, Yes/No, True/False, On/Off, General Date, Long Date,
// Medium Date, Short Date, Long Time, Medium Time, Short Time.
//
// A text value is read as a number or date where the pattern needs one and is
// returned unchanged when it is neither. Null gives "" (or a number pattern's
// fourth section); Empty formats as 0. An empty pattern gives CStr.

#include <QString>

#include "platform/vb/Variant.h"

namespace vb {

// firstDayOfWeek and firstWeekOfYear as for DatePart (platform/vb/Dates.h).
QString Format(const Variant &value, const QString &pattern = QString(), int firstDayOfWeek = 1,
               int firstWeekOfYear = 1);

// CStr of a date ("General Date"): the short date, the long time, or both;
// the day 0 without a time gives the long time of midnight ("00:00:00").
QString DateToText(double day);

}  // namespace vb
