#pragma once

// The catalogue look-up for one cell of a code grid (rows: record number,
// code, designation), and the catalogue search of the sort-order editor. The
// catalogue engine lives above the framework, so the framework and the
// application folders reach it through this interface; the engine installs
// its implementation at start-up and tests install a fake. Without one,
// nothing is searched.

#include <QString>
#include <QtGlobal>
#include <memory>

#include "data/DBTOOLSExec.h"

class QWidget;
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

    // The search of a form without an embedded result grid: the criterion of
    // the edited column of `criteria` (code 4, designation 5, group 6); the
    // hits go to a search window that pulses the form's SeekTabCallBack.
    virtual void SeekKatalogCard(QWidget *form, std::unique_ptr<SeekCls> &seek, qint16 DBID,
                                 grid::SpreadGrid *criteria, int column, bool startModal = false,
                                 const QString &where = QString(), bool noGroups = false, bool singleChoice = true)
    {
        Q_UNUSED(form); Q_UNUSED(seek); Q_UNUSED(DBID); Q_UNUSED(criteria); Q_UNUSED(column);
        Q_UNUSED(startModal); Q_UNUSED(where); Q_UNUSED(noGroups); Q_UNUSED(singleChoice);
    }
    // Lays out a criteria grid (resultGrid false) or a result grid for the table.
    virtual void InitSeekTabColumns(grid::SpreadGrid *grid, qint16 DBID, bool noImportCodes, bool noGroups,
                                    int colourSwitch, bool resultGrid)
    {
        Q_UNUSED(grid); Q_UNUSED(DBID); Q_UNUSED(noImportCodes); Q_UNUSED(noGroups); Q_UNUSED(colourSwitch);
        Q_UNUSED(resultGrid);
    }
    // Closes the recordset when it is set and empties the variable.
    virtual void CloseStammRecordset(DBTOOLS::RecordsetPtr &rs)
    {
        if (rs)
            rs->close();
        rs.reset();
    }

    // The implementation in use; nullptr until one is installed.
    static KatalogSeek *installed();
    // Installs an implementation (not owned); nullptr removes it.
    static void install(KatalogSeek *implementation);
};
