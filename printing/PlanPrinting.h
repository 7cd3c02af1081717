/*
 * Declares the adapter that lets the framework print plans without knowing the printing classes.
 * The framework holds a PlanPrinter, and each override forwards to the dialog, to its static text
 * routines or to the general print tools. The adapter has no data members, so whatever lasts
 * between calls lives in the dialog or in the print tools. The reference parameters go through to
 * the callee, which may change them for the caller.
 */
#pragma once

// printing's plan printer: the print dialog's plan prints and plan-text
// routines, as the framework seam offers them to the dialog and the HTML
// export. app/ installs it.

#include "framework/PlanPrinter.h"

namespace printing {

// A changed signature has to change in framework::PlanPrinter too, or the override no longer
// compiles. The dialog argument must be the StammDru that holds the choices, or the calls that
// need it fall back to doing nothing or returning the text unchanged.
class PlanPrinting : public framework::PlanPrinter {
public:
    void PrintPlan(QWidget *dialog, const QString &layout, qint32 &page, const QString &areas, const QString &groups,
                   bool stationBreak, bool groupBreak, bool splitFiles, bool stationNewPage, bool groupNewPage,
                   bool istPflegeStandard, QString &exportPath, QString &exportKind, bool pdfGroupBreak,
                   QString &forcedKind, bool &contentsPass, bool &contents) override;
    void PrintPlanDat(QWidget *dialog, const QString &layout, qint32 &page) override;
    void PrintHautschutz(QWidget *dialog, const QString &layout, qint32 page, const QString &areas, bool splitFiles,
                         QString &exportPath, QString &exportKind) override;
    QString GetMultiListOBJText(qint16 tableId, const QString &idList, const QString &field) override;
    QString GetMultiListWannText(qint16 tableId, const QString &idList, const QString &field) override;
    QString GetMultiPersonalListText(const QString &idList, QString &staff1, QString &staff2, qint32 areaId) override;
    QString GetMultiDESListText(const framework::PrintDialogChoices *dialog, const QString &productList, int kind,
                                bool html) override;
    QString GetMultiPerListText(const QString &idList) override;
    QString ElimDelim(const QString &text) override;
    QString ElimZZ(const QString &text) override;
    qint32 getnummer(qint32 number) override;
    QString Textmaker(const framework::PrintDialogChoices &dialog, QString &text, const QString &page, qint32 planId,
                      qint32 areaId, QString &fileName, bool asRtf) override;
    quint64 FailedLookups() const override;
    QString GetTextPart(db::Recordset &row, const QString &kind) override;
    QString GetHTMLLink(const framework::PrintDialogChoices &dialog, QString &text, qint32 planId, qint32 areaId,
                        QString &fileName) override;
    void ClearReportedLinks(const framework::PrintDialogChoices &dialog) override;
    void DefineVariableStart() override;
    void SetFormularName(const QString &layout) override;
    void DefineCommonVariables(bool asFields, qint32 recordCount) override;
};

// The one shared object of the program, handed out as a reference and not owned by the caller.
PlanPrinting &planPrinter();

}  // namespace printing
