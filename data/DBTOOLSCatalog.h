#pragma once

// Catalogue queries of the database runtime: whether a table or column
// exists and how a column is declared, the columns and indexes of a table and
// its primary key, in each of the four dialects. The file database is asked
// through its table definitions, the servers through their catalogue views
// and system procedures (always silently through OpenRS in pass-through mode).
//
// A table argument is a table number of the registry (giving the upper-cased
// physical name and the column prefix) or a physical name (no prefix).

#include <QList>
#include <QString>
#include <QtGlobal>

#include "platform/vb/Variant.h"

namespace DBTOOLS {

// The properties of one column.
struct ColumnInfo {
    bool exists = false;
    vb::Variant table;        // the table argument as given
    QString prefix;           // column prefix; empty for a table given by name
    QString column;           // the column as asked, or the name found
    qint16 type = 0;          // column type number
    qint16 size = 0;          // length of a text column
    vb::Variant defaultValue; // Empty when neither given nor handed back
    bool required = false;    // NOT NULL
    bool autoIncrement = false;
    bool typeMatches = false;
    bool sizeMatches = false;
    bool defaultMatches = false;
    bool requiredMatches = false;
};

// The column last examined by CheckColumn (cleared at the start of each call).
const ColumnInfo &LastColumnInfo();
// The columns filled by LoadTableColumns; element 0 holds nothing.
const QList<ColumnInfo> &TableColumns();

bool TableExists(const vb::Variant &table, bool silent = false, bool temporary = false);

// Whether the column exists and has the asked properties: type and size 0
// ask nothing; a null pointer for defaultValue/required asks nothing and an
// unasked or mismatching property is handed back through the pointer. The
// result is exists and all four matches.
bool CheckColumn(const vb::Variant &table, const QString &column, qint16 type = 0, qint16 size = 0,
                 vb::Variant *defaultValue = nullptr, vb::Variant *required = nullptr, bool silent = false);

// The mask of the type numbers a catalogue type name can stand for; on the
// file database the argument is a type number and the mask 2^number.
qint32 GetTypeMask(const vb::Variant &typeName);
// The type number reported for a mask: its highest bit (0 for mask 0).
qint16 TypeFromMask(qint32 mask);

// Column names of the table in their order, joined by ",".
QString GetColumnList(const vb::Variant &table, bool silent = false);
// Fills TableColumns with every column of the table.
void LoadTableColumns(const vb::Variant &table, bool silent = false);
// Type number of the column (no prefix added), 0 when not found; size gets
// the length of a text column, else 0.
qint16 GetFieldType(const vb::Variant &table, const QString &column, qint16 &size);
// Whether "SELECT column FROM table" opens.
bool ColumnSelectable(const vb::Variant &table, const QString &column);

// Index list text: per index name + "~" + kind + "~" + columns + ";".
QString GetIndexList(const vb::Variant &table, bool withPrimaryKey = false, bool silent = false);
// Name of the primary key (Oracle, SQL Server), else "".
QString GetPrimaryKeyName(const vb::Variant &table, bool silent = false);
bool HasPrimaryKey(qint16 tabNr, bool silent = false);

// GetTableSpace and GetIndexSpace are the profile accessors of DBTOOLSConnect.h.

}  // namespace DBTOOLS
