#pragma once

// Dates and times of the helper module: the program's date and time formats,
// null-safe conversions of field values, small date arithmetic, waiting, and
// the completion of a typed date.
//
// In the formats "d" is the day, "m" the month, "y" the year, "h" the hour,
// "n" the minute and "s" the second. Dates are day numbers (0 = 30.12.1899,
// the zero date, which several routines treat as "no date").

#include <QString>
#include <QtGlobal>

#include "platform/vb/Variant.h"

class QLineEdit;

namespace VBTools {

// ---- formats -------------------------------------------------------------------
// Worked out once from the locale before first use (InitDateFormats); the
// time formats do not follow the locale.

// The locale's short-date pattern as written ("dd.mm.yyyy").
const QString &LocaleDatePattern();
// The program's date format: the locale pattern with one-digit day and month
// fields widened to two digits.
const QString &DateFormat();
const QString &TimeFormat();  // "hh:nn"
const QString &TimeFormatSeconds();  // "hh:nn:ss"
const QString &DateTimeFormat();  // DateFormat() + " hh:nn"
const QString &DateTimeFormatSeconds();  // DateFormat() + " hh:nn:ss"

// (Re)computes the formats from the current locale.
void InitDateFormats();
bool PrepareDateFormats();

QString GetShortDatePattern();
QString GetShortTimePattern();
QString GetLongTimePattern();
QString GetDateSeparator();

// ---- conversions and formatting --------------------------------------------------
// None of these fails: a value that does not convert gives the "empty" result.

// Null for Null, a blank text, the zero date or a value that is no date.
vb::Variant DateOrNull(const vb::Variant &value);
// The zero date for Null, a blank text or a value that is no date.
double DateOrZero(const vb::Variant &value);
// The time of day without seconds as a date value; Null for Null, a blank
// text or a value that is no time.
vb::Variant TimeOrNull(const vb::Variant &value);
// The time value of the text; the zero date when it is none.
double TimeValueOrZero(const vb::Variant &value);
// "" for Null, a non-date or the zero date.
QString FormatDateOrEmpty(const vb::Variant &value);
// "" for Null, a blank text, a non-time or midnight.
QString FormatTimeOrEmpty(const vb::Variant &value);
// A value with a time of day in DateTimeFormat(), one without in DateFormat().
QString FormatDateTimeOrEmpty(const vb::Variant &value);
bool IsZeroDate(double date);
// "8" -> "08:00", "8:" -> "08:00", ":30" -> "00:30"; the caller's text is trimmed.
QString NormalizeTimeText(QString &text);

// ---- arithmetic ---------------------------------------------------------------

// time2 - time1 in the interval's unit (as DateDiff); a negative difference is
// taken again from time1 today to time2 tomorrow. 0 when either is the zero date.
qint16 TimeDiff(const QString &interval, double time1, double time2);
// Completed years from date1 to date2.
qint32 YearsBetween(double date1, double date2);
// Moves the date in a non-blank control forward to the next given weekday
// (1 Sunday ... 7 Saturday; the same day stays).
void MoveToWeekday(QLineEdit *control, int weekday);
// The date a user typed (partial, without separators, day or month out of
// range) completed in DateFormat(). Never fails: what cannot be read gives today.
// min and max are dates or date texts; min + max <= 0 means no bounds.
QString CompleteDateInput(const QString &text, const vb::Variant &min, const vb::Variant &max, bool allowFuture);

// ---- waiting and timing -------------------------------------------------------

// Waits until the clock has passed now + seconds (0 to 59); with yield, window
// events run meanwhile.
void WaitSeconds(qint16 seconds, bool yield = false);
// 0 starts the stopwatch and gives False; otherwise True when at least that
// many milliseconds have passed since the start.
bool CheckElapsed(qint32 milliseconds);

}  // namespace VBTools
