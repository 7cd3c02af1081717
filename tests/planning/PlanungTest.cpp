#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTreeWidget>

#include "framework/DesInfoService.h"
#include "framework/OCXTools.h"
#include "framework/PlanListFields.h"
#include "framework/TabTools.h"
#include "framework/UnsavedWork.h"
#include "planning/PlanTrees.h"
#include "planning/Planung.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/AltLetters.h"
#include "tests/support/HeldWrite.h"
#include "tests/planning/PlanningFixture.h"
#include "tests/support/FormWithWork.h"
#include "tests/support/WindowKeys.h"
#include "tests/support/ScreenRoom.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"

namespace {

// Keeps the texts the editor passes on instead of opening a window; shown gets one entry per call,
// so its size counts the calls.
class FakeDesInfo : public framework::DesInfoService {
public:
    void ShowDesInfo(QWidget *, const QStringList &texts) override { shown << texts; }
    QList<QStringList> shown;
};

// A catalogue form the editor opened, with unsaved work of its own.
using LookUpWithWork = testsupport::FormWithWork;

// Holds the fakes, the seeded catalogue and the pointer to the editor for the tests and the
// fixtures derived from it. The editor is not built in SetUp, since a test may first add lines or
// change settings that it reads on opening.
class PlanungForm : public PlanningFixture {
protected:
    void SetUp() override
    {
        PlanningFixture::SetUp();
        ui::KeyState::install(&keys);
        framework::DesInfoService::install(&desInfo);
        GLOBAL::ProjektDefaults().UserCanDel = true;
        // These values must be set before open, because the editor takes its kind from them when
        // it is built.
        framework::HandOverValues &h = framework::HandOver();
        h.PlanungsArt = 1;
        h.IstHygieneplan = true;
        group(1, 10, QStringLiteral("Böden"));
        object(7, QStringLiteral("O7"), QStringLiteral("Waschbecken"), 1, 40);
        object(8, QStringLiteral("O8"), QStringLiteral("Abfluss"), 1, 10);
        // Names and ids sort differently: a list by name reads 15, 20, 12 and one by id 12, 15,
        // 20, so a test can tell which order was used.
        area(12, QStringLiteral("C"), QStringLiteral("Station C"));
        area(15, QStringLiteral("A"), QStringLiteral("Station A"));
        area(20, QStringLiteral("B"), QStringLiteral("Station B"));
        // A leaflet area, type 0, which this editor must neither list nor count.
        area(30, QStringLiteral("L"), QStringLiteral("Merkblattbereich"), 0);
        exec(QStringLiteral("INSERT INTO MV_HAEUFIGKEIT (HAE_RECID, HAE_CODE, HAE_BEZEICH) VALUES (3, 'T', 'täglich')"));
        exec(QStringLiteral("INSERT INTO MV_DESINFEKT (DES_RECID, DES_CODE, DES_BEZEICH, DES_EINWIRK, DES_TEXT1) "
                            "VALUES (12, 'D1', 'Alkohol', 0, 'brennbar')"));
        // Object 7 is the line's main object and 8 its further one, so the tree shows Waschbecken
        // (Abfluss). The area list is stored as 0012\0015\0020\.
        line(5, 7, {12, 15, 20}, QStringLiteral("0008\\"));
        exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_ZEILENTYP = 11, PLA_RTFWARUM = '{\\rtf1 It~~~s}', "
                            "PLA_BEMERKUNG = 'Notiz', PLA_HAEUFIGKEIT = '0003\\', PLA_DESINFEKTION = '0012~0000\\' "
                            "WHERE PLA_RECID = 5"));
    }

    void TearDown() override
    {
        // The editor is deleted while the fakes are still installed, and the installed pointers
        // are withdrawn before the members they point at are destroyed. A test that has deleted
        // the editor leaves a null pointer here.
        delete form;
        framework::DesInfoService::install(nullptr);
        ui::KeyState::install(nullptr);
        PlanningFixture::TearDown();
    }

    Planung *open()
    {
        form = new Planung;
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        return form;
    }

    template <typename T>
    T *child(const char *name)
    {
        T *c = form->findChild<T *>(QString::fromUtf8(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    // Shows the line and types " hier" at the end of its remark.
    void changeRemarkOf(qint32 line)
    {
        form->BufToScr(line);
        ASSERT_EQ(form->CurrentRecord(), line);
        form->Text1->setFocus();
        form->Text1->moveCursor(QTextCursor::End);
        QTest::keyClicks(form->Text1, QStringLiteral(" hier"));
        form->SetFormMode();
    }
    // Another workstation's statements while the editor waits for the user.
    void meanwhile(const QStringList &statements)
    {
        // A second connection to the same file, so the statements do not pass through the editor's
        // own connection. It ends with the helper, before the editor saves.
        std::unique_ptr<db::Database> other = db::engine().openDatabase(path("db/Meravo.mdb"));
        ASSERT_TRUE(other);
        for (const QString &sql : statements)
            ASSERT_TRUE(other->execute(sql, db::dbSQLPassThrough)) << sql.toStdString();
    }

    ui::FakeKeyState keys;
    FakeDesInfo desInfo;
    QPointer<Planung> form;
};

TEST_F(PlanungForm, OpensWithTreesAndALockedScreen)
{
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Planung Bereiche"));
    EXPECT_EQ(form->FormShowMode->Value(), 0);
    EXPECT_EQ(form->Tree[2]->topLevelItemCount(), 1);
    // Tree 2 has one node per line, named after the main object with the further one in brackets;
    // tree 1 has one per area, so the single line shows up under three nodes.
    EXPECT_EQ(form->Tree[2]->topLevelItem(0)->text(0), QStringLiteral("Waschbecken (Abfluss)"));
    EXPECT_EQ(form->Tree[1]->topLevelItemCount(), 3);
    EXPECT_FALSE(form->Objekttab->isEnabled());
    EXPECT_FALSE(form->BMDel->isEnabled());
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(PlanungForm, ALeafOfTheAreaTreeLoadsTheLineAndMarksItsArea)
{
    open();
    // Areas are sorted by name, so index 1 is Station B. Its child is the leaf that stands for the
    // line.
    QTreeWidgetItem *areaB = form->Tree[1]->topLevelItem(1);
    ASSERT_EQ(areaB->text(0), QStringLiteral("Station B"));
    form->TreeNodeClick(1, areaB);
    EXPECT_EQ(form->CurrentRecord(), 0) << "an area node loads nothing";
    form->TreeNodeClick(1, areaB->child(0));
    EXPECT_EQ(form->CurrentRecord(), 5);
    EXPECT_EQ(form->CurrentAreaName(), QStringLiteral("Station B"));
    EXPECT_EQ(form->Listtab->cellText(3, 1), QStringLiteral("Station A")) << "areas sorted by designation";
    EXPECT_EQ(form->Listtab->cellText(3, 3), QStringLiteral("Station C"));
    EXPECT_EQ(form->AnzahlStat->text(), QStringLiteral("3"));
    // Arguments are column and row. Station B is row 2, the area the leaf was clicked under, so
    // that row has the mark and row 1 stays white.
    EXPECT_EQ(TabTools::GetCellBackColor(form->Listtab, 1, 2), 15394814);
    EXPECT_EQ(TabTools::GetCellBackColor(form->Listtab, 1, 1), 16777215);
    EXPECT_EQ(form->Zeilentyp->currentText(), QStringLiteral("F Fußzeile"));
    EXPECT_EQ(form->Objekttab->cellText(3, 1), QStringLiteral("Waschbecken"));
    EXPECT_EQ(form->Objekttab->cellText(3, 2), QStringLiteral("Abfluss"));
    EXPECT_EQ(form->Objekttab->cellText(3, 0), QStringLiteral("Was ?     [2]"));
    EXPECT_EQ(form->HaeufTab->cellText(3, 0), QStringLiteral("Wann ?    [1]"));
    EXPECT_EQ(form->DesTab->cellText(3, 1), QStringLiteral("Alkohol"));
    EXPECT_TRUE(form->RTFWARUM->text().contains(QStringLiteral("It's")));
    EXPECT_EQ(form->Text1->toPlainText(), QStringLiteral("Notiz"));
    EXPECT_TRUE(form->HYGCHK->isChecked());
    EXPECT_EQ(form->ObjFrame->title(), QStringLiteral("Objekt und Anweisungen    [5]"));
    EXPECT_EQ(form->FormShowMode->Value(), 0);
    EXPECT_TRUE(form->BMDel->isEnabled());

    // The same line reached through the object tree has no area it was clicked under, so the area
    // name must be emptied.
    form->TreeNodeClick(2, form->Tree[2]->topLevelItem(0));
    EXPECT_TRUE(form->CurrentAreaName().isEmpty());
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(PlanungForm, AnUnknownRecordNumberShowsItsMessageAndKeepsTheScreen)
{
    open();
    form->BufToScr(5);
    form->SeekTab->setCellText(9, 1, QStringLiteral("4711"));
    form->SeekTabEditEnd(9, 1, true);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, QStringLiteral("Zu dieser Planungsnummer existiert kein Planungssatz."));
    EXPECT_EQ(boxes().first().style, ui::OkOnly | ui::Information);
    EXPECT_EQ(form->CurrentRecord(), 5);
    EXPECT_TRUE(form->SeekTab->cellText(9, 1).isEmpty());
}

TEST_F(PlanungForm, WithoutTheEditRightNothingChanges)
{
    open();
    // The right is withdrawn after the editor was built, so this also holds the editor to asking
    // at the click. Accept and delete each give one box, which makes two.
    VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(false));
    form->BufToScr(5);
    form->BMAcceptClick();
    form->BMDelClick();
    ASSERT_EQ(boxes().size(), 2);
    for (const auto &box : boxes()) {
        EXPECT_EQ(box.text, QStringLiteral("Sie haben keine Berechtigung Daten zu ändern."));
        EXPECT_EQ(box.style, ui::OkOnly | ui::Critical);
    }
    EXPECT_EQ(form->FormShowMode->Value(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANUNG")).toLong(), 1);
}

TEST_F(PlanungForm, NewLineIsSavedAndPutIntoTheTrees)
{
    // Presets the hygiene check box of a new line; it has to be set before the new line is
    // started.
    VBTools::SetGlobalValue(VBTools::GVHygieneplan, vb::Variant(true));
    open();
    form->BMAcceptClick();
    EXPECT_EQ(form->FormShowMode->Value(), 1);
    EXPECT_TRUE(form->IsNewLine());
    EXPECT_TRUE(form->HYGCHK->isChecked()) << "preset from settings cell 115";
    EXPECT_FALSE(form->TreeTab->isEnabled());

    // Incomplete input: the three checks.
    form->BMAcceptClick();
    // The checks run in a fixed order and stop at the first that fails: object, area, plan type.
    // The test mends one lack at a time, so each refused accept adds one box.
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, QStringLiteral(" Sie müssen mindestens ein Objekt auswählen"));

    form->Objekttab->setCellText(2, 1, QStringLiteral("O8"));
    form->GridEditEnd(form->Objekttab, 2, 1, 0, true);
    EXPECT_EQ(form->Objekttab->cellText(3, 1), QStringLiteral("Abfluss"));
    form->BMAcceptClick();
    EXPECT_EQ(boxes().last().text, QStringLiteral(" Sie müssen mindestens eine Station auswählen"));

    // The area is looked up by its designation in column 3, whereas the object above was looked up
    // by its code in column 2; both fill the rest of the row, here id 15 in column 1.
    form->Listtab->setCellText(3, 1, QStringLiteral("Station A"));
    form->GridEditEnd(form->Listtab, 3, 1, 0, true);
    EXPECT_EQ(form->Listtab->cellText(1, 1), QStringLiteral("15"));
    form->HYGCHK->setChecked(false);
    form->BMAcceptClick();
    EXPECT_EQ(boxes().last().text, QStringLiteral(" Sie müssen mindestens eine Planart auswählen"));
    ASSERT_EQ(boxes().size(), 3);

    form->ProtoCHK->setChecked(true);
    form->BMAcceptClick();
    EXPECT_EQ(boxes().size(), 3);
    EXPECT_EQ(form->FormShowMode->Value(), 0);
    EXPECT_FALSE(form->IsNewLine());
    const qint32 recid = form->CurrentRecord();
    EXPECT_GT(recid, 5);
    // The hygiene flag is 0 because its box was unchecked, the other 1 from ProtoCHK; area 15 is
    // stored as 0015\.
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_OBJEKT, PLA_STATION, PLA_HYGGUELTIGKEIT, PLA_PROGUELTIGKEIT, PLA_ABLAUF "
                                  "FROM MV_PLANUNG WHERE PLA_RECID = %1")
                       .arg(recid)),
              QStringList{"8|0015\\|0|1|0"});
    EXPECT_EQ(rows(QStringLiteral("SELECT PR_STATION, PR_POSITION, PR_GRUPPE FROM MV_PLANRELA WHERE PR_PLAN = %1")
                       .arg(recid)),
              QStringList{"15|10|1"});
    // Alphabetical: "Abfluss" before "Waschbecken".
    EXPECT_EQ(form->Tree[2]->topLevelItem(0)->text(0), QStringLiteral("Abfluss"));
    EXPECT_TRUE(form->TreeTab->isEnabled());
}

TEST_F(PlanungForm, CtrlOnNewKeepsTheShownLineAsTemplate)
{
    open();
    form->BufToScr(5);
    // Ctrl makes accept copy the shown line into the new one instead of clearing the screen. It is
    // released before the second accept, which is to save.
    keys.held.insert(Qt::Key_Control);
    form->BMAcceptClick();
    keys.held.clear();
    EXPECT_EQ(form->Objekttab->cellText(3, 1), QStringLiteral("Waschbecken"));
    // The loaded list belongs to a stored line, and the new one has none yet, although its grid
    // shows three areas.
    EXPECT_TRUE(form->LoadedAreas().isEmpty());
    form->BMAcceptClick();
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANUNG")).toLong(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_PLAN = 5")).toLong(), 3)
        << "the template keeps its rows";
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA")).toLong(), 6);
}

TEST_F(PlanungForm, EndDiscardsChangesOrClearsANewLine)
{
    open();
    form->BufToScr(5);
    form->Text1->setPlainText(QStringLiteral("geändert"));
    EXPECT_EQ(form->FormShowMode->Value(), 1);
    form->BMEndClick();
    EXPECT_EQ(form->Text1->toPlainText(), QStringLiteral("Notiz"));
    EXPECT_EQ(form->FormShowMode->Value(), 0);

    // Back in mode 0, accept starts a new line. Without a template there is nothing to return to,
    // so End leaves an empty, locked screen with record 0.
    form->BMAcceptClick();
    form->BMEndClick();
    EXPECT_EQ(form->CurrentRecord(), 0);
    EXPECT_FALSE(form->Objekttab->isEnabled());
    EXPECT_FALSE(form->IsNewLine());
}

TEST_F(PlanungForm, CancellingANewLineFromATemplateShowsTheTemplateAgain)
{
    open();
    form->BufToScr(5);
    keys.held.insert(Qt::Key_Control);
    form->BMAcceptClick();
    keys.held.clear();
    form->Text1->setPlainText(QStringLiteral("Entwurf"));
    form->BMEndClick();
    EXPECT_EQ(form->CurrentRecord(), 5);
    EXPECT_EQ(form->Objekttab->cellText(3, 1), QStringLiteral("Waschbecken"));
    EXPECT_EQ(form->Text1->toPlainText(), QStringLiteral("Notiz"));
    EXPECT_TRUE(form->Objekttab->isEnabled());
    EXPECT_FALSE(form->IsNewLine());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANUNG")).toLong(), 1);
}

TEST_F(PlanungForm, KeysGoWhereNoControlUsesThem)
{
    struct Case {
        const char *name;
        bool changed;           // the line is changed first
        // Returns the widget that gets the key. It takes the form as an argument because the form
        // is built anew for each case.
        QWidget *(*focus)(Planung *);
        bool editing;           // a grid cell is being edited
        Qt::Key key;
        int modeAfter;          // FormShowMode afterwards
        bool editorOpen;        // a grid's cell editor is open afterwards
        const char *remark;     // the remark box afterwards
        const char *stored;     // the stored remark afterwards
    };
    // The cases share one database, and their order matters: the first five leave Notiz stored, so
    // the case that saves comes last. The check after the loop relies on its geändert.
    const Case cases[] = {
        {"Escape in an editing cell cancels the edit", true, [](Planung *f) -> QWidget * { return f->Objekttab; },
         true, Qt::Key_Escape, 1, false, "geändert", "Notiz"},
        {"Escape on a check box discards", true, [](Planung *f) -> QWidget * { return f->HYGCHK; }, false,
         Qt::Key_Escape, 0, false, "Notiz", "Notiz"},
        {"Escape in a grid discards", true, [](Planung *f) -> QWidget * { return f->PersoTab; }, false,
         Qt::Key_Escape, 0, false, "Notiz", "Notiz"},
        {"Enter in a grid opens its cell", false, [](Planung *f) -> QWidget * { return f->Objekttab; }, false,
         Qt::Key_Return, 0, true, "Notiz", "Notiz"},
        {"Enter in an editing cell ends the edit", true, [](Planung *f) -> QWidget * { return f->Objekttab; }, true,
         Qt::Key_Return, 1, false, "geändert", "Notiz"},
        {"Enter on a check box saves", true, [](Planung *f) -> QWidget * { return f->ProtoCHK; }, false,
         Qt::Key_Return, 0, false, "geändert", "geändert"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        delete form;
        open();
        form->show();
        QApplication::setActiveWindow(form);
        form->BufToScr(5);
        if (c.changed)
            form->Text1->setPlainText(QStringLiteral("geändert"));
        QWidget *target = c.focus(form);
        target->setFocus();
        if (auto *g = qobject_cast<grid::SpreadGrid *>(target)) {
            g->SetActiveCell(3, 1);
            if (c.editing) {
                g->setEditMode(true);
                ASSERT_TRUE(g->EditMode());
            }
        }
        // While a cell is edited its editor has the focus, not the grid, so the key goes to
        // whatever has it at this moment.
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_EQ(form->FormShowMode->Value(), c.modeAfter);
        EXPECT_EQ(form->Objekttab->EditMode() || form->PersoTab->EditMode(), c.editorOpen);
        EXPECT_EQ(form->Text1->toPlainText(), QString::fromUtf8(c.remark));
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(value(QStringLiteral("SELECT PLA_BEMERKUNG FROM MV_PLANUNG WHERE PLA_RECID = 5")).toString(),
                  QString::fromUtf8(c.stored));
    }
    // Enter in the remark box is a line break, not a save.
    form->Text1->setFocus();
    // The last case left the editor in mode 0 with geändert stored. The break changes the remark,
    // hence mode 1, and the database keeps the old text.
    QTest::keyClick(form->Text1, Qt::Key_Return);
    EXPECT_EQ(form->FormShowMode->Value(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT PLA_BEMERKUNG FROM MV_PLANUNG WHERE PLA_RECID = 5")).toString(),
              QStringLiteral("geändert"));
}

TEST_F(PlanungForm, AltKeysInsideAGridMoveToTheirGrid)
{
    struct Case {
        Qt::Key key;
        // A pointer to a member, so the table can name grids before the editor exists.
        grid::SpreadGrid *Planung::*target;
    };
    const Case cases[] = {{Qt::Key_O, &Planung::Objekttab},
                          {Qt::Key_W, &Planung::HaeufTab},
                          {Qt::Key_P, &Planung::PersoTab},
                          {Qt::Key_D, &Planung::DesTab}};
    open();
    form->show();
    QApplication::setActiveWindow(form);
    form->BufToScr(5);
    for (const Case &c : cases) {
        for (const bool editing : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QChar(c.key)).arg(editing).toStdString());
            // The key must start in another grid than its target, otherwise the focus would prove
            // nothing: the staff grid serves, and for Alt+P the frequency grid.
            grid::SpreadGrid *from = c.target == &Planung::PersoTab ? form->HaeufTab : form->PersoTab;
            from->setFocus();
            from->SetActiveCell(3, 1);
            if (editing)
                from->setEditMode(true);
            const QString before = from->cellText(3, 1);
            QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
            // Ending the edit first writes an open editor's text to the cell, so a letter typed by
            // mistake would show in the comparison.
            from->setEditMode(false);
            EXPECT_EQ(from->cellText(3, 1), before) << "nothing typed";
            EXPECT_EQ(form->FormShowMode->Value(), 0) << "nothing changed";
            grid::SpreadGrid *target = form->*(c.target);
            EXPECT_TRUE(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
            EXPECT_EQ(target->ActiveRow(), 1);
        }
    }
}

TEST_F(PlanungForm, DeleteWhileACellIsEditedLeavesTheRowAlone)
{
    open();
    form->BufToScr(5);
    // Fills two more columns so that the comparison would notice their loss too; rowText reads
    // columns 1 to 7 of row 1.
    form->DesTab->setCellText(5, 1, QStringLiteral("4"));
    form->DesTab->setCellText(7, 1, QStringLiteral("2 %"));
    auto rowText = [this] {
        QStringList cells;
        for (int col = 1; col <= 7; ++col)
            cells << form->DesTab->cellText(col, 1);
        return cells;
    };
    const QStringList before = rowText();
    // In an open cell Delete belongs to the cell's text. The grid handler gets the key all the
    // same and must not take it as an order to empty the product.
    for (const int column : {2, 3, 6, 7}) {
        SCOPED_TRACE(column);
        form->DesTab->SetActiveCell(column, 1);
        form->DesTab->setEditMode(true);
        ASSERT_TRUE(form->DesTab->EditMode());
        int key = grid::vk::Delete;
        form->GridKeyDown(form->DesTab, key, 0);
        form->DesTab->setEditMode(false);
        EXPECT_EQ(rowText(), before);
    }
    // Without an open editor Delete empties the product.
    form->DesTab->SetActiveCell(3, 1);
    int key = grid::vk::Delete;
    form->GridKeyDown(form->DesTab, key, 0);
    EXPECT_TRUE(form->DesTab->cellText(3, 1).isEmpty());
}

// Another workstation's save holds the file while a changed line is saved:
// the box tells it as a catalogue's save does, by its number and with no
// statement or internal word; nothing is stored, and the typed remark stays
// for another save, which stores it once the file is free.
TEST_F(PlanungForm, ASaveDuringAnotherWorkstationsSaveSaysSoAndKeepsWhatWasTyped)
{
    const QString stored = QStringLiteral("SELECT PLA_BEMERKUNG FROM MV_PLANUNG WHERE PLA_RECID = 5");
    const QString relations = QStringLiteral("SELECT PR_PLAN, PR_STATION FROM MV_PLANRELA ORDER BY PR_PLAN, PR_STATION");
    HeldWrite other(path("db/Meravo.mdb"));
    open();
    changeRemarkOf(5);
    const QStringList before = rows(stored) + rows(relations);
    // The lock begins after the line was loaded and ends right after the accept, so it meets the
    // save and not the reads around it.
    ASSERT_TRUE(other.hold());
    form->BMAcceptClick();
    other.release();
    expectOneMessage(9484, ui::Exclamation);
    expectNoStatementIn(boxes());
    EXPECT_EQ(rows(stored) + rows(relations), before);
    EXPECT_EQ(form->Text1->toPlainText(), QStringLiteral("Notiz hier"));
    EXPECT_EQ(form->FormShowMode->Value(), 1);

    // The earlier box is cleared so that the second accept is judged alone. It needs no new
    // typing: mode 1 and the text have outlasted the refusal.
    testsupport::messages().clear();
    form->BMAcceptClick();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().first().text.toStdString();
    EXPECT_EQ(rows(stored), QStringList{QStringLiteral("Notiz hier")});
}

TEST_F(PlanungForm, AFailedDeleteSaysSoWithTheDatabasesReason)
{
    open();
    form->BufToScr(5);
    // The trigger refuses the deletion of the line itself. That the three relation rows are still
    // there shows that a failed delete leaves no part of its work behind.
    exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON MV_PLANUNG BEGIN SELECT RAISE(ABORT, 'Zeile gesperrt'); "
                        "END"));
    form->BMDelClick();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.startsWith(QStringLiteral("Fehler beim Löschen der Plandaten")))
        << boxes().first().text.toStdString();
    EXPECT_TRUE(boxes().first().text.contains(QStringLiteral("Zeile gesperrt")));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_PLAN = 5")).toLong(), 3);
    EXPECT_EQ(form->CurrentRecord(), 5);
}

TEST_F(PlanungForm, TheStandardTextFormClosesWithTheEditor)
{
    QPointer<QWidget> text;
    framework::Targets::instance().registerForm(QStringLiteral("STDText"), [&text](QWidget *) {
        text = new QWidget;
        // With this attribute close leads to a deferred delete, which needs an event loop or the
        // explicit sendPostedEvents below; the guarded pointer then turns null.
        text->setAttribute(Qt::WA_DeleteOnClose);
        return text.data();
    });
    open();
    form->BufToScr(5);
    form->BMStandardtextClick();
    ASSERT_TRUE(text);
    text->show();
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(text.isNull() || !text->isVisible());
}

TEST_F(PlanungForm, DeleteAsksAndRemovesOnlyThatLine)
{
    line(2, 8, {15});
    exec(QStringLiteral("UPDATE MV_GRUPPEN SET GRP_POSITION = 2"));
    VBTools::SetGlobalValue(VBTools::GVLoeschAbfrage, vb::Variant(1));
    open();
    form->BufToScr(2);
    testsupport::messages().answerNext(ui::AnswerNo);
    form->BMDelClick();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANUNG")).toLong(), 2);
    testsupport::messages().answerNext(ui::AnswerYes);
    form->BMDelClick();
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID FROM MV_PLANUNG")), QStringList{"5"});
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_PLAN = 2")).toLong(), 0);
    EXPECT_EQ(form->CurrentRecord(), 0);
    // The group node "2^Böden" reads as 2 too but stays.
    ASSERT_EQ(form->Tree[0]->topLevelItemCount(), 1);
    EXPECT_EQ(form->Tree[0]->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(form->Tree[2]->topLevelItemCount(), 1);
}

TEST_F(PlanungForm, HandBackFillsTheFirstFreeRowOfTheCallersGrid)
{
    open();
    form->BufToScr(5);
    framework::HandOverValues &h = framework::HandOver();
    h.TabCallBackCode = 3;
    h.TabCallBackText = QStringLiteral("T");
    form->HaeufTab->setCellText(2, 2, QString());
    form->TabCallBack->pulse();
    EXPECT_EQ(form->HaeufTab->cellText(3, 2), QStringLiteral("täglich"));
    EXPECT_EQ(form->FormShowMode->Value(), 1);

    // With code 0 no grid is meant, so the same text T must not fill row 3.
    h.TabCallBackCode = 0;
    form->TabCallBack->pulse();
    EXPECT_TRUE(form->HaeufTab->cellText(3, 3).isEmpty());
}

TEST_F(PlanungForm, InfoButtonHandsTheTextsToTheInfoWindow)
{
    open();
    form->BufToScr(5);
    // The button appears in a row that holds a product: row 1 has Alkohol, row 2 is empty.
    EXPECT_EQ(form->DesTab->cellType(4, 1), grid::CellTypeButton);
    EXPECT_NE(form->DesTab->cellType(4, 2), grid::CellTypeButton);
    form->DesTabButtonClicked(4, 1);
    ASSERT_EQ(desInfo.shown.size(), 1);
    EXPECT_EQ(desInfo.shown.first().size(), 14);
    EXPECT_EQ(desInfo.shown.first().first(), QStringLiteral("brennbar"));
}

TEST_F(PlanungForm, PrintHandsOverAndKeepsTheKind)
{
    QList<PrintCall> calls;
    fakePrintDialog(&calls);
    open();
    form->BufToScr(5);
    form->ToolbarButtonClick(1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().formMode, 0);
    EXPECT_EQ(calls.first().caller, 1);
    EXPECT_EQ(calls.first().topic, 4);
    EXPECT_TRUE(framework::HandOver().IstHygieneplan);
    // A print dialog that changes the flags does not change what the editor writes.
    framework::HandOver().IstHygieneplan = false;
    form->Text1->setPlainText(QStringLiteral("x"));
    form->BMAcceptClick();
    // The kind stays 0 as stored; the editor uses what it took over when it was built.
    EXPECT_EQ(value(QStringLiteral("SELECT PLA_ABLAUF FROM MV_PLANUNG WHERE PLA_RECID = 5")).toLong(), 0);
}

TEST_F(PlanungForm, FilterRowRestrictsTheTrees)
{
    line(2, 8, {15});
    open();
    EXPECT_EQ(form->Tree[2]->topLevelItemCount(), 2);
    // Of the two lines, the one with Waschbecken as its main object matches the filter and the one
    // with Abfluss does not.
    form->SeekTab->setCellText(2, 1, QStringLiteral("Wasch"));
    form->SeekTabEditEnd(2, 1, true);
    ASSERT_EQ(form->Tree[2]->topLevelItemCount(), 1);
    EXPECT_EQ(form->Tree[2]->topLevelItem(0)->text(0), QStringLiteral("Waschbecken (Abfluss)"));
    // The quotes must be taken as part of the name. If they ended the SQL text, the condition
    // would hold for both lines; as a name it matches none.
    form->SeekTab->setCellText(2, 1, QStringLiteral("x' OR '1'='1"));
    form->SeekTabEditEnd(2, 1, true);
    EXPECT_EQ(form->Tree[2]->topLevelItemCount(), 0);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(PlanungForm, AllAreasOfTheKindAndNone)
{
    open();
    form->BufToScr(5);
    form->BMKeinenClick();
    EXPECT_EQ(form->AnzahlStat->text(), QStringLiteral("0"));
    form->BMAlleClick();
    EXPECT_EQ(form->AnzahlStat->text(), QStringLiteral("3")) << "leaflet areas are not listed";
    EXPECT_EQ(form->Listtab->cellText(3, 1), QStringLiteral("Station A"));
}

// At its least size the form fits a small screen, its buttons within it.
TEST_F(PlanungForm, NeverSmallerThanItsMinimum)
{
    open();
    // Asks for less than the minimum; the form must stop at 935 by 680, which is what the two
    // divisions give.
    form->resize(200, 200);
    EXPECT_GE(form->width(), 14025 / 15);
    EXPECT_GE(form->height(), 10200 / 15);
    const QSize room = testsupport::ScreenRoom;
    EXPECT_LE(form->width(), room.width());
    EXPECT_LE(form->height(), room.height());
    for (QWidget *w : {static_cast<QWidget *>(form->BMEnd), static_cast<QWidget *>(form->SeekTab)})
        EXPECT_TRUE(form->rect().contains(QRect(w->mapTo(form, QPoint(0, 0)), w->size()))) << w->objectName().toStdString();
}

}  // namespace

namespace {

TEST_F(PlanungForm, StandardTextGetsTheWarumTextAndCode99)
{
    QStringList opened;
    framework::Targets::instance().registerForm(QStringLiteral("STDText"), [&opened](QWidget *owner) {
        // The owner the factory gets is the editor itself, known by its object name.
        opened << owner->objectName();
        return new QWidget;
    });
    open();
    form->BufToScr(5);
    form->BMStandardtextClick();
    EXPECT_EQ(opened, QStringList{"Planung"});
    // 99 lies outside the codes 1 to 6 that the grids use for a hand-back.
    EXPECT_EQ(framework::HandOver().TabCallBackCode, 99);
    EXPECT_TRUE(framework::HandOver().StdTextVorgabe.contains(QStringLiteral("It")));
    delete framework::Targets::instance().find(QStringLiteral("STDText"));
}

}  // namespace

namespace {

TEST_F(PlanungForm, InsertOpensTheCatalogueFormOfTheGrid)
{
    struct Opened {
        QString form;
        int code;
        int table;
    };
    QList<Opened> opened;
    for (const char *name : {"Checkpoints", "StammTSL", "Desinfekt", "Bereiche"}) {
        const QString form = QString::fromLatin1(name);
        // Both values are read while the form is being opened, as the editor must have set them
        // before the catalogue form starts.
        framework::Targets::instance().registerForm(form, [&opened, form](QWidget *) {
            opened.append({form, framework::HandOver().TabCallBackCode, DBTOOLS::GetAktTabNr()});
            return new QWidget;
        });
    }
    open();
    form->BufToScr(5);
    struct Case {
        grid::SpreadGrid *grid;
        int column;
        const char *form;
        int code, table;
    };
    // The column decides as well as the grid: in the disinfectant grid 3 leads to products with
    // code 2, 7 to StammTSL with code 5, and 5 opens nothing. StammTSL serves three grids, told
    // apart by code and table number.
    const Case cases[] = {
        {form->Objekttab, 2, "Checkpoints", 1, 201}, {form->HaeufTab, 2, "StammTSL", 3, 14},
        {form->PersoTab, 3, "StammTSL", 4, 379},     {form->DesTab, 3, "Desinfekt", 2, 202},
        {form->DesTab, 7, "StammTSL", 5, 16},        {form->Listtab, 2, "Bereiche", 6, 15},
        {form->DesTab, 5, nullptr, 0, 0},
    };
    for (const Case &c : cases) {
        opened.clear();
        c.grid->SetActiveCell(c.column, 1);
        int key = grid::vk::Insert;
        form->GridKeyDown(c.grid, key, 0);
        if (!c.form) {
            EXPECT_TRUE(opened.isEmpty());
            continue;
        }
        ASSERT_EQ(opened.size(), 1) << c.form;
        EXPECT_EQ(opened.first().form, QString::fromLatin1(c.form));
        EXPECT_EQ(opened.first().code, c.code);
        EXPECT_EQ(opened.first().table, c.table);
        // Frees the parentless form before the next case, as StammTSL is opened again by later
        // ones.
        delete framework::Targets::instance().find(QString::fromLatin1(c.form));
    }
}

TEST_F(PlanungForm, AnUnchangedSaveKeepsTheRemarkAsStored)
{
    expectUnchangedSaveKeepsTheRemark(open());
}

// Another workstation writes line 5 between its display and the save of a
// changed remark: a change of that column or a deletion refuses the save
// with its message, keeps the other's state and shows the stored line, and
// nothing of the save stays (line 6's link to line 5 is not reset); a change
// of another column is kept beside the saved remark.
TEST_F(PlanungForm, ASaveWritesOnlyOverTheLineAsItWasShown)
{
    struct Case {
        const char *name;
        const char *meanwhile;
        bool refused;
        QStringList after;  // remark|line type of line 5 afterwards, none when deleted
    };
    // The two near-equal remarks require an exact comparison, ignoring neither case nor trailing
    // blanks. The last case changes a column the planner did not touch, so the save goes through
    // and leaves 12 beside the new remark.
    const Case cases[] = {
        {"remark changed", "UPDATE MV_PLANUNG SET PLA_BEMERKUNG = 'Von dort' WHERE PLA_RECID = 5", true,
         {QStringLiteral("Von dort|11")}},
        {"remark changed only in case", "UPDATE MV_PLANUNG SET PLA_BEMERKUNG = 'NOTIZ' WHERE PLA_RECID = 5", true,
         {QStringLiteral("NOTIZ|11")}},
        {"remark given a trailing blank", "UPDATE MV_PLANUNG SET PLA_BEMERKUNG = 'Notiz ' WHERE PLA_RECID = 5", true,
         {QStringLiteral("Notiz |11")}},
        {"line deleted", "DELETE FROM MV_PLANUNG WHERE PLA_RECID = 5", true, {}},
        {"line type changed", "UPDATE MV_PLANUNG SET PLA_ZEILENTYP = 12 WHERE PLA_RECID = 5", false,
         {QStringLiteral("Notiz hier|12")}},
    };
    line(6, 8, {12}, QString());
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messages().clear();
        exec(QStringLiteral("DELETE FROM MV_PLANUNG WHERE PLA_RECID = 5"));
        line(5, 7, {}, QStringLiteral("0008\\"));
        exec(QStringLiteral("DELETE FROM MV_PLANRELA WHERE PR_PLAN = 5"));
        exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES (5, 12, 0, 0)"));
        exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_STATION = '0012\\', PLA_ZEILENTYP = 11, "
                            "PLA_BEMERKUNG = 'Notiz' WHERE PLA_RECID = 5"));
        // A successful save sets this link to 0, so it has to be restored for each case.
        exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_ALTERPLAN = 5 WHERE PLA_RECID = 6"));
        changeRemarkOf(5);
        meanwhile({QString::fromLatin1(c.meanwhile)});

        form->BMAcceptClick();
        EXPECT_EQ(rows(QStringLiteral("SELECT PLA_BEMERKUNG, PLA_ZEILENTYP FROM MV_PLANUNG WHERE PLA_RECID = 5")),
                  c.after);
        // A refused save also ends in mode 0, because the stored line, or an empty screen,
        // replaces what was typed.
        EXPECT_EQ(form->FormShowMode->Value(), 0);
        if (c.refused) {
            expectOneMessage(8020, ui::Exclamation);
            EXPECT_EQ(value(QStringLiteral("SELECT PLA_ALTERPLAN FROM MV_PLANUNG WHERE PLA_RECID = 6")).toLong(), 5);
            EXPECT_EQ(form->Text1->toPlainText(),
                      c.after.isEmpty() ? QString() : c.after.first().section(QLatin1Char('|'), 0, 0));
            EXPECT_EQ(form->CurrentRecord(), c.after.isEmpty() ? 0 : 5);
        } else {
            EXPECT_TRUE(boxes().isEmpty());
            EXPECT_EQ(value(QStringLiteral("SELECT PLA_ALTERPLAN FROM MV_PLANUNG WHERE PLA_RECID = 6")).toLong(), 0);
            EXPECT_EQ(form->Text1->toPlainText(), QStringLiteral("Notiz hier"));
        }
    }
}

// Another workstation changes line 5's area list, and its relation rows as
// its save does, while the editor shows the line; the planner changes only
// the remark. The save leaves the area list as stored there, and the
// relation rows follow that list, not the one on the screen.
TEST_F(PlanungForm, RelationRowsFollowAnAreaListChangedElsewhere)
{
    area(40, QStringLiteral("D"), QStringLiteral("Station D"));
    // Stored in the order the editor lists the areas (by name), so that the
    // screen's list is the stored one as read.
    exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_STATION = '0015\\0020\\0012\\' WHERE PLA_RECID = 5"));
    open();
    changeRemarkOf(5);
    // The stored list loses 20 and 12 and gains 40, while the screen still shows 15, 20 and 12.
    meanwhile({QStringLiteral("UPDATE MV_PLANUNG SET PLA_STATION = '0015\\0040\\' WHERE PLA_RECID = 5"),
               QStringLiteral("DELETE FROM MV_PLANRELA WHERE PR_PLAN = 5 AND PR_STATION IN (12, 20)"),
               QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) "
                              "VALUES (5, 40, 40, 1)")});

    form->BMAcceptClick();
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(form->FormShowMode->Value(), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_BEMERKUNG, PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = 5")),
              QStringList{QStringLiteral("Notiz hier|0015\\0040\\")});
    // Rows taken from the screen would be 12, 15 and 20; 15 and 40 prove that the stored list
    // decided.
    EXPECT_EQ(rows(QStringLiteral("SELECT PR_STATION FROM MV_PLANRELA WHERE PR_PLAN = 5 ORDER BY PR_STATION")),
              (QStringList{"15", "40"}));
    EXPECT_EQ(form->LoadedAreas(), QStringLiteral("0015\\0040\\")) << "the stored line is shown again";
}

}  // namespace

namespace {

// Drives the editor as a user does: mouse clicks on cells, trees and
// buttons, keys to the widget with the focus.
class PlanungTyping : public PlanungForm {
protected:
    // The two areas are added before the editor is built. They have no plan lines, so they take no
    // node in the area tree and Station B keeps index 1 there.
    void SetUp() override
    {
        PlanungForm::SetUp();
        area(40, QStringLiteral("S9T"), QStringLiteral("Station 9T"));
        area(41, QStringLiteral("IT5"), QStringLiteral("Intensiv 5"));
        open();
        form->show();
        QApplication::setActiveWindow(form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }

    void clickCell(grid::SpreadGrid *g, int col, int row)
    {
        // Grid columns and rows count from 1, the model's from 0. The cell is scrolled into view
        // first, because a click needs a place inside the viewport.
        g->scrollTo(g->model()->index(row - 1, col - 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          g->visualRect(g->model()->index(row - 1, col - 1)).center());
    }
    void clickItem(QTreeWidget *tree, QTreeWidgetItem *item)
    {
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    }
    // Clicks the cell, types the text and ends with the key.
    void typeInto(grid::SpreadGrid *g, int col, int row, const QString &text, Qt::Key end = Qt::Key_Return)
    {
        clickCell(g, col, row);
        ASSERT_TRUE(g->isAncestorOf(QApplication::focusWidget()) || g->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), text);
        // The focus widget is asked for again, since typing may have opened a cell editor that now
        // has the focus.
        QTest::keyClick(QApplication::focusWidget(), end);
    }
    // Shows line 5 from the area tree under "Station B".
    void showLineUnderAreaB()
    {
        QTreeWidgetItem *areaB = form->Tree[1]->topLevelItem(1);
        ASSERT_EQ(areaB->text(0), QStringLiteral("Station B"));
        areaB->setExpanded(true);
        clickItem(form->Tree[1], areaB->child(0));
        ASSERT_EQ(form->CurrentRecord(), 5);
        ASSERT_EQ(form->CurrentAreaName(), QStringLiteral("Station B"));
    }
    QStringList areaRow(int row) const
    {
        return {form->Listtab->cellText(1, row), form->Listtab->cellText(2, row), form->Listtab->cellText(3, row)};
    }
    qint32 planOf(QTreeWidgetItem *item) const
    {
        // A tree without a current item gives 0, the value for no line, so a comparison fails
        // instead of crashing.
        return item ? PlanTreeKeys::PlanNumber(item->data(0, OCXTools::TreeKeyRole).toString()) : 0;
    }
};

TEST_F(PlanungTyping, ATypedAreaCodeIsLookedUpAndSavedWithTheLine)
{
    showLineUnderAreaB();
    const qint32 marked = TabTools::GetCellBackColor(form->Listtab, 1, 2);
    ASSERT_NE(marked, TabTools::GetCellBackColor(form->Listtab, 1, 1)) << "Station B is the marked area";

    // Rows 4 and 5 follow the three areas of the line, so the second case builds on the first. The
    // code is found whatever its case, iT5 as IT5, and either key ends the edit.
    const struct {
        const char *code;
        Qt::Key end;
        int row;
        QStringList filled;
    } cases[] = {
        {"S9T", Qt::Key_Return, 4, {"40", "S9T", "Station 9T"}},
        {"iT5", Qt::Key_Tab, 5, {"41", "IT5", "Intensiv 5"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        typeInto(form->Listtab, 2, c.row, QString::fromLatin1(c.code), c.end);
        EXPECT_EQ(areaRow(c.row), c.filled);
        EXPECT_EQ(form->AnzahlStat->text(), QString::number(c.row));
        EXPECT_EQ(form->FormShowMode->Value(), 1);
        EXPECT_TRUE(boxes().isEmpty());
        // The current area stays marked, and only it.
        EXPECT_EQ(TabTools::GetCellBackColor(form->Listtab, 3, 2), marked);
        EXPECT_NE(TabTools::GetCellBackColor(form->Listtab, 3, c.row), marked);
    }

    QTest::mouseClick(form->BMAccept, Qt::LeftButton);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(form->FormShowMode->Value(), 0);
    // The grid's order is stored: 15, 20 and 12 by name, then the two typed areas at the end.
    EXPECT_EQ(value(QStringLiteral("SELECT PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = 5")).toString(),
              QStringLiteral("0015\\0020\\0012\\0040\\0041\\"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_PLAN = 5 AND PR_STATION IN (40, 41)"))
                  .toLong(),
              2);
    // The reloaded line lists the areas by name and marks Station B.
    ASSERT_EQ(areaRow(4), (QStringList{"20", "B", "Station B"}));
    EXPECT_EQ(TabTools::GetCellBackColor(form->Listtab, 1, 4), marked);
}

TEST_F(PlanungTyping, AnUnknownTypedAreaCodeLeavesTheRowEmptyAndSaysSoWhenTheClinicAsks)
{
    showLineUnderAreaB();
    // The clinic's setting "GefundenMelden" decides whether the search says it found nothing.
    for (const bool say : {true, false}) {
        SCOPED_TRACE(say);
        GLOBAL::ProjektDefaults().SCDisplayNotFound = say;
        testsupport::messages().clear();
        typeInto(form->Listtab, 2, 4, QStringLiteral("XY9"));
        if (say) {
            ASSERT_EQ(boxes().size(), 1);
            EXPECT_TRUE(boxes().first().text.startsWith(QStringLiteral("MSG540 "))) << boxes().first().text.toStdString();
        } else {
            EXPECT_TRUE(boxes().isEmpty());
        }
        // The unknown code is cleared, so the second round types into the same empty row 4.
        EXPECT_EQ(areaRow(4), (QStringList{"", "", ""}));
        EXPECT_EQ(form->AnzahlStat->text(), QStringLiteral("3"));
    }
    // The designation column looks up by the beginning of the name.
    typeInto(form->Listtab, 3, 4, QStringLiteral("Station 9"));
    EXPECT_EQ(areaRow(4), (QStringList{"40", "S9T", "Station 9T"}));
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(PlanungTyping, ASavedNewLineBecomesTheCurrentNodeOfEachTree)
{
    showLineUnderAreaB();
    QTest::mouseClick(form->BMAccept, Qt::LeftButton);
    ASSERT_TRUE(form->IsNewLine());
    typeInto(form->Objekttab, 2, 1, QStringLiteral("O8"));
    typeInto(form->Listtab, 2, 1, QStringLiteral("B"));
    typeInto(form->Listtab, 2, 2, QStringLiteral("C"));
    ASSERT_EQ(areaRow(2), (QStringList{"12", "C", "Station C"}));
    QTest::mouseClick(form->HYGCHK, Qt::LeftButton);
    ASSERT_TRUE(form->HYGCHK->isChecked());
    QTest::mouseClick(form->BMAccept, Qt::LeftButton);
    ASSERT_TRUE(boxes().isEmpty());
    const qint32 saved = form->CurrentRecord();
    ASSERT_GT(saved, 5);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(planOf(form->Tree[i]->currentItem()), saved);
    }
    // The new line stands under both Station B and Station C, so the choice of node is a real one.
    ASSERT_TRUE(form->Tree[1]->currentItem()->parent());
    EXPECT_EQ(form->Tree[1]->currentItem()->parent()->text(0), QStringLiteral("Station B"))
        << "under the area that was shown";
}

}  // namespace

TEST_F(PlanungForm, CloseBoxAsksBeforeAChangedLineIsLost)
{
    const struct {
        const char *name;
        int answer;
        bool closes;
        const char *stored;
    } cases[] = {
        {"save", ui::AnswerYes, true, "Neue Notiz"},
        {"discard", ui::AnswerNo, true, "Notiz"},
        {"cancel", ui::AnswerCancel, false, "Notiz"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The first case stores a new remark, so each round puts Notiz back before the editor
        // reads it.
        exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_BEMERKUNG = 'Notiz' WHERE PLA_RECID = 5"));
        testsupport::messages().clear();
        open();
        form->show();
        form->BufToScr(5);
        form->Text1->selectAll();
        QTest::keyClicks(form->Text1, QStringLiteral("Neue Notiz"));
        ASSERT_EQ(form->FormShowMode->Value(), 1);
        testsupport::messages().answerNext(c.answer);
        EXPECT_EQ(form->close(), c.closes);
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes().first().text, QStringLiteral("MSG2595 [Planung Bereiche]"));
        EXPECT_EQ(boxes().first().style, ui::Question | ui::YesNoCancel);
        EXPECT_EQ(value(QStringLiteral("SELECT PLA_BEMERKUNG FROM MV_PLANUNG WHERE PLA_RECID = 5")).toString(),
                  QString::fromUtf8(c.stored));
        if (!c.closes) {
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->Text1->toPlainText(), QStringLiteral("Neue Notiz"));
            EXPECT_EQ(form->FormShowMode->Value(), 1);
        }
        delete form.data();
    }
}

TEST_F(PlanungForm, AHalfBuiltLineWhoseSaveIsRefusedKeepsTheEditorOpen)
{
    open();
    form->show();
    form->BMAccept->click();
    // Yes asks for a save, which fails for want of an object; close must then be refused, or the
    // line would be lost. The question and the failure make two boxes.
    testsupport::messages().answerNext(ui::AnswerYes);
    EXPECT_FALSE(form->close());
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_EQ(boxes().last().text, QStringLiteral(" Sie müssen mindestens ein Objekt auswählen"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->IsNewLine());
    EXPECT_EQ(form->FormShowMode->Value(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANUNG")).toLong(), 1);
}

// The frequency and the staff grid each open a window of the same name: each
// is asked in turn, and Cancel at the second keeps both and the editor.
TEST_F(PlanungForm, EachLookUpWindowOfTheSameNameIsAskedBeforeTheEditorCloses)
{
    QList<QPointer<LookUpWithWork>> lookUps;
    framework::Targets::instance().registerForm(QStringLiteral("StammTSL"), [&lookUps](QWidget *owner) {
        auto *lookUp = new LookUpWithWork;
        // As a window with the editor as its parent it stands alone on the screen, yet is
        // destroyed along with the editor.
        lookUp->setParent(owner, Qt::Window);
        lookUp->setWindowTitle(QStringLiteral("Katalog %1").arg(lookUps.size() + 1));
        lookUps << lookUp;
        return lookUp;
    });
    open();
    form->show();
    form->BufToScr(5);
    for (grid::SpreadGrid *g : {form->HaeufTab, form->PersoTab}) {
        g->SetActiveCell(2, 1);
        int key = grid::vk::Insert;
        form->GridKeyDown(g, key, 0);
    }
    ASSERT_EQ(lookUps.size(), 2);
    ASSERT_TRUE(lookUps[0] && lookUps[1]);

    // No at the first window must not close it yet: Cancel at the second keeps both, so the
    // answers are collected before a window is closed.
    testsupport::messages().answerNext(ui::AnswerNo);
    testsupport::messages().answerNext(ui::AnswerCancel);
    EXPECT_FALSE(form->close());
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_EQ(boxes().at(0).text, QStringLiteral("MSG2595 [Katalog 1]"));
    EXPECT_EQ(boxes().at(1).text, QStringLiteral("MSG2595 [Katalog 2]"));
    EXPECT_TRUE(form->isVisible());
    ASSERT_TRUE(lookUps[0] && lookUps[1]);
    EXPECT_TRUE(lookUps[0]->isVisible());
    EXPECT_TRUE(lookUps[1]->isVisible());

    // Both discarded: the editor closes, and both go with it unasked.
    testsupport::messages().answerNext(ui::AnswerNo);
    testsupport::messages().answerNext(ui::AnswerNo);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(boxes().size(), 4);
    for (const QPointer<LookUpWithWork> &lookUp : lookUps)
        EXPECT_TRUE(lookUp.isNull() || !lookUp->isVisible());
}

TEST_F(PlanungForm, TheCatalogueFormsItOpenedAreAskedBeforeTheEditorCloses)
{
    QPointer<LookUpWithWork> lookUp;
    framework::Targets::instance().registerForm(QStringLiteral("StammTSL"), [&lookUp](QWidget *owner) {
        lookUp = new LookUpWithWork;
        lookUp->setParent(owner, Qt::Window);
        lookUp->setWindowTitle(QStringLiteral("Katalog Häufigkeiten"));
        return lookUp.data();
    });
    open();
    form->show();
    form->BufToScr(5);
    form->HaeufTab->SetActiveCell(2, 1);
    int key = grid::vk::Insert;
    form->GridKeyDown(form->HaeufTab, key, 0);
    ASSERT_TRUE(lookUp);
    ASSERT_TRUE(lookUp->isVisible());
    form->Text1->selectAll();
    QTest::keyClicks(form->Text1, QStringLiteral("Neue Notiz"));

    // The line is saved and the catalogue form's work kept: both stay open.
    testsupport::messages().answerNext(ui::AnswerYes);
    testsupport::messages().answerNext(ui::AnswerCancel);
    EXPECT_FALSE(form->close());
    // The editor's own question comes first, the catalogue form's second. The saved remark stays
    // saved although the closing was called off.
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_EQ(boxes().at(1).text, QStringLiteral("MSG2595 [Katalog Häufigkeiten]"));
    EXPECT_EQ(value(QStringLiteral("SELECT PLA_BEMERKUNG FROM MV_PLANUNG WHERE PLA_RECID = 5")).toString(),
              QStringLiteral("Neue Notiz"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(lookUp->isVisible());

    // Its work discarded: both close, the catalogue form without a second question.
    testsupport::messages().answerNext(ui::AnswerNo);
    // The line was saved the first time, so one question is left, which makes three boxes. Closing
    // along with the editor must not count as a save in the form.
    EXPECT_TRUE(form->close());
    EXPECT_EQ(boxes().size(), 3);
    EXPECT_TRUE(lookUp.isNull() || !lookUp->isVisible());
    EXPECT_EQ(lookUp ? lookUp->saves : 0, 0);
}

namespace {

// The plan editor with the cancel button's own caption, so that its access
// key is there as in the program.
class PlanungKeys : public PlanungForm {
protected:
    // Replaces one caption and leaves the others to the base. The ampersand makes B the access
    // key, so Alt+B presses the cancel button.
    QString textOf(int n) const override
    {
        return n == 7 ? QStringLiteral("A&bbrechen") : PlanungForm::textOf(n);
    }
};

// Held Alt, D (Datei from habit, the menus shut), then B: the new line and its
// resolved code stay, and the cancel button is not pressed. Alt+B on its own
// still cancels. The keys come as the window system gives them.
TEST_F(PlanungKeys, AltLetterOfHabitThenBKeepsTheNewLine)
{
    ui::InstallAltLetterFilter(*qApp);
    open();
    form->show();
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QTest::mouseClick(form->BMAccept, Qt::LeftButton);
    ASSERT_EQ(form->FormShowMode->Value(), 1);
    ASSERT_EQ(form->BMEnd->text(), QStringLiteral("A&bbrechen"));
    // Starting a new line puts the focus into the object grid, so the code can be typed at once.
    ASSERT_TRUE(form->Objekttab->isAncestorOf(QApplication::focusWidget()) || form->Objekttab->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("O8"));
    // Ctrl+Tab ends the edit and so triggers the look-up; the designation shows that the code was
    // resolved before Alt is held.
    testsupport::windowKeyClick(form, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(form->Objekttab->cellText(3, 1), QStringLiteral("Abfluss"));

    // Both letters fall within one hold of Alt, which is what sets this apart from the single b
    // below.
    testsupport::holdAltAndType(form, QStringLiteral("db"));
    EXPECT_FALSE(form->BMEnd->isDown()) << "the cancel button was pressed";
    // A button press may take effect later through queued events, so they are run before the line
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->FormShowMode->Value(), 1);
    EXPECT_EQ(form->Objekttab->cellText(2, 1), QStringLiteral("O8"));
    EXPECT_EQ(form->Objekttab->cellText(3, 1), QStringLiteral("Abfluss"));

    testsupport::holdAltAndType(form, QStringLiteral("b"));
    // The cancel is waited for, up to 5 seconds, as its effect need not be there when the key call
    // returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->FormShowMode->Value() == 0; }, 5000)) << "Alt+B alone cancels";
    EXPECT_TRUE(boxes().isEmpty());
}

}  // namespace
