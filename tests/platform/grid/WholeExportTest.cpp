// The grid's export on a disk that fills while it writes: it fails with the
// reason, and an older file of that name keeps every byte.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/grid/SpreadGrid.h"
#include "tests/support/CutWrite.h"

namespace {

TEST(WholeExport, ACutFileIsToldAndTheOlderFileKeepsEveryByte)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    grid::SpreadGrid grid;
    grid.setMaxCols(3);
    grid.setMaxRows(400);
    for (int row = 1; row <= grid.MaxRows(); ++row)
        for (int col = 1; col <= grid.MaxCols(); ++col)
            grid.setCellText(col, row, QStringLiteral("Fläche %1/%2").arg(row).arg(col));
    const QString file = tmp.path() + QStringLiteral("/export.xls");
    testsupport::expectEveryCutRefused({"export", file, "older export", [&] {
                                            QString why;
                                            const bool written = grid.ExportToExcel(file, QStringLiteral("Liste"), &why);
                                            return testsupport::Told{!written, why};
                                        }});
}

}  // namespace
