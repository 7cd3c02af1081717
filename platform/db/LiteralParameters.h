#pragma once

// Splits the literal values out of a data-changing statement: "INSERT INTO
// T (A, B) VALUES (1, 'x')" becomes the shape "INSERT INTO T (A, B) VALUES
// (?, ?)" and the values 1 and "x". Statements of one shape then share one
// prepared statement, which is what makes many single-row inserts fast.

#include <QString>
#include <vector>

namespace db {

struct LiteralValue {
    enum Kind { Integer, Real, Text } kind = Text;
    qint64 integer = 0;
    double real = 0;
    // A text: its characters in the statement, or (when it held doubled
    // quotes) the text itself.
    qsizetype start = 0;
    qsizetype length = 0;
    QString unquoted;
};

// False when the statement is left as it is: not an INSERT, UPDATE or
// DELETE, no literal in it, or something whose meaning a parameter could
// change (ORDER BY 1, LIMIT, a parameter of its own, a hex number, a comment).
bool splitLiterals(const QString &sql, QString *shape, std::vector<LiteralValue> *values);

}  // namespace db
