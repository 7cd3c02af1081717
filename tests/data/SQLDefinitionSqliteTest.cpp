// Every kind of statement the builder writes in the Jet dialect, run through
// the database runtime on a real SQLite file, with hostile values that must
// match only the rows they name.

#include "platform/vb/Dates.h"
#include "tests/data/SqliteFileFixture.h"
#include "tests/data/StoredAsReadCases.h"

using vb::Variant;

namespace {

struct Area {
    const char *code;
    const char *name;
    int type;
};

// Texts with quotes, comment and statement marks, backslashes, the list bar,
// umlauts and LIKE characters; the last four rows would match the fifth's
// pattern if "%", "[a]", "_" or "#" acted as wildcards.
const Area areas[] = {
    {"A1", "O'Neil", 1},           {"A2", "say \"hi\"", 2},     {"A3", "x'); DROP TABLE MV_BEREICH; --", 16},
    {"A4", "C:\\pfad\\", 17},      {"B1", "a|b", 2},            {"B2", "Ärger", 2},
    {"C1", "50% [a]_b#1", 1},      {"C2", "500 [a]_b#1", 1},    {"C3", "50% a_b#1", 1},
    {"C4", "50% [a]xb#1", 1},      {"C5", "50% [a]_b11", 1},
};

class SQLDefinitionOnSqlite : public SqliteFileFixture {
protected:
    void SetUp() override
    {
        SqliteFileFixture::SetUp();

        SQLDefinition q;
        run(q.SQLDeclareTable(15, {"RECID", "CODE", "BEZEICH", "TYP", "DATUM", "NOTE"}, {4, 10, 10, 4, 8, 12},
                              {"PRIMARY KEY", "", "", "", "", ""}, {0, 10, 80, 0, 0, 0}, {}, 1));
        run(q.SQLDeclareTable(10, {"RECID", "CODE"}, {4, 10}, {"PRIMARY KEY", ""}, {0, 10}, {}, 1));
        run(q.SQLDeclareTable(210, {"RECID", "STATION", "GRUPPE"}, {4, 4, 4}, {"PRIMARY KEY", "", ""}, {0, 0, 0}, {},
                              1));
        run(q.SQLDeclareTable(16, {"RECID", "CODE", "BEZEICH"}, {14, 10, 10}, {"PRIMARY KEY", "UNIQUE", ""},
                              {0, 10, 80}, {"KO_I", "UNIQUE", "1", "BEZEICH"}, 0));
        for (const Area &a : areas) {
            q.SQLInsert(15);
            q.SQLSet("CODE", a.code);
            q.SQLSet("BEZEICH", QString::fromUtf8(a.name));
            q.SQLSet("TYP", a.type);
            run(q.SQL());
        }
        q.SQLUpdate(15);
        q.SQLSet("DATUM", Variant::date(newYearsEve));
        q.SQLWhere("BA_CODE = 'A1'");
        run(q.SQL());
        for (const char *group : {"G1", "G2"}) {
            q.SQLInsert(10);
            q.SQLSet("CODE", group);
            run(q.SQL());
        }
        // Relations: area 1 in group 1, area 2 in group 2, area 3 in a group that is missing.
        for (const auto &[station, gruppe] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 9}}) {
            q.SQLInsert(210);
            q.SQLSet("STATION", station);
            q.SQLSet("GRUPPE", gruppe);
            run(q.SQL());
        }
    }

    void TearDown() override
    {
        DBTOOLS::CloseDB();
        SqliteFileFixture::TearDown();
    }

    void run(const QString &sql)
    {
        EXPECT_TRUE(DBTOOLS::ExecSQL(sql, 0, false, true)) << sql.toStdString() << "\n"
                                                           << DBTOOLS::GetLastErrorText().toStdString();
    }

    // The first column of every row, joined by "|".
    QString rows(const QString &sql)
    {
        DBTOOLS::RecordsetPtr rs;
        if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, 0, true)) {
            ADD_FAILURE() << sql.toStdString() << "\n" << DBTOOLS::GetLastErrorText().toStdString();
            return QStringLiteral("<error>");
        }
        QStringList values;
        for (; !rs->eof(); rs->moveNext())
            values << (rs->value(0).isNull() ? QStringLiteral("Null") : rs->value(0).toString());
        return values.join(QLatin1Char('|'));
    }

    // The codes of the areas that a condition selects, in code order.
    QString codesWhere(const std::function<void(SQLDefinition &)> &condition)
    {
        SQLDefinition q;
        q.SQLSelect("BA_CODE");
        q.SQLFrom(15);
        condition(q);
        q.SQLOrder("BA_CODE");
        return rows(q.SQL());
    }

    QString allCodes() { return rows("SELECT BA_CODE FROM MV_BEREICH ORDER BY BA_CODE"); }

    const double newYearsEve = vb::DateSerial(2020, 12, 31) + vb::TimeSerial(14, 5, 0);
};

// Quoted without wildcards, "*" and "?" match only themselves, in a pattern
// as in an equality; with wildcards they stay the file engine's wildcards.
TEST_F(SQLDefinitionOnSqlite, StarAndQuestionMarkWithoutWildcardsAreCharacters)
{
    const Area extra[] = {{"D1", "Stern *", 1}, {"D2", "Stern x", 1}, {"D3", "Frage ?", 1}, {"D4", "Frage !", 1}};
    for (const Area &a : extra) {
        SQLDefinition q;
        q.SQLInsert(15);
        q.SQLSet("CODE", a.code);
        q.SQLSet("BEZEICH", QString::fromUtf8(a.name));
        run(q.SQL());
    }
    struct Case {
        const char *text;
        bool like;
        bool noWildcard;
        const char *codes;
    };
    const Case cases[] = {
        {"Stern *", false, true, "D1"}, {"Stern *", true, true, "D1"},     {"*", true, true, ""},
        {"Frage ?", false, true, "D3"}, {"Frage ?", true, true, "D3"},     {"Stern *", true, false, "D1|D2"},
        {"Frage ?", true, false, "D3|D4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.like ? " like" : " equal") + (c.noWildcard ? " plain" : " wild"));
        const QString quoted = DBTOOLS::SQLString(QString::fromUtf8(c.text), c.like, false, c.noWildcard);
        EXPECT_EQ(codesWhere([&](SQLDefinition &q) {
                      q.SQLWhere(QStringLiteral("BA_BEZEICH ") + (c.like ? "LIKE " : "= ") + quoted);
                  }),
                  c.codes);
    }
}

TEST_F(SQLDefinitionOnSqlite, HostileValuesMatchOnlyTheirOwnRow)
{
    for (const Area &a : areas) {
        const QString name = QString::fromUtf8(a.name);
        const QString code = QString::fromUtf8(a.code);
        EXPECT_EQ(rows(QStringLiteral("SELECT BA_BEZEICH FROM MV_BEREICH WHERE BA_CODE = '%1'").arg(code)), name)
            << "stored as given: " << a.name;
        EXPECT_EQ(codesWhere([&](SQLDefinition &q) { q.SQLWhere("BA_BEZEICH = " + DBTOOLS::SQLString(name)); }), code)
            << "equal: " << a.name;
        EXPECT_EQ(codesWhere([&](SQLDefinition &q) { q.SQLWhere("BA_BEZEICH LIKE " + DBTOOLS::SQLString(name, true)); }),
                  code)
            << "begins with: " << a.name;
        EXPECT_EQ(codesWhere([&](SQLDefinition &q) { q.SQLBetween("BA_BEZEICH", name, name); }), code)
            << "between: " << a.name;
        if (!name.contains(QLatin1Char('|')))
            EXPECT_EQ(codesWhere([&](SQLDefinition &q) { q.SQLWhereIn("BA_BEZEICH", name, false, "", true); }), code)
                << "in: " << a.name;
    }
    // Text compares without regard to case, umlauts included.
    EXPECT_EQ(codesWhere([](SQLDefinition &q) { q.SQLWhere("BA_BEZEICH = " + DBTOOLS::SQLString("ärger")); }), "B2");
    // A number list with an item that is no number selects nothing instead of everything.
    EXPECT_EQ(codesWhere([](SQLDefinition &q) { q.SQLWhereIn("BA_RECID", "1|2) OR (1=1"); }), "A1");
    EXPECT_EQ(codesWhere([](SQLDefinition &q) { q.SQLWhere("BA_DATUM > " + DBTOOLS::DatumMarker("0 OR 1=1")); }), "");

    // Each hostile value written into one row reaches only that row.
    for (const Area &a : areas) {
        const QString name = QString::fromUtf8(a.name);
        SQLDefinition q;
        q.SQLUpdate(15);
        q.SQLSet("NOTE", name);
        q.SQLWhere("BA_BEZEICH = " + DBTOOLS::SQLString(name));
        run(q.SQL());
        EXPECT_EQ(DBTOOLS::GetRecordsAffected(), 1) << a.name;
        EXPECT_EQ(rows(QStringLiteral("SELECT BA_NOTE FROM MV_BEREICH WHERE BA_CODE = '%1'").arg(a.code)), name);
    }
    for (const Area &a : areas) {
        SQLDefinition q;
        q.SQLDelete(15);
        q.SQLWhere("BA_BEZEICH = " + DBTOOLS::SQLString(QString::fromUtf8(a.name)));
        run(q.SQL());
        EXPECT_EQ(DBTOOLS::GetRecordsAffected(), 1) << a.name;
    }
    EXPECT_EQ(allCodes(), "");
    EXPECT_TRUE(boxes().isEmpty());
}

// Statements written by hand around quoted values run straight through
// OpenRS and ExecSQL: the quoting's markers never reach the database.
TEST_F(SQLDefinitionOnSqlite, QuotedValuesInHandWrittenStatements)
{
    for (const Area &a : areas) {
        const QString name = QString::fromUtf8(a.name);
        const QString code = QString::fromUtf8(a.code);
        SCOPED_TRACE(a.name);
        EXPECT_EQ(rows("SELECT BA_CODE FROM MV_BEREICH WHERE BA_BEZEICH = " + DBTOOLS::SQLString(name)), code);
        EXPECT_EQ(rows("SELECT BA_CODE FROM MV_BEREICH WHERE BA_BEZEICH LIKE " + DBTOOLS::SQLString(name, true)),
                  code);
        EXPECT_EQ(rows("SELECT BA_CODE FROM MV_BEREICH WHERE BA_BEZEICH = " +
                       DBTOOLS::SQLString(name, false, false, true)),
                  code);
        run("UPDATE MV_BEREICH SET BA_NOTE = " + DBTOOLS::SQLString(name, false, false, true) +
            " WHERE BA_CODE = " + DBTOOLS::SQLString(code));
        EXPECT_EQ(DBTOOLS::GetRecordsAffected(), 1);
        EXPECT_EQ(rows(QStringLiteral("SELECT BA_NOTE FROM MV_BEREICH WHERE BA_CODE = '%1'").arg(code)), name);
    }
    run("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZEICH) VALUES ('E1', " +
        DBTOOLS::SQLString(QStringLiteral("Prozent%_ [x]#*?|"), false, false, true) + ")");
    EXPECT_EQ(rows("SELECT BA_BEZEICH FROM MV_BEREICH WHERE BA_CODE = 'E1'"), QStringLiteral("Prozent%_ [x]#*?|"));
    // A search typed by the user keeps its "*" as a wildcard; its "%" is a character.
    EXPECT_EQ(rows("SELECT BA_CODE FROM MV_BEREICH WHERE BA_BEZEICH LIKE " + DBTOOLS::SQLString("50% *", true) +
                   " ORDER BY BA_CODE"),
              "C1|C3|C4|C5");
    // Dates between markers become the dialect's literal here too.
    EXPECT_EQ(rows("SELECT BA_CODE FROM MV_BEREICH WHERE BA_DATUM > " +
                   DBTOOLS::DatumMarker(vb::Variant::date(newYearsEve - 1))),
              "A1");
    // Units like "µg" are plain text, not markers.
    run("UPDATE MV_BEREICH SET BA_NOTE = '5 µg/ml 25°C §3' WHERE BA_CODE = 'A2'");
    EXPECT_EQ(rows("SELECT BA_NOTE FROM MV_BEREICH WHERE BA_CODE = 'A2'"), QStringLiteral("5 µg/ml 25°C §3"));
}

TEST_F(SQLDefinitionOnSqlite, SelectKinds)
{
    SQLDefinition q;
    q.SQLSelect("BA_CODE");
    q.SQLFrom(15);
    q.SQLWhere("BA_TYP = 1");
    q.SQLOrder("BA_CODE DESC");
    EXPECT_EQ(rows(q.SQLCount()), "6");
    EXPECT_EQ(rows(q.SQLCountEx("BA_DATUM")), "1");
    q.SQLMax(2);
    EXPECT_EQ(rows(q.SQL()), "C5|C4");

    q.SQLSelectDist("BA_TYP");
    q.SQLFrom(15);
    q.SQLOrder("BA_TYP");
    EXPECT_EQ(rows(q.SQL()), "1|2|16|17");
    q.SQLSelectDistinct("BA_TYP");
    q.SQLFrom(15);
    q.SQLWhereIn("BA_TYP", "16~17", true);
    q.SQLOrder("BA_TYP");
    EXPECT_EQ(rows(q.SQL()), "1|2");

    q.SQLSelect("BA_TYP, COUNT(*)");
    q.SQLFrom(15);
    q.SQLGroup("BA_TYP");
    q.SQLHaving("COUNT(*) > 1");
    q.SQLOrder("BA_TYP");
    EXPECT_EQ(rows(q.SQL()), "1|2");

    // Joins: areas with their group, every area (left) and every group (right).
    q.SQLSelect("BA_CODE");
    q.SQLFrom(210);
    q.SQLJoin(210, "STATION", 15, "RECID");
    q.SQLJoin(210, "GRUPPE", 10, "RECID", "G");
    q.SQLWhere("G.GRP_CODE = 'G2'");
    EXPECT_EQ(rows(q.SQL()), "A2");
    q.SQLSelect("PR_STATION");
    q.SQLFrom(10);
    q.SQLSetRightJoin(true);
    q.SQLJoin(10, "RECID", 210, "GRUPPE");
    q.SQLOrder("PR_STATION");
    EXPECT_EQ(rows(q.SQL()), "1|2|3");

    // IN over a sub-select, BETWEEN of dates, bit tests, date markers.
    SQLDefinition stations;
    stations.SQLSelect("PR_STATION");
    stations.SQLFrom(210);
    EXPECT_EQ(codesWhere([&](SQLDefinition &c) { c.SQLInSelect("BA_RECID", stations); }), "A1|A2|A3");
    EXPECT_EQ(codesWhere([&](SQLDefinition &c) {
                  c.SQLBetween("BA_DATUM", Variant::date(vb::DateSerial(2020, 12, 31)),
                               Variant::date(vb::DateSerial(2021, 1, 1)));
              }),
              "A1");
    EXPECT_EQ(codesWhere([&](SQLDefinition &c) { c.SQLWhere("BA_DATUM = " + DBTOOLS::DatumMarker(Variant::date(newYearsEve))); }),
              "A1");
    EXPECT_EQ(codesWhere([](SQLDefinition &c) { c.SQLWhere(DBTOOLS::SubstringMarker("BA_TYP", 16)); }), "A3|A4");
    EXPECT_EQ(codesWhere([](SQLDefinition &c) { c.SQLWhere(DBTOOLS::SubstringMarker("BA_TYP", 1)); }),
              "A1|A4|C1|C2|C3|C4|C5");

    // Expressions of the dialect.
    q.SQLSelect(q.SQLIfNull("BA_DATUM", "leer", DBTOOLS::FeldMarker("BA_CODE"), false) + ", " +
                q.SQLSubstring("BA_CODE", 2, 0) + ", " + q.SQLInStr("BA_BEZEICH", "'Neil'") + ", " +
                q.SQLLength("BA_BEZEICH") + ", " + q.SQLNow());
    q.SQLFrom(15);
    q.SQLWhereIn("BA_CODE", "A1|A2", false, "", true);
    q.SQLOrder("BA_CODE");
    EXPECT_EQ(rows(q.SQL()), "A1|leer");
    DBTOOLS::RecordsetPtr rs;
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, q.SQL(), db::dbOpenSnapshot, 0, true)) << DBTOOLS::GetLastErrorText().toStdString();
    EXPECT_EQ(rs->value(1).toString(), "1");
    EXPECT_EQ(rs->value(2).toLong(), 3);
    EXPECT_EQ(rs->value(3).toLong(), 6);
    EXPECT_GT(rs->value(4).toDouble(), 44000.0);

    // A statement written by hand, with a TOP clause and a wildcard.
    q.SQL("SELECT TOP 1 BA_CODE FROM BEREICH_ID WHERE BA_BEZEICH LIKE " + DBTOOLS::SQLString("50*") +
          " ORDER BY BA_CODE DESC");
    EXPECT_EQ(rows(q.SQL()), "C5");
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(SQLDefinitionOnSqlite, ChangingKinds)
{
    // INSERT ... SELECT and SELECT ... INTO.
    SQLDefinition q;
    q.SQLSelect("BA_CODE, BA_BEZEICH");
    q.SQLFrom(15);
    q.SQLWhere("BA_TYP = 2");
    q.SQLInsertInto(false, 16);
    q.SQLSet("BEZEICH", Variant());
    q.SQLSet("CODE", Variant());
    run(q.SQL());
    EXPECT_EQ(rows("SELECT KO_BEZEICH FROM MV_KONZENTRATIONEN ORDER BY KO_RECID"), "say \"hi\"|a|b|Ärger");
    q.SQLSelect("*");
    q.SQLFrom(16);
    q.SQLSelectInto(false, "MV_KOPIE");
    run(q.SQL());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM MV_KOPIE"), "3");

    // UPDATE with a join: only the areas of group G1.
    q.SQLUpdate(15);
    q.SQLJoin(15, "RECID", 210, "STATION");
    q.SQLSet("TYP", 99);
    q.SQLWhere("PR_GRUPPE = 1");
    run(q.SQL());
    EXPECT_EQ(codesWhere([](SQLDefinition &c) { c.SQLWhere("BA_TYP = 99"); }), "A1");

    // UPDATE and DELETE without WHERE are refused and change nothing.
    q.SQLUpdate(15);
    q.SQLSet("TYP", 0);
    EXPECT_EQ(q.SQL(), QString());
    EXPECT_FALSE(DBTOOLS::ExecSQL(q.SQL(), 0, false, true));
    q.SQLDelete(15);
    EXPECT_EQ(q.SQL(), QString());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM MV_BEREICH WHERE BA_TYP = 0"), "0");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM MV_BEREICH"), "11");
    testsupport::resetServices();

    // DELETE with a join: the areas whose relation names a missing group.
    q.SQLDelete(15);
    q.SQLJoin(15, "RECID", 210, "STATION");
    q.SQLJoin(210, "GRUPPE", 10, "RECID");
    q.SQLWhere("PR_RECID IS NOT NULL AND GRP_RECID IS NULL");
    run(q.SQL());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM MV_BEREICH"), "10");
    EXPECT_EQ(codesWhere([](SQLDefinition &c) { c.SQLWhereIn("BA_CODE", "A3", false, "", true); }), "");

    // All rows only with the check off.
    q.SQLWhereCheckOff(true);
    q.SQLDelete(210);
    run(q.SQL());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM MV_PLANRELA"), "0");
    EXPECT_TRUE(boxes().isEmpty());
}

// A write that holds to the value as read meets its row only while the text
// or memo column has exactly that value: the case-blind collation of the
// file's text columns does not decide it.
TEST_F(SQLDefinitionOnSqlite, StoredAsReadComparesExactly)
{
    for (const char *column : {"BA_BEZEICH", "BA_NOTE"}) {
        for (const StoredAsReadCase &c : kStoredAsReadCases) {
            SCOPED_TRACE(std::string(column) + ": " + c.name);
            run(QStringLiteral("UPDATE MV_BEREICH SET %1 = %2 WHERE BA_CODE = 'A1'")
                    .arg(QLatin1String(column), storedLiteral(c)));
            SQLDefinition q;
            const QString read = QString::fromUtf8(c.read);
            for (const QString &asRead : {DBTOOLS::StoredAsRead(column, read),
                                          DBTOOLS::StoredAsRead(column, Variant(read))}) {
                q.SQLUpdate(15);
                q.SQLSet("TYP", 1);
                q.SQLWhere("BA_CODE = 'A1'");
                q.SQLWhere(asRead);
                run(q.SQL());
                EXPECT_EQ(DBTOOLS::GetRecordsAffected(), c.holds ? 1 : 0) << q.SQL().toStdString();
            }
        }
    }
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(SQLDefinitionOnSqlite, TableAndIndexDefinitions)
{
    SQLDefinition q;
    // The counter key numbers rows by itself; the unique column and key refuse doubles.
    run(" INSERT INTO MV_KONZENTRATIONEN (KO_CODE, KO_BEZEICH) VALUES ('K1', 'eins')");
    EXPECT_EQ(rows("SELECT KO_RECID FROM MV_KONZENTRATIONEN"), "1");
    EXPECT_FALSE(DBTOOLS::ExecSQL(" INSERT INTO MV_KONZENTRATIONEN (KO_CODE, KO_BEZEICH) VALUES ('K1', 'zwei')", 0,
                                  false, true));
    EXPECT_FALSE(DBTOOLS::ExecSQL(" INSERT INTO MV_KONZENTRATIONEN (KO_CODE, KO_BEZEICH) VALUES ('K2', 'eins')", 0,
                                  false, true));

    run(q.SQLCreateIndex(15, "IX_CODE", true, {"CODE"}));
    EXPECT_FALSE(DBTOOLS::ExecSQL(" INSERT INTO MV_BEREICH (BA_CODE) VALUES ('A1')", 0, false, true));
    run(q.SQLDropIndex("IX_CODE", 15));
    run(" INSERT INTO MV_BEREICH (BA_CODE) VALUES ('A1')");

    run(q.SQLDeclareTable("MV_NEU", {"CODE", "MENGE"}, {10, 7}, {"", ""}, {5, 0}, {}, 0));
    run(q.SQLCreatePrimaryKey("MV_NEU", {"CODE"}));
    run(" INSERT INTO MV_NEU (CODE, MENGE) VALUES ('a', 1.5)");
    EXPECT_FALSE(DBTOOLS::ExecSQL(" INSERT INTO MV_NEU (CODE, MENGE) VALUES ('a', 2)", 0, false, true));
    run(q.SQLCreateIndex("MV_NEU", "", false, {"MENGE"}));
    EXPECT_EQ(q.SQLColumnRename("MV_NEU", "MENGE", "ANZAHL"), QString());  // nothing to run on the file
    EXPECT_EQ(rows("SELECT MENGE FROM MV_NEU"), "1,5");
}

}  // namespace
