#pragma once

// What the bulk tools on planning data share: silent statements in
// pass-through mode, rows read whole before anything is changed, one
// transaction per unit of work, and the copy of a plan line.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

#include "data/DBTOOLSTrans.h"
#include "data/SQLDefinition.h"
#include "platform/vb/Variant.h"

namespace PlanBulk {

// A statement in the current pass-through mode.
SQLDefinition statement();
// Runs a change statement without a message of its own; false on failure.
bool run(SQLDefinition &statement, qint16 table);
// Rows affected by the last run.
qint32 affected();

// One row read by name (upper-case column names).
struct Row {
    QHash<QString, vb::Variant> values;
    vb::Variant value(const QString &column) const;
    qint32 number(const QString &column) const;  // Null/Empty as 0
    QString text(const QString &column) const;   // Null/Empty as ""
};
// All rows of the select, read before the caller changes anything; false
// when it cannot be opened.
[[nodiscard]] bool read(SQLDefinition &select, qint16 table, QList<Row> &rows);
// The same for a tool that stops on a failed read: why the rows could not be
// read is told in the user's words (another workstation's write, or the
// database's reason), without the statement.
[[nodiscard]] bool readOrTell(SQLDefinition &select, qint16 table, QList<Row> &rows);
// Tells why the last read failed, as readOrTell does.
void TellReadRefused();
// Whether the last read or write was refused by another workstation's write.
bool ReadRefusedByLock();
// Called after each read of rows, for tests that let another workstation
// save between a tool's read and its write; none by default.
void SetAfterReadHookForTests(std::function<void()> hook);

// A server lets another workstation's save commit between a tool's read
// and its write. A change of a line therefore carries the "stored as read"
// condition of the values it was computed from; its first write also locks
// the line until the commit.
enum class Guarded { Written, Failed, ChangedElsewhere };
// Runs the change; ChangedElsewhere when it met no row (the line changed or
// went since it was read).
Guarded runGuarded(SQLDefinition &statement, qint16 table);
// The condition that these columns still hold the row's values as read.
QString storedAsRead(const Row &row, const QStringList &columns);
// Runs the work in one transaction (nested in an open one). When the work
// sets changedElsewhere, the transaction is rolled back and the work runs
// again from its read, up to three times; false when it failed or still met
// a changed line (changedElsewhere then stays set).
bool InTransactionReadingAgain(const std::function<bool(bool &changedElsewhere)> &work, bool &changedElsewhere);

// "COLUMN = number".
QString eq(const QString &column, qint64 value);
// The lines whose id list in `column` may hold the id: a LIKE that
// pre-selects; IdListField decides.
QString mayList(const QString &column, qint32 id);

// The database's error of the last read that failed (its open or its walk);
// `otherwise` when it gave none.
QString LastReadError(const QString &otherwise);
// The database's reason for the last failed transaction, empty when it gave none.
QString LastTransactionError();

// Inserts a copy of the plan line `recid` with every column but its key,
// the columns in `changes` set to their values; returns the new line's key
// (from the insert), 0 on failure.
qint32 CopyLine(qint32 recid, const QHash<QString, vb::Variant> &changes);
// The same from a line already read with all columns.
qint32 CopyLine(const Row &line, const QHash<QString, vb::Variant> &changes);

// The key the last insert got on the connection that ran it.
qint32 lastInsertId();

}  // namespace PlanBulk
