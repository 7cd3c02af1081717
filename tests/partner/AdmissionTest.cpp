// Stays of an admission before and after each admission event.

#include "tests/partner/PartnerFixture.h"

using namespace NorvexHygiene;

namespace {

// Sends admission events for one case through SaveAufnahme and compares the stays they leave in
// KVR_AUFNAHME. SetUp stores a clinic, two stations and the case with this number; event() builds
// a record, save() hands it over with a mode, and timeline() turns the resulting rows into one
// line of text. Stays accumulate within a test, so each event acts on what the earlier ones left
// behind. Failures are judged by the return value, the message boxes and an unchanged timeline.
constexpr qint32 Fall = 1001;

class PartnerAdmission : public PartnerFixture {
protected:
    void SetUp() override
    {
        PartnerFixture::SetUp();
        LoadClientSettings();
        // The clinic's id is needed first, because the stations and the case refer to it.
        own = clinic();
        i1 = insert(2, {{"CODE", "I1"}, {"BEZEICH", "Innere 1"}, {"KLINIK", own}});
        c2 = insert(2, {{"CODE", "C2"}, {"BEZEICH", "Chirurgie 2"}, {"KLINIK", own}});
        insert(50, {{"RECID", Fall}, {"PATNR", "A1"}, {"DATUM", date(2026, 2, 1)}, {"KLINIK", own}});
    }

    // An event at a station ("I1" or "C2") and a time of March.
    static AufnahmeRecord event(const char *station, int day, int hour, int dischargeDay = 0)
    {
        AufnahmeRecord r;
        r.AufnahmeNr = QStringLiteral("A1");
        r.AufnahmeDatum = vb::DateSerial(2026, 3, day) + vb::TimeSerial(hour, 0, 0);
        // A discharge day of 0 means no discharge. Otherwise the hour is fixed at 9, so day 7
        // appears in a timeline as 7/9.
        r.EntlassDatum = dischargeDay ? vb::DateSerial(2026, 3, dischargeDay) + vb::TimeSerial(9, 0, 0) : 0;
        r.StationCode = QString::fromLatin1(station);
        r.StationBezeich = QString::fromLatin1(station[0] == 'I' ? "Innere 1" : "Chirurgie 2");
        r.FBCode = QStringLiteral("MED");
        r.FBBezeich = QStringLiteral("Medizin");
        return r;
    }

    // Takes the record by value, so anything SaveAufnahme writes into it is lost to the caller.
    // Tests that need the changed record call SaveAufnahme themselves. The last argument allows
    // message boxes.
    bool save(AufnahmeRecord r, qint32 mode, bool checkFollowing = true)
    {
        return SaveAufnahme(Fall, r, mode, 0, 0, checkFollowing, true);
    }

    // The stays of the case in order: station, begin day/hour, end day/hour
    // or "open", and the NEW flag.
    QString timeline()
    {
        PartnerRegistry partner;
        DBTOOLS::RecordsetPtr rs;
        QStringList stays;
        // A failed query gives a text of its own, so it cannot be mistaken for a case without
        // stays.
        if (!DBTOOLS::OpenRS(rs, QStringLiteral("SELECT AFN_STATION, AFN_AUFNAHME, AFN_ENTLASSUNG, AFN_NEW FROM "
                                                "KVR_AUFNAHME WHERE AFN_FALL = %1 ORDER BY AFN_AUFNAHME")
                                     .arg(Fall),
                             db::dbOpenSnapshot))
            return QStringLiteral("<unreadable>");
        auto when = [](const vb::Variant &v) {
            // A missing end is stored as null or empty and reads "open". Day and hour have no
            // leading zeros: 3 March at 12:00 becomes 3/12.
            return v.isNull() || v.isEmpty() ? QStringLiteral("open")
                                             : vb::toDateTime(v.toDate()).toString(QStringLiteral("d/h"));
        };
        for (; !rs->eof(); rs->moveNext())
            stays.append(QStringLiteral("%1 %2-%3%4")
                             .arg(stationCode(rs->value(0).toLong()), when(rs->value(1)), when(rs->value(2)),
                                  rs->value(3).toLong() ? QStringLiteral(" new") : QString()));
        rs->close();
        return stays.join(QStringLiteral(", "));
    }

    QString stationCode(qint32 id) const
    {
        // An id of neither station gives a question mark, which then shows up in the compared
        // text.
        return id == i1 ? QStringLiteral("I1") : id == c2 ? QStringLiteral("C2") : QStringLiteral("?");
    }

    qint32 own = 0;
    qint32 i1 = 0;
    qint32 c2 = 0;
};

TEST_F(PartnerAdmission, EventsShapeTheStaysOfAnAdmission)
{
    struct Step {
        const char *name;
        AufnahmeRecord record;
        qint32 mode;
        const char *after;
    };
    // The order matters, since each expected text is also the starting point of the next step. The
    // modes used are 0 admission, 1 transfer, 2 discharge, 4 plain delete, 5 delete that repairs
    // the stay before it, and 6 re-open. In the transfer to C2, for example, 3/12 becomes both the
    // end of I1 and the begin of C2.
    const Step steps[] = {
        {"admission", event("I1", 1, 10), 0, "I1 1/10-open new"},
        {"the same admission again updates it", event("I1", 1, 10), 0, "I1 1/10-open new"},
        {"transfer", event("C2", 3, 12), 1, "I1 1/10-3/12 new, C2 3/12-open"},
        {"transfer to the station the stay has", event("C2", 4, 8), 1, "I1 1/10-3/12 new, C2 3/12-open"},
        {"second transfer", event("I1", 5, 8), 1, "I1 1/10-3/12 new, C2 3/12-5/8, I1 5/8-open"},
        {"discharge of the latest stay", event("I1", 5, 8, 7), 2, "I1 1/10-3/12 new, C2 3/12-5/8, I1 5/8-7/9"},
        {"re-open", event("I1", 5, 8), 6, "I1 1/10-3/12 new, C2 3/12-5/8, I1 5/8-open"},
        {"deleting the middle stay closes the gap", event("C2", 3, 12), 5, "I1 1/10-5/8 new, I1 5/8-open"},
        {"deleting the last stay re-opens the one before", event("I1", 5, 8), 5, "I1 1/10-open new"},
        {"discharge without a stay from then on starts one", event("C2", 9, 8, 10), 2, "I1 1/10-open new, C2 9/8-open"},
        {"plain delete", event("C2", 9, 8), 4, "I1 1/10-open new"},
    };
    // The loop goes on after a mismatch, so one wrong step can make the following ones fail too;
    // the first one reported is the one to look at.
    for (const Step &step : steps) {
        EXPECT_TRUE(save(step.record, step.mode)) << step.name;
        EXPECT_EQ(timeline(), QString::fromLatin1(step.after)) << step.name;
    }
    EXPECT_TRUE(boxes().isEmpty());
    // The patient's date follows the latest admission only forward.
    EXPECT_EQ(value(QStringLiteral("SELECT PAT_DATUM FROM KVR_PATIENT")).toDate(),
              vb::DateSerial(2026, 3, 1) + vb::TimeSerial(10, 0, 0));
}

TEST_F(PartnerAdmission, AnAdmissionBeforeALaterStayEndsWhereItBegins)
{
    // The later stay is stored first, so the next admission finds a stay that follows it.
    ASSERT_TRUE(save(event("C2", 6, 8), 0));
    // Following stay only: ends at its begin.
    ASSERT_TRUE(save(event("I1", 2, 8), 0));
    EXPECT_EQ(timeline(), QStringLiteral("I1 2/8-6/8 new, C2 6/8-open new"));
    // Following stay and a discharge date: the discharge date wins.
    ASSERT_TRUE(save(event("I1", 2, 8, 4), 0));
    // The begin is the same as before, so the existing stay is updated: its end moves from 6/8,
    // the begin of C2, to 4/9, and no third stay appears.
    EXPECT_EQ(timeline(), QStringLiteral("I1 2/8-4/9 new, C2 6/8-open new"));
    // An admission of a patient that is not known, or not earlier, is still written.
    AufnahmeRecord r = event("C2", 1, 8);
    // No case 4711 was stored, and the check for following stays is switched off here.
    EXPECT_TRUE(SaveAufnahme(4711, r, 0, 0, 0, false, true));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME WHERE AFN_FALL = 4711")), 1);
}

TEST_F(PartnerAdmission, AmbulantAndStationaryChange)
{
    AufnahmeRecord ambulant = event("I1", 2, 10);
    ambulant.Ambulant = 1;
    ASSERT_TRUE(save(ambulant, 0));
    EXPECT_EQ(count(QStringLiteral("SELECT AFN_AMBULANT FROM KVR_AUFNAHME")), 1);
    // The same stay becomes stationary.
    ASSERT_TRUE(save(event("I1", 2, 10), 3));
    // The begin matches the stored stay, so mode 3 changes that row and adds none.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT AFN_AMBULANT FROM KVR_AUFNAHME")), 0);
    // Back to ambulant later: a new ambulant stay.
    AufnahmeRecord later = event("I1", 4, 10);
    later.Ambulant = 1;
    ASSERT_TRUE(save(later, 3));
    // The first stay was set to 0 above, so the single ambulant row can only be the new one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME WHERE AFN_AMBULANT = 1")), 1);
}

TEST_F(PartnerAdmission, RoomBedAccessAndDiagnosesAreWritten)
{
    setClinicSetting(QStringLiteral("[NorvexVersionICD]\r\nNORVEX_ICD_ ICD 10=ICD-10\r\n"));
    // The only K35 entry belongs to ICD-10. Version 2 in the record finds it, version 0 does not,
    // which leaves the discharge diagnosis at 0.
    const qint32 k35 = insert(6, {{"CODE", "K35"}, {"BEZEICH", "App"}, {"VERSION", "ICD-10"}});
    const qint32 stat = insert(6, {{"CODE", "STAT"}, {"BEZEICH", "stationär"}});
    AufnahmeRecord r = event("I1", 1, 10);
    // Two blanks and thirty sevens must be stored as eighteen sevens. This fixes the order of
    // trimming before cutting: cutting to 18 first would leave only sixteen.
    r.Zimmer = QStringLiteral("  ") + QString(30, QLatin1Char('7'));
    r.Bett = QStringLiteral("   ");
    r.AufnahmeDiagCode = QStringLiteral("K35");
    r.AufnahmeDiagVersion = 2;
    r.EntlassDiagCode = QStringLiteral("K35");
    r.EntlassDiagVersion = 0;  // another version: not found
    // The letter S is stored as the id of the entry with the code STAT, not as text.
    r.Zugangsart = QStringLiteral("S");
    r.InfDiag = 12;
    ASSERT_TRUE(save(r, 0));
    EXPECT_EQ(value(QStringLiteral("SELECT AFN_ZIMMER FROM KVR_AUFNAHME")).toString(), QString(18, QLatin1Char('7')));
    EXPECT_TRUE(value(QStringLiteral("SELECT AFN_BETT FROM KVR_AUFNAHME")).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT AFN_AUFNAHDIAG FROM KVR_AUFNAHME")), k35);
    EXPECT_EQ(count(QStringLiteral("SELECT AFN_ENTLASSDIAG FROM KVR_AUFNAHME")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT AFN_ZUGANGSART FROM KVR_AUFNAHME")), stat);
    EXPECT_EQ(count(QStringLiteral("SELECT AFN_INFDIAG FROM KVR_AUFNAHME")), 12);
    EXPECT_GT(count(QStringLiteral("SELECT AFN_FB FROM KVR_AUFNAHME")), 0);
    // The delete hands back the stay's infection diagnosis.
    AufnahmeRecord gone = event("I1", 1, 10);
    // Called directly because save() works on a copy. The record was built without an infection
    // diagnosis, so the 12 has to come from the deleted stay.
    ASSERT_TRUE(SaveAufnahme(Fall, gone, 4, 0, 0, true, true));
    EXPECT_EQ(gone.InfDiag, 12);
}

TEST_F(PartnerAdmission, FailuresAreReportedAndUndone)
{
    // An unknown station without designation.
    AufnahmeRecord unknown = event("I1", 1, 10);
    unknown.StationCode = QStringLiteral("X9");
    unknown.StationBezeich.clear();
    EXPECT_FALSE(save(unknown, 0));
    expectOneMessage(2362, 16, QStringLiteral("X9"));
    // Cleared so that the next checks see only the boxes of their own step.
    testsupport::messages().clear();

    // A transfer whose new stay cannot be written leaves the old stay open.
    ASSERT_TRUE(save(event("I1", 1, 10), 0));
    // The trigger rejects only inserts for C2. The update that closes the old stay could therefore
    // succeed, and it has to be undone when the insert fails.
    ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(QStringLiteral("CREATE TRIGGER NO_C2 BEFORE INSERT ON KVR_AUFNAHME WHEN "
                                                    "NEW.AFN_STATION = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                         .arg(c2),
                                     db::dbSQLPassThrough));
    EXPECT_FALSE(save(event("C2", 3, 12), 1));
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_TRUE(boxes().last().text.startsWith(QStringLiteral("MSG2365"))) << boxes().last().text.toStdString();
    EXPECT_EQ(timeline(), QStringLiteral("I1 1/10-open new"));

    // Quiet when asked: nothing is shown.
    testsupport::messages().clear();
    AufnahmeRecord quiet = event("C2", 3, 12);
    EXPECT_FALSE(SaveAufnahme(Fall, quiet, 1, 0, 0, true, false));
    EXPECT_TRUE(boxes().isEmpty());
    // Re-opening without a stay from that date on.
    EXPECT_FALSE(save(event("I1", 20, 10), 6));

    // A look-up the database refuses is told with its reason, not as an
    // unknown station (2362), and nothing is written.
    const std::pair<qint16, const char *> refused[] = {{2, "BEZEICH"}, {15, "BEZEICH"}};
    // Renaming a column makes the look-up itself fail, which is a different case from a look-up
    // that finds nothing. Each pass breaks a single table.
    for (const auto &[table, column] : refused) {
        SCOPED_TRACE(table);
        renameColumn(table, column, "ALT");
        testsupport::messages().clear();
        EXPECT_FALSE(save(event("C2", 3, 12), 1));
        ASSERT_FALSE(boxes().isEmpty()) << "the refused look-up is told";
        for (const auto &box : boxes())
            EXPECT_FALSE(box.text.startsWith(QStringLiteral("MSG2362"))) << box.text.toStdString();
        EXPECT_EQ(timeline(), QStringLiteral("I1 1/10-open new"));
        // The name is put back before the next pass, so that one fails because of its own table
        // alone.
        renameColumn(table, "ALT", column);
    }
    // The stay's diagnoses alike.
    renameColumn(6, "VERSION", "ALT");
    // The BEZEICH columns are in place again, so here it is the look-up of the diagnosis that the
    // database refuses.
    AufnahmeRecord diagnosed = event("C2", 3, 12);
    diagnosed.AufnahmeDiagCode = QStringLiteral("K35.1");
    testsupport::messages().clear();
    EXPECT_FALSE(save(diagnosed, 1));
    EXPECT_FALSE(boxes().isEmpty()) << "the refused look-up is told";
    EXPECT_EQ(timeline(), QStringLiteral("I1 1/10-open new"));
    renameColumn(6, "ALT", "VERSION");
    testsupport::messages().clear();

    // Without the partner switch nothing is written and all is well.
    GLOBAL::ProjektDefaults().DBKandorHygiene = false;
    // The trigger against C2 still exists, so an attempted insert would be refused; success
    // together with the unchanged timeline shows that none was made.
    EXPECT_TRUE(save(event("C2", 3, 12), 1));
    EXPECT_EQ(timeline(), QStringLiteral("I1 1/10-open new"));
}

}  // namespace
