/*
 * Checks the copying of one area's plan lines to a second area, both by calling the static
 * TakeOver directly and by working the form's two grids and its buttons. An area is tied to a line
 * twice, as a number in the line's PLA_STATION list and as a row in MV_PLANRELA, so the tests seed
 * both through the fixture and read them back. The form tests put the source in VonTab and the
 * target in NachTab before they click BMAccept. Two of them change the stored areas or the user's
 * right between the choice and the click, because the run has to check these again.
 */
#include <gtest/gtest.h>

#include <QPushButton>

#include "planning/PlanungsUebernahme.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "tests/planning/PlanningFixture.h"

namespace {

// Starts a test with two areas of kind 1 and a leaflet area of kind 0, and owns the form the test
// may open.
class TakeOver : public PlanningFixture {
protected:
    void SetUp() override
    {
        PlanningFixture::SetUp();
        area(11, QStringLiteral("A"), QStringLiteral("Station A"));
        area(12, QStringLiteral("B"), QStringLiteral("Station B"));
        area(13, QStringLiteral("M"), QStringLiteral("Merkblatt"), 0);
    }
    void TearDown() override
    {
        // The form goes before the fixture is taken down. The pointer is null if no form was made
        // or if it deleted itself on closing, and deleting null does nothing.
        delete form.data();
        PlanningFixture::TearDown();
    }
    // Writes the area straight into the row, its number in column 1 and its kind in column 4,
    // without the look-up. The kind is the caller's word and is not read from MV_BEREICH.
    // SetFormMode then lets mode and buttons follow the new cells.
    void choose(grid::SpreadGrid *g, int id, int type)
    {
        g->setCellText(1, 1, QString::number(id));
        g->setCellText(2, 1, QStringLiteral("C%1").arg(id));
        g->setCellText(4, 1, QString::number(type));
        form->SetFormMode();
    }
    QList<Message> messages() const override
    {
        QList<Message> list = PlanningFixture::messages();
        list.append({8027, 3});
        return list;
    }
    // What a take-over writes: the lines' area lists and the relation rows.
    QStringList written()
    {
        // The fixed sort orders let two snapshots be compared as plain lists.
        return rows(QStringLiteral("SELECT PLA_RECID, PLA_STATION FROM MV_PLANUNG ORDER BY PLA_RECID")) +
               rows(QStringLiteral("SELECT PR_PLAN, PR_STATION, PR_POSITION FROM MV_PLANRELA ORDER BY PR_RECID"));
    }
    // A second workstation, on a connection of its own.
    void elsewhere(const QString &sql)
    {
        // A failed ASSERT leaves only this helper, not the calling test. The connection is
        // released on return, so it is not open when the form runs.
        std::unique_ptr<db::Database> other = db::engine().openDatabase(path("db/Meravo.mdb"));
        ASSERT_TRUE(other);
        ASSERT_TRUE(other->execute(sql, db::dbSQLPassThrough)) << sql.toStdString();
    }
    QPointer<PlanungsUebernahme> form;
};

TEST_F(TakeOver, LinesOfTheSourceAlsoServeTheTarget)
{
    line(1, 7, {11}, QString(), 0, 40);
    line(2, 7, {11, 12}, QString(), 0, 10);  // already lists the target
    line(3, 7, {11}, QString(), 0, 30);
    exec(QStringLiteral("UPDATE MV_PLANRELA SET PR_GRUPPE = 5 WHERE PR_PLAN = 3"));
    exec(QStringLiteral("DELETE FROM MV_PLANUNG WHERE PLA_RECID = 3"));  // a relation row without its line
    line(4, 7, {10012, 11}, QString(), 0, 20);  // a longer number is another area

    const PlanungsUebernahme::Result r = PlanungsUebernahme::TakeOver(11, 12);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.changed, 2);
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID, PLA_STATION FROM MV_PLANUNG ORDER BY PLA_RECID")),
              (QStringList{"1|0011\\0012\\", "2|0011\\0012\\", "4|10012\\0011\\0012\\"}));
    // The target's new rows carry the source's positions, 40 and 20.
    EXPECT_EQ(rows(QStringLiteral("SELECT PR_PLAN, PR_POSITION, PR_GRUPPE FROM MV_PLANRELA WHERE PR_STATION = 12 "
                                  "ORDER BY PR_PLAN")),
              (QStringList{"1|40|0", "2|10|0", "4|20|0"}));

    // A second run changes nothing.
    const PlanungsUebernahme::Result again = PlanungsUebernahme::TakeOver(11, 12);
    EXPECT_EQ(again.changed, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_STATION = 12")).toLong(), 3);
    // A source without relation rows ends at once.
    area(14, QStringLiteral("E"), QStringLiteral("Station E"));
    const PlanungsUebernahme::Result empty = PlanungsUebernahme::TakeOver(14, 12);
    // Having nothing to copy counts as success, with no line changed.
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.changed, 0);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(TakeOver, AFullAreaListIsLeftOutAndAFailureWritesNothing)
{
    QList<int> hundred;
    // 100 to 198 are 99 areas, and area 11 makes 100. At five characters each, as in 0100\, the
    // list is 500 long and gets no further entry.
    for (int a = 100; a < 199; ++a)
        hundred << a;
    hundred << 11;
    line(1, 7, hundred);
    line(2, 7, {11});
    PlanungsUebernahme::Result r = PlanungsUebernahme::TakeOver(11, 12);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(r.tooLong, 1);

    exec(QStringLiteral("DELETE FROM MV_PLANRELA WHERE PR_STATION = 12"));
    exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_STATION = '0011\\' WHERE PLA_RECID = 2"));
    line(3, 7, {11});
    exec(QStringLiteral("CREATE TRIGGER failrela BEFORE INSERT ON MV_PLANRELA WHEN NEW.PR_PLAN = 3 "
                        "BEGIN SELECT RAISE(ABORT, 'x'); END"));
    r = PlanungsUebernahme::TakeOver(11, 12);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, QStringLiteral("Fehler beim Speichern der PlanRelaNachDaten"));
    EXPECT_EQ(value(QStringLiteral("SELECT PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = 2")).toString(),
              QStringLiteral("0011\\")) << "rolled back";
}

TEST_F(TakeOver, RunIsOfferedOnlyForTwoDifferentAreas)
{
    line(1, 7, {11});
    form = new PlanungsUebernahme;
    EXPECT_FALSE(form->BMAccept->isEnabled());
    choose(form->VonTab, 11, 1);
    EXPECT_FALSE(form->BMAccept->isEnabled()) << "only one area";
    // One chosen area already puts the form in mode 1, although the run stays disabled.
    EXPECT_EQ(form->FormShowMode->Value(), 1);
    choose(form->NachTab, 11, 1);
    EXPECT_EQ(form->FormShowMode->Value(), 0) << "the same area twice";
    EXPECT_FALSE(form->BMAccept->isEnabled());
    choose(form->NachTab, 12, 1);
    EXPECT_TRUE(form->BMAccept->isEnabled());
    EXPECT_EQ(form->BMEnd->text(), QStringLiteral("A&bbrechen"));

    form->BMAccept->click();
    EXPECT_EQ(value(QStringLiteral("SELECT PLA_STATION FROM MV_PLANUNG")).toString(), QStringLiteral("0011\\0012\\"));
    // After a run the form is back in mode 0 and the end button closes, even though both grids are
    // still filled.
    EXPECT_EQ(form->FormShowMode->Value(), 0);
    EXPECT_EQ(form->BMEnd->text(), QStringLiteral("&Schließen"));
    EXPECT_EQ(form->VonTab->cellText(1, 1), QStringLiteral("11")) << "the grids keep their areas";

    // Cancelling clears both grids; a second click closes.
    form->SetFormMode();
    // The call above judges the filled grids anew, so this click cancels instead of closing.
    form->BMEnd->click();
    EXPECT_TRUE(form->VonTab->cellText(1, 1).isEmpty());
    form->BMEnd->click();
    // Closing may delete the form or only hide it, and the null test has to come first.
    EXPECT_TRUE(form.isNull() || !form->isVisible());
}

TEST_F(TakeOver, TheLookUpOffersOnlyTheOtherAreasKind)
{
    area(14, QStringLiteral("L"), QStringLiteral("Station L"), 0);
    form = new PlanungsUebernahme;
    // Types a name into column 3 and reports the end of the edit as the grid would. The form
    // answers by filling the record number in column 1.
    auto lookUp = [](grid::SpreadGrid *g, const QString &name) {
        g->setCellText(3, 1, name);
        emit g->editModeChanged(3, 1, 0, true);
        return g->cellText(1, 1);
    };
    // Nothing chosen on the other side: every kind is offered.
    EXPECT_EQ(lookUp(form->NachTab, QStringLiteral("Station L")), QStringLiteral("14"));
    // Without this the 14 just found would still stand in column 1 and spoil the next check for
    // "not 14".
    form->NachTab->setCellText(1, 1, QString());
    form->NachTab->setCellText(4, 1, QString());
    // The source is an area: a leaflet area is not offered as the target,
    // another area is.
    choose(form->VonTab, 11, 1);
    EXPECT_NE(lookUp(form->NachTab, QStringLiteral("Station L")), QStringLiteral("14"));
    EXPECT_EQ(lookUp(form->NachTab, QStringLiteral("Station B")), QStringLiteral("12"));
    // The target chosen first limits the source the same way.
    form->VonTab->setCellText(1, 1, QString());
    form->VonTab->setCellText(4, 1, QString());
    choose(form->NachTab, 13, 0);
    EXPECT_NE(lookUp(form->VonTab, QStringLiteral("Station A")), QStringLiteral("11"));
    EXPECT_EQ(lookUp(form->VonTab, QStringLiteral("Station L")), QStringLiteral("14"));
}

// The kinds of the two areas are what the look-ups offered when they were
// chosen. Another workstation switches one area's kind (or deletes it)
// before the accept: nothing is taken over, message 8027 says so, and the
// target is to be chosen again among the areas of the source's kind as
// stored now.
TEST_F(TakeOver, AKindSwitchedElsewhereAfterTheChoiceStopsTheRun)
{
    struct Case {
        const char *name;
        const char *meanwhile;
        QString sourceLeft;  // the source grid's record number and kind afterwards
    };
    // The source's kind is shown as stored now, so 11|1 becomes 11|0 when the source was switched.
    // A deleted source leaves both cells empty.
    const Case cases[] = {
        {"target switched", "UPDATE MV_BEREICH SET BA_TYP = 0 WHERE BA_RECID = 12", QStringLiteral("11|1")},
        {"source switched", "UPDATE MV_BEREICH SET BA_TYP = 0 WHERE BA_RECID = 11", QStringLiteral("11|0")},
        {"target deleted", "DELETE FROM MV_BEREICH WHERE BA_RECID = 12", QStringLiteral("11|1")},
        {"source deleted", "DELETE FROM MV_BEREICH WHERE BA_RECID = 11", QStringLiteral("|")},
    };
    line(1, 7, {11}, QString(), 0, 40);
    line(2, 7, {11}, QString(), 0, 10);
    const QStringList before = written();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messages().clear();
        // A case changes or deletes one of the two areas, so both are made afresh. The lines need
        // no reset, as a refused run leaves them alone and the first snapshot stays valid.
        exec(QStringLiteral("DELETE FROM MV_BEREICH WHERE BA_RECID IN (11, 12)"));
        area(11, QStringLiteral("A"), QStringLiteral("Station A"));
        area(12, QStringLiteral("B"), QStringLiteral("Station B"));
        // Assigning to the QPointer would not delete the previous form.
        delete form.data();
        form = new PlanungsUebernahme;
        choose(form->VonTab, 11, 1);
        choose(form->NachTab, 12, 1);
        ASSERT_TRUE(form->BMAccept->isEnabled());

        // The grids still hold the old kinds at this point, so the button is enabled on outdated
        // knowledge.
        elsewhere(QString::fromLatin1(c.meanwhile));
        form->BMAccept->click();

        EXPECT_EQ(written(), before) << "nothing is taken over";
        expectOneMessage(8027, ui::Exclamation);
        EXPECT_EQ(form->VonTab->cellText(1, 1) + QLatin1Char('|') + form->VonTab->cellText(4, 1), c.sourceLeft);
        EXPECT_TRUE(form->NachTab->cellText(1, 1).isEmpty()) << "the target is chosen again";
        EXPECT_FALSE(form->BMAccept->isEnabled());
    }

    // The routine itself tells the case apart from a failure; areas of one
    // kind again take over as before.
    exec(QStringLiteral("DELETE FROM MV_BEREICH WHERE BA_RECID IN (11, 12)"));
    area(11, QStringLiteral("A"), QStringLiteral("Station A"));
    area(12, QStringLiteral("B"), QStringLiteral("Station B"), 0);
    PlanungsUebernahme::Result r = PlanungsUebernahme::TakeOver(11, 12);
    // A kind conflict is told by kindsDiffer with an empty failure text, whereas a database error
    // fills the text.
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.kindsDiffer);
    EXPECT_EQ(r.sourceKind, 1);
    EXPECT_TRUE(r.failure.isEmpty());
    EXPECT_EQ(written(), before);
    exec(QStringLiteral("UPDATE MV_BEREICH SET BA_TYP = 1 WHERE BA_RECID = 12"));
    r = PlanungsUebernahme::TakeOver(11, 12);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.kindsDiffer);
    EXPECT_EQ(r.changed, 2);
}

TEST_F(TakeOver, NeedsTheEditRight)
{
    line(1, 7, {11});
    form = new PlanungsUebernahme;
    choose(form->VonTab, 11, 1);
    choose(form->NachTab, 12, 1);
    // The right is withdrawn after both areas are chosen. A disabled button would ignore the
    // click, so the box shows that the accept itself checks the right.
    VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(false));
    form->BMAccept->click();
    EXPECT_EQ(boxes().last().text, QStringLiteral("Sie haben keine Berechtigung Daten zu ändern."));
    EXPECT_EQ(value(QStringLiteral("SELECT PLA_STATION FROM MV_PLANUNG")).toString(), QStringLiteral("0011\\"));
}

}  // namespace
