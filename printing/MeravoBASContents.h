#pragma once

// The table of contents of a plan print, printed as report lines.

#include <QtGlobal>

namespace grid {
class SpreadGrid;
}

namespace MeravoBAS {

// Prints the contents rows of the grid (only those of the area and group
// when these are not 0); `pages` ends as the number of contents pages.
void DruckInhaltsverzeichnis(grid::SpreadGrid *grid, qint32 &pages, qint32 areaFilter, qint32 groupFilter);

}  // namespace MeravoBAS
