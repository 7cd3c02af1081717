// The hyperlink dialog: link targets from every source, the switching between
// sources, refused targets, the plan-site pages and plan lines looked up in
// the database, cancelling, and the search mode on the editor's text.

#include <QCheckBox>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "framework/ComboBoxCls.h"
#include "framework/EditDialogs.h"
#include "framework/HTMLlink.h"
#include "framework/TabTools.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
#include "tests/framework/EditorFixture.h"
#include "tests/framework/ModalDriver.h"
#include "tests/support/FocusReturn.h"

namespace {

// CheckTarget returns one of these two numbers for a refused target and 0 for an accepted one; the
// same numbers pick the message the dialog shows.
constexpr int MsgBreaksMarkup = 22810;
constexpr int MsgScript = 22811;

class HTMLlinkTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The rows collide on purpose: three areas share the code A1 and differ in BA_TYP, and two
        // groups share G1 and differ in GRP_GRUPPE. A lookup that forgets its type condition
        // therefore finds a wrong record. A failed ASSERT here ends SetUp, and the test body is
        // then not run.
        for (const char *sql :
             {"CREATE TABLE MV_BEREICH (BA_RECID INTEGER, BA_CODE VARCHAR(20), BA_BEZEICH VARCHAR(80), BA_TYP INTEGER)",
              "CREATE TABLE MV_CHECKPOINT (CHE_RECID INTEGER, CHE_CODE VARCHAR(20), CHE_BEZEICH VARCHAR(80))",
              "CREATE TABLE MV_PLANUNG (PLA_RECID INTEGER, PLA_OBJEKT INTEGER)",
              "CREATE TABLE MV_GRUPPEN (GRP_RECID INTEGER, GRP_CODE VARCHAR(20), GRP_BEZEICH VARCHAR(80), "
              "GRP_GRUPPE INTEGER)",
              "INSERT INTO MV_BEREICH VALUES (12, 'A1', 'Merkblatt Hände', 0)",
              "INSERT INTO MV_BEREICH VALUES (5, 'A1', 'Station 5', 1)",
              "INSERT INTO MV_BEREICH VALUES (7, 'A1', 'Pflegestandard Lagerung', 2)",
              "INSERT INTO MV_CHECKPOINT VALUES (3, 'OBJ', 'Waschbecken')",
              "INSERT INTO MV_PLANUNG VALUES (7, 3)",
              "INSERT INTO MV_GRUPPEN VALUES (3, 'G1', 'Sanitär', 201)",
              "INSERT INTO MV_GRUPPEN VALUES (4, 'G1', 'Andere Gruppe', 202)"})
            ASSERT_TRUE(DBTOOLS::ExecSQL(QString::fromUtf8(sql))) << sql;
        // The editor form belongs to Edit, so the fixture only borrows it and does not delete it
        // in TearDown.
        editor = &Edit::EditorForm();
    }

    void TearDown() override
    {
        // The dialog refers to the editor, so it goes before the base fixture clears up. If a test
        // has already deleted it, the QPointer is null and the delete does nothing.
        delete form.data();
        EditorFixture::TearDown();
    }

    QList<Message> messages() const override
    {
        // Extends the base list instead of replacing it, so the editor's own messages stay
        // available beside the two refusals.
        QList<Message> list = EditorFixture::messages();
        list << Message{MsgBreaksMarkup, 3} << Message{MsgScript, 3};
        return list;
    }

    // Shows the dialog without a modal loop, so a test can go on working with it. The search check
    // is set before show, so that the dialog already comes up in search mode. Assigning form does
    // not delete an earlier dialog; tests that open several in a loop delete each one themselves.
    HTMLlink &open(bool search = false)
    {
        form = new HTMLlink(editor);
        if (search)
            form->SearchCheck->setValue(1);
        form->show();
        return *form;
    }

    // Looks an entry up by its ItemData, because the position in the list depends on which kinds
    // are offered. Gives -1 for a kind that is not in the list.
    int kindIndex(qint32 kind)
    {
        for (int i = 0; i < form->planKinds().ListCount(); ++i)
            if (form->planKinds().ItemData(i) == kind)
                return i;
        return -1;
    }

    // Setting the list index also triggers the dialog's reaction to a choice, which switches the
    // sources. A missing kind ends only this helper, so the test goes on with no kind chosen.
    void chooseKind(qint32 kind)
    {
        const int index = kindIndex(kind);
        ASSERT_GE(index, 0) << kind;
        form->planKinds().setListIndex(index);
    }

    // Types into a cell and leaves its edit mode, as the user does.
    static void typeIntoCell(grid::SpreadGrid *grid, int col, const QString &text)
    {
        // Setting the text alone starts no lookup. The signal for leaving edit mode is therefore
        // emitted by hand, and the lookup has run by the time emit returns, so callers can check
        // the filled cells at once.
        grid->setCellText(col, 1, text);
        emit grid->editModeChanged(col, 1, 0, true);
    }

    // The names come in the fixed order of the list below, so tests can compare whole lists. The
    // group grid is not among them, and a grid counts as enabled even when its cells are locked.
    QStringList enabledSources() const
    {
        QStringList names;
        for (QWidget *w : std::initializer_list<QWidget *>{form->hyplink, form->Email, form->intLink, form->RelLink,
                                                          form->file, form->PlanArtCMBTab, form->Station,
                                                          form->PlanungssatzTab})
            if (w->isEnabled())
                names << w->objectName();
        return names;
    }

    EditRTF *editor = nullptr;
    // Becomes null by itself when the dialog is deleted, which TearDown relies on.
    QPointer<HTMLlink> form;
};

// ---- Text sources ----

struct TypedCase {
    const char *name;
    const char *box;
    const char *typed;
    const char *target;
};

class HTMLlinkTypedTest : public HTMLlinkTest, public ::testing::WithParamInterface<TypedCase> {};

// Follows one text from its box to the editor: typing turns OK on, and OK writes the finished
// target into the editor's Link field, which is how the dialog hands over its result.
TEST_P(HTMLlinkTypedTest, TakesTheTypedSourceWithItsPrefix)
{
    const TypedCase &c = GetParam();
    HTMLlink &dialog = open();
    auto *box = dialog.findChild<QLineEdit *>(QLatin1String(c.box));
    ASSERT_TRUE(box);
    EXPECT_FALSE(dialog.BMOK->isEnabled());
    box->setText(QString::fromUtf8(c.typed));
    EXPECT_TRUE(dialog.BMOK->isEnabled());
    dialog.BMOK->click();
    EXPECT_EQ(editor->Link->text(), QString::fromUtf8(c.target));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Sources, HTMLlinkTypedTest,
    ::testing::Values(TypedCase{"WebWithoutPrefix", "hyplink", "www.example.org", "HTTP://www.example.org"},
                      TypedCase{"WebHttpsLower", "hyplink", "https://example.org/a", "https://example.org/a"},
                      TypedCase{"WebHttpUpper", "hyplink", "HTTP://example.org", "HTTP://example.org"},
                      TypedCase{"MailWithoutPrefix", "Email", "hygiene@example.org", "mailto:hygiene@example.org"},
                      TypedCase{"MailWithPrefix", "Email", "MailTo:a@example.org", "MailTo:a@example.org"},
                      TypedCase{"FileWithoutPrefix", "intLink", "/srv/plan/a.htm", "FILE:///srv/plan/a.htm"},
                      TypedCase{"FileWithPrefix", "intLink", "file:///srv/b.htm", "file:///srv/b.htm"},
                      TypedCase{"Relative", "RelLink", "../hygieneplan/s0001.htm", "../hygieneplan/s0001.htm"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HTMLlinkTest, OpensOnTheExpertTabWithTheAreaSideOff)
{
    HTMLlink &dialog = open();
    EXPECT_EQ(dialog.LinkFrm->tabText(dialog.LinkFrm->currentIndex()), "Experten - Link");
    EXPECT_FALSE(dialog.SuchFrame->isVisible());
    EXPECT_FALSE(dialog.Station->isEnabled());
    EXPECT_FALSE(dialog.StationLab->isEnabled());
    EXPECT_FALSE(dialog.Gruppe->isVisible());
    EXPECT_TRUE(dialog.PlanungssatzTab->isEnabled());
    EXPECT_FALSE(dialog.BMOK->isEnabled());
    EXPECT_EQ(dialog.windowTitle(), "Hyperlinkeingabe");
}

// Only one source may supply the target. The plan line grid is the exception in how it is switched
// off: it stays enabled as a widget while its cells are locked, hence the separate lock checks.
// Station is absent from the second list because it also needs a chosen kind.
TEST_F(HTMLlinkTest, TypingIntoOneSourceSwitchesTheOthersOffUntilEmptied)
{
    HTMLlink &dialog = open();
    dialog.Email->setText(QStringLiteral("a@b.de"));
    EXPECT_EQ(dialog.FormShowMode->Value(), 1);
    EXPECT_EQ(enabledSources(), QStringList({"Email", "PlanungssatzTab"}));
    EXPECT_TRUE(TabTools::IsCellLocked(dialog.PlanungssatzTab, 2, 1));

    dialog.Email->clear();
    EXPECT_EQ(dialog.FormShowMode->Value(), 0);
    EXPECT_FALSE(dialog.BMOK->isEnabled());
    EXPECT_EQ(enabledSources(),
              QStringList({"hyplink", "Email", "intLink", "RelLink", "file", "PlanArtCMBTab", "PlanungssatzTab"}));
    EXPECT_FALSE(TabTools::IsCellLocked(dialog.PlanungssatzTab, 2, 1));
}

TEST_F(HTMLlinkTest, FileChosenWithTheButtonBecomesAFileLink)
{
    const QString chosen = path("home/plan.htm");
    // The answer has to be waiting before the click, since the file dialog is asked for and
    // answered inside it.
    testsupport::dialogs().answerNext(ui::DialogAnswer::file(chosen));
    HTMLlink &dialog = open();
    dialog.file->click();
    ASSERT_EQ(testsupport::dialogs().shown().size(), 1);
    const ui::DialogRequest &request = testsupport::dialogs().shown().first();
    EXPECT_EQ(request.kind, ui::DialogKind::Open);
    EXPECT_EQ(request.flags, 0x200006);
    EXPECT_TRUE(request.filter.startsWith("HTML file (*.htm) | *.HTM|"));
    EXPECT_EQ(dialog.intLink->text(), chosen);
    // The chosen path lands in intLink and counts as typed text, so the button goes off like the
    // other unused sources.
    EXPECT_FALSE(dialog.file->isEnabled());
    dialog.BMOK->click();
    EXPECT_EQ(editor->Link->text(), "FILE://" + chosen);
}

TEST_F(HTMLlinkTest, CancelledFileDialogLeavesTheBoxEmpty)
{
    testsupport::dialogs().answerNext(ui::DialogAnswer::cancel());
    HTMLlink &dialog = open();
    dialog.file->click();
    EXPECT_TRUE(dialog.intLink->text().isEmpty());
    EXPECT_TRUE(dialog.file->isEnabled());
}

// ---- Refused targets ----

TEST_F(HTMLlinkTest, TargetsThatBreakTheMarkupOrRunScriptsAreRefused)
{
    // The target later stands inside markup such as [HYPERLINK target,2], so a closing bracket or
    // a comma would end it early. This check comes before the one for scripts: the data: target
    // with a comma reports the markup, and the same one with a semicolon reports the script.
    // Leading blanks, a tab inside the word and upper case do not hide a script scheme, while
    // javascript within a host name is accepted.
    struct Case {
        QString target;
        int message;
    };
    const QList<Case> cases{
        {"HTTP://a.de/x]y", MsgBreaksMarkup},
        {"mailto:a@b.de,c@d.de", MsgBreaksMarkup},
        {"javascript:alert(1)", MsgScript},
        {"  JavaScript:alert(1)", MsgScript},
        {"java\tscript:alert(1)", MsgScript},
        {"VBScript:msgbox", MsgScript},
        {"data:text/html;base64,AAAA", MsgBreaksMarkup},
        {"data:text/html;base64;AAAA", MsgScript},
        {"../merkblaetter/m0012.htm", 0},
        {"HTTP://javascript.example.org", 0},
        {"Planungsatz:0007", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HTMLlink::CheckTarget(c.target), c.message) << c.target.toStdString();
}

// A refusal must leave both the dialog and the empty Link untouched, so that the user can correct
// the text. The third attempt shows that the same dialog still accepts a good target afterwards.
TEST_F(HTMLlinkTest, RefusedTargetShowsAMessageAndKeepsTheDialogOpen)
{
    HTMLlink &dialog = open();
    dialog.RelLink->setText(QStringLiteral("javascript:alert(1)"));
    dialog.BMOK->click();
    expectOneMessage(MsgScript, 48, QStringLiteral("javascript:"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(editor->Link->text().isEmpty());

    // expectOneMessage wants exactly one message, so the first refusal has to be cleared away
    // before the second.
    testsupport::messages().clear();
    dialog.RelLink->setText(QStringLiteral("a]b"));
    dialog.BMOK->click();
    expectOneMessage(MsgBreaksMarkup, 48, QStringLiteral("a]b"));
    EXPECT_TRUE(dialog.isVisible());

    dialog.RelLink->setText(QStringLiteral("ab.htm"));
    dialog.BMOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(editor->Link->text(), "ab.htm");
}

// ---- Pages of the plan site ----

TEST_F(HTMLlinkTest, PlanKindListStartsWithNoKindAndOffersPlanPrintKinds)
{
    HTMLlink &dialog = open();
    EXPECT_EQ(dialog.planKinds().List(0), "  ");
    // The blank first entry carries 99 as its kind, so real kinds are expected from index 1 on.
    EXPECT_EQ(dialog.planKinds().ItemData(0), 99);
    for (qint32 kind : {211, 213, 214, 221, 231})
        EXPECT_GE(kindIndex(kind), 1) << kind;
    EXPECT_EQ(kindIndex(224), -1);  // an HTML template, no plan print kind
    EXPECT_EQ(dialog.planKinds().List(kindIndex(221)), DBTOOLS::GetTabCaption(221));
}

// The result is the folder together with the first letter of the page's file name; the record
// number follows directly, as in merkblaetter/m0012.htm. A kind without published pages gives an
// empty text.
TEST_F(HTMLlinkTest, PageFoldersOfThePublishedKinds)
{
    EXPECT_EQ(HTMLlink::PageFolder(220), "hautschutzplan/s");
    EXPECT_EQ(HTMLlink::PageFolder(221), "merkblaetter/m");
    EXPECT_EQ(HTMLlink::PageFolder(212), "");
}

// The target is built from the page folder, the area's record number padded to four digits, and
// .htm. Code A1 exists once for each area type, so the number in the target shows which type was
// searched: 12 for type 0, 7 for type 2 and 5 for type 1. Typing a1 also shows that the lookup
// ignores case.
TEST_F(HTMLlinkTest, AreaPageByKind)
{
    struct Case {
        qint32 kind;
        QString target;
    };
    // Every kind searches its own area type: 221 type 0, 231 type 2, others 1.
    for (const Case &c : QList<Case>{{221, "../merkblaetter/m0012.htm"},
                                     {231, "../pflegestandard/p0007.htm"},
                                     {211, "../hygieneplan/s0005.htm"},
                                     {213, "../desinfektionsplan/s0005.htm"},
                                     {214, "../aushängeplan/s0005.htm"}}) {
        // Emptied for each kind, so that a target left by the round before cannot pass for this
        // one.
        editor->Link->clear();
        HTMLlink &dialog = open();
        chooseKind(c.kind);
        // Choosing a kind turns the area grid on and the text boxes off. Here the plan line grid
        // is really disabled, not just locked as after typing into a text box.
        EXPECT_EQ(enabledSources(), QStringList({"PlanArtCMBTab", "Station"})) << c.kind;
        typeIntoCell(dialog.Station, 2, QStringLiteral("a1"));
        EXPECT_TRUE(dialog.BMOK->isEnabled()) << c.kind;
        dialog.BMOK->click();
        EXPECT_EQ(editor->Link->text(), c.target) << c.kind;
        delete form.data();
    }
}

// The beginning of a designation is enough to find the area, and the lookup fills in the record
// number and the code beside it. A group then adds G and its number in three digits, so area 12
// with group 3 becomes m0012G003. Group 4 has the same code but GRP_GRUPPE 202, and must not be
// found.
TEST_F(HTMLlinkTest, AreaFoundByDesignationPrefixAndGroupSuffix)
{
    HTMLlink &dialog = open();
    chooseKind(221);
    typeIntoCell(dialog.Station, 3, QStringLiteral("Merkblatt"));
    EXPECT_EQ(dialog.Station->cellText(1, 1), "12");
    EXPECT_EQ(dialog.Station->cellText(2, 1), "A1");
    typeIntoCell(dialog.Gruppe, 2, QStringLiteral("G1"));
    EXPECT_EQ(dialog.Gruppe->cellText(1, 1), "3");  // only groups of objects
    dialog.BMOK->click();
    EXPECT_EQ(editor->Link->text(), "../merkblaetter/m0012G003.htm");
}

TEST_F(HTMLlinkTest, AreaWithoutMatchOrEmptiedKeepsOkOff)
{
    HTMLlink &dialog = open();
    chooseKind(221);
    typeIntoCell(dialog.Station, 2, QStringLiteral("ZZ"));
    EXPECT_FALSE(dialog.BMOK->isEnabled());
    typeIntoCell(dialog.Station, 2, QStringLiteral("A1"));
    EXPECT_TRUE(dialog.BMOK->isEnabled());
    // An emptied cell must also clear the record number in column 1, or OK would still link to the
    // area found before.
    typeIntoCell(dialog.Station, 2, QString());
    EXPECT_FALSE(dialog.BMOK->isEnabled());
    EXPECT_TRUE(dialog.Station->cellText(1, 1).isEmpty());
}

// If the apostrophe ended the SQL text early, the rest would become part of the condition, and 1=1
// would match an area and turn OK on. Taken as plain text it matches no code, and no box appears.
TEST_F(HTMLlinkTest, TypedApostropheStaysInsideTheQuotedText)
{
    HTMLlink &dialog = open();
    chooseKind(221);
    typeIntoCell(dialog.Station, 2, QStringLiteral("x' OR 1=1 --"));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_FALSE(dialog.BMOK->isEnabled());
}

// Kind 212 can be chosen and its area found, but its page folder is empty. OK still closes the
// dialog, and the Link is emptied rather than keeping its old value.
TEST_F(HTMLlinkTest, KindWithoutPagesGivesNoTarget)
{
    editor->Link->setText(QStringLiteral("old"));
    HTMLlink &dialog = open();
    chooseKind(212);
    typeIntoCell(dialog.Station, 2, QStringLiteral("A1"));
    dialog.BMOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(editor->Link->text().isEmpty());
}

TEST_F(HTMLlinkTest, DeleteInTheKindBoxClearsTheChoiceAndTheArea)
{
    HTMLlink &dialog = open();
    chooseKind(221);
    typeIntoCell(dialog.Station, 2, QStringLiteral("A1"));
    // The handler receives the key by reference and sets it to 0, which marks it as used up. The
    // choice falls back to -1, no entry at all, and not to the blank entry 0.
    int key = grid::vk::Delete;
    emit dialog.PlanArtCMBTab->keyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(dialog.planKinds().ListIndex(), -1);
    EXPECT_TRUE(dialog.Station->cellText(1, 1).isEmpty());
    EXPECT_FALSE(dialog.BMOK->isEnabled());
    EXPECT_EQ(enabledSources(),
              QStringList({"hyplink", "Email", "intLink", "RelLink", "file", "PlanArtCMBTab", "PlanungssatzTab"}));
}

TEST_F(HTMLlinkTest, ResetKindChoiceClearsAreaButKeepsPlanLine)
{
    HTMLlink &dialog = open();
    chooseKind(221);
    typeIntoCell(dialog.Station, 2, QStringLiteral("A1"));
    // Set without leaving edit mode, so no lookup starts and the area stays the active source; the
    // text is only there to show what the reset spares.
    dialog.PlanungssatzTab->setCellText(3, 1, QStringLiteral("kept"));
    dialog.ResetKindChoice();
    EXPECT_TRUE(dialog.Station->cellText(1, 1).isEmpty());
    EXPECT_FALSE(dialog.BMOK->isEnabled());
    EXPECT_EQ(dialog.PlanungssatzTab->cellText(3, 1), "kept");
}

// ---- Plan lines ----

TEST_F(HTMLlinkTest, PlanLineByObjectCodeOrDesignation)
{
    // Both searches go through the object: OBJ or Wasch finds object 3, and the plan line that
    // points to it has number 7. That number fills columns 1 and 2, replacing a typed code, and
    // becomes 0007 in the target.
    for (const auto &[col, typed] : QList<QPair<int, QString>>{{2, "obj"}, {3, "Wasch"}}) {
        editor->Link->clear();
        HTMLlink &dialog = open();
        typeIntoCell(dialog.PlanungssatzTab, col, typed);
        EXPECT_EQ(dialog.PlanungssatzTab->cellText(1, 1), "7");
        EXPECT_EQ(dialog.PlanungssatzTab->cellText(2, 1), "7");
        EXPECT_EQ(dialog.PlanungssatzTab->cellText(3, 1), "Waschbecken");
        EXPECT_EQ(dialog.FormShowMode->Value(), 1);
        EXPECT_EQ(enabledSources(), QStringList({"PlanungssatzTab"}));
        EXPECT_TRUE(dialog.BMOK->isEnabled());
        dialog.BMOK->click();
        EXPECT_EQ(editor->Link->text(), "Planungsatz:0007");
        delete form.data();
    }
}

TEST_F(HTMLlinkTest, DoubleClickOnAnEmptyCellSearchesAllUnlessLocked)
{
    HTMLlink &dialog = open();
    // A text in any other source locks the plan line cells, and a double click must respect this
    // just as typing does.
    dialog.hyplink->setText(QStringLiteral("x"));
    emit dialog.PlanungssatzTab->cellDoubleClicked(2, 1);
    EXPECT_TRUE(dialog.PlanungssatzTab->cellText(2, 1).isEmpty());  // locked while a text source is used
    dialog.hyplink->clear();
    emit dialog.PlanungssatzTab->cellDoubleClicked(2, 1);
    EXPECT_EQ(dialog.PlanungssatzTab->cellText(1, 1), "7");

    dialog.PlanungssatzTab->setCellText(1, 1, QString());
    // Leaving the cell empty gives up the plan line as the source. Until then the kind box is off
    // and no area could be searched.
    typeIntoCell(dialog.PlanungssatzTab, 2, QString());
    chooseKind(221);
    emit dialog.Station->cellDoubleClicked(3, 1);
    EXPECT_EQ(dialog.Station->cellText(1, 1), "12");
    EXPECT_TRUE(dialog.BMOK->isEnabled());
}

// After a key press the text may no longer belong to the record found, so OK goes off at once. The
// plan line stays the active source until edit mode is left; an empty cell then frees the other
// sources again.
TEST_F(HTMLlinkTest, KeyInThePlanLineDisablesOkUntilTheNextSearch)
{
    HTMLlink &dialog = open();
    typeIntoCell(dialog.PlanungssatzTab, 2, QStringLiteral("OBJ"));
    int key = grid::vk::KeyA;
    emit dialog.PlanungssatzTab->keyDown(key, 0);
    EXPECT_FALSE(dialog.BMOK->isEnabled());
    EXPECT_EQ(dialog.FormShowMode->Value(), 1);

    typeIntoCell(dialog.PlanungssatzTab, 2, QString());
    EXPECT_EQ(dialog.FormShowMode->Value(), 0);
    EXPECT_FALSE(dialog.BMOK->isEnabled());
    EXPECT_TRUE(dialog.hyplink->isEnabled());
}

// ---- Cancel and the modal path ----

TEST_F(HTMLlinkTest, CancelEmptiesTheLink)
{
    editor->Link->setText(QStringLiteral("HTTP://old"));
    HTMLlink &dialog = open();
    dialog.hyplink->setText(QStringLiteral("new.de"));
    dialog.BMEnd->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(editor->Link->text().isEmpty());
}

TEST_F(HTMLlinkTest, EditorToolbarInsertsTheMarkupOfTheChosenTarget)
{
    Edit::InstallEditorDialogs();
    editor->Text->setPlainText(QStringLiteral("Siehe Hygiene Plan hier"));
    putCursor(*editor, 6, 12);
    // The steps are registered first because toolbarClick does not return until the modal dialog
    // has closed. The markup then goes in at position 6, right after "Siehe ", and the words
    // behind it stay as they are.
    whenModal<HTMLlink>([](HTMLlink &dialog) {
        dialog.hyplink->setText(QStringLiteral("www.example.org"));
        dialog.BMOK->click();
    });
    editor->toolbarClick(QStringLiteral("link"));
    EXPECT_EQ(editor->Text->text(), "Siehe [HYPERLINK HTTP://www.example.org,2]Hygiene Plan hier");
}

TEST_F(HTMLlinkTest, EditorInsertsNothingWhenTheDialogIsCancelledOrClosed)
{
    Edit::InstallEditorDialogs();
    editor->Text->setPlainText(QStringLiteral("Hygiene Plan"));
    // The close box and the cancel button must end alike, even though a usable address has already
    // been typed.
    for (bool closeBox : {false, true}) {
        putCursor(*editor, 0, 7);
        whenModal<HTMLlink>([closeBox](HTMLlink &dialog) {
            dialog.hyplink->setText(QStringLiteral("www.example.org"));
            if (closeBox)
                dialog.close();
            else
                dialog.BMEnd->click();
        });
        editor->toolbarClick(QStringLiteral("link"));
        EXPECT_EQ(editor->Text->text(), "Hygiene Plan");
    }
}

// The dialog can outlive its editor, so each button has to check that the editor is still there.
// The first half covers OK, the second the search, the replacement of all matches and the cancel
// button of the search mode.
TEST_F(HTMLlinkTest, EditorClosedMeanwhileIsLeftAlone)
{
    QWidget owner;
    auto *other = new EditRTF;
    form = new HTMLlink(other, &owner);
    form->show();
    form->hyplink->setText(QStringLiteral("www.example.org"));
    delete other;
    form->BMOK->click();
    EXPECT_FALSE(form->isVisible());

    auto *searched = new EditRTF;
    form = new HTMLlink(searched, &owner);
    form->SearchCheck->setValue(1);
    form->show();
    form->SuchTXT->setText(QStringLiteral("x"));
    delete searched;
    form->BMSearch->click();
    form->BMAlleErsetzen->click();
    form->BmAbbruch->click();
    EXPECT_FALSE(form->isVisible());
}

// ---- Search mode ----

TEST_F(HTMLlinkTest, SearchModeShowsOnlyTheSearchFrame)
{
    HTMLlink &dialog = open(true);
    EXPECT_TRUE(dialog.SuchFrame->isVisible());
    EXPECT_FALSE(dialog.LinkFrm->isVisible());
    EXPECT_EQ(dialog.windowTitle(), "Suchen und Ersetzen");
    EXPECT_FALSE(dialog.BMOK->isEnabled());
    dialog.BmAbbruch->click();
    EXPECT_FALSE(dialog.isVisible());
    // Leaving the search also resets the check that selects this mode.
    EXPECT_EQ(dialog.SearchCheck->Value(), 0);
}

TEST_F(HTMLlinkTest, FindAndReplaceInTheEditorText)
{
    editor->Text->setPlainText(QStringLiteral("Hände waschen und Hände pflegen"));
    putCursor(*editor, 0);
    HTMLlink &dialog = open(true);
    dialog.SuchTXT->setText(QStringLiteral("hände"));
    // The search begins at the cursor itself, so a match at position 0 counts. The second click
    // starts behind the selected match and reaches the next one at 18 instead of finding the first
    // again.
    dialog.BMSearch->click();
    EXPECT_EQ(editor->Text->selStart(), 0);
    EXPECT_EQ(editor->Text->selText(), "Hände");
    dialog.BMSearch->click();
    EXPECT_EQ(editor->Text->selStart(), 18);

    dialog.GrossKleinChk->setChecked(true);
    dialog.BMSearch->click();
    EXPECT_EQ(editor->Text->selLength(), 0);  // "hände" in lower case is not there

    dialog.GrossKleinChk->setChecked(false);
    dialog.ErsetzTXT->setText(QStringLiteral("Füße"));
    // Replacing all covers the whole text: both words change, although the search had already
    // moved on to the second.
    dialog.BMAlleErsetzen->click();
    EXPECT_EQ(editor->Text->text(), "Füße waschen und Füße pflegen");
}

// The blanks belong to the match. In this text the first Plan has none before it and the last none
// after it, so only the middle one fits, and the selection starts at the blank at 7. Replacing has
// to put both blanks back, or the words would run together.
TEST_F(HTMLlinkTest, WholeWordSearchNeedsBlanksOnBothSides)
{
    editor->Text->setPlainText(QStringLiteral("Plan im Plan Plan"));
    putCursor(*editor, 0);
    HTMLlink &dialog = open(true);
    dialog.SuchTXT->setText(QStringLiteral("Plan"));
    dialog.WortChk->setChecked(true);
    dialog.BMSearch->click();
    EXPECT_EQ(editor->Text->selStart(), 7);
    EXPECT_EQ(editor->Text->selText(), " Plan ");
    dialog.ErsetzTXT->setText(QStringLiteral("Ort"));
    dialog.BMErsetzen->click();
    EXPECT_EQ(editor->Text->text(), "Plan im Ort Plan");
}

TEST_F(HTMLlinkTest, EditorMenuOpensTheSearchModal)
{
    Edit::InstallEditorDialogs();
    editor->Text->setPlainText(QStringLiteral("aa aa"));
    putCursor(*editor, 0);
    whenModal<HTMLlink>([](HTMLlink &dialog) {
        EXPECT_TRUE(dialog.SuchFrame->isVisible());
        dialog.SuchTXT->setText(QStringLiteral("aa"));
        // The replacement contains the text searched for, so the search must go on behind each
        // inserted piece; starting again inside it would find aa without end.
        dialog.ErsetzTXT->setText(QStringLiteral("aaa"));
        dialog.BMAlleErsetzen->click();
        dialog.BmAbbruch->click();
    });
    editor->bearbClick(80);
    EXPECT_EQ(editor->Text->text(), "aaa aaa");
}

}  // namespace

TEST_F(HTMLlinkTest, AddressComingBackAfterABoxKeepsItsTypedText)
{
    HTMLlink &dialog = open();
    EXPECT_EQ(testsupport::typedAcrossWindowReturn(dialog.hyplink, QStringLiteral("www.exa"), QStringLiteral("mple.org")),
              QStringLiteral("www.example.org"));
}
