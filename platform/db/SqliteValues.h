#pragma once

// Values bound to SQLite statements as the backend stores them: Empty and
// Null as NULL, True as -1, whole numbers as integers, dates and currency as
// day numbers and doubles.

#include <QString>

#include "platform/vb/Variant.h"

struct sqlite3_stmt;

namespace db {

// A table, column or index name in double quotes, as SQLite reads it.
QString quoteSqliteName(const QString &name);

bool bindVariant(sqlite3_stmt *stmt, int index, const vb::Variant &v);

// The value of a result column by its storage class (NULL, integer, real,
// text; a blob as Latin-1 text).
vb::Variant storedValue(sqlite3_stmt *stmt, int column);

}  // namespace db
