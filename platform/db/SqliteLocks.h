#pragma once

// The lock bytes of SQLite's file locking on POSIX systems: in the database
// file the pending and reserved bytes and the shared range, in the "-shm"
// file the locks of the write-ahead-log index and its "dead man switch",
// which every connection that uses the index holds as long as it is open.

#include <sys/types.h>

namespace db {

inline constexpr off_t kPendingByte = 0x40000000;
inline constexpr off_t kDatabaseLockBytes = 2 + 510;
inline constexpr off_t kShmLockFirst = 120;
inline constexpr off_t kShmLockBytes = 8 + 1;
inline constexpr off_t kShmDeadManSwitch = kShmLockFirst + 8;

}  // namespace db
