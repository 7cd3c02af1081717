/*
 * Builds the German and the English regional settings and holds the one setting that the whole
 * process shares. The setting lives in a single object behind current(); currentLocale() hands out
 * a const reference to it, while setLocale() and ScopedLocale overwrite it in place. A reference
 * taken earlier therefore shows the new values after a switch. Nothing here locks, so a switch
 * must not overlap with a read on another thread.
 */
#include "platform/vb/Locale.h"

namespace vb {

Locale Locale::german()
{
    Locale l;
    l.decimal = QLatin1Char(',');
    // The same character as the date separator. IsNumericText skips it after a digit, so
    // "01.02.2024" also reads as the number 1022024.
    l.thousands = QLatin1Char('.');
    l.dateSeparator = QLatin1Char('.');
    l.timeSeparator = QLatin1Char(':');
    l.dateOrder = DateOrder::DayMonthYear;
    l.firstDayOfWeek = 2;
    l.shortDate = QStringLiteral("dd.mm.yyyy");
    l.longDate = QStringLiteral("dddd, d. mmmm yyyy");
    l.mediumDate = QStringLiteral("dd. mmm yy");
    l.longTime = QStringLiteral("hh:nn:ss");
    // "," and "." are pattern placeholders here, not the German signs set above, so they must not
    // be swapped to match them. The second section, for negative numbers, carries its own minus
    // sign.
    l.currency = QStringLiteral("#,##0.00 \u20AC;-#,##0.00 \u20AC");
    l.currencySymbol = QStringLiteral("\u20AC");
    l.trueText = QStringLiteral("Wahr");
    l.falseText = QStringLiteral("Falsch");
    l.yesText = QStringLiteral("Ja");
    l.noText = QStringLiteral("Nein");
    l.onText = QStringLiteral("Ein");
    l.offText = QStringLiteral("Aus");
    l.monthNames = {QStringLiteral("Januar"),    QStringLiteral("Februar"), QStringLiteral("M\u00E4rz"),
                    QStringLiteral("April"),     QStringLiteral("Mai"),     QStringLiteral("Juni"),
                    QStringLiteral("Juli"),      QStringLiteral("August"),  QStringLiteral("September"),
                    QStringLiteral("Oktober"),   QStringLiteral("November"), QStringLiteral("Dezember")};
    // Listed in full because "Mrz" is not the start of "März", so cutting the names as english()
    // does would not give it.
    l.monthAbbreviations = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mrz"),
                            QStringLiteral("Apr"), QStringLiteral("Mai"), QStringLiteral("Jun"),
                            QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                            QStringLiteral("Okt"), QStringLiteral("Nov"), QStringLiteral("Dez")};
    l.dayNames = {QStringLiteral("Sonntag"),    QStringLiteral("Montag"),  QStringLiteral("Dienstag"),
                  QStringLiteral("Mittwoch"),   QStringLiteral("Donnerstag"), QStringLiteral("Freitag"),
                  QStringLiteral("Samstag")};
    l.dayAbbreviations = {QStringLiteral("So"), QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"),
                          QStringLiteral("Do"), QStringLiteral("Fr"), QStringLiteral("Sa")};
    return l;
}

Locale Locale::english()
{
    Locale l;
    l.decimal = QLatin1Char('.');
    l.thousands = QLatin1Char(',');
    l.dateSeparator = QLatin1Char('/');
    l.timeSeparator = QLatin1Char(':');
    l.dateOrder = DateOrder::MonthDayYear;
    l.firstDayOfWeek = 1;
    l.shortDate = QStringLiteral("m/d/yyyy");
    l.longDate = QStringLiteral("dddd, mmmm d, yyyy");
    l.mediumDate = QStringLiteral("dd-mmm-yy");
    l.longTime = QStringLiteral("h:nn:ss AMPM");
    // Negative amounts stand in brackets without a minus sign. IsNumericText reads them back:
    // "($1,234.50)" gives -1234.5 under this locale.
    l.currency = QStringLiteral("$#,##0.00;($#,##0.00)");
    l.currencySymbol = QStringLiteral("$");
    l.am = QStringLiteral("AM");
    l.pm = QStringLiteral("PM");
    l.trueText = QStringLiteral("True");
    l.falseText = QStringLiteral("False");
    l.yesText = QStringLiteral("Yes");
    l.noText = QStringLiteral("No");
    l.onText = QStringLiteral("On");
    l.offText = QStringLiteral("Off");
    l.monthNames = {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                    QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
                    QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
                    QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    // Needs monthNames filled first; "September" gives "Sep".
    for (const QString &m : l.monthNames)
        l.monthAbbreviations << m.left(3);
    l.dayNames = {QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                  QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
                  QStringLiteral("Saturday")};
    for (const QString &d : l.dayNames)
        l.dayAbbreviations << d.left(3);
    return l;
}

// The file's only writable access to the setting; callers outside get the const view from
// currentLocale().
static Locale &current()
{
    // Created on the first call, so static initialisers in other files can already use it.
    static Locale locale = Locale::german();
    return locale;
}

const Locale &currentLocale()
{
    return current();
}

void setLocale(const Locale &locale)
{
    current() = locale;
}

// The member initialiser copies the old setting before the body overwrites it.
ScopedLocale::ScopedLocale(const Locale &locale) : m_saved(current())
{
    current() = locale;
}

// Also undoes any setLocale() made during the object's lifetime. Nested objects must end in
// reverse order, as block scope ensures, or an older setting comes back.
ScopedLocale::~ScopedLocale()
{
    current() = m_saved;
}

}  // namespace vb
