// Another workstation's program on a shared installation: runs the start-up
// of the installation's INI file as far as its log-in window and says
// "login"; waits there, as a person would, until a line comes on standard
// input, then logs in as SUPERVISOR and finishes the start-up ("started").
// With "form" it then opens Benutzerrechte ("form"), waits again for a line
// and closes it ("done"). With "upgrade" a schema upgrade it runs holds its
// transaction for 1.5 s, five times the busy timeout it sets. Message boxes
// answer themselves and are written to standard error; the exit code is 0
// when the start-up succeeded with no box at all.
//
//   workstation_child <sandbox> <ini file> <runtime folder> start|form|upgrade

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

#include "data/DBTOOLS.h"
#include "framework/MainWindowService.h"
#include "framework/PrintStartService.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/ExitService.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageService.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "shell/Login.h"
#include "shell/MeravoBASStart.h"
#include "shell/MeravoBASUpgrade.h"
#include "platform/db/SqliteBackend.h"
#include "shell/UserInst.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

namespace {

void say(const char *what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// Runs `then` once a line has come on standard input, from the event loop.
void onNextLine(std::function<void()> then)
{
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier, then] {
        char c = 0;
        while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
        }
        notifier->setEnabled(false);
        notifier->deleteLater();
        then();
    });
}

// Waits in the event loop, as a window waits for its user, for a line.
void waitForLine()
{
    QEventLoop loop;
    onNextLine([&loop] { loop.quit(); });
    loop.exec();
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: workstation_child <sandbox> <ini> <runtime folder> start|form|upgrade\n");
        return 2;
    }
    const QString sandbox = args.at(1);
    ui::ScriptedMessageService boxes;
    ui::MessageService::install(&boxes);
    auto noBoxes = [&boxes] {
        for (const auto &b : boxes.shown())
            std::fprintf(stderr, "workstation_child: box: %s\n", qPrintable(b.text));
        return boxes.shown().isEmpty();
    };
    ui::RecordingExitService exits;
    ui::ExitService::install(&exits);
    ui::ScriptedDialogService dialogs;
    ui::DialogService::install(&dialogs);
    win::FakeEnvironment env;
    env.windowsDir = sandbox + QStringLiteral("/config/");
    env.programDir = sandbox + QStringLiteral("/prog/");
    QDir().mkpath(args.at(3));
    env.variables.insert("HOME", sandbox + QStringLiteral("/home"));
    env.variables.insert("XDG_STATE_HOME", sandbox + QStringLiteral("/state"));
    env.variables.insert("XDG_RUNTIME_DIR", args.at(3));
    // A workstation of its own: its own runtime folder, so that the other
    // program is no second instance of this one.
    win::setRuntimeFolderBases({args.at(3)});
    win::Environment::install(&env);
    util::ShellServices shell;
    util::ShellServices::install(&shell);
    framework::FakeMainWindow window;
    framework::MainWindowService::install(&window);
    framework::PrintStartStandIn print;
    framework::PrintStartService::install(&print);
    ui::FakeKeyState keys;
    ui::KeyState::install(&keys);
    VBTools::InitGlobalValues(400);

    QTimer atLogin;
    QObject::connect(&atLogin, &QTimer::timeout, &app, [&atLogin] {
        Login *login = Login::current();
        if (!login || login->FormMode->Value() != 1 || !VBTools::GetGlobalValue(VBTools::GVFormModus).toBool())
            return;
        atLogin.stop();
        say("login");
        onNextLine([] {
            if (Login *l = Login::current()) {
                l->BenutzerName->setText(QStringLiteral("SUPERVISOR"));
                l->Password->setText(QStringLiteral("quorta"));
                l->BMOK->setEnabled(true);
                l->BMOK->click();
            }
        });
    });
    atLogin.start(5);
    if (args.at(4) == QLatin1String("upgrade")) {
        db::setSqliteBusyTimeout(300);
        MeravoBAS::SetUpgradeHoldForTests([] { QThread::msleep(1500); });
    }
    const bool started = MeravoBAS::Main(QStringLiteral(".INI=") + args.at(2));
    atLogin.stop();
    say(started ? "started" : "not started");
    struct CloseAtEnd {
        ~CloseAtEnd() { DBTOOLS::CloseDB(); }
    } closeAtEnd;
    if (!noBoxes() || !started || exits.requested())
        return 1;
    if (args.at(4) == QLatin1String("form")) {
        auto *form = new UserInst(nullptr);
        form->show();
        say("form");
        waitForLine();
        form->close();
        delete form;
        if (!noBoxes())
            return 1;
        say("done");
    }
    return 0;
}
