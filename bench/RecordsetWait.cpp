// A recordset that lets go of its statement while the program waits for a
// person (db::endIdleStatements, what the event loop runs before it waits).
//
// walkWithWaits: a walk over 50,000 rows that reads every field, with a wait
// every 100 rows, against the same walk without waits (target: ratio <= 1.3).
// editWithWaits: a dynaset walk over the 50,000 rows that edits each row
// (Edit, a field set, Update; the saves committed every 1,000 rows), with a
// wait after each commit, against the same walk without waits (target: ratio
// <= 1.5).
// moveAfterWait: at row 40,000 of 50,000 the program waits and the recordset
// moves on, against what the engine did before it went on from the rows as at
// their open: the statement started again and 40,000 rows passed over
// (raw sqlite3 on the same file, so the baseline's figure is at most the
// engine's). Target: ratio <= 1. Not timed: opening and moving to row 40,000.
// The first argument is the recordset type (4 snapshot, 2 dynaset, 8
// forward-only), the second the statement's form: 0 plain SQL, 1 as the
// program's statement builder writes it ("SELECT  ALL ..."); the rows are
// those of one table whose row ids are counted up (AUTOINCREMENT, as every
// table the program makes), which each type reads again by their row ids
// after a wait. Both sides must read the same rows with the same values (and
// write every row once), or the run fails.

#include <benchmark/benchmark.h>

#include "bench/BenchDatabase.h"
#include "bench/BenchMain.h"

#include <sqlite3.h>

#include <QTemporaryDir>

#include "bench/BenchTiming.h"
#include "platform/db/Engine.h"
#include "platform/db/SqliteBackend.h"

namespace {

constexpr int Rows = 50000;
constexpr int WaitEvery = 100;
constexpr int MoveAt = 40000;
const QString Query = QStringLiteral("SELECT ID, CODE, NAME, AMOUNT, QTY FROM T ORDER BY ID");

// The query in the form the benchmark's argument names.
QString queryOfForm(int form)
{
    static const QString built =
        builtSelect(QStringLiteral("ID, CODE, NAME, AMOUNT, QTY"), QStringLiteral("T"), QString(), QStringLiteral("ID"));
    return form == 1 ? built : Query;
}

// The sum of a row's fields that both sides add up.
struct RowSum {
    qint64 rows = 0;
    qint64 ids = 0;
    qint64 qty = 0;
    qint64 text = 0;
    double amount = 0;
    bool operator==(const RowSum &o) const
    {
        return rows == o.rows && ids == o.ids && qty == o.qty && text == o.text && amount == o.amount;
    }
};

void addRow(const db::Recordset &rs, RowSum &sum)
{
    ++sum.rows;
    sum.ids += rs.value(0).toLong();
    sum.text += rs.value(1).toString().size() + rs.value(2).toString().size();
    sum.amount += rs.value(3).toDouble();
    sum.qty += rs.value(4).toLong();
}

struct Table {
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<db::Engine> engine = db::createDefaultEngine();
    std::unique_ptr<db::Database> d;

    Table()
    {
        file = dir.path() + QStringLiteral("/wait.db");
        d = engine->workspace(0)->createDatabase(file);
        if (!d)
            return;
        d->execute(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, CODE VARCHAR(20), "
                                  "NAME VARCHAR(100), AMOUNT DOUBLE, QTY INTEGER)"));
        d->workspace()->beginTrans();
        for (int i = 1; i <= Rows; ++i)
            d->execute(QStringLiteral("INSERT INTO T VALUES (%1, 'C%1', 'Bereich Nummer %1 Station Nord', %2, %3)")
                           .arg(i)
                           .arg(i * 0.25)
                           .arg(i % 50));
        d->workspace()->commitTrans();
    }

    QString edit(int form, int commitEvery, bool waits, RowSum &sum) const;

    // The walk of every row; a wait every `waitEvery` rows (0: none).
    QString walk(int form, int type, int waitEvery, RowSum &sum) const
    {
        auto rs = d->openRecordset(queryOfForm(form), type);
        if (!rs)
            return QStringLiteral("the recordset did not open: ") + engine->errors().description();
        for (; !rs->eof(); rs->moveNext()) {
            addRow(*rs, sum);
            if (waitEvery > 0 && sum.rows % waitEvery == 0)
                db::endIdleStatements();
        }
        if (engine->errors().number() != 0 || rs->walkFailed())
            return QStringLiteral("the walk failed: ") + engine->errors().description();
        return QString();
    }
};

// The walk that adds one to each row's QTY, committed every `commitEvery`
// rows, with a wait after each commit when `waits`.
QString Table::edit(int form, int commitEvery, bool waits, RowSum &sum) const
{
    auto rs = d->openRecordset(queryOfForm(form), db::dbOpenDynaset);
    if (!rs)
        return QStringLiteral("the recordset did not open: ") + engine->errors().description();
    db::Workspace *w = d->workspace();
    w->beginTrans();
    for (; !rs->eof(); rs->moveNext()) {
        const qint32 qty = rs->value(4).toLong();
        if (!rs->edit() || !rs->setValue(4, vb::Variant(qty + 1)) || !rs->update())
            return QStringLiteral("the edit failed: ") + engine->errors().description();
        addRow(*rs, sum);
        if (sum.rows % commitEvery == 0) {
            if (!w->commitTrans())
                return QStringLiteral("the commit failed: ") + engine->errors().description();
            if (waits)
                db::endIdleStatements();
            w->beginTrans();
        }
    }
    if (!w->commitTrans() || rs->walkFailed())
        return QStringLiteral("the walk failed: ") + engine->errors().description();
    return QString();
}

Table &table()
{
    static Table t;
    return t;
}

// Times `side(waits, sum)` with waits (ours) against without (the
// baseline); `sameRows(ours, base)` tells whether both did the same rows.
template <typename Side, typename Same>
void withAndWithoutWaits(benchmark::State &state, Side side, Same sameRows)
{
    if (failsRun(state, table().d ? QString() : QStringLiteral("no table")))
        return;
    OursAgainstBaseline timing;
    for (auto _ : state) {
        RowSum ours;
        RowSum base;
        QString oursFailed;
        QString baseFailed;
        timing.run([&] { oursFailed = side(true, ours); }, [&] { baseFailed = side(false, base); });
        if (failsRun(state, oursFailed) || failsRun(state, baseFailed))
            return;
        if (failsRun(state, ours.rows == Rows && base.rows == Rows && sameRows(ours, base)
                                ? QString()
                                : QStringLiteral("the walks did other rows")))
            return;
    }
    timing.report(state);
}

void walkWithWaits(benchmark::State &state)
{
    const int type = int(state.range(0));
    const int form = int(state.range(1));
    withAndWithoutWaits(
        state, [type, form](bool waits, RowSum &sum) { return table().walk(form, type, waits ? WaitEvery : 0, sum); },
        [](const RowSum &ours, const RowSum &base) { return ours == base; });
}

void editWithWaits(benchmark::State &state)
{
    constexpr int CommitEvery = 1000;
    const int form = int(state.range(0));
    withAndWithoutWaits(
        state, [form](bool waits, RowSum &sum) { return table().edit(form, CommitEvery, waits, sum); },
        [](const RowSum &ours, const RowSum &base) {
            // Each side added one to every row's QTY: the one after reads Rows more.
            const RowSum &first = ours.qty < base.qty ? ours : base;
            const RowSum &second = ours.qty < base.qty ? base : ours;
            return second.qty == first.qty + Rows && second.ids == first.ids && second.text == first.text;
        });
}

void moveAfterWait(benchmark::State &state)
{
    const int type = int(state.range(0));
    const QString query = queryOfForm(int(state.range(1)));
    Table &t = table();
    if (failsRun(state, t.d ? QString() : QStringLiteral("no table")))
        return;
    sqlite3 *raw = nullptr;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_open_v2(t.file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(raw, query.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError("the baseline's statement did not open");
        sqlite3_close_v2(raw);
        return;
    }
    OursAgainstBaseline timing;
    for (auto _ : state) {
        state.PauseTiming();
        auto rs = t.d->openRecordset(query, type);
        if (failsRun(state, rs && rs->move(MoveAt - 1) && rs->value(0).toLong() == MoveAt
                                ? QString()
                                : QStringLiteral("ours did not reach the row")))
            break;
        sqlite3_reset(stmt);
        int stepped = 0;
        while (stepped < MoveAt && sqlite3_step(stmt) == SQLITE_ROW)
            ++stepped;
        state.ResumeTiming();
        RowSum ours;
        RowSum base;
        timing.run(
            [&] {
                db::endIdleStatements();
                if (rs->moveNext() && !rs->eof())
                    addRow(*rs, ours);
            },
            [&] {
                // Before: the statement again from its start, the rows read passed over.
                sqlite3_reset(stmt);
                for (int n = 0; n < stepped && sqlite3_step(stmt) == SQLITE_ROW; ++n) {
                }
                if (sqlite3_step(stmt) == SQLITE_ROW) {
                    ++base.rows;
                    base.ids += sqlite3_column_int64(stmt, 0);
                    base.text += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)),
                                                   sqlite3_column_bytes(stmt, 1))
                                     .size() +
                                 QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2)),
                                                   sqlite3_column_bytes(stmt, 2))
                                     .size();
                    base.amount += sqlite3_column_double(stmt, 3);
                    base.qty += sqlite3_column_int64(stmt, 4);
                }
            });
        if (failsRun(state, ours.rows == 1 && ours.ids == MoveAt + 1 && ours == base
                                ? QString()
                                : QStringLiteral("the sides read other rows after the wait")))
            break;
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(raw);
    timing.report(state);
}

}  // namespace

BENCHMARK(walkWithWaits)
    ->ArgsProduct({{db::dbOpenSnapshot, db::dbOpenDynaset, db::dbOpenForwardOnly}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(editWithWaits)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(moveAfterWait)
    ->ArgsProduct({{db::dbOpenSnapshot, db::dbOpenDynaset, db::dbOpenForwardOnly}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

MERAVO_BENCHMARK_MAIN()
