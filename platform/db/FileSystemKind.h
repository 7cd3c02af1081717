#pragma once

// Where a database file lies decides its journal. SQLite's write-ahead log
// keeps its index in shared memory that two computers do not share, so on a
// network file system every file uses the rollback journal instead, the mode
// SQLite supports there where the share's file locks work.

#include <QString>

struct sqlite3;

namespace db {

// Test seam: "network" or "local" in this environment variable stands for
// the file system of every path, in this process and in the programs it
// starts; "network:<folder>" for a share at that folder, every other path
// being local. Anything else, or nothing, lets the file system itself answer.
inline constexpr char kFileSystemKindVariable[] = "MERAVO_TEST_FILE_SYSTEM";

// Whether `path` (a file, or for a file not made yet its folder) lies on a
// network file system: NFS, SMB/CIFS, FUSE, 9P, Ceph, AFS, Lustre, a
// cluster file system and the like.
bool onNetworkFileSystem(const QString &path);

// A database file just made in a folder that a group shares (the folder is
// set-group-ID and its group may write there) gets the group's read and
// write permission, whatever the maker's umask left: every workstation
// user of that group writes it, and its journal files take its mode. A
// folder just made there gets the group's read, write and search
// permission and the set-group-ID bit, so it is shared the same way.
// Other folders, and files that are not there, are left alone.
void shareWithFolderGroup(const QString &file);
// The same for a file or folder open as `madeFd`, just made in (or written
// anew into) the folder open as `folderFd`; nothing is looked up by name.
void shareWithFolderGroup(int folderFd, int madeFd);

// Whether the header of the database file `path` says write-ahead log.
// Read through SQLite's own file layer, so that no lock that a connection
// of this process holds on the file is lost.
bool headerInWalMode(const QString &path);

// The refusal of a file in write-ahead log mode on a network file system
// that another connection holds: it names the file and the reason.
QString walOnShareRefusal(const QString &path);

// Switches the connection's database `schema` from the write-ahead log to
// the rollback journal, writing the log back first. Fails with SQLITE_BUSY
// while another connection has the file open. Returns the SQLite result.
int useRollbackJournal(sqlite3 *handle, const char *schema);

}  // namespace db
