// 100 000 UPDATE statements of 20 field/value pairs each, built with
// SQLDefinition (one object per statement, as callers use it, logical names
// expanded for all tables or for the updated one), against the same texts
// composed with plain QString concatenation. One benchmark times both per iteration and reports
// ratio = ours / baseline.
// Neither side runs a statement on a database file, so no journal is involved.

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include <QString>
#include <QStringList>

#include "bench/BenchTiming.h"
#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "data/SQLDefinition.h"
#include "util/VBToolsGlobals.h"

namespace {

constexpr int Statements = 100000;
constexpr int Fields = 20;

struct Pair {
    QString field;      // as the caller names it
    QString column;     // with the table's prefix
    vb::Variant value;
    QString literal;    // the value as SQL text
};

// Half texts, half numbers, the same for every statement but the key.
QList<Pair> makePairs()
{
    QList<Pair> pairs;
    for (int i = 0; i < Fields; ++i) {
        Pair p;
        p.field = QStringLiteral("FELD%1").arg(i, 2, 10, QLatin1Char('0'));
        p.column = QLatin1String("BA_") + p.field;
        if (i % 2) {
            p.value = vb::Variant(qint32(i * 1000 + 7));
            p.literal = QString::number(i * 1000 + 7);
        } else {
            const QString text = QStringLiteral("Wert %1 der Zeile").arg(i);
            p.value = vb::Variant(text);
            p.literal = QLatin1Char('\'') + text + QLatin1Char('\'');
        }
        pairs.append(p);
    }
    return pairs;
}

void buildAgainstConcatenation(benchmark::State &state)
{
    VBTools::InitGlobalValues(400);
    VBTools::SetGlobalValue(VBTools::GVEdition, vb::Variant(30));
    DBTOOLS::InitTabRegistry(400);
    DataInitialize::InitTabellen();
    DBTOOLS::SetServerDefinition(ServerDefinition());
    const QList<Pair> pairs = makePairs();
    // 0: SQL, names expanded for every SQL table; 1: SQLExt of the updated
    // table, as the record helpers read their statements.
    const bool forTable = state.range(0) == 1;

    OursAgainstBaseline timing;
    for (auto _ : state) {
        qsizetype oursChars = 0, baseChars = 0;
        QString oursLast, baseLast;
        timing.run(
            [&] {
                for (int n = 0; n < Statements; ++n) {
                    SQLDefinition q;
                    q.SQLRecordMode(DBTOOLS::PassThroughMode());
                    q.SQLUpdate(15);
                    for (const Pair &p : pairs)
                        q.SQLSet(p.field, p.value);
                    q.SQLWhere(QLatin1String("BA_RECID = ") + QString::number(n));
                    oursLast = forTable ? q.SQLExt(15) : q.SQL();
                    oursChars += oursLast.size();
                }
                benchmark::DoNotOptimize(oursChars);
            },
            [&] {
                for (int n = 0; n < Statements; ++n) {
                    // The builder writes the pairs last call first.
                    QString s = QStringLiteral("UPDATE MV_BEREICH SET ");
                    for (int i = Fields - 1; i >= 0; --i) {
                        s += pairs[i].column + QLatin1String(" = ") + pairs[i].literal;
                        if (i)
                            s += QLatin1String(", ");
                    }
                    s += QLatin1String(" WHERE BA_RECID = ") + QString::number(n);
                    baseLast = s;
                    baseChars += s.size();
                }
                benchmark::DoNotOptimize(baseChars);
            });
        if (oursLast != baseLast || oursChars != baseChars) {
            state.SkipWithError("the texts differ");
            break;
        }
    }
    timing.report(state);
}

}  // namespace

BENCHMARK(buildAgainstConcatenation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4);

MERAVO_BENCHMARK_MAIN()
