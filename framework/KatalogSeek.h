#pragma once

// The catalogue look-up for one cell of a code grid (rows: record number,
// code, designation). The catalogue engine lives above the framework, so the
// framework reaches it through this interface; the engine installs its
// implementation at start-up and tests install a fake. Without one, nothing
// is searched.

#include <QString>
#include <QtGlobal>
#include <memory>

class SeekCls;
class SQLDefinition;

namespace grid {
class SpreadGrid;
}

class KatalogSeek {
public:
    virtual ~KatalogSeek() = default;

    // Searches the table DBID by the typed text of the cell and lets the user
    // pick through a search list, which writes record number, code and
    // designation into the row (with multiChoice into consecutive rows). An
    // empty cell clears the row. codeColumn 0 means 2. A filterSwitch other
    // than -1 adds the catalogue's extra filter. The previous list of `seek`
    // is unloaded and a new object takes its place.
    virtual void SeekKatalogItem(qint16 DBID, std::unique_ptr<SeekCls> &seek, grid::SpreadGrid *grid, int column,
                                 qint32 row, const QString &where = QString(), bool multiChoice = false,
                                 int codeColumn = 0, int filterSwitch = 0, SQLDefinition *statement = nullptr,
                                 qint32 maxRowCount = 0, bool flag = false) = 0;

    // The implementation in use; nullptr until one is installed.
    static KatalogSeek *installed();
    // Installs an implementation (not owned); nullptr removes it.
    static void install(KatalogSeek *implementation);
};
