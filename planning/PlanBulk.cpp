/*
 * Runs statements built with SQLDefinition and reads their results completely into memory as rows
 * of named values. Changes are protected by comparison instead of long locks: a caller reads rows,
 * adds the values it read as conditions to its statement, and learns from the affected count
 * whether somebody else was quicker. Such work can be repeated in a fresh transaction when that
 * happens. Error texts, counts and new record numbers are taken from what DBTOOLS and the database
 * last kept, so they must be asked for before another statement runs.
 */
#include "planning/PlanBulk.h"

#include "data/DBTOOLS.h"
#include "data/DBTOOLSTrans.h"
#include "framework/PlanListFields.h"
#include "planning/PlanData.h"
#include "platform/db/Engine.h"
#include "util/LanguageBas.h"

namespace PlanBulk {

namespace {

// A list that could not be read is told, never shown empty.
constexpr int MsgReadLocked = 9482;
constexpr int MsgReadRefused = 9483;

}  // namespace

SQLDefinition statement()
{
    SQLDefinition s;
    s.SQLRecordMode(DBTOOLS::PassThroughMode());
    return s;
}

bool run(SQLDefinition &s, qint16 table)
{
    // An empty statement text counts as a failure and is never sent.
    const QString sql = s.SQLExt(table);
    if (sql.trimmed().isEmpty())
        return false;
    return DBTOOLS::ExecSQL(sql, int(s.SQLRecordMode()), false, true);
}

qint32 affected()
{
    return DBTOOLS::GetRecordsAffected();
}

// readRows stores the names in upper case, hence the conversion. A column that was not selected
// gives null, just like a stored null.
vb::Variant Row::value(const QString &column) const
{
    return values.value(column.toUpper(), vb::Variant::null());
}

// Null, empty and missing values all become 0, so a caller who must tell them from a stored 0
// needs value().
qint32 Row::number(const QString &column) const
{
    const vb::Variant v = value(column);
    return v.isNull() || v.isEmpty() ? 0 : v.toLong();
}

QString Row::text(const QString &column) const
{
    const vb::Variant v = value(column);
    return v.isNull() || v.isEmpty() ? QString() : v.toString();
}

namespace {

std::function<void()> &afterReadHook()
{
    static std::function<void()> hook;
    return hook;
}

bool readRows(SQLDefinition &select, qint16 table, QList<Row> &rows, bool silent)
{
    rows.clear();
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, select.SQLExt(table), db::dbOpenSnapshot, select.SQLRecordMode(), silent) || !rs)
        return false;
    QStringList names;
    for (int i = 0; i < rs->fieldCount(); ++i) {
        QString name = rs->field(i).name.toUpper();
        // A qualified name loses its table part: "a.des_recid" is stored as "DES_RECID". If two
        // tables deliver the same column name, the later one replaces the earlier.
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        names << (dot >= 0 ? name.mid(dot + 1) : name);
    }
    for (; !rs->eof(); rs->moveNext()) {
        Row row;
        for (int i = 0; i < names.size(); ++i)
            row.values.insert(names[i], rs->value(i));
        rows.append(std::move(row));
    }
    // Rows that could not all be read are no rows to work on; the error is
    // kept (and told unless silent) as for an open that failed.
    if (rs->walkFailed()) {
        DBTOOLS::ShowDBErrors(QString(), silent);
        rows.clear();
        return false;
    }
    rs->close();
    // The hook runs only after a complete read with the recordset closed, which lets a test change
    // the data between reading and writing.
    if (afterReadHook())
        afterReadHook()();
    return true;
}

}  // namespace

void SetAfterReadHookForTests(std::function<void()> hook)
{
    afterReadHook() = std::move(hook);
}

bool read(SQLDefinition &select, qint16 table, QList<Row> &rows)
{
    return readRows(select, table, rows, true);
}

// The read itself is silent, so the user gets just the one message from TellReadRefused.
bool readOrTell(SQLDefinition &select, qint16 table, QList<Row> &rows)
{
    if (readRows(select, table, rows, true))
        return true;
    TellReadRefused();
    return false;
}

void TellReadRefused()
{
    // The user learns why no list is shown, never the statement.
    const int number = DBTOOLS::GetLastDBError();
    // A lock has its own message. Other errors show their reason, or the bare error number if no
    // reason was kept.
    if (db::err::isBusyRefusal(number)) {
        LanguageBas::ShowMsg(MsgReadLocked);
        return;
    }
    const QString reason = DBTOOLS::GetLastErrorReason().trimmed();
    LanguageBas::ShowMsgVar(MsgReadRefused, reason.isEmpty() ? QString::number(number) : reason);
}

bool ReadRefusedByLock()
{
    return db::err::isBusyRefusal(DBTOOLS::GetLastDBError());
}

// No affected row is reported as ChangedElsewhere, not as a failure. That is only meaningful if
// the statement's conditions include the values read before, as storedAsRead builds them.
Guarded runGuarded(SQLDefinition &statement, qint16 table)
{
    if (!run(statement, table))
        return Guarded::Failed;
    return affected() > 0 ? Guarded::Written : Guarded::ChangedElsewhere;
}

// Each column must have been selected into the row, since a missing one would be compared as null.
// An empty column list gives an empty condition.
QString storedAsRead(const Row &row, const QStringList &columns)
{
    QStringList conditions;
    for (const QString &column : columns)
        conditions << DBTOOLS::StoredAsRead(column, row.value(column));
    return conditions.join(QStringLiteral(" AND "));
}

// The work may run up to three times, so it must read its rows again and reset its own results on
// each call. It sets changedElsewhere to ask for another round; any other failure ends at once.
// After a false result, the flag tells whether the last round still met a foreign change.
bool InTransactionReadingAgain(const std::function<bool(bool &changedElsewhere)> &work, bool &changedElsewhere)
{
    constexpr int Rounds = 3;
    for (int round = 0; round < Rounds; ++round) {
        changedElsewhere = false;
        if (DBTOOLS::InTransaction([&] { return work(changedElsewhere) && !changedElsewhere; }))
            return true;
        if (!changedElsewhere)
            return false;
    }
    return false;
}

QString eq(const QString &column, qint64 value)
{
    return column + QStringLiteral(" = ") + QString::number(value);
}

QString mayList(const QString &column, qint32 id)
{
    return column + QStringLiteral(" LIKE ") + DBTOOLS::SQLString(QStringLiteral("*") + IdListField::Item(id), true);
}

QString LastReadError(const QString &otherwise)
{
    const QString text = DBTOOLS::GetLastErrorReason().trimmed();
    return text.isEmpty() ? otherwise : text;
}

QString LastTransactionError()
{
    return DBTOOLS::LastTransactionError();
}

qint32 lastInsertId()
{
    // The new number is known only to the connection that did the insert, so the channel used last
    // decides which one is asked.
    db::Database *database = DBTOOLS::GetLastChannel() == 1 && DBTOOLS::ODBCConnection() ? DBTOOLS::ODBCConnection()
                                                                                         : DBTOOLS::CurrentDB();
    return database ? qint32(database->lastInsertId()) : 0;
}

// PLA_RECID is left out so that the copy gets its own number. Names in changes must be in upper
// case like those of the row, or a column would be set twice. Null values in changes are still
// written, while null values of the source are not. Returns 0 if the insert fails.
qint32 CopyLine(const Row &line, const QHash<QString, vb::Variant> &changes)
{
    SQLDefinition insert = statement();
    insert.SQLInsert(vb::Variant(int(PlanData::PlanTable)));
    QStringList columns = line.values.keys();
    columns.sort();  // a stable statement text
    for (const QString &column : columns) {
        if (column == QLatin1String("PLA_RECID") || changes.contains(column))
            continue;
        const vb::Variant &v = line.values.value(column);
        if (v.isNull() || v.isEmpty())
            continue;  // the table's default
        insert.SQLSet(column, v);
    }
    for (auto it = changes.begin(); it != changes.end(); ++it)
        insert.SQLSet(it.key(), it.value());
    if (!run(insert, PlanData::PlanTable))
        return 0;
    return lastInsertId();
}

// A failed read and a line that no longer exists both return 0, without a message.
qint32 CopyLine(qint32 recid, const QHash<QString, vb::Variant> &changes)
{
    SQLDefinition select = statement();
    select.SQLSelect(QStringLiteral("*"));
    select.SQLFrom(vb::Variant(int(PlanData::PlanTable)));
    select.SQLWhere(eq(QStringLiteral("PLA_RECID"), recid));
    QList<Row> rows;
    if (!read(select, PlanData::PlanTable, rows) || rows.isEmpty())
        return 0;
    return CopyLine(rows.first(), changes);
}

}  // namespace PlanBulk
