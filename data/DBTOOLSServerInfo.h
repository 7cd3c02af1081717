#pragma once

// What the connection needs of the server information: the start of the SQL
// Anywhere engine, the server information read after a successful open and
// the character-set class. The server information itself (its records and
// getters) joins this header with the engine start.

#include <QString>

namespace DBTOOLS {

// Finds or starts the SQL Anywhere engine before an open; True when the open
// may go on (always on other server types).
bool StartAnywhereEngine(bool skipEngineStart);
// Reads the server information after a successful open.
void ReadServerInfo(bool silent);
// Sets the profile's CharSetClass from the server's collation.
void SetCharSetClass();
// The server's database version ("" when unknown); the isolation-level calls
// of SQL Anywhere look at its number.
QString GetDatabaseVersion();
void SetDatabaseVersion(const QString &version);

}  // namespace DBTOOLS
