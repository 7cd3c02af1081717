/*
 * Exercises the editor that serves three kinds of plan text, chosen by the number in the hand-over
 * values before the form is built. The fixture stores one line per kind, 5, 6 and 7, and open
 * builds the form for the kind asked for. Tests then mostly call the form's handlers directly, as
 * a grid, tree or button would, and compare the screen, the recorded message boxes and the
 * database. The later tests work on the formatted text box, where a selection must be set before a
 * toolbar key is sent, because the toolbar acts on what is selected.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "framework/EditEditor.h"
#include "framework/EditRTF.h"
#include "framework/EditToolbar.h"
#include "framework/OCXTools.h"
#include "framework/TabTools.h"
#include "planning/PlanTrees.h"
#include "planning/PlanungAW.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/KeyState.h"
#include "tests/planning/PlanningFixture.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"

namespace {

class PlanungAWForm : public PlanningFixture {
protected:
    void SetUp() override
    {
        PlanningFixture::SetUp();
        // The form under test sees keys through this fake, which TearDown must take out again
        // before the member is destroyed.
        ui::KeyState::install(&keys);
        GLOBAL::ProjektDefaults().UserCanDel = true;
        group(1, 10, QStringLiteral("Allgemein"));
        object(7, QStringLiteral("O7"), QStringLiteral("Händedesinfektion"), 1, 40);
        object(8, QStringLiteral("O8"), QStringLiteral("Mundpflege"), 1, 10);
        object(12345, QStringLiteral("O9"), QStringLiteral("Sondenkost"), 1, 20);
        exec(QStringLiteral("UPDATE MV_CHECKPOINT SET CHE_CHECKPOINT = 1 WHERE CHE_RECID <> 7"));
        area(31, QStringLiteral("M1"), QStringLiteral("Merkblatt Hände"), 0);
        area(32, QStringLiteral("M2"), QStringLiteral("Merkblatt Besucher"), 0);
        // The last argument keeps this entry out of the tree, while the entry grid still lists it.
        area(33, QStringLiteral("M3"), QStringLiteral("Merkblatt intern"), 0, 1);
        area(41, QStringLiteral("P1"), QStringLiteral("Pflege Station 1"), 2);
        area(51, QStringLiteral("A1"), QStringLiteral("Endoskope"), 3);
        // A leaflet under three entries, one of them not printed.
        line(5, 7, {31, 32, 33}, QString(), 1);
        // The three tildes come back on the screen as an apostrophe: the text box shows It's. Line
        // type 2 shows as the second choice, index 1.
        exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_RTFWARUM = '{\\rtf1 It~~~s}', PLA_BEMERKUNG = 'Notiz', "
                            "PLA_ZEILENTYP = 2 WHERE PLA_RECID = 5"));
        // The stored kind is not the hand-over number for leaflets: opened as 2, stored as 1. For
        // 3 and 4 both are the same.
        line(6, 8, {41}, QString(), 3);
        line(7, 8, {51}, QString(), 4);
    }

    void TearDown() override
    {
        // The form goes first, while the database and the key state are still there. A test that
        // deleted it itself has left the pointer null, and deleting null does nothing.
        delete form;
        Edit::SetHyperlinkDialog({});
        Edit::UnloadEditor();
        ui::KeyState::install(nullptr);
        PlanningFixture::TearDown();
    }

    PlanungAW *open(int kind, bool hygieneplan = false)
    {
        // Both values must be in place before the constructor runs, as the form keeps its kind
        // from then on.
        framework::HandOver().PlanungsArt = kind;
        framework::HandOver().IstHygieneplan = hygieneplan;
        form = new PlanungAW;
        // A closed form has to survive for the checks after close and for the delete in TearDown.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        return form;
    }

    // Selects characters from..to (positions of the box's text).
    void select(int from, int length)
    {
        // The second number is a count, not an end: select(6, 17) covers positions 6 to 22. The
        // change handler is called by hand so that the toolbar follows.
        form->RTFWARUM->setSelStart(from);
        form->RTFWARUM->setSelLength(length);
        form->RTFWARUMSelChange();
    }

    // Presses or releases a check button as a click does.
    void click(const char *key, bool pressed)
    {
        QAction *a = form->button(QString::fromLatin1(key));
        ASSERT_NE(a, nullptr) << key;
        // A clicked check button already has its new state when its handler runs, so the state is
        // set before the key is sent.
        a->setChecked(pressed);
        form->tbButtonClick(QString::fromLatin1(key));
    }

    ui::FakeKeyState keys;
    QPointer<PlanungAW> form;
};

TEST_F(PlanungAWForm, EachKindHasItsCaptionsAndLines)
{
    const struct {
        int kind;
        const char *caption, *tag, *listLabel, *frame;
        int areas;
        bool expandButton;
    } cases[] = {
        {2, "Planung Merkblätter", "PLANUNGABLAUF", "Merkblatt", "Objekt und Anweisungen", 2, true},
        {3, "Planung Pflegestandards", "PLANUNGPFLEGESTANDARD", "Pflegestandard", "Pflegestandards", 1, false},
        {4, "Planung Aufbereitung", "AUFBEREITUNG", "Aufbereitung", "Aufbereitung", 1, false},
    };
    for (const auto &c : cases) {
        open(c.kind);
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(form->property("Tag").toString(), QString::fromLatin1(c.tag));
        EXPECT_EQ(form->ListtabLab->text(), QString::fromUtf8(c.listLabel));
        EXPECT_EQ(form->ObjFrame->title(), QString::fromUtf8(c.frame));
        EXPECT_EQ(form->Tree->topLevelItemCount(), c.areas) << "entries not printed hide their lines";
        EXPECT_EQ(!form->BMtvExpand->isHidden(), c.expandButton);
        // Nothing is loaded, so accept starts a new line, and the frame then shows the common
        // title whatever the kind.
        form->BMAcceptClick();
        EXPECT_EQ(form->ObjFrame->title(), QStringLiteral("Objekt und Anweisungen"));
        form->BMEndClick();
        delete form;
    }
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(PlanungAWForm, ALeafletUnderSeveralEntriesShowsUnderEach)
{
    open(2);
    ASSERT_EQ(form->Tree->topLevelItemCount(), 2);
    EXPECT_EQ(form->Tree->topLevelItem(0)->text(0), QStringLiteral("Merkblatt Besucher"));
    EXPECT_TRUE(form->Tree->topLevelItem(0)->isExpanded());
    // Merkblatt Besucher sorts before Merkblatt Hände, so index 1 is the entry with id 31.
    QTreeWidgetItem *leaf = form->Tree->topLevelItem(1)->child(0);
    EXPECT_EQ(leaf->text(0), QStringLiteral("Händedesinfektion"));
    EXPECT_TRUE(leaf->data(0, OCXTools::TreeKeyRole).toString().startsWith(QStringLiteral("D5-")));
    form->TreeNodeClick(leaf);
    EXPECT_EQ(form->CurrentRecord(), 5);
    EXPECT_EQ(form->ObjFrame->title(), QStringLiteral("[5]"));
    EXPECT_EQ(form->RTFWARUM->text(), QStringLiteral("It's"));
    EXPECT_EQ(form->Zeilentyp->currentIndex(), 1);
    // Row 3 of column 3. The designations order the rows as 32, 31, 33, unlike the stored 31, 32,
    // 33, and the entry without print is among them.
    EXPECT_EQ(form->Listtab->cellText(3, 3), QStringLiteral("Merkblatt intern")) << "sorted by designation";

    // The first click on the expand button collapses, the second expands.
    form->BMtvExpandClick();
    EXPECT_FALSE(form->Tree->topLevelItem(0)->isExpanded());
    form->BMtvExpandClick();
    EXPECT_TRUE(form->Tree->topLevelItem(0)->isExpanded());
}

TEST_F(PlanungAWForm, ACareStandardIsSavedWithItsKindWhateverTheRowHeld)
{
    // Fills columns that a care standard does not use, so that the save has something to clear.
    exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_HYGGUELTIGKEIT = 1, PLA_DESGUELTIGKEIT = 1, PLA_WIE = 'x', "
                        "PLA_RTFWIE = 'y', PLA_OBJEKTEXT = '0007\\', PLA_HAEUFIGKEIT = '0001\\', "
                        "PLA_PERSONAL = '0001\\', PLA_DESINFEKTION = '0001~0000\\' WHERE PLA_RECID = 6"));
    open(3);
    form->BufToScr(6);
    // The print dialog may change the hand-over kind meanwhile.
    framework::HandOver().PlanungsArt = 2;
    form->Text1->setText(QStringLiteral("neu"));
    form->BMAcceptClick();
    EXPECT_TRUE(boxes().isEmpty());
    // Reads as kind 3, four flags at 0, two emptied texts, four columns set to NULL, then the new
    // remark, object 8 and entry 41.
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_ABLAUF, PLA_HYGGUELTIGKEIT, PLA_DESGUELTIGKEIT, PLA_PROGUELTIGKEIT, "
                                  "PLA_AUSGUELTIGKEIT, PLA_WIE, PLA_RTFWIE, PLA_OBJEKTEXT, PLA_HAEUFIGKEIT, "
                                  "PLA_PERSONAL, PLA_DESINFEKTION, PLA_BEMERKUNG, PLA_OBJEKT, PLA_STATION "
                                  "FROM MV_PLANUNG WHERE PLA_RECID = 6")),
              QStringList{"3|0|0|0|0|||NULL|NULL|NULL|NULL|neu|8|0041\\"});
    EXPECT_EQ(form->FormShowMode->Value(), 0);
}

TEST_F(PlanungAWForm, CloseBoxSavesAChangedLineWhenAskedTo)
{
    open(2);
    form->show();
    form->BufToScr(5);
    form->Text1->selectAll();
    QTest::keyClicks(form->Text1, QStringLiteral("Neue Notiz"));
    ASSERT_EQ(form->FormShowMode->Value(), 1);
    // The answer is queued beforehand because the box is raised and answered inside close.
    testsupport::messages().answerNext(ui::AnswerYes);
    EXPECT_TRUE(form->close());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, QStringLiteral("MSG2595 [%1]").arg(form->windowTitle()));
    EXPECT_EQ(value(QStringLiteral("SELECT PLA_BEMERKUNG FROM MV_PLANUNG WHERE PLA_RECID = 5")).toString(),
              QStringLiteral("Neue Notiz"));
}

TEST_F(PlanungAWForm, NewLeafletKeepsTheEntriesAndLargeIds)
{
    open(2);
    form->BufToScr(5);
    form->BMAcceptClick();
    EXPECT_TRUE(form->RTFWARUM->text().isEmpty());
    EXPECT_TRUE(form->Objekttab->cellText(3, 1).isEmpty());
    EXPECT_EQ(form->Listtab->cellText(3, 1), QStringLiteral("Merkblatt Besucher")) << "entries stay for the new line";
    EXPECT_EQ(form->Objekttab->cellText(3, 0), QStringLiteral("Checkpunkt"));
    form->BMAcceptClick();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, QStringLiteral(" Sie müssen mindestens ein Objekt auswählen"));
    // Without the hygiene plan flag checkpoints are offered.
    form->Objekttab->setCellText(2, 1, QStringLiteral("O9"));
    // Writing the cell alone looks nothing up; this call stands for the end of the edit and fills
    // the designation from the code.
    form->ObjekttabEditMode(2, 1, 0, true);
    EXPECT_EQ(form->Objekttab->cellText(3, 1), QStringLiteral("Sondenkost"));
    EXPECT_EQ(form->Objekttab->cellText(3, 0), QStringLiteral("Checkpunkt [1]"));
    form->RTFWARUM->setText(QStringLiteral("Text"));
    form->BMAcceptClick();
    EXPECT_EQ(boxes().size(), 1);
    const qint32 recid = form->CurrentRecord();
    EXPECT_GT(recid, 7);
    // The five-digit object id comes through whole, and the entries are stored in the order of the
    // grid, 32 before 31.
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_OBJEKT, PLA_STATION, PLA_ABLAUF, PLA_WARUM FROM MV_PLANUNG "
                                  "WHERE PLA_RECID = %1")
                       .arg(recid)),
              QStringList{"12345|0032\\0031\\0033\\|1|Text"});
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_PLAN = %1").arg(recid)).toLong(), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_PLAN = 5")).toLong(), 3);
    EXPECT_EQ(form->Tree->topLevelItem(0)->childCount(), 2) << "the tree is filled again";
    ASSERT_TRUE(form->Tree->currentItem());
    EXPECT_EQ(PlanTreeKeys::PlanNumber(form->Tree->currentItem()->data(0, OCXTools::TreeKeyRole).toString()), recid)
        << "the saved line is the current one";
}

TEST_F(PlanungAWForm, InputCheckLooksAtTheFirstEntryRow)
{
    open(2);
    form->BMAcceptClick();
    form->Objekttab->setCellText(2, 1, QStringLiteral("O8"));
    form->ObjekttabEditMode(2, 1, 0, true);
    TabTools::TabClearAll({form->Listtab});
    // The block covers columns 1 to 3 of rows 2 and 3, so two entries stand in the grid while row
    // 1 is empty, and the save is still refused.
    TabTools::SetBlockClip(form->Listtab, 1, 2, 3, 3, QStringLiteral("31\tM1\tMerkblatt Hände\r\n32\tM2\tBesucher"));
    form->BMAcceptClick();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, QStringLiteral(" Sie müssen mindestens eine Station auswählen"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANUNG")).toLong(), 3);
}

TEST_F(PlanungAWForm, EntrySearchOffersOnlyTheKindsEntries)
{
    open(4);
    form->BMAcceptClick();
    const struct {
        const char *typed;
        const char *id;
    } cases[] = {{"A1", "51"}, {"M1", ""}, {"P1", ""}};
    // Kind 4 takes entries of type 3, so A1 finds 51, while the leaflet M1 and the care standard
    // P1 leave the id empty.
    for (const auto &c : cases) {
        TabTools::TabClearAll({form->Listtab});
        form->Listtab->setCellText(2, 1, QString::fromLatin1(c.typed));
        form->ListtabEditMode(2, 1, 0, true);
        EXPECT_EQ(form->Listtab->cellText(1, 1), QString::fromLatin1(c.id)) << c.typed;
    }
}

TEST_F(PlanungAWForm, AFailedSaveLeavesTheLineUnchanged)
{
    open(2);
    form->BufToScr(5);
    // Saving a stored line updates its relation rows, so the trigger makes the save fail there;
    // the old remark then shows that no part of the line was written.
    exec(QStringLiteral("CREATE TRIGGER no_rela BEFORE UPDATE ON MV_PLANRELA BEGIN SELECT RAISE(ABORT, 'Relation "
                        "gesperrt'); END"));
    form->Text1->setText(QStringLiteral("geändert"));
    form->BMAcceptClick();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.startsWith(QStringLiteral("Fehler beim Speichern der PlanRela Daten")));
    EXPECT_TRUE(boxes().first().text.contains(QStringLiteral("Relation gesperrt"))) << "the database's reason";
    EXPECT_EQ(value(QStringLiteral("SELECT PLA_BEMERKUNG FROM MV_PLANUNG WHERE PLA_RECID = 5")).toString(),
              QStringLiteral("Notiz"));
}

TEST_F(PlanungAWForm, DeleteRemovesEveryNodeOfTheLine)
{
    // With this setting delete asks first, and the queued Yes lets it go on.
    VBTools::SetGlobalValue(VBTools::GVLoeschAbfrage, vb::Variant(1));
    open(2);
    form->BufToScr(5);
    testsupport::messages().answerNext(ui::AnswerYes);
    form->BMDelClick();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANUNG WHERE PLA_RECID = 5")).toLong(), 0);
    ASSERT_EQ(form->Tree->topLevelItemCount(), 2) << "entry nodes stay";
    EXPECT_EQ(form->Tree->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(form->Tree->topLevelItem(1)->childCount(), 0);
}

TEST_F(PlanungAWForm, HandBackAndJump)
{
    open(3);
    form->SeekTab->setCellText(5, 1, QStringLiteral("7"));
    form->SeekTabEditMode(5, 1, true);
    ASSERT_EQ(boxes().size(), 1) << "a line of another kind";
    EXPECT_EQ(form->CurrentRecord(), 0);
    form->SeekTab->setCellText(5, 1, QStringLiteral("6"));
    form->SeekTabEditMode(5, 1, true);
    EXPECT_EQ(form->CurrentRecord(), 6);
    framework::HandOverValues &h = framework::HandOver();
    // Code 36 sends the text to the entry grid and 31 to the object grid. Row 1 already holds
    // entry 41, so P1 fills row 2 with the same entry again.
    h.TabCallBackCode = 36;
    h.TabCallBackText = QStringLiteral("P1");
    form->TabCallBack->pulse();
    EXPECT_EQ(form->Listtab->cellText(1, 2), QStringLiteral("41"));
    h.TabCallBackCode = 31;
    h.TabCallBackText = QStringLiteral("O9");
    form->TabCallBack->pulse();
    EXPECT_EQ(form->Objekttab->cellText(2, 1), QStringLiteral("O8")) << "the one object row is taken";
}

// ---- The text edited in place ----

TEST_F(PlanungAWForm, LinkMarkerGoesBeforeTheSelectedWords)
{
    open(2);
    form->BufToScr(5);
    form->RTFWARUM->setText(QStringLiteral("Bitte hier klicken dann weiter"));
    QString target = QStringLiteral("http://t.example");
    // The dialog is replaced by a function that reads target by reference, so the test can empty
    // it later to stand for a cancelled dialog.
    Edit::SetHyperlinkDialog([&target](EditRTF &editor) { editor.Link->setText(target); });
    select(6, 17);  // "hier klicken dann"
    form->tbButtonClick(QStringLiteral("link"));
    // The marker closes with 3, the number of words that were selected, and stands right before
    // the first of them.
    EXPECT_EQ(form->RTFWARUM->text(),
              QStringLiteral("Bitte [HYPERLINK http://t.example,3]hier klicken dann weiter"));
    EXPECT_EQ(form->RTFWARUM->selLength(), 0);

    // Cancelled: nothing is inserted; nothing selected: the message.
    target.clear();
    select(0, 5);
    form->tbButtonClick(QStringLiteral("link"));
    EXPECT_TRUE(form->RTFWARUM->text().startsWith(QStringLiteral("Bitte [HYPERLINK")));
    select(0, 0);
    form->tbButtonClick(QStringLiteral("link"));
    ASSERT_EQ(boxes().size(), 1);
}

TEST_F(PlanungAWForm, RaisingShrinksTheSelectionAndReleasingRestoresIt)
{
    open(2);
    form->BufToScr(5);
    form->RTFWARUM->setText(QStringLiteral("aaa bbb ccc"));
    select(0, 11);
    form->RTFWARUM->setSelFontSize(10);
    select(8, 3);
    form->RTFWARUM->setSelFontSize(12);
    // Mixed sizes: the size before the selection (10) decides.
    select(4, 7);
    click("hoch", true);
    select(4, 7);
    // A fifth off 10 gives 8, for the 12-point word as well.
    EXPECT_EQ(form->RTFWARUM->selFontSize().toDouble(), 8.0);
    EXPECT_GT(form->RTFWARUM->selCharOffset().toDouble(), 0);
    click("hoch", false);
    select(4, 7);
    // Releasing gives the whole selection 10, so the last word has lost its 12 and is set again
    // below.
    EXPECT_EQ(form->RTFWARUM->selFontSize().toDouble(), 10.0);
    EXPECT_EQ(form->RTFWARUM->selCharOffset().toDouble(), 0);

    // One size (12): "tief" lowers it by a fifth, "hoch" shows released.
    select(8, 3);
    form->RTFWARUM->setSelFontSize(12);
    click("tief", true);
    select(8, 3);
    // A fifth off 12 is 9.6, which arrives as 9.
    EXPECT_EQ(form->RTFWARUM->selFontSize().toDouble(), 9.0);
    EXPECT_LT(form->RTFWARUM->selCharOffset().toDouble(), 0);
    EXPECT_TRUE(form->button(QStringLiteral("tief"))->isChecked());
    EXPECT_FALSE(form->button(QStringLiteral("hoch"))->isChecked());
}

TEST_F(PlanungAWForm, ButtonsFollowTheSelection)
{
    open(2);
    form->BufToScr(5);
    form->RTFWARUM->setText(QStringLiteral("fett normal"));
    select(0, 4);
    click("bold", true);
    // A caret inside the bold word presses the button without anything selected; five characters
    // from position 2 take in bold and normal ones and make it mixed.
    select(1, 0);
    EXPECT_TRUE(form->button(QStringLiteral("bold"))->isChecked());
    EXPECT_FALSE(Edit::IsMixed(form->button(QStringLiteral("bold"))));
    EXPECT_FALSE(form->button(QStringLiteral("Cut"))->isEnabled()) << "nothing selected";
    select(2, 5);
    EXPECT_TRUE(Edit::IsMixed(form->button(QStringLiteral("bold"))));
    EXPECT_TRUE(form->button(QStringLiteral("Cut"))->isEnabled());
    EXPECT_TRUE(form->button(QStringLiteral("del"))->isEnabled());

    // A size missing from the list shows as text.
    select(5, 6);
    form->RTFWARUM->setSelFontSize(13);
    form->RTFWARUMSelChange();
    EXPECT_EQ(form->SizeCMB->currentText(), QStringLiteral("13"));
    // The whole text now has two sizes, so the size box turns grey.
    select(0, 11);
    EXPECT_TRUE(form->SizeCMB->property("grey").toBool());

    click("centr", true);
    EXPECT_TRUE(form->button(QStringLiteral("centr"))->isChecked());
    EXPECT_FALSE(form->button(QStringLiteral("left"))->isChecked());
}

TEST_F(PlanungAWForm, CopyAndPasteKeepTheFormat)
{
    open(2);
    form->BufToScr(5);
    form->RTFWARUM->setText(QStringLiteral("fett und mehr"));
    select(0, 4);
    click("bold", true);
    form->tbButtonClick(QStringLiteral("Copy"));
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(richtext::RichTextBox::clipboardHasRtf());
    // The text has 13 characters, so the caret stands at its end and the pasted word occupies 13
    // to 16.
    select(13, 0);
    form->Paste();
    select(13, 4);
    EXPECT_EQ(form->RTFWARUM->selText(), QStringLiteral("fett"));
    EXPECT_TRUE(form->RTFWARUM->selBold().toBool());
    form->Cut();
    EXPECT_EQ(form->RTFWARUM->text(), QStringLiteral("fett und mehr"));
    form->CheckCutCopyPaste();
    EXPECT_TRUE(form->button(QStringLiteral("paste"))->isEnabled());
    EXPECT_EQ(form->FormShowMode->Value(), 1);
}

TEST_F(PlanungAWForm, ColourComesFromTheColourDialog)
{
    open(2);
    form->BufToScr(5);
    form->RTFWARUM->setText(QStringLiteral("rot"));
    select(0, 3);
    testsupport::dialogs().answerNext(ui::DialogAnswer::chosenColor(QColor(255, 0, 0)));
    form->tbButtonClick(QStringLiteral("color"));
    select(0, 3);
    // Red sits in the lowest byte of the colour number, so full red reads as 255.
    EXPECT_EQ(form->RTFWARUM->selColor().toLong(), 255);
    testsupport::dialogs().answerNext(ui::DialogAnswer::cancel());
    form->tbButtonClick(QStringLiteral("color"));
    select(0, 3);
    EXPECT_EQ(form->RTFWARUM->selColor().toLong(), 255);
}

TEST_F(PlanungAWForm, PrintUsesCallerThreeAndKeepsTheKind)
{
    QList<PrintCall> calls;
    fakePrintDialog(&calls);
    open(2, true);
    form->ToolbarButtonClick(1);
    ASSERT_EQ(calls.size(), 1);
    // The number 3 goes with this editor, whereas the area editor passes 1. The stored kind of
    // leaflets, 1, must come through the call unchanged.
    EXPECT_EQ(calls[0].caller, 3);
    EXPECT_EQ(calls[0].topic, 4);
    EXPECT_EQ(calls[0].formMode, 0);
    EXPECT_EQ(form->Kind().ablauf, 1);
}

TEST_F(PlanungAWForm, AnUnchangedSaveKeepsTheRemarkAsStored)
{
    expectUnchangedSaveKeepsTheRemark(open(2));
}

}  // namespace
