#pragma once

// Compacting a database file into another file, as the file engine's
// CompactDatabase does: the copy holds every table, index and row of the
// source without free pages. The copy is written under a temporary name in
// the target's folder and renamed at the end, so the target is either the
// whole copy or left as it was.

#include <QString>

#include "platform/db/Engine.h"

namespace db {

// Compacts `source` into `target`, replacing a target file that exists. A
// missing source (FileNotFound), a source that is no database
// (UnrecognizedFormat), a target this program has open (FileInUse) or the same
// file as the source (InvalidArgument) is refused; errors go to `errors`.
bool compactDatabaseFile(const QString &source, const QString &target, ErrorList &errors);

}  // namespace db
