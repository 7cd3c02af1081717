// ReadStream::read against QString::split on the same 1 MB "|"-separated text.
// One benchmark times both per iteration and reports ratio = ours / baseline.
// Neither side writes or reads a database file, so no journal is involved.
//
// The item count of a stream is a 16-bit integer, so the 1 MB text holds items
// of about 40 characters (some 25 000 items); the short-item run (10 characters)
// uses a text of 30 000 items, the most a stream takes in round numbers.

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include <QString>
#include <QStringList>

#include "bench/BenchTiming.h"
#include "util/ReadStream.h"

namespace {

QString makeText(qsizetype bytes, int itemLength)
{
    QString text;
    text.reserve(bytes + itemLength + 1);
    for (int n = 0; text.size() < bytes; ++n) {
        QString item = QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
        while (item.size() < itemLength)
            item += QLatin1Char('a' + (item.size() + n) % 26);
        text += item;
        text += QLatin1Char('|');
    }
    text.chop(1);
    return text;
}

void readAgainstSplit(benchmark::State &state)
{
    const int itemLength = int(state.range(0));
    const QString text = makeText(qMin<qsizetype>(1024 * 1024, 30000 * (itemLength + 1)), itemLength);
    OursAgainstBaseline timing;
    for (auto _ : state) {
        // Counts are kept as wide integers: the optimiser barrier mishandles 16-bit values.
        qsizetype items = 0;
        qsizetype parts = 0;
        timing.run(
            [&] {
                ReadStream rs;
                rs.read(text, QStringLiteral("|"));
                items = rs.LastItem;
                benchmark::DoNotOptimize(items);
            },
            [&] {
                const QStringList split = text.split(QLatin1Char('|'));
                parts = split.size();
                benchmark::DoNotOptimize(parts);
            });
        if (items != parts) {
            state.SkipWithError("item counts differ");
            break;
        }
    }
    timing.report(state);
}

}  // namespace

BENCHMARK(readAgainstSplit)->Arg(40)->Arg(10)->Unit(benchmark::kMillisecond);

MERAVO_BENCHMARK_MAIN()
