#pragma once

// The check that a shared folder passes byte-range locks between
// workstations, as the program's open sign and SQLite's locks need: one
// workstation holds a lock on a test file, a second one tries to take it.
//
//   meravo-install --lock-check-hold <file>   makes the file (writable by the
//       folder's group) unless it is there, holds an exclusive lock on the
//       sign's byte for a minute (or until stopped) and removes the file it
//       made again
//   meravo-install --lock-check <file>        tries a shared lock on that
//       byte through a descriptor opened for writing, as the program opens
//       its databases
//
// The second passes (status 0) only when the lock itself is refused because
// the first holds it; a file that does not open, a lock granted or a lock
// that fails otherwise is a failure (status 1), each told with its reason.
// The hold notes its computer, process and end in the file it makes: a file
// whose hold was killed is told by the check as held by nobody (a failure)
// and removed by the check or the next hold, so that the next hold works.

namespace shell::tools {

// Runs the mode `mode` ("--lock-check-hold" or "--lock-check") on `file`;
// -1 when `mode` is no lock check, else the exit status.
int RunLockCheck(const char *mode, const char *file, int holdSeconds = 60);

}  // namespace shell::tools
