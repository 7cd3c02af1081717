// Catalogue look-up and creation in the partner database.

#include "tests/partner/PartnerFixture.h"

#include "platform/vb/Strings.h"

using namespace NorvexHygiene;

namespace {

// Exercises the look-up that turns a partner's code and designation into the number of a catalogue
// row, and the creation of that row where none matches. FindCatalogEntry ends in an existing
// number, a newly created one, 0 for nothing usable, or a refusal when the database fails; the
// tests pin down which input leads to which end. Rows are put in directly through the fixture, and
// row counts afterwards show whether a look-up created something on the side. CodeInUse is checked
// alongside, because creating an entry depends on its answer.
class PartnerCatalog : public PartnerFixture {
protected:
    void SetUp() override
    {
        PartnerFixture::SetUp();
        LoadClientSettings();
        own = clinic();
    }

    qint32 station(const char *code, const char *name, qint32 client)
    {
        return insert(2, {{"CODE", code}, {"BEZEICH", name}, {"KLINIK", client}});
    }

    // Reads one column of a created row back as text, which is why numeric columns are turned back
    // with toInt() by the tests. The column is named without its table prefix, CODE for STA_CODE.
    static QString field(qint16 table, const char *column, qint32 recid)
    {
        PartnerRegistry partner;
        return DBTOOLS::GetFieldValue(vb::Variant(table), QString::fromLatin1(column), recid).toString();
    }

    qint32 own = 0;
};

TEST_F(PartnerCatalog, StationsAreFoundByDesignationOfTheClientOrByCode)
{
    const qint32 inner = station("I1", "Innere 1", own);
    const qint32 foreign = station("F1", "Fremd", own + 1);
    const qint32 byImport = insert(2, {{"CODE", "C7"}, {"IMPORT", "IMP7"}, {"BEZEICH", "Chirurgie"}, {"KLINIK", own}});
    struct Case {
        const char *name;
        const char *code;
        const char *designation;
        qint32 kind;
        qint32 expected;
    };
    // Each row isolates one rule. IMP7 stands only in IMPORT, so kind 1 finds it by code despite
    // an unknown designation, while kind 0 reaches the same row only through "Chirurgie". The last
    // two rows give a value that does match a station, yet the other value is empty, and that
    // alone makes the result 0.
    const Case cases[] = {
        {"designation, any case of letters", "ZZ", "innere 1", 0, inner},
        {"code of the chosen column", "IMP7", "unbekannt", 1, byImport},
        {"code of another column is not searched", "IMP7", "Chirurgie", 0, byImport},
        {"the code finds a station of another client", "F1", "Fremd", 0, foreign},
        {"empty code", "", "Innere 1", 0, 0},
        {"empty designation", "I1", "", 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindCatalogEntry(2, QString::fromUtf8(c.code), QString::fromUtf8(c.designation), c.kind, 0, 0),
                  c.expected)
            << c.name;
    // Found by code only: the code column reaches across clients.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_STATION")), 3);
}

TEST_F(PartnerCatalog, SeveralMatchesGiveNothingAndCreateNothing)
{
    station("A", "Doppelt", own);
    station("B", "Doppelt", own);
    // The code is unknown and the designation fits two stations. Picking either would be arbitrary
    // and a third would add to the ambiguity, so the result is 0 and the count below stays at 2.
    EXPECT_EQ(FindCatalogEntry(2, QStringLiteral("X"), QStringLiteral("Doppelt"), 0, 0, 0), 0);
    // Code of one row, designation of another.
    const qint32 material = insert(7, {{"CODE", "M1"}, {"BEZEICH", "Abstrich"}});
    insert(7, {{"CODE", "M2"}, {"BEZEICH", "Blut"}});
    // M1 belongs to the first row and Blut to the second, so code and designation together hit two
    // rows and the answer is 0. The next call names the same code with its own designation, hits
    // one row twice over, and gets its number.
    EXPECT_EQ(FindCatalogEntry(7, QStringLiteral("M1"), QStringLiteral("Blut"), 0, 0, 0), 0);
    EXPECT_EQ(FindCatalogEntry(7, QStringLiteral("M1"), QStringLiteral("Abstrich"), 0, 0, 0), material);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_STATION")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_MATERIAL")), 2);
}

// Tables 6 and 12 differ from stations and materials: an unknown code gives 0 even with a
// designation, and no row is made. The last argument picks the version by number, and the row's
// VERSION has to equal the text the clinic setting holds for it.
TEST_F(PartnerCatalog, DiagnosesAndProceduresMustExistInTheirVersion)
{
    setClinicSetting(QStringLiteral("[NorvexVersionICD]\r\nNORVEX_ICD_ ICD 10=ICD-10\r\n"
                                    "[NorvexVersionICPM]\r\nNORVEX_OPS_2.0=OPS 2.0\r\n"));
    const qint32 k35 = insert(6, {{"CODE", "K35.1"}, {"BEZEICH", "Appendizitis"}, {"VERSION", "ICD-10"}});
    const qint32 ops = insert(12, {{"CODE", "5-470"}, {"BEZEICH", "Appendektomie"}, {"VERSION", "OPS 2.0"}});
    EXPECT_EQ(FindCatalogEntry(6, QStringLiteral("k35.1"), QString(), 0, 0, 2), k35);
    // A number from 97 up is reduced first: 99 - 97 = 2, the same version as in the call before.
    // Number 0 leads to another version, so the existing K35.1 is not found there.
    EXPECT_EQ(FindCatalogEntry(6, QStringLiteral("K35.1"), QString(), 0, 0, 99), k35);  // counted from 97
    EXPECT_EQ(FindCatalogEntry(6, QStringLiteral("K35.1"), QString(), 0, 0, 0), 0);     // other version
    EXPECT_EQ(FindCatalogEntry(6, QStringLiteral("K99"), QStringLiteral("Neu"), 0, 0, 2), 0);
    EXPECT_EQ(FindCatalogEntry(12, QStringLiteral("5-470"), QString(), 0, 0, 1), ops);
    EXPECT_EQ(FindCatalogEntry(12, QStringLiteral("5-471"), QStringLiteral("Neu"), 0, 0, 1), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_DIAGNOSEN")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_OPSTAMM")), 1);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(PartnerCatalog, MissingEntriesAreCreatedWithTheirTablesDefaults)
{
    // Code and designation are normalised before they are stored: st9 becomes ST9 and the blanks
    // around the name go. The one code fills CODE, IMPORT and KL alike, and the station is given
    // to the client the fixture loaded.
    const qint32 created = FindCatalogEntry(2, QStringLiteral("st9"), QStringLiteral("  Station Neun  "), 0, 0, 0).recid();
    ASSERT_GT(created, 0);
    EXPECT_EQ(field(2, "CODE", created), QStringLiteral("ST9"));
    EXPECT_EQ(field(2, "IMPORT", created), QStringLiteral("ST9"));
    EXPECT_EQ(field(2, "KL", created), QStringLiteral("ST9"));
    EXPECT_EQ(field(2, "BEZEICH", created), QStringLiteral("Station Neun"));
    EXPECT_EQ(field(2, "KLINIK", created).toInt(), own);
    // The same input again has to lead to the row just made; a second row here would mean that the
    // look-up compares something other than what creation stored.
    EXPECT_EQ(FindCatalogEntry(2, QStringLiteral("st9"), QStringLiteral("Station Neun"), 0, 0, 0), created);

    const QString longName(150, QLatin1Char('x'));
    const qint32 material = FindCatalogEntry(7, QStringLiteral("m"), longName, 2, 0, 0).recid();
    // The 150 characters are cut to 100 on creation, so the stored designation can be shorter than
    // the one passed in.
    EXPECT_EQ(field(7, "BEZEICH", material).size(), 100);
    EXPECT_EQ(field(7, "EXPORT", material), QStringLiteral("M"));
    EXPECT_EQ(field(7, "TYP", material).toInt(), 4);

    // Staff whose code another row holds in IMPORT: that column gets "IM-".
    insert(13, {{"CODE", "X9"}, {"IMPORT", "DR1"}, {"BEZEICH", "Dr. Alt"}});
    // Kind 0 does not search IMPORT, so Dr. Alt is not taken for a match although DR1 stands in
    // that column. Creation then checks column by column: CODE and EXPORT are free and take DR1,
    // IMPORT is taken and gets IM-DR1.
    const qint32 doctor = FindCatalogEntry(13, QStringLiteral("dr1"), QStringLiteral("Dr. Neu"), 0, 0, 0).recid();
    ASSERT_GT(doctor, 0);
    EXPECT_EQ(field(13, "CODE", doctor), QStringLiteral("DR1"));
    EXPECT_EQ(field(13, "IMPORT", doctor), QStringLiteral("IM-DR1"));
    EXPECT_EQ(field(13, "EXPORT", doctor), QStringLiteral("DR1"));
    EXPECT_EQ(field(13, "OP", doctor).toInt(), 1);
    EXPECT_EQ(field(13, "MEDIZIN", doctor).toInt(), 1);
    EXPECT_EQ(field(13, "TECH", doctor).toInt(), 0);
    EXPECT_EQ(CodeInUse(13, QStringLiteral("IMPORT"), QStringLiteral("DR1")), CodeUse::InUse);
    // The fourth argument leaves one row out of the check. DR1 is held in CODE by the new doctor
    // alone, so without that row the code counts as free.
    EXPECT_EQ(CodeInUse(13, QStringLiteral("CODE"), QStringLiteral("DR1"), vb::Variant(doctor)), CodeUse::Free);

    // Stations need a client number.
    GLOBAL::ProjektDefaults().MandantVersion = true;
    EXPECT_EQ(FindCatalogEntry(2, QStringLiteral("Z"), QStringLiteral("Zentral"), 0, 0, 0), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_STATION WHERE STA_CODE = 'Z'")), 0);
    EXPECT_TRUE(boxes().isEmpty());
}

// A look-up the database refuses is told and is neither a free code nor
// "no entry": no entry is made on it.
TEST_F(PartnerCatalog, ARefusedLookUpIsToldAndIsNeitherFreeNorNone)
{
    renameColumn(13, "IMPORT", "IMPORT_ALT");
    EXPECT_EQ(CodeInUse(13, QStringLiteral("IMPORT"), QStringLiteral("DR1")), CodeUse::Refused);
    EXPECT_FALSE(boxes().isEmpty()) << "the refused look-up is told";
    testsupport::messages().clear();
    // Making the entry needs to know whether its code is in use there.
    EXPECT_TRUE(FindCatalogEntry(13, QStringLiteral("dr1"), QStringLiteral("Dr. Neu"), 0, 0, 0).refused());
    EXPECT_FALSE(boxes().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_PERSONAL")), 0);

    // The look-up itself refused: every kind of catalogue alike.
    const std::pair<qint16, const char *> lookUps[] = {{2, "BEZEICH"}, {7, "BEZEICH"}, {6, "VERSION"}, {12, "VERSION"}};
    for (const auto &[table, column] : lookUps) {
        SCOPED_TRACE(table);
        // The renamed column makes the look-up statement itself fail. VERSION is used for tables 6
        // and 12 because their search depends on it. The name is put back at the end of each
        // round.
        renameColumn(table, column, "ALT");
        testsupport::messages().clear();
        const CatalogEntry entry = FindCatalogEntry(table, QStringLiteral("C1"), QStringLiteral("Eins"), 0, 0, 0);
        EXPECT_TRUE(entry.refused());
        // A refusal must not compare equal to entry 0, or a caller testing for "no entry" would
        // treat a failed read as an answer.
        EXPECT_NE(entry, CatalogEntry(0));
        EXPECT_FALSE(boxes().isEmpty()) << "the refused look-up is told";
        renameColumn(table, "ALT", column);
    }
}

TEST_F(PartnerCatalog, PartnerValuesMatchOnlyThemselves)
{
    const qint32 plain = station("50AB", "Station 1", own);
    const qint32 quote = station("O'NEIL", "Station O'Neil", own);
    // Read as a pattern, or as part of the statement, these codes could reach the row 50AB: 5_AB
    // fits it with _ as one character, [5]0AB with a character list, and the last one closes the
    // quoted text early. Taken literally, none equals an existing code, so each gets a row of its
    // own.
    const char *const hostile[] = {"50%", "5_AB", "*", "?0AB", "#0AB", "[5]0AB", "50AB' OR ''='"};
    for (const char *code : hostile) {
        const QString name = QStringLiteral("Station ") + QString::fromUtf8(code);
        const CatalogEntry entry = FindCatalogEntry(2, QString::fromUtf8(code), name, 0, 0, 0);
        ASSERT_FALSE(entry.refused()) << code;
        const qint32 found = entry.recid();
        EXPECT_NE(found, plain) << code;
        EXPECT_NE(found, quote) << code;
        ASSERT_GT(found, 0) << code;
        // Created with the code as it came, and found again by it.
        EXPECT_EQ(field(2, "CODE", found), vb::UCase(QString::fromUtf8(code))) << code;
        EXPECT_EQ(FindCatalogEntry(2, QString::fromUtf8(code), QStringLiteral("keine"), 0, 0, 0), found) << code;
    }
    EXPECT_EQ(FindCatalogEntry(2, QStringLiteral("o'neil"), QStringLiteral("-"), 0, 0, 0), quote);
    EXPECT_EQ(CodeInUse(2, QStringLiteral("STA_CODE"), QStringLiteral("O'NEIL")), CodeUse::InUse);
    // O'NEIL begins with O, so O% would be reported as in use if the percent sign worked as a
    // wildcard.
    EXPECT_EQ(CodeInUse(2, QStringLiteral("CODE"), QStringLiteral("O%")), CodeUse::Free);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_STATION")), 2 + int(std::size(hostile)));
}

}  // namespace
