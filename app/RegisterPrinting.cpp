#include "app/Register.h"

#include "framework/Targets.h"

namespace app {

// The targets of printing/.
void RegisterPrintingTargets()
{
}

}  // namespace app
