// Patient merges and the admission refresh.

#include <QWidget>

#include "framework/GAUGE.h"
#include "framework/Gauger.h"
#include "tests/partner/PartnerFixture.h"

using namespace NorvexHygiene;

namespace {

// The case tables a merge moves by FALL and KLINIK.
const qint16 CaseTables[] = {69, 60, 59, 57, 53, 58, 51, 52, 66, 72, 75, 313, 101};

// Three patients whose record key doubles as their case number, each with one row at client 4 in
// every case table. A merge shows as rows leaving cases 2 and 3 and arriving at the target, so the
// tests count by case and client.
class PartnerMerge : public PartnerFixture {
protected:
    void SetUp() override
    {
        PartnerFixture::SetUp();
        LoadClientSettings();
        for (qint32 fall : {1, 2, 3}) {
            insert(50, {{"RECID", fall},
                        {"PATNR", QStringLiteral("P%1").arg(fall)},
                        {"DATUM", date(2026, 1, fall)},
                        {"KLINIK", 4},
                        {"SMEDOUSER", fall == 3 ? 1 : 0}});
            // The rows hold just case and client. The admission in table 66 thus has no admission
            // number, and a refresh does not take it for the patient's own.
            for (qint16 table : CaseTables)
                insert(table, {{"FALL", fall}, {"KLINIK", 4}});
        }
        // The counts start at 2 and 3; the first test expects 1 and 3 after its merge.
        insert(100, {{"CHARGECOUNT", 2}, {"KLASSE", 9}});
        insert(100, {{"CHARGECOUNT", 3}, {"KLASSE", 1}});
    }

    // Rows of the case in a case table.
    qint32 rowsOf(qint16 table, qint32 fall, qint32 klinik = -1)
    {
        // Table numbers mean the partner's tables only while this guard lives. count() sets up its
        // own guard inside it, which is allowed because guards nest.
        PartnerRegistry partner;
        const QString prefix = DBTOOLS::GetTabPrefix(table);
        QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2FALL = %3").arg(DBTOOLS::GetTabName(table), prefix).arg(fall);
        // The default of -1 counts the case at any client; 0 is already a real filter value.
        if (klinik >= 0)
            sql += QStringLiteral(" AND %1KLINIK = %2").arg(prefix).arg(klinik);
        return count(sql);
    }

    qint32 patients() { return count(QStringLiteral("SELECT COUNT(*) FROM KVR_PATIENT")); }
    qint32 admissionsOf(qint32 fall) { return rowsOf(66, fall); }

    // The fourth argument is fixed at 0, with which a failed merge shows a box. The rollback test
    // calls MergePatients itself with -1 and expects none.
    bool merge(qint32 target, qint32 client, const vb::Variant &sources, bool refresh = false, bool keep = false)
    {
        return MergePatients(target, client, sources, 0, refresh, keep);
    }
};

// The list names the target 1 among its own sources. It has to be passed over there: its rows keep
// client 4, its patient stays and no extra admission is written for it.
TEST_F(PartnerMerge, EveryCaseTableMovesToTheTargetAndMergedPatientsGo)
{
    // At this schema version table 101 moves too; with 776 it would stay behind and fail the loop
    // below.
    shell.clinic.insert(QStringLiteral("DBVERSION"), QStringLiteral("777"));
    ASSERT_TRUE(merge(1, 5, vb::Variant(QStringLiteral("00002,00003,00001,")), true));
    // Cases 2 and 3 bring one row each, hence 2. Table 66 gets two more from the refresh, one for
    // P2 and one for P3, hence 4.
    for (qint16 table : CaseTables) {
        // The moved rows take the client; the target's own keep theirs.
        EXPECT_EQ(rowsOf(table, 1, 5), table == 66 ? 2 + 2 : 2) << table;
        EXPECT_EQ(rowsOf(table, 1, 4), 1) << table;
        EXPECT_EQ(rowsOf(table, 2) + rowsOf(table, 3), 0) << table;
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_INVENTAR WHERE IN_CHARGECOUNT = 1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_INVENTAR WHERE IN_CHARGECOUNT = 3")), 1);
    // Patient 3 is kept by its SMEDOUSER mark, the target is never deleted.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_PATIENT WHERE PAT_RECID IN (1, 3)")), 2);
    EXPECT_EQ(patients(), 2);
    // The merged patients' own admissions were written for the target.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME WHERE AFN_AUFNAHMENR IN ('P2', 'P3') AND "
                                   "AFN_FALL = 1 AND AFN_KLINIK = 5 AND AFN_NEW = 1")),
              2);
    EXPECT_TRUE(boxes().isEmpty());
}

// Both merges run on the same database, first case 2 and then case 3, so the counts of the second
// pass build on the first.
TEST_F(PartnerMerge, TheDeviceTableMovesFromSchemaVersion777AndTheInventoryOnlyWhereItExists)
{
    struct Case {
        const char *version;
        bool dropInventory;
        qint32 devicesMoved;
    };
    const Case cases[] = {{"776", false, 0}, {"777", true, 1}};
    qint32 source = 2;
    for (const Case &c : cases) {
        shell.clinic.insert(QStringLiteral("DBVERSION"), QString::fromLatin1(c.version));
        // Table 100 is gone for the second merge, which must still succeed. Other tables are
        // required, as the rollback test shows with KVR_SCREENING.
        if (c.dropInventory)
            exec(QStringLiteral("DROP TABLE KVR_INVENTAR"));
        // The difference is compared, so the result does not depend on what the earlier pass
        // moved.
        const qint32 devicesBefore = rowsOf(101, 1);
        ASSERT_TRUE(merge(1, 4, vb::Variant(source), false, true)) << c.version;
        EXPECT_EQ(rowsOf(101, 1) - devicesBefore, c.devicesMoved) << c.version;
        EXPECT_EQ(rowsOf(72, source), 0) << c.version;
        // The target's own row plus one for each case merged so far: 2 after source 2, 3 after
        // source 3. The client is 4 throughout because the merge is called with 4.
        EXPECT_EQ(rowsOf(72, 1, 4), 1 + source - 1) << c.version;
        ++source;
    }
}

// The deletion of the patient is made to fail, and everything else the merge did has to be taken
// back with it.
TEST_F(PartnerMerge, AFailingStepUndoesTheWholeMerge)
{
    const QString programClinic = DBTOOLS::GetTabName(1);
    // In SQLite, ABORT undoes only the statement that raised it and leaves the transaction open.
    // Rows moved earlier therefore come back only if the merge rolls back itself.
    ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(QStringLiteral("CREATE TRIGGER KEEP_PATIENTS BEFORE DELETE ON KVR_PATIENT "
                                                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                                              db::dbSQLPassThrough));
    qint32 target = 1, client = 5;
    // The refresh is switched on so that its new admission, P2, is part of what must vanish.
    EXPECT_FALSE(MergePatients(target, client, vb::Variant(QStringLiteral("00002,")), -1, true, false));
    for (qint16 table : CaseTables)
        EXPECT_EQ(rowsOf(table, 2, 4), 1) << table;
    EXPECT_EQ(admissionsOf(1), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME WHERE AFN_AUFNAHMENR = 'P2'")), 0);
    EXPECT_EQ(patients(), 3);
    // The program's own table names must be back in force after a failure too, not just after a
    // completed merge.
    EXPECT_EQ(DBTOOLS::GetTabName(1), programClinic);
    EXPECT_TRUE(boxes().isEmpty());

    // A missing case table fails the merge as well.
    exec(QStringLiteral("DROP TRIGGER KEEP_PATIENTS"));
    exec(QStringLiteral("DROP TABLE KVR_SCREENING"));
    // With the trigger dropped, the lost table is the one reason left for this failure.
    EXPECT_FALSE(merge(1, 5, vb::Variant(2)));
    EXPECT_EQ(rowsOf(69, 2, 4), 1);
    // Not asked to be silent, the merge shows why it failed.
    EXPECT_EQ(boxes().size(), 1);
}

TEST_F(PartnerMerge, CaseListsTakeWholeNumbersOnly)
{
    // In turn: SQL text after a number, a wrong separator, a negative number, a fraction, Empty
    // and Null. A list is refused as a whole, even if its first entry is valid.
    const vb::Variant refused[] = {vb::Variant(QStringLiteral("00002,3 OR 1=1,")), vb::Variant(QStringLiteral("2;3")),
                                   vb::Variant(QStringLiteral("-2,")), vb::Variant(2.5), vb::Variant(),
                                   vb::Variant::null()};
    for (const vb::Variant &list : refused) {
        EXPECT_FALSE(merge(1, 5, list, true)) << list.toString().toStdString();
        EXPECT_FALSE(RefreshAufnahmen(1, 5, list)) << list.toString().toStdString();
    }
    // A refresh for one case needs its list.
    EXPECT_FALSE(RefreshAufnahmen(1, 5));
    EXPECT_EQ(rowsOf(69, 2, 4), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME")), 3);
    // The accepted form for contrast: leading zeros and a trailing comma are fine, and the text is
    // read as case 3.
    ASSERT_TRUE(merge(1, 5, vb::Variant(QStringLiteral("00003,"))));
    EXPECT_EQ(rowsOf(69, 3), 0);
}

TEST_F(PartnerMerge, MergingACaseIntoItselfOnlyRefreshesItsAdmission)
{
    // With the table empty, the one row counted below can only come from the refresh.
    exec(QStringLiteral("DELETE FROM KVR_AUFNAHME"));
    EXPECT_TRUE(merge(2, 5, vb::Variant(2), true));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME")), 1);
    EXPECT_EQ(rowsOf(66, 2, 5), 1);
    EXPECT_EQ(rowsOf(69, 2, 4), 1);
    EXPECT_EQ(patients(), 3);
    // A second refresh finds the row.
    EXPECT_TRUE(merge(2, 5, vb::Variant(QStringLiteral("00002,")), true));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME")), 1);
    // With several clients the refresh has nothing to do.
    GLOBAL::ProjektDefaults().MandantVersion = true;
    // The patients now lack their admissions, so the count of 0 shows that the call really skipped
    // the work although it returns true.
    exec(QStringLiteral("DELETE FROM KVR_AUFNAHME"));
    EXPECT_TRUE(RefreshAufnahmen(0, 0));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME")), 0);
}

// The refresh's progress on the framework's gauge.
class FrameworkGauge : public RefreshGauge {
public:
    void showText(QWidget *owner, const QString &text) override
    {
        GAUGE::GaugeShowText(owner, vb::Variant(text), QString());
        events << QStringLiteral("text");
        // Read while the refresh is running; by the time the test looks, the owner is enabled
        // again.
        ownerDisabled = owner && !owner->isEnabled();
    }
    void start(QWidget *owner, const QString &caption, qint32 count) override
    {
        GAUGE::GaugeStart(owner, caption, 1, count, false);
        events << QStringLiteral("start %1").arg(count);
        // The caption is taken from the live window here, since the gauge is closed before the
        // refresh returns.
        shownCaption = GAUGE::GaugeWindow() ? GAUGE::GaugeWindow()->windowTitle() : QString();
    }
    void step(qint32 position) override
    {
        GAUGE::GaugeStep(position);
        // Steps stay out of the event list, which keeps that list the same length for any number
        // of patients.
        lastStep = position;
    }
    void close(QWidget *owner) override
    {
        GAUGE::GaugeClose(owner);
        events << QStringLiteral("close");
    }
    QStringList events;
    QString shownCaption;
    qint32 lastStep = 0;
    bool ownerDisabled = false;
};

TEST_F(PartnerMerge, AllPatientsGetTheirOwnAdmissionUnderTheGauge)
{
    exec(QStringLiteral("DELETE FROM KVR_AUFNAHME WHERE AFN_FALL = 2"));
    // Number and date now equal those of patient 1, so the refresh recognises this row and adds
    // none.
    exec(QStringLiteral("UPDATE KVR_AUFNAHME SET AFN_AUFNAHMENR = 'P1', AFN_AUFNAHME = #01/01/2026# WHERE AFN_FALL = 1"));
    // The new admission must take client 8 from the patient, not the 4 of the case's older row.
    exec(QStringLiteral("UPDATE KVR_PATIENT SET PAT_KLINIK = 8 WHERE PAT_RECID = 3"));
    FrameworkGauge gauge;
    InstallRefreshGauge(&gauge);
    QWidget owner;
    EXPECT_TRUE(RefreshAufnahmen(0, 0, vb::Variant(), &owner));
    // The refresh holds a pointer to a local object, so it has to be withdrawn before the test
    // ends.
    InstallRefreshGauge(nullptr);
    // The text shown first is closed before the counting gauge starts, which is sized by the three
    // patients.
    EXPECT_EQ(gauge.events, (QStringList{QStringLiteral("text"), QStringLiteral("close"), QStringLiteral("start 3"),
                                         QStringLiteral("close")}));
    EXPECT_TRUE(gauge.ownerDisabled);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(gauge.shownCaption, QStringLiteral("Aktualisiere Aufnahmen für alle Patienten"));
    EXPECT_EQ(gauge.lastStep, 3);
    // Patient 1 had its row; 2 and 3 get theirs under their own case and client.
    EXPECT_EQ(rowsOf(66, 1), 1);
    EXPECT_EQ(rowsOf(66, 2, 4), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME WHERE AFN_FALL = 3 AND AFN_KLINIK = 8 AND "
                                   "AFN_AUFNAHMENR = 'P3' AND AFN_NEW = 1 AND AFN_STATION = 0")),
              1);
    // Nothing more the second time.
    const qint32 rows = count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME"));
    EXPECT_TRUE(RefreshAufnahmen(0, 0));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME")), rows);
}

}  // namespace
