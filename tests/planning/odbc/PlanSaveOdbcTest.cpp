// One save of a plan line on the PostgreSQL test server through ODBC with the
// profile of a SQL Server: the line, its relation rows and the roll-back of
// a failed accept.

#include <gtest/gtest.h>

#include "data/DataSchema.h"
#include "framework/PlanListFields.h"
#include "planning/PlanData.h"
#include "tests/odbc/ServerSchemaFixture.h"

namespace {

class PlanSaveOdbc : public ServerSchemaFixture {
protected:
    void SetUp() override
    {
        ServerSchemaFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        DataSchema::NewDatabase options;
        options.route = DataSchema::Route::EngineDefinitions;
        ASSERT_TRUE(DataSchema::CreateSchema(description(), options, true)) << DataSchema::LastError().toStdString();
    }

    void exec(const QString &sql) { ASSERT_TRUE(DBTOOLS::ExecSQL(sql)) << DBTOOLS::GetLastErrorText().toStdString(); }
};

TEST_F(PlanSaveOdbc, LineAndRelationsAreSavedOrRolledBackTogether)
{
    exec(QStringLiteral("INSERT INTO MV_CHECKPOINT (CHE_CODE, CHE_BEZEICH, CHE_GRUPPE, CHE_POSITION) VALUES ('O1', "
                        "'Waschbecken', 3, 40)"));
    const qint32 object = firstValue("SELECT CHE_RECID FROM MV_CHECKPOINT").toLong();
    PlanData::LineValues v;
    v.hyg = 1;
    v.objekt = object;
    v.station = IdListField::Join({12, 10015});
    v.rtfWarum = ApostropheEscape::Encode(QStringLiteral("{\\rtf1 It's}"));
    QString loaded;
    const PlanData::SaveResult saved = PlanData::SaveLine(0, v, loaded);
    ASSERT_EQ(saved.failure, PlanData::Failure::None) << DBTOOLS::GetLastErrorText().toStdString();
    ASSERT_GT(saved.recid, 0);
    EXPECT_EQ(firstValue(QStringLiteral("SELECT PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(saved.recid))
                  .toString(),
              QStringLiteral("0012\\10015\\"));
    EXPECT_EQ(firstValue(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_PLAN = %1 AND PR_POSITION = 40 "
                                        "AND PR_GRUPPE = 3")
                             .arg(saved.recid))
                  .toLong(),
              2);

    // A line deleted elsewhere: nothing of the accept stays.
    QString stale = QStringLiteral("0012\\");
    EXPECT_EQ(PlanData::SaveLine(saved.recid + 100, v, stale).failure, PlanData::Failure::PlanData);
    EXPECT_EQ(firstValue("SELECT COUNT(*) FROM MV_PLANRELA").toLong(), 2);
    EXPECT_EQ(PlanData::DeleteLine(saved.recid), PlanData::Failure::None);
    EXPECT_EQ(firstValue("SELECT COUNT(*) FROM MV_PLANRELA").toLong(), 0);
    EXPECT_TRUE(boxes().isEmpty());
}

}  // namespace
