/*
 * Gives callers the installed exporter, or a function-local static one as long as the pointer is
 * null.
 */
#include "framework/HtmlExport.h"

#include "framework/PlanPrinter.h"
#include "platform/db/Engine.h"

namespace framework {

namespace {

class NotYetHtmlExport : public HtmlExport {
public:
    void PrintHTML(PrintDialogChoices &) override { ShowNotYetAvailable(); }
};

HtmlExport *g_export = nullptr;

}  // namespace

QString HtmlExport::GeneriereHTMLDesinfekt(const PrintDialogChoices &, db::Recordset &product)
{
    return product.value(u"DES_BEZEICH").toString();
}

bool HtmlExport::CopyProductDocument(const QString &, bool &copied)
{
    // Set even though the result is false, so the caller's flag has a defined value on this path
    // too.
    copied = false;
    return false;
}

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
