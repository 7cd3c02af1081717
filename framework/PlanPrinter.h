#pragma once

// The plan printer that the print dialog calls for plans, planning data and
// skin-protection plans; the folder that prints plans installs it. Until then
// every call shows that the function is not yet available.

#include <QString>
#include <QtGlobal>

class QWidget;

namespace framework {

class PlanPrinter {
public:
    virtual ~PlanPrinter() = default;
    // Plans of the chosen areas and groups with the dialog's page and file
    // options; `page` is the page counter, left at the last page printed.
    virtual void PrintPlan(QWidget *dialog, const QString &layout, qint32 &page, const QString &areas,
                           const QString &groups, bool stationBreak, bool groupBreak, bool splitFiles,
                           bool stationNewPage, bool groupNewPage, bool istPflegeStandard, const QString &exportPath,
                           const QString &exportKind, bool pdfGroupBreak, const QString &forcedKind,
                           bool contents, bool contentsPass) = 0;
    // A planning-data list of the dialog's topic (modes 2 and 6).
    virtual void PrintPlanDat(QWidget *dialog, const QString &layout, qint32 &page) = 0;
    virtual void PrintHautschutz(QWidget *dialog, const QString &layout, qint32 page, const QString &areas,
                                 bool splitFiles, const QString &exportPath, const QString &exportKind) = 0;

    // The one installed, or a stand-in that shows the message.
    static PlanPrinter &instance();
    static void install(PlanPrinter *printer);  // not owned; nullptr restores the stand-in
};

// The message of a command whose work is not yet available.
void ShowNotYetAvailable();

}  // namespace framework
