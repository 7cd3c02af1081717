/*
 * Registers the two user forms, then hands on to RegisterShellMainTargets, so that
 * RegisterAllTargets needs only one call for the whole shell folder.
 */
#include "app/Register.h"

#include "framework/Targets.h"
#include "shell/UserInst.h"
#include "shell/UserPass.h"

namespace app {

// The targets of shell/.
void RegisterShellTargets()
{
    framework::Targets &t = framework::Targets::instance();
    t.registerForm(QStringLiteral("UserInst"), [](QWidget *owner) { return new UserInst(owner); });
    t.registerForm(QStringLiteral("UserPass"), [](QWidget *owner) { return new UserPass(owner); });
    RegisterShellMainTargets();
}

}  // namespace app
