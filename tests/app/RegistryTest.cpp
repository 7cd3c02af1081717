// The program's registry: every name that app/ registers opens or runs, and
// every command of the main window reaches a target on the demo.

#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>

#include "app/Register.h"
#include "framework/Targets.h"
#include "shell/MainMenuCommands.h"
#include "shell/MainMenuDispatch.h"
#include "tests/app/DemoAppFixture.h"

namespace {

// The registry is one instance for the whole process, so the test empties it before counting and
// again at the end. A second registration that appended instead of replacing would raise the count
// above the first.
TEST(AppRegistry, RegisteringTwiceKeepsOneEntryPerName)
{
    framework::Targets &targets = framework::Targets::instance();
    targets.clear();
    app::RegisterAllTargets();
    const int once = targets.count();
    EXPECT_GT(once, 0);
    app::RegisterAllTargets();
    EXPECT_EQ(targets.count(), once);
    targets.clear();
}

using shell::CommandSource;
using shell::ShowKind;

class MainCommandsOnTheDemo : public DemoAppFixture {
protected:
    void SetUp() override
    {
        // A fatal failure in the base set-up returns only from that function, so it is checked
        // here before the fixture is used further.
        DemoAppFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Whatever a command asks is cancelled; a window it runs modal is
        // closed at once.
        messagesUnscripted = testsupport::messages().onUnscripted;
        dialogsUnscripted = testsupport::dialogs().onUnscripted;
        testsupport::messages().onUnscripted = nullptr;
        testsupport::dialogs().onUnscripted = nullptr;
        output.onUnscripted = nullptr;
        // A modal window runs its own event loop inside the trigger() that opened it, so the
        // test's next line is not reached until it closes. The timer fires within that loop and
        // ends the active modal window, one per tick, so nested ones go from the innermost
        // outwards.
        QObject::connect(&modalCloser, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        modalCloser.start(20);
    }
    void TearDown() override
    {
        modalCloser.stop();
        // SetUp may have returned before saving the handlers. The saved copy is then empty and
        // must not replace the one still installed.
        if (messagesUnscripted)
            testsupport::messages().onUnscripted = messagesUnscripted;
        if (dialogsUnscripted)
            testsupport::dialogs().onUnscripted = dialogsUnscripted;
        DemoAppFixture::TearDown();
    }

    // The menu item or toolbar button of a command, as the user meets it.
    QAction *action(const shell::MainCommand &c) const
    {
        return mainWindow->findChild<QAction *>(shell::CommandObjectName(c.source, c.index));
    }
    static bool notAvailableShown()
    {
        // Only the text before the placeholder is the same for every target: "A <VAR> B" gives the
        // head "A ". An empty head would match any text, so it counts as no match.
        const QString head = LanguageBas::GetMsgText(9402).section(QStringLiteral("<VAR>"), 0, 0);
        for (const QString &text : shownTexts())
            if (!head.isEmpty() && text.startsWith(head))
                return true;
        return false;
    }
    static QString label(const shell::MainCommand &c)
    {
        return shell::CommandObjectName(c.source, c.index) + QLatin1Char(' ') + c.caption;
    }

    QTimer modalCloser;
    std::function<void(const QString &, int)> messagesUnscripted;
    std::function<void(const ui::DialogRequest &)> dialogsUnscripted;
};

TEST_F(MainCommandsOnTheDemo, EveryCommandReachesItsTarget)
{
    const framework::Targets &targets = framework::Targets::instance();
    for (const shell::MainCommand &c : shell::MainCommands()) {
        if (c.how == ShowKind::Separator || c.how == ShowKind::BuiltIn)
            continue;
        SCOPED_TRACE(label(c).toStdString());
        // A command with a chooser gets its target at run time; the fixed name counts only without
        // one.
        const QString target = c.chooseTarget ? c.chooseTarget() : c.target;
        EXPECT_TRUE(targets.has(target)) << target.toStdString();
        testsupport::resetServices();
        // Menu items and toolbar buttons as the user meets them; the status
        // bar, which has no action, through the dispatch it calls.
        if (c.source == CommandSource::StatusBar) {
            shell::RunMainCommand(*mainWindow, c);
        } else {
            QAction *a = action(c);
            // A missing action ends the whole test, while a failed EXPECT lets the remaining
            // commands run.
            ASSERT_NE(a, nullptr);
            a->trigger();
        }
        // Work the command queued must run before the checks, or its messages would be missed.
        QApplication::processEvents();
        EXPECT_FALSE(notAvailableShown()) << shownTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(testsupport::exitRequests().requested());
        closeForms();
    }
}

TEST_F(MainCommandsOnTheDemo, HiddenFileItemsDoNothingIfEverShown)
{
    const int hidden[] = {35, 37, 65, 70, 75};
    for (int index : hidden) {
        const shell::MainCommand *c = shell::FindMainCommand(CommandSource::Datei, index);
        ASSERT_NE(c, nullptr) << index;
        ASSERT_TRUE(c->hidden) << index;
        QAction *a = action(*c);
        ASSERT_NE(a, nullptr) << index;
        EXPECT_FALSE(a->isVisible()) << index;
        testsupport::resetServices();
        // The item is shown first so that the trigger acts as a user's choice would.
        a->setVisible(true);
        a->trigger();
        QApplication::processEvents();
        EXPECT_FALSE(testsupport::exitRequests().requested()) << index;
        EXPECT_TRUE(shownTexts().isEmpty()) << index;
        EXPECT_TRUE(mainWindow->isEnabled()) << index;
        // The list also holds hidden windows, so this proves that the main window still exists,
        // not that it is visible.
        EXPECT_TRUE(QApplication::topLevelWidgets().contains(mainWindow.get())) << index;
    }
}

}  // namespace
