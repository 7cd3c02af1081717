#pragma once

// Table and index statements of the file engine's dialect, read into table
// definitions so that the SQLite backend makes them through the same
// operations as Database::createTable and friends:
//
//   CREATE TABLE t (c COUNTER CONSTRAINT k PRIMARY KEY, d TEXT (20) NOT NULL,
//                   m MEMO, ..., CONSTRAINT u UNIQUE (a, b))
//   ALTER TABLE t ADD [COLUMN] c type ...     ALTER TABLE t ALTER [COLUMN] c type ...
//   ALTER TABLE t DROP [COLUMN] c             ALTER TABLE t ADD CONSTRAINT k PRIMARY KEY (a)
//   ALTER TABLE t DROP CONSTRAINT k           CREATE [UNIQUE] INDEX i ON t (a ASC, b DESC) [WITH PRIMARY]
//   DROP INDEX i ON t                         DROP TABLE t
//
// Types: COUNTER 14; BIT/YESNO/LOGICAL 1; BYTE 2; INTEGER/SHORT/SMALLINT 3;
// LONG/INT 4; CURRENCY/MONEY 5; SINGLE/REAL 6; DOUBLE/FLOAT/NUMBER 7;
// DATETIME/DATE/TIME 8; BINARY (n) 9; TEXT (n)/CHAR (n)/VARCHAR (n) 10 (a
// CHAR or VARCHAR without length: 255); LONGBINARY/BLOB 11; MEMO/LONGTEXT and
// TEXT without length 12.
//
// A statement in any other form (SQLite's own "INTEGER PRIMARY KEY",
// COLLATE, CHECK, a table made from a query, an owner before the name, ...)
// is not read: it runs as it stands.

#include <QList>
#include <QString>

#include "platform/db/Engine.h"

namespace db {

struct JetDefinition {
    enum Kind { None, CreateTable, AddColumn, AlterColumn, DropColumn, CreateIndex, DropIndex, DropTable };
    Kind kind = None;
    QString table;
    QList<ColumnDef> columns;  // of the new table; the one added or changed
    QList<IndexDef> indexes;   // keys of the new table or of the added column; the index made
    QString name;              // the column or index dropped; the column changed
};

bool parseJetDefinition(const QString &sql, JetDefinition *out);

}  // namespace db
