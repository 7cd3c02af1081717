// Importing 5,000 disinfectant lines (the description maps the code, no line
// exists yet, so no question) against raw sqlite3 doing per line the same
// count of the designation, the insert and its commit. Both files are made by
// the program on a local disk, so in the write-ahead log; both sides write in
// that mode with the same synchronous, or the run fails.

#include <benchmark/benchmark.h>

#include "bench/BenchJournal.h"
#include "bench/BenchTiming.h"
#include "bench/ShellBench.h"
#include "shell/Import.h"

namespace {

// One import writes this many rows on each side, and importLines fails the run when the program
// reports any other number inserted.
constexpr int Lines = 5000;

QByteArray lineOf(int round, int i)
{
    return "Mittel " + QByteArray::number(round) + "-" + QByteArray::number(i) + "|Wirkstoff " + QByteArray::number(i) +
           "|C" + QByteArray::number(round) + "-" + QByteArray::number(i) + "|Hersteller<SEM> GmbH|Anwendung<CRLF>Zeile\n";
}

bool importRaw(sqlite3 *h, int round)
{
    sqlite3_stmt *count = nullptr;
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM MV_DESINFEKT WHERE DES_BEZEICH = ?", -1, &count, nullptr);
    sqlite3_prepare_v2(h,
                       "INSERT INTO MV_DESINFEKT (DES_BEZEICH, DES_WIRKSTOFF, DES_CODE, DES_TEXT1, DES_TEXT2) VALUES "
                       "(?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    bool ok = count && insert;
    for (int i = 1; ok && i <= Lines; ++i) {
        // Trimming takes off the line feed, which would otherwise end up in the fifth field.
        const QList<QByteArray> items = lineOf(round, i).trimmed().split('|');
        sqlite3_bind_text(count, 1, items[0].constData(), int(items[0].size()), SQLITE_TRANSIENT);
        // A designation that is already there ends the loop and makes the result false, so a
        // repeated round number cannot pass as a valid run.
        ok = sqlite3_step(count) == SQLITE_ROW && sqlite3_column_int(count, 0) == 0;
        // A statement that has been stepped takes no new bindings until it is reset.
        sqlite3_reset(count);
        // Each line has a transaction of its own, so a round costs 5,000 commits.
        ok = ok && rawExec(h, "BEGIN");
        for (int c = 0; c < 5; ++c) {
            const QByteArray v = QByteArray(items[c]).replace("<SEM>", ";").replace("<CRLF>", "\r\n");
            // SQLite must copy the text, since v is gone before the insert is stepped.
            sqlite3_bind_text(insert, c + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        ok = ok && sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        ok = ok && rawExec(h, "COMMIT");
    }
    sqlite3_finalize(count);
    sqlite3_finalize(insert);
    return ok;
}

}  // namespace

void importLines(benchmark::State &state)
{
    ShellBenchSandbox box;
    QFile description(box.path("db/Bench.ini"));
    description.open(QIODevice::WriteOnly);
    description.write("[Header]\nDelimiter=|\n[Desinfektion]\nBezeichnung=1\nWirkstoff=2\nCode=3\n"
                      "BeschreibungHersteller=4\nBeschreibungAnwendungsgebiet=5\n");
    description.close();
    const QString file = box.path("db/bench.mdb");
    const QString rawFile = box.path("db/raw.mdb");
    // The program's file is made last because makeDatabase leaves its database open as the current
    // one, and the import has to write there.
    if (!box.makeDatabase(rawFile) || !box.makeDatabase(file)) {
        state.SkipWithError("no database");
        return;
    }
    sqlite3 *h = rawOpen(rawFile);
    OursAgainstBaseline timing;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        const QString data = box.path(QStringLiteral("import%1.txt").arg(round));
        QFile out(data);
        out.open(QIODevice::WriteOnly);
        out.write("[Header]\nSource=Bench.ini\n[DATA]\n");
        for (int i = 1; i <= Lines; ++i)
            out.write(lineOf(round, i));
        out.close();
        state.ResumeTiming();
        bool rawOk = false;
        timing.run([&] { Import::ImportiereDatei(data); }, [&] { rawOk = importRaw(h, round); });
        if (!rawOk || Import::LastImport().inserted != Lines) {
            state.SkipWithError("an import failed");
            break;
        }
        if (benchjournal::failsOnJournals(state, benchjournal::programJournal(), benchjournal::journalOf(h),
                                          benchjournal::ProgramMode))
            break;
    }
    sqlite3_close(h);
    timing.report(state);
}

// Rows pile up over the three rounds: the last one starts with 10,000 lines in each table.
BENCHMARK(importLines)->Unit(benchmark::kMillisecond)->Iterations(3);

SHELL_BENCH_MAIN()
