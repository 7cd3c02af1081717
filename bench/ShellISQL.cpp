// A 50,000-row query of the interactive SQL window into its result grid,
// against DBTOOLS::OpenRS and filling a grid of the same shape directly.
// Both sides read through the program's one connection to a database it made
// on a local disk, so both in the write-ahead log.

#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QPlainTextEdit>

#include "bench/BenchTiming.h"
#include "bench/ShellBench.h"
#include "platform/grid/SpreadGrid.h"
#include "shell/ISQL.h"
#include "util/VBToolsGlobals.h"

namespace {

constexpr int Rows = 50000;
const QString kQuery = QStringLiteral("SELECT BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP FROM MV_BEREICH");

bool baseline(grid::SpreadGrid &grid)
{
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, kQuery, db::dbOpenSnapshot, 0, true) || !rs)
        return false;
    const int fields = rs->fieldCount();
    grid.setMaxCols(fields);
    grid.setMaxRows(0);
    QList<QStringList> rows;
    for (; !rs->eof(); rs->moveNext()) {
        QStringList row;
        for (int f = 0; f < fields; ++f)
            row << (rs->value(f).isNull() ? QStringLiteral("(null)") : rs->value(f).toString());
        rows << row;
    }
    grid.setMaxRows(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int f = 0; f < fields; ++f)
            grid.setCellText(f + 1, r + 1, rows.at(r).at(f));
    return grid.MaxRows() == Rows;
}

}  // namespace

void isqlQuery(benchmark::State &state)
{
    ShellBenchSandbox box;
    const QString file = box.path("db/bench.mdb");
    if (!box.makeDatabase(file)) {
        state.SkipWithError("no database");
        return;
    }
    DBTOOLS::DBBeginTrans(0, true);
    for (int i = 1; i <= Rows; ++i)
        DBTOOLS::ExecSQL(QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZEICH, BA_TYP) VALUES ('C%1', 'Bereich %1', 1)")
                             .arg(i),
                         0, false, true);
    DBTOOLS::DBCommitTrans(0, true);
    VBTools::SetGlobalValue(VBTools::GVSupervisor, vb::Variant(true));
    ISQL window;
    window.txtMax->setText(QString::number(Rows));
    window.txtSQL->setPlainText(kQuery);
    grid::SpreadGrid grid;
    OursAgainstBaseline timing;
    for (auto _ : state) {
        bool oursOk = false, baseOk = false;
        timing.run([&] { oursOk = window.Execute(); }, [&] { baseOk = baseline(grid); });
        if (!oursOk || !baseOk) {
            state.SkipWithError("a query failed");
            break;
        }
    }
    timing.report(state);
}

BENCHMARK(isqlQuery)->Unit(benchmark::kMillisecond)->Iterations(3);

SHELL_BENCH_MAIN()
