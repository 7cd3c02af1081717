/*
 * Checks search and replace over planning lines at three levels: SuchErsetz::RunAllowed as a plain
 * rule on the criteria, SuchErsetz::Run against the database, and the form that feeds both. Run
 * finds the matching lines, may put a question for each through the callback, and then writes all
 * changes or none. A line whose areas are all chosen is changed in place, and one that also has
 * other areas is split. The form locks each replacement until its criterion is given and enables
 * BMAccept when RunAllowed agrees.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "framework/TabTools.h"
#include "planning/SuchErsetz.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "tests/support/HeldWrite.h"
#include "tests/planning/PlanningFixture.h"

namespace {

using C = SuchErsetz::Criteria;
const QString Question = QStringLiteral("Treffende Elemente werden überschrieben! Fortfahren?");

TEST(SearchReplaceRule, RunAllowedOnlyWhenSomethingWouldChange)
{
    // Taken together the cases ask for two things: some replacement is given, and some value other
    // than a concentration differs from its criterion. So per1 = 1 with des1[0] = 4 fails for want
    // of a replacement, while des1[0] = 4 with konz2[2] = 2 passes, because the disinfectant
    // itself would go. This rule guards the form; Run itself also accepts a pure removal, as
    // EdgeCases shows.
    struct Case {
        const char *name;
        std::function<void(C &)> set;
        bool allowed;
    };
    const QList<Case> cases = {
        {"nothing", [](C &) {}, false},
        {"staff replaced", [](C &c) { c.per1 = 1, c.per2 = 2; }, true},
        {"staff by itself", [](C &c) { c.per1 = 2, c.per2 = 2; }, false},
        {"object without criterion", [](C &c) { c.obj2 = 5; }, true},
        {"frequency by itself but staff differs", [](C &c) { c.haeuf1 = c.haeuf2 = 3, c.per1 = 1; }, true},
        {"criterion without replacement", [](C &c) { c.per1 = 1, c.des1[0] = 4; }, false},
        {"disinfectant replaced", [](C &c) { c.des1[1] = 4, c.des2[1] = 6; }, true},
        {"only the concentration changes", [](C &c) { c.des1[0] = c.des2[0] = 4, c.konz1[0] = 1, c.konz2[0] = 2; },
         false},
        {"disinfectant removed by a concentration-only replacement", [](C &c) { c.des1[0] = 4, c.konz2[2] = 2; },
         true},
    };
    for (const Case &k : cases) {
        C c;
        k.set(c);
        EXPECT_EQ(SuchErsetz::RunAllowed(c), k.allowed) << k.name;
    }
}

class SearchReplace : public PlanningFixture {
protected:
    void SetUp() override
    {
        PlanningFixture::SetUp();
        area(12, QStringLiteral("A"), QStringLiteral("Station A"));
        area(15, QStringLiteral("B"), QStringLiteral("Station B"));
        area(20, QStringLiteral("M"), QStringLiteral("Merkblatt M"), 0);
        group(1, 10, QStringLiteral("Böden"));
        group(2, 20, QStringLiteral("Wände"));
        object(7, QStringLiteral("O7"), QStringLiteral("Waschbecken"), 1, 1);
        object(8, QStringLiteral("O8"), QStringLiteral("Fliesen"), 2, 1);
    }
    void TearDown() override
    {
        delete form.data();
        PlanningFixture::TearDown();
    }
    // Puts the value in quotes, so it suits text columns; numbers and NULL are written with exec
    // directly.
    void set(int line, const QString &column, const QString &value)
    {
        exec(QStringLiteral("UPDATE MV_PLANUNG SET %1 = '%2' WHERE PLA_RECID = %3").arg(column, value).arg(line));
    }
    // Counts the questions of this one run in asked and gives the same answer to each. By default
    // all areas and the leaflet of the fixture are chosen.
    SuchErsetz::Result run(const C &c, const QList<qint32> &areas = {12, 15}, const QList<qint32> &leaflets = {20},
                           bool answer = true)
    {
        asked = 0;
        return SuchErsetz::Run(c, areas, leaflets, [&] {
            ++asked;
            return answer;
        });
    }
    // Line 1 with staff 3, and the form asked to replace staff 3 by 5.
    void openToReplaceStaff()
    {
        // Writes to the database before the form is created, so a test that blocks or renames the
        // table has to do so after this call. An earlier form must be deleted first.
        line(1, 7, {12});
        set(1, QStringLiteral("PLA_PERSONAL"), QStringLiteral("0003\\"));
        form = new SuchErsetz;
        form->Per1Tab->setCellText(1, 1, QStringLiteral("3"));
        form->Per2Tab->setCellText(1, 1, QStringLiteral("5"));
        form->SetFormMode();
        form->CheckAusfuehren();
    }
    int asked = 0;
    QPointer<SuchErsetz> form;
};

TEST_F(SearchReplace, LineOfChosenAreasChangesInPlace)
{
    line(1, 7, {12, 15});
    set(1, QStringLiteral("PLA_PERSONAL"), QStringLiteral("0003\\0004\\"));
    line(2, 7, {15});
    exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_ALTERPLAN = 1 WHERE PLA_RECID = 2"));
    exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_ALTERPLAN = 9 WHERE PLA_RECID = 1"));
    // The text '10003\' contains '0003\', so a plain search for the substring would wrongly hit
    // this line.
    line(3, 7, {12});
    set(3, QStringLiteral("PLA_PERSONAL"), QStringLiteral("10003\\"));  // not staff 3
    C c;
    c.per1 = 3;
    c.per2 = 5;
    const SuchErsetz::Result r = run(c);
    EXPECT_EQ(r.outcome, SuchErsetz::Outcome::Done);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(asked, 1) << "no product replacement: asked per line";
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID, PLA_PERSONAL, PLA_ALTERPLAN FROM MV_PLANUNG ORDER BY PLA_RECID")),
              (QStringList{"1|0005\\0004\\|0", "2|NULL|0", "3|10003\\|0"}));
}

// Another workstation changes lines while the questions are open: each line
// is replaced in what is stored when the run writes, never in its earlier
// read, and a line that no longer matches is left.
TEST_F(SearchReplace, ALineChangedElsewhereWhileAskedIsReplacedAsStoredNow)
{
    line(1, 7, {12});
    set(1, QStringLiteral("PLA_PERSONAL"), QStringLiteral("0003\\0004\\"));
    line(2, 7, {12});
    set(2, QStringLiteral("PLA_PERSONAL"), QStringLiteral("0003\\"));
    C c;
    c.per1 = 3;
    c.per2 = 5;
    int questions = 0;
    const SuchErsetz::Result r = SuchErsetz::Run(c, {12, 15}, {20}, [&] {
        if (++questions == 1) {
            set(1, QStringLiteral("PLA_PERSONAL"), QStringLiteral("0003\\0004\\0006\\"));
            set(2, QStringLiteral("PLA_PERSONAL"), QStringLiteral("0007\\"));
        }
        return true;
    });
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(r.outcome, SuchErsetz::Outcome::Done);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID, PLA_PERSONAL FROM MV_PLANUNG ORDER BY PLA_RECID")),
              (QStringList{"1|0005\\0004\\0006\\", "2|0007\\"}));
}

TEST_F(SearchReplace, LineWithOtherAreasIsSplit)
{
    line(1, 7, {12, 15});
    set(1, QStringLiteral("PLA_DESINFEKTION"), QStringLiteral("0004~0000\\0009~0002\\"));
    set(1, QStringLiteral("PLA_BEMERKUNG"), QStringLiteral("Alt"));
    exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_ZEILENTYP = 10 WHERE PLA_RECID = 1"));
    C c;
    c.des1[0] = 4;
    c.des2[0] = 6;
    c.konz2[0] = 1;
    const SuchErsetz::Result r = run(c, {12});
    EXPECT_EQ(r.changed, 1);
    // With a replacement product given, Run puts no question for the single line.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID, PLA_STATION, PLA_DESINFEKTION, PLA_BEMERKUNG, PLA_ALTERPLAN, "
                                  "PLA_ZEILENTYP FROM MV_PLANUNG ORDER BY PLA_RECID")),
              (QStringList{"1|0015\\|0004~0000\\0009~0002\\|Alt|0|10",
                           "2|0012\\|0006~0001\\0009~0002\\|Erzeugt aus Satz 1  Alt|1|10"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT PR_PLAN, PR_STATION FROM MV_PLANRELA ORDER BY PR_STATION")),
              (QStringList{"2|12", "1|15"}));
}

TEST_F(SearchReplace, EdgeCases)
{
    line(1, 7, {15});              // no chosen area
    line(2, 7, {});                // empty list: wholly chosen
    exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_STATION = NULL WHERE PLA_RECID = 2"));
    line(3, 7, {12}, QString(), 3);  // care standard
    line(4, 7, {20}, QString(), 1);  // leaflet, leaflet chosen
    line(5, 7, {12}, QString(), 2);  // skin protection is left out when disinfectants are searched
    for (int l = 1; l <= 5; ++l)
        set(l, QStringLiteral("PLA_DESINFEKTION"), QStringLiteral("0004~0000\\0004~0003\\"));
    C c;
    c.des1[0] = 4;  // without concentration: only "0004~0000"
    const SuchErsetz::Result r = run(c, {12});
    EXPECT_EQ(r.changed, 2);
    EXPECT_EQ(asked, 2) << "removal only: asked per line";
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID, PLA_DESINFEKTION FROM MV_PLANUNG ORDER BY PLA_RECID")),
              (QStringList{"1|0004~0000\\0004~0003\\", "2|0004~0003\\", "3|0004~0000\\0004~0003\\",
                           "4|0004~0003\\", "5|0004~0000\\0004~0003\\"}));

    // Object replaced with no object searched: every found line; its relation rows take the new group.
    C o;
    o.per1 = 0;
    o.haeuf1 = 3;
    o.obj2 = 8;
    set(4, QStringLiteral("PLA_HAEUFIGKEIT"), QStringLiteral("0003\\"));
    EXPECT_EQ(run(o).changed, 1);
    EXPECT_EQ(value(QStringLiteral("SELECT PLA_OBJEKT FROM MV_PLANUNG WHERE PLA_RECID = 4")).toLong(), 8);
    EXPECT_EQ(value(QStringLiteral("SELECT PR_GRUPPE FROM MV_PLANRELA WHERE PR_PLAN = 4")).toLong(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT PLA_HAEUFIGKEIT FROM MV_PLANUNG WHERE PLA_RECID = 4")).toString(),
              QStringLiteral("0003\\")) << "no frequency replacement";
}

TEST_F(SearchReplace, CancelOrFailureWritesNothing)
{
    line(1, 7, {12});
    line(2, 7, {12, 15});
    for (int l : {1, 2})
        set(l, QStringLiteral("PLA_PERSONAL"), QStringLiteral("0003\\"));
    C c;
    c.per1 = 3;
    c.per2 = 5;
    EXPECT_EQ(run(c, {12}, {20}, false).outcome, SuchErsetz::Outcome::Cancelled);
    // Two lines match, but the first refusal ends the run without asking about the second.
    EXPECT_EQ(asked, 1);
    exec(QStringLiteral("CREATE TRIGGER fail2 BEFORE UPDATE ON MV_PLANRELA BEGIN SELECT RAISE(ABORT, 'Relation "
                        "gesperrt'); END"));
    const SuchErsetz::Result r = run(c, {12});
    EXPECT_EQ(r.outcome, SuchErsetz::Outcome::Failed);
    EXPECT_TRUE(r.failure.startsWith(QStringLiteral("Fehler beim Speichern der Plandaten"))) << r.failure.toStdString();
    EXPECT_TRUE(r.failure.contains(QStringLiteral("Relation gesperrt"))) << "the database's reason";
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID, PLA_STATION, PLA_PERSONAL FROM MV_PLANUNG ORDER BY PLA_RECID")),
              (QStringList{"1|0012\\|0003\\", "2|0012\\0015\\|0003\\"}));
    C none;
    EXPECT_EQ(run(none).outcome, SuchErsetz::Outcome::NoCriterion);
    C missing;
    missing.per1 = 77;
    missing.per2 = 5;
    // Criteria that match no line are reported differently from having no criterion at all.
    EXPECT_EQ(run(missing).outcome, SuchErsetz::Outcome::NothingFound);
}

// A run whose read fails says why, without the statement, changes nothing
// and keeps the typed criteria for another run: the database's own reason,
// or by its number another workstation's save that holds the file.
TEST_F(SearchReplace, AFailedReadSaysWhyAndKeepsTheCriteria)
{
    struct Case {
        const char *name;
        bool held;
    };
    for (const Case &c : {Case{"table gone", false}, Case{"another workstation's save", true}}) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM MV_PLANUNG"));
        testsupport::messages().clear();
        delete form.data();
        std::optional<HeldWrite> other;
        if (c.held) {
            other.emplace(path("db/Meravo.mdb"));
            openToReplaceStaff();
            // The file is held only now, because preparing the form writes the planning line and
            // would itself run into the lock.
            ASSERT_TRUE(other->hold());
        } else {
            openToReplaceStaff();
            exec(QStringLiteral("ALTER TABLE MV_PLANUNG RENAME TO MV_PLANUNG_WEG"));
        }
        ASSERT_TRUE(form->BMAccept->isEnabled());
        form->BMAccept->click();
        // The lock has to go, and the table needs its name back, before the checks below can read
        // the database.
        other.reset();
        if (!c.held)
            exec(QStringLiteral("ALTER TABLE MV_PLANUNG_WEG RENAME TO MV_PLANUNG"));
        // Exactly one box: the read fails before any question about overwriting could be put.
        ASSERT_EQ(boxes().size(), 1);
        if (c.held) {
            EXPECT_TRUE(boxes().first().text.startsWith(QStringLiteral("MSG9485 "))) << boxes().first().text.toStdString();
        } else {
            EXPECT_FALSE(boxes().first().text.contains(QStringLiteral("Speichern"))) << "nothing was saved";
            EXPECT_TRUE(boxes().first().text.contains(QStringLiteral("MV_PLANUNG"), Qt::CaseInsensitive))
                << boxes().first().text.toStdString();
        }
        EXPECT_FALSE(boxes().first().text.contains(QStringLiteral("SELECT"), Qt::CaseInsensitive))
            << boxes().first().text.toStdString();
        EXPECT_EQ(value(QStringLiteral("SELECT PLA_PERSONAL FROM MV_PLANUNG WHERE PLA_RECID = 1")).toString(),
                  QStringLiteral("0003\\"));
        EXPECT_EQ(form->Per1Tab->cellText(1, 1), QStringLiteral("3"));
        EXPECT_EQ(form->Per2Tab->cellText(1, 1), QStringLiteral("5"));
        EXPECT_TRUE(form->BMAccept->isEnabled());
    }
}

TEST_F(SearchReplace, FormLocksReplacementsUntilTheirCriterionIsGiven)
{
    form = new SuchErsetz;
    EXPECT_EQ(form->BerTab->count(), 2);
    EXPECT_EQ(form->AnwTab->count(), 1);
    EXPECT_EQ(form->AnzahlStationen->text(), QStringLiteral("Alle"));
    // Column 1 holds the record number that the tests fill in, while the lock is checked on column
    // 2 of the same row.
    EXPECT_TRUE(TabTools::IsCellLocked(form->Per2Tab, 2, 1));
    EXPECT_FALSE(TabTools::IsCellLocked(form->Per1Tab, 2, 1));
    EXPECT_FALSE(form->BMAccept->isEnabled());

    // A disinfectant criterion unlocks all six product replacements.
    form->Des1Tab[1]->setCellText(1, 1, QStringLiteral("4"));
    // Writing a cell from code is followed by an explicit lockRule call, which sets the locks from
    // the criteria as they now stand. A criterion in any one of the three disinfectant grids frees
    // all of the product replacements.
    form->lockRule(form->Des1Tab[1]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(TabTools::IsCellLocked(form->des2tab[i], 2, 1));
        EXPECT_FALSE(TabTools::IsCellLocked(form->Konz2Tab[i], 2, 1));
    }
    form->des2tab[0]->setCellText(1, 1, QStringLiteral("6"));
    form->CheckAusfuehren();
    EXPECT_TRUE(form->BMAccept->isEnabled());

    // A concentration criterion alone unlocks nothing; the staff rule is its own.
    form->Konz1Tab[0]->setCellText(1, 1, QStringLiteral("2"));
    // Raises the grid's own signal instead of calling lockRule. Per1Tab is still empty, so the
    // staff replacement must stay locked whatever the other criteria hold.
    emit form->Per1Tab->editModeChanged(2, 1, 0, false);
    EXPECT_TRUE(TabTools::IsCellLocked(form->Per2Tab, 2, 1));
    form->Per1Tab->setCellText(1, 1, QStringLiteral("3"));
    form->lockRule(form->Per1Tab);
    EXPECT_FALSE(TabTools::IsCellLocked(form->Per2Tab, 2, 1));
    // Clearing the criterion empties and locks its replacement at once.
    form->Per2Tab->setCellText(1, 1, QStringLiteral("5"));
    form->Per1Tab->setCellText(1, 1, QString());
    form->lockRule(form->Per1Tab);
    EXPECT_TRUE(TabTools::IsCellLocked(form->Per2Tab, 2, 1));
    EXPECT_TRUE(form->Per2Tab->cellText(1, 1).isEmpty());

    // Cancelling keeps the list choice and locks again; a second click closes.
    form->BerTab->item(0)->setSelected(true);
    // The number of chosen areas replaces "Alle", which stands for no selection.
    EXPECT_EQ(form->AnzahlStationen->text(), QStringLiteral("1"));
    form->SetFormMode();
    EXPECT_EQ(form->BMEnd->text(), QStringLiteral("A&bbrechen"));
    // In edit mode this button cancels: the mode returns to 0 and the replacements are emptied and
    // locked, but the form stays open. Once the mode is 0, the same button closes it.
    form->BMEnd->click();
    EXPECT_EQ(form->FormShowMode->Value(), 0);
    EXPECT_TRUE(form->des2tab[0]->cellText(1, 1).isEmpty());
    EXPECT_TRUE(TabTools::IsCellLocked(form->des2tab[0], 2, 1));
    EXPECT_TRUE(form->BerTab->item(0)->isSelected());
    form->BMEnd->click();
    // Closing may delete the form or just hide it, so the null check has to come before
    // isVisible().
    EXPECT_TRUE(form.isNull() || !form->isVisible());
}

TEST_F(SearchReplace, FormRunReportsAndNeedsTheEditRight)
{
    openToReplaceStaff();
    ASSERT_TRUE(form->BMAccept->isEnabled());

    // Withdrawn after the form was opened and filled, which shows that the right is checked at the
    // click. The criteria survive the refusal, as the run below uses them without new input.
    VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(false));
    form->BMAccept->click();
    EXPECT_EQ(boxes().last().text, QStringLiteral("Sie haben keine Berechtigung Daten zu ändern."));
    VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(true));

    // The answer is set before the click, because the question comes up while the click is being
    // handled.
    testsupport::messages().answerNext(ui::AnswerOk);
    form->BMAccept->click();
    EXPECT_EQ(boxes().at(boxes().size() - 2).text, Question);
    EXPECT_EQ(boxes().last().text,
              QStringLiteral("Suchen und Ersetzen wurde durchgeführt, es wurden 1 Ersetzungen gefunden."));
    EXPECT_EQ(value(QStringLiteral("SELECT PLA_PERSONAL FROM MV_PLANUNG")).toString(), QStringLiteral("0005\\"));
    EXPECT_EQ(form->FormShowMode->Value(), 0);
    // A finished run clears the criteria and locks the replacements again, unlike a failed one,
    // which keeps them.
    EXPECT_TRUE(form->Per1Tab->cellText(1, 1).isEmpty());
    EXPECT_TRUE(TabTools::IsCellLocked(form->Per2Tab, 2, 1));
}

}  // namespace
