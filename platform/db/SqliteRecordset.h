#pragma once

// The SQLite backend's recordset: its keyed statement, its reads, its
// writes and the identity that tells the row written is the row read.
// Private to the SQLite backend.

#include <sqlite3.h>

#include <memory>
#include <vector>

#include "platform/db/RowRecordset.h"

namespace db::sqlite {

// Owns a prepared statement.
class Statement {
public:
    Statement() = default;
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    sqlite3_stmt *get() const { return m_stmt; }
    sqlite3_stmt **out() { return &m_stmt; }
    sqlite3_stmt *release()
    {
        sqlite3_stmt *s = m_stmt;
        m_stmt = nullptr;
        return s;
    }
    explicit operator bool() const { return m_stmt != nullptr; }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// What a recordset needs of the connection it reads.
class RecordsetConnection {
public:
    virtual ~RecordsetConnection() = default;
    virtual const ErrorListPtr &errors() const = 0;
    // nullptr once the connection is closed.
    virtual sqlite3 *handle() const = 0;
    bool isOpen() const { return handle() != nullptr; }
    virtual void fail(int rc) const = 0;
    // A failed read: a lock that refuses it is told as a refused read.
    virtual void failRead(int rc) const = 0;
    virtual void failClosed() const = 0;
    virtual bool prepare(const QString &sql, Statement &stmt) const = 0;
    // Other recordsets read what they keep before the connection writes.
    virtual void beforeWrite() = 0;
    virtual void setLastInsertId(qint64 id) = 0;
    // The connection's recordsets (it closes and pauses them).
    virtual void add(RowRecordset *rs) = 0;
    virtual void remove(RowRecordset *rs) = 0;
};

// Where rows of an updatable recordset are written: the base table and
// the columns of its fields.
struct WriteTarget {
    QString table;
    QStringList columns;  // base column of each field
    // The query reads that table alone, whose row ids are counted up and
    // never given again (AUTOINCREMENT) or are its INTEGER PRIMARY KEY: a row
    // is found again by its row id, also after the program waited.
    bool keyedRows = false;
    // The row id is the table's INTEGER PRIMARY KEY, which a VACUUM keeps
    // but a new record may take once its row is removed: a row read again by
    // it is given as it now is (another user's change of the row cannot be
    // told from a new record under its key, and is no row removed); an
    // identity is of the whole row.
    bool rowidIsKey = false;
    // A row id that may come to name another row (no INTEGER PRIMARY KEY,
    // which a VACUUM renumbers and a new row may take): a hash of the stored
    // bytes of the table's primary key, or of all its columns when it has
    // none. Read with each row (shown or not), it tells the row written is
    // the row read. Where the row id is the key (rowidIsKey), a hash of all
    // the columns, read where rows are written: a write after a wait
    // compares it as well as the values shown (see RowRecordset::expectedRow).
    QString identity;
    // The identity hashes every column: other values under the row id may be
    // the row as another user changed it.
    bool identityOfWholeRow = false;
    // A join's tables whose row ids are read with each row before its
    // fields, in this order (not written to), so that a row is checked after
    // a wait.
    QStringList joined;
    // Whether each of those tables is optional (a LEFT JOIN's): a row whose
    // partner there is gone is checked against the statement itself,
    // `joinedStatement` (the statement with the row ids first, named
    // "rowkey$0" ...), which may still give it without the partner.
    QList<bool> optionalJoined;
    QString joinedStatement;
    // The rows were to be written back, but the table has no row ids
    // (WITHOUT ROWID): a write is refused and says so.
    bool withoutRowid = false;
    // Why the rows are neither found again nor checked after a wait (empty
    // when they are).
    QString unchecked;
    // The rows may be wrong after a wait and cannot be checked then: made
    // of other rows (grouping, DISTINCT, an aggregate, a union, a derived
    // table or a view: none is one row of a table), or rows of a join or of
    // one table with computed columns whose row ids cannot be read with them.
    // A walk does not go on after a wait (RowRecordset::setFailsAfterWait).
    bool failsAfterWait = false;
};

// A recordset over `stmt` (which it owns), whose row id is column
// `keyColumn` (-1: none), its identity the column before `firstField` when
// `target` has one, and its fields from column `firstField` on, converted
// by `kinds`. Its first row is read; nullptr (with the error set) when that
// fails.
std::unique_ptr<RowRecordset> openRecordset(std::shared_ptr<RecordsetConnection> conn, sqlite3_stmt *stmt, int type,
                                            QList<FieldInfo> fields, std::vector<int> kinds, int keyColumn,
                                            int firstField, bool updatable, WriteTarget target);

// `sql` with `extra` columns put before its first: the column numbers of
// its own ORDER BY and GROUP BY (outside brackets and quotes) moved by as
// many, so that they name the same columns.
QString shiftColumnNumbers(const QString &sql, int extra);

// Whether the table's row id is its INTEGER PRIMARY KEY (which a VACUUM
// keeps), not an id of the file's own that a VACUUM may renumber.
bool rowidIsKey(sqlite3 *h, const QString &table);

// The identity of a row of `table` (see WriteTarget::identity): of its
// primary key's columns, or of all its columns (`ofWholeRow`) when it has
// none or `wholeRow`.
QString identityOf(sqlite3 *h, const QString &table, bool wholeRow, bool *ofWholeRow = nullptr);

}  // namespace db::sqlite
