// Infection-diagnosis rows of an admission and the case texts.

#include <functional>

#include "platform/vb/Format.h"
#include "tests/partner/PartnerFixture.h"
#include "tests/support/HeldWrite.h"
#include "util/VBToolsDates.h"

using namespace NorvexHygiene;

namespace {

// Checks how infection-diagnosis rows of an admission are saved, counted and deleted, and how the
// texts of a case are put together from its findings. The diagnosis rows point to catalogue
// entries, and one of those, named in the client's data, stands for "no infection"; saving and
// counting both depend on reading that number. The tests share one case number and a clock that
// stands still, so default dates can be foretold. Several of them hold a write from a second
// connection or rename a column, to show that a failed read is reported and never passes for an
// empty result.
constexpr qint32 Fall = 55;
const QString CrLf = QStringLiteral("\r\n");

// Adds the fixed clock and the client number to the partner fixture, plus short forms of the save
// and count calls in which little more than the admission varies.
class PartnerCase : public PartnerFixture {
protected:
    void SetUp() override
    {
        PartnerFixture::SetUp();
        now = QDateTime(QDate(2026, 5, 20), QTime(14, 45));
        // The lambda reads the member at each call and holds this, so the clock source must not
        // outlive the fixture object; TearDown removes it before anything else.
        vb::setClockSource([this] { return now; });
        LoadClientSettings();
        own = clinic();
    }

    void TearDown() override
    {
        vb::setClockSource(nullptr);
        PartnerFixture::TearDown();
    }

    // Makes the diagnosis and enters its number in the client data. The UPDATE has no WHERE and so
    // sets it in every client row. A test that leaves this call out runs without a no-infection
    // number.
    qint32 noInfection()
    {
        const qint32 id = insert(6, {{"CODE", "NOINF"}, {"BEZEICH", "keine Infektion"}});
        exec(QStringLiteral("UPDATE KVR_KLINIKDATEN SET KL_NOINFECTION = %1").arg(id));
        return id;
    }

    // Station I1 is not put in beforehand, so a successful save also has its look-up create the
    // station. The fixed 1 May is not the day that gets stored: that comes from datum, or from the
    // clock when datum is 0.
    bool saveInfDiag(const char *admission, double datum = 0)
    {
        return SaveInfDiag(Fall, QString::fromLatin1(admission), vb::DateSerial(2026, 5, 1), QStringLiteral("I1"),
                           QStringLiteral("Innere 1"), datum, 0, 0);
    }

    // Hands over local copies, since Fall itself is constant. The result is the number of rows,
    // with two special values: -1 when the single row is the no-infection one, -2 when the count
    // could not be read.
    qint16 countOf(const char *admission)
    {
        qint32 fall = Fall;
        QString number = QString::fromLatin1(admission);
        return CountInfDiag(fall, number, vb::Variant(), 0);
    }

    QDateTime now;
    qint32 own = 0;
};

TEST_F(PartnerCase, EveryAdmissionGetsOneNoInfectionRow)
{
    // No number is entered yet, so the save stops with message 2356 and returns false. The
    // messages are cleared afterwards so that the check for no boxes at the end covers only the
    // later calls.
    EXPECT_FALSE(saveInfDiag("A1"));
    expectOneMessage(2356, 16);
    testsupport::messages().clear();
    ResetModuleState();

    const qint32 none = noInfection();
    EXPECT_TRUE(saveInfDiag("A1"));
    // A1 has its row by now, so the second save writes nothing and returns false without a
    // message. False therefore does not by itself mean a failure.
    EXPECT_FALSE(saveInfDiag("A1"));
    // As a pattern A% would fit the existing A1 and the save would be skipped; taken literally it
    // is a new admission. The 17:00 given here must not appear in the stored day.
    EXPECT_TRUE(saveInfDiag("A%", vb::DateSerial(2026, 5, 3) + vb::TimeSerial(17, 0, 0)));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_INFDIAG WHERE ID_INF = %1").arg(none)), 2);
    // The day without its time; the clock's day when none is given.
    EXPECT_EQ(value(QStringLiteral("SELECT ID_DATUM FROM KVR_INFDIAG WHERE ID_AUFNAHMENR = 'A%'")).toDate(),
              vb::DateSerial(2026, 5, 3));
    EXPECT_EQ(value(QStringLiteral("SELECT ID_DATUM FROM KVR_INFDIAG WHERE ID_AUFNAHMENR = 'A1'")).toDate(),
              vb::DateSerial(2026, 5, 20));
    const qint32 station = value(QStringLiteral("SELECT ID_STATION FROM KVR_INFDIAG WHERE ID_AUFNAHMENR = 'A1'")).toLong();
    EXPECT_EQ(value(QStringLiteral("SELECT STA_CODE FROM KVR_STATION WHERE STA_RECID = %1").arg(station)).toString(),
              QStringLiteral("I1"));
    // The count helper returns the number in the first column of the result, so it also serves to
    // read a single value such as the client.
    EXPECT_EQ(count(QStringLiteral("SELECT ID_KLINIK FROM KVR_INFDIAG WHERE ID_AUFNAHMENR = 'A1'")), own);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(PartnerCase, AFailedInsertTakesBackTheStationItsLookUpCreated)
{
    noInfection();
    // The trigger lets the station look-up succeed and fails only the insert after it. The station
    // was created on the way, so finding none afterwards shows that both steps are undone
    // together.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON KVR_INFDIAG BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
    EXPECT_FALSE(saveInfDiag("A1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_STATION")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_INFDIAG")), 0);
    EXPECT_EQ(boxes().size(), 1) << "the database's error list";

    // An admission that has its row already is no failure: the station stays.
    exec(QStringLiteral("DROP TRIGGER refuse"));
    // This row is entered without a diagnosis: what keeps the save from adding another is that the
    // admission has a row at all.
    insert(58, {{"FALL", Fall}, {"KLINIK", own}, {"AUFNAHMENR", "A1"}});
    EXPECT_FALSE(saveInfDiag("A1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_STATION")), 1);
}

TEST_F(PartnerCase, CountsTellTheNoInfectionRowApart)
{
    const qint32 none = noInfection();
    const qint32 real = insert(6, {{"CODE", "SSI"}, {"BEZEICH", "Wundinfektion"}});
    auto row = [&](const char *admission, qint32 inf) {
        insert(58, {{"FALL", Fall}, {"KLINIK", own}, {"AUFNAHMENR", admission}, {"INF", inf}});
    };
    row("REAL", real);
    row("NONE", none);
    row("TWO", none);
    row("TWO", real);
    row("A11", none);
    struct Case {
        const char *admission;
        qint16 count;
    };
    // The admission A11 is there for the last two cases. With _ or % as wildcards, A_1 and A%
    // would find its no-infection row and give -1; compared literally they find nothing and give
    // 0.
    const Case cases[] = {{"REAL", 1}, {"NONE", -1}, {"TWO", 2}, {"MISSING", 0}, {"A_1", 0}, {"A%", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(countOf(c.admission), c.count) << c.admission;

    qint32 fall = Fall;
    QString two = QStringLiteral("TWO");
    // TWO holds one no-infection row and one real diagnosis. Only the former goes: the count falls
    // from 2 to 1, and the row left carries the real number. NONE keeps its row, so the deletion
    // stays within the admission named.
    EXPECT_TRUE(DeleteNoInfection(fall, two, vb::Variant(), 0));
    EXPECT_EQ(countOf("TWO"), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT ID_INF FROM KVR_INFDIAG WHERE ID_AUFNAHMENR = 'TWO'")), real);
    EXPECT_EQ(countOf("NONE"), -1);
}

// A count that another workstation's save refuses is no count: -2, told,
// never taken for no rows (0) nor for the no-infection row (-1).
TEST_F(PartnerCase, ACountRefusedByAHeldSaveIsToldApartFromEveryCount)
{
    const qint32 none = noInfection();
    const qint32 real = insert(6, {{"CODE", "SSI"}, {"BEZEICH", "Wundinfektion"}});
    insert(58, {{"FALL", Fall}, {"KLINIK", own}, {"AUFNAHMENR", "NONE"}, {"INF", none}});
    insert(58, {{"FALL", Fall}, {"KLINIK", own}, {"AUFNAHMENR", "REAL"}, {"INF", real}});
    HeldWrite other(path("db/Meravo.mdb"));
    // Undisturbed, these three give -1, 1 and 0, as checked further down. Having all three turn
    // into -2 under the held write shows that the refusal is recognised whatever the true count
    // is.
    for (const char *admission : {"NONE", "REAL", "MISSING"}) {
        SCOPED_TRACE(admission);
        testsupport::messages().clear();
        ASSERT_TRUE(other.hold());
        EXPECT_EQ(countOf(admission), -2);
        other.release();
        EXPECT_FALSE(boxes().isEmpty()) << "the refusal is told";
        expectNoStatementIn(boxes());
    }
    // Once the save has ended, each counts as ever, without a box.
    testsupport::messages().clear();
    EXPECT_EQ(countOf("NONE"), -1);
    EXPECT_EQ(countOf("REAL"), 1);
    EXPECT_EQ(countOf("MISSING"), 0);
    EXPECT_TRUE(boxes().isEmpty());

    // Whether the one row is the no-infection row is a read of its own: one
    // that fails (here the column it asks for is gone) is told and no count,
    // never a real diagnosis (1).
    exec(QStringLiteral("ALTER TABLE KVR_INFDIAG RENAME COLUMN ID_INF TO ID_INF_ALT"));
    testsupport::messages().clear();
    // The one row of NONE still exists, but its diagnosis can no longer be asked for. Falling back
    // to the plain row count would report 1, a real infection.
    EXPECT_EQ(countOf("NONE"), -2);
    EXPECT_FALSE(boxes().isEmpty()) << "the failed read is told";
}

// The no-infection number that cannot be read is told with the database's
// reason, never as a missing entry (2356); the count is then no count (-2),
// never the one row taken for a real diagnosis.
TEST_F(PartnerCase, ARefusedReadOfTheNoInfectionNumberIsToldAndIsNoCount)
{
    insert(58, {{"FALL", Fall}, {"KLINIK", own}, {"AUFNAHMENR", "ONE"}, {"INF", 5}});
    // Table 1 is the client data, where the no-infection number is kept. The diagnosis rows
    // themselves stay readable, so only the comparison with that number fails.
    renameColumn(1, "NOINFECTION", "NOINFECTION_ALT");
    testsupport::messages().clear();
    EXPECT_EQ(countOf("ONE"), -2);
    // An empty list would let the loop below pass without checking anything, so this has to stop
    // the test first.
    ASSERT_FALSE(boxes().isEmpty()) << "the refused read is told";
    for (const auto &box : boxes())
        EXPECT_FALSE(box.text.startsWith(QStringLiteral("MSG2356"))) << box.text.toStdString();
    testsupport::messages().clear();
    // ReadNoInfectionId returns an optional and can express a failed read; GetNoInfectionId turns
    // the same failure into a plain 0. Code that has to tell a refusal apart needs the first.
    EXPECT_FALSE(ReadNoInfectionId().has_value());
    EXPECT_EQ(GetNoInfectionId(), 0);
    EXPECT_FALSE(saveInfDiag("ONE"));
    ASSERT_FALSE(boxes().isEmpty());
    for (const auto &box : boxes())
        EXPECT_FALSE(box.text.startsWith(QStringLiteral("MSG2356"))) << box.text.toStdString();
}

// A station that cannot be looked up was told; no row is written without it.
TEST_F(PartnerCase, ARefusedStationLookUpWritesNoInfectionRow)
{
    // The number has to be in place, or the save would already stop at message 2356 and never get
    // to the station look-up this test is about.
    noInfection();
    renameColumn(2, "BEZEICH", "BEZEICH_ALT");
    testsupport::messages().clear();
    EXPECT_FALSE(saveInfDiag("A1"));
    EXPECT_FALSE(boxes().isEmpty()) << "the refused look-up is told";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_INFDIAG")), 0);
}

// A case text another workstation's save keeps from being read is told with
// the database's reason; the text is empty, never a part of it.
TEST_F(PartnerCase, ACaseTextRefusedByAHeldSaveIsTold)
{
    const qint32 ssi = insert(6, {{"CODE", "SSI"}, {"BEZEICH", "Wundinfektion"}});
    insert(58, {{"FALL", Fall}, {"KLINIK", own}, {"DATUM", vb::Variant::date(vb::DateSerial(2026, 5, 10))}, {"INF", ssi}});
    qint32 fall = Fall, client = 0, status = 0;
    double from = vb::DateSerial(2026, 1, 1), to = vb::DateSerial(2026, 5, 20), keyDay = 0;
    bool whole = true;
    qint16 days = 10;
    // The three text functions take different arguments, so each is wrapped in a lambda without
    // any and goes through the same steps. The lambdas refer to the variables above, which must
    // live as long as the table.
    const struct {
        const char *name;
        std::function<QString()> text;
    } cases[] = {
        {"infection diagnoses", [&] { return GetInfDiagText(fall, from, to, vb::Variant(), 0); }},
        {"microbiology", [&] { return GetMicrobiologyText(fall, whole, from, to, days, 0); }},
        {"MRSA status", [&] { return GetMRSAText(fall, status, keyDay, client); }},
    };
    HeldWrite other(path("db/Meravo.mdb"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messages().clear();
        ASSERT_TRUE(other.hold());
        EXPECT_EQ(c.text(), QString());
        other.release();
        // Exactly one box: a text built from several reads must not report the same refusal again
        // for each of them.
        ASSERT_EQ(boxes().size(), 1) << "the refusal is told once";
        EXPECT_TRUE(boxes().first().text.contains(QStringLiteral("3187"))) << boxes().first().text.toStdString();
    }
    testsupport::messages().clear();
    // The same call with the write released finds the diagnosis of 10 May, so the empty text
    // before came from the refusal and not from a lack of rows.
    EXPECT_TRUE(GetInfDiagText(fall, from, to, vb::Variant(), 0).contains(QStringLiteral("Wundinfektion")));
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(PartnerCase, InfectionDiagnosesOfTheLastNinetyDaysAtLeast)
{
    const qint32 ssi = insert(6, {{"CODE", "SSI"}, {"BEZEICH", "Wundinfektion"}});
    const qint32 hwi = insert(6, {{"CODE", "HWI"}, {"BEZEICH", "Harnwegsinfekt"}});
    const double to = vb::DateSerial(2026, 5, 20);
    auto row = [&](qint32 fall, double day, qint32 inf) {
        insert(58, {{"FALL", fall}, {"KLINIK", own}, {"DATUM", vb::Variant::date(day)}, {"INF", inf}});
    };
    // The four rows stand for the edges: 5 days back lies within the window asked for, 60 only
    // within the widened one, 100 outside both, and the last belongs to another case.
    row(Fall, to - 5, ssi);
    row(Fall, to - 60, hwi);
    row(Fall, to - 100, hwi);
    row(Fall + 1, to - 5, hwi);
    qint32 fall = Fall;
    double from = to - 10, until = to;
    const QString expected = vb::Variant::date(to - 5).toString() + QStringLiteral("\tWundinfektion") + CrLf +
                             vb::Variant::date(to - 60).toString() + QStringLiteral("\tHarnwegsinfekt") + CrLf;
    // Only 10 days are asked for, but the start is moved back to 90 days before the end. That
    // brings in the row of day 60 and still leaves out day 100. Lines run from newest to oldest,
    // each ended by a line break.
    EXPECT_EQ(GetInfDiagText(fall, from, until, vb::Variant(), 0), expected);
    // A window wider than 90 days is taken as it is.
    from = to - 200;
    EXPECT_TRUE(GetInfDiagText(fall, from, until, vb::Variant(), 0).endsWith(QStringLiteral("\tHarnwegsinfekt") + CrLf));
    // With 200 days the start stays as given, and the row 100 days back becomes the third line.
    // The other case's row is still missing.
    EXPECT_EQ(GetInfDiagText(fall, from, until, vb::Variant(), 0).count(CrLf), 3);
    fall = 999;
    EXPECT_EQ(GetInfDiagText(fall, from, until, vb::Variant(), 0), QString());
}

TEST_F(PartnerCase, MicrobiologyHasOneLinePerLaboratoryNumber)
{
    const qint32 swab = insert(7, {{"CODE", "AB"}, {"BEZEICH", "Abstrich"}});
    const qint32 blood = insert(7, {{"CODE", "BK"}, {"BEZEICH", "Blut"}});
    const qint32 coli = insert(5, {{"CODE", "EC"}, {"BEZEICH", "E. coli"}});
    const qint32 mrsa = insert(5, {{"CODE", "MR"}, {"BEZEICH", "MRSA"}});
    const qint32 kleb = insert(5, {{"CODE", "KL"}, {"BEZEICH", "Klebsiella"}});
    const qint32 method = insert(24, {{"CODE", "PCR"}, {"BEZEICH", "PCR-Nachweis"}});
    const double d1 = vb::DateSerial(2026, 5, 18), d0 = vb::DateSerial(2026, 5, 10);
    auto finding = [&](const char *lab, double day, qint32 material, int excluded = 0) {
        return insert(51, {{"FALL", Fall}, {"KLINIK", own}, {"DATUM", vb::Variant::date(day)}, {"LABORNR", lab},
                           {"MATERIAL", material}, {"AUSSCHLUSS", excluded}});
    };
    // KLASSE decides which catalogue the number in ERREGER belongs to: in this test 1 and 2 go
    // with table 5, while 3 goes with table 24.
    auto result = [&](qint32 micro, int klasse, qint32 pathogen) {
        insert(52, {{"FALL", Fall}, {"KLINIK", own}, {"MICRO", micro}, {"KLASSE", klasse}, {"ERREGER", pathogen}});
    };
    const qint32 l1 = finding("L1", d1, swab);
    result(l1, 1, coli);
    result(l1, 2, mrsa);
    result(l1, 3, method);
    // Class 0 gives no text, so Klebsiella must be missing from the line of L1. L3 is left out as
    // a whole because of its AUSSCHLUSS value of 2.
    result(l1, 0, kleb);
    result(finding("L2", d0, blood), 1, kleb);
    result(finding("L3", d1, blood, 2), 1, coli);
    // Every result is followed by its separator, the last one too, so a line ends in " - " before
    // the break. The newer finding comes first.
    const QString expected = vb::Format(vb::Variant::date(d1), VBTools::DateFormat()) +
                             QStringLiteral("\tAbstrich\tE. coli - MRSA - PCR-Nachweis - ") + CrLf +
                             vb::Format(vb::Variant::date(d0), VBTools::DateFormat()) +
                             QStringLiteral("\tBlut\tKlebsiella - ") + CrLf;
    qint32 fall = Fall;
    bool whole = false;
    double from = 0, to = vb::DateSerial(2026, 5, 20);
    qint16 days = 30;
    EXPECT_EQ(GetMicrobiologyText(fall, whole, from, to, days, 0), expected);
    // From and to closer than the days: the days before to.
    days = 5;
    from = vb::DateSerial(2026, 5, 19);
    // From 19 to 20 May is 1 day, less than 5, so the start moves to 15 May. L1 of 18 May comes
    // in, which the given start would have missed, and L2 of 10 May stays out.
    EXPECT_EQ(GetMicrobiologyText(fall, whole, from, to, days, 0).count(CrLf), 1);
    // Further apart: from and to as given.
    from = vb::DateSerial(2026, 5, 1);
    EXPECT_EQ(GetMicrobiologyText(fall, whole, from, to, days, 0), expected);
    // The whole range: from and to even when close.
    days = 30;
    from = vb::DateSerial(2026, 5, 11);
    // From 11 May the distance is 9 days, less than 30, so the start moves back to 20 April and L2
    // of 10 May is included. With whole set, 11 May holds and L2 drops out again.
    EXPECT_EQ(GetMicrobiologyText(fall, whole, from, to, days, 0), expected);
    whole = true;
    EXPECT_EQ(GetMicrobiologyText(fall, whole, from, to, days, 0).count(CrLf), 1);
}

TEST_F(PartnerCase, MRSAStatusHasAtMostTwentyOneLysotypeLines)
{
    // Makes results for 1 to 25 April with lysotypes t0 to t23; the last and newest has an empty
    // one. Their MRDATUM of 1 June lies after the clock's day.
    for (int i = 0; i < 25; ++i)
        insert(52, {{"FALL", Fall},
                    {"KLINIK", own},
                    {"DATUM", vb::Variant::date(vb::DateSerial(2026, 4, 1) + i)},
                    {"LYSOTYPIE", i == 24 ? vb::Variant(QString()) : vb::Variant(QStringLiteral("t%1").arg(i))},
                    {"MRSTATUS", 2},
                    {"MRDATUM", date(2026, 6, 1)},
                    {"STATUS", 1}});
    // By its own date this would be the newest result, but its MRDATUM of 1 January is before the
    // key day, so "old" must not show up in the text.
    insert(52, {{"FALL", Fall}, {"KLINIK", own}, {"DATUM", date(2026, 5, 1)}, {"LYSOTYPIE", "old"}, {"MRSTATUS", 2},
                {"MRDATUM", date(2026, 1, 1)}, {"STATUS", 1}});
    qint32 fall = Fall, status = 1, client = own;
    double keyDate = 0;
    const QString text = GetMRSAText(fall, status, keyDate, client);
    // A key day of 0 is replaced by the clock's date and time and written back into the caller's
    // variable, which the last line of the text then shows.
    EXPECT_EQ(keyDate, vb::fromDateTime(now));
    const QStringList lines = text.split(CrLf);
    // 21 lysotype lines and the line with the key day make 22. From t23 down to t3 are 21 entries,
    // so t2, t1 and t0 fall to the limit. The text has no line break at its end, or the split
    // would give one more part.
    ASSERT_EQ(lines.size(), 22);
    // Newest first; the result without a lysotype gives no line.
    EXPECT_EQ(lines.first(), QStringLiteral("24.04  t23"));
    EXPECT_EQ(lines.at(20), QStringLiteral("04.04  t3"));
    EXPECT_EQ(lines.last(), QStringLiteral("Stichtag : ") + vb::Variant::date(keyDate).toString());
    status = 3;
    // With nothing to list for this status, the key day line is left out too and the text is
    // wholly empty.
    EXPECT_EQ(GetMRSAText(fall, status, keyDate, client), QString());
}

}  // namespace
