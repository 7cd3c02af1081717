/*
 * Turns raw ODBC calls into the engine's terms: owned statement handles, error entries, Variants
 * read from columns and Variants bound as parameters. fieldTypeOf() is the hinge: the type it
 * gives is what readValue() takes to choose how a column is fetched, and Parameters::bind() asks
 * it whether a column takes text. Functions that return false leave the reason on the ODBC handle,
 * so setDiagnostics() has to run before the next ODBC call on that handle, which discards the
 * records.
 */
#include "platform/db/OdbcSupport.h"

#include <QDateTime>

#include "platform/db/OdbcBackend.h"
#include "platform/vb/Dates.h"

namespace db::odbc {

// A handle still held is freed first, so one object can serve several statements in turn.
bool StatementHandle::allocate(SQLHDBC dbc)
{
    reset();
    return succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_stmt));
}

// The handle is set back to null so that a second call, such as the destructor's after an explicit
// reset(), frees nothing twice.
void StatementHandle::reset()
{
    if (m_stmt != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    m_stmt = SQL_NULL_HSTMT;
}

void setDiagnostics(ErrorList &errors, SQLSMALLINT handleType, SQLHANDLE handle, const QString &raised)
{
    errors.clear();
    // Records count from 1, and the first number without a record ends the loop. A null handle has
    // none to ask for, so the list then holds the raised entry alone.
    for (SQLSMALLINT record = 1; handle != SQL_NULL_HANDLE; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[1024];
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetDiagRecW(handleType, handle, record, state, &native, message, SQLSMALLINT(std::size(message)),
                           &length);
        if (!succeeded(rc))
            break;
        // On a message too long for the buffer the driver reports the full length, not the part it
        // wrote. The limit of 1023 characters keeps the read inside the buffer and leaves out the
        // terminating zero.
        const qsizetype shown = std::min<qsizetype>(length, qsizetype(std::size(message)) - 1);
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(message), shown).trimmed();
        const QString sqlState = QString::fromUtf16(reinterpret_cast<const char16_t *>(state), 5);
        // A native code of 0 carries no server number, so such a record gets the general ODBC
        // number instead.
        errors.add(DbError{native != 0 ? int(native) : err::OdbcCallFailed,
                           maskConnectSecrets(QStringLiteral("%1 (SQLSTATE %2)").arg(text, sqlState)), kSource});
    }
    errors.add(DbError{err::OdbcCallFailed, raised.isNull() ? QStringLiteral("ODBC--call failed.") : raised,
                       kSource});
}

namespace {

// Reads a character or binary column in pieces. False when the driver fails.
bool readLong(SQLHSTMT stmt, int column, bool binary, QString &text, bool *isNull)
{
    *isNull = false;
    text.clear();
    QByteArray bytes;
    char buffer[4096];
    const SQLSMALLINT cType = binary ? SQL_C_BINARY : SQL_C_WCHAR;
    // A wide text piece ends in a terminating zero of two bytes.
    const SQLLEN room = binary ? SQLLEN(sizeof buffer) : SQLLEN(sizeof buffer) - 2;
    // Each SQLGetData call goes on where the one before stopped. SQL_SUCCESS_WITH_INFO means that
    // more is left, plain SQL_SUCCESS that this was the last piece.
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, SQLUSMALLINT(column), cType, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        if (!succeeded(rc))
            return false;
        if (indicator == SQL_NULL_DATA) {
            *isNull = true;
            return true;
        }
        // The indicator tells the bytes left before this call, not the bytes delivered. A text of
        // 3000 characters reports 6000, of which 4094 bytes (2047 characters) fit; the next call
        // reports 1906 and brings the other 953.
        const SQLLEN got = (indicator == SQL_NO_TOTAL || indicator > room) ? room : indicator;
        if (binary)
            bytes.append(buffer, got);
        else
            text.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), got / 2));
        if (rc == SQL_SUCCESS)
            break;
    }
    // Latin-1 maps each byte to the character of the same code, so binary data passes through a
    // QString without loss.
    if (binary)
        text = QString::fromLatin1(bytes);
    return true;
}

// On NULL the driver leaves the value as the caller set it, so isNull must be looked at before the
// value is used.
template <typename T>
bool readFixed(SQLHSTMT stmt, int column, SQLSMALLINT cType, T *value, bool *isNull)
{
    SQLLEN indicator = 0;
    if (!succeeded(SQLGetData(stmt, SQLUSMALLINT(column), cType, value, sizeof(T), &indicator)))
        return false;
    *isNull = indicator == SQL_NULL_DATA;
    return true;
}

// Numbers count as true when not zero, so "1" and "-1" both do. Any text outside the four words
// below, the empty one included, is false.
bool truthOf(const QString &text)
{
    const QString t = text.trimmed().toLower();
    bool numeric = false;
    const double n = t.toDouble(&numeric);
    if (numeric)
        return n != 0;
    return t == QLatin1String("t") || t == QLatin1String("true") || t == QLatin1String("y") ||
           t == QLatin1String("yes");
}

}  // namespace

QString textColumn(SQLHSTMT stmt, int column)
{
    QString text;
    bool isNull = false;
    if (!readLong(stmt, column, false, text, &isNull) || isNull)
        return QString();
    return text;
}

// The fallback also stands in when the driver fails, so a caller cannot tell that from NULL.
qint64 integerColumn(SQLHSTMT stmt, int column, qint64 fallback)
{
    qint64 value = 0;
    bool isNull = false;
    if (!readFixed(stmt, column, SQL_C_SBIGINT, &value, &isNull) || isNull)
        return fallback;
    return value;
}

int fieldTypeOf(SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits)
{
    switch (sqlType) {
    case SQL_BIT:
        return dbBoolean;
    case SQL_TINYINT:
        return dbByte;
    case SQL_SMALLINT:
        return dbInteger;
    case SQL_INTEGER:
    case SQL_BIGINT:
        return dbLong;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        // Nine digits always fit 32 bits, ten may not: NUMERIC(9,0) becomes dbLong, NUMERIC(10,0)
        // dbDouble and NUMERIC(19,4) dbCurrency.
        if (digits == 0 && size > 0 && size <= 9)
            return dbLong;
        return digits == 4 && size == 19 ? dbCurrency : dbDouble;
    case SQL_REAL:
        return dbSingle;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return dbDouble;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP:
        return dbDate;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return dbTimeOfDay;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        // A size of 0 means that the driver knows no limit, so it counts as memo like anything
        // above 255.
        return size > 0 && size <= 255 ? dbText : dbMemo;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        return dbMemo;
    case SQL_BINARY:
    case SQL_VARBINARY:
        return size > 0 && size <= 255 ? dbBinary : dbLongBinary;
    case SQL_LONGVARBINARY:
        return dbLongBinary;
    default:
        return dbText;
    }
}

bool readValue(SQLHSTMT stmt, int column, int fieldType, vb::Variant &out)
{
    bool isNull = false;
    bool ok = true;
    switch (fieldType) {
    case dbByte:
    case dbInteger:
    case dbLong: {
        qint64 n = 0;
        ok = readFixed(stmt, column, SQL_C_SBIGINT, &n, &isNull);
        // A number outside the range of its field type keeps its value as a wider integer instead
        // of being cut: 300 in a dbByte field stays 300.
        if (fieldType == dbByte && n >= 0 && n <= 255)
            out = vb::Variant::byte(quint8(n));
        else if (fieldType == dbInteger && n >= -32768 && n <= 32767)
            out = vb::Variant(qint16(n));
        else
            out = vb::Variant(n);
        break;
    }
    case dbCurrency:
    case dbSingle:
    case dbDouble: {
        double d = 0;
        ok = readFixed(stmt, column, SQL_C_DOUBLE, &d, &isNull);
        out = fieldType == dbCurrency ? vb::Variant::currency(d) : vb::Variant(d);
        break;
    }
    case dbDate: {
        SQL_TIMESTAMP_STRUCT ts{};
        ok = readFixed(stmt, column, SQL_C_TYPE_TIMESTAMP, &ts, &isNull);
        const QDateTime dt(QDate(ts.year, ts.month, ts.day), QTime(ts.hour, ts.minute, ts.second));
        out = vb::Variant::date(vb::fromDateTime(dt));
        break;
    }
    case dbTimeOfDay: {
        SQL_TIME_STRUCT t{};
        ok = readFixed(stmt, column, SQL_C_TYPE_TIME, &t, &isNull);
        // A time is the fraction of a day: 18:00:00 gives 64800 / 86400 = 0.75.
        out = vb::Variant::date((t.hour * 3600.0 + t.minute * 60.0 + t.second) / 86400.0);
        break;
    }
    default: {
        QString text;
        const bool binary = fieldType == dbBinary || fieldType == dbLongBinary;
        ok = readLong(stmt, column, binary, text, &isNull);
        out = fieldType == dbBoolean ? vb::Variant(truthOf(text)) : vb::Variant(text);
        break;
    }
    }
    // For NULL the branches above built a value from zeros or an empty text, which is replaced
    // here.
    if (ok && isNull)
        out = vb::Variant::null();
    return ok;
}

// Values travel as wide text and the driver converts them to the column's type. The driver reads
// text and length only when the statement is executed, so this object must outlive the execution.
bool Parameters::bind(SQLHSTMT stmt, const vb::Variant &value, const ColumnShape &shape)
{
    QString text;
    SQLLEN length = 0;
    switch (value.type()) {
    case vb::VarType::Empty:
    case vb::VarType::Null:
        length = SQL_NULL_DATA;
        break;
    case vb::VarType::String:
        text = value.text();
        break;
    case vb::VarType::Boolean:
        // A bit column takes 1 for True; a number column keeps the runtime's -1.
        text = !value.toBool() ? QStringLiteral("0") : shape.sqlType == SQL_BIT ? QStringLiteral("1")
                                                                                 : QStringLiteral("-1");
        break;
    case vb::VarType::Date: {
        const QDateTime dt = vb::toDateTime(value.number());
        if (shape.sqlType == SQL_TYPE_DATE || shape.sqlType == SQL_DATE)
            text = dt.toString(QStringLiteral("yyyy-MM-dd"));
        else if (shape.sqlType == SQL_TYPE_TIME || shape.sqlType == SQL_TIME)
            text = dt.toString(QStringLiteral("HH:mm:ss"));
        else
            text = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    }
    default:
        // Seventeen significant digits bring a double back exactly; 0.1 goes out as
        // 0.10000000000000001.
        text = QString::number(value.number(), 'g', 17);
        break;
    }
    if (length != SQL_NULL_DATA)
        length = SQLLEN(text.size() * 2);
    m_texts.push_back(text);
    m_lengths.push_back(length);
    const QString &kept = m_texts.back();
    const bool character = fieldTypeOf(shape.sqlType, shape.size, shape.digits) == dbText ||
                           fieldTypeOf(shape.sqlType, shape.size, shape.digits) == dbMemo;
    // Character columns are declared with the length of the value, not of the column, and at least
    // 1, since many drivers refuse a size of 0.
    const SQLULEN columnSize = character ? SQLULEN(std::max<qsizetype>(kept.size(), 1)) : shape.size;
    const SQLSMALLINT sqlType = character ? SQLSMALLINT(SQL_WVARCHAR) : shape.sqlType;
    const SQLRETURN rc = SQLBindParameter(stmt, SQLUSMALLINT(m_texts.size()), SQL_PARAM_INPUT, SQL_C_WCHAR, sqlType,
                                          columnSize, shape.digits, const_cast<SQLWCHAR *>(wide(kept)),
                                          SQLLEN(kept.size() * 2), &m_lengths.back());
    return succeeded(rc);
}

}  // namespace db::odbc
