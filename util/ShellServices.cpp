/*
 * Hands callers one process-wide services object: the installed one, or a lazily built default
 * while none is.
 */
#include "util/ShellServices.h"

#include "util/VBToolsGlobals.h"

#include <QWidget>

namespace util {

namespace {
ShellServices *g_services = nullptr;
}

ShellServices &ShellServices::instance()
{
    static ShellServices defaults;
    return g_services ? *g_services : defaults;
}

void ShellServices::setMaintenanceSupervisor(bool on)
{
    supervisor = on;
    VBTools::BindMaintenanceSupervisor();
}

void ShellServices::setMainWindowEnabled(bool enable)
{
    if (QWidget *w = mainWindow())
        w->setEnabled(enable);
}

void ShellServices::install(ShellServices *services)
{
    // Only the pointer is kept, so the object must outlive its installation.
    g_services = services;
}

}  // namespace util
