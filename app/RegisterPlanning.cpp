/*
 * Registers the planning forms and one routine with the framework's targets, so that they can be
 * asked for by name. Without MERAVO_HAS_PLANNING the function body is empty and registers none of
 * these names.
 */
#include "app/Register.h"

#include "framework/Targets.h"

#ifdef MERAVO_HAS_PLANNING
#include "planning/Legende.h"
#include "planning/Loeschen.h"
#include "planning/PLANHand.h"
#include "planning/Planung.h"
#include "planning/PlanungAW.h"
#include "planning/PlanungsUebernahme.h"
#include "planning/Reihenfolge.h"
#include "planning/StatWechsel.h"
#include "planning/SuchErsetz.h"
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
    // StatWechsel, like Loeschen, SuchErsetz and Reihenfolge, comes from its class's own Open()
    // and not from new, so the class decides which widget is handed back.
    targets.registerForm(QStringLiteral("StatWechsel"), [](QWidget *owner) { return StatWechsel::Open(owner); });
    targets.registerForm(QStringLiteral("Legende"), [](QWidget *owner) { return new Legende(owner, false); });
    targets.registerForm(QStringLiteral("PleaseWait"), [](QWidget *owner) { return new PleaseWait(owner); });
    targets.registerForm(QStringLiteral("Loeschen"), [](QWidget *owner) { return Loeschen::Open(owner); });
    targets.registerForm(QStringLiteral("SuchErsetz"), [](QWidget *owner) { return SuchErsetz::Open(owner); });
    targets.registerForm(QStringLiteral("Reihenfolge"), [](QWidget *owner) { return Reihenfolge::Open(owner); });
    targets.registerForm(QStringLiteral("ToolTipFrm"), [](QWidget *owner) { return new ToolTipFrm(owner); });
    // The registered name is spelled with Ü, unlike the class name, so the two are not
    // interchangeable.
    targets.registerForm(QStringLiteral("PlanungsÜbernahme"),
                         [](QWidget *owner) { return new PlanungsUebernahme(owner); });
    // Arguments: the area's record number and the plan kind its lines must have (-1: any).
    targets.registerRoutine(QStringLiteral("StatWechsel.TestAendernPlan"), [](const QVariantList &args) {
        // A missing second argument becomes -1, but a missing first one becomes 0: the list {7}
        // calls TestAendernPlan(7, -1) and an empty list calls TestAendernPlan(0, -1).
        return QVariant(StatWechsel::TestAendernPlan(args.value(0).toInt(), args.value(1, -1).toInt()));
    });
#endif
}

}  // namespace app
