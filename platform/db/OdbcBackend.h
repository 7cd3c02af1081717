#pragma once

// The ODBC backend: data sources reached through the ODBC driver manager
// (unixODBC). It serves every open whose connect string begins with "ODBC;",
// for databases and for the direct connections of an ODBC workspace.
//
// Statements go to the server as they stand (the program writes the server's
// dialect itself), except on PostgreSQL, which stands in for SQL Server: there
// each statement of SQL Server's dialect is rewritten to mean the same
// (PostgresRewriter.h), dates are read day first, text columns compare
// without regard to case, and a failed statement inside a transaction undoes
// only itself, as on SQL Server. Every diagnostic record of a failed call becomes an entry
// of the error list, followed by the entry "ODBC--call failed." (3146) that
// the call raises. Password values of connect strings ("PWD=", "Password=")
// never reach an error text or the connect() of a database: they are shown
// as "*****".

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/db/Backend.h"

namespace db {

std::shared_ptr<Backend> createOdbcBackend();

// Makes the text columns of these tables compare without regard to case, as
// the database file and SQL Server compare them: on a PostgreSQL server the
// case-insensitive text types are made where missing and the plain text
// columns of the tables changed to them, all in one transaction. Any other
// database is left as it is. False with the error in the database's list.
bool makeTextCaseInsensitive(Database &database, const QStringList &tables);

// The connect string with every password value replaced by "*****".
QString maskConnectSecrets(const QString &text);

// A name as it stands after "KEY=" in a connect string: bare, since psqlODBC
// takes braces around a user or database name literally ("=", "}" and blanks
// go bare too); only a name holding ";" or a control character, or starting
// with "{", is put in braces with each "}" doubled, so that no value can end
// its item or add another. The install step refuses such names.
QString connectValue(const QString &value);

// A password value: always in braces, since drivers decode "%xx" and "+" in a
// bare one.
QString connectSecret(const QString &value);

// The connect string that the driver manager gets for an open: "ODBC;"
// removed, and "DSN=" + name put in front when the string names neither a
// data source nor a driver.
QString odbcConnectString(const QString &name, const QString &connect);

}  // namespace db
