#pragma once

// Table and index definitions on an SQLite connection, with the file engine's
// meaning: column kinds by type number, text columns compared without regard
// to case, a counter as a key that counts up, index fields signed "+"/"-".
//
// SQLite cannot retype, resize, rename or drop a column in place with the
// type and collation kept, so those changes rebuild the table inside one
// savepoint: a new table, every row copied, the old one dropped, the new one
// renamed and its indexes made again. A value that does not fit the new
// column stops the change and leaves the table as it was.
//
// Declared types (what a column reads back as):
//   1 BIT, 2 BYTE, 3 SMALLINT, 4 INT, 5 CURRENCY, 6 SINGLE, 7 DOUBLE,
//   8 DATETIME, 9 VARBINARY(n), 10 VARCHAR(n) COLLATE JETNOCASE (n = 255 when
//   not given), 11 BLOB, 12 TEXT COLLATE JETNOCASE, 13 TIME, 21 FLOAT,
//   14 (or any type with autoIncrement) INTEGER PRIMARY KEY AUTOINCREMENT,
//   read back as 4 with autoIncrement.
// An index is stored as "<table>$<name>" because SQLite's index names are
// shared by all tables; the primary key lives in the table's own definition.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/Engine.h"
#include "platform/db/JetDefinition.h"

struct sqlite3;

namespace db {

class SqliteSchema {
public:
    SqliteSchema(sqlite3 *handle, ErrorList &errors) : m_handle(handle), m_errors(errors) {}

    QList<ColumnDef> columnDefs(const QString &table);
    QList<IndexDef> indexDefs(const QString &table);
    // `indexes` are made with the table, in the same savepoint.
    bool createTable(const QString &table, const QList<ColumnDef> &columns, const QList<IndexDef> &indexes = {});
    bool dropTable(const QString &table);
    bool appendColumn(const QString &table, const ColumnDef &column);
    bool alterColumn(const QString &table, const QString &column, const ColumnDef &definition);
    bool dropColumn(const QString &table, const QString &column);
    bool createIndex(const QString &table, const IndexDef &index);
    bool dropIndex(const QString &table, const QString &index);
    // Makes a definition read from a statement, all or nothing.
    bool apply(const JetDefinition &definition);

    // The declared SQLite type of a column of this kind (no key, no default).
    static QString declaredType(const ColumnDef &column);

    struct Table;  // a table's definition as read

private:
    bool load(const QString &table, Table *out);
    bool rebuild(const Table &from, const Table &to, QList<int> sources = {});
    bool copyConverting(const QString &fromName, const QString &staging, const QStringList &reads,
                        const QStringList &targets, const QStringList &marks, const QList<bool> &convert,
                        const QList<FieldInfo> &kinds);
    bool writeTable(const QString &name, const Table &t);
    bool writeIndex(const QString &table, const IndexDef &index);
    bool run(const QString &sql);
    bool inSavepoint(const std::function<bool()> &work);
    bool fail(int number, const QString &description);
    bool notFound(const QString &item);
    bool failSqlite();
    // A read of the catalogue that failed, a lock's refusal told as a read.
    bool failRead();

    sqlite3 *m_handle;
    ErrorList &m_errors;
};

}  // namespace db
