/*
 * Pins down how recordsets behave over SQLite: moving, reading typed values, editing, adding and
 * deleting rows, and what they show when the table changes under them. Short tests use five known
 * rows, while the long ones fill the table past the number of rows a RowRecordset keeps, so that
 * rows must be held or read again. A write goes through edit() or addNew(), then setValue(), then
 * update() or cancelUpdate(). Refused calls return false, a null recordset or an Empty value and
 * leave a number in the engine's error list, which the tests read before the next call can replace
 * it.
 */
#include <sqlite3.h>

#include "platform/db/RowRecordset.h"
#include "tests/platform/db/DbTestSupport.h"

namespace {

// Fills ADR with the rows A to E, whose values the tests rely on. It owns the Database, and the
// recordsets are opened from it.
class RecordsetTest : public SqliteFixture {
protected:
    void SetUp() override
    {
        SqliteFixture::SetUp();
        d = createWithTable();
        ASSERT_TRUE(d);
        // The values follow the column list in the INSERT below. AD_RECID is left out, so the rows
        // are numbered 1 to 5, and AD_MEMO is left out too, so it is Null. Row B supplies the
        // other Nulls, and -1 stands for true.
        const char *rows[] = {"('A', 'Anton', 1, 1.5, 0.25, 44197.5, -1)",
                              "('B', 'Berta', 2, NULL, NULL, NULL, 0)",
                              "('C', 'Cäsar', 3, 3, 3, 44198, -1)",
                              "('D', 'Dora', 4, 4, 4, 44199, 0)",
                              "('E', 'Emil', 5, 5, 5, 44200, -1)"};
        for (const char *r : rows)
            exec(*d, QStringLiteral("INSERT INTO ADR (AD_CODE, AD_NAME, AD_ANZ, AD_BETRAG, AD_WERT, AD_DATUM, "
                                    "AD_AKTIV) VALUES ") +
                         QString::fromUtf8(r));
    }
    // Reports a failed open without ending the test and returns the null pointer, so callers
    // assert before they use the result.
    std::unique_ptr<db::Recordset> open(const QString &sql, int type = db::dbOpenDynaset, int options = 0)
    {
        auto rs = d->openRecordset(sql, type, options);
        EXPECT_TRUE(rs) << sql.toStdString() << ": " << lastError();
        return rs;
    }
    QString codeOf(db::Recordset &rs) { return rs.value(QStringLiteral("AD_CODE")).toString(); }
    // Asks the table with a query of its own, so it shows what was written and not what a
    // recordset still has in its edit. The two markers tell a missing row from a Null value.
    QString stored(const QString &code, const QString &column)
    {
        auto rs = d->openRecordset(
            QStringLiteral("SELECT %1 FROM ADR WHERE AD_CODE = '%2'").arg(column, code), db::dbOpenSnapshot);
        if (!rs || rs->eof())
            return QStringLiteral("<none>");
        return rs->value(0).isNull() ? QStringLiteral("<null>") : rs->value(0).toString();
    }
    // The number belongs to the engine, not to one recordset, so it has to be read right after the
    // call it is about.
    int lastNumber() const { return engine->errors().number(); }

    std::unique_ptr<db::Database> d;
};

TEST_F(RecordsetTest, NavigatesLikeTheEngine)
{
    // Both types must give the same answer at each step, so one body runs for the two.
    for (int type : {int(db::dbOpenDynaset), int(db::dbOpenSnapshot)}) {
        SCOPED_TRACE(type);
        auto rs = open(QStringLiteral("SELECT * FROM ADR ORDER BY AD_CODE"), type);
        ASSERT_TRUE(rs);
        EXPECT_FALSE(rs->bof());
        EXPECT_FALSE(rs->eof());
        EXPECT_EQ(codeOf(*rs), QStringLiteral("A"));
        EXPECT_EQ(rs->recordCount(), 1);  // rows read so far
        EXPECT_EQ(rs->absolutePosition(), 0);

        EXPECT_TRUE(rs->moveNext());
        const db::Bookmark atB = rs->bookmark();
        // Moves relative to the current row: from B at position 1 to D at position 3.
        EXPECT_TRUE(rs->move(2));
        EXPECT_EQ(codeOf(*rs), QStringLiteral("D"));
        EXPECT_TRUE(rs->moveLast());
        EXPECT_EQ(codeOf(*rs), QStringLiteral("E"));
        // Going to the last row reads them all, so the count changes from rows read so far to the
        // full five.
        EXPECT_EQ(rs->recordCount(), 5);
        EXPECT_EQ(rs->absolutePosition(), 4);

        // Stepping off the last row succeeds and lands on the end. Only the next step from there,
        // further down, is an error.
        EXPECT_TRUE(rs->moveNext());
        EXPECT_TRUE(rs->eof());
        EXPECT_EQ(rs->absolutePosition(), -1);
        // Without a current row a read gives Empty, which differs from the Null of a real row, and
        // sets the error.
        EXPECT_TRUE(rs->value(0).isEmpty());
        EXPECT_EQ(lastNumber(), db::err::NoCurrentRecord);
        EXPECT_FALSE(rs->moveNext());
        EXPECT_EQ(lastNumber(), db::err::NoCurrentRecord);
        EXPECT_TRUE(rs->movePrevious());
        EXPECT_EQ(codeOf(*rs), QStringLiteral("E"));

        EXPECT_TRUE(rs->setBookmark(atB));
        EXPECT_EQ(codeOf(*rs), QStringLiteral("B"));
        EXPECT_TRUE(rs->moveFirst());
        // The start mirrors the end: the first step before row A succeeds and sets bof, the second
        // fails.
        EXPECT_TRUE(rs->movePrevious());
        EXPECT_TRUE(rs->bof());
        EXPECT_FALSE(rs->eof());
        EXPECT_FALSE(rs->movePrevious());
        EXPECT_EQ(lastNumber(), db::err::NoCurrentRecord);
        // An absolute position needs no current row, so it works from before the first row. It
        // counts from 0, so 2 is row C.
        EXPECT_TRUE(rs->setAbsolutePosition(2));
        EXPECT_EQ(codeOf(*rs), QStringLiteral("C"));
        // A move past the last row is no failure: it stops at the end and still returns true.
        EXPECT_TRUE(rs->move(10));
        EXPECT_TRUE(rs->eof());
    }
}

TEST_F(RecordsetTest, EmptyRecordsetIsAtBothEnds)
{
    for (int type : {int(db::dbOpenDynaset), int(db::dbOpenSnapshot), int(db::dbOpenForwardOnly)}) {
        SCOPED_TRACE(type);
        auto rs = open(QStringLiteral("SELECT * FROM ADR WHERE AD_CODE = 'none'"), type);
        ASSERT_TRUE(rs);
        EXPECT_TRUE(rs->bof());
        EXPECT_TRUE(rs->eof());
        EXPECT_EQ(rs->recordCount(), 0);
        // The columns come from the statement, so they are known even when it gives no row.
        EXPECT_EQ(rs->fieldCount(), 9);
        EXPECT_FALSE(rs->moveLast());
        EXPECT_EQ(lastNumber(), db::err::NoCurrentRecord);
        EXPECT_TRUE(rs->value(QStringLiteral("AD_CODE")).isEmpty());
        EXPECT_EQ(lastNumber(), db::err::NoCurrentRecord);
    }
}

TEST_F(RecordsetTest, ForwardOnlyStreamsAndIsReadOnly)
{
    // The same kind of recordset can be asked for by its own type or by an option on a snapshot.
    // Either way type() must report forward-only.
    for (auto [type, options] : {std::pair{int(db::dbOpenForwardOnly), 0},
                                 std::pair{int(db::dbOpenSnapshot), int(db::dbForwardOnly)}}) {
        auto rs = open(QStringLiteral("SELECT AD_CODE FROM ADR ORDER BY AD_CODE"), type, options);
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->type(), db::dbOpenForwardOnly);
        QString codes;
        for (; !rs->eof(); rs->moveNext())
            codes += codeOf(*rs);
        EXPECT_EQ(codes, QStringLiteral("ABCDE"));
        EXPECT_EQ(rs->recordCount(), 5);
        // Going back is NotSupported, while writing below is ReadOnly: the two refusals must stay
        // apart.
        EXPECT_FALSE(rs->movePrevious());
        EXPECT_EQ(lastNumber(), db::err::NotSupported);
        EXPECT_FALSE(rs->moveFirst());
        EXPECT_EQ(lastNumber(), db::err::NotSupported);
        EXPECT_FALSE(rs->updatable());
        EXPECT_FALSE(rs->addNew());
        EXPECT_EQ(lastNumber(), db::err::ReadOnly);
    }
}

// A streamed row converts a value when it is read; whenever that is, the
// value is the row's own as the source gave it.
TEST_F(RecordsetTest, StreamedRowsGiveEachValueAsReadFromTheirRow)
{
    const QString sql = QStringLiteral("SELECT * FROM ADR ORDER BY AD_CODE");
    std::vector<std::vector<vb::Variant>> rows;
    // A snapshot supplies the expected values, so the streamed rows are measured against the other
    // way of reading the same query.
    for (auto kept = open(sql, db::dbOpenSnapshot); kept && !kept->eof(); kept->moveNext()) {
        rows.emplace_back();
        for (int i = 0; i < kept->fieldCount(); ++i)
            rows.back().push_back(kept->value(i));
    }
    // Without this check a failed open above would leave no rows, and the loops below would pass
    // without comparing anything.
    ASSERT_EQ(rows.size(), 5u);
    auto rs = open(sql, db::dbOpenForwardOnly);
    ASSERT_TRUE(rs);
    const int n = rs->fieldCount();
    for (size_t r = 0; r < rows.size(); ++r, rs->moveNext()) {
        SCOPED_TRACE(r);
        // Some rows are read backwards, some in part, some twice.
        for (int k = 0; k < n; ++k) {
            // With nine columns an odd row starts at i = 8 and goes down to 0. Row 2 leaves out
            // the odd columns and row 3 reads each value twice, so a value must not depend on what
            // was read before it.
            const int i = r % 2 ? n - 1 - k : k;
            if (r == 2 && i % 2)
                continue;
            EXPECT_EQ(rs->value(i), rows[r][size_t(i)]) << i;
            if (r == 3)
                EXPECT_EQ(rs->value(i), rows[r][size_t(i)]) << i;
        }
        // The type comes from the column, so it must stay a date on row B, where the value is
        // Null.
        EXPECT_EQ(rs->field(rs->fieldIndex(u"AD_DATUM")).type, db::dbDate);
    }
    EXPECT_TRUE(rs->eof());

    // A write on the same connection leaves the row as it was read.
    auto written = open(sql, db::dbOpenForwardOnly);
    ASSERT_TRUE(written);
    // Only AD_CODE is read before the update. The two values checked after it are first read once
    // the table has changed, and must still be the old ones.
    EXPECT_EQ(codeOf(*written), QStringLiteral("A"));
    exec(*d, QStringLiteral("UPDATE ADR SET AD_NAME = 'Zorro', AD_WERT = 9.5 WHERE AD_CODE = 'A'"));
    EXPECT_EQ(written->value(QStringLiteral("AD_NAME")), vb::Variant("Anton"));
    EXPECT_EQ(written->value(QStringLiteral("AD_WERT")), vb::Variant(0.25));

    // The last row, reached past rows that were never read.
    auto last = open(sql, db::dbOpenForwardOnly);
    ASSERT_TRUE(last);
    EXPECT_EQ(codeOf(*last), QStringLiteral("A"));
    // Forward-only still allows moveLast(), because that goes in the permitted direction.
    EXPECT_TRUE(last->moveLast());
    EXPECT_EQ(last->value(QStringLiteral("AD_NAME")), vb::Variant("Emil"));
    EXPECT_EQ(last->value(QStringLiteral("AD_ANZ")), vb::Variant(qint16(5)));
}

TEST_F(RecordsetTest, FieldsByNameAndPosition)
{
    auto rs = open(QStringLiteral("SELECT ADR.AD_CODE, AD_NAME AS Name FROM ADR WHERE AD_CODE = 'C'"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->fieldCount(), 2);
    EXPECT_EQ(rs->field(1).name, QStringLiteral("Name"));
    EXPECT_EQ(rs->fieldIndex(u"ad_code"), 0);
    EXPECT_EQ(rs->fieldIndex(u"ADR.AD_CODE"), 0);
    // Once a column has an alias, its name in the table no longer finds it.
    EXPECT_EQ(rs->fieldIndex(u"AD_NAME"), -1);
    EXPECT_EQ((*rs)[u"NAME"].toString(), QStringLiteral("Cäsar"));
    EXPECT_EQ((*rs)[0].toString(), QStringLiteral("C"));
    EXPECT_TRUE(rs->value(QStringLiteral("nope")).isEmpty());
    EXPECT_EQ(lastNumber(), db::err::ItemNotFound);
    // Position 7 is outside the two columns and gives the same error as an unknown name.
    EXPECT_TRUE(rs->value(7).isEmpty());
    EXPECT_EQ(lastNumber(), db::err::ItemNotFound);

    // A name asked for again from the same memory with other letters is
    // looked up by what it says now.
    auto both = open(QStringLiteral("SELECT AD_CODE AS FELD_A, AD_NAME AS FELD_B FROM ADR WHERE AD_CODE = 'C'"));
    ASSERT_TRUE(both);
    QString name = QStringLiteral("FELD_A");
    // Gives the string its own writable memory, so that changing a letter later does not move it
    // to another address.
    name.detach();
    const QChar *at = name.constData();
    EXPECT_EQ(both->fieldIndex(name), 0);
    // Index 5 is the last letter of "FELD_A". Rewriting it gives FELD_B at 1, FELD_b at 1 again
    // since case is ignored, FELD_Z not found, and FELD_a back at 0.
    const struct {
        char16_t last;
        int index;
    } rewrites[] = {{u'B', 1}, {u'b', 1}, {u'Z', -1}, {u'a', 0}};
    for (const auto &r : rewrites) {
        name[5] = QChar(r.last);
        // Proves that the rewritten name still lies at the same address. Otherwise the lookup
        // would only be tried with new memory, where a result remembered by address could not go
        // wrong.
        ASSERT_EQ(name.constData(), at);
        EXPECT_EQ(both->fieldIndex(name), r.index) << name.toStdString();
    }
}

TEST_F(RecordsetTest, ColumnsGiveValuesOfTheirKind)
{
    auto rs = open(QStringLiteral("SELECT * FROM ADR ORDER BY AD_CODE"));
    ASSERT_TRUE(rs);
    struct Expect {
        const char *field;
        int fieldType;
        vb::Variant value;
    };
    // The expected values for row A carry their kinds: AD_ANZ is a 16-bit number, AD_BETRAG a
    // currency, AD_DATUM a date, and the stored -1 reads as true.
    const Expect first[] = {
        {"AD_RECID", db::dbLong, vb::Variant(1)},
        {"AD_CODE", db::dbText, vb::Variant("A")},
        {"AD_NAME", db::dbText, vb::Variant("Anton")},
        {"AD_MEMO", db::dbMemo, vb::Variant::null()},
        {"AD_ANZ", db::dbInteger, vb::Variant(qint16(1))},
        {"AD_BETRAG", db::dbCurrency, vb::Variant::currency(1.5)},
        {"AD_WERT", db::dbDouble, vb::Variant(0.25)},
        {"AD_DATUM", db::dbDate, vb::Variant::date(44197.5)},
        {"AD_AKTIV", db::dbBoolean, vb::Variant(true)},
    };
    for (const Expect &e : first) {
        SCOPED_TRACE(e.field);
        const int i = rs->fieldIndex(QString::fromLatin1(e.field));
        // Stops before a missing column would be used as index -1.
        ASSERT_GE(i, 0);
        EXPECT_EQ(rs->field(i).type, e.fieldType);
        EXPECT_EQ(rs->value(i), e.value);
    }
    EXPECT_EQ(rs->field(1).size, 10);
    EXPECT_TRUE(rs->field(0).autoIncrement);
    EXPECT_TRUE(rs->field(8).required);
    EXPECT_FALSE(rs->field(2).required);
    // Null stays Null, never Empty.
    rs->moveNext();
    EXPECT_TRUE(rs->value(QStringLiteral("AD_BETRAG")).isNull());
    EXPECT_TRUE(rs->value(QStringLiteral("AD_DATUM")).isNull());
    EXPECT_EQ(rs->value(QStringLiteral("AD_AKTIV")), vb::Variant(false));
    // Expressions have no declared type: the value decides.
    auto ex = open(QStringLiteral("SELECT COUNT(*) AS N, MAX(AD_WERT) AS M, 'x' AS T FROM ADR"), db::dbOpenSnapshot);
    ASSERT_TRUE(ex);
    EXPECT_EQ(ex->value(0), vb::Variant(5));
    EXPECT_EQ(ex->value(1), vb::Variant(5.0));
    EXPECT_EQ(ex->value(2), vb::Variant("x"));
    EXPECT_EQ(ex->field(0).type, db::dbLong);
    EXPECT_EQ(ex->field(1).type, db::dbDouble);
    EXPECT_EQ(ex->field(2).type, db::dbText);
}

TEST_F(RecordsetTest, EditWritesTheRowBack)
{
    auto rs = open(QStringLiteral("SELECT * FROM ADR WHERE AD_CODE = 'B'"));
    ASSERT_TRUE(rs);
    EXPECT_TRUE(rs->updatable());
    // A value can be set only between edit() or addNew() and the end of that edit, even in a
    // recordset that can be written.
    EXPECT_FALSE(rs->setValue(QStringLiteral("AD_NAME"), vb::Variant("x")));
    EXPECT_EQ(lastNumber(), db::err::UpdateWithoutEdit);
    ASSERT_TRUE(rs->edit()) << lastError();
    EXPECT_EQ(rs->editMode(), db::dbEditInProgress);
    EXPECT_TRUE(rs->setValue(QStringLiteral("AD_NAME"), vb::Variant("Bärbel")));
    EXPECT_TRUE(rs->setValue(QStringLiteral("AD_ANZ"), vb::Variant("42")));  // converted for the field
    EXPECT_TRUE(rs->setValue(QStringLiteral("AD_MEMO"), vb::Variant()));    // Empty is stored as Null
    EXPECT_TRUE(rs->setValue(QStringLiteral("AD_DATUM"), vb::Variant::date(44300.25)));
    // During the edit value() shows the new value, already turned from the text "42" into the
    // field's number, while the table, asked next, still has the old name.
    EXPECT_EQ(rs->value(QStringLiteral("AD_ANZ")), vb::Variant(qint16(42)));
    EXPECT_EQ(stored(QStringLiteral("B"), QStringLiteral("AD_NAME")), QStringLiteral("Berta"));
    ASSERT_TRUE(rs->update()) << lastError();
    EXPECT_EQ(rs->editMode(), db::dbEditNone);
    // After update() the changed row is both the current one and the last modified one, so the two
    // bookmarks agree.
    EXPECT_EQ(rs->lastModified(), rs->bookmark());
    EXPECT_EQ(rs->value(QStringLiteral("AD_NAME")).toString(), QStringLiteral("Bärbel"));
    EXPECT_EQ(stored(QStringLiteral("B"), QStringLiteral("AD_NAME")), QStringLiteral("Bärbel"));
    EXPECT_EQ(stored(QStringLiteral("B"), QStringLiteral("AD_ANZ")), QStringLiteral("42"));
    EXPECT_EQ(stored(QStringLiteral("B"), QStringLiteral("AD_MEMO")), QStringLiteral("<null>"));
    // Reads the date with a new query, so the comparison does not rest on what the edited
    // recordset remembers.
    auto check = open(QStringLiteral("SELECT AD_DATUM FROM ADR WHERE AD_CODE = 'B'"), db::dbOpenSnapshot);
    EXPECT_EQ(check->value(0), vb::Variant::date(44300.25));

    // CancelUpdate drops the changes; Update without Edit fails.
    ASSERT_TRUE(rs->edit());
    rs->setValue(QStringLiteral("AD_NAME"), vb::Variant("nie"));
    EXPECT_TRUE(rs->cancelUpdate());
    EXPECT_EQ(rs->value(QStringLiteral("AD_NAME")).toString(), QStringLiteral("Bärbel"));
    // cancelUpdate() has ended the edit, so there is nothing left for update() to write.
    EXPECT_FALSE(rs->update());
    EXPECT_EQ(lastNumber(), db::err::UpdateWithoutEdit);
}

TEST_F(RecordsetTest, AddNewGivesTheNewKeyAndKeepsThePosition)
{
    auto rs = open(QStringLiteral("SELECT AD_RECID, AD_CODE, AD_NAME, AD_AKTIV FROM ADR ORDER BY AD_CODE"));
    ASSERT_TRUE(rs);
    // Moves to row B first, so that the check after update() can tell a kept position from a
    // return to the first row.
    rs->moveNext();
    ASSERT_TRUE(rs->addNew());
    EXPECT_EQ(rs->editMode(), db::dbEditAdd);
    // A field of the new row reads as Null until it is set. The column's own default appears only
    // after the row was written.
    EXPECT_TRUE(rs->value(QStringLiteral("AD_NAME")).isNull());
    rs->setValue(QStringLiteral("AD_CODE"), vb::Variant("F"));
    rs->setValue(QStringLiteral("AD_NAME"), vb::Variant("Friedrich"));
    ASSERT_TRUE(rs->update()) << lastError();
    // The rows A to E took the keys 1 to 5, so the new one gets 6, and recordset and database must
    // both report it.
    EXPECT_EQ(rs->lastInsertId(), 6);
    EXPECT_EQ(d->lastInsertId(), 6);
    EXPECT_EQ(codeOf(*rs), QStringLiteral("B"));  // the current row stays
    // Adding does not move to the new row, so its bookmark in lastModified() is the way to reach
    // it.
    ASSERT_TRUE(rs->setBookmark(rs->lastModified()));
    EXPECT_EQ(rs->value(QStringLiteral("AD_RECID")).toLong(), 6);
    EXPECT_EQ(rs->value(QStringLiteral("AD_AKTIV")), vb::Variant(false));  // the column's default, read back
    EXPECT_TRUE(rs->moveLast());
    // The added row is part of this open recordset without a new query: it comes last and raises
    // the count to 6.
    EXPECT_EQ(codeOf(*rs), QStringLiteral("F"));
    EXPECT_EQ(rs->recordCount(), 6);
    EXPECT_EQ(stored(QStringLiteral("F"), QStringLiteral("AD_NAME")), QStringLiteral("Friedrich"));
}

TEST_F(RecordsetTest, FailedUpdateKeepsTheEdit)
{
    auto rs = open(QStringLiteral("SELECT * FROM ADR WHERE AD_CODE = 'A'"));
    ASSERT_TRUE(rs);
    ASSERT_TRUE(rs->edit());
    // The key ignores case, so "b" collides with the existing row B.
    rs->setValue(QStringLiteral("AD_CODE"), vb::Variant("b"));
    EXPECT_FALSE(rs->update());
    EXPECT_EQ(lastNumber(), db::err::DuplicateKey);
    // The edit stays open after the failure, so the caller can correct the value and try again or
    // cancel.
    EXPECT_EQ(rs->editMode(), db::dbEditInProgress);
    EXPECT_TRUE(rs->cancelUpdate());
    ASSERT_TRUE(rs->addNew());
    rs->setValue(QStringLiteral("AD_CODE"), vb::Variant("N"));
    // setValue() accepts Null even for a required field. Only update() refuses it.
    rs->setValue(QStringLiteral("AD_AKTIV"), vb::Variant::null());
    EXPECT_FALSE(rs->update());
    EXPECT_EQ(lastNumber(), db::err::FieldRequired);
    // Values that do not fit the field are refused when set.
    EXPECT_FALSE(rs->setValue(QStringLiteral("AD_ANZ"), vb::Variant("viele")));
    EXPECT_EQ(lastNumber(), db::err::ConversionError);
    EXPECT_FALSE(rs->setValue(QStringLiteral("AD_ANZ"), vb::Variant(100000)));
    EXPECT_EQ(lastNumber(), db::err::ConversionError);
    // The text has 11 characters and the field takes 10. This gives an error of its own, apart
    // from the failed conversions above.
    EXPECT_FALSE(rs->setValue(QStringLiteral("AD_CODE"), vb::Variant("ELEVEN CHAR")));
    EXPECT_EQ(lastNumber(), db::err::FieldTooSmall);
}

TEST_F(RecordsetTest, DeletedRowIsSkipped)
{
    auto rs = open(QStringLiteral("SELECT * FROM ADR ORDER BY AD_CODE"));
    ASSERT_TRUE(rs);
    rs->moveNext();
    // The recordset stays on the deleted row. Reading or editing there gives RecordDeleted until a
    // move leaves it.
    ASSERT_TRUE(rs->deleteRecord()) << lastError();
    EXPECT_TRUE(rs->value(QStringLiteral("AD_CODE")).isEmpty());
    EXPECT_EQ(lastNumber(), db::err::RecordDeleted);
    EXPECT_FALSE(rs->edit());
    EXPECT_EQ(lastNumber(), db::err::RecordDeleted);
    rs->moveNext();
    EXPECT_EQ(codeOf(*rs), QStringLiteral("C"));
    // Going back from C has to pass over the place of B and land on A, just as going forward did.
    rs->movePrevious();
    EXPECT_EQ(codeOf(*rs), QStringLiteral("A"));
    rs->moveLast();
    EXPECT_EQ(rs->recordCount(), 4);
    EXPECT_EQ(stored(QStringLiteral("B"), QStringLiteral("AD_CODE")), QStringLiteral("<none>"));
}

TEST_F(RecordsetTest, EditNoticesAChangeByAnotherProgram)
{
    auto rs = open(QStringLiteral("SELECT * FROM ADR WHERE AD_CODE = 'C'"));
    ASSERT_TRUE(rs);
    // A second engine opens the same file, so its update reaches the table without the first
    // engine taking part.
    auto other = db::createDefaultEngine();
    auto otherDb = other->workspace(0)->openDatabase(path());
    ASSERT_TRUE(otherDb);
    ASSERT_TRUE(otherDb->execute(QStringLiteral("UPDATE ADR SET AD_NAME = 'Conrad' WHERE AD_CODE = 'C'")));
    // edit() compares the row with the table and refuses when they differ. It also takes over the
    // new content, which is why the value reads "Conrad" next and the second edit() succeeds.
    EXPECT_FALSE(rs->edit());
    EXPECT_EQ(lastNumber(), db::err::DataChanged);
    EXPECT_EQ(rs->value(QStringLiteral("AD_NAME")).toString(), QStringLiteral("Conrad"));
    ASSERT_TRUE(rs->edit()) << lastError();
    rs->setValue(QStringLiteral("AD_ANZ"), vb::Variant(7));
    ASSERT_TRUE(rs->update());
    ASSERT_TRUE(otherDb->execute(QStringLiteral("DELETE FROM ADR WHERE AD_CODE = 'C'")));
    // A row that is gone from the table gives RecordDeleted instead of DataChanged, since there is
    // nothing to take over.
    EXPECT_FALSE(rs->edit());
    EXPECT_EQ(lastNumber(), db::err::RecordDeleted);
}

TEST_F(RecordsetTest, RowsOfSeveralTablesOrGroupsCannotBeWritten)
{
    exec(*d, QStringLiteral("CREATE TABLE GRP (G_ID INTEGER PRIMARY KEY, G_NAME TEXT)"));
    exec(*d, QStringLiteral("CREATE VIEW V_ADR AS SELECT AD_CODE FROM ADR"));
    // None of these result columns leads to a single row of one table: they are grouped, made
    // distinct, joined, united or computed. GRP is empty, so the join gives no rows at all and
    // must be refused because of its statement.
    for (const char *sql :
         {"SELECT AD_NAME, COUNT(*) FROM ADR GROUP BY AD_NAME", "SELECT AD_NAME FROM ADR GROUP BY AD_NAME",
          "SELECT DISTINCT AD_NAME FROM ADR", "SELECT AD_CODE, G_NAME FROM ADR, GRP",
          "SELECT AD_CODE FROM ADR UNION SELECT G_NAME FROM GRP", "SELECT AD_CODE || 'x' AS C FROM ADR"}) {
        SCOPED_TRACE(sql);
        auto rs = open(QString::fromUtf8(sql));
        ASSERT_TRUE(rs);
        EXPECT_FALSE(rs->updatable());
        EXPECT_FALSE(rs->addNew());
        EXPECT_EQ(lastNumber(), db::err::ReadOnly);
    }
    // One table: by statement, by name (also as a table-type recordset), and
    // through a join whose columns all come from one table via its key.
    for (auto [sql, type] : {std::pair{"SELECT AD_CODE FROM ADR WHERE AD_ANZ > 1", int(db::dbOpenDynaset)},
                             std::pair{"ADR", int(db::dbOpenDynaset)}, std::pair{"[ADR]", int(db::dbOpenTable)},
                             std::pair{"SELECT * FROM GRP", int(db::dbOpenDynaset)}}) {
        SCOPED_TRACE(sql);
        auto rs = open(QString::fromUtf8(sql), type);
        ASSERT_TRUE(rs);
        EXPECT_TRUE(rs->updatable());
    }
    // A snapshot refuses writes even over a single table, and dbReadOnly does the same for a
    // dynaset.
    auto snapshot = open(QStringLiteral("ADR"), db::dbOpenSnapshot);
    EXPECT_FALSE(snapshot->edit());
    EXPECT_EQ(lastNumber(), db::err::ReadOnly);
    auto readOnly = open(QStringLiteral("ADR"), db::dbOpenDynaset, db::dbReadOnly);
    EXPECT_FALSE(readOnly->updatable());
}

TEST_F(RecordsetTest, OpenRecordsetTakesOnlyQueries)
{
    EXPECT_FALSE(d->openRecordset(QStringLiteral("DELETE FROM ADR"), db::dbOpenDynaset));
    EXPECT_EQ(lastNumber(), db::err::InvalidOperation);
    // The table type takes the name of a table, so even a plain SELECT is an invalid operation,
    // while an unknown name is reported as a missing table.
    EXPECT_FALSE(d->openRecordset(QStringLiteral("SELECT * FROM ADR"), db::dbOpenTable));
    EXPECT_EQ(lastNumber(), db::err::InvalidOperation);
    EXPECT_FALSE(d->openRecordset(QStringLiteral("NOTHERE"), db::dbOpenTable));
    EXPECT_EQ(lastNumber(), db::err::TableNotFound);
    // The row is still there, so the DELETE was refused before it ran.
    EXPECT_EQ(stored(QStringLiteral("A"), QStringLiteral("AD_NAME")), QStringLiteral("Anton"));
}

// Rows a recordset has not read yet are read before the connection writes,
// so a snapshot keeps showing what was there when it opened.
TEST_F(RecordsetTest, SnapshotKeepsItsRowsWhenTheTableChanges)
{
    auto snap = open(QStringLiteral("SELECT AD_CODE FROM ADR ORDER BY AD_CODE"), db::dbOpenSnapshot);
    ASSERT_TRUE(snap);
    // Only the first row has been read so far, so B to E are still to come when the DELETE starts.
    EXPECT_EQ(snap->recordCount(), 1);
    exec(*d, QStringLiteral("DELETE FROM ADR"));
    QString codes;
    for (; !snap->eof(); snap->moveNext())
        codes += codeOf(*snap);
    EXPECT_EQ(codes, QStringLiteral("ABCDE"));

    ASSERT_TRUE(ws()->beginTrans());
    exec(*d, QStringLiteral("INSERT INTO ADR (AD_CODE) VALUES ('T')"));
    // Opened inside the transaction, it sees the new row T. The earlier DELETE emptied the table,
    // so T is the only one.
    auto inside = open(QStringLiteral("SELECT AD_CODE FROM ADR"), db::dbOpenDynaset);
    // The rollback must work while a recordset is open on the rows it undoes, and that recordset
    // keeps T afterwards.
    ASSERT_TRUE(ws()->rollback()) << lastError();
    EXPECT_EQ(codeOf(*inside), QStringLiteral("T"));
    // The Database counts its open recordsets: snap and inside. close() takes one off at once,
    // while the object itself still exists.
    EXPECT_EQ(d->recordsetCount(), 2);
    inside->close();
    EXPECT_EQ(d->recordsetCount(), 1);
}

}  // namespace

namespace {

// A recordset longer than the rows it keeps: read once it costs no memory
// for its rows; moving back to a row it did not keep reads it again.
class LongRecordsetTest : public SqliteFixture {
protected:
    void SetUp() override
    {
        SqliteFixture::SetUp();
        d = createWithTable();
        ASSERT_TRUE(d);
        // The recursive query counts from 1 to kRows, so row n gets the code 'K' followed by n and
        // AD_ANZ = n. A value therefore tells which row it came from.
        exec(*d, QStringLiteral("INSERT INTO ADR (AD_CODE, AD_ANZ) WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL "
                                "SELECT n + 1 FROM c WHERE n < %1) SELECT 'K' || n, n FROM c")
                     .arg(kRows));
    }
    // Tied to the limit itself, so the table stays 500 rows longer than the kept ones if that
    // limit changes.
    static constexpr int kRows = int(db::RowRecordset::kKeptRows) + 500;
    static int anz(db::Recordset &rs) { return rs.value(QStringLiteral("AD_ANZ")).toLong(); }

    std::unique_ptr<db::Database> d;
};

TEST_F(LongRecordsetTest, MovesEverywhere)
{
    auto rs = d->openRecordset(QStringLiteral("SELECT AD_CODE, AD_ANZ FROM ADR ORDER BY AD_ANZ"), db::dbOpenSnapshot);
    ASSERT_TRUE(rs);
    ASSERT_TRUE(rs->moveLast());
    EXPECT_EQ(rs->recordCount(), kRows);
    EXPECT_EQ(anz(*rs), kRows);
    ASSERT_TRUE(rs->movePrevious());
    EXPECT_EQ(anz(*rs), kRows - 1);
    // Marks a row close to the end. The jump to the first row and back then has to find it by the
    // bookmark alone.
    const db::Bookmark late = rs->bookmark();
    ASSERT_TRUE(rs->moveFirst());
    EXPECT_EQ(anz(*rs), 1);
    ASSERT_TRUE(rs->setBookmark(late));
    EXPECT_EQ(anz(*rs), kRows - 1);
    ASSERT_TRUE(rs->setAbsolutePosition(kRows - 100));
    // Positions count from 0 and AD_ANZ from 1, so position kRows - 100 holds the value kRows -
    // 99.
    EXPECT_EQ(anz(*rs), kRows - 99);
    EXPECT_EQ(rs->absolutePosition(), kRows - 100);
    int n = 0;
    // n grows only when the row holds the next number. A skipped, repeated or misplaced row stops
    // the count and leaves it below kRows.
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        n += anz(*rs) == n + 1 ? 1 : 0;
    EXPECT_EQ(n, kRows);
}

// A snapshot gives every row of its open once, while the table changes: the
// kept ones as read; those past them held as read, or, where the table's
// INTEGER PRIMARY KEY finds them again, read again by it as they now are (a
// row another user changed is no row removed); never read again by their place.
TEST_F(LongRecordsetTest, RowsKeptOrHeldStayAsReadWhileTheTableChanges)
{
    // ADR's key is its INTEGER PRIMARY KEY; a copy without a key has its rows held.
    exec(*d, QStringLiteral("CREATE TABLE ADR_COPY AS SELECT AD_CODE, AD_ANZ FROM ADR"));
    for (const char *table : {"ADR", "ADR_COPY"}) {
        SCOPED_TRACE(table);
        const bool byKey = QByteArray(table) == "ADR";
        auto rs = d->openRecordset(QStringLiteral("SELECT AD_CODE, AD_ANZ FROM %1 ORDER BY AD_CODE").arg(table),
                                   db::dbOpenSnapshot);
        ASSERT_TRUE(rs);
        QStringList codes;
        // A full walk first notes the order of the codes, and leaves the recordset with more rows
        // behind it than it keeps.
        while (!rs->eof()) {
            codes << rs->value(0).toString();
            ASSERT_TRUE(rs->moveNext());
        }
        // The sign marks when a value was read: a positive one above 10 dates from before this
        // update, a negative one from after it.
        exec(*d, QStringLiteral("UPDATE %1 SET AD_ANZ = -AD_ANZ WHERE AD_ANZ > 10").arg(table));
        // The codes sort as text, K1, K10, K100 and so on, so position 10 already holds a number
        // above 10. Its positive sign shows that the kept row was not read again.
        ASSERT_TRUE(rs->setAbsolutePosition(10));
        EXPECT_GT(anz(*rs), 0);
        // The cast to a reference throws if the recordset is of another class. The limit is asked
        // from the object, as it decides where kept rows end.
        const int kept = int(dynamic_cast<db::RowRecordset &>(*rs).keptRowLimit());
        QStringList given;
        int asNow = 0;
        // The bound on given stops the walk if rows are repeated without end. One row too many is
        // still let in, so the comparison of the lists fails.
        for (rs->moveFirst(); !rs->eof() && given.size() <= kRows; rs->moveNext()) {
            given << rs->value(0).toString();
            if (anz(*rs) < 0) {
                ++asNow;
                // Only a row past the kept ones, read again by its key.
                EXPECT_TRUE(byKey && given.size() > kept) << "row " << given.size();
            }
        }
        // A walk broken off by an error also ends the loop, so a true end has to be told from a
        // failure.
        EXPECT_FALSE(rs->walkFailed()) << lastError();
        EXPECT_EQ(given, codes);
        // At least one row must have been read again by key, or the check inside the loop would
        // have passed without meeting such a row.
        if (byKey)
            EXPECT_GT(asNow, 0);
    }
}

TEST_F(LongRecordsetTest, DynasetWritesRowsBeyondTheKeptOnes)
{
    auto rs = d->openRecordset(QStringLiteral("SELECT * FROM ADR ORDER BY AD_ANZ"), db::dbOpenDynaset);
    ASSERT_TRUE(rs);
    int edited = 0;
    for (; !rs->eof(); rs->moveNext()) {
        // Edits only each thousandth row, in the middle of the walk, so update() must leave the
        // recordset where moveNext() can go on.
        if (anz(*rs) % 1000 != 0)
            continue;
        ASSERT_TRUE(rs->edit()) << lastError();
        rs->setValue(QStringLiteral("AD_NAME"), vb::Variant("tausend"));
        ASSERT_TRUE(rs->update()) << lastError();
        ++edited;
    }
    // The whole-number division gives how many multiples of 1000 lie between 1 and kRows.
    EXPECT_EQ(edited, kRows / 1000);
    // Counts in the table itself, so the edits must have reached as many different rows as were
    // edited.
    auto check = d->openRecordset(QStringLiteral("SELECT COUNT(*) FROM ADR WHERE AD_NAME = 'tausend'"),
                                  db::dbOpenSnapshot);
    EXPECT_EQ(check->value(0).toLong(), edited);
}

}  // namespace
