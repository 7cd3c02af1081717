#pragma once

// Transactions and single-row changes through recordsets under the common
// error reporting of the database runtime.

#include <functional>
#include <optional>

#include <QtGlobal>

#include "data/DBTOOLSExec.h"

namespace DBTOOLS {

// The workspace: on SQL Server with option 64 the direct workspace (commit
// and rollback then re-open the direct connection), else workspace 0.
bool DBBeginTrans(int options = 0, SilentFlag silent = false);
bool DBCommitTrans(int options = 0, SilentFlag silent = false);
bool DBRollback(int options = 0, SilentFlag silent = false);

// The workspace whose transaction covers statements run with `options`.
db::Workspace *TransactionWorkspace(int options);

// One transaction on the channel of the statements it covers: statements run
// with `options` (by default the mode of pass-through statements, so on a
// server the direct connection they use). Rolls back unless committed; inside
// an open transaction on the same channel it nests.
class Transaction {
public:
    explicit Transaction(int options = PassThroughMode(), SilentFlag silent = true);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool started() const { return m_open; }
    // Commits; a failed commit is rolled back and gives false.
    bool commit();
    void rollback();

private:
    int m_options;
    SilentFlag m_silent;
    bool m_open = false;
};

// Runs the work in one Transaction: committed when it gives true, else
// rolled back. False when the work failed or the transaction could not begin
// or commit.
bool InTransaction(const std::function<bool()> &work, int options = PassThroughMode());
// The database's reason for the last transaction that failed to begin or
// commit or was rolled back, taken before the roll-back; empty when it gave none.
QString LastTransactionError();

// Mode 1 = silent; any other mode shows the DB error list.
bool RSAddNew(db::Recordset *rs, qint16 mode = 0);
// Edit with one retry, after asking, when another user changed the row.
bool RSEdit(db::Recordset *rs, qint16 mode = 0);
bool RSUpdate(db::Recordset *rs, qint16 mode = 0);
bool RSDelete(db::Recordset *rs, qint16 mode = 0);
// Update and the record id of the row: recid when known, else the key the
// database gave the new row; 0 when the update failed (see GetLastDBError).
qint32 UpdateWithRecid(db::Recordset *rs, qint32 &recid, qint16 mode = 2, std::optional<qint16> tabNr = std::nullopt,
                       SilentFlag silent = false);

}  // namespace DBTOOLS
