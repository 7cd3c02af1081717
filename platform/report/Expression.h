#pragma once

// Expressions of the layouts: texts in double quotes, numbers, names of
// variables and fields (a name with blanks or other signs in square
// brackets), "+" (sum of numbers, else joined texts), "-", "*", "/",
// comparisons (= <> < > <= >=), And, Or, Not, parentheses and a few
// functions: Page(), Str$(x), Upper$(x), Lower$(x), Trim$(x), Len(x),
// Left$(x, n), Empty(x), If(c, a, b), Date$().

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace report {

struct Value {
    enum class Kind { Text, Number, Boolean, Rtf, Drawing };
    Kind kind = Kind::Text;
    QString text;
    double number = 0;
    bool boolean = false;

    static Value ofText(const QString &t) { return Value{Kind::Text, t, 0, false}; }
    static Value ofNumber(double n) { return Value{Kind::Number, {}, n, false}; }
    static Value ofBool(bool b) { return Value{Kind::Boolean, {}, 0, b}; }
    QString toText() const;
    double toNumber() const;
    bool truth() const;
};

class Expression {
public:
    Expression();
    ~Expression();
    Expression(Expression &&) noexcept;
    Expression &operator=(Expression &&) noexcept;

    // False with a message when the text is no expression. An empty text is
    // a valid expression of the empty text.
    bool parse(const QString &text, QString *error = nullptr);
    // The names the expression reads, in their first spelling.
    const QStringList &names() const { return m_names; }
    bool isEmpty() const;
    // A lone name, or empty.
    QString singleName() const;

    using Lookup = std::function<const Value *(const QString &name)>;
    Value eval(const Lookup &lookup, int page) const;

    struct Node;

private:
    std::vector<Node> m_nodes;
    int m_root = -1;
    QStringList m_names;
};

}  // namespace report
