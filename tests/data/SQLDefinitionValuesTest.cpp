// Values, literals, markers and dialect expressions of the statement
// builder, as golden texts per dialect (Jet, SQL Server, SQL Anywhere, Oracle 10).

#include "platform/vb/Dates.h"
#include "tests/data/BuilderFixture.h"

using vb::Variant;

namespace {

// Pins how values become SQL text: quoted search strings, dates, field assignments, IN lists,
// BETWEEN bounds and the dialects' functions. DBTOOLS helpers first wrap values in markers, and
// the builder then replaces these with the wildcards and literals of its dialect. Golden cases
// give a lambda and four texts in the order Jet, SQL Server, SQL Anywhere, Oracle; those built
// with where() compare the condition alone. Quoting depends on the active server, so the server
// must be chosen before a value is quoted. S calls SQLString with its two middle flags off.
QString S(const QString &text, bool like = false, bool contains = false)
{
    return DBTOOLS::SQLString(text, like, false, false, contains);
}

// Day number plus fraction of a day, 44196 + 0.5868 for 14:05. The time shows whether a literal
// keeps it, and day 31 cannot pass for a month if the two were swapped.
const double newYearsEve = vb::DateSerial(2020, 12, 31) + vb::TimeSerial(14, 5, 0);

class SQLDefinitionValues : public BuilderFixture {};

TEST_F(SQLDefinitionValues, QuotedSearchTexts)
{
    useServer(Jet);
    // These are the raw marker texts, before a builder sees them. The apostrophe is doubled, the
    // bar is masked as µ°µ°µ and the star becomes §§§, which each dialect later replaces with its
    // own wildcard.
    EXPECT_EQ(S("O'Neil|A*"), QString::fromUtf8("'O''Neilµ°µ°µA§§§'"));
    // The contains flag puts the wildcard mark on both sides, while like alone appends it at the
    // end and so means "begins with".
    EXPECT_EQ(S("ab", true, true), QString::fromUtf8("'§§§ab§§§'"));
    EXPECT_EQ(S("ab", true), QString::fromUtf8("'ab§§§'"));
    // With wildcards off, star and question mark get marks of their own, so that the builder can
    // later tell them from real wildcards.
    EXPECT_EQ(DBTOOLS::SQLString("a*?", false, false, true), QString::fromUtf8("'aµ*µ*µµ?µ?µ'"));
    EXPECT_FALSE(DBTOOLS::HasApostrophe("ab"));
    EXPECT_TRUE(DBTOOLS::HasApostrophe("a'b"));
    useServer(Oracle);
    // For Oracle the text is put in upper case, umlauts included, to fit the UPPER() that the
    // builder sets around the column of a LIKE.
    EXPECT_EQ(S("müller", true), QString::fromUtf8("'MÜLLER§§§'"));

    // S is called inside the lambdas, not before them, because it reads the active server: quoted
    // ahead of the table, the texts would miss Oracle's upper case.
    checkGolden({
        {"apostrophe, bar and wildcard",
         [](SQLDefinition &q) { return where(q, [](SQLDefinition &c) { c.SQLWhere("BA_NAME = " + S("O'Neil|A*")); }); },
         {"BA_NAME = 'O''Neil|A*'", "BA_NAME = 'O''Neil|A%'", "BA_NAME = 'O''Neil|A%'", "BA_NAME = 'O''NEIL|A%'"}},
        {"contains",
         [](SQLDefinition &q) { return where(q, [](SQLDefinition &c) { c.SQLWhere("X LIKE " + S("ab", true, true)); }); },
         {"X LIKE '*ab*'", "X LIKE '%ab%'", "X LIKE '%ab%'", " UPPER(X) LIKE '%AB%'"}},
        {"one-character wildcard and NOT LIKE",
         [](SQLDefinition &q) {
             // The question mark stays in Jet and becomes "_" elsewhere. On Oracle the UPPER() has
             // to go around A.X alone, behind the opening bracket and before the NOT.
             return where(q, [](SQLDefinition &c) { c.SQLWhere("(A.X NOT LIKE " + S("a?") + ")"); });
         },
         {"(A.X NOT LIKE 'a?')", "(A.X NOT LIKE 'a_')", "(A.X NOT LIKE 'a_')", "( UPPER(A.X) NOT  LIKE 'A_')"}},
        {"several LIKE conditions, OR and a LIKE inside a value",
         [](SQLDefinition &q) {
             // The word "like" inside a quoted value must not be taken for the operator. Oracle
             // therefore gets three UPPER() calls, one for each real LIKE, also where two of them
             // stand in one SQLWhere text.
             return where(q, [](SQLDefinition &c) {
                 c.SQLWhere("A LIKE " + S("x like y") + " AND B LIKE " + S("z", true));
                 c.SQLWhereOr("C LIKE " + S("w"));
             });
         },
         {"A LIKE 'x like y' AND B LIKE 'z*' OR C LIKE 'w'", "A LIKE 'x like y' AND B LIKE 'z%' OR C LIKE 'w'",
          "A LIKE 'x like y' AND B LIKE 'z%' OR C LIKE 'w'",
          " UPPER(A) LIKE 'X LIKE Y' AND  UPPER(B) LIKE 'Z%' OR  UPPER(C) LIKE 'W'"}},
        {"no wildcards: star and question mark match themselves",
         [](SQLDefinition &q) {
             return where(q, [](SQLDefinition &c) {
                 // Star and question mark are wildcards in Jet only, so its pattern puts them in
                 // brackets. In the equality brackets would be compared as characters, so they are
                 // left out there. The wildcard at the end comes from the like flag and is still
                 // added.
                 c.SQLWhere("X LIKE " + DBTOOLS::SQLString("a*?", true, false, true) +
                            " AND Y = " + DBTOOLS::SQLString("b*?", false, false, true));
             });
         },
         {"X LIKE 'a[*][?]*' AND Y = 'b*?'", "X LIKE 'a*?%' AND Y = 'b*?'", "X LIKE 'a*?%' AND Y = 'b*?'",
          " UPPER(X) LIKE 'A*?%' AND Y = 'B*?'"}},
        {"a marked field expression as condition",
         [](SQLDefinition &q) { return where(q, [](SQLDefinition &c) { c.SQLWhere(DBTOOLS::FeldMarker("A = B")); }); },
         {"A = B", "A = B", "A = B", "A = B"}},
    });
}

TEST_F(SQLDefinitionValues, DateLiteralsAndMarkers)
{
    checkGolden({
        {"date literal",
         [](SQLDefinition &q) { return q.GetDatumFormat(Variant::date(newYearsEve)); },
         {"#12/31/2020 14:05:00#", "'31.12.2020 14:05:00'", "'2020/12/31 14:05:00'",
          "TO_DATE ('2020-12-31 14:05:00', 'YYYY-MM-DD HH24:MI:SS')"}},
        {"date marker in a condition",
         [](SQLDefinition &q) {
             // The marker carries the date without a dialect; the literal is chosen by the builder
             // that takes up the condition.
             return where(q, [](SQLDefinition &c) { c.SQLWhere("F > " + DBTOOLS::DatumMarker(Variant::date(newYearsEve))); });
         },
         {"F > #12/31/2020 14:05:00#", "F > '31.12.2020 14:05:00'", "F > '2020/12/31 14:05:00'",
          "F > TO_DATE ('2020-12-31 14:05:00', 'YYYY-MM-DD HH24:MI:SS')"}},
        {"a date without time, in a hand-written statement",
         [](SQLDefinition &q) {
             // Markers are converted in a statement passed in whole, too. A date without time is
             // written with 00:00:00, and the first of March shows the order of day and month:
             // 03/01 in Jet, 01.03 in SQL Server.
             q.SQL("SELECT * FROM T WHERE D = " + DBTOOLS::DatumMarker(Variant::date(vb::DateSerial(2021, 3, 1))));
             return q.SQL();
         },
         {"SELECT * FROM T WHERE D = #03/01/2021 00:00:00#", "SELECT * FROM T WHERE D = '01.03.2021 00:00:00'",
          "SELECT * FROM T WHERE D = '2021/03/01 00:00:00'",
          "SELECT * FROM T WHERE D = TO_DATE ('2021-03-01 00:00:00', 'YYYY-MM-DD HH24:MI:SS')"}},
        {"marker text that is no date stays a value",
         [](SQLDefinition &q) {
             // Text that cannot be read as a date is quoted as a whole, so its OR stays inside the
             // string and does not extend the condition.
             return where(q, [](SQLDefinition &c) { c.SQLWhere("F > " + DBTOOLS::DatumMarker("1 OR 1=1")); });
         },
         {"F > '1 OR 1=1'", "F > '1 OR 1=1'", "F > '1 OR 1=1'", "F > '1 OR 1=1'"}},
        {"bit test",
         [](SQLDefinition &q) {
             return where(q, [](SQLDefinition &c) {
                 c.SQLWhere(DBTOOLS::SubstringMarker("TYP", 16) + " AND " + DBTOOLS::SubstringMarker("ART", 2));
             });
         },
         {"TYP\\ 16 mod 2 = 1 AND ART\\ 2 mod 2 = 1", "TYP & 16=16 AND ART & 2=2", "TYP & 16=16 AND ART & 2=2",
          "MOD( TRUNC(TYP/ 16, 0) ,2 )= 1 AND MOD( TRUNC(ART/ 2, 0) ,2 )= 1"}},
        {"update values get their date markers converted",
         [](SQLDefinition &q) {
             q.SQLUpdate(15);
             // The outer field marker keeps SQLSet from quoting the value; the date marker inside
             // it is still turned into a literal.
             q.SQLSet("STAMP", DBTOOLS::FeldMarker(DBTOOLS::DatumMarker(Variant::date(newYearsEve))));
             q.SQLWhere("BA_RECID = 1");
             return q.SQL();
         },
         {"UPDATE MV_BEREICH SET BA_STAMP = #12/31/2020 14:05:00# WHERE BA_RECID = 1",
          "UPDATE MV_BEREICH SET BA_STAMP = '31.12.2020 14:05:00' WHERE BA_RECID = 1",
          "UPDATE MV_BEREICH SET BA_STAMP = '2020/12/31 14:05:00' WHERE BA_RECID = 1",
          "UPDATE MV_BEREICH SET BA_STAMP = TO_DATE ('2020-12-31 14:05:00', 'YYYY-MM-DD HH24:MI:SS') WHERE BA_RECID = 1"}},
    });

    // Without pass-through the Jet dialect is written on every server.
    useServer(Mssql);
    SQLDefinition q;
    EXPECT_EQ(q.GetDatumFormat(Variant::date(newYearsEve)), "#12/31/2020 14:05:00#");
    // An unknown server type has no literal.
    q.SQLSetServerDefinition(9, 0);
    // With mode 64 the builder follows its server type instead of writing Jet, so the unknown type
    // 9 takes effect.
    q.SQLRecordMode(64);
    EXPECT_EQ(q.GetDatumFormat(Variant::date(newYearsEve)), QString());
    // One message in all: the Jet literal before it was written silently.
    expectOneMessage(4, 48);
}

TEST_F(SQLDefinitionValues, FieldValuePairs)
{
    // Two lengths on either side of a limit, used below for the texts that get a blank appended.
    QString text256(256, QLatin1Char('x')), text255(255, QLatin1Char('y'));
    checkGolden({
        {"every kind of value",
         [](SQLDefinition &q) {
             // Fields come out last set first. Names and values are turned round together, so
             // BA_A, the last name, still meets 3.5, the last value.
             q.SQLInsert(15);
             q.SQLSet("A", 3.5);
             q.SQLSet("B", Variant::currency(2.25));
             q.SQLSet("C", qint16(3));
             q.SQLSet("D", 70000);
             q.SQLSet("E", Variant::byte(7));
             q.SQLSet("F", Variant::date(newYearsEve));
             q.SQLSet("G", Variant::null());
             q.SQLSet("H", DBTOOLS::FeldMarker("BA_X + 1"));
             // Blanks around a text are cut, and a text of nothing but blanks becomes Null in an
             // insert.
             q.SQLSet("I", "  x  ");
             q.SQLSet("J", "   ");
             q.SQLSet("K", true);
             return q.SQL();
         },
         {" INSERT INTO MV_BEREICH (BA_K, BA_J, BA_I, BA_H, BA_G, BA_F, BA_E, BA_D, BA_C, BA_B, BA_A) VALUES (,  Null, "
          "'x', BA_X + 1,  Null, #12/31/2020 14:05:00#, 7, 70000, 3, 2.25, 3.5)",
          " INSERT INTO MV_BEREICH (BA_K, BA_J, BA_I, BA_H, BA_G, BA_F, BA_E, BA_D, BA_C, BA_B, BA_A) VALUES (,  Null, "
          "'x', BA_X + 1,  Null, '31.12.2020 14:05:00', 7, 70000, 3, 2.25, 3.5)",
          " INSERT INTO MV_BEREICH (BA_K, BA_J, BA_I, BA_H, BA_G, BA_F, BA_E, BA_D, BA_C, BA_B, BA_A) VALUES (,  Null, "
          "'x', BA_X + 1,  Null, '2020/12/31 14:05:00', 7, 70000, 3, 2.25, 3.5)",
          " INSERT INTO MV_BEREICH (BA_K, BA_J, BA_I, BA_H, BA_G, BA_F, BA_E, BA_D, BA_C, BA_B, BA_A) VALUES (,  Null, "
          "'x', BA_X + 1,  Null, TO_DATE ('2020-12-31 14:05:00', 'YYYY-MM-DD HH24:MI:SS'), 7, 70000, 3, 2.25, 3.5)"}},
        {"a blank text is the empty text in an update",
         [](SQLDefinition &q) {
             q.SQLUpdate(15);
             // Unlike the blank field J of the insert above, a blank text in an update is written
             // as '' and not as Null.
             q.SQLSet("CODE", "");
             q.SQLWhere("BA_RECID = 1");
             return q.SQL();
         },
         {"UPDATE MV_BEREICH SET BA_CODE = '' WHERE BA_RECID = 1", "UPDATE MV_BEREICH SET BA_CODE = '' WHERE BA_RECID = 1",
          "UPDATE MV_BEREICH SET BA_CODE = '' WHERE BA_RECID = 1",
          "UPDATE MV_BEREICH SET BA_CODE = '' WHERE BA_RECID = 1"}},
        {"prefixes of update fields",
         [](SQLDefinition &q) {
             // A name that already has the table's prefix is kept, a bare one gets it. A name
             // qualified by the table's identifier has both parts resolved, so bereich_id.typ
             // becomes MV_BEREICH.BA_TYP.
             q.SQLUpdate(15);
             q.SQLSet("BA_CODE", 1);
             q.SQLSet("bereich_id.typ", 2);
             q.SQLSet("NOTE", 3);
             // The further table makes its prefix known, so PLA_X stays as it is, but bare names
             // such as NOTE2 still get the prefix of the table being updated. The table itself
             // does not appear in the statement.
             q.SQLUpdateExt(203);
             q.SQLSet("PLA_X", 4);
             q.SQLSet("NOTE2", 5);
             // After a table given as text, bare names stay without a prefix, so the order of
             // SQLUpdateExt and SQLSet matters.
             q.SQLUpdateExt("T");
             q.SQLSet("NOTE3", 6);
             q.SQLWhere("BA_RECID = 1");
             return q.SQL();
         },
         {"UPDATE MV_BEREICH SET NOTE3 = 6, BA_NOTE2 = 5, PLA_X = 4, BA_NOTE = 3, MV_BEREICH.BA_TYP = 2, BA_CODE = 1 "
          "WHERE BA_RECID = 1",
          "UPDATE MV_BEREICH SET NOTE3 = 6, BA_NOTE2 = 5, PLA_X = 4, BA_NOTE = 3, MV_BEREICH.BA_TYP = 2, BA_CODE = 1 "
          "WHERE BA_RECID = 1",
          "UPDATE MV_BEREICH SET NOTE3 = 6, BA_NOTE2 = 5, PLA_X = 4, BA_NOTE = 3, MV_BEREICH.BA_TYP = 2, BA_CODE = 1 "
          "WHERE BA_RECID = 1",
          "UPDATE MV_BEREICH SET NOTE3 = 6, BA_NOTE2 = 5, PLA_X = 4, BA_NOTE = 3, MV_BEREICH.BA_TYP = 2, BA_CODE = 1 "
          "WHERE BA_RECID = 1"}},
        {"an insert into a table given as text",
         [](SQLDefinition &q) {
             // A table given as text has no prefix to add; the field name is only put in upper
             // case.
             q.SQLInsert("MV_X");
             q.SQLSet("code", "a");
             return q.SQL();
         },
         {" INSERT INTO MV_X (CODE) VALUES ('a')", " INSERT INTO MV_X (CODE) VALUES ('a')",
          " INSERT INTO MV_X (CODE) VALUES ('a')", " INSERT INTO MV_X (CODE) VALUES ('a')"}},
    });

    SQLDefinition q = builder(Jet);
    q.SQLInsert(15);
    q.SQLSet("A", text256);
    q.SQLSet("B", text255);
    q.SQLSet("C", QString(511, QLatin1Char('z')));
    // The 2 stands for the enclosing quotes. Texts of 256 and 511 characters grow by the blank,
    // the one of 255 does not.
    EXPECT_EQ(q.SQLSet("A").size(), 257 + 2);  // one blank appended
    EXPECT_EQ(q.SQLSet("B").size(), 255 + 2);
    EXPECT_EQ(q.SQLSet("C").size(), 512 + 2);

    // Reading values back: quotes kept, doubled apostrophes undone; all values last first.
    q.SQLUpdate(15);
    q.SQLSet("CODE", "O'Neil");
    q.SQLSet("TYP", 1);
    // Setting a field again, whatever the case of its name, replaces the old value and counts as
    // the latest entry. CODE, TYP, code therefore leaves two fields, with BA_CODE in front of
    // BA_TYP.
    q.SQLSet("code", "X'Y");
    EXPECT_EQ(q.SQLSet("CODE"), "'X'Y'");
    EXPECT_EQ(q.SQLSet("ba_typ"), "1");
    // A field that was not set reads as an empty text, not as an error.
    EXPECT_EQ(q.SQLSet("NONE"), QString());
    // An empty name asks for all values, joined by commas in statement form, so the apostrophe
    // stays doubled here. The values A, B and C of the earlier insert are gone, since SQLUpdate
    // began a new statement.
    EXPECT_EQ(q.SQLSet(""), "'X''Y',1");
    q.SQLWhere("BA_RECID = 1");
    EXPECT_EQ(q.SQL(), "UPDATE MV_BEREICH SET BA_CODE = 'X''Y', BA_TYP = 1 WHERE BA_RECID = 1");
    // Drops the collected values, so that none is left to read back.
    q.SQLSetInit();
    EXPECT_EQ(q.SQLSet(""), QString());
}

TEST_F(SQLDefinitionValues, InListsAndSubSelects)
{
    auto same = [](const char *text) { return std::array<const char *, 4>{text, text, text, text}; };
    // A closing bar adds no empty item: "12|13|" gives two. A single item is written as a
    // comparison, = or <>, instead of a list with one entry.
    checkGolden({
        {"list", [](SQLDefinition &q) { return where(q, [](SQLDefinition &c) { c.SQLWhereIn("F", "12|13|"); }); },
         same("F IN (12,13)")},
        {"one item", [](SQLDefinition &q) { return where(q, [](SQLDefinition &c) { c.SQLWhereIn("F", "12"); }); },
         same("F=12")},
        {"a bare number", [](SQLDefinition &q) { return where(q, [](SQLDefinition &c) { c.SQLWhereIn("F", 12); }); },
         same("F=12")},
        {"not in",
         [](SQLDefinition &q) { return where(q, [](SQLDefinition &c) { c.SQLWhereIn("F", "12|13", true); }); },
         same("F NOT  IN (12,13)")},
        {"not equal",
         [](SQLDefinition &q) { return where(q, [](SQLDefinition &c) { c.SQLWhereIn("F", "12", true); }); },
         same("F<>12")},
        {"empty lists add nothing",
         [](SQLDefinition &q) {
             // An empty list, a blank one and Null leave the condition out altogether. The
             // statement is then not narrowed at all, so a caller for whom an empty list means "no
             // row" has to handle that before the call.
             return where(q, [](SQLDefinition &c) {
                 c.SQLWhereIn("F", "");
                 c.SQLWhereIn("F", "   ");
                 c.SQLWhereIn("F", Variant::null());
             });
         },
         same("<none>")},
        {"other separators and padded numbers",
         [](SQLDefinition &q) {
             // Tilde and comma separate items as the bar does. Leading zeros are kept, and empty
             // or blank items fall away: ",1,,2, ,3" gives 1,2,3.
             return where(q, [](SQLDefinition &c) {
                 c.SQLWhereIn("F", "~000012~000305~");
                 c.SQLWhereIn("G", ",1,,2, ,3");
             });
         },
         same("F IN (000012,000305) AND G IN (1,2,3)")},
        {"text lists",
         [](SQLDefinition &q) {
             // The last argument makes the items texts: each is quoted by itself, and a blank
             // within an item does not split it.
             return where(q, [](SQLDefinition &c) {
                 c.SQLWhereIn("F", "a|b c", false, "", true);
                 c.SQLWhereIn("G", "x", true, "", true);
             });
         },
         same("F IN ('a','b c') AND G<>'x'")},
        {"addition, OR",
         [](SQLDefinition &q) {
             return where(q, [](SQLDefinition &c) {
                 c.SQLWhere("A = 1");
                 // The addition follows the list unchanged and without brackets. As AND binds more
                 // tightly than OR, the result reads A = 1 OR (F IN (1,2) AND X = 1).
                 c.SQLWhereInOr("F", "1|2", false, " AND X = 1");
             });
         },
         same("A = 1 OR F IN (1,2) AND X = 1")},
        {"sub-select as text keeps its values",
         [](SQLDefinition &q) {
             // A sub-select is not split into items, so tilde and bar inside its quoted value
             // survive, though they would separate items in SQLWhereIn.
             return where(q, [](SQLDefinition &c) { c.SQLInSelect("F", "SELECT X FROM T WHERE Y = 'a~b|c'"); });
         },
         same("F IN (SELECT X FROM T WHERE Y = 'a~b|c')")},
        {"sub-select from a builder",
         [](SQLDefinition &q) {
             return where(q, [](SQLDefinition &c) {
                 SQLDefinition sub;
                 // The inner builder takes over the outer one's mode, so that both parts of the
                 // statement are written in the same dialect.
                 sub.SQLRecordMode(c.SQLRecordMode());
                 sub.SQLSelect("BEREICH_ID.RECID");
                 sub.SQLFrom(15);
                 c.SQLInSelect("F", sub, true);
                 // An empty sub-select adds no condition, just as an empty list does.
                 c.SQLInSelect("G", "");
             });
         },
         same("F NOT  IN (SELECT  ALL MV_BEREICH.BA_RECID FROM MV_BEREICH)")},
    });
}

TEST_F(SQLDefinitionValues, BetweenConditions)
{
    // Both bounds are midnight. As an upper bound dec31 covers only the first instant of that day,
    // so a row stamped 14:05 on it would lie outside.
    const Variant jan1 = Variant::date(vb::DateSerial(2020, 1, 1)), dec31 = Variant::date(vb::DateSerial(2020, 12, 31));
    checkGolden({
        {"dates",
         [&](SQLDefinition &q) { return where(q, [&](SQLDefinition &c) { c.SQLBetween("F", jan1, dec31); }); },
         {"F BETWEEN #01/01/2020 00:00:00# AND #12/31/2020 00:00:00#",
          "F BETWEEN '01.01.2020 00:00:00' AND '31.12.2020 00:00:00'",
          "F BETWEEN '2020/01/01 00:00:00' AND '2020/12/31 00:00:00'",
          "F BETWEEN TO_DATE ('2020-01-01 00:00:00', 'YYYY-MM-DD HH24:MI:SS') AND TO_DATE ('2020-12-31 00:00:00', "
          "'YYYY-MM-DD HH24:MI:SS')"}},
        {"values of different kinds add nothing",
         [&](SQLDefinition &q) {
             return where(q, [&](SQLDefinition &c) {
                 c.SQLWhere("A = 1");
                 c.SQLBetween("F", jan1, "31.12.2020");
                 // Both bounds must have the same Variant type. Even two numbers add nothing when
                 // one is a qint16 and the other an int, so callers have to convert them alike.
                 c.SQLBetween("F", qint16(1), 5);
             });
         },
         {"A = 1", "A = 1", "A = 1", "A = 1"}},
        {"numbers, texts, NOT, additions front and back, OR",
         [](SQLDefinition &q) {
             return where(q, [](SQLDefinition &c) {
                 c.SQLBetween("F", 1.5, 2.25);
                 // The addition for the end is passed before the one for the front: ")" then "("
                 // gives (G NOT  BETWEEN 1 AND 5).
                 c.SQLBetween("G", 1, 5, true, ")", "(");
                 c.SQLBetweenOr("H", "a", "m");
                 // A marked field goes in unquoted beside a quoted text; both count as texts, so
                 // the kinds match.
                 c.SQLBetween("I", DBTOOLS::FeldMarker("J"), "z");
             });
         },
         {"F BETWEEN 1.5 AND 2.25 AND (G NOT  BETWEEN 1 AND 5) OR H BETWEEN 'a' AND 'm' AND I BETWEEN J AND 'z'",
          "F BETWEEN 1.5 AND 2.25 AND (G NOT  BETWEEN 1 AND 5) OR H BETWEEN 'a' AND 'm' AND I BETWEEN J AND 'z'",
          "F BETWEEN 1.5 AND 2.25 AND (G NOT  BETWEEN 1 AND 5) OR H BETWEEN 'a' AND 'm' AND I BETWEEN J AND 'z'",
          "F BETWEEN 1.5 AND 2.25 AND (G NOT  BETWEEN 1 AND 5) OR H BETWEEN 'a' AND 'm' AND I BETWEEN J AND 'z'"}},
    });
}

TEST_F(SQLDefinitionValues, UmlautClassesOnSqlAnywhere)
{
    // For character sets 0 and 1 an umlaut in a LIKE pattern is replaced by a class of both its
    // cases, so Ö becomes [öÖ]. Umlauts that already stand in brackets are left alone, as nested
    // brackets would break the pattern.
    struct Case {
        qint16 charSet;
        const char *condition, *expected;
    } cases[] = {
        {0, "BA_BEZEICH LIKE 'Ö%'", "BA_BEZEICH LIKE '[öÖ]%'"},
        {1, "A LIKE 'äü' AND B LIKE '[äÄ]x'", "A LIKE '[äÄ][üÜ]' AND B LIKE '[äÄ]x'"},
        {2, "BA_BEZEICH LIKE 'Ö%'", "BA_BEZEICH LIKE 'Ö%'"},  // the collation already ignores case
        {0, "BA_BEZEICH = 'Ö'", "BA_BEZEICH = 'Ö'"},           // only conditions with LIKE
    };
    for (const Case &c : cases) {
        // The character set belongs to the server, so it is set before the builder of each case is
        // constructed.
        useServer(Anywhere, 0, c.charSet);
        SQLDefinition q;
        q.SQLRecordMode(64);
        q.SQLSelect("*");
        q.SQLWhere(QString::fromUtf8(c.condition));
        // Called without an argument, SQLWhere returns the conditions collected so far, here
        // already rewritten.
        EXPECT_EQ(q.SQLWhere(), QString::fromUtf8(c.expected)) << c.condition;
    }
}

TEST_F(SQLDefinitionValues, DialectExpressions)
{
    const Variant stamp = Variant::date(newYearsEve);
    // The second value of SQLIfNull applies when the field is not null; ISNULL of SQL Server has
    // no place for it and returns the field itself. The apostrophe in its text becomes a blank
    // instead of being doubled. CHARINDEX takes the searched text first, the other dialects take
    // the field first. Length 0 in SQLSubstring means up to the end, which SQL Server has to spell
    // out: for six characters from position 2, LEN(A)-2+1 = 5.
    checkGolden({
        {"null test with texts",
         [](SQLDefinition &q) { return q.SQLIfNull("F", "a'b", Variant::null(), false); },
         {"IIF(F IS NULL,'a b', Null)", "ISNULL(F,'a b')", "IFNULL(F,'a b', Null)", "DECODE(F, NULL, 'a b',  Null)"}},
        {"null test with a field expression",
         [](SQLDefinition &q) {
             // With false as the last argument a field expression is joined with an empty string,
             // with true it is written bare. A blank second value becomes Null, while the number 0
             // stays 0.
             return q.SQLIfNull("F", DBTOOLS::FeldMarker("G"), 0, false) + "|" +
                    q.SQLIfNull("F", DBTOOLS::FeldMarker("G"), "  ", true);
         },
         {"IIF(F IS NULL,G+\"\" ,0)|IIF(F IS NULL,G, Null)", "ISNULL(F,G+'' )|ISNULL(F,G)",
          "IFNULL(F,G+'' ,0)|IFNULL(F,G, Null)", "DECODE(F, NULL, G+'' , 0)|DECODE(F, NULL, G,  Null)"}},
        {"null test with numbers and dates",
         [&](SQLDefinition &q) { return q.SQLIfNull("F", 1.5, stamp, true); },
         {"IIF(F IS NULL,1.5,#12/31/2020 14:05:00#)", "ISNULL(F,1.5)", "IFNULL(F,1.5,'2020/12/31 14:05:00')",
          "DECODE(F, NULL, 1.5, TO_DATE ('2020-12-31 14:05:00', 'YYYY-MM-DD HH24:MI:SS'))"}},
        {"position", [](SQLDefinition &q) { return q.SQLInStr("A", "'x'"); },
         {"INSTR(A, 'x')", "CHARINDEX('x', A)", "LOCATE(A, 'x')", "INSTR(A, 'x')"}},
        {"substring", [](SQLDefinition &q) { return q.SQLSubstring("A", 2, 3) + "|" + q.SQLSubstring("A", 2, 0); },
         {"MID(A, 2, 3)|MID(A, 2)", "SUBSTRING(A, 2, 3)|SUBSTRING(A, 2, LEN(A)-2+1)", "SUBSTR(A, 2, 3)|SUBSTR(A, 2)",
          "SUBSTR(A, 2, 3)|SUBSTR(A, 2)"}},
        {"length", [](SQLDefinition &q) { return q.SQLLength("A"); }, {"len(A)", "LEN(A)", "length(A)", "length(A)"}},
        {"now", [](SQLDefinition &q) { return q.SQLNow(); }, {"Now()", "GETDATE()", "Now()", "SYSDATE"}},
    });

    useServer(Jet);
    SQLDefinition q;
    // A type without a dialect: every expression below comes back empty.
    q.SQLServerType(5);
    EXPECT_EQ(q.SQLLength("A"), QString());
    EXPECT_TRUE(boxes().isEmpty());  // the length alone shows nothing
    EXPECT_EQ(q.SQLNow(), QString());
    EXPECT_EQ(q.SQLInStr("A", "B"), QString());
    EXPECT_EQ(q.SQLSubstring("A", 1, 1), QString());
    // One box each for SQLNow, SQLInStr and SQLSubstring.
    EXPECT_EQ(boxes().size(), 3);
    EXPECT_EQ(q.NewRecid(), 0);
}

}  // namespace
