#pragma once

// Dates as the runtime keeps them: a day number counted from 30.12.1899
// (day 0) with the time of day as the fraction. Before day 0 the whole part
// still names the day and the fraction's size the time: -1.25 is 29.12.1899
// 06:00. Valid dates run from 1.1.100 to 31.12.9999.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <functional>

#include "platform/vb/Variant.h"

namespace vb {

constexpr double kMinDate = -657434.0;                       // 01.01.0100
constexpr double kMaxDate = 2958465.0 + 86399.0 / 86400.0;   // 31.12.9999 23:59:59

// Day number <-> Qt. Times are taken to the nearest second.
double fromQDate(const QDate &date);
double fromQTime(const QTime &time);
double fromDateTime(const QDateTime &dateTime);  // the date and time as shown, no zone shift
QDate toQDate(double day);                        // invalid outside kMinDate..kMaxDate
QTime toQTime(double day);
QDateTime toDateTime(double day);                 // local time

// The clock behind Now, Date, Time and Timer and behind a date text without a
// year. Empty restores the system clock; the platform and tests set their own.
using ClockSource = std::function<QDateTime()>;
void setClockSource(ClockSource source);
QDateTime currentDateTime();
double Now();
double Date();   // today, no time
double Time();   // the time of day, no date
double Timer();  // seconds since midnight

// DateSerial and TimeSerial carry over out-of-range parts (month 13, day 0,
// minute -1) as the runtime does; years 0..29 are 2000..2029, 30..99 are
// 1930..1999. `ok` is false outside the valid dates.
double DateSerial(int year, int month, int day, bool *ok = nullptr);
double TimeSerial(int hour, int minute, int second);

int Year(double day);
int Month(double day);
int Day(double day);
int Hour(double day);
int Minute(double day);
int Second(double day);
// 1..7 counted from `firstDayOfWeek` (1 = Sunday ... 7 = Saturday, 0 = the
// locale's first day).
int Weekday(double day, int firstDayOfWeek = 1);

// Intervals: "yyyy" years, "q" quarters, "m" months, "y"/"d"/"w" days, "ww"
// weeks, "h" hours, "n" minutes, "s" seconds (any case). `number` is rounded
// to a whole number; a month end is kept inside the target month (31.01. +
// 1 month is 28./29.02.). `ok` is false for an unknown interval or a result
// outside the valid dates.
double DateAdd(const QString &interval, double number, double date, bool *ok = nullptr);
// Counts the interval's boundaries between the two dates ("d": midnights,
// "h": full hours, "yyyy": new years, "ww": first days of the week); "w"
// counts whole weeks of seven days.
qint64 DateDiff(const QString &interval, double date1, double date2, int firstDayOfWeek = 1,
                bool *ok = nullptr);
// `firstWeekOfYear`: 1 the week of 1 January, 2 the first week with four days,
// 3 the first full week.
int DatePart(const QString &interval, double date, int firstDayOfWeek = 1, int firstWeekOfYear = 1,
             bool *ok = nullptr);
int WeekOfYear(double date, int firstDayOfWeek = 1, int firstWeekOfYear = 1);

// A date or time text in the current locale's order ("31.12.2020",
// "1.6.23", "1.6." this year, "31. Dezember 2020", "2020-12-31", "14:05",
// "7:5:30", "31.12.2020 14:05", "2:05 PM"). Two-digit years as DateSerial.
bool ParseDateText(const QString &text, double *day);
// IsDate: a Date value, or a text that ParseDateText reads.
bool IsDate(const Variant &value);
// DateValue and TimeValue of a text: only the date, only the time.
double DateValue(const QString &text, bool *ok = nullptr);
double TimeValue(const QString &text, bool *ok = nullptr);

}  // namespace vb
