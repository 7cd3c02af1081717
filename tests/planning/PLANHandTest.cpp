#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "framework/DesInfoService.h"
#include "framework/OCXTools.h"
#include "framework/TabTools.h"
#include "planning/PLANHand.h"
#include "planning/PlanTrees.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/grid/SpreadTypes.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/KeyState.h"
#include "tests/planning/PlanningFixture.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"

namespace {

// Records the texts instead of opening a window. Each call adds one entry, so the size of shown
// also tells whether a click asked for the display at all.
class FakeDesInfo : public framework::DesInfoService {
public:
    void ShowDesInfo(QWidget *, const QStringList &texts) override { shown << texts; }
    QList<QStringList> shown;
};

class PLANHandForm : public PlanningFixture {
protected:
    void SetUp() override
    {
        PlanningFixture::SetUp();
        // Both fakes are members of the fixture and are installed by address; TearDown takes them
        // out before they are destroyed.
        ui::KeyState::install(&keys);
        framework::DesInfoService::install(&desInfo);
        GLOBAL::ProjektDefaults().UserCanDel = true;
        group(1, 10, QStringLiteral("Hände"));
        object(7, QStringLiteral("O7"), QStringLiteral("Hände"), 1, 40);
        object(8, QStringLiteral("O8"), QStringLiteral("Unterarme"), 1, 10);
        // Five digits, one more than the padded id lists use, to show that a large object number
        // is stored whole.
        object(12345, QStringLiteral("O9"), QStringLiteral("Fingernägel"), 1, 20);
        area(12, QStringLiteral("C"), QStringLiteral("Station C"));
        area(15, QStringLiteral("A"), QStringLiteral("Station A"));
        area(20, QStringLiteral("B"), QStringLiteral("Station B"), 1, 1);
        area(30, QStringLiteral("L"), QStringLiteral("Merkblattbereich"), 0);
        exec(QStringLiteral("INSERT INTO MV_KONZENTRATIONEN (KO_RECID, KO_CODE, KO_BEZEICH) VALUES (3, 'K3', '1 % 15 min')"));
        exec(QStringLiteral("INSERT INTO MV_KONZENTRATIONEN (KO_RECID, KO_CODE, KO_BEZEICH) VALUES (4, 'K4', 'pur')"));
        // DES_EINWIRK names the default concentration: choosing product 21 proposes concentration
        // 3, while the 0 of product 22 proposes none.
        exec(QStringLiteral("INSERT INTO MV_DESINFEKT (DES_RECID, DES_CODE, DES_BEZEICH, DES_EINWIRK, DES_TEXT1) "
                            "VALUES (21, 'P1', 'Schutzcreme', 3, 'fettend')"));
        exec(QStringLiteral("INSERT INTO MV_DESINFEKT (DES_RECID, DES_CODE, DES_BEZEICH, DES_EINWIRK) "
                            "VALUES (22, 'P2', 'Waschlotion', 0)"));
        // Object 7 is the first object, 8 a further one, and the last argument is the kind stored
        // in PLA_ABLAUF.
        line(5, 7, {12, 15}, QStringLiteral("0008\\"), 2);
        exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_HANDDES2 = '0022~0004\\', PLA_DESINFEKTION = '0021~0003\\', "
                            "PLA_DESGUELTIGKEIT = 1, PLA_PROGUELTIGKEIT = 1, PLA_HAEUFIGKEIT = '0003\\', "
                            "PLA_BEMERKUNG = 'Notiz', PLA_RTFWIE = '{\\rtf1 Hinweis~~~s}' WHERE PLA_RECID = 5"));
        // A line of another kind never shows here.
        line(6, 8, {15}, QString(), 0);
    }

    void TearDown() override
    {
        // The form is deleted while the fakes are still installed, so nothing it does on its way
        // out meets a removed service.
        delete form;
        framework::DesInfoService::install(nullptr);
        ui::KeyState::install(nullptr);
        PlanningFixture::TearDown();
    }

    // Without deletion on close a test can still inspect the form after close(), and TearDown
    // remains the one place that deletes it.
    PLANHand *open()
    {
        form = new PLANHand;
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        return form;
    }

    // Sets the text only. The lookup that fills the neighbouring cells runs when the test calls
    // the edit handler for the same cell afterwards.
    void type(grid::SpreadGrid *g, int col, int row, const QString &text)
    {
        g->setCellText(col, row, text);
    }

    ui::FakeKeyState keys;
    FakeDesInfo desInfo;
    QPointer<PLANHand> form;
};

TEST_F(PLANHandForm, OpensWithTheSkinProtectionLinesInThreeTrees)
{
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Planung Hautschutz"));
    EXPECT_EQ(form->TreeTab->tabText(1), QStringLiteral("Stationen"));
    ASSERT_EQ(form->Tree[2]->topLevelItemCount(), 1);
    // The node shows the first object with the further objects in brackets.
    EXPECT_EQ(form->Tree[2]->topLevelItem(0)->text(0), QStringLiteral("Hände (Unterarme)"));
    EXPECT_EQ(form->Tree[2]->topLevelItem(0)->data(0, PlanTrees::ImageRole).toInt(), 4);
    EXPECT_EQ(form->Tree[1]->topLevelItemCount(), 2) << "one node under each station";
    // Group images run from 5: the only group shows 5 on its plan nodes.
    EXPECT_EQ(form->Tree[0]->topLevelItem(0)->child(0)->data(0, PlanTrees::ImageRole).toInt(), 5);
    EXPECT_FALSE(form->Objekttab->isEnabled());
    EXPECT_FALSE(form->BMDel->isEnabled());
    EXPECT_FALSE(form->BMStandardtext->isVisible());
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(PLANHandForm, LinesWithoutGroupOrDoubledRelationsStillShowOnce)
{
    // Group 99 does not exist, so the object's line finds no group to hang under.
    object(9, QStringLiteral("O10"), QStringLiteral("Ohne Gruppe"), 99, 5);
    line(10, 9, {15}, QString(), 2);
    exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES (10, 15, 0, 0)"));
    open();
    // A group node of its own, keyed "^" and the (missing) designation; the
    // plan node shows the plain plan picture.
    QTreeWidgetItem *noGroup = nullptr;
    for (int i = 0; i < form->Tree[0]->topLevelItemCount(); ++i)
        if (form->Tree[0]->topLevelItem(i)->data(0, OCXTools::TreeKeyRole).toString() == QStringLiteral("^"))
            noGroup = form->Tree[0]->topLevelItem(i);
    ASSERT_NE(noGroup, nullptr);
    ASSERT_EQ(noGroup->childCount(), 1);
    EXPECT_EQ(noGroup->child(0)->data(0, PlanTrees::ImageRole).toInt(), 4);
    // Station A holds line 5 once and line 10 once, though 10 has two rows there.
    QTreeWidgetItem *stationA = form->Tree[1]->topLevelItem(0);
    ASSERT_EQ(stationA->text(0), QStringLiteral("Station A"));
    EXPECT_EQ(stationA->childCount(), 2);
}

TEST_F(PLANHandForm, LoadingFillsTheFourProductGridsAndTheCountedHeaders)
{
    open();
    form->BufToScr(5);
    EXPECT_EQ(form->CurrentRecord(), 5);
    EXPECT_EQ(form->Frame2->title(), QStringLiteral("Objekt und Bereich    [5]"));
    // The count covers the first object and the further one.
    EXPECT_EQ(form->Objekttab->cellText(3, 0), QStringLiteral("Objekt / Checkpoints    [2]"));
    EXPECT_EQ(form->DesTab[2]->cellText(3, 1), QStringLiteral("Waschlotion"));
    EXPECT_EQ(form->DesTab[2]->cellText(7, 1), QStringLiteral("pur"));
    EXPECT_EQ(form->DesTab[3]->cellText(3, 1), QStringLiteral("Schutzcreme"));
    const char *headers[] = {"Hautschutz    [0]", "Hautreinigung    [0]", "Hautpflege    [1]",
                             "Desinfektionsmittel    [1]"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form->DesTab[i]->cellText(3, 0), QString::fromUtf8(headers[i])) << i;
    EXPECT_EQ(form->DesTab[3]->cellType(4, 1), grid::CellTypeButton);
    EXPECT_EQ(form->AnzahlStat->text(), QStringLiteral("2"));
    EXPECT_EQ(form->RTFWie->text(), QStringLiteral("Hinweis's"));

    // A number of another kind's line: the message, the screen stays.
    form->BufToScr(6);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, QStringLiteral("Zu dieser Planungsnummer existiert kein Planungssatz."));
    EXPECT_EQ(form->CurrentRecord(), 5);
}

// Checks which column each grid is written to, and that an emptied grid and a remark made of
// blanks are both stored as NULL.
TEST_F(PLANHandForm, SaveWritesTheSkinProtectionMapping)
{
    open();
    form->BufToScr(5);
    // Products only in the care grid; a product twice in one grid is stored twice.
    TabTools::TabClearAll({form->DesTab[3]});
    type(form->DesTab[2], 2, 2, QStringLiteral("P2"));
    // The arguments begin with grid, column and row. The lookup turns the typed code P2 into id
    // 22, which is what gets saved.
    form->DesTabEditMode(2, 2, 2, 0, true);
    form->Text1->setPlainText(QStringLiteral("  "));
    form->BMAcceptClick();
    EXPECT_TRUE(boxes().isEmpty());
    // Grid 2 becomes 0022~0004\0022~0000\: the loaded row keeps its concentration, and the second
    // one has none and is written as 0000. The validity flags and the frequency list come back as
    // they were loaded.
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_ABLAUF, PLA_HYGGUELTIGKEIT, PLA_DESGUELTIGKEIT, PLA_PROGUELTIGKEIT, "
                                  "PLA_HAEUFIGKEIT, PLA_HANDDES0, PLA_HANDDES1, PLA_HANDDES2, PLA_DESINFEKTION, "
                                  "PLA_BEMERKUNG, PLA_OBJEKT, PLA_OBJEKTEXT FROM MV_PLANUNG WHERE PLA_RECID = 5")),
              QStringList{"2|0|1|1|0003\\|NULL|NULL|0022~0004\\0022~0000\\|NULL|NULL|7|0008\\"});
    EXPECT_EQ(form->FormShowMode->Value(), 0);
}

TEST_F(PLANHandForm, NewLineKeepsLargeIdsAndItsStations)
{
    open();
    // Nothing is loaded or changed, so this click begins a new line; the next one tries to save
    // it.
    form->BMAcceptClick();
    EXPECT_TRUE(form->IsNewLine());
    EXPECT_EQ(form->Frame2->title(), QStringLiteral("Objekt und Bereich"));
    form->BMAcceptClick();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().last().text, QStringLiteral(" Sie müssen mindestens eine Station auswählen"))
        << "stations are checked first, even with no object";
    // Areas marked not to print are offered here.
    type(form->Listtab, 2, 1, QStringLiteral("B"));
    form->ListtabEditMode(2, 1, 0, true);
    EXPECT_EQ(form->Listtab->cellText(1, 1), QStringLiteral("20"));
    form->BMAcceptClick();
    EXPECT_EQ(boxes().last().text, QStringLiteral(" Sie müssen mindestens eine Objekt auswählen"));
    type(form->Objekttab, 2, 1, QStringLiteral("O9"));
    form->ObjekttabEditMode(2, 1, 0, true);
    form->BMAcceptClick();
    // Still the two earlier refusals, so this save went through without a message.
    EXPECT_EQ(boxes().size(), 2);
    const qint32 recid = form->CurrentRecord();
    EXPECT_GT(recid, 6);
    // The object keeps all five digits, and the area is padded to 0020\.
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_OBJEKT, PLA_STATION, PLA_ABLAUF FROM MV_PLANUNG WHERE PLA_RECID = %1")
                       .arg(recid)),
              QStringList{"12345|0020\\|2"});
    EXPECT_EQ(rows(QStringLiteral("SELECT PR_STATION, PR_POSITION FROM MV_PLANRELA WHERE PR_PLAN = %1").arg(recid)),
              QStringList{"20|20"});
    EXPECT_EQ(form->Objekttab->cellText(3, 1), QStringLiteral("Fingernägel")) << "reloaded from the row";
}

// The plan line and its relation rows have to be saved as one unit: when the relations are
// refused, the line must not keep the new remark or the new area.
TEST_F(PLANHandForm, AFailedRelationSaveLeavesTheLineAsItWas)
{
    open();
    form->BufToScr(5);
    // Only inserts into the relation table are refused, so the plan line's own update is not what
    // fails.
    exec(QStringLiteral("CREATE TRIGGER no_rela BEFORE INSERT ON MV_PLANRELA BEGIN SELECT RAISE(ABORT, 'Relation "
                        "gesperrt'); END"));
    form->Text1->setPlainText(QStringLiteral("geändert"));
    // Rows 1 and 2 hold the two loaded areas; row 3 is the first free one.
    type(form->Listtab, 2, 3, QStringLiteral("B"));
    form->ListtabEditMode(2, 3, 0, true);
    form->BMAcceptClick();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.startsWith(QStringLiteral("Fehler beim Speichern der PlanRela Daten")));
    EXPECT_TRUE(boxes().first().text.contains(QStringLiteral("Relation gesperrt"))) << "the database's reason";
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_BEMERKUNG, PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = 5")),
              QStringList{"Notiz|0012\\0015\\"});
    // Both old relation rows are there, whatever the save had done to them before it failed.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_PLAN = 5")).toLong(), 2);
    EXPECT_EQ(form->FormShowMode->Value(), 1) << "the changes stay on the screen";
}

TEST_F(PLANHandForm, CloseBoxKeepsTheEditorOpenWhenTheDatabaseRefusesTheSave)
{
    open();
    // The form has to be visible for the later check that a refused close leaves it open to mean
    // anything.
    form->show();
    form->BufToScr(5);
    exec(QStringLiteral("CREATE TRIGGER no_update BEFORE UPDATE ON MV_PLANUNG BEGIN SELECT RAISE(ABORT, 'Zeile "
                        "gesperrt'); END"));
    // With everything selected the typed text replaces "Notiz" instead of being added to it.
    form->Text1->selectAll();
    QTest::keyClicks(form->Text1, QStringLiteral("Neue Notiz"));
    // Yes asks for the changes to be saved before closing; the trigger then makes that save fail.
    testsupport::messages().answerNext(ui::AnswerYes);
    // close() returns false when the form ignores the close event. The failed save must lead to
    // that, or the typed remark would be lost.
    EXPECT_FALSE(form->close());
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_EQ(boxes().first().text, QStringLiteral("MSG2595 [%1]").arg(form->windowTitle()));
    EXPECT_TRUE(boxes().last().text.contains(QStringLiteral("Zeile gesperrt"))) << "the database's reason";
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Text1->toPlainText(), QStringLiteral("Neue Notiz"));
    EXPECT_EQ(form->FormShowMode->Value(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT PLA_BEMERKUNG FROM MV_PLANUNG WHERE PLA_RECID = 5")).toString(),
              QStringLiteral("Notiz"));
}

TEST_F(PLANHandForm, ChoosingAProductProposesItsDefaultConcentration)
{
    open();
    form->BufToScr(5);
    grid::SpreadGrid *care = form->DesTab[2];
    ASSERT_EQ(care->cellText(7, 1), QStringLiteral("pur"));
    // A product with a default fills columns 5 to 7, one without empties them.
    type(care, 2, 1, QStringLiteral("P1"));
    form->DesTabEditMode(2, 2, 1, 0, true);
    // P1 is product 21, whose DES_EINWIRK of 3 leads to id 3, code K3 and the designation "1 % 15
    // min" in columns 5 to 7.
    EXPECT_EQ(care->cellText(1, 1), QStringLiteral("21"));
    EXPECT_EQ(care->cellText(5, 1), QStringLiteral("3"));
    EXPECT_EQ(care->cellText(6, 1), QStringLiteral("K3"));
    EXPECT_EQ(care->cellText(7, 1), QStringLiteral("1 % 15 min"));
    type(care, 2, 1, QStringLiteral("P2"));
    form->DesTabEditMode(2, 2, 1, 3, true);
    EXPECT_EQ(care->cellText(3, 1), QStringLiteral("Waschlotion"));
    // The proposal of the product before must not stay behind when the new product has none.
    EXPECT_TRUE(care->cellText(5, 1).isEmpty());
    EXPECT_TRUE(care->cellText(7, 1).isEmpty());
    // A cleared product cell looks nothing up.
    type(care, 3, 1, QStringLiteral("   "));
    form->DesTabEditMode(2, 3, 1, 0, true);
    EXPECT_TRUE(care->cellText(3, 1).isEmpty());
    // The code cell keeps its text: a blank designation starts no lookup, so the other cells of
    // the row are not touched.
    EXPECT_EQ(care->cellText(2, 1), QStringLiteral("P2"));
    EXPECT_TRUE(boxes().isEmpty());
}

// A list window returns its choice through the shared hand-over values and a pulse. The code picks
// the grid and column, and the text goes into the first row that is free there.
TEST_F(PLANHandForm, HandBackCodesLandInTheirGrids)
{
    open();
    form->BufToScr(5);
    framework::HandOverValues &h = framework::HandOver();
    const struct {
        int code;
        grid::SpreadGrid *grid;
        int column, row;
        const char *text, *designation;
    } cases[] = {
        {13, form->DesTab[1], 2, 1, "P1", "Schutzcreme"},
        {19, form->DesTab[3], 6, 2, "K4", "pur"},
        {11, form->Objekttab, 2, 3, "O9", "Fingernägel"},
        {20, form->Listtab, 2, 3, "B", "Station B"},
    };
    for (const auto &c : cases) {
        // Code and text are set before the pulse, because the handler reads them when the pulse
        // arrives.
        h.TabCallBackCode = c.code;
        h.TabCallBackText = QString::fromUtf8(c.text);
        form->TabCallBack->pulse();
        EXPECT_EQ(c.grid->cellText(c.column + 1, c.row), QString::fromUtf8(c.designation)) << c.code;
    }
    // The two loaded areas and Station B.
    EXPECT_EQ(form->AnzahlStat->text(), QStringLiteral("3"));

    // A full product grid changes nothing.
    for (int row = 1; row <= form->DesTab[0]->MaxRows(); ++row)
        type(form->DesTab[0], 2, row, QStringLiteral("X"));
    // With a text in every row there is no free one. The pulse may neither overwrite a row nor add
    // one: an added row with P1 would fail the comparison below.
    h.TabCallBackCode = 12;
    h.TabCallBackText = QStringLiteral("P1");
    form->TabCallBack->pulse();
    for (int row = 1; row <= form->DesTab[0]->MaxRows(); ++row)
        EXPECT_EQ(form->DesTab[0]->cellText(2, row), QStringLiteral("X"));
}

TEST_F(PLANHandForm, InfoButtonShowsTheProductTexts)
{
    open();
    form->BufToScr(5);
    // Grid 3, column 4, row 1: the row of product 21, whose DES_TEXT1 is "fettend".
    form->DesTabButtonClicked(3, 4, 1);
    ASSERT_EQ(desInfo.shown.size(), 1);
    EXPECT_EQ(desInfo.shown.first().first(), QStringLiteral("fettend"));
    form->DesTabButtonClicked(3, 4, 2);
    EXPECT_EQ(desInfo.shown.size(), 1) << "an empty row shows nothing";
}

TEST_F(PLANHandForm, MoreThan42ProductsKeepTheFirst42)
{
    open();
    form->BufToScr(5);
    grid::SpreadGrid *g = form->DesTab[0];
    // Three rows more than a column takes; the message names the limit of 42.
    g->setMaxRows(45);
    for (int row = 1; row <= 45; ++row) {
        g->setCellText(1, row, QStringLiteral("22"));
        g->setCellText(2, row, QStringLiteral("P2"));
    }
    // The cells were set without the edit handler, so the form is put into change mode explicitly.
    // In the unchanged mode the next click would begin a new line instead of saving.
    form->SetFormMode();
    form->BMAcceptClick();
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_EQ(boxes().first().text, QStringLiteral("MSG22002 [42]"));
    const QString stored = value(QStringLiteral("SELECT PLA_HANDDES0 FROM MV_PLANUNG WHERE PLA_RECID = 5")).toString();
    // Every stored entry ends in one backslash, so counting them counts the products.
    EXPECT_EQ(stored.count(QLatin1Char('\\')), 42);
}

TEST_F(PLANHandForm, ResizeKeepsRowsThatHoldSomething)
{
    open();
    form->BufToScr(5);
    form->DesTab[1]->setMaxRows(6);
    // Row 6 is beyond the normal five rows but holds a product, while grid 0 gets two extra rows
    // that stay empty. The resize may take back only the latter.
    form->DesTab[1]->setCellText(2, 6, QStringLiteral("P1"));
    form->DesTab[0]->setMaxRows(7);
    form->show();
    form->resize(form->width() + 40, form->height() + 40);
    // Lets pending layout and resize events run before the row counts are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->DesTab[1]->MaxRows(), 6);
    EXPECT_EQ(form->DesTab[1]->cellText(2, 6), QStringLiteral("P1"));
    EXPECT_EQ(form->DesTab[0]->MaxRows(), 5) << "an empty added row goes";
}

TEST_F(PLANHandForm, JumpDeleteAndDiscard)
{
    // With this value the deletion asks first; the Yes queued further down answers it.
    VBTools::SetGlobalValue(VBTools::GVLoeschAbfrage, vb::Variant(1));
    open();
    form->SeekTab->setCellText(5, 1, QStringLiteral("0"));
    form->SeekTabEditMode(5, 1, true);
    EXPECT_EQ(form->CurrentRecord(), 0);
    EXPECT_EQ(form->SeekTab->cellText(5, 1), QStringLiteral("0")) << "0 does nothing";
    form->SeekTab->setCellText(5, 1, QStringLiteral("5"));
    form->SeekTabEditMode(5, 1, true);
    EXPECT_EQ(form->CurrentRecord(), 5);
    // A jump that found its line clears the cell for the next number, whereas the ignored 0 was
    // left standing.
    EXPECT_TRUE(form->SeekTab->cellText(5, 1).isEmpty());

    form->Text1->setPlainText(QStringLiteral("anders"));
    // While a change is pending the trees are locked, so another line cannot be loaded over it.
    EXPECT_FALSE(form->TreeTab->isEnabled());
    // With a change pending this discards it and shows the stored line again; the form does not
    // close.
    form->BMEndClick();
    EXPECT_EQ(form->Text1->toPlainText(), QStringLiteral("Notiz"));

    testsupport::messages().answerNext(ui::AnswerYes);
    form->BMDelClick();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANUNG WHERE PLA_RECID = 5")).toLong(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_PLAN = 5")).toLong(), 0);
    EXPECT_EQ(form->Tree[2]->topLevelItemCount(), 0);
    // Only the plan nodes under the stations disappear, so the number of station nodes is the same
    // as before.
    EXPECT_EQ(form->Tree[1]->topLevelItemCount(), 2) << "station nodes stay";
}

TEST_F(PLANHandForm, WithoutTheEditRightNothingIsDeleted)
{
    open();
    form->BufToScr(5);
    // UserCanDel is still true from SetUp, so the refusal comes from the edit right alone.
    VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(false));
    form->BMDelClick();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANUNG WHERE PLA_RECID = 5")).toLong(), 1);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, QStringLiteral("Sie haben keine Berechtigung Daten zu ändern."));
}

TEST_F(PLANHandForm, CtrlOnNewKeepsTheProductsAsTemplate)
{
    open();
    form->BufToScr(5);
    // Ctrl has to be down during the click, as the handler asks for the key state at that moment.
    // It is released again so that the second new line starts without a template.
    keys.held.insert(Qt::Key_Control);
    form->BMAcceptClick();
    keys.held.clear();
    EXPECT_EQ(form->DesTab[2]->cellText(3, 1), QStringLiteral("Waschlotion"));
    // The template covers the products but not the areas, which have to be chosen anew for the new
    // line.
    EXPECT_TRUE(form->LoadedAreas().isEmpty());
    form->BMEndClick();
    // The same step without Ctrl: products and areas are both empty, so nothing of the template is
    // carried over.
    form->BMAcceptClick();
    EXPECT_TRUE(form->DesTab[2]->cellText(3, 1).isEmpty());
    EXPECT_TRUE(form->Listtab->cellText(3, 1).isEmpty());
}

TEST_F(PLANHandForm, PrintHandsOverTheSkinProtectionValues)
{
    QList<PrintCall> calls;
    fakePrintDialog(&calls);
    framework::HandOver().IstHygieneplan = false;
    open();
    form->ToolbarButtonClick(1);
    form->ToolbarButtonClick(3);
    ASSERT_EQ(calls.size(), 2);
    // The two buttons differ only in the form mode they pass, 4 for the first and 3 for the third;
    // caller and topic are the same for both.
    EXPECT_EQ(calls[0].formMode, 4);
    EXPECT_EQ(calls[1].formMode, 3);
    for (const auto &c : calls) {
        EXPECT_EQ(c.caller, 2);
        EXPECT_EQ(c.topic, 3);
    }
    // The shared flag was false before and has to be false after printing, since other forms read
    // the same hand-over values.
    EXPECT_FALSE(framework::HandOver().IstHygieneplan);
}

TEST_F(PLANHandForm, AnUnchangedSaveKeepsTheRemarkAsStored)
{
    expectUnchangedSaveKeepsTheRemark(open());
}

TEST_F(PLANHandForm, PlusListsEveryAreaOfTheAreaKind)
{
    open();
    form->BufToScr(5);
    // Replaces the two loaded areas with the complete list: each area appears once, including area
    // 20, which is marked not to print.
    form->BMAlle->click();
    EXPECT_EQ(form->FormShowMode->Value(), 1);
    QStringList listed;
    for (int row = 1; row <= form->Listtab->MaxRows(); ++row)
        if (!form->Listtab->cellText(1, row).isEmpty())
            listed << form->Listtab->cellText(1, row) + QLatin1Char('|') + form->Listtab->cellText(3, row);
    EXPECT_EQ(listed, (QStringList{"15|Station A", "20|Station B", "12|Station C"})) << "by name, no leaflet area";
    EXPECT_EQ(form->AnzahlStat->text(), QStringLiteral("3"));
    form->BMAcceptClick();
    EXPECT_TRUE(boxes().isEmpty());
    // The areas are stored in the order of the grid, here by name, and not by number: 15, 20, 12.
    EXPECT_EQ(value(QStringLiteral("SELECT PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = 5")).toString(),
              QStringLiteral("0015\\0020\\0012\\"));
    form->BMKeinen->click();
    EXPECT_EQ(form->AnzahlStat->text(), QStringLiteral("0"));
}

}  // namespace
