#pragma once

// Small pieces of the ODBC backend: owned handles, the diagnostic records as
// engine errors, column values as Variants and parameters from Variants.

#include <sql.h>
#include <sqlext.h>

#include <QString>
#include <deque>

#include "platform/db/Engine.h"

namespace db::odbc {

inline const QString kSource = QStringLiteral("ODBC");

inline bool succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

inline const SQLWCHAR *wide(const QString &text)
{
    return reinterpret_cast<const SQLWCHAR *>(text.utf16());
}

// An ODBC statement handle, freed with the object.
class StatementHandle {
public:
    StatementHandle() = default;
    ~StatementHandle() { reset(); }
    StatementHandle(const StatementHandle &) = delete;
    StatementHandle &operator=(const StatementHandle &) = delete;
    // Allocates a statement on the connection; false when that fails.
    bool allocate(SQLHDBC dbc);
    void reset();
    SQLHSTMT get() const { return m_stmt; }

private:
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
};

// Fills the list with the diagnostic records of `handle` and then the raised
// entry 3146 with the text `raised` ("ODBC--call failed." when null).
// Password values in the texts are masked.
void setDiagnostics(ErrorList &errors, SQLSMALLINT handleType, SQLHANDLE handle,
                    const QString &raised = QString());

// A text column of a catalogue answer; null when the column is NULL.
QString textColumn(SQLHSTMT stmt, int column);
// A whole-number column of a catalogue answer; `fallback` when NULL.
qint64 integerColumn(SQLHSTMT stmt, int column, qint64 fallback = 0);

// A described result column.
struct ColumnShape {
    QString name;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    bool nullable = true;
};

// The engine's field type for an ODBC data type.
int fieldTypeOf(SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits);

// Reads column `column` (1-based) of the current row as the value a field of
// type `fieldType` holds. False when the driver fails (diagnostics are on the
// statement).
bool readValue(SQLHSTMT stmt, int column, int fieldType, vb::Variant &out);

// Bound parameters: the values live in the object until it is destroyed.
class Parameters {
public:
    // Binds `value` as parameter number size()+1 for a column of `shape`.
    bool bind(SQLHSTMT stmt, const vb::Variant &value, const ColumnShape &shape);
    int size() const { return int(m_texts.size()); }

private:
    // Deques: bound addresses stay where they are as parameters are added.
    std::deque<QString> m_texts;
    std::deque<SQLLEN> m_lengths;
};

}  // namespace db::odbc
