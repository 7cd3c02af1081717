// Filling 10,000 rows of 12 columns into a grid through the toolkit's block
// fill (the fill text built from the values, then one block write with
// screen updates off), against filling a bare QTableWidget with the same
// texts, one item per cell, in the same run.
//
// fill: time of each side, ratio = ours / baseline.
// peakMemory: the heap that each side holds at the end of its fill, above
// what was in use before (mallinfo2), with its grid still alive;
// mem_ratio = ours / baseline.
// Both grids must hold every row, with the same texts in the cells looked at.
// Neither side writes or reads a database file, so no journal is involved.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>

#include "bench/BenchMain.h"
#include "bench/BenchTiming.h"
#include "framework/TabTools.h"
#include "platform/grid/SpreadGrid.h"

namespace {

constexpr int Rows = 10000;
constexpr int Cols = 12;

// The texts of the cells, made once per run.
const QList<QStringList> &texts()
{
    static const QList<QStringList> t = [] {
        QList<QStringList> rows;
        rows.reserve(Rows);
        for (int r = 1; r <= Rows; ++r) {
            QStringList row;
            row.reserve(Cols);
            row.append(QString::number(r));
            row.append(QStringLiteral("C%1").arg(r));
            for (int c = 3; c <= Cols; ++c)
                row.append(QStringLiteral("Bereich %1 Spalte %2").arg(r).arg(c));
            rows.append(row);
        }
        return rows;
    }();
    return t;
}

size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// Our side: the fill text as the toolkit's fills build it, one block write.
std::unique_ptr<grid::SpreadGrid> fillOurs(size_t *held = nullptr, size_t start = 0)
{
    auto grid = std::make_unique<grid::SpreadGrid>();
    grid->setMaxCols(Cols);
    grid->setMaxRows(Rows);
    QString fill;
    for (const QStringList &row : texts()) {
        for (int c = 0; c < Cols; ++c) {
            if (c > 0)
                fill += QLatin1Char('\t');
            fill += row.at(c);
        }
        fill += QLatin1Char('\r');
    }
    grid->setRedraw(false);
    TabTools::SetBlockClip(grid.get(), 1, 1, Cols, Rows, fill);
    grid->setRedraw(true);
    if (held)
        *held = heapInUse() - start;
    return grid;
}

// The baseline: a bare QTableWidget with one item per cell.
std::unique_ptr<QTableWidget> fillBaseline(size_t *held = nullptr, size_t start = 0)
{
    auto table = std::make_unique<QTableWidget>();
    table->setColumnCount(Cols);
    table->setRowCount(Rows);
    int r = 0;
    for (const QStringList &row : texts()) {
        for (int c = 0; c < Cols; ++c)
            table->setItem(r, c, new QTableWidgetItem(row.at(c)));
        ++r;
    }
    if (held)
        *held = heapInUse() - start;
    return table;
}

// Empty when a grid holds every row and the right texts in the cells
// looked at; `text(col, row)` reads a cell (1-based), `rows` its rows.
template <typename Text>
QString wrongFill(const char *side, int rows, Text &&text)
{
    if (rows != Rows)
        return QStringLiteral("%1 grid has %2 rows").arg(QLatin1String(side)).arg(rows);
    for (int r : {0, Rows / 2, Rows - 1})
        for (int c : {0, 1, Cols - 1})
            if (text(c + 1, r + 1) != texts().at(r).at(c))
                return QStringLiteral("%1 grid: the cell in row %2, column %3 is wrong")
                    .arg(QLatin1String(side))
                    .arg(r + 1)
                    .arg(c + 1);
    return QString();
}

QString wrongFill(const grid::SpreadGrid &grid)
{
    return wrongFill("our", grid.DataRowCnt(), [&](int c, int r) { return grid.cellText(c, r); });
}

QString wrongFill(const QTableWidget &table)
{
    return wrongFill("the baseline's", table.rowCount(), [&](int c, int r) {
        const QTableWidgetItem *item = table.item(r - 1, c - 1);
        return item ? item->text() : QString();
    });
}

// Creates one widget of each kind, so that neither side pays for the
// toolkit's first-time set-up (styles, fonts).
void warmUp()
{
    texts();
    static const bool done = [] {
        grid::SpreadGrid grid;
        QTableWidget table;
        return true;
    }();
    (void)done;
}

void fill(benchmark::State &state)
{
    warmUp();
    qint64 oursNs = 0, baseNs = 0;
    QElapsedTimer timer;
    bool oursFirst = true;
    for (auto _ : state) {
        std::unique_ptr<grid::SpreadGrid> grid;
        std::unique_ptr<QTableWidget> table;
        auto ours = [&] {
            timer.start();
            grid = fillOurs();
            oursNs += timer.nsecsElapsed();
        };
        auto baseline = [&] {
            timer.start();
            table = fillBaseline();
            baseNs += timer.nsecsElapsed();
        };
        // Alternating which side goes first, so warm caches favour neither.
        if (oursFirst) {
            ours();
            baseline();
        } else {
            baseline();
            ours();
        }
        oursFirst = !oursFirst;
        QString failure = wrongFill(*grid);
        if (failure.isEmpty())
            failure = wrongFill(*table);
        if (failsRun(state, failure))
            break;
    }
    state.counters["ours_ms"] = double(oursNs) / 1e6 / double(state.iterations());
    state.counters["baseline_ms"] = double(baseNs) / 1e6 / double(state.iterations());
    state.counters["ratio"] = baseNs > 0 ? double(oursNs) / double(baseNs) : 0.0;
}

void peakMemory(benchmark::State &state)
{
    warmUp();
    // Under the address sanitizer the allocator keeps no statistics: the
    // figures are then left out, and only the fills are checked.
    const bool measurable = heapInUse() > 0;
    if (!measurable)
        state.SetLabel("no heap statistics");
    double oursKb = 0, baseKb = 0;
    for (auto _ : state) {
        size_t ours = 0, base = 0;
        QString failure;
        {
            malloc_trim(0);
            auto grid = fillOurs(&ours, heapInUse());
            failure = wrongFill(*grid);
        }
        {
            malloc_trim(0);
            auto table = fillBaseline(&base, heapInUse());
            if (failure.isEmpty())
                failure = wrongFill(*table);
        }
        if (failure.isEmpty() && measurable && (ours == 0 || base == 0))
            failure = QStringLiteral("a side held no memory");
        if (failsRun(state, failure))
            break;
        oursKb = std::max(oursKb, double(ours) / 1024.0);
        baseKb = std::max(baseKb, double(base) / 1024.0);
    }
    state.counters["ours_peak_kb"] = oursKb;
    state.counters["baseline_peak_kb"] = baseKb;
    state.counters["mem_ratio"] = baseKb > 0 ? oursKb / baseKb : 0.0;
}

BENCHMARK(fill)->Unit(benchmark::kMillisecond);
BENCHMARK(peakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    return benchmain::runAll(argc, argv);
}
