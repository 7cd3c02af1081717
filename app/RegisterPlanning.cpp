#include "app/Register.h"

#include "framework/Targets.h"

namespace app {

// The targets of planning/.
void RegisterPlanningTargets()
{
}

}  // namespace app
