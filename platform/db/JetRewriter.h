#pragma once

// Turns a statement of the file engine's dialect into SQLite's, so that the
// SQLite backend can run the program's Jet-dialect texts. Quoted text is
// never changed (a "..." string only changes its quotes).
//
//   #12/31/2020 14:05:00#        a day number (the backend keeps dates as day numbers)
//   "text"                       'text'
//   True, False                  -1, 0
//   SELECT TOP n ...             SELECT ... LIMIT n (for each SELECT, subqueries too)
//   DISTINCTROW                  DISTINCT
//   SELECT ... INTO T FROM ...   CREATE TABLE T AS SELECT ... FROM ...
//   DELETE T.* FROM T ...        DELETE FROM T ...; with a join, the rows by rowid
//   UPDATE T LEFT JOIN U ... SET UPDATE T SET ... WHERE rowid IN (the joined rows)
//   SET T.F = ...                SET F = ...
//   a & b                        concatenation; Null only when both are Null
//   x + ''                       x as text
//   a \ b, a Mod b               integer division and remainder, with Jet's precedence
//   Left(, Right(, IsNull(      "LEFT"(, "RIGHT"(, "ISNULL"( (SQLite keywords as function names)
//   CREATE INDEX ... WITH PRIMARY, DROP INDEX i ON t, COUNTER and MEMO columns,
//   TEXT columns compared without regard to case (the backend makes the
//   definition statements it can read as table definitions, JetDefinition.h;
//   these rewrites serve the others)
//
// LIKE patterns stay as written: the backend's LIKE reads "*", "?", "#" and
// "[...]" itself. A TOP n PERCENT and a foreign database (IN '...') stay too,
// so that SQLite reports them instead of running something else.

#include <QString>

namespace db {

QString rewriteJetStatement(const QString &jetSql);

// Whether the text holds anything rewriteJetStatement may change; false
// means the statement runs as it stands.
bool jetTextNeedsRewrite(const QString &jetSql);

// The day number of the text between the "#" of a date literal
// ("12/31/2020 14:05:00", "2020-12-31", "08:00"); false when it is none.
bool jetDateLiteral(const QString &body, double *day);

}  // namespace db
