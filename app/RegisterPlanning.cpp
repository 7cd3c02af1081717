#include "app/Register.h"

#include "framework/Targets.h"

#ifdef MERAVO_HAS_PLANNING
#include "planning/PLANHand.h"
#include "planning/Planung.h"
#include "planning/PlanungAW.h"
#include "planning/StatWechselCheck.h"
#endif

namespace app {

// The targets of planning/.
void RegisterPlanningTargets()
{
#ifdef MERAVO_HAS_PLANNING
    framework::Targets &targets = framework::Targets::instance();
    targets.registerForm(QStringLiteral("Planung"), [](QWidget *owner) { return new Planung(owner); });
    targets.registerForm(QStringLiteral("PLANHand"), [](QWidget *owner) { return new PLANHand(owner); });
    targets.registerForm(QStringLiteral("PlanungAW"), [](QWidget *owner) { return new PlanungAW(owner); });
    // Arguments: the area's record number and the plan kind its lines must have (-1: any).
    targets.registerRoutine(QStringLiteral("StatWechsel.TestAendernPlan"), [](const QVariantList &args) {
        StatWechsel::TestAendernPlan(args.value(0).toInt(), args.value(1, -1).toInt());
        return QVariant();
    });
#endif
}

}  // namespace app
