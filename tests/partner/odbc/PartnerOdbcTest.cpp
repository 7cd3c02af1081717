// A transfer and a patient merge on the PostgreSQL test server through ODBC
// with the profile of a SQL Server.

#include <gtest/gtest.h>

#include "data/DataSchema.h"
#include "data/SQLDefinition.h"
#include "partner/NorvexHygiene.h"
#include "platform/vb/Dates.h"
#include "tests/odbc/ServerSchemaFixture.h"
#include "tests/support/LanguageDb.h"

using namespace NorvexHygiene;

namespace {

// Each test gets a server schema built from the partner description file, a customer number read
// back from the client settings, and an empty message list. insert and count each hold a
// PartnerRegistry of their own while they talk to the server, whereas the functions under test are
// called without one.
class PartnerOdbc : public ServerSchemaFixture {
protected:
    void SetUp() override
    {
        ServerSchemaFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here; otherwise the schema would be created without a usable server.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int n = 2356; n <= 2372; ++n)
            testsupport::addLanguageMessages(path("prog/language.mdb"), {{n, 1}});
        ResetModuleState();
        GLOBAL::ProjektDefaults().DBKandorHygiene = true;
        // Starting from 0 lets the check on own below prove that LoadClientSettings supplied the
        // number.
        GLOBAL::ProjektDefaults().KundenNummer = 0;
        GLOBAL::ProjektDefaults().MandantVersion = false;
        RegisterCaseTables();
        RegisterHygieneTables();  // no clinic table yet
        testsupport::messages().clear();
        {
            // The block ends the registry's life before LoadClientSettings runs.
            PartnerRegistry partner;
            DataSchema::Description description;
            QString error;
            ASSERT_TRUE(DataSchema::Load(QStringLiteral(PARTNER_SCHEMA_FILE), description, error)) << error.toStdString();
            DataSchema::NewDatabase options;
            options.route = DataSchema::Route::EngineDefinitions;
            ASSERT_TRUE(DataSchema::CreateSchema(description, options, true)) << DataSchema::LastError().toStdString();
        }
        LoadClientSettings();
        own = GLOBAL::ProjektDefaults().KundenNummer;
        ASSERT_GT(own, 0);
    }

    void TearDown() override
    {
        ResetModuleState();
        ServerSchemaFixture::TearDown();
    }

    // Field names come without the column prefix that the queries use: FALL here is OP_FALL in the
    // SQL text. A failed insert is reported but does not stop the test, so a wrong return value
    // may follow it. The result is the record number of the new row.
    qint32 insert(qint16 table, const QList<std::pair<const char *, vb::Variant>> &values)
    {
        PartnerRegistry partner;
        SQLDefinition q;
        q.SQLRecordMode(DBTOOLS::PassThroughMode());
        q.SQLInsert(vb::Variant(table));
        for (const auto &[field, v] : values)
            q.SQLSet(QString::fromLatin1(field), v);
        EXPECT_TRUE(DBTOOLS::ExecSQL(q.SQL(), DBTOOLS::PassThroughMode())) << DBTOOLS::GetLastErrorText().toStdString();
        return DBTOOLS::GetLastRecid(0, table);
    }

    qint32 count(const QString &sql)
    {
        PartnerRegistry partner;
        return DBTOOLS::GetFieldValue(vb::Variant(sql), QString(), 0).toLong();
    }

    // The stays built here share admission number A1 and the time 10:30 in March 2026, so only the
    // station and the day tell them apart.
    static AufnahmeRecord event(const char *station, const char *name, int day)
    {
        AufnahmeRecord r;
        r.AufnahmeNr = QStringLiteral("A1");
        r.AufnahmeDatum = vb::DateSerial(2026, 3, day) + vb::TimeSerial(10, 30, 0);
        r.StationCode = QString::fromLatin1(station);
        r.StationBezeich = QString::fromLatin1(name);
        return r;
    }

    qint32 own = 0;
};

TEST_F(PartnerOdbc, ATransferAndAMergeOnTheServer)
{
    // The record number is kept because later queries separate the old stay (AFN_STATION equal to
    // it) from the new one (any other station).
    const qint32 inner = insert(2, {{"CODE", "I1"}, {"BEZEICH", "Innere 1"}, {"KLINIK", own}});
    insert(50, {{"RECID", 1}, {"PATNR", "A1"}, {"DATUM", vb::Variant::date(vb::DateSerial(2026, 1, 1))}, {"KLINIK", own}});
    insert(50, {{"RECID", 2}, {"PATNR", "B2"}, {"DATUM", vb::Variant::date(vb::DateSerial(2026, 2, 1))}, {"KLINIK", own}});
    insert(57, {{"FALL", 2}, {"KLINIK", own}, {"BUCHNR", "OP-2"}});

    // The name differs from the stored "Innere 1" in case only. The count by inner further down
    // shows that the stay was put on the existing station.
    AufnahmeRecord admission = event("I1", "innere 1", 1);
    ASSERT_TRUE(SaveAufnahme(1, admission, 0, 0, 0, true, true)) << DBTOOLS::GetLastErrorText().toStdString();
    // No station C2 was inserted beforehand, so its stay can only be looked up as one that is not
    // on inner.
    AufnahmeRecord transfer = event("C2", "Chirurgie 2", 3);
    ASSERT_TRUE(SaveAufnahme(1, transfer, 1, 0, 0, true, true)) << DBTOOLS::GetLastErrorText().toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME WHERE AFN_FALL = 1")), 2);
    // The transfer ends the first stay: it has a discharge and AFN_NEW = 1, while the open stay
    // checked next has no discharge and AFN_NEW = 0.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME WHERE AFN_STATION = %1 AND AFN_ENTLASSUNG IS "
                                   "NOT NULL AND AFN_NEW = 1")
                        .arg(inner)),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME WHERE AFN_STATION <> %1 AND AFN_ENTLASSUNG IS "
                                   "NULL AND AFN_NEW = 0")
                        .arg(inner)),
              1);
    // A transfer to the station the stay has writes nothing.
    AufnahmeRecord same = event("C2", "Chirurgie 2", 4);
    ASSERT_TRUE(SaveAufnahme(1, same, 1, 0, 0, true, true));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME")), 2);

    qint32 target = 1, client = own;
    // The list names patient 2 as five digits followed by a comma. Patient 1 is the target and
    // survives.
    ASSERT_TRUE(MergePatients(target, client, vb::Variant(QStringLiteral("00002,")), 0, true, false))
        << DBTOOLS::GetLastErrorText().toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_OP WHERE OP_FALL = 1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_PATIENT")), 1);
    // Before the merge the table held just the two A1 stays, so the B2 row was written by the
    // merge, and under case 1.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME WHERE AFN_AUFNAHMENR = 'B2' AND AFN_FALL = 1")), 1);
    // All patients: the missing own admissions are written in batches.
    insert(50, {{"RECID", 3}, {"PATNR", "C3"}, {"DATUM", vb::Variant::date(vb::DateSerial(2026, 2, 3))}, {"KLINIK", 9}});
    // Patient 3 belongs to client 9, not to own; the row written for it has to carry the patient's
    // client.
    ASSERT_TRUE(RefreshAufnahmen(0, 0)) << DBTOOLS::GetLastErrorText().toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME WHERE AFN_AUFNAHMENR = 'C3' AND AFN_FALL = 3 "
                                   "AND AFN_KLINIK = 9 AND AFN_NEW = 1")),
              1);
    // Patient 1's date followed its admission, whose stay is there already.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVR_AUFNAHME WHERE AFN_AUFNAHMENR = 'A1'")), 2);
    EXPECT_TRUE(boxes().isEmpty());
}

}  // namespace
