#pragma once

// The table of contents of a plan print, printed as report lines.

#include <QString>
#include <QtGlobal>

namespace grid {
class SpreadGrid;
}

// One row of the contents grid: kind ("B" area, "G" group, "P" plan line),
// text, pages, area and group.
struct ContentsGridRow {
    QString ZTYP;
    QString BEZEICH;
    qint32 SEITE = 0;
    qint32 SEITEBIS = 0;
    qint32 BEREICH = 0;
    qint32 GRUPPE = 0;
};
ContentsGridRow ReadContentsRow(grid::SpreadGrid *grid, int row);
// The contents names of one row (the dotted text for dot leaders).
void DefineContentsRow(const ContentsGridRow &row);

namespace MeravoBAS {

// Prints the contents rows of the grid (only those of the area and group
// when these are not 0); `pages` ends as the number of contents pages.
void DruckInhaltsverzeichnis(grid::SpreadGrid *grid, qint32 &pages, qint32 areaFilter, qint32 groupFilter);

}  // namespace MeravoBAS
