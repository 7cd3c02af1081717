// Values never change what a statement does: hostile texts in every place
// where the builder writes a value, as golden texts per dialect. The same
// values run on a real database in SQLDefinitionSqliteTest.

#include "tests/data/BuilderFixture.h"

using vb::Variant;

namespace {

// A text that ends a literal, comments out the rest and starts a new statement.
const QString hostile = QStringLiteral("x'); DROP TABLE T; --");

// Adds no members to BuilderFixture; it only gives the tests below their own suite name, so they
// can be run or filtered as a group.
class SQLDefinitionSafety : public BuilderFixture {};

TEST_F(SQLDefinitionSafety, TextValuesStayInsideTheirLiterals)
{
    // Each case pairs a builder call with four expected texts, Jet first and Oracle last. The C++
    // literals escape backslashes once more, so '\\' below is one backslash in the SQL and '\\\\'
    // is two. Only the third dialect doubles them.
    checkGolden({
        {"update and insert values",
         [](SQLDefinition &q) {
             // Table number 15 selects MV_BEREICH and the prefix BA_, so the field CODE is written
             // as BA_CODE. The expected texts also fix the order of assignments: NOTE, set last,
             // comes out first.
             q.SQLUpdate(15);
             q.SQLSet("CODE", hostile);
             // The closing backslash is the point of this value: where a backslash escapes the
             // next character, a single one would swallow the closing quote and let the literal
             // run on into the statement.
             q.SQLSet("NOTE", "C:\\pfad\\");
             q.SQLWhere("BA_RECID = 1");
             // The finished text is taken before SQLInsert starts the second statement on the same
             // builder.
             const QString update = q.SQL();
             q.SQLInsert(15);
             q.SQLSet("CODE", "say \"hi\"");
             return update + "|" + q.SQL();
         },
         {"UPDATE MV_BEREICH SET BA_NOTE = 'C:\\pfad\\', BA_CODE = 'x''); DROP TABLE T; --' WHERE BA_RECID = 1| INSERT "
          "INTO MV_BEREICH (BA_CODE) VALUES ('say \"hi\"')",
          "UPDATE MV_BEREICH SET BA_NOTE = 'C:\\pfad\\', BA_CODE = 'x''); DROP TABLE T; --' WHERE BA_RECID = 1| INSERT "
          "INTO MV_BEREICH (BA_CODE) VALUES ('say \"hi\"')",
          "UPDATE MV_BEREICH SET BA_NOTE = 'C:\\\\pfad\\\\', BA_CODE = 'x''); DROP TABLE T; --' WHERE BA_RECID = 1| "
          "INSERT INTO MV_BEREICH (BA_CODE) VALUES ('say \"hi\"')",
          "UPDATE MV_BEREICH SET BA_NOTE = 'C:\\pfad\\', BA_CODE = 'x''); DROP TABLE T; --' WHERE BA_RECID = 1| INSERT "
          "INTO MV_BEREICH (BA_CODE) VALUES ('say \"hi\"')"}},
        {"quoted search texts",
         [](SQLDefinition &q) {
             return where(q, [](SQLDefinition &c) {
                 c.SQLWhere("A = " + DBTOOLS::SQLString(hostile));
                 // The second argument makes the text a pattern open at its end, so the builder
                 // adds * for Jet and % for the others.
                 c.SQLWhere("B LIKE " + DBTOOLS::SQLString("C:\\", true));
             });
         },
         {"A = 'x''); DROP TABLE T; --' AND B LIKE 'C:\\*'", "A = 'x''); DROP TABLE T; --' AND B LIKE 'C:\\%'",
          "A = 'x''); DROP TABLE T; --' AND B LIKE 'C:\\\\%'",
          "A = 'X''); DROP TABLE T; --' AND  UPPER(B) LIKE 'C:\\%'"}},
        {"BETWEEN texts",
         [](SQLDefinition &q) { return where(q, [](SQLDefinition &c) { c.SQLBetween("F", hostile, "z\\"); }); },
         {"F BETWEEN 'x''); DROP TABLE T; --' AND 'z\\'", "F BETWEEN 'x''); DROP TABLE T; --' AND 'z\\'",
          "F BETWEEN 'x''); DROP TABLE T; --' AND 'z\\\\'", "F BETWEEN 'x''); DROP TABLE T; --' AND 'z\\'"}},
        {"IN text lists",
         [](SQLDefinition &q) {
             // The bar separates the items, and the final true makes each one a text: O'Neil
             // becomes 'O''Neil'.
             return where(q, [](SQLDefinition &c) { c.SQLWhereIn("F", "O'Neil|" + hostile, false, "", true); });
         },
         {"F IN ('O''Neil','x''); DROP TABLE T; --')", "F IN ('O''Neil','x''); DROP TABLE T; --')",
          "F IN ('O''Neil','x''); DROP TABLE T; --')", "F IN ('O''Neil','x''); DROP TABLE T; --')"}},
        {"an IN number list with an item that is no number",
         [](SQLDefinition &q) {
             return where(q, [](SQLDefinition &c) {
                 // Without the text flag an item is judged by itself: 1 stays bare, while 2) OR
                 // (1=1 is quoted and so cannot close the list.
                 c.SQLWhereIn("F", "1|2) OR (1=1");
                 // A leading digit is not enough to pass as a number, so the whole item is quoted.
                 // A list of one item is written with = instead of IN.
                 c.SQLWhereIn("G", "0 OR 1=1");
             });
         },
         {"F IN (1,'2) OR (1=1') AND G='0 OR 1=1'", "F IN (1,'2) OR (1=1') AND G='0 OR 1=1'",
          "F IN (1,'2) OR (1=1') AND G='0 OR 1=1'", "F IN (1,'2) OR (1=1') AND G='0 OR 1=1'"}},
        {"null-test texts",
         [](SQLDefinition &q) { return q.SQLIfNull("F", hostile, "a\\", false); },
         {"IIF(F IS NULL,'x ); DROP TABLE T; --','a\\')", "ISNULL(F,'x ); DROP TABLE T; --')",
          "IFNULL(F,'x ); DROP TABLE T; --','a\\\\')", "DECODE(F, NULL, 'x ); DROP TABLE T; --', 'a\\')"}},
        {"text defaults of column definitions",
         [](SQLDefinition &q) {
             // The Jet text has no DEFAULT clause at all; the other three must carry both defaults
             // as escaped literals.
             return q.SQLDeclareTable("T", {"A", "B"}, {10, 12}, {"", ""}, {20, 0}, {}, 0, false, {},
                                      {Variant(hostile), Variant("c:\\")});
         },
         {" CREATE TABLE T(A TEXT (20), B MEMO )",
          " CREATE TABLE T (A VARCHAR (20)  DEFAULT 'x''); DROP TABLE T; --', B TEXT  DEFAULT 'c:\\')",
          " CREATE TABLE T(A VARCHAR (20)  DEFAULT 'x''); DROP TABLE T; --' , B TEXT  DEFAULT 'c:\\\\' )",
          " CREATE TABLE T(A VARCHAR2(20)  DEFAULT 'x''); DROP TABLE T; --', B CLOB  DEFAULT 'c:\\')"}},
    });
}

// Markers written into a value are part of the value: only markers outside
// quoted text are converted.
TEST_F(SQLDefinitionSafety, MarkersInsideValuesAreNotConverted)
{
    const QString dateInValue = DBTOOLS::DatumMarker(Variant::date(44196.0));
    const QString bitInValue = DBTOOLS::SubstringMarker("A", 2);
    // Relies on the dialect values being consecutive from Jet to Oracle; one added after Oracle
    // would not be visited.
    for (int d = Jet; d <= Oracle; ++d) {
        SQLDefinition q = builder(d);
        q.SQLUpdate(15);
        q.SQLSet("CODE", dateInValue);
        // The date marker travels through SQLSet and this one through a quoted text in a
        // condition, so both routes into a statement are covered.
        q.SQLWhere("BA_NOTE = " + DBTOOLS::SQLString(bitInValue, false, false, true));
        const QString text = q.SQL();
        EXPECT_FALSE(text.contains(q.GetDatumFormat(Variant::date(44196.0)))) << text.toStdString();
        // The three fragments are spellings a converted bit test can take. The search is
        // case-sensitive, so they must match the builder's spelling exactly.
        EXPECT_FALSE(text.contains("mod 2") || text.contains("& 2=2") || text.contains("MOD(")) << text.toStdString();
    }
}

// The characters a LIKE pattern would read as wildcards or classes are
// written so that they match only themselves, in the dialect's way.
TEST_F(SQLDefinitionSafety, WildcardCharactersOfTheTextMatchOnlyThemselves)
{
    const QString text = QStringLiteral("50% [a]_b#1");
    checkGolden({
        {"pattern from a text with LIKE characters",
         [&](SQLDefinition &q) {
             // Jet brackets [ and # but leaves % and _ alone, while Oracle puts a backslash before
             // % and _ and names it in an ESCAPE clause. The wildcard added at the end stays
             // unescaped.
             return where(q, [&](SQLDefinition &c) { c.SQLWhere("F LIKE " + DBTOOLS::SQLString(text, true)); });
         },
         {"F LIKE '50% [[]a]_b[#]1*'", "F LIKE '50[%] [[]a][_]b#1%'", "F LIKE '50[%] [[]a][_]b#1%'",
          " UPPER(F) LIKE '50\\% [A]\\_B#1%' ESCAPE '\\'"}},
        {"the same text compared as a whole",
         [&](SQLDefinition &q) {
             // Without the pattern flag nothing is bracketed and no wildcard is added, since =
             // compares these characters literally; Oracle's text is still put in upper case.
             return where(q, [&](SQLDefinition &c) { c.SQLWhere("F = " + DBTOOLS::SQLString(text)); });
         },
         {"F = '50% [a]_b#1'", "F = '50% [a]_b#1'", "F = '50% [a]_b#1'", "F = '50% [A]_B#1'"}},
    });
}

}  // namespace
