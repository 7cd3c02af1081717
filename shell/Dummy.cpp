/*
 * Gives a grid its columns of laboratory findings from one table of header, width and cell type;
 * the variant swaps two header texts and leaves the number and order of the columns alone.
 */
#include "shell/Dummy.h"

#include "framework/TabTools.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/grid/SpreadTypes.h"

namespace Dummy {

void InitLaborTab(grid::SpreadGrid *grid, int variant)
{
    if (!grid)
        return;
    const bool cold = variant == 1;
    struct Column {
        const char *header;
        double width;
        int cellType;
    };
    // The order here is the order in the grid: the entry at index 0 becomes column 1. With variant
    // 1, columns 9 and 10 read "TK-" and "TK+".
    const Column columns[] = {
        {"RECID", 0, grid::CellTypeStaticText},
        {"Labor Nr.", 9, grid::CellTypeEdit},
        {"Lab.ID", 7, grid::CellTypeEdit},
        {"Material", 14, grid::CellTypeEdit},
        {"Lokalisation", 16, grid::CellTypeEdit},
        {"Station", 10, grid::CellTypeEdit},
        {"Objekt", 14, grid::CellTypeEdit},
        {"Art", 8, grid::CellTypeEdit},
        {cold ? "TK-" : "ST", 5, grid::CellTypeEdit},
        {cold ? "TK+" : "UST", 5, grid::CellTypeEdit},
        {"ges.KBE", 8, grid::CellTypeEdit},
        {"Keim 1", 12, grid::CellTypeEdit},
        {"KBE 1", 7, grid::CellTypeEdit},
        {"Keim 2", 12, grid::CellTypeEdit},
        {"KBE 2", 7, grid::CellTypeEdit},
        {"Keim 3", 12, grid::CellTypeEdit},
        {"KBE 3", 7, grid::CellTypeEdit},
        {"Entnahme", 10, grid::CellTypeEdit},
        {"Eingang", 10, grid::CellTypeEdit},
        {"Befund", 10, grid::CellTypeEdit},
        {"Bewertung", 10, grid::CellTypeEdit},
        {"Bemerkung", 20, grid::CellTypeEdit},
    };
    // The count is taken from the table, so a new entry above needs no second change here.
    grid->setMaxCols(int(std::size(columns)));
    int col = 1;
    for (const Column &c : columns) {
        TabTools::SetColumn(grid, col, c.width, vb::Variant(QString::fromUtf8(c.header)), c.cellType, false, 255);
        ++col;
    }
}

}  // namespace Dummy
