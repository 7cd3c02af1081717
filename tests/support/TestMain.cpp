#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/win/Paths.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

ui::ScriptedMessageService &messages()
{
    static ui::ScriptedMessageService s;
    return s;
}

ui::RecordingExitService &exitRequests()
{
    static ui::RecordingExitService s;
    return s;
}

ui::ScriptedDialogService &dialogs()
{
    static ui::ScriptedDialogService s;
    return s;
}

void resetServices()
{
    messages().clear();
    exitRequests().reset();
    dialogs().clear();
}

namespace {
// Scripted answers left over or boxes shown are per test.
class ServiceReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { resetServices(); }
};
}  // namespace

}  // namespace testsupport

int main(int argc, char **argv)
{
    // Widgets never need a display in tests.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    win::provideRuntimeFolder();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);

    // Files the code writes into the current folder or the log folder (the
    // system protocol, for one) stay with this run: test programs running side
    // by side must not share them, nor leave them in the source tree or the
    // user's own log.
    QTemporaryDir workFolder;
    if (workFolder.isValid()) {
        QDir::setCurrent(workFolder.path());
        qputenv("XDG_STATE_HOME", QFile::encodeName(workFolder.path() + QStringLiteral("/state")));
    }

    testsupport::messages().onUnscripted = [](const QString &text, int style) {
        ADD_FAILURE() << "message box with no scripted answer (style " << style << "): " << text.toStdString();
    };
    ui::MessageService::install(&testsupport::messages());
    ui::ExitService::install(&testsupport::exitRequests());
    testsupport::dialogs().onUnscripted = [](const ui::DialogRequest &request) {
        ADD_FAILURE() << "common dialog with no scripted answer (kind " << int(request.kind)
                      << "): " << request.title.toStdString();
    };
    ui::DialogService::install(&testsupport::dialogs());
    ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::ServiceReset);
    return RUN_ALL_TESTS();
}
