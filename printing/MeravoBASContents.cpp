/*
 * Prints the rows of a contents grid as report lines and counts the pages they take. For each row
 * that passes the filters, DruckInhaltsverzeichnis reads the cells, defines them as fields and
 * then prints, so PrintLine finds the values of that row.
 */
#include "printing/MeravoBASContents.h"

#include "framework/MeravoBAS.h"
#include "framework/TabTools.h"
#include "platform/grid/SpreadGrid.h"
#include "printing/PRNTOOLS.h"

ContentsGridRow ReadContentsRow(grid::SpreadGrid *grid, int row)
{
    auto cell = [&](const char *id) { return TabTools::GetCellValueByColID(grid, QLatin1String(id), row, true); };
    ContentsGridRow r;
    r.ZTYP = cell("ZTYP").toString();
    r.BEZEICH = cell("BEZEICH").toString();
    r.SEITE = cell("SEITE").toLong();
    r.SEITEBIS = cell("SEITEBIS").toLong();
    r.BEREICH = cell("BEREICH").toLong();
    r.GRUPPE = cell("GRUPPE").toLong();
    return r;
}

void DefineContentsRow(const ContentsGridRow &row)
{
    using PRNTOOLS::DefineField;
    DefineField(QStringLiteral("ContBezeichnung"), row.BEZEICH);
    // The 220 dots are there to overfill the column, so the leader reaches its edge after short
    // texts too.
    DefineField(QStringLiteral("ContBezeichnungMitPunkte"), row.BEZEICH + QLatin1Char(' ') + QString(220, QLatin1Char('.')));
    DefineField(QStringLiteral("ContZeilentyp"), row.ZTYP);
    DefineField(QStringLiteral("ContSeite"), QString::number(row.SEITE));
}

namespace MeravoBAS {

// A null grid or one without matching rows prints nothing and leaves pages at 1.
void DruckInhaltsverzeichnis(grid::SpreadGrid *grid, qint32 &pages, qint32 areaFilter, qint32 groupFilter)
{
    using namespace PRNTOOLS;
    DefineVariable(QStringLiteral("ContPrinting"), 1, PrintTypeNumber);
    pages = 1;
    const int rows = grid ? grid->DataRowCnt() : 0;
    for (int n = 1; n <= rows; ++n) {
        const ContentsGridRow row = ReadContentsRow(grid, n);
        // A filter of 0 lets everything through. With area 2 and group 0 all rows of area 2 print;
        // with area 2 and group 5 a row needs both.
        if ((areaFilter != 0 && row.BEREICH != areaFilter) || (groupFilter != 0 && row.GRUPPE != groupFilter))
            continue;
        DefineContentsRow(row);
        DefineVariable(QStringLiteral("ContPageNumber"), ToRoemisch(pages));
        LinePages at;
        const qint32 r = PrintLine(
            [&](qint32) {
                // The number is redefined at once, because the definition above comes again just
                // with the next row.
                ++pages;
                DefineVariable(QStringLiteral("ContPageNumber"), ToRoemisch(pages));
            },
            &at);
        // Leaves the loop, not the function, so ContPrinting still goes back to 0.
        if (r < 0 || PrintStopped())
            break;
    }
    DefineVariable(QStringLiteral("ContPrinting"), 0, PrintTypeNumber);
    DefineVariable(QStringLiteral("ContPages"), pages, PrintTypeNumber);
}

}  // namespace MeravoBAS
