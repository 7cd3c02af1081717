// The trees of the skin-protection editor and of the editor of leaflets, care
// standards and reprocessing plans on a generated plan of 20,000 lines per
// kind over 300 areas, a third with further objects, each against raw sqlite3
// doing the same work in the same run into plain QTreeWidgets:
//  - skinTrees: the skin-protection editor's three trees (kind 2; the
//    further objects' designations by one batched look-up on both sides);
//  - entryTree/k: the one tree of the entries of kind k (1, 3, 4), which the
//    editor fills again after every accept.
//
// The plan is in the write-ahead log, as a file the program made on a local
// disk; both sides read it in that mode, or the run fails.
// Each reports ours_ms, baseline_ms and ratio = ours / baseline.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>

#include "bench/BenchMain.h"
#include "bench/BenchTiming.h"
#include "bench/PlanBench.h"
#include "planning/PLANHand.h"
#include "planning/PlanTrees.h"
#include "planning/PlanungAW.h"

namespace {

using namespace planbench;

const Plan *g_plan = nullptr;

const Plan &plan()
{
    static const Plan p({2, 1, 3, 4});
    g_plan = &p;
    return p;
}

void entryTreeRaw(sqlite3 *h, QTreeWidget *tree, int ablauf)
{
    QList<QTreeWidgetItem *> roots;
    QList<QTreeWidgetItem *> children;
    QTreeWidgetItem *area = nullptr;
    QString areaKey;
    int counter = 0;
    each(h,
         QStringLiteral("SELECT PLA_RECID, CHE_BEZEICH, BA_BEZEICH FROM ((MV_PLANRELA LEFT JOIN MV_BEREICH ON "
                        "MV_PLANRELA.PR_STATION = MV_BEREICH.BA_RECID) LEFT JOIN MV_PLANUNG ON MV_PLANRELA.PR_PLAN = "
                        "MV_PLANUNG.PLA_RECID) LEFT JOIN MV_CHECKPOINT ON MV_PLANUNG.PLA_OBJEKT = MV_CHECKPOINT.CHE_RECID "
                        "WHERE MV_PLANUNG.PLA_ABLAUF = ") +
             QString::number(ablauf) +
             QStringLiteral(" AND MV_BEREICH.BA_NOPRINT = 0 ORDER BY MV_BEREICH.BA_BEZEICH, MV_PLANRELA.PR_GRUPPE, "
                            "MV_PLANRELA.PR_POSITION"),
         [&](sqlite3_stmt *s) {
             ++counter;
             const QString name = text(s, 2);
             const QString key = QLatin1Char('X') + name;
             if (!area || key != areaKey) {
                 if (area)
                     area->addChildren(children);
                 children.clear();
                 area = item(key, name);
                 roots << area;
                 areaKey = key;
             }
             children << item(QStringLiteral("D%1-%2").arg(sqlite3_column_int(s, 0)).arg(counter), text(s, 1));
         });
    if (area)
        area->addChildren(children);
    tree->addTopLevelItems(roots);
}

void skinTrees(benchmark::State &state)
{
    timeThreeTrees(
        state, plan(),
        [](QTreeWidget *trees[3]) {
            PlanTrees planTrees(trees[0], trees[1], trees[2], PLANHand::TreeOptions());
            planTrees.FillTrees();
        },
        [](sqlite3 *h, QTreeWidget *trees[3]) { fillRaw(h, trees, 2, false); });
}

void entryTree(benchmark::State &state)
{
    const Plan &p = plan();
    const int ablauf = int(state.range(0));
    sqlite3 *h = nullptr;
    sqlite3_open_v2(p.file.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    OursAgainstBaseline timing;
    for (auto _ : state) {
        QTreeWidget ours, base;
        timing.run([&] { PlanungAW::FillEntryTree(&ours, ablauf); }, [&] { entryTreeRaw(h, &base, ablauf); });
        const QString failure = nodes(&ours) != nodes(&base) || nodes(&ours) == 0
                                    ? QStringLiteral("the two fills disagree")
                                    : benchjournal::journalMismatch(benchjournal::programJournal(),
                                                                    benchjournal::journalOf(h), benchjournal::ProgramMode);
        if (failsRun(state, failure))
            break;
    }
    sqlite3_close(h);
    timing.report(state);
}

}  // namespace

BENCHMARK(skinTrees)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(entryTree)->Arg(1)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = benchmain::runAll(argc, argv);
    // The generated plan's connection would be closed by the engine after
    // the backend's own statics are gone; nothing is left to write.
    std::fflush(nullptr);
    // Nor is its folder removed at an end without unwinding.
    if (g_plan)
        QDir(g_plan->dir.path()).removeRecursively();
    std::_Exit(status);
}
