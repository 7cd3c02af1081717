// The plan print's recordset over a plan longer than a recordset holds in
// memory: a join of plan, areas, lines and measures with two long texts per
// line (40,000 lines of 1,000 characters each), which no lasting key finds
// again, so that the rows past the held bytes go into the recordset's
// temporary file.
//
// walkAfterQuestion: MoveLast, the count, MoveFirst, a wait (the printer
// question; db::endIdleStatements, what the event loop runs before it
// waits), then the walk that reads every field, against the same without
// the wait. Target: ratio <= 2.0. Both sides must count and walk every line
// and add up the same texts, or the run fails.
// peakMemory: the peak resident size of a process of its own that does the
// side with the wait; it must stay below what the lines' texts alone take in
// memory (peak_kb < texts_kb), or the run fails.
// The argument is the statement's form: 0 plain SQL, 1 as the program's
// statement builder writes it ("SELECT  ALL ...").

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include <sqlite3.h>

#include <cstdio>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "bench/BenchDatabase.h"
#include "bench/BenchEngine.h"
#include "bench/BenchMemory.h"
#include "bench/BenchTiming.h"
#include "platform/db/Engine.h"
#include "platform/db/SqliteBackend.h"

namespace {

constexpr int Lines = 40000;
constexpr int TextChars = 1000;
const QString Query = QStringLiteral(
    "SELECT PLAN.NAME, AREA.NAME, LINE.POS, LINE.WHAT, LINE.HOW, MEASURE.NAME FROM PLAN, AREA, LINE, MEASURE "
    "WHERE AREA.PLAN = PLAN.ID AND LINE.AREA = AREA.ID AND LINE.MEASURE = MEASURE.ID ORDER BY AREA.SORT, LINE.POS");

QString queryOfForm(int form)
{
    if (form != 1)
        return Query;
    return builtSelect(QStringLiteral("PLAN.NAME, AREA.NAME, LINE.POS, LINE.WHAT, LINE.HOW, MEASURE.NAME"),
                       QStringLiteral("PLAN, AREA, LINE, MEASURE"),
                       QStringLiteral("AREA.PLAN = PLAN.ID AND LINE.AREA = AREA.ID AND LINE.MEASURE = MEASURE.ID"),
                       QStringLiteral("AREA.SORT, LINE.POS"));
}

// The plan's file, made once per process by raw sqlite3.
struct Plan {
    QTemporaryDir dir;
    QString file;
    bool made = false;

    Plan()
    {
        file = dir.path() + QStringLiteral("/plan.db");
        sqlite3 *h = nullptr;
        const QByteArray sql =
            QStringLiteral(
                "CREATE TABLE PLAN (ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT);"
                "CREATE TABLE AREA (ID INTEGER PRIMARY KEY AUTOINCREMENT, PLAN INTEGER, SORT INTEGER, NAME TEXT);"
                "CREATE TABLE MEASURE (ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT);"
                "CREATE TABLE LINE (ID INTEGER PRIMARY KEY AUTOINCREMENT, AREA INTEGER, MEASURE INTEGER, "
                "POS INTEGER, WHAT MEMO, HOW MEMO);"
                "BEGIN;"
                "INSERT INTO PLAN (NAME) VALUES ('Station Nord');"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                "INSERT INTO AREA (PLAN, SORT, NAME) SELECT 1, 41 - i, 'Bereich ' || i FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
                "INSERT INTO MEASURE (NAME) SELECT 'Maßnahme ' || i FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO LINE (AREA, MEASURE, POS, WHAT, HOW) SELECT 1 + i % 40, 1 + i % 20, i, "
                "substr('{\\rtf1 ' || i || ' ' || hex(randomblob(%2)), 1, %2), "
                "substr('{\\rtf1 ' || hex(randomblob(%2)), 1, %2) FROM n;"
                "COMMIT;")
                .arg(Lines)
                .arg(TextChars)
                .toUtf8();
        made = sqlite3_open(file.toUtf8().constData(), &h) == SQLITE_OK &&
               sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(h);
    }
};

struct Walked {
    qint64 counted = 0;
    qint64 rows = 0;
    qint64 chars = 0;
};

// MoveLast, the count, MoveFirst, a wait when `question`, the walk.
QString printWalk(db::Database &d, int form, bool question, Walked &walked)
{
    auto rs = d.openRecordset(queryOfForm(form), db::dbOpenSnapshot);
    if (!rs)
        return QStringLiteral("the recordset did not open");
    if (!rs->moveLast() || !rs->moveFirst())
        return QStringLiteral("MoveLast or MoveFirst failed");
    walked.counted = rs->recordCount();
    if (question)
        db::endIdleStatements();
    for (; !rs->eof(); rs->moveNext()) {
        ++walked.rows;
        for (int i = 0; i < rs->fieldCount(); ++i)
            walked.chars += rs->value(i).toString().size();
    }
    if (rs->walkFailed())
        return QStringLiteral("the walk failed");
    if (walked.counted != Lines || walked.rows != Lines)
        return QStringLiteral("%1 lines counted, %2 walked of %3").arg(walked.counted).arg(walked.rows).arg(Lines);
    return QString();
}

Plan &plan()
{
    static Plan p;
    return p;
}

void walkAfterQuestion(benchmark::State &state)
{
    if (failsRun(state, plan().made ? QString() : QStringLiteral("the plan was not made")))
        return;
    OpenedFile opened(plan().file, true);
    if (failsRun(state, opened.d ? QString() : QStringLiteral("the plan did not open")))
        return;
    const int form = int(state.range(0));
    OursAgainstBaseline timing;
    for (auto _ : state) {
        Walked ours, base;
        QString oursFailed, baseFailed;
        timing.run([&] { oursFailed = printWalk(*opened.d, form, true, ours); },
                   [&] { baseFailed = printWalk(*opened.d, form, false, base); });
        if (failsRun(state, oursFailed) || failsRun(state, baseFailed) ||
            failsRun(state, ours.chars == base.chars ? QString() : QStringLiteral("the walks read other texts")))
            return;
    }
    timing.report(state);
}
BENCHMARK(walkAfterQuestion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void peakMemory(benchmark::State &state)
{
    if (failsRun(state, plan().made ? QString() : QStringLiteral("the plan was not made")))
        return;
    qint64 peak = 0;
    for (auto _ : state)
        peak = PeakOfChildKb(QStringLiteral("--walk%1=").arg(state.range(0)) + plan().file);
    if (failsRun(state, peak > 0 ? QString() : QStringLiteral("the walking child failed")))
        return;
    // Two texts a line, two bytes a character.
    const double textsKb = double(Lines) * 2 * TextChars * 2 / 1024;
    state.counters["peak_kb"] = double(peak);
    state.counters["texts_kb"] = textsKb;
#ifdef __SANITIZE_ADDRESS__
    // The address sanitizer's shadow memory and quarantine make the resident
    // size no measure of what the walk holds: only the walk is checked.
    state.SetLabel("no memory bound under the address sanitizer");
#else
    failsRun(state, double(peak) < textsKb ? QString() : QStringLiteral("the walk held every text in memory"));
#endif
}
BENCHMARK(peakMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        // --walk<form>=<file>
        if (a.startsWith("--walk") && a.size() > 8 && a.at(7) == '=') {
            OpenedFile opened(QString::fromUtf8(a.mid(8)), true);
            Walked walked;
            if (!opened.d || !printWalk(*opened.d, a.at(6) - '0', true, walked).isEmpty())
                return 1;
            printf("%lld\n", static_cast<long long>(PeakResidentKb()));
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    return benchmain::runAll(argc, argv);
}
