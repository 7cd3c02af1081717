#include "shell/UserForms.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <utility>

#include "data/DBTOOLS.h"
#include "framework/HandlerWait.h"
#include "framework/MainWindowService.h"
#include "platform/ui/MessageService.h"
#include "shell/DataInitializeStart.h"
#include "util/LanguageBas.h"
#include "util/VBToolsGlobals.h"

namespace shell {

namespace {

// The windows a user form has taken the input from.
QList<QPointer<QWidget>> &heldWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

bool related(const QWidget *a, const QWidget *b)
{
    for (const QWidget *up = a; up; up = up->parentWidget())
        if (up == b)
            return true;
    for (const QWidget *up = b; up; up = up->parentWidget())
        if (up == a)
            return true;
    return false;
}

// While the start database is current, the windows left open (Stationen
// wechseln, iSQL, the bulk tools, catalogue and plan forms) work on the data
// database only: they take no input until the user form has gone.
void holdOtherWindows(const QWidget *form)
{
    framework::MainWindowService *main = framework::MainWindowService::instance();
    const QWidget *mainWidget = main ? main->widget() : nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == mainWidget || !w->isVisible() || !w->isEnabled() || (form && related(w, form)))
            continue;
        w->setEnabled(false);
        heldWindows().append(w);
    }
}

void enableMainWindow()
{
    for (const QPointer<QWidget> &w : std::exchange(heldWindows(), {}))
        if (w)
            w->setEnabled(true);
    if (framework::MainWindowService *w = framework::MainWindowService::instance())
        w->setWindowEnabled(true);
}

}  // namespace

bool OpenStartForUserForm(const QWidget *form)
{
    // Never inside a running task: its work goes on in the data database.
    if (framework::RefuseDuringRun())
        return false;
    holdOtherWindows(form);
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
