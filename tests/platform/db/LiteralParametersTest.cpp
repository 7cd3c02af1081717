/*
 * Checks how a data statement is split into a shape, with ? where its numbers and texts stood, and
 * the list of values taken out. The first test compares both as text, with describe() turning the
 * values into one line; the second lists statements the splitter must refuse. The last one runs
 * statements through a real SQLite table and reads the rows back, which covers splitting, binding
 * and shared statements together.
 */
#include "platform/db/LiteralParameters.h"
#include "tests/platform/db/DbTestSupport.h"

namespace {

// Text comes from its unquoted copy if there is one, otherwise it is cut out of sql by start and
// length, so sql must be the very string that was split. Seventeen significant digits tell any two
// doubles apart, and the r tells a real 2500 from an integer 2500.
QString describe(const std::vector<db::LiteralValue> &values, const QString &sql)
{
    QStringList out;
    for (const db::LiteralValue &v : values) {
        if (v.kind == db::LiteralValue::Integer)
            out << QString::number(v.integer);
        else if (v.kind == db::LiteralValue::Real)
            out << QString::number(v.real, 'g', 17) + QLatin1Char('r');
        else
            out << QLatin1Char('\'') + (v.unquoted.isNull() ? sql.mid(v.start, v.length) : v.unquoted) +
                       QLatin1Char('\'');
    }
    return out.join(QLatin1Char(' '));
}

TEST(LiteralParametersTest, DataStatementsSplitIntoShapeAndValues)
{
    struct Case {
        const char *sql;
        const char *shape;
        const char *values;
    };
    // The sign stays in the shape: -2.5e3 gives -? and the value 2500. 9223372036854775808 is one
    // more than a qint64 can hold, so it is expected as a real. Digits in names such as T2.A3 are
    // not literals.
    const Case cases[] = {
        {"INSERT INTO T (A, B) VALUES (1, 'x')", "INSERT INTO T (A, B) VALUES (?, ?)", "1 'x'"},
        {"update t set a = 'O''Neil', b = -2.5e3 where c = .5", "update t set a = ?, b = -? where c = ?",
         "'O'Neil' 2500r 0.5r"},
        {"DELETE FROM [T 1] WHERE \"x'y\" = 'Äß' AND T2.A3 = 7", "DELETE FROM [T 1] WHERE \"x'y\" = ? AND T2.A3 = ?",
         "'Äß' 7"},
        {"  UPDATE T SET A = 9223372036854775808", "  UPDATE T SET A = ?", "9.2233720368547758e+18r"},
        {"INSERT INTO T VALUES ('', '''')", "INSERT INTO T VALUES (?, ?)", "'' '''"},
    };
    // Both outputs are reused from case to case, so a split has to replace what they held, not add
    // to it.
    QString shape;
    std::vector<db::LiteralValue> values;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        ASSERT_TRUE(db::splitLiterals(sql, &shape, &values));
        EXPECT_EQ(shape, QString::fromUtf8(c.shape));
        EXPECT_EQ(describe(values, sql), QString::fromUtf8(c.values));
    }
}

// Texts whose meaning a parameter could change, or that SQLite should judge
// as written, are left whole.
TEST(LiteralParametersTest, OtherStatementsStayWhole)
{
    QString shape;
    std::vector<db::LiteralValue> values;
    for (const char *sql : {"SELECT 1", "CREATE TABLE T (A INTEGER DEFAULT 0)", "INSERT INTO T DEFAULT VALUES",
                            "INSERT INTO T VALUES (?)", "INSERT INTO T VALUES (:a)", "UPDATE T SET A = 1 -- note",
                            "UPDATE T SET A = 1 /* note */", "DELETE FROM T WHERE A = 0x1F",
                            "DELETE FROM T WHERE rowid IN (SELECT rowid FROM T ORDER BY A LIMIT 1)",
                            "INSERT INTO T SELECT A, 1 FROM U GROUP BY A", "UPDATE T SET A = 'open",
                            "UPDATE T SET A = 1abc", "(UPDATE T SET A = 1)"}) {
        SCOPED_TRACE(sql);
        EXPECT_FALSE(db::splitLiterals(QString::fromUtf8(sql), &shape, &values));
    }
}

using SharedStatementTest = SqliteFixture;

TEST_F(SharedStatementTest, ValuesArriveAsWrittenThroughSharedStatements)
{
    auto d = createWithTable();
    ASSERT_TRUE(d);
    // The first and the last insert differ only in their literals, yet AD_WERT gets a real 2.5 in
    // one and an integer 3 in the other.
    const char *inserts[] = {
        "INSERT INTO ADR (AD_CODE, AD_NAME, AD_ANZ, AD_WERT) VALUES ('1', 'O''Neil', 5, 2.5)",
        "INSERT INTO ADR (AD_CODE, AD_NAME, AD_ANZ, AD_WERT) VALUES ('2', 'Größe 😀', -7, -1e-3)",
        "INSERT INTO ADR (AD_CODE, AD_NAME, AD_ANZ, AD_WERT) VALUES ('3', NULL, 0, 1e3)",
        "INSERT INTO ADR (AD_CODE, AD_NAME, AD_ANZ, AD_WERT) VALUES ('4', '', 12, 3)",
    };
    for (const char *sql : inserts)
        exec(*d, QString::fromUtf8(sql));
    // Two rows have AD_ANZ above 0, O'Neil with 5 and the empty name with 12; only the first has
    // an e, hence one row.
    exec(*d, QStringLiteral("UPDATE ADR SET AD_MEMO = 'x' WHERE AD_ANZ > 0 AND AD_NAME LIKE '*e*'"));
    EXPECT_EQ(d->recordsAffected(), 1);
    auto rs = d->openRecordset(QStringLiteral("SELECT AD_NAME, AD_ANZ, AD_WERT, AD_MEMO FROM ADR ORDER BY AD_CODE"),
                               db::dbOpenSnapshot);
    ASSERT_TRUE(rs);
    const vb::Variant expected[][4] = {
        {vb::Variant("O'Neil"), vb::Variant(qint16(5)), vb::Variant(2.5), vb::Variant("x")},
        {vb::Variant("Größe 😀"), vb::Variant(qint16(-7)), vb::Variant(-0.001), vb::Variant::null()},
        {vb::Variant::null(), vb::Variant(qint16(0)), vb::Variant(1000.0), vb::Variant::null()},
        {vb::Variant(""), vb::Variant(qint16(12)), vb::Variant(3.0), vb::Variant::null()},
    };
    for (const auto &row : expected) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rs->value(i), row[i]) << i;
        rs->moveNext();
    }
    EXPECT_TRUE(rs->eof());
    // A table made anew under the same name: the shared statement follows it.
    rs.reset();
    exec(*d, QStringLiteral("DROP TABLE ADR"));
    // The columns return in reverse order and all as TEXT, so positions kept from the old table
    // would show in the values read below.
    exec(*d, QStringLiteral("CREATE TABLE ADR (AD_WERT TEXT, AD_ANZ TEXT, AD_NAME TEXT, AD_CODE TEXT)"));
    exec(*d, QString::fromUtf8(inserts[0]));
    rs = d->openRecordset(QStringLiteral("SELECT AD_NAME, AD_CODE FROM ADR"), db::dbOpenSnapshot);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("O'Neil"));
    EXPECT_EQ(rs->value(1).toString(), QStringLiteral("1"));
    // A failing statement reports the text as written.
    EXPECT_FALSE(d->execute(QStringLiteral("INSERT INTO NOTHERE (A) VALUES ('x')")));
    EXPECT_EQ(engine->errors().number(), db::err::TableNotFound);
}

}  // namespace
