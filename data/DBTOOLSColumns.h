#pragma once

// Column changes of the database runtime: the declaration text of a column
// type per dialect and the operations that add, retype, resize, rename and
// drop columns or make one auto-increment. Each writes the statements of the
// current server type; on the database file (Jet) several work on the
// engine's table definitions instead.
//
// A table is given either as a registry number (physical name upper-cased,
// column prefix of the registry) or as a physical name (no prefix). A column
// name that does not begin with the prefix gets it in front.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "data/DBTOOLSCatalog.h"
#include "data/DBTOOLSExec.h"
#include "platform/vb/Variant.h"

namespace DBTOOLS {

// Column type numbers: engine field types 2..12 and 21, and our own 13, 14.
namespace ColumnType {
inline constexpr int Byte = 2;
inline constexpr int Integer = 3;
inline constexpr int Long = 4;
inline constexpr int Currency = 5;
inline constexpr int Single = 6;
inline constexpr int Double = 7;
inline constexpr int DateTime = 8;
inline constexpr int Text = 10;
inline constexpr int LongBinary = 11;
inline constexpr int Memo = 12;
inline constexpr int TimeOfDay = 13;
inline constexpr int Counter = 14;
inline constexpr int Float = 21;
}  // namespace ColumnType

// The type text of a column declaration in the dialect of serverType (0: the
// current one). The default (nullptr: missing) is prepared in place: Null ->
// "NULL", numbers without one -> 0, dates -> the dialect's literal, texts in
// apostrophes unless "NULL". A text size of 0 becomes 255 in the caller's
// variable. On the servers the default and NOT NULL clauses follow for the
// types 2..8, 10 and 13.
QString GetColumnTypeSQL(int type, qint16 &size, bool hasDefault, vb::Variant *defaultValue = nullptr,
                         int serverType = 0, bool notNull = false);
// True for 2..7.
bool IsNumericType(int type);
// The date literal of the current dialect.
QString GetDatumLiteral(const vb::Variant &date);

// Adds the columns that are missing; an existing one counts as added. The
// lists run in parallel; defaults take their converted form. Stops at the
// first failure. A missing table counts as success; empty lists fail.
bool AddColumns(const vb::Variant &table, const QStringList &names, const QList<int> &types,
                const QList<qint16> *sizes = nullptr, QList<vb::Variant> *defaults = nullptr,
                bool ignoreErrors = false, SilentFlag silent = false, bool zeroNumerics = false,
                const QList<bool> *notNull = nullptr);
// Gives the column a new type (Jet: through a temporary column, the table
// must then be a number).
bool AlterColumnType(const vb::Variant &table, const QString &column, int type, qint16 &size,
                     const vb::Variant *defaultValue = nullptr, SilentFlag silent = false);
// Gives a text column a new length; True when nothing is to be done.
bool ChangeFieldLength(const vb::Variant &table, const QString &column, int length, SilentFlag silent = false);
// A rename already done counts as success; both names present is a failure.
bool RenameColumn(const vb::Variant &table, const QString &oldColumn, const QString &newColumn,
                  SilentFlag silent = false);
// A missing table or column counts as success.
bool DropColumn(const vb::Variant &table, const QString &column, bool ignoreErrors = false,
                SilentFlag silent = false);
// Makes a Long column auto-increment (Oracle: its sequence).
bool SetAutoIncrement(const vb::Variant &table, const QString &column, bool ignoreErrors = false,
                      SilentFlag silent = false);

namespace detail {

// The catalogue answers the column and index operations work from. The
// default asks the catalogue queries; tests install their own.
class SchemaCatalog {
public:
    virtual ~SchemaCatalog() = default;
    virtual bool tableExists(const vb::Variant &table, bool silent, bool temporary);
    // Fills the record that lastColumnInfo() gives.
    virtual bool checkColumn(const vb::Variant &table, const QString &column, bool silent);
    virtual ColumnInfo lastColumnInfo();
    virtual QString columnList(const vb::Variant &table, bool silent);
    virtual QString indexList(const vb::Variant &table, bool withPrimaryKey, bool silent);
};
SchemaCatalog &schemaCatalog();
// Installs a catalogue (not owned); nullptr goes back to the default.
void installSchemaCatalog(SchemaCatalog *catalog);

// A table argument resolved: the physical name and the column prefix (empty
// for a table given by name).
struct SchemaTable {
    QString name;
    QString prefix;
};
SchemaTable schemaTable(const vb::Variant &table);
// The column with the prefix in front, unless it begins with it (in any case).
QString prefixedColumn(const QString &column, const QString &prefix);
// A text as an SQL string literal, apostrophes doubled.
QString quotedLiteral(const QString &text);

}  // namespace detail

}  // namespace DBTOOLS
