#include "app/Register.h"

#include "framework/Targets.h"
#include "html/HTMLLayouter.h"

namespace app {

// The targets of html/.
void RegisterHtmlTargets()
{
    auto &targets = framework::Targets::instance();
    targets.registerForm(QStringLiteral("HTMLLayouter"), [](QWidget *owner) { return new HTMLLayouter(owner); });
}

}  // namespace app
