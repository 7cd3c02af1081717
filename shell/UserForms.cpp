#include "shell/UserForms.h"

#include "data/DBTOOLS.h"
#include "framework/MainWindowService.h"
#include "platform/ui/MessageService.h"
#include "shell/DataInitializeStart.h"
#include "util/LanguageBas.h"
#include "util/VBToolsGlobals.h"

namespace shell {

namespace {
void enableMainWindow()
{
    if (framework::MainWindowService *w = framework::MainWindowService::instance())
        w->setWindowEnabled(true);
}
}  // namespace

bool OpenStartForUserForm()
{
    if (DataInitialize::OpenStartDatabaseExclusive())
        return true;
    // The program goes on with its data database.
    DataInitialize::ReopenCurrentDataDatabase();
    enableMainWindow();
    return false;
}

void LeaveUserForm()
{
    DataInitialize::ReopenCurrentDataDatabase();
    enableMainWindow();
}

bool CheckSupervisorRight()
{
    if (VBTools::GetGlobalValue(VBTools::GVSupervisor).toBool())
        return true;
    ui::MessageService::instance().show(
        QStringLiteral("Der aktuelle Benutzer besitzt nicht das Recht, Benutzer zu verwalten!"),
        LanguageBas::ProgramTitle(), ui::Information | ui::OkOnly);
    return false;
}

}  // namespace shell
