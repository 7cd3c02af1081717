#pragma once

// Compacting a database file into another file, as the file engine's
// CompactDatabase does: the copy holds every table, index and row of the
// source without free pages. The copy is written under a temporary name in
// the target's folder and renamed at the end, so the target is either the
// whole copy or left as it was.

#include <QString>
#include <cerrno>
#include <functional>

#include "platform/db/Engine.h"

namespace db {

// Compacts `source` into `target`, replacing a target file that exists. A
// missing source (FileNotFound), a source that is no database
// (UnrecognizedFormat), a target that any connection holds (FileInUse), a
// target that cannot be locked for writing (CannotLockFile) or the same file
// as the source (InvalidArgument) is refused; errors go to `errors`. The
// copy's header carries `mark` as its application id (see databaseMark).
bool compactDatabaseFile(const QString &source, const QString &target, ErrorList &errors, quint32 mark = 0);

// Replaces the database file `target` by the finished file `replacement`,
// renamed over it in one step, once the replacement opens whole. A target
// that anyone holds (a live writer mid-save too) is refused at once; a save
// that a dead writer left in it is rolled back (or the target is refused);
// the target's journal and logs leave the path before the
// rename, and come back if it fails. Success only when the file at the path
// is the new one and opens whole; otherwise the old file is put back where
// the file system keeps hard links.
// Every replacement of a database file goes through here: the target's
// exclusive lock and its open sign (see holdOpenSign) are taken first and
// kept until the rename is done, so a target that any connection has open,
// of this process or another, working or idle, is refused with FileInUse
// and nothing is touched; so is a target that another file took the path of
// while it was held. A target that cannot be opened for
// writing cannot be held either: it is refused with CannotLockFile.
bool replaceDatabaseFile(const QString &replacement, const QString &target, ErrorList &errors);

// Plays the save that a writer left unfinished when it died (its hot
// rollback journal beside `file`) back out of the file, as the file's next
// connection would; false, with the reason in `errors`, when the journal
// stays. A file with no such journal is left alone, and so is one that
// anyone holds: a live writer's journal is no broken-off save.
bool rollBackUnfinishedSave(const QString &file, ErrorList &errors);
// Whether the last refusal is such a save that stays (a DiskError).
bool isUnfinishedSaveRefusal(const ErrorList &errors);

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
    int error = 0;  // why none is held (errno)
    // The error came from the lock of the sign's byte, not from the file's
    // stat or open: only then can it be another program's hold.
    bool fromLock = false;
    bool held() const { return !token.isEmpty(); }
    // A replacement keeps the byte: the only refusal that waiting can end.
    bool replacing() const { return fromLock && (error == EAGAIN || error == EACCES); }
};
OpenSign holdOpenSign(const QString &path);
void releaseOpenSign(const QString &token);
// Why a sign could not be taken, for the open that is refused: FileInUse
// only while a replacement keeps the byte; a file that cannot be looked up
// or opened is told with the system's reason (FileNotFound, NoPermission,
// DiskError or CannotOpenFile), never as in use.
QString openSignRefusal(const QString &path, const OpenSign &sign);
int openSignRefusalNumber(const OpenSign &sign);

// Tests fail the open of a database file's descriptor for its sign (as a
// file of another owner with mode 0600 does for a user): the hook gets the
// path and returns 0 or the errno.
using SignOpenHook = std::function<int(const QString &path)>;
void setSignOpenHook(SignOpenHook hook);

// Tests act while a replacement holds its target, before it renames: the
// hook gets the target's path.
using ReplaceHeldHook = std::function<void(const QString &target)>;
void setReplaceHeldHook(ReplaceHeldHook hook);

}  // namespace db
