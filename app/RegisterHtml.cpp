#include "app/Register.h"

#include "framework/Targets.h"

namespace app {

// The targets of html/.
void RegisterHtmlTargets()
{
}

}  // namespace app
