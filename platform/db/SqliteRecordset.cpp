#include "platform/db/SqliteRecordset.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstdio>

#include "platform/db/SqliteSchema.h"
#include "platform/db/SqliteValues.h"
#include "platform/vb/Dates.h"

namespace db::sqlite {

namespace {

// A date kept as text (ISO form) becomes a day number; anything else stays text.
vb::Variant dateFromText(const QString &s)
{
    for (const auto format : {Qt::ISODate, Qt::ISODateWithMs}) {
        const QDateTime dt = QDateTime::fromString(s, format);
        if (dt.isValid())
            return vb::Variant::date(vb::fromDateTime(dt));
    }
    const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (dt.isValid())
        return vb::Variant::date(vb::fromDateTime(dt));
    const QDate d = QDate::fromString(s, Qt::ISODate);
    if (d.isValid())
        return vb::Variant::date(vb::fromQDate(d));
    return vb::Variant(s);
}

void convertColumn(sqlite3_stmt *stmt, int col, int kind, vb::Variant &out)
{
    // One look-up of the column; the value calls that follow are cheap
    // (each column call would find the column again).
    sqlite3_value *const value = sqlite3_column_value(stmt, col);
    const int storage = sqlite3_value_type(value);
    if (storage == SQLITE_NULL) {
        out = vb::Variant::null();
        return;
    }
    auto text = [&]() {
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(value));
        return QString::fromUtf8(p, sqlite3_value_bytes(value));
    };
    const bool numeric = storage == SQLITE_INTEGER || storage == SQLITE_FLOAT;
    switch (kind) {
    case dbBoolean:
        out = numeric ? vb::Variant(sqlite3_value_int64(value) != 0) : vb::Variant(text());
        return;
    case dbByte:
    case dbInteger:
    case dbLong:
    case dbCounter:
        if (storage == SQLITE_INTEGER) {
            const sqlite3_int64 n = sqlite3_value_int64(value);
            if (kind == dbByte && n >= 0 && n <= 255)
                out = vb::Variant::byte(quint8(n));
            else if (kind == dbInteger && n >= -32768 && n <= 32767)
                out = vb::Variant(qint16(n));
            else
                out = vb::Variant(qint64(n));
            return;
        }
        break;
    case dbCurrency:
        if (numeric) {
            out = vb::Variant::currency(sqlite3_value_double(value));
            return;
        }
        break;
    case dbSingle:
    case dbDouble:
    case dbFloat:
        if (numeric) {
            out = vb::Variant(sqlite3_value_double(value));
            return;
        }
        break;
    case dbDate:
    case dbTimeOfDay:
        out = numeric ? vb::Variant::date(sqlite3_value_double(value)) : dateFromText(text());
        return;
    case dbText:
    case dbMemo:
        out = vb::Variant(text());
        return;
    default:
        break;
    }
    // By the stored value.
    out = storedValue(stmt, col);
}

class SqliteRecordset : public RowRecordset {
public:
    SqliteRecordset(std::shared_ptr<RecordsetConnection> conn, sqlite3_stmt *stmt, int type, QList<FieldInfo> fields,
                    std::vector<int> kinds, int keyColumn, int firstField, bool updatable, WriteTarget target)
        : RowRecordset(conn->errors(), type, updatable, std::move(fields)), m_conn(std::move(conn)), m_stmt(stmt),
          m_kinds(std::move(kinds)), m_keyColumn(keyColumn), m_firstField(firstField), m_target(std::move(target))
    {
        m_conn->add(this);
        // The identity is read as the column before the fields.
        if (!m_target.identity.isEmpty()) {
            m_identityColumn = m_firstField - 1;
            addHiddenValue();
        }
        // A join's row ids come first, after its fields in the row.
        for (qsizetype i = 0; i < m_target.joined.size(); ++i)
            addHiddenValue();
        // A row is found again by its row id in its one table, where that
        // id is the row's for good, or is its INTEGER PRIMARY KEY: read again
        // as it now is, whoever changed it.
        setRowsHaveKeys(m_keyColumn >= 0 && m_target.keyedRows);
        setUncheckedWhy(m_target.unchecked);
        setFailsAfterWait(m_target.failsAfterWait);
        if (m_target.withoutRowid)
            setReadOnlyWhy(err::NoRowIds,
                           QStringLiteral("Cannot update: the table '%1' has no row ids (WITHOUT ROWID), so its rows "
                                          "cannot be found again to be written back.")
                               .arg(m_target.table));
    }
    ~SqliteRecordset() override { close(); }

    bool begin() { return start(); }

    void close() override
    {
        RowRecordset::close();
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        sqlite3_finalize(m_byKey);
        m_byKey = nullptr;
        sqlite3_finalize(m_byRange);
        m_byRange = nullptr;
        sqlite3_finalize(m_check);
        m_check = nullptr;
        sqlite3_finalize(m_checkRange);
        m_checkRange = nullptr;
        sqlite3_finalize(m_identityCheck);
        m_identityCheck = nullptr;
        for (sqlite3_stmt *&check : m_joinChecks) {
            sqlite3_finalize(check);
            check = nullptr;
        }
        sqlite3_finalize(m_returnedCheck);
        m_returnedCheck = nullptr;
        m_conn->remove(this);
    }

protected:
    Fetch fetchRow(vb::Variant *row, qint64 *key) override
    {
        const Fetch f = stepRow(key);
        if (f == Fetch::Row) {
            const int n = int(m_kinds.size());
            for (int i = 0; i < n; ++i)
                convertColumn(m_stmt, i + m_firstField, m_kinds[size_t(i)], row[i]);
            if (m_identityColumn >= 0)
                row[n] = storedValue(m_stmt, m_identityColumn);
            for (qsizetype j = 0; j < m_target.joined.size(); ++j)
                row[n + j] = storedValue(m_stmt, int(j));
        }
        return f;
    }

    // A streamed row is converted value by value as it is read.
    bool readsByField() const override { return true; }

    Fetch stepRow(qint64 *key) override
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            if (!m_typesSeen)
                takeTypesOfValues();
            *key = m_keyColumn >= 0 ? sqlite3_column_int64(m_stmt, m_keyColumn) : 0;
            return Fetch::Row;
        }
        if (rc != SQLITE_DONE)
            m_conn->failRead(rc);
        return rc == SQLITE_DONE ? Fetch::End : Fetch::Failed;
    }

    void readField(int index, vb::Variant &out) override
    {
        if (size_t(index) >= m_kinds.size())
            out = storedValue(m_stmt, m_identityColumn >= 0 ? m_identityColumn : index - int(m_kinds.size()));
        else
            convertColumn(m_stmt, index + m_firstField, m_kinds[size_t(index)], out);
    }

    Fetch skipRow() override
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return Fetch::Row;
        if (rc != SQLITE_DONE)
            m_conn->failRead(rc);
        return rc == SQLITE_DONE ? Fetch::End : Fetch::Failed;
    }

    // The row ids alone, by the same query in the read the statement is in.
    bool readAllKeys(const std::function<qint64(qint64)> &noted, qint64 count, std::deque<qint64> &rest) override
    {
        if (m_keyColumn != 0 || !m_stmt)
            return false;
        const QByteArray sql = QByteArrayLiteral("SELECT \"rowkey$\" FROM (") + sqlite3_sql(m_stmt) + ')';
        Statement keys;
        if (sqlite3_prepare_v2(m_conn->handle(), sql.constData(), int(sql.size()), keys.out(), nullptr) != SQLITE_OK ||
            !keys)
            return false;
        int rc;
        qint64 row = 0;
        for (; row < count && (rc = sqlite3_step(keys.get())) == SQLITE_ROW; ++row) {
            if (sqlite3_column_int64(keys.get(), 0) != noted(row))
                return false;
        }
        if (row < count)
            return false;
        while ((rc = sqlite3_step(keys.get())) == SQLITE_ROW)
            rest.push_back(sqlite3_column_int64(keys.get(), 0));
        return rc == SQLITE_DONE;
    }

    // Ends the statement's read of the database; it stays prepared.
    void releaseSource() override
    {
        if (m_stmt)
            sqlite3_reset(m_stmt);
    }

    // Statements kept prepared read a block of rows by their row ids: keys
    // close together (a walk in the order of the row ids) as one range of
    // the table, others each by itself. Their read ends with the block.
    bool fetchByKeys(const qint64 *keys, qint64 count, vb::Variant *rows, char *found) override
    {
        if (!m_conn->isOpen()) {
            m_conn->failClosed();
            return false;
        }
        std::vector<std::pair<qint64, qint64>> &places = m_places;  // where each key's row goes
        places.clear();
        places.reserve(size_t(count));
        for (qint64 i = 0; i < count; ++i)
            places.emplace_back(keys[i], i);
        // A walk in the order of the row ids has them sorted already.
        if (!std::is_sorted(places.begin(), places.end()))
            std::sort(places.begin(), places.end());
        const bool range = places.back().first - places.front().first < 4 * count;
        sqlite3_stmt *&stmt = range ? m_byRange : m_byKey;
        if (!stmt) {
            const QStringList cols = selectedColumns();
            Statement prepared;
            if (!m_conn->prepare(QStringLiteral("SELECT _rowid_,%1 FROM %2 WHERE _rowid_ %3")
                                     .arg(cols.join(QLatin1Char(',')), quoteSqliteName(m_target.table),
                                          keysWhere(range)),
                                 prepared))
                return false;
            stmt = prepared.release();
        }
        bindKeys(stmt, range, places.front().first, places.back().first, keys, count);
        const size_t width = m_kinds.size() + (m_identityColumn >= 0 ? 1 : 0);
        int rc;
        auto at = places.begin();
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            // The rows come in the order of their row ids, as the keys are sorted.
            const qint64 key = sqlite3_column_int64(stmt, 0);
            if (at == places.end() || at->first > key)
                at = std::lower_bound(places.begin(), places.end(), std::make_pair(key, qint64(0)));
            while (at != places.end() && at->first < key)
                ++at;
            if (at == places.end() || at->first != key)
                continue;  // not a row of this recordset
            const size_t i = size_t(at->second);
            convertRow(stmt, 1, rows + i * width);
            found[i] = 1;
        }
        if (rc != SQLITE_DONE)
            m_conn->fail(rc);
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE;
    }

    bool writeInsert(std::vector<vb::Variant> &values, const std::vector<bool> &changed, qint64 *key,
                     qint64 *insertId) override
    {
        if (!writable())
            return false;
        QStringList cols;
        QStringList marks;
        for (size_t i = 0; i < changed.size(); ++i) {
            if (changed[i]) {
                cols.append(quoteSqliteName(m_target.columns[qsizetype(i)]));
                marks.append(QStringLiteral("?"));
            }
        }
        const QString sql = cols.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteSqliteName(m_target.table))
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(quoteSqliteName(m_target.table), cols.join(QLatin1Char(',')),
                                           marks.join(QLatin1Char(',')));
        Statement stmt;
        if (!m_conn->prepare(sql, stmt) || !bindChanged(stmt.get(), values, changed, 1) || !step(stmt.get()))
            return false;
        *key = sqlite3_last_insert_rowid(m_conn->handle());
        *insertId = *key;
        m_conn->setLastInsertId(*key);
        bool gone = false;
        return readRow(*key, values, &gone) || gone;
    }

    bool writeUpdate(qint64 key, std::vector<vb::Variant> &values, const std::vector<bool> &changed) override
    {
        if (!writable())
            return false;
        const auto *expected = expectedRow();
        if (!expected)
            return update(key, values, changed);
        return checked([&] { return stillShown(key, *expected) && update(key, values, changed); });
    }

    bool writeDelete(qint64 key) override
    {
        if (!writable())
            return false;
        const auto *expected = expectedRow();
        if (!expected)
            return remove(key);
        return checked([&] { return stillShown(key, *expected) && remove(key); });
    }

    bool update(qint64 key, std::vector<vb::Variant> &values, const std::vector<bool> &changed)
    {
        QStringList sets;
        for (size_t i = 0; i < changed.size(); ++i) {
            if (changed[i])
                sets.append(quoteSqliteName(m_target.columns[qsizetype(i)]) + QStringLiteral("=?"));
        }
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE _rowid_=?")
                                .arg(quoteSqliteName(m_target.table), sets.join(QLatin1Char(','))) +
                            identityCondition();
        Statement stmt;
        if (!m_conn->prepare(sql, stmt))
            return false;
        const int keyIndex = bindChanged(stmt.get(), values, changed, 1);
        if (!keyIndex || sqlite3_bind_int64(stmt.get(), keyIndex, key) != SQLITE_OK ||
            !bindIdentity(stmt.get(), keyIndex + 1, values.data()) || !step(stmt.get()))
            return false;
        if (sqlite3_changes(m_conn->handle()) == 0) {
            failWith(err::RecordDeleted, QStringLiteral("Record is deleted."));
            return false;
        }
        bool gone = false;
        return readRow(key, values, &gone) || gone;
    }

    bool remove(qint64 key)
    {
        Statement stmt;
        if (!m_conn->prepare(QStringLiteral("DELETE FROM %1 WHERE _rowid_=?").arg(quoteSqliteName(m_target.table)) +
                                 identityCondition(),
                             stmt))
            return false;
        if (sqlite3_bind_int64(stmt.get(), 1, key) != SQLITE_OK || !bindIdentity(stmt.get(), 2, currentRow()) ||
            !step(stmt.get()))
            return false;
        if (sqlite3_changes(m_conn->handle()) == 0) {
            failWith(err::RecordDeleted, QStringLiteral("Record is deleted."));
            return false;
        }
        return true;
    }

    bool reread(qint64 key, const std::vector<vb::Variant> &values, std::vector<vb::Variant> &fresh,
                bool *changed) override
    {
        *changed = false;
        // Finishing pending reads ends their read transaction, so the row
        // is read as it is now.
        if (!writable() || !readSameRow(key, values, fresh))
            return false;
        for (size_t i = 0; i < fresh.size(); ++i) {
            if (fresh[i] != values[i]) {
                *changed = true;
                break;
            }
        }
        return true;
    }

    // Reads the row with this key as it is now into `fresh`; false, as a
    // deleted record, when it is gone or the row id names another row by now
    // (its identity differs from the one read with `values`).
    bool readSameRow(qint64 key, const std::vector<vb::Variant> &values, std::vector<vb::Variant> &fresh)
    {
        bool gone = false;
        if (!readRow(key, fresh, &gone)) {
            if (gone)
                failWith(err::RecordDeleted, QStringLiteral("Record is deleted."));
            return false;
        }
        const size_t n = m_kinds.size();
        // (Where the row id is the key, the record under it is the row, as
        // changed: the callers compare its values.)
        if (m_identityColumn >= 0 && !m_target.rowidIsKey && !sameStored(fresh[n], values[n])) {
            failWith(err::RecordDeleted, QStringLiteral("Record is deleted."));
            return false;
        }
        return true;
    }

    // Runs `write` in a savepoint of its own: nothing another connection
    // writes comes between its check and its write.
    template <typename Write>
    bool checked(Write write)
    {
        sqlite3 *h = m_conn->handle();
        int rc = sqlite3_exec(h, "SAVEPOINT meravo_checked_write", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            m_conn->fail(rc);
            return false;
        }
        const bool ok = write();
        if (!ok)
            sqlite3_exec(h, "ROLLBACK TO meravo_checked_write", nullptr, nullptr, nullptr);
        rc = sqlite3_exec(h, "RELEASE meravo_checked_write", nullptr, nullptr, nullptr);
        if (ok && rc != SQLITE_OK) {
            m_conn->fail(rc);
            return false;
        }
        return ok;
    }

    // The row with this key is still the one shown (`expected`, with its
    // hidden values), as the Edit's check finds it: gone or with another
    // identity it is a deleted record, with other values a changed one.
    bool stillShown(qint64 key, const std::vector<vb::Variant> &expected)
    {
        std::vector<vb::Variant> fresh;
        if (!readSameRow(key, expected, fresh))
            return false;
        // Where the row id is the key, a record that took it may show the
        // same values: the hash of the whole row tells it.
        const size_t compared = m_kinds.size() + (m_target.rowidIsKey && m_identityColumn >= 0 ? 1 : 0);
        for (size_t i = 0; i < compared; ++i) {
            if (i < m_kinds.size() ? fresh[i] != expected[i] : !sameStored(fresh[i], expected[i])) {
                failWith(err::DataChanged,
                         QStringLiteral("Data has changed; operation stopped. The record was changed by another "
                                        "user since it was read."));
                return false;
            }
        }
        return true;
    }

    // A block of row ids: read as the range from its lowest to its highest
    // where they lie close together, else each one (the places left over NULL).
    static QString keysWhere(bool range)
    {
        return range ? QStringLiteral("BETWEEN ? AND ?")
                     : QStringLiteral("IN (%1)").arg(QStringLiteral("?,").repeated(int(kKeysPerRead)).chopped(1));
    }
    static void bindKeys(sqlite3_stmt *stmt, bool range, qint64 low, qint64 high, const qint64 *keys, qint64 count)
    {
        if (range) {
            sqlite3_bind_int64(stmt, 1, low);
            sqlite3_bind_int64(stmt, 2, high);
            return;
        }
        for (qint64 i = 0; i < kKeysPerRead; ++i) {
            if (i < count)
                sqlite3_bind_int64(stmt, int(i) + 1, keys[i]);
            else
                sqlite3_bind_null(stmt, int(i) + 1);
        }
    }

    bool rowsCheckable() const override
    {
        return (m_keyColumn >= 0 && !m_target.table.isEmpty()) || !m_target.joined.isEmpty();
    }

    // Which of these rows are still there: by their row ids (and the
    // identity read with them), in one read that ends with the check.
    bool stillThere(const qint64 *keys, const vb::Variant *const *rows, qint64 count, char *there) override
    {
        std::fill_n(there, count, char(0));
        if (!m_conn->isOpen()) {
            m_conn->failClosed();
            return false;
        }
        if (!m_target.joined.isEmpty())
            return joinedRowsThere(rows, count, there);
        // Rows kept in the order of their row ids (a walk of a table) are
        // checked as one range of the table, others by their row ids.
        const auto [low, high] = std::minmax_element(keys, keys + count);
        const bool range = count > 0 && *high - *low < 4 * count;
        sqlite3_stmt *&check = range ? m_checkRange : m_check;
        if (!check) {
            Statement prepared;
            if (!m_conn->prepare(QStringLiteral("SELECT _rowid_%1 FROM %2 WHERE _rowid_ %3")
                                     .arg(m_identityColumn >= 0 ? QStringLiteral(",") + m_target.identity : QString(),
                                          quoteSqliteName(m_target.table), keysWhere(range)),
                                 prepared))
                return false;
            check = prepared.release();
        }
        bindKeys(check, range, *low, *high, keys, count);
        QHash<qint64, QString> found;
        found.reserve(count);
        int rc;
        while ((rc = sqlite3_step(check)) == SQLITE_ROW)
            found.insert(sqlite3_column_int64(check, 0),
                         m_identityColumn >= 0 ? storedValue(check, 1).text() : QString());
        sqlite3_reset(check);
        if (rc != SQLITE_DONE) {
            m_conn->failRead(rc);
            return false;
        }
        const size_t n = m_kinds.size();
        std::vector<qint64> moved;    // rows not under their row id
        std::vector<qint64> changed;  // rows whose row id holds other values
        for (qint64 i = 0; i < count; ++i) {
            const auto at = found.constFind(keys[i]);
            there[i] = at != found.constEnd() && (m_identityColumn < 0 || (rows[i] && rows[i][n].isString() &&
                                                                             rows[i][n].text() == *at));
            if (there[i] || m_identityColumn < 0 || !rows[i])
                continue;
            // Where the row id is the key, other values under it are the
            // row as another user changed it: the rows shown are still those
            // of the open.
            if (m_target.rowidIsKey) {
                there[i] = at != found.constEnd();
                continue;
            }
            if (at != found.constEnd() && m_target.identityOfWholeRow)
                changed.push_back(i);
            moved.push_back(i);
        }
        if (moved.empty())
            return true;
        // A VACUUM gives rows new row ids: a row is there while its identity is.
        if (!findIdentities(moved, rows, there))
            return false;
        // A row without a key whose row id holds other values, its own found
        // nowhere else, was changed by another user, unless rows were given
        // new row ids meanwhile (one found elsewhere), when its row id may
        // name another row.
        if (std::none_of(moved.begin(), moved.end(), [&](qint64 i) { return there[i] != 0; }))
            for (qint64 i : changed)
                there[i] = 1;
        return true;
    }

private:
    // A row of a join is there while the rows of its tables are, found by
    // the row ids read with it; one read per table.
    bool joinedRowsThere(const vb::Variant *const *rows, qint64 count, char *there)
    {
        std::fill_n(there, count, char(1));
        m_joinChecks.resize(size_t(m_target.joined.size()), nullptr);
        const size_t n = m_kinds.size();
        std::vector<qint64> keys;
        // Rows whose partner of an optional table (a LEFT JOIN's) is gone,
        // and which tables' partners they lost.
        std::vector<std::vector<bool>> partnerGone(static_cast<size_t>(count));
        for (qsizetype j = 0; j < m_target.joined.size(); ++j) {
            keys.clear();
            for (qint64 i = 0; i < count; ++i)
                if (rows[i] && !rows[i][n + size_t(j)].isNull())
                    keys.push_back(qint64(rows[i][n + size_t(j)].number()));
            std::sort(keys.begin(), keys.end());
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
            if (keys.empty())
                continue;
            sqlite3_stmt *&check = m_joinChecks[size_t(j)];
            if (!check) {
                Statement prepared;
                if (!m_conn->prepare(QStringLiteral("SELECT _rowid_ FROM %1 WHERE _rowid_ %2")
                                         .arg(quoteSqliteName(m_target.joined[j]), keysWhere(false)),
                                     prepared))
                    return false;
                check = prepared.release();
            }
            bindKeys(check, false, 0, 0, keys.data(), qint64(keys.size()));
            std::vector<qint64> found;
            int rc;
            while ((rc = sqlite3_step(check)) == SQLITE_ROW)
                found.push_back(sqlite3_column_int64(check, 0));
            sqlite3_reset(check);
            if (rc != SQLITE_DONE) {
                m_conn->failRead(rc);
                return false;
            }
            std::sort(found.begin(), found.end());
            const bool optional = m_target.optionalJoined.value(j);
            for (qint64 i = 0; i < count; ++i) {
                if (!rows[i] || rows[i][n + size_t(j)].isNull() ||
                    std::binary_search(found.begin(), found.end(), qint64(rows[i][n + size_t(j)].number())))
                    continue;
                if (!optional) {
                    there[i] = 0;
                    continue;
                }
                std::vector<bool> &gone = partnerGone[size_t(i)];
                gone.resize(size_t(m_target.joined.size()));
                gone[size_t(j)] = true;
            }
        }
        // A row whose optional partner is gone is there while the statement
        // still gives its row without that partner.
        for (qint64 i = 0; i < count; ++i) {
            if (!there[i] || partnerGone[size_t(i)].empty())
                continue;
            int returned = 0;
            if (!stillReturned(rows[i], partnerGone[size_t(i)], &returned))
                return false;
            there[i] = char(returned);
        }
        return true;
    }

    // Whether the statement gives a row with the row ids of `row`, those of
    // the partners gone read as none.
    bool stillReturned(const vb::Variant *row, const std::vector<bool> &gone, int *returned)
    {
        const size_t n = m_kinds.size();
        if (!m_returnedCheck) {
            QStringList keys;
            for (qsizetype j = 0; j < m_target.joined.size(); ++j)
                keys << QStringLiteral("\"rowkey$%1\" IS ?%2").arg(j).arg(j + 1);
            Statement prepared;
            if (!m_conn->prepare(QStringLiteral("SELECT 1 FROM (%1) WHERE %2 LIMIT 1")
                                     .arg(m_target.joinedStatement, keys.join(QStringLiteral(" AND "))),
                                 prepared))
                return false;
            m_returnedCheck = prepared.release();
        }
        for (qsizetype j = 0; j < m_target.joined.size(); ++j) {
            const vb::Variant &key = row[n + size_t(j)];
            if (gone[size_t(j)] || key.isNull())
                sqlite3_bind_null(m_returnedCheck, int(j) + 1);
            else
                sqlite3_bind_int64(m_returnedCheck, int(j) + 1, qint64(key.number()));
        }
        const int rc = sqlite3_step(m_returnedCheck);
        sqlite3_reset(m_returnedCheck);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            m_conn->failRead(rc);
            return false;
        }
        *returned = rc == SQLITE_ROW;
        return true;
    }

    // A column without a declared type (an expression) reports the type of
    // its first value.
    void takeTypesOfValues()
    {
        m_typesSeen = true;
        for (size_t i = 0; i < m_kinds.size(); ++i) {
            if (m_kinds[i] != 0)
                continue;
            switch (sqlite3_column_type(m_stmt, int(i) + m_firstField)) {
            case SQLITE_INTEGER:
                setFieldType(int(i), dbLong);
                break;
            case SQLITE_FLOAT:
                setFieldType(int(i), dbDouble);
                break;
            case SQLITE_BLOB:
                setFieldType(int(i), dbLongBinary);
                break;
            default:
                break;
            }
        }
    }

    bool writable()
    {
        if (!m_conn->isOpen()) {
            m_conn->failClosed();
            return false;
        }
        m_conn->beforeWrite();
        return true;
    }

    // Binds the changed values from parameter `first` on; returns the next
    // parameter index, 0 on failure.
    int bindChanged(sqlite3_stmt *stmt, const std::vector<vb::Variant> &values, const std::vector<bool> &changed,
                    int first)
    {
        int index = first;
        for (size_t i = 0; i < changed.size(); ++i) {
            if (changed[i] && !bindVariant(stmt, index++, values[i])) {
                m_conn->fail(sqlite3_errcode(m_conn->handle()));
                return 0;
            }
        }
        return index;
    }

    // The row written must still be the row read (see WriteTarget::identity).
    QString identityCondition() const
    {
        return m_identityColumn < 0 ? QString() : QStringLiteral(" AND (%1) IS ?").arg(m_target.identity);
    }

    // Binds the identity held with `row` (its hidden value).
    bool bindIdentity(sqlite3_stmt *stmt, int index, const vb::Variant *row)
    {
        if (m_identityColumn < 0)
            return true;
        if (!row || !bindVariant(stmt, index, row[m_kinds.size()])) {
            m_conn->fail(sqlite3_errcode(m_conn->handle()));
            return false;
        }
        return true;
    }

    // Marks there those of the rows `which` whose identity the table still
    // holds (one read of the table).
    bool findIdentities(const std::vector<qint64> &which, const vb::Variant *const *rows, char *there)
    {
        if (!m_identityCheck) {
            Statement prepared;
            if (!m_conn->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE (%1) IN (%3)")
                                     .arg(m_target.identity, quoteSqliteName(m_target.table),
                                          QStringLiteral("?,").repeated(int(kKeysPerRead)).chopped(1)),
                                 prepared))
                return false;
            m_identityCheck = prepared.release();
        }
        const size_t n = m_kinds.size();
        for (qint64 i = 0; i < kKeysPerRead; ++i) {
            if (size_t(i) < which.size())
                bindVariant(m_identityCheck, int(i) + 1, rows[which[size_t(i)]][n]);
            else
                sqlite3_bind_null(m_identityCheck, int(i) + 1);
        }
        QSet<QString> found;
        int rc;
        while ((rc = sqlite3_step(m_identityCheck)) == SQLITE_ROW)
            found.insert(storedValue(m_identityCheck, 0).text());
        sqlite3_reset(m_identityCheck);
        if (rc != SQLITE_DONE) {
            m_conn->failRead(rc);
            return false;
        }
        for (qint64 i : which)
            there[i] = found.contains(rows[i][n].text());
        return true;
    }

    // Identities are texts made by the same expression: equal only when
    // the values stored are.
    static bool sameStored(const vb::Variant &a, const vb::Variant &b)
    {
        return a.isString() && b.isString() && a.text() == b.text();
    }

    // The base columns of the fields, then the identity when there is one.
    QStringList selectedColumns() const
    {
        QStringList cols;
        for (const QString &c : m_target.columns)
            cols.append(quoteSqliteName(c));
        if (m_identityColumn >= 0)
            cols.append(m_target.identity);
        return cols;
    }

    // The fields of a row read by selectedColumns() from column `first` on.
    void convertRow(sqlite3_stmt *stmt, int first, vb::Variant *row) const
    {
        const size_t n = m_kinds.size();
        for (size_t c = 0; c < n; ++c)
            convertColumn(stmt, int(c) + first, m_kinds[c], row[c]);
        if (m_identityColumn >= 0)
            row[n] = storedValue(stmt, int(n) + first);
    }

    bool step(sqlite3_stmt *stmt)
    {
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            m_conn->fail(rc);
            return false;
        }
        return true;
    }

    // Reads the row with this key as stored; `gone` when there is none.
    bool readRow(qint64 key, std::vector<vb::Variant> &values, bool *gone)
    {
        const QStringList cols = selectedColumns();
        Statement stmt;
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE _rowid_=?")
                                .arg(cols.join(QLatin1Char(',')), quoteSqliteName(m_target.table));
        if (!m_conn->prepare(sql, stmt) || sqlite3_bind_int64(stmt.get(), 1, key) != SQLITE_OK)
            return false;
        const int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_DONE) {
            *gone = true;
            return false;
        }
        if (rc != SQLITE_ROW) {
            m_conn->failRead(rc);
            return false;
        }
        values.resize(m_kinds.size() + (m_identityColumn >= 0 ? 1 : 0));
        convertRow(stmt.get(), 0, values.data());
        return true;
    }

    std::shared_ptr<RecordsetConnection> m_conn;
    sqlite3_stmt *m_stmt;
    std::vector<int> m_kinds;
    int m_keyColumn;
    int m_firstField;
    WriteTarget m_target;
    bool m_typesSeen = false;
    sqlite3_stmt *m_byKey = nullptr;
    sqlite3_stmt *m_byRange = nullptr;
    sqlite3_stmt *m_check = nullptr;
    sqlite3_stmt *m_checkRange = nullptr;
    std::vector<sqlite3_stmt *> m_joinChecks;
    sqlite3_stmt *m_returnedCheck = nullptr;
    sqlite3_stmt *m_identityCheck = nullptr;
    // The statement's column of the identity, -1 when there is none.
    int m_identityColumn = -1;
    std::vector<std::pair<qint64, qint64>> m_places;
};

}  // namespace

std::unique_ptr<RowRecordset> openRecordset(std::shared_ptr<RecordsetConnection> conn, sqlite3_stmt *stmt, int type,
                                            QList<FieldInfo> fields, std::vector<int> kinds, int keyColumn,
                                            int firstField, bool updatable, WriteTarget target)
{
    auto rs = std::make_unique<SqliteRecordset>(std::move(conn), stmt, type, std::move(fields), std::move(kinds),
                                                keyColumn, firstField, updatable, std::move(target));
    if (!rs->begin())
        return nullptr;
    return rs;
}

namespace {

// The identity of a row's values: a hash of each one's storage class, its
// length and its bytes as stored (a text's bytes whatever their encoding),
// as 16 hexadecimal digits.
void rowHash(sqlite3_context *context, int count, sqlite3_value **values)
{
    size_t hash = 0x5ee5;
    for (int i = 0; i < count; ++i) {
        sqlite3_value *v = values[i];
        const int storage = sqlite3_value_type(v);
        const void *bytes = nullptr;
        qint64 size = 0;
        sqlite3_int64 whole = 0;
        double real = 0;
        if (storage == SQLITE_INTEGER) {
            whole = sqlite3_value_int64(v);
            bytes = &whole;
            size = sizeof whole;
        } else if (storage == SQLITE_FLOAT) {
            real = sqlite3_value_double(v);
            bytes = &real;
            size = sizeof real;
        } else if (storage == SQLITE_TEXT || storage == SQLITE_BLOB) {
            bytes = sqlite3_value_blob(v);
            size = sqlite3_value_bytes(v);
        }
        const qint64 head[2] = {storage, size};
        hash = qHashBits(head, sizeof head, hash);
        if (size > 0)
            hash = qHashBits(bytes, size_t(size), hash);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    sqlite3_result_text(context, text, 16, SQLITE_TRANSIENT);
}

constexpr char kRowHash[] = "meravo_rowhash";

}  // namespace

QString shiftColumnNumbers(const QString &sql, int extra)
{
    static const QRegularExpression by(QStringLiteral("^(ORDER|GROUP)\\s+BY\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression term(QStringLiteral("^\\s*(\\d+)(?=\\s|,|\\)|;|$)"));
    static const QRegularExpression clauseEnd(QStringLiteral("^(LIMIT|HAVING|WINDOW|ORDER|UNION|EXCEPT|INTERSECT)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(sql.size() + 8);
    int depth = 0;
    bool inTerms = false;  // in the terms of an ORDER BY or GROUP BY of the statement itself
    bool termStart = false;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            qsizetype end = sql.indexOf(close, i + 1);
            end = end < 0 ? sql.size() : end + 1;
            out += QStringView(sql).mid(i, end - i);
            i = end;
            termStart = false;
            continue;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            depth += c == QLatin1Char('(') ? 1 : -1;
            out += c;
            ++i;
            termStart = false;
            continue;
        }
        const bool wordStart = c.isLetter() && (i == 0 || !(sql[i - 1].isLetterOrNumber() || sql[i - 1] == QLatin1Char('_')));
        if (depth == 0 && wordStart) {
            const QStringView rest = QStringView(sql).mid(i);
            const auto m = by.match(rest);
            if (m.hasMatch()) {
                out += m.captured(0);
                i += m.capturedLength(0);
                inTerms = termStart = true;
                continue;
            }
            if (clauseEnd.match(rest).hasMatch())
                inTerms = false;
        }
        if (depth == 0 && inTerms && termStart) {
            const auto m = term.match(QStringView(sql).mid(i));
            if (m.hasMatch()) {
                out += QStringView(sql).mid(i, m.capturedStart(1));
                out += QString::number(m.captured(1).toLongLong() + extra);
                i += m.capturedEnd(1);
                termStart = false;
                continue;
            }
        }
        if (depth == 0 && c == QLatin1Char(','))
            termStart = inTerms;
        else if (!c.isSpace())
            termStart = false;
        out += c;
        ++i;
    }
    return out;
}

bool rowidIsKey(sqlite3 *h, const QString &table)
{
    const QByteArray name = table.toUtf8();
    Statement stmt;
    if (sqlite3_prepare_v2(h, "SELECT type FROM pragma_table_info(?) WHERE pk > 0", -1, stmt.out(), nullptr) !=
        SQLITE_OK)
        return false;
    sqlite3_bind_text(stmt.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    int keys = 0;
    bool integer = false;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        ++keys;
        integer = qstricmp(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0)), "INTEGER") == 0;
    }
    if (keys != 1 || !integer)
        return false;
    // A key SQLite does not make the row id (INTEGER PRIMARY KEY DESC)
    // has an index of its own.
    Statement index;
    if (sqlite3_prepare_v2(h, "SELECT 1 FROM pragma_index_list(?) WHERE origin = 'pk'", -1, index.out(), nullptr) !=
        SQLITE_OK)
        return false;
    sqlite3_bind_text(index.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    return sqlite3_step(index.get()) == SQLITE_DONE;
}

// The values of the table's primary key's columns, or of all its columns
// when it has none, hashed as stored (rowHash), so that an unchanged row
// always gives the same identity and another row does not.
QString identityOf(sqlite3 *h, const QString &table, bool wholeRow, bool *ofWholeRow)
{
    // Made once on each connection: SQLite refuses to replace it while a
    // statement runs, and the one made first stays.
    sqlite3_create_function_v2(h, kRowHash, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &rowHash, nullptr,
                               nullptr, nullptr);
    Statement stmt;
    if (sqlite3_prepare_v2(h, "SELECT name, pk FROM pragma_table_info(?) ORDER BY pk, cid", -1, stmt.out(),
                           nullptr) != SQLITE_OK)
        return QString();
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(stmt.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    QStringList all;
    QStringList key;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        const QString column = quoteSqliteName(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0))));
        (sqlite3_column_int(stmt.get(), 1) > 0 ? key : all).append(column);
    }
    if (all.isEmpty() && key.isEmpty())
        return QString();
    if (ofWholeRow)
        *ofWholeRow = key.isEmpty() || wholeRow;
    return QStringLiteral("%1(%2)").arg(QLatin1String(kRowHash),
                                        (key.isEmpty() || wholeRow ? key + all : key).join(QLatin1Char(',')));
}

}  // namespace db::sqlite
