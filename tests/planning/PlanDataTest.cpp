/*
 * Checks saving and deleting plan lines through PlanData against the fixture's database. A save
 * has to keep two tables in step: PLA_STATION in MV_PLANUNG lists a line's areas, and MV_PLANRELA
 * holds one row per area with position and group. The tests store lines, call SaveLine,
 * SavePlanRela or DeleteLine, and read both tables back with SQL. Failures are forced with
 * triggers, and concurrent changes come over a second connection or the two-workstation helpers.
 * The loaded list passed to a save is in-out: success empties it, a failed relation save leaves it
 * for another try.
 */
#include <gtest/gtest.h>

#include "framework/PlanListFields.h"
#include "data/DBTOOLSTrans.h"
#include "planning/PlanData.h"
#include "tests/planning/ExactChangeElsewhere.h"
#include "tests/planning/PlanningFixture.h"
#include "tests/planning/TwoWorkstations.h"

namespace {

class PlanSave : public PlanningFixture {
protected:
    void SetUp() override
    {
        PlanningFixture::SetUp();
        group(3, 30, QStringLiteral("Flächen"));
        // Object 7 belongs to group 3 and has position 40, so a relation row newly inserted for it
        // reads area|40|3 in the expectations below.
        object(7, QStringLiteral("O7"), QStringLiteral("Waschbecken"), 3, 40);
        // 10015 has more digits than the four to which list entries such as 0012 are padded, so it
        // exercises an entry wider than the padding.
        for (int a : {12, 15, 20, 10015})
            area(a, QStringLiteral("A%1").arg(a), QStringLiteral("Station %1").arg(a));
    }

    // Builds the values of a complete save. Fields not set here keep their defaults; the object
    // text, for one, ends up as NULL in the table. The apostrophe in both remark texts checks
    // quoting: the RTF goes in already encoded, the plain text as it is.
    PlanData::LineValues values(const QList<qint32> &areas, qint32 objectId = 7)
    {
        PlanData::LineValues v;
        v.hyg = 1;
        v.zeilentyp = 3;
        v.objekt = objectId;
        v.station = IdListField::Join(areas);
        v.rtfWarum = ApostropheEscape::Encode(QStringLiteral("{\\rtf1 It's}"));
        v.warum = QStringLiteral("It's");
        return v;
    }

    // Reads a line's relation rows as station|position|group. Sorting by area makes the result
    // independent of the order in which the rows were written.
    QStringList relations(int plan)
    {
        return rows(QStringLiteral("SELECT PR_STATION, PR_POSITION, PR_GRUPPE FROM MV_PLANRELA WHERE PR_PLAN = %1 "
                                   "ORDER BY PR_STATION")
                        .arg(plan));
    }
};

// A save compares the wanted areas with the existing rows: superfluous rows go, missing ones are
// inserted and the others stay. A row that stays keeps its position but gets the object's group.
TEST_F(PlanSave, RelationRowsFollowTheAreaList)
{
    struct Case {
        const char *name;
        QList<int> stored;      // areas of the existing line and its relation rows
        QList<int> rowsMissing; // relation rows removed before the save
        QList<qint32> saved;
        QStringList expected;   // station|position|group
    };
    // In the first case area 12 loses its row, 15 keeps the position 5 it was stored with, and 20
    // is new and takes position 40 from object 7. In the second case the row for 15 was removed
    // beforehand, so it comes back with 40 instead of 5, although the area list itself did not
    // change.
    const Case cases[] = {
        {"12,15 to 15,20", {12, 15}, {}, {15, 20}, {"15|5|3", "20|40|3"}},
        {"missing row is inserted", {15}, {15}, {15}, {"15|40|3"}},
        {"large area number", {12}, {}, {10015}, {"10015|40|3"}},
        {"all areas removed but one", {12, 15, 20}, {}, {20}, {"20|5|3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM MV_PLANUNG"));
        exec(QStringLiteral("DELETE FROM MV_PLANRELA"));
        // The last argument gives the stored relation rows position 5. It differs from the
        // object's 40, so the result shows which rows were kept and which were inserted.
        line(1, 7, c.stored, QString(), 0, 5);
        for (int a : c.rowsMissing)
            exec(QStringLiteral("DELETE FROM MV_PLANRELA WHERE PR_STATION = %1").arg(a));
        // SaveLine takes the loaded list by reference and changes it, so every case reads a fresh
        // one from the stored line.
        QString loaded = value(QStringLiteral("SELECT PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = 1")).toString();
        const PlanData::SaveResult result = PlanData::SaveLine(1, values(c.saved), loaded);
        ASSERT_EQ(result.failure, PlanData::Failure::None);
        EXPECT_EQ(result.recid, 1);
        EXPECT_EQ(relations(1), c.expected);
        EXPECT_TRUE(loaded.isEmpty()) << "the loaded list is consumed";
        EXPECT_EQ(value(QStringLiteral("SELECT PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = 1")).toString(),
                  IdListField::Join(c.saved));
    }
    EXPECT_TRUE(boxes().isEmpty());
}

// Record id 0 asks for a new line; the result carries the key it was given.
TEST_F(PlanSave, NewLineGetsItsKeyFromTheInsert)
{
    line(4, 7, {12});
    // A stale marker row must not be mistaken for the new line.
    exec(QStringLiteral("INSERT INTO MV_PLANUNG (PLA_RECID, PLA_HYGGUELTIGKEIT) VALUES (50, 999999)"));
    QString loaded;
    const PlanData::SaveResult result = PlanData::SaveLine(0, values({12, 20}), loaded);
    ASSERT_EQ(result.failure, PlanData::Failure::None);
    EXPECT_GT(result.recid, 50);
    EXPECT_EQ(relations(result.recid), (QStringList{"12|40|3", "20|40|3"}));
    // PLA_RTFWARUM keeps the encoded form, with ~~~ in place of the apostrophe, while PLA_WARUM
    // holds the apostrophe itself.
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_HYGGUELTIGKEIT, PLA_ZEILENTYP, PLA_ABLAUF, PLA_OBJEKT, PLA_OBJEKTEXT, "
                                  "PLA_RTFWARUM, PLA_WARUM FROM MV_PLANUNG WHERE PLA_RECID = %1")
                       .arg(result.recid)),
              QStringList{"1|3|0|7|NULL|{\\rtf1 It~~~s}|It's"});
    EXPECT_EQ(value(QStringLiteral("SELECT PLA_HYGGUELTIGKEIT FROM MV_PLANUNG WHERE PLA_RECID = 50")).toLong(), 999999);
    EXPECT_EQ(relations(4), QStringList{"12|0|0"}) << "other lines keep their rows";
}

TEST_F(PlanSave, SavingResetsTheLinksOfCopies)
{
    line(1, 7, {12});
    line(2, 7, {15});
    line(3, 7, {20});
    exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_ALTERPLAN = 1 WHERE PLA_RECID IN (2, 3)"));
    exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_ALTERPLAN = 3 WHERE PLA_RECID = 1"));
    QString loaded = QStringLiteral("0012\\");
    ASSERT_EQ(PlanData::SaveLine(1, values({12}), loaded).failure, PlanData::Failure::None);
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID, PLA_ALTERPLAN FROM MV_PLANUNG ORDER BY PLA_RECID")),
              (QStringList{"1|0", "2|0", "3|0"}));
}

TEST_F(PlanSave, AFailureRollsBackTheWholeAccept)
{
    line(1, 7, {12, 15});
    line(2, 7, {15});
    // Gives the save a link to reset. Since the comparison below covers all columns, it also shows
    // that this reset is undone with the rest.
    exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_ALTERPLAN = 1 WHERE PLA_RECID = 2"));
    // Relation rows cannot be written: the insert for area 20 fails.
    exec(QStringLiteral("CREATE TRIGGER no_area_20 BEFORE INSERT ON MV_PLANRELA WHEN NEW.PR_STATION = 20 "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // Both snapshots select every column, so a change that survives the roll-back shows up in
    // whichever column it happened.
    const QStringList before = rows(QStringLiteral("SELECT * FROM MV_PLANUNG ORDER BY PLA_RECID"));
    const QStringList relationsBefore = rows(QStringLiteral("SELECT * FROM MV_PLANRELA ORDER BY PR_RECID"));

    QString loaded = QStringLiteral("0012\\0015\\");
    // Saving 15 and 20 over 12 and 15 has to insert a row for 20, which the trigger refuses. The
    // removal of 12 and the changed line must then be undone too.
    const PlanData::SaveResult existing = PlanData::SaveLine(1, values({15, 20}), loaded);
    EXPECT_EQ(existing.failure, PlanData::Failure::RelationSave);
    EXPECT_EQ(loaded, QStringLiteral("0012\\0015\\")) << "the loaded list stays for the next try";

    QString none;
    const PlanData::SaveResult fresh = PlanData::SaveLine(0, values({20}), none);
    EXPECT_EQ(fresh.failure, PlanData::Failure::RelationSave);
    // The insert of the new line is rolled back, so no key may be handed out: a caller holding one
    // would point to a line that does not exist.
    EXPECT_EQ(fresh.recid, 0);

    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM MV_PLANUNG ORDER BY PLA_RECID")), before);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM MV_PLANRELA ORDER BY PR_RECID")), relationsBefore);
    EXPECT_EQ(PlanData::FailureText(existing.failure), QStringLiteral("Fehler beim Speichern der PlanRela Daten"));
}

// The relation save on its own (the editor's routine is public) is one
// transaction too, and inside a caller's it nests.
TEST_F(PlanSave, TheRelationSaveAloneIsAllOrNothing)
{
    line(1, 7, {12, 15});
    const QString relationRows = QStringLiteral("SELECT * FROM MV_PLANRELA ORDER BY PR_RECID");
    const QStringList before = rows(relationRows);
    exec(QStringLiteral("CREATE TRIGGER no_area_20 BEFORE INSERT ON MV_PLANRELA WHEN NEW.PR_STATION = 20 "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QString loaded = QStringLiteral("0012\\0015\\");
    // Area 15 is written first, then area 20 fails.
    EXPECT_EQ(PlanData::SavePlanRela(1, 7, {15, 20}, loaded), PlanData::Failure::RelationSave);
    EXPECT_EQ(rows(relationRows), before);
    EXPECT_EQ(loaded, QStringLiteral("0012\\0015\\"));

    exec(QStringLiteral("DROP TRIGGER no_area_20"));
    {
        // Nothing commits this transaction, so it rolls back at the end of the block. Inside it
        // the nested save is already visible: 15 keeps position 0 and gets group 3, 20 is inserted
        // with 40.
        DBTOOLS::Transaction outer;
        ASSERT_TRUE(outer.started());
        EXPECT_EQ(PlanData::SavePlanRela(1, 7, {15, 20}, loaded), PlanData::Failure::None);
        EXPECT_EQ(relations(1), (QStringList{"15|0|3", "20|40|3"}));
    }
    EXPECT_EQ(rows(relationRows), before) << "the caller's roll-back takes the relation save along";
}

// Another workstation saves the line between its display and the save of a
// changed remark: its area list (with the relation rows, as its save writes
// them) or its first object (with the rows' group). The save leaves those
// columns alone, as the planner did not change them, and the relation rows
// follow the line as stored, not the screen's stale list and object.
TEST_F(PlanSave, RelationRowsFollowTheStoredLineNotTheScreen)
{
    group(4, 50, QStringLiteral("Armaturen"));
    object(8, QStringLiteral("O8"), QStringLiteral("Spiegel"), 4, 60);
    struct Case {
        const char *name;
        QStringList meanwhile;  // the other workstation's statements, %1 the line
        QString station;        // PLA_STATION afterwards
        QStringList expected;   // station|position|group of the relation rows afterwards
    };
    // The screen still shows areas 12 and 15 with object 7. In the last case the rows change to
    // group 4 but keep position 40, as object 8's position 60 would only go into newly inserted
    // rows.
    const Case cases[] = {
        {"areas changed elsewhere",
         {"UPDATE MV_PLANUNG SET PLA_STATION = '0015\\0020\\' WHERE PLA_RECID = %1",
          "DELETE FROM MV_PLANRELA WHERE PR_PLAN = %1 AND PR_STATION = 12",
          "INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES (%1, 20, 40, 3)"},
         QStringLiteral("0015\\0020\\"),
         {"15|40|3", "20|40|3"}},
        {"area added elsewhere",
         {"UPDATE MV_PLANUNG SET PLA_STATION = '0012\\0015\\0020\\' WHERE PLA_RECID = %1",
          "INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES (%1, 20, 40, 3)"},
         QStringLiteral("0012\\0015\\0020\\"),
         {"12|40|3", "15|40|3", "20|40|3"}},
        {"first object changed elsewhere",
         {"UPDATE MV_PLANUNG SET PLA_OBJEKT = 8 WHERE PLA_RECID = %1",
          "UPDATE MV_PLANRELA SET PR_GRUPPE = 4 WHERE PR_PLAN = %1"},
         QStringLiteral("0012\\0015\\"),
         {"12|40|4", "15|40|4"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString none;
        // Each case creates its own line through a regular save, so its rows start out as 12|40|3
        // and 15|40|3. Lines of earlier cases may stay, because every query below filters by the
        // id.
        const PlanData::SaveResult made = PlanData::SaveLine(0, values({12, 15}), none);
        ASSERT_EQ(made.failure, PlanData::Failure::None);
        const qint32 id = made.recid;

        // The editor's read of the line as it shows it.
        PlanData::ReadLine read;
        {
            DBTOOLS::RecordsetPtr rs;
            ASSERT_TRUE(DBTOOLS::OpenRS(rs, QStringLiteral("SELECT * FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(id),
                                        db::dbOpenSnapshot, 0, true) &&
                        rs && !rs->eof());
            read.valid = true;
            read.shown = values({12, 15});
            read.stored = PlanData::StoredColumns(*rs);
            rs->close();
        }
        // Taken before the other workstation writes, so this list is out of date by the time of
        // the save in the two cases that change areas.
        QString loaded = read.stored.value(QStringLiteral("PLA_STATION")).toString();

        // The second workstation, on a connection of its own.
        {
            std::unique_ptr<db::Database> other = db::engine().openDatabase(path("db/Meravo.mdb"));
            ASSERT_TRUE(other);
            for (const QString &statement : c.meanwhile)
                ASSERT_TRUE(other->execute(statement.arg(id), db::dbSQLPassThrough)) << statement.toStdString();
        }

        // Only the remark differs from the values shown; areas and object are the same and must
        // therefore not overwrite the stored ones.
        PlanData::LineValues changed = values({12, 15});
        changed.bemerkung = vb::Variant(QStringLiteral("Von hier"));
        const PlanData::SaveResult saved = PlanData::SaveLine(id, changed, loaded, read);
        ASSERT_EQ(saved.failure, PlanData::Failure::None);
        EXPECT_TRUE(loaded.isEmpty()) << "the loaded list is consumed";
        EXPECT_EQ(
            rows(QStringLiteral("SELECT PLA_BEMERKUNG, PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(id)),
            QStringList{QStringLiteral("Von hier|") + c.station});
        EXPECT_EQ(relations(id), c.expected) << "the rows follow the stored line";
    }
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(PlanSave, ALineDeletedElsewhereIsNotWritten)
{
    QString loaded = QStringLiteral("0012\\");
    const PlanData::SaveResult result = PlanData::SaveLine(99, values({12}), loaded);
    EXPECT_EQ(result.failure, PlanData::Failure::PlanData);
    EXPECT_EQ(PlanData::FailureText(result.failure), QStringLiteral("Fehler beim Speichern der Plandaten"));
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM MV_PLANRELA")).isEmpty());
}

TEST_F(PlanSave, AChangeOnlyOfCaseOrTrailingBlanksElsewhereRefusesTheSave)
{
    expectSaveRefusedOverAnExactChange(7, [this](const QString &sql) { return value(sql); });
    EXPECT_TRUE(boxes().isEmpty());
}

// Object 4711 does not exist. The save still succeeds, and position 9999 places the row behind
// those with ordinary positions.
TEST_F(PlanSave, MissingObjectGivesGroupZeroAndPosition9999)
{
    QString loaded;
    const PlanData::SaveResult result = PlanData::SaveLine(0, values({12}, 4711), loaded);
    ASSERT_EQ(result.failure, PlanData::Failure::None);
    EXPECT_EQ(relations(result.recid), QStringList{"12|9999|0"});
}

TEST_F(PlanSave, DeleteTakesTheRelationRowsAlong)
{
    line(1, 7, {12, 15});
    line(2, 7, {15});
    EXPECT_EQ(PlanData::DeleteLine(1), PlanData::Failure::None);
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID FROM MV_PLANUNG")), QStringList{"2"});
    EXPECT_EQ(rows(QStringLiteral("SELECT PR_PLAN FROM MV_PLANRELA")), QStringList{"2"});

    // Blocks the deletion of relation rows. DeleteLine must then keep the line as well, or its
    // rows would be left without one.
    exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON MV_PLANRELA BEGIN SELECT RAISE(ABORT, 'x'); END"));
    EXPECT_EQ(PlanData::DeleteLine(2), PlanData::Failure::RelationDelete);
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID FROM MV_PLANUNG")), QStringList{"2"}) << "rolled back";
}

// The two flags together select the kind: true/false gives ablauf 0, true/true 3 and false/false
// 1. The area type is checked separately, with 1, 2 and 0 for true/false, false/true and
// false/false.
TEST(PlanKind, FromTheFlags)
{
    EXPECT_EQ(PlanData::KindFromFlags(true, false).ablauf, 0);
    EXPECT_EQ(PlanData::KindFromFlags(true, false).areaType, 1);
    EXPECT_EQ(PlanData::KindFromFlags(true, true).ablauf, 3);
    EXPECT_EQ(PlanData::KindFromFlags(false, true).areaType, 2);
    EXPECT_EQ(PlanData::KindFromFlags(false, false).ablauf, 1);
    EXPECT_EQ(PlanData::KindFromFlags(false, false).areaType, 0);
}

}  // namespace

namespace {

// Starts from one line with areas 101 to 103, which both workstations have loaded before either
// saves.
class PlanSaveTwoWorkstations : public PlanSave {
protected:
    void SetUp() override
    {
        PlanSave::SetUp();
        for (int a : {101, 102, 103, 104, 105})
            area(a, QStringLiteral("A%1").arg(a), QStringLiteral("Station %1").arg(a));
        line(1, 7, {101, 102, 103});
    }

    // The line's area list and its relation rows' areas, read in one
    // statement so that both come from the same committed state.
    QPair<QList<int>, QList<int>> lineAndRows()
    {
        const QStringList r = rows(QStringLiteral(
            "SELECT PLA_STATION, (SELECT group_concat(PR_STATION) FROM MV_PLANRELA WHERE PR_PLAN = 1) "
            "FROM MV_PLANUNG WHERE PLA_RECID = 1"));
        // The row arrives as list|areas. value() yields an empty string for a missing cell, so an
        // absent line gives empty lists instead of an out-of-range access. Sorting matters because
        // group_concat promises no order.
        const QStringList cells = r.value(0).split(QLatin1Char('|'));
        return {sortedAreas(cells.value(0)), sortedAreas(cells.value(1))};
    }

    const QString file() { return path("db/Meravo.mdb"); }
};

TEST_F(PlanSaveTwoWorkstations, RowsFollowTheListOfTheLastSave)
{
    // Both loaded {101,102,103}; A saves {101,104}, then B saves {102,105}.
    ASSERT_TRUE(saveInTurn(QStringLiteral("sqlite"), file(), 1,
                           {{"101,102,103", "101,104"}, {"101,102,103", "102,105"}}));
    // B's loaded list does not know area 104, which A added. If B removed only what is missing
    // from its own list, the row for 104 would remain beside 102 and 105.
    EXPECT_EQ(lineAndRows().first, (QList<int>{102, 105}));
    EXPECT_EQ(lineAndRows().second, (QList<int>{102, 105}));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA")).toLong(), 2);
}

TEST_F(PlanSaveTwoWorkstations, SavesAtOnceNeverShowALineOutOfStep)
{
    // The callback reads list and rows in a single statement. With two statements a save could
    // commit in between and make a consistent line look out of step.
    expectSavesAtOnceStayInStep(QStringLiteral("sqlite"), file(), 1, 20, [this] { return lineAndRows(); });
}

}  // namespace
