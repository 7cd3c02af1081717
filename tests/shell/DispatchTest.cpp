// Every command of the main window: its hand-over values, the target it
// opens, how that is shown and the main window's state.

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTest>
#include <optional>

#include "data/DBTOOLS.h"
#include "platform/db/SqliteBackend.h"
#include "shell/MainMenuDispatch.h"
#include "shell/MeravoBASDatenbank.h"
#include "tests/shell/holder/DatabaseHolder.h"
#include "tests/support/FileSystemKindSeam.h"
#include "util/LanguageBas.h"
#include "tests/shell/ShellWindowFixture.h"

namespace {

using shell::CommandSource;
using S = CommandSource;

// Drives the commands of the main window through runCommand() and checks what each leaves behind.
// The table kCases gives a command's target, the way it is shown and the hand-over values
// expected; the table test fills those values with markers, runs the command, compares them and
// then looks at the opened form or the recorded routine call. Further tests cover missing targets,
// rights, ending the program, the database check and the menus. Recorded calls and message boxes
// add up, so a test that runs several commands clears them in between wherever it counts them.
enum class Shown { Owned, OwnedAtOnce, NoOwner, Routine, RoutineShowsForm };

// One row of the table, filled by position: a new field belongs at the end with a default, or the
// existing rows shift. An empty optional means for the numbers that the marker of presetHandOver()
// must still stand.
struct CommandCase {
    CommandSource source;
    int index;
    const char *target;
    Shown shown;
    std::optional<int> art = std::nullopt;
    // A bool has no spare value to serve as a marker, so an empty flag is not compared at all,
    // unlike an empty number.
    std::optional<bool> hygiene = std::nullopt;
    std::optional<bool> care = std::nullopt;
    std::optional<bool> reprocessing = std::nullopt;
    std::optional<int> mode = std::nullopt;    // settings cell 38
    std::optional<int> caller = std::nullopt;  // settings cell 109
    std::optional<int> table = std::nullopt;   // current table number
    std::optional<int> preselect = std::nullopt;
    // Not an optional: false demands that the current directory is not the layouts folder after
    // the command.
    bool layoutFolder = false;
};

// Read as an example, Bearbeiten 46 expects PlanungsArt still at -5, the hygiene flag not
// compared, care true, reprocessing false, mode 8, the caller still at -99 and table 203. Toolbar
// rows repeat the expectations of their menu counterparts (Toolbar 1 those of Datei 30, Toolbar 6
// those of Bearbeiten 16), so a change to such a command usually touches two rows.
const CommandCase kCases[] = {
    {S::Datei, 30, "StammDru", Shown::Owned, {}, true, {}, {}, 0, 0, {}, 4, true},
    {S::Datei, 31, "StammDru", Shown::Owned, {}, true, {}, {}, 3, 0, {}, 4, false},
    {S::Datei, 40, "StammDru", Shown::Owned, {}, {}, {}, {}, 2, 0, {}, {}, true},
    {S::Datei, 45, "StammDru", Shown::Owned, {}, {}, {}, {}, 6, 0, {}, {}, true},
    {S::Datei, 50, "StammDru", Shown::Owned, {}, {}, {}, {}, -1, 0, {}, {}, true},
    {S::Datei, 79, "HTMLLayouter", Shown::Owned, {}, {}, {}, {}, 0},
    {S::Datei, 80, "HTMLLayouter", Shown::Owned, {}, {}, {}, {}, 1},
    {S::Datei, 84, "HygienePrinting.DesignLayouts", Shown::Routine},
    {S::Datei, 90, "ImportTS", Shown::Owned},
    {S::Datei, 92, "MeravoBAS.ErstelleDruckDiskette", Shown::Routine},
    {S::Bearbeiten, 10, "Planung", Shown::Owned, 1, true, false},
    {S::Bearbeiten, 15, "PlanungAW", Shown::Owned, 2, false, false},
    {S::Bearbeiten, 16, "PlanungAW", Shown::Owned, 3, false, true},
    {S::Bearbeiten, 17, "PlanungAW", Shown::Owned, 4},
    {S::Bearbeiten, 20, "PLANHand", Shown::Owned},
    {S::Bearbeiten, 40, "Reihenfolge", Shown::Owned, {}, true, false, false, 0, {}, 203},
    {S::Bearbeiten, 45, "Reihenfolge", Shown::Owned, {}, false, false, false, 0, {}, 203},
    {S::Bearbeiten, 46, "Reihenfolge", Shown::Owned, {}, {}, true, false, 8, {}, 203},
    {S::Bearbeiten, 47, "Reihenfolge", Shown::Owned, {}, false, false, true, 9, {}, 203},
    {S::Bearbeiten, 48, "Reihenfolge", Shown::Owned, {}, true, false, false, 7, {}, 203},
    {S::Bearbeiten, 50, "Reihenfolge", Shown::Owned, {}, {}, false, {}, 0, {}, 201},
    {S::Bearbeiten, 60, "Reihenfolge", Shown::Owned, {}, {}, false, {}, 0, {}, 10},
    {S::Kataloge, 1, "Adresse", Shown::Owned, {}, {}, {}, {}, {}, {}, 1},
    {S::Kataloge, 5, "Bereiche", Shown::Owned, 1, true, false, {}, {}, {}, 15},
    {S::Kataloge, 7, "Bereiche", Shown::Owned, 2, false, false, {}, {}, {}, 15},
    {S::Kataloge, 8, "Bereiche", Shown::Owned, 3, {}, true, {}, {}, {}, 15},
    {S::Kataloge, 9, "Bereiche", Shown::Owned, 4, {}, {}, {}, {}, {}, 15},
    {S::Kataloge, 20, "StammTSL", Shown::Owned, {}, {}, {}, {}, {}, {}, 14},
    {S::Kataloge, 30, "StammTSL", Shown::Owned, {}, {}, {}, {}, {}, {}, 16},
    {S::Kataloge, 40, "StammTSL", Shown::Owned, {}, {}, {}, {}, {}, {}, 379},
    {S::Kataloge, 50, "Desinfekt", Shown::Owned, {}, {}, {}, {}, {}, {}, 202},
    {S::Kataloge, 60, "Checkpoints", Shown::Owned, {}, {}, {}, {}, {}, {}, 201},
    {S::Kataloge, 70, "Symbol", Shown::Owned, {}, {}, {}, {}, {}, {}, 200},
    {S::Kataloge, 80, "STDText", Shown::Owned, {}, {}, {}, {}, {}, {}, -7},
    {S::Kataloge, 90, "Gruppe", Shown::Owned, {}, {}, {}, {}, {}, {}, 10},
    {S::Extras, 5, "StatWechsel", Shown::OwnedAtOnce},
    {S::Extras, 20, "PlanungsÜbernahme", Shown::Owned},
    {S::Extras, 23, "Loeschen", Shown::Owned, {}, {}, {}, {}, {}, {}, 15},
    {S::Extras, 25, "SuchErsetz", Shown::Owned},
    {S::Extras, 31, "UserInst", Shown::Owned},
    {S::Extras, 40, "System", Shown::Owned},
    {S::Extras, 50, "DBWechsel", Shown::Owned},
    {S::Extras, 60, "MeravoBAS.ShowDBExport", Shown::RoutineShowsForm},
    {S::Extras, 70, "MeravoBAS.WechselHerstellerDB", Shown::Routine},
    {S::Extras, 73, "MeravoBAS.UeberarbeiteDatenbank", Shown::Routine},
    {S::Extras, 80, "Import.ImportDesinfektionsmittel", Shown::Routine},
    {S::Info, 10, "InfoForm.SetInfo", Shown::Routine},
    {S::Info, 20, "ISQL", Shown::NoOwner},
    {S::Pro, 50, "Loeschen", Shown::Owned, {}, {}, {}, {}, {}, {}, 14},
    {S::Pro, 51, "Loeschen", Shown::Owned, {}, {}, {}, {}, {}, {}, 201},
    {S::Pro, 52, "ISQL", Shown::NoOwner},
    {S::Toolbar, 1, "StammDru", Shown::Owned, {}, true, {}, {}, 0, 0, {}, 4, true},
    {S::Toolbar, 2, "StammDru", Shown::Owned, {}, true, {}, {}, 3, 0, {}, 4, false},
    {S::Toolbar, 4, "Planung", Shown::Owned, 1, true, false},
    {S::Toolbar, 5, "PlanungAW", Shown::Owned, 2, false, false},
    {S::Toolbar, 6, "PlanungAW", Shown::Owned, 3, false, true},
    {S::Toolbar, 7, "PLANHand", Shown::Owned},
    {S::Toolbar, 9, "HTMLLayouter", Shown::Owned, {}, {}, {}, {}, 0},
    {S::Toolbar, 10, "HTMLLayouter", Shown::Owned, {}, {}, {}, {}, 1},
    {S::Toolbar, 12, "HygienePrinting.DesignLayouts", Shown::Routine},
    {S::StatusBar, 1, "InfoForm.SetInfo", Shown::Routine},
};

// Adds the pair that brackets a command: presetHandOver() before it, expectHandOver() after it.
// The marker numbers appear in both methods and must be changed together.
class DispatchTest : public ShellWindowFixture {
protected:
    // Values no command sets, so that a test sees what a command changed.
    void presetHandOver()
    {
        framework::HandOverValues &h = framework::HandOver();
        h.PlanungsArt = -5;
        // The flags start as false, so a true found afterwards was set by the command.
        h.IstHygieneplan = h.IstPflegeStandard = h.IstAufbereitung = false;
        h.DruckVorauswahl = -5;
        VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(-99));
        VBTools::SetGlobalValue(VBTools::GVDruckAufrufer, vb::Variant(-99));
        DBTOOLS::SetAktTabNr(-7);
        // The current directory belongs to the whole process. Starting each row from the temporary
        // folder keeps a change to the layouts folder made by one command from counting for the
        // next.
        QDir::setCurrent(tmp.path());
    }

    // Turns an empty number into its marker: for Extras 25, which names no values, PlanungsArt and
    // the preselection must be -5, mode and caller -99 and the table number -7.
    void expectHandOver(const CommandCase &c)
    {
        const framework::HandOverValues &h = framework::HandOver();
        EXPECT_EQ(h.PlanungsArt, c.art.value_or(-5));
        if (c.hygiene)
            EXPECT_EQ(h.IstHygieneplan, *c.hygiene);
        if (c.care)
            EXPECT_EQ(h.IstPflegeStandard, *c.care);
        if (c.reprocessing)
            EXPECT_EQ(h.IstAufbereitung, *c.reprocessing);
        EXPECT_EQ(VBTools::GetGlobalValue(VBTools::GVFormModus).toLong(), c.mode.value_or(-99));
        EXPECT_EQ(VBTools::GetGlobalValue(VBTools::GVDruckAufrufer).toLong(), c.caller.value_or(-99));
        EXPECT_EQ(DBTOOLS::GetAktTabNr(), c.table.value_or(-7));
        EXPECT_EQ(h.DruckVorauswahl, c.preselect.value_or(-5));
        // Compares two truth values, so the row fails both when the folder was not entered and
        // when it was entered unexpectedly. QDir compares the directories, so a trailing slash
        // makes no difference.
        EXPECT_EQ(QDir(QDir::currentPath()) == QDir(path("layouts")), c.layoutFolder);
    }
};

TEST_F(DispatchTest, EveryCommandOpensItsTargetAsTheTableSays)
{
    fakeAllTargets();
    // A routine that shows a form hands it back.
    QPointer<QDialog> exportForm;
    // This routine adds nothing to calls; its row is checked through exportForm instead. The
    // QPointer turns null by itself when the form is deleted, so it never points to a dead dialog.
    framework::Targets::instance().registerRoutine(QStringLiteral("MeravoBAS.ShowDBExport"), [&](const QVariantList &) {
        exportForm = new QDialog(window.get());
        exportForm->show();
        return QVariant::fromValue<QObject *>(exportForm.data());
    });
    for (const CommandCase &c : kCases) {
        const QString target = QString::fromUtf8(c.target);
        // All rows share one loop body, so the trace names the command and target a failure
        // belongs to.
        SCOPED_TRACE((shell::CommandObjectName(c.source, c.index) + QLatin1Char(' ') + target).toStdString());
        presetHandOver();
        // The Routine branch expects exactly one call, which would fail with those of earlier rows
        // still in the list.
        calls.clear();
        ASSERT_TRUE(window->runCommand(c.source, c.index));
        expectHandOver(c);
        EXPECT_TRUE(boxes().isEmpty());
        switch (c.shown) {
        case Shown::Owned:
        case Shown::OwnedAtOnce: {
            // Forms are looked up by target name, and several rows share one, such as StammDru.
            // Each row therefore deletes its form at the end, so that the next finds its own and
            // not an older one.
            QWidget *form = framework::Targets::instance().find(target);
            ASSERT_NE(form, nullptr);
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->parentWidget(), window.get());
            // The form stays usable while the main window takes no input.
            EXPECT_TRUE(form->isEnabled());
            // An owned form normally locks the main window until it is gone. The exceptions are
            // OwnedAtOnce and the Pro commands: Loeschen opened by Extras 23 locks the window, the
            // same form opened by Pro 50 does not.
            EXPECT_EQ(window->isWindowEnabled(), c.shown == Shown::OwnedAtOnce || c.source == S::Pro);
            // Deleting the form is what has to release the main window, which the next line
            // checks.
            delete form;
            EXPECT_TRUE(window->isWindowEnabled());
            break;
        }
        // A form without an owner has no parent that would delete it, so the test does so itself,
        // and the main window is expected to stay usable throughout.
        case Shown::NoOwner: {
            QWidget *form = framework::Targets::instance().find(target);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->parentWidget(), nullptr);
            EXPECT_TRUE(window->isWindowEnabled());
            delete form;
            break;
        }
        case Shown::Routine:
            ASSERT_EQ(calls.size(), 1);
            EXPECT_EQ(calls.first().name, target);
            EXPECT_TRUE(window->isWindowEnabled());
            break;
        case Shown::RoutineShowsForm:
            // The main window learns of this form just through the routine's return value, yet
            // must lock and release itself as it does for a form it opened.
            ASSERT_FALSE(exportForm.isNull());
            EXPECT_FALSE(window->isWindowEnabled());
            delete exportForm.data();
            EXPECT_TRUE(window->isWindowEnabled());
            break;
        }
    }
}

TEST_F(DispatchTest, TheProgramInformationGetsTheFoldersOfItsPlace)
{
    fakeAllTargets();
    // Each folder path carries its own number, so the argument strings below show which folder
    // stands behind which label.
    for (int f : {1, 9, 10, 11, 15, 16, 17})
        shell.setFolder(f, QStringLiteral("/f%1/").arg(f));
    shell::AktuelleDatenbank() = QStringLiteral("Daten.mdb");
    ASSERT_TRUE(window->runCommand(S::Info, 10));
    ASSERT_TRUE(window->runCommand(S::StatusBar, 1));
    ASSERT_EQ(calls.size(), 2);
    // The first string holds the labels, the second the values in the same order, separated by "|"
    // and closed by "||". The menu shows folder 10 for "HTML-Pläne", while the status bar shows
    // folder 11 and ends with the current database.
    EXPECT_EQ(calls.at(0).args, (QVariantList{QStringLiteral("System|Daten|Symbole|HTML-Pläne|HTML-Plan Symbole|Produkte||"),
                                              QStringLiteral("/f16/|/f1/|/f17/|/f10/|/f9/|/f15/||")}));
    EXPECT_EQ(calls.at(1).args,
              (QVariantList{QStringLiteral("System|Daten|Symbole|HTML-Pläne|Produkte|Aktuelle Datenbank||"),
                            QStringLiteral("/f16/|/f1/|/f17/|/f11/|/f15/|Daten.mdb||")}));
    // A click on the status bar runs it too.
    calls.clear();
    // The click goes to the label inside the panel, as a user's would, so this covers the way from
    // the mouse event to the command and not just runCommand().
    QTest::mouseClick(window->StatusBar1->findChild<QLabel *>(QStringLiteral("StatusBar1_Panel4")), Qt::LeftButton);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().name, QStringLiteral("InfoForm.SetInfo"));
}

TEST_F(DispatchTest, TargetsNotInstalledSayTheyAreNotAvailable)
{
    // No targets are registered in this test, so the command finds nothing to open and returns
    // false.
    ASSERT_FALSE(window->runCommand(S::Bearbeiten, 10));
    // The hand-over values are set for when the form arrives.
    EXPECT_EQ(framework::HandOver().PlanungsArt, 1);
    EXPECT_TRUE(framework::HandOver().IstHygieneplan);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, msg(9402, QStringLiteral("Planung")));
    // A form that did not open must not leave the window locked, as there would be nothing whose
    // closing releases it.
    EXPECT_TRUE(window->isWindowEnabled());
}

TEST_F(DispatchTest, RightsAreCheckedWhereTheCommandRuns)
{
    fakeAllTargets();
    // The cell is the global value holding the right that is taken away; text and style describe
    // the one refusal expected.
    struct RightCase {
        CommandSource source;
        int index;
        qint16 cell;
        QString text;
        int style;
    };
    const QString edit = shell::EditRightRefusal();
    // Datei 84 and Toolbar 12 run the same routine under the same right but refuse with different
    // texts and box styles, so they need separate rows.
    const RightCase cases[] = {
        {S::Extras, 23, VBTools::GVBearbeiten, edit, ui::Critical},
        {S::Extras, 73, VBTools::GVBearbeiten, edit, ui::Critical},
        {S::Extras, 80, VBTools::GVBearbeiten, edit, ui::Critical},
        {S::Datei, 90, VBTools::GVBearbeiten, edit, ui::Critical},
        {S::Extras, 40, VBTools::GVSupervisor, msg(9403), ui::Information},
        {S::Info, 20, VBTools::GVSupervisor, msg(9403), ui::Information},
        {S::Pro, 52, VBTools::GVSupervisor, msg(9403), ui::Information},
        {S::Datei, 84, VBTools::GVLayout, shell::LayoutRefusalFromMenu(), ui::Information},
        {S::Toolbar, 12, VBTools::GVLayout, shell::LayoutRefusalFromToolbar(), ui::OkOnly},
    };
    for (const RightCase &c : cases) {
        SCOPED_TRACE(shell::CommandObjectName(c.source, c.index).toStdString());
        testsupport::resetServices();
        calls.clear();
        // Just this one right is withdrawn, which ties the refusal to the cell named in the row.
        VBTools::SetGlobalValue(c.cell, vb::Variant(false));
        EXPECT_FALSE(window->runCommand(c.source, c.index));
        // Given back right after the command, ahead of the ASSERT that may leave the test, since
        // several rows share a cell and the next must start with its rights complete.
        VBTools::SetGlobalValue(c.cell, vb::Variant(true));
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes().first().text, c.text);
        EXPECT_EQ(boxes().first().style, c.style);
        // The refusal has to come before the target is reached, so no routine may have been
        // recorded.
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_TRUE(window->isWindowEnabled());
    }
}

TEST_F(DispatchTest, UserRightsOpenTheirFormByTheSupervisorRight)
{
    fakeAllTargets();
    // The table expects UserInst for this command; without the supervisor right the same command
    // must open UserPass in its place.
    VBTools::SetGlobalValue(VBTools::GVSupervisor, vb::Variant(false));
    ASSERT_TRUE(window->runCommand(S::Extras, 31));
    QWidget *form = framework::Targets::instance().find(QStringLiteral("UserPass"));
    ASSERT_NE(form, nullptr);
    delete form;
    EXPECT_EQ(framework::Targets::instance().find(QStringLiteral("UserInst")), nullptr);
}

TEST_F(DispatchTest, ReprocessingKeepsTheFlagsOfTheCommandBefore)
{
    fakeAllTargets();
    ASSERT_TRUE(window->runCommand(S::Bearbeiten, 16));
    // The form is removed before the next command, which opens a target of the same name and needs
    // an unlocked main window.
    delete framework::Targets::instance().find(QStringLiteral("PlanungAW"));
    ASSERT_TRUE(window->runCommand(S::Bearbeiten, 17));
    delete framework::Targets::instance().find(QStringLiteral("PlanungAW"));
    EXPECT_EQ(framework::HandOver().PlanungsArt, 4);
    // Bearbeiten 16 sets the care flag and 17 sets just PlanungsArt to 4, so the flag of the first
    // command is still true. This is why the row for 17 in kCases leaves the flags empty.
    EXPECT_TRUE(framework::HandOver().IstPflegeStandard);
}

TEST_F(DispatchTest, EndingUnloadsTheWindow)
{
    for (const auto &[source, index] : {std::pair{S::Datei, 99}, std::pair{S::Toolbar, 14}}) {
        // A request left over from the first round would let the second pass without one of its
        // own.
        testsupport::exitRequests().reset();
        // The command unloads the window, so each round needs a new one, and the service has to be
        // pointed at it before the command runs.
        window = std::make_unique<MainMenu>();
        framework::MainWindowService::install(window.get());
        // Read after the window was replaced, so a job closed while the old one was destroyed does
        // not count.
        const int closes = print.jobCloses;
        EXPECT_TRUE(window->runCommand(source, index));
        EXPECT_TRUE(testsupport::exitRequests().requested());
        EXPECT_EQ(print.jobCloses, closes + 1);
    }
}

TEST_F(DispatchTest, DatabaseCheckTestsEveryAreaAfterTheQuestion)
{
    makeVersion40Database(dbFile());
    // Adds a second area to the one the database holds, so that the test can tell a check of each
    // area from a check of the first alone.
    ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZEICH, BA_TYP) VALUES ('ST2', 'Station 2', 1)"));
    fakeRoutine(QStringLiteral("StatWechsel.TestAendernPlan"));

    // The answer is queued beforehand because the question is put and answered within
    // runCommand().
    testsupport::messages().answerNext(ui::AnswerCancel);
    // Cancelling the question still counts as a command carried out: the result is true, with no
    // area checked and no further box.
    EXPECT_TRUE(window->runCommand(S::Extras, 72));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.contains(shell::DatabaseCheckLogFile()));
    EXPECT_EQ(boxes().first().style, ui::Information + ui::OkCancel);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(window->isWindowEnabled());

    // Drops the question of the first run, so that the two boxes counted below are the second
    // run's question and its closing message.
    testsupport::resetServices();
    testsupport::messages().answerNext(ui::AnswerOk);
    EXPECT_TRUE(window->runCommand(S::Extras, 72));
    ASSERT_EQ(calls.size(), 2);
    // One call for each area, with the area's number first: 1, then 2 for the one added above.
    EXPECT_EQ(calls.at(0).args, (QVariantList{1, -1}));
    EXPECT_EQ(calls.at(1).args, (QVariantList{2, -1}));
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_EQ(boxes().last().text, QStringLiteral("Überprüfung beendet"));
    // Each wait cursor set during the check must have been taken back, or the pointer would stay
    // busy.
    EXPECT_EQ(VBTools::WaitCursorLevel(), 0);
    EXPECT_TRUE(window->isWindowEnabled());
}

// A check that could not read is never "beendet": areas that another
// workstation's save keeps from being read (on a share, where it holds the
// file alone) say so, and an area whose check failed stops the check and
// says that it is incomplete.
TEST_F(DispatchTest, ADatabaseCheckThatCouldNotReadSaysItIsIncomplete)
{
    makeVersion40Database(dbFile());
    ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZEICH, BA_TYP) VALUES ('ST2', 'Station 2', 1)"));
    const int busyTimeout = db::sqliteBusyTimeout();
    // A read that meets the lock waits this long before it fails; 200 milliseconds keep the test
    // short. The former value is put back at the end because the setting applies beyond this test.
    db::setSqliteBusyTimeout(200);
    testsupport::FileSystemIs share("network");
    // The database is closed and opened again so that the connection is made while the folder
    // counts as a network share.
    DBTOOLS::CloseDB();
    ASSERT_TRUE(MeravoBAS::OpenAsCurrent(dbFile()));
    struct Case {
        const char *name;
        bool held;            // another workstation's save holds the file
        QVariant areaChecked; // what the check of an area gives
        int told;
        int areasChecked;
    };
    // In the first case the list of areas cannot be read, so no area is checked and message 9455
    // appears. In the second the check of the first area gives false, and one call instead of two
    // shows that the second area was not tried.
    const Case cases[] = {
        {"the areas cannot be read", true, QVariant(true), 9455, 0},
        {"an area's check fails", false, QVariant(false), 9456, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        framework::Targets::instance().clear();
        fakeRoutine(QStringLiteral("StatWechsel.TestAendernPlan"), [&c] { return c.areaChecked; });
        std::unique_ptr<testsupport::DatabaseHolder> other;
        if (c.held) {
            // The hold must be in place before the command runs; the assertion keeps a holder that
            // failed to get it from turning the case into an ordinary check.
            other = std::make_unique<testsupport::DatabaseHolder>(dbFile(), "save");
            ASSERT_TRUE(other->held);
        }
        testsupport::resetServices();
        testsupport::messages().answerNext(ui::AnswerOk);
        EXPECT_TRUE(window->runCommand(S::Extras, 72));
        // Releases the file before the comparisons, so that the next case finds it readable.
        other.reset();
        EXPECT_EQ(calls.size(), c.areasChecked);
        ASSERT_EQ(boxes().size(), 2);
        // Just message 9456 takes the name of the log file as a value; 9455 is a fixed text.
        const QString told = c.told == 9456 ? LanguageBas::GetMsgTextVar(c.told, shell::DatabaseCheckLogFile())
                                            : LanguageBas::GetMsgText(c.told);
        EXPECT_EQ(boxes().last().text, told);
        // The early ends of the check have to restore the cursor just as the complete run does.
        EXPECT_EQ(VBTools::WaitCursorLevel(), 0);
        EXPECT_TRUE(window->isWindowEnabled());
    }
    db::setSqliteBusyTimeout(busyTimeout);
}

TEST_F(DispatchTest, MenusAndToolbarFollowTheTable)
{
    for (const shell::MainCommand &c : shell::MainCommands()) {
        // Status bar commands are reached by clicking a panel and have no action to look up.
        if (c.source == S::StatusBar)
            continue;
        SCOPED_TRACE(shell::CommandObjectName(c.source, c.index).toStdString());
        QAction *a = window->findChild<QAction *>(shell::CommandObjectName(c.source, c.index));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->property("index").toInt(), c.index);
        // A separator is an action as well and is found by the same naming, but its text is not
        // compared.
        EXPECT_EQ(a->isSeparator(), c.how == shell::ShowKind::Separator);
        if (!a->isSeparator())
            EXPECT_EQ(a->text(), c.caption);
        EXPECT_EQ(a->isVisible(), !c.hidden);
    }
    EXPECT_EQ(window->toolBarArea(window->Toolbar1), Qt::LeftToolBarArea);
    // Start-up hides items and menus through the window's interface.
    window->setMenuItemVisible(framework::MenuArray::Extras, 70, false);
    EXPECT_FALSE(window->isMenuItemVisible(framework::MenuArray::Extras, 70));
    window->setTopMenuVisible(600, false);
    EXPECT_FALSE(window->isTopMenuVisible(600));
    // In a Qt menu text "&&" shows as a single "&", whereas one alone would mark a shortcut key.
    // The caption must come back as it was set, with both characters.
    window->setMenuItemCaption(framework::MenuArray::Extras, 70, QStringLiteral("Wechseln nach T&&S Datenbank"));
    EXPECT_EQ(window->menuItemCaption(framework::MenuArray::Extras, 70), QStringLiteral("Wechseln nach T&&S Datenbank"));
    window->setStatusPanel(4, QStringLiteral("Daten.mdb"));
    EXPECT_EQ(window->statusPanel(4), QStringLiteral("Daten.mdb"));
}

TEST_F(DispatchTest, DeveloperItemsShowOnlyInDeveloperOrMaintenanceMode)
{
    struct ModeCase {
        bool developer;
        bool maintenance;
    };
    // Either mode alone is enough to show the items; with neither they stay hidden.
    for (const ModeCase m : {ModeCase{false, false}, ModeCase{true, false}, ModeCase{false, true}}) {
        shell::Entwicklermodus() = m.developer;
        shell.supervisor = m.maintenance;
        // show() on a window already visible does nothing, so it is hidden first; the changed
        // modes are then taken up when it appears again.
        window->hide();
        window->show();
        const bool shown = m.developer || m.maintenance;
        EXPECT_EQ(window->isMenuItemVisible(framework::MenuArray::Info, 20), shown);
        EXPECT_EQ(window->isMenuItemVisible(framework::MenuArray::Pro, 52), shown);
    }
    // The mode is reached by reference and outlives this test, so it is set back for those that
    // follow.
    shell::Entwicklermodus() = false;
    shell.supervisor = false;
}

TEST_F(DispatchTest, WindowDoesNotShrinkBelowItsSmallestSize)
{
    window->show();
    // Asks for less than allowed in both directions; the window must stop at 483 by 65 or more
    // instead of taking 100 by 20.
    window->resize(100, 20);
    EXPECT_GE(window->width(), 483);
    EXPECT_GE(window->height(), 65);
}

}  // namespace
