// The program ends as a user ends it, on the demo after logging in: through
// the main window's close box, its "Ende" button or its "Beenden" item. The
// end is the real one (exit() in a process of its own), so everything the
// program holds goes down with it and must go down cleanly.

#include <QAction>
#include <functional>

#include "platform/ui/ExitService.h"
#include "shell/MainMenuCommands.h"
#include "tests/app/DemoAppFixture.h"

namespace {

class ProgramEnd : public DemoAppFixture {};

TEST_F(ProgramEnd, EndingThroughTheMainWindowLeavesCleanly)
{
    // A process started afresh for each end, not a fork of this one with its
    // threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char *name;
        std::function<void(MainMenu &)> end;
    };
    const Case cases[] = {
        {"close box", [](MainMenu &w) { w.close(); }},
        {"Ende", [](MainMenu &w) { w.action(shell::CommandSource::Toolbar, 14)->trigger(); }},
        {"Beenden", [](MainMenu &w) { w.action(shell::CommandSource::Datei, 99)->trigger(); }},
    };
    ASSERT_TRUE(mainWindow->action(shell::CommandSource::Toolbar, 14));
    ASSERT_TRUE(mainWindow->action(shell::CommandSource::Datei, 99));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                ui::ExitService::install(nullptr);
                c.end(*mainWindow);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
