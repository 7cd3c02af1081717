// Statements of the SQL Server dialect as PostgreSQL gets them. What they
// return on a real server is checked by the tests labelled odbc; here the
// texts, so that a change of the rewriter shows without a server.

#include <gtest/gtest.h>

#include "platform/db/PostgresRewriter.h"

namespace {

// One statement and its expected translation; name only labels a failure.
struct Case {
    const char *name;
    const char *sqlServer;
    const char *postgres;
};

void expectRewrites(const Case *begin, const Case *end)
{
    // Texts are compared exactly, blanks included, so a rewrite must keep the spacing of whatever
    // it does not touch. The callback supplies the last identity value; the fixed 42 turns up in
    // the translation of @@IDENTITY. A mismatch does not stop the loop, so one run shows all the
    // cases that differ.
    for (const Case *c = begin; c != end; ++c)
        EXPECT_EQ(db::rewriteForPostgres(QString::fromUtf8(c->sqlServer), [] { return qint64(42); }).sql,
                  QString::fromUtf8(c->postgres))
            << c->name;
}

TEST(PostgresRewriter, QuotedTextAndPlainStatementsStay)
{
    // The lone apostrophe in the comment case would open a text running to the end if comments
    // were not skipped. Brackets are dropped from a plain name, and a name with a blank gets
    // double quotes instead. The owner dbo. goes only at the start of a name: x.dbo.T keeps it.
    const Case cases[] = {
        {"plain SQL", "SELECT  ALL A, B FROM MV_BEREICH WHERE BA_TYP = 1 GROUP BY A, B",
         "SELECT  ALL A, B FROM MV_BEREICH WHERE BA_TYP = 1 GROUP BY A, B"},
        {"words of the dialect inside quotes", "SELECT A FROM T WHERE B = 'TOP 3 ISNULL( [x] \\ + @@IDENTITY'",
         "SELECT A FROM T WHERE B = 'TOP 3 ISNULL( [x] \\ + @@IDENTITY'"},
        {"doubled apostrophes", "UPDATE T SET A = 'O''Neil' WHERE B = 1", "UPDATE T SET A = 'O''Neil' WHERE B = 1"},
        {"a comment", "SELECT A -- TOP 3 'x\nFROM T", "SELECT A -- TOP 3 'x\nFROM T"},
        {"bracket names", "SELECT [A], [b c] FROM [MV_BEREICH]", "SELECT A, \"b c\" FROM MV_BEREICH"},
        {"the default owner", "SELECT A FROM dbo.MV_BEREICH, x.dbo.T WHERE B = 'dbo.x'",
         "SELECT A FROM MV_BEREICH, x.dbo.T WHERE B = 'dbo.x'"},
        {"unicode texts", "SELECT A FROM T WHERE B = N'Äpfel'", "SELECT A FROM T WHERE B = 'Äpfel'"},
        {"a number run into a word", "ALTER TABLE T ADD A INT DEFAULT 0NOT NULL ",
         "ALTER TABLE T ADD A INT DEFAULT 0 NOT NULL "},
        {"the bit test reads the same", "SELECT A FROM T WHERE BA_TYP & 16=16",
         "SELECT A FROM T WHERE BA_TYP & 16=16"},
    };
    expectRewrites(std::begin(cases), std::end(cases));
}

TEST(PostgresRewriter, LikePatternsGetAnExplicitEscape)
{
    // The backslash is PostgreSQL's default escape but an ordinary character in SQL Server, so a
    // backslash in the pattern is doubled. A bracket around one character becomes an escape:
    // MV[_]B[%]x[[]a-z]% gives MV\_B\%x[a-z]%, where the [ needs none because LIKE in PostgreSQL
    // knows no classes. A real class needs SIMILAR TO, in which parentheses have a meaning and
    // must be escaped too. With the caller's own ESCAPE '!', [_] becomes !_.
    const Case cases[] = {
        {"wildcards", "SELECT A FROM T WHERE B LIKE '%ab_%'", "SELECT A FROM T WHERE B LIKE '%ab_%' ESCAPE '\\'"},
        {"escaped wildcards and bracket", "SELECT A FROM T WHERE B LIKE 'MV[_]B[%]x[[]a-z]%'",
         "SELECT A FROM T WHERE B LIKE 'MV\\_B\\%x[a-z]%' ESCAPE '\\'"},
        {"a backslash is an ordinary character", "SELECT A FROM T WHERE B LIKE 'a\\%'",
         "SELECT A FROM T WHERE B LIKE 'a\\\\%' ESCAPE '\\'"},
        {"not like", "SELECT A FROM T WHERE B NOT LIKE 'x[_]'",
         "SELECT A FROM T WHERE B NOT LIKE 'x\\_' ESCAPE '\\'"},
        {"apostrophes in the pattern", "SELECT A FROM T WHERE B LIKE '%O''N%'",
         "SELECT A FROM T WHERE B LIKE '%O''N%' ESCAPE '\\'"},
        {"a class becomes SIMILAR TO", "SELECT A FROM T WHERE B LIKE '[äÄ]p(f)%'",
         "SELECT A FROM T WHERE B SIMILAR TO '[äÄ]p\\(f\\)%' ESCAPE '\\'"},
        {"the caller's escape stays", "SELECT A FROM T WHERE B LIKE 'a!%[_]' ESCAPE '!'",
         "SELECT A FROM T WHERE B LIKE 'a!%!_' ESCAPE '!'"},
        {"a pattern that is no text stays", "SELECT A FROM T WHERE B LIKE C", "SELECT A FROM T WHERE B LIKE C"},
        {"a pattern put together stays", "SELECT A FROM T WHERE B LIKE 'x' + C + '%'",
         "SELECT A FROM T WHERE B LIKE 'x' || C || '%'"},
    };
    expectRewrites(std::begin(cases), std::end(cases));
}

TEST(PostgresRewriter, ExpressionsOfTheDialect)
{
    // TOP moves to a LIMIT at the end of its own query, before a closing parenthesis or semicolon.
    // SQL Server sorts Null lowest and PostgreSQL highest, so ascending terms get NULLS FIRST and
    // descending ones NULLS LAST, unless the term already says. A + becomes || only in a chain
    // that contains a text: A + ' ' + B changes, C + 1 does not. LEN ignores trailing blanks,
    // hence the RTRIM, and CHARINDEX takes its two arguments in the opposite order to STRPOS.
    const Case cases[] = {
        {"top", "SELECT  ALL TOP 10 A FROM MV_BEREICH", "SELECT  ALL A FROM MV_BEREICH LIMIT 10"},
        {"top with order", "SELECT TOP 1 BA_CODE FROM T WHERE A = 1 ORDER BY B;",
         "SELECT BA_CODE FROM T WHERE A = 1 ORDER BY B NULLS FIRST LIMIT 1;"},
        {"Null sorts first", "SELECT A FROM T ORDER BY A, LEFT(B, 2) DESC, C ASC, D NULLS LAST",
         "SELECT A FROM T ORDER BY A NULLS FIRST, LEFT(B, 2) DESC NULLS LAST, C ASC NULLS FIRST, D NULLS LAST"},
        {"order in a subquery",
         "SELECT A FROM T WHERE B IN (SELECT TOP 3 C FROM U ORDER BY C DESC) ORDER BY A",
         "SELECT A FROM T WHERE B IN (SELECT C FROM U ORDER BY C DESC NULLS LAST LIMIT 3) ORDER BY A NULLS FIRST"},
        {"top in a subquery", "SELECT A FROM T WHERE B IN (SELECT TOP 3 C FROM U) AND D = 1",
         "SELECT A FROM T WHERE B IN (SELECT C FROM U LIMIT 3) AND D = 1"},
        {"top percent stays", "SELECT TOP 10 PERCENT A FROM T", "SELECT TOP 10 PERCENT A FROM T"},
        {"names that begin with TOP", "SELECT TOPIC, TOP_X FROM T", "SELECT TOPIC, TOP_X FROM T"},
        {"texts joined with +", "SELECT A + ' ' + B, C + 1 FROM T", "SELECT A || ' ' || B, C + 1 FROM T"},
        {"a text expression of the null test", "SELECT ISNULL(F,G+'' ) FROM T",
         "SELECT COALESCE(F,G||'' ) FROM T"},
        {"numbers still add", "UPDATE T SET A = A + 1 WHERE B = 'x'", "UPDATE T SET A = A + 1 WHERE B = 'x'"},
        {"now", "UPDATE T SET D = GETDATE() WHERE A = 1",
         "UPDATE T SET D = CAST(statement_timestamp() AS TIMESTAMP(3)) WHERE A = 1"},
        {"length", "SELECT LEN(A) FROM T", "SELECT LENGTH(RTRIM(CAST(A AS TEXT))) FROM T"},
        {"position", "SELECT CHARINDEX('x', A) FROM T",
         "SELECT STRPOS(LOWER(CAST(A AS TEXT)), LOWER(CAST('x' AS TEXT))) FROM T"},
        {"nested calls", "SELECT SUBSTRING(A, 2, LEN(A)-2+1) FROM T",
         "SELECT CAST(SUBSTRING(CAST(A AS TEXT), 2, LENGTH(RTRIM(CAST(A AS TEXT)))-2+1) AS text_ci) FROM T"},
        {"convert", "SELECT CONVERT(VARCHAR(10), D, 104), CONVERT(INT, A) FROM T",
         "SELECT TO_CHAR(D, 'DD.MM.YYYY'), CAST(A AS INT) FROM T"},
        {"identity", "SELECT @@IDENTITY AS RECID", "SELECT 42 AS RECID"},
        {"error and version", "SELECT @@ERROR AS ERROR, @@VERSION", "SELECT 0 AS ERROR, version()"},
    };
    expectRewrites(std::begin(cases), std::end(cases));
}

TEST(PostgresRewriter, ChangesOverJoinsAndQualifiedTargets)
{
    // PostgreSQL cannot change rows through a join directly, so the joined rows are picked by
    // ctid, the physical address of a row. With IN, a target row that the join returns several
    // times still counts once. When SET reads a column of the join, a subquery would hide it; the
    // target then gets an alias and is matched to its own copy in the FROM list by ctid. A column
    // on the left of SET may not carry its table name, while T.C on the right may.
    const Case cases[] = {
        {"delete over a join",
         " DELETE  FROM ( MV_A LEFT OUTER JOIN MV_B ON MV_A.A_X=MV_B.B_RECID) WHERE MV_B.B_TYP = 1",
         " DELETE FROM MV_A WHERE ctid IN (SELECT MV_A.ctid FROM ( MV_A LEFT OUTER JOIN MV_B ON "
         "MV_A.A_X=MV_B.B_RECID) WHERE MV_B.B_TYP = 1)"},
        {"a plain delete stays", " DELETE  FROM MV_BEREICH WHERE BA_RECID = 5",
         " DELETE  FROM MV_BEREICH WHERE BA_RECID = 5"},
        {"update over a join",
         "UPDATE MV_A SET A_TYP = 2 FROM MV_A LEFT OUTER JOIN MV_B ON MV_A.A_X=MV_B.B_RECID WHERE MV_B.B_TYP = 1",
         "UPDATE MV_A SET A_TYP = 2 WHERE ctid IN (SELECT MV_A.ctid FROM MV_A LEFT OUTER JOIN MV_B ON "
         "MV_A.A_X=MV_B.B_RECID WHERE MV_B.B_TYP = 1)"},
        {"update taking a value from the join",
         "UPDATE MV_A SET A_TYP = MV_B.B_TYP FROM MV_A LEFT OUTER JOIN MV_B ON MV_A.A_X=MV_B.B_RECID",
         "UPDATE MV_A AS meravo_target SET A_TYP = MV_B.B_TYP FROM MV_A LEFT OUTER JOIN MV_B ON "
         "MV_A.A_X=MV_B.B_RECID WHERE meravo_target.ctid = MV_A.ctid"},
        {"a qualified target", "UPDATE T SET T.A = 1, T.B = T.C WHERE T.D = 2",
         "UPDATE T SET A = 1, B = T.C WHERE T.D = 2"},
    };
    expectRewrites(std::begin(cases), std::end(cases));
}

TEST(PostgresRewriter, TableStatements)
{
    // Type words are translated by position, so a column called TEXT keeps its name and only the
    // type after it changes. The length becomes part of the type name: VARCHAR (20) gives
    // varchar_ci_20. A changed type needs USING to say how the existing values are converted. A
    // rename is translated only if its arguments are plain names; anything else is passed on
    // unaltered.
    const Case cases[] = {
        {"a declared table",
         " CREATE TABLE MV_BEREICH (BA_RECID INT IDENTITY CONSTRAINT BA_RECID PRIMARY KEY, BA_CODE VARCHAR (20) )",
         " CREATE TABLE MV_BEREICH (BA_RECID SERIAL CONSTRAINT BA_RECID PRIMARY KEY, BA_CODE varchar_ci_20 )"},
        {"every type",
         "CREATE TABLE T (A DATETIME  DEFAULT NULL, B TEXT  NULL , C IMAGE , D MONEY , E BIT, F TINYINT, G FLOAT, "
         "H VARCHAR(MAX), I INT DEFAULT 0NOT NULL )",
         "CREATE TABLE T (A TIMESTAMP  DEFAULT NULL, B text_ci  NULL , C BYTEA , D NUMERIC(19,4) , E SMALLINT, F "
         "SMALLINT, G DOUBLE PRECISION, H text_ci, I INT DEFAULT 0 NOT NULL )"},
        {"a column named like a type", "CREATE TABLE T (TEXT TEXT)", "CREATE TABLE T (TEXT text_ci)"},
        {"a new column", "ALTER TABLE MV_CHECKPOINT ADD CHE_OBJEKT INT DEFAULT 0",
         "ALTER TABLE MV_CHECKPOINT ADD CHE_OBJEKT INT DEFAULT 0"},
        {"a changed type", "ALTER TABLE MV_PLANUNG ALTER COLUMN PLA_STATION  TEXT ",
         "ALTER TABLE MV_PLANUNG ALTER COLUMN PLA_STATION  TYPE text_ci USING PLA_STATION::text_ci "},
        {"a changed length", "ALTER TABLE T ALTER COLUMN C VARCHAR(40)",
         "ALTER TABLE T ALTER COLUMN C TYPE varchar_ci_40 USING C::varchar_ci_40"},
        {"rename a column", "EXEC sp_rename 'MV_BEREICH.BA_CODE', 'BA_KURZ', 'COLUMN'",
         "ALTER TABLE MV_BEREICH RENAME COLUMN BA_CODE TO BA_KURZ"},
        {"rename a table", "EXEC sp_rename 'MV_OLD', 'MV_BEREICH'", "ALTER TABLE MV_OLD RENAME TO MV_BEREICH"},
        {"a rename that is no plain name stays", "EXEC sp_rename 'A; DROP TABLE X', 'B'",
         "EXEC sp_rename 'A; DROP TABLE X', 'B'"},
    };
    expectRewrites(std::begin(cases), std::end(cases));

    const db::PostgresStatement s = db::rewriteForPostgres(
        QStringLiteral("CREATE TABLE T (A VARCHAR (20), B NVARCHAR(20), C VARCHAR(255), D TEXT)"));
    // Two columns have the length 20 but it is listed once, and TEXT, which has no length, is
    // listed as 0.
    EXPECT_EQ(s.textSizes, (QList<int>{20, 255, 0}));
    EXPECT_TRUE(s.usesCitext);
    EXPECT_FALSE(db::rewriteForPostgres(QStringLiteral("SELECT A FROM T")).usesCitext);
}

TEST(PostgresRewriter, CatalogueProceduresQuoteTheirArguments)
{
    // The comma and the doubled apostrophe lie inside the quoted argument, so neither may end it;
    // the apostrophe has to stay doubled in the query, where the whole argument is one text.
    const QString tables =
        db::rewriteForPostgres(QStringLiteral("EXEC sp_tables 'A, B''; DROP TABLE X', hyg, PLAN")).sql;
    EXPECT_TRUE(tables.startsWith(QLatin1String("SELECT "))) << tables.toStdString();
    EXPECT_TRUE(tables.contains(QLatin1String("UPPER('A, B''; DROP TABLE X')"))) << tables.toStdString();
    // Arguments can also be given by name, with a blank before the equals sign.
    const QString columns = db::rewriteForPostgres(
        QStringLiteral("EXEC sp_columns @table_name ='PLAN_T', @table_owner ='hyg', @column_name ='PLA_X'")).sql;
    EXPECT_TRUE(columns.contains(QLatin1String("UPPER('PLAN_T')"))) << columns.toStdString();
    EXPECT_TRUE(columns.contains(QLatin1String("UPPER('PLA_X')"))) << columns.toStdString();
}

}  // namespace
