/*
 * Builds text boxes that refuse unsuitable keystrokes or show the expected input as a placeholder.
 * The two number boxes share one validator, which differs only in whether the locale's separators
 * are allowed. The date box checks nothing: a change of format or pattern recomputes its hint from
 * both stored values, so the two setters may be called in any order.
 */
#include "platform/ui/EntryControls.h"

#include <QValidator>

#include "platform/vb/Locale.h"

namespace ui {

namespace {

// Accepts what may still become a number while it is typed: digits, one
// leading minus and, for decimals, the locale's decimal and thousands signs.
// Texts put in by the program are not checked (QLineEdit::setText).
class NumberValidator : public QValidator {
public:
    NumberValidator(bool decimal, QObject *parent) : QValidator(parent), m_decimal(decimal) {}

    State validate(QString &input, int &) const override
    {
        const vb::Locale &locale = vb::currentLocale();
        bool seenDecimal = false;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c.isDigit())
                continue;
            if (c == QLatin1Char('-') && i == 0)
                continue;
            // Separators are taken only before the decimal sign, and group sizes are not checked:
            // with German signs "1.234,5" passes, while "1,2.3" stops at the point.
            if (m_decimal && c == locale.thousands && !seenDecimal)
                continue;
            if (m_decimal && c == locale.decimal && !seenDecimal) {
                seenDecimal = true;
                continue;
            }
            return Invalid;
        }
        // Empty text and a lone minus get here too, so code that reads the box must expect both.
        return Acceptable;
    }

private:
    bool m_decimal;
};

}  // namespace

IntegerEntry::IntegerEntry(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new NumberValidator(false, this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

DecimalEntry::DecimalEntry(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new NumberValidator(true, this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

DateTimeEntry::DateTimeEntry(QWidget *parent) : QLineEdit(parent)
{
    showHint();
}

void DateTimeEntry::setDateTimeFormat(int format)
{
    m_format = format;
    showHint();
}

void DateTimeEntry::setUserDefinedFormat(const QString &pattern)
{
    m_pattern = pattern;
    showHint();
}

void DateTimeEntry::showHint()
{
    setPlaceholderText(FormatHint(m_format, m_pattern));
}

QString DateTimeEntry::FormatHint(int format, const QString &pattern)
{
    QString source;
    // A blank user-defined pattern falls through to the locale's short date; formats other than 0
    // and 5 give no hint.
    if (format == UserDefined && !pattern.trimmed().isEmpty())
        source = pattern.trimmed().toUpper();
    else if (format == DefaultDate || format == UserDefined)
        source = vb::currentLocale().shortDate.toUpper().replace(QLatin1Char('/'), vb::currentLocale().dateSeparator);
    else
        return QString();
    // Day, year and minute letters as a German user reads them.
    QString hint;
    // Works letter by letter into a new string: "HH:NN" becomes "HH:MM", and a month's M stays.
    for (const QChar c : source) {
        switch (c.unicode()) {
        case 'D': hint += QLatin1Char('T'); break;
        case 'Y': hint += QLatin1Char('J'); break;
        case 'N': hint += QLatin1Char('M'); break;
        default: hint += c; break;
        }
    }
    return hint;
}

BooleanEntry::BooleanEntry(QWidget *parent) : QCheckBox(parent) {}

}  // namespace ui
