#include "shell/StartupShellServices.h"

#include <QWidget>

#include "framework/MainWindowService.h"
#include "shell/DataInitializeStart.h"
#include "shell/ShellState.h"
#include "shell/User.h"

namespace shell {

QString StartupShellServices::iniFileName() const
{
    return DataInitialize::GetIniDatei();
}

QPoint StartupShellServices::mainWindowTopLeft() const
{
    QWidget *w = mainWindow();
    return w ? w->pos() : QPoint();
}

QWidget *StartupShellServices::mainWindow() const
{
    framework::MainWindowService *w = framework::MainWindowService::instance();
    return w ? w->widget() : nullptr;
}

// The main window's menus, toolbar and status bar go off; the window stays
// enabled, so the forms it owns stay usable.
void StartupShellServices::setMainWindowEnabled(bool enable)
{
    if (framework::MainWindowService *w = framework::MainWindowService::instance())
        w->setWindowEnabled(enable);
}

bool StartupShellServices::developerMode() const
{
    return Entwicklermodus();
}

QString StartupShellServices::userInitials() const
{
    return UserCls::instance().Zeichen;
}

}  // namespace shell
