#include "framework/PlanPrinter.h"

#include "platform/ui/MessageService.h"
#include "util/LanguageBas.h"

namespace framework {

namespace {

// Prints nothing; the texts come back as given.
class NotYetPlanPrinter : public PlanPrinter {
public:
    // The reference parameters are left untouched, so the caller finds its own page number, export
    // path and flags again after the call.
    void PrintPlan(QWidget *, const QString &, qint32 &, const QString &, const QString &, bool, bool, bool, bool, bool,
                   bool, QString &, QString &, bool, QString &, bool &, bool &) override
    {
        ShowNotYetAvailable();
    }
    void PrintPlanDat(QWidget *, const QString &, qint32 &) override { ShowNotYetAvailable(); }
    void PrintHautschutz(QWidget *, const QString &, qint32, const QString &, bool, QString &, QString &) override
    {
        ShowNotYetAvailable();
    }
    QString GetMultiListOBJText(qint16, const QString &, const QString &) override { return {}; }
    QString GetMultiListWannText(qint16, const QString &, const QString &) override { return {}; }
    QString GetMultiPersonalListText(const QString &, QString &, QString &, qint32) override { return {}; }
    QString GetMultiDESListText(const PrintDialogChoices *, const QString &, int, bool) override { return {}; }
    QString GetMultiPerListText(const QString &) override { return {}; }
    QString ElimDelim(const QString &text) override { return text; }
    QString ElimZZ(const QString &text) override { return text; }
    qint32 getnummer(qint32 number) override { return number == 0 ? 1 : number; }
    // Returns the text without replacing references or links, and leaves `text` itself as it was.
    QString Textmaker(const PrintDialogChoices &, QString &text, const QString &, qint32, qint32, QString &,
                      bool) override
    {
        return text;
    }
    QString GetTextPart(db::Recordset &, const QString &) override { return {}; }
    QString GetHTMLLink(const PrintDialogChoices &, QString &text, qint32, qint32, QString &) override { return text; }
    void ClearReportedLinks(const PrintDialogChoices &) override {}
    void DefineVariableStart() override {}
    void SetFormularName(const QString &) override {}
    void DefineCommonVariables(bool, qint32) override {}
};

PlanPrinter *g_printer = nullptr;

}  // namespace

PlanPrinter &PlanPrinter::instance()
{
    // Built at the first call and kept until the program ends, so a reference to it stays valid.
    // The choice is made anew on each call, so a printer installed later is used from the next
    // call on.
    static NotYetPlanPrinter standIn;
    return g_printer ? *g_printer : standIn;
}

void PlanPrinter::install(PlanPrinter *printer)
{
    // The pointer is not owned. Whoever installed a printer must install nullptr or another one
    // before destroying it, because instance() dereferences what is stored here.
    g_printer = printer;
}

void ShowNotYetAvailable()
{
    ui::MessageService::instance().show(QStringLiteral("Diese Funktion ist noch nicht verfügbar."),
                                        LanguageBas::ProgramTitle(), ui::Information);
}

}  // namespace framework
