#include "framework/HtmlExport.h"

#include "framework/PlanPrinter.h"

namespace framework {

namespace {

class NotYetHtmlExport : public HtmlExport {
public:
    void PrintHTML(PrintDialogChoices &) override { ShowNotYetAvailable(); }
};

HtmlExport *g_export = nullptr;

}  // namespace

HtmlExport &HtmlExport::instance()
{
    static NotYetHtmlExport standIn;
    return g_export ? *g_export : standIn;
}

void HtmlExport::install(HtmlExport *exporter)
{
    g_export = exporter;
}

}  // namespace framework
