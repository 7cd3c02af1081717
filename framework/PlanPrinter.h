#pragma once

// The plan printer that the print dialog calls for plans, planning data and
// skin-protection plans, and the plan-text routines the HTML export shares
// with it; the folder that prints plans installs it. Until then every print
// call shows that the function is not yet available and the text routines
// hand their text back unchanged.
//
// The text routines read the dialog's choices (reference handling "AllesText",
// "nurText", "Entfernen"; "LinkChk", "LongName", "Fontzoom") through
// PrintDialogChoices::option. In the hygiene HTML mode (GVFormModus 3) the
// texts they give carry the markers of PlanTextMarkers.h, never tags.

#include <QString>
#include <QtGlobal>

class QWidget;

namespace db {
class Recordset;
}

namespace framework {

class PrintDialogChoices;

class PlanPrinter {
public:
    virtual ~PlanPrinter() = default;
    // Plans of the chosen areas and groups with the dialog's page and file
    // options; `page` is the first page number, where pages restart.
    // `exportPath`, `exportKind` and `forcedKind` are handed back as the
    // print filled them (the contents pass reuses them).
    virtual void PrintPlan(QWidget *dialog, const QString &layout, qint32 &page, const QString &areas,
                           const QString &groups, bool stationBreak, bool groupBreak, bool splitFiles,
                           bool stationNewPage, bool groupNewPage, bool istPflegeStandard, QString &exportPath,
                           QString &exportKind, bool pdfGroupBreak, QString &forcedKind, bool &contentsPass,
                           bool &contents) = 0;
    // A planning-data list of the dialog's topic (modes 2 and 6).
    virtual void PrintPlanDat(QWidget *dialog, const QString &layout, qint32 &page) = 0;
    virtual void PrintHautschutz(QWidget *dialog, const QString &layout, qint32 page, const QString &areas,
                                 bool splitFiles, QString &exportPath, QString &exportKind) = 0;

    // ---- Composed list texts of a plan line ----
    // Objects (table 201, field "BEZEICH") and frequencies (table 14).
    virtual QString GetMultiListOBJText(qint16 tableId, const QString &idList, const QString &field) = 0;
    virtual QString GetMultiListWannText(qint16 tableId, const QString &idList, const QString &field) = 0;
    // Staff; ids 9999 and 10000 stand for the area's two staff texts, which
    // are read from area `areaId` when empty and handed back.
    virtual QString GetMultiPersonalListText(const QString &idList, QString &staff1, QString &staff2,
                                             qint32 areaId = 0) = 0;
    // Disinfectants of a product list, kind 1 names, 2 concentrations,
    // 3 names with concentrations, 4 active agents. With `html` product
    // links come as link markers (the dialog's "LinkChk").
    virtual QString GetMultiDESListText(const PrintDialogChoices *dialog, const QString &productList, int kind,
                                        bool html = false) = 0;
    // Area designations of an id list, alphabetical, one per line.
    virtual QString GetMultiPerListText(const QString &idList) = 0;
    // The text without one leading "~".
    virtual QString ElimDelim(const QString &text) = 0;
    // An area name without a leading "ZZ" in any letter case.
    virtual QString ElimZZ(const QString &text) = 0;
    // The printed line type: 0 becomes 1.
    virtual qint32 getnummer(qint32 number) = 0;

    // ---- Texts with standard-text references and hyperlinks ----
    // "[LastPage]" becomes `page`; references expand by the dialog's choice;
    // then GetHTMLLink. `fileName` is the page file being written (HTML).
    virtual QString Textmaker(const PrintDialogChoices &dialog, QString &text, const QString &page, qint32 planId,
                              qint32 areaId, QString &fileName, bool asRtf) = 0;
    // How many look-ups of the texts composed here failed in this process
    // (told where they failed): a caller that only sees the composed text
    // compares it before and after, as with DBTOOLS::RefusedCounts.
    virtual quint64 FailedLookups() const { return 0; }
    // Kind "K" ("X", code, blank) or "B" (designation) of a standard-text row.
    virtual QString GetTextPart(db::Recordset &row, const QString &kind) = 0;
    // Hyperlink markups resolved to link markers (hygiene HTML mode with
    // "LinkChk") or removed, the words kept.
    virtual QString GetHTMLLink(const PrintDialogChoices &dialog, QString &text, qint32 planId, qint32 areaId,
                                QString &fileName) = 0;
    // The plan ids already reported for an invalid link target; the HTML
    // export clears them at the start of each run.
    virtual void ClearReportedLinks(const PrintDialogChoices &dialog) = 0;

    // ---- The PDF copy's set-up before PrintPlan / PrintHautschutz ----
    virtual void DefineVariableStart() = 0;
    virtual void SetFormularName(const QString &layout) = 0;
    virtual void DefineCommonVariables(bool asFields, qint32 recordCount) = 0;

    // The one installed, or a stand-in that shows the message.
    static PlanPrinter &instance();
    static void install(PlanPrinter *printer);  // not owned; nullptr restores the stand-in
};

// The message of a command whose work is not yet available.
void ShowNotYetAvailable();

}  // namespace framework
