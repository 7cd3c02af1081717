#pragma once

// The connection side of the database runtime: the server profile read from
// the INI section "SQL Server", opening and closing the one current database,
// the ODBC connect strings and the profile's accessors.
//
// No password is written in the code: the server password, the two owner
// passwords and the workgroup user and password are settings of the INI file
// (section "SQL Server", stored scrambled, see EncodeText), and none of them
// is shown, logged or written to the SQL trace.

#include <QString>
#include <QtGlobal>

#include "data/ServerDefinition.h"
#include "platform/vb/Variant.h"

namespace DBTOOLS {

// ---- Profile ----

// Reads the profile from the INI file unless it has been read already.
void ReadServerDefinition();
bool ProfileRead();

qint32 GetServerType();
void SetServerType(qint32 type);
bool IsServer();
QString GetDataBaseName();
QString GetTableOwner();
void SetTableSpace(const QString &text);
void SetIndexSpace(const QString &text);
QString GetTableSpace();
QString GetIndexSpace();
ServerDefinition GetServerDefinition();
// Replaces the whole profile and marks it as read.
void SetServerDefinition(const ServerDefinition &profile);
// The next OpenDB reads the INI file again.
void ResetServerDefinition();
// "" for Jet, "dbo" for SQL Server, "SYSADM" for SQL Anywhere and Oracle.
QString GetDefaultOwner(const ServerDefinition &profile);

// While set, what a SQL Server profile sends to the direct connection (pass-
// through statements, snapshots, their transactions) runs on the database
// object instead, so that one transaction covers schema, catalogue queries
// and rows alike. The install step makes a new server database so.
void SetOneChannel(bool on);

// Base64 of the scrambled text, and back.
QString EncodeText(const QString &text);
QString DecodeText(const QString &text);
vb::Variant IgnoreValue(const vb::Variant &value, const QString &text);

// ---- Credentials (INI settings, stored with EncodeText; default empty) ----

// The password of the connect string for owner kind 0 (key "ServerPassword").
QString GetServerPassword();
// The workgroup user and password with which the start database is opened
// (keys "DBUser", "DBPassword").
QString GetDBUser();
QString GetDBPassword();
// The password the connect string carries for the profile's owner kind.
QString GetConnectPassword();

// ---- Connect strings ----

// The ODBC connect string of the profile ("" for Jet). On SQL Server an
// address without port sets the profile's port to "1433".
QString GetConnectString();
// The display form, for every server type: the password as "*****".
QString GetConnectStringMasked();

// ---- Opening and closing ----

// The options of the last OpenDB, stored first thing in every call.
qint16 DBOpenOptions();
// Opens the current database: the start database file (folder 1 + start
// database name) for Jet, else the ODBC server. options is the exclusive flag
// of the file open; showErrors shows the reports. True when it is open.
bool OpenDB(const QString &defaultUser, const QString &defaultPassword, qint16 options, bool newWorkspace,
            bool showErrors = true, bool skipEngineStart = false);
// Shows what kept the last OpenDB from opening, as OpenDB with showErrors
// does (for a caller that first looks at the engine's error itself).
void ShowOpenDBError();
// Closes the current database. A database file first moves what its
// write-ahead log holds into the file: False when that fails (a full disk),
// or when a file gone from its path keeps its log there, with the engine's
// reason in `why`; the database is closed either way.
bool CloseDB(QString *why = nullptr);
// Ends the program as after a refused save into a file gone from its path
// (message 2384 naming `file`, status DatabaseGoneStatus); the current
// database is left first as a close leaves a file gone from its path (its
// log moved into it where that can be done whole).
void EndAfterDatabaseFileGone(const QString &file);
bool IsConnected();
// Full name of the workgroup file; ends the program after a message when none
// is found.
QString FindSystemDB();
// Opens the direct server connection again; False after message 2383.
bool ReopenConnection();

}  // namespace DBTOOLS
