// Statement kinds, clauses and assembly of the statement builder, as golden
// texts per dialect (Jet, SQL Server, SQL Anywhere, Oracle 10).

#include "tests/data/BuilderFixture.h"
#include "tests/support/BuilderForms.h"

using vb::Variant;

namespace {

// Shortens the call of SQLString for these tests; the third and fourth switches stay off.
QString S(const QString &text, bool like = false, bool contains = false)
{
    return DBTOOLS::SQLString(text, like, false, false, contains);
}

// Gives these tests a suite name of their own; the server settings, the builders for each dialect
// and the message checks come from the base fixture.
class SQLDefinitionClauses : public BuilderFixture {};

// Each case lists its four expected texts in the order Jet, SQL Server, SQL Anywhere, Oracle. The
// blanks are compared too, so the double ones after SELECT and the leading one before INSERT and
// DELETE belong to the expected text.
TEST_F(SQLDefinitionClauses, SelectCountInsertUpdateDelete)
{
    auto areaSelect = [](SQLDefinition &q) {
        q.SQLSelect("A, B");
        // The number is looked up in the registry, and 15 is written as MV_BEREICH.
        q.SQLFrom(15);
        q.SQLWhere("BA_TYP = 1");
        q.SQLOrder("BA_CODE");
    };
    const char *select = "SELECT  ALL A, B FROM MV_BEREICH WHERE BA_TYP = 1 ORDER BY BA_CODE";
    // The count replaces ALL and the field list and drops the order, but keeps the condition.
    const char *count = "SELECT  COUNT(*)  FROM MV_BEREICH WHERE BA_TYP = 1";
    checkGolden({
        {"select", [&](SQLDefinition &q) { areaSelect(q); return q.SQL(); }, {select, select, select, select}},
        {"count of an expression stays for the extended count",
         [](SQLDefinition &q) {
             q.SQLSelect("A");
             q.SQLFrom(15);
             // The builder remembers this expression: SQLExtCount, called next without one, still
             // counts BA_CODE. The blank expression in the last call goes back to COUNT(*).
             const QString expression = q.SQLCountEx("BA_CODE");
             const QString kept = q.SQLExtCount(15);
             return expression + "|" + kept + "|" + q.SQLCountEx(" ");
         },
         {"SELECT  COUNT(BA_CODE)  FROM MV_BEREICH|SELECT  COUNT(BA_CODE)  FROM MV_BEREICH|SELECT  COUNT(*)  FROM "
          "MV_BEREICH",
          "SELECT  COUNT(BA_CODE)  FROM MV_BEREICH|SELECT  COUNT(BA_CODE)  FROM MV_BEREICH|SELECT  COUNT(*)  FROM "
          "MV_BEREICH",
          "SELECT  COUNT(BA_CODE)  FROM MV_BEREICH|SELECT  COUNT(BA_CODE)  FROM MV_BEREICH|SELECT  COUNT(*)  FROM "
          "MV_BEREICH",
          "SELECT  COUNT(BA_CODE)  FROM MV_BEREICH|SELECT  COUNT(BA_CODE)  FROM MV_BEREICH|SELECT  COUNT(*)  FROM "
          "MV_BEREICH"}},
        {"insert: pairs in reverse order of the calls",
         [](SQLDefinition &q) {
             q.SQLInsert(15);
             // The field name gets the prefix of the target table, so CODE becomes BA_CODE. Each
             // new pair goes in front of the earlier ones, which is why TYP, set last, is written
             // first. Texts are quoted, numbers are not.
             q.SQLSet("CODE", "A1");
             q.SQLSet("TYP", 1);
             return q.SQL();
         },
         {" INSERT INTO MV_BEREICH (BA_TYP, BA_CODE) VALUES (1, 'A1')",
          " INSERT INTO MV_BEREICH (BA_TYP, BA_CODE) VALUES (1, 'A1')",
          " INSERT INTO MV_BEREICH (BA_TYP, BA_CODE) VALUES (1, 'A1')",
          " INSERT INTO MV_BEREICH (BA_TYP, BA_CODE) VALUES (1, 'A1')"}},
        {"update: the later value of a field wins",
         [](SQLDefinition &q) {
             q.SQLUpdate(15);
             q.SQLSet("CODE", "A");
             q.SQLSet("BEZEICH", "X");
             // Matches the earlier CODE in spite of the lower case. The old pair is dropped and
             // the new one goes to the front, so the list turns from BEZEICH, CODE into CODE =
             // 'B', BEZEICH = 'X'.
             q.SQLSet("code", "B");
             q.SQLWhere("BA_RECID = 5");
             return q.SQL();
         },
         {"UPDATE MV_BEREICH SET BA_CODE = 'B', BA_BEZEICH = 'X' WHERE BA_RECID = 5",
          "UPDATE MV_BEREICH SET BA_CODE = 'B', BA_BEZEICH = 'X' WHERE BA_RECID = 5",
          "UPDATE MV_BEREICH SET BA_CODE = 'B', BA_BEZEICH = 'X' WHERE BA_RECID = 5",
          "UPDATE MV_BEREICH SET BA_CODE = 'B', BA_BEZEICH = 'X' WHERE BA_RECID = 5"}},
        {"update of all rows when the check is off",
         [](SQLDefinition &q) {
             // Without this switch an update that has no condition gives an empty text and a
             // message, as the test for refused statements shows. SQLUpdate starts a new statement
             // but leaves the switch on.
             q.SQLWhereCheckOff(true);
             q.SQLUpdate(15);
             q.SQLSet("CODE", "B");
             return q.SQL();
         },
         {"UPDATE MV_BEREICH SET BA_CODE = 'B'", "UPDATE MV_BEREICH SET BA_CODE = 'B'",
          "UPDATE MV_BEREICH SET BA_CODE = 'B'", "UPDATE MV_BEREICH SET BA_CODE = 'B'"}},
        {"delete of one record",
         [](SQLDefinition &q) {
             // Jet names the rows to delete as MV_BEREICH.*; the servers get nothing in that
             // place, which leaves two blanks before FROM.
             q.SQLDelete(15);
             q.SQLWhere("BA_RECID = 5");
             return q.SQL();
         },
         {" DELETE MV_BEREICH.* FROM MV_BEREICH WHERE BA_RECID = 5", " DELETE  FROM MV_BEREICH WHERE BA_RECID = 5",
          " DELETE  FROM MV_BEREICH WHERE BA_RECID = 5", " DELETE  FROM MV_BEREICH WHERE BA_RECID = 5"}},
        {"delete of all rows when the check is off",
         [](SQLDefinition &q) {
             q.SQLWhereCheckOff(true);
             q.SQLDelete(15);
             return q.SQL();
         },
         {" DELETE MV_BEREICH.* FROM MV_BEREICH", " DELETE  FROM MV_BEREICH", " DELETE  FROM MV_BEREICH",
          " DELETE  FROM MV_BEREICH"}},
        {"update and delete without a table give nothing",
         [](SQLDefinition &q) {
             // With an empty table name the statement cannot be built, and the result is an empty
             // text even though a value has been set.
             q.SQLUpdate("");
             q.SQLSet("X", 1);
             const QString update = q.SQL();
             q.SQLDelete("");
             return update + "|" + q.SQL();
         },
         {"|", "|", "|", "|"}},
    });
    // The count form leaves out the order; the statement read afterwards has it.
    for (int d = Jet; d <= Oracle; ++d) {
        SQLDefinition q = builder(d);
        areaSelect(q);
        EXPECT_EQ(q.SQLCount(), QString::fromUtf8(count));
        EXPECT_EQ(q.SQL(), QString::fromUtf8(select));
        // strlen counts bytes; that equals the number of characters here because the statement is
        // plain ASCII.
        EXPECT_EQ(q.SQLGetLength(), qint32(strlen(select)));
    }
    // The updates and deletes without a condition above had the check switched off, so nothing may
    // have raised a message.
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(SQLDefinitionClauses, UpdateOrDeleteWithoutWhereIsRefusedWithItsMessage)
{
    for (int d = Jet; d <= Oracle; ++d) {
        // Exactly one message is expected each time, so those of the previous dialect have to be
        // cleared first.
        testsupport::resetServices();
        SQLDefinition q = builder(d);
        q.SQLUpdate(15);
        q.SQLSet("CODE", "B");
        // The refusal shows as an empty statement; a caller has to test for that before running
        // it.
        EXPECT_EQ(q.SQL(), QString());
        // The message shows the statement that was refused.
        expectOneMessage(2411, 16, "UPDATE MV_BEREICH SET BA_CODE = 'B'");

        testsupport::resetServices();
        // The same builder is used again, since a new kind of statement discards the table and
        // values of the update.
        q.SQLDelete(15);
        // A condition of blanks counts as none, so the delete is refused just as if SQLWhere had
        // not been called.
        q.SQLWhere("   ");
        EXPECT_EQ(q.SQL(), QString());
        expectOneMessage(2412, 16, d == Jet ? " DELETE MV_BEREICH.* FROM MV_BEREICH" : " DELETE  FROM MV_BEREICH");
    }
}

TEST_F(SQLDefinitionClauses, SelectModifiersAndRowLimit)
{
    checkGolden({
        {"row limit",
         [](SQLDefinition &q) {
             q.SQLSelect("A");
             // Jet, SQL Server and SQL Anywhere get TOP 10. Oracle gets a condition on ROWNUM
             // instead; the comparison is strict, so a limit of 10 becomes ROWNUM < 11, and
             // without other conditions it brings its own WHERE.
             q.SQLMax(10);
             q.SQLFrom(15);
             return q.SQL();
         },
         {"SELECT  ALL TOP 10 A FROM MV_BEREICH", "SELECT  ALL TOP 10 A FROM MV_BEREICH",
          "SELECT  ALL TOP 10 A FROM MV_BEREICH", "SELECT  ALL A FROM MV_BEREICH WHERE  ROWNUM < 11"}},
        {"row limit after a condition",
         [](SQLDefinition &q) {
             q.SQLSelect("A");
             q.SQLFrom(15);
             q.SQLWhere("BA_TYP = 1");
             // The limit may be set after the table and the condition. On Oracle it is joined to
             // them with AND, here as ROWNUM < 2.
             q.SQLMax(1);
             return q.SQL();
         },
         {"SELECT  ALL TOP 1 A FROM MV_BEREICH WHERE BA_TYP = 1", "SELECT  ALL TOP 1 A FROM MV_BEREICH WHERE BA_TYP = 1",
          "SELECT  ALL TOP 1 A FROM MV_BEREICH WHERE BA_TYP = 1",
          "SELECT  ALL A FROM MV_BEREICH WHERE BA_TYP = 1 AND  ROWNUM < 2"}},
        {"DISTINCTROW on Jet only",
         [](SQLDefinition &q) {
             // Asks for DISTINCTROW, which is written for Jet alone; the servers get DISTINCT.
             // SQLIsDistinct answers true for both forms.
             q.SQLSelectDist("A");
             q.SQLFrom(15);
             return q.SQL() + (q.SQLIsDistinct() ? "|distinct" : "");
         },
         {"SELECT  DISTINCTROW A FROM MV_BEREICH|distinct", "SELECT  DISTINCT A FROM MV_BEREICH|distinct",
          "SELECT  DISTINCT A FROM MV_BEREICH|distinct", "SELECT  DISTINCT A FROM MV_BEREICH|distinct"}},
        {"DISTINCT everywhere",
         [](SQLDefinition &q) {
             q.SQLSelectDistinct("A");
             q.SQLFrom(15);
             return q.SQL();
         },
         {"SELECT  DISTINCT A FROM MV_BEREICH", "SELECT  DISTINCT A FROM MV_BEREICH",
          "SELECT  DISTINCT A FROM MV_BEREICH", "SELECT  DISTINCT A FROM MV_BEREICH"}},
        {"replacing the list keeps the rest",
         [](SQLDefinition &q) {
             q.SQLSelectDistinct("A");
             q.SQLFrom(15);
             // Replaces the field list together with its modifier: DISTINCT goes back to ALL, and
             // the table stays. SQLSelect in its place would discard the table as well.
             q.SQLSelectOver("B");
             const QString all = q.SQL();
             q.SQLSelectOverDist("C");
             return all + "|" + q.SQL();
         },
         {"SELECT  ALL B FROM MV_BEREICH|SELECT  DISTINCTROW C FROM MV_BEREICH",
          "SELECT  ALL B FROM MV_BEREICH|SELECT  DISTINCT C FROM MV_BEREICH",
          "SELECT  ALL B FROM MV_BEREICH|SELECT  DISTINCT C FROM MV_BEREICH",
          "SELECT  ALL B FROM MV_BEREICH|SELECT  DISTINCT C FROM MV_BEREICH"}},
        {"fields appended, a marked expression unwrapped",
         [](SQLDefinition &q) {
             // Begins with an empty list that SQLField fills; the first field added gets no comma
             // in front of it.
             q.SQLSelect("");
             q.SQLField("A");
             // The marker tells the builder that this is an expression and not a field name. It is
             // taken off again, so the statement shows a bare COUNT(*).
             q.SQLField(DBTOOLS::FeldMarker("COUNT(*)"));
             q.SQLFrom(15);
             return q.SQL();
         },
         {"SELECT  ALL A, COUNT(*) FROM MV_BEREICH", "SELECT  ALL A, COUNT(*) FROM MV_BEREICH",
          "SELECT  ALL A, COUNT(*) FROM MV_BEREICH", "SELECT  ALL A, COUNT(*) FROM MV_BEREICH"}},
        {"select into another table",
         [](SQLDefinition &q) {
             q.SQLSelect("*");
             q.SQLFrom(15);
             // The first argument says whether the target lies in a foreign database. With true,
             // as in the password test below, an IN clause is added.
             q.SQLSelectInto(false, "MV_TMP");
             q.SQLWhere("BA_TYP = 1");
             return q.SQL();
         },
         {"SELECT  ALL * INTO MV_TMP FROM MV_BEREICH WHERE BA_TYP = 1",
          "SELECT  ALL * INTO MV_TMP FROM MV_BEREICH WHERE BA_TYP = 1",
          "SELECT  ALL * INTO MV_TMP FROM MV_BEREICH WHERE BA_TYP = 1",
          "SELECT  ALL * INTO MV_TMP FROM MV_BEREICH WHERE BA_TYP = 1"}},
        {"insert from a select",
         [](SQLDefinition &q) {
             q.SQLSelect("BA_CODE, BA_BEZEICH");
             q.SQLFrom(15);
             q.SQLWhere("BA_TYP = 1");
             // Unlike SQLSelect, SQLUpdate or SQLDelete, this call does not start over: the select
             // built so far becomes the source of the insert.
             q.SQLInsertInto(false, 16);
             // With a select as source, SQLSet only names the target columns; the values are not
             // written, so empty ones will do.
             q.SQLSet("CODE", Variant());
             q.SQLSet("BEZEICH", Variant());
             return q.SQL() + (q.SQLIsInsert() ? "|insert" : "");
         },
         {" INSERT INTO MV_KONZENTRATIONEN (KO_BEZEICH, KO_CODE)  SELECT  ALL BA_CODE, BA_BEZEICH FROM MV_BEREICH "
          "WHERE BA_TYP = 1|insert",
          " INSERT INTO MV_KONZENTRATIONEN (KO_BEZEICH, KO_CODE)  SELECT  ALL BA_CODE, BA_BEZEICH FROM MV_BEREICH "
          "WHERE BA_TYP = 1|insert",
          " INSERT INTO MV_KONZENTRATIONEN (KO_BEZEICH, KO_CODE)  SELECT  ALL BA_CODE, BA_BEZEICH FROM MV_BEREICH "
          "WHERE BA_TYP = 1|insert",
          " INSERT INTO MV_KONZENTRATIONEN (KO_BEZEICH, KO_CODE)  SELECT  ALL BA_CODE, BA_BEZEICH FROM MV_BEREICH "
          "WHERE BA_TYP = 1|insert"}},
        {"group by with having; having alone is not written",
         [](SQLDefinition &q) {
             q.SQLSelect("BA_TYP, COUNT(*)");
             q.SQLFrom(15);
             // A HAVING without GROUP BY is kept but not written, so the first text lacks it. Once
             // SQLGroup has been called, the same condition appears.
             q.SQLHaving("COUNT(*) > 1");
             const QString without = q.SQL();
             q.SQLGroup("BA_TYP");
             // An empty group adds neither a field nor a comma.
             q.SQLGroup("");
             q.SQLHavingOr("COUNT(*) = 0");
             q.SQLOrder("BA_TYP");
             // Called without an argument, SQLGroup and SQLHaving return the clause gathered so
             // far, without its keyword.
             return without + "|" + q.SQL() + "|" + q.SQLGroup() + "|" + q.SQLHaving();
         },
         {"SELECT  ALL BA_TYP, COUNT(*) FROM MV_BEREICH|SELECT  ALL BA_TYP, COUNT(*) FROM MV_BEREICH GROUP BY BA_TYP "
          "HAVING COUNT(*) > 1 OR COUNT(*) = 0 ORDER BY BA_TYP|BA_TYP|COUNT(*) > 1 OR COUNT(*) = 0",
          "SELECT  ALL BA_TYP, COUNT(*) FROM MV_BEREICH|SELECT  ALL BA_TYP, COUNT(*) FROM MV_BEREICH GROUP BY BA_TYP "
          "HAVING COUNT(*) > 1 OR COUNT(*) = 0 ORDER BY BA_TYP|BA_TYP|COUNT(*) > 1 OR COUNT(*) = 0",
          "SELECT  ALL BA_TYP, COUNT(*) FROM MV_BEREICH|SELECT  ALL BA_TYP, COUNT(*) FROM MV_BEREICH GROUP BY BA_TYP "
          "HAVING COUNT(*) > 1 OR COUNT(*) = 0 ORDER BY BA_TYP|BA_TYP|COUNT(*) > 1 OR COUNT(*) = 0",
          "SELECT  ALL BA_TYP, COUNT(*) FROM MV_BEREICH|SELECT  ALL BA_TYP, COUNT(*) FROM MV_BEREICH GROUP BY BA_TYP "
          "HAVING COUNT(*) > 1 OR COUNT(*) = 0 ORDER BY BA_TYP|BA_TYP|COUNT(*) > 1 OR COUNT(*) = 0"}},
        {"conditions joined by AND, OR and as written",
         [](SQLDefinition &q) {
             q.SQLSelect("*");
             q.SQLFrom(15);
             q.SQLWhere("BA_TYP = 1");
             // Blank conditions are skipped, so no dangling AND arises; the empty order further
             // down is skipped the same way.
             q.SQLWhere("  ");
             // No brackets are added. In SQL, AND binds more tightly than OR, so the finished
             // condition reads as BA_TYP = 1 OR (BA_TYP = 2 AND BA_NOPRINT = 0).
             q.SQLWhereOr("BA_TYP = 2");
             // This text is appended as it stands, so it has to bring its own AND or OR.
             q.SQLWhereZusatz("AND BA_NOPRINT = 0");
             q.SQLOrder("BA_CODE");
             q.SQLOrder("");
             q.SQLOrder("BA_TYP");
             return q.SQL();
         },
         {"SELECT  ALL * FROM MV_BEREICH WHERE BA_TYP = 1 OR BA_TYP = 2 AND BA_NOPRINT = 0 ORDER BY BA_CODE, BA_TYP",
          "SELECT  ALL * FROM MV_BEREICH WHERE BA_TYP = 1 OR BA_TYP = 2 AND BA_NOPRINT = 0 ORDER BY BA_CODE, BA_TYP",
          "SELECT  ALL * FROM MV_BEREICH WHERE BA_TYP = 1 OR BA_TYP = 2 AND BA_NOPRINT = 0 ORDER BY BA_CODE, BA_TYP",
          "SELECT  ALL * FROM MV_BEREICH WHERE BA_TYP = 1 OR BA_TYP = 2 AND BA_NOPRINT = 0 ORDER BY BA_CODE, BA_TYP"}},
        {"a new kind starts over; the switches stay",
         [](SQLDefinition &q) {
             q.SQLWhereCheckOff(true);
             q.SQLSelect("A");
             q.SQLFrom(15);
             q.SQLWhere("BA_TYP = 1");
             q.SQLMax(3);
             // The second select discards the first one's table, condition and row limit, so no
             // TOP 3 appears. The switch for the condition check belongs to the builder, not to
             // the statement, and survives.
             q.SQLSelect("B");
             q.SQLFrom(16);
             return q.SQL() + (q.SQLWhereCheckOff() ? "|check off" : "");
         },
         {"SELECT  ALL B FROM MV_KONZENTRATIONEN|check off", "SELECT  ALL B FROM MV_KONZENTRATIONEN|check off",
          "SELECT  ALL B FROM MV_KONZENTRATIONEN|check off", "SELECT  ALL B FROM MV_KONZENTRATIONEN|check off"}},
    });
}

TEST_F(SQLDefinitionClauses, HandWrittenStatementsAndTheTopClause)
{
    checkGolden({
        {"TOP goes on servers",
         [](SQLDefinition &q) {
             // With an argument SQL stores a hand-written statement; without one it returns the
             // finished text. The TOP clause is dropped for the servers and not translated: Oracle
             // gets no ROWNUM in its place.
             q.SQL("SELECT TOP 5 * FROM MV_BEREICH");
             return q.SQL();
         },
         {"SELECT TOP 5 * FROM MV_BEREICH", "SELECT  * FROM MV_BEREICH", "SELECT  * FROM MV_BEREICH",
          "SELECT  * FROM MV_BEREICH"}},
        {"a hand-written statement wins over other parts, converted",
         [](SQLDefinition &q) {
             q.SQLFrom(16);
             q.SQLWhere("X = 1");
             // The table 16 and the condition X = 1 set before are ignored. The text still goes
             // through the conversion for the dialect: for the servers the wildcard * becomes %,
             // and Oracle also compares UPPER(BA_CODE).
             q.SQL("SELECT TOP 5 * FROM MV_BEREICH WHERE BA_CODE LIKE " + S("A*"));
             return q.SQL();
         },
         {"SELECT TOP 5 * FROM MV_BEREICH WHERE BA_CODE LIKE 'A*'",
          "SELECT  * FROM MV_BEREICH WHERE BA_CODE LIKE 'A%'", "SELECT  * FROM MV_BEREICH WHERE BA_CODE LIKE 'A%'",
          "SELECT  * FROM MV_BEREICH WHERE  UPPER(BA_CODE) LIKE 'A%'"}},
        {"only TOP n goes, never a word that begins with TOP",
         [](SQLDefinition &q) {
             // Needs more than a search for the letters TOP: TOPIC, TOP_X and STOP contain them,
             // and ' TOP 3' is a value in quotes. In the second statement only the clause goes and
             // the field TOPIC stays.
             q.SQL("SELECT TOPIC, TOP_X, STOP FROM T WHERE A = ' TOP 3' ORDER BY TOPIC");
             const QString words = q.SQL();
             q.SQL("SELECT TOP 3 TOPIC FROM T");
             return words + "|" + q.SQL();
         },
         {"SELECT TOPIC, TOP_X, STOP FROM T WHERE A = ' TOP 3' ORDER BY TOPIC|SELECT TOP 3 TOPIC FROM T",
          "SELECT TOPIC, TOP_X, STOP FROM T WHERE A = ' TOP 3' ORDER BY TOPIC|SELECT  TOPIC FROM T",
          "SELECT TOPIC, TOP_X, STOP FROM T WHERE A = ' TOP 3' ORDER BY TOPIC|SELECT  TOPIC FROM T",
          "SELECT TOPIC, TOP_X, STOP FROM T WHERE A = ' TOP 3' ORDER BY TOPIC|SELECT  TOPIC FROM T"}},
        {"TOP n PERCENT, and PERCENT elsewhere",
         [](SQLDefinition &q) {
             // PERCENT belongs to the clause and goes with it, leaving one blank after SELECT
             // where a plain TOP 5 leaves two.
             q.SQL("SELECT TOP 10 PERCENT A FROM T");
             const QString percent = q.SQL();
             // Here PERCENT is the beginning of a field name further along the list and must stay.
             q.SQL("SELECT TOP 5 A, PERCENT_X FROM T");
             return percent + "|" + q.SQL();
         },
         {"SELECT TOP 10 PERCENT A FROM T|SELECT TOP 5 A, PERCENT_X FROM T",
          "SELECT A FROM T|SELECT  A, PERCENT_X FROM T", "SELECT A FROM T|SELECT  A, PERCENT_X FROM T",
          "SELECT A FROM T|SELECT  A, PERCENT_X FROM T"}},
        {"a TOP at the start of the select list",
         [](SQLDefinition &q) {
             // A TOP typed into the field list is removed for the servers, while a limit set
             // through SQLMax does reach SQL Server and SQL Anywhere as TOP. A row limit meant for
             // them has to go through SQLMax.
             q.SQLSelect("TOP 3 A");
             q.SQLFrom(15);
             return q.SQL();
         },
         {"SELECT  ALL TOP 3 A FROM MV_BEREICH", "SELECT  ALL  A FROM MV_BEREICH", "SELECT  ALL  A FROM MV_BEREICH",
          "SELECT  ALL  A FROM MV_BEREICH"}},
    });
}

TEST_F(SQLDefinitionClauses, JoinsFromAndAliases)
{
    // The arguments of SQLJoin are the left table, its field, the right table and its field. Each
    // further join wraps the earlier ones in brackets and takes the whole as its left side.
    auto objects = [](SQLDefinition &q) {
        q.SQLSelect("CHE_BEZEICH");
        q.SQLFrom(201);
        q.SQLJoin(201, "GRUPPE", 10, "RECID");
        // CHE_SYMBOL already has the prefix of table 201 and stays as it is, while GRUPPE above
        // becomes CHE_GRUPPE.
        q.SQLJoin(201, "CHE_SYMBOL", 200, "RECID");
        return q.SQL() + (q.SQLCheckJoin() ? "|join" : "");
    };
    checkGolden({
        {"two left joins", objects,
         {"SELECT  ALL CHE_BEZEICH FROM ( ( MV_CHECKPOINT LEFT JOIN MV_GRUPPEN ON "
          "MV_CHECKPOINT.CHE_GRUPPE=MV_GRUPPEN.GRP_RECID) LEFT JOIN MV_SYMBOLE ON "
          "MV_CHECKPOINT.CHE_SYMBOL=MV_SYMBOLE.SYM_RECID)|join",
          "SELECT  ALL CHE_BEZEICH FROM ( ( MV_CHECKPOINT LEFT OUTER JOIN MV_GRUPPEN ON "
          "MV_CHECKPOINT.CHE_GRUPPE=MV_GRUPPEN.GRP_RECID) LEFT OUTER JOIN MV_SYMBOLE ON "
          "MV_CHECKPOINT.CHE_SYMBOL=MV_SYMBOLE.SYM_RECID)|join",
          "SELECT  ALL CHE_BEZEICH FROM ( ( MV_CHECKPOINT LEFT OUTER JOIN MV_GRUPPEN ON "
          "MV_CHECKPOINT.CHE_GRUPPE=MV_GRUPPEN.GRP_RECID) LEFT OUTER JOIN MV_SYMBOLE ON "
          "MV_CHECKPOINT.CHE_SYMBOL=MV_SYMBOLE.SYM_RECID)|join",
          "SELECT  ALL CHE_BEZEICH FROM ( ( MV_CHECKPOINT LEFT OUTER JOIN MV_GRUPPEN  ON "
          "MV_CHECKPOINT.CHE_GRUPPE=MV_GRUPPEN.GRP_RECID) LEFT OUTER JOIN MV_SYMBOLE  ON "
          "MV_CHECKPOINT.CHE_SYMBOL=MV_SYMBOLE.SYM_RECID)|join"}},
        {"a right join with an alias, then a left join again",
         [](SQLDefinition &q) {
             q.SQLSelect("A");
             q.SQLFrom(203);
             // Applies to the next join only; the one after it is a left join again without any
             // reset.
             q.SQLSetRightJoin(true);
             // The alias C stands for the table in the ON condition, but the field still gets the
             // prefix of table 201, hence C.CHE_RECID. Oracle writes the alias without "as".
             q.SQLJoin(203, "OBJEKT", 201, "RECID", "C");
             // Tables given by name work too. T is not registered, so Y gets no prefix.
             q.SQLJoin("MV_PLANUNG", "PLA_X", "T", "Y");
             return q.SQL();
         },
         {"SELECT  ALL A FROM ( ( MV_PLANUNG RIGHT JOIN MV_CHECKPOINT as C ON MV_PLANUNG.PLA_OBJEKT=C.CHE_RECID) "
          "LEFT JOIN T ON MV_PLANUNG.PLA_X=T.Y)",
          "SELECT  ALL A FROM ( ( MV_PLANUNG RIGHT OUTER JOIN MV_CHECKPOINT as C ON "
          "MV_PLANUNG.PLA_OBJEKT=C.CHE_RECID) LEFT OUTER JOIN T ON MV_PLANUNG.PLA_X=T.Y)",
          "SELECT  ALL A FROM ( ( MV_PLANUNG RIGHT OUTER JOIN MV_CHECKPOINT as C ON "
          "MV_PLANUNG.PLA_OBJEKT=C.CHE_RECID) LEFT OUTER JOIN T ON MV_PLANUNG.PLA_X=T.Y)",
          "SELECT  ALL A FROM ( ( MV_PLANUNG RIGHT OUTER JOIN MV_CHECKPOINT C  ON "
          "MV_PLANUNG.PLA_OBJEKT=C.CHE_RECID) LEFT OUTER JOIN T  ON MV_PLANUNG.PLA_X=T.Y)"}},
        {"update with a join",
         [](SQLDefinition &q) {
             q.SQLUpdate(210);
             // SQL Server wants the join in a FROM clause after SET; the other three write it
             // directly after the table being updated.
             q.SQLJoin(210, "PLAN", 203, "RECID");
             q.SQLSet("GRUPPE", 7);
             // PLA_NOTE already carries the prefix of the joined table and is left alone, while
             // GRUPPE gets PR_ from the table being updated.
             q.SQLSet("PLA_NOTE", "x");
             q.SQLWhere("PLA_ABLAUF = 2");
             return q.SQL();
         },
         {"UPDATE MV_PLANRELA LEFT JOIN MV_PLANUNG ON MV_PLANRELA.PR_PLAN=MV_PLANUNG.PLA_RECID SET PLA_NOTE = 'x', "
          "PR_GRUPPE = 7 WHERE PLA_ABLAUF = 2",
          "UPDATE MV_PLANRELA SET PLA_NOTE = 'x', PR_GRUPPE = 7 FROM MV_PLANRELA LEFT OUTER JOIN MV_PLANUNG ON "
          "MV_PLANRELA.PR_PLAN=MV_PLANUNG.PLA_RECID WHERE PLA_ABLAUF = 2",
          "UPDATE MV_PLANRELA LEFT OUTER JOIN MV_PLANUNG ON MV_PLANRELA.PR_PLAN=MV_PLANUNG.PLA_RECID SET PLA_NOTE = "
          "'x', PR_GRUPPE = 7 WHERE PLA_ABLAUF = 2",
          "UPDATE MV_PLANRELA LEFT OUTER JOIN MV_PLANUNG  ON MV_PLANRELA.PR_PLAN=MV_PLANUNG.PLA_RECID SET PLA_NOTE = "
          "'x', PR_GRUPPE = 7 WHERE PLA_ABLAUF = 2"}},
        {"delete with a join",
         [](SQLDefinition &q) {
             q.SQLDelete(210);
             // SQL Anywhere names the target table first and gives the join in a second FROM. Jet
             // marks the target through MV_PLANRELA.* so that the joined table is not meant.
             q.SQLJoin(210, "PLAN", 203, "RECID");
             q.SQLWhere("PLA_ABLAUF = 2");
             return q.SQL();
         },
         {" DELETE MV_PLANRELA.* FROM ( MV_PLANRELA LEFT JOIN MV_PLANUNG ON MV_PLANRELA.PR_PLAN=MV_PLANUNG.PLA_RECID) "
          "WHERE PLA_ABLAUF = 2",
          " DELETE  FROM ( MV_PLANRELA LEFT OUTER JOIN MV_PLANUNG ON MV_PLANRELA.PR_PLAN=MV_PLANUNG.PLA_RECID) WHERE "
          "PLA_ABLAUF = 2",
          " DELETE  FROM MV_PLANRELA FROM ( MV_PLANRELA LEFT OUTER JOIN MV_PLANUNG ON "
          "MV_PLANRELA.PR_PLAN=MV_PLANUNG.PLA_RECID) WHERE PLA_ABLAUF = 2",
          " DELETE  FROM ( MV_PLANRELA LEFT OUTER JOIN MV_PLANUNG  ON MV_PLANRELA.PR_PLAN=MV_PLANUNG.PLA_RECID) WHERE "
          "PLA_ABLAUF = 2"}},
        {"table alias in FROM",
         [](SQLDefinition &q) {
             q.SQLSelect("A.BA_CODE");
             q.SQLFromAlias(15, "A");
             const QString text = q.SQL();
             // Replaces the first FROM entry instead of adding to it, as the text read back shows.
             // The alias may also be a number, which is written as that table's name.
             q.SQLFromAlias("MV_X", 16);
             return text + "|" + q.SQLFrom();
         },
         {"SELECT  ALL A.BA_CODE FROM MV_BEREICH AS A|MV_X AS MV_KONZENTRATIONEN",
          "SELECT  ALL A.BA_CODE FROM MV_BEREICH AS A|MV_X AS MV_KONZENTRATIONEN",
          "SELECT  ALL A.BA_CODE FROM MV_BEREICH AS A|MV_X AS MV_KONZENTRATIONEN",
          "SELECT  ALL A.BA_CODE FROM MV_BEREICH A|MV_X MV_KONZENTRATIONEN"}},
        {"qualified fields of the select list",
         [](SQLDefinition &q) {
             q.SQLSelect("");
             q.SQLAlias(15, "CODE");
             // T is no registered table, so the field is written without a prefix.
             q.SQLAlias("T", "X");
             // The third argument replaces the table name in front of the field; the prefix still
             // comes from table 15, giving B.BA_CODE.
             q.SQLAlias(15, "CODE", "B");
             // A marked expression gets neither table nor prefix. The fourth argument is the name
             // of the output column.
             q.SQLAlias(15, DBTOOLS::FeldMarker("COUNT(*)"), Variant(), "N");
             // An alias given as number 10 is resolved to MV_GRUPPEN. The field keeps the prefix
             // of table 201, and the output column is named with the prefix of table 10, hence
             // "MV_GRUPPEN.CHE_BEZEICH as GRP_BEZEICH".
             q.SQLAlias(201, "BEZEICH", 10);
             // Here the table alias comes first, and the number after it only supplies the prefix
             // for CODE.
             q.SQLAliasOld("G", 10, "CODE", "GC");
             // An empty first argument leaves the field without table and prefix.
             q.SQLAlias(Variant(), "X");
             q.SQLFrom(15);
             // SQLNoParser shows the stored form, in which the first field is still
             // BEREICH_ID.CODE. SQLField returns the same list with the logical names expanded.
             return q.SQLNoParser() + "|" + q.SQLField();
         },
         {"SELECT  ALL BEREICH_ID.CODE, T.X, B.BA_CODE, COUNT(*) as N, MV_GRUPPEN.CHE_BEZEICH as GRP_BEZEICH, "
          "G.GRP_CODE as GC, X FROM MV_BEREICH|MV_BEREICH.BA_CODE, T.X, B.BA_CODE, COUNT(*) as N, "
          "MV_GRUPPEN.CHE_BEZEICH as GRP_BEZEICH, G.GRP_CODE as GC, X",
          "SELECT  ALL BEREICH_ID.CODE, T.X, B.BA_CODE, COUNT(*) as N, MV_GRUPPEN.CHE_BEZEICH as GRP_BEZEICH, "
          "G.GRP_CODE as GC, X FROM MV_BEREICH|MV_BEREICH.BA_CODE, T.X, B.BA_CODE, COUNT(*) as N, "
          "MV_GRUPPEN.CHE_BEZEICH as GRP_BEZEICH, G.GRP_CODE as GC, X",
          "SELECT  ALL BEREICH_ID.CODE, T.X, B.BA_CODE, COUNT(*) as N, MV_GRUPPEN.CHE_BEZEICH as GRP_BEZEICH, "
          "G.GRP_CODE as GC, X FROM MV_BEREICH|MV_BEREICH.BA_CODE, T.X, B.BA_CODE, COUNT(*) as N, "
          "MV_GRUPPEN.CHE_BEZEICH as GRP_BEZEICH, G.GRP_CODE as GC, X",
          "SELECT  ALL BEREICH_ID.CODE, T.X, B.BA_CODE, COUNT(*) as N, MV_GRUPPEN.CHE_BEZEICH as GRP_BEZEICH, "
          "G.GRP_CODE as GC, X FROM MV_BEREICH|MV_BEREICH.BA_CODE, T.X, B.BA_CODE, COUNT(*) as N, "
          "MV_GRUPPEN.CHE_BEZEICH as GRP_BEZEICH, G.GRP_CODE as GC, X"}},
        {"logical names, expanded for all tables or the given ones",
         [](SQLDefinition &q) {
             q.SQLSelect("BEREICH_ID.CODE, PLAN_ID.OBJEKT");
             q.SQLFrom("BEREICH_ID, PLAN_ID");
             q.SQLWhere("BEREICH_ID.TYP = 1");
             // SQL expands the names of all tables, SQLExt(203) only those of PLAN_ID. That the
             // second text still contains BEREICH_ID shows that assembling does not change the
             // stored parts. SQLWhere without an argument returns its clause expanded.
             return q.SQL() + "|" + q.SQLExt(203) + "|" + q.SQLWhere();
         },
         {"SELECT  ALL MV_BEREICH.BA_CODE, MV_PLANUNG.PLA_OBJEKT FROM MV_BEREICH, MV_PLANUNG WHERE MV_BEREICH.BA_TYP = "
          "1|SELECT  ALL BEREICH_ID.CODE, MV_PLANUNG.PLA_OBJEKT FROM BEREICH_ID, MV_PLANUNG WHERE BEREICH_ID.TYP = "
          "1|MV_BEREICH.BA_TYP = 1",
          "SELECT  ALL MV_BEREICH.BA_CODE, MV_PLANUNG.PLA_OBJEKT FROM MV_BEREICH, MV_PLANUNG WHERE MV_BEREICH.BA_TYP = "
          "1|SELECT  ALL BEREICH_ID.CODE, MV_PLANUNG.PLA_OBJEKT FROM BEREICH_ID, MV_PLANUNG WHERE BEREICH_ID.TYP = "
          "1|MV_BEREICH.BA_TYP = 1",
          "SELECT  ALL MV_BEREICH.BA_CODE, MV_PLANUNG.PLA_OBJEKT FROM MV_BEREICH, MV_PLANUNG WHERE MV_BEREICH.BA_TYP = "
          "1|SELECT  ALL BEREICH_ID.CODE, MV_PLANUNG.PLA_OBJEKT FROM BEREICH_ID, MV_PLANUNG WHERE BEREICH_ID.TYP = "
          "1|MV_BEREICH.BA_TYP = 1",
          "SELECT  ALL MV_BEREICH.BA_CODE, MV_PLANUNG.PLA_OBJEKT FROM MV_BEREICH, MV_PLANUNG WHERE MV_BEREICH.BA_TYP = "
          "1|SELECT  ALL BEREICH_ID.CODE, MV_PLANUNG.PLA_OBJEKT FROM BEREICH_ID, MV_PLANUNG WHERE BEREICH_ID.TYP = "
          "1|MV_BEREICH.BA_TYP = 1"}},
    });
}

TEST_F(SQLDefinitionClauses, ProtectedVerticalBarComesBackInEveryKind)
{
    // The same condition is added to each kind of statement, so a kind that failed to restore the
    // bar in the value would show up on its own.
    auto where = [](SQLDefinition &q) { q.SQLWhere("BA_CODE = " + S("A|B")); };
    checkGolden({
        {"select",
         [&](SQLDefinition &q) {
             q.SQLSelect("*");
             q.SQLFrom(15);
             where(q);
             return q.SQL();
         },
         {"SELECT  ALL * FROM MV_BEREICH WHERE BA_CODE = 'A|B'", "SELECT  ALL * FROM MV_BEREICH WHERE BA_CODE = 'A|B'",
          "SELECT  ALL * FROM MV_BEREICH WHERE BA_CODE = 'A|B'", "SELECT  ALL * FROM MV_BEREICH WHERE BA_CODE = 'A|B'"}},
        {"insert from select",
         [&](SQLDefinition &q) {
             q.SQLSelect("BA_CODE");
             q.SQLFrom(15);
             where(q);
             q.SQLInsertInto(false, 16);
             // The 0 is not written, because the values come from the select; the call only names
             // the target column.
             q.SQLSet("CODE", 0);
             return q.SQL();
         },
         {" INSERT INTO MV_KONZENTRATIONEN (KO_CODE)  SELECT  ALL BA_CODE FROM MV_BEREICH WHERE BA_CODE = 'A|B'",
          " INSERT INTO MV_KONZENTRATIONEN (KO_CODE)  SELECT  ALL BA_CODE FROM MV_BEREICH WHERE BA_CODE = 'A|B'",
          " INSERT INTO MV_KONZENTRATIONEN (KO_CODE)  SELECT  ALL BA_CODE FROM MV_BEREICH WHERE BA_CODE = 'A|B'",
          " INSERT INTO MV_KONZENTRATIONEN (KO_CODE)  SELECT  ALL BA_CODE FROM MV_BEREICH WHERE BA_CODE = 'A|B'"}},
        {"update",
         [&](SQLDefinition &q) {
             q.SQLUpdate(15);
             q.SQLSet("TYP", 1);
             where(q);
             return q.SQL();
         },
         {"UPDATE MV_BEREICH SET BA_TYP = 1 WHERE BA_CODE = 'A|B'", "UPDATE MV_BEREICH SET BA_TYP = 1 WHERE BA_CODE = 'A|B'",
          "UPDATE MV_BEREICH SET BA_TYP = 1 WHERE BA_CODE = 'A|B'",
          "UPDATE MV_BEREICH SET BA_TYP = 1 WHERE BA_CODE = 'A|B'"}},
        {"delete",
         [&](SQLDefinition &q) {
             q.SQLDelete(15);
             where(q);
             return q.SQL();
         },
         {" DELETE MV_BEREICH.* FROM MV_BEREICH WHERE BA_CODE = 'A|B'", " DELETE  FROM MV_BEREICH WHERE BA_CODE = 'A|B'",
          " DELETE  FROM MV_BEREICH WHERE BA_CODE = 'A|B'", " DELETE  FROM MV_BEREICH WHERE BA_CODE = 'A|B'"}},
    });
}

TEST_F(SQLDefinitionClauses, ForeignDatabaseClauseNeverCarriesThePassword)
{
    SQLDefinition jet = builder(Jet);
    jet.SQLSelect("*");
    jet.SQLFrom(15);
    // With true, the target lies in the foreign database, and the path of the database file is
    // written into an IN clause after the table name.
    jet.SQLInsertInto(true, "MV_COPY");
    EXPECT_EQ(jet.SQL(), " INSERT INTO MV_COPY  IN '" + path("db/") + "kelvor.mdb'  SELECT  ALL * FROM MV_BEREICH");
    // The insert into a foreign database has switched off the use of sequences as a side effect.
    EXPECT_TRUE(jet.SQLNoSequence());

    // The password is stored encoded in the settings file. The old definition has to be reset
    // before the new one is read.
    writeIni("[SQL Server]\nServertype=MSSERVER\nServerPassword=" + DBTOOLS::EncodeText("geheim").toUtf8() + "\n");
    DBTOOLS::ResetServerDefinition();
    DBTOOLS::ReadServerDefinition();
    // Shows that the password was read and is part of the connection text. Without this check, the
    // last expectation could hold merely because there was no password to leak.
    ASSERT_TRUE(DBTOOLS::GetConnectString().contains("PWD={geheim}"));
    SQLDefinition server;
    // Mode 64 makes the builder write for the server; a builder without it writes Jet statements,
    // as the Oracle 8 test below shows.
    server.SQLRecordMode(64);
    server.SQLSelect("*");
    server.SQLFrom(15);
    server.SQLSelectInto(true, "MV_COPY");
    const QString text = server.SQL();
    // Only the beginning is compared. For a server the path is empty and the connection text
    // follows it in brackets.
    EXPECT_TRUE(text.startsWith("SELECT  ALL * INTO MV_COPY IN ''[ODBC;")) << text.toStdString();
    EXPECT_FALSE(text.contains("geheim"));
}

// Oracle before version 9 writes joins as "(+)" conditions and a table list.
TEST_F(SQLDefinitionClauses, OracleBefore9WritesJoinsAsConditions)
{
    useServer(Oracle, 8);
    SQLDefinition q;
    q.SQLRecordMode(64);
    q.SQLSelect("CHE_BEZEICH, GRP_BEZEICH");
    q.SQLFrom(201);
    // This old form has no JOIN keyword: the tables go into a comma list, and each join becomes a
    // condition with (+) behind the right-hand field, added with AND after the caller's own
    // condition.
    q.SQLJoin(201, "GRUPPE", 10, "RECID");
    q.SQLJoin(201, "SYMBOL", 200, "RECID", "S");
    // Joins the same table under the same alias S a second time. MV_SYMBOLE S must still appear
    // only once in the table list, while both conditions are written.
    q.SQLJoin(10, "SYMBOL", 200, "RECID", "S");
    q.SQLWhere("CHE_TYP = 1");
    const QString expected =
        "SELECT  ALL CHE_BEZEICH, GRP_BEZEICH FROM MV_CHECKPOINT, MV_GRUPPEN, MV_SYMBOLE S WHERE CHE_TYP = 1 AND "
        "MV_GRUPPEN.GRP_SYMBOL=S.SYM_RECID(+) AND MV_CHECKPOINT.CHE_GRUPPE=MV_GRUPPEN.GRP_RECID(+) AND "
        "MV_CHECKPOINT.CHE_SYMBOL=S.SYM_RECID(+)";
    EXPECT_EQ(q.SQL(), expected);
    EXPECT_EQ(q.SQL(), expected);  // assembling again adds nothing
    EXPECT_TRUE(q.SQLCheckJoin());

    // Without pass-through the Jet dialect writes ordinary joins.
    SQLDefinition jetMode;
    // No table is set here: the join brings its left table into FROM by itself. The server is
    // still Oracle 8, yet the wording LEFT JOIN is Jet's.
    jetMode.SQLSelect("A");
    jetMode.SQLJoin(201, "GRUPPE", 10, "RECID");
    EXPECT_EQ(jetMode.SQL(),
              "SELECT  ALL A FROM ( MV_CHECKPOINT LEFT JOIN MV_GRUPPEN  ON MV_CHECKPOINT.CHE_GRUPPE=MV_GRUPPEN.GRP_RECID)");

    // An unknown version counts as 10 when the type is set.
    useServer(Jet);
    SQLDefinition modern;
    // Switching from Jet to Oracle changes the type without naming a version. From version 9 on
    // joins are written out, so the text must contain LEFT OUTER JOIN and not the (+) conditions.
    modern.SQLServerType(Jet);
    modern.SQLServerType(Oracle);
    modern.SQLRecordMode(64);
    modern.SQLSelect("A");
    modern.SQLJoin(201, "GRUPPE", 10, "RECID");
    EXPECT_TRUE(modern.SQL().contains("LEFT OUTER JOIN")) << modern.SQL().toStdString();
}

TEST_F(SQLDefinitionClauses, OracleInsertTakesTheKeyFromTheSequence)
{
    TabellenDef def;
    def.TabName = "MV_SEQ";
    def.IDName = "SEQ_ID";
    def.Prefix = "SQ_";
    def.IsSQLTable = true;
    // Marks the key as generated. Table 15 is registered without it, and its Oracle insert in the
    // first test gets no key column.
    def.AutoRecid = true;
    // The record is empty after this call, so def cannot be used again below.
    DBTOOLS::SetTabDefinition(300, def);

    SQLDefinition q = builder(Oracle);
    q.SQLInsert(300);
    q.SQLSet("CODE", "A");
    // The key column and seq_MV_SEQ.nextval are added behind the caller's pairs; the sequence name
    // is "seq_" and the table name.
    EXPECT_EQ(q.SQL(), " INSERT INTO MV_SEQ (SQ_CODE, SQ_RECID) VALUES ('A', seq_MV_SEQ.nextval)");
    // The insert also leaves its table number behind as the last one used.
    EXPECT_EQ(DBTOOLS::GetLastTabNr(), 300);

    q.SQLSet("RECID", 7);  // a key given by the caller is kept
    // RECID was set last and so stands first, and no sequence value is added beside it.
    EXPECT_EQ(q.SQL(), " INSERT INTO MV_SEQ (SQ_RECID, SQ_CODE) VALUES (7, 'A')");

    // The switch outlasts the new insert begun in the next line, so RECID is left out altogether.
    q.SQLNoSequence(true);
    q.SQLInsert(300);
    q.SQLSet("CODE", "A");
    EXPECT_EQ(q.SQL(), " INSERT INTO MV_SEQ (SQ_CODE) VALUES ('A')");

    SQLDefinition fromSelect = builder(Oracle);
    fromSelect.SQLSelect("BA_CODE");
    fromSelect.SQLFrom(15);
    fromSelect.SQLInsertInto(false, 300);
    // With a select as source, the sequence value becomes one more column at the end of the select
    // list, in step with SQ_RECID at the end of the target columns.
    fromSelect.SQLSet("CODE", 0);
    EXPECT_EQ(fromSelect.SQL(),
              " INSERT INTO MV_SEQ (SQ_CODE, SQ_RECID)  SELECT  ALL BA_CODE, seq_MV_SEQ.nextval FROM MV_BEREICH");

    // Other servers have no sequences.
    SQLDefinition jet = builder(Jet);
    jet.SQLInsert(300);
    jet.SQLSet("CODE", "A");
    EXPECT_EQ(jet.SQL(), " INSERT INTO MV_SEQ (SQ_CODE) VALUES ('A')");
}

TEST_F(SQLDefinitionClauses, JoinOnAnUnknownServerTypeIsRefused)
{
    useServer(Jet);
    SQLDefinition q;
    // 7 is none of the server types the builder knows how to write a join for.
    q.SQLSetServerDefinition(7, 0);
    q.SQLRecordMode(64);
    q.SQLSelect("A");
    q.SQLFrom(15);
    q.SQLJoin(15, "X", 16, "Y");
    // The join is left out and reported, but the rest of the statement is still built, so an empty
    // result is no sign of this failure.
    EXPECT_EQ(q.SQLNoParser(), "SELECT  ALL A FROM MV_BEREICH");
    expectOneMessage(4, 48);
}

}  // namespace

namespace {

// The forms the engine's tests and benchmarks write as the builder writes
// them (tests/support/BuilderForms.h) are still the builder's own.
TEST_F(SQLDefinitionClauses, TheEnginesTestsWriteStatementsAsTheBuilderDoes)
{
    namespace bf = builderforms;
    // The expected forms are Jet's, for instance DISTINCTROW and TOP, so the server has to be Jet.
    useServer(Jet);
    // Pairs the calls on a builder with the text the helper functions compose. If the builder's
    // spacing or keywords change, the helpers have to change with it.
    struct Case {
        const char *name;
        std::function<void(SQLDefinition &)> build;
        QString expected;
    };
    const Case cases[] = {
        {"select with conditions and order",
         [](SQLDefinition &q) {
             q.SQLSelect("K, V");
             // A is not a registered table, so the name is written as given.
             q.SQLFrom(Variant("A"));
             q.SQLWhere("K > 1");
             // A second condition is joined with AND, which is why the expected text passes both
             // as one string.
             q.SQLWhere("V <> 'x'");
             q.SQLOrder("K");
         },
         bf::selectAll("K, V", "A", "K > 1 AND V <> 'x'", "K")},
        {"all columns", [](SQLDefinition &q) { q.SQLSelect("*"); q.SQLFrom(Variant("A")); },
         bf::selectAll("*", "A")},
        {"DISTINCT",
         [](SQLDefinition &q) {
             q.SQLSelectDistinct("V");
             q.SQLFrom(Variant("A"));
         },
         bf::select("DISTINCT", "V", "A")},
        {"DISTINCTROW",
         [](SQLDefinition &q) {
             q.SQLSelectDist("V");
             q.SQLFrom(Variant("A"));
         },
         bf::select("DISTINCTROW", "V", "A")},
        {"TOP n",
         [](SQLDefinition &q) {
             q.SQLSelect("K");
             // The helper treats the limit as part of the field list, while the builder takes it
             // by a separate call; the finished texts must agree.
             q.SQLMax(10);
             q.SQLFrom(Variant("A"));
             q.SQLOrder("K");
         },
         bf::selectAll(bf::top(10, "K"), "A", QString(), "K")},
        {"aliases and a bracketed name",
         [](SQLDefinition &q) {
             q.SQLSelect("");
             // The empty third argument leaves g as the table in front of the field. The fourth
             // names the output column.
             q.SQLAlias(Variant("g"), "NAME", Variant(), "GERAET");
             // The brackets keep a name with a blank and an umlaut together as one table name.
             q.SQLFromAlias(Variant("[Geräte Liste]"), Variant("g"));
         },
         bf::selectAll(bf::fieldAlias("g.NAME", "GERAET"), bf::tableAlias("[Geräte Liste]", "g"))},
        {"a comma list of tables",
         [](SQLDefinition &q) {
             q.SQLSelect("A.K, B.X");
             // A comma list is passed on as one text; the tables are then tied together by the
             // ordinary condition below.
             q.SQLFrom(Variant("A, B"));
             q.SQLWhere("B.A_ID = A.ID");
         },
         bf::selectAll("A.K, B.X", "A, B", "B.A_ID = A.ID")},
        {"two joins, one with an alias",
         [](SQLDefinition &q) {
             q.SQLSelect("A.K, B.X, c.X");
             q.SQLFrom(Variant("A"));
             q.SQLJoin(Variant("A"), "ID", Variant("B"), "A_ID");
             // The nested helper calls mirror the brackets: the first join is the left side of the
             // second. The alias c, not the table name C, appears in the ON condition.
             q.SQLJoin(Variant("A"), "ID", Variant("C"), "A_ID", Variant("c"));
         },
         bf::selectAll("A.K, B.X, c.X", bf::leftJoin(bf::leftJoin("A", "B", "", "A.ID=B.A_ID"), "C", "c",
                                                       "A.ID=c.A_ID"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new builder, so no part of one statement can reach the next.
        SQLDefinition q;
        c.build(q);
        EXPECT_EQ(q.SQL(), c.expected);
    }
    // Turns an ordinarily written select into the builder's form, with the double blank and ALL
    // after SELECT.
    EXPECT_EQ(bf::ofPlain("SELECT K FROM A"), bf::selectAll("K", "A"));
}

}  // namespace
