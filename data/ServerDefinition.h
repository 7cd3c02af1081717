#pragma once

// The server profile: which database the program works on and how it is
// reached. Read once from the INI section "SQL Server" (DBTOOLS::
// ReadServerDefinition); every statement builder takes a copy of it.

#include <QString>
#include <QtGlobal>

// Server types of ServerDefinition::SQLServerType.
namespace ServerType {
inline constexpr qint32 Jet = 0;        // the local database file (SQLite here)
inline constexpr qint32 MSSQL = 1;      // Microsoft SQL Server through ODBC
inline constexpr qint32 Anywhere = 2;   // SQL Anywhere through ODBC
inline constexpr qint32 Oracle = 3;     // Oracle through ODBC
}  // namespace ServerType

struct ServerDefinition {
    qint32 SQLServerType = ServerType::Jet;
    qint16 ServerVersion = 0;  // major version; set after connecting, Oracle only
    QString DSNName;           // ODBC data source name
    QString ServerName;        // server (SQL Anywhere: engine) name
    QString UID;               // user of the connection
    QString DBClient;          // command of the SQL Anywhere engine or network client
    QString Optionen;          // command-line options for DBClient
    QString Username;          // owner (schema) of the program's tables
    QString DataBaseName;      // database name on the server
    bool MultiServer = false;  // SQL Anywhere reached through a network client
    QString Links;             // value of the SQL Anywhere "CommLinks=" item
    qint16 DatabaseOwner = 0;  // owner kind 0..2; chooses the connection password
    qint16 TempConnection = 0; // the default of DatabaseOwner
    QString TableSpace;        // table space for CREATE TABLE
    QString IndexSpace;        // index space for CREATE INDEX
    qint16 CharSetClass = 0;   // 2 "1252DEU", 1 "1252LATIN1"/"850LATIN1", 0 otherwise
    QString Address;           // SQL Server network address
    QString Port;              // SQL Server port
    QString ConnectionName;    // SQL Anywhere connection name

    bool operator==(const ServerDefinition &) const = default;
};
