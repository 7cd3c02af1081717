/*
 * Answers questions about the structure of the connected database: tables, columns, defaults,
 * indexes and primary keys. Each public routine turns its table argument into a physical name and
 * then branches on the server type. For Jet, columns and indexes come from the engine's
 * definitions; for the other servers, mostly from catalogue statements opened in pass-through
 * mode. Server type names are reduced to a bit mask of type numbers, and the mask to one type
 * number, so that the comparison code works alike everywhere. CheckColumn and LoadTableColumns
 * leave their details in two shared variables, which hold until the next call of the same routine.
 */
#include "data/DBTOOLSCatalog.h"

#include <cmath>

#include "data/DBTOOLSConnect.h"
#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSRecords.h"
#include "data/DBTOOLSRegistry.h"
#include "data/SQLDefinition.h"
#include "data/DBTOOLSState.h"
#include "platform/db/Engine.h"
#include "platform/vb/Strings.h"
#include "util/VBToolsDates.h"

namespace DBTOOLS {

namespace {

// Belongs to the latest CheckColumn call, including a failed one.
ColumnInfo g_lastColumnInfo;
// Element 0 is a blank placeholder, so the real columns start at index 1 and a size of 1 means
// that nothing was loaded.
QList<ColumnInfo> g_tableColumns{ColumnInfo()};

// The prefix stays empty when the table was given as text, and then column names are used exactly
// as passed.
struct TableRef {
    QString name;
    QString prefix;
};

// A number is a registry entry; any text is the physical name itself.
TableRef resolveTable(const vb::Variant &table)
{
    if (table.isString())
        return {table.text(), QString()};
    const qint16 nr = table.toInt();
    return {GetTabName(nr), GetTabPrefix(nr)};
}

// The test ignores case, so a name that already carries the prefix is not given it twice: with
// prefix "AB_", "Name" becomes "AB_Name" while "ab_name" stays as it is.
QString withPrefix(const QString &column, const QString &prefix)
{
    if (prefix.isEmpty() || vb::UCase(column).startsWith(vb::UCase(prefix)))
        return column;
    return prefix + column;
}

// The inside of a quoted literal: a name with an apostrophe stays one value.
QString lit(const QString &text)
{
    // This only doubles the apostrophes (O'Brien becomes O''Brien); the caller's statement text
    // must supply the surrounding quotes.
    return QString(text).replace(QLatin1Char('\''), QLatin1String("''"));
}

// Names put unquoted into a statement (a table or column to select from):
// plain names only, so that no name can change what the statement does.
bool isPlainName(const QString &text)
{
    // An empty name would leave a gap in the statement, so it counts as not plain.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        // The point is allowed so that an owner.table name passes; blanks, quotes and brackets are
        // refused.
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('$') && c != QLatin1Char('#')
            && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

// The procedure arguments of SQL Server are written bare as long as they are
// plain names; anything else becomes a quoted literal, so that it cannot end
// the argument list.
QString procArg(const QString &text)
{
    // Empty text is not plain and so becomes the literal '', which keeps its place in a list of
    // positional arguments.
    return isPlainName(text) ? text : QLatin1Char('\'') + lit(text) + QLatin1Char('\'');
}

qint32 server() { return GetServerType(); }

// Used for the table and column statements; the index and primary key statements ask for a
// snapshot directly.
int catalogueRsType() { return server() == ServerType::MSSQL ? db::dbOpenDynaset : db::dbOpenSnapshot; }

// Opens a catalogue statement silently in pass-through mode.
RecordsetPtr openCatalogue(const QString &sql, int type, bool silent = true)
{
    // Null means that the statement could not be opened. A statement that finds nothing still
    // gives a recordset, already at its end, so callers have to test for both.
    RecordsetPtr rs;
    if (!OpenRS(rs, sql, type, PassThroughMode(), silent))
        return nullptr;
    return rs;
}

// A statement that cannot be opened and one without rows both give false; the caller cannot tell
// them apart.
bool opensWithRow(const QString &sql, int type)
{
    RecordsetPtr rs = openCatalogue(sql, type);
    if (!rs)
        return false;
    const bool found = !rs->eof();
    rs->close();
    return found;
}

// The table definitions of the file database as they stand now: unless a
// recordset holds them, cached definitions are dropped first.
db::Database *freshDefinitions()
{
    // The result is null when there is no current database, so it has to be tested before use.
    db::Database *database = CurrentDB();
    if (database && database->recordsetCount() == 0)
        database->refreshDefinitions();
    return database;
}

// Without a database the list is empty, which looks the same as a table without columns.
QList<db::ColumnDef> jetColumns(const QString &table)
{
    db::Database *database = freshDefinitions();
    return database ? database->columnDefs(table) : QList<db::ColumnDef>();
}

// ---- Server catalogue rows ----

struct CatalogueColumns {
    // These are the field names under which each server's column query returns its facts. They
    // point to string literals, so the struct can be copied freely.
    const char *name;
    const char *type;
    const char *length;
    const char *defaultValue;
    const char *nullable;
};

// The names must fit the statement that columnQuery builds for the same server; a change of the
// source there needs a matching change here.
CatalogueColumns catalogueColumns()
{
    switch (server()) {
    case ServerType::Anywhere:
        return {"cname", "coltype", "length", "default_value", "nulls"};
    case ServerType::Oracle:
        return {"COLUMN_NAME", "DATA_TYPE", "DATA_LENGTH", "DATA_DEFAULT", "NULLABLE"};
    default:
        return {"COLUMN_NAME", "TYPE_NAME", "LENGTH", "COLUMN_DEF", "NULLABLE"};
    }
}

// The catalogue query of a table's columns; with a column, of that one only.
QString columnQuery(const QString &table, const QString &column)
{
    const QString owner = GetTableOwner();
    switch (server()) {
    case ServerType::Anywhere: {
        QString sql = QStringLiteral("select * from sys.syscolumns where creator='%1' and tname='%2'")
                          .arg(lit(owner), lit(table));
        // The test is for a null string, not an empty one: QString() asks for all columns, while
        // an empty but non-null name still adds the condition.
        if (!column.isNull())
            sql += QStringLiteral(" and cname='%1'").arg(lit(column));
        return sql;
    }
    case ServerType::Oracle: {
        // Both sides are put in upper case, so owner, table and column are found however the
        // caller spells them.
        QString sql = QStringLiteral("select * from ALL_TAB_COLUMNS where upper(OWNER)='%1' and upper(TABLE_NAME)='%2'")
                          .arg(lit(vb::UCase(owner)), lit(vb::UCase(table)));
        if (!column.isNull())
            sql += QStringLiteral(" and upper(COLUMN_NAME)='%1'").arg(lit(vb::UCase(column)));
        return sql;
    }
    default: {
        QString sql = QStringLiteral("EXEC sp_columns @table_name ='%1', @table_owner ='%2'").arg(lit(table), lit(owner));
        if (!column.isNull())
            sql += QStringLiteral(", @column_name ='%1'").arg(lit(column));
        return sql;
    }
    }
}

vb::Variant fieldValue(const db::Recordset &rs, const char *name)
{
    return rs.value(QString::fromLatin1(name));
}

// Decides whether a default is compared and handed back as a number; for the other types it is
// handled as a date or as text.
bool isNumericColumnType(int type)
{
    return (type >= 3 && type <= 7) || type == 21;
}

// Catalogues may store "no default" as the word NULL, with or without quotes, instead of a real
// Null. Blanks around it and its case do not matter.
bool isNullText(const vb::Variant &value)
{
    if (value.isNull())
        return true;
    const QString upper = vb::UCase(vb::Trim(value.toString()));
    return upper == QLatin1String("NULL") || upper == QLatin1String("'NULL'");
}

// SQL Server keeps a default inside parentheses, numbers even doubled: "((0))".
QString withoutParentheses(QString text)
{
    // One pair is removed in each round: "((0))" becomes "(0)" and then "0". The loop stops as
    // soon as either end is no parenthesis, so "(getdate())" ends as "getdate()" and keeps its own
    // pair.
    while (text.size() >= 2 && text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')')))
        text = text.mid(1, text.size() - 2);
    return text;
}

// The handed-back catalogue default: parentheses of SQL Server removed, the
// Null texts as Null, numbers as numbers.
vb::Variant cleanDefault(const vb::Variant &value, int type)
{
    if (value.isNull() || value.isEmpty())
        return vb::Variant::null();
    vb::Variant cleaned = value;
    // The parentheses must go before the tests below, because a number is read from the start of
    // the text: "((5))" has to become "5" before Val can find the 5.
    if (server() == ServerType::MSSQL && value.isString())
        cleaned = vb::Variant(withoutParentheses(value.text()));
    // The form "(NULL)" is tested as well because only SQL Server texts have had their parentheses
    // removed above.
    if (isNullText(cleaned) || vb::UCase(vb::Trim(cleaned.toString())) == QLatin1String("(NULL)"))
        return vb::Variant::null();
    if (isNumericColumnType(type))
        return vb::Variant(vb::Val(cleaned.toString()));
    // Text defaults keep their quotes: a SQL Server default of ('abc') is handed back as 'abc',
    // apostrophes included.
    return cleaned;
}

// The mark sits either in the type name ("int identity") or in the default value
// ("autoincrement"). Both places are looked at whatever the server is, and one of them is enough.
bool rowIsAutoIncrement(const QString &typeName, const vb::Variant &defaultValue)
{
    return vb::LCase(vb::Trim(typeName)) == QLatin1String("int identity") ||
           vb::LCase(vb::Trim(defaultValue.toString())) == QLatin1String("autoincrement");
}

// SQL Server reports nullability as a number, with 0 for not nullable; the other servers use the
// letters N and Y.
bool rowIsNotNull(const vb::Variant &nullable)
{
    if (server() == ServerType::MSSQL)
        return !nullable.isNull() && nullable.toLong() == 0;
    return vb::UCase(vb::Trim(nullable.toString())) == QLatin1String("N");
}

// This is not simply the opposite of rowIsNotNull: on SQL Server a Null or a value such as 2 makes
// both functions false, so an unknown state satisfies neither wish.
bool rowIsNullable(const vb::Variant &nullable)
{
    if (server() == ServerType::MSSQL)
        return !nullable.isNull() && nullable.toLong() == 1;
    return vb::UCase(vb::Trim(nullable.toString())) == QLatin1String("Y");
}

// One server catalogue row as a column record (without the matches).
ColumnInfo columnFromRow(const db::Recordset &rs, const CatalogueColumns &cols)
{
    ColumnInfo info;
    info.exists = true;
    const QString typeName = fieldValue(rs, cols.type).toString();
    const vb::Variant def = fieldValue(rs, cols.defaultValue);
    info.autoIncrement = rowIsAutoIncrement(typeName, def);
    // The type has to be settled first, since it decides whether a size is read and how the
    // default is converted.
    info.type = TypeFromMask(GetTypeMask(vb::Variant(typeName)));
    if (info.type == db::dbText)
        info.size = fieldValue(rs, cols.length).toInt();
    info.defaultValue = cleanDefault(def, info.type);
    info.required = rowIsNotNull(fieldValue(rs, cols.nullable));
    return info;
}

// Mask lookup in a table of (names, type numbers).
struct MaskRow {
    // Names must be written in the case in which GetTypeMask looks them up: lower case for SQL
    // Server, upper case for Anywhere and Oracle.
    QStringList names;
    QList<int> types;
};

// The name must match exactly, and the first row that holds it wins. Each type sets the bit of its
// number: {5, 6, 20, 21} gives 32 + 64 + 1048576 + 2097152 = 3145824. An unknown name gives 0,
// which means no type.
qint32 maskOf(const QList<MaskRow> &rows, const QString &name)
{
    for (const MaskRow &row : rows) {
        if (row.names.contains(name)) {
            qint32 mask = 0;
            for (int t : row.types)
                mask |= qint32(1) << t;
            return mask;
        }
    }
    return 0;
}

// A row with several numbers accepts a column for any of those types. When no particular type
// fits, the highest one is reported, so "float" counts as 21.
const QList<MaskRow> &mssqlMasks()
{
    static const QList<MaskRow> rows = {
        {{"int identity", "int", "int null"}, {4}},
        {{"text"}, {12}},
        {{"varchar", "char", "nchar", "ntext", "nvarchar"}, {10}},
        {{"float", "float null", "numeric", "numeric null", "decimal", "decimal null", "real", "real null"},
         {5, 6, 20, 21}},
        {{"datetime", "datetime null", "smalldatetime"}, {8}},
        {{"binary", "varbinary"}, {9}},
        {{"bit", "bit null", "tinyint", "tinyint null", "smallint", "smallint null"}, {3}},
        {{"image"}, {11}},
        {{"money", "money null", "smallmoney", "smallmoney null"}, {5}},
    };
    return rows;
}

// The type names must be in upper case here. "DECIMAL" is accepted as 5, 6, 7 or 21 and reported
// as 21 when none of these was asked for.
const QList<MaskRow> &anywhereMasks()
{
    static const QList<MaskRow> rows = {
        {{"CHAR", "CHARACTER", "CHARACTER VARYING", "VARCHAR"}, {10}},
        {{"LONG VARCHAR"}, {12}},
        {{"DECIMAL", "DOUBLE", "FLOAT", "NUMERIC", "REAL"}, {5, 6, 7, 21}},
        {{"INT", "INTEGER"}, {4}},
        {{"SMALLINT"}, {3}},
        {{"TINYINT"}, {2}},
        {{"DATE", "TIME", "TIMESTAMP"}, {8}},
        {{"BINARY"}, {9}},
        {{"LONG BINARY"}, {11}},
    };
    return rows;
}

// NUMBER serves for all the numeric types listed, so a check for type 3 and one for type 7 both
// accept it. "UNDEFINED" has no types and gives the mask 0, just like a name that is not listed.
const QList<MaskRow> &oracleMasks()
{
    static const QList<MaskRow> rows = {
        {{"NUMBER", "FLOAT", "INTEGER"}, {2, 3, 4, 5, 6, 7, 21}},
        {{"CHAR", "NCHAR", "VARCHAR2", "NVARCHAR2"}, {10}},
        {{"CLOB", "NCLOB"}, {12}},
        {{"BLOB", "LONG RAW"}, {11}},
        {{"DATE"}, {8}},
        {{"RAW", "ROWID"}, {9}},
        {{"UNDEFINED"}, {}},
    };
    return rows;
}

// ---- Default and nullability comparisons of CheckColumn ----

QString unquoted(const QString &text)
{
    // Undoes what lit and the outer quotes do: 'O''Brien' becomes O'Brien. Text without a quote at
    // both ends is left alone, and the length test keeps a lone apostrophe from counting as both
    // ends.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
        return text.mid(1, text.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    return text;
}

bool jetDefaultMatches(const vb::Variant &given, const vb::Variant &fieldDefault, int type)
{
    // A wish for Null fits only a column without a default, and a given value never fits such a
    // column.
    if (given.isNull())
        return fieldDefault.isNull();
    if (fieldDefault.isNull() || fieldDefault.isEmpty())
        return false;
    const QString text = fieldDefault.toString();
    // Numbers are compared by value, so a stored "5.0" fits a given 5.
    if (isNumericColumnType(type))
        return vb::Val(text) == given.toDouble();
    if (type == db::dbDate)
        return VBTools::DateOrZero(vb::Variant(unquoted(text))) == VBTools::DateOrZero(given);
    // The stored text may be bare or quoted: both abc and 'abc' fit a given abc.
    if (type == db::dbText)
        return text == given.toString() || unquoted(text) == given.toString();
    return text == given.toString();
}

bool serverDefaultMatches(const vb::Variant &given, const vb::Variant &catalogue, int type)
{
    if (given.isNull())
        return isNullText(catalogue);
    // With no default in the catalogue, a given text still fits if it spells Null itself, in one
    // of the forms NULL, 'NULL' or (NULL).
    if (catalogue.isNull()) {
        const QString upper = vb::UCase(vb::Trim(given.toString()));
        return upper == QLatin1String("NULL") || upper == QLatin1String("'NULL'") || upper == QLatin1String("(NULL)");
    }
    // Works on the raw catalogue value, so the parentheses of SQL Server have to be removed here
    // too before anything is compared.
    QString text = catalogue.toString();
    if (server() == ServerType::MSSQL)
        text = withoutParentheses(text);
    if (isNumericColumnType(type))
        return vb::Val(text) == given.toDouble();
    if (type == db::dbDate)
        return VBTools::DateOrZero(vb::Variant(QString(text).remove(QLatin1Char('\'')))) == VBTools::DateOrZero(given);
    // Unlike the Jet comparison, the quotes are required here: a given abc fits the stored 'abc'
    // but not a bare abc.
    if (type == db::dbText)
        return QLatin1Char('\'') + given.toString() + QLatin1Char('\'') == text;
    return text == given.toString();
}

// Applies the asked properties (type, size, default, required) to a found
// column; `info` holds what the database reports.
void matchJet(ColumnInfo &info, const db::ColumnDef &field, qint16 type, qint16 size, vb::Variant *defaultValue,
              vb::Variant *required)
{
    info.autoIncrement = field.autoIncrement;
    // A type of 0 means that the caller does not ask about the type; a size of 0 likewise leaves
    // the size open.
    info.typeMatches = type == 0 || type == field.type;
    info.type = qint16(field.type);
    if (field.type == db::dbText)
        info.size = qint16(field.size);
    // Size counts for text columns only, so a size given for a column of another type is ignored.
    info.sizeMatches = size == 0 || field.type != db::dbText || size == field.size;

    // A null pointer means the property is not asked about and counts as matching. Otherwise the
    // pointer works both ways: on a mismatch the caller's value is replaced by the real one, so it
    // must be compared before it is overwritten.
    if (!defaultValue) {
        info.defaultMatches = true;
        info.defaultValue = field.defaultValue;
    } else {
        info.defaultMatches = jetDefaultMatches(*defaultValue, field.defaultValue, field.type);
        if (!info.defaultMatches)
            *defaultValue = field.defaultValue;
        info.defaultValue = *defaultValue;
    }
    info.required = field.required;
    if (!required) {
        info.requiredMatches = true;
    } else {
        info.requiredMatches = required->toBool() == field.required;
        if (!info.requiredMatches)
            *required = vb::Variant(field.required);
    }
}

// The server counterpart of matchJet; the recordset must already stand on the row of the wanted
// column.
void matchServer(ColumnInfo &info, const db::Recordset &rs, const CatalogueColumns &cols, qint16 type, qint16 size,
                 vb::Variant *defaultValue, vb::Variant *required)
{
    const QString typeName = fieldValue(rs, cols.type).toString();
    const vb::Variant catalogueDefault = fieldValue(rs, cols.defaultValue);
    const vb::Variant nullable = fieldValue(rs, cols.nullable);
    info.autoIncrement = rowIsAutoIncrement(typeName, catalogueDefault);

    const qint32 mask = GetTypeMask(vb::Variant(typeName));
    // A server type can stand for several type numbers, so the wish is accepted if its bit is set.
    // For "float" (mask 3145824) a wish of 5 tests bit 32 and is kept as the type; a wish of 4
    // tests bit 16, fails, and the type becomes 21. Types from 32 up have no bit and take the
    // other branch.
    if (type != 0 && type < 32 && (mask & (qint32(1) << type))) {
        info.typeMatches = true;
        info.type = type;
    } else {
        info.typeMatches = type == 0;
        info.type = TypeFromMask(mask);
    }
    // From here on the type settled above decides: it says whether the size counts and how the
    // default is compared, so this order has to stay.
    if (info.type == db::dbText)
        info.size = fieldValue(rs, cols.length).toInt();
    info.sizeMatches = size == 0 || info.type != db::dbText || size == info.size;

    if (!defaultValue) {
        info.defaultMatches = true;
        info.defaultValue = cleanDefault(catalogueDefault, info.type);
    } else {
        info.defaultMatches = serverDefaultMatches(*defaultValue, catalogueDefault, info.type);
        if (!info.defaultMatches)
            *defaultValue = cleanDefault(catalogueDefault, info.type);
        info.defaultValue = *defaultValue;
    }
    info.required = rowIsNotNull(nullable);
    if (!required) {
        info.requiredMatches = true;
    } else {
        // A wish for "not required" needs a row that positively says nullable; a row with unknown
        // nullability fails it.
        info.requiredMatches = required->toBool() ? info.required : rowIsNullable(nullable);
        if (!info.requiredMatches)
            *required = vb::Variant(info.required);
    }
}

// ---- Index lists ----

// A pass-through selection from a catalogue view, written by the builder.
QString catalogueSelect(const QString &fields, const QString &view, const QStringList &conditions,
                        const QString &order = QString())
{
    // Conditions are handed to the builder as they are, so callers must already have passed their
    // values through lit.
    SQLDefinition q;
    q.SQLRecordMode(PassThroughMode());
    q.SQLSelect(fields);
    q.SQLFrom(vb::Variant(view));
    for (const QString &condition : conditions)
        q.SQLWhere(condition);
    if (!order.isEmpty())
        q.SQLOrder(order);
    return q.SQLNoParser();
}

QString jetIndexList(const QString &table)
{
    db::Database *database = CurrentDB();
    if (!database)
        return {};
    QString out;
    // All the index lists share the form name~kind~columns; with the middle part left empty for an
    // ordinary index, so that the positions hold: a unique IX on A and B gives "IX~UNIQUE~A,B;", a
    // plain one "IX~~A,B;". A primary key appears here as UNIQUE.
    for (const db::IndexDef &index : database->indexDefs(table)) {
        out += index.name + QLatin1Char('~') + ((index.unique || index.primary) ? QStringLiteral("UNIQUE") : QString()) +
               QLatin1Char('~') + index.fields.join(QLatin1Char(',')) + QLatin1Char(';');
    }
    return out;
}

QString anywhereIndexList(const QString &table)
{
    const QString sql = catalogueSelect(QStringLiteral("*"), QStringLiteral("SYS.SYSINDEXES"),
                                        {QStringLiteral("tname = '%1'").arg(lit(table)),
                                         QStringLiteral("creator = '%1'").arg(lit(GetTableOwner()))});
    RecordsetPtr rs = openCatalogue(sql, db::dbOpenSnapshot);
    if (!rs)
        return {};
    QString out;
    for (; !rs->eof(); rs->moveNext()) {
        // Only the exact index type UNIQUE fills the middle part; for other types it stays empty.
        const bool unique = vb::UCase(rs->value(u"indextype").toString()) == QLatin1String("UNIQUE");
        out += rs->value(u"iname").toString() + QLatin1Char('~') + (unique ? QStringLiteral("UNIQUE") : QString()) +
               QLatin1Char('~') + rs->value(u"colnames").toString() + QLatin1Char(';');
    }
    rs->close();
    return out;
}

QString oracleIndexList(const QString &table, bool silent)
{
    // The owner is put in upper case, but the table name below is compared as given and must be
    // spelled as the catalogue stores it.
    const QString owner = lit(vb::UCase(GetTableOwner()));
    const QString indexes = catalogueSelect(
        QStringLiteral("*"), QStringLiteral("ALL_INDEXES"),
        {QStringLiteral("ALL_INDEXES.TABLE_OWNER = '%1'").arg(owner),
         QStringLiteral("ALL_INDEXES.TABLE_NAME = '%1'").arg(lit(table))},
        QStringLiteral("ALL_INDEXES.INDEX_NAME"));
    // This must be sorted by index name just like the first statement, because the two results are
    // walked side by side below. The column position as second key keeps the columns in index
    // order.
    const QString columns = catalogueSelect(
        QStringLiteral("ALL_IND_COLUMNS.INDEX_NAME, ALL_IND_COLUMNS.COLUMN_NAME, ALL_IND_COLUMNS.DESCEND"),
        QStringLiteral("ALL_IND_COLUMNS"),
        {QStringLiteral("ALL_IND_COLUMNS.TABLE_OWNER = '%1'").arg(owner),
         QStringLiteral("ALL_IND_COLUMNS.TABLE_NAME = '%1'").arg(lit(table))},
        QStringLiteral("ALL_IND_COLUMNS.INDEX_NAME, ALL_IND_COLUMNS.COLUMN_POSITION"));

    RecordsetPtr ix = openCatalogue(indexes, db::dbOpenSnapshot, silent);
    if (!ix || ix->eof())
        return {};
    RecordsetPtr col = openCatalogue(columns, db::dbOpenSnapshot, silent);
    if (!col || col->eof())
        return {};
    QString out;
    for (; !ix->eof(); ix->moveNext()) {
        const QString name = ix->value(u"INDEX_NAME").toString();
        QStringList cols;
        // The column rows are read only once, in step with the indexes: IX_A takes its rows X and
        // Y, and the reader then waits at Z for IX_B. If the two sort orders differed, the reader
        // would stop at a name that never comes up and the remaining indexes would be listed
        // without columns.
        while (!col->eof() && col->value(u"INDEX_NAME").toString() == name) {
            const bool asc = col->value(u"DESCEND").toString() == QLatin1String("ASC");
            cols << col->value(u"COLUMN_NAME").toString() + (asc ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
            col->moveNext();
        }
        const bool unique = vb::UCase(ix->value(u"UNIQUENESS").toString()) == QLatin1String("UNIQUE");
        out += name + QLatin1Char('~') + (unique ? QStringLiteral("UNIQUE") : QString()) + QLatin1Char('~') +
               cols.join(QLatin1Char(',')) + QLatin1Char(';');
    }
    return out;
}

QString mssqlIndexKeys(const QString &keys)
{
    QStringList out;
    for (QString item : keys.split(QLatin1Char(','))) {
        // Repeated because one pass only halves a longer run of blanks: four become two, then one.
        // The direction test below relies on a single blank before ASC or DESC.
        while (item.contains(QLatin1String("  ")))
            item.replace(QLatin1String("  "), QLatin1String(" "));
        item = vb::Trim(vb::UCase(item));
        // A key without a direction is written as ascending, so that lists can be compared as
        // text: "Name,  City desc" becomes "NAME ASC,CITY DESC".
        if (!item.endsWith(QLatin1String(" ASC")) && !item.endsWith(QLatin1String(" DESC")))
            item += QStringLiteral(" ASC");
        out << item;
    }
    return out.join(QLatin1Char(','));
}

QString mssqlIndexList(const QString &table, bool withPrimaryKey, bool silent)
{
    SQLDefinition q;
    q.SQLRecordMode(PassThroughMode());
    q.SQL(QStringLiteral("exec sp_helpindex @objname = '%1'").arg(lit(table)));
    auto &s = detail::state();
    // The helper procedure runs on the current database, not the direct connection.
    s.identityQuery = true;
    s.lastChannel = 0;
    RecordsetPtr rs = openCatalogue(q.SQLNoParser(), db::dbOpenSnapshot, silent);
    // This flag is shared by the whole module, so it is cleared before any return below; left set,
    // it would also steer later statements.
    s.identityQuery = false;
    // For a table without indexes the procedure may return no result columns at all, so the field
    // count is tested before any field is read.
    if (!rs || rs->fieldCount() == 0 || rs->recordCount() <= 0)
        return {};
    QString out;
    for (; !rs->eof(); rs->moveNext()) {
        const QString description = vb::UCase(rs->value(u"index_description").toString());
        if (description.contains(QLatin1String("AUTO CREATE")))
            continue;
        const bool primary = description.contains(QLatin1String("PRIMARY KEY"));
        if (primary && !withPrimaryKey)
            continue;
        QString kind;
        // The primary key is tested first because its description also contains the word unique,
        // and it would otherwise be listed as UNIQUE.
        if (primary)
            kind = QStringLiteral("PRIMARY KEY");
        else if (description.contains(QLatin1String(" UNIQUE")))
            kind = QStringLiteral("UNIQUE");
        out += rs->value(u"INDEX_NAME").toString() + QLatin1Char('~') + kind + QLatin1Char('~') +
               mssqlIndexKeys(rs->value(u"INDEX_KEYS").toString()) + QLatin1Char(';');
    }
    rs->close();
    return out;
}

}  // namespace

// This refers to the shared record itself; copy it if it has to outlive the next CheckColumn call.
const ColumnInfo &LastColumnInfo() { return g_lastColumnInfo; }
// The next LoadTableColumns call replaces the contents, so references to single elements must not
// be kept across it.
const QList<ColumnInfo> &TableColumns() { return g_tableColumns; }

// The second argument is ignored, and the temporary flag matters for Anywhere only. False can also
// mean that the catalogue statement could not be opened.
bool TableExists(const vb::Variant &table, bool, bool temporary)
{
    const QString name = resolveTable(table).name;
    const QString owner = GetTableOwner();
    QString sql;
    switch (server()) {
    case ServerType::Jet:
        sql = QStringLiteral("SELECT MSysObjects.Name AS table_name From MSysObjects WHERE MSysObjects.Type = 1 "
                             "And MSysObjects.Flags = 0 and MSysObjects.Name = '%1'")
                  .arg(lit(name));
        break;
    case ServerType::Anywhere:
        // A temporary table is not looked up in the catalogue; being able to open it is the proof
        // that it exists.
        if (temporary)
            return CanOpenTable(vb::Variant(name), true);
        sql = QStringLiteral("select tname as table_name From sys.SYSCATALOG where creator='%1' and tname = '%2'")
                  .arg(lit(owner), lit(name));
        break;
    case ServerType::Oracle:
        sql = QStringLiteral("select table_name from all_catalog where owner='%1' and table_type= 'TABLE' and "
                             "UPPER(table_name) = '%2'")
                  .arg(lit(owner), lit(vb::UCase(name)));
        break;
    default:
        // The prefix is recognised in upper case only. Such names are tried by opening them
        // instead of asking sp_tables about the current database.
        if (name.startsWith(QLatin1String("TEMPDB.")))
            return CanOpenTable(vb::Variant(name), true);
        // The arguments go by position, so the order of name, owner and database must stay.
        sql = QStringLiteral("EXEC sp_tables %1, %2, %3")
                  .arg(procArg(vb::UCase(name)), procArg(owner), procArg(GetDataBaseName()));
        break;
    }
    return opensWithRow(sql, catalogueRsType());
}

bool CheckColumn(const vb::Variant &table, const QString &column, qint16 type, qint16 size, vb::Variant *defaultValue,
                 vb::Variant *required, bool)
{
    // Cleared before anything can fail, so that a missing table leaves a blank record and not the
    // answer for an earlier column.
    g_lastColumnInfo = ColumnInfo();
    if (!TableExists(table, true))
        return false;
    const TableRef ref = resolveTable(table);
    ColumnInfo info;
    info.table = table;
    info.prefix = ref.prefix;
    info.column = column;
    // The search uses the name with its prefix, while the record keeps the column as the caller
    // gave it.
    const QString name = withPrefix(column, ref.prefix);

    if (server() == ServerType::Jet) {
        const QString upper = vb::UCase(name);
        for (const db::ColumnDef &field : jetColumns(ref.name)) {
            if (vb::UCase(field.name) == upper) {
                info.exists = true;
                matchJet(info, field, type, size, defaultValue, required);
                break;
            }
        }
    } else {
        const CatalogueColumns cols = catalogueColumns();
        RecordsetPtr rs = openCatalogue(columnQuery(ref.name, name), catalogueRsType());
        if (rs && !rs->eof()) {
            info.exists = true;
            matchServer(info, *rs, cols, type, size, defaultValue, required);
        }
        if (rs)
            rs->close();
    }
    // A missing column still leaves its table, prefix and name in the record. Since false is also
    // returned for a differing property, the exists field is what tells the two cases apart.
    if (!info.exists) {
        g_lastColumnInfo = info;
        return false;
    }
    // By now the caller's value is the real state, because it either matched or was overwritten
    // during the match.
    if (required)
        info.required = required->toBool();
    g_lastColumnInfo = info;
    return info.typeMatches && info.sizeMatches && info.defaultMatches && info.requiredMatches;
}

qint32 GetTypeMask(const vb::Variant &typeName)
{
    switch (server()) {
    case ServerType::Jet: {
        const int n = typeName.toInt();
        // Jet passes type numbers instead of names, and one number gives one bit: 10 becomes 1024.
        // Bit 31 is left out because it would make the mask negative, and TypeFromMask takes that
        // for no type.
        return n >= 0 && n < 31 ? qint32(1) << n : 0;
    }
    case ServerType::MSSQL:
        return maskOf(mssqlMasks(), vb::LCase(typeName.toString()));
    case ServerType::Anywhere:
        return maskOf(anywhereMasks(), vb::UCase(typeName.toString()));
    case ServerType::Oracle:
        return maskOf(oracleMasks(), vb::UCase(typeName.toString()));
    default:
        return 0;
    }
}

// The highest bit wins: 1024 needs ten shifts and gives 10, and 3145824 gives 21. A mask of 0 or
// below gives 0, the number for no known type.
qint16 TypeFromMask(qint32 mask)
{
    if (mask <= 0)
        return 0;
    qint16 bit = 0;
    while (mask > 1) {
        mask >>= 1;
        ++bit;
    }
    return bit;
}

// The names are the physical ones, prefix included. An empty result can mean a missing table or a
// catalogue that could not be read.
QString GetColumnList(const vb::Variant &table, bool)
{
    if (!TableExists(table, true))
        return {};
    const QString name = resolveTable(table).name;
    QStringList names;
    if (server() == ServerType::Jet) {
        for (const db::ColumnDef &field : jetColumns(name))
            names << field.name;
    } else {
        RecordsetPtr rs = openCatalogue(columnQuery(name, QString()), catalogueRsType());
        if (!rs)
            return {};
        const char *column = catalogueColumns().name;
        for (; !rs->eof(); rs->moveNext())
            names << fieldValue(*rs, column).toString();
        rs->close();
    }
    return names.join(QLatin1Char(','));
}

void LoadTableColumns(const vb::Variant &table, bool)
{
    // Reset before the existence test, so a missing table leaves just the placeholder and no
    // columns of an earlier table.
    g_tableColumns = {ColumnInfo()};
    if (!TableExists(table, true))
        return;
    const TableRef ref = resolveTable(table);
    auto add = [&](ColumnInfo info, const QString &name) {
        info.exists = true;
        info.table = table;
        info.prefix = ref.prefix;
        // This is the physical name with its prefix, unlike CheckColumn, which records the name it
        // was asked for.
        info.column = name;
        g_tableColumns.append(info);
    };
    if (server() == ServerType::Jet) {
        for (const db::ColumnDef &field : jetColumns(ref.name)) {
            ColumnInfo info;
            info.autoIncrement = field.autoIncrement;
            info.type = qint16(field.type);
            // Here the size is taken over for every type; the rows of the other servers fill it
            // for text columns only.
            info.size = qint16(field.size);
            info.defaultValue = field.defaultValue;
            info.required = field.required;
            add(info, field.name);
        }
        return;
    }
    RecordsetPtr rs = openCatalogue(columnQuery(ref.name, QString()), catalogueRsType());
    if (!rs)
        return;
    const CatalogueColumns cols = catalogueColumns();
    for (; !rs->eof(); rs->moveNext())
        add(columnFromRow(*rs, cols), fieldValue(*rs, cols.name).toString());
    rs->close();
}

qint16 GetFieldType(const vb::Variant &table, const QString &column, qint16 &size)
{
    // Cleared first, so it stays 0 for a missing column and for types other than text.
    size = 0;
    db::Database *database = CurrentDB();
    if (!database)
        return 0;
    QString name = resolveTable(table).name;
    // The definitions of a server table are asked for under owner and name, joined by a point,
    // such as "own.T". The column is searched as given, without adding the prefix.
    if (server() != ServerType::Jet && !GetTableOwner().isEmpty())
        name = GetTableOwner() + QLatin1Char('.') + name;
    const QString upper = vb::UCase(column);
    for (const db::ColumnDef &field : database->columnDefs(name)) {
        if (vb::UCase(field.name) == upper) {
            if (field.type == db::dbText)
                size = qint16(field.size);
            return qint16(field.type);
        }
    }
    return 0;
}

// Finds out by trying: the select only has to open, so an empty table passes too. The table prefix
// is not added to the column.
bool ColumnSelectable(const vb::Variant &table, const QString &column)
{
    const QString name = resolveTable(table).name;
    // Both names go unquoted into the statement, so a name with a blank gives false even if such a
    // column exists.
    if (!isPlainName(name) || !isPlainName(column))
        return false;
    RecordsetPtr rs = openCatalogue(QStringLiteral("SELECT %1 FROM %2").arg(column, name), db::dbOpenSnapshot);
    if (!rs) {
        // A failed open is an ordinary answer here, so its errors are dropped; the whole list is
        // emptied, including entries from before this call.
        db::engine().errorList().clear();
        return false;
    }
    rs->close();
    return true;
}

// The flag for the primary key takes effect on SQL Server only, and silent on Oracle and SQL
// Server; the other branches ignore them.
QString GetIndexList(const vb::Variant &table, bool withPrimaryKey, bool silent)
{
    const QString name = resolveTable(table).name;
    switch (server()) {
    case ServerType::Jet:
        return jetIndexList(name);
    case ServerType::Anywhere:
        return anywhereIndexList(name);
    case ServerType::Oracle:
        return oracleIndexList(name, silent);
    default:
        return mssqlIndexList(name, withPrimaryKey, silent);
    }
}

QString GetPrimaryKeyName(const vb::Variant &table, bool silent)
{
    // Jet and Anywhere give an empty name even if the table has a primary key; HasPrimaryKey
    // answers that question for them.
    if (server() == ServerType::Jet || server() == ServerType::Anywhere || !TableExists(table, true))
        return {};
    const QString name = resolveTable(table).name;
    if (server() == ServerType::Oracle) {
        RecordsetPtr rs = openCatalogue(
            QStringLiteral("select constraint_name from all_constraints where upper(table_name) = '%1' and "
                           "upper(owner) = '%2' and upper(constraint_type) = 'P'")
                .arg(lit(name), lit(vb::UCase(GetTableOwner()))),
            db::dbOpenSnapshot);
        if (!rs || rs->eof())
            return {};
        const QString key = rs->value(u"constraint_name").toString();
        rs->close();
        return key;
    }
    // The primary key must be asked for explicitly, or the list leaves it out. An entry
    // "PK_T~PRIMARY KEY~ID ASC" splits into three parts, of which the first, PK_T, is the result.
    // Skipping empty parts drops the piece after the last semicolon.
    for (const QString &entry : GetIndexList(table, true, silent).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char('~'));
        if (parts.size() >= 2 && parts.at(1).startsWith(QLatin1String("PRIMARY KEY")))
            return parts.at(0);
    }
    return {};
}

bool HasPrimaryKey(qint16 tabNr, bool)
{
    const QString name = GetTabName(tabNr);
    QString sql;
    switch (server()) {
    case ServerType::Jet: {
        db::Database *database = CurrentDB();
        if (!database)
            return false;
        // Jet needs no statement, since the engine's index definitions mark the primary key
        // themselves.
        for (const db::IndexDef &index : database->indexDefs(name)) {
            if (index.primary)
                return true;
        }
        return false;
    }
    case ServerType::Anywhere:
        sql = QStringLiteral("select * from sys.syscolumn join systable where table_name like '%1' and pkey ='Y'")
                  .arg(lit(name));
        break;
    case ServerType::Oracle:
        sql = QStringLiteral("select * from ALL_CONSTRAINTS where table_name like '%1' and  constraint_type = 'P'")
                  .arg(lit(name));
        break;
    default:
        sql = QStringLiteral("EXEC sp_pkeys %1, %2, %3")
                  .arg(procArg(name), procArg(GetTableOwner()), procArg(GetDataBaseName()));
        break;
    }
    // A statement that cannot be opened also reads as "no primary key".
    return opensWithRow(sql, db::dbOpenSnapshot);
}

}  // namespace DBTOOLS
