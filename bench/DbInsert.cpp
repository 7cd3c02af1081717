// 10,000 single-row inserts through DBTOOLS::ExecSQL inside one transaction
// (DBTOOLS::DBBeginTrans / DBCommitTrans), against raw sqlite3 prepared
// inserts (one statement, bound and stepped per row) inside one transaction,
// on the same table in the same file. The statement texts of our side are
// made before timing, as a caller would have them; each iteration empties the
// tables first.
//
// singleRowInserts: both sides in the write-ahead log, as the program keeps a
// file it made on a local disk; singleRowInsertsRollback: both in the
// rollback journal (journal_mode=DELETE), as on a network share. Both keep
// SQLite's default synchronous, and a run whose sides wrote with different
// journals fails. ratio = ours / baseline.

#include <benchmark/benchmark.h>

#include "bench/BenchJournal.h"
#include "bench/BenchMain.h"

#include <sqlite3.h>

#include <QStringList>
#include <QTemporaryDir>

#include "bench/BenchTiming.h"
#include "data/DBTOOLS.h"
#include "platform/db/Engine.h"

namespace {

constexpr int Rows = 10000;

struct Row {
    int id;
    QByteArray code, name, note;
    double amount;
    int qty;
};

QList<Row> makeRows()
{
    QList<Row> rows;
    for (int i = 1; i <= Rows; ++i)
        rows.append({i, "C" + QByteArray::number(i), "Bereich Nummer " + QByteArray::number(i),
                     "Hinweis " + QByteArray::number(i * 7), i * 0.25, i % 50});
    return rows;
}

QStringList statementsFor(const QList<Row> &rows)
{
    QStringList out;
    for (const Row &r : rows)
        out << QStringLiteral("INSERT INTO T (ID, CODE, NAME, AMOUNT, QTY, NOTE) VALUES (%1, '%2', '%3', %4, %5, '%6')")
                   .arg(r.id)
                   .arg(QString::fromUtf8(r.code), QString::fromUtf8(r.name))
                   .arg(r.amount)
                   .arg(r.qty)
                   .arg(QString::fromUtf8(r.note));
    return out;
}

const char *const kCreate = "CREATE TABLE T (ID INTEGER PRIMARY KEY, CODE VARCHAR(20), NAME VARCHAR(100), "
                            "AMOUNT DOUBLE, QTY INTEGER, NOTE VARCHAR(200))";

bool insertOurs(const QStringList &statements)
{
    bool ok = DBTOOLS::DBBeginTrans(0, true);
    for (const QString &sql : statements)
        ok = DBTOOLS::ExecSQL(sql, 0, false, true) && ok;
    return DBTOOLS::DBCommitTrans(0, true) && ok;
}

bool insertRaw(sqlite3 *h, const QList<Row> &rows)
{
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO T2 (ID, CODE, NAME, AMOUNT, QTY, NOTE) VALUES (?, ?, ?, ?, ?, ?)", -1, &stmt,
                       nullptr);
    bool ok = stmt != nullptr;
    for (const Row &r : rows) {
        sqlite3_bind_int(stmt, 1, r.id);
        sqlite3_bind_text(stmt, 2, r.code.constData(), int(r.code.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 3, r.name.constData(), int(r.name.size()), SQLITE_STATIC);
        sqlite3_bind_double(stmt, 4, r.amount);
        sqlite3_bind_int(stmt, 5, r.qty);
        sqlite3_bind_text(stmt, 6, r.note.constData(), int(r.note.size()), SQLITE_STATIC);
        ok = sqlite3_step(stmt) == SQLITE_DONE && ok;
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    return sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
}

qint64 count(sqlite3 *h, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &stmt, nullptr);
    const qint64 n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return n;
}

}  // namespace

// The inserts with the file, and so both sides, in journal `mode`.
void inserts(benchmark::State &state, const char *mode)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/insert.db");
    // Both tables live in the same file; the baseline writes its own table
    // through its own connection, so neither side sees the other's rows.
    sqlite3 *h = nullptr;
    sqlite3_open(file.toUtf8().constData(), &h);
    if (!benchjournal::useJournal(h, mode)) {
        state.SkipWithError("cannot set the journal mode");
        sqlite3_close(h);
        return;
    }
    sqlite3_exec(h, kCreate, nullptr, nullptr, nullptr);
    sqlite3_exec(h, QByteArray(kCreate).replace("TABLE T ", "TABLE T2 ").constData(), nullptr, nullptr, nullptr);
    DBTOOLS::SetServerDefinition(ServerDefinition());
    DBTOOLS::SetCurrentDB(db::engine().openDatabase(file));

    const QList<Row> rows = makeRows();
    const QStringList statements = statementsFor(rows);
    OursAgainstBaseline timing;
    for (auto _ : state) {
        state.PauseTiming();
        DBTOOLS::ExecSQL(QStringLiteral("DELETE FROM T"), 0, false, true);
        sqlite3_exec(h, "DELETE FROM T2", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        bool oursOk = false, baseOk = false;
        timing.run([&] { oursOk = insertOurs(statements); }, [&] { baseOk = insertRaw(h, rows); });
        if (!oursOk || !baseOk || count(h, "SELECT COUNT(*) FROM T") != Rows ||
            count(h, "SELECT COUNT(*) FROM T2") != Rows) {
            state.SkipWithError("an insert failed");
            break;
        }
        if (benchjournal::failsOnJournals(state, benchjournal::programJournal(), benchjournal::journalOf(h), mode))
            break;
    }
    DBTOOLS::CloseDB();
    sqlite3_close(h);
    timing.report(state);
}

void singleRowInserts(benchmark::State &state)
{
    inserts(state, benchjournal::ProgramMode);
}

void singleRowInsertsRollback(benchmark::State &state)
{
    inserts(state, "delete");
}

BENCHMARK(singleRowInserts)->Unit(benchmark::kMillisecond);
BENCHMARK(singleRowInsertsRollback)->Unit(benchmark::kMillisecond);

MERAVO_BENCHMARK_MAIN()
