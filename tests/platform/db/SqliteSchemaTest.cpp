// Table and index definitions on SQLite: every kind of column reads back as
// it was declared, and every change that rebuilds a table keeps each row.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/db/FieldValues.h"
#include "platform/db/SqliteSchema.h"
#include "tests/platform/db/DbTestSupport.h"
#include "tests/platform/db/SchemaTestSupport.h"
#include "tests/support/FileSystemKindSeam.h"

using db::ColumnDef;
using db::IndexDef;
using vb::Variant;

namespace {

// What a definition reads back as: a counter is a Long that counts.
ColumnDef asRead(ColumnDef c)
{
    // The parameter is a copy, so the caller's definition stays as it was. ADR_RECID goes in as
    // dbCounter and comes out as dbLong with autoIncrement set, which is the form the tests expect
    // from columnDefs().
    if (c.type == db::dbCounter) {
        c.type = db::dbLong;
        c.autoIncrement = true;
    }
    return c;
}

// Definitions are compared as text, so a failed check prints readable fields. A Null default is
// written as the word Null and so stays apart from an empty text.
std::string describe(const ColumnDef &c)
{
    return QStringLiteral("%1 type %2 size %3 req %4 auto %5 default %6")
        .arg(c.name)
        .arg(c.type)
        .arg(c.size)
        .arg(c.required)
        .arg(c.autoIncrement)
        .arg(c.defaultValue.isNull() ? QStringLiteral("Null") : c.defaultValue.toString())
        .toStdString();
}

std::string describe(const IndexDef &i)
{
    // Name and field list go into one arg() call, which fills both places in a single pass: a
    // percent sign in the name is not taken for a placeholder. The flags print as 1 or 0, as in
    // "IX_CODE (+ADR_CODE) unique 1 primary 0".
    return QStringLiteral("%1 (%2) unique %3 primary %4")
        .arg(i.name, i.fields.join(QLatin1Char(',')))
        .arg(i.unique)
        .arg(i.primary)
        .toStdString();
}

// The item type picks the describe() overload, so this serves columns and indexes alike. List
// order is kept and counts in a comparison.
template <typename T>
std::vector<std::string> describeAll(const QList<T> &items)
{
    std::vector<std::string> out;
    for (const T &i : items)
        out.push_back(describe(i));
    return out;
}

// The rows of a table, every value with its kind, in key order.
std::vector<std::string> rowsOf(db::Database &d, const QString &table, const QString &order)
{
    std::vector<std::string> rows;
    // Table and order go into the SQL unquoted, so both must be plain identifiers. The order
    // column decides the row order that the expected lists rely on.
    auto rs = d.openRecordset(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order), db::dbOpenSnapshot);
    // An ASSERT cannot stand here because it returns without a value and this function returns a
    // vector. The EXPECT records the failure, and the empty result then ends the read.
    EXPECT_TRUE(rs);
    if (!rs)
        return rows;
    while (!rs->eof()) {
        QStringList cells;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            const Variant &v = rs->value(i);
            // A cell reads as name=value, and a row joins its cells with a bar, for example
            // P_NR=1|P_TEIL=a|P_TEXT=Null. rowsWith() takes rows apart at the same bar, so test
            // values must not contain one.
            cells.append(rs->field(i).name + QLatin1Char('=') +
                         (v.isNull() ? QStringLiteral("Null") : v.toString()));
        }
        rows.push_back(cells.join(QLatin1Char('|')).toStdString());
        rs->moveNext();
    }
    return rows;
}

}  // namespace

TEST(SqliteDeclaredTypes, EveryKindReadsBackAsItsNumber)
{
    for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 21}) {
        // Starts at a size that no declaration has, so a text whose size is not written back fails
        // the check for 30.
        int size = -1;
        const QString declared = db::SqliteSchema::declaredType(col("X", type, 30));
        EXPECT_EQ(db::fieldTypeFromDeclaration(declared, &size), type) << declared.toStdString();
        if (type == db::dbText)
            EXPECT_EQ(size, 30);
    }
    // A text declared without a size gets 255. Type 15 is not among the kinds in the loop and
    // gives an empty declaration.
    EXPECT_EQ(db::SqliteSchema::declaredType(col("X", db::dbText)), QStringLiteral("VARCHAR(255)"));
    EXPECT_TRUE(db::SqliteSchema::declaredType(col("X", 15)).isEmpty());
}

class SqliteSchemaTest : public SqliteFixture {
protected:
    void SetUp() override
    {
        // This override replaces the base version, so the base set-up runs only because it is
        // called here.
        SqliteFixture::SetUp();
        makeTable(QStringLiteral("test.db"));
    }

    // The table ADR with a counter, texts, numbers, a date, two indexes and
    // rows with Nulls, umlauts and apostrophes.
    void makeTable(const QString &file)
    {
        // Lets go of the previous database before the next one is created. With the assignment
        // alone, the old object would live on until create() had returned.
        d.reset();
        d = create(file);
        ASSERT_TRUE(d);
        // The position of a column matters: tests reach ADR_RECID as 0, ADR_NAME as 2 and ADR_ANZ
        // as 4, and the text rows follow the same order. ADR_AKTIV is required but has a default,
        // so the inserts below may leave it out.
        columns = {col("ADR_RECID", db::dbCounter),
                   col("ADR_CODE", db::dbText, 10, true),
                   col("ADR_NAME", db::dbText, 40),
                   col("ADR_NOTE", db::dbMemo),
                   col("ADR_ANZ", db::dbInteger, 0, false, Variant("0")),
                   col("ADR_MENGE", db::dbLong),
                   col("ADR_WERT", db::dbDouble),
                   col("ADR_DAY", db::dbDate),
                   col("ADR_AKTIV", db::dbBoolean, 0, true, Variant("0"))};
        ASSERT_TRUE(d->createTable(QStringLiteral("ADR"), columns)) << lastError();
        // A plus before a field name means ascending and a minus descending. This index is unique,
        // which the tests use to check that a1 collides with A1.
        ASSERT_TRUE(d->createIndex(QStringLiteral("ADR"), IndexDef{QStringLiteral("IX_CODE"),
                                                                   {QStringLiteral("+ADR_CODE")}, true, false}))
            << lastError();
        // ADR_DAY is part of this index, and for that reason dropping the column is expected to be
        // refused later on.
        ASSERT_TRUE(d->createIndex(QStringLiteral("ADR"),
                                   IndexDef{QStringLiteral("IX_NAME"),
                                            {QStringLiteral("+ADR_NAME"), QStringLiteral("-ADR_DAY")}, false, false}))
            << lastError();
        // The values are picked for the changes to come. Müller has six characters but seven bytes
        // in UTF-8, 0012 would lose its zeros if it were turned into a number, and 70000 does not
        // fit a 16-bit integer.
        exec(*d, "INSERT INTO ADR (ADR_CODE, ADR_NAME, ADR_NOTE, ADR_ANZ, ADR_MENGE, ADR_WERT, ADR_DAY, ADR_AKTIV) "
                 "VALUES ('A1', 'Müller', '0012', 3, 70000, 2.5, 44000.5, -1)");
        exec(*d, "INSERT INTO ADR (ADR_CODE, ADR_NAME, ADR_NOTE) VALUES ('b2', 'O''Neil', NULL)");
        // This row supplies the Null name and the note that is no number. The fraction -0.125 is
        // exact in binary, so its text form does not depend on rounding.
        exec(*d, "INSERT INTO ADR (ADR_CODE, ADR_NAME, ADR_NOTE, ADR_WERT) VALUES ('C3', NULL, 'Straße', -0.125)");
        exec(*d, "INSERT INTO ADR (ADR_CODE) VALUES ('D4')");
        exec(*d, "DELETE FROM ADR WHERE ADR_CODE = 'D4'");  // the counter has handed out 4
        // Taken after the delete, so it holds the three rows with the numbers 1 to 3. Tests
        // compare against it, and each call of makeTable() renews it.
        before = rows();
    }

    std::vector<std::string> rows() { return rowsOf(*d, QStringLiteral("ADR"), QStringLiteral("ADR_RECID")); }
    QList<ColumnDef> defs() { return d->columnDefs(QStringLiteral("ADR")); }
    QList<IndexDef> indexes() { return d->indexDefs(QStringLiteral("ADR")); }
    // Rows as they were with one column's cells changed by `edit`.
    std::vector<std::string> rowsWith(const std::function<QString(QString)> &edit)
    {
        std::vector<std::string> out;
        for (const std::string &row : before) {
            QStringList cells = QString::fromStdString(row).split(QLatin1Char('|'));
            QStringList kept;
            for (const QString &c : cells) {
                // The edit sees the whole cell, name included, and is called for each cell of the
                // row. Only a null string drops the cell; an empty one that is not null would be
                // kept.
                const QString changed = edit(c);
                if (!changed.isNull())
                    kept.append(changed);
            }
            out.push_back(kept.join(QLatin1Char('|')).toStdString());
        }
        return out;
    }

    std::unique_ptr<db::Database> d;
    QList<ColumnDef> columns;
    // The text rows of ADR as makeTable() left them, in the form rowsOf() gives.
    std::vector<std::string> before;
};

// A read of the catalogue that another connection's write refuses (a save
// on a share holds the file alone while it writes) is an error that says so,
// never a table that is not there or a database without tables.
TEST_F(SqliteSchemaTest, CatalogueReadsThatALockRefusesAreErrorsNotMissingTables)
{
    // Stands before makeTable() so that the database is created while the file system is reported
    // as a network one.
    testsupport::FileSystemIs share("network");
    makeTable(QStringLiteral("shared.db"));
    // A failed ASSERT inside makeTable() leaves only that function, so the test has to check the
    // pointer itself before it goes on.
    ASSERT_TRUE(d);
    sqlite3 *other = nullptr;
    // Opened without the create flag: a wrong path then fails here and does not produce a new,
    // empty file whose lock would hinder nobody.
    ASSERT_EQ(sqlite3_open_v2(path(QStringLiteral("shared.db")).toUtf8().constData(), &other, SQLITE_OPEN_READWRITE,
                              nullptr),
              SQLITE_OK);
    // The transaction stays open, so the file remains locked during the loop below. BEGIN
    // EXCLUSIVE shuts out readers only when the database is not in WAL mode; in WAL mode the reads
    // would succeed.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; CREATE TABLE OTHER_ROWS (N INTEGER)", nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(other);
    // Each entry is true when its read comes back empty or false, the same answer a missing table
    // would give. Only the error number tells the two apart.
    const struct {
        const char *name;
        std::function<bool()> readsNothing;
    } reads[] = {
        {"tableNames", [&] { return d->tableNames().isEmpty(); }},
        {"tableExists", [&] { return !d->tableExists(QStringLiteral("ADR")); }},
        {"tableFields", [&] { return d->tableFields(QStringLiteral("ADR")).isEmpty(); }},
        {"columnDefs", [&] { return d->columnDefs(QStringLiteral("ADR")).isEmpty(); }},
        {"indexDefs", [&] { return d->indexDefs(QStringLiteral("ADR")).isEmpty(); }},
    };
    for (const auto &read : reads) {
        SCOPED_TRACE(read.name);
        EXPECT_TRUE(read.readsNothing());
        EXPECT_EQ(d->errors().number(), db::err::ReadLocked) << lastError();
    }
    // Ends the lock and takes OTHER_ROWS with it, which is why ADR is the only table listed
    // afterwards.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Read again once the write is over.
    EXPECT_EQ(d->tableNames(), QStringList{QStringLiteral("ADR")});
    // The refused reads left ReadLocked behind; a read that succeeds has to put the number back to
    // 0.
    EXPECT_EQ(d->errors().number(), 0);
    EXPECT_TRUE(d->tableExists(QStringLiteral("ADR")));
    EXPECT_EQ(d->tableFields(QStringLiteral("ADR")).size(), columns.size());
    EXPECT_EQ(d->columnDefs(QStringLiteral("ADR")).size(), columns.size());
}

TEST_F(SqliteSchemaTest, ColumnsAndIndexesReadBackAsCreated)
{
    QList<ColumnDef> expected;
    for (const ColumnDef &c : columns)
        expected.append(asRead(c));
    expected[1].size = 10;
    EXPECT_EQ(describeAll(defs()), describeAll(expected));
    // PrimaryKey was not created by makeTable(): it comes with the counter column and is listed
    // beside the two declared indexes.
    EXPECT_EQ(describeAll(indexes()),
              (std::vector<std::string>{"IX_CODE (+ADR_CODE) unique 1 primary 0",
                                        "IX_NAME (+ADR_NAME,-ADR_DAY) unique 0 primary 0",
                                        "PrimaryKey (+ADR_RECID) unique 1 primary 1"}));
    // Field types of a recordset follow the declarations.
    auto rs = d->openRecordset(QStringLiteral("ADR"), db::dbOpenTable);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->field(4).type, db::dbInteger);
    EXPECT_TRUE(rs->field(0).autoIncrement);
}

TEST_F(SqliteSchemaTest, TextComparesWithoutCaseAndCounterCounts)
{
    exec(*d, "INSERT INTO ADR (ADR_CODE, ADR_NAME) VALUES ('E5', 'x')");
    // SQLite's built-in NOCASE folds only ASCII letters and would not match Ü with ü, so this row
    // is found only if the comparison folds umlauts too.
    auto rs = d->openRecordset(QStringLiteral("SELECT ADR_RECID FROM ADR WHERE ADR_NAME = 'MÜLLER'"));
    ASSERT_TRUE(rs);
    EXPECT_FALSE(rs->eof());
    // The highest number left in the table was 3, so a plain SQLite rowid without AUTOINCREMENT
    // would have given 4.
    EXPECT_EQ(d->lastInsertId(), 5);  // not 4: a deleted number is not handed out again
    // The unique index compares without case too.
    EXPECT_FALSE(d->execute(QStringLiteral("INSERT INTO ADR (ADR_CODE) VALUES ('a1')")));
    EXPECT_EQ(d->errors().number(), db::err::DuplicateKey);
}

struct ChangeCase {
    const char *name;
    std::function<bool(db::Database &)> change;
    // If the function itself is empty, the case appends a column and the test compares only the
    // old part of each row.
    std::function<QString(QString)> cell;  // how each cell of the rows reads after it; null drops it
};

TEST_F(SqliteSchemaTest, EveryChangeKeepsEveryRowAndValue)
{
    // The bare type numbers are 10 for text, 12 for memo, 4 for long and 7 for double. Narrowing
    // to 6 must succeed because Müller and O'Neil have six characters each, so the size counts
    // characters and not bytes. The rename passes adr_note in lower case to check that a column is
    // found without regard to case.
    const std::vector<ChangeCase> cases = {
        {"append a column",
         [](db::Database &x) { return x.appendColumn("ADR", col("ADR_NEU", db::dbLong, 0, false, Variant("7"))); },
         nullptr},
        {"append a required column with a default",
         [](db::Database &x) { return x.appendColumn("ADR", col("ADR_REQ", db::dbText, 5, true, Variant("'x'"))); },
         nullptr},
        {"widen a text", [](db::Database &x) { return x.alterColumn("ADR", "ADR_NAME", col("ADR_NAME", 10, 80)); },
         [](QString c) { return c; }},
        {"narrow a text that still fits",
         [](db::Database &x) { return x.alterColumn("ADR", "ADR_NAME", col("ADR_NAME", 10, 6)); },
         [](QString c) { return c; }},
        {"text to memo", [](db::Database &x) { return x.alterColumn("ADR", "ADR_NAME", col("ADR_NAME", 12)); },
         [](QString c) { return c; }},
        {"rename", [](db::Database &x) { return x.alterColumn("ADR", "adr_note", col("ADR_BEMERK", 12)); },
         [](QString c) { return c.replace("ADR_NOTE=", "ADR_BEMERK="); }},
        {"integer to long", [](db::Database &x) { return x.alterColumn("ADR", "ADR_ANZ", col("ADR_ANZ", 4)); },
         [](QString c) { return c; }},
        {"long to double", [](db::Database &x) { return x.alterColumn("ADR", "ADR_MENGE", col("ADR_MENGE", 7)); },
         [](QString c) { return c; }},
        {"drop a column", [](db::Database &x) { return x.dropColumn("ADR", "ADR_WERT"); },
         [](QString c) { return c.startsWith("ADR_WERT=") ? QString() : c; }},
    };
    int n = 0;
    for (const ChangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a file of its own, so the changes do not build on one another and the
        // counter stands at 4 each time.
        makeTable(QStringLiteral("case%1.db").arg(++n));
        const QList<IndexDef> indexesBefore = indexes();
        ASSERT_TRUE(c.change(*d)) << lastError();
        if (c.cell) {
            EXPECT_EQ(rows(), rowsWith(c.cell));
        } else {
            // An appended column comes last, with its default in every row.
            const auto after = rows();
            // This has to stop the test on a mismatch, because the loop uses the positions of one
            // list to index the other.
            ASSERT_EQ(after.size(), before.size());
            for (size_t i = 0; i < after.size(); ++i)
                EXPECT_EQ(after[i].substr(0, before[i].size()), before[i]);
            // The case name is searched as text here and below, so rewording a name changes what
            // is checked.
            EXPECT_EQ(defs().last().name, QString::fromUtf8(c.name).contains("required") ? "ADR_REQ" : "ADR_NEU");
        }
        if (QString::fromUtf8(c.name) != "rename")
            EXPECT_EQ(describeAll(indexes()), describeAll(indexesBefore));
        // Still case-insensitive, still unique, and the counter goes on.
        auto rs = d->openRecordset(QStringLiteral("SELECT ADR_RECID FROM ADR WHERE ADR_CODE = 'B2'"));
        ASSERT_TRUE(rs);
        EXPECT_FALSE(rs->eof());
        // Collides with C3. The insert after it must still get 5, so a refused insert may not use
        // up a number.
        EXPECT_FALSE(d->execute(QStringLiteral("INSERT INTO ADR (ADR_CODE) VALUES ('c3')")));
        exec(*d, "INSERT INTO ADR (ADR_CODE) VALUES ('F6')");
        EXPECT_EQ(d->lastInsertId(), 5);
    }
}

struct RefusedCase {
    const char *name;
    std::function<bool(db::Database &)> change;
    int error;
};

TEST_F(SqliteSchemaTest, RefusedChangeLeavesTheTableAsItWas)
{
    // The cases lean on the rows of makeTable(): Müller needs six characters, Straße is no number,
    // 70000 is beyond the 32767 of an integer, C3 has no name and b2 has no ADR_WERT. Names such
    // as adr_code, ix_code and adr are in lower case to show that a taken name is recognised in
    // any spelling of case.
    const std::vector<RefusedCase> cases = {
        {"a text too short for a value",
         [](db::Database &x) { return x.alterColumn("ADR", "ADR_NAME", col("ADR_NAME", db::dbText, 5)); },
         db::err::FieldTooSmall},
        {"a text that is no number",
         [](db::Database &x) { return x.alterColumn("ADR", "ADR_NOTE", col("ADR_NOTE", db::dbLong)); },
         db::err::ConversionError},
        {"a number too large for an integer",
         [](db::Database &x) { return x.alterColumn("ADR", "ADR_MENGE", col("ADR_MENGE", db::dbInteger)); },
         db::err::ConversionError},
        {"required with Nulls",
         [](db::Database &x) { return x.alterColumn("ADR", "ADR_NAME", col("ADR_NAME", db::dbText, 40, true)); },
         db::err::FieldRequired},
        {"a counter from a column with Nulls",
         [](db::Database &x) { return x.alterColumn("ADR", "ADR_WERT", col("ADR_WERT", db::dbCounter)); },
         db::err::FieldRequired},
        {"a rename onto another column",
         [](db::Database &x) { return x.alterColumn("ADR", "ADR_NAME", col("adr_code", db::dbText, 40)); },
         db::err::ObjectExists},
        {"a column that is not there",
         [](db::Database &x) { return x.alterColumn("ADR", "ADR_NIX", col("ADR_NIX", db::dbText, 40)); },
         db::err::ItemNotFound},
        {"drop a column an index needs", [](db::Database &x) { return x.dropColumn("ADR", "ADR_DAY"); }, 3280},
        {"drop the counter key", [](db::Database &x) { return x.dropIndex("ADR", "PrimaryKey"); },
         db::err::InvalidOperation},
        {"a unique index over equal values",
         [](db::Database &x) {
             // The three rows hold -1, 0 and 0, as the last two took the default, so the second 0
             // breaks uniqueness.
             return x.createIndex("ADR", IndexDef{"IX_AKTIV", {"+ADR_AKTIV"}, true, false});
         },
         db::err::DuplicateKey},
        {"an index name taken",
         [](db::Database &x) { return x.createIndex("ADR", IndexDef{"ix_code", {"+ADR_NAME"}, false, false}); },
         db::err::ObjectExists},
        {"an index over a field that is not there",
         [](db::Database &x) { return x.createIndex("ADR", IndexDef{"IX_X", {"+ADR_NIX"}, false, false}); },
         db::err::ItemNotFound},
        {"a column that exists",
         [](db::Database &x) { return x.appendColumn("ADR", col("adr_name", db::dbText, 5)); }, db::err::ObjectExists},
        {"a second counter", [](db::Database &x) { return x.appendColumn("ADR", col("ADR_NR", db::dbCounter)); },
         db::err::InvalidOperation},
        {"a required column without default over rows",
         [](db::Database &x) { return x.appendColumn("ADR", col("ADR_REQ", db::dbLong, 0, true)); },
         db::err::FieldRequired},
        {"a table that exists",
         [](db::Database &x) { return x.createTable("adr", {col("X", db::dbLong)}); }, db::err::TableExists},
        {"a table that is not there", [](db::Database &x) { return x.dropTable("NIX"); }, db::err::TableNotFound},
    };
    // Taken once for all cases: they share one table, and a refused change that altered something
    // would show in its own case and also in those after it.
    const auto defsBefore = describeAll(defs());
    const auto indexesBefore = describeAll(indexes());
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.change(*d));
        // Checked before the definitions and rows are read again, since a successful read can set
        // the number back to 0.
        EXPECT_EQ(d->errors().number(), c.error) << lastError();
        EXPECT_EQ(describeAll(defs()), defsBefore);
        EXPECT_EQ(describeAll(indexes()), indexesBefore);
        EXPECT_EQ(rows(), before);
        // A helper table left over from a change that broke off would show up here as a second
        // name.
        EXPECT_EQ(d->tableNames(), QStringList{"ADR"});
    }
}

TEST_F(SqliteSchemaTest, KeysAndCountersOfOtherTables)
{
    // A key of two columns, one descending, is the table's primary index.
    ASSERT_TRUE(d->createTable("POS", {col("P_NR", db::dbLong, 0, true), col("P_TEIL", db::dbText, 5, true),
                                       col("P_TEXT", db::dbMemo)}))
        << lastError();
    // The index is asked for as primary but not as unique, and reads back as both, since a primary
    // key implies uniqueness.
    ASSERT_TRUE(d->createIndex("POS", IndexDef{"PK_POS", {"+P_NR", "-P_TEIL"}, false, true})) << lastError();
    EXPECT_EQ(describeAll(d->indexDefs("pos")), std::vector<std::string>{"PK_POS (+P_NR,-P_TEIL) unique 1 primary 1"});
    exec(*d, "INSERT INTO POS (P_NR, P_TEIL) VALUES (1, 'a')");
    // The key compares text without case, so (1, A) equals (1, a). The same insert succeeds once
    // the key is dropped, which shows that the rule went with it.
    EXPECT_FALSE(d->execute("INSERT INTO POS (P_NR, P_TEIL) VALUES (1, 'A')"));
    // The key goes again, and the rows stay.
    ASSERT_TRUE(d->dropIndex("POS", "pk_pos")) << lastError();
    EXPECT_TRUE(d->indexDefs("POS").isEmpty());
    exec(*d, "INSERT INTO POS (P_NR, P_TEIL) VALUES (1, 'A')");
    EXPECT_EQ(rowsOf(*d, "POS", "P_TEIL"), (std::vector<std::string>{"P_NR=1|P_TEIL=a|P_TEXT=Null",
                                                                     "P_NR=1|P_TEIL=A|P_TEXT=Null"}));

    // A Long becomes a counter that goes on after the highest value.
    ASSERT_TRUE(d->createTable("NUM", {col("N_ID", db::dbLong), col("N_X", db::dbText, 3)})) << lastError();
    exec(*d, "INSERT INTO NUM (N_ID, N_X) VALUES (7, 'x')");
    ColumnDef counter = col("N_ID", db::dbLong);
    // A Long with this flag is the other way to ask for a counter, and the form in which
    // columnDefs() reports one. The highest value is 7, so the next row gets 8.
    counter.autoIncrement = true;
    ASSERT_TRUE(d->alterColumn("NUM", "N_ID", counter)) << lastError();
    EXPECT_TRUE(d->columnDefs("NUM").first().autoIncrement);
    exec(*d, "INSERT INTO NUM (N_X) VALUES ('y')");
    EXPECT_EQ(d->lastInsertId(), 8);
    // The counter's key takes the name it is given, once.
    ASSERT_TRUE(d->createIndex("NUM", IndexDef{"N_PRIMARYKEY", {"+N_ID"}, false, true})) << lastError();
    EXPECT_EQ(describeAll(d->indexDefs("NUM")), std::vector<std::string>{"N_PRIMARYKEY (+N_ID) unique 1 primary 1"});
    // Another key on a table with a counter is kept as a unique index.
    ASSERT_TRUE(d->createIndex("NUM", IndexDef{"N_KEY2", {"+N_X"}, false, true})) << lastError();
    // N_KEY2 was asked for as primary but reads back as primary 0: a table has one primary key,
    // and the counter holds it.
    EXPECT_EQ(describeAll(d->indexDefs("NUM")), (std::vector<std::string>{"N_KEY2 (+N_X) unique 1 primary 0",
                                                                          "N_PRIMARYKEY (+N_ID) unique 1 primary 1"}));
}

TEST_F(SqliteSchemaTest, ChangeInsideATransactionGoesWithItsRollback)
{
    ASSERT_TRUE(ws()->beginTrans());
    ASSERT_TRUE(d->alterColumn("ADR", "ADR_NAME", col("ADR_NAME", db::dbText, 80))) << lastError();
    ASSERT_TRUE(d->dropColumn("ADR", "ADR_WERT")) << lastError();
    // The changes are visible inside the open transaction: nine columns less the dropped one makes
    // eight.
    EXPECT_EQ(defs().size(), columns.size() - 1);
    ASSERT_TRUE(ws()->rollback());
    // Position 2 is ADR_NAME, back at 40 from the 80 it had inside the transaction.
    EXPECT_EQ(defs()[2].size, 40);
    EXPECT_EQ(defs().size(), columns.size());
    EXPECT_EQ(rows(), before);
}

TEST_F(SqliteSchemaTest, RecordsetOpenDuringAChangeKeepsItsRows)
{
    // Opened before the change and read only after it, so the rows must outlive the rebuild of the
    // table they came from.
    auto rs = d->openRecordset(QStringLiteral("SELECT ADR_CODE FROM ADR ORDER BY ADR_RECID"), db::dbOpenSnapshot);
    ASSERT_TRUE(rs);
    ASSERT_TRUE(d->alterColumn("ADR", "ADR_CODE", col("ADR_CODE", db::dbText, 20, true))) << lastError();
    QStringList codes;
    // No move to the start is needed, as a newly opened recordset stands on its first row.
    for (; !rs->eof(); rs->moveNext())
        codes.append(rs->value(0).toString());
    EXPECT_EQ(codes, (QStringList{"A1", "b2", "C3"}));
}

TEST_F(SqliteSchemaTest, ViewOverTheTableStillReadsAfterARebuild)
{
    // The view refers to ADR by name, so a rebuild that swaps tables must leave that name pointing
    // at the new table.
    exec(*d, "CREATE VIEW ADR_KURZ AS SELECT ADR_CODE, ADR_NAME FROM ADR");
    ASSERT_TRUE(d->alterColumn("ADR", "ADR_NAME", col("ADR_NAME", db::dbText, 60))) << lastError();
    EXPECT_EQ(rowsOf(*d, "ADR_KURZ", "ADR_CODE"),
              (std::vector<std::string>{"ADR_CODE=A1|ADR_NAME=Müller", "ADR_CODE=b2|ADR_NAME=O'Neil",
                                        "ADR_CODE=C3|ADR_NAME=Null"}));
}
