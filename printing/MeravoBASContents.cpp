#include "printing/MeravoBASContents.h"

#include "framework/MeravoBAS.h"
#include "framework/TabTools.h"
#include "platform/grid/SpreadGrid.h"
#include "printing/PRNTOOLS.h"

namespace MeravoBAS {

void DruckInhaltsverzeichnis(grid::SpreadGrid *grid, qint32 &pages, qint32 areaFilter, qint32 groupFilter)
{
    using namespace PRNTOOLS;
    DefineVariable(QStringLiteral("ContPrinting"), 1, PrintTypeNumber);
    pages = 1;
    const int rows = grid ? grid->DataRowCnt() : 0;
    for (int row = 1; row <= rows; ++row) {
        auto cell = [&](const char *id) { return TabTools::GetCellValueByColID(grid, QLatin1String(id), row, true); };
        if ((areaFilter != 0 && cell("BEREICH").toLong() != areaFilter) ||
            (groupFilter != 0 && cell("GRUPPE").toLong() != groupFilter))
            continue;
        const QString text = cell("BEZEICH").toString();
        auto defineFields = [&] {
            DefineField(QStringLiteral("ContBezeichnung"), text);
            DefineField(QStringLiteral("ContBezeichnungMitPunkte"), text + QLatin1Char(' ') + QString(220, QLatin1Char('.')));
            DefineField(QStringLiteral("ContZeilentyp"), cell("ZTYP").toString());
            DefineField(QStringLiteral("ContSeite"), cell("SEITE").toString());
        };
        defineFields();
        DefineVariable(QStringLiteral("ContPageNumber"), ToRoemisch(pages));
        qint32 r = PrintFields();
        while (r == PrintResultPageFull) {
            defineFields();
            ++pages;
            DefineVariable(QStringLiteral("ContPageNumber"), ToRoemisch(pages));
            Print();
            r = PrintFields();
        }
        if (r < 0 || PrintStopped())
            break;
    }
    DefineVariable(QStringLiteral("ContPrinting"), 0, PrintTypeNumber);
    DefineVariable(QStringLiteral("ContPages"), pages, PrintTypeNumber);
}

}  // namespace MeravoBAS
