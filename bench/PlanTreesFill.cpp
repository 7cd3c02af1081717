// The first fill of the plan editor's three trees (empty extra-object cache)
// on a generated plan of 20,000 lines, each in three of 300 areas, a third
// with further objects, against raw sqlite3 doing the same work in the same
// run: the group-map query, the three tree queries, the further objects'
// designations by one batched look-up, read into plain QTreeWidgets. The
// plan is in the write-ahead log, as a file the program made on a local disk;
// both sides read it in that mode, or the run fails.
//
// fill: time of each side, ratio = ours / baseline.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench/BenchMain.h"
#include "bench/BenchTiming.h"
#include "bench/PlanBench.h"
#include "planning/PlanTrees.h"

namespace {

using namespace planbench;

const Plan &plan()
{
    static const Plan p;
    return p;
}

void fill(benchmark::State &state)
{
    timeThreeTrees(
        state, plan(),
        [](QTreeWidget *trees[3]) {
            PlanTrees planTrees(trees[0], trees[1], trees[2], PlanTrees::Options{});
            planTrees.FillTrees();
        },
        [](sqlite3 *h, QTreeWidget *trees[3]) { fillRaw(h, trees); });
}

}  // namespace

BENCHMARK(fill)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    return benchmain::runAll(argc, argv);
}
