// The program ends as a user ends it, on the demo after logging in: through
// the main window's close box, its "Ende" button or its "Beenden" item. The
// end is the real one (exit() in a process of its own), so everything the
// program holds goes down with it and must go down cleanly.

#include <QAction>
#include <cstdlib>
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

// A save into a data database removed while the program has it open ends
// the program for real with status 1, asking no window.
TEST_F(ProgramEnd, ASaveIntoARemovedDataDatabaseEndsWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ui::ExitService::install(nullptr);
            QPointer<CatalogueForm> areas = areasWithTypedRecord();
            if (areas && QFile::remove(DBTOOLS::CurrentDB()->name()))
                areas->BMAccept->click();
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(1), "");
}

// The desktop session's end after the windows agreed: the session manager's
// quit closes every window without asking again and the program ends. Text
// typed after the agreement takes it back: the quit ends nothing then.
TEST_F(ProgramEnd, AnAgreedSessionEndCountsOnlyForTheCloseItBrings)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct SessionEnd : MainMenu::SessionEnd {
        bool allowsInteraction() override { return true; }
        void release() override {}
        void cancel() override { cancelled = true; }
        bool cancelled = false;
    };
    // What a run that goes on reports.
    constexpr int keptTheText = 3;
    for (const bool typedAfter : {false, true}) {
        SCOPED_TRACE(typedAfter ? "typed after agreeing" : "agreed");
        QPointer<CatalogueForm> areas = areasWithTypedRecord();
        ASSERT_TRUE(areas);

        SessionEnd end;
        testsupport::messages().answerNext(ui::AnswerNo);
        mainWindow->commitData(end);
        ASSERT_FALSE(end.cancelled);
        // Typing reaches the program through its event loop, after the agreement.
        QApplication::processEvents();
        if (typedAfter)
            QTest::keyClicks(areas->Bezeich, QStringLiteral(" Nord"));
        const QString text = areas->Bezeich->text();
        EXPECT_EXIT(
            {
                ui::ExitService::install(nullptr);
                testsupport::messages().answerNext(ui::AnswerCancel);
                QEvent quit(QEvent::Quit);
                QApplication::sendEvent(qApp, &quit);
                std::_Exit(areas && areas->isVisible() && areas->Bezeich->text() == text ? keptTheText : 4);
            },
            ::testing::ExitedWithCode(typedAfter ? keptTheText : 0), "");

        QApplication::processEvents();
        testsupport::messages().clear();
        testsupport::messages().answerNext(ui::AnswerNo);
        EXPECT_TRUE(areas->close());
        closeForms();
    }
}

}  // namespace
