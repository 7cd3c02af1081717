/*
 * Installs the printing side of three framework services and registers the printing forms and
 * routines by name. The routines receive a list of variants, which the lambdas unpack into the
 * types the printing functions take. Without MERAVO_HAS_PRINTING nothing is installed or
 * registered here.
 */
#include "app/Register.h"

#include "framework/Targets.h"

#ifdef MERAVO_HAS_PRINTING
#include "printing/HygienePrinting.h"
#include "printing/LLMessageFrm.h"
#include "printing/PRNForm.h"
#include "printing/PRNTOOLS.h"
#include "printing/PlanPrinting.h"
#include "printing/PrintServices.h"
#include "printing/StammDru.h"
#endif

#include <QWidget>

namespace app {

namespace {
#ifdef MERAVO_HAS_PRINTING
// Takes the owner from the first argument. An empty list gives null, and so does an argument that
// holds no object or an object that is not a widget, because qobject_cast checks the type.
QWidget *ownerOf(const QVariantList &args)
{
    return args.isEmpty() ? nullptr : qobject_cast<QWidget *>(args.first().value<QObject *>());
}
#endif
}  // namespace

// The targets of printing/.
void RegisterPrintingTargets()
{
#ifdef MERAVO_HAS_PRINTING
    framework::PrintStartService::install(&printing::printStartService());
    framework::CataloguePrintServices::install(&printing::cataloguePrintService());
    framework::PlanPrinter::install(&printing::planPrinter());
    framework::Targets &t = framework::Targets::instance();
    // The print dialog; its mode, caller and first topic are set by the caller.
    t.registerForm(QStringLiteral("StammDru"), [](QWidget *owner) { return new StammDru(owner); });
    t.registerForm(QStringLiteral("PRNForm"), [](QWidget *owner) { return new PRNForm(owner); });
    t.registerForm(QStringLiteral("LLMessageFrm"), [](QWidget *owner) { return new LLMessageFrm(owner); });
    // Shift + print in the plan editors and the file menu's layout design.
    t.registerRoutine(QStringLiteral("DesignLayouts"), [](const QVariantList &args) {
        return QVariant(HygienePrinting::DesignLayoutsWithRight(ownerOf(args)));
    });
    // Does the same as DesignLayouts under a second name, so a change to one lambda belongs in the
    // other as well.
    t.registerRoutine(QStringLiteral("HygienePrinting.DesignLayouts"), [](const QVariantList &args) {
        return QVariant(HygienePrinting::DesignLayoutsWithRight(ownerOf(args)));
    });
    t.registerRoutine(QStringLiteral("PRNTOOLS.SelectFormular"), [](const QVariantList &args) {
        // Missing arguments arrive as 0, an empty string or false. Both numbers are narrowed to 16
        // bits, so 70000 would arrive as 4464.
        return QVariant(PRNTOOLS::SelectFormular(qint16(args.value(0).toInt()), args.value(1).toString(),
                                                 args.value(2).toString(), args.value(3).toBool(),
                                                 qint16(args.value(4).toInt())));
    });
#endif
}

}  // namespace app
