/*
 * Calls the registration functions of the application folders one after another.
 */
#include "app/Register.h"

namespace app {

void RegisterAllTargets()
{
    RegisterShellTargets();
    RegisterCatalogTargets();
    RegisterPlanningTargets();
    RegisterPrintingTargets();
    RegisterHtmlTargets();
}

}  // namespace app
