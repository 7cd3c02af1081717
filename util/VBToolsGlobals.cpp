#include "util/VBToolsGlobals.h"

#include <QList>

#include "util/ShellServices.h"

namespace VBTools {

namespace {

struct Cell {
    vb::Variant value;
    GlobalValueSource source;  // set for a bound cell
};

QList<Cell> &cells()
{
    static QList<Cell> table;
    return table;
}

Cell *cellAt(qint16 index)
{
    // Callers pass fixed indices; one outside the table is their fault, and
    // it must neither crash nor write somewhere else.
    if (index < 0 || index >= cells().size()) {
        qWarning("settings cell %d outside the table", int(index));
        return nullptr;
    }
    return &cells()[index];
}

}  // namespace

void InitGlobalValues(qint16 count)
{
    cells().clear();
    if (count >= 0)
        cells().resize(count + 1);
}

void SetGlobalValue(qint16 index, const vb::Variant &value)
{
    if (Cell *cell = cellAt(index))
        *cell = Cell{value, {}};
}

void SetGlobalValue(qint16 index, GlobalValueSource source)
{
    if (Cell *cell = cellAt(index))
        *cell = Cell{vb::Variant(), std::move(source)};
}

vb::Variant GetGlobalValue(qint16 index)
{
    const Cell *cell = cellAt(index);
    if (!cell)
        return vb::Variant();
    return cell->source ? cell->source() : cell->value;
}

void BindMaintenanceSupervisor()
{
    SetGlobalValue(GVWartungSupervisor,
                   [] { return vb::Variant(util::ShellServices::instance().maintenanceSupervisor()); });
}

}  // namespace VBTools
