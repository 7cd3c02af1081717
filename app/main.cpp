#include <QApplication>
#include <QStringList>

#include "app/Register.h"
#include "framework/MainWindowService.h"
#include "platform/ui/AltLetters.h"
#include "platform/ui/ProgramLook.h"
#include "platform/win/Paths.h"
#include "shell/MainMenu.h"
#include "shell/MeravoBASStart.h"

namespace {

// The command line as the program received it: the arguments joined by blanks,
// taken before the toolkit removes its own options.
QString commandLineOf(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args.join(QLatin1Char(' '));
}

}  // namespace

int main(int argc, char **argv)
{
    const QString commandLine = commandLineOf(argc, argv);
    win::provideRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Meravo"));
    ui::ApplyProgramLook(app);
    ui::InstallAltLetterFilter(app);
    app::RegisterAllTargets();

    MainMenu mainMenu;
    framework::MainWindowService::install(&mainMenu);
    if (!MeravoBAS::Main(commandLine))
        return 1;
    return app.exec();
}
