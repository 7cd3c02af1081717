// The record helpers on a real SQLite file: reads with defaults, counts with
// filters, deletes and updates by RECID, list or condition, and the texts of
// records by a RECID list.

#include "data/DBTOOLSRecords.h"
#include "data/DBTOOLSRegistry.h"
#include "data/SQLDefinition.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Locale.h"
#include "tests/data/SqliteFileFixture.h"

using vb::Variant;

namespace {

// Runs the DBTOOLS and VBTools record helpers against table 15, which SetUp creates as MV_BEREICH
// with the prefix BA_ and fills with the rows 10 to 13. Results are checked by the return value,
// by reading back with plain SQL through field and rows, and by the message boxes collected since
// the last clearing. Table 16 is not created, so a statement on it fails, which serves to test the
// error paths. The rows are chosen for their gaps: a Null code, an empty code, a Null designation
// and an apostrophe.
class RecordHelpersTest : public SqliteFileFixture {
protected:
    void SetUp() override
    {
        SqliteFileFixture::SetUp();
        SQLDefinition q;
        // The lists run in parallel, one entry per column: name without prefix, type, constraint
        // and size. The builder adds BA_ to the names, as the SQL of the tests shows.
        exec(q.SQLDeclareTable(15, {"RECID", "CODE", "BEZEICH", "TYP"}, {4, 10, 10, 4}, {"PRIMARY KEY", "", "", ""},
                               {0, 10, 80, 0}, {}, 1));
        // 10 has no code, 11 an empty code and no designation.
        exec("INSERT INTO MV_BEREICH VALUES (10, NULL, 'Ohne Code', 2)");
        exec("INSERT INTO MV_BEREICH VALUES (11, '', NULL, 3)");
        exec("INSERT INTO MV_BEREICH VALUES (12, 'A1', 'Alpha', 1)");
        // The doubled apostrophe is SQL escaping; the stored text is O'Neil.
        exec("INSERT INTO MV_BEREICH VALUES (13, 'B2', 'O''Neil', 2)");
        // Tests expect an empty box list or exactly one box, so nothing from the setup may remain.
        testsupport::messages().clear();
    }

    // ASSERT_TRUE leaves only this helper: after a failure the calling test is marked as failed
    // but runs on.
    static void exec(const QString &sql)
    {
        ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(sql)) << sql.toStdString();
    }

    // Gives the first column of the first row. The recordset is touched only if opening succeeded;
    // a failed statement and an empty result both give an empty Variant.
    static Variant field(const QString &sql)
    {
        DBTOOLS::RecordsetPtr rs;
        if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, 0, true) || rs->eof())
            return Variant();
        return rs->value(0);
    }

    static qint32 rows(const QString &where = QStringLiteral("1 = 1"))
    {
        return field("SELECT COUNT(*) FROM MV_BEREICH WHERE " + where).toLong();
    }

    // The blank after the number keeps 241 from matching MSG2411. Exactly one box is required, so
    // boxes of earlier steps must have been cleared or not have arisen.
    bool shownMessage(int number) const
    {
        return boxes().size() == 1 && boxes().first().text.startsWith(QStringLiteral("MSG%1 ").arg(number));
    }
};

TEST_F(RecordHelpersTest, ReadsGiveTheValueOrTheDefault)
{
    // The read is stored as a function and runs inside the loop, so a message box can be assigned
    // to its case.
    struct Case {
        const char *name;
        std::function<Variant()> read;
        Variant expected;
    };
    const Variant none;
    // The default stands in for a missing row and for a Null column alike. The key field TYP with
    // the value 1 finds row 12. GetCodeBezeich keeps the separator when the code is Null, so row
    // 10 gives a tab, its default separator, and then "Ohne Code".
    const std::vector<Case> cases = {
        {"designation", [] { return DBTOOLS::GetBezeich(15, 12, "def"); }, "Alpha"},
        {"code", [] { return DBTOOLS::GetCode(15, 13); }, "B2"},
        {"Null column", [] { return DBTOOLS::GetBezeich(15, 11, "def"); }, "def"},
        {"Null column, no default", [] { return DBTOOLS::GetBezeich(15, 11); }, none},
        {"missing row", [] { return DBTOOLS::GetBezeich(15, 99, "def"); }, "def"},
        {"other key field", [] { return DBTOOLS::GetFieldValue(15, "BEZEICH", 1, Variant(), "TYP"); }, "Alpha"},
        {"SQL text ignores the RECID",
         [] {
             // The statement uses the names with BEREICH_ID, which the helper translates. Sorted
             // downwards, row 13 comes first and the RECID argument 0 plays no part.
             return DBTOOLS::GetFieldValue("SELECT BEREICH_ID.BEZEICH FROM BEREICH_ID ORDER BY BEREICH_ID.RECID DESC",
                                           "", 0);
         },
         "O'Neil"},
        {"code and designation", [] { return DBTOOLS::GetCodeBezeich(15, 12, Variant(), " - "); }, "A1 - Alpha"},
        {"Null code: separator and designation", [] { return DBTOOLS::GetCodeBezeich(15, 10); }, "\tOhne Code"},
        {"other field", [] { return DBTOOLS::GetCodeBezeich(15, 13, Variant(), "/", "TYP"); }, "2/O'Neil"},
        {"code of a missing row", [] { return DBTOOLS::GetCodeBezeich(15, 99, "def"); }, "def"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.read(), c.expected) << c.name;
        EXPECT_TRUE(boxes().isEmpty()) << c.name;
    }
}

TEST_F(RecordHelpersTest, NoRecidReadsNothing)
{
    // Table 16 does not exist: any statement would fail and be reported.
    EXPECT_EQ(DBTOOLS::GetBezeich(16, 0, "def"), Variant("def"));
    // Negative numbers count as no RECID, just like 0.
    EXPECT_EQ(DBTOOLS::GetCodeBezeich(16, -1, "def"), Variant("def"));
    EXPECT_TRUE(DBTOOLS::GetFieldValueList(16, "CODE", "").isEmpty());
    // Table 16 would have caused a box, so an empty list proves that no statement was run.
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(RecordHelpersTest, AFailedReadIsReportedAndGivesDefaultOrEmpty)
{
    // RECID 1 is valid, so this time the statement runs and fails; the result is still the
    // default.
    EXPECT_EQ(DBTOOLS::GetBezeich(16, 1, "def"), Variant("def"));
    EXPECT_EQ(boxes().size(), 1);
    // Needed so that the next count covers the second call alone.
    testsupport::messages().clear();
    // Unlike GetBezeich, this helper drops the default after a failure and gives an empty value.
    // The default is used only for a missing row.
    EXPECT_TRUE(DBTOOLS::GetCodeBezeich(16, 1, "def").isEmpty());
    EXPECT_EQ(boxes().size(), 1);
}

TEST_F(RecordHelpersTest, ValueListsJoinInTheOrderOfTheRows)
{
    // The empty codes of 10 and 11 come first and leave no separators.
    EXPECT_EQ(DBTOOLS::GetFieldValueList(15, "CODE", "10|11|12|13", Variant(), ", "), Variant("A1, B2"));
    // Row 10 now stands in the middle and still leaves no gap: "A1;B2" and not "A1;;B2".
    EXPECT_EQ(DBTOOLS::GetFieldValueList(15, "CODE", "12|10|13", Variant(), ";"), Variant("A1;B2"));
    // Rows were found, but none contributes text, so the default is used.
    EXPECT_EQ(DBTOOLS::GetFieldValueList(15, "CODE", "10|11", "none", ";"), Variant("none"));
    // A full statement can take the place of the table number; type 2 belongs to the rows 10 and
    // 13.
    EXPECT_EQ(DBTOOLS::GetFieldValueList("SELECT BA_BEZEICH FROM MV_BEREICH WHERE BA_TYP = 2", "", "", Variant(), "|"),
              Variant("Ohne Code|O'Neil"));
    // An item that is no number is only a value to compare with.
    EXPECT_TRUE(DBTOOLS::GetFieldValueList(15, "CODE", "99|0) OR (1=1", Variant(), ",").isEmpty());
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(RecordHelpersTest, CountsCompleteATextFilterWithThePrefix)
{
    struct Case {
        const char *filter;
        std::optional<qint32> expected;  // none: the count is refused
    };
    // Rows 10 and 13 have type 2 and row 11 has type 3, hence 2 and 3. A short name such as TYP
    // gets the prefix after outer blanks are ignored; names with BA_ or BEREICH_ID are left as
    // they are. An empty filter counts all 4 rows.
    const Case cases[] = {
        {"TYP = 2", 2},
        {"   TYP = 2  ", 2},
        {"BA_TYP = 2", 2},
        {"BEREICH_ID.TYP = 2", 2},
        {"BA_TYP = 2 OR BA_TYP = 3", 3},
        // The test is case-sensitive: "BA_" goes in front and the statement
        // fails: no count, never 0.
        {"ba_TYP = 2", std::nullopt},
        {"", 4},
    };
    // RowCount() without a number means unknown, which is kept apart from a counted 0.
    for (const Case &c : cases)
        EXPECT_EQ(DBTOOLS::CountRecords(15, c.filter, true),
                  c.expected ? DBTOOLS::RowCount(*c.expected) : DBTOOLS::RowCount()) << c.filter;
    EXPECT_EQ(DBTOOLS::CountRecords(15), 4);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(RecordHelpersTest, CountsWithADefinition)
{
    SQLDefinition d;
    d.SQLSelect("BA_BEZEICH");
    d.SQLFrom(15);
    d.SQLWhere("BA_TYP >= 2");
    // Types 2, 3 and 2 of the rows 10, 11 and 13 satisfy the condition.
    EXPECT_EQ(DBTOOLS::CountRecords(15, d), 3);
    // Table 0 counts the definition's own statement.
    EXPECT_EQ(DBTOOLS::CountRecords(0, d), 3);
    SQLDefinition grouped;
    grouped.SQLSelect("BA_TYP");
    grouped.SQLFrom(15);
    grouped.SQLGroup("BA_TYP");
    const DBTOOLS::RowCount groups = DBTOOLS::CountDefinition(grouped, QString());
    ASSERT_TRUE(groups.known());
    // Only a known count of at least 1 is required, not a certain number of groups.
    EXPECT_GE(groups.value(), 1);
    // A failing count is no count, never 0.
    SQLDefinition missing;
    missing.SQLSelect("*");
    missing.SQLFrom(16);
    EXPECT_FALSE(DBTOOLS::CountRecords(0, missing, true).known());
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(RecordHelpersTest, ExistenceTests)
{
    EXPECT_TRUE(DBTOOLS::RecordExists(15, "TYP = 3"));
    // The optional third argument names a field, accepted without the prefix here and with it in
    // the next test.
    EXPECT_FALSE(DBTOOLS::RecordExists(15, "TYP = 9", "CODE"));
    EXPECT_TRUE(DBTOOLS::RecordExists(15, "CODE = 'A1'", "BA_BEZEICH"));
    // The definition holds only a condition; the table comes from the first argument.
    SQLDefinition d;
    d.SQLWhere("BA_CODE = 'B2'");
    EXPECT_TRUE(DBTOOLS::RecordExists(15, d));
    // False covers a failed statement too, so it does not prove that the table exists and is
    // empty.
    EXPECT_FALSE(DBTOOLS::RecordExists(16, "", QString(), true));
    EXPECT_TRUE(boxes().isEmpty());
    // A filter of another type is reported and the test runs without one.
    EXPECT_TRUE(DBTOOLS::RecordExists(15, Variant(5)));
    EXPECT_TRUE(shownMessage(4));

    EXPECT_TRUE(DBTOOLS::CanOpenTable(15));
    EXPECT_TRUE(DBTOOLS::CanOpenTable("MV_BEREICH"));
    EXPECT_FALSE(DBTOOLS::CanOpenTable(16, true));
    // The name carries a second statement. The count below shows that it was not run.
    EXPECT_FALSE(DBTOOLS::CanOpenTable("MV_BEREICH; DELETE FROM MV_BEREICH"));
    EXPECT_EQ(rows(), 4);
}

TEST_F(RecordHelpersTest, DeletesByRecidOrCondition)
{
    // A number is taken as RECID, a text as condition. This removes row 13 and the next call row
    // 11, so 10 and 12 remain.
    EXPECT_TRUE(DBTOOLS::DeleteRecord(15, 13));
    EXPECT_EQ(rows("BA_RECID = 13"), 0);
    EXPECT_TRUE(DBTOOLS::DeleteRecord(15, "BA_TYP = 3"));
    EXPECT_EQ(rows(), 2);
    EXPECT_TRUE(boxes().isEmpty());
    // Without a condition the builder refuses; nothing is deleted.
    EXPECT_FALSE(DBTOOLS::DeleteRecord(15, "  "));
    // The box list was empty until here, so this one message belongs to the refusal.
    EXPECT_TRUE(shownMessage(2412));
    EXPECT_EQ(rows(), 2);
}

TEST_F(RecordHelpersTest, UpdatesByRecidListOrCondition)
{
    // Holds a quote, a bracket, a second statement, a comment and a backslash: whatever could
    // break out of a literal must be stored as plain text.
    const QString hostile = "x'); DELETE FROM MV_BEREICH; --\\";
    // The braces hold pairs of field and value.
    EXPECT_EQ(DBTOOLS::UpdateRecord(15, 12, {"BEZEICH", hostile, "TYP", 7}), Variant(true));
    EXPECT_EQ(field("SELECT BA_BEZEICH FROM MV_BEREICH WHERE BA_RECID = 12"), Variant(hostile));
    EXPECT_EQ(rows("BA_TYP = 7"), 1);

    // A text made of numbers and bars is read as a RECID list, any other text as a condition.
    EXPECT_EQ(DBTOOLS::UpdateRecord(15, "10|11", {"TYP", 5}), Variant(true));
    EXPECT_EQ(rows("BA_TYP = 5"), 2);
    // The last name has no value. It is ignored, and the code stays B2, as the next count shows.
    EXPECT_EQ(DBTOOLS::UpdateRecord(15, "BA_CODE = 'B2'", {"TYP", 6, "CODE"}), Variant(true));
    EXPECT_EQ(rows("BA_TYP = 6 AND BA_CODE = 'B2'"), 1);
    // No row is lost, so the statement hidden in the text did not run.
    EXPECT_EQ(rows(), 4);
    EXPECT_TRUE(boxes().isEmpty());

    // An update without a condition would change the whole table; it is refused with False and a
    // message.
    EXPECT_EQ(DBTOOLS::UpdateRecord(15, "", {"TYP", 9}), Variant(false));
    EXPECT_TRUE(shownMessage(2411));
    EXPECT_EQ(rows("BA_TYP = 9"), 0);
}

TEST_F(RecordHelpersTest, ExecDefinitionGivesTheRecidOfTheRow)
{
    SQLDefinition q;
    q.SQLInsert(15);
    q.SQLSet("CODE", "N1");
    // A RECID handed in is given back unchanged after success.
    EXPECT_EQ(DBTOOLS::ExecDefinition(q, 77), 77);

    // SQLInsert starts a new statement, so the same definition can be used again without the old
    // values.
    q.SQLInsert(15);
    q.SQLSet("CODE", "N2");
    // With 0 the helper finds out the key of the new row; reading the code back proves that it
    // belongs to this insert.
    const qint32 recid = DBTOOLS::ExecDefinition(q, 0);
    EXPECT_GT(recid, 0);
    EXPECT_EQ(field(QStringLiteral("SELECT BA_CODE FROM MV_BEREICH WHERE BA_RECID = %1").arg(recid)), Variant("N2"));

    q.SQLInsert(16);
    q.SQLSet("CODE", "N3");
    // Failure gives 0 although 5 was handed in, so the result must be checked before it is used as
    // a key.
    EXPECT_EQ(DBTOOLS::ExecDefinition(q, 5, true), 0);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(RecordHelpersTest, TextsOfRecordsByList)
{
    struct Case {
        const char *name;
        Variant list;
        const char *separator;
        const char *expected;
    };
    // Without a separator argument the helper finds the separator in the list, and extra ones at
    // the ends do no harm. Leading zeros are ignored, so 0012 is row 12. Texts are joined with a
    // carriage return, and the Null designation of row 11 adds neither text nor separator.
    const Case cases[] = {
        {"own separator", "0012\\0013\\", "\\", "Alpha\rO'Neil"},
        {"bar list", "12|13", "", "Alpha\rO'Neil"},
        {"commas at both ends", ",12,13,", "", "Alpha\rO'Neil"},
        {"Null value left out", "11|12", "", "Alpha"},
        {"blank", "   ", "", ""},
        {"Null", Variant::null(), "", ""},
        {"hostile item", "12|0) OR (1=1", "", "Alpha"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VBTools::GetTextsByRecIDs(15, c.list, "BEZEICH", c.separator), QString::fromUtf8(c.expected))
            << c.name;
    EXPECT_TRUE(boxes().isEmpty());
}

TEST(RecordValues, NoNullTurnsOnlyNullIntoEmpty)
{
    EXPECT_TRUE(DBTOOLS::NoNull(Variant::null()).isEmpty());
    EXPECT_TRUE(DBTOOLS::NoNull(Variant()).isEmpty());
    // Zero and the empty text are values of their own and must pass through unchanged.
    EXPECT_EQ(DBTOOLS::NoNull(Variant(0)), Variant(0));
    EXPECT_EQ(DBTOOLS::NoNull(Variant("")), Variant(""));
    EXPECT_EQ(DBTOOLS::NoNull(Variant::date(45000.5)), Variant::date(45000.5));
}

TEST(RecordValues, DateTimeTextsInTheLocaleFormats)
{
    // The expected texts depend on the locale; the object puts the former one back when the test
    // ends.
    vb::ScopedLocale german(vb::Locale::german());
    struct Case {
        const char *text;
        bool withDate, withTime, longTime;
        const char *expected;
    };
    // The flags cut parts away: without longTime the seconds go. Missing parts are filled in, so a
    // date alone gets 00:00:00. For "10:30" only the time appears although the date is asked for.
    // Text that is no date gives an empty string, not an error.
    const Case cases[] = {
        {"15.01.2026 10:30:45", true, true, true, "15.01.2026 10:30:45"},
        {"15.01.2026 10:30:45", true, true, false, "15.01.2026 10:30"},
        {"15.01.2026 10:30:45", true, false, true, "15.01.2026"},
        {"15.01.2026 10:30:45", false, true, true, "10:30:45"},
        {"15.01.2026", true, true, true, "15.01.2026 00:00:00"},
        {"10:30", true, true, true, "10:30:00"},
        {"   ", true, true, true, ""},
        {"", true, true, true, ""},
        {"no date", true, true, true, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DBTOOLS::FormatDateTimeText(c.text, c.withDate, c.withTime, c.longTime), QString(c.expected))
            << c.text << c.withDate << c.withTime << c.longTime;
}

TEST_F(RecordHelpersTest, TheServerDateIsTheLocalClockOnTheFile)
{
    // The 300 milliseconds must vanish: the result is compared with the whole second 5:06:07.
    clock.current = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 300));
    const Variant now = DBTOOLS::GetServerDatum();
    ASSERT_TRUE(now.isDate());
    EXPECT_EQ(now, Variant::date(vb::fromDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)))));
}

// Starts from DataFixture because this test needs the fake engine and not the SQLite file.
class ServerDateTest : public DataFixture {};

TEST_F(ServerDateTest, TheServerDateComesFromSqlAnywhere)
{
    db::FakeEngine &fake = useFakeEngine();
    // The ini file decides the server type, so it must be written before OpenDB.
    writeIni("[SQL Server]\nServertype=4\nDSNName=dsn\n");
    ASSERT_TRUE(DBTOOLS::OpenDB("user", "pw", 0, true));
    // Drops the calls made while opening, so that exactly one openRecordset can be expected below.
    fake.clearCalls();
    const double serverTime = vb::fromDateTime(QDateTime(QDate(2025, 12, 24), QTime(18, 0, 1)));
    // The builder's select without a table.
    fake.setResult("SELECT  ALL getdate(*)", {{"now"}, {{Variant::date(serverTime)}}});
    EXPECT_EQ(DBTOOLS::GetServerDatum(), Variant::date(serverTime));
    // Must stop here if nothing was called, because first() needs a list with an entry.
    ASSERT_EQ(fake.callsOf("openRecordset").size(), 1);
    // Pass-through hands the statement to the server as it is, without the engine interpreting it.
    EXPECT_EQ(fake.callsOf("openRecordset").first().options, db::dbSQLPassThrough);
}

// The further helpers: codes holding "?" and "*" beside plain ones.
class RecordHelpersMoreTest : public RecordHelpersTest {
protected:
    // The base must run first, since the UPDATE changes its row 13. As a pattern, both B? and B*
    // would also match BX, so a search with wildcards would find several rows instead of one.
    // "Stern" stands twice to test ambiguous designations.
    void SetUp() override
    {
        RecordHelpersTest::SetUp();
        exec("UPDATE MV_BEREICH SET BA_CODE = 'B?' WHERE BA_RECID = 13");
        exec("INSERT INTO MV_BEREICH VALUES (14, 'B*', 'Stern', 3)");
        exec("INSERT INTO MV_BEREICH VALUES (15, 'BX', 'Stern', 4)");
    }
};

TEST_F(RecordHelpersMoreTest, LookUpsFindExactlyOneRow)
{
    struct Case {
        const char *name;
        std::function<Variant()> read;
        Variant expected;
    };
    // 0 stands for no row and also for more than one, as with "Stern". Codes are trimmed and
    // compared as plain text without regard to case: "b*" finds only row 14 with type 3. A missing
    // field name or a Boolean value gives an empty Variant instead of 0. GetFieldRecIdList pads to
    // six digits and ends each item with a bar, so types 1 and 3 become "000001|000003|".
    const std::vector<Case> cases = {
        {"code", [] { return Variant(DBTOOLS::GetRecidByCode(15, " A1 ")); }, 12},
        {"code holding ?", [] { return Variant(DBTOOLS::GetRecidByCode(15, "B?")); }, 13},
        {"code holding *", [] { return Variant(DBTOOLS::GetRecidByCode(15, "B*")); }, 14},
        {"code with quote trick", [] { return Variant(DBTOOLS::GetRecidByCode(15, "x' OR '1'='1")); }, 0},
        {"empty code", [] { return Variant(DBTOOLS::GetRecidByCode(15, "")); }, 0},
        {"table 0", [] { return Variant(DBTOOLS::GetRecidByCode(0, "A1")); }, 0},
        {"two rows by designation", [] { return Variant(DBTOOLS::GetRecidByField(15, "Stern")); }, 0},
        {"designation with apostrophe", [] { return Variant(DBTOOLS::GetRecidByField(15, "O'Neil")); }, 13},
        {"field by code", [] { return DBTOOLS::GetFieldByCode(15, "B*", "BEZEICH"); }, "Stern"},
        {"field by code, no row", [] { return DBTOOLS::GetFieldByCode(15, "ZZ", "BEZEICH"); }, 0},
        {"field by code, Null code", [] { return DBTOOLS::GetFieldByCode(15, Variant::null(), "BEZEICH"); }, 0},
        {"field by code, no field", [] { return DBTOOLS::GetFieldByCode(15, "A1", ""); }, Variant()},
        {"field by code, extra condition",
         [] { return DBTOOLS::GetFieldByCode(15, "A1", "BEZEICH", "CODE", Variant(), "BA_TYP = 2"); }, 0},
        {"field by number", [] { return DBTOOLS::GetFieldByValue(15, "CODE", "TYP", 4); }, "BX"},
        {"field by text is no pattern", [] { return DBTOOLS::GetFieldByValue(15, "BA_TYP", "CODE", "b*"); }, 3},
        {"field by text, two rows", [] { return DBTOOLS::GetFieldByValue(15, "CODE", "BEZEICH", "stern"); }, 0},
        {"field by Null", [] { return DBTOOLS::GetFieldByValue(15, "CODE", "TYP", Variant::null()); }, 0},
        {"field by Boolean", [] { return DBTOOLS::GetFieldByValue(15, "CODE", "TYP", true); }, Variant()},
        {"RecIdList", [] { return DBTOOLS::GetFieldRecIdList(15, "TYP", "12|14|"); }, "000001|000003|"},
        {"RecIdList, empty list", [] { return DBTOOLS::GetFieldRecIdList(15, "TYP", "", "def"); }, "def"},
        {"amount", [] { return Variant(DBTOOLS::FormatAmount(Variant::null())); }, "0,00"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.read(), c.expected) << c.name;
        EXPECT_TRUE(boxes().isEmpty()) << c.name;
    }
}

TEST(FormatAmount, FallbackIsTheSameTextInEveryLocale)
{
    // Null and text that is no number give the fixed "0,00" even in English, whereas a real 0
    // follows the locale and becomes "0.00".
    const struct {
        const char *name;
        Variant value;
        const char *german, *english;
    } cases[] = {
        {"Null", Variant::null(), "0,00", "0,00"},
        {"not a number", Variant("abc"), "0,00", "0,00"},
        {"number", Variant(2.5), "2,50", "2.50"},
        {"zero", Variant(0), "0,00", "0.00"},
        {"numeric text", Variant("7"), "7,00", "7.00"},
    };
    for (const auto &c : cases) {
        {
            // The inner block ends the German locale before the English one is set.
            vb::ScopedLocale german(vb::Locale::german());
            EXPECT_EQ(DBTOOLS::FormatAmount(c.value), QString::fromLatin1(c.german)) << c.name;
        }
        vb::ScopedLocale english(vb::Locale::english());
        EXPECT_EQ(DBTOOLS::FormatAmount(c.value), QString::fromLatin1(c.english)) << c.name;
    }
}

TEST_F(RecordHelpersMoreTest, ChangesByHelper)
{
    const qint32 id = DBTOOLS::InsertRecord(15, {"CODE", "N1", "BEZEICH", "Neu", "TYP", 7});
    // 15 is the highest key of the setup, so the new one must lie above it.
    EXPECT_GT(id, 15);
    EXPECT_EQ(field(QStringLiteral("SELECT BA_CODE FROM MV_BEREICH WHERE BA_RECID = %1").arg(id)), Variant("N1"));

    // The type was inserted as 7, and 7 + 3 gives the 10 tested below.
    EXPECT_TRUE(DBTOOLS::IncrementField(15, "TYP", id, 3));
    EXPECT_EQ(field(QStringLiteral("SELECT BA_TYP FROM MV_BEREICH WHERE BA_RECID = %1").arg(id)).toLong(), 10);
    EXPECT_TRUE(DBTOOLS::IncrementField(15, "TYP", 0, 3)) << "no row: nothing to do";

    // Names with and without the prefix can be mixed in one call.
    EXPECT_EQ(DBTOOLS::UpdateFieldsByRecid(15, id, {"BEZEICH", "Geändert", "BA_TYP", 1}), Variant(true));
    EXPECT_EQ(field(QStringLiteral("SELECT BA_BEZEICH FROM MV_BEREICH WHERE BA_RECID = %1").arg(id)),
              Variant("Geändert"));
    // A missing row gives an empty Variant, neither True nor False, so callers must allow for
    // three results.
    EXPECT_TRUE(DBTOOLS::UpdateFieldsByRecid(15, 999, {"BEZEICH", "x"}).isEmpty());

    // The copy takes over the fields but gets a key of its own.
    const qint32 copy = DBTOOLS::CopyRecord(15, 12);
    EXPECT_GT(copy, id);
    EXPECT_EQ(field(QStringLiteral("SELECT BA_BEZEICH FROM MV_BEREICH WHERE BA_RECID = %1").arg(copy)),
              Variant("Alpha"));
    EXPECT_EQ(DBTOOLS::CopyRecord(15, 999), 0);

    // Must be a variable: the helper completes the name in place, and the test expects BA_CODE
    // afterwards.
    QString name = "CODE";
    // The codes are matched literally and the bar at the end adds no empty item.
    EXPECT_TRUE(DBTOOLS::DeleteWhereIn(15, name, "B?|B*|"));
    EXPECT_EQ(name, "BA_CODE");
    EXPECT_EQ(field("SELECT COUNT(*) FROM MV_BEREICH WHERE BA_RECID IN (13, 14)").toLong(), 0)
        << "a text list matches the codes";
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(RecordHelpersMoreTest, ReadsOfSeveralFieldsAndRows)
{
    // This list is also changed by the call: CODE comes back as BA_CODE, while the complete name
    // stays.
    QStringList fields{"CODE", "BA_BEZEICH"};
    EXPECT_EQ(DBTOOLS::GetFieldValues(15, 12, false, fields), (QList<Variant>{"A1", "Alpha"}));
    EXPECT_EQ(fields, (QStringList{"BA_CODE", "BA_BEZEICH"}));
    // RECID 0 gives empty texts, a missing row empty Variants. Both have one entry per field, so
    // reading by position works in either case.
    EXPECT_EQ(DBTOOLS::GetFieldValues(15, 0, false, fields), (QList<Variant>{QString(), QString()}));
    EXPECT_EQ(DBTOOLS::GetFieldValues(15, 99, false, fields), (QList<Variant>{Variant(), Variant()}));

    DBTOOLS::RecordSelection sel = DBTOOLS::OpenRecordsByIds(15, "12|15");
    EXPECT_TRUE(sel.Found);
    EXPECT_EQ(sel.Count, 2);
    // The recordset is used next, so a null pointer must end the test here.
    ASSERT_TRUE(sel.Records);
    EXPECT_FALSE(sel.Records->eof());
    EXPECT_EQ(DBTOOLS::OpenRecordsByIds(15, qint32(13)).Count, 1);
    // A value that is no list or whole number, and table 0 below, give -1, which is distinct from
    // finding 0 rows.
    EXPECT_EQ(DBTOOLS::OpenRecordsByIds(15, 2.5).Count, -1);
    EXPECT_EQ(DBTOOLS::OpenRecordsByIds(0, "12").Count, -1);

    EXPECT_EQ(DBTOOLS::GetMaxRecid(15), -1) << "the key does not come from the server";
    EXPECT_EQ(DBTOOLS::GetNextSortOrder(15), 0);
    // The texts follow the order of the list and not of the keys: 15 comes before 12. The item x
    // and the unknown RECID 99 leave no trace, not even a separator.
    EXPECT_EQ(VBTools::GetFieldTextsByRecIDs(15, "0015\\0012\\x\\99\\", "BEZEICH", "\\"), "Stern\rAlpha");
}

}  // namespace
