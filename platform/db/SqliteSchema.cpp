/*
 * Reads a SQLite table's definition into column and index lists, and carries out changes to it
 * that SQLite's own ALTER TABLE covers only in part. A change to an existing table starts with
 * load(), which fills a Table from the catalog; the change is checked against it, then either runs
 * as a statement in place or goes as a pair of old and wanted Table to rebuild(). That creates a
 * staging table, copies the rows, drops the old table and takes over its name. Work of several
 * statements runs in inSavepoint(), so a failed step undoes the earlier ones. Failures are told by
 * a false result, with the reason left in m_errors, which load() clears on entry.
 */
#include "platform/db/SqliteSchema.h"

#include <sqlite3.h>

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>

#include "platform/db/FieldValues.h"
#include "platform/db/JetRewriter.h"
#include "platform/db/SqliteBackend.h"
#include "platform/db/SqliteValues.h"

namespace db {

// Describes a table as load() found it, or as a change wants it to be. After load(), `stored` runs
// parallel to `indexes`; the edited copies passed to rebuild() change `indexes` alone, which works
// because rebuild() never reads `stored`.
struct SqliteSchema::Table {
    QString name;  // as stored
    QList<ColumnDef> columns;
    QList<IndexDef> indexes;  // the primary key among them
    QStringList stored;       // SQLite's name of each index (empty for a row-id key)
    // While this is false, createIndex() may give the existing key the name asked for instead of
    // refusing a second key.
    bool namedPrimary = false;  // the key was declared with a name
    // Stays 0 when SQLite has no counter row for the table.
    qint64 sequence = 0;        // last value the counter handed out
};

namespace {

const QString kSource = QStringLiteral("SQLite");
const QString kPrimaryName = QStringLiteral("PrimaryKey");
// The rollback text in inSavepoint() spells this name out, so the two must change together.
const char kSavepoint[] = "schema_change";
// The engine's number for a field that an index still needs.
constexpr int kFieldInIndex = 3280;

// Doubles the quotes inside the text: O'Brien becomes 'O''Brien'.
QString quoteText(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index fields carry their direction as a leading sign: "-Date" is Date descending, while "+Date"
// and "Date" are both ascending. This strips that sign, so it must be applied before a field is
// compared with a column name.
QString plainField(const QString &field)
{
    const QString f = field.trimmed();
    return f.startsWith(QLatin1Char('+')) || f.startsWith(QLatin1Char('-')) ? f.mid(1).trimmed() : f;
}

bool descending(const QString &field)
{
    return field.trimmed().startsWith(QLatin1Char('-'));
}

// `field` with its direction given to `name`.
QString signedAs(const QString &field, const QString &name)
{
    return (descending(field) ? QLatin1Char('-') : QLatin1Char('+')) + name;
}

// Accepts both forms of a counter: the type dbCounter, as a caller may give it, and a Long with
// autoIncrement set, as load() gives it.
bool isCounter(const ColumnDef &c)
{
    return c.type == dbCounter || c.autoIncrement;
}

bool isText(int type)
{
    return type == dbText || type == dbMemo;
}

// The kind a column holds its values as (a counter holds Longs).
int valueKind(const ColumnDef &c)
{
    return isCounter(c) ? dbLong : c.type;
}

// Returns the first match, or -1. writeTable() relies on getting the first one to detect duplicate
// names.
int indexOfColumn(const QList<ColumnDef> &columns, const QString &name)
{
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (sameName(columns[i].name, name))
            return int(i);
    }
    return -1;
}

// Index names in SQLite are shared by all tables of a database, so the table's name is put in
// front: index ByDate of Orders is stored as Orders$ByDate, and another table can have a ByDate
// too.
QString storedIndexName(const QString &table, const QString &index)
{
    return table + QLatin1Char('$') + index;
}

// A stored name without "$" was not made by storedIndexName() and is given back whole.
QString indexNameOf(const QString &stored)
{
    const qsizetype at = stored.indexOf(QLatin1Char('$'));
    return at < 0 ? stored : stored.mid(at + 1);
}

// The name of the key constraint in a table's definition, empty when none.
QString primaryNameIn(const QString &sql)
{
    // The name may be in double quotes, in brackets or a bare word. The capture keeps its quotes
    // or brackets, so the code below can tell which form it has and undo the right one.
    static const QRegularExpression named(
        QStringLiteral("CONSTRAINT\\s+(\"(?:[^\"]|\"\")*\"|\\[[^\\]]*\\]|\\w+)\\s+PRIMARY\\s+KEY"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const auto m = named.match(sql);
    if (!m.hasMatch())
        return QString();
    QString name = m.captured(1);
    if (name.startsWith(QLatin1Char('"')))
        return name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    if (name.startsWith(QLatin1Char('[')))
        return name.mid(1, name.size() - 2);
    return name;
}

// The SQL literal of a column's default; empty when it has none. Only a
// number or a quoted text ever reaches the statement.
QString defaultLiteral(const ColumnDef &c)
{
    const vb::Variant &v = c.defaultValue;
    if (v.isEmpty() || v.isNull())
        return QString();
    // True is stored as -1, not 1, here and for the words True and Yes below.
    if (v.type() == vb::VarType::Boolean)
        return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    // 17 significant digits are enough for a double to be read back as exactly the same value.
    if (v.type() != vb::VarType::String)
        return QString::number(v.number(), 'g', 17);
    // A text default is read as an expression, since load() hands over defaults as the SQL text of
    // the definition. The order of the tests matters: number, yes/no word, quoted text, date, and
    // what fits none of them is quoted as plain text.
    const QString s = v.text().trimmed();
    if (s.isEmpty() || sameName(s, QStringLiteral("NULL")))
        return QString();
    static const QRegularExpression number(QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?$"));
    // SQL takes the number as it was written, so its digits are not reformatted; just a leading
    // plus is dropped, "+5" giving 5.
    if (number.match(s).hasMatch())
        return s.startsWith(QLatin1Char('+')) ? s.mid(1) : s;
    if (sameName(s, QStringLiteral("True")) || sameName(s, QStringLiteral("Yes")))
        return QStringLiteral("-1");
    if (sameName(s, QStringLiteral("False")) || sameName(s, QStringLiteral("No")))
        return QStringLiteral("0");
    const QChar first = s.front();
    // Strips the outer quotes and undoes the doubled ones before quoting again in SQLite's way:
    // "a""b" in double quotes becomes 'a"b'. Without this a default would gain another layer of
    // quotes each time a table is loaded and rebuilt.
    if (s.size() >= 2 && (first == QLatin1Char('\'') || first == QLatin1Char('"')) && s.back() == first) {
        QString inner = s.mid(1, s.size() - 2);
        inner.replace(QString(2, first), QString(first));
        return quoteText(inner);
    }
    double day = 0;
    if (s.size() >= 2 && first == QLatin1Char('#') && s.back() == QLatin1Char('#') &&
        jetDateLiteral(s.mid(1, s.size() - 2), &day))
        return QString::number(day, 'g', 17);
    // Without the # marks a date is recognised for date and time columns alone; in another column
    // the same text stays text.
    if ((c.type == dbDate || c.type == dbTimeOfDay) && jetDateLiteral(s, &day))
        return QString::number(day, 'g', 17);
    return quoteText(s);
}

// A column of a CREATE TABLE; `primary` names the key of a counter.
QString columnText(const ColumnDef &c, const QString &primary)
{
    QString text = quoteSqliteName(c.name) + QLatin1Char(' ') + SqliteSchema::declaredType(c);
    // SQLite accepts AUTOINCREMENT just as part of the column's own PRIMARY KEY clause, so a
    // counter's key is written here and not as a table constraint. Returning early leaves out NOT
    // NULL and DEFAULT, as the engine numbers the rows.
    if (isCounter(c)) {
        if (!primary.isEmpty())
            text += QLatin1String(" CONSTRAINT ") + quoteSqliteName(primary);
        return text + QLatin1String(" PRIMARY KEY AUTOINCREMENT");
    }
    // The collation becomes part of the column, so comparisons and indexes on it use it unless
    // they name another one.
    if (isText(c.type))
        text += QLatin1String(" COLLATE ") + QLatin1String(kNoCaseCollation);
    if (c.required)
        text += QLatin1String(" NOT NULL");
    const QString dflt = defaultLiteral(c);
    if (!dflt.isEmpty())
        text += QLatin1String(" DEFAULT ") + dflt;
    return text;
}

// Turns signed fields into the list of a key or index: {"+Name", "-Date"} gives the quoted Name,
// then the quoted Date followed by DESC.
QString fieldList(const QStringList &fields)
{
    QStringList parts;
    for (const QString &f : fields)
        parts.append(quoteSqliteName(plainField(f)) + (descending(f) ? QLatin1String(" DESC") : QLatin1String("")));
    return parts.join(QLatin1String(", "));
}

// Owns one prepared statement.
class Query {
public:
    // A failed prepare is not reported here: the result is kept in m_rc for prepared(), and the
    // caller records the error.
    Query(sqlite3 *handle, const QString &sql)
    {
        const QByteArray utf8 = sql.toUtf8();
        m_rc = sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    }
    ~Query() { sqlite3_finalize(m_stmt); }
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    bool prepared() const { return m_rc == SQLITE_OK && m_stmt; }
    sqlite3_stmt *get() const { return m_stmt; }
    // Parameters count from 1. Returning the query lets a caller bind and step in one expression,
    // as load() does.
    Query &bind(int index, const QString &text)
    {
        bindVariant(m_stmt, index, vb::Variant(text));
        return *this;
    }
    // False means either the end of the rows or a failure, so a loop over next() must be followed
    // by a look at done() to tell them apart. An INSERT that succeeds also returns false here,
    // with done() true.
    bool next()
    {
        m_rc = sqlite3_step(m_stmt);
        return m_rc == SQLITE_ROW;
    }
    bool done() const { return m_rc == SQLITE_DONE; }
    // A NULL column comes back as empty text; where the difference matters, as for a column
    // default, isNull() has to be asked first.
    QString text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
                                 sqlite3_column_bytes(m_stmt, column));
    }
    bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    sqlite3_stmt *m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

}  // namespace

// load() reads these names back through fieldTypeFromDeclaration(), so the two have to agree or a
// rebuilt table changes its column types. A type missing from the list gives an empty text, which
// writeTable() and appendColumn() take as an invalid field.
QString SqliteSchema::declaredType(const ColumnDef &column)
{
    // A Long is INT, not INTEGER: a key of that type would count by itself.
    // A memo is TEXT so that "0012" stays text.
    static const QHash<int, QString> names = {
        {dbBoolean, QStringLiteral("BIT")},
        {dbByte, QStringLiteral("BYTE")},
        {dbInteger, QStringLiteral("SMALLINT")},
        {dbLong, QStringLiteral("INT")},
        {dbCurrency, QStringLiteral("CURRENCY")},
        {dbSingle, QStringLiteral("SINGLE")},
        {dbDouble, QStringLiteral("DOUBLE")},
        {dbDate, QStringLiteral("DATETIME")},
        {dbBinary, QStringLiteral("VARBINARY(%1)")},
        {dbText, QStringLiteral("VARCHAR(%1)")},
        {dbLongBinary, QStringLiteral("BLOB")},
        {dbMemo, QStringLiteral("TEXT")},
        {dbTimeOfDay, QStringLiteral("TIME")},
        {dbFloat, QStringLiteral("FLOAT")},
    };
    // Tested before the table of names because a counter may be held as a Long, which would give
    // INT, and SQLite allows AUTOINCREMENT on INTEGER alone.
    if (isCounter(column))
        return QStringLiteral("INTEGER");
    // Sized types put the size into %1: a text of size 50 gives VARCHAR(50), and one of size 0
    // gives VARCHAR(255).
    const QString name = names.value(column.type);
    return name.contains(QLatin1String("%1")) ? name.arg(column.size > 0 ? column.size : 255) : name;
}

// The false result lets a caller record the error and leave in one statement.
bool SqliteSchema::fail(int number, const QString &description)
{
    m_errors.set(number, description, kSource);
    return false;
}

bool SqliteSchema::notFound(const QString &item)
{
    return fail(err::ItemNotFound, QStringLiteral("Item '%1' not found in this collection.").arg(item));
}

// Takes code and message from the connection, which holds those of its latest call, so this must
// run before another SQLite call is made on the handle.
bool SqliteSchema::failSqlite()
{
    m_errors.set(sqliteErrorOf(m_handle, sqlite3_extended_errcode(m_handle), QString::fromUtf8(sqlite3_errmsg(m_handle))));
    return false;
}

bool SqliteSchema::failRead()
{
    m_errors.set(sqliteErrorOf(m_handle, sqlite3_extended_errcode(m_handle), QString::fromUtf8(sqlite3_errmsg(m_handle)),
                               false, true));
    return false;
}

// sqlite3_exec runs several statements separated by semicolons and stops at the first that fails;
// rebuild() uses this for the counter's DELETE and INSERT.
bool SqliteSchema::run(const QString &sql)
{
    const int rc = sqlite3_exec(m_handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    return rc == SQLITE_OK || failSqlite();
}

// Calls may nest, as when apply() adds a column that needs a rebuild. SQLite stacks savepoints of
// the same name, and RELEASE and ROLLBACK TO act on the innermost, so an inner failure undoes just
// the inner work and its false result makes the outer call undo the rest. Outside a transaction
// the outermost savepoint starts one, and its RELEASE commits.
bool SqliteSchema::inSavepoint(const std::function<bool()> &work)
{
    if (!run(QStringLiteral("SAVEPOINT ") + QLatin1String(kSavepoint)))
        return false;
    if (work() && run(QStringLiteral("RELEASE ") + QLatin1String(kSavepoint)))
        return true;
    // Undo everything; the error of the failed step is the one to report.
    const QList<DbError> errors = m_errors.items();
    // ROLLBACK TO undoes the changes but leaves the savepoint open, so a RELEASE has to follow, or
    // the transaction it began would stay open.
    sqlite3_exec(m_handle, "ROLLBACK TO schema_change; RELEASE schema_change", nullptr, nullptr, nullptr);
    m_errors.clear();
    for (const DbError &e : errors)
        m_errors.add(e);
    return false;
}

// Builds the description in steps: the stored name and SQL, the columns, the keys and indexes,
// then the counter's last value. On failure the reason is in m_errors and `out` may be partly
// filled, so callers use it only after a true result.
bool SqliteSchema::load(const QString &table, Table *out)
{
    m_errors.clear();
    Query master(m_handle, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='table' AND "
                                          "substr(name,1,7) <> 'sqlite_' AND name = ? COLLATE %1")
                               .arg(QLatin1String(kNoCaseCollation)));
    if (!master.prepared())
        return failSqlite();
    if (!master.bind(1, table).next()) {
        // A read that a lock refuses is no missing table.
        if (!master.done())
            return failRead();
        return fail(err::TableNotFound,
                    QStringLiteral("The database engine cannot find the input table or query '%1'.").arg(table));
    }
    *out = Table();
    // The stored spelling replaces the caller's from here on, since the lookup in sqlite_sequence
    // below compares names exactly.
    out->name = master.text(0);
    const QString sql = master.text(1);

    Query info(m_handle, QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"));
    if (!info.prepared())
        return failSqlite();
    info.bind(1, out->name);
    QList<int> keyOrder;  // position in the key of each column, 0 when none
    QStringList declared;
    while (info.next()) {
        ColumnDef c;
        c.name = info.text(0);
        // Kept beside the field type because the test for a row id below needs the exact word
        // declared: INTEGER and INT behave differently as a key.
        declared.append(info.text(1).trimmed().toUpper());
        c.type = fieldTypeFromDeclaration(declared.last(), &c.size);
        c.required = info.integer(2) != 0;
        // SQLite gives the default as SQL text, so a text default arrives with its quotes, as in
        // 'abc'; defaultLiteral() reads that form when the table is written again.
        c.defaultValue = info.isNull(3) ? vb::Variant::null() : vb::Variant(info.text(3));
        keyOrder.append(int(info.integer(4)));
        // Brings a counter to the one form used after loading, a Long with autoIncrement, so that
        // alterColumn() can compare definitions field by field.
        if (c.type == dbCounter) {
            c.type = dbLong;
            c.autoIncrement = true;
        }
        out->columns.append(c);
    }
    if (!info.done())
        return failRead();
    const int keys = int(std::count_if(keyOrder.begin(), keyOrder.end(), [](int k) { return k > 0; }));
    QStringList keyFields(keys);
    for (qsizetype i = 0; i < out->columns.size(); ++i) {
        ColumnDef &c = out->columns[i];
        if (keyOrder[i] == 0)
            continue;
        // The pk number is the column's place in the key, from 1, and may differ from table order:
        // for columns A, B and PRIMARY KEY (B, A), A has pk 2 and goes to keyFields[1].
        keyFields[keyOrder[i] - 1] = QLatin1Char('+') + c.name;
        // SQLite makes a column an alias of the row id when it is the whole key and declared
        // exactly INTEGER. A key declared INT, or one of two columns, is an ordinary key with an
        // index of its own.
        if (keys == 1 && declared[i] == QLatin1String("INTEGER")) {
            // The row id: a key that counts up.
            c.type = dbLong;
            c.autoIncrement = true;
            c.required = false;
        }
    }

    const QString primaryName = primaryNameIn(sql);
    out->namedPrimary = !primaryName.isEmpty();
    Query list(m_handle, QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?)"));
    list.bind(1, out->name);
    bool primarySeen = false;
    while (list.next()) {
        IndexDef index;
        const QString stored = list.text(0);
        index.unique = list.integer(1) != 0;
        index.primary = list.text(2) == QLatin1String("pk");
        index.name = index.primary ? (out->namedPrimary ? primaryName : kPrimaryName) : indexNameOf(stored);
        // The xinfo form is used because it tells the direction of each field. It also lists the
        // row id that SQLite appends to an index, and key = 1 leaves that out.
        Query fields(m_handle, QStringLiteral("SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key = 1 "
                                              "ORDER BY seqno"));
        fields.bind(1, stored);
        while (fields.next())
            index.fields.append((fields.integer(1) ? QLatin1Char('-') : QLatin1Char('+')) + fields.text(0));
        if (!fields.done())
            return failRead();
        primarySeen = primarySeen || index.primary;
        out->indexes.append(index);
        out->stored.append(stored);
    }
    if (!list.done())
        return failRead();
    // A row-id key has no index of its own and is missing from the list above, so it is added from
    // the column data. Its stored name is empty, there being no index to drop.
    if (!primarySeen && keys > 0) {
        out->indexes.append(IndexDef{out->namedPrimary ? primaryName : kPrimaryName, keyFields, true, true});
        out->stored.append(QString());
    }
    // In name order, as the engine lists them.
    QList<int> order(out->indexes.size());
    // Sorts positions instead of the indexes themselves, so that `indexes` and `stored` are put in
    // the same order and stay parallel.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [out](int a, int b) {
        return out->indexes[a].name.compare(out->indexes[b].name, Qt::CaseInsensitive) < 0;
    });
    QList<IndexDef> indexes;
    QStringList stored;
    for (int i : order) {
        indexes.append(out->indexes[i]);
        stored.append(out->stored[i]);
    }
    out->indexes = indexes;
    out->stored = stored;

    // The table sqlite_sequence exists only once an AUTOINCREMENT table has been created in the
    // database. A failed prepare is therefore no error here, and the sequence stays 0.
    Query sequence(m_handle, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"));
    if (sequence.prepared() && sequence.bind(1, out->name).next())
        out->sequence = sequence.integer(0);
    return true;
}

namespace {

// SQLite keeps a counter only as the table's key, and a table has one key:
// any other key asked for is kept as a unique index of that name.
void settleKeys(QList<ColumnDef> &columns, QList<IndexDef> &indexes)
{
    const auto counter = std::find_if(columns.begin(), columns.end(), isCounter);
    bool keyed = false;
    for (IndexDef &index : indexes) {
        if (!index.primary)
            continue;
        // A descending key on the counter does not count as the counter's key, because the
        // AUTOINCREMENT clause written by columnText() has no direction.
        const bool onCounter = counter != columns.end() && index.fields.size() == 1 &&
                               sameName(plainField(index.fields[0]), counter->name) && !descending(index.fields[0]);
        // With a counter Id, a key asked for on Name becomes a unique index; without a counter the
        // first key in the list stays primary and later ones become unique indexes. The order of
        // `indexes` thus decides, and createIndex() puts the new one last so that an existing key
        // wins.
        if (keyed || (counter != columns.end() && !onCounter))
            index.primary = false;
        index.unique = true;
        keyed = keyed || index.primary;
    }
}

}  // namespace

// The table name is part of the index's name, so the table must already bear its final name. This
// is why rebuild() calls it after the rename.
bool SqliteSchema::writeIndex(const QString &table, const IndexDef &index)
{
    return run(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(index.unique ? QLatin1String("UNIQUE ") : QLatin1String(""),
                        quoteSqliteName(storedIndexName(table, index.name)), quoteSqliteName(table),
                        fieldList(index.fields)));
}

// Creates the table `name` with the columns and key of `t` (not its other
// indexes).
bool SqliteSchema::writeTable(const QString &name, const Table &t)
{
    if (name.trimmed().isEmpty() || t.columns.isEmpty())
        return fail(err::InvalidArgument, QStringLiteral("A table needs a name and at least one field."));
    const ColumnDef *counter = nullptr;
    for (qsizetype i = 0; i < t.columns.size(); ++i) {
        const ColumnDef &c = t.columns[i];
        if (c.name.trimmed().isEmpty() || declaredType(c).isEmpty())
            return fail(err::InvalidArgument, QStringLiteral("Invalid field definition '%1'.").arg(c.name));
        // The search gives the first match, so a repeated name finds an earlier position: for A,
        // B, a the third field finds 0 instead of 2.
        if (indexOfColumn(t.columns, c.name) != i)
            return fail(err::ObjectExists, QStringLiteral("Field '%1' is defined more than once.").arg(c.name));
        if (isCounter(c)) {
            if (counter)
                return fail(err::InvalidOperation, QStringLiteral("A table can have only one counter field."));
            counter = &c;
        }
    }
    const IndexDef *primary = nullptr;
    for (const IndexDef &index : t.indexes) {
        if (!index.primary)
            continue;
        if (primary)
            return fail(err::ObjectExists, QStringLiteral("Primary key already exists."));
        primary = &index;
    }
    QStringList parts;
    for (const ColumnDef &c : t.columns) {
        // A counter's key gets a constraint name when it was declared with one or differs from the
        // default. Otherwise it stays unnamed, and load() then reports namedPrimary as false,
        // which keeps it open to being named later.
        const bool named = counter == &c && primary && (t.namedPrimary || primary->name != kPrimaryName);
        parts.append(columnText(c, named ? primary->name : QString()));
    }
    // The counter's key is already in its column's text, so it is just checked here. createTable()
    // and createIndex() settle their keys beforehand; this check stops the other paths, such as
    // alterColumn() making a counter of a field while the key lies on another.
    if (primary && counter) {
        if (primary->fields.size() != 1 || !sameName(plainField(primary->fields[0]), counter->name) ||
            descending(primary->fields[0]))
            return fail(err::InvalidOperation,
                        QStringLiteral("The primary key of a table with a counter is the counter '%1'.")
                            .arg(counter->name));
    } else if (primary) {
        for (const QString &f : primary->fields) {
            if (indexOfColumn(t.columns, plainField(f)) < 0)
                return notFound(f);
        }
        parts.append(QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)")
                         .arg(quoteSqliteName(primary->name), fieldList(primary->fields)));
    }
    return run(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteSqliteName(name), parts.join(QLatin1String(", "))));
}

// A table has at least one column, so an empty list means that the read failed or the table does
// not exist; m_errors tells which.
QList<ColumnDef> SqliteSchema::columnDefs(const QString &table)
{
    Table t;
    return load(table, &t) ? t.columns : QList<ColumnDef>();
}

// An empty list may also be a table without indexes. As load() clears m_errors first, an error
// there is what marks a failure.
QList<IndexDef> SqliteSchema::indexDefs(const QString &table)
{
    Table t;
    return load(table, &t) ? t.indexes : QList<IndexDef>();
}

bool SqliteSchema::createTable(const QString &table, const QList<ColumnDef> &columns, const QList<IndexDef> &indexes)
{
    Table existing;
    // Failing to load is the expected case here, and the error it leaves is cleared below before
    // the work starts.
    if (load(table, &existing))
        return fail(err::TableExists, QStringLiteral("Table '%1' already exists.").arg(existing.name));
    m_errors.clear();
    Table t;
    t.name = table.trimmed();
    t.columns = columns;
    t.indexes = indexes;
    // Must run before writeTable(), which refuses a second key and a key beside the counter;
    // settled here, they become unique indexes instead.
    settleKeys(t.columns, t.indexes);
    // A key that is still primary was asked for by name, so its name goes into the definition even
    // when it is the default one. A counter with no key asked for stays unnamed.
    for (const IndexDef &index : t.indexes)
        t.namedPrimary = t.namedPrimary || index.primary;
    return inSavepoint([&] {
        if (!writeTable(t.name, t))
            return false;
        for (const IndexDef &index : t.indexes) {
            if (!index.primary && !writeIndex(t.name, index))
                return false;
        }
        return true;
    });
}

bool SqliteSchema::dropTable(const QString &table)
{
    Table t;
    return load(table, &t) && run(QStringLiteral("DROP TABLE ") + quoteSqliteName(t.name));
}

bool SqliteSchema::appendColumn(const QString &table, const ColumnDef &column)
{
    Table t;
    if (!load(table, &t))
        return false;
    if (indexOfColumn(t.columns, column.name) >= 0)
        return fail(err::ObjectExists, QStringLiteral("Field '%1' already exists.").arg(column.name));
    if (column.name.trimmed().isEmpty() || declaredType(column).isEmpty())
        return fail(err::InvalidArgument, QStringLiteral("Invalid field definition '%1'.").arg(column.name));
    if (!isCounter(column) && !(column.required && defaultLiteral(column).isEmpty()))
        return run(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteSqliteName(t.name), columnText(column, {})));
    // A key or a required field without a default cannot be added in place.
    Table to = t;
    // The column goes past the old ones, so rebuild() finds no source for it. A counter then
    // numbers the rows in row-id order; a required field without a default lets the copy succeed
    // on an empty table and fail on one with rows, which undoes the change.
    to.columns.append(column);
    return rebuild(t, to);
}

bool SqliteSchema::alterColumn(const QString &table, const QString &column, const ColumnDef &definition)
{
    Table t;
    if (!load(table, &t))
        return false;
    const int at = indexOfColumn(t.columns, column);
    if (at < 0)
        return notFound(column);
    ColumnDef def = definition;
    // A definition without a name keeps the old one.
    if (def.name.trimmed().isEmpty())
        def.name = t.columns[at].name;
    const int other = indexOfColumn(t.columns, def.name);
    // Finding the column itself is no clash, so a name may change in case alone.
    if (other >= 0 && other != at)
        return fail(err::ObjectExists, QStringLiteral("Field '%1' already exists.").arg(def.name));
    if (isCounter(def) && !isCounter(t.columns[at])) {
        // A new counter would number the rows that have no value.
        Query nulls(m_handle, QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NULL LIMIT 1")
                                  .arg(quoteSqliteName(t.name), quoteSqliteName(t.columns[at].name)));
        if (nulls.next())
            return fail(err::FieldRequired, QStringLiteral("The field '%1' cannot contain a Null value.")
                                                .arg(t.columns[at].name));
    }
    // Only a new name: the engine renames the column in place, in its
    // indexes too, without copying the table.
    const ColumnDef &was = t.columns[at];
    // Everything but the name has to be equal. A change of case alone does not count as a new name
    // here and goes through rebuild().
    if (!sameName(was.name, def.name) && was.type == def.type && was.size == def.size &&
        was.required == def.required && was.autoIncrement == def.autoIncrement &&
        was.defaultValue.isNull() == def.defaultValue.isNull() &&
        was.defaultValue.toString() == def.defaultValue.toString())
        return inSavepoint([&] {
            return run(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                           .arg(quoteSqliteName(t.name), quoteSqliteName(was.name), quoteSqliteName(def.name)));
        });
    Table to = t;
    to.columns[at] = def;
    // Indexes refer to columns by name, so they follow the new one and keep their direction:
    // "-Old" becomes "-New". Otherwise writing the key or the indexes again would look for a
    // column that is gone.
    for (IndexDef &index : to.indexes) {
        for (QString &f : index.fields) {
            if (sameName(plainField(f), t.columns[at].name))
                f = signedAs(f, def.name);
        }
    }
    return rebuild(t, to);
}

bool SqliteSchema::dropColumn(const QString &table, const QString &column)
{
    Table t;
    if (!load(table, &t))
        return false;
    const int at = indexOfColumn(t.columns, column);
    if (at < 0)
        return notFound(column);
    for (const IndexDef &index : t.indexes) {
        for (const QString &f : index.fields) {
            if (sameName(plainField(f), column))
                return fail(kFieldInIndex, QStringLiteral("Cannot delete the field '%1': the index '%2' uses it.")
                                               .arg(column, index.name));
        }
    }
    if (t.columns.size() == 1)
        return fail(err::InvalidOperation, QStringLiteral("Cannot delete the last field of a table."));
    Table to = t;
    to.columns.removeAt(at);
    // Gives the old position of each column that is kept: dropping position 1 of four gives {0, 2,
    // 3}. Without the list rebuild() would pair columns by position and fill the later ones from
    // their left neighbours.
    QList<int> sources;
    for (int i = 0; i < t.columns.size(); ++i) {
        if (i != at)
            sources.append(i);
    }
    return rebuild(t, to, sources);
}

bool SqliteSchema::createIndex(const QString &table, const IndexDef &index)
{
    Table t;
    if (!load(table, &t))
        return false;
    if (index.name.trimmed().isEmpty() || index.fields.isEmpty())
        return fail(err::InvalidArgument, QStringLiteral("An index needs a name and at least one field."));
    for (const QString &f : index.fields) {
        if (indexOfColumn(t.columns, plainField(f)) < 0)
            return notFound(f);
    }
    int primaryAt = -1;
    for (qsizetype i = 0; i < t.indexes.size(); ++i) {
        // One clash of names is allowed: a primary key asked for under the name that load() gave
        // to an unnamed key. That request is judged by its fields below.
        if (sameName(t.indexes[i].name, index.name) && !(t.indexes[i].primary && index.primary && !t.namedPrimary))
            return fail(err::ObjectExists, QStringLiteral("Index '%1' already exists.").arg(index.name));
        if (t.indexes[i].primary)
            primaryAt = int(i);
    }
    // Brings fields to one form, so that "id" and "+Id" compare equal while "-Id" stays different.
    auto plain = [](const QStringList &fields) {
        QStringList out;
        for (const QString &f : fields)
            out.append(signedAs(f, plainField(f).toUpper()));
        return out;
    };
    // The key without a name of its own (a counter's) takes the name of the
    // same key asked for.
    const bool renamesKey = index.primary && primaryAt >= 0 && !t.namedPrimary &&
                            plain(t.indexes[primaryAt].fields) == plain(index.fields);
    QList<IndexDef> settled = t.indexes;
    if (!renamesKey) {
        // Placed last, so that the existing key is settled first and the new index can be found
        // again with last(), whether or not it is still primary.
        settled.append(index);
        settleKeys(t.columns, settled);
    }
    // An index that is not the key, or lost that role to an existing key or counter, can be
    // created in place. What is left adds or names a primary key, which SQLite can do only by
    // writing the table anew.
    if (!renamesKey && !settled.last().primary)
        return writeIndex(t.name, settled.last());
    IndexDef key = index;
    key.unique = true;
    Table to = t;
    if (renamesKey)
        to.indexes[primaryAt] = key;
    else
        to.indexes.append(key);
    // Makes writeTable() write the constraint name for a counter's key too, so the next load()
    // finds it.
    to.namedPrimary = true;
    return rebuild(t, to);
}

bool SqliteSchema::dropIndex(const QString &table, const QString &index)
{
    Table t;
    if (!load(table, &t))
        return false;
    for (qsizetype i = 0; i < t.indexes.size(); ++i) {
        if (!sameName(t.indexes[i].name, index))
            continue;
        // The stored name is used because an index whose name has no table prefix could not be
        // found by building the name again.
        if (!t.indexes[i].primary)
            return run(QStringLiteral("DROP INDEX ") + quoteSqliteName(t.stored[i]));
        // Checked before the rebuild because a counter column is written with PRIMARY KEY whatever
        // the index list says, so the key would come back.
        for (const ColumnDef &c : t.columns) {
            if (isCounter(c))
                return fail(err::InvalidOperation,
                            QStringLiteral("The counter '%1' stays the primary key.").arg(c.name));
        }
        Table to = t;
        to.indexes.removeAt(i);
        to.namedPrimary = false;
        return rebuild(t, to);
    }
    return notFound(index);
}

// The first column or index is taken without a check, so a definition must hold a column for
// AddColumn and AlterColumn and an index for CreateIndex.
bool SqliteSchema::apply(const JetDefinition &definition)
{
    switch (definition.kind) {
    case JetDefinition::CreateTable:
        return createTable(definition.table, definition.columns, definition.indexes);
    case JetDefinition::AddColumn:
        m_errors.clear();
        // The outer savepoint joins the column and its keys: when a key cannot be created, the
        // column added before it is undone as well.
        return inSavepoint([&] {
            if (!appendColumn(definition.table, definition.columns.first()))
                return false;
            for (const IndexDef &key : definition.indexes) {
                if (!createIndex(definition.table, key))
                    return false;
            }
            return true;
        });
    case JetDefinition::AlterColumn:
        return alterColumn(definition.table, definition.name, definition.columns.first());
    case JetDefinition::DropColumn:
        return dropColumn(definition.table, definition.name);
    case JetDefinition::CreateIndex:
        return createIndex(definition.table, definition.indexes.first());
    case JetDefinition::DropIndex:
        return dropIndex(definition.table, definition.name);
    case JetDefinition::DropTable:
        return dropTable(definition.table);
    case JetDefinition::None:
        break;
    }
    return fail(err::InvalidStatement, QStringLiteral("Invalid SQL statement."));
}

// Copies every row of `from` into a new table built as `to`; `sources`
// gives the column of `from` for each column of `to` (-1: its default).
// Without it each column comes from the one at its position, and columns
// beyond the old ones take their default.
// Copies the rows one by one, converting the values that change their kind.
bool SqliteSchema::copyConverting(const QString &fromName, const QString &staging, const QStringList &reads,
                                  const QStringList &targets, const QStringList &marks, const QList<bool> &convert,
                                  const QList<FieldInfo> &kinds)
{
    // `reads`, `targets`, `marks`, `convert` and `kinds` run parallel, one entry for each copied
    // column, so position j is parameter j + 1. Reading in row-id order lets the new table number
    // its rows in the same sequence.
    Query read(m_handle, QStringLiteral("SELECT %1 FROM %2 ORDER BY _rowid_")
                             .arg(reads.join(QLatin1String(", ")), quoteSqliteName(fromName)));
    Query write(m_handle, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(quoteSqliteName(staging), targets.join(QLatin1String(", ")),
                                   marks.join(QLatin1String(", "))));
    if (!read.prepared() || !write.prepared())
        return failSqlite();
    while (read.next()) {
        for (int j = 0; j < int(convert.size()); ++j) {
            // A column that keeps its kind is passed on as SQLite holds it, without a way through
            // Variant that could alter the value.
            if (!convert[j]) {
                sqlite3_bind_value(write.get(), j + 1, sqlite3_column_value(read.get(), j));
                continue;
            }
            vb::Variant value;
            DbError error;
            // The first value that does not fit its new field ends the copy, with the field's name
            // added to the message; the savepoint in rebuild() then undoes everything.
            if (!coerceToField(kinds[j], storedValue(read.get(), j), &value, &error))
                return fail(error.number, error.description + QStringLiteral(" (%1)").arg(kinds[j].name));
            bindVariant(write.get(), j + 1, value);
        }
        if (!write.next() && !write.done())
            return failSqlite();
        // A statement has to be reset before SQLite accepts new bindings for the next row.
        sqlite3_reset(write.get());
        sqlite3_clear_bindings(write.get());
    }
    if (!read.done())
        return failSqlite();
    return true;
}

bool SqliteSchema::rebuild(const Table &from, const Table &to, QList<int> sources)
{
    // Fills up what the caller left out: adding a fourth column to three gives {0, 1, 2, -1},
    // where -1 means no source. The full list from dropColumn() is left as it is.
    for (int i = int(sources.size()); i < int(to.columns.size()); ++i)
        sources.append(i < from.columns.size() ? i : -1);
    const QString staging = from.name + QLatin1String("$rebuild");
    return inSavepoint([&] {
        // The wanted table is created first, so a definition that writeTable() refuses is found
        // before rows are copied or the old table is touched.
        if (!run(QStringLiteral("DROP TABLE IF EXISTS ") + quoteSqliteName(staging)) || !writeTable(staging, to))
            return false;
        QStringList targets, reads, marks;
        QList<bool> convert;
        QList<FieldInfo> kinds;
        for (qsizetype i = 0; i < to.columns.size(); ++i) {
            // Columns without a source are left out of the INSERT, so SQLite fills in their
            // default or number. The lists below can thus be shorter than to.columns.
            if (sources[i] < 0)
                continue;
            const ColumnDef &was = from.columns[sources[i]];
            const ColumnDef &now = to.columns[i];
            targets.append(quoteSqliteName(now.name));
            reads.append(quoteSqliteName(was.name));
            marks.append(QStringLiteral("?"));
            // Text that may now be too long has to pass through coerceToField(), since SQLite does
            // not enforce the size in VARCHAR(n). Going from 50 to 20 converts, from 20 to 50 does
            // not; an old size of 0 counts as unknown and converts.
            const bool narrower = now.type == dbText && (was.type != dbText || was.size == 0 || now.size < was.size);
            convert.append(valueKind(was) != valueKind(now) || narrower);
            FieldInfo kind;
            kind.name = now.name;
            kind.type = valueKind(now);
            // A text without a size is held to 255, the size that declaredType() writes for it.
            kind.size = now.size > 0 ? now.size : (now.type == dbText ? 255 : 0);
            kinds.append(kind);
        }
        // Nothing to convert: the engine copies the rows itself, in one statement.
        const bool plainCopy = std::none_of(convert.cbegin(), convert.cend(), [](bool c) { return c; });
        if (plainCopy) {
            if (!run(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 ORDER BY _rowid_")
                         .arg(quoteSqliteName(staging), targets.join(QLatin1String(", ")),
                              reads.join(QLatin1String(", ")), quoteSqliteName(from.name))))
                return false;
        } else if (!copyConverting(from.name, staging, reads, targets, marks, convert, kinds)) {
            return false;
        }
        // The counter goes on from where it was, also past deleted rows.
        for (const ColumnDef &c : to.columns) {
            // Takes the larger of the old sequence and the highest number copied: with a sequence
            // of 12 and 9 as the highest row left, the next row gets 13, not 10. The DELETE
            // removes the row that the copy itself made, as sqlite_sequence does not keep names
            // unique. It is filed under the staging name, and SQLite's rename carries it over.
            if (isCounter(c) &&
                !run(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = %1; "
                                    "INSERT INTO sqlite_sequence (name, seq) VALUES (%1, "
                                    "max(%2, coalesce((SELECT max(%3) FROM %4), 0)))")
                         .arg(quoteText(staging))
                         .arg(from.sequence)
                         .arg(quoteSqliteName(c.name), quoteSqliteName(staging))))
                return false;
        }
        // Dropping the old table frees its name for the rename and the names of its indexes for
        // those created below.
        if (!run(QStringLiteral("DROP TABLE ") + quoteSqliteName(from.name)))
            return false;
        // The rename must not look at views that name the table while it is gone.
        sqlite3_exec(m_handle, "PRAGMA legacy_alter_table=ON", nullptr, nullptr, nullptr);
        // The result is kept instead of returned at once, because the setting belongs to the
        // connection and has to be switched back after a failed rename too.
        const bool renamed = run(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteSqliteName(staging),
                                                                                    quoteSqliteName(to.name)));
        sqlite3_exec(m_handle, "PRAGMA legacy_alter_table=OFF", nullptr, nullptr, nullptr);
        if (!renamed)
            return false;
        // The key came with the table, so the other indexes are left. A unique index over rows
        // with duplicates fails here, and the savepoint then brings back the old table with its
        // rows.
        for (const IndexDef &index : to.indexes) {
            if (!index.primary && !writeIndex(to.name, index))
                return false;
        }
        return true;
    });
}

}  // namespace db
