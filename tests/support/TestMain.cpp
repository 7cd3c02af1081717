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
    // Files the code writes into the current folder, the log folder (the
    // system protocol, for one) or the runtime folder (the instance lock) stay
    // with this run: test programs running side by side must not share them,
    // nor leave them in the source tree, the user's own log or the lock folder
    // of the user's running program.
    QTemporaryDir workFolder;
    if (workFolder.isValid()) {
        QDir::setCurrent(workFolder.path());
        qputenv("XDG_STATE_HOME", QFile::encodeName(workFolder.path() + QStringLiteral("/state")));
        const QString runtime = workFolder.path() + QStringLiteral("/run");
        if (QDir().mkdir(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    win::provideRuntimeFolder();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);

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
