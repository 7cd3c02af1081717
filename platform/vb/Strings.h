#pragma once

// Text and number routines of the classic BASIC runtime, with its rules:
// positions are 1-based, Trim removes blanks only, UCase keeps "ß",
// rounding to whole numbers goes to the even neighbour.

#include <QByteArray>
#include <QString>

#include "platform/vb/Variant.h"

namespace vb {

enum CompareMode { BinaryCompare = 0, TextCompare = 1 };

QString UCase(const QString &s);
QString LCase(const QString &s);
QString Trim(const QString &s);   // blanks (U+0020) only
QString LTrim(const QString &s);
QString RTrim(const QString &s);
QString Left(const QString &s, int n);
QString Right(const QString &s, int n);
QString Mid(const QString &s, int start, int length = -1);  // start from 1
QString Space(int n);
QString String(int n, QChar c);

// 1-based position of `part` in `s` at or after `start`; 0 when absent.
// An empty part gives `start` (when start <= Len(s)+1), as the runtime does.
int InStr(int start, const QString &s, const QString &part, CompareMode mode = BinaryCompare);
inline int InStr(const QString &s, const QString &part, CompareMode mode = BinaryCompare)
{
    return InStr(1, s, part, mode);
}
// Last position of `part`, searching backwards from `start` (-1 = end).
int InStrRev(const QString &s, const QString &part, int start = -1, CompareMode mode = BinaryCompare);
// Replace: result starts at `start`; count -1 replaces every occurrence.
QString Replace(const QString &s, const QString &find, const QString &with, int start = 1, int count = -1,
                CompareMode mode = BinaryCompare);
int StrComp(const QString &a, const QString &b, CompareMode mode = BinaryCompare);

// Val: the number at the start of a text, "." as decimal point, blanks and
// tabs skipped anywhere; "&H"/"&O" prefixes read hex and octal. Never fails.
double Val(const QString &s);

// Banker's rounding of a double to a whole number.
double RoundHalfEven(double d);
// Round to `digits` decimals, a half going to the even neighbour.
double Round(double d, int digits = 0);

// CStr of a number: shortest text that reads back to the same value
// (up to 15 significant digits), "." replaced by the locale's decimal comma
// when `localeComma` is true.
QString NumberToText(double d, bool localeComma = false);

// IsNumeric for a text: a number in the locale's format (German: "," decimal
// point, "." thousands) or in the invariant format, blanks around allowed.
bool IsNumericText(const QString &s, double *value = nullptr);

// Windows-1252 conversion for byte-level work.
QByteArray toWindows1252(const QString &s);
QString fromWindows1252(const QByteArray &bytes);
int Asc(const QString &s);          // code of the first character in Windows-1252; 0 for ""
QString Chr(int code);              // character of a Windows-1252 code

}  // namespace vb
