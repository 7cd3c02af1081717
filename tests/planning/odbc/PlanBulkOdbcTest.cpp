// An area switch, a search-and-replace run and an area's line order on the
// PostgreSQL test server through ODBC: split copies get their keys from the
// insert there too.

#include <gtest/gtest.h>

#include <QPushButton>

#include "data/DataSchema.h"
#include "framework/PlanListFields.h"
#include "planning/PlanBulk.h"
#include "planning/PlanData.h"
#include "planning/Reihenfolge.h"
#include "planning/StatWechselRun.h"
#include "planning/SuchErsetz.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "tests/odbc/ServerSchemaFixture.h"
#include "util/VBToolsGlobals.h"

namespace {

class PlanBulkOdbc : public ProgramTablesOnServer {
protected:
    // A line of kind 0 in the areas, with a relation row for each; its key.
    qint32 line(const QString &areas, const QString &products)
    {
        exec(QStringLiteral("INSERT INTO MV_PLANUNG (PLA_ABLAUF, PLA_OBJEKT, PLA_STATION, PLA_DESINFEKTION, "
                            "PLA_HYGGUELTIGKEIT, PLA_ZEILENTYP, PLA_ALTERPLAN) VALUES (0, 7, '%1', '%2', 1, 4, 0)")
                 .arg(areas, products));
        const qint32 id = firstValue("SELECT MAX(PLA_RECID) FROM MV_PLANUNG").toLong();
        for (qint32 a : IdListField::Ids(areas))
            exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES "
                                "(%1, %2, 1, 0)")
                     .arg(id)
                     .arg(a));
        return id;
    }
};

TEST_F(PlanBulkOdbc, SwitchSplitsASharedLine)
{
    exec(QStringLiteral("INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP) VALUES (12, 'A', 'A', 1)"));
    const qint32 shared = line(QStringLiteral("0012\\10015\\"), QStringLiteral("0004~0000\\"));
    // A kind read before another workstation changed it is no longer stored
    // and writes nothing.
    EXPECT_EQ(StatWechselRun::HasTypeAsRead(12, 1), std::optional<bool>(true));
    EXPECT_EQ(StatWechselRun::HasTypeAsRead(12, 0), std::optional<bool>(false));
    EXPECT_EQ(StatWechselRun::HasTypeAsRead(99, 1), std::optional<bool>(false));
    ASSERT_TRUE(DBTOOLS::InTransaction([] {
        return StatWechselRun::SetAreaType(12, 0, 0) == StatWechselRun::AreaWrite::ChangedElsewhere;
    })) << DBTOOLS::GetLastErrorText().toStdString();
    EXPECT_EQ(firstValue("SELECT BA_TYP FROM MV_BEREICH WHERE BA_RECID = 12").toLong(), 1);
    ASSERT_TRUE(DBTOOLS::InTransaction([] {
        return StatWechselRun::SetAreaType(12, 0, 1) == StatWechselRun::AreaWrite::Written &&
               StatWechselRun::MoveLines(12, 1).isEmpty();
    })) << DBTOOLS::GetLastErrorText().toStdString();
    const qint32 copy = firstValue("SELECT MAX(PLA_RECID) FROM MV_PLANUNG").toLong();
    ASSERT_NE(copy, shared);
    EXPECT_EQ(firstValue(QStringLiteral("SELECT PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(shared))
                  .toString(),
              QStringLiteral("10015\\"));
    EXPECT_EQ(firstValue(QStringLiteral("SELECT PLA_ALTERPLAN FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(copy)).toLong(),
              shared);
    EXPECT_EQ(firstValue(QStringLiteral("SELECT PLA_ZEILENTYP FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(copy)).toLong(),
              4);
    EXPECT_EQ(firstValue("SELECT PR_PLAN FROM MV_PLANRELA WHERE PR_STATION = 12").toLong(), copy);
}

TEST_F(PlanBulkOdbc, SearchAndReplaceSplitsForTheChosenArea)
{
    const qint32 shared = line(QStringLiteral("0012\\0015\\"), QStringLiteral("0004~0000\\0009~0002\\"));
    SuchErsetz::Criteria c;
    c.des1[0] = 4;
    c.des2[0] = 6;
    const SuchErsetz::Result r = SuchErsetz::Run(c, {12}, {}, {});
    ASSERT_EQ(r.outcome, SuchErsetz::Outcome::Done) << r.failure.toStdString();
    EXPECT_EQ(r.changed, 1);
    const qint32 copy = firstValue("SELECT MAX(PLA_RECID) FROM MV_PLANUNG").toLong();
    EXPECT_EQ(firstValue(QStringLiteral("SELECT PLA_DESINFEKTION FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(copy))
                  .toString(),
              QStringLiteral("0006~0000\\0009~0002\\"));
    EXPECT_EQ(firstValue(QStringLiteral("SELECT PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(shared))
                  .toString(),
              QStringLiteral("0015\\"));
    EXPECT_EQ(firstValue("SELECT PR_PLAN FROM MV_PLANRELA WHERE PR_STATION = 12").toLong(), copy);
}

// The server sorts Null last: relation rows without a group are ordered and
// saved all the same.
TEST_F(PlanBulkOdbc, RelationRowsWithoutAGroupCountAsGroupZero)
{
    exec(QStringLiteral("INSERT INTO MV_GRUPPEN (GRP_RECID, GRP_CODE, GRP_BEZEICH, GRP_POSITION) VALUES "
                        "(1, 'G1', 'Böden', 10)"));
    exec(QStringLiteral("INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE, CHE_POSITION) "
                        "VALUES (7, 'O7', 'Waschbecken', 1, 1)"));
    for (int plan : {1, 2, 3})
        exec(QStringLiteral("INSERT INTO MV_PLANUNG (PLA_RECID, PLA_ABLAUF, PLA_OBJEKT, PLA_STATION) VALUES "
                            "(%1, 0, 7, '0012\\')")
                 .arg(plan));
    exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES (1, 12, 5, 1)"));
    exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES (2, 12, 6, 1)"));
    exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES "
                        "(3, 12, 9, NULL)"));
    VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(true));
    DBTOOLS::SetAktTabNr(PlanData::PlanTable);
    VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(0));
    auto *form = new Reihenfolge;
    form->setArea(12, QStringLiteral("Station A"));
    EXPECT_EQ(form->SortTab->cellText(2, 1), QStringLiteral("3")) << "the row without a group comes first";
    EXPECT_EQ(form->SortTab->cellText(5, 1), QStringLiteral("0"));
    form->FormShowMode->setValue(1);
    form->BMACCEPT->click();
    delete form;
    QStringList positions;
    for (int plan : {1, 2, 3})
        positions << firstValue(QStringLiteral("SELECT PR_POSITION FROM MV_PLANRELA WHERE PR_PLAN = %1").arg(plan))
                         .toString();
    EXPECT_EQ(positions, (QStringList{"2", "3", "1"}));
}

}  // namespace
