#include "framework/PlanPrinter.h"

#include "platform/ui/MessageService.h"
#include "util/LanguageBas.h"

namespace framework {

namespace {

class NotYetPlanPrinter : public PlanPrinter {
public:
    void PrintPlan(QWidget *, const QString &, qint32 &, const QString &, const QString &, bool, bool, bool, bool, bool,
                   bool, const QString &, const QString &, bool, const QString &, bool, bool) override
    {
        ShowNotYetAvailable();
    }
    void PrintPlanDat(QWidget *, const QString &, qint32 &) override { ShowNotYetAvailable(); }
    void PrintHautschutz(QWidget *, const QString &, qint32, const QString &, bool, const QString &,
                         const QString &) override
    {
        ShowNotYetAvailable();
    }
};

PlanPrinter *g_printer = nullptr;

}  // namespace

PlanPrinter &PlanPrinter::instance()
{
    static NotYetPlanPrinter standIn;
    return g_printer ? *g_printer : standIn;
}

void PlanPrinter::install(PlanPrinter *printer)
{
    g_printer = printer;
}

void ShowNotYetAvailable()
{
    ui::MessageService::instance().show(QStringLiteral("Diese Funktion ist noch nicht verfügbar."),
                                        LanguageBas::ProgramTitle(), ui::Information);
}

}  // namespace framework
