// The file engine's dialect turned into SQLite's: the texts, and the same
// statements run on a real database.

#include "platform/db/JetRewriter.h"
#include "platform/vb/Dates.h"
#include "tests/platform/db/DbTestSupport.h"

namespace {

// A statement in the file engine's dialect and the exact text expected for SQLite. The name only
// labels a failure.
struct Case {
    const char *name;
    const char *jet;
    const char *sqlite;
};

// Compares whole texts, blanks included. Where a clause is cut out the blanks around it can
// remain: taking INTO MV_TMP out of a select leaves two blanks before FROM.
TEST(JetRewriter, Texts)
{
    // Dates become day numbers with the time as a fraction: 12/31/2020 is 44196 and 14:05 is 845
    // of 1440 minutes, together 44196.5868. TOP moves to the end of its own select as LIMIT,
    // before a closing bracket or semicolon. Changes through a join pick their rows by rowid in a
    // sub-select. The long form for & is needed because || gives Null as soon as one side is Null,
    // while & does so only when all parts are. What is not understood, such as #13/45/2020# or TOP
    // 5 PERCENT, stays as written.
    const Case cases[] = {
        {"a statement of plain SQL stays as it is",
         "INSERT INTO T (A, B) SELECT A + 1, B || 'x' FROM U LEFT JOIN V ON U.K = V.K WHERE A < 3 ORDER BY 1",
         "INSERT INTO T (A, B) SELECT A + 1, B || 'x' FROM U LEFT JOIN V ON U.K = V.K WHERE A < 3 ORDER BY 1"},
        // Literals
        {"date and time", "SELECT * FROM T WHERE D = #12/31/2020 14:05:00#",
         "SELECT * FROM T WHERE D = 44196.586805555555"},
        {"dates without time, US and ISO order", "WHERE D BETWEEN #01/01/2020# AND #2020-12-31#",
         "WHERE D BETWEEN 43831 AND 44196"},
        {"time with AM/PM", "WHERE T = #2:30 PM#", "WHERE T = 0.60416666666666663"},
        {"no date stays as written", "WHERE D = #13/45/2020#", "WHERE D = #13/45/2020#"},
        {"double-quoted text", "WHERE A = \"O'Neil \"\"x\"\"\"", "WHERE A = 'O''Neil \"x\"'"},
        {"True and False", "WHERE A = True OR B = false", "WHERE A = -1 OR B = 0"},
        {"functions whose names are SQLite keywords", "SELECT Left(A, 2), \"Right\"(A, 1) FROM T LEFT JOIN U ON X",
         "SELECT \"LEFT\"(A, 2), \"Right\"(A, 1) FROM T LEFT JOIN U ON X"},
        {"quoted text never changes",
         "WHERE A = 'x & y \\ z mod 2 TOP 5 DISTINCTROW True #1/1/2020# \"q\"' AND B LIKE '[#]*?%'",
         "WHERE A = 'x & y \\ z mod 2 TOP 5 DISTINCTROW True #1/1/2020# \"q\"' AND B LIKE '[#]*?%'"},
        // Clauses
        {"TOP", "SELECT TOP 5 * FROM T ORDER BY A", "SELECT * FROM T ORDER BY A LIMIT 5"},
        {"TOP after a modifier", "SELECT  ALL TOP 10 A FROM MV_BEREICH;", "SELECT  ALL A FROM MV_BEREICH LIMIT 10;"},
        {"TOP in a sub-select", "SELECT * FROM T WHERE A IN (SELECT TOP 1 B FROM U ORDER BY B) AND C = 1",
         "SELECT * FROM T WHERE A IN (SELECT B FROM U ORDER BY B LIMIT 1) AND C = 1"},
        {"TOP PERCENT and words that begin with TOP stay", "SELECT TOP 5 PERCENT TOPIC FROM T",
         "SELECT TOP 5 PERCENT TOPIC FROM T"},
        {"DISTINCTROW", "SELECT  DISTINCTROW A FROM T", "SELECT  DISTINCT A FROM T"},
        {"select into", "SELECT  ALL * INTO MV_TMP FROM MV_BEREICH WHERE BA_TYP = 1",
         "CREATE TABLE MV_TMP AS SELECT  ALL *  FROM MV_BEREICH WHERE BA_TYP = 1"},
        {"select into a foreign database stays", "SELECT * INTO T IN 'x.mdb' FROM U", "SELECT * INTO T IN 'x.mdb' FROM U"},
        {"delete of a table's rows", " DELETE MV_BEREICH.* FROM MV_BEREICH WHERE BA_RECID = 5",
         "DELETE FROM MV_BEREICH WHERE BA_RECID = 5"},
        {"delete *", "DELETE * FROM T", "DELETE FROM T"},
        {"delete with a join",
         " DELETE MV_PLANRELA.* FROM ( MV_PLANRELA LEFT JOIN MV_PLANUNG ON MV_PLANRELA.PR_PLAN=MV_PLANUNG.PLA_RECID) "
         "WHERE PLA_ABLAUF = 2",
         "DELETE FROM MV_PLANRELA WHERE rowid IN (SELECT MV_PLANRELA.rowid FROM ( MV_PLANRELA LEFT JOIN MV_PLANUNG ON "
         "MV_PLANRELA.PR_PLAN=MV_PLANUNG.PLA_RECID) WHERE PLA_ABLAUF = 2)"},
        {"delete through an alias", "DELETE A.* FROM T AS A, U WHERE A.X = U.X",
         "DELETE FROM T WHERE rowid IN (SELECT A.rowid FROM T AS A, U WHERE A.X = U.X)"},
        {"update targets lose their table", "UPDATE T SET T.A = 1, T.B = F(T.C, 2) WHERE T.D = 3",
         "UPDATE T SET A = 1, B = F(T.C, 2) WHERE T.D = 3"},
        {"update conditions keep their tables", "UPDATE T SET T.A = 1, T.B = 2 WHERE T.D IN (1, 2), T.E = 3",
         "UPDATE T SET A = 1, B = 2 WHERE T.D IN (1, 2), T.E = 3"},
        {"update with a join",
         "UPDATE MV_PLANRELA LEFT JOIN MV_PLANUNG ON MV_PLANRELA.PR_PLAN=MV_PLANUNG.PLA_RECID SET PR_GRUPPE = 7 WHERE "
         "PLA_ABLAUF = 2",
         "UPDATE MV_PLANRELA SET PR_GRUPPE = 7 WHERE rowid IN (SELECT MV_PLANRELA.rowid FROM MV_PLANRELA LEFT JOIN "
         "MV_PLANUNG ON MV_PLANRELA.PR_PLAN=MV_PLANUNG.PLA_RECID WHERE PLA_ABLAUF = 2)"},
        // Operators
        {"concatenation", "SELECT A & ' ' & B FROM T",
         "SELECT (CASE WHEN (A) IS NULL AND (' ') IS NULL AND (B) IS NULL THEN NULL ELSE COALESCE((A), '') || "
         "COALESCE((' '), '') || COALESCE((B), '') END) FROM T"},
        {"concatenation binds less than +", "SELECT A & B + 1, C FROM T",
         "SELECT (CASE WHEN (A) IS NULL AND (B + 1) IS NULL THEN NULL ELSE COALESCE((A), '') || COALESCE((B + 1), '') "
         "END), C FROM T"},
        {"text of a value", "SELECT G+\"\" FROM T", "SELECT ((G) || '') FROM T"},
        {"bit test", "WHERE TYP\\ 16 mod 2 = 1",
         "WHERE (((CAST(TYP AS INTEGER) / CAST(16 AS INTEGER))) % (2)) = 1"},
        {"integer division binds less than * and /", "SELECT a * b \\ c, a \\ b * c FROM T",
         "SELECT (CAST(a * b AS INTEGER) / CAST(c AS INTEGER)), (CAST(a AS INTEGER) / CAST(b * c AS INTEGER)) FROM T"},
        {"Mod binds more than + and -", "SELECT a Mod b + c, -a Mod F(x) FROM T",
         "SELECT ((a) % (b)) + c, ((-a) % (F(x))) FROM T"},
        // Definitions
        {"primary index", " CREATE INDEX BA_PRIMARYKEY ON MV_BEREICH (BA_RECID) WITH PRIMARY ",
         " CREATE UNIQUE INDEX BA_PRIMARYKEY ON MV_BEREICH (BA_RECID)"},
        {"drop index", "DROP INDEX IX1 ON MV_BEREICH", "DROP INDEX IX1"},
        {"table columns",
         " CREATE TABLE MV_BEREICH(BA_RECID COUNTER  CONSTRAINT BA_RECID PRIMARY KEY, BA_N COUNTER , BA_CODE TEXT (20), "
         "BA_NOTE MEMO )",
         " CREATE TABLE MV_BEREICH(BA_RECID INTEGER  CONSTRAINT BA_RECID PRIMARY KEY, BA_N COUNTER , BA_CODE TEXT (20) "
         "COLLATE JETNOCASE, BA_NOTE TEXT COLLATE JETNOCASE )"},
        {"an added column", "ALTER TABLE T ADD COLUMN MEMO MEMO", "ALTER TABLE T ADD COLUMN MEMO TEXT COLLATE JETNOCASE"},
        {"a column name is no type; a collation stays", "CREATE TABLE U(TEXT LONG, B TEXT COLLATE BINARY)",
         "CREATE TABLE U(TEXT LONG, B TEXT COLLATE BINARY)"},
        {"a table made from a query", "CREATE TABLE V AS SELECT CAST(A AS TEXT) FROM W",
         "CREATE TABLE V AS SELECT CAST(A AS TEXT) FROM W"},
    };
    // Each case is checked even after one fails, so a single run shows every text that differs.
    for (const Case &c : cases)
        EXPECT_EQ(db::rewriteJetStatement(QString::fromUtf8(c.jet)), QString::fromUtf8(c.sqlite)) << c.name;
}

// The rewritten statements on a real database, with the backend's functions.
class JetRewriterOnSqlite : public SqliteFixture {
protected:
    void SetUp() override
    {
        SqliteFixture::SetUp();
        // The backend's default; set here in case another test changed it.
        previousRewriter = db::statementRewriter();
        // Has to come after the previous one is saved and before the first statement below, since
        // those already use COUNTER and # dates.
        db::setStatementRewriter(db::rewriteJetStatement);
        d = create();
        ASSERT_TRUE(d);
        // The counter key numbers the rows in the order of the inserts: Anna 1, bert 2, Cora 3.
        // The tests select by these numbers.
        exec(*d, " CREATE TABLE P(P_RECID COUNTER  CONSTRAINT P_RECID PRIMARY KEY, P_NAME TEXT (20), P_TYP LONG , "
                  "P_DAY DATETIME , P_NOTE MEMO )");
        exec(*d, "INSERT INTO P (P_NAME, P_TYP, P_DAY, P_NOTE) VALUES ('Anna', 16, #12/31/2020 14:05:00#, '0012')");
        // The double quotes are on purpose: the dialect takes them for text, while in SQLite they
        // normally mark a name.
        exec(*d, "INSERT INTO P (P_NAME, P_TYP, P_DAY, P_NOTE) VALUES (\"bert\", 17, #01/01/2021#, Null)");
        // P_NOTE is left out and so is Null, like the one written as Null for bert.
        exec(*d, "INSERT INTO P (P_NAME, P_TYP, P_DAY) VALUES ('Cora', 2, #06/15/2021 08:00:00#)");
        // Q_P points to P_RECID. No foreign key is declared, so a number without a partner can be
        // stored.
        exec(*d, "CREATE TABLE Q(Q_RECID COUNTER  CONSTRAINT Q_RECID PRIMARY KEY, Q_P LONG , Q_X LONG )");
        exec(*d, "INSERT INTO Q (Q_P, Q_X) VALUES (1, 1)");
        exec(*d, "INSERT INTO Q (Q_P, Q_X) VALUES (2, 2)");
        // 9 matches no row of P, and Cora has no row in Q, so the joins meet unmatched rows on
        // both sides. Q_X is highest here, which makes this the row that TOP 1 with descending
        // order finds.
        exec(*d, "INSERT INTO Q (Q_P, Q_X) VALUES (9, 3)");
    }
    // Also runs when SetUp stopped at its assertion. The saved rewriter is set by then, because it
    // is stored before the database is made.
    void TearDown() override
    {
        // The database goes first, while the rewriter it worked with is still in place and before
        // the base fixture is torn down.
        d.reset();
        // The rewriter is set for the whole program and not for one database, so leaving it
        // changed would reach tests that run later.
        db::setStatementRewriter(previousRewriter);
        SqliteFixture::TearDown();
    }

    // The first column of every row, as text, joined by "|".
    QString column(const QString &sql)
    {
        auto rs = d->openRecordset(sql, db::dbOpenSnapshot);
        EXPECT_TRUE(rs) << sql.toStdString() << ": " << lastError();
        // The marker keeps a failed query apart from one without rows, which gives an empty text,
        // and the loop below never meets a null recordset.
        if (!rs)
            return QStringLiteral("<error>");
        QStringList values;
        // Reads column 0 only, so a query under test puts the value it checks first.
        for (; !rs->eof(); rs->moveNext())
            values << (rs->value(0).isNull() ? QStringLiteral("Null") : rs->value(0).toString());
        return values.join(QLatin1Char('|'));
    }

    std::unique_ptr<db::Database> d;
    // Holds what was set before the test, from SetUp until TearDown puts it back.
    db::StatementRewriter previousRewriter;
};

// Checks the meaning and not the text: a rewritten statement can look right and still bind its
// operators in the wrong order.
TEST_F(JetRewriterOnSqlite, QueriesGiveTheFileEnginesRows)
{
    const struct {
        const char *jet, *rows;
    } cases[] = {
        {"SELECT P_NAME FROM P WHERE P_DAY = #12/31/2020 14:05:00#", "Anna"},
        {"SELECT P_NAME FROM P WHERE P_DAY BETWEEN #01/01/2021# AND #2021-12-31# ORDER BY P_NAME", "bert|Cora"},
        {"SELECT P_NAME FROM P WHERE P_NAME = 'BERT'", "bert"},  // text compares without regard to case
        {"SELECT P_NOTE FROM P WHERE P_RECID = 1", "0012"},      // a memo keeps its text
        {"SELECT TOP 2 P_NAME FROM P ORDER BY P_TYP DESC", "bert|Anna"},
        {"SELECT P_NAME FROM P WHERE P_RECID IN (SELECT TOP 1 Q_P FROM Q ORDER BY Q_X DESC) OR P_TYP = 2", "Cora"},
        {"SELECT P_NAME & ':' & P_NOTE FROM P ORDER BY P_RECID", "Anna:0012|bert:|Cora:"},
        {"SELECT P_NOTE & P_NOTE FROM P WHERE P_RECID = 2", "Null"},
        {"SELECT P_NAME FROM P WHERE P_TYP\\ 16 mod 2 = 1 ORDER BY P_RECID", "Anna|bert"},
        {"SELECT P_TYP + \"\" FROM P WHERE P_RECID = 3", "2"},
        {"SELECT 7 \\ 2 * 2 FROM P WHERE P_RECID = 1", "1"},
        {"SELECT P_NAME FROM P WHERE P_TYP = 16 AND NOT False AND True = -1", "Anna"},
        {"SELECT  DISTINCTROW Q_P FROM Q WHERE Q_P < 3 ORDER BY Q_P", "1|2"},
        {"SELECT P_NAME FROM P WHERE P_NAME LIKE 'a*'", "Anna"},
        {"SELECT Left(P_NAME, 2) & Right(P_NAME, 1) FROM P WHERE IsNull(P_NOTE) AND P_TYP = 17", "bet"},
        {"SELECT P_NAME FROM ( P LEFT JOIN Q ON P.P_RECID=Q.Q_P) WHERE Q.Q_X = 2", "bert"},
    };
    // Rows come back in the order of the query, so cases with more than one result carry an ORDER
    // BY.
    for (const auto &c : cases)
        EXPECT_EQ(column(QString::fromUtf8(c.jet)), QString::fromUtf8(c.rows)) << c.jet;
    // A date literal stands for the same day number the runtime computes.
    EXPECT_EQ(column("SELECT P_DAY FROM P WHERE P_RECID = 1"),
              vb::Variant::date(vb::DateSerial(2020, 12, 31) + vb::TimeSerial(14, 5, 0)).toString());
}

// Each step works on what the one before left, so the order of the statements matters.
TEST_F(JetRewriterOnSqlite, ChangesReachOnlyTheIntendedRows)
{
    // Only bert, number 2, is joined to a row with Q_X 2, so his 17 becomes 0 and the others keep
    // 16 and 2.
    exec(*d, "UPDATE P LEFT JOIN Q ON P.P_RECID=Q.Q_P SET P.P_TYP = 0 WHERE Q.Q_X = 2");
    EXPECT_EQ(column("SELECT P_TYP FROM P ORDER BY P_RECID"), "16|0|2");
    // Cora is the one row without a partner in Q. The left join gives her a Null Q_X, and only she
    // is deleted. Q keeps its rows.
    exec(*d, " DELETE P.* FROM ( P LEFT JOIN Q ON P.P_RECID=Q.Q_P) WHERE Q.Q_X IS NULL");
    EXPECT_EQ(column("SELECT P_NAME FROM P ORDER BY P_RECID"), "Anna|bert");
    // The form without a join, which removes Anna and leaves bert as the last row.
    exec(*d, " DELETE P.* FROM P WHERE P_RECID = 1");
    EXPECT_EQ(column("SELECT P_NAME FROM P"), "bert");
    // Finds bert through the 0 that the update at the start gave him. The new table is made by the
    // statement itself.
    exec(*d, "SELECT  ALL * INTO P2 FROM P WHERE P_TYP = 0");
    EXPECT_EQ(column("SELECT P_NAME FROM P2"), "bert");
    // Q already has its key on Q_RECID, so this becomes a further unique index. It can be made
    // because Q_X holds 1, 2 and 3.
    exec(*d, " CREATE INDEX P_PRIMARYKEY ON Q (Q_X) WITH PRIMARY ");
    EXPECT_FALSE(d->execute("INSERT INTO Q (Q_P, Q_X) VALUES (5, 1)"));  // the key is unique
    // The table after ON is dropped in the rewriting, as SQLite finds an index by its name alone.
    exec(*d, "DROP INDEX P_PRIMARYKEY ON Q");
    // The same insert that was just refused now succeeds, which proves that the index is gone. The
    // refused one used up no number, so this row follows 3 with 4.
    exec(*d, "INSERT INTO Q (Q_P, Q_X) VALUES (5, 1)");
    // A counter key numbers new rows by itself.
    EXPECT_EQ(column("SELECT Q_RECID FROM Q WHERE Q_P = 5"), "4");
}

}  // namespace
