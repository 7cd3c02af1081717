#pragma once

// Text and number helpers of the helper module: null-safe conversions,
// counting and searching, delimited lists and the token array, the shared
// text buffer, limits and counters, code pages, Base64, bit-set texts, match
// codes, and sorting and searching of arrays.
//
// Arrays follow the module's convention: elements 1 to the upper bound
// (size - 1) are used, element 0 is left alone unless a routine says otherwise.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/vb/Variant.h"

class QWidget;

namespace VBTools {

// ---- Empty tests and null-safe conversions ----

// True when the text without blanks at both ends is empty.
bool IsEmptyText(const QString &text);
// Null for Null or a blank text, else the value's text without surrounding blanks.
vb::Variant TrimOrNull(const vb::Variant &value);
// "" for Null or a blank text, else the value's text without surrounding blanks.
vb::Variant TrimOrEmpty(const vb::Variant &value);
// The value as a number when it is numeric, else 0.
double NumberOrZero(const vb::Variant &value);
// 0 for Null, Empty or a value that is not numeric, else the value unchanged.
vb::Variant NumericOrZero(const vb::Variant &value);
// False for Empty, Null or blank. A text "TRUE"/"WAHR" (any case) is replaced by
// True in the caller's variable first; numbers give True unless 0.
bool BoolOrFalse(vb::Variant &value);
// The text up to the first character of code 0.
QString TrimAtNullChar(const vb::Variant &value);
// True when the text begins with "{\rtf1".
bool IsRTFText(const QString &text);

// ---- Counting, searching and delimited lists ----

// Non-overlapping occurrences of `part`, exact match; an empty part counts 0.
qint32 CountSubstring(const QString &text, const QString &part);
// Positions holding exactly `character`; 0 unless `character` is one character.
// Counted in 32 bits so that a long text cannot overflow the count.
qint32 CountChar(const QString &text, const QString &character);
// 1-based position of the first (or, fromEnd, the last) occurrence of the
// character, letters without regard to case; 0 when absent, for a blank text
// or a `character` that is not exactly one character.
qint32 FindCharPos(const QString &text, const QString &character, bool fromEnd);
// InStr that reports its failures (start below 1, a Null argument, a bad compare
// mode) with message 2543 and then gives Empty. Called as ([start], text, part,
// [compare]); when the first argument is a text it is the text and there is no start.
vb::Variant SafeInStr(const vb::Variant &arg1, const vb::Variant &arg2,
                      const std::optional<vb::Variant> &arg3 = std::nullopt,
                      const std::optional<vb::Variant> &arg4 = std::nullopt);
// True when one delimiter-separated part of the upper-cased list equals the
// upper-cased value (with `trimmed`, also after trimming both); False when list
// or value is blank.
bool IsInDelimitedList(const QString &list, const vb::Variant &value, const QString &delimiter, bool trimmed);
bool IsTextInList(const QString &list, const vb::Variant &value, const QString &delimiter);
// True when a non-blank numeric part, rounded to a whole number, equals `number`;
// False for a blank list or a number of 0 or less.
bool IsNumberInList(const QString &list, const vb::Variant &number, const QString &delimiter);
// Item n (from 1) among the first `count` items of the list; "" beyond them.
QString GetDelimitedItem(const QString &list, int n, int count, const QString &delimiter = QStringLiteral("|"));
// Item n of the list read with trimming, or its last item when n is greater
// than the count; Empty for a blank text or n below 1.
vb::Variant GetTokenAt(int n, const QString &text, const QString &separator);
// Element n - 1 of a 0-based array for 1 <= n <= size, else Empty.
template <typename T>
vb::Variant GetArrayItem(int n, const QList<T> &array)
{
    if (n < 1 || n > array.size())
        return vb::Variant();
    return vb::Variant(array.at(n - 1));
}

// The result of the last SplitToTokens: element 0 empty, tokens from 1, always
// at least the elements 0 to 1000.
extern QStringList Tokens;
// Splits the text into Tokens by the list-reading rule (separator letters
// matched without regard to case, empty tokens kept, no trimming); returns the
// number of tokens, 0 for a blank text.
qint16 SplitToTokens(const QString &text, const QString &delimiter);

// ---- Text transformations ----

// "&", "'", "<", ">" and the double quote as HTML entities; umlauts stay.
QString EscapeHtml(const QString &text);
QString RemoveAmpersands(const QString &text);
// Sets the access-key mark ("&") of a control's caption (its `text` property):
// in front of the first occurrence of a text `start` (without regard to case),
// or in front of the character at a numeric position; a blank text or 0 leaves
// the caption without one; start "&" changes nothing. Literal "&&" stay.
void SetAccessKey(QWidget *control, const vb::Variant &start);
// "," (and with alsoSemicolon ";") become "."; when the text holds an
// apostrophe, NUL, double quote, apostrophe, accents, backslash, "&" and "|"
// are removed.
QString StripSpecialChars(const QString &text, bool alsoSemicolon);
// One line of text: line breaks become blanks; Null stays Null.
vb::Variant FlattenLineBreaks(const vb::Variant &value);
// As FlattenLineBreaks, but every line break becomes a tab, so that the lines
// of a value become the fields of one tab-separated line.
vb::Variant ToTabbedLine(const vb::Variant &value);
// The first 5000 characters converted between the OEM code page (850) and the
// ANSI code page (Windows-1252); a character that the target code page lacks
// becomes its closest plain character, or "?".
QString OemToAnsi(const QString &text);
QString AnsiToOem(const QString &text);
// "red,green,blue" of a colour number (red in the low byte).
QString ColorToRGBText(qint32 color);
// Exchanges the `text` properties of two controls.
void SwapControlTexts(QWidget *a, QWidget *b);

// ---- Text buffer ----

// One module text for building long texts across several calls.
extern QString TextBuffer;
void SetTextBuffer(const QString &text);
void AppendTextBuffer(const QString &text);
vb::Variant GetTextBuffer();

// ---- Numbers and counters ----

// Comparisons as the runtime's operators: numbers by value, texts by character
// code; a comparison with Null is never true.
vb::Variant MinValue(const vb::Variant &a, const vb::Variant &b);
vb::Variant MaxValue(const vb::Variant &a, const vb::Variant &b);
vb::Variant Clamp(const vb::Variant &value, const vb::Variant &min, const vb::Variant &max);
// Adds 1 (Empty becomes 1); Null stays Null.
void Increment(vb::Variant &variable);
// Subtracts 1 when the value is numeric, else leaves it unchanged.
void Decrement(vb::Variant &variable);
double Log10(double x);
// The decimal separator of the current locale's number format.
QString GetDecimalSeparator();

// ---- Base64 (bytes are characters of the ANSI code page) ----

// No "=" padding: the text is padded with NUL to a multiple of 3 characters.
QString Base64Encode(const QString &text);
// Characters outside the alphabet count as index 0; trailing NULs are removed.
QString Base64Decode(const QString &text);
// Strict decoding (padding allowed, white space skipped); empty for a blank or
// malformed text.
QByteArray Base64ToBytes(const QString &text);
// Alphabet character at 0 to 63, "" outside.
QString GetBase64Char(int index);
// Index of the character in the alphabet, 0 when it is not there.
qint16 GetBase64Index(const QString &character);

// ---- Bits and bit-set texts ----

bool BitIsSet(qint32 value, qint32 mask);
// True when both texts hold "1" at some position within the shorter length.
bool BitStringIntersects(const QString &a, const QString &b);
// Within the shorter length: no "1" of a without a "1" in b, and at least one
// position with "1" in both.
bool BitStringCovers(const QString &a, const QString &b);
QString ByteToBits(quint8 n);
QString IntegerToBits(qint16 n);
QString LongToBits(qint32 n);
// The digits read as a binary number, most significant first; values beyond a
// byte saturate at 255.
quint8 BitsToByte(const QString &text);

// ---- Match codes ----

// An upper-case code under which names that sound alike meet; level 0 or below
// only trims and upper-cases, higher levels fold more spellings together (1 to 3).
QString MakeMatchCode(const QString &text, qint16 level);

// ---- Sorting and searching arrays (elements 1 to size - 1) ----

void HeapSortIntegers(QList<qint16> &array, bool descending);
// Every exchange is made in `mirror` too when it has the same size; the event
// loop runs after each round.
void HeapSortDoubles(QList<double> &array, bool descending, const std::function<void(int, int)> &exchangeMirror);
template <typename M>
void HeapSortDoubles(QList<double> &array, QList<M> &mirror, bool descending)
{
    const bool sameSize = mirror.size() == array.size();
    HeapSortDoubles(array, descending, [&](int i, int j) {
        if (sameSize)
            mirror.swapItemsAt(i, j);
    });
}
void BubbleSortIntegers(QList<qint16> &array, bool descending);
void BubbleSortLongs(QList<qint32> &array, bool descending);
void BubbleSortDoubles(QList<double> &array, bool descending);
void BubbleSortTexts(QStringList &array, bool descending, bool caseSensitive);
// Ascending quicksort of elements low to high (defaults: 0 and size - 1; both
// are kept inside the array). The second argument is not used.
void QuickSortValues(QList<vb::Variant> &array, const vb::Variant &unused = vb::Variant(),
                     std::optional<int> low = std::nullopt, std::optional<int> high = std::nullopt);
// The "|" list sorted by character code, each item followed by "|"; leaves
// the items in Tokens.
QString SortPipeList(const QString &list);
// Binary search in an ascending array; low 0 is taken as 1, high 0 as size - 1.
// The index of an element equal to the value, 0 when there is none.
qint32 BinarySearchInteger(qint16 value, const QList<qint16> &array, int low = 0, int high = 0);
qint32 BinarySearchLong(qint32 value, const QList<qint32> &array, int low = 0, int high = 0);
// The same for texts, compared in the caller's mode (0 exact, 1 without regard
// to case) throughout.
qint32 BinarySearchText(const QString &text, const QStringList &array, int low, int high, int compareMode);

}  // namespace VBTools
