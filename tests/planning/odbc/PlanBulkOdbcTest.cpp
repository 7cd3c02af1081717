// An area switch, a search-and-replace run and an area's line order on the
// PostgreSQL test server through ODBC: split copies get their keys from the
// insert there too.

#include <gtest/gtest.h>

#include <QPushButton>

#include "data/DataSchema.h"
#include "framework/PlanListFields.h"
#include "planning/PlanBulk.h"
#include "planning/PlanData.h"
#include "planning/Loeschen.h"
#include "planning/Reihenfolge.h"
#include "planning/StatWechselRun.h"
#include "planning/SuchErsetz.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "tests/odbc/ServerSchemaFixture.h"
#include "util/VBToolsGlobals.h"

namespace {

// Runs the bulk tools against the test server and then reads the tables back, since the stored
// rows show what a run really did. The first tests seed lines with line(), call one tool and check
// how a shared line was split between its old row and a copy. The fixture further down adds a
// second connection and a hook that commits a competing save between a tool's read and its write.
// Its tests go through two passes, one where reading again is enough and one where the tool has to
// give up.
class PlanBulkOdbc : public ProgramTablesOnServer {
protected:
    // A line of kind 0 in the areas, with a relation row for each; its key.
    qint32 line(const QString &areas, const QString &products)
    {
        // The insert names no PLA_RECID, so the server assigns the key. The tests later find split
        // copies the same way, by the highest key.
        exec(QStringLiteral("INSERT INTO MV_PLANUNG (PLA_ABLAUF, PLA_OBJEKT, PLA_STATION, PLA_DESINFEKTION, "
                            "PLA_HYGGUELTIGKEIT, PLA_ZEILENTYP, PLA_ALTERPLAN) VALUES (0, 7, '%1', '%2', 1, 4, 0)")
                 .arg(areas, products));
        // The highest key is the new line's only because nothing else inserts lines at this
        // moment.
        const qint32 id = firstValue("SELECT MAX(PLA_RECID) FROM MV_PLANUNG").toLong();
        // The relation rows have to name the same areas as PLA_STATION: "0012\0015\" gives one row
        // for area 12 and one for area 15, both at position 1 in group 0.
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
    // The second area has five digits, so its entry is wider than the four-digit padding and ends
    // in the same text as "0015\". The split has to take entries whole.
    const qint32 shared = line(QStringLiteral("0012\\10015\\"), QStringLiteral("0004~0000\\"));
    // A kind read before another workstation changed it is no longer stored
    // and writes nothing.
    EXPECT_EQ(StatWechselRun::HasTypeAsRead(12, 1), std::optional<bool>(true));
    // The stored kind is 1, so asking for 0 is answered with false. An area with no row gets the
    // same plain false on the next line, not an empty optional.
    EXPECT_EQ(StatWechselRun::HasTypeAsRead(12, 0), std::optional<bool>(false));
    EXPECT_EQ(StatWechselRun::HasTypeAsRead(99, 1), std::optional<bool>(false));
    // The arguments are the area, the new kind and the kind as read. The step returns true
    // although the write was refused, so the unchanged BA_TYP below comes from the refusal itself
    // and not from a failed transaction.
    ASSERT_TRUE(DBTOOLS::InTransaction([] {
        return StatWechselRun::SetAreaType(12, 0, 0) == StatWechselRun::AreaWrite::ChangedElsewhere;
    })) << DBTOOLS::GetLastErrorText().toStdString();
    EXPECT_EQ(firstValue("SELECT BA_TYP FROM MV_BEREICH WHERE BA_RECID = 12").toLong(), 1);
    // The && order matters: the lines are moved only once the new kind is written. MoveLines
    // returns a text that is empty on success, and reports a line changed meanwhile through its
    // last argument.
    ASSERT_TRUE(DBTOOLS::InTransaction([] {
        bool changedElsewhere = false;
        return StatWechselRun::SetAreaType(12, 0, 1) == StatWechselRun::AreaWrite::Written &&
               StatWechselRun::MoveLines(12, 1, changedElsewhere).isEmpty() && !changedElsewhere;
    })) << DBTOOLS::GetLastErrorText().toStdString();
    // A highest key different from the shared line's proves that a row was added. Area 12 moves to
    // that copy, while the old row keeps its key and the remaining area.
    const qint32 copy = firstValue("SELECT MAX(PLA_RECID) FROM MV_PLANUNG").toLong();
    ASSERT_NE(copy, shared);
    EXPECT_EQ(firstValue(QStringLiteral("SELECT PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(shared))
                  .toString(),
              QStringLiteral("10015\\"));
    // The copy points back to the line it was split from; line() stored 0 here, so the value must
    // come from the split.
    EXPECT_EQ(firstValue(QStringLiteral("SELECT PLA_ALTERPLAN FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(copy)).toLong(),
              shared);
    EXPECT_EQ(firstValue(QStringLiteral("SELECT PLA_ZEILENTYP FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(copy)).toLong(),
              4);
    // The relation row has to follow its area, or area 12 would still lead to the line that no
    // longer lists it.
    EXPECT_EQ(firstValue("SELECT PR_PLAN FROM MV_PLANRELA WHERE PR_STATION = 12").toLong(), copy);
}

TEST_F(PlanBulkOdbc, SearchAndReplaceSplitsForTheChosenArea)
{
    // Two areas share the line but only 12 is searched, so the replacement may not touch the row
    // that area 15 goes on using.
    const qint32 shared = line(QStringLiteral("0012\\0015\\"), QStringLiteral("0004~0000\\0009~0002\\"));
    SuchErsetz::Criteria c;
    c.des1[0] = 4;
    c.des2[0] = 6;
    const SuchErsetz::Result r = SuchErsetz::Run(c, {12}, {}, {});
    ASSERT_EQ(r.outcome, SuchErsetz::Outcome::Done) << r.failure.toStdString();
    EXPECT_EQ(r.changed, 1);
    const qint32 copy = firstValue("SELECT MAX(PLA_RECID) FROM MV_PLANUNG").toLong();
    // Only the product number before the "~" is exchanged: "0004~0000" becomes "0006~0000", and
    // the entry for product 9 is carried over as it was.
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
    // These lines get fixed keys, so the checks below can name them as 1, 2 and 3.
    for (int plan : {1, 2, 3})
        exec(QStringLiteral("INSERT INTO MV_PLANUNG (PLA_RECID, PLA_ABLAUF, PLA_OBJEKT, PLA_STATION) VALUES "
                            "(%1, 0, 7, '0012\\')")
                 .arg(plan));
    exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES (1, 12, 5, 1)"));
    exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES (2, 12, 6, 1)"));
    // This row has the highest position as well as no group, so it can come first only if the
    // missing group is taken as 0, ahead of group 1.
    exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES "
                        "(3, 12, 9, NULL)"));
    VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(true));
    DBTOOLS::SetAktTabNr(PlanData::PlanTable);
    VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(0));
    auto *form = new Reihenfolge;
    form->setArea(12, QStringLiteral("Station A"));
    EXPECT_EQ(form->SortTab->cellText(2, 1), QStringLiteral("3")) << "the row without a group comes first";
    EXPECT_EQ(form->SortTab->cellText(5, 1), QStringLiteral("0"));
    // No row was moved, so the mode is set by hand before accepting; what gets saved is simply the
    // order shown.
    form->FormShowMode->setValue(1);
    form->BMACCEPT->click();
    delete form;
    QStringList positions;
    for (int plan : {1, 2, 3})
        positions << firstValue(QStringLiteral("SELECT PR_POSITION FROM MV_PLANRELA WHERE PR_PLAN = %1").arg(plan))
                         .toString();
    EXPECT_EQ(positions, (QStringList{"2", "3", "1"}));
}

// Another workstation commits a save of a line between a bulk tool's read
// and its write: after the tool's first read only, or after each of its reads.
class SavedBetweenReadAndWrite : public PlanBulkOdbc {
protected:
    void SetUp() override
    {
        // Returning early from the base SetUp does not end this one, so a skip or a fatal failure
        // there has to be asked for before the server is used.
        PlanBulkOdbc::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(QStringLiteral("INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP) VALUES (12, 'A', 'A', 1)"));
        // A connection of its own gives the other workstation its own session, so its saves are
        // committed independently of the tool's open transaction. The lock timeout set below is in
        // milliseconds, so a blocked save fails after 20 seconds.
        workstation = db::engine().openDatabase(server.name(), db::dbDriverNoPrompt, false, server.connectString());
        ASSERT_TRUE(workstation) << errorText(db::engine().errors());
        // A save that would wait for the tool's locks fails instead of hanging the test.
        ASSERT_TRUE(workstation->execute(QStringLiteral("SET lock_timeout = 20000")))
            << errorText(workstation->errors());
    }

    void TearDown() override
    {
        // The hook captures this fixture, so it goes first, also when a failed ASSERT left a test
        // before its own reset. The connection is still null if SetUp returned early.
        PlanBulk::SetAfterReadHookForTests({});
        if (workstation)
            workstation->close();
        workstation.reset();
        PlanBulkOdbc::TearDown();
    }

    // The other workstation commits `save(n)` for its n-th save (from 1).
    void saveAfterRead(bool everyRead, std::function<QString(int)> save)
    {
        // The count starts again for each pass, so the first save is always number 1.
        saves = 0;
        // The save function is captured by value because the hook runs long after this call has
        // returned.
        PlanBulk::SetAfterReadHookForTests([this, everyRead, save] {
            if (!everyRead && saves > 0)
                return;
            ++saves;
            EXPECT_TRUE(workstation->execute(save(saves))) << errorText(workstation->errors());
        });
    }

    QString text(const QString &sql) { return firstValue(sql).toString(); }

    std::unique_ptr<db::Database> workstation;
    // The number of saves committed since saveAfterRead; the tests work out from it which text was
    // stored last.
    int saves = 0;
};

// Product 9 added to the line after the run's read stays: the run reads the
// line again and replaces product 4 in what is stored now. A line changed
// after every read stops the run with nothing replaced.
TEST_F(SavedBetweenReadAndWrite, SearchAndReplaceNeverWritesOverTheSave)
{
    for (const bool everyRead : {false, true}) {
        SCOPED_TRACE(everyRead ? "after every read" : "after the first read");
        exec(QStringLiteral("DELETE FROM MV_PLANUNG"));
        const qint32 id = line(QStringLiteral("0012\\"), QStringLiteral("0004~0000\\"));
        // Each save stores a different text, so every read is followed by a real change: save 1
        // writes product 8 + 1 as "0009~0002\", save 2 writes "0010~0002\".
        saveAfterRead(everyRead, [id](int n) {
            return QStringLiteral("UPDATE MV_PLANUNG SET PLA_DESINFEKTION = '0004~0000\\%1~0002\\' WHERE PLA_RECID = %2")
                .arg(8 + n, 4, 10, QLatin1Char('0'))
                .arg(id);
        });
        SuchErsetz::Criteria c;
        c.des1[0] = 4;
        c.des2[0] = 6;
        const SuchErsetz::Result r = SuchErsetz::Run(c, {12}, {}, {});
        PlanBulk::SetAfterReadHookForTests({});
        const QString stored =
            text(QStringLiteral("SELECT PLA_DESINFEKTION FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(id));
        if (!everyRead) {
            // The first read saw product 4 alone. Writing a result based on it would have dropped
            // product 9, so both the 6 and the 9 must be there.
            ASSERT_EQ(r.outcome, SuchErsetz::Outcome::Done) << r.failure.toStdString();
            EXPECT_EQ(r.changed, 1);
            EXPECT_EQ(stored, QStringLiteral("0006~0000\\0009~0002\\"));
        } else {
            EXPECT_EQ(r.outcome, SuchErsetz::Outcome::ChangedElsewhere);
            EXPECT_EQ(r.changed, 0);
            // The expected text follows the count and not a fixed number of tries: after three
            // saves it would be "0011~0002\".
            EXPECT_EQ(stored, QStringLiteral("0004~0000\\%1~0002\\").arg(8 + saves, 4, 10, QLatin1Char('0')));
        }
    }
}

// Area 20 added to a shared line after the switch's read stays on the line
// the switched area leaves; a line changed after every read stops the
// area's switch with nothing of it written.
TEST_F(SavedBetweenReadAndWrite, AreaSwitchNeverWritesOverTheSave)
{
    for (const bool everyRead : {false, true}) {
        SCOPED_TRACE(everyRead ? "after every read" : "after the first read");
        // Both tables are emptied so that the highest key, the line count and the relation row of
        // area 12 belong to this pass.
        exec(QStringLiteral("DELETE FROM MV_PLANUNG"));
        exec(QStringLiteral("DELETE FROM MV_PLANRELA"));
        const qint32 id = line(QStringLiteral("0012\\0015\\"), QStringLiteral("0004~0000\\"));
        saveAfterRead(everyRead, [id](int n) {
            return QStringLiteral("UPDATE MV_PLANUNG SET PLA_STATION = '0012\\0015\\%1\\' WHERE PLA_RECID = %2")
                .arg(19 + n, 4, 10, QLatin1Char('0'))
                .arg(id);
        });
        bool changedElsewhere = false;
        // Kind and lines are written in one step. When a changed line makes the step run again,
        // the kind written before must have been undone, because SetAreaType still expects the 1
        // it was given as read.
        const bool switched = PlanBulk::InTransactionReadingAgain(
            [](bool &lineChanged) {
                return StatWechselRun::SetAreaType(12, 0, 1) == StatWechselRun::AreaWrite::Written &&
                       StatWechselRun::MoveLines(12, 1, lineChanged).isEmpty();
            },
            changedElsewhere);
        PlanBulk::SetAfterReadHookForTests({});
        const QString stored = text(QStringLiteral("SELECT PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(id));
        if (!everyRead) {
            ASSERT_TRUE(switched) << DBTOOLS::GetLastErrorText().toStdString();
            EXPECT_FALSE(changedElsewhere);
            // The save turned the list into "0012\0015\0020\"; only 12 leaves it, and the copy
            // takes 12 alone.
            EXPECT_EQ(stored, QStringLiteral("0015\\0020\\"));
            const qint32 copy = firstValue("SELECT MAX(PLA_RECID) FROM MV_PLANUNG").toLong();
            EXPECT_EQ(text(QStringLiteral("SELECT PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(copy)),
                      QStringLiteral("0012\\"));
            EXPECT_EQ(firstValue("SELECT PR_PLAN FROM MV_PLANRELA WHERE PR_STATION = 12").toLong(), copy);
            // The next pass again passes 1 as the kind read, so the successful switch is taken
            // back here.
            exec(QStringLiteral("UPDATE MV_BEREICH SET BA_TYP = 1 WHERE BA_RECID = 12"));
        } else {
            EXPECT_FALSE(switched);
            EXPECT_TRUE(changedElsewhere);
            EXPECT_EQ(stored, QStringLiteral("0012\\0015\\%1\\").arg(19 + saves, 4, 10, QLatin1Char('0')));
            // A single line means that no split copy outlived the abandoned switch, and the kind
            // checked next was put back with it.
            EXPECT_EQ(firstValue("SELECT COUNT(*) FROM MV_PLANUNG").toLong(), 1);
            EXPECT_EQ(firstValue("SELECT BA_TYP FROM MV_BEREICH WHERE BA_RECID = 12").toLong(), 1);
        }
    }
}

// A line of area 12 alone that got area 15 after the delete's read is not
// deleted: read again, it only loses area 12. A line changed after every
// read stops the delete with the area and its lines kept.
TEST_F(SavedBetweenReadAndWrite, BulkDeleteNeverWritesOverTheSave)
{
    for (const bool everyRead : {false, true}) {
        SCOPED_TRACE(everyRead ? "after every read" : "after the first read");
        exec(QStringLiteral("DELETE FROM MV_PLANUNG"));
        const qint32 id = line(QStringLiteral("0012\\"), QStringLiteral("0004~0000\\"));
        // Save n adds area 14 + n, so the first one turns "0012\" into "0012\0015\" just after the
        // tool has seen a line of area 12 alone.
        saveAfterRead(everyRead, [id](int n) {
            return QStringLiteral("UPDATE MV_PLANUNG SET PLA_STATION = '0012\\%1\\' WHERE PLA_RECID = %2")
                .arg(14 + n, 4, 10, QLatin1Char('0'))
                .arg(id);
        });
        bool changedElsewhere = false;
        const bool deleted = Loeschen::DeleteEntry(PlanData::AreaTable, 12, &changedElsewhere);
        PlanBulk::SetAfterReadHookForTests({});
        const QString stored = text(QStringLiteral("SELECT PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(id));
        if (!everyRead) {
            ASSERT_TRUE(deleted) << DBTOOLS::GetLastErrorText().toStdString();
            EXPECT_EQ(stored, QStringLiteral("0015\\"));
            EXPECT_EQ(firstValue("SELECT COUNT(*) FROM MV_BEREICH WHERE BA_RECID = 12").toLong(), 0);
            // The delete removed the area itself, and the next pass needs it to show that a
            // stopped delete keeps it.
            exec(QStringLiteral("INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP) VALUES (12, 'A', 'A', 1)"));
        } else {
            EXPECT_FALSE(deleted);
            EXPECT_TRUE(changedElsewhere);
            // The line holds exactly what the last save wrote, area 12 included; three saves would
            // leave "0012\0017\".
            EXPECT_EQ(stored, QStringLiteral("0012\\%1\\").arg(14 + saves, 4, 10, QLatin1Char('0')));
            EXPECT_EQ(firstValue("SELECT COUNT(*) FROM MV_BEREICH WHERE BA_RECID = 12").toLong(), 1);
        }
    }
}

}  // namespace
