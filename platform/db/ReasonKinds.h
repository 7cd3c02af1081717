#pragma once

// Reasons a refusal can carry in DbError::systemError that are no errno
// value. They are negative, so that they never meet one; the caller words
// them as it words the system's reasons (util::SystemReason).

namespace db::reason {

// A save that a writer left unfinished when it ended (its "-journal" beside
// the file) cannot be rolled back here: the file or its folder may not be
// written from here. The program that owns the file rolls it back.
constexpr int UnfinishedSave = -1;
// The folder is in an empty folder where a share is mounted: the share is
// not connected.
constexpr int ShareNotConnected = -2;
// The file is in WAL mode on a network file system and another connection
// has it open; it is switched to the rollback journal at an open while no
// other connection has it open. Worded by the program's numbered text.
constexpr int WalOnShare = -3;
// The file is empty (0 bytes): there is no database in it.
constexpr int EmptyFile = -4;

}  // namespace db::reason
