#pragma once

// A module of routines that nothing calls: the layout of a grid of laboratory
// findings.

namespace grid {
class SpreadGrid;
}

namespace Dummy {

// Lays out the 22 columns of laboratory findings. Variant 1 names the two
// temperature columns "TK-"/"TK+", any other the sterile ones "ST"/"UST".
void InitLaborTab(grid::SpreadGrid *grid, int variant);

}  // namespace Dummy
