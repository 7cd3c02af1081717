// One save of a plan line on the PostgreSQL test server through ODBC with the
// profile of a SQL Server: the line, its relation rows and the roll-back of
// a failed accept.

#include <gtest/gtest.h>

#include "data/DataSchema.h"
#include "framework/PlanListFields.h"
#include "planning/PlanData.h"
#include "tests/odbc/ServerSchemaFixture.h"
#include "tests/planning/TwoWorkstations.h"

namespace {

class PlanSaveOdbc : public ProgramTablesOnServer {};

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

// Two workstations save the same line one after the other and at once: the
// relation rows always follow the area list of the last save.
class PlanSaveTwoWorkstationsOdbc : public PlanSaveOdbc {
protected:
    void SetUp() override
    {
        PlanSaveOdbc::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(QStringLiteral("INSERT INTO MV_PLANUNG (PLA_ABLAUF, PLA_OBJEKT, PLA_STATION) VALUES "
                            "(0, 7, '0101\\0102\\0103\\')"));
        line = firstValue("SELECT PLA_RECID FROM MV_PLANUNG").toLong();
        for (int a : {101, 102, 103})
            exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES "
                                "(%1, %2, 0, 0)")
                     .arg(line)
                     .arg(a));
    }

    // The line's area list and its relation rows' areas, read in one
    // statement so that both come from the same committed state.
    QPair<QList<int>, QList<int>> lineAndRows()
    {
        DBTOOLS::RecordsetPtr rs;
        const QString sql = QStringLiteral(
                                "SELECT PLA_STATION, (SELECT string_agg(CAST(PR_STATION AS varchar), ',') FROM "
                                "MV_PLANRELA WHERE PR_PLAN = %1) FROM MV_PLANUNG WHERE PLA_RECID = %1")
                                .arg(line);
        if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, DBTOOLS::PassThroughMode(), true) || !rs || rs->eof())
            return {{-1}, {}};
        const QList<int> list = sortedAreas(rs->value(0).toString());
        const QList<int> rows = rs->value(1).isNull() ? QList<int>() : sortedAreas(rs->value(1).toString());
        rs->close();
        return {list, rows};
    }

    QString ini() const { return path("config/Meravo.INI"); }
    qint32 line = 0;
};

TEST_F(PlanSaveTwoWorkstationsOdbc, RowsFollowTheListOfTheLastSave)
{
    // Both loaded {101,102,103}; A saves {101,104}, then B saves {102,105}.
    ASSERT_TRUE(saveInTurn(QStringLiteral("server"), ini(), line,
                           {{"101,102,103", "101,104"}, {"101,102,103", "102,105"}}));
    EXPECT_EQ(lineAndRows().first, (QList<int>{102, 105}));
    EXPECT_EQ(lineAndRows().second, (QList<int>{102, 105}));
}

TEST_F(PlanSaveTwoWorkstationsOdbc, SavesAtOnceNeverShowALineOutOfStep)
{
    expectSavesAtOnceStayInStep(QStringLiteral("server"), ini(), line, 15, [this] { return lineAndRows(); });
}

}  // namespace
