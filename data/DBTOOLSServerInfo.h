#pragma once

// The two steps around every open of a server database: before it, making
// sure that the SQL Anywhere engine or network client of the profile runs;
// after it, reading the server's version and settings into ServerInfo and
// deriving the profile's character-set class from the collation.

#include <functional>

#include <QString>
#include <QtGlobal>

namespace DBTOOLS {

struct ServerInfoRecord {
    qint32 PageSize = 0;
    bool Encryption = false;
    bool BlankPadding = false;
    bool CaseSensitivity = false;
    QString DefaultCollation;
    QString DatabaseVersion;
    QString ClassesVersion;
};

// The server information of the last open that read it.
const ServerInfoRecord &ServerInfo();
// Back to the initial empty record (a new session; tests).
void ClearServerInfo();

// Finds or starts the SQL Anywhere engine before an open; True when the open
// may go on (at once on other server types, with no engine command, or when
// skipEngineStart is set). The engine counts as running when a window of the
// engine's title is open or a process of the command's program runs; it is
// started hidden from program and arguments, never through a shell.
bool StartAnywhereEngine(bool skipEngineStart);
// The SQL Anywhere installation folder of the environment variable "SQLANY"
// with "win32" and a separator; "" after message 2386 when it is not set.
QString GetAnywherePath();

// Reads the server information after a successful open (SQL Anywhere and
// Oracle; Oracle also sets the profile's ServerVersion).
void ReadServerInfo(bool silent);
// The server's version text; "" on the database file and on failure.
QString GetServerVersion(bool silent);
QString GetServerDescription(bool silent);
// Sets the profile's CharSetClass from the collation; an unknown collation
// keeps the class.
void SetCharSetClass();
qint16 GetCharSetClass();
// The collation on SQL Anywhere, else "".
QString GetCollation();
// Whether a text needs the umlaut classes of SQL Anywhere.
bool NeedsUmlautClass(const QString &text);

// The server's database version ("" when unknown); the isolation-level calls
// of SQL Anywhere look at its number.
QString GetDatabaseVersion();
void SetDatabaseVersion(const QString &version);

// The pause of the engine wait, in milliseconds; tests replace it so that
// nothing sleeps. An empty function restores the real pause.
using PauseFunction = std::function<void(int milliseconds)>;
void SetEnginePause(PauseFunction pause);

}  // namespace DBTOOLS
