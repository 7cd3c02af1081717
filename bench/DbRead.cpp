// Reading 100,000 rows of a six-column table through DBTOOLS::OpenRS and a
// MoveNext loop that reads every field, against a raw sqlite3 prepared
// statement stepping over the same rows and reading every column with the
// column function of its type.
//
// forwardOnly / snapshot: the recordset type of our side; the argument is the
// statement's form: 0 plain SQL, 1 as the program's statement builder writes
// it ("SELECT  ALL * FROM T").
// peakMemory: the heap in use at its highest while one side opens its own
// connection, reads all rows (ours of the type of the argument) and closes
// again, measured above what was in use before (mallinfo2, sampled every 256
// rows); mem_ratio = ours / baseline.
// Both sides must read every row and add up the same values. The table's
// file is in the write-ahead log, as a file the program made on a local disk;
// both sides read it in that mode with the same synchronous, or the run fails.

#include <benchmark/benchmark.h>

#include "bench/BenchDatabase.h"
#include "bench/BenchJournal.h"
#include "bench/BenchMain.h"

#include <malloc.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include "bench/BenchTiming.h"
#include "data/DBTOOLS.h"
#include "platform/db/Engine.h"

namespace {

constexpr int Rows = 100000;
constexpr int SampleEvery = 256;

// The table file, made once per run.
struct Table {
    QTemporaryDir dir;
    QString file;

    Table()
    {
        file = dir.path() + QStringLiteral("/read.db");
        sqlite3 *h = nullptr;
        sqlite3_open(file.toUtf8().constData(), &h);
        benchjournal::likeProgramFile(h);
        sqlite3_exec(h,
                     "CREATE TABLE T (ID INTEGER PRIMARY KEY, CODE VARCHAR(20), NAME VARCHAR(100), AMOUNT DOUBLE, "
                     "QTY INTEGER, NOTE VARCHAR(200)); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO T VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
        for (int i = 1; i <= Rows; ++i) {
            const QByteArray code = "C" + QByteArray::number(i);
            const QByteArray name = "Bereich Nummer " + QByteArray::number(i) + " Station Nord";
            const QByteArray note = "Hinweis zur Reinigung und Desinfektion " + QByteArray::number(i * 7);
            sqlite3_bind_int(insert, 1, i);
            sqlite3_bind_text(insert, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 4, i * 0.25);
            sqlite3_bind_int(insert, 5, i % 50);
            if (i % 10 == 0)
                sqlite3_bind_null(insert, 6);
            else
                sqlite3_bind_text(insert, 6, note.constData(), int(note.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
};

const Table &table()
{
    static const Table t;
    return t;
}

// What both sides add up, so that neither can skip a value.
struct Sums {
    double numbers = 0;
    qint64 chars = 0;
    qint64 nulls = 0;
    qint64 rows = 0;
    bool operator==(const Sums &) const = default;
};

size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

struct Peak {
    size_t start = heapInUse();
    size_t peak = start;
    void sample()
    {
        const size_t now = heapInUse();
        if (now > peak)
            peak = now;
    }
    double kb() const { return double(peak - start) / 1024.0; }
};

void openOurs()
{
    DBTOOLS::SetServerDefinition(ServerDefinition());
    DBTOOLS::SetCurrentDB(db::engine().openDatabase(table().file));
}

QString queryOfForm(int form)
{
    static const QString built = builtSelect(QStringLiteral("*"), QStringLiteral("T"));
    return form == 1 ? built : QStringLiteral("SELECT * FROM T");
}

// Our side: OpenRS and a MoveNext loop reading every field.
Sums readOurs(int type, int form, Peak *peak = nullptr)
{
    Sums sums;
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, queryOfForm(form), type, 0, true))
        return sums;
    const int fields = rs->fieldCount();
    int row = 0;
    while (!rs->eof()) {
        for (int i = 0; i < fields; ++i) {
            const vb::Variant &v = rs->value(i);
            if (v.isNull())
                ++sums.nulls;
            else if (v.isString())
                sums.chars += v.text().size();
            else
                sums.numbers += v.number();
        }
        rs->moveNext();
        ++sums.rows;
        if (peak && ++row % SampleEvery == 0)
            peak->sample();
    }
    rs->close();
    return sums;
}

// Empty when both sides read every row and agree.
QString disagreement(const Sums &ours, const Sums &base)
{
    if (ours.rows != Rows || base.rows != Rows)
        return QStringLiteral("rows read: ours %1, baseline %2").arg(ours.rows).arg(base.rows);
    if (!(ours == base) || base.nulls != Rows / 10)
        return QStringLiteral("the two readers disagree");
    return QString();
}

// The baseline: a prepared statement stepped over the rows.
Sums readRaw(sqlite3 *h, Peak *peak = nullptr)
{
    Sums sums;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT * FROM T", -1, &stmt, nullptr) != SQLITE_OK)
        return sums;
    const int columns = sqlite3_column_count(stmt);
    int row = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
                sums.numbers += double(sqlite3_column_int64(stmt, i));
                break;
            case SQLITE_FLOAT:
                sums.numbers += sqlite3_column_double(stmt, i);
                break;
            case SQLITE_NULL:
                ++sums.nulls;
                break;
            default:
                sqlite3_column_text(stmt, i);
                sums.chars += sqlite3_column_bytes(stmt, i);  // the texts are ASCII
            }
        }
        ++sums.rows;
        if (peak && ++row % SampleEvery == 0)
            peak->sample();
    }
    sqlite3_finalize(stmt);
    return sums;
}

sqlite3 *openRaw()
{
    sqlite3 *h = nullptr;
    sqlite3_open_v2(table().file.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    return h;
}

void readAgainstRaw(benchmark::State &state, int type)
{
    const int form = int(state.range(0));
    queryOfForm(form);
    openOurs();
    sqlite3 *h = openRaw();
    OursAgainstBaseline timing;
    for (auto _ : state) {
        Sums ours, base;
        timing.run([&] { ours = readOurs(type, form); }, [&] { base = readRaw(h); });
        QString failure = disagreement(ours, base);
        if (failure.isEmpty())
            failure = benchjournal::journalMismatch(benchjournal::programJournal(), benchjournal::journalOf(h),
                                                    benchjournal::ProgramMode);
        if (failsRun(state, failure))
            break;
    }
    sqlite3_close(h);
    DBTOOLS::CloseDB();
    timing.report(state);
}

}  // namespace

void forwardOnly(benchmark::State &state)
{
    readAgainstRaw(state, db::dbOpenForwardOnly);
}

void snapshot(benchmark::State &state)
{
    readAgainstRaw(state, db::dbOpenSnapshot);
}

void peakMemory(benchmark::State &state)
{
    table();
    queryOfForm(0);
    const int type = int(state.range(0));
    double oursKb = 0, baseKb = 0;
    for (auto _ : state) {
        Peak ours;
        openOurs();
        const Sums oursRead = readOurs(type, 0, &ours);
        ours.sample();
        DBTOOLS::CloseDB();

        Peak base;
        sqlite3 *h = openRaw();
        const Sums baseRead = readRaw(h, &base);
        base.sample();
        sqlite3_close(h);

        const QString failure = disagreement(oursRead, baseRead);
        if (failsRun(state, failure))
            break;

        oursKb = std::max(oursKb, ours.kb());
        baseKb = std::max(baseKb, base.kb());
    }
    state.counters["ours_peak_kb"] = oursKb;
    state.counters["baseline_peak_kb"] = baseKb;
    state.counters["mem_ratio"] = baseKb > 0 ? oursKb / baseKb : 0.0;
}

BENCHMARK(forwardOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(snapshot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(peakMemory)->Arg(db::dbOpenForwardOnly)->Arg(db::dbOpenSnapshot)->Unit(benchmark::kMillisecond)->Iterations(3);

MERAVO_BENCHMARK_MAIN()
