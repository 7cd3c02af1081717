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
// (UnrecognizedFormat), a target that any connection holds (FileInUse), a
// target that cannot be locked for writing (CannotLockFile) or the same file
// as the source (InvalidArgument) is refused; errors go to `errors`.
bool compactDatabaseFile(const QString &source, const QString &target, ErrorList &errors);

// Replaces the database file `target` by the finished file `replacement`,
// renamed over it in one step, once the replacement opens whole. A save
// that a dead writer left in the target is rolled back first (or the target
// is refused); the target's journal and logs leave the path before the
// rename, and come back if it fails. Success only when the file at the path
// is the new one and opens whole; otherwise the old file is put back where
// the file system keeps hard links.
// Every replacement of a database file goes through here: the target's
// exclusive lock and its open sign (see holdOpenSign) are taken first and
// kept until the rename is done, so a target that any connection has open,
// of this process or another, working or idle, is refused with FileInUse
// and nothing is touched. A target that cannot be opened for
// writing cannot be held either: it is refused with CannotLockFile.
bool replaceDatabaseFile(const QString &replacement, const QString &target, ErrorList &errors);

// Plays the save that a writer left unfinished when it died (its hot
// rollback journal beside `file`) back out of the file, as the file's next
// connection would; false, with the reason in `errors`, when the journal
// stays. A file with no such journal is left alone.
bool rollBackUnfinishedSave(const QString &file, ErrorList &errors);

// Whether any connection, of this process or another, has the database file
// open (in a transaction or idle). A missing file is held by nobody; a file
// that cannot be locked is held only when a connection's lock shows.
bool isDatabaseFileHeld(const QString &path);

// The sign that a program has a database file open: a shared lock on one
// byte far beyond SQLite's lock bytes, taken on a descriptor of its own as an
// open-file-description lock, so that neither SQLite's locks nor a close of
// another descriptor of the file touch it, and the kernel lets it go when
// the program dies. It blocks no open, read, write or backup; only the
// replacement above tests it. A connection takes it before it opens the
// file and gives it back at its close; the connections of one file in this
// process share one descriptor, closed with the last of them, since closing
// a descriptor would drop the POSIX locks SQLite holds on the file here.
// The sign is on the file the path names once it is held: a file replaced
// meanwhile is let go and the new one signed. Like SQLite's own locks, it is
// seen only where the file system passes byte-range locks to every client.
struct OpenSign {
    QString token;  // to give back; empty when no sign is held
    quint64 device = 0;
    quint64 inode = 0;
    int error = 0;  // why none is held (errno): EAGAIN while a replacement keeps the byte
    bool held() const { return !token.isEmpty(); }
};
OpenSign holdOpenSign(const QString &path);
void releaseOpenSign(const QString &token);
// Why a sign could not be taken, for the open that is refused.
QString openSignRefusal(const QString &path, const OpenSign &sign);

}  // namespace db
