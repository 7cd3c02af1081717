#include "app/Register.h"

#include "framework/Targets.h"

#ifdef MERAVO_HAS_PLANNING
#include "planning/Planung.h"
#endif

namespace app {

// The targets of planning/.
void RegisterPlanningTargets()
{
#ifdef MERAVO_HAS_PLANNING
    framework::Targets &targets = framework::Targets::instance();
    targets.registerForm(QStringLiteral("Planung"), [](QWidget *owner) { return new Planung(owner); });
#endif
}

}  // namespace app
