// The program's statements for SQL Server, run for real on the PostgreSQL
// test server through a SQL Server profile: the tables made by the schema
// creation with the SQL Server table statements, then searches with hostile
// texts, texts that differ only in case (umlauts too) and every construct of
// the dialect, each with the rows it must return.

#include "data/DBTOOLSCatalog.h"
#include "data/DBTOOLSIndexes.h"
#include "data/DataSchema.h"
#include "data/SQLDefinition.h"
#include "platform/db/OdbcBackend.h"
#include "tests/data/StoredAsReadCases.h"
#include "tests/odbc/ServerSchemaFixture.h"

namespace {

// Runs statements composed by SQLDefinition and DBTOOLS, and others written by hand, against real
// tables and compares the rows that come back. Tests begin with makeTables or fillAreas, except
// the one for an older database, which creates its table itself. Rows are then added with
// insertArea and read with codesWhere, which composes a select and passes it to rows. Since rows
// turns a failure into a text, a broken statement appears as an unexpected result with the
// server's message in it. The helpers work on the channel of PassThroughMode unless insertArea is
// given another.
class PostgresDialect : public ServerSchemaFixture {
protected:
    // The areas table and the users table, made by the SQL Server table
    // statements of the schema creation.
    void makeTables()
    {
        // The full description is cut down to table 15, MV_BEREICH, and table 54, MV_USER, so that
        // a test does not have to create the whole schema.
        DataSchema::Description d = description();
        d.tables.erase(std::remove_if(d.tables.begin(), d.tables.end(),
                                      [](const DataSchema::Table &t) {
                                          // isNumber is asked first, so toLong is reached only for
                                          // tables identified by number; those identified by name
                                          // are dropped.
                                          return !t.isNumber() || (t.table.toLong() != 15 && t.table.toLong() != 54);
                                      }),
                       d.tables.end());
        // Fails if the description no longer has both numbers. A failed ASSERT leaves only this
        // helper, not the test that called it.
        ASSERT_EQ(d.tables.size(), 2);
        ASSERT_TRUE(DataSchema::CreateSchema(d, DataSchema::NewDatabase{}, true)) << DataSchema::LastError().toStdString();
    }

    static SQLDefinition statement()
    {
        SQLDefinition q;
        q.SQLRecordMode(DBTOOLS::PassThroughMode());
        return q;
    }

    // On the direct channel unless other options are given.
    void insertArea(const QString &code, const QString &name, int typ, const vb::Variant &personal = vb::Variant(),
                    std::optional<int> options = std::nullopt)
    {
        SQLDefinition q = statement();
        q.SQLInsert(15);
        // Columns are given without the table's prefix: CODE of table 15 is BA_CODE in the
        // finished statement.
        q.SQLSet(QStringLiteral("CODE"), code);
        q.SQLSet(QStringLiteral("BEZEICH"), name);
        q.SQLSet(QStringLiteral("TYP"), typ);
        // An empty Variant leaves the column out of the insert, so BA_PERSONAL stays Null. The
        // cases on Null sorting and SQLIfNull need such rows.
        if (!personal.isEmpty())
            q.SQLSet(QStringLiteral("PERSONAL"), personal);
        // Both the statement and the server's message are printed, because the caller goes on
        // after a failure here and its later mismatches say little about the cause.
        ASSERT_TRUE(DBTOOLS::ExecSQL(q.SQL(), options.value_or(DBTOOLS::PassThroughMode()), false, true))
            << q.SQL().toStdString() << DBTOOLS::GetLastErrorText().toStdString();
    }

    void fillAreas()
    {
        makeTables();
        // The texts are near misses of each other: MV_BEREICH and MVXBEREICH, or a_b and axb,
        // differ just where an underscore taken as a wildcard would match both, and "b" would
        // match [a-z] read as a class. C03 is the only row of type 17, which the bit, convert and
        // bracket-name cases rely on. A changed row here changes the expected codes in several
        // tests.
        const struct {
            const char *code;
            const char *name;
            int typ;
        } rows[] = {
            {"C01", "Station 3A", 1},  {"C02", "MV_BEREICH", 2},  {"C03", "MVXBEREICH", 17},
            {"C04", "50%", 1},         {"C05", "50 Stück", 1},    {"C06", "a_b", 1},
            {"C07", "axb", 1},         {"C08", "[a-z]", 1},       {"C09", "b", 1},
            {"C10", "a\\", 1},         {"C11", "a\\b", 1},        {"C12", "O'Neil \"x\" -- ; DROP", 1},
            {"C13", "Ärzte", 1},       {"C14", "ärzte raum", 1},  {"C15", "Öl", 1},
        };
        for (const auto &r : rows)
            insertArea(QString::fromUtf8(r.code), QString::fromUtf8(r.name), r.typ);
    }

    // The first column of every row, joined by "|"; "error: ..." when the
    // statement fails.
    static QString rows(const QString &sql)
    {
        DBTOOLS::RecordsetPtr rs;
        if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, DBTOOLS::PassThroughMode(), true))
            return QStringLiteral("error: ") + DBTOOLS::GetLastErrorText();
        QStringList out;
        for (; !rs->eof(); rs->moveNext())
            out.append(rs->value(0).toString());
        // No rows give an empty string, which is how the cases expect "nothing found"; one row
        // with an empty text would look the same.
        return out.join(QLatin1Char('|'));
    }

    // Codes of the areas whose condition holds, in code order.
    static QString codesWhere(const QString &condition)
    {
        SQLDefinition q = statement();
        q.SQLSelect(QStringLiteral("BA_CODE"));
        q.SQLFrom(15);
        // The condition goes in as it stands, so callers write full column names such as BA_TYP.
        q.SQLWhere(condition);
        // The fixed order lets the callers compare with one literal such as C13|C14.
        q.SQLOrder(QStringLiteral("BA_CODE"));
        return rows(q.SQL());
    }

};

TEST_F(PostgresDialect, SearchesFindWhatTheyFindOnSqlServer)
{
    fillAreas();
    // LIKE without `contains` matches from the beginning of the text: "ärzte" finds C13 and C14,
    // while "RZTE" needs `contains` to find them. In a LIKE, * and ? are wildcards, so "a*b" finds
    // a_b, axb and a\b; in an equality the star is an ordinary character and finds nothing. %, _
    // and brackets stand for themselves in both, so "50%" finds C04 but not "50 Stück".
    const struct {
        const char *name;
        const char *text;
        bool like;
        bool contains;
        const char *codes;
    } cases[] = {
        {"other case", "station 3a", true, false, "C01"},
        {"equal in other case", "STATION 3A", false, false, "C01"},
        {"underscore is no wildcard", "mv_", true, false, "C02"},
        {"percent is no wildcard", "50%", true, false, "C04"},
        {"underscore inside", "a_b", true, false, "C06"},
        {"bracket class text", "[a-z]", true, false, "C08"},
        {"backslash at the end", "a\\", true, false, "C10|C11"},
        {"backslash inside", "a\\b", false, false, "C11"},
        {"apostrophe, quotes, dashes, semicolon", "O'Neil \"x\" -- ;", true, false, "C12"},
        {"umlaut in other case", "ärzte", true, false, "C13|C14"},
        {"umlaut equal in other case", "ÄRZTE", false, false, "C13"},
        {"umlaut word equal", "öl", false, false, "C15"},
        {"contains", "RZTE", true, true, "C13|C14"},
        {"star is the any-characters wildcard", "a*b", true, false, "C06|C07|C11"},
        {"a wildcard in an equality is a character", "a*b", false, false, ""},
        {"question mark is one character", "a?b", true, false, "C06|C07|C11"},
        {"nothing", "zzz", true, false, ""},
    };
    for (const auto &c : cases) {
        // `like` chooses the operator and also tells SQLString how to quote. The two must agree,
        // since wildcards have a meaning only in a LIKE.
        const QString condition = QStringLiteral("BA_BEZEICH ") + (c.like ? QStringLiteral("LIKE ") : QStringLiteral("= ")) +
                                  DBTOOLS::SQLString(QString::fromUtf8(c.text), c.like, false, false, c.contains);
        EXPECT_EQ(codesWhere(condition), QString::fromUtf8(c.codes)) << c.name;
        // The same condition in a statement written by hand.
        EXPECT_EQ(rows(QStringLiteral("SELECT BA_CODE FROM MV_BEREICH WHERE ") + condition +
                       QStringLiteral(" ORDER BY BA_CODE")),
                  QString::fromUtf8(c.codes))
            << c.name << ", written by hand";
    }
    // A hand-written change stores the quoted text as typed.
    const QString typed = QStringLiteral("Prozent%_ [x]#*?|");
    // Runs on the direct channel and on channel 0, since both must carry the special characters
    // through unchanged. The `contains` argument is true although this is no search, and must add
    // nothing to the stored value.
    for (const int options : {int(DBTOOLS::PassThroughMode()), 0}) {
        ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_BEREICH SET BA_BEZEICH = ") +
                                         DBTOOLS::SQLString(typed, false, false, true) +
                                         QStringLiteral(" WHERE BA_CODE = 'C09'"),
                                     options, false, true))
            << DBTOOLS::GetLastErrorText().toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT BA_BEZEICH FROM MV_BEREICH WHERE BA_CODE = 'C09'")), typed) << options;
    }
}

TEST_F(PostgresDialect, EveryConstructOfTheDialectRuns)
{
    fillAreas();
    // C16 is the only area with BA_PERSONAL filled and the last in code order. The TOP cases
    // expect it first in descending order, and the Null cases set it against C01.
    insertArea(QStringLiteral("C16"), QStringLiteral("mit Personal"), 2, QStringLiteral("Pflege"));
    // This statement is not run itself; it only supplies expressions such as SQLIfNull and
    // SQLLength for the cases.
    SQLDefinition q = statement();
    // Gives a condition that holds where the bit of value 16 is set. 17 is 16 + 1, so C03 meets
    // it, while types 1 and 2 do not.
    const QString bit = DBTOOLS::SubstringMarker(QStringLiteral("BA_TYP"), 16);
    SQLDefinition top = statement();
    top.SQLSelect(QStringLiteral("BA_CODE"));
    top.SQLMax(2);
    top.SQLFrom(15);
    top.SQLOrder(QStringLiteral("BA_CODE DESC"));
    // Some results need a count by hand. In "Station 3A" position 9 is the 3, and length 0 means
    // up to the end, which gives "3A". The length case appends two blanks that must not count,
    // leaving the two-character texts of C10 and C15. Ärzte and ärzte agree in their first five
    // letters apart from case, so DISTINCT counts one. Style 104 writes a date as day.month.year.
    const struct {
        const char *name;
        QString sql;
        // Null where the text depends on the server; then only its beginning is checked.
        const char *result;
    } cases[] = {
        {"top", top.SQL(), "C16|C15"},
        {"top in a subquery",
         QStringLiteral("SELECT BA_CODE FROM MV_BEREICH WHERE BA_RECID IN (SELECT TOP 1 BA_RECID FROM MV_BEREICH "
                        "ORDER BY BA_CODE DESC)"),
         "C16"},
        {"texts joined with +", QStringLiteral("SELECT BA_CODE + '-' + BA_BEZEICH FROM MV_BEREICH WHERE BA_CODE = 'C01'"),
         "C01-Station 3A"},
        {"two texts joined with +", QStringLiteral("SELECT BA_CODE + BA_BEZEICH FROM MV_BEREICH WHERE BA_CODE = 'C15'"),
         "C15Öl"},
        {"Null sorts first", QStringLiteral("SELECT BA_CODE FROM MV_BEREICH WHERE BA_CODE IN ('C01', 'C16') ORDER BY "
                                            "BA_PERSONAL, BA_CODE"),
         "C01|C16"},
        {"null test", QStringLiteral("SELECT %1 FROM MV_BEREICH WHERE BA_CODE IN ('C01', 'C16') ORDER BY BA_CODE")
                          .arg(q.SQLIfNull(QStringLiteral("BA_PERSONAL"), QStringLiteral("leer"), vb::Variant(), true)),
         "leer|Pflege"},
        {"null test of a text expression",
         QStringLiteral("SELECT %1 FROM MV_BEREICH WHERE BA_CODE = 'C01'")
             .arg(q.SQLIfNull(QStringLiteral("BA_PERSONAL"), DBTOOLS::FeldMarker(QStringLiteral("BA_BEZEICH")),
                              vb::Variant(), false)),
         "Station 3A"},
        {"now", QStringLiteral("SELECT BA_CODE FROM MV_BEREICH WHERE %1 > '31.12.2020 14:05:00' AND BA_CODE = 'C01'")
                    .arg(q.SQLNow()),
         "C01"},
        {"length without trailing blanks",
         QStringLiteral("SELECT BA_CODE FROM MV_BEREICH WHERE %1 = 2 ORDER BY BA_CODE")
             .arg(q.SQLLength(QStringLiteral("BA_BEZEICH + '  '"))),
         "C10|C15"},
        {"position, case ignored",
         QStringLiteral("SELECT BA_CODE FROM MV_BEREICH WHERE %1 > 0 ORDER BY BA_CODE")
             .arg(q.SQLInStr(QStringLiteral("BA_BEZEICH"), QStringLiteral("'RZTE'"))),
         "C13|C14"},
        {"part of a text compares without case",
         QStringLiteral("SELECT BA_CODE FROM MV_BEREICH WHERE %1 = 'STA'")
             .arg(q.SQLSubstring(QStringLiteral("BA_BEZEICH"), 1, 3)),
         "C01"},
        {"rest of a text", QStringLiteral("SELECT %1 FROM MV_BEREICH WHERE BA_CODE = 'C01'")
                               .arg(q.SQLSubstring(QStringLiteral("BA_BEZEICH"), 9, 0)),
         "3A"},
        {"convert", QStringLiteral("SELECT CONVERT(VARCHAR(10), BA_TYP) + 'x' FROM MV_BEREICH WHERE BA_CODE = 'C03'"),
         "17x"},
        {"convert a date", QStringLiteral("SELECT CONVERT(VARCHAR(10), CONVERT(DATETIME, '24.12.2020 00:00:00'), 104)"),
         "24.12.2020"},
        {"order without regard to case, umlauts beside their letters",
         QStringLiteral("SELECT BA_BEZEICH FROM MV_BEREICH WHERE BA_CODE IN ('C09', 'C13', 'C14', 'C15', 'C07') "
                        "ORDER BY BA_BEZEICH"),
         "Ärzte|ärzte raum|axb|b|Öl"},
        {"distinct without regard to case",
         QStringLiteral("SELECT COUNT(DISTINCT SUBSTRING(BA_BEZEICH, 1, 5)) FROM MV_BEREICH WHERE BA_CODE IN "
                        "('C13', 'C14')"),
         "1"},
        {"bracket names", QStringLiteral("SELECT [BA_CODE] FROM [MV_BEREICH] WHERE [BA_TYP] = 17"), "C03"},
        {"server version", QStringLiteral("select @@VERSION as test"), nullptr},
    };
    // Checked on its own because the marker is a condition, not a whole statement.
    EXPECT_EQ(codesWhere(bit), QStringLiteral("C03")) << "bit test";
    for (const auto &c : cases) {
        const QString got = rows(c.sql);
        if (c.result)
            EXPECT_EQ(got, QString::fromUtf8(c.result)) << c.name << ": " << c.sql.toStdString();
        else
            EXPECT_TRUE(got.startsWith(QLatin1String("PostgreSQL"))) << c.name << ": " << got.toStdString();
    }
}

// A write that holds to the value as read meets its row only while the text
// or memo column has exactly that value, although the server's text columns
// compare without regard to case.
TEST_F(PostgresDialect, StoredAsReadComparesExactly)
{
    makeTables();
    insertArea(QStringLiteral("C01"), QStringLiteral("x"), 1);
    SQLDefinition user = statement();
    user.SQLInsert(54);
    user.SQLSet(QStringLiteral("NAME"), QStringLiteral("Anna"));
    ASSERT_TRUE(DBTOOLS::ExecSQL(user.SQL(), DBTOOLS::PassThroughMode(), false, true))
        << DBTOOLS::GetLastErrorText().toStdString();
    // One ordinary text column and one memo column, each with a condition that picks the single
    // row inserted above.
    const struct {
        int table;
        const char *column, *row;
    } columns[] = {{15, "BA_BEZEICH", "BA_CODE = 'C01'"}, {54, "USR_SETTING", "USR_NAME = 'Anna'"}};
    for (const auto &col : columns) {
        for (const StoredAsReadCase &c : kStoredAsReadCases) {
            SCOPED_TRACE(std::string(col.column) + ": " + c.name);
            // Puts the stored value of this case into the row with a plain literal, so that
            // preparing the row does not depend on the condition under test.
            const QString stored = QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4")
                                       .arg(col.table == 15 ? QStringLiteral("MV_BEREICH") : QStringLiteral("MV_USER"),
                                            QLatin1String(col.column), storedLiteral(c), QLatin1String(col.row));
            ASSERT_TRUE(DBTOOLS::ExecSQL(stored, DBTOOLS::PassThroughMode(), false, true))
                << stored.toStdString() << DBTOOLS::GetLastErrorText().toStdString();
            const QString read = QString::fromUtf8(c.read);
            // StoredAsRead accepts a string or a Variant, and the condition from either has to
            // behave alike.
            for (const QString &asRead : {DBTOOLS::StoredAsRead(QString::fromLatin1(col.column), read),
                                          DBTOOLS::StoredAsRead(QString::fromLatin1(col.column), vb::Variant(read))}) {
                SQLDefinition guarded = statement();
                guarded.SQLUpdate(col.table);
                guarded.SQLSet(QString::fromLatin1(col.column), vb::Variant(QStringLiteral("written")));
                guarded.SQLWhere(QString::fromLatin1(col.row));
                guarded.SQLWhere(asRead);
                // Undone, so that the next form of the condition meets the same value.
                DBTOOLS::Transaction transaction;
                ASSERT_TRUE(DBTOOLS::ExecSQL(guarded.SQL(), DBTOOLS::PassThroughMode(), false, true))
                    << guarded.SQL().toStdString() << DBTOOLS::GetLastErrorText().toStdString();
                // The update succeeds whether or not the condition holds; a mismatch shows only as
                // zero rows. With one row in the table the count is either 1 or 0, and it is read
                // before the rollback, which could replace it.
                EXPECT_EQ(DBTOOLS::GetRecordsAffected(), c.holds ? 1 : 0) << guarded.SQL().toStdString();
                transaction.rollback();
            }
        }
    }
}

TEST_F(PostgresDialect, ChangesOverJoinsAndTheNewKey)
{
    fillAreas();
    // The key of the last insert, on the channel that inserted it.
    insertArea(QStringLiteral("C20"), QStringLiteral("neu"), 1);
    // fillAreas put 15 rows into a new table, so the next key is 16. Adding a row there changes
    // this number.
    EXPECT_EQ(DBTOOLS::GetLastRecid(0), 16);

    SQLDefinition update = statement();
    update.SQLUpdate(15);
    // There are no users, so the join has to keep areas without a partner. USR_RECID is then Null
    // for every area and BA_CODE alone narrows the change to C01; an inner join would change
    // nothing.
    update.SQLJoin(15, QStringLiteral("BEZEICH"), 54, QStringLiteral("NAME"));
    update.SQLSet(QStringLiteral("TYP"), 99);
    update.SQLWhere(QStringLiteral("MV_USER.USR_RECID IS NULL AND BA_CODE = 'C01'"));
    ASSERT_TRUE(DBTOOLS::ExecSQL(update.SQL(), DBTOOLS::PassThroughMode(), false, true))
        << update.SQL().toStdString() << DBTOOLS::GetLastErrorText().toStdString();
    // No other row has type 99, so this also shows that the update did not spread to further
    // areas.
    EXPECT_EQ(codesWhere(QStringLiteral("BA_TYP = 99")), QStringLiteral("C01"));

    SQLDefinition del = statement();
    del.SQLDelete(15);
    del.SQLJoin(15, QStringLiteral("BEZEICH"), 54, QStringLiteral("NAME"));
    // Finds its row by the 99 the update has written, so the delete depends on the update before
    // it.
    del.SQLWhere(QStringLiteral("MV_USER.USR_RECID IS NULL AND BA_TYP = 99"));
    ASSERT_TRUE(DBTOOLS::ExecSQL(del.SQL(), DBTOOLS::PassThroughMode(), false, true))
        << del.SQL().toStdString() << DBTOOLS::GetLastErrorText().toStdString();
    EXPECT_EQ(codesWhere(QStringLiteral("BA_CODE = 'C01'")), QString());
    // Asked after the select inside codesWhere: the count belongs to the last change and has to
    // outlast a query in between.
    EXPECT_EQ(DBTOOLS::GetRecordsAffected(), 1);
}

TEST_F(PostgresDialect, AFailedStatementInATransactionUndoesOnlyItself)
{
    makeTables();
    const int passThrough = DBTOOLS::PassThroughMode();
    // The channel number serves as BA_TYP of the inserted rows as well, which keeps the rows of
    // the two passes apart.
    for (int channel : {passThrough, 0}) {
        ASSERT_TRUE(DBTOOLS::DBBeginTrans(channel));
        insertArea(QStringLiteral("V1"), QStringLiteral("vorher"), channel, vb::Variant(), channel);
        // The table does not exist. With true as the third argument the call still returns true,
        // unlike the calls with false, whose result is used to detect an error.
        EXPECT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_FEHLT SET X = 1 WHERE Y = 2"), channel, true, true));
        DBTOOLS::RecordsetPtr rs;
        EXPECT_FALSE(DBTOOLS::OpenRS(rs, QStringLiteral("SELECT X FROM MV_FEHLT"), db::dbOpenSnapshot, channel, true));
        // After an error PostgreSQL by itself refuses every further statement of the transaction.
        // This insert can succeed only if the failed update and the failed select were undone
        // singly.
        insertArea(QStringLiteral("V2"), QStringLiteral("nachher"), channel, vb::Variant(), channel);
        ASSERT_TRUE(DBTOOLS::DBCommitTrans(channel)) << DBTOOLS::GetLastErrorText().toStdString();
        // Read on the direct channel for both passes, which works because the commit has already
        // happened. V1 shows that the work before the errors was kept, V2 the work after them.
        EXPECT_EQ(codesWhere(QStringLiteral("BA_TYP = %1").arg(channel)), QStringLiteral("V1|V2")) << channel;
        // Leaves the table empty for the next pass.
        ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("DELETE FROM MV_BEREICH WHERE BA_TYP = %1").arg(channel),
                                     passThrough));
    }
}

TEST_F(PostgresDialect, DuplicateChecksAndLogInsByNameIgnoreCase)
{
    makeTables();
    SQLDefinition user = statement();
    user.SQLInsert(54);
    user.SQLSet(QStringLiteral("NAME"), QStringLiteral("SUPERVISOR"));
    ASSERT_TRUE(DBTOOLS::ExecSQL(user.SQL(), DBTOOLS::PassThroughMode(), false, true))
        << DBTOOLS::GetLastErrorText().toStdString();
    // A long text of a memo column comes back whole.
    const QString setting = QStringLiteral("[BERECHTIGUNG]\nSUPERVISOR=1 ") + QString(3000, QLatin1Char('x'));
    SQLDefinition update = statement();
    update.SQLUpdate(54);
    update.SQLSet(QStringLiteral("SETTING"), setting);
    // The name was stored in capitals, so this update already relies on a comparison without case;
    // otherwise it would change no row and the next check would fail.
    update.SQLWhere(QStringLiteral("USR_NAME = 'supervisor'"));
    ASSERT_TRUE(DBTOOLS::ExecSQL(update.SQL(), DBTOOLS::PassThroughMode(), false, true))
        << DBTOOLS::GetLastErrorText().toStdString();
    // No condition is needed, as there is only one user. The text is over 3000 characters long, so
    // a value cut off on the way would differ.
    EXPECT_EQ(rows(QStringLiteral("SELECT USR_SETTING FROM MV_USER")), setting);
    for (const char *name : {"supervisor", "Supervisor", "SUPERVISOR"}) {
        SQLDefinition login = statement();
        login.SQLSelect(QStringLiteral("USR_NAME"));
        login.SQLFrom(54);
        login.SQLWhere(QStringLiteral("USR_NAME = ") + DBTOOLS::SQLString(QString::fromUtf8(name)));
        // The name comes back as stored, not as typed.
        EXPECT_EQ(rows(login.SQL()), QStringLiteral("SUPERVISOR")) << name;
    }
    insertArea(QStringLiteral("Öl1"), QStringLiteral("Ölraum"), 1);
    // Both the umlaut and the plain letter differ in case from the stored code, so folding that
    // covers only ASCII letters would find nothing.
    EXPECT_EQ(codesWhere(QStringLiteral("BA_CODE = 'öL1'")), QStringLiteral("Öl1"));

    // A unique index refuses a code that differs only in case.
    ASSERT_TRUE(DBTOOLS::CreateIndex(15, true, {QStringLiteral("CODE")}, QStringLiteral("MV_BEREICHCODE"), true)
                    .toBool())
        << DBTOOLS::GetLastErrorText().toStdString();
    // Öl1 is already in the table and the index exists by now, so this insert has to fail. Made in
    // the other order, the index itself would be refused.
    SQLDefinition again = statement();
    again.SQLInsert(15);
    again.SQLSet(QStringLiteral("CODE"), QStringLiteral("ÖL1"));
    EXPECT_FALSE(DBTOOLS::ExecSQL(again.SQL(), DBTOOLS::PassThroughMode(), false, true));
    // 23505 is PostgreSQL's state for a unique violation. Checking it keeps an insert that failed
    // for another reason from passing.
    EXPECT_TRUE(DBTOOLS::GetLastErrorText().contains(QLatin1String("23505"))) << DBTOOLS::GetLastErrorText().toStdString();
}

TEST_F(PostgresDialect, TheCatalogueAnswersAsSqlServersProcedures)
{
    makeTables();
    EXPECT_TRUE(DBTOOLS::TableExists(15, true, false));
    EXPECT_FALSE(DBTOOLS::TableExists(vb::Variant(QStringLiteral("MV_FEHLT")), true, false));
    // The length must match exactly: 10 is accepted and 11 refused, so a column that is merely
    // close in size does not count as equal.
    EXPECT_TRUE(DBTOOLS::CheckColumn(15, QStringLiteral("CODE"), db::dbText, 10));
    EXPECT_FALSE(DBTOOLS::CheckColumn(15, QStringLiteral("CODE"), db::dbText, 11));
    EXPECT_TRUE(DBTOOLS::CheckColumn(54, QStringLiteral("SETTING"), db::dbMemo));
    EXPECT_TRUE(DBTOOLS::CheckColumn(15, QStringLiteral("RECID"), db::dbLong));
    // Describes the column of the latest CheckColumn call, so it has to follow the check of RECID
    // directly.
    EXPECT_TRUE(DBTOOLS::LastColumnInfo().autoIncrement);
    vb::Variant zero(0);
    EXPECT_TRUE(DBTOOLS::CheckColumn(15, QStringLiteral("TYP"), db::dbInteger, 0, &zero));
    qint16 size = 0;
    // The type is the return value and the length comes back through `size`, which starts at 0 so
    // that an unset value is noticed.
    EXPECT_EQ(DBTOOLS::GetFieldType(15, QStringLiteral("BA_BEZEICH"), size), db::dbText);
    EXPECT_EQ(size, 100);
    EXPECT_TRUE(DBTOOLS::GetColumnList(15).startsWith(QLatin1String("BA_RECID,BA_CODE,BA_BEZEICH")))
        << DBTOOLS::GetColumnList(15).toStdString();

    // Created without a name, so the checks below recognise the index by its column.
    ASSERT_TRUE(DBTOOLS::CreateIndex(15, false, {QStringLiteral("BEZEICH")}, QString(), true).toBool())
        << DBTOOLS::GetLastErrorText().toStdString();
    const QString indexes = DBTOOLS::GetIndexList(15, true, true);
    // In the list the parts of an entry are separated by ~ and the entry ends with a semicolon.
    // The part before the columns is empty for this index and reads PRIMARY KEY for the key.
    EXPECT_TRUE(indexes.contains(QLatin1String("~~BA_BEZEICH ASC;"))) << indexes.toStdString();
    EXPECT_TRUE(indexes.contains(QLatin1String("~PRIMARY KEY~BA_RECID ASC;"))) << indexes.toStdString();
    // Only tests that some name is returned, because none was chosen when the index was made.
    EXPECT_EQ(DBTOOLS::FindEqualIndex(15, {QStringLiteral("BEZEICH")}, false, true).isEmpty(), false);

    // The steps build on each other: the rename creates PERSONAL3, which the following calls look
    // up and set to length 40. If the rename fails, those fail with it.
    EXPECT_TRUE(DBTOOLS::RenameColumn(15, QStringLiteral("PERSONAL2"), QStringLiteral("PERSONAL3"), true));
    EXPECT_TRUE(DBTOOLS::CheckColumn(15, QStringLiteral("PERSONAL3")));
    EXPECT_TRUE(DBTOOLS::ChangeFieldLength(15, QStringLiteral("PERSONAL3"), 40, true));
    EXPECT_TRUE(DBTOOLS::CheckColumn(15, QStringLiteral("PERSONAL3"), db::dbText, 40));
    // AddColumns gets the table and column by their full names here, while the check below uses
    // table 15 and the name without its prefix.
    EXPECT_TRUE(DBTOOLS::AddColumns(vb::Variant(QStringLiteral("MV_BEREICH")), {QStringLiteral("BA_NEU")}, {db::dbDate}));
    EXPECT_TRUE(DBTOOLS::CheckColumn(15, QStringLiteral("NEU"), db::dbDate));
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(PostgresDialect, AnOlderDatabaseGetsItsTextColumnsConverted)
{
    // Tables as an earlier program made them, with plain text types.
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("CREATE TABLE MV_BEREICH (BA_RECID SERIAL PRIMARY KEY)"),
                                 DBTOOLS::PassThroughMode()));
    db::Database *database = DBTOOLS::CurrentDB();
    // Inside the DO block the column types are part of a string that the server executes, so the
    // columns end up as plain character varying and text. The empty result below confirms it.
    ASSERT_TRUE(database->execute(QStringLiteral("DO $$ BEGIN EXECUTE 'ALTER TABLE mv_bereich ADD ba_code "
                                                 "character varying(10), ADD ba_bezeich text'; END $$")))
        << errorText(database->errors());
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZEICH) VALUES ('Ab', 'Xy')"),
                                 DBTOOLS::PassThroughMode()));
    // 'AB' must not find 'Ab' yet. If it did, the column would already ignore case and the test
    // would say nothing about the conversion.
    EXPECT_EQ(codesWhere(QStringLiteral("BA_CODE = 'AB'")), QString());

    // MV_FEHLT does not exist: a missing table in the list must not make the conversion fail.
    ASSERT_TRUE(db::makeTextCaseInsensitive(*database, {QStringLiteral("MV_BEREICH"), QStringLiteral("MV_FEHLT")}))
        << errorText(database->errors());
    // The equality covers the column of limited length and the LIKE covers the unlimited one, so
    // both must have been converted.
    EXPECT_EQ(codesWhere(QStringLiteral("BA_CODE = 'AB' AND BA_BEZEICH LIKE 'x%'")), QStringLiteral("Ab"));
    // The conversion changes how texts compare but has to keep the declared length of 10, and the
    // unlimited column must still count as a memo.
    EXPECT_TRUE(DBTOOLS::CheckColumn(15, QStringLiteral("CODE"), db::dbText, 10));
    EXPECT_TRUE(DBTOOLS::CheckColumn(15, QStringLiteral("BEZEICH"), db::dbMemo));
    // Nothing left to convert the second time.
    EXPECT_TRUE(db::makeTextCaseInsensitive(*database, {QStringLiteral("MV_BEREICH")})) << errorText(database->errors());
}

}  // namespace
