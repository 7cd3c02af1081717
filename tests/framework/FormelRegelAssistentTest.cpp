// The condition dialog: the start state and the check boxes, the checks in
// their order, the condition block line by line, the catalogue look-ups of the
// grids, the parameter pick into the expression, and the modal paths.

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "framework/EditDialogs.h"
#include "framework/FormelRegelAssistent.h"
#include "framework/KatalogSeek.h"
#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "platform/grid/SpreadGrid.h"
#include "tests/framework/EditorFixture.h"
#include "tests/framework/ModalDriver.h"
#include "util/VBToolsGlobals.h"

namespace {

// Writes scripted rows into the grid from the looked-up row on, as the
// catalogue's search list does, and records each call.
class FakeCatalogue : public KatalogSeek {
public:
    // One look-up as the dialog asked for it. typed holds the text of the cell at the moment of
    // the call, not what the look-up wrote there afterwards.
    struct Call {
        qint16 table;
        int column;
        qint32 row;
        QString typed;
        bool multiChoice;
        int filterSwitch;
    };

    void SeekKatalogItem(qint16 DBID, std::unique_ptr<SeekCls> &seek, grid::SpreadGrid *grid, int column,
                         qint32 row, const QString &, bool multiChoice, int, int filterSwitch, SQLDefinition *,
                         qint32, bool) override
    {
        // The caller's pointer gets a fresh object on each call, whatever it held before.
        seek = std::make_unique<SeekCls>();
        // Recorded before the loop below writes, because the first scripted row can overwrite the
        // looked-up cell itself. Afterwards a typed "*" would already read "Handschuhe".
        calls.append({DBID, column, row, grid->cellText(column, row), multiChoice, filterSwitch});
        qint32 r = row;
        for (const QStringList &cells : rows) {
            // Grid columns count from 1, the list from 0. {"12", "M2", "Handschuhe"} looked up in
            // row 2 fills columns 1 to 3 of row 2, whatever column the call named.
            for (int c = 0; c < cells.size(); ++c)
                grid->setCellText(c + 1, r, cells.at(c));
            ++r;
        }
    }

    QList<Call> calls;
    // Left empty, a look-up is only recorded and the grid stays as it was.
    QList<QStringList> rows;
};

// Each test gets its own catalogue and at most one tracked dialog. The condition block text lives
// outside both and outlasts the dialog, so the fixture has to clear it between tests.
class FormelRegelAssistentTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Installs a pointer to a member of this fixture, so TearDown has to take it out again
        // before the fixture object goes away.
        KatalogSeek::install(&catalogue);
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no look-up test runs
        // against a missing table.
        ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral(
            "CREATE TABLE KVR_ERREGER (ER_RECID INTEGER, ER_CODE VARCHAR(20), ER_BEZEICH VARCHAR(80))")));
        // The codes are stored in lower case so that the tests can see the upper-casing on
        // insertion.
        ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("INSERT INTO KVR_ERREGER VALUES (1, 'ph', 'pH-Wert')")));
        ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("INSERT INTO KVR_ERREGER VALUES (2, 'kbe', 'Keimzahl')")));
    }

    void TearDown() override
    {
        // The QPointer turns null once the dialog is gone, and deleting null does nothing. This
        // holds for tests that never opened a dialog as well as for those that deleted it
        // themselves.
        delete form.data();
        KatalogSeek::install(nullptr);
        CondBlockText().clear();
        EditorFixture::TearDown();
    }

    // Shows the dialog without a modal loop, so the test goes on at once. Only the latest dialog
    // is tracked: a test that opens several must delete each before the next, or the earlier one
    // is left behind.
    FormelRegelAssistent &open()
    {
        form = new FormelRegelAssistent();
        form->show();
        return *form;
    }

    // Fills complete rows from row 1 on: record number, code, designation. {4, "OK1"} gives "4",
    // "OK1", "OK1 text" in row 1.
    static void fillCodes(grid::SpreadGrid *grid, const QList<QPair<int, QString>> &rows)
    {
        int r = 1;
        for (const auto &[recid, code] : rows) {
            grid->setCellText(1, r, QString::number(recid));
            grid->setCellText(2, r, code);
            grid->setCellText(3, r++, code + QStringLiteral(" text"));
        }
    }

    // The expected block: every middle line is indented by one tab, lines are parted by CR LF, and
    // nothing follows [CondEnd]. The comparisons are exact, so a stray line end fails them.
    static QString block(const QStringList &middle)
    {
        return QStringLiteral("[CondStart]\r\n\t") + middle.join(QStringLiteral("\r\n\t")) +
               QStringLiteral("\r\n[CondEnd]");
    }

    FakeCatalogue catalogue;
    QPointer<FormelRegelAssistent> form;
};

// ---- Start state and check boxes ----

TEST_F(FormelRegelAssistentTest, StartsWithEverySectionOff)
{
    // Put there before the dialog opens, so the empty text below proves that opening clears what
    // an earlier run left.
    CondBlockText() = QStringLiteral("left over");
    FormelRegelAssistent &d = open();
    EXPECT_TRUE(CondBlockText().isEmpty());
    EXPECT_FALSE(d.MaterialTab->isEnabled());
    // Cells are named column first, then row: this is the code cell of the first row.
    EXPECT_TRUE(TabTools::IsCellLocked(d.MaterialTab, 2, 1));
    for (QCheckBox *box : {d.MatCheck, d.StdTextTrueCheck, d.StdTextFalseCheck, d.TextTrueCheck, d.TextFalseCheck})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_FALSE(d.TextTrue->isEnabled());
    EXPECT_FALSE(d.TextFalse->isEnabled());
    EXPECT_TRUE(TabTools::IsCellLocked(d.TextTrueTab, 2, 1));
    EXPECT_TRUE(TabTools::IsCellLocked(d.TextFalseTab, 2, 1));
    EXPECT_EQ(d.MaterialTab->MaxRows(), 10);
    EXPECT_EQ(d.TextTrueTab->MaxRows(), 5);
    EXPECT_EQ(d.ParaTab->MaxRows(), 1);
    EXPECT_EQ(d.AusdruckHinweisLab->text(), "Operatoren: & = UND; # = ODER; + ; - ; * ; / , < , > , = , ( , ) ");
}

TEST_F(FormelRegelAssistentTest, CheckBoxesOfOneSideExcludeEachOther)
{
    FormelRegelAssistent &d = open();
    d.MatCheck->setChecked(true);
    EXPECT_TRUE(d.MaterialTab->isEnabled());
    EXPECT_FALSE(TabTools::IsCellLocked(d.MaterialTab, 2, 1));
    d.MatCheck->setChecked(false);
    EXPECT_FALSE(d.MaterialTab->isEnabled());
    EXPECT_TRUE(TabTools::IsCellLocked(d.MaterialTab, 2, 1));

    d.TextTrueCheck->setChecked(true);
    EXPECT_TRUE(d.TextTrue->isEnabled());
    d.StdTextTrueCheck->setChecked(true);
    EXPECT_FALSE(d.TextTrueCheck->isChecked());
    EXPECT_FALSE(d.TextTrue->isEnabled());
    EXPECT_FALSE(TabTools::IsCellLocked(d.TextTrueTab, 2, 1));
    d.TextTrueCheck->setChecked(true);
    EXPECT_FALSE(d.StdTextTrueCheck->isChecked());
    EXPECT_TRUE(TabTools::IsCellLocked(d.TextTrueTab, 2, 1));
    // Turning one off changes nothing else.
    d.TextTrueCheck->setChecked(false);
    // Unlike the material box, which locks its grid again when turned off, this box leaves its
    // text field enabled.
    EXPECT_TRUE(d.TextTrue->isEnabled());
    EXPECT_FALSE(d.StdTextTrueCheck->isChecked());

    // The false side is its own pair.
    d.StdTextFalseCheck->setChecked(true);
    EXPECT_FALSE(TabTools::IsCellLocked(d.TextFalseTab, 2, 1));
    // Still locked from the switch to free text above, so the box of the false side has not
    // reached over to the true side.
    EXPECT_TRUE(TabTools::IsCellLocked(d.TextTrueTab, 2, 1));
}

// ---- Checks ----

TEST_F(FormelRegelAssistentTest, ChecksStopAtTheFirstFailureInOrder)
{
    // expected is the number of the check that has to stop the input, which is also its message
    // number; 0 means that all checks pass.
    struct Case {
        int expected;
        std::function<void(FormelRegelAssistent &)> setUp;
    };
    // Input that passes every check. Most cases start from it and spoil one thing, so that no
    // other check can be the one that stops. Cases 2 and 8 set only the expression, since they
    // need no chosen text.
    auto valid = [](FormelRegelAssistent &d) {
        d.Formel->setPlainText(QStringLiteral("PH > 7"));
        d.TextTrueCheck->setChecked(true);
        d.TextTrue->setText(QStringLiteral("zu hoch"));
    };
    const QList<Case> cases{
        {1,
         [&](FormelRegelAssistent &d) {
             valid(d);
             d.MatCheck->setChecked(true);
             d.MaterialTab->setCellText(2, 1, QStringLiteral("M1"));  // a code without record number
         }},
        {2, [&](FormelRegelAssistent &d) { d.Formel->setPlainText(QStringLiteral("  \n ")); }},
        {3,
         [&](FormelRegelAssistent &d) {
             valid(d);
             // An expression without any comparison sign.
             d.Formel->setPlainText(QStringLiteral("PH + 7"));
         }},
        {4,
         [&](FormelRegelAssistent &d) {
             valid(d);
             // Blanks alone count as no text. The false text is empty too, which alone would give
             // 5 as in the next case, so the result 4 shows that the true side is checked first.
             d.TextTrue->setText(QStringLiteral("   "));
             d.TextFalseCheck->setChecked(true);
         }},
        {5,
         [&](FormelRegelAssistent &d) {
             valid(d);
             d.TextFalseCheck->setChecked(true);
         }},
        {6,
         [&](FormelRegelAssistent &d) {
             valid(d);
             // This also turns the free text box off, so the text "zu hoch" still in its field no
             // longer counts as the result.
             d.StdTextTrueCheck->setChecked(true);
             d.TextTrueTab->setCellText(1, 1, QStringLiteral("4"));  // a record number without code
         }},
        {7,
         [&](FormelRegelAssistent &d) {
             valid(d);
             // The grid is left empty: a ticked box without a single standard text fails.
             d.StdTextFalseCheck->setChecked(true);
         }},
        {8, [&](FormelRegelAssistent &d) { d.Formel->setPlainText(QStringLiteral("A = B")); }},
        {0, valid},
    };
    for (const Case &c : cases) {
        // Messages add up otherwise, and the count of one box below would be wrong from the second
        // failing case on.
        testsupport::messages().clear();
        FormelRegelAssistent &d = open();
        c.setUp(d);
        EXPECT_EQ(d.CheckInput(), c.expected == 0) << c.expected;
        if (c.expected == 0) {
            EXPECT_TRUE(boxes().isEmpty());
        } else if (boxes().size() == 1) {
            EXPECT_EQ(boxes().first().text, FormelRegelAssistent::CheckMessage(c.expected)) << c.expected;
            // Only the missing comparison sign is reported with style 16.
            EXPECT_EQ(boxes().first().style, c.expected == 3 ? 16 : 64) << c.expected;
        } else {
            // Reached with no box or several; first() must not be called on an empty list.
            ADD_FAILURE() << "case " << c.expected << ": " << boxes().size() << " boxes";
        }
        // Each case needs a new dialog, as ticked boxes and entries would carry over into the next
        // one.
        delete form.data();
    }
}

TEST_F(FormelRegelAssistentTest, FailedCheckKeepsTheDialogOpenWithItsEntries)
{
    FormelRegelAssistent &d = open();
    d.Formel->setPlainText(QStringLiteral("PH + 7"));
    d.BMAccept->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.contains("\r\n\r\n'>', '<' oder '='."));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.Formel->toPlainText(), "PH + 7");
    // The block is not touched when a check fails, so the caller has nothing to insert.
    EXPECT_TRUE(CondBlockText().isEmpty());
}

// ---- The block ----

TEST_F(FormelRegelAssistentTest, BlockWithFreeTextTrueAndStandardTextsFalse)
{
    FormelRegelAssistent &d = open();
    d.Formel->setPlainText(QStringLiteral("PH > 7"));
    d.TextTrueCheck->setChecked(true);
    d.TextTrue->setText(QStringLiteral("Wert zu hoch"));
    d.StdTextFalseCheck->setChecked(true);
    fillCodes(d.TextFalseTab, {{4, "OK1"}, {9, "OK2"}});
    d.BMAccept->click();
    EXPECT_FALSE(d.isVisible());
    // Free text is put in quotes, while standard texts are listed as bare codes with a comma after
    // each, the last one included. With the material box off, CondSample stays as an empty line.
    EXPECT_EQ(CondBlockText(), block({"CondSample=", "CondResult=PH > 7", "CondTrue=\"Wert zu hoch\"",
                                      "CondFalse=OK1,OK2,", "CondInfo="}));
}

TEST_F(FormelRegelAssistentTest, MaterialsJoinedByCommasWithoutTrailingOne)
{
    FormelRegelAssistent &d = open();
    d.MatCheck->setChecked(true);
    // M1 is listed twice on purpose: the block names it once.
    fillCodes(d.MaterialTab, {{11, "M1"}, {12, "M2"}, {11, "M1"}});
    // Each line break or tab has to come out as a single blank, which keeps CondResult on one
    // line.
    d.Formel->setPlainText(QStringLiteral("A\r\nB\tC\n= D"));
    d.StdTextTrueCheck->setChecked(true);
    fillCodes(d.TextTrueTab, {{4, "T1"}});
    d.TextFalseCheck->setChecked(true);
    d.TextFalse->setText(QStringLiteral("nein"));
    ASSERT_TRUE(d.CheckInput());
    d.BuildConditionBlock();
    EXPECT_EQ(CondBlockText(), block({"CondSample=M1,M2", "CondResult=A B C = D", "CondTrue=T1,",
                                      "CondFalse=\"nein\"", "CondInfo="}));
}

TEST_F(FormelRegelAssistentTest, FreeTextIsQuotedEvenWhenItsBoxIsOff)
{
    FormelRegelAssistent &d = open();
    d.Formel->setPlainText(QStringLiteral("X<1"));
    d.StdTextTrueCheck->setChecked(true);
    fillCodes(d.TextTrueTab, {{4, "T1"}});
    // Neither box of the false side is ticked, and its line is then written as an empty pair of
    // quotes.
    d.BuildConditionBlock();
    EXPECT_EQ(CondBlockText(),
              block({"CondSample=", "CondResult=X<1", "CondTrue=T1,", "CondFalse=\"\"", "CondInfo="}));
}

TEST_F(FormelRegelAssistentTest, MaterialLineLeftOutWhenTheListedMaterialsHaveNoCodes)
{
    FormelRegelAssistent &d = open();
    d.MatCheck->setChecked(true);
    // A record number without a code: the row is listed but gives nothing to write. CondSample
    // then disappears altogether, whereas with the box off it stays as an empty line.
    d.MaterialTab->setCellText(1, 1, QStringLiteral("11"));
    d.Formel->setPlainText(QStringLiteral("X=1"));
    d.BuildConditionBlock();
    EXPECT_EQ(CondBlockText(),
              QStringLiteral("[CondStart]\r\n\tCondResult=X=1\r\n\tCondTrue=\"\"\r\n\tCondFalse=\"\"\r\n\t"
                             "CondInfo=\r\n[CondEnd]"));
}

TEST_F(FormelRegelAssistentTest, ExpressionKeepsAtMostItsLength)
{
    FormelRegelAssistent &d = open();
    // The 300 characters have to exceed FormulaMaxLength, or nothing would be cut and the test
    // would prove nothing.
    d.Formel->setPlainText(QString(300, QLatin1Char('a')));
    EXPECT_EQ(d.Formel->toPlainText().size(), FormelRegelAssistent::FormulaMaxLength);
}

// ---- Look-ups ----

TEST_F(FormelRegelAssistentTest, DoubleClickMarksTheFirstFreeRowAndLooksItUp)
{
    FormelRegelAssistent &d = open();
    emit d.MaterialTab->cellDoubleClicked(2, 1);
    EXPECT_TRUE(catalogue.calls.isEmpty());  // locked while the material box is off

    d.MatCheck->setChecked(true);
    // Row 1 is now taken, so the double click on row 1 has to move on to row 2 while keeping the
    // clicked column 3.
    fillCodes(d.MaterialTab, {{11, "M1"}});
    catalogue.rows = {{"12", "M2", "Handschuhe"}};
    emit d.MaterialTab->cellDoubleClicked(3, 1);
    ASSERT_EQ(catalogue.calls.size(), 1);
    const FakeCatalogue::Call &call = catalogue.calls.first();
    EXPECT_EQ(call.table, 7);
    EXPECT_EQ(call.column, 3);
    EXPECT_EQ(call.row, 2);
    // The dialog writes the "*" into the free cell before it calls the catalogue.
    EXPECT_EQ(call.typed, "*");
    EXPECT_FALSE(call.multiChoice);
    EXPECT_EQ(call.filterSwitch, 0);
    EXPECT_EQ(d.MaterialTab->cellText(2, 2), "M2");
}

TEST_F(FormelRegelAssistentTest, StandardTextsAreLookedUpWithMultipleChoiceAndNoFilter)
{
    FormelRegelAssistent &d = open();
    d.StdTextFalseCheck->setChecked(true);
    catalogue.rows = {{"4", "OK1", "in Ordnung"}, {"9", "OK2", "gut"}};
    d.TextFalseTab->setCellText(2, 1, QStringLiteral("OK"));
    // The last argument tells whether the cell was changed; only then is the typed text looked up.
    emit d.TextFalseTab->editModeChanged(2, 1, 0, true);
    emit d.TextFalseTab->editModeChanged(2, 1, 0, false);  // left without a change: no look-up
    ASSERT_EQ(catalogue.calls.size(), 1);
    EXPECT_EQ(catalogue.calls.first().table, 19);
    EXPECT_TRUE(catalogue.calls.first().multiChoice);
    EXPECT_EQ(catalogue.calls.first().filterSwitch, -1);
    d.Formel->setPlainText(QStringLiteral("X=1"));
    d.BuildConditionBlock();
    // The tab and the line end pin the whole line: both chosen rows are in it and nothing else.
    EXPECT_TRUE(CondBlockText().contains("\tCondFalse=OK1,OK2,\r\n"));
}

TEST_F(FormelRegelAssistentTest, WithoutCatalogueNothingIsLookedUp)
{
    KatalogSeek::install(nullptr);
    FormelRegelAssistent &d = open();
    d.MatCheck->setChecked(true);
    emit d.MaterialTab->cellDoubleClicked(2, 1);
    // The mark stays because nobody replaces it; the missing catalogue is passed over without a
    // message.
    EXPECT_EQ(d.MaterialTab->cellText(2, 1), "*");
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(FormelRegelAssistentTest, ParameterCodeGoesUpperCasedIntoTheExpression)
{
    FormelRegelAssistent &d = open();
    d.Formel->setPlainText(QStringLiteral("> 7"));
    // The code goes in at the text cursor, so it has to stand before "> 7" here.
    d.Formel->moveCursor(QTextCursor::Start);
    d.ParaTab->setCellText(2, 1, QStringLiteral("ph"));
    emit d.ParaTab->editModeChanged(2, 1, 0, true);
    EXPECT_EQ(d.Formel->toPlainText(), "PH> 7");
    // The cell is emptied after the pick, ready for the next parameter.
    EXPECT_TRUE(d.ParaTab->cellText(2, 1).isEmpty());

    // Column 3 searches the designation: "Keim" finds "Keimzahl", and its code KBE is inserted,
    // not the typed text. The cursor now stands behind PH, hence "PHKBE> 7" with no blank between.
    d.ParaTab->setCellText(3, 1, QStringLiteral("Keim"));
    emit d.ParaTab->editModeChanged(3, 1, 0, true);
    EXPECT_EQ(d.Formel->toPlainText(), "PHKBE> 7");
}

TEST_F(FormelRegelAssistentTest, ParameterWithoutMatchOrWithQuoteInsertsNothing)
{
    FormelRegelAssistent &d = open();
    // The quotes in the second text must not alter the search condition; it has to find nothing,
    // just like the unknown code.
    for (const QString &typed : {QStringLiteral("xx"), QStringLiteral("p' OR 'a'='a")}) {
        d.ParaTab->setCellText(2, 1, typed);
        emit d.ParaTab->editModeChanged(2, 1, 0, true);
        EXPECT_TRUE(d.Formel->toPlainText().isEmpty()) << typed.toStdString();
        EXPECT_TRUE(d.ParaTab->cellText(2, 1).isEmpty());
    }
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(FormelRegelAssistentTest, LookupTablesRegisteredOnlyWhenFree)
{
    // Number 5 must be free beforehand, or the name found after opening would not show that the
    // dialog registered it.
    ASSERT_TRUE(DBTOOLS::GetTabName(5).isEmpty());
    TabellenDef own;
    own.TabName = QStringLiteral("MY_MATERIAL");
    own.Prefix = QStringLiteral("MY_");
    // Has to happen before open(), since the dialog registers its tables while opening and leaves
    // a number already in use alone.
    DBTOOLS::SetTabDefinition(7, own);
    open();
    EXPECT_EQ(DBTOOLS::GetTabName(5), "KVR_ERREGER");
    EXPECT_EQ(DBTOOLS::GetTabPrefix(5), "ER_");
    EXPECT_EQ(DBTOOLS::GetTabName(7), "MY_MATERIAL");
}

// ---- Modal paths ----

TEST_F(FormelRegelAssistentTest, CloseBoxInsertsNothing)
{
    // The steps are handed over first, because Show returns only after the dialog has closed. The
    // input is complete, so the empty result comes from closing and not from a failed check.
    whenModal<FormelRegelAssistent>([](FormelRegelAssistent &d) {
        d.Formel->setPlainText(QStringLiteral("X=1"));
        d.TextTrueCheck->setChecked(true);
        d.TextTrue->setText(QStringLiteral("ja"));
        d.close();
    });
    EXPECT_TRUE(FormelRegelAssistent::Show(nullptr).isEmpty());
}

TEST_F(FormelRegelAssistentTest, EditorInsertsTheBlockAtTheCursor)
{
    Edit::InstallEditorDialogs();
    // The button shows only for product 3.
    VBTools::SetGlobalValue(VBTools::GVProduktID, vb::Variant(3));
    EditRTF &editor = Edit::EditorForm();
    editor.Text->setPlainText(QStringLiteral("Vorher Nachher"));
    // Position 7 lies behind "Vorher " with its blank, so the block has to land between the two
    // words.
    putCursor(editor, 7);
    whenModal<FormelRegelAssistent>([](FormelRegelAssistent &d) {
        d.Formel->setPlainText(QStringLiteral("X=1"));
        d.TextTrueCheck->setChecked(true);
        d.TextTrue->setText(QStringLiteral("ja"));
        d.BMAccept->click();
    });
    editor.toolbarClick(QStringLiteral("BewertCond"));
    EXPECT_TRUE(editor.Text->text().startsWith("Vorher [CondStart]")) << editor.Text->text().toStdString();
    EXPECT_TRUE(editor.Text->text().contains("CondTrue=\"ja\""));
    // "Nachher" follows directly: no line end is added after the block.
    EXPECT_TRUE(editor.Text->text().endsWith("[CondEnd]Nachher"));
}

}  // namespace

// ---- What the user sees ----

TEST_F(FormelRegelAssistentTest, OnlyTheFrameTitlesAreBold)
{
    FormelRegelAssistent &d = open();
    for (QGroupBox *frame : {d.MaterialFrame, d.FormelFrame, d.StdTextErgebnisFrame})
        EXPECT_TRUE(frame->font().bold()) << frame->objectName().toStdString();
    // Qt hands a widget's font down to its children, so a bold frame would make its contents bold
    // too unless they are given a normal font.
    const QList<QWidget *> inside = {d.MatCheck,   d.MaterialTab,      d.Formel,        d.ParaTabLab,
                                     d.ParaTab,    d.AusdruckHinweisLab, d.TextTrueLab, d.StdTextTrueCheck,
                                     d.TextTrueTab, d.TextTrueCheck,   d.TextTrue,      d.TextFalse};
    for (QWidget *w : inside)
        EXPECT_FALSE(w->font().bold()) << w->objectName().toStdString();
    // The grids' cells and headers follow their grid.
    EXPECT_FALSE(d.MaterialTab->viewport()->font().bold());
    // The viewport and the header are widgets of their own, so a normal font on the grid does not
    // by itself prove theirs.
    EXPECT_FALSE(d.MaterialTab->horizontalHeader()->font().bold());
}

TEST_F(FormelRegelAssistentTest, GridsShowTheirRowsAndReadableColumnsAndTheDialogFitsTheScreen)
{
    FormelRegelAssistent &d = open();
    // Lets pending layout and resize events run, so the heights and column widths measured below
    // are the final ones.
    QApplication::processEvents();
    // All ten rows have to be visible without scrolling.
    EXPECT_LE(d.MaterialTab->heightForRows(10), d.MaterialTab->height());
    EXPECT_LE(d.TextTrueTab->heightForRows(5), d.TextTrueTab->height());
    for (grid::SpreadGrid *grid : {d.MaterialTab, d.TextTrueTab, d.TextFalseTab, d.ParaTab}) {
        // Code and designation share the grid's width.
        EXPECT_GT(grid->columnPixels(2), 40) << grid->objectName().toStdString();
        EXPECT_GT(grid->columnPixels(3), grid->columnPixels(2)) << grid->objectName().toStdString();
    }
    // frameGeometry includes the window's title bar and borders, which also need room on the
    // screen; size() would leave them out.
    const QSize size = d.frameGeometry().size();
    EXPECT_LE(size.width(), 1024);
    EXPECT_LE(size.height(), 740);
    // The material check box sits in its frame's title line.
    EXPECT_EQ(d.MatCheck->parentWidget(), d.MaterialFrame);
    // geometry() is relative to the parent widget, so this comparison relies on the grid lying in
    // the same frame as the check box.
    EXPECT_LT(d.MatCheck->geometry().bottom(), d.MaterialTab->geometry().top());
}
