/*
 * Carries values between variants and SQLite statements and quotes names for use in SQL text.
 * Binding chooses the SQLite type from the variant's type, while reading goes only by the storage
 * class SQLite reports, so the variant read back need not have the type that was bound: True goes
 * in as the integer -1 and a date as a double.
 */
#include "platform/db/SqliteValues.h"

#include <sqlite3.h>

namespace db {

QString quoteSqliteName(const QString &name)
{
    // A quote inside the name is doubled so that it cannot end the quoted name early: a"b becomes
    // "a""b".
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool bindVariant(sqlite3_stmt *stmt, int index, const vb::Variant &v)
{
    int rc = SQLITE_OK;
    switch (v.type()) {
    case vb::VarType::Empty:
    case vb::VarType::Null:
        rc = sqlite3_bind_null(stmt, index);
        break;
    case vb::VarType::String: {
        const QByteArray utf8 = v.text().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, which is needed because
        // utf8 is destroyed at the end of this case.
        rc = sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        break;
    }
    case vb::VarType::Boolean:
        rc = sqlite3_bind_int(stmt, index, v.toBool() ? -1 : 0);
        break;
    case vb::VarType::Integer:
    case vb::VarType::Long:
    case vb::VarType::Byte:
        rc = sqlite3_bind_int64(stmt, index, sqlite3_int64(v.number()));
        break;
    default:
        rc = sqlite3_bind_double(stmt, index, v.number());
        break;
    }
    return rc == SQLITE_OK;
}

vb::Variant storedValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return vb::Variant::null();
    case SQLITE_INTEGER:
        return vb::Variant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return vb::Variant(sqlite3_column_double(stmt, column));
    case SQLITE_BLOB:
        return vb::Variant(QString::fromLatin1(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                                               sqlite3_column_bytes(stmt, column)));
    default:
        return vb::Variant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                             sqlite3_column_bytes(stmt, column)));
    }
}

}  // namespace db
