/*
 * Checks the ground the partner functions stand on: the separate table registry, the settings kept
 * in the clinic row, and the helpers for codes, versions, keys and text. A typical test writes a
 * setting into the clinic row, has it loaded, and then looks at the project defaults or at a
 * function's answer. Some answers are remembered in module state, so a changed setting takes
 * effect only after ResetModuleState. The two PartnerKeys tests at the end need no database and
 * run without the fixture.
 */
#include "tests/partner/PartnerFixture.h"

#include "platform/vb/Dates.h"
#include "util/VBToolsProfile.h"
#include "util/VBToolsText.h"

using namespace NorvexHygiene;

// The same number can mean different tables in the two registries. The partner's is in force as
// long as at least one guard lives, and the program's returns with the end of the outermost one.
TEST_F(PartnerFixture, PartnerTablesLiveBesideTheProgramRegistry)
{
    const QString programClinic = DBTOOLS::GetTabName(1);
    EXPECT_NE(programClinic, QStringLiteral("KVR_KLINIKDATEN"));
    // Called outside any guard, yet the tables land in the partner registry: 1010 is known there,
    // while the program's upper bound stays at 400.
    RegisterLaborTables();
    {
        PartnerRegistry partner;
        EXPECT_EQ(DBTOOLS::GetTabName(1), QStringLiteral("KVR_KLINIKDATEN"));
        EXPECT_EQ(DBTOOLS::GetTabName(1010), QStringLiteral("PARAMETERGRUPPEN"));
        {
            PartnerRegistry nested;
            EXPECT_EQ(DBTOOLS::GetTabName(66), QStringLiteral("KVR_AUFNAHME"));
        }
        // Still the partner registry after the inner guard has gone.
        EXPECT_EQ(DBTOOLS::ReplaceTabPlaceholders(QStringLiteral("SELECT AUFNAHME_HID.FALL FROM AUFNAHME_HID")),
                  QStringLiteral("SELECT KVR_AUFNAHME.AFN_FALL FROM KVR_AUFNAHME"));
    }
    EXPECT_EQ(DBTOOLS::GetTabName(1), programClinic);
    EXPECT_EQ(DBTOOLS::GetTabUpperBound(), 400);
    EXPECT_EQ(DBTOOLS::FindTabByIDName(QStringLiteral("AUFNAHME_HID")), 0);
}

TEST_F(PartnerFixture, HygieneTablesAreUnlistedAndOnlyTheUniqueKeyTableHasNoGeneratedKey)
{
    PartnerRegistry partner;
    // Table 64 is the single exception in this list: its key is not generated by the database.
    const QList<qint16> hygiene = {1, 88, 64, 2, 7, 13, 17, 15, 16, 6, 12, 66, 57, 51, 52, 53, 58, 69, 59, 60, 5, 24, 100, 307};
    for (qint16 nr : hygiene) {
        EXPECT_TRUE(DBTOOLS::GetTabName(nr).startsWith(QStringLiteral("KVR_"))) << nr;
        EXPECT_TRUE(DBTOOLS::IsSQLTable(nr)) << nr;
        EXPECT_EQ(DBTOOLS::HasAutoRecid(nr), nr != 64) << nr;
        EXPECT_TRUE(DBTOOLS::GetTabCaption(nr).isEmpty()) << nr;
    }
    EXPECT_EQ(DBTOOLS::GetTabExtNr(12), 38);
    EXPECT_TRUE(DBTOOLS::TabHasFlag(100, DBTOOLS::MakeFlagString({104})));
    EXPECT_FALSE(DBTOOLS::TabHasFlag(100, DBTOOLS::MakeFlagString({102})));
    // No partner table carries flag 102, so a search by that flag finds nothing and returns 0.
    EXPECT_EQ(DBTOOLS::GetNthTabByFlags(1, DBTOOLS::MakeFlagString({102}), DBTOOLS::MakeFlagString({102})), 0);
}

TEST_F(PartnerFixture, ClientSettingsFollowTheClinicRow)
{
    struct Case {
        const char *setting;
        bool switchOn;
        bool multiClient;
    };
    // Either MultiClient or Labor above 0 means several clients. The last case has the partner
    // switch off: the setting is then ignored, and the client number left by the passes before
    // must fall back to 0.
    const Case cases[] = {
        {"", true, false},
        {"[Function]\r\nMultiClient=1\r\n", true, true},
        {"[Function]\r\nLabor=2\r\n", true, true},
        {"[Function]\r\nMultiClient=0\r\nLabor=0\r\n", true, false},
        {"[Function]\r\nMultiClient=1\r\n", false, false},
    };
    for (const Case &c : cases) {
        setClinicSetting(QString::fromLatin1(c.setting));
        GLOBAL::ProjektDefaults().DBKandorHygiene = c.switchOn;
        LoadClientSettings();
        const qint32 clinic = value(QStringLiteral("SELECT KL_RECID FROM KVR_KLINIKDATEN")).toLong();
        EXPECT_EQ(GLOBAL::ProjektDefaults().KundenNummer, c.switchOn ? clinic : 0) << c.setting;
        EXPECT_EQ(GLOBAL::ProjektDefaults().MandantVersion, c.multiClient) << c.setting;
    }
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(PartnerFixture, ClientNumberIsTheCallersOnlyWithSeveralClients)
{
    LoadClientSettings();
    const qint32 own = GLOBAL::ProjektDefaults().KundenNummer;
    // An own number of 0 would make the two answers compared below indistinguishable.
    ASSERT_GT(own, 0);
    qint32 client = 0;
    EXPECT_EQ(GetKlinikNummer(client), own);
    GLOBAL::ProjektDefaults().MandantVersion = true;
    // With several clients the caller's number is passed through unchanged, even 0; with one
    // client a 0 is replaced by the clinic's own number.
    EXPECT_EQ(GetKlinikNummer(client), 0);
    client = 17;
    EXPECT_EQ(GetKlinikNummer(client), 17);
}

TEST_F(PartnerFixture, AMissingClinicRowOrTableIsReported)
{
    exec(QStringLiteral("DELETE FROM KVR_KLINIKDATEN"));
    LoadClientSettings();
    expectOneMessage(2357, 16);  // critical, OK only
    testsupport::messages().clear();
    exec(QStringLiteral("DROP TABLE KVR_KLINIKDATEN"));
    LoadClientSettings();
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_TRUE(boxes().last().text.startsWith(QStringLiteral("MSG2358")));
    // A setting that cannot be read counts as not set. The switch then stands at 1, which is read
    // but not switched off.
    OPEXPORTAUS();
    EXPECT_EQ(OperationExportSwitch(), 1);
}

// Kinds outside 0 to 3 give an empty column name, not a default column.
TEST_F(PartnerFixture, CodeColumnsByKind)
{
    const std::pair<qint32, const char *> cases[] = {{0, "CODE"}, {1, "IMPORT"}, {2, "EXPORT"}, {3, "KL"}, {4, ""}, {-1, ""}};
    for (const auto &[kind, column] : cases)
        EXPECT_EQ(GetCodeColumn(kind), QString::fromLatin1(column)) << kind;
}

// Only a found entry is remembered. The two calls without one each ask the database again and each
// show a box; once 42 is found, the later change to 7 is not seen.
TEST_F(PartnerFixture, NoInfectionEntryIsCachedAndItsAbsenceReportedAtEveryCall)
{
    LoadClientSettings();
    EXPECT_EQ(GetNoInfectionId(), 0);
    EXPECT_EQ(GetNoInfectionId(), 0);
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_TRUE(boxes().first().text.startsWith(QStringLiteral("MSG2356")));
    exec(QStringLiteral("UPDATE KVR_KLINIKDATEN SET KL_NOINFECTION = 42"));
    EXPECT_EQ(GetNoInfectionId(), 42);
    exec(QStringLiteral("UPDATE KVR_KLINIKDATEN SET KL_NOINFECTION = 7"));
    EXPECT_EQ(GetNoInfectionId(), 42);
    EXPECT_EQ(boxes().size(), 2);
}

TEST_F(PartnerFixture, VersionTextsMapEveryCountingOfTheSourceSystem)
{
    setClinicSetting(QStringLiteral("[NorvexVersionICD]\r\nNORVEX_ICD_Neutral=neutral\r\nNORVEX_ICD_ ICD 10=ICD-10\r\n"
                                    "[NorvexVersionICPM]\r\nNORVEX_OPS_2.0=OPS 2.0\r\nNORVEX_OPS_2015=OPS 2015\r\n"));
    LoadClientSettings();
    struct Case {
        qint16 table;
        qint16 version;
        const char *text;
    };
    // The expected texts fit three countings per catalogue. For table 6 they start at 0, 97 and
    // 148, so 99 and 150 both mean version 2; for table 12 they are shifted by one, so 163 - 149
    // gives 14. A version without an entry in the setting yields n.n.b.
    const Case cases[] = {
        {6, 0, "neutral"}, {6, 97, "neutral"}, {6, 148, "neutral"}, {6, 2, "ICD-10"}, {6, 99, "ICD-10"},
        {6, 150, "ICD-10"}, {6, 1, "n.n.b."},  {12, 1, "OPS 2.0"},   {12, 99, "OPS 2.0"}, {12, 150, "OPS 2.0"},
        {12, 14, "OPS 2015"}, {12, 163, "OPS 2015"}, {12, 0, "n.n.b."}, {6, 500, "n.n.b."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetVersionText(c.table, c.version), QString::fromLatin1(c.text)) << c.table << "/" << c.version;
}

TEST_F(PartnerFixture, OperationExportSwitchIsReadOnce)
{
    setClinicSetting(QStringLiteral("[NORVEXHYGIENE]\r\nOPEXPORTAUS=1\r\n"));
    OPEXPORTAUS();
    // The switch holds the setting plus one, so 1 gives 2, and 0 is left for a switch that has not
    // been read or does not apply.
    EXPECT_EQ(OperationExportSwitch(), 2);
    setClinicSetting(QString());
    OPEXPORTAUS();
    EXPECT_EQ(OperationExportSwitch(), 2);
    // Needed before each new setting, because the second reading above kept the old value.
    ResetModuleState();
    setClinicSetting(QStringLiteral("[NORVEXHYGIENE]\r\nOPEXPORTAUS=5\r\n"));  // limited to 1
    OPEXPORTAUS();
    EXPECT_EQ(OperationExportSwitch(), 2);
    ResetModuleState();
    GLOBAL::ProjektDefaults().DBKandorHygiene = false;
    OPEXPORTAUS();
    EXPECT_EQ(OperationExportSwitch(), 0);
}

TEST_F(PartnerFixture, HygieneFlagIsWrittenIntoBothClinicTables)
{
    // The flag goes into an existing row of this table; the next test leaves the row out and the
    // call fails.
    exec(QStringLiteral("INSERT INTO KLINIKDATEN (KLI_ZUSATZ) VALUES ('')"));
    // The sign is dropped: -3 is stored as 3 in both tables.
    EXPECT_TRUE(SetHygieneFlag(-3));
    const QString partner = value(QStringLiteral("SELECT KLI_ZUSATZ FROM KLINIKDATEN")).toString();
    EXPECT_EQ(VBTools::GetProfileValue(vb::Variant(partner), QStringLiteral("INTERNES"),
                                       QStringLiteral("NORVEX_HYGIENE_FLAG")),
              QStringLiteral("3"));
    EXPECT_FALSE(value(QStringLiteral("SELECT KLI_SDAT FROM KLINIKDATEN")).isNull());
    const QString own = value(QStringLiteral("SELECT KL_SETTING FROM KVR_KLINIKDATEN")).toString();
    // The key in the FUNCTION section consists of three blanks and has to be matched exactly.
    EXPECT_EQ(VBTools::GetProfileValue(vb::Variant(own), QStringLiteral("FUNCTION"), QStringLiteral("   ")),
              QStringLiteral("3"));
}

TEST_F(PartnerFixture, HygieneFlagWithoutThePartnerRowChangesNothing)
{
    EXPECT_FALSE(SetHygieneFlag(1));
    // The clinic row does exist here, but it stays untouched when the other table cannot take the
    // flag, so the two never disagree.
    EXPECT_TRUE(value(QStringLiteral("SELECT KL_SETTING FROM KVR_KLINIKDATEN")).toString().isEmpty());
}

TEST(PartnerKeys, PatientKeyIsDateSurnameAndFirstName)
{
    const double birth = vb::DateSerial(1970, 3, 9);
    const QString key = MakePatientKey(QStringLiteral("Ott"), QStringLiteral("Anna"), birth, 0);
    // Eight characters of date, ten of surname and two of first name make 20. Ott yields a
    // three-character match code, filled up with seven underscores.
    ASSERT_EQ(key.size(), 20);
    EXPECT_EQ(key.left(8), QStringLiteral("09031970"));
    EXPECT_EQ(key.mid(8, 10), VBTools::MakeMatchCode(QStringLiteral("Ott"), 0) + QStringLiteral("_______"));
    EXPECT_EQ(key.right(2), VBTools::MakeMatchCode(QStringLiteral("Anna"), 0).left(2));
    EXPECT_EQ(MakePatientKey(QStringLiteral("Ott"), QStringLiteral("Anna"), birth, 4), key);
    // Empty names leave all twelve places as underscores, and a birth date of 0 appears as
    // 31121899, so the key keeps its length of 20.
    EXPECT_EQ(MakePatientKey(QString(), QString(), 0, 0), QStringLiteral("31121899____________"));
}

TEST(PartnerKeys, CleanTextDropsQuotesBreaksAndBrackets)
{
    EXPECT_EQ(CleanText(vb::Variant::null()), QString());
    const QString cleaned = CleanText(vb::Variant(QStringLiteral("a\"b\r\r\n[c]{d}")));
    // Each of these characters must be gone, wherever it stood in the text; what takes its place
    // is left open here.
    for (const QChar c : {QChar(u'"'), QChar(u'\r'), QChar(u'\n'), QChar(u'['), QChar(u']'), QChar(u'{'), QChar(u'}')})
        EXPECT_FALSE(cleaned.contains(c));
    EXPECT_FALSE(cleaned.isEmpty());
}
