#pragma once

// Creating, renaming and granting tables, and the Oracle sequences and
// insert triggers that give new rows their record number. A table is a
// registry number or a physical name (a name has no column prefix).

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "platform/vb/Variant.h"

namespace DBTOOLS {

// Creates the table from the column lists of SQLDefinition::SQLDeclareTable
// with its unique indexes, defaults, sequence and grants. True at once when
// the table exists.
bool CreateTable(const vb::Variant &tableName, const QStringList &fieldname, const QList<int> &fieldtype,
                 const QStringList &fieldKey, const QList<int> &fieldTextLang, const QStringList &indMehrField,
                 qint16 autoIncrement, bool temporary = false, const QList<vb::Variant> &fieldNotNull = {},
                 const QList<vb::Variant> &fieldDefaultValue = {}, bool silent = false);
// Jet: writes the defaults of the listed columns into the table definition.
// True at once on a server.
bool SetJetDefaultValues(qint16 tabNr, const QStringList &fieldname, const QList<int> &fieldtype,
                         qint16 autoIncrement, const QList<vb::Variant> &fieldDefaultValue);
// True when the new table exists already.
bool RenameTable(const QString &oldName, const vb::Variant &newTable, bool silent = false);
// Read rights for the account on one table or (0) every SQL table; True at
// once for an empty account or on Jet.
bool GrantSelect(const QString &account, qint16 tabNr, bool silent = false);
// Oracle: (re)creates the table's sequence starting at start, or at MAX of
// the record numbers + 1 when start is 0. True on other servers.
bool CreateSequence(const vb::Variant &table, qint32 start = 0, bool silent = false);
// On Oracle the sequence of every SQL table whose RECID comes from one (start
// value 0); the result of the last, False when none qualifies. True at once
// on every other server.
bool CreateAllSequences(bool silent = false);
bool CreateInsertTrigger(const vb::Variant &table);
bool DropInsertTrigger(const vb::Variant &table);
// Oracle: the sequence's next value; 0 elsewhere or when it cannot be read.
qint32 GetNextSequenceValue(qint16 tabNr, bool silent = false);

}  // namespace DBTOOLS
