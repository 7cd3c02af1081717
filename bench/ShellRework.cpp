// Reworking 20,000 plan lines of two areas each, with no relation rows yet,
// against raw sqlite3 doing the same counts, look-ups of the object's group
// and inserts in one transaction. Both files are made by the program on a
// local disk, so in the write-ahead log; both sides write in that mode with
// the same synchronous, or the run fails.

#include <benchmark/benchmark.h>

#include "bench/BenchJournal.h"
#include "bench/BenchTiming.h"
#include "bench/ShellBench.h"
#include "shell/MeravoBASDatenbank.h"

namespace {

// Every plan line names two areas, so a full rework leaves 40,000 relation rows on each side.
constexpr int PlanLines = 20000;

// Puts the same objects and plan lines into a file through a connection of its own, in one
// transaction. It serves both databases, so the two sides start from equal rows; the program's
// file is already open in DBTOOLS at that moment.
bool fill(const QString &file)
{
    sqlite3 *h = rawOpen(file);
    bool ok = rawExec(h, "BEGIN");
    for (int i = 1; ok && i <= 100; ++i)
        ok = rawExec(h, "INSERT INTO MV_CHECKPOINT (CHE_CODE, CHE_BEZEICH, CHE_GRUPPE) VALUES ('" + QByteArray::number(i) +
                            "', 'Objekt', " + QByteArray::number(i % 7) + ")");
    for (int i = 1; ok && i <= PlanLines; ++i)
        ok = rawExec(h, "INSERT INTO MV_PLANUNG (PLA_ABLAUF, PLA_OBJEKT, PLA_STATION) VALUES (0, " +
                            QByteArray::number(i % 100 + 1) + ", '0001\\0002\\')");
    ok = ok && rawExec(h, "COMMIT");
    sqlite3_close(h);
    return ok;
}

bool reworkRaw(sqlite3 *h)
{
    sqlite3_stmt *plans = nullptr, *count = nullptr, *group = nullptr, *insert = nullptr;
    sqlite3_prepare_v2(h, "SELECT PLA_RECID, PLA_STATION, PLA_OBJEKT FROM MV_PLANUNG", -1, &plans, nullptr);
    sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_PLAN = ? AND PR_STATION = ?", -1, &count, nullptr);
    sqlite3_prepare_v2(h, "SELECT CHE_GRUPPE FROM MV_CHECKPOINT WHERE CHE_RECID = ?", -1, &group, nullptr);
    sqlite3_prepare_v2(h, "INSERT INTO MV_PLANRELA (PR_POSITION, PR_PLAN, PR_STATION, PR_GRUPPE) VALUES (999999, ?, ?, ?)",
                       -1, &insert, nullptr);
    bool ok = rawExec(h, "BEGIN");
    // The outer query stays open while rows are inserted; it reads MV_PLANUNG and the inserts go
    // to MV_PLANRELA, so they do not disturb its walk.
    while (ok && sqlite3_step(plans) == SQLITE_ROW) {
        const int plan = sqlite3_column_int(plans, 0);
        const QByteArray list(reinterpret_cast<const char *>(sqlite3_column_text(plans, 1)));
        const int object = sqlite3_column_int(plans, 2);
        for (const QByteArray &item : list.split('\\')) {
            if (item.isEmpty())
                continue;
            const int area = item.toInt();
            sqlite3_bind_int(count, 1, plan);
            sqlite3_bind_int(count, 2, area);
            sqlite3_step(count);
            const int n = sqlite3_column_int(count, 0);
            // The reset comes before the skip below, so the statement can be bound again for the
            // next area on either path.
            sqlite3_reset(count);
            if (n == 1)
                continue;
            sqlite3_bind_int(group, 1, object);
            // An object without a row in MV_CHECKPOINT gives group 0, and the relation row is
            // still written.
            const int g = sqlite3_step(group) == SQLITE_ROW ? sqlite3_column_int(group, 0) : 0;
            sqlite3_reset(group);
            sqlite3_bind_int(insert, 1, plan);
            sqlite3_bind_int(insert, 2, area);
            sqlite3_bind_int(insert, 3, g);
            ok = sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
    }
    for (sqlite3_stmt *s : {plans, count, group, insert})
        sqlite3_finalize(s);
    // COMMIT stands first so that it also runs after a failed insert; the failure still makes the
    // result false.
    return rawExec(h, "COMMIT") && ok;
}

}  // namespace

void reworkPlanLines(benchmark::State &state)
{
    ShellBenchSandbox box;
    const QString file = box.path("db/bench.mdb");
    const QString rawFile = box.path("db/raw.mdb");
    // The order matters: the database made last stays the current one of DBTOOLS, and this has to
    // be the file that UeberarbeiteDatenbank works on.
    if (!box.makeDatabase(rawFile) || !fill(rawFile) || !box.makeDatabase(file) || !fill(file)) {
        state.SkipWithError("no database");
        return;
    }
    sqlite3 *h = rawOpen(rawFile);
    OursAgainstBaseline timing;
    for (auto _ : state) {
        state.PauseTiming();
        // Both sides lose the relation rows of the previous iteration outside the timed part.
        // Otherwise the counts would find each pair present and nothing would be inserted.
        DBTOOLS::ExecSQL(QStringLiteral("DELETE FROM MV_PLANRELA WHERE PR_PLAN > 0"), 0, false, true);
        rawExec(h, "DELETE FROM MV_PLANRELA");
        box.messages.clear();
        // An OK is queued anew for each iteration, as nobody is there to answer a message.
        box.messages.answerNext(ui::AnswerOk);
        state.ResumeTiming();
        bool rawOk = false;
        timing.run([&] { MeravoBAS::UeberarbeiteDatenbank(); }, [&] { rawOk = reworkRaw(h); });
        // Each side is counted through its own connection, and 2 * 20,000 rows are due in both. As
        // the tables were emptied before, rows from an earlier iteration cannot hide a rework that
        // did nothing.
        if (!rawOk || rawCount(h, "SELECT COUNT(*) FROM MV_PLANRELA") != 2 * PlanLines ||
            DBTOOLS::CountRecords(210, vb::Variant(QStringLiteral("PR_PLAN > 0")), true) != 2 * PlanLines) {
            state.SkipWithError("a rework failed");
            break;
        }
        if (benchjournal::failsOnJournals(state, benchjournal::programJournal(), benchjournal::journalOf(h),
                                          benchjournal::ProgramMode))
            break;
    }
    sqlite3_close(h);
    timing.report(state);
}

BENCHMARK(reworkPlanLines)->Unit(benchmark::kMillisecond)->Iterations(3);

SHELL_BENCH_MAIN()
