#include "app/Register.h"

#include "framework/Targets.h"
#include "html/HTMLLayouter.h"

#ifdef MERAVO_HAS_HTML
#include "html/StammDruHTML.h"
#endif

namespace app {

// The targets of html/: the print dialog's HTML modes publish through the
// site export installed here.
void RegisterHtmlTargets()
{
#ifdef MERAVO_HAS_HTML
    static StammDruHTML::HtmlSiteExport siteExport;
    framework::HtmlExport::install(&siteExport);
#endif
    auto &targets = framework::Targets::instance();
    targets.registerForm(QStringLiteral("HTMLLayouter"), [](QWidget *owner) { return new HTMLLayouter(owner); });
}

}  // namespace app
