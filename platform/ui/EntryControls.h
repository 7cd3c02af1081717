#pragma once

// Entry controls for numbers, dates and times and a Boolean value, beside the
// plain text box. Forms tell them apart by type; their values are texts, as
// the forms read and write them. The framework's binding and date helpers
// work on these types.

#include <QCheckBox>
#include <QLineEdit>
#include <QString>

namespace ui {

// A whole number (32-bit): digits with an optional leading minus.
class IntegerEntry : public QLineEdit {
    Q_OBJECT
public:
    explicit IntegerEntry(QWidget *parent = nullptr);
};

// A decimal number in the runtime locale's format (German: "1.234,5").
class DecimalEntry : public QLineEdit {
    Q_OBJECT
public:
    explicit DecimalEntry(QWidget *parent = nullptr);
};

// A date or time typed as text. Format 0 shows the program's date format;
// format 5 follows the user-defined pattern ("DD.MM.YYYY", "HH:NN",
// "HH:NN:SS"). The text may be empty (no value).
class DateTimeEntry : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int DefaultDate = 0;
    static constexpr int UserDefined = 5;

    explicit DateTimeEntry(QWidget *parent = nullptr);

    int dateTimeFormat() const { return m_format; }
    void setDateTimeFormat(int format);
    QString userDefinedFormat() const { return m_pattern; }
    void setUserDefinedFormat(const QString &pattern);

    // What an empty box shows of the expected input, in German letters:
    // "TT.MM.JJJJ", "HH:MM", "HH:MM:SS".
    static QString FormatHint(int format, const QString &pattern);

private:
    void showHint();

    int m_format = DefaultDate;
    QString m_pattern;
};

// A Boolean entry drawn as a check box: value 1 checked, 0 not.
class BooleanEntry : public QCheckBox {
    Q_OBJECT
public:
    explicit BooleanEntry(QWidget *parent = nullptr);

    int value() const { return isChecked() ? 1 : 0; }
    void setValue(int value) { setChecked(value != 0); }
};

}  // namespace ui
