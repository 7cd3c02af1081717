#pragma once

// The SQLite backend: database files stand in for the file engine's databases.
// A file made on a local file system gets WAL and one on a share the rollback
// journal (see FileSystemKind.h); a file in rollback mode keeps it. Each
// connection gets a busy timeout, the file engine's text functions,
// a LIKE with "*", "?", "#" and "[...]", the case-insensitive collation
// JETNOCASE and the catalogue view MSysObjects(Name, Type, Flags), the view
// made when a statement first names it.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/db/Backend.h"

struct sqlite3;

namespace db {

// Turns a statement of the program's dialect into SQLite's. The backend runs
// every statement text through it (not those given with dbSQLPassThrough).
// Identity by default.
using StatementRewriter = std::function<QString(const QString &)>;
void setStatementRewriter(StatementRewriter rewriter);
const StatementRewriter &statementRewriter();

// Busy timeout of every connection, in milliseconds: how long a statement
// waits for another program's lock before it fails. A change applies to the
// open connections too. Tests shorten it; a caller that waits on its own
// (with a sign that it waits) shortens it for its tries.
constexpr int kSqliteBusyTimeoutMs = 5000;
void setSqliteBusyTimeout(int milliseconds);
int sqliteBusyTimeout();
// A file is checked in full at its first open in a run and again whenever it
// has changed on disk since (another file in its place, another size or
// modification time); other opens rely on the engine's own damage reports.
// Tests forget the files checked so far, as a new run would.
void forgetCheckedDatabaseFiles();
// Name of the text collation that every connection registers.
inline constexpr char kNoCaseCollation[] = "JETNOCASE";

std::shared_ptr<Backend> createSqliteBackend();

// Ends the read of every statement of this program's SQLite connections, so
// that the program holds no lock, read transaction or log snapshot of a
// database file while it waits: a recordset keeps what it shows and reads
// on when it is next moved. Runs by itself whenever the application's event
// loop is about to wait; a program without one calls it when it waits.
void endIdleStatements();

// Whether a connection of this program has the database file open.
bool isFileOpenHere(const QString &path);

// A database file removed, renamed or replaced by another file while a
// connection has it open is never written again: every commit that writes a
// file of that connection is rolled back instead, and the call fails with
// FileNotFound naming the file. Each file's device and inode are taken from
// its path right after the open's first read (and at an ATTACH); the file is
// gone when its path names nothing (ENOENT, ENOTDIR) or another device or
// inode. A path that cannot be looked up for any other reason refuses that
// commit alone, with that reason: nothing counts as gone. A file overwritten
// in place keeps its identity and is not told apart.
// Leaving a file (the close, a DETACH, a refused commit) first moves its log
// into the file the connection has open, wherever that file now is. For a
// file gone from its path that is a full checkpoint, made only while no other
// process uses the log at the path; only after it is complete are the logs the
// connection opened removed. Otherwise the logs stay where they are and the
// log at the path is told as left.
// The handler hears of each refused commit, with the connection's database
// (its name, as Database::name gives it), the file that is gone (the database
// itself or one attached to it) and the log left at that file's path ("" when
// its log was moved into it whole).
using DatabaseGoneHandler =
    std::function<void(const QString &database, const QString &file, const QString &logLeft)>;
void setDatabaseGoneHandler(DatabaseGoneHandler handler);
// Whether a file of this SQLite database (it or one attached to it) is gone
// from its path now; false for any other database and when the lookup fails.
bool databaseFileMoved(Database &database);
// The first file of this SQLite database gone from its path now; "" when none.
QString movedDatabaseFile(Database &database);
// Leaves every file of this SQLite database that is gone from its path as a
// close does (its log moved into it, the logs removed when that was whole),
// the connection staying open. Returns the log left at the path of each file
// whose log could not be moved whole; empty when none.
QStringList leaveMovedDatabaseFiles(Database &database);
// Closes `database` as Database::close does. False when leaving a file went
// wrong: its log could not be moved into it (a full disk), or a file gone
// from its path kept its log at the path; `why` tells which, and `logsKept`
// gets each log kept aside under a name of its own that holds frames.
bool closeDatabase(Database &database, QString *why = nullptr, QStringList *logsKept = nullptr);
// Detaches the database file attached as `schema`, leaving it as a close
// does. False when it is still attached; errors go to the database's list.
bool detachDatabaseFile(Database &database, const QString &schema);

// The main file of an open SQLite database as recorded right after its
// open's first read; known=false for any other database.
struct DatabaseFileId {
    quint64 device = 0;
    quint64 inode = 0;
    bool known = false;
    bool operator==(const DatabaseFileId &) const = default;
};
DatabaseFileId databaseFileId(Database &database);

// What the path of a database file names now: the errno of its lookup (0
// when it names something), whether that is a plain file, and its identity.
// Only a path that names nothing (ENOENT, ENOTDIR) is missing; a lookup that
// fails otherwise says nothing about the file. Goes through the hook below,
// as the connections' own lookups do.
struct DatabasePath {
    int error = 0;
    bool file = false;
    DatabaseFileId id;
    bool missing() const;
};
DatabasePath lookUpDatabasePath(const QString &path);

// Tests fail the lookups of database file paths: the hook gets the path and
// returns 0 to look it up as usual or an errno value to fail with.
using PathLookupHook = std::function<int(const QString &path)>;
void setPathLookupHook(PathLookupHook hook);

// Tests act between SQLite's open of an existing database file (after its
// sign is taken) and the open's first read: the hook gets the path.
using OpenedHook = std::function<void(const QString &path)>;
void setOpenedHook(OpenedHook hook);

// Tests read the kernel's lock table (whose locks tell whether another
// process uses a log) from another file; "" for the kernel's own.
void setLockTablePath(const QString &path);

// Registers the functions, LIKE and the collation on a raw connection (the
// backend does this on each of its own; benchmarks and tools may too).
// Returns the SQLite result code.
int registerJetExtensions(sqlite3 *handle);

// The engine error for an SQLite result code (primary or extended) and message,
// as the file engine would number it. `opening` tells whether the error came
// while opening the file, `reading` whether the statement only read: a lock
// that refuses a read is told as a refused read, not as a refused save.
DbError sqliteError(int resultCode, const QString &message, bool opening = false, bool reading = false);
// The same for the last failure of the connection `handle`, with the
// operating system's errno behind a file's failure (open, input/output, full
// disk, read-only).
DbError sqliteErrorOf(sqlite3 *handle, int resultCode, const QString &message, bool opening = false,
                      bool reading = false);

}  // namespace db
