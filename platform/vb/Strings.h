#pragma once

// Text and number routines of the classic BASIC runtime, with its rules:
// positions are 1-based, Trim removes blanks only, UCase keeps "ß",
// rounding to whole numbers goes to the even neighbour.

#include <QByteArray>
#include <QString>
#include <QStringList>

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
// As the runtime: an empty `s` or a start beyond Len(s) gives 0, an empty part
// gives `start`. Text compare ignores case character by character (umlauts too).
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

// Val: the number at the start of a text, "." as decimal point, blanks, tabs
// and line feeds skipped anywhere; "&H"/"&O" read hex and octal, wrapping to a
// negative 16- or 32-bit value as the runtime does ("&HFFFF" is -1). Never
// fails: no number gives 0, and so does a number too large for a double.
double Val(const QString &s);

// Str: "." as decimal point always, a leading blank for numbers >= 0.
QString Str(double d);
// Hex and Oct of a whole number; negative numbers as 32-bit two's complement.
QString Hex(qint64 n);
QString Oct(qint64 n);
// Int rounds down, Fix towards zero.
double Int(double d);
double Fix(double d);

// Banker's rounding of a double to a whole number.
double RoundHalfEven(double d);
// Round to `digits` decimals, a half going to the even neighbour.
double Round(double d, int digits = 0);

// CStr of a number: at most 15 significant digits, exponent form ("1E+15",
// "1E-05") outside 1E-04 to 1E+15; "." as decimal point, or the current
// locale's decimal sign when `localeComma` is true (that is CStr).
QString NumberToText(double d, bool localeComma = false);

// IsNumeric / CDbl of a text in the current locale's number format (German:
// "," decimal sign, "." thousands). As the runtime, thousands signs in the
// whole part are skipped wherever they stand ("1.5" reads as 15 on a German
// system), blanks around, a leading or trailing sign, brackets for a negative
// number, the currency sign, an exponent ("1E3", "1D3") and "&H"/"&O" are
// accepted. "", "1e", "." and a text holding a NUL are not numbers.
bool IsNumericText(const QString &s, double *value = nullptr);

// The Like operator: ? one character, * any run, # one digit, [abc], [a-z],
// [!abc]; text compare ignores case.
bool Like(const QString &text, const QString &pattern, CompareMode mode = BinaryCompare);

// Split: "" gives no items, an empty delimiter the whole text as one item;
// `limit` > 0 leaves the rest of the text in the last item.
QStringList Split(const QString &s, const QString &delimiter = QStringLiteral(" "), int limit = -1,
                  CompareMode mode = BinaryCompare);

// Windows-1252 conversion for byte-level work. Every byte round-trips: the
// five codes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// stand for the control characters of the same number. A character outside
// the code page becomes "?".
QByteArray toWindows1252(const QString &s);
QString fromWindows1252(const QByteArray &bytes);
int Asc(const QString &s);          // code of the first character in Windows-1252; 0 for ""
QString Chr(int code);              // character of a Windows-1252 code; "" outside 0..255
int AscW(const QString &s);         // UTF-16 code of the first character; 0 for ""
QString ChrW(int code);             // character of a UTF-16 code; "" outside -32768..65535

}  // namespace vb
