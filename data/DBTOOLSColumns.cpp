// Column changes of the database runtime.

#include "data/DBTOOLSColumns.h"

#include <algorithm>
#include <optional>

#include "data/DBTOOLSConnect.h"
#include "data/DBTOOLSMarkers.h"
#include "data/DBTOOLSRecords.h"
#include "data/DBTOOLSRegistry.h"
#include "data/DBTOOLSState.h"
#include "data/DBTOOLSTables.h"
#include "data/SQLDefinition.h"
#include "data/SQLDefinitionText.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"
#include "util/VBToolsDates.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsProtocol.h"
#include "util/VBToolsText.h"

namespace DBTOOLS {

// ---- The catalogue seam and shared helpers ----

namespace detail {

bool SchemaCatalog::tableExists(const vb::Variant &table, bool silent, bool temporary)
{
    return TableExists(table, silent, temporary);
}

// Type and size 0 and the two null pointers ask nothing, so the answer is existence alone. The
// column's properties have to be read afterwards through lastColumnInfo().
bool SchemaCatalog::checkColumn(const vb::Variant &table, const QString &column, bool silent)
{
    return CheckColumn(table, column, 0, 0, nullptr, nullptr, silent);
}

// Hands out a copy: the record behind it is cleared by the next CheckColumn, and AddColumns,
// DropColumn and SetAutoIncrement all start such a check themselves.
ColumnInfo SchemaCatalog::lastColumnInfo()
{
    return LastColumnInfo();
}

QString SchemaCatalog::columnList(const vb::Variant &table, bool silent)
{
    return GetColumnList(table, silent);
}

QString SchemaCatalog::indexList(const vb::Variant &table, bool withPrimaryKey, bool silent)
{
    return GetIndexList(table, withPrimaryKey, silent);
}

namespace {
// Null selects the standard catalogue. The object is not owned, so whoever installs one must keep
// it alive until it is replaced or reset.
SchemaCatalog *installedCatalog = nullptr;
}

SchemaCatalog &schemaCatalog()
{
    static SchemaCatalog standard;
    // The choice is made on each call, so a newly installed catalogue takes effect at once for
    // callers that do not hold on to an earlier reference.
    return installedCatalog ? *installedCatalog : standard;
}

void installSchemaCatalog(SchemaCatalog *catalog)
{
    installedCatalog = catalog;
}

SchemaTable schemaTable(const vb::Variant &table)
{
    if (sqltext::isNumber(table)) {
        const qint16 nr = sqltext::tableNumber(table);
        return {GetTabName(nr), GetTabPrefix(nr)};
    }
    // The empty prefix makes prefixedColumn leave column names alone. AlterColumnType uses this
    // when it passes t.name along with names that already carry their prefix.
    return {table.toString(), QString()};
}

// Only the column is upper-cased for the comparison, so the prefix has to be in upper case. With
// prefix "AB_", "name" becomes "AB_name" while "ab_name" stays as it is. Applying the function
// again therefore changes nothing, and the operations can pass resolved names to each other.
QString prefixedColumn(const QString &column, const QString &prefix)
{
    return prefix.isEmpty() || vb::UCase(column).startsWith(prefix) ? column : prefix + column;
}

QString quotedLiteral(const QString &text)
{
    // replace() works in place, hence the copy of the argument. O'Neil becomes 'O''Neil'; an empty
    // text becomes two apostrophes, not NULL.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

}  // namespace detail

namespace {

using detail::schemaCatalog;

// Switches the wait cursor on for the lifetime of the object.
class WaitCursor {
public:
    WaitCursor() { VBTools::WaitCursorOn(); }
    // Tying the switch-off to the destructor covers every early return of the operations below.
    // Copying is deleted because a second object would switch the cursor off twice for one
    // switch-on.
    ~WaitCursor() { VBTools::WaitCursorOff(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

void protocol(const QString &table, const QString &detail, bool ok)
{
    VBTools::WriteSystemProtocol(table, detail, ok, QString(), 0);
}

bool isUpperNull(const vb::Variant &value)
{
    // Any spelling with blanks around it counts, such as " null ". A Variant that is itself Null
    // is no string and gives false, so callers have to test for it separately or turn it into text
    // first.
    return value.isString() && vb::UCase(vb::Trim(value.text())) == QLatin1String("NULL");
}

// "= Empty" of the runtime: Empty, 0 and the empty text.
bool equalsEmpty(const vb::Variant &value)
{
    if (value.isEmpty())
        return true;
    // Null is kept apart from Empty: a column whose default is Null must not be treated as one
    // that asks for 0. The text "0" does not count as empty either, while the number 0 does.
    if (value.isNull())
        return false;
    if (value.isString())
        return value.text().isEmpty();
    return value.number() == 0;
}

// A number as SQL writes it ("." as decimal sign); a text counts as far as it
// reads as a number, so no caller text ever reaches the statement.
QString numberLiteral(const vb::Variant &value)
{
    const double n = value.isString() ? vb::Val(value.text()) : value.toDouble();
    return vb::NumberToText(n);
}

// The default as text of a declaration: texts as they are, numbers with ".".
QString defaultText(const vb::Variant &value)
{
    // Adds no apostrophes, so a text must already have its final SQL form when it arrives here.
    return value.isString() ? value.text() : numberLiteral(value);
}

bool isDateValue(const vb::Variant &value)
{
    return !value.isNull() && !value.isEmpty() && vb::IsDate(value);
}

db::Database *currentDatabase()
{
    return CurrentDB();
}

// The column of the table definition whose name equals `name` (without
// regard to case); false when the definition cannot be read or has none.
bool findColumnDef(const QString &table, const QString &name, db::ColumnDef &found)
{
    // found is written only on a match. It is a full copy of the definition, so a caller can
    // change one property and hand the rest back unaltered to alterColumn.
    db::Database *database = currentDatabase();
    if (!database)
        return false;
    for (const db::ColumnDef &c : database->columnDefs(table)) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
            found = c;
            return true;
        }
    }
    return false;
}

QString sqlServerBinaryType()
{
    const vb::Variant version = GetFieldValue(QStringLiteral("select serverproperty('productversion')"), QString(), 0);
    // A version such as "10.50.1600.1" gives major "10", and 10 >= 9 selects VARBINARY(MAX). A
    // text without a leading number reads as 0 and falls back to IMAGE. The blanks around the type
    // are needed because AddColumns puts the text directly behind the column name.
    const QString major = version.toString().section(QLatin1Char('.'), 0, 0);
    return vb::Val(major) >= 9 ? QStringLiteral(" VARBINARY(MAX) ") : QStringLiteral(" IMAGE ");
}

// Type text per dialect; SQL Server's long binary depends on its version.
QString plainTypeText(int type, int size, qint32 server)
{
    // Only this combination needs the server's version, so the extra query is spared for other
    // types and dialects.
    if (type == ColumnType::LongBinary && server == ServerType::MSSQL)
        return sqlServerBinaryType();
    return SQLDefinition::ColumnTypeText(type, size, server);
}

bool takesConstraints(int type)
{
    // Leaves out long binary, memo, counter and float (11, 12, 14, 21). For these GetColumnTypeSQL
    // returns the bare type even when a default or NOT NULL was asked for.
    return (type >= 2 && type <= 8) || type == ColumnType::Text || type == ColumnType::TimeOfDay;
}

// The value that fills existing rows after a column was added; empty when
// the rows keep Null.
QString fillLiteral(int type, const vb::Variant &value)
{
    // An empty result means that no UPDATE is to be run. A date column with an unreadable date
    // ends the same way, whereas an empty text given for a text column yields '' and is written to
    // the rows.
    if (value.isEmpty() || value.isNull() || isUpperNull(value))
        return QString();
    if (type == ColumnType::DateTime)
        return isDateValue(value) ? GetDatumLiteral(value) : QString();
    if (IsNumericType(type) || type == ColumnType::Float || type == ColumnType::Counter)
        return numberLiteral(value);
    return detail::quotedLiteral(value.toString());
}

// The new field of the table definition for AddColumns on the database file.
db::ColumnDef jetField(const QString &column, int type, qint16 size, const vb::Variant *given, bool zeroLong)
{
    db::ColumnDef f;
    f.name = column;
    f.type = type;
    f.defaultValue = vb::Variant::null();
    // The engine has no field types of its own for 13 and 14: a time of day is stored as a date
    // field with a default, a counter as a Long field with the auto-increment flag.
    if (type == ColumnType::TimeOfDay) {
        f.type = db::dbDate;
        f.defaultValue = vb::Variant(QStringLiteral("'00:00'"));
    } else if (type == ColumnType::Counter) {
        f.type = db::dbLong;
        f.autoIncrement = true;
    } else if (type == ColumnType::Text) {
        f.size = size;
    }
    // Only numeric fields take the given default into the definition. For a text or date column
    // the default reaches the existing rows solely through the UPDATE in AddColumns. Numeric
    // fields also keep the required setting a new ColumnDef starts with.
    if (IsNumericType(type)) {
        if (zeroLong)
            f.defaultValue = vb::Variant(QStringLiteral("0"));
        else if (given && !given->isEmpty() && !given->isNull())
            f.defaultValue = vb::Variant(numberLiteral(*given));
    } else {
        f.required = false;
    }
    return f;
}

// The table and the prefixed column an operation works on.
struct ColumnTarget {
    detail::SchemaTable table;
    QString column;
};

// The target when the table exists.
std::optional<ColumnTarget> existingTarget(const vb::Variant &table, const QString &column, SilentFlag silent)
{
    // Checks the table only, not the column. Callers read the empty result differently:
    // AlterColumnType and RenameColumn fail, while ChangeFieldLength, DropColumn and
    // SetAutoIncrement report success because there is nothing to change.
    if (!schemaCatalog().tableExists(table, silent.silences(), false))
        return std::nullopt;
    ColumnTarget target{detail::schemaTable(table), QString()};
    target.column = detail::prefixedColumn(column, target.table.prefix);
    return target;
}

}  // namespace

// ---- Type mapping ----

bool IsNumericType(int type)
{
    // Float (21) is not included, so places that treat it as a number have to name it in addition.
    return type >= 2 && type <= 7;
}

QString GetDatumLiteral(const vb::Variant &date)
{
    SQLDefinition q;
    // The mode is set before formatting and is the one AddColumns passes to ExecSQL, so the
    // literal suits the way the statement is run.
    q.SQLRecordMode(PassThroughMode());
    return q.GetDatumFormat(date);
}

QString GetColumnTypeSQL(int type, qint16 &size, bool hasDefault, vb::Variant *defaultValue, int serverType,
                         bool notNull)
{
    const qint32 server = serverType == 0 ? GetServerType() : serverType;
    vb::Variant local;
    // def refers to the caller's variable when there is one, so the conversions below remain
    // visible there. Passing the same variable twice would quote it twice: abc becomes 'abc', then
    // '''abc'''.
    vb::Variant &def = defaultValue ? *defaultValue : local;
    // An Empty default is no default: its text would leave "DEFAULT" without a value.
    const bool missing = !defaultValue || def.isEmpty();

    // Has to come before the branches, which recognise the keyword only as text. A Null default
    // for a number would otherwise go into numberLiteral instead of staying NULL.
    if (def.isNull())
        def = vb::Variant(QStringLiteral("NULL"));
    if (IsNumericType(type) || type == ColumnType::Float) {
        if (missing)
            def = vb::Variant(0);
        else if (!isUpperNull(def))
            def = vb::Variant(numberLiteral(def));
    } else if (type == ColumnType::DateTime) {
        // A value that is no date, including the text "NULL", silently turns into NULL instead of
        // failing.
        def = isDateValue(def) && !missing ? vb::Variant(GetDatumLiteral(def)) : vb::Variant(QStringLiteral("NULL"));
    } else if (type == ColumnType::Text) {
        if (missing)
            def = vb::Variant(QStringLiteral("NULL"));
        else if (!isUpperNull(def))
            def = vb::Variant(detail::quotedLiteral(def.toString()));
        if (size == 0)
            size = 255;
    } else if (type == ColumnType::TimeOfDay) {
        if (missing)
            def = vb::Variant(QStringLiteral("NULL"));
    }

    // Comes after the size correction, so a text column given with size 0 is declared with 255.
    QString text = plainTypeText(type, size, server);
    if (server == ServerType::Jet || !takesConstraints(type))
        return text;
    const QString defaultClause = hasDefault ? QLatin1String("DEFAULT ") + defaultText(def) : QString();
    const QString notNullClause = notNull ? QStringLiteral("NOT NULL ") : QString();
    // Anywhere gets NOT NULL ahead of the default, the other servers behind it. For default abc
    // with NOT NULL that is "NOT NULL DEFAULT 'abc'" here and "DEFAULT 'abc' NOT NULL " below. No
    // blank is put between type and clause, so the type text must end with its own.
    if (server == ServerType::Anywhere)
        return text + notNullClause + defaultClause;
    // A blank keeps the default value apart from a following NOT NULL.
    return text + defaultClause + (hasDefault && notNull ? QStringLiteral(" ") : QString()) + notNullClause;
}

// ---- Adding columns ----

bool AddColumns(const vb::Variant &table, const QStringList &names, const QList<int> &types,
                const QList<qint16> *sizes, QList<vb::Variant> *defaults, bool ignoreErrors, SilentFlag silent,
                bool zeroNumerics, const QList<bool> *notNull)
{
    // Only types must match names in length. Shorter sizes or defaults lists read as 0 and Empty
    // through value(i), and a notNull list that does not cover all names is ignored as a whole.
    if (types.size() != names.size())
        return false;
    const bool flagsGiven = notNull && notNull->size() >= names.size();
    WaitCursor wait;
    if (!schemaCatalog().tableExists(table, silent.silences(), false))
        return true;

    const detail::SchemaTable t = detail::schemaTable(table);
    const qint32 server = GetServerType();
    // Turns true only when a column was added or found, which is why empty lists report failure.
    bool result = false;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        const QString column = detail::prefixedColumn(vb::UCase(name), t.prefix);
        // Logged as not done but counted as success, so the same list can be run again after a
        // partial failure and continues with the columns still absent.
        if (schemaCatalog().checkColumn(table, column, silent.silences())) {
            protocol(t.name, QLatin1String("column already exist ") + name, false);
            result = true;
            continue;
        }
        const int type = types.at(i);
        // A Long column without a usable default gets 0 instead of Null: no defaults list, a list
        // that is too short, or an entry of Empty, 0 or "". An entry of Null is respected and does
        // not set this flag.
        const bool zeroLong = type == ColumnType::Long && (!defaults || equalsEmpty(defaults->value(i)));
        // Copied before GetColumnTypeSQL rewrites the list entry in place. The UPDATE below builds
        // its literal from this copy; from the converted entry a text would be quoted a second
        // time.
        const vb::Variant original = defaults ? defaults->value(i) : vb::Variant();

        bool added = false;
        if (server == ServerType::Jet) {
            const qint16 size = sizes ? sizes->value(i) : qint16(0);
            // The 255 used on the servers for size 0 does not apply on the database file, where a
            // text column needs an explicit length. Columns added earlier in the list stay in
            // place.
            if (type == ColumnType::Text && size == 0)
                return false;
            db::Database *database = currentDatabase();
            added = database &&
                    database->appendColumn(t.name, jetField(column, type, size, defaults ? &original : nullptr, zeroLong));
        } else {
            qint16 size = sizes ? sizes->value(i) : qint16(0);
            // A separate variable, so the forced 0 for a Long column does not overwrite the
            // caller's list.
            vb::Variant zero(0);
            vb::Variant *def = nullptr;
            if (zeroLong)
                def = &zero;
            else if (defaults && !equalsEmpty(original) && i < defaults->size())
                def = &(*defaults)[i];
            // hasDefault is always true here, so a type that takes constraints gets a DEFAULT
            // clause even without a given value: DEFAULT 0 for numbers, DEFAULT NULL for texts and
            // dates.
            const QString typeText =
                GetColumnTypeSQL(type, size, true, def, 0, flagsGiven && notNull->at(i));
            const QString sql = server == ServerType::Oracle
                                    ? QLatin1String("ALTER TABLE ") + t.name + QLatin1String(" ADD (") + column +
                                          typeText + QLatin1Char(')')
                                    : QLatin1String("ALTER TABLE ") + t.name + QLatin1String(" ADD ") + column + typeText;
            added = ExecSQL(sql, PassThroughMode(), ignoreErrors, silent);
        }
        // Nothing is undone here: columns added in earlier turns of the loop remain.
        if (!added) {
            protocol(t.name, QLatin1String("error add column ") + name, false);
            return false;
        }

        QString fill;
        // zeroNumerics matters only without a defaults list. Then a Double column gets 0 in its
        // rows if the flag is set and no UPDATE if it is not, while a Long column gets 0 either
        // way.
        if (!defaults) {
            if (zeroLong || (zeroNumerics && IsNumericType(type)))
                fill = QStringLiteral("0 ");
        } else {
            fill = fillLiteral(type, original);
            if (fill.isEmpty() && zeroLong && original.isEmpty())
                fill = QStringLiteral("0 ");
        }
        if (!fill.isEmpty()) {
            // No pause before the fill: SQLite's new column takes values at
            // once, and a pause here would hold the file for writing.
            ExecSQL(QLatin1String("UPDATE ") + t.name + QLatin1String(" SET ") + column + QLatin1String("= ") + fill,
                    PassThroughMode(), ignoreErrors, silent);
        }
        protocol(t.name, QLatin1String("add column ") + name, true);
        result = true;
    }
    return result;
}

// ---- Changing a column's type ----

bool AlterColumnType(const vb::Variant &table, const QString &column, int type, qint16 &size,
                     const vb::Variant *defaultValue, SilentFlag silent)
{
    const auto target = existingTarget(table, column, silent);
    if (!target)
        return false;
    const detail::SchemaTable &t = target->table;
    const QString &col = target->column;
    const qint32 server = GetServerType();
    // Works on a copy, since the conversion in GetColumnTypeSQL would otherwise change the
    // caller's default. size is different: on the servers a text size of 0 comes back as 255.
    vb::Variant def = defaultValue ? *defaultValue : vb::Variant();

    if (server != ServerType::Jet) {
        // SQL Server accepts no DEFAULT clause in ALTER COLUMN, so the clause is left out there.
        const bool hasDefault = defaultValue && server != ServerType::MSSQL;
        const QString typeText = GetColumnTypeSQL(type, size, hasDefault, defaultValue ? &def : nullptr, 0, false);
        QString sql;
        if (server == ServerType::Anywhere)
            sql = QLatin1String("ALTER TABLE ") + t.name + QLatin1String(" MODIFY ") + col + QLatin1Char(' ') + typeText;
        else if (server == ServerType::Oracle)
            sql = QLatin1String("ALTER TABLE ") + t.name + QLatin1String(" MODIFY (") + col + QLatin1Char(' ') +
                  typeText + QLatin1Char(')');
        else
            sql = QLatin1String("ALTER TABLE ") + t.name + QLatin1String(" ALTER COLUMN ") + col + QLatin1Char(' ') +
                  typeText;
        return ExecSQL(sql, PassThroughMode(), false, silent);
    }

    // The file engine rebuilds the column through a temporary one.
    const QString temp = col + QLatin1String("TMP");
    QList<qint16> sizes{size};
    QList<vb::Variant> defaults{def};
    // Called with the physical name because the temporary name already carries the prefix. The
    // order of the steps protects the data: the old column is dropped only once the copy has
    // succeeded, so a failure before that leaves its values untouched.
    if (!AddColumns(t.name, {temp}, {type}, &sizes, &defaults, false, silent, false))
        return false;
    SQLDefinition q;
    q.SQLRecordMode(0);
    q.SQLUpdate(t.name);
    // Copies only rows whose RECID is above 0; the name of that column is built from the registry
    // prefix.
    q.SQLWhere(t.prefix + QLatin1String("RECID") + QLatin1String(">0"));
    q.SQLSet(temp, vb::Variant(FeldMarker(col)));
    if (!ExecSQL(q.SQL(), q.SQLRecordMode(), false, silent))
        return false;
    if (!DropColumn(table, col, false, silent))
        return false;
    return RenameColumn(t.name, col + QLatin1String("Tmp"), col, silent);
}

// ---- Changing a text column's length ----

bool ChangeFieldLength(const vb::Variant &table, const QString &column, int length, SilentFlag silent)
{
    WaitCursor wait;
    const auto target = existingTarget(table, column, silent);
    if (!target)
        return true;
    const detail::SchemaTable &t = target->table;
    const QString &col = target->column;
    const qint32 server = GetServerType();

    db::ColumnDef field;
    bool known = false;
    if (db::Database *database = currentDatabase()) {
        // A definition that cannot be read leaves the change to be made blind.
        const QList<db::ColumnDef> defs = database->columnDefs(t.name);
        if (!defs.isEmpty()) {
            // A server may keep unquoted names in another case than written
            // (PostgreSQL folds them to lower case).
            const Qt::CaseSensitivity cs = server == ServerType::Jet ? Qt::CaseSensitive : Qt::CaseInsensitive;
            auto it = std::find_if(defs.begin(), defs.end(),
                                   [&](const db::ColumnDef &c) { return c.name.compare(col, cs) == 0; });
            // Nothing to do when the column is absent or already has the length, for example 50
            // asked and 50 found. No statement is sent, so repeated calls cost only the look-up.
            if (it == defs.end() || it->size == length)
                return true;
            field = *it;
            known = true;
        }
    }

    bool ok = false;
    qint32 errorNumber = 0;
    QString errorText;
    if (server == ServerType::Jet) {
        // The engine resizes in place and keeps rows, indexes and the position.
        db::Database *database = currentDatabase();
        // alterColumn takes a complete definition, so on the database file the change is made only
        // if the existing one was read; just the size in it is replaced. The servers, by contrast,
        // get their statement even when nothing could be read.
        if (database && known) {
            field.size = length;
            ok = database->alterColumn(t.name, col, field);
        }
        if (!ok && database) {
            errorNumber = database->errors().number();
            errorText = database->errors().description();
        }
    } else {
        const QString verb = server == ServerType::MSSQL ? QStringLiteral(" ALTER COLUMN ") : QStringLiteral(" MODIFY ");
        ok = ExecSQL(QLatin1String("ALTER TABLE ") + t.name + verb + col + QLatin1String(" VARCHAR(") +
                         QString::number(length) + QLatin1Char(')'),
                     PassThroughMode(), false, silent);
        if (!ok) {
            errorNumber = GetLastDBErrorNr();
            errorText = GetLastErrorText();
        }
    }
    // The message is only for the user; the caller learns of the failure from the result in either
    // case.
    if (!ok && !silent.silences()) {
        const QString text = QLatin1String(" Der Versuch, die Länge von dem Feld '") + col +
                             QLatin1String("' aus der Tabelle ") + t.name +
                             QLatin1String(" zu ändern, schlug fehl mit dem Fehler: ") + QString::number(errorNumber) +
                             QLatin1String(", ") + errorText +
                             QLatin1String(" Wenden Sie sich bitte an Ihren Systemadministrator oder an Mitarbeiter der ") +
                             QLatin1String("Ventrik AG - Hygienesysteme");
        ui::MessageService::instance().show(text, detail::boxTitle(), ui::OkOnly);
    }
    return ok;
}

// ---- Renaming a column ----

bool RenameColumn(const vb::Variant &table, const QString &oldColumn, const QString &newColumn, SilentFlag silent)
{
    const auto target = existingTarget(table, oldColumn, silent);
    if (!target)
        return false;
    const detail::SchemaTable &t = target->table;
    const QString &oldName = target->column;
    const QString newName = detail::prefixedColumn(newColumn, t.prefix);
    const QString list = schemaCatalog().columnList(table, silent.silences());
    const bool hasOld = VBTools::IsInDelimitedList(list, vb::Variant(oldName), QStringLiteral(","), false);
    const bool hasNew = VBTools::IsInDelimitedList(list, vb::Variant(newName), QStringLiteral(","), false);
    // With the old name gone, the new one decides: present means the rename was done before and
    // gives true, neither present gives false.
    if (!hasOld)
        return hasNew;
    if (hasNew)
        return false;

    switch (GetServerType()) {
    case ServerType::Jet: {
        db::ColumnDef field;
        if (!findColumnDef(t.name, oldName, field))
            return false;
        // Keeps the spelling used in the definition, which may differ in case from oldName, before
        // the name is overwritten. The database pointer needs no further test below, since
        // findColumnDef succeeds only with an open database.
        const QString current = field.name;
        field.name = newName;
        return currentDatabase()->alterColumn(t.name, current, field);
    }
    case ServerType::MSSQL:
        // sp_rename wants the old name qualified by the table but the new one bare; a qualified
        // new name would become part of the column name itself.
        return ExecSQL(QLatin1String("EXEC sp_rename '") + t.name + QLatin1Char('.') + oldName + QLatin1String("', '") +
                           newName + QLatin1String("', 'COLUMN'"),
                       PassThroughMode(), false, silent);
    case ServerType::Anywhere:
        return ExecSQL(QLatin1String("ALTER TABLE ") + t.name + QLatin1String(" RENAME ") + oldName +
                           QLatin1String(" TO ") + newName,
                       PassThroughMode(), false, silent);
    case ServerType::Oracle: {
        // Called for its side effect: it fills the record from which type, size and default of the
        // replacement column are taken. That the column exists is already known from the list.
        schemaCatalog().checkColumn(table, oldName, silent.silences());
        const ColumnInfo info = schemaCatalog().lastColumnInfo();
        QList<qint16> sizes{info.size};
        QList<vb::Variant> defaults{info.defaultValue};
        if (!AddColumns(table, {newName}, {int(info.type)}, &sizes, &defaults, false, silent, false))
            return false;
        SQLDefinition q;
        q.SQLRecordMode(PassThroughMode());
        // The UPDATE has no condition on purpose, because every row must be copied before the old
        // column is dropped at the end.
        q.SQLWhereCheckOff(true);
        q.SQLUpdate(t.name);
        q.SQLSet(newName, vb::Variant(FeldMarker(oldName)));
        if (!ExecSQL(q.SQL(), q.SQLRecordMode(), false, silent))
            return false;
        return DropColumn(table, oldName, false, silent);
    }
    default:
        return false;
    }
}

// ---- Dropping a column ----

bool DropColumn(const vb::Variant &table, const QString &column, bool ignoreErrors, SilentFlag silent)
{
    WaitCursor wait;
    const auto target = existingTarget(table, column, silent);
    // The table test comes first, so target is not read when it is empty.
    if (!target || !schemaCatalog().checkColumn(table, target->column, silent.silences()))
        return true;
    const detail::SchemaTable &t = target->table;
    const QString &col = target->column;
    const QString start = QLatin1String("ALTER TABLE ") + t.name;
    switch (GetServerType()) {
    case ServerType::Jet: {
        db::Database *database = currentDatabase();
        // ignoreErrors and silent have no influence on the drop itself here; the engine's result
        // is returned directly.
        return database && database->dropColumn(t.name, col);
    }
    case ServerType::MSSQL:
        return ExecSQL(start + QLatin1String(" DROP COLUMN ") + col, PassThroughMode(), ignoreErrors, silent);
    case ServerType::Anywhere:
        return ExecSQL(start + QLatin1String(" DELETE ") + col, PassThroughMode(), ignoreErrors, silent);
    case ServerType::Oracle:
        // CASCADE CONSTRAINTS also removes constraints that involve the column together with
        // others, which would otherwise make Oracle refuse the drop.
        return ExecSQL(start + QLatin1String(" DROP COLUMN ") + col + QLatin1String(" CASCADE CONSTRAINTS"),
                       PassThroughMode(), ignoreErrors, silent);
    default:
        return false;
    }
}

// ---- Auto-increment ----

bool SetAutoIncrement(const vb::Variant &table, const QString &column, bool ignoreErrors, SilentFlag silent)
{
    WaitCursor wait;
    const auto target = existingTarget(table, column, silent);
    if (!target)
        return true;
    const detail::SchemaTable &t = target->table;
    const QString &col = target->column;
    // Also fills the record read by lastColumnInfo() below, so no other column check may come in
    // between. Unlike an absent table, an absent column is a failure.
    if (!schemaCatalog().checkColumn(table, col, silent.silences()))
        return false;
    const qint32 server = GetServerType();
    // The sequence belongs to the table, so the column's type and present state are not examined.
    if (server == ServerType::Oracle)
        return CreateSequence(table, 0, false);

    const ColumnInfo info = schemaCatalog().lastColumnInfo();
    // Tested before the type, so a column that is already auto-increment succeeds whatever type
    // number the catalogue reports.
    if (info.autoIncrement)
        return true;
    if (info.type != ColumnType::Long) {
        if (!silent.silences())
            LanguageBas::ShowMsgVar(2385, column, t.name);
        return false;
    }
    switch (server) {
    case ServerType::Anywhere:
        return ExecSQL(QLatin1String("ALTER TABLE ") + t.name + QLatin1String(" MODIFY ") + col +
                           QLatin1String(" DEFAULT AUTOINCREMENT"),
                       PassThroughMode(), ignoreErrors, silent);
    case ServerType::Jet: {
        db::ColumnDef field;
        if (!findColumnDef(t.name, col, field))
            return false;
        // Only the flag changes in the definition that was read, so the column's other properties
        // are handed back as they were.
        field.autoIncrement = true;
        return currentDatabase()->alterColumn(t.name, field.name, field);
    }
    // SQL Server ends up here: no statement is sent, and the call succeeds only if the column was
    // auto-increment already.
    default:
        return false;
    }
}

}  // namespace DBTOOLS
