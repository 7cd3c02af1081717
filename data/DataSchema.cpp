/*
 * Reads a tab-separated schema description into tables, columns and indexes, then builds a
 * database from it. Parse checks line by line and stops at the first error, so creation works on
 * names and types that have passed those checks. CreateSchema needs an open current database and
 * makes the tables first, then the clinic record and, for a start database, the supervisor.
 * CreateDatabaseFile makes a new file current, runs CreateSchema on it and removes the file again
 * on failure. Creation failures share one error text that LastError reads, while parsing reports
 * through its own error argument.
 */
#include "data/DataSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "data/DBTOOLSConnect.h"
#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSIndexes.h"
#include "data/DBTOOLSRegistry.h"
#include "data/DBTOOLSTables.h"
#include "data/SQLDefinition.h"
#include "data/SQLDefinitionText.h"
#include "data/ServerDefinition.h"
#include "platform/db/OdbcBackend.h"
#include "platform/win/Environment.h"
#include "util/VBToolsProfile.h"

namespace DataSchema {

namespace {

// The text is a function-local static, built on first use and shared by the creation calls.
// Handing out a reference lets fail() and CreateDatabaseFile write it as well as read it.
QString &lastError()
{
    static QString text;
    return text;
}

// Stores the reason and returns false, so a failing step can report and leave in one statement. A
// later failure overwrites the earlier text.
bool fail(const QString &text)
{
    lastError() = text;
    return false;
}

constexpr int CounterType = 14;
constexpr int LongType = 4;
constexpr int TextType = 10;
constexpr int MaxTextSize = 255;
// Registry numbers of the two tables that can receive a first row after creation.
constexpr int ClinicTable = 1;
constexpr int UserTable = 54;

// Type 13 (time of day) has no declaration on the database file, so the
// description cannot use it.
bool declarableType(int type)
{
    static const QList<int> types{2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 14, 21};
    return types.contains(type);
}

// Decides whether a default is read as a number and later declared without quotes. Types such as
// 8, 10 and 12 fall outside and keep their default as text.
bool numericType(int type)
{
    return (type >= 2 && type <= 7) || type == 21;
}

// The anchors make the whole name count, so an empty name, a leading digit, a blank, a quote or a
// dot is refused: LAB_1 passes, 1LAB and A.B do not.
bool plainIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

// A number never equals a name, even if the registry gives that number the same name. A
// description therefore has to refer to one table in the same form throughout.
bool sameTable(const vb::Variant &a, const vb::Variant &b)
{
    if (a.isPlainNumber() || b.isPlainNumber())
        return a.isPlainNumber() && b.isPlainNumber() && a.toLong() == b.toLong();
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
}

// One line of the file being read.
class LineReader {
public:
    LineReader(int number, QStringList fields) : m_number(number), m_fields(std::move(fields)) {}

    qsizetype count() const { return m_fields.size(); }
    // value() gives an empty string for an index past the end, so optional trailing fields simply
    // read as empty.
    QString field(int i) const { return m_fields.value(i).trimmed(); }

    bool error(const QString &text, QString &out) const
    {
        out = QStringLiteral("line %1: %2").arg(m_number).arg(text);
        return false;
    }

    // An empty field fails as well, which is why parseColumn tests the optional size for emptiness
    // before it calls this.
    bool integer(int i, const QString &what, int &value, QString &out) const
    {
        bool ok = false;
        value = field(i).toInt(&ok);
        return ok ? true : error(QStringLiteral("%1 \"%2\" is no whole number").arg(what, field(i)), out);
    }

    // A field that reads as a whole number is a registry number and must lie from 1 to 400;
    // anything else must be a plain identifier. So 401 is refused as a number, while 1A is tried
    // as a name and fails on its leading digit. Numbers are stored as qint16, the form
    // CreateSchema uses for its own lookups.
    bool table(int i, vb::Variant &value, QString &out) const
    {
        const QString text = field(i);
        bool ok = false;
        const int number = text.toInt(&ok);
        if (ok) {
            if (number < 1 || number > 400)
                return error(QStringLiteral("table number %1 lies outside the registry").arg(number), out);
            value = vb::Variant(qint16(number));
            return true;
        }
        if (!plainIdentifier(text))
            return error(QStringLiteral("table \"%1\" is no plain name").arg(text), out);
        value = vb::Variant(text);
        return true;
    }

private:
    int m_number;
    QStringList m_fields;
};

// Needs column.type and column.size to be final: the type picks the form of the default, and a
// text default is measured against the size.
bool parseDefault(const LineReader &line, Column &column, QString &error)
{
    const QString text = line.field(4);
    if (text.isEmpty())
        return true;
    // Both types can be declared, so a default on them has to be turned away here. An empty field
    // has already returned above and is fine for them.
    if (column.type == CounterType || column.type == 11)
        return line.error(QStringLiteral("a column of type %1 takes no default").arg(column.type), error);
    if (numericType(column.type)) {
        if (!sqltext::isPlainNumber(text))
            return line.error(QStringLiteral("default \"%1\" is no number").arg(text), error);
        // The text decides the stored form, not the column's type number: with a point it becomes
        // a double, without one a 64-bit integer.
        column.defaultValue = text.contains(QLatin1Char('.')) ? vb::Variant(text.toDouble())
                                                               : vb::Variant(qint64(text.toLongLong()));
        return true;
    }
    if (column.type == TextType && text.size() > column.size)
        return line.error(QStringLiteral("default \"%1\" is longer than the column").arg(text), error);
    column.defaultValue = vb::Variant(text);
    return true;
}

// Flags are separated by blanks, in any order and in any case, so "key required" sets two of them.
// An unknown word fails the line, so a misspelt flag cannot be lost unnoticed. A missing field
// gives no words and leaves all three flags false.
bool parseFlags(const LineReader &line, Column &column, QString &error)
{
    const QStringList words = line.field(5).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        const QString flag = word.toLower();
        if (flag == QLatin1String("key"))
            column.primaryKey = true;
        else if (flag == QLatin1String("unique"))
            column.unique = true;
        else if (flag == QLatin1String("required"))
            column.required = true;
        else
            return line.error(QStringLiteral("unknown flag \"%1\"").arg(word), error);
    }
    return true;
}

// Works on a local column and appends it only after every check, so a refused line adds no column.
// The fields 1, KL_CODE, 10 and 20, for example, give table 1 a text column of size 20 without
// default or flags.
bool parseColumn(const LineReader &line, Description &out, QString &error)
{
    if (line.count() < 3 || line.count() > 6)
        return line.error(QStringLiteral("a column line has 3 to 6 fields"), error);
    vb::Variant tableId;
    if (!line.table(0, tableId, error))
        return false;
    Column column;
    column.name = line.field(1);
    if (!plainIdentifier(column.name))
        return line.error(QStringLiteral("column \"%1\" is no plain name").arg(column.name), error);
    if (!line.integer(2, QStringLiteral("type"), column.type, error))
        return false;
    if (!declarableType(column.type))
        return line.error(QStringLiteral("type %1 cannot be declared").arg(column.type), error);
    // The size may be left out, but if given it must be a whole number whatever the type. A text
    // without one keeps size 0 and fails the range test that follows.
    if (!line.field(3).isEmpty() && !line.integer(3, QStringLiteral("size"), column.size, error))
        return false;
    if (column.type == TextType && (column.size < 1 || column.size > MaxTextSize))
        return line.error(QStringLiteral("a text needs a size from 1 to %1").arg(MaxTextSize), error);
    // A size given for another type is read and then dropped, so creation passes 0 for it.
    if (column.type != TextType)
        column.size = 0;
    if (!parseDefault(line, column, error) || !parseFlags(line, column, error))
        return false;

    // A table comes into being with its first column line, and its later lines need not follow
    // directly. The pointer leads into out.tables and may dangle once that list grows, so it is
    // looked up afresh for each line and taken again after the append.
    Table *table = out.table(tableId);
    if (!table) {
        out.tables.append(Table{tableId, {}, {}});
        table = &out.tables.last();
    }
    if (table->column(column.name))
        return line.error(QStringLiteral("column %1 is described twice").arg(column.name), error);
    // counterPosition reports just one position, and CreateTable takes just one, so a second
    // counter would be made as an ordinary long column.
    if (column.type == CounterType && table->counterPosition() > 0)
        return line.error(QStringLiteral("a table has one counter at most"), error);
    // Each key column gets its own PRIMARY KEY entry in createTableByStatements, and SQL allows a
    // table only one primary key.
    if (column.primaryKey) {
        for (const Column &c : std::as_const(table->columns)) {
            if (c.primaryKey)
                return line.error(QStringLiteral("a table has one key column at most"), error);
        }
    }
    table->columns.append(column);
    return true;
}

// Field 0 holds the word index, so the table stands in field 1. The fields index, 1, KL_I1, unique
// and "KL_CODE,KL_TYP" describe a unique index over two columns in that order.
bool parseIndex(const LineReader &line, Description &out, QString &error)
{
    if (line.count() != 5)
        return line.error(QStringLiteral("an index line has 5 fields"), error);
    vb::Variant tableId;
    if (!line.table(1, tableId, error))
        return false;
    // The index is checked against what has been read so far, so its line must come after the
    // lines of all the columns it names.
    Table *table = out.table(tableId);
    if (!table)
        return line.error(QStringLiteral("an index names a table before its columns"), error);
    Index index;
    index.name = line.field(2);
    if (!plainIdentifier(index.name))
        return line.error(QStringLiteral("index \"%1\" is no plain name").arg(index.name), error);
    const QString kind = line.field(3).toLower();
    if (kind != QLatin1String("unique") && kind != QLatin1String("plain"))
        return line.error(QStringLiteral("an index is unique or plain"), error);
    index.unique = kind == QLatin1String("unique");
    // Empty parts are skipped, so "A,,B" gives two columns. A part made of blanks survives the
    // split, trims to nothing and fails the lookup. That lookup also keeps the names plain, since
    // described columns have passed plainIdentifier.
    for (const QString &f : line.field(4).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString field = f.trimmed();
        if (!table->column(field))
            return line.error(QStringLiteral("index column %1 is not described").arg(field), error);
        index.fields.append(field);
    }
    if (index.fields.isEmpty())
        return line.error(QStringLiteral("an index needs a column"), error);
    // The name must be unused in all tables, not just in this one: Oracle, for one, keeps index
    // names unique within a schema rather than within a table.
    for (const Table &t : std::as_const(out.tables)) {
        for (const Index &i : t.indexes) {
            if (i.name.compare(index.name, Qt::CaseInsensitive) == 0)
                return line.error(QStringLiteral("index %1 is described twice").arg(index.name), error);
        }
    }
    table->indexes.append(index);
    return true;
}

// ---- Creation ----

QString tableLabel(const Table &table)
{
    return table.isNumber() ? QStringLiteral("%1 (%2)").arg(table.name()).arg(table.table.toLong()) : table.name();
}

// Why the last step of the table routines failed: the engine's own reason.
// A column change after the table's statement sets no text of the routines,
// and theirs carries the time and the statement besides.
QString engineReason()
{
    // Tries the engine's description, then the text of the table routines, then a fixed sentence,
    // so a message never ends in nothing after its colon.
    const db::Database *database = DBTOOLS::CurrentDB();
    QString why = database ? database->errors().description().trimmed() : QString();
    if (why.isEmpty())
        why = DBTOOLS::GetLastErrorText().trimmed();
    return why.isEmpty() ? QStringLiteral("the database engine gave no reason") : why;
}

// Spreads the columns over the parallel lists CreateTable takes: entry i of each list belongs to
// column i. The loop must therefore append to every list once per column, with an empty entry
// where a column has nothing to say.
bool createTableByStatements(const Table &table, bool silent)
{
    if (table.name().isEmpty())
        return fail(QStringLiteral("table %1 is not registered").arg(table.table.toLong()));
    QStringList names;
    QList<int> types;
    QStringList keys;
    QList<int> sizes;
    QList<vb::Variant> notNull;
    QList<vb::Variant> defaults;
    bool anyRequired = false;
    bool anyDefault = false;
    // The names go in without the prefix, as every caller of the table
    // routines gives them; the routines put it in front.
    const QString prefix = table.isNumber() ? DBTOOLS::GetTabPrefix(qint16(table.table.toLong())) : QString();
    for (const Column &c : table.columns) {
        // With the prefix KL_, KL_CODE goes in as CODE. A table given by name has no prefix here,
        // so its column names go in unchanged.
        const bool prefixed = !prefix.isEmpty() && c.name.startsWith(prefix, Qt::CaseInsensitive);
        names.append(prefixed ? c.name.mid(prefix.size()) : c.name);
        // The counter goes in as the auto-increment long column, so that
        // Oracle gets its sequence as well.
        types.append(c.type == CounterType ? LongType : c.type);
        // A column flagged both key and unique gets PRIMARY KEY alone, which already implies
        // uniqueness.
        keys.append(c.primaryKey ? QStringLiteral("PRIMARY KEY") : c.unique ? QStringLiteral("UNIQUE") : QString());
        sizes.append(c.size);
        notNull.append(vb::Variant(c.required));
        defaults.append(c.defaultValue);
        anyRequired = anyRequired || c.required;
        anyDefault = anyDefault || !c.defaultValue.isEmpty();
    }
    // These two lists are all or nothing: an entry for every column when at least one column needs
    // it, otherwise empty.
    if (!anyRequired)
        notNull.clear();
    if (!anyDefault)
        defaults.clear();
    // The counter's type was replaced by LongType above, so counterPosition is what still tells it
    // apart: 1 for the first column, 0 when the table has no counter.
    if (!DBTOOLS::CreateTable(table.table, names, types, keys, sizes, {}, table.counterPosition(), false, notNull,
                              defaults, silent))
        return fail(QStringLiteral("table %1 was not created: %2").arg(tableLabel(table), engineReason()));
    // Indexes need the finished table, so they come second. A failure here leaves the table and
    // the earlier indexes in place.
    for (const Index &index : table.indexes) {
        const vb::Variant made = DBTOOLS::CreateIndex(table.table, index.unique, index.fields, index.name, silent);
        // An empty result counts as a failure just like false.
        if (made.isEmpty() || !made.toBool())
            return fail(QStringLiteral("index %1 of table %2 was not created: %3")
                            .arg(index.name, tableLabel(table), engineReason()));
    }
    return true;
}

// The default as the engine's table definition declares it.
vb::Variant declaredDefault(const Column &c)
{
    // Null marks a column without a default and keeps it apart from a default that is a text.
    if (c.defaultValue.isEmpty())
        return vb::Variant::null();
    if (numericType(c.type))
        return vb::Variant(c.defaultValue.toString());
    // A text default is declared as an SQL literal, so it gets single quotes around it and inner
    // quotes are doubled: it's becomes 'it''s'. Without the doubling the literal would end at its
    // own apostrophe.
    QString text = c.defaultValue.toString();
    return vb::Variant(QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''));
}

// Unlike the statement route, this one passes column names with their prefix and keeps type 14 for
// the counter, marked as auto-increment. It tests for existing tables and indexes itself, so a
// second run skips what the first one made.
bool createTableByDefinitions(const Table &table)
{
    const QString name = table.name();
    if (name.isEmpty())
        return fail(QStringLiteral("table %1 is not registered").arg(table.table.toLong()));
    db::Database *database = DBTOOLS::CurrentDB();
    // Meant to be called straight after a failing engine call, while the error list still
    // describes it. It relies on an open database, which CreateSchema has checked.
    auto engineError = [&](const QString &what) {
        return fail(QStringLiteral("%1 was not created: %2").arg(what, database->errors().description()));
    };
    // An existing table is taken as it stands, without comparing its columns, but its missing
    // indexes are still added below.
    if (!database->tableExists(name)) {
        QList<db::ColumnDef> columns;
        for (const Column &c : table.columns) {
            db::ColumnDef def;
            def.name = c.name;
            def.type = c.type;
            def.size = c.size;
            def.required = c.required;
            def.autoIncrement = c.type == CounterType;
            def.defaultValue = declaredDefault(c);
            columns.append(def);
        }
        if (!database->createTable(name, columns))
            return engineError(QStringLiteral("table %1").arg(tableLabel(table)));
    }
    // Read after the table step so that it also covers a table just made. The name alone, without
    // regard to case, decides whether an index is there; its columns and uniqueness are not
    // compared.
    const QList<db::IndexDef> existing = database->indexDefs(name);
    for (const Index &index : table.indexes) {
        const bool made = std::any_of(existing.begin(), existing.end(), [&](const db::IndexDef &i) {
            return i.name.compare(index.name, Qt::CaseInsensitive) == 0;
        });
        if (made)
            continue;
        db::IndexDef def;
        def.name = index.name;
        def.unique = index.unique;
        // A leading plus is the DAO mark for an ascending index field, so KL_CODE goes in as
        // +KL_CODE.
        for (const QString &f : index.fields)
            def.fields.append(QLatin1Char('+') + f);
        if (!database->createIndex(name, def))
            return engineError(QStringLiteral("index %1 of table %2").arg(index.name, tableLabel(table)));
    }
    return true;
}

SQLDefinition statement()
{
    // The builder gets the same mode that OpenRS and ExecSQL are given below, so the text is
    // written for the way it will be run.
    SQLDefinition q;
    q.SQLRecordMode(DBTOOLS::PassThroughMode());
    return q;
}

// Rows of the table that satisfy the condition (none: all rows); -1 when the
// count cannot be read.
qint64 countRows(qint16 table, const QString &condition, bool silent)
{
    SQLDefinition q = statement();
    q.SQLSelect(QStringLiteral("COUNT(*)"));
    q.SQLFrom(table);
    if (!condition.isEmpty())
        q.SQLWhere(condition);
    DBTOOLS::RecordsetPtr rs;
    // COUNT(*) yields a row even for an empty table, so having no row means the read failed. The
    // -1 keeps that apart from a count of 0, on which the callers insert.
    if (!DBTOOLS::OpenRS(rs, q.SQL(), db::dbOpenSnapshot, DBTOOLS::PassThroughMode(), silent) || !rs || rs->eof())
        return -1;
    return rs->value(0).toLong();
}

bool execute(SQLDefinition &q, const QString &what, bool silent)
{
    if (DBTOOLS::ExecSQL(q.SQL(), DBTOOLS::PassThroughMode(), false, silent))
        return true;
    return fail(QStringLiteral("%1 was not written: %2").arg(what, DBTOOLS::GetLastErrorText()));
}

bool writeClinicRecord(qint32 version, const NewDatabase &options, bool silent)
{
    // Any row at all counts as the clinic record, so a repeated run leaves the stored version and
    // names alone. An unreadable table stops the run, since inserting blindly could add a second
    // record.
    const qint64 rows = countRows(ClinicTable, QString(), silent);
    if (rows < 0)
        return fail(QStringLiteral("the clinic table cannot be read: %1").arg(DBTOOLS::GetLastErrorText()));
    if (rows > 0)
        return true;
    SQLDefinition q = statement();
    q.SQLInsert(qint16(ClinicTable));
    q.SQLSet(QStringLiteral("DBVERSION"), vb::Variant(QString::number(version)));
    q.SQLSet(QStringLiteral("TYP"), vb::Variant(qint16(1)));
    // An empty code or name is left out of the insert, so the column takes its declared default or
    // null instead of an empty text.
    if (!options.clinicCode.isEmpty())
        q.SQLSet(QStringLiteral("CODE"), vb::Variant(options.clinicCode));
    if (!options.clinicName.isEmpty())
        q.SQLSet(QStringLiteral("BEZEICH"), vb::Variant(options.clinicName));
    return execute(q, QStringLiteral("the clinic record"), silent);
}

bool writeSupervisor(const NewDatabase &options, bool silent)
{
    const QString name = QStringLiteral("SUPERVISOR");
    // The condition is finished SQL and spells the column with its prefix, while the SQLSet calls
    // below give names without it. A SUPERVISOR already there keeps its password and rights.
    const qint64 rows = countRows(UserTable, QStringLiteral("USR_NAME = '%1'").arg(name), silent);
    if (rows < 0)
        return fail(QStringLiteral("the user table cannot be read: %1").arg(DBTOOLS::GetLastErrorText()));
    if (rows > 0)
        return true;
    // The three calls work on the same string, which then goes into SETTING as one profile text
    // with each right set to 1.
    QString rights;
    for (const char *key : {"SUPERVISOR", "BEARBEITEN", "LAYOUT"})
        VBTools::SetProfileValue(rights, QStringLiteral("BERECHTIGUNG"), QLatin1String(key), vb::Variant("1"));
    SQLDefinition q = statement();
    q.SQLInsert(qint16(UserTable));
    q.SQLSet(QStringLiteral("NAME"), vb::Variant(name));
    q.SQLSet(QStringLiteral("PASSWORD"), vb::Variant(options.supervisorPasswordHash));
    q.SQLSet(QStringLiteral("MENU"), vb::Variant("0"));
    q.SQLSet(QStringLiteral("SETTING"), vb::Variant(rights));
    return execute(q, QStringLiteral("the supervisor"), silent);
}

void removeDatabaseFile(const QString &path)
{
    // The -wal, -shm and -journal files are SQLite's side files. One left behind could be taken
    // for part of a later database of the same name. The result of remove is ignored, as a side
    // file is often not there.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

}  // namespace

// ---- Description ----

QString Table::name() const
{
    return isNumber() ? DBTOOLS::GetTabName(qint16(table.toLong())) : table.toString();
}

const Column *Table::column(const QString &name) const
{
    // The returned pointer leads into columns and holds only until that list changes.
    for (const Column &c : columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

qint16 Table::counterPosition() const
{
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns.at(i).type == CounterType)
            return qint16(i + 1);
    }
    return 0;
}

const Table *Description::table(const vb::Variant &table) const
{
    for (const Table &t : tables) {
        if (sameTable(t.table, table))
            return &t;
    }
    return nullptr;
}

Table *Description::table(const vb::Variant &table)
{
    // The const overload does the search for both. Without as_const this call would choose itself
    // and recurse without end. Casting const away is allowed because the object is not const here.
    return const_cast<Table *>(std::as_const(*this).table(table));
}

QString DefaultFile()
{
    return QDir(win::Environment::instance().programFolder()).filePath(QLatin1String(FileName));
}

// out is emptied first and filled as lines pass, so after a false result it holds just the part
// read before the error.
bool Parse(const QString &text, Description &out, QString &error)
{
    out = Description();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString raw = lines.at(n);
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        const QString trimmed = raw.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // The untrimmed line is split, because trimming would swallow leading or trailing tabs and
        // with them empty fields, shifting positions and changing the count. The number is n + 1
        // so that messages count lines from 1.
        const LineReader line(int(n + 1), raw.split(QLatin1Char('\t')));
        const QString first = line.field(0).toLower();
        // The first field picks the kind of line, and anything but these two words is read as a
        // column line. A table can therefore not be described under the name version or index.
        if (first == QLatin1String("version")) {
            if (line.count() != 2)
                return line.error(QStringLiteral("a version line has 2 fields"), error);
            if (!line.integer(1, QStringLiteral("version"), out.version, error))
                return false;
            if (out.version <= 0)
                return line.error(QStringLiteral("the version must be positive"), error);
        } else if (first == QLatin1String("index")) {
            if (!parseIndex(line, out, error))
                return false;
        } else if (!parseColumn(line, out, error)) {
            return false;
        }
    }
    // The version line may stand anywhere, so its absence shows only at the end, where version
    // still has its initial 0.
    if (out.version <= 0) {
        error = QStringLiteral("the description names no version");
        return false;
    }
    if (out.tables.isEmpty()) {
        error = QStringLiteral("the description names no table");
        return false;
    }
    error.clear();
    return true;
}

bool Load(const QString &file, Description &out, QString &error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(file, f.errorString());
        return false;
    }
    if (!Parse(QString::fromUtf8(f.readAll()), out, error)) {
        error = QStringLiteral("%1, %2").arg(file, error);
        return false;
    }
    return true;
}

// ---- Creation ----

bool CreateSchema(const Description &description, const NewDatabase &options, bool silent)
{
    // Clearing first is what makes LastError empty after a success.
    lastError().clear();
    if (!DBTOOLS::CurrentDB())
        return fail(QStringLiteral("no database is open"));
    // Text compares without regard to case on every database, as on the
    // database file; a server database made before gets its columns changed.
    QStringList tableNames;
    // A number without a registered name is left out here; the creation loop below then reports it
    // by its number.
    for (const Table &table : description.tables)
        if (!table.name().isEmpty())
            tableNames.append(table.name());
    if (!db::makeTextCaseInsensitive(*DBTOOLS::CurrentDB(), tableNames))
        return fail(QStringLiteral("text columns were not made case-insensitive: %1")
                        .arg(DBTOOLS::CurrentDB()->errors().description()));
    // Stops at the first table that fails. The tables made before it stay.
    for (const Table &table : description.tables) {
        const bool made = options.route == Route::Statements ? createTableByStatements(table, silent)
                                                             : createTableByDefinitions(table);
        if (!made)
            return false;
    }
    // Needs the tables to exist, so it follows the loop. A description without table 1 gets no
    // clinic record, and that is no error.
    if (description.table(vb::Variant(qint16(ClinicTable))) &&
        !writeClinicRecord(description.version, options, silent))
        return false;
    // The supervisor needs a start database, a password hash and a described user table. If one is
    // missing, the step is skipped and the call still succeeds.
    if (options.kind == Kind::Start && !options.supervisorPasswordHash.isEmpty() &&
        description.table(vb::Variant(qint16(UserTable))) && !writeSupervisor(options, silent))
        return false;
    return true;
}

bool CreateDatabaseFile(const QString &path, const Description &description, const NewDatabase &options,
                        bool silent)
{
    lastError().clear();
    if (DBTOOLS::GetServerType() != ServerType::Jet)
        return fail(QStringLiteral("a database file needs the database file as server type"));
    // Must come before anything is created: the failure path below deletes the file at path, which
    // would otherwise hit a database that was there before.
    if (QFileInfo::exists(path))
        return fail(QStringLiteral("%1 exists already").arg(path));
    std::unique_ptr<db::Database> database = db::engine().workspace(0)->createDatabase(path);
    if (!database)
        return fail(QStringLiteral("%1 cannot be created: %2").arg(path, db::engine().errors().description()));
    // Ownership passes to the runtime and the local pointer is empty afterwards. CreateSchema
    // finds the database through CurrentDB, so this has to happen first.
    DBTOOLS::SetCurrentDB(std::move(database));
    if (CreateSchema(description, options, silent))
        return true;
    // The reason is copied before the cleanup and put back after it, so the cleanup cannot replace
    // it. The database is closed before its files are removed, because Windows refuses to delete a
    // file that is open.
    const QString error = lastError();
    DBTOOLS::CloseDB();
    removeDatabaseFile(path);
    lastError() = error;
    return false;
}

QString LastError()
{
    return lastError();
}

}  // namespace DataSchema
