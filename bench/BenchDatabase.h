#pragma once

// Opens a benchmark's SQLite file as our program's current database, with
// the table registry and the statement rewriting the program uses.

#include <QString>

#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "platform/db/Engine.h"
#include "platform/db/JetRewriter.h"
#include "platform/db/SqliteBackend.h"
#include "util/VBToolsGlobals.h"

inline void openBenchDatabase(const QString &file)
{
    VBTools::InitGlobalValues(400);
    DBTOOLS::InitTabRegistry(400);
    DataInitialize::InitTabellen();
    db::setStatementRewriter(db::rewriteJetStatement);
    DBTOOLS::SetServerDefinition(ServerDefinition());
    DBTOOLS::SetCurrentDB(db::engine().openDatabase(file));
}
