// meravo-install <folder> [--demo]: makes a new installation in <folder>.
// SUPERVISOR's first password comes from MERAVO_SUPERVISOR_PASSWORD (default
// "QUORTA"), the maintenance secret from MERAVO_MAINTENANCE_SECRET (none when
// unset).

#include <QGuiApplication>
#include <QTextStream>

#include "platform/win/Environment.h"
#include "shell/Install.h"

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QString folder;
    bool demo = false;
    for (const QString &a : args) {
        if (a == QLatin1String("--demo"))
            demo = true;
        else if (folder.isEmpty() && !a.startsWith(QLatin1String("--")))
            folder = a;
        else {
            err << "usage: meravo-install <folder> [--demo]\n";
            return 2;
        }
    }
    if (folder.isEmpty()) {
        err << "usage: meravo-install <folder> [--demo]\n";
        return 2;
    }
    const win::Environment &env = win::Environment::instance();
    shell::InstallOptions options;
    options.folder = folder;
    options.programFolder = env.programFolder();
    options.demoFolder = env.programFolder() + QStringLiteral("demo/");
    options.demo = demo;
    options.supervisorPassword = shell::DefaultSupervisorPassword();
    options.maintenanceSecret = env.variable(QStringLiteral("MERAVO_MAINTENANCE_SECRET"));
    QString error;
    switch (shell::Install(options, &error)) {
    case shell::InstallResult::Made:
        QTextStream(stdout) << "installed: " << folder << "/Meravo.INI\n";
        return 0;
    case shell::InstallResult::Kept:
        QTextStream(stdout) << "kept: " << folder << "/Meravo.INI exists\n";
        return 0;
    case shell::InstallResult::Failed:
        break;
    }
    err << "meravo-install: " << error << "\n";
    return 1;
}
