#pragma once

// Tables of another database file seen in an open database, as the file
// engine's linked table definitions give them: the other file is attached
// under a schema name, and each linked table is a temporary read-only view of
// the attached file's table under its local name. Links live as long as the
// connection; nothing is written into either file.

#include <QList>
#include <QPair>
#include <QString>

#include "platform/db/Engine.h"

namespace db {

// (local name, table in the linked file)
using TableLink = QPair<QString, QString>;

// Attaches `file` under `schema` (unless it is attached already) and creates
// one view per link. Names must be plain identifiers. False with the error in
// the database's error list; links made before a failure stay.
bool linkTables(Database &database, const QString &file, const QString &schema, const QList<TableLink> &links);
// Removes the views of these local names that exist and detaches `schema`;
// errors are ignored. True when nothing of the links is left.
bool unlinkTables(Database &database, const QString &schema, const QStringList &localNames);
// Whether a linked table of this local name exists.
bool isLinkedTable(Database &database, const QString &localName);

}  // namespace db
