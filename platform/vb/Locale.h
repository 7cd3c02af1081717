#pragma once

// The regional settings that the runtime's conversions read: CStr, IsNumeric,
// CDate and Format. One setting for the whole process, German by default;
// tests switch it with ScopedLocale.

#include <QString>
#include <QStringList>

namespace vb {

struct Locale {
    QChar decimal;
    QChar thousands;
    QChar dateSeparator;   // what "/" in a date format stands for
    QChar timeSeparator;   // what ":" in a date format stands for
    enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay } dateOrder = DateOrder::DayMonthYear;
    int firstDayOfWeek = 1;  // what 0 ("the system's") means: 1 Sunday, 2 Monday, ...

    // Patterns written in Format's own tokens (d, m, y, h, n, s, AMPM).
    QString shortDate;
    QString longDate;
    QString mediumDate;
    QString longTime;
    QString currency;  // the "Currency" number format, sections allowed
    QString currencySymbol;

    QString am;  // time designators; empty on a 24-hour system
    QString pm;
    QString trueText;  // Format's "True/False"
    QString falseText;
    QString yesText;   // Format's "Yes/No"
    QString noText;
    QString onText;    // Format's "On/Off"
    QString offText;

    QStringList monthNames;         // January first
    QStringList monthAbbreviations;
    QStringList dayNames;           // Sunday first
    QStringList dayAbbreviations;

    static Locale german();   // de_DE as Windows presents it
    static Locale english();  // en_US
};

const Locale &currentLocale();
void setLocale(const Locale &locale);

// Sets a locale for the lifetime of the object and restores the previous one.
class ScopedLocale {
public:
    explicit ScopedLocale(const Locale &locale);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale &) = delete;
    ScopedLocale &operator=(const ScopedLocale &) = delete;

private:
    Locale m_saved;
};

}  // namespace vb
