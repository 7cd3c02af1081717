#include <QApplication>
#include <QStringList>

#include "app/Register.h"
#include "framework/MainWindowService.h"
#include "shell/MainMenu.h"
#include "util/CmdLineParameterCls.h"
#include "util/Global.h"
#include "util/ShellServices.h"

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

// ".INI=<file>" names the program INI file; ".VB=1" switches developer mode on.
void readCommandLine(const QString &commandLine)
{
    CmdLineParameterCls &cmd = GLOBAL::CmdLineParameter();
    cmd.setCommandLine(commandLine);
    cmd.SetCmdLineParameter({QStringLiteral("INI"), QStringLiteral("VB")});
    util::ShellServices &shell = util::ShellServices::instance();
    const QString ini = cmd.Item(QStringLiteral("INI"));
    if (!ini.isEmpty())
        shell.iniFile = ini;
    if (cmd.Item(QStringLiteral("VB")) == QLatin1String("1"))
        shell.developer = true;
}

}  // namespace

int main(int argc, char **argv)
{
    const QString commandLine = commandLineOf(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Meravo"));
    readCommandLine(commandLine);
    app::RegisterAllTargets();

    MainMenu mainMenu;
    framework::MainWindowService::install(&mainMenu);
    mainMenu.load();
    mainMenu.showWindow();
    return app.exec();
}
