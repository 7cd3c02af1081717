#pragma once

// The SQLite backend: database files stand in for the file engine's databases.
// A file made on a local file system gets WAL and one on a share the rollback
// journal (see FileSystemKind.h); a file in rollback mode keeps it. Each
// connection gets a busy timeout, the file engine's text functions,
// a LIKE with "*", "?", "#" and "[...]", the case-insensitive collation
// JETNOCASE and the catalogue view MSysObjects(Name, Type, Flags), the view
// made when a statement first names it.

#include <QString>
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
// waits for another program's lock before it fails. Tests shorten it.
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

// Whether a connection of this program has the database file open.
bool isFileOpenHere(const QString &path);

// A database file removed, renamed or replaced by another file while a
// connection has it open is never written again: every commit that writes a
// file of that connection is rolled back instead, and the call fails with
// FileNotFound naming the file. Closing such a connection leaves the file
// without a checkpoint and removes the logs at its path only when they are
// the ones the connection opened. A file overwritten in place keeps its
// identity and is not told apart.
// The handler hears of each refused commit, with the connection's database
// (its name, as Database::name gives it) and the file that is gone (the
// database itself or one attached to it).
using DatabaseGoneHandler = std::function<void(const QString &database, const QString &file)>;
void setDatabaseGoneHandler(DatabaseGoneHandler handler);
// Whether a file of this SQLite database (it or one attached to it) is gone
// from its path now; false for any other database.
bool databaseFileMoved(Database &database);

// Registers the functions, LIKE and the collation on a raw connection (the
// backend does this on each of its own; benchmarks and tools may too).
// Returns the SQLite result code.
int registerJetExtensions(sqlite3 *handle);

// The engine error for an SQLite result code (primary or extended) and message,
// as the file engine would number it. `opening` tells whether the error came
// while opening the file.
DbError sqliteError(int resultCode, const QString &message, bool opening = false);

}  // namespace db
