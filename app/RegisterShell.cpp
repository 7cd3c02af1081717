#include "app/Register.h"

#include "framework/Targets.h"

namespace app {

// The targets of shell/.
void RegisterShellTargets()
{
}

}  // namespace app
