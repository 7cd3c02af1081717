// Operations, their OP indicator and the OP list rules.

#include "tests/partner/PartnerFixture.h"

using namespace NorvexHygiene;

namespace {

// Key of the one patient in the database. The other case numbers used below, 78 and 100 upwards,
// have no patient row, and their operations are saved all the same.
constexpr qint32 Fall = 77;

// Provides a clinic with one theatre, one station, three procedures and two diagnoses, and a
// booking that refers to them by code. The tests save variants of that booking and compare the
// columns of the written row with the keys kept here.
class PartnerOperation : public PartnerFixture {
protected:
    void SetUp() override
    {
        PartnerFixture::SetUp();
        // These entries translate the version numbers of a booking into catalogue texts: procedure
        // version 1 becomes OPS 2.0 and diagnosis version 2 becomes ICD-10. They must be in the
        // clinic row before LoadClientSettings reads it.
        setClinicSetting(QStringLiteral("[NorvexVersionICD]\r\nNORVEX_ICD_ ICD 10=ICD-10\r\n"
                                        "[NorvexVersionICPM]\r\nNORVEX_OPS_2.0=OPS 2.0\r\n"));
        LoadClientSettings();
        own = clinic();
        insert(50, {{"RECID", Fall}, {"PATNR", "A7"}, {"KLINIK", own}});
        theatre = insert(16, {{"CODE", "S1"}, {"BEZEICH", "Saal 1"}, {"KLINIK", own}});
        station = insert(2, {{"CODE", "C2"}, {"BEZEICH", "Chirurgie 2"}, {"KLINIK", own}});
        // The positive link 5 is itself the OP indicator of this procedure; the two with 0 have
        // none.
        main = procedure("5-470", 5);
        second = procedure("5-471", 0);
        third = procedure("5-472", 0);
        k35 = diagnosis("K35.1");
        k36 = diagnosis("K36");
    }

    qint32 procedure(const char *code, qint32 link)
    {
        // The name is just the code, unlike the names in the booking. A look-up that comes back
        // with this key has therefore matched without the name.
        return insert(12, {{"CODE", code}, {"BEZEICH", code}, {"VERSION", "OPS 2.0"}, {"IMPORTLINK", link}});
    }
    qint32 diagnosis(const char *code)
    {
        return insert(6, {{"CODE", code}, {"BEZEICH", code}, {"VERSION", "ICD-10"}});
    }
    // A rule belongs to the procedures whose import link equals its RULESLINK. Rules of one link
    // are tried by ascending RULEINDEX, not in the order they were inserted.
    void rule(qint32 link, qint32 index, const char *condition, qint32 indicator)
    {
        insert(307, {{"RULESLINK", link}, {"RULEINDEX", index}, {"BEDIENGUNG", condition}, {"INDIKATOR", indicator}});
    }

    // A booking made to reach the limits and gaps of the save: values out of range, codes outside
    // the catalogue, a repeated procedure and lists of unequal length. Tests copy it and change
    // one thing.
    static OperationRecord operation()
    {
        OperationRecord r;
        r.BuchNr = QStringLiteral("B-1");
        // The blanks are there to be trimmed; the row must hold A7.
        r.AufnahmeNr = QStringLiteral(" A7 ");
        r.Datum = vb::DateSerial(2026, 3, 4);
        r.StartZeit = vb::TimeSerial(8, 30, 0);
        r.EndZeit = vb::DateSerial(2026, 3, 4) + vb::TimeSerial(10, 0, 0);
        r.SaalCode = QStringLiteral("S1");
        r.SaalBezeich = QStringLiteral("Saal 1");
        r.StationCode = QStringLiteral("C2");
        r.StationBezeich = QStringLiteral("Chirurgie 2");
        r.OPSCode = QStringLiteral("5-470");
        r.OPSBezeich = QStringLiteral("Appendektomie");
        r.OPSVersion = 1;
        // The main procedure is repeated at the end of its own list, yet it may appear only once
        // in OPEXT.
        r.OPSCodes = QStringLiteral("5-471|5-472|5-470");
        r.OPSBezeichs = QStringLiteral("a|b|c");
        r.DiagCode = QStringLiteral("K35.1");
        r.DiagBezeich = QStringLiteral("Appendizitis");
        r.DiagVersion = 2;
        r.Lokalisation = QStringLiteral("rechts");
        // K99 has no catalogue entry, so it is left out of the row and of the rule checks.
        r.DiagCodes = QStringLiteral("K36|K99");
        r.DiagBezeichs = QStringLiteral("x|y");
        r.DiagLokalisationen = QStringLiteral("links|");
        // The third person has a name but no code, the fourth a code but no name; neither is
        // stored.
        r.PersonalCodes = QStringLiteral("DR1|DR2||DR4");
        r.PersonalNamen = QStringLiteral("Dr. Eins|Dr. Zwei|Dr. Drei|");
        // These three lie outside their ranges and are brought to the nearest limit: 1000 to 900,
        // 7 to 5 and -1 to 0.
        r.Dauer = 1000;
        r.ASA = 7;
        r.WundKlasse = -1;
        r.Risiko = 3;
        r.Flags = {1, 0, 0, 0, 1, 0, 0, 1};
        r.OperateurCode = QStringLiteral("DR1");
        r.OperateurName = QStringLiteral("Dr. Eins");
        return r;
    }

    bool save(OperationRecord r, qint32 fall = Fall) { return SaveOperation(fall, r, 0, 0, true); }

    // Reads the first row of the case, so it is meaningful only while the case has a single
    // operation.
    vb::Variant column(const char *name, qint32 fall = Fall)
    {
        return value(QStringLiteral("SELECT OP_%1 FROM KVR_OP WHERE OP_FALL = %2").arg(QLatin1String(name)).arg(fall));
    }

    // Builds the stored form of a key list: six digits with leading zeros and a bar after each
    // entry, so 12 and 7 give 000012|000007|.
    static QString ids(std::initializer_list<qint32> list)
    {
        QString text;
        for (qint32 n : list)
            text += QStringLiteral("%1|").arg(n, 6, 10, QLatin1Char('0'));
        return text;
    }

    qint32 own = 0, theatre = 0, station = 0, main = 0, second = 0, third = 0, k35 = 0, k36 = 0;
};

TEST_F(PartnerOperation, AnOperationRowIsWrittenWithItsLookUpsAndLimits)
{
    ASSERT_TRUE(save(operation()));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(column("SAAL").toLong(), theatre);
    EXPECT_EQ(column("STATION").toLong(), station);
    // The start time is added to the day of the operation. The end time does not set the duration:
    // 8:30 to 10:00 would be 90 minutes, but DAUER follows the booking's own value.
    EXPECT_EQ(column("DATUM").toDate(), vb::DateSerial(2026, 3, 4) + vb::TimeSerial(8, 30, 0));
    EXPECT_EQ(column("DAUER").toLong(), 900);
    EXPECT_EQ(column("ASA").toLong(), 5);
    EXPECT_EQ(column("WUNDKLASS").toLong(), 0);
    EXPECT_EQ(column("RISIKO").toLong(), 3);
    // Flags 0, 4 and 7 are set, which belong to the characters 2, 16 and 4.
    EXPECT_EQ(column("KLASSE").toString(), QStringLiteral("0101000000000001"));
    EXPECT_EQ(column("AUFNAHMENR").toString(), QStringLiteral("A7"));
    EXPECT_EQ(column("DIAGNOSE").toLong(), k35);
    // K99 is not in the catalogue; its localisation is dropped with it.
    EXPECT_EQ(column("DIAGNOSEEXT").toString(), ids({k36}));
    // Key and localisation alternate, the main diagnosis first, and no bar follows the last text.
    EXPECT_EQ(column("LOKALISATION").toString(),
              ids({k35}) + QStringLiteral("rechts|") + ids({k36}) + QStringLiteral("links"));
    // Main procedure with indicator 5; every other one, the main one first, in OPEXT.
    EXPECT_EQ(column("OP").toLong(), 5);
    EXPECT_EQ(column("OPEXT").toString(), ids({main, second, third}));
    // Staff with code and name: DR1 and DR2 (created), the third lacks its code.
    const QStringList staff = column("PERSONAL").toString().split(QLatin1Char('|'), Qt::SkipEmptyParts);
    EXPECT_EQ(staff.size(), 2);
    // The surgeon DR1 is also the first of the staff, so both columns must hold the same key
    // instead of a second entry for him.
    EXPECT_EQ(column("OPERATEUR").toLong(), staff.value(0).toLong());
    EXPECT_TRUE(column("IMPLANTATE").isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT PAT_OP FROM KVR_PATIENT")).toLong(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT PAT_CURRSTATION FROM KVR_PATIENT")).toLong(), station);

    // The same booking number again changes the row; under another case it is another operation.
    OperationRecord again = operation();
    again.Dauer = 45;
    ASSERT_TRUE(save(again));
    EXPECT_EQ(column("DAUER").toLong(), 45);
    // Case and booking number together identify an operation. B-1 under case 78 adds a row, while
    // the next save finds the one of case 77 again, leaving two.
    ASSERT_TRUE(save(operation(), 78));
    ASSERT_TRUE(save(again));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_OP")), 2);
    // Deleting also goes by case and booking number, so the B-1 of case 78 remains.
    EXPECT_TRUE(DeleteOperation(Fall, QStringLiteral("B-1"), 0, true));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_OP")), 1);
}

// A catalogue look-up the database refuses is told and ends the operation:
// nothing is written, never an operation without its theatre, procedure,
// station, diagnosis, department or staff.
TEST_F(PartnerOperation, ARefusedLookUpIsToldAndWritesNothing)
{
    const std::pair<qint16, const char *> lookUps[] = {{16, "BEZEICH"}, {12, "VERSION"}, {2, "BEZEICH"},
                                                       {6, "VERSION"},  {15, "BEZEICH"}, {13, "BEZEICH"}};
    for (const auto &[table, column] : lookUps) {
        SCOPED_TRACE(table);
        // A read that names the renamed column fails. The old name is restored at the end of each
        // pass, so that just one look-up is broken at a time.
        renameColumn(table, column, "ALT");
        testsupport::messages().clear();
        OperationRecord op = operation();
        // The standard booking has no department, and the pass for table 15 needs one to look up.
        op.FBCode = QStringLiteral("CH");
        op.FBBezeich = QStringLiteral("Chirurgie");
        EXPECT_FALSE(save(op));
        EXPECT_FALSE(boxes().isEmpty()) << "the refused look-up is told";
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_OP")), 0);
        EXPECT_EQ(value(QStringLiteral("SELECT PAT_OP FROM KVR_PATIENT")).toLong(), 0);
        renameColumn(table, "ALT", column);
    }
    testsupport::messages().clear();
    // With all names restored the same booking goes through, so the refusals above came from the
    // renamed columns.
    EXPECT_TRUE(save(operation()));
    EXPECT_TRUE(boxes().isEmpty());
}

// The booking's own row that cannot be looked for is told once and ends the
// save: the booking is never written again as a new operation.
TEST_F(PartnerOperation, ARefusedLookForTheBookingsRowIsToldOnceAndWritesNothing)
{
    ASSERT_TRUE(save(operation()));
    // The row of the booking is searched by its case, which now fails. Taking that for "not found"
    // would lead to a second row for B-1.
    exec(QStringLiteral("ALTER TABLE KVR_OP RENAME COLUMN OP_FALL TO OP_ALT"));
    testsupport::messages().clear();
    OperationRecord again = operation();
    again.Dauer = 45;
    EXPECT_FALSE(save(again));
    EXPECT_EQ(boxes().size(), 1) << "one true box, no second one from a write that should not be tried";
    // The name must be back before the checks below, because column() selects by OP_FALL.
    exec(QStringLiteral("ALTER TABLE KVR_OP RENAME COLUMN OP_ALT TO OP_FALL"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_OP")), 1);
    EXPECT_NE(column("DAUER").toLong(), 45);
}

TEST_F(PartnerOperation, KLASSEHasOneCharacterPerFlag)
{
    // One-based place in KLASSE for each flag. Flag 4, for example, sets the 16th and last
    // character, index 15 in the string.
    const int positions[] = {2, 1, 3, 6, 16, 9, 8, 4};
    for (int flag = 0; flag < 8; ++flag) {
        OperationRecord r = operation();
        r.BuchNr = QStringLiteral("K%1").arg(flag);
        r.Flags = {};
        r.Flags[size_t(flag)] = 1;
        // Every pass uses a case of its own, so that column() reads the row just written and not
        // one from an earlier flag.
        ASSERT_TRUE(save(r, 100 + flag));
        QString expected(16, QLatin1Char('0'));
        expected[positions[flag] - 1] = QLatin1Char('1');
        EXPECT_EQ(column("KLASSE", 100 + flag).toString(), expected) << flag;
    }
}

TEST_F(PartnerOperation, NothingIsWrittenWhenSwitchedOffOrIncomplete)
{
    OperationRecord noOps = operation();
    // The list of further procedures is still filled, but it does not stand in for the main one.
    noOps.OPSCode.clear();
    EXPECT_FALSE(save(noOps));
    expectOneMessage(2359, 16);
    OperationRecord noDate = operation();
    noDate.Datum = 0;
    EXPECT_FALSE(SaveOperation(Fall, noDate, 0, 0, false));
    OperationRecord noBooking = operation();
    noBooking.BuchNr.clear();
    // A booking without a number counts as nothing to do: the call succeeds and writes no row,
    // unlike the two refusals before it.
    EXPECT_TRUE(save(noBooking));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_OP")), 0);

    // A patient that cannot be marked: the operation is not kept either.
    testsupport::messages().clear();
    ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(QStringLiteral("CREATE TRIGGER KEEP BEFORE UPDATE ON KVR_PATIENT "
                                                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                                              db::dbSQLPassThrough));
    // The operation and the mark on its patient stand or fall together; when the mark is refused,
    // no operation row may remain.
    EXPECT_FALSE(save(operation()));
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_TRUE(boxes().last().text.startsWith(QStringLiteral("MSG2360")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_OP")), 0);
    exec(QStringLiteral("DROP TRIGGER KEEP"));

    setClinicSetting(QStringLiteral("[NORVEXHYGIENE]\r\nOPEXPORTAUS=1\r\n"));
    // The export switch is remembered after its first reading. Without this reset the saves above
    // would have fixed it as on, and the new setting would go unnoticed.
    ResetModuleState();
    EXPECT_TRUE(save(operation()));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_OP")), 0);
}

TEST_F(PartnerOperation, TheIndicatorComesFromTheFirstProcedureWithALinkOrRule)
{
    // With no link there is no indicator, and OP holds the key of the main procedure itself. With
    // one, OP holds the indicator and the main procedure moves to the head of OPEXT.
    exec(QStringLiteral("UPDATE KVR_OPSTAMM SET OPS_IMPORTLINK = 0"));
    // No indicator: the first procedure is OP, the others OPEXT.
    ASSERT_TRUE(save(operation()));
    EXPECT_EQ(column("OP").toLong(), main);
    EXPECT_EQ(column("OPEXT").toString(), ids({second, third}));

    // Rules of the main procedure: the first rule that holds gives the indicator.
    exec(QStringLiteral("UPDATE KVR_OPSTAMM SET OPS_IMPORTLINK = -3 WHERE OPS_CODE = '5-470'"));
    rule(-3, 2, "[ICD]\r\nICD1=K36\r\n", 12);
    // Rule 1 is tried first although it is inserted second. It asks for K99, which the booking
    // names but the catalogue lacks, so rule 2 with K36 decides and gives 12.
    rule(-3, 1, "[ICD]\r\nICD1=K99*\r\n", 11);
    ASSERT_TRUE(save(operation()));
    EXPECT_EQ(column("OP").toLong(), 12);
    EXPECT_EQ(column("OPEXT").toString(), ids({main, second, third}));
}

TEST_F(PartnerOperation, RuleGroupsByTheirPatternsAndSense)
{
    exec(QStringLiteral("UPDATE KVR_OPSTAMM SET OPS_IMPORTLINK = -4 WHERE OPS_CODE = '5-470'"));
    const QString opsList = ids({main, second});
    const QString diagnoses = ids({k36});
    struct Case {
        const char *name;
        const char *condition;
        bool holds;
    };
    // Entries within a group are alternatives, while all groups of a rule must hold. YESNO turns
    // the sense of its entry and, if unreadable, keeps the previous one: in the last case Z* is
    // still read as NO, matches no diagnosis and so makes the group hold.
    const Case cases[] = {
        {"no group at all", "", true},
        {"a diagnosis pattern that matches", "[ICD]\r\nICD1=K35*\r\n", true},
        {"a diagnosis of the list", "[ICD]\r\nICD1=K36\r\n", true},
        {"the pattern must match a whole code", "[ICD]\r\nICD1=K3\r\n", false},
        {"a NO pattern that matches", "[ICD]\r\nICD1=K35*\r\nYESNO1=NO\r\n", false},
        {"a NO pattern that matches none", "[ICD]\r\nICD1=Z*\r\nYESNO1=no\r\n", true},
        {"a later entry of the group", "[ICD]\r\nICD1=Z*\r\nICD2=K36\r\n", true},
        {"a procedure pattern of another group", "[ICPM3]\r\nICPM1=5-471\r\n", true},
        {"the rule's own procedure does not count", "[ICPM]\r\nICPM1=5-470\r\n", false},
        {"one failing group spoils the rule", "[ICD]\r\nICD1=K35*\r\n[ICD10]\r\nICD1=Q*\r\n", false},
        {"an unknown sense keeps the one before", "[ICD]\r\nICD1=K35*\r\nYESNO1=NO\r\nICD2=Z*\r\nYESNO2=?\r\n", true},
    };
    for (const Case &c : cases) {
        // Just one rule may exist per pass, otherwise an earlier condition could supply the 9.
        exec(QStringLiteral("DELETE FROM KVR_OPLISTRULES"));
        rule(-4, 1, c.condition, 9);
        EXPECT_EQ(CheckOPRules(main, opsList, k35, diagnoses, -1), c.holds ? 9 : 0) << c.name;
    }
    // Only negative links have rules.
    EXPECT_EQ(CheckOPRules(second, opsList, k35, diagnoses, -1), 0);
    EXPECT_TRUE(boxes().isEmpty());
}

}  // namespace
