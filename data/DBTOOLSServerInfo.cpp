#include "data/DBTOOLSServerInfo.h"

#include "data/DBTOOLSState.h"

namespace DBTOOLS {

namespace {
QString g_databaseVersion;
}

// No SQL Anywhere engine is started by this program: a server is reached
// through its ODBC data source, so the open simply goes on.
bool StartAnywhereEngine(bool)
{
    return true;
}

void ReadServerInfo(bool) {}

// The database file and the servers reached here compare text by Unicode, so
// no code-page class applies.
void SetCharSetClass()
{
    detail::state().profile.CharSetClass = 0;
}

QString GetDatabaseVersion()
{
    return g_databaseVersion;
}

void SetDatabaseVersion(const QString &version)
{
    g_databaseVersion = version;
}

}  // namespace DBTOOLS
