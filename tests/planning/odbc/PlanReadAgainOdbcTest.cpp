// What the plan line save and the plan take-over read again inside their
// transaction, on the PostgreSQL test server through ODBC with the profile of
// a SQL Server: the line's stored area list, from which the relation rows are
// built, and the two areas' kinds (their rows locked by a write that changes
// nothing).

#include <gtest/gtest.h>

#include <algorithm>

#include "data/DataSchema.h"
#include "framework/PlanListFields.h"
#include "planning/PlanData.h"
#include "planning/PlanungsUebernahme.h"
#include "tests/odbc/ServerSchemaFixture.h"
#include "tests/planning/ExactChangeElsewhere.h"

namespace {

// Checks on a real server that saving a plan line and taking one area's plans over to another go
// by what the database holds at that moment, not by values read earlier. Each test puts rows in
// with plain SQL or a first save, changes them behind the caller's back where needed, calls the
// planning code and then compares the line's area list with its relation rows. Those two must name
// the same areas afterwards, whether the call went through or was refused.
class PlanReadAgainOdbc : public ProgramTablesOnServer {
protected:
    // The areas of the line's relation rows, sorted.
    QList<int> relationAreas(qint32 line)
    {
        DBTOOLS::RecordsetPtr rs;
        QList<int> areas;
        // A failed query gives {-1}, which no expected list here contains, so it cannot pass for a
        // line without relation rows, which gives an empty list.
        if (!DBTOOLS::OpenRS(rs, QStringLiteral("SELECT PR_STATION FROM MV_PLANRELA WHERE PR_PLAN = %1").arg(line),
                             db::dbOpenSnapshot, DBTOOLS::PassThroughMode(), true) ||
            !rs)
            return {-1};
        for (; !rs->eof(); rs->moveNext())
            areas << int(rs->value(0).toLong());
        rs->close();
        // The query has no ORDER BY, so the server may return the rows in any order; sorting makes
        // the lists comparable.
        std::sort(areas.begin(), areas.end());
        return areas;
    }
};

TEST_F(PlanReadAgainOdbc, RelationRowsFollowTheStoredAreaListNotTheScreen)
{
    // Group 3 and position 40 come back in the relation row added by hand below, so that it looks
    // like one the save built from this checkpoint.
    exec(QStringLiteral("INSERT INTO MV_CHECKPOINT (CHE_CODE, CHE_BEZEICH, CHE_GRUPPE, CHE_POSITION) VALUES ('O1', "
                        "'Waschbecken', 3, 40)"));
    PlanData::LineValues shown;
    shown.hyg = 1;
    shown.objekt = firstValue("SELECT CHE_RECID FROM MV_CHECKPOINT").toLong();
    shown.station = IdListField::Join({12, 15});
    QString none;
    // Record number 0 makes a new line; its number comes back in recid.
    const PlanData::SaveResult made = PlanData::SaveLine(0, shown, none);
    ASSERT_EQ(made.failure, PlanData::Failure::None) << DBTOOLS::GetLastErrorText().toStdString();
    const qint32 id = made.recid;

    // What an editor would keep from loading the line: the values shown and the stored columns,
    // taken before the other workstation writes.
    PlanData::ReadLine read;
    {
        DBTOOLS::RecordsetPtr rs;
        ASSERT_TRUE(DBTOOLS::OpenRS(rs, QStringLiteral("SELECT * FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(id),
                                    db::dbOpenSnapshot, DBTOOLS::PassThroughMode(), true) &&
                    rs && !rs->eof());
        read.valid = true;
        read.shown = shown;
        read.stored = PlanData::StoredColumns(*rs);
        rs->close();
    }
    // Another workstation's save of another area list, with its rows.
    exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_STATION = '0015\\0020\\' WHERE PLA_RECID = %1").arg(id));
    // Area 12 goes and 20 comes, so the rows {15, 20} match the new list 0015\0020\.
    exec(QStringLiteral("DELETE FROM MV_PLANRELA WHERE PR_PLAN = %1 AND PR_STATION = 12").arg(id));
    exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES (%1, 20, 40, 3)")
             .arg(id));

    // Only the remark differs from what was shown; the area list is still the outdated {12, 15}.
    PlanData::LineValues changed = shown;
    changed.bemerkung = vb::Variant(QStringLiteral("Von hier"));
    QString loaded = IdListField::Join({12, 15});
    const PlanData::SaveResult saved = PlanData::SaveLine(id, changed, loaded, read);
    ASSERT_EQ(saved.failure, PlanData::Failure::None) << DBTOOLS::GetLastErrorText().toStdString();
    EXPECT_EQ(firstValue(QStringLiteral("SELECT PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(id)).toString(),
              QStringLiteral("0015\\0020\\"));
    EXPECT_EQ(firstValue(QStringLiteral("SELECT PLA_BEMERKUNG FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(id)).toString(),
              QStringLiteral("Von hier"));
    // Rows built from the screen would be {12, 15}.
    EXPECT_EQ(relationAreas(id), (QList<int>{15, 20}));
    EXPECT_TRUE(boxes().isEmpty());
}

// The server's text columns compare without regard to case: the save holds
// to the values as read all the same.
TEST_F(PlanReadAgainOdbc, AChangeOnlyOfCaseOrTrailingBlanksElsewhereRefusesTheSave)
{
    expectSaveRefusedOverAnExactChange(7, [](const QString &sql) { return firstValue(sql); });
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(PlanReadAgainOdbc, TakeOverStopsWhenTheKindsDiffer)
{
    for (int a : {11, 12})
        exec(QStringLiteral("INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP) VALUES (%1, 'A%1', "
                            "'Station %1', 1)")
                 .arg(a));
    // The line names area 11 alone, as does its one relation row.
    exec(QStringLiteral("INSERT INTO MV_PLANUNG (PLA_ABLAUF, PLA_OBJEKT, PLA_STATION) VALUES (0, 7, '0011\\')"));
    const qint32 line = firstValue("SELECT PLA_RECID FROM MV_PLANUNG").toLong();
    exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES (%1, 11, 5, 2)")
             .arg(line));

    // Area 11 keeps kind 1 while 12 now has 0, so the take-over must refuse and leave list and
    // rows alone.
    exec(QStringLiteral("UPDATE MV_BEREICH SET BA_TYP = 0 WHERE BA_RECID = 12"));
    PlanungsUebernahme::Result r = PlanungsUebernahme::TakeOver(11, 12);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.kindsDiffer);
    EXPECT_EQ(r.sourceKind, 1);
    EXPECT_EQ(firstValue("SELECT PLA_STATION FROM MV_PLANUNG").toString(), QStringLiteral("0011\\"));
    EXPECT_EQ(relationAreas(line), QList<int>{11});

    // With both kinds at 1 the same call succeeds: 12 is added behind 11, which stays in the list.
    exec(QStringLiteral("UPDATE MV_BEREICH SET BA_TYP = 1 WHERE BA_RECID = 12"));
    r = PlanungsUebernahme::TakeOver(11, 12);
    ASSERT_TRUE(r.ok) << r.failure.toStdString();
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(firstValue("SELECT PLA_STATION FROM MV_PLANUNG").toString(), QStringLiteral("0011\\0012\\"));
    EXPECT_EQ(relationAreas(line), (QList<int>{11, 12}));
    EXPECT_EQ(firstValue("SELECT BA_TYP FROM MV_BEREICH WHERE BA_RECID = 12").toLong(), 1) << "the lock changes nothing";
    EXPECT_TRUE(boxes().isEmpty());
}

}  // namespace
