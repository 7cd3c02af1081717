// Hygiene plans and their print variants, care standards, reprocessing plans
// and leaflets through one plan layout, with page breaks, split export files
// and a table of contents; and the contents grid.

#include "printing/StammDru.h"

#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSRecords.h"
#include "framework/HtmlPlanSite.h"
#include "framework/MeravoBAS.h"
#include "framework/TabTools.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/MessageService.h"
#include "platform/win/Paths.h"
#include "printing/HygienePrinting.h"
#include "printing/MeravoBASContents.h"
#include "printing/PRNTOOLS.h"
#include "printing/PlanRows.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsIni.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRadioButton>

namespace {

using PRNTOOLS::DefineField;
using PRNTOOLS::DefineVariable;
using namespace PlanRows;

void info(const QString &text)
{
    ui::MessageService::instance().show(text, LanguageBas::ProgramTitle(), ui::Information);
}

}  // namespace

// The folder of split export files: the given one, else the user's choice
// (remembered in the INI file). "" when the choice was cancelled.
QString StammDru::exportFolderFor(const QString &ExportTyp, QString &ExportPfad)
{
    // A folder passed in by the caller skips the dialog and leaves the INI entry as it is; a
    // choice made here is handed back through ExportPfad, so a later pass with the same variable
    // does not ask again.
    if (ExportPfad.isEmpty()) {
        ui::DialogRequest request;
        request.kind = ui::DialogKind::Folder;
        request.title = QStringLiteral("Bitte wählen Sie das Verzeichnis aus, indem die zu erstellenden ") + ExportTyp +
                        QStringLiteral(" Dateien gespeichert werden sollen.");
        request.folder = VBTools::ReadIni(QStringLiteral("Directory"), QStringLiteral("ExportPrint"), QDir::homePath()).toString();
        request.owner = this;
        const ui::DialogAnswer answer = ui::DialogService::instance().run(request);
        // A cancelled choice writes nothing.
        if (!answer.accepted || answer.fileNames.isEmpty() || answer.fileNames.first().trimmed().isEmpty())
            return QString();
        ExportPfad = win::withTrailingSeparator(answer.fileNames.first());
        VBTools::WriteIni(QStringLiteral("Directory"), QStringLiteral("ExportPrint"), vb::Variant(ExportPfad));
    }
    // This also covers a folder that came from the caller, which may lack the closing separator;
    // callers can rely on the returned path and ExportPfad being the same text.
    ExportPfad = win::withTrailingSeparator(ExportPfad);
    return ExportPfad;
}

// Asks for the target of a single PDF file and returns its absolute path, or an empty string when
// the dialog was cancelled or gave a blank name. It reads the remembered folder but does not write
// it: that is left to rememberPdfFolder, once the file exists.
QString StammDru::pdfFileFor(const QString &title)
{
    ui::DialogRequest request;
    request.kind = ui::DialogKind::Save;
    request.title = title;
    request.folder = VBTools::ReadIni(QStringLiteral("Directory"), QStringLiteral("ExportPrint"), QDir::homePath()).toString();
    request.fileName = title + QStringLiteral(".pdf");
    request.filter = QStringLiteral("PDF-Dateien|*.pdf");
    // The question about overwriting has to be asked here, because PrintPlan later starts the
    // export with Export.Quiet set.
    request.flags = ui::OfnOverwritePrompt | ui::OfnPathMustExist | ui::OfnNoChangeDir;
    request.owner = this;
    const ui::DialogAnswer answer = ui::DialogService::instance().run(request);
    if (!answer.accepted || answer.fileNames.isEmpty() || answer.fileNames.first().trimmed().isEmpty())
        return QString();
    return QFileInfo(answer.fileNames.first()).absoluteFilePath();
}

// The folder of a PDF file becomes the next print's start folder once the
// file has been written; a print that failed or was stopped keeps the old one.
void StammDru::rememberPdfFolder(const QString &pdf, const QDateTime &before)
{
    const QFileInfo file(pdf);
    // An unchanged time stamp means that an older file of that name was not replaced. For a file
    // that did not exist before the print, the earlier time is invalid, so its mere existence now
    // counts as success.
    if (!file.isFile() || (before.isValid() && file.lastModified() == before))
        return;
    VBTools::WriteIni(QStringLiteral("Directory"), QStringLiteral("ExportPrint"),
                      vb::Variant(win::withTrailingSeparator(file.absolutePath())));
}

// Prints the selected plan rows, in one pass or two. With RunForContentDir and WithContentDir both
// true, the first pass counts pages and fills InhaltTab; the method then calls itself with
// RunForContentDir false, and that pass prints the contents followed by the plan. ExportPfad,
// ExportTyp and both contents flags are references, so changes to them reach the nested call and
// the caller.
void StammDru::PrintPlan(QWidget *card, const QString &formular, qint32 &seiteFP, const QString &stationsliste,
                         const QString &gruppenliste, bool stationSW, bool gruppenSW, bool noZTCHK, bool stationNewSZ,
                         bool gruppeNewSZ, bool istPflegeStandard, QString &ExportPfad, QString &ExportTyp,
                         bool PDFGroupSW, QString &ForceTyp, bool &RunForContentDir, bool &WithContentDir)
{
    using namespace PRNTOOLS;
    // This must be read before exportFolderFor fills ExportPfad. The row loop needs to know later
    // whether the caller named the folder or the user picked it.
    const bool folderGiven = !ExportPfad.isEmpty();
    SetPreview(true);
    QString formats = GLOBAL::ProjektDefaults().PRNSetPrintFormats;
    // PDF is taken out of the offered formats and comes back only through the ExportPDF box, which
    // then makes it the sole format: "PRV;PDF;RTF" becomes "PRV;RTF" without the box and "PDF"
    // with it.
    formats.remove(QStringLiteral("PDF;"), Qt::CaseInsensitive);
    if (ExportPDF->isChecked())
        formats = QStringLiteral("PDF");
    const QString kind = LayoutKind(formular);
    bool quiet = !ExportTyp.isEmpty();
    // For hygiene plans with the PDF box set, a preset ExportTyp no longer decides about quiet:
    // the start is quiet just for a counting pass without noZTCHK.
    if (kind == QLatin1String("HYGP") && ExportPDF->isChecked())
        quiet = !noZTCHK && RunForContentDir && WithContentDir;
    // ExportTyp is filled further down with the output of the running job. The second pass must
    // start from the caller's value, or the preview of the counting pass would be taken for a
    // preset export type.
    const QString exportTypAtCall = ExportTyp;
    static const QHash<QString, QString> titles = {
        {QStringLiteral("HYGP"), QStringLiteral("Hygieneplan")},       {QStringLiteral("PROP"), QStringLiteral("Protokolliste")},
        {QStringLiteral("AUSP"), QStringLiteral("Aushängeliste")},     {QStringLiteral("DESP"), QStringLiteral("Desinfektionsplan")},
        {QStringLiteral("PSTD"), QStringLiteral("Pflegestandard")},    {QStringLiteral("AUFB"), QStringLiteral("Aufbereitung")}};
    const QString title = titles.value(kind, QStringLiteral("Merkblaetter"));
    // Contents exist for the hygiene plan layout alone. Clearing both flags here keeps the other
    // kinds out of the counting pass and of the nested call at the end.
    if (kind != QLatin1String("HYGP"))
        RunForContentDir = WithContentDir = false;
    const qint32 zoomWie = VBTools::ReadIni(QStringLiteral("TEXT"), QStringLiteral("ZoomFaktorWie"), 0).toLong();
    const qint32 zoomWarum = VBTools::ReadIni(QStringLiteral("TEXT"), QStringLiteral("ZoomFaktorWarum"), 0).toLong();
    bool counting = RunForContentDir && WithContentDir;
    // The counting pass only counts pages: it goes quietly to the preview,
    // which is not shown, so the output is chosen once, for the contents
    // pass, and a printer never gets the plan twice nor a PDF file written twice.
    if (counting) {
        InitContentsGrid();
        quiet = true;
        formats = QStringLiteral("PRV");
    }
    // From here on, page holds the number of the page being printed: it starts at seiteFP, moves
    // to the last page of each printed line and goes up by one at a page break.
    qint32 page = seiteFP;
    HygienePrinting::DefinePlanFields(seiteFP);
    bool contentsPass = WithContentDir && !RunForContentDir;
    if (contentsPass)
        DefineVariable(QStringLiteral("ContPrinting"), 1, PrintTypeNumber);

    std::unique_ptr<db::Recordset> rs;
    // Lines refused by the database were told with its reason when they were
    // read: they are no empty selection.
    if (!PlanSQLAbfrage(rs, stationsliste, gruppenliste, istPflegeStandard, ForceTyp)) {
        VBTools::WaitCursorOff();
        return;
    }
    if (rs->eof()) {
        info(QStringLiteral("Für diese Auswahl existieren keine Planungssätze"));
        VBTools::WaitCursorOff();
        return;
    }
    qint32 count = 0;
    // The row count feeds the common print values and the progress share, so a failed count ends
    // the print before a job is started.
    if (!countRowsOrDrop(*rs, count)) {
        VBTools::WaitCursorOff();
        return;
    }
    QString currentArea = ElimZZ(textOf(*rs, "BA_BEZEICH"));
    QString currentGroup = textOf(*rs, "GRP_BEZEICH");
    DefineField(QStringLiteral("Station"), currentArea);
    DefineField(QStringLiteral("Objektgruppe"), currentGroup);

    bool withBox = true;
    qint16 config = 0;
    // A start the user cancelled or that failed ends the print, both passes.
    if (!PrintStart(card, withBox, true, quiet, config, false, formats, 30)) {
        VBTools::WaitCursorOff();
        return;
    }
    // Whether the layout uses ContPrinting is asked once the job has started. If it does not, both
    // flags are cleared: a contents pass simply goes on as a plain print, whereas a counting pass
    // has to be ended and begun again, since its output goes to the hidden preview.
    if (WithContentDir && !IsVariableUsed(QStringLiteral("ContPrinting"))) {
        const bool wasCounting = counting;
        RunForContentDir = WithContentDir = false;
        counting = contentsPass = false;
        ui::MessageService::instance().show(
            QStringLiteral("Sie haben die Option INHALTSVERZEICHNIS ERSTELLEN ausgewählt.\r\n\r\n"
                           "Allerdings hat Meravo erkannt, dass die von Ihnen gewählte Druckvorlage nicht dazu geeignet ist "
                           "ein Inhaltsverzeichnis darzustellen.\r\n\r\nEin Inhaltsverzeichnis wird daher nicht erzeugt."),
            LanguageBas::ProgramTitle(), ui::Exclamation);
        if (wasCounting) {
            // The quiet counting start ends without output; the plan prints
            // once, as it does with the contents option off (options dialog
            // included).
            QString none;
            PrintEnd(card, none, true, false, false, true);
            ExportTyp = exportTypAtCall;
            // Both flags are false by now, so the nested call neither counts nor comes back to
            // this branch.
            PrintPlan(card, formular, seiteFP, stationsliste, gruppenliste, stationSW, gruppenSW, noZTCHK,
                      stationNewSZ, gruppeNewSZ, istPflegeStandard, ExportPfad, ExportTyp, PDFGroupSW, ForceTyp,
                      RunForContentDir, WithContentDir);
            return;
        }
    }
    // Without a preset type, the output of the started job is taken over, which is why this stands
    // after PrintStart.
    if (ExportTyp.isEmpty())
        ExportTyp = GetPrintOptionString(QStringLiteral("2"));
    const QString upperTyp = ExportTyp.toUpper();
    // Separate files need a file format, noZTCHK and a break by area or group. RTF with noZTCHK
    // and stationSW is split, for example; the same selection sent to the preview (PRV) stays one
    // job.
    const bool split = (upperTyp == QLatin1String("RTF") || upperTyp == QLatin1String("PDF")) && noZTCHK &&
                       (stationSW || gruppenSW);
    const bool longNames = LongName->isChecked();
    auto ExportFileName = [&](const db::Recordset &row) {
        // The name is built from the row about to be printed, with its area and group, and the
        // extension is the export type in lower case, so RTF gives ".rtf".
        return HtmlPlanSite::PdfBaseName(title, numberOf(row, "BA_RECID"), numberOf(row, "GRP_RECID"), gruppenSW,
                                         longNames, ElimZZ(textOf(row, "BA_BEZEICH")), textOf(row, "GRP_BEZEICH")) +
               QLatin1Char('.') + ExportTyp.toLower();
    };
    // Ends the file in progress and starts the next one; false ends the print.
    auto startFile = [&](const db::Recordset &row) {
        // The previous job must already be closed when this runs: PrintDiscard does that before
        // the first file, and PrintEnd in the row loop before the later ones.
        if (ExportPfad.isEmpty())
            return false;
        // The call gets a copy, so ExportTyp stays as it is for the names of the following files.
        QString typ = ExportTyp;
        SetExportTarget(ExportFileName(row), ExportPfad, true, true, typ);
        // The format and folder are settled by now, so the start of a single file is silent and
        // does not offer formats again.
        bool box = true, silent = true;
        qint16 cfg = 0;
        if (!PrintStart(card, box, true, silent, cfg, false, QString(), 30))
            return false;
        SetExportParameter(QStringLiteral("PDF"), QStringLiteral("PDF.Title"), title);
        return true;
    };
    bool contentsPending = false;
    if (split) {
        // The first job only chose the output: it ends without any.
        PrintDiscard();
        // The order matters: exportFolderFor first fills and completes ExportPfad, and the second
        // test then reads the result. A bare root folder "/" ends the print like a cancelled
        // choice.
        if (exportFolderFor(ExportTyp, ExportPfad).isEmpty() || ExportPfad.trimmed() == QLatin1String("/")) {
            VBTools::WaitCursorOff();
            return;
        }
        if (!startFile(*rs)) {
            VBTools::WaitCursorOff();
            return;
        }
    }
    // The first row's area: the one-area PDF is named after it.
    currentArea = ElimZZ(textOf(*rs, "BA_BEZEICH"));
    currentGroup = textOf(*rs, "GRP_BEZEICH");
    QString pdf;
    QDateTime pdfBefore;
    // The output is known only after PrintStart, hence the question for a file name at this late
    // point. Split exports and an active export target have their own file names, and the counting
    // pass writes no file.
    if (!split && !counting && !ExportTarget().Active && GetPrintOptionString(QStringLiteral("2")).toUpper() == QLatin1String("PDF")) {
        // One PDF file for the whole plan; a cancelled choice ends the print
        // without output or message.
        // A print of one area suggests a file named as a split export names
        // that area's file.
        QString suggested = title;
        // Empty parts are skipped, so "12|" counts as one area and gives a name such as
        // "Hygieneplan-Station 3", while "12|15" keeps the bare title. Characters not allowed in
        // file names are removed from the area.
        if (stationsliste.split(QLatin1Char('|'), Qt::SkipEmptyParts).size() == 1)
            suggested += QLatin1Char('-') + VBTools::ReplaceInvalidFileChars(currentArea, QString()).trimmed();
        pdf = pdfFileFor(suggested);
        if (pdf.isEmpty()) {
            PrintDiscard();
            VBTools::WaitCursorOff();
            return;
        }
        // The time is taken before printing writes to the file; rememberPdfFolder compares it with
        // the time afterwards. It is invalid if the file does not exist yet.
        pdfBefore = QFileInfo(pdf).lastModified();
        // The chosen name goes to the export module together with the quiet switch, so that it
        // does not ask for a file a second time.
        SetExportParameter(QStringLiteral("PDF"), QStringLiteral("Export.File"), pdf);
        SetExportParameter(QStringLiteral("PDF"), QStringLiteral("Export.Quiet"), QStringLiteral("1"));
    }
    SetExportParameter(QStringLiteral("PDF"), QStringLiteral("PDF.Title"), title);
    CheckCopies();
    HygienePrinting::DefineCommonValues(true, count);
    HygienePrinting::DefineCommonValues(false, 0);
    // The lambda reads page at the moment of the call, so page has to be set to its new value
    // before the lambda runs.
    auto pageVariables = [&](const QString &area, const QString &group) {
        DefineVariable(QStringLiteral("Wo"), tildeToCrLf(area));
        DefineVariable(QStringLiteral("Wo ?"), tildeToCrLf(area));
        DefineVariable(QStringLiteral("Objektgruppe"), tildeToCrLf(group));
        SetPageNumber(page);
    };
    pageVariables(currentArea, currentGroup);
    Print();
    qint32 contentsPages = 0;
    if (contentsPass) {
        // An unsplit plan passes 0 for area and group. A split file passes the area it begins
        // with, and the group as well when files are made per group.
        MeravoBAS::DruckInhaltsverzeichnis(InhaltTab, contentsPages, split ? numberOf(*rs, "BA_RECID") : 0,
                                           split && gruppenSW ? numberOf(*rs, "GRP_RECID") : 0);
        // The plan's first page carries the first number, after the contents.
        SetPageNumber(page);
        Print();
        HygienePrinting::DefineContentsFields();
    }

    const bool oldNames = VBTools::GetGlobalValue(VBTools::GVAlteVariablen).toLong() == 1;
    bool aborted = false;
    qint32 line = 0;
    // Both start empty, so the first row with a named area and group already gets its heading
    // entries in the contents.
    QString lastArea, lastGroup;
    for (; !rs->eof(); rs->moveNext()) {
        const db::Recordset &row = *rs;
        const QString marker = PlanKindMarker(row);
        const QString area = ElimZZ(textOf(row, "BA_BEZEICH"));
        const QString group = textOf(row, "GRP_BEZEICH");
        DefineField(QStringLiteral("ContZeilentyp"), QString());
        DefineField(QStringLiteral("Station"), area);
        DefineField(QStringLiteral("Objektgruppe"), group);
        // A change of area breaks the page when areas or groups are separated; a change of group
        // needs gruppenSW or PDFGroupSW. With stationSW alone, a new group inside the same area
        // just runs on.
        const bool areaBreak = area != currentArea && (stationSW || gruppenSW);
        const bool groupBreak = group != currentGroup && (gruppenSW || PDFGroupSW);
        if (areaBreak || groupBreak) {
            currentArea = area;
            currentGroup = group;
            // With a folder from the caller and no gruppenSW, a mere change of group (PDFGroupSW)
            // starts a new page within the file of the area. In the other split cases a break
            // closes the file and opens the next.
            if (split && (!folderGiven || gruppenSW || areaBreak)) {
                PrintEnd(card);
                if (!startFile(row)) {
                    VBTools::WaitCursorOff();
                    return;
                }
                // In a contents pass, each further file gets its own contents in front of its
                // first plan page.
                contentsPending = contentsPass;
            }
            HygienePrinting::DefineCommonValues(false, 0);
            // The number goes up first and is then possibly replaced: after page 7 the new page is
            // 8, but with stationNewSZ set a change of area starts again at seiteFP. A new file
            // alone does not reset the numbering.
            ++page;
            if ((areaBreak && stationNewSZ) || (groupBreak && gruppeNewSZ))
                page = seiteFP;
            pageVariables(area, group);
            if (contentsPending)
                DefineVariable(QStringLiteral("ContPrinting"), 1, PrintTypeNumber);
            Print();
            if (contentsPending) {
                MeravoBAS::DruckInhaltsverzeichnis(InhaltTab, contentsPages, numberOf(row, "BA_RECID"),
                                                   gruppenSW ? numberOf(row, "GRP_RECID") : 0);
                // The contents were printed in between, so the plan page is given its number
                // again; otherwise the numbers would not match those gathered in the counting
                // pass.
                SetPageNumber(page);
                Print();
                HygienePrinting::DefineContentsFields();
                contentsPending = false;
            }
        }
        const qint32 planId = numberOf(row, "PLA_RECID");
        QString none;
        QString wie = textOf(row, "PLA_WIE"), warum = textOf(row, "PLA_WARUM");
        const QString was = tildeToCr(ElimDelim(VBTools::GetGlobalValue(VBTools::GVTrennerObjekte).toString() +
                                                textOf(row, "CHE_BEZEICH") + QLatin1Char('\r') +
                                                GetMultiListOBJText(201, textOf(row, "PLA_OBJEKTEXT"), QStringLiteral("BEZEICH"))));
        const QString wann = tildeToCr(ElimDelim(GetMultiListWannText(textOf(row, "PLA_HAEUFIGKEIT"), 14, QStringLiteral("BEZEICH"))));
        // The texts are built before the line is printed, so the page passed in is the one reached
        // so far, not the page on which a long line will end.
        const QString wieText = Textmaker(wie, pageText(page), planId, 0, none, false);
        const QString products = textOf(row, "PLA_DESINFEKTION");
        // One call delivers all four product texts: index 0 goes to Womit, 1 to Wieviel, 2 to the
        // combined WomitWieviel and 3 to Wirkstoff.
        const std::array<QString, 4> productTexts = GetMultiDESListTexts(this, products);
        const QString womitWieviel = tildeToCr(productTexts[2]);
        QString staff1 = textOf(row, "BA_PERSONAL"), staff2 = textOf(row, "BA_PERSONAL2");
        const QString wer = tildeToCr(ElimDelim(GetMultiPersonalListText(textOf(row, "PLA_PERSONAL"), staff1, staff2, 0)));
        const QString womit = tildeToCr(productTexts[0]);
        const QString wirkstoff = tildeToCr(productTexts[3]);
        const QString wieviel = tildeToCr(productTexts[1]);
        const QString warumText = Textmaker(warum, pageText(page), planId, 0, none, false);
        // These field names with question marks are supplied in addition to the newer ones below,
        // for layouts that still use them. Nr. counts from 0, as line is raised at the end of the
        // loop.
        if (oldNames) {
            DefineField(QStringLiteral("Nr."), QString::number(line));
            const QList<QPair<const char *, QString>> old = {
                {"Was ?", was},          {"Wann ?", wann},   {"Wie ?", wieText},   {"Womit & Wieviel ?", womitWieviel},
                {"Wer ?", wer},          {"Womit ?", womit}, {"Wirkstoff", wirkstoff}, {"Wieviel ?", wieviel},
                {"Warum ?", warumText},  {"Wo ?", tildeToCrLf(area)}};
            for (const auto &o : old)
                DefineField(QString::fromUtf8(o.first), o.second);
        }
        DefineField(QStringLiteral("Was"), was);
        DefineField(QStringLiteral("Wann"), wann);
        DefineField(QStringLiteral("Wie"), wieText);
        DefineField(QStringLiteral("WomitWieviel"), womitWieviel);
        DefineField(QStringLiteral("Wer"), wer);
        DefineField(QStringLiteral("Womit"), womit);
        DefineField(QStringLiteral("Wirkstoff"), wirkstoff);
        DefineField(QStringLiteral("Wieviel"), wieviel);
        DefineField(QStringLiteral("Warum"), warumText);
        DefineField(QStringLiteral("ID"), QString::number(planId) + marker);
        // The formatted versions are fields of their own next to the plain Wie and Warum, so a
        // layout can use either. Their zoom comes from the INI file, with 0 as the default.
        DefineField(QStringLiteral("WieRTF"), PreparedRTF(textOf(row, "PLA_RTFWIE"), pageText(page), planId, zoomWie, true, true),
                    PrintTypeRTF);
        DefineField(QStringLiteral("WarumRTF"),
                    PreparedRTF(textOf(row, "PLA_RTFWARUM"), pageText(page), planId, zoomWarum, true, true), PrintTypeRTF);
        DefineField(QStringLiteral("Wo"), tildeToCrLf(area));
        DefineField(QStringLiteral("Frei"), QString());
        DefineField(QStringLiteral("Station"), area);
        DefineField(QStringLiteral("Zeilentyp"), getnummer(numberOf(row, "PLA_ZEILENTYP")), PrintTypeNumber);
        DefineField(QStringLiteral("PlanNummer"), QString::number(planId));
        // This replaces the raw group name set at the top of the loop with one whose tildes are
        // line breaks.
        DefineField(QStringLiteral("Objektgruppe"), tildeToCrLf(group));
        DefineField(QStringLiteral("Symbol"), symbolFile(row), PrintTypeDrawing);

        // The pages the line goes on to show its area and group.
        LinePages at;
        const qint32 r = PrintLine(
            [&](qint32) {
                DefineVariable(QStringLiteral("Wo ?"), tildeToCrLf(area));
                DefineVariable(QStringLiteral("Wo"), tildeToCrLf(area));
                DefineVariable(QStringLiteral("Objektgruppe"), tildeToCrLf(group));
            },
            &at);
        // A cancel or an engine error ends the loop; the print is still ended.
        if (PrintStopped() || r < 0) {
            aborted = true;
            break;
        }
        // A line that starts on page 4 and ends on page 6 leaves page at 6, so a following break
        // goes on with 7.
        page = at.last;
        // The contents name the page where the area, the group and the line begin.
        if (counting) {
            if (area != lastArea)
                AddContentsRow(QStringLiteral("B"), area, at.first, at.first, numberOf(row, "BA_RECID"),
                               numberOf(row, "GRP_RECID"));
            // Heading entries (B and G) are written when the name differs from that of the row
            // before, and carry the start page as both first and last page. The plan entry (P)
            // comes after them, which gives the grid its reading order.
            if (group != lastGroup)
                AddContentsRow(QStringLiteral("G"), group, at.first, at.first, numberOf(row, "BA_RECID"),
                               numberOf(row, "GRP_RECID"));
            lastArea = area;
            lastGroup = group;
            QString objects = textOf(row, "CHE_BEZEICH") + QLatin1Char(' ') +
                              GetMultiListOBJText(201, textOf(row, "PLA_OBJEKTEXT"), QStringLiteral("BEZEICH"));
            // Tildes and carriage returns stand for line breaks in the plan; the contents entry is
            // to be one running text.
            objects.replace(QLatin1Char('~'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
            // Unlike the headings, the plan entry keeps its whole range: a line from page 4 to
            // page 6 is stored with SEITE 4 and SEITEBIS 6.
            AddContentsRow(QStringLiteral("P"), objects, at.first, at.last, numberOf(row, "BA_RECID"),
                           numberOf(row, "GRP_RECID"));
        }
        qint16 boxPage = qint16(page);
        bool printerOnly = false;
        double share = double(line) / qMax(1, count);
        SetBoxText(GetPrinterBoxText(boxPage, printerOnly) + QStringLiteral("\r\n") + area, share);
        ++line;
    }
    // No second pass and no remembered folder after rows that were not all read.
    if (dropFailedWalk(*rs)) {
        VBTools::WaitCursorOff();
        return;
    }
    QString storage;
    // The last argument is true for the counting pass, as in the early end after an unsuitable
    // layout, so that its preview is not shown.
    PrintEnd(card, storage, false, false, false, counting);
    // The check has to follow PrintEnd, which completes the job; an aborted print leaves the
    // remembered folder alone even if a file was written.
    if (!pdf.isEmpty() && !aborted)
        rememberPdfFolder(pdf, pdfBefore);
    // The second pass starts at the same seiteFP as the first, so the pages in InhaltTab fit the
    // plan it prints. After an abort the grid would be incomplete, and no second pass follows.
    if (counting && !aborted) {
        RunForContentDir = false;
        ExportTyp = exportTypAtCall;
        PrintPlan(card, formular, seiteFP, stationsliste, gruppenliste, stationSW, gruppenSW, noZTCHK, stationNewSZ,
                  gruppeNewSZ, istPflegeStandard, ExportPfad, ExportTyp, PDFGroupSW, ForceTyp, RunForContentDir,
                  WithContentDir);
    }
    VBTools::WaitCursorOff();
}

// Prepares InhaltTab for a counting pass. Dropping all rows first keeps entries of an earlier
// print out of the new contents.
void StammDru::InitContentsGrid()
{
    InhaltTab->setMaxRows(0);
    InhaltTab->setMaxCols(6);
    // The position in this list gives the column number, but cells are filled by ID. The first two
    // columns hold text of at most 1 and 250 characters, the other four whole numbers.
    const char *ids[6] = {"ZTYP", "BEZEICH", "SEITE", "SEITEBIS", "BEREICH", "GRUPPE"};
    for (int c = 0; c < 6; ++c) {
        const QString id = QLatin1String(ids[c]);
        if (c < 2)
            TabTools::SetColumn(InhaltTab, c + 1, 10, id, grid::CellTypeEdit, false, c == 0 ? 1 : 250, std::nullopt,
                                std::nullopt, 0, 0, 0, std::nullopt, id);
        else
            TabTools::SetIntegerColumn(InhaltTab, c + 1, 6, id, -2147483647, 2147483647, false, id);
    }
}

// Appends one entry to the contents grid: B for an area, G for a group, P for a plan line.
// InitContentsGrid must have created the columns, since the cells are found by their IDs. BEREICH
// and GRUPPE hold the record numbers by which a split file asks for its own contents.
void StammDru::AddContentsRow(const QString &ztyp, const QString &bezeich, qint32 seite, qint32 seiteBis,
                              qint32 bereich, qint32 gruppe)
{
    const int row = InhaltTab->DataRowCnt() + 1;
    // The grid starts with no rows and grows by one when the next free row lies beyond its end.
    if (InhaltTab->MaxRows() < row)
        InhaltTab->setMaxRows(row);
    TabTools::SetCellTextByColID(InhaltTab, QStringLiteral("ZTYP"), row, ztyp);
    // The text is cut to the 250 characters allowed in the BEZEICH column.
    TabTools::SetCellTextByColID(InhaltTab, QStringLiteral("BEZEICH"), row, bezeich.left(250));
    TabTools::SetCellTextByColID(InhaltTab, QStringLiteral("SEITE"), row, seite);
    TabTools::SetCellTextByColID(InhaltTab, QStringLiteral("SEITEBIS"), row, seiteBis);
    TabTools::SetCellTextByColID(InhaltTab, QStringLiteral("BEREICH"), row, bereich);
    TabTools::SetCellTextByColID(InhaltTab, QStringLiteral("GRUPPE"), row, gruppe);
}

// Prints the contents grid as a job of its own with a separate layout. It counts nothing itself:
// the rows are those that a counting pass of PrintPlan left in InhaltTab, and an empty grid gives
// a job without lines.
void StammDru::PrintPlanInhalt()
{
    using namespace PRNTOOLS;
    SetDBID(234);
    SetPreview(true);
    DefineVariableStart();
    HygienePrinting::DefineCommonValues(false, 1);
    HygienePrinting::DefineCommonValues(true, 1);
    SetFormularName(QStringLiteral("mqco-Meravo-Inhalt1.lst"));
    // The contents fields are made known before PrintStart; the loop then fills them with the
    // values of each row.
    HygienePrinting::DefineContentsFields();
    bool box = true, quiet = false;
    qint16 config = 0;
    // No job is open after a cancelled or failed start, so the method leaves without PrintEnd.
    if (!PrintStart(this, box, true, quiet, config, false, QString(), 30))
        return;
    // Grid rows count from 1, and the bound is the number of filled rows, not the size of the
    // grid.
    for (int n = 1; n <= InhaltTab->DataRowCnt(); ++n) {
        const ContentsGridRow row = ReadContentsRow(InhaltTab, n);
        DefineContentsRow(row);
        DefineField(QStringLiteral("ContSeiteBis"), QString::number(row.SEITEBIS));
        const qint32 r = PrintLine();
        // Leaving the loop instead of returning makes sure that PrintEnd still closes the started
        // job after a cancel or an error.
        if (r < 0 || PrintStopped())
            break;
    }
    PrintEnd(this);
}
