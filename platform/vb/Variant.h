#pragma once

// A value of any kind with the coercion rules of the classic BASIC runtime:
// Empty and Null are distinct, numbers widen as needed, dates are day numbers
// counted from 30.12.1899 (day 0) with the time of day as the fraction.

#include <QString>
#include <QtGlobal>

namespace vb {

enum class VarType {
    Empty = 0,
    Null = 1,
    Integer = 2,   // 16-bit
    Long = 3,      // 32-bit
    Double = 5,
    Currency = 6,  // fixed point, 4 decimals
    Date = 7,
    String = 8,
    Boolean = 11,
    Byte = 17,
};

class Variant {
public:
    Variant() = default;  // Empty
    Variant(bool b);
    Variant(qint16 i);
    Variant(int i);        // Long
    Variant(qint64 i);     // Long when it fits, else Double
    Variant(double d);
    Variant(const QString &s);
    Variant(QString &&s);
    Variant(const char *s);
    Variant(const QChar &c);

    static Variant null();
    static Variant empty() { return Variant(); }
    static Variant byte(quint8 b);
    static Variant currency(double value);  // rounded to 4 decimals
    static Variant date(double dayNumber);

    VarType type() const { return m_type; }
    bool isEmpty() const { return m_type == VarType::Empty; }
    bool isNull() const { return m_type == VarType::Null; }
    bool isString() const { return m_type == VarType::String; }
    bool isNumberType() const;  // stored as a number (Boolean and Date included)
    bool isPlainNumber() const; // Integer, Long, Double, Currency or Byte
    bool isNumeric() const;     // IsNumeric: a number, Empty, or a text that reads as a number
    bool isDate() const { return m_type == VarType::Date; }

    // Coercions; each follows the runtime's rule (CBool, CInt, CLng, CDbl, CStr,
    // CDate). Texts are read in the current locale (platform/vb/Locale.h).
    // Null gives the neutral value (false, 0, ""); `ok` tells whether the coercion
    // was valid (a Null or a text that is no number is not).
    bool toBool(bool *ok = nullptr) const;
    qint16 toInt(bool *ok = nullptr) const;   // CInt: banker's rounding
    qint32 toLong(bool *ok = nullptr) const;  // CLng: banker's rounding
    double toDouble(bool *ok = nullptr) const;
    // CStr; Null and Empty give "". Numbers with the locale's decimal sign
    // ("1,5"), dates as "General Date" ("31.12.2020 14:05:00").
    QString toString() const;
    double toDate(bool *ok = nullptr) const;  // CDate as a day number; a text must read as a date

    // Raw stored number (Boolean -1/0, Date as day number); 0 for text.
    double number() const { return m_num; }
    const QString &text() const { return m_str; }

    bool operator==(const Variant &o) const;  // same type and value
    bool operator!=(const Variant &o) const { return !(*this == o); }

private:
    VarType m_type = VarType::Empty;
    double m_num = 0;
    QString m_str;
};

// Comparison as the `<`, `=`, `>` operators of the runtime: numbers by value,
// texts by character code (binary) or without regard to case (text compare),
// Empty against a text as "", a number against a numeric text by value (a
// date also against a date text), a number before a text that is none.
// Where the runtime would give Null, Null sorts before every other value.
// Returns -1, 0 or 1.
int compare(const Variant &a, const Variant &b, bool textCompare = false);

}  // namespace vb
