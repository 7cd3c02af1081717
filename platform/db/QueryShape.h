#pragma once

// What a recordset's source text says about its rows, for backends that
// decide whether rows can be written back.

#include <QString>
#include <QStringList>

namespace db {

// A source that names a table: a plain name, or one in brackets or double
// quotes; `table` gets the bare name.
bool tableNameOf(const QString &source, QString *table);

// Words that make a query's rows something other than rows of one table
// (grouping, joins, unions, DISTINCT, ...); quoted text and names do not count.
bool readsDerivedRows(const QString &sql);

// Where the select list of a query starts: after its SELECT and an ALL
// ("SELECT  ALL x" as the statement builder writes it); -1 for a SELECT
// DISTINCT, whose rows another column put before its own would change, and
// for anything but a SELECT.
qsizetype selectListStart(const QString &sql);

// The one table a plain query reads from: "SELECT ... FROM T [alias]
// [WHERE ...|ORDER BY ...|LIMIT ...]" without joins (comma joins included),
// grouping, unions or DISTINCT; `table` gets the bare name.
bool baseTableOf(const QString &sql, QString *table);

// The tables of a plain query over one or more tables, "SELECT ... FROM T
// [alias], U [alias] ... [WHERE ...|ORDER BY ...]", or with joins ("( ( T
// LEFT JOIN U ON ...) INNER JOIN V AS v ON ...)", as the statement builder
// writes them), without derived tables, grouping, aggregates, unions or
// DISTINCT: `tables` gets their bare names, `names` how the query names each
// (its alias, else the table as written); `optional`, when given, whether
// the query keeps its rows without a row of that table (the far side of a
// LEFT JOIN, the near side of a RIGHT JOIN, either side of a FULL JOIN).
bool joinedTablesOf(const QString &sql, QStringList *tables, QStringList *names, QList<bool> *optional = nullptr);

}  // namespace db
