/*
 * Checks the form that reorders objects, groups or an area's plan lines, where the table number
 * set before opening (201, 10 or 203) decides which list it shows. Objects and groups are read
 * while the form is made, plan lines only once setArea names an area. Moving a row puts
 * FormShowMode to 1, and BMACCEPT then writes the positions and returns it to 0, unless the save
 * fails or the right is missing. The tests compare the grid with the stored positions, and also
 * cover failed reads, changes made on another connection, mouse dragging, the area look-up and the
 * question asked on closing.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <memory>

#include "data/DBTOOLS.h"
#include "framework/KatalogSeek.h"
#include "planning/Reihenfolge.h"
#include "platform/db/RowRecordset.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "tests/support/HeldWrite.h"
#include "tests/planning/PlanningFixture.h"
#include "util/VBToolsForms.h"

namespace {

// Seeds two groups and four objects whose positions differ from their record order, so that a list
// merely sorted by record number would be noticed.
class SortOrder : public PlanningFixture {
protected:
    void SetUp() override
    {
        PlanningFixture::SetUp();
        group(1, 10, QStringLiteral("Böden"));
        group(2, 20, QStringLiteral("Wände"));
        // GRP_TYP is set to the record number, so group 1 of the objects below means Böden and
        // group 2 Wände whichever of the two columns is matched.
        exec(QStringLiteral("UPDATE MV_GRUPPEN SET GRP_GRUPPE = 201, GRP_TYP = GRP_RECID"));
        // The last two arguments are group and position. Waschbecken has the lower record number
        // but stands second in its group.
        object(7, QStringLiteral("O7"), QStringLiteral("Waschbecken"), 1, 2);
        object(8, QStringLiteral("O8"), QStringLiteral("Abfluss"), 1, 1);
        object(9, QStringLiteral("O9"), QStringLiteral("Fliesen"), 2, 1);
        object(10, QStringLiteral("O10"), QStringLiteral("Ohne Gruppe"), 0, 1);
        area(12, QStringLiteral("A"), QStringLiteral("Station A"));
    }
    void TearDown() override
    {
        delete form.data();
        PlanningFixture::TearDown();
    }
    // Both globals are set first because the constructor already reads the list. The form is made
    // with new, not with Reihenfolge::Open, so that a form whose read was refused can still be
    // examined. An earlier form is not deleted here, so a test that opens several must do that
    // itself.
    Reihenfolge *open(qint16 table, int mode = 0)
    {
        DBTOOLS::SetAktTabNr(table);
        VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(mode));
        form = new Reihenfolge;
        return form;
    }
    // Rows with an empty column 5 count as unfilled and are passed over, so gaps and the spare
    // rows at the end do not show up in the result.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 1; r <= form->SortTab->MaxRows(); ++r)
            if (!form->SortTab->cellText(5, r).isEmpty())
                out << form->SortTab->cellText(c, r);
        return out;
    }
    QPointer<Reihenfolge> form;
};

TEST_F(SortOrder, ObjectsByGroupAndPosition)
{
    open(201);
    EXPECT_EQ(form->property("Tag").toString(), QStringLiteral("CHECKSORT"));
    EXPECT_EQ(column(4), (QStringList{"Abfluss", "Waschbecken", "Fliesen"})) << "objects without a group are left out";
    EXPECT_EQ(column(1), (QStringList{"Böden", "Böden", "Wände"}));
    // Three objects and two empty rows after them.
    EXPECT_EQ(form->SortTab->MaxRows(), 5);
    EXPECT_FALSE(form->BMStandard->isVisible());

    struct Move {
        int from, to;
        bool moved;
    };
    // The rows start as Abfluss and Waschbecken in Böden, then Fliesen in Wände. Refused moves
    // leave the grid alone, so these row numbers hold until the last entry, which lifts
    // Waschbecken above Abfluss.
    for (const Move &m : {Move{1, 3, false},   // another group
                          Move{2, 2, false},   // itself
                          Move{4, 1, false},   // an empty row
                          Move{1, 9, false},   // below the last row: the empty row after it
                          Move{2, 1, true}}) {
        EXPECT_EQ(form->MoveSortRow(form->SortTab, m.from, m.to), m.moved) << m.from << "->" << m.to;
    }
    EXPECT_EQ(column(4), (QStringList{"Waschbecken", "Abfluss", "Fliesen"}));
    EXPECT_EQ(form->FormShowMode->Value(), 1);
    EXPECT_TRUE(form->BMACCEPT->isEnabled());
    form->BMACCEPT->click();
    // Positions run on through the whole grid and do not restart in a group: Fliesen, first in
    // Wände, goes from 1 to 3.
    EXPECT_EQ(rows(QStringLiteral("SELECT CHE_RECID, CHE_POSITION FROM MV_CHECKPOINT WHERE CHE_GRUPPE > 0 ORDER BY "
                                  "CHE_RECID")),
              (QStringList{"7|1", "8|2", "9|3"}));
    EXPECT_EQ(form->FormShowMode->Value(), 0);
}

TEST_F(SortOrder, GroupsMoveFreelyAndCancelShowsTheStoredOrder)
{
    open(10);
    EXPECT_EQ(column(4), (QStringList{"Böden", "Wände"}));
    int key = grid::vk::Down;
    form->SortTab->SetActiveCell(1, 1);
    emit form->SortTab->keyDown(key, 2);
    EXPECT_EQ(column(4), (QStringList{"Wände", "Böden"}));
    // The active cell moves along with the row, so a repeated key press keeps moving the same
    // group.
    EXPECT_EQ(form->SortTab->ActiveRow(), 2);
    // Set again so that the second press does not depend on what the first left in the variable.
    key = grid::vk::Down;
    emit form->SortTab->keyDown(key, 2);  // the last filled row stays
    EXPECT_EQ(column(4), (QStringList{"Wände", "Böden"}));
    EXPECT_EQ(form->SortTab->ActiveRow(), 2);
    // With a changed order this button reloads the stored one.
    form->BMEND->click();
    EXPECT_EQ(column(4), (QStringList{"Böden", "Wände"}));
    EXPECT_EQ(form->FormShowMode->Value(), 0);
}

TEST_F(SortOrder, PlanLinesOfAnAreaWithGapsAndStandard)
{
    line(1, 7, {12}, QStringLiteral("0009\\0099\\"), 0, 5);
    line(2, 8, {12}, QString(), 0, 3);
    line(3, 9, {12}, QStringLiteral("0099\\"), 1, 1);
    line(4, 9, {12}, QString(), 2, 1);  // skin protection: not in this order
    exec(QStringLiteral("UPDATE MV_PLANRELA SET PR_GRUPPE = 1 WHERE PR_PLAN IN (1, 2)"));
    exec(QStringLiteral("UPDATE MV_PLANRELA SET PR_GRUPPE = 2 WHERE PR_PLAN = 3"));
    open(203);
    EXPECT_FALSE(form->BMStandard->isEnabled());
    form->setArea(12, QStringLiteral("Station A"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Sortierreihenfolge der Station : Station A"));
    EXPECT_EQ(column(4), (QStringList{"0002 Abfluss", "0001 Waschbecken (Fliesen)", "0003 Fliesen"}))
        << "a line whose further objects are all gone shows no brackets";
    EXPECT_TRUE(form->BMStandard->isEnabled());

    // A gap: an empty row between the groups' rows.
    form->SortTab->InsertRows(3, 1);
    // Inserting a row directly into the grid is no move of the form's own, so the changed state is
    // set by hand before the save.
    form->FormShowMode->setValue(1);
    form->BMACCEPT->click();
    EXPECT_EQ(rows(QStringLiteral("SELECT PR_PLAN, PR_POSITION FROM MV_PLANRELA WHERE PR_STATION = 12 ORDER BY "
                                  "PR_PLAN")),
              (QStringList{"1|2", "2|1", "3|4", "4|1"}));

    // The objects' order, for the area's whole item only.
    line(5, 7, {10012}, QString(), 0, 77);
    exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION) VALUES (5, 12, 77)"));
    form->BMStandard->click();
    EXPECT_EQ(rows(QStringLiteral("SELECT PR_PLAN, PR_POSITION FROM MV_PLANRELA WHERE PR_STATION = 12 ORDER BY "
                                  "PR_PLAN")),
              (QStringList{"1|2", "2|1", "3|1", "4|1", "5|77"}));
}

// A read that ends on an error is told: the list is not shown rather than
// half filled (the form does not open), and the standard order writes nothing.
TEST_F(SortOrder, AReadThatEndsOnAnErrorIsToldAndWritesNothing)
{
    line(1, 7, {12}, QString(), 0, 5);
    line(2, 8, {12}, QString(), 0, 3);
    const QString positions =
        QStringLiteral("SELECT PR_PLAN, PR_POSITION FROM MV_PLANRELA WHERE PR_STATION = 12 ORDER BY PR_PLAN");
    const QStringList before = rows(positions);
    struct Case {
        const char *name;
        qint16 table;
        bool standard;
    };
    for (const Case &c : {Case{"objects", 201, false}, Case{"groups", 10, false}, Case{"standard order", 203, true}}) {
        SCOPED_TRACE(c.name);
        testsupport::messages().clear();
        delete form.data();
        // For objects and groups the failure must be in force before the form is made, as the
        // constructor reads them. For the standard order it may start only after the area's two
        // lines are shown, or the wrong read would fail.
        if (!c.standard)
            db::failWalksFromRow(1);
        open(c.table);
        if (c.standard) {
            form->setArea(12, QStringLiteral("Station A"));
            ASSERT_EQ(column(4).size(), 2);
            db::failWalksFromRow(1);
            QTest::mouseClick(form->BMStandard, Qt::LeftButton);
        }
        // Switched off before the checks below query the database themselves.
        db::failWalksFromRow(-1);
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_TRUE(boxes().first().text.startsWith(QStringLiteral("MSG9482 "))) << boxes().first().text.toStdString();
        expectNoStatementIn(boxes());
        if (!c.standard) {
            EXPECT_TRUE(column(4).isEmpty());
            EXPECT_TRUE(form->readRefused());
        }
        EXPECT_EQ(rows(positions), before);
        // The error path must also take back the wait cursor it set.
        EXPECT_EQ(VBTools::WaitCursorLevel(), 0);
    }
}

// Another workstation's save holds the file while the sort order opens, or
// while it shows an area's lines: the box says why by its number, with no
// statement, and no list is shown empty: the form does not open, or closes.
// Nothing is written; once the file is free the form opens with its rows.
TEST_F(SortOrder, AListThatAnotherWorkstationsSaveKeepsFromReadingIsNeverShownEmpty)
{
    line(1, 7, {12}, QString(), 0, 5);
    const QString positions = QStringLiteral("SELECT PR_PLAN, PR_POSITION FROM MV_PLANRELA ORDER BY PR_PLAN");
    const QString objectPositions = QStringLiteral("SELECT CHE_RECID, CHE_POSITION FROM MV_CHECKPOINT ORDER BY CHE_RECID");
    // Covers both tables, since a save writes to one or the other depending on the list shown.
    const QStringList before = rows(positions) + rows(objectPositions);
    struct Case {
        const char *name;
        qint16 table;
        bool byArea;  // the list is read when an area is chosen in the open form
    };
    for (const Case &c : {Case{"objects", 201, false}, Case{"groups", 10, false}, Case{"an area's lines", 203, true}}) {
        SCOPED_TRACE(c.name);
        testsupport::messages().clear();
        DBTOOLS::SetAktTabNr(c.table);
        VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(0));
        {
            // The hold lasts to the end of this block, so the checks after it and the second
            // opening find the file free.
            HeldWrite other(path("db/Meravo.mdb"));
            ASSERT_TRUE(other.hold());
            if (!c.byArea) {
                EXPECT_EQ(Reihenfolge::Open(), nullptr);
            } else {
                // Without an area there are no plan lines to read yet, so the form opens even now
                // and is refused only at setArea.
                form = Reihenfolge::Open();
                ASSERT_NE(form.data(), nullptr);
                form->show();
                form->setArea(12, QStringLiteral("Station A"));
                EXPECT_FALSE(form->isVisible());
                // The closed form is deleted later through the event queue. No event loop runs
                // here, so the deletion has to be delivered by hand.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                EXPECT_TRUE(form.isNull()) << "the form closed";
            }
        }
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_TRUE(boxes().first().text.startsWith(QStringLiteral("MSG9482 "))) << boxes().first().text.toStdString();
        expectNoStatementIn(boxes());
        EXPECT_EQ(rows(positions) + rows(objectPositions), before);
        EXPECT_EQ(VBTools::WaitCursorLevel(), 0);

        testsupport::messages().clear();
        form = Reihenfolge::Open();
        ASSERT_NE(form.data(), nullptr);
        if (c.byArea)
            form->setArea(12, QStringLiteral("Station A"));
        EXPECT_FALSE(column(4).isEmpty());
        EXPECT_TRUE(boxes().isEmpty());
        delete form.data();
    }
}

TEST_F(SortOrder, FailedSaveStaysChanged)
{
    open(201);
    form->MoveSortRow(form->SortTab, 2, 1);
    // The move put object 7 first, so it would be stored as 1. Reading back its old 2 shows that
    // the refusal of object 8 undid the whole save.
    exec(QStringLiteral("CREATE TRIGGER failpos BEFORE UPDATE ON MV_CHECKPOINT WHEN NEW.CHE_RECID = 8 "
                        "BEGIN SELECT RAISE(ABORT, 'x'); END"));
    form->BMACCEPT->click();
    EXPECT_EQ(boxes().last().text, QStringLiteral("Fehler beim Speichern der Objektdaten"));
    // The new order stays pending, so the user can try again.
    EXPECT_EQ(form->FormShowMode->Value(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT CHE_POSITION FROM MV_CHECKPOINT WHERE CHE_RECID = 7")).toLong(), 2)
        << "rolled back";
}

// Another workstation moves or removes a shown object between the fill and
// the save: the save is refused with its message, nothing of it stays, and
// the stored order is shown again.
TEST_F(SortOrder, ASaveOverAnOrderChangedElsewhereIsRefused)
{
    // The expected rows hold the other workstation's change and nothing of the refused save.
    const std::pair<const char *, QStringList> cases[] = {
        {"UPDATE MV_CHECKPOINT SET CHE_POSITION = 5 WHERE CHE_RECID = 7", {"7|5", "8|1", "9|1"}},
        {"DELETE FROM MV_CHECKPOINT WHERE CHE_RECID = 8", {"7|2", "9|1"}},
    };
    for (const auto &[meanwhile, stored] : cases) {
        SCOPED_TRACE(meanwhile);
        testsupport::messages().clear();
        // The previous case left an object changed, so the objects are seeded again.
        exec(QStringLiteral("DELETE FROM MV_CHECKPOINT"));
        object(7, QStringLiteral("O7"), QStringLiteral("Waschbecken"), 1, 2);
        object(8, QStringLiteral("O8"), QStringLiteral("Abfluss"), 1, 1);
        object(9, QStringLiteral("O9"), QStringLiteral("Fliesen"), 2, 1);
        delete form.data();
        open(201);
        ASSERT_TRUE(form->MoveSortRow(form->SortTab, 2, 1));
        std::unique_ptr<db::Database> other = db::engine().openDatabase(path("db/Meravo.mdb"));
        ASSERT_TRUE(other);
        ASSERT_TRUE(other->execute(QString::fromLatin1(meanwhile), db::dbSQLPassThrough));
        // Closed before the save, so the refusal comes from the changed order and not from a
        // second open connection.
        other.reset();
        form->BMACCEPT->click();
        expectOneMessage(8002, ui::Exclamation);
        EXPECT_EQ(rows(QStringLiteral("SELECT CHE_RECID, CHE_POSITION FROM MV_CHECKPOINT ORDER BY CHE_RECID")), stored);
        // Unlike a failed save, a refused one drops the pending order: the form is back in mode 0
        // and lists the objects as stored, three in the first case and two in the second.
        EXPECT_EQ(form->FormShowMode->Value(), 0);
        EXPECT_EQ(column(2).size(), stored.size());
    }
}

TEST_F(SortOrder, RightsByOpeningItem)
{
    VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(false));
    line(1, 7, {12}, QString(), 3, 5);
    line(2, 8, {12}, QString(), 3, 3);
    for (int mode : {8, 9}) {
        SCOPED_TRACE(mode);
        testsupport::messages().clear();
        delete form.data();
        open(203, mode);
        form->setArea(12, QStringLiteral("Station A"));
        // Marks the order as changed without a move, which is enough to reach the check of the
        // right on saving.
        form->FormShowMode->setValue(1);
        form->BMACCEPT->click();
        // This local hides the helper open() for the rest of the loop body, so the form has to be
        // opened above it. Mode 8 saves without a box and returns to 0, while mode 9 gets a box
        // and stays at 1.
        const bool open = mode == 8;  // care standards are ordered by everyone
        EXPECT_EQ(boxes().isEmpty(), open);
        EXPECT_EQ(form->FormShowMode->Value(), open ? 0 : 1);
    }
}

TEST_F(SortOrder, DraggingARowWithTheMouse)
{
    open(201);
    form->show();
    QWidget *view = form->SortTab->viewport();
    // Grid rows count from 1 and model rows from 0. The form is shown first so that the rows have
    // a real place on the screen.
    auto centre = [&](int row) {
        const QRect r = form->SortTab->visualRect(form->SortTab->model()->index(row - 1, 3));
        return r.center();
    };
    QTest::mousePress(view, Qt::LeftButton, {}, centre(1));
    // Pressing on a filled row creates the small window that goes with the drag, as a child of the
    // form.
    ASSERT_NE(form->findChild<ToolTipFrm *>(), nullptr);
    // Built by hand so that the event carries the left button as held down, which marks it as a
    // drag.
    QMouseEvent move(QEvent::MouseMove, centre(2), view->mapToGlobal(centre(2)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, centre(2));
    EXPECT_EQ(column(4), (QStringList{"Waschbecken", "Abfluss", "Fliesen"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->findChild<ToolTipFrm *>(), nullptr);
}

// Stands in for the catalogue search and finds nothing. It only notes which table was laid out or
// searched and how often a recordset was closed.
class FakeKatalogSeek : public KatalogSeek {
public:
    void SeekKatalogItem(qint16, std::unique_ptr<SeekCls> &, grid::SpreadGrid *, int, qint32, const QString &, bool,
                         int, int, SQLDefinition *, qint32, bool) override
    {
    }
    void SeekKatalogCard(QWidget *, std::unique_ptr<SeekCls> &, qint16 DBID, grid::SpreadGrid *, int column, bool,
                         const QString &, bool, bool) override
    {
        searched << QStringLiteral("%1:%2").arg(DBID).arg(column);
    }
    void InitSeekTabColumns(grid::SpreadGrid *grid, qint16 DBID, bool, bool, int, bool) override
    {
        laidOut << DBID;
        // The real layout is replaced by just enough grid for the test to type into column 5 of
        // row 1.
        grid->setMaxCols(6);
        grid->setMaxRows(1);
    }
    void CloseStammRecordset(DBTOOLS::RecordsetPtr &rs) override
    {
        ++closed;
        // The caller's recordset is let go as well, so the form is left with none, as the name of
        // the call promises.
        rs.reset();
    }
    QStringList searched;
    QList<qint16> laidOut;
    int closed = 0;
};

TEST_F(SortOrder, AreaLookUpGoesThroughTheCatalogueSearch)
{
    FakeKatalogSeek fake;
    // Installed before the form is made, because the constructor already asks for the layout of
    // the search grid.
    KatalogSeek::install(&fake);
    open(203);
    EXPECT_EQ(fake.laidOut, QList<qint16>{15});
    EXPECT_TRUE(form->SuchTab->isVisibleTo(form));
    form->SuchTab->setCellText(5, 1, QStringLiteral("Stat"));
    emit form->SuchTab->editModeChanged(5, 1, 0, true);
    EXPECT_EQ(fake.searched, QStringList{"15:5"});
    ASSERT_FALSE(boxes().isEmpty());
    // The fake left the row unfilled, which the form reports as no entries found.
    EXPECT_EQ(boxes().last().text, QStringLiteral("Für diese Planungsart wurden keine Einträge gefunden!"));
    form->close();
    EXPECT_EQ(fake.closed, 1);
    // The fake lives on this test's stack, so the pointer to it must not outlast the test.
    KatalogSeek::install(nullptr);
}

TEST_F(SortOrder, CloseBoxAsksBeforeAChangedOrderIsLost)
{
    // The expected names are the stored order after closing. Only the answer "yes" writes the
    // move, and only "cancel" keeps the form open.
    const struct {
        const char *name;
        int answer;
        bool closes;
        QStringList stored;
    } cases[] = {
        {"save", ui::AnswerYes, true, {"Wände", "Böden"}},
        {"discard", ui::AnswerNo, true, {"Böden", "Wände"}},
        {"cancel", ui::AnswerCancel, false, {"Böden", "Wände"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The first case saves a changed order, so positions go back to 10 and 20 before the next
        // form reads them.
        exec(QStringLiteral("UPDATE MV_GRUPPEN SET GRP_POSITION = GRP_RECID * 10"));
        testsupport::messages().clear();
        open(10);
        form->show();
        form->SortTab->SetActiveCell(1, 1);
        int key = grid::vk::Down;
        emit form->SortTab->keyDown(key, 2);
        ASSERT_EQ(form->FormShowMode->Value(), 1);
        // The answer is queued in advance, because close() asks its question before it returns.
        testsupport::messages().answerNext(c.answer);
        EXPECT_EQ(form->close(), c.closes);
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes().first().text, QStringLiteral("MSG2595 [%1]").arg(form->windowTitle()));
        EXPECT_EQ(rows(QStringLiteral("SELECT GRP_BEZEICH FROM MV_GRUPPEN ORDER BY GRP_POSITION")), c.stored);
        if (!c.closes) {
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(column(4), (QStringList{"Wände", "Böden"}));
        }
        // Deleting a widget sends no close event, so the form still open after "cancel" goes
        // without asking again.
        delete form.data();
    }
}

}  // namespace
