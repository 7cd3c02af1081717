#pragma once

// Opens a benchmark's SQLite file as our program's current database, with
// the table registry and the statement rewriting the program uses; and the
// program's statement builder, for the statements a benchmark opens as the
// program writes them.

#include <QString>

#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "data/SQLDefinition.h"
#include "platform/db/Engine.h"
#include "platform/db/JetRewriter.h"
#include "platform/db/SqliteBackend.h"
#include "util/VBToolsGlobals.h"

// The registry and the server profile as the program's start-up sets them.
inline void setUpAsTheProgram()
{
    VBTools::InitGlobalValues(400);
    DBTOOLS::InitTabRegistry(400);
    DataInitialize::InitTabellen();
    db::setStatementRewriter(db::rewriteJetStatement);
    DBTOOLS::SetServerDefinition(ServerDefinition());
}

inline void openBenchDatabase(const QString &file)
{
    setUpAsTheProgram();
    DBTOOLS::SetCurrentDB(db::engine().openDatabase(file));
}

// A query as the program's builder writes it ("SELECT  ALL ..."): `list`
// from `from` (a table or a comma list of tables), with `where` and `order`
// when given.
inline QString builtSelect(const QString &list, const QString &from, const QString &where = QString(),
                           const QString &order = QString())
{
    static const bool setUp = [] {
        setUpAsTheProgram();
        return true;
    }();
    (void)setUp;
    SQLDefinition q;
    q.SQLSelect(list);
    q.SQLFrom(vb::Variant(from));
    if (!where.isEmpty())
        q.SQLWhere(where);
    if (!order.isEmpty())
        q.SQLOrder(order);
    return q.SQL();
}
