/*
 * Drives the Checkpoints form through its own widgets and checks what reaches the tables and which
 * messages come up. SetUp stores two groups and one leaflet that the tests refer to by number or
 * name. A test usually inserts its rows, opens the form, loads a record with DisplayStammData,
 * changes fields, group or link, clicks BMAccept or BMDel, and reads the tables back with SQL. The
 * form's state is checked along the way: 0 for a record as loaded, 1 while it has unsaved changes
 * or is new.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "catalogs/Checkpoints.h"
#include "framework/ComboBoxCls.h"
#include "platform/grid/KeyCodes.h"
#include "tests/catalogs/CatalogFixture.h"

class CheckpointsTest : public CatalogFixture {
protected:
    // GRP_RECID 1 ('Bad') and 2 ('Küche') are the numbers that CHE_GRUPPE and PR_GRUPPE hold in
    // the tests below.
    void SetUp() override
    {
        CatalogFixture::SetUp();
        exec("INSERT INTO MV_GRUPPEN (GRP_TYP, GRP_RECID, GRP_CODE, GRP_BEZEICH, GRP_GRUPPE) VALUES (1, 1, 'B', 'Bad', 201)");
        exec("INSERT INTO MV_GRUPPEN (GRP_TYP, GRP_RECID, GRP_CODE, GRP_BEZEICH, GRP_GRUPPE) VALUES (2, 2, 'K', 'Küche', 201)");
        // A link stores "ABLAU" followed by this designation, so changing the text here breaks the
        // tests that expect or insert "ABLAUMerkblatt Hände". As the one leaflet inserted, it is
        // found at list index 0 of the combo.
        exec("INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP) VALUES (1, 'M', 'Merkblatt Hände', 0)");
    }
    Checkpoints *open() { return CatalogueForm::make<Checkpoints>(nullptr); }
    // Puts the group straight into row 1 of the grid, record number in column 1 and code in column
    // 2, without going through a search. Callers follow it with a combo choice, typing or
    // SetFormMode before they click BMAccept.
    static void setGroup(Checkpoints *form, int recid, const char *code)
    {
        form->Listtab->setCellText(1, 1, QString::number(recid));
        form->Listtab->setCellText(2, 1, code);
    }
};

// BMAccept has two roles here: the first click starts a new record with the object box already
// checked, the later ones try to save it.
TEST_F(CheckpointsTest, NewObjectIsAnObjectAtTheEndOfTheOrder)
{
    Checkpoints *form = open();
    form->BMAccept->click();
    EXPECT_TRUE(form->ObjektChk->isChecked());
    type(form->Code, "W");
    type(form->Bezeich, "Waschbecken");
    // No group has been set yet, so the save is refused with 5010 naming GRUPPE. The state stays
    // 1, which lets the same entry be completed and saved below.
    form->BMAccept->click();
    EXPECT_EQ(messageNumbers(), QStringList{"5010"});
    EXPECT_EQ(boxes().first().text, "MSG5010 [GRUPPE]");
    EXPECT_EQ(form->state(), 1);
    setGroup(form, 2, "K");
    form->combo()->setListIndex(0);
    form->BMAccept->click();
    EXPECT_EQ(value("SELECT CHE_GRUPPE || '/' || CHE_POSITION || '/' || CHE_OBJEKT || '/' || CHE_LINK FROM MV_CHECKPOINT"),
              QString::fromUtf8("2/999999/1/ABLAUMerkblatt Hände"));
}

TEST_F(CheckpointsTest, StaleLeafletLinkShowsNoneAndSavesEmpty)
{
    // The link names a leaflet that SetUp does not store, and the test inserts no symbol 9 either.
    exec("INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE, CHE_LINK, CHE_SYMBOL) "
         "VALUES (1, 'W', 'Wanne', 1, 'ABLAUGibt es nicht', 9)");
    Checkpoints *form = open();
    form->DisplayStammData(1);
    EXPECT_EQ(form->combo()->ListIndex(), -1);
    EXPECT_TRUE(form->Picture1->pixmap().isNull());
    // Only the designation is edited, yet the save also replaces the stale link. COALESCE lets the
    // check accept both NULL and an empty text.
    type(form->Bezeich, "Badewanne");
    form->BMAccept->click();
    EXPECT_EQ(value("SELECT COALESCE(CHE_LINK, '') FROM MV_CHECKPOINT"), "");
}

// Plans 1 to 3 hold object 1 in PLA_OBJEKT. Plan 4 holds object 7 there and names object 1 only in
// the PLA_OBJEKTEXT list, so its PR_GRUPPE must stay 1 while the other three change to 2.
TEST_F(CheckpointsTest, GroupChangeRegroupsThePlansOfTheFirstObjectOnly)
{
    exec("INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE) VALUES (1, 'W', 'Wanne', 1)");
    for (int plan = 1; plan <= 3; ++plan) {
        exec(QStringLiteral("INSERT INTO MV_PLANUNG (PLA_RECID, PLA_OBJEKT) VALUES (%1, 1)").arg(plan));
        exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_GRUPPE) VALUES (%1, 5, 1)").arg(plan));
    }
    exec("INSERT INTO MV_PLANUNG (PLA_RECID, PLA_OBJEKT, PLA_OBJEKTEXT) VALUES (4, 7, '0001\\')");
    exec("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_GRUPPE) VALUES (4, 5, 1)");
    Checkpoints *form = open();
    form->DisplayStammData(1);
    setGroup(form, 2, "K");
    // Nothing is typed after the group cells are filled, so the form is put into its changed mode
    // by hand before the save.
    form->SetFormMode();
    form->BMAccept->click();
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_GRUPPE = 2"), 3);
    EXPECT_EQ(value("SELECT PR_GRUPPE FROM MV_PLANRELA WHERE PR_PLAN = 4"), "1");
    EXPECT_EQ(value("SELECT CHE_GRUPPE FROM MV_CHECKPOINT"), "2");
}

TEST_F(CheckpointsTest, FailedRegroupingRollsTheObjectBack)
{
    exec("INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE) VALUES (1, 'W', 'Wanne', 1)");
    exec("INSERT INTO MV_PLANUNG (PLA_RECID, PLA_OBJEKT) VALUES (1, 1)");
    exec("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_GRUPPE) VALUES (1, 5, 1)");
    // Makes every update of MV_PLANRELA fail, so the regrouping breaks while the object itself
    // could still be written.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON MV_PLANRELA BEGIN SELECT RAISE(ABORT, 'no'); END");
    Checkpoints *form = open();
    form->DisplayStammData(1);
    setGroup(form, 2, "K");
    type(form->Bezeich, "Wanne neu");
    form->BMAccept->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text,
              QString::fromUtf8("ACHTUNG: Abhängigkeiten des Objektes konnten nicht aktualisiert werden!"));
    // Both the group and the new designation must be undone together. The form, however, keeps the
    // typed text and state 1, so the entry is not lost.
    EXPECT_EQ(value("SELECT CHE_GRUPPE || '/' || CHE_BEZEICH FROM MV_CHECKPOINT"), "1/Wanne");
    EXPECT_EQ(form->state(), 1);
    EXPECT_EQ(form->Bezeich->text(), "Wanne neu");
}

TEST_F(CheckpointsTest, ObjectNamedAmongFurtherObjectsCannotBeDeleted)
{
    exec("INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE) VALUES (1, 'W', 'Wanne', 1)");
    // The list holds four-digit object numbers, each closed by a backslash. Object 1 stands second
    // here, which shows that the use check looks beyond the first entry and beyond PLA_OBJEKT.
    exec("INSERT INTO MV_PLANUNG (PLA_RECID, PLA_OBJEKT, PLA_OBJEKTEXT) VALUES (4, 7, '0003\\0001\\')");
    Checkpoints *form = open();
    form->DisplayStammData(1);
    form->BMDel->click();
    EXPECT_EQ(messageNumbers(), QStringList{"2100"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_CHECKPOINT"), 1);
}

TEST_F(CheckpointsTest, SearchKeepsToObjectGroups)
{
    // This group shares the designation "Bad" with group 1 but belongs to catalogue 202. Matching
    // by designation alone would list "Fremd" as well and give two rows instead of one.
    exec("INSERT INTO MV_GRUPPEN (GRP_TYP, GRP_RECID, GRP_CODE, GRP_BEZEICH, GRP_GRUPPE) VALUES (3, 3, 'X', 'Bad', 202)");
    exec("INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE) VALUES (1, 'W', 'Wanne', 1)");
    exec("INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE) VALUES (2, 'F', 'Fremd', 3)");
    Checkpoints *form = open();
    search(form, 6, "Bad");
    ASSERT_TRUE(form->seek()->SeekTabLoaded());
    EXPECT_EQ(form->SuchErgTab->DataRowCnt(), 1);
    EXPECT_EQ(form->SuchErgTab->cellText(6, 1), "Bad");
}

TEST_F(CheckpointsTest, DeleteInTheCriteriaRowEmptiesIt)
{
    Checkpoints *form = open();
    for (int col = 1; col <= form->SuchTab->MaxCols(); ++col)
        form->SuchTab->setCellText(col, 1, QStringLiteral("x%1").arg(col));
    // The key goes to keyDown in a variable because the handler can change it: 0 afterwards means
    // that the key was consumed.
    int key = grid::vk::Delete;
    emit form->SuchTab->keyDown(key, 0);
    EXPECT_EQ(key, 0);
    // Column 4 is left with a single blank, the other columns with an empty text.
    for (int col = 1; col <= form->SuchTab->MaxCols(); ++col)
        EXPECT_EQ(form->SuchTab->cellText(col, 1), col == 4 ? " " : "") << col;
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(CheckpointsTest, DeleteWhileACriterionIsTypedLeavesTheRowAlone)
{
    exec("INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE) VALUES (1, 'W', 'Wanne', 1)");
    Checkpoints *form = open();
    for (int col = 1; col <= form->SuchTab->MaxCols(); ++col)
        form->SuchTab->setCellText(col, 1, QStringLiteral("x%1").arg(col));
    auto criteria = [form] {
        QStringList cells;
        for (int c = 1; c <= form->SuchTab->MaxCols(); ++c)
            cells << form->SuchTab->cellText(c, 1);
        return cells;
    };
    const QStringList before = criteria();
    // In edit mode Delete belongs to the text being typed, so the handler must neither consume the
    // key nor clear the row. Edit mode is ended before the cells are compared and the next column
    // is tried.
    for (const int col : {2, 3}) {
        SCOPED_TRACE(col);
        form->SuchTab->SetActiveCell(col, 1);
        form->SuchTab->setEditMode(true);
        ASSERT_TRUE(form->SuchTab->EditMode());
        int key = grid::vk::Delete;
        emit form->SuchTab->keyDown(key, 0);
        EXPECT_EQ(key, grid::vk::Delete) << "left to the cell editor";
        form->SuchTab->setEditMode(false);
        EXPECT_EQ(criteria(), before);
    }
}

// The leaflet combo of objects and the document combo of disinfectants:
// Delete clears the selection and marks the form changed.
TEST_F(CheckpointsTest, DeleteInTheLinkComboClearsItAndMarksTheChange)
{
    exec("INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE, CHE_LINK) "
         "VALUES (1, 'W', 'Wanne', 1, 'ABLAUMerkblatt Hände')");
    Checkpoints *form = open();
    form->DisplayStammData(1);
    // Selection and state are pinned first, so that -1 and 1 below can only come from the Delete
    // key.
    ASSERT_EQ(form->combo()->ListIndex(), 0);
    ASSERT_EQ(form->state(), 0);
    int key = grid::vk::Delete;
    emit form->LinkComTab->keyDown(key, 0);
    EXPECT_EQ(form->combo()->ListIndex(), -1);
    EXPECT_EQ(form->state(), 1);
    form->BMAccept->click();
    EXPECT_EQ(value("SELECT COALESCE(CHE_LINK, '') FROM MV_CHECKPOINT"), "");
}

TEST_F(CheckpointsTest, NewRecordStaysOpenForTypingOnAShownForm)
{
    Checkpoints *form = open();
    form->show();
    QApplication::processEvents();
    form->BMAccept->click();
    // Lets events and short timers run on the visible form. Anything that fires late must not end
    // the new record or disable its fields.
    QTest::qWait(50);
    EXPECT_EQ(form->state(), 1);
    EXPECT_TRUE(form->Bezeich->isEnabled());
    EXPECT_TRUE(form->ObjektChk->isChecked());
}
