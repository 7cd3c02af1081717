#pragma once

// A database file removed, renamed or replaced while a connection has it
// open, and its logs. A file is known by its device and inode, taken when
// the connection opened it; so are its write-ahead log and the log's index
// ("-wal", "-shm"). Whatever is at the path later is compared with those,
// so that the logs of another file that took the path are never read,
// named, moved or removed as this file's.

#include <QByteArray>
#include <QPair>
#include <QString>
#include <iterator>
#include <sys/stat.h>
#include <sys/types.h>

namespace db {

// A file's identity: its device and inode; none for a path that names no file.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool exists = false;
    bool operator==(const FileId &other) const = default;
};

FileId fileIdOf(const QByteArray &path);
QPair<quint64, quint64> idKey(const FileId &id);

// What the path of a database file names now, against the file the
// connection has open there: the same file, another file or none (moved),
// or unknown when the lookup fails for another reason (a folder that can't
// be searched, a share that doesn't answer).
enum class PathState { Same, Moved, Unknown };

struct PathLookup {
    PathState state = PathState::Same;
    int error = 0;
};

PathLookup lookUpPath(const QByteArray &file, const FileId &opened);
// stat() of `file` through the test hook of setPathLookupHook: 0 or the errno.
int statPath(const QByteArray &file, struct stat *st);

// Each file of a connection is counted in the engine's openFileIds while the
// connection has it.
void rememberOpenFile(const FileId &id);
void forgetOpenFile(const FileId &id);

// The log files of a database file: the write-ahead log and its index.
inline constexpr const char *kLogSuffixes[] = {"-wal", "-shm"};
inline constexpr size_t kWal = 0;
inline constexpr size_t kShm = 1;

// The log files of one database file of a connection, "main" or attached, as
// the connection opened them (in the order of kLogSuffixes).
struct OpenLogs {
    QByteArray schema;
    QByteArray file;
    FileId id;  // the file itself, as the connection opened it
    FileId logs[std::size(kLogSuffixes)];
    QString sign;  // the open sign of an attached file (see holdOpenSign)
};

// Whether another process holds the "dead man switch" of the log index
// known by `index` (a lock every connection that uses the log keeps while it
// is open). Read from the kernel's lock table, since closing a descriptor of
// our own on the index would drop the locks SQLite holds on it in this
// process. The kernel names a file by the device of its file system, which
// is not always the one stat gives (a btrfs subvolume, an overlay): another
// process's lock counts when the table names its file as it names this
// process's own lock on an index of that inode, and by the inode alone when
// this process holds none there. A table that can't be read counts as in use.
bool logIndexUsedElsewhere(const FileId &index);

// Where the log `suffix` of `file`, known by `id`, is now: at its path, or
// kept aside in the same folder under a name keptLogName gave it (by this
// process or another); "" when it is in neither place.
QByteArray currentLogPath(const QByteArray &file, size_t suffix, const FileId &id);

// Moves the logs of `logs.file` that are still the ones the connection
// opened away from the path, the log first, each under a name of its own in
// the same folder, so that nothing that opens the path later reads them.
// Returns where the write-ahead log is now ("" when there is none).
QByteArray keepLogsAside(const OpenLogs &logs);

// Removes the logs of `logs.file` that the connection opened, wherever they
// are now (see currentLogPath).
void removeLogs(const OpenLogs &logs);

// Whether the write-ahead log at `path` holds any frame (more than its header).
bool logHoldsFrames(const QByteArray &path);

}  // namespace db
