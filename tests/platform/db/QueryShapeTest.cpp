// Which tables a query's rows come from, as the recordset reads their row
// ids with each row of a join.

#include <gtest/gtest.h>

#include "platform/db/QueryShape.h"

namespace {

TEST(QueryShape, AJoinsTablesAreThoseOfItsOwnFromList)
{
    struct Case {
        const char *sql;
        bool plain;          // a plain join whose tables are known
        const char *tables;  // bare names, then how the query names them
        const char *names;
        // Per table, whether the query keeps its rows without that table's
        // row ('o') or not ('-'); none: not checked.
        const char *optional = nullptr;
    };
    const Case cases[] = {
        {"SELECT A.K, B.X FROM A, B WHERE A.ID = B.A ORDER BY A.K", true, "A,B", "A,B"},
        {"select a.K from A a, B AS b, [Geräte Liste] g order by 1", true, "A,B,Geräte Liste", "a,b,g"},
        {"SELECT \"x\".K FROM \"Tab, eins\" \"x\", T2;", true, "Tab, eins,T2", "\"x\",T2"},
        {"SELECT K, 'FROM X, Y' FROM A, B WHERE V = '(' LIMIT 3", true, "A,B", "A,B"},
        {"SELECT * FROM A", true, "A", "A"},
        {"SELECT K FROM A, (SELECT X FROM B) b", false, "", ""},
        {"SELECT (SELECT max(X) FROM B), K FROM A, C", false, "", ""},
        {"SELECT count(*) FROM A, B", false, "", ""},
        {"SELECT K FROM A JOIN B ON A.ID = B.A", true, "A,B", "A,B"},
        // Joins as the statement builder writes them.
        {"SELECT  ALL A.K, c.X FROM ( ( A LEFT JOIN B ON A.ID=B.A) LEFT JOIN [C D] as c ON A.ID=c.A) WHERE A.K > 1",
         true, "A,B,C D", "A,B,c", "-oo"},
        {"SELECT  ALL K FROM ( A RIGHT JOIN B ON (A.ID=B.A AND B.X IN (SELECT Y FROM E, F))) ORDER BY K", true,
         "A,B", "A,B", "o-"},
        {"SELECT K FROM A INNER JOIN B USING (ID), C NATURAL LEFT OUTER JOIN D", true, "A,B,C,D", "A,B,C,D", "---o"},
        {"SELECT K FROM A FULL OUTER JOIN B ON A.ID = B.A", true, "A,B", "A,B", "oo"},
        {"SELECT A.K, B.X FROM A, B WHERE A.ID = B.A", true, "A,B", "A,B", "--"},
        {"SELECT K FROM A LEFT JOIN (SELECT X FROM B) b ON A.ID = b.X", false, "", ""},
        {"SELECT K FROM A LEFT JOIN json_each(A.V) ON 1", false, "", ""},
        {"SELECT DISTINCT K FROM A, B", false, "", ""},
        {"SELECT K FROM A, B GROUP BY K", false, "", ""},
        {"SELECT K FROM A UNION SELECT X FROM B", false, "", ""},
        {"SELECT K FROM A INDEXED BY I, B", false, "", ""},
        {"UPDATE A SET K = 1 FROM B", false, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        QStringList tables;
        QStringList names;
        QList<bool> optional;
        ASSERT_EQ(db::joinedTablesOf(QString::fromUtf8(c.sql), &tables, &names, &optional), c.plain);
        if (!c.plain)
            continue;
        if (c.optional) {
            QString sides;
            for (const bool o : std::as_const(optional))
                sides += o ? QLatin1Char('o') : QLatin1Char('-');
            EXPECT_EQ(sides, QString::fromLatin1(c.optional));
        }
        // The expected lists are joined by commas outside of quotes.
        EXPECT_EQ(tables.join(QLatin1Char(',')), QString::fromUtf8(c.tables));
        EXPECT_EQ(names.join(QLatin1Char(',')), QString::fromUtf8(c.names));
    }
}

}  // namespace

namespace {

// Where columns can be put before a query's own: after its SELECT and an ALL
// in whatever spacing, never into a DISTINCT.
TEST(QueryShape, TheSelectListStartsAfterSelectAndItsAll)
{
    const std::pair<const char *, int> cases[] = {
        {"SELECT K FROM A", 7},
        {"SELECT  ALL K FROM A", 12},
        {"  select all\n*", 13},
        {"SELECT ALLES FROM A", 7},
        {"SELECT  DISTINCT K FROM A", -1},
        {"SELECT DISTINCTROW K FROM A", -1},
        {"SELECT ALL DISTINCT K FROM A", -1},
        {"WITH x AS (SELECT 1) SELECT * FROM x", -1},
        {"UPDATE A SET K = 1", -1},
    };
    for (const auto &[sql, start] : cases)
        EXPECT_EQ(db::selectListStart(QString::fromLatin1(sql)), start) << sql;
}

}  // namespace
