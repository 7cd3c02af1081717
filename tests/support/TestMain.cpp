#include <QApplication>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <gtest/gtest.h>

#include "platform/ui/EventPump.h"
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
    messages().onShown = nullptr;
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
    // Temporary folders go inside it too, so that what a test leaves, or a
    // death test's child that ends without unwinding, goes with the run. Such
    // a child inherits the folders of the run that started it and makes none.
    const bool deathTestChild = std::any_of(argv + 1, argv + argc, [](const char *arg) {
        return QByteArrayView(arg).startsWith("--gtest_internal_run_death_test");
    });
    std::optional<QTemporaryDir> workFolder;
    if (!deathTestChild)
        workFolder.emplace();
    if (workFolder && workFolder->isValid()) {
        const QString work = workFolder->path();
        QDir::setCurrent(work);
        qputenv("XDG_STATE_HOME", QFile::encodeName(work + QStringLiteral("/state")));
        // The print layer's private folder lies in the cache folder, under
        // fixed names: programs printing side by side would share it.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(work + QStringLiteral("/cache")));
        const QString runtime = work + QStringLiteral("/run");
        if (QDir().mkdir(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        // Only passable for others: a test that gives up administrator rights
        // must still reach the folder it opened to everyone.
        const auto passable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ExeGroup | QFileDevice::ExeOther;
        const QString temp = work + QStringLiteral("/tmp");
        if (QFile::setPermissions(work, passable) && QDir().mkdir(temp, passable))
            qputenv("TMPDIR", QFile::encodeName(temp));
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
    // Tests of the layers below the form framework, which installs the
    // program's pump at the application's start, let events run plainly.
    if (!ui::EventPump::installed())
        ui::EventPump::install({[](ui::EventPump::Input input) {
                                    QCoreApplication::processEvents(input == ui::EventPump::Input::Delivered
                                                                        ? QEventLoop::AllEvents
                                                                        : QEventLoop::ExcludeUserInputEvents);
                                },
                                [](int milliseconds, const std::function<bool()> &done) {
                                    QDeadlineTimer deadline(milliseconds);
                                    while (!deadline.hasExpired() && !(done && done()))
                                        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                                }});
    ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::ServiceReset);
    return RUN_ALL_TESTS();
}
