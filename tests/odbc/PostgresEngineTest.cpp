// The engine's operations on the PostgreSQL server: statements and their
// error records, recordsets (reading, navigation, editing), transactions of
// the workspace, and table and index definitions read from the catalogue.

#include "platform/db/SqliteBackend.h"
#include "platform/vb/Dates.h"
#include "tests/odbc/OdbcFixture.h"

namespace {

// The fixture for the cases below, which work on a live server through the inherited connection.
// Most build their rows with makeItems() and look at the stored result with count(), so both rely
// on the same column names and on ids that run from 1.
class PostgresEngine : public OdbcFixture {
protected:
    // A table of five rows with a counting key.
    void makeItems()
    {
        // The column types matter to later checks: VARCHAR(20) reads back as dbText of size 20,
        // INTEGER as dbLong and NUMERIC(19,4) as dbCurrency. Because code is NOT NULL and has no
        // default, an insert that leaves it out is refused.
        exec("CREATE TABLE items (id SERIAL PRIMARY KEY, code VARCHAR(20) NOT NULL, qty INTEGER DEFAULT 0, "
             "price NUMERIC(19,4), note TEXT, stamp TIMESTAMP)");
        // arg() fills all three places of %1, so i = 3 gives ('c3', 3, 3.25). The ids come from
        // the new table's sequence and therefore equal i; the next one handed out is 6.
        for (int i = 1; i <= 5; ++i)
            exec(QStringLiteral("INSERT INTO items (code, qty, price) VALUES ('c%1', %1, %1.25)").arg(i));
    }

    // Counts on the fixture's connection unless another is passed, which lets a case ask what a
    // second connection sees. A query that cannot open gives -1, a number no real count can equal,
    // so a failure does not pass for zero rows.
    qint64 count(const QString &where = QStringLiteral("1=1"), db::Database *on = nullptr)
    {
        // The condition is appended as raw SQL. The default 1=1 keeps the WHERE clause valid when
        // all rows are wanted.
        auto rs = (on ? on : database.get())
                      ->openRecordset(QStringLiteral("SELECT COUNT(*) FROM items WHERE ") + where, db::dbOpenSnapshot);
        if (!rs)
            return -1;
        return qint64(rs->value(0).number());
    }
};

TEST_F(PostgresEngine, StatementsReportRowsAndTheirErrors)
{
    makeItems();
    qint64 affected = 0;
    // The rows with qty 3, 4 and 5 match, hence 3 both in the out parameter and in
    // recordsAffected().
    ASSERT_TRUE(database->execute(QStringLiteral("UPDATE items SET qty = qty + 1 WHERE qty >= 3"), 0, &affected));
    EXPECT_EQ(affected, 3);
    EXPECT_EQ(database->recordsAffected(), 3);
    // A statement that matches nothing still succeeds, and it must overwrite the 3 left in
    // affected by the update before it.
    ASSERT_TRUE(database->execute(QStringLiteral("DELETE FROM items WHERE qty > 100"), 0, &affected));
    EXPECT_EQ(affected, 0);

    EXPECT_FALSE(database->execute(QStringLiteral("UPDATE no_such_table SET a = 1")));
    const db::ErrorList &errors = database->errors();
    // Stops here if the list is too short, since first() below needs an element. The list's
    // number() is the general OdbcCallFailed, while the first record carries the server's own text
    // with its SQLSTATE; 42P01 is PostgreSQL's code for an undefined table.
    ASSERT_GE(errors.count(), 2);
    EXPECT_EQ(errors.number(), db::err::OdbcCallFailed);
    EXPECT_TRUE(errors.items().first().description.contains(QStringLiteral("42P01"))) << errorText(errors);

    // A key that exists already: the server's state in the first record.
    EXPECT_FALSE(database->execute(QStringLiteral("INSERT INTO items (id, code) VALUES (1, 'dup')")));
    // 23505 is PostgreSQL's code for a unique violation: id 1 was taken by the first row of
    // makeItems().
    EXPECT_TRUE(database->errors().items().first().description.contains(QStringLiteral("23505")));

    // Empty text and text of white space alone give InvalidStatement, not the OdbcCallFailed of a
    // statement the server refused.
    for (const char *blank : {"", "   ", "\n\t"}) {
        EXPECT_FALSE(database->execute(QString::fromUtf8(blank)));
        EXPECT_EQ(database->errors().number(), db::err::InvalidStatement);
    }
    // A success clears the list.
    EXPECT_TRUE(database->execute(QStringLiteral("UPDATE items SET qty = 0 WHERE id = 1")));
    EXPECT_TRUE(database->errors().isEmpty());
}

TEST_F(PostgresEngine, TheIdOfTheLastInsert)
{
    makeItems();
    exec("INSERT INTO items (code) VALUES ('new')");
    // makeItems() used up 1 to 5 of the sequence, so this insert gets 6.
    EXPECT_EQ(database->lastInsertId(), 6);
    // Inside a transaction a connection that used no sequence yet still
    // gives 0 without spoiling the transaction.
    auto other = open();
    ASSERT_TRUE(other);
    ASSERT_TRUE(db::engine().workspace(0)->beginTrans());
    // In PostgreSQL an error inside a transaction makes it refuse further statements until a
    // rollback, and asking for the last sequence value in a session that has used none is such an
    // error. The insert and update that follow would fail if that error were left standing.
    EXPECT_EQ(other->lastInsertId(), 0);
    EXPECT_TRUE(other->execute(QStringLiteral("INSERT INTO items (id, code) VALUES (100, 'x')")));
    // The insert named its id, 100, so the column's default did not run and the sequence stayed
    // unused on this connection.
    EXPECT_EQ(other->lastInsertId(), 0);
    EXPECT_TRUE(other->execute(QStringLiteral("UPDATE items SET qty = 7 WHERE id = 100")))
        << errorText(other->errors());
    ASSERT_TRUE(db::engine().workspace(0)->commitTrans());
    // Counted on the fixture's connection, not on the one that wrote, so the row is visible only
    // if the commit reached the server. No row of makeItems() has qty 7.
    EXPECT_EQ(count(QStringLiteral("qty = 7")), 1);
}

TEST_F(PostgresEngine, RecordsetsMoveOverTheRows)
{
    makeItems();
    // Both kinds must read and move alike; only the last check of the loop, updatable(), tells
    // them apart.
    for (int type : {int(db::dbOpenSnapshot), int(db::dbOpenDynaset)}) {
        auto rs = database->openRecordset(QStringLiteral("SELECT id, code, qty, price FROM items ORDER BY id"), type);
        ASSERT_TRUE(rs) << errorText(database->errors());
        ASSERT_EQ(rs->fieldCount(), 4);
        EXPECT_EQ(rs->field(1).type, db::dbText);
        EXPECT_EQ(rs->field(1).size, 20);
        EXPECT_EQ(rs->field(2).type, db::dbLong);
        EXPECT_EQ(rs->field(3).type, db::dbCurrency);
        EXPECT_FALSE(rs->bof());
        // The column is code in the table, so a lookup by CODE shows that field names match
        // without regard to case.
        EXPECT_EQ(rs->value(QStringLiteral("CODE")).toString(), "c1");
        // The count is asked for only after the move to the last row, which makes the recordset go
        // through all its rows.
        ASSERT_TRUE(rs->moveLast());
        EXPECT_EQ(rs->recordCount(), 5);
        EXPECT_EQ(rs->value(0).toLong(), 5);
        EXPECT_EQ(rs->value(3).type(), vb::VarType::Currency);
        EXPECT_DOUBLE_EQ(rs->value(3).number(), 5.25);
        ASSERT_TRUE(rs->movePrevious());
        EXPECT_EQ(rs->value(1).toString(), "c4");
        // From row 4 the first moveNext() reaches row 5 and the second steps past it. That second
        // step still returns true and sets eof(); only a further move from there fails, with
        // NoCurrentRecord.
        ASSERT_TRUE(rs->moveNext());
        ASSERT_TRUE(rs->moveNext());
        EXPECT_TRUE(rs->eof());
        EXPECT_FALSE(rs->moveNext());
        EXPECT_EQ(rs->errors().number(), db::err::NoCurrentRecord);
        EXPECT_EQ(rs->updatable(), type == db::dbOpenDynaset);
    }

    // A bare table name serves as the source here in place of a SELECT.
    auto forward = database->openRecordset(QStringLiteral("items"), db::dbOpenForwardOnly);
    ASSERT_TRUE(forward);
    EXPECT_EQ(forward->type(), db::dbOpenForwardOnly);
    ASSERT_TRUE(forward->moveNext());
    EXPECT_FALSE(forward->movePrevious());
    EXPECT_FALSE(forward->updatable());

    // A recordset without rows opens successfully, with bof() and eof() true together. That pair
    // is how a caller recognises an empty result, as opposed to a null pointer for a failed open.
    auto none = database->openRecordset(QStringLiteral("SELECT * FROM items WHERE id < 0"), db::dbOpenSnapshot);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->bof());
    EXPECT_TRUE(none->eof());
    EXPECT_EQ(none->recordCount(), 0);
    // The two recordsets of the loop were released at the end of their passes, so only forward and
    // none are still counted.
    EXPECT_EQ(database->recordsetCount(), 2);
}

TEST_F(PostgresEngine, RecordsetsThatCannotOpen)
{
    makeItems();
    // The same missing table gives two errors: as a bare name it is TableNotFound, inside a SELECT
    // it is OdbcCallFailed. A statement that returns no rows and the type dbOpenTable are both
    // refused as InvalidOperation.
    struct Case {
        const char *source;
        int type;
        int error;
    } cases[] = {
        {"no_such_table", db::dbOpenDynaset, db::err::TableNotFound},
        {"SELECT * FROM no_such_table", db::dbOpenSnapshot, db::err::OdbcCallFailed},
        {"DELETE FROM items", db::dbOpenSnapshot, db::err::InvalidOperation},
        {"SELECT * FROM items", db::dbOpenTable, db::err::InvalidOperation},
        {"  ", db::dbOpenSnapshot, db::err::InvalidStatement},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(database->openRecordset(QString::fromUtf8(c.source), c.type)) << c.source;
        EXPECT_EQ(database->errors().number(), c.error) << c.source;
    }
    // The refused DELETE ran nowhere.
    EXPECT_EQ(count(), 5);
}

TEST_F(PostgresEngine, DynasetsEditAddAndDeleteRows)
{
    makeItems();
    // Opened without a type, which gives an updatable recordset here. The condition leaves ids 2
    // to 5, so the current row is id 2, the one edited below and later deleted.
    auto rs = database->openRecordset(QStringLiteral("SELECT * FROM items WHERE qty >= 2 ORDER BY id"));
    ASSERT_TRUE(rs);
    ASSERT_TRUE(rs->updatable());
    EXPECT_TRUE(rs->field(0).autoIncrement);

    ASSERT_TRUE(rs->edit());
    ASSERT_TRUE(rs->setValue(QStringLiteral("note"), vb::Variant(QStringLiteral("Größe äöü"))));
    // The date is kept as the number the engine uses for dates, so the value read back can be
    // compared with the very number that was stored.
    const double stamp = vb::fromDateTime(QDateTime(QDate(2021, 3, 1), QTime(14, 5, 30)));
    ASSERT_TRUE(rs->setValue(QStringLiteral("stamp"), vb::Variant::date(stamp)));
    ASSERT_TRUE(rs->update()) << errorText(rs->errors());

    ASSERT_TRUE(rs->addNew());
    ASSERT_TRUE(rs->setValue(QStringLiteral("code"), vb::Variant(QStringLiteral("added"))));
    ASSERT_TRUE(rs->update()) << errorText(rs->errors());
    EXPECT_EQ(rs->lastInsertId(), 6);
    // The new row is reached through its bookmark before its values are read. Its qty is 0, which
    // does not meet the recordset's own qty >= 2, yet the row can be visited.
    ASSERT_TRUE(rs->setBookmark(rs->lastModified()));
    EXPECT_EQ(rs->value(0).toLong(), 6);
    EXPECT_EQ(rs->value(QStringLiteral("qty")).toLong(), 0) << "the column's default, as stored";

    // A second recordset reads the row from the server, so the umlauts and the time are checked as
    // stored, not as still held by rs.
    auto check = database->openRecordset(QStringLiteral("SELECT note, stamp FROM items WHERE id = 2"),
                                         db::dbOpenSnapshot);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->value(0).toString(), QStringLiteral("Größe äöü"));
    EXPECT_EQ(check->value(1).type(), vb::VarType::Date);
    EXPECT_DOUBLE_EQ(check->value(1).number(), stamp);

    // The first row is id 2 again, as the added row did not displace it.
    ASSERT_TRUE(rs->moveFirst());
    ASSERT_TRUE(rs->deleteRecord());
    EXPECT_EQ(count(QStringLiteral("id = 2")), 0);

    // A required column left empty: the server refuses, the row stays in edit.
    ASSERT_TRUE(rs->addNew());
    // Nothing was set, so code is missing; 23502 is PostgreSQL's code for a NULL in a NOT NULL
    // column.
    EXPECT_FALSE(rs->update());
    EXPECT_TRUE(rs->errors().items().first().description.contains(QStringLiteral("23502")))
        << errorText(rs->errors());
    EXPECT_TRUE(rs->cancelUpdate());
}

TEST_F(PostgresEngine, EditNoticesARowChangedByAnotherConnection)
{
    makeItems();
    auto rs = database->openRecordset(QStringLiteral("items"), db::dbOpenDynaset);
    ASSERT_TRUE(rs);
    auto other = open();
    ASSERT_TRUE(other);
    // The change comes after rs has read row 1, so the values rs holds are now out of date.
    ASSERT_TRUE(other->execute(QStringLiteral("UPDATE items SET qty = 99 WHERE id = 1")));
    // The first edit() refuses with DataChanged but also takes over the server's values: qty reads
    // 99 afterwards, and the second edit() succeeds because it compares with the fresh row. A
    // caller can thus show the new values and try again.
    EXPECT_FALSE(rs->edit());
    EXPECT_EQ(rs->errors().number(), db::err::DataChanged);
    EXPECT_EQ(rs->value(QStringLiteral("qty")).toLong(), 99);
    EXPECT_TRUE(rs->edit());
    EXPECT_TRUE(rs->cancelUpdate());

    ASSERT_TRUE(other->execute(QStringLiteral("DELETE FROM items WHERE id = 1")));
    // With the row gone there is nothing to read afresh, so the error is RecordDeleted and not
    // DataChanged.
    EXPECT_FALSE(rs->edit());
    EXPECT_EQ(rs->errors().number(), db::err::RecordDeleted);
}

// A walk of computed columns of one table while the program waits, and
// another connection removes one of its rows and edits another meanwhile: the
// server keeps the statement's rows as at its open (its snapshot, which holds
// no other connection back, so the walk does not let go of it), and the walk
// gives each of them once, in order, as read, and ends whole.
TEST_F(PostgresEngine, AWalkOfComputedColumnsGivesTheRowsOfItsOpenOnceAcrossAWait)
{
    for (int type : {db::dbOpenForwardOnly, db::dbOpenDynaset, db::dbOpenSnapshot}) {
        SCOPED_TRACE(type);
        // Each pass needs untouched rows and a new sequence, because the previous one deleted row
        // 3 and changed row 4.
        exec("DROP TABLE IF EXISTS items");
        makeItems();
        // The computed column twice is what makes this a walk whose rows cannot simply be fetched
        // anew from the table by field.
        auto rs = database->openRecordset(QStringLiteral("SELECT id, code, qty * 2 AS twice FROM items ORDER BY id"),
                                          type);
        ASSERT_TRUE(rs) << errorText(database->errors());
        ASSERT_TRUE(rs->moveNext());
        ASSERT_EQ(rs->value(0).toLong(), 2);
        // Stands for the wait: the walk rests on row 2 with rows 3 to 5 still to come, and must
        // survive this call.
        db::endIdleStatements();
        {
            // The inner block closes the second connection before the walk goes on; its two
            // changes are already committed by then.
            auto other = open();
            ASSERT_TRUE(other);
            ASSERT_TRUE(other->execute(QStringLiteral("DELETE FROM items WHERE id = 3")));
            ASSERT_TRUE(other->execute(QStringLiteral("UPDATE items SET code = 'edited' WHERE id = 4")));
        }
        std::vector<qint64> walked;
        bool moved = true;
        // The limit of 10 ends the loop should a walk repeat rows. The result of moveNext() is
        // kept because passing the last row returns true with eof(), whereas false means the walk
        // broke off; the check after the loop needs that difference.
        while (walked.size() < 10 && (moved = rs->moveNext()) && !rs->eof()) {
            const qint64 id = rs->value(0).toLong();
            walked.push_back(id);
            // For row 4 this expects c4, not edited, as the row was changed after the open.
            EXPECT_EQ(rs->value(1).toString(), QStringLiteral("c%1").arg(id));
            EXPECT_EQ(rs->value(2).toLong(), 2 * id);
        }
        EXPECT_TRUE(moved) << errorText(rs->errors());
        EXPECT_FALSE(rs->walkFailed()) << errorText(rs->errors());
        // Rows 1 and 2 were passed before the wait, and row 3 is still given although it has been
        // deleted.
        EXPECT_EQ(walked, (std::vector<qint64>{3, 4, 5}));
        rs->close();
    }
}

TEST_F(PostgresEngine, ReadOnlyRecordsets)
{
    makeItems();
    exec("CREATE TABLE tags (item INTEGER, tag VARCHAR(10))");
    exec("CREATE TABLE nokey (a INTEGER)");
    // A row in each table, so that edit() has a current record and its refusal can only be
    // ReadOnly.
    exec("INSERT INTO nokey VALUES (1)");
    exec("INSERT INTO tags VALUES (1, 'x')");
    // The reasons for being read-only differ: the type, an option, a join, a grouping, a key left
    // out of the fields, and a table without a key. In the last four a dynaset is asked for and
    // still opens, only without editing.
    struct Case {
        const char *source;
        int type;
        int options;
    } cases[] = {
        {"SELECT * FROM items", db::dbOpenSnapshot, 0},
        {"SELECT * FROM items", db::dbOpenDynaset, db::dbReadOnly},
        {"SELECT * FROM items", db::dbOpenDynaset, db::dbSQLPassThrough},
        {"SELECT i.code, t.tag FROM items i JOIN tags t ON t.item = i.id", db::dbOpenDynaset, 0},
        {"SELECT code, COUNT(*) FROM items GROUP BY code", db::dbOpenDynaset, 0},
        {"SELECT code FROM items", db::dbOpenDynaset, 0},  // the key is not among the fields
        {"nokey", db::dbOpenDynaset, 0},
    };
    for (const Case &c : cases) {
        auto rs = database->openRecordset(QString::fromUtf8(c.source), c.type, c.options);
        ASSERT_TRUE(rs) << c.source << ": " << errorText(database->errors());
        EXPECT_FALSE(rs->updatable()) << c.source;
        EXPECT_FALSE(rs->edit()) << c.source;
        EXPECT_EQ(rs->errors().number(), db::err::ReadOnly) << c.source;
    }
}

TEST_F(PostgresEngine, LongRecordsetsReadAgainWhenMovingBack)
{
    exec("CREATE TABLE many (id INTEGER PRIMARY KEY)");
    exec("INSERT INTO many SELECT g FROM generate_series(1, 2500) AS g");
    auto rs = database->openRecordset(QStringLiteral("SELECT id FROM many ORDER BY id"), db::dbOpenSnapshot);
    ASSERT_TRUE(rs);
    ASSERT_TRUE(rs->moveLast());
    EXPECT_EQ(rs->recordCount(), 2500);
    ASSERT_TRUE(rs->moveFirst());
    EXPECT_EQ(rs->value(0).toLong(), 1);
    // Positions count from 0 while the ids start at 1, so position 2200 holds id 2201. The
    // following jump goes back by 100 rows.
    ASSERT_TRUE(rs->setAbsolutePosition(2200));
    EXPECT_EQ(rs->value(0).toLong(), 2201);
    ASSERT_TRUE(rs->setAbsolutePosition(2100));
    EXPECT_EQ(rs->value(0).toLong(), 2101);
}

TEST_F(PostgresEngine, TransactionsOfTheWorkspace)
{
    makeItems();
    db::Workspace *ws = db::engine().workspace(0);
    auto other = open();
    ASSERT_TRUE(other);

    // One transaction of the workspace spans both connections: the insert goes through one, the
    // delete through the other, and a single rollback must undo both.
    ASSERT_TRUE(ws->beginTrans());
    exec("INSERT INTO items (code) VALUES ('rolled back')");
    ASSERT_TRUE(other->execute(QStringLiteral("DELETE FROM items WHERE id = 5")));
    EXPECT_EQ(count(QStringLiteral("id = 5"), other.get()), 0) << "the connection sees its own change";
    ASSERT_TRUE(ws->rollback());
    // The total alone would not do: if both changes had stayed, 5 + 1 - 1 would be 5 as well. The
    // count of id 5 settles it.
    EXPECT_EQ(count(), 5);
    EXPECT_EQ(count(QStringLiteral("id = 5")), 1);

    ASSERT_TRUE(ws->beginTrans());
    exec("INSERT INTO items (code) VALUES ('kept')");
    ASSERT_TRUE(ws->beginTrans());
    exec("INSERT INTO items (code) VALUES ('inner')");
    // Undoes only the inner level, so the level drops from 2 to 1 and the insert of 'kept' waits
    // for the commit. Both rows are then looked for from the other connection, which sees only
    // what was committed.
    ASSERT_TRUE(ws->rollback());
    EXPECT_EQ(ws->transactionLevel(), 1);
    ASSERT_TRUE(ws->commitTrans());
    EXPECT_EQ(ws->transactionLevel(), 0);
    EXPECT_EQ(count(QStringLiteral("code = 'kept'"), other.get()), 1);
    EXPECT_EQ(count(QStringLiteral("code = 'inner'"), other.get()), 0);

    // A failing statement inside a transaction, then a rollback: nothing
    // stays, and the connection works on.
    ASSERT_TRUE(ws->beginTrans());
    exec("INSERT INTO items (code) VALUES ('lost')");
    // After this error PostgreSQL refuses further statements in the transaction, so the rollback
    // is the only way on.
    EXPECT_FALSE(database->execute(QStringLiteral("INSERT INTO items (id, code) VALUES (1, 'dup')")));
    ASSERT_TRUE(ws->rollback());
    EXPECT_EQ(count(QStringLiteral("code = 'lost'")), 0);
    exec("INSERT INTO items (code) VALUES ('after')");
    EXPECT_EQ(count(QStringLiteral("code = 'after'"), other.get()), 1);

    // No transaction is open any more. The error is found in the engine's list, not in the
    // database's, since the call was made on a workspace.
    EXPECT_FALSE(ws->commitTrans());
    EXPECT_EQ(db::engine().errors().number(), db::err::NoTransaction);
}

TEST_F(PostgresEngine, RowsReadBeforeARollbackStayReadable)
{
    makeItems();
    db::Workspace *ws = db::engine().workspace(0);
    ASSERT_TRUE(ws->beginTrans());
    // The recordset is opened inside the transaction but read to its end after the rollback, which
    // closes the server's cursors of that transaction. The five rows themselves were stored before
    // beginTrans(), so all of them must still be there.
    auto rs = database->openRecordset(QStringLiteral("SELECT * FROM items ORDER BY id"), db::dbOpenSnapshot);
    ASSERT_TRUE(rs);
    ASSERT_TRUE(ws->rollback());
    ASSERT_TRUE(rs->moveLast());
    EXPECT_EQ(rs->recordCount(), 5);
}

TEST_F(PostgresEngine, QueryTimeout)
{
    EXPECT_EQ(database->queryTimeout(), 60);
    // One second against a sleep of five, so the statement is cut off and reported as
    // OdbcCallFailed.
    database->setQueryTimeout(1);
    EXPECT_FALSE(database->execute(QStringLiteral("SELECT pg_sleep(5)")));
    EXPECT_EQ(database->errors().number(), db::err::OdbcCallFailed);
    // A limit of 0 must not count as one that has run out at once, and the connection has to
    // accept statements again after the one cut off.
    database->setQueryTimeout(0);
    EXPECT_TRUE(database->execute(QStringLiteral("SELECT pg_sleep(0.1)")));
}

TEST_F(PostgresEngine, TablesAndTheirDefinitions)
{
    // The names are not quoted, so PostgreSQL folds them to lower case; the definitions read back
    // below are therefore in lower case, while lookups accept either form.
    exec("CREATE TABLE MV_DEFS (DF_RECID SERIAL PRIMARY KEY, DF_CODE VARCHAR(40) NOT NULL DEFAULT 'abc', "
         "DF_NUM INTEGER DEFAULT 0, DF_SMALL SMALLINT, DF_MONEY NUMERIC(19,4), DF_REAL DOUBLE PRECISION, "
         "DF_DATE TIMESTAMP, DF_MEMO TEXT)");
    exec("CREATE UNIQUE INDEX DF_IDX1 ON MV_DEFS (DF_CODE, DF_NUM DESC)");
    exec("CREATE INDEX DF_IDX2 ON MV_DEFS (DF_DATE)");

    EXPECT_TRUE(database->tableExists(QStringLiteral("mv_defs")));
    EXPECT_TRUE(database->tableExists(QStringLiteral("MV_DEFS")));
    EXPECT_FALSE(database->tableExists(QStringLiteral("MV_NONE")));
    // Exactly one name: the indexes and the sequence made with the table must not be listed, and
    // the database must hold no other table.
    EXPECT_EQ(database->tableNames(), QStringList{QStringLiteral("mv_defs")});

    const QList<db::ColumnDef> cols = database->columnDefs(QStringLiteral("MV_DEFS"));
    ASSERT_EQ(cols.size(), 8) << errorText(database->errors());
    // Only the text column has a size. A default is given as its SQL text, so 'abc' keeps its
    // quotes. The counter shows none, although SERIAL is a default taken from a sequence, and it
    // is required because it is the primary key.
    struct Expected {
        const char *name;
        int type;
        int size;
        bool required;
        bool counter;
        const char *defaultText;  // nullptr: none
    } expected[] = {
        {"df_recid", db::dbLong, 0, true, true, nullptr},     {"df_code", db::dbText, 40, true, false, "'abc'"},
        {"df_num", db::dbLong, 0, false, false, "0"},         {"df_small", db::dbInteger, 0, false, false, nullptr},
        {"df_money", db::dbCurrency, 0, false, false, nullptr}, {"df_real", db::dbDouble, 0, false, false, nullptr},
        {"df_date", db::dbDate, 0, false, false, nullptr},    {"df_memo", db::dbMemo, 0, false, false, nullptr},
    };
    for (int i = 0; i < 8; ++i) {
        const db::ColumnDef &c = cols[i];
        const Expected &e = expected[i];
        EXPECT_EQ(c.name, QString::fromUtf8(e.name));
        EXPECT_EQ(c.type, e.type) << e.name;
        EXPECT_EQ(c.size, e.size) << e.name;
        EXPECT_EQ(c.required, e.required) << e.name;
        EXPECT_EQ(c.autoIncrement, e.counter) << e.name;
        if (e.defaultText)
            EXPECT_EQ(c.defaultValue.toString(), QString::fromUtf8(e.defaultText)) << e.name;
        else
            EXPECT_TRUE(c.defaultValue.isNull()) << e.name;
    }
    const QList<db::FieldInfo> fields = database->tableFields(QStringLiteral("mv_defs"));
    ASSERT_EQ(fields.size(), 8);
    EXPECT_TRUE(fields[0].autoIncrement);

    // The third index is the one PostgreSQL makes for the primary key.
    QList<db::IndexDef> indexes = database->indexDefs(QStringLiteral("MV_DEFS"));
    ASSERT_EQ(indexes.size(), 3) << errorText(database->errors());
    // Sorted by name so the checks do not depend on the catalogue's order. The key's index has the
    // server's default name, mv_defs_pkey, and so comes last.
    std::sort(indexes.begin(), indexes.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    EXPECT_EQ(indexes[0].name, "df_idx1");
    // The sign before each field gives its direction: + ascending, - descending.
    EXPECT_EQ(indexes[0].fields, (QStringList{"+df_code", "-df_num"}));
    EXPECT_TRUE(indexes[0].unique);
    EXPECT_FALSE(indexes[0].primary);
    EXPECT_EQ(indexes[1].fields, QStringList{"+df_date"});
    EXPECT_FALSE(indexes[1].unique);
    EXPECT_EQ(indexes[2].fields, QStringList{"+df_recid"});
    EXPECT_TRUE(indexes[2].primary);
    EXPECT_TRUE(indexes[2].unique);

    // An empty list alone could also mean a table without indexes, so the error number is what
    // tells a caller the table is missing.
    EXPECT_TRUE(database->columnDefs(QStringLiteral("MV_NONE")).isEmpty());
    EXPECT_EQ(database->errors().number(), db::err::TableNotFound);
    EXPECT_TRUE(database->indexDefs(QStringLiteral("MV_NONE")).isEmpty());
    EXPECT_EQ(database->errors().number(), db::err::TableNotFound);
}

TEST_F(PostgresEngine, DefinitionsMadeThroughTheEngineReadBackTheSame)
{
    QList<db::ColumnDef> cols;
    // Builds a definition with only the name and type required. Defaults are passed as SQL text,
    // which is why a text default such as '-' carries its own quotes.
    auto column = [](const char *name, int type, int size = 0, bool required = false,
                     vb::Variant def = vb::Variant::null()) {
        db::ColumnDef c;
        c.name = QString::fromUtf8(name);
        c.type = type;
        c.size = size;
        c.required = required;
        c.defaultValue = def;
        return c;
    };
    cols << column("xx_recid", db::dbCounter) << column("xx_code", db::dbText, 12, true, vb::Variant("'-'"))
         << column("xx_flag", db::dbBoolean, 0, false, vb::Variant("0")) << column("xx_when", db::dbDate)
         << column("xx_text", db::dbMemo);
    ASSERT_TRUE(database->createTable(QStringLiteral("xx_table"), cols)) << errorText(database->errors());
    ASSERT_TRUE(database->appendColumn(QStringLiteral("XX_TABLE"), column("xx_more", db::dbDouble)));
    db::IndexDef index;
    index.name = QStringLiteral("xx_code_idx");
    index.fields = QStringList{"+xx_code", "-xx_when"};
    index.unique = true;
    ASSERT_TRUE(database->createIndex(QStringLiteral("xx_table"), index)) << errorText(database->errors());

    // Five columns from createTable() and the appended one, which comes last.
    const QList<db::ColumnDef> read = database->columnDefs(QStringLiteral("xx_table"));
    ASSERT_EQ(read.size(), 6);
    EXPECT_TRUE(read[0].autoIncrement);
    EXPECT_EQ(read[1].size, 12);
    EXPECT_TRUE(read[1].required);
    EXPECT_EQ(read[1].defaultValue.toString(), "'-'");
    // The one type here that does not return as given: a dbBoolean column reads back as dbInteger.
    EXPECT_EQ(read[2].type, db::dbInteger);
    EXPECT_EQ(read[3].type, db::dbDate);
    EXPECT_EQ(read[4].type, db::dbMemo);
    EXPECT_EQ(read[5].name, "xx_more");
    EXPECT_EQ(read[5].type, db::dbDouble);

    // Text made of digits alone, so that it can be turned into a number by the change below.
    exec("INSERT INTO xx_table (xx_code) VALUES ('12345')");
    // Name, type and default change in one call. The old default '-' has no value as a number, so
    // it has to give way to 0 together with the type.
    ASSERT_TRUE(database->alterColumn(QStringLiteral("xx_table"), QStringLiteral("XX_CODE"),
                                      column("xx_key", db::dbLong, 0, true, vb::Variant("0"))))
        << errorText(database->errors());
    const QList<db::ColumnDef> altered = database->columnDefs(QStringLiteral("xx_table"));
    ASSERT_EQ(altered.size(), 6);
    EXPECT_EQ(altered[1].name, "xx_key");
    EXPECT_EQ(altered[1].type, db::dbLong);
    auto rs = database->openRecordset(QStringLiteral("SELECT xx_key FROM xx_table"), db::dbOpenSnapshot);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value(0).toLong(), 12345) << "the value survives the change of type";

    // A change that cannot be made leaves the column as it was.
    exec("UPDATE xx_table SET xx_text = 'not a number'");
    EXPECT_FALSE(database->alterColumn(QStringLiteral("xx_table"), QStringLiteral("xx_text"),
                                       column("xx_number", db::dbLong)));
    EXPECT_EQ(database->errors().number(), db::err::OdbcCallFailed);
    // Both the name and the type are checked, since a change done in steps could leave the column
    // renamed but not converted.
    const QList<db::ColumnDef> kept = database->columnDefs(QStringLiteral("xx_table"));
    ASSERT_EQ(kept.size(), 6);
    EXPECT_EQ(kept[4].name, "xx_text");
    EXPECT_EQ(kept[4].type, db::dbMemo);

    // The index still goes by its own name although its column has been renamed to xx_key, and the
    // name is matched in upper case too.
    ASSERT_TRUE(database->dropIndex(QStringLiteral("xx_table"), QStringLiteral("XX_CODE_IDX")));
    ASSERT_TRUE(database->dropColumn(QStringLiteral("xx_table"), QStringLiteral("xx_more")));
    // Six columns less the dropped xx_more.
    EXPECT_EQ(database->columnDefs(QStringLiteral("xx_table")).size(), 5);
    ASSERT_TRUE(database->dropTable(QStringLiteral("xx_table")));
    EXPECT_FALSE(database->tableExists(QStringLiteral("xx_table")));
}

}  // namespace
