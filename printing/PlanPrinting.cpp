/*
 * Passes the framework's plan-printing calls on to StammDru, PRNTOOLS and HygienePrinting. Calls
 * that need dialog state first find the StammDru behind the widget or choices object they are
 * given; calls that work on ids or plain text go to StammDru's static functions. If the dialog is
 * of another class, the prints do nothing and the text routines return the text as it came.
 * StammDru's own click handler reaches PrintHautschutz by way of the framework seam, so a call can
 * start and end in the same dialog.
 */
#include "printing/PlanPrinting.h"

#include "printing/HygienePrinting.h"
#include "printing/PRNTOOLS.h"
#include "printing/StammDru.h"


namespace printing {

namespace {

// The dialog behind the choices; the text routines keep their state there.
StammDru *dialogOf(const framework::PrintDialogChoices &choices)
{
    // The seam hands the choices over as const, but Textmaker, GetHTMLLink and ClearReportedLinks
    // are called on a non-const dialog, so constness is cast away here. The result is null when
    // the choices belong to some other class, and each caller tests for that.
    return dynamic_cast<StammDru *>(const_cast<framework::PrintDialogChoices *>(&choices));
}

}  // namespace

void PlanPrinting::PrintPlan(QWidget *dialog, const QString &layout, qint32 &page, const QString &areas,
                             const QString &groups, bool stationBreak, bool groupBreak, bool splitFiles,
                             bool stationNewPage, bool groupNewPage, bool istPflegeStandard, QString &exportPath,
                             QString &exportKind, bool pdfGroupBreak, QString &forcedKind, bool &contentsPass,
                             bool &contents)
{
    // A null widget fails this cast just as a foreign one does, and then none of the reference
    // arguments is changed.
    auto *d = qobject_cast<StammDru *>(dialog);
    if (!d)
        return;
    d->PrintPlan(d, layout, page, areas, groups, stationBreak, groupBreak, splitFiles, stationNewPage, groupNewPage,
                 istPflegeStandard, exportPath, exportKind, pdfGroupBreak, forcedKind, contentsPass, contents);
}

// The layout and page arguments are there for the interface alone; the dialog's PrintPlanDat takes
// no arguments.
void PlanPrinting::PrintPlanDat(QWidget *dialog, const QString &, qint32 &)
{
    if (auto *d = qobject_cast<StammDru *>(dialog))
        d->PrintPlanDat();
}

void PlanPrinting::PrintHautschutz(QWidget *dialog, const QString &layout, qint32 page, const QString &areas,
                                   bool splitFiles, QString &exportPath, QString &exportKind)
{
    if (auto *d = qobject_cast<StammDru *>(dialog))
        d->PrintHautschutz(d, layout, page, areas, splitFiles, exportPath, exportKind);
}

QString PlanPrinting::GetMultiListOBJText(qint16 tableId, const QString &idList, const QString &field)
{
    return StammDru::GetMultiListOBJText(tableId, idList, field);
}

QString PlanPrinting::GetMultiListWannText(qint16 tableId, const QString &idList, const QString &field)
{
    // StammDru takes the id list before the table here, the reverse of GetMultiListOBJText, so the
    // arguments change places.
    return StammDru::GetMultiListWannText(idList, tableId, field);
}

QString PlanPrinting::GetMultiPersonalListText(const QString &idList, QString &staff1, QString &staff2, qint32 areaId)
{
    return StammDru::GetMultiPersonalListText(idList, staff1, staff2, areaId);
}

QString PlanPrinting::GetMultiDESListText(const framework::PrintDialogChoices *dialog, const QString &productList,
                                          int kind, bool html)
{
    return StammDru::GetMultiDESListText(dialog, productList, kind, html);
}

QString PlanPrinting::GetMultiPerListText(const QString &idList)
{
    return StammDru::GetMultiPerListText(idList);
}

QString PlanPrinting::ElimDelim(const QString &text)
{
    return StammDru::ElimDelim(text);
}

QString PlanPrinting::ElimZZ(const QString &text)
{
    return StammDru::ElimZZ(text);
}

qint32 PlanPrinting::getnummer(qint32 number)
{
    return StammDru::getnummer(number);
}

QString PlanPrinting::Textmaker(const framework::PrintDialogChoices &dialog, QString &text, const QString &page,
                                qint32 planId, qint32 areaId, QString &fileName, bool asRtf)
{
    StammDru *d = dialogOf(dialog);
    return d ? d->Textmaker(text, page, planId, areaId, fileName, asRtf) : text;
}

quint64 PlanPrinting::FailedLookups() const
{
    return StammDru::FailedLookups();
}

QString PlanPrinting::GetTextPart(db::Recordset &row, const QString &kind)
{
    return StammDru::GetTextPart(row, kind);
}

QString PlanPrinting::GetHTMLLink(const framework::PrintDialogChoices &dialog, QString &text, qint32 planId,
                                  qint32 areaId, QString &fileName)
{
    StammDru *d = dialogOf(dialog);
    return d ? d->GetHTMLLink(text, planId, areaId, fileName) : text;
}

void PlanPrinting::ClearReportedLinks(const framework::PrintDialogChoices &dialog)
{
    if (StammDru *d = dialogOf(dialog))
        d->ClearReportedLinks();
}

void PlanPrinting::DefineVariableStart()
{
    PRNTOOLS::DefineVariableStart();
}

void PlanPrinting::SetFormularName(const QString &layout)
{
    PRNTOOLS::SetFormularName(layout);
}

void PlanPrinting::DefineCommonVariables(bool asFields, qint32 recordCount)
{
    HygienePrinting::DefineCommonValues(asFields, recordCount);
}

PlanPrinting &planPrinter()
{
    // Built on the first call and kept until the program ends, so the reference may be stored.
    static PlanPrinting printer;
    return printer;
}

}  // namespace printing
