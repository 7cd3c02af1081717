/*
 * Drives the StatWechsel form against a test database: areas are moved between the VonTab and
 * NachTab lists, and OK turns areas into leaflets or back. The moves touch the lists alone; OK
 * writes the area's BA_TYP, the PLA_ABLAUF of its planning lines and the relation rows. A line
 * shared with other areas is split into a copy linked by PLA_ALTERPLAN, and the reverse switch
 * merges it back. The tests also cover refusals, changes made by another workstation in between, a
 * failing database and the check that maintenance mode adds.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "framework/TabTools.h"
#include "planning/Legende.h"
#include "planning/StatWechsel.h"
#include "platform/db/SqliteBackend.h"
#include "platform/grid/SpreadGrid.h"
#include "tests/planning/PlanningFixture.h"

namespace {

const QString Switched = QStringLiteral("Die Stationen wurden gewechselt.");

class AreaSwitch : public PlanningFixture {
protected:
    void SetUp() override
    {
        PlanningFixture::SetUp();
        area(11, QStringLiteral("A"), QStringLiteral("Station A"));
        area(12, QStringLiteral("B"), QStringLiteral("Station B"));
        area(13, QStringLiteral("C"), QStringLiteral("Station C"));
        area(14, QStringLiteral("D"), QStringLiteral("Station D"));
        area(20, QStringLiteral("M"), QStringLiteral("Merkblatt M"), 0);
    }

    // Message 8028 must be added to the fixture's list because the refusal test expects it by
    // number.
    QList<Message> messages() const override
    {
        QList<Message> list = PlanningFixture::messages();
        list.append({8028, 3});
        return list;
    }

    // Replaces the pointer without deleting an earlier form, so a test that opens twice has to
    // delete the first one itself.
    StatWechsel *open()
    {
        form = new StatWechsel;
        return form;
    }
    // The form goes before the fixture is torn down. A test may have deleted it already: the
    // QPointer is then null and deleting null does nothing.
    void TearDown() override
    {
        delete form.data();
        PlanningFixture::TearDown();
    }

    static QStringList names(grid::SpreadGrid *g)
    {
        QStringList out;
        for (int r = 1; r <= g->MaxRows(); ++r)
            out << g->cellText(2, r);
        return out;
    }
    // Grid cells count from 1 with the column first, model indexes from 0 with the row first, so
    // name column 2 in row r is index(r - 1, 1). Each Select adds to the selection, which allows
    // rows that are not adjacent.
    static void choose(grid::SpreadGrid *g, const QStringList &wanted)
    {
        g->clearSelection();
        for (int r = 1; r <= g->MaxRows(); ++r)
            if (wanted.contains(g->cellText(2, r)))
                g->selectionModel()->select(g->model()->index(r - 1, 1),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Moves the named areas to the leaflet list and presses OK.
    void switchToLeaflets(const QStringList &areas)
    {
        open();
        choose(form->VonTab, areas);
        form->One->click();
        form->BMOK->click();
    }
    void switchToAreas(const QStringList &areas)
    {
        open();
        choose(form->NachTab, areas);
        form->OneBack->click();
        form->BMOK->click();
    }
    QString lastBox() const { return boxes().isEmpty() ? QString() : boxes().last().text; }
    // Another workstation's statements while the form waits for the user.
    void meanwhile(const QStringList &statements)
    {
        db::endIdleStatements();
        std::unique_ptr<db::Database> other = db::engine().openDatabase(path("db/Meravo.mdb"));
        // A fatal assertion leaves just this helper; the calling test goes on and shows the
        // failure in its later checks.
        ASSERT_TRUE(other);
        for (const QString &sql : statements)
            ASSERT_TRUE(other->execute(sql, db::dbSQLPassThrough)) << sql.toStdString();
    }
    // Another workstation's switch of an area: its kind and its own lines.
    static QStringList switchedElsewhere(int area, int type)
    {
        // The two kinds run opposite ways: an area has BA_TYP 1 and lines with PLA_ABLAUF 0, a
        // leaflet BA_TYP 0 and lines with 1. The list is compared as a whole, so for area 12 a
        // line holding '0012\' is changed but one holding '0011\0012\' is not.
        return {QStringLiteral("UPDATE MV_BEREICH SET BA_TYP = %1 WHERE BA_RECID = %2").arg(type).arg(area),
                QStringLiteral("UPDATE MV_PLANUNG SET PLA_ABLAUF = %1 WHERE PLA_STATION = '%2\\'")
                    .arg(type == 0 ? 1 : 0)
                    .arg(area, 4, 10, QLatin1Char('0'))};
    }

    QPointer<StatWechsel> form;
};

TEST_F(AreaSwitch, ListsAndMovesBetweenThem)
{
    // The tildes are stored in the name but left out in the lists, where it reads "Station E". The
    // area of kind 2 added next appears in neither list.
    exec(QStringLiteral("UPDATE MV_BEREICH SET BA_BEZEICH = 'Station ~E~' WHERE BA_RECID = 14"));
    area(30, QStringLiteral("P"), QStringLiteral("Pflegestandard"), 2);
    open();
    EXPECT_EQ(names(form->VonTab), (QStringList{"Station A", "Station B", "Station C", "Station E"}));
    EXPECT_EQ(names(form->NachTab), QStringList{"Merkblatt M"});
    EXPECT_EQ(form->VonTab->cellText(1, 2), QStringLiteral("12"));
    EXPECT_FALSE(form->BMOK->isEnabled());

    // Nothing chosen: only sorts, yet OK is enabled.
    form->One->click();
    EXPECT_TRUE(form->BMOK->isEnabled());
    EXPECT_EQ(form->VonTab->MaxRows(), 4);

    // Three rows that are not adjacent.
    form->VonTab->setMaxRows(4);
    choose(form->VonTab, {"Station A", "Station C", "Station E"});
    form->One->click();
    EXPECT_EQ(names(form->VonTab), QStringList{"Station B"});
    EXPECT_EQ(names(form->NachTab), (QStringList{"Merkblatt M", "Station A", "Station C", "Station E"}));
    EXPECT_EQ(form->NachTab->cellText(1, 3), QStringLiteral("13"));

    // ALL: every area and leaflet on the right, no care standard.
    form->ALL->click();
    EXPECT_EQ(form->VonTab->MaxRows(), 0);
    // Four stations and the one leaflet that was there from the start.
    EXPECT_EQ(names(form->NachTab).size(), 5);
    EXPECT_FALSE(names(form->NachTab).contains(QStringLiteral("Pflegestandard")));
    form->AllBack->click();
    EXPECT_EQ(form->NachTab->MaxRows(), 0);
    EXPECT_EQ(names(form->VonTab).size(), 5);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_BEREICH WHERE BA_TYP = 0")).toLong(), 1)
        << "moves change only the lists";
}

TEST_F(AreaSwitch, AllThenOkLeavesCareStandardsAndReprocessingAlone)
{
    area(30, QStringLiteral("P"), QStringLiteral("Pflegestandard"), 2);
    area(31, QStringLiteral("R"), QStringLiteral("Aufbereitung"), 3);
    line(1, 7, {30}, QString(), 3);
    line(2, 7, {31}, QString(), 4);
    line(3, 7, {11});
    const QString kinds = QStringLiteral("SELECT PLA_RECID, PLA_ABLAUF, PLA_STATION FROM MV_PLANUNG ORDER BY PLA_RECID");
    for (const bool toLeaflets : {true, false}) {
        open();
        (toLeaflets ? form->ALL : form->AllBack)->click();
        form->BMOK->click();
        EXPECT_EQ(rows(QStringLiteral("SELECT BA_RECID, BA_TYP FROM MV_BEREICH WHERE BA_RECID >= 30 ORDER BY 1")),
                  (QStringList{"30|2", "31|3"}));
        EXPECT_EQ(rows(kinds), (QStringList{"1|3|0030\\", "2|4|0031\\", QString::fromLatin1(toLeaflets ? "3|1|0011\\" : "3|0|0011\\")}));
        delete form.data();
    }
    // Even a care standard put into a list by hand is passed over.
    open();
    form->NachTab->setMaxRows(1);
    form->NachTab->setCellText(1, 1, QStringLiteral("30"));
    form->NachTab->setCellText(2, 1, QStringLiteral("Pflegestandard"));
    form->BMOK->click();
    EXPECT_EQ(value(QStringLiteral("SELECT BA_TYP FROM MV_BEREICH WHERE BA_RECID = 30")).toLong(), 2);
}

TEST_F(AreaSwitch, OwnLineChangesKindOnly)
{
    // The area is alone on its line, so no copy is needed: the line keeps its number, its area
    // list and its relation row, and no link to an old line is set.
    line(1, 7, {12});
    switchToLeaflets({"Station B"});
    EXPECT_EQ(lastBox(), Switched);
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID, PLA_ABLAUF, PLA_STATION, PLA_ALTERPLAN FROM MV_PLANUNG")),
              QStringList{"1|1|0012\\|0"});
    EXPECT_EQ(rows(QStringLiteral("SELECT PR_PLAN, PR_STATION FROM MV_PLANRELA")), QStringList{"1|12"});
    EXPECT_EQ(value(QStringLiteral("SELECT BA_TYP FROM MV_BEREICH WHERE BA_RECID = 12")).toLong(), 0);
    // The lists show the database again.
    EXPECT_EQ(names(form->NachTab), (QStringList{"Merkblatt M", "Station B"}));
    EXPECT_EQ(form->NachTab->cellStyle(2, 1).backColor, 16777215u);
}

TEST_F(AreaSwitch, SharedLineIsSplitAndMergedBack)
{
    line(1, 7, {11, 12, 13});
    // Gives the other columns values that differ from a plain line, so that the copy can be seen
    // to take them over.
    exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_ZEILENTYP = 10, PLA_BEMERKUNG = 'x', PLA_HAEUFIGKEIT = '0003\\' "
                        "WHERE PLA_RECID = 1"));
    switchToLeaflets({"Station B"});
    ASSERT_EQ(lastBox(), Switched);
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID, PLA_ABLAUF, PLA_STATION, PLA_ALTERPLAN, PLA_ZEILENTYP, "
                                  "PLA_BEMERKUNG, PLA_HAEUFIGKEIT, PLA_OBJEKT FROM MV_PLANUNG ORDER BY PLA_RECID")),
              (QStringList{"1|0|0011\\0013\\|0|10|x|0003\\|7", "2|1|0012\\|1|10|x|0003\\|7"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT PR_PLAN, PR_STATION FROM MV_PLANRELA ORDER BY PR_STATION")),
              (QStringList{"1|11", "2|12", "1|13"}));

    // A second area of the same line joins the copy.
    delete form.data();
    switchToLeaflets({"Station A"});
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID, PLA_ABLAUF, PLA_STATION, PLA_ALTERPLAN FROM MV_PLANUNG "
                                  "ORDER BY PLA_RECID")),
              (QStringList{"1|0|0013\\|0", "2|1|0012\\0011\\|1"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT PR_PLAN, PR_STATION FROM MV_PLANRELA ORDER BY PR_STATION")),
              (QStringList{"2|11", "2|12", "1|13"}));

    // Back again: A leaves the copy first, then B, whose leaving deletes it.
    delete form.data();
    switchToAreas({"Station A", "Station B"});
    EXPECT_EQ(lastBox(), Switched);
    // Returning areas are appended in the order they are handled: '0013\' becomes '0013\0011\' and
    // then '0013\0011\0012\'. The original order of the list is therefore not restored, but the
    // relation rows are as at the start.
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID, PLA_ABLAUF, PLA_STATION, PLA_ALTERPLAN FROM MV_PLANUNG "
                                  "ORDER BY PLA_RECID")),
              (QStringList{"1|0|0013\\0011\\0012\\|0"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT PR_PLAN, PR_STATION FROM MV_PLANRELA ORDER BY PR_STATION")),
              (QStringList{"1|11", "1|12", "1|13"}));
}

// One round of the skin protection test: skinAreas are the areas of the line of kind 2, with
// Station B either alone on it or sharing it.
struct Refusal {
    const char *name;
    QList<int> skinAreas;
};

TEST_F(AreaSwitch, SkinProtectionKeepsTheAreaAndIsNamed)
{
    for (const Refusal &c : {Refusal{"own skin line", {12}}, Refusal{"shared skin line", {11, 12}}}) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM MV_PLANUNG"));
        exec(QStringLiteral("DELETE FROM MV_PLANRELA"));
        // The round before switched Station C, so the kinds of all four stations are reset, and
        // the messages are cleared to let the box count start at zero.
        exec(QStringLiteral("UPDATE MV_BEREICH SET BA_TYP = 1 WHERE BA_RECID < 20"));
        testsupport::messages().clear();
        line(1, 7, c.skinAreas, QString(), 2);
        line(2, 7, {13});
        switchToLeaflets({"Station B", "Station C"});
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_TRUE(lastBox().startsWith(QStringLiteral("Beim Wechseln der Bereiche traten Fehler auf. \r")));
        EXPECT_TRUE(lastBox().endsWith(QStringLiteral("Hautschutzpläne vorhanden sind.\r- Station B\r")));
        // A refusal for skin protection concerns the one area: Station B stays as it was, while
        // Station C in the same OK is switched and left out of the message.
        EXPECT_EQ(value(QStringLiteral("SELECT BA_TYP FROM MV_BEREICH WHERE BA_RECID = 12")).toLong(), 1);
        EXPECT_EQ(value(QStringLiteral("SELECT BA_TYP FROM MV_BEREICH WHERE BA_RECID = 13")).toLong(), 0);
        EXPECT_EQ(value(QStringLiteral("SELECT PLA_ABLAUF FROM MV_PLANUNG WHERE PLA_RECID = 1")).toLong(), 2);
        delete form.data();
    }
}

TEST_F(AreaSwitch, AreaOfTheKindAlreadyIsLeftAlone)
{
    // The line has kind 0 although its area is a leaflet. Were the area handled again, the kind
    // would turn to 1, so the 0 at the end shows that it was skipped.
    line(1, 7, {20});
    open();
    // OK is disabled until something is moved, and click() does nothing on a disabled button.
    form->BMOK->setEnabled(true);
    form->BMOK->click();
    EXPECT_TRUE(boxes().isEmpty()) << "nothing done, nothing said";
    EXPECT_EQ(value(QStringLiteral("SELECT PLA_ABLAUF FROM MV_PLANUNG")).toLong(), 0);
}

// Rows the user did not move keep what another workstation made of their
// areas since the form was filled: only the moved ones are switched.
TEST_F(AreaSwitch, AreasNotMovedKeepASwitchMadeElsewhere)
{
    for (int a : {11, 12, 20})
        line(a, 7, {a}, QString(), a == 20 ? 1 : 0);
    open();
    choose(form->VonTab, {"Station B"});
    form->One->click();
    // Area 11 becomes a leaflet and 20 an area behind the form's back, so the form still holds
    // both in their former lists. If OK wrote the lists as they stand, it would turn both back.
    meanwhile(switchedElsewhere(11, 0) + switchedElsewhere(20, 1));
    form->BMOK->click();
    EXPECT_EQ(lastBox(), Switched);
    EXPECT_EQ(rows(QStringLiteral("SELECT BA_RECID, BA_TYP FROM MV_BEREICH WHERE BA_RECID IN (11, 12, 20) "
                                  "ORDER BY BA_RECID")),
              (QStringList{"11|0", "12|0", "20|1"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID, PLA_ABLAUF FROM MV_PLANUNG ORDER BY PLA_RECID")),
              (QStringList{"11|1", "12|1", "20|0"}));
    EXPECT_EQ(names(form->VonTab), (QStringList{"Merkblatt M", "Station C", "Station D"}));
}

// An area the user moved was switched or deleted by another workstation
// since the form was filled: the OK is refused and undone as a whole, even
// an area it switched before, and the lists show the database again.
TEST_F(AreaSwitch, AMovedAreaChangedElsewhereRefusesTheWholeSwitch)
{
    struct Case {
        const char *name;
        QStringList moved;
        bool toLeaflets;
        QStringList elsewhere;
        QString refusedArea;
        QStringList kinds;  // BA_RECID|BA_TYP after the OK
    };
    const Case cases[] = {
        {"switched to leaflets", {"Station A", "Station B"}, true, switchedElsewhere(12, 0), "Station B",
         {"11|1", "12|0", "13|1", "20|0"}},
        {"switched back to areas", {"Merkblatt M"}, false, switchedElsewhere(20, 1), "Merkblatt M",
         {"11|1", "12|1", "13|1", "20|1"}},
        {"deleted", {"Station A", "Station C"}, true, {"DELETE FROM MV_BEREICH WHERE BA_RECID = 13"}, "Station C",
         {"11|1", "12|1", "20|0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM MV_PLANUNG"));
        exec(QStringLiteral("DELETE FROM MV_PLANRELA"));
        // Each case changes or deletes some of these areas, so they are built anew. Area 14 is
        // never touched and stays, which is why it is added by hand to the expected lists below.
        exec(QStringLiteral("DELETE FROM MV_BEREICH WHERE BA_RECID IN (11, 12, 13, 20)"));
        area(11, QStringLiteral("A"), QStringLiteral("Station A"));
        area(12, QStringLiteral("B"), QStringLiteral("Station B"));
        area(13, QStringLiteral("C"), QStringLiteral("Station C"));
        area(20, QStringLiteral("M"), QStringLiteral("Merkblatt M"), 0);
        line(1, 7, {11, 12});
        line(2, 7, {20}, QString(), 1);
        testsupport::messages().clear();
        open();
        choose(c.toLeaflets ? form->VonTab : form->NachTab, c.moved);
        (c.toLeaflets ? form->One : form->OneBack)->click();
        meanwhile(c.elsewhere);
        // Taken after the other workstation's statements and before OK, so its changes belong to
        // the expected state and whatever the refused switch left behind would show as a
        // difference.
        const QStringList lines = rows(QStringLiteral("SELECT * FROM MV_PLANUNG ORDER BY PLA_RECID"));
        const QStringList relations = rows(QStringLiteral("SELECT * FROM MV_PLANRELA ORDER BY PR_PLAN, PR_STATION"));
        form->BMOK->click();
        expectOneMessage(8028, ui::Exclamation, c.refusedArea);
        EXPECT_EQ(rows(QStringLiteral("SELECT BA_RECID, BA_TYP FROM MV_BEREICH WHERE BA_RECID IN (11, 12, 13, 20) "
                                      "ORDER BY BA_RECID")),
                  c.kinds);
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM MV_PLANUNG ORDER BY PLA_RECID")), lines);
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM MV_PLANRELA ORDER BY PR_PLAN, PR_STATION")), relations);
        // The expected lists are derived from the kinds: "12|0" looks up the name of area 12 and
        // files it under leaflets, "11|1" under areas. Sorting matches the order in which the form
        // shows them.
        QStringList areas, leaflets;
        for (const QString &k : c.kinds) {
            const QString name = value(QStringLiteral("SELECT BA_BEZEICH FROM MV_BEREICH WHERE BA_RECID = %1")
                                           .arg(k.section(QLatin1Char('|'), 0, 0)))
                                     .toString();
            (k.endsWith(QLatin1String("|1")) ? areas : leaflets) << name;
        }
        areas << QStringLiteral("Station D");
        areas.sort();
        leaflets.sort();
        EXPECT_EQ(names(form->VonTab), areas);
        EXPECT_EQ(names(form->NachTab), leaflets);
        delete form.data();
    }
}

TEST_F(AreaSwitch, PartnerOfAnotherKindIsNotJoined)
{
    line(1, 7, {11, 12});
    // A copy of another kind that points to the line.
    line(2, 7, {30}, QString(), 3);
    exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_ALTERPLAN = 1 WHERE PLA_RECID = 2"));
    switchToLeaflets({"Station B"});
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID, PLA_ABLAUF, PLA_STATION, PLA_ALTERPLAN FROM MV_PLANUNG "
                                  "ORDER BY PLA_RECID")),
              (QStringList{"1|0|0011\\|0", "2|3|0030\\|1", "3|1|0012\\|1"}));
}

TEST_F(AreaSwitch, FailureKeepsEarlierAreasAndNamesTheFailingOne)
{
    for (int a : {11, 12, 13})
        line(a, 7, {a, 14});
    // Makes the third of four areas fail: A and B are handled before it and keep their switch, C
    // is undone, and D is never reached. Each line is shared with area 14, so a switch also has a
    // split to undo.
    exec(QStringLiteral("CREATE TRIGGER fail13 BEFORE UPDATE ON MV_BEREICH WHEN NEW.BA_RECID = 13 "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // Every box comes once the switch's transaction has ended: no lock waits
    // for the user to read it.
    QList<int> levels;
    testsupport::messages().onShown = [&levels](const QString &) {
        levels << db::engine().workspace(0)->transactionLevel();
    };
    switchToLeaflets({"Station A", "Station B", "Station C", "Station D"});
    ASSERT_FALSE(boxes().isEmpty());
    // One zero for each box shown, level 0 being outside any transaction.
    EXPECT_EQ(levels, QList<int>(boxes().size(), 0));
    EXPECT_EQ(lastBox(), QStringLiteral("Es trat ein Fehler beim Verschieben der Station Station C auf. Der Vorgang "
                                        "wird an dieser Stelle abgebrochen."));
    EXPECT_EQ(rows(QStringLiteral("SELECT BA_RECID, BA_TYP FROM MV_BEREICH WHERE BA_RECID < 20 ORDER BY BA_RECID")),
              (QStringList{"11|0", "12|0", "13|1", "14|1"}));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANUNG WHERE PLA_ABLAUF = 1")).toLong(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = 13")).toString(),
              QStringLiteral("0013\\0014\\"));
    EXPECT_EQ(names(form->NachTab), (QStringList{"Merkblatt M", "Station A", "Station B"}));
    EXPECT_EQ(names(form->VonTab), (QStringList{"Station C", "Station D"}));
}

TEST_F(AreaSwitch, MaintenanceModeChecksEachSwitchedArea)
{
    VBTools::SetGlobalValue(VBTools::GVWartungSupervisor, vb::Variant(true));
    line(1, 7, {11, 12});
    exec(QStringLiteral("DELETE FROM MV_PLANRELA WHERE PR_STATION = 11"));
    switchToLeaflets({"Station A"});
    QFile log(StatWechsel::ErrorLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()),
              QStringLiteral("11:  Fehler in PLANRELA: PLAN mit Nummer 2 ist NICHT in PLANRELA vorhanden,hat aber "
                             "Station in Stationsliste\r\n"));
}

TEST_F(AreaSwitch, NeedsTheEditRight)
{
    // The right is asked for at OK, not earlier: the form still opens and the move between the
    // lists still works.
    VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(false));
    line(1, 7, {12});
    switchToLeaflets({"Station B"});
    EXPECT_EQ(lastBox(), QStringLiteral("Sie haben keine Berechtigung Daten zu ändern."));
    EXPECT_EQ(value(QStringLiteral("SELECT BA_TYP FROM MV_BEREICH WHERE BA_RECID = 12")).toLong(), 1);
}

TEST_F(AreaSwitch, RelationHandOverReportsItsFailure)
{
    line(1, 7, {12});
    // The arguments are the new plan, the old plan and the area: the relation row of area 12 goes
    // from plan 1 to plan 5. The later call in the other direction meets the trigger and must
    // return false as well as show its box.
    EXPECT_TRUE(StatWechsel::AktPlanRela(5, 1, 12));
    EXPECT_EQ(rows(QStringLiteral("SELECT PR_PLAN FROM MV_PLANRELA")), QStringList{"5"});
    exec(QStringLiteral("CREATE TRIGGER failrela BEFORE UPDATE ON MV_PLANRELA BEGIN SELECT RAISE(ABORT, 'x'); END"));
    EXPECT_FALSE(StatWechsel::AktPlanRela(1, 5, 12));
    EXPECT_EQ(lastBox(), QStringLiteral("Fehler beim Speichern der PlanRelaDaten"));
    // True when the stored BA_TYP of the area equals the given kind; area 20 was set up with 0.
    EXPECT_TRUE(StatWechsel::CheckBereichsTyp(20, 0));
    EXPECT_FALSE(StatWechsel::CheckBereichsTyp(20, 1));
}

TEST(Legend, ShortHeightHidesTheRedRow)
{
    Legende full(nullptr, false), brief(nullptr, true);
    EXPECT_LT(brief.height(), full.height());
    // isHidden() tells whether the label itself was hidden. isVisible() would be false for every
    // label here, since the window is never shown.
    EXPECT_TRUE(brief.Label[3]->isHidden());
    EXPECT_EQ(full.windowTitle(), QStringLiteral("Legende"));
    PleaseWait wait;
    EXPECT_EQ(wait.Label1->text(), QStringLiteral("Stationswechsel wird kontrolliert"));
}

}  // namespace
