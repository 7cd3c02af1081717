#pragma once

// Transactions and single-row changes through recordsets under the common
// error reporting of the database runtime.

#include <optional>

#include <QtGlobal>

#include "data/DBTOOLSExec.h"

namespace DBTOOLS {

// The workspace: on SQL Server with option 64 the direct workspace (commit
// and rollback then re-open the direct connection), else workspace 0.
bool DBBeginTrans(int options = 0, SilentFlag silent = false);
bool DBCommitTrans(int options = 0, SilentFlag silent = false);
bool DBRollback(int options = 0, SilentFlag silent = false);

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
