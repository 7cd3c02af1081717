#pragma once

// Helpers shared by the topic files of the grid toolkit. Not for use outside
// framework/TabTools*.cpp.

#include <QString>
#include <QtGlobal>

#include "framework/TabTools.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/vb/Variant.h"

namespace TabTools::detail {

// Switches block mode on and addresses the block.
inline void addressBlock(Grid *grid, int column, int row, int lastColumn, int lastRow)
{
    grid->setBlockMode(true);
    grid->setCol(column);
    grid->setRow(row);
    grid->setCol2(lastColumn);
    grid->setRow2(lastRow);
}

// Block mode off, second corner back to 0, 0.
inline void endBlock(Grid *grid)
{
    grid->setBlockMode(false);
    grid->setCol2(0);
    grid->setRow2(0);
}

// Runs `write` on the block and ends the block.
template <typename Write>
void withBlock(Grid *grid, int column, int row, int lastColumn, int lastRow, Write &&write)
{
    addressBlock(grid, column, row, lastColumn, lastRow);
    write();
    endBlock(grid);
}

inline quint32 colorRef(qint32 color)
{
    return quint32(color);
}

// A header given as a text stands as it is; a number names a language text
// (without its accelerator).
QString headerText(const vb::Variant &header);

// A column's width in twips; the row-header column counts only while shown.
double colTwips(const Grid *grid, int column);
double rowTwips(const Grid *grid, int row);

// Null, blank, the text "0" and the number 0 stand for no list.
bool isEmptyList(const vb::Variant &list);

// The whole number an id item of a stored list stands for; false for an item
// that is not one (it is skipped).
bool idNumber(const QString &item, qint64 *number);

// Screen updates of the grid off for the object's lifetime, on afterwards.
class RedrawOff {
public:
    explicit RedrawOff(Grid *grid) : m_grid(grid) { grid->setRedraw(false); }
    ~RedrawOff() { m_grid->setRedraw(true); }
    RedrawOff(const RedrawOff &) = delete;
    RedrawOff &operator=(const RedrawOff &) = delete;

private:
    Grid *m_grid;
};

// Text of a field value for a fill text: Null empty, and no TAB or line
// break that would split the row.
QString fillValue(const vb::Variant &value);

}  // namespace TabTools::detail
