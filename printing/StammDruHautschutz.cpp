// Skin-protection plans of the chosen areas: a header row per area with its
// frequency lists, then the plan lines with their products.

#include "printing/StammDru.h"

#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSRecords.h"
#include "data/DBTOOLSRegistry.h"
#include "data/SQLDefinition.h"
#include "framework/HtmlPlanSite.h"
#include "framework/MeravoBAS.h"
#include "platform/ui/MessageService.h"
#include "printing/HygienePrinting.h"
#include "printing/PRNTOOLS.h"
#include "printing/PlanRows.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsIni.h"

#include <QCheckBox>
#include <QRadioButton>

namespace {

using PRNTOOLS::DefineField;
using PRNTOOLS::DefineVariable;
using namespace PlanRows;

}  // namespace

// Prints the plan lines of the chosen areas as one job, or as one file per area when exporting. A
// first job is started before the query, because the export kind is only settled then. In split
// mode that job is closed and replaced by a file for the first area. The loop then prints one row
// per pass, a header row on entering an area and after it the plan lines, with `page` carrying the
// number from row to row. Each early exit resets the wait cursor, and a job that is still open
// must be ended or discarded first.
void StammDru::PrintHautschutz(QWidget *card, const QString &formular, qint32 seiteFP, const QString &stationsliste,
                               bool noZTCHK, QString &ExportPfad, QString &ExportTyp)
{
    using namespace PRNTOOLS;
    const qint32 zoomWie = VBTools::ReadIni(QStringLiteral("TEXT"), QStringLiteral("ZoomFaktorWie"), 0).toLong();
    const qint32 zoomWarum = VBTools::ReadIni(QStringLiteral("TEXT"), QStringLiteral("ZoomFaktorWarum"), 0).toLong();
    qint32 page = seiteFP;
    SetDBID(203);
    // The number of rows is not known yet, so 1 is passed here. The same call is repeated with the
    // real count once the query has been read.
    DefineVariableStart();
    HygienePrinting::DefineCommonValues(false, 0);
    HygienePrinting::DefineCommonValues(true, 1);
    SetFormularName(formular);
    HygienePrinting::DefineHautschutzFields(seiteFP);
    // Must be taken before ExportTyp is filled in below: only a kind given by the caller makes the
    // run quiet, not one picked up from the print options.
    bool withBox = true, quiet = !ExportTyp.isEmpty();
    qint16 config = 0;
    // An export (the site's PDF copy) needs no printer: its first job only
    // goes to the preview, which is never shown.
    if (quiet)
        SetPreview(true);
    if (!PrintStart(card, withBox, true, quiet, config, false, QString(), 0)) {
        VBTools::WaitCursorOff();
        return;
    }
    // The kind found here also goes back to the caller, as ExportTyp is a reference.
    if (ExportTyp.isEmpty())
        ExportTyp = GetPrintOptionString(QStringLiteral("2"));

    SQLDefinition sql;
    sql.SQLSelect(QStringLiteral(
        "PLA_RECID, PLA_ZEILENTYP, PR_STATION, PLA_RTFWIE, PLA_RTFWARUM, PLA_WARUM, PLA_WIE, PLA_OBJEKTEXT, "
        "PLA_DESINFEKTION, PLA_HANDDES0, PLA_HANDDES1, PLA_HANDDES2, CHE_BEZEICH, CHE_SYMBOL, BA_Bezeich, "
        "BA_HAEUFIGKEIT0, BA_HAEUFIGKEIT1, BA_HAEUFIGKEIT2, BA_HAEUFIGKEIT3"));
    sql.SQLFrom(vb::Variant(QStringList{DBTOOLS::GetTabName(10), DBTOOLS::GetTabName(203), DBTOOLS::GetTabName(210),
                                        DBTOOLS::GetTabName(201), DBTOOLS::GetTabName(15)}
                                .join(QStringLiteral(", "))));
    sql.SQLWhereIn(QStringLiteral("PR_STATION"), vb::Variant(stationsliste));
    sql.SQLWhere(QStringLiteral("PR_GRUPPE = GRP_RECID AND GRP_GRUPPE = 201"));
    sql.SQLWhere(QStringLiteral("PLA_RECID = PR_PLAN"));
    sql.SQLWhere(QStringLiteral("PLA_OBJEKT = CHE_RECID"));
    sql.SQLWhere(QStringLiteral("PR_STATION = BA_RECID"));
    sql.SQLWhere(QStringLiteral("PLA_Ablauf = 2"));
    // The area name has to come first in the order: the loop notices a new area only by comparing
    // a row's name with the one before.
    sql.SQLOrder(QStringLiteral("BA_BEZEICH, GRP_Position, PR_POSITION"));
    DBTOOLS::RecordsetPtr rs;
    // Lines refused by the database were told with its reason: no empty
    // selection, and the print started is dropped.
    if (!DBTOOLS::OpenRS(rs, sql.SQL(), db::dbOpenSnapshot) || !rs) {
        PrintDiscard();
        VBTools::WaitCursorOff();
        return;
    }
    // No rows is not an error. The user is told and the job is ended normally instead of being
    // discarded.
    if (rs->eof()) {
        ui::MessageService::instance().show(QStringLiteral("Für diese Auswahl existieren keine Planungssätze"),
                                            LanguageBas::ProgramTitle(), ui::Information);
        PrintEnd(card);
        VBTools::WaitCursorOff();
        return;
    }
    QString currentArea = ElimZZ(textOf(*rs, "BA_Bezeich"));
    const QString upperTyp = ExportTyp.toUpper();
    const bool split = (upperTyp == QLatin1String("RTF") || upperTyp == QLatin1String("PDF")) && noZTCHK;
    const bool longNames = LongName->isChecked();
    // Opens the output file for the area of the given row. ExportPfad is captured by reference, so
    // a folder filled in after this definition is seen here. The kind is passed on as a copy, so
    // ExportTyp keeps its value for the next file.
    auto startFile = [&](const db::Recordset &row) {
        if (ExportPfad.isEmpty())
            return false;
        const QString name = HtmlPlanSite::PdfBaseName(QStringLiteral("Hautschutzplan"), row.value(u"PR_STATION").toLong(), 0,
                                                       false, longNames, ElimZZ(textOf(row, "BA_Bezeich")), QString()) +
                             QLatin1Char('.') + ExportTyp.toLower();
        QString typ = ExportTyp;
        SetExportTarget(name, ExportPfad, true, true, typ);
        bool box = true, silent = true;
        qint16 cfg = 0;
        return PrintStart(card, box, true, silent, cfg, false, QString(), 0);
    };
    // Nothing has been printed in the first job yet. It is closed so that the first area begins in
    // a file of its own.
    if (split) {
        QString none;
        PrintEnd(card, none, false, false, false, true);
        // The order counts: the folder must be settled before startFile reads it. The root folder
        // is refused. No job is open when this fails, so only the cursor is reset.
        if (exportFolderFor(ExportTyp, ExportPfad).isEmpty() || ExportPfad.trimmed() == QLatin1String("/") ||
            !startFile(*rs)) {
            VBTools::WaitCursorOff();
            return;
        }
    }
    CheckCopies();
    qint32 count = 0;
    if (!countRowsOrDrop(*rs, count)) {
        VBTools::WaitCursorOff();
        return;
    }
    HygienePrinting::DefineCommonValues(true, count);
    HygienePrinting::DefineCommonValues(false, 0);
    currentArea = ElimZZ(textOf(*rs, "BA_Bezeich"));
    // A "~" in an area name marks a line break, so "Haus A~Küche" is shown on two lines.
    DefineVariable(QStringLiteral("Station"), QString(currentArea).replace(QLatin1Char('~'), QStringLiteral("\r\n")));
    SetPageNumber(page);
    Print();

    bool header = true;
    qint32 progress = 0;
    // A header pass stays on its record, which the next pass prints as a plan line. An area with 3
    // lines therefore takes 4 passes: header, then records 1, 2 and 3.
    while (!rs->eof()) {
        const db::Recordset &row = *rs;
        const QString area = ElimZZ(textOf(row, "BA_Bezeich"));
        if (StationSW->isChecked() && area != currentArea) {
            currentArea = area;
            if (split) {
                // The finished area's file must be closed before startFile sets the next target.
                PrintEnd(card);
                if (!startFile(row)) {
                    VBTools::WaitCursorOff();
                    return;
                }
            }
            DefineVariableStart();
            HygienePrinting::DefineCommonValues(false, 0);
            DefineVariable(QStringLiteral("Station"), QString(area).replace(QLatin1Char('~'), QStringLiteral("\r\n")));
            // The area's first page carries its number, in its footer too.
            page = StationNewSZ->isChecked() ? seiteFP : page + 1;
            // If the previous area ended on page 4, this one begins on 5, or on seiteFP when
            // StationNewSZ is checked.
            SetPageNumber(page);
            Print();
            header = true;
        }
        DefineField(QStringLiteral("Station"), currentArea);
        DefineField(QStringLiteral("Zeilentyp"), row.value(u"PLA_ZEILENTYP").toLong(), PrintTypeNumber);
        if (header) {
            // The fields that only plan lines fill are emptied, so the header does not show the
            // last line of the area before.
            DefineField(QStringLiteral("Objekte"), QString());
            // The position in this array is the digit of the BA_HAEUFIGKEIT column: 0 feeds
            // Hautschutz, 3 feeds Desinfektionsmittel. Plan lines put their products into the same
            // four fields.
            const char *columns[4] = {"Hautschutz", "Hautreinigung", "Hautpflege", "Desinfektionsmittel"};
            for (int i = 0; i < 4; ++i)
                DefineField(QLatin1String(columns[i]),
                            tildeToCr(GetMultiListWannText(textOf(row, QStringLiteral("BA_HAEUFIGKEIT%1").arg(i).toLatin1().constData()),
                                                           14, QStringLiteral("BEZEICH"))));
            DefineField(QStringLiteral("Hinweis"), QString());
            DefineField(QStringLiteral("Info"), QString());
            DefineField(QStringLiteral("HinweisRTF"), QString(), PrintTypeRTF);
            DefineField(QStringLiteral("InfoRTF"), QString(), PrintTypeRTF);
            // The header row shows no symbol, not the previous line's.
            DefineField(QStringLiteral("Symbol"), QString(), PrintTypeDrawing);
        } else {
            const qint32 planId = row.value(u"PLA_RECID").toLong();
            const QString pageLabel = QLatin1Char(' ') + QString::number(page);
            QString none;
            // Textmaker takes its text by reference and may change it, hence the copies. The file
            // name it hands back in `none` is not used here.
            QString wie = textOf(row, "PLA_WIE"), warum = textOf(row, "PLA_WARUM");
            DefineField(QStringLiteral("Objekte"),
                        tildeToCr(textOf(row, "CHE_BEZEICH") + QLatin1Char('\r') +
                                  VBTools::GetTextsByRecIDs(201, vb::Variant(textOf(row, "PLA_OBJEKTEXT")), QStringLiteral("BEZEICH"))));
            DefineField(QStringLiteral("Hautschutz"), tildeToCr(GetMultiDESListText(textOf(row, "PLA_HANDDES0"), 3)));
            DefineField(QStringLiteral("Hautreinigung"), tildeToCr(GetMultiDESListText(textOf(row, "PLA_HANDDES1"), 3)));
            DefineField(QStringLiteral("Hautpflege"), tildeToCr(GetMultiDESListText(textOf(row, "PLA_HANDDES2"), 3)));
            DefineField(QStringLiteral("Desinfektionsmittel"), tildeToCr(GetMultiDESListText(textOf(row, "PLA_DESINFEKTION"), 3)));
            DefineField(QStringLiteral("Hinweis"), Textmaker(wie, pageLabel, planId, 0, none, false));
            DefineField(QStringLiteral("Info"), Textmaker(warum, pageLabel, planId, 0, none, false));
            DefineField(QStringLiteral("HinweisRTF"), PreparedRTF(textOf(row, "PLA_RTFWIE"), pageLabel, planId, zoomWie, true, false),
                        PrintTypeRTF);
            DefineField(QStringLiteral("InfoRTF"), PreparedRTF(textOf(row, "PLA_RTFWARUM"), pageLabel, planId, zoomWarum, true, false),
                        PrintTypeRTF);
            DefineField(QStringLiteral("Symbol"), symbolFile(row), PrintTypeDrawing);
        }
        LinePages at;
        const qint32 r = PrintLine([&](qint32) { DefineVariable(QStringLiteral("Station"), currentArea); }, &at);
        if (PrintStopped() || r < 0)
            break;
        // A line may run over a page break. Its last page is kept, as the next area's number is
        // derived from it.
        page = at.last;
        qint16 boxPage = qint16(page);
        bool printerOnly = false;
        // With one area of 3 lines the passes show 0, 1/3, 2/3 and 1. The qMax keeps the divisor
        // above zero.
        double share = double(progress) / qMax(1, count);
        SetBoxText(GetPrinterBoxText(boxPage, printerOnly), share);
        ++progress;
        if (!header)
            rs->moveNext();
        header = false;
    }
    // The loop also ends when a row could not be read. In that case the job has already been
    // dropped and must not be ended as well.
    if (!dropFailedWalk(*rs))
        PrintEnd(card);
    VBTools::WaitCursorOff();
}
