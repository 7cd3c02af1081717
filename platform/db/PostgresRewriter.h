#pragma once

// Turns a statement of Microsoft SQL Server's dialect into one that means the
// same on PostgreSQL, so that the ODBC backend can run the program's server
// statements there. Quoted text is never changed.
//
//   [name]                          name ("name" when it is no plain name)
//   N'text'                         'text'
//   dbo.T                           T (found on the search path)
//   SELECT TOP n ...                SELECT ... LIMIT n (each SELECT, subqueries too)
//   ORDER BY a, b DESC              ORDER BY a NULLS FIRST, b DESC NULLS LAST (Null
//                                   sorts first, as on SQL Server)
//   a + 'x' + b                     a || 'x' || b (a chain with a quoted text in it)
//   ISNULL(a, b)                    COALESCE(a, b)
//   GETDATE()                       the statement's local time
//   LEN(x)                          the length without trailing blanks
//   CHARINDEX(a, b)                 the position of a in b, letters without regard to case
//   CONVERT(type, x [, style])      CAST, or the date format of the style
//   @@IDENTITY, @@ERROR, @@VERSION  the last counter value, 0, version()
//   LIKE '[%][_][[]a\'              LIKE '\%\_[a\\' ESCAPE '\' (SQL Server reads no
//                                   backslash escape; a class [a-z] makes it SIMILAR TO)
//   0NOT NULL                       0 NOT NULL
//   DELETE FROM (T JOIN ...) WHERE  DELETE FROM T WHERE ctid IN (the joined rows)
//   UPDATE T SET ... FROM T JOIN .. the joined rows of T by their ctid
//   SET T.F = ...                   SET F = ...
//   table statements                INT IDENTITY -> SERIAL, DATETIME -> TIMESTAMP,
//                                   VARCHAR(n) -> varchar_ci_n, TEXT -> text_ci, IMAGE ->
//                                   BYTEA, BIT/TINYINT -> SMALLINT, MONEY -> NUMERIC(19,4),
//                                   ALTER COLUMN c type -> ALTER COLUMN c TYPE type
//   EXEC sp_rename, sp_tables, sp_columns, sp_pkeys, sp_helpindex, sp_indexes
//                                   the same answer from PostgreSQL's catalogue
//
// Text columns become case-insensitive as on SQL Server: domains over
// `citext` (see postgresTextDomain), which the backend makes before a
// statement uses them.

#include <QList>
#include <QString>
#include <functional>

namespace db {

struct PostgresStatement {
    QString sql;
    QList<int> textSizes;     // text domains the statement needs (0: text_ci)
    bool usesCitext = false;  // the statement names one of them
};

// `identity` gives the value of @@IDENTITY (the last counter value of the
// connection); without it @@IDENTITY becomes NULL.
PostgresStatement rewriteForPostgres(const QString &sqlServerSql,
                                     const std::function<qint64()> &identity = {});

// The name of the case-insensitive text domain of at most `size` characters:
// varchar_ci_<size>, and text_ci for a text of any length (size 0).
QString postgresTextDomain(int size);
// The statement that makes it when it does not exist (needs citext).
QString postgresTextDomainStatement(int size);
// The statement that lets "+" join two texts where no quoted text shows that
// they are texts ("A + B" of two text columns), as on SQL Server; made with
// the case-insensitive types.
QString postgresTextPlusStatement();

}  // namespace db
