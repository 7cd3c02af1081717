// The free-picture list of the symbol form (folder listing and comparison
// with the symbol codes until the names are ready) against a plain folder
// listing with a hash-set difference, on 20 000 pictures and 10 000 symbols.
// Target: ratio <= 1.5. Neither side writes or reads a database file, so no journal is involved.

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include "bench/BenchTiming.h"
#include "catalogs/Symbol.h"

namespace {

void freePictures(benchmark::State &state)
{
    QTemporaryDir dir;
    QStringList codes;
    for (int i = 0; i < 20000; ++i) {
        const QString name = QStringLiteral("S%1").arg(i);
        QFile f(dir.path() + QLatin1Char('/') + name + (i % 2 ? QStringLiteral(".jpg") : QStringLiteral(".wmf")));
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the pictures");
            return;
        }
        if (i % 2 == 0)
            codes << name;
    }
    // The first listing of a folder just filled reads it from the disk; a
    // user's folder was filled long before. One untimed listing, so that
    // neither side pays it.
    if (QDir(dir.path()).entryList(QDir::Files, QDir::Unsorted).size() != 20000) {
        state.SkipWithError("the pictures are not all listed");
        return;
    }
    OursAgainstBaseline timing;
    qsizetype ours = 0;
    qsizetype base = 0;
    for (auto _ : state) {
        timing.run(
            [&] {
                const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
                ours = Symbol::FreePictures(files, codes).size();
                benchmark::DoNotOptimize(ours);
            },
            [&] {
                const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Unsorted);
                QSet<QString> used;
                for (const QString &code : codes)
                    used.insert(code.toUpper());
                QSet<QString> names;
                for (const QString &file : files)
                    names.insert(file.left(file.size() - 4).toUpper());
                base = names.subtract(used).size();
                benchmark::DoNotOptimize(base);
            });
        if (ours != base) {
            state.SkipWithError("the lists differ");
            break;
        }
    }
    timing.report(state);
}

}  // namespace

BENCHMARK(freePictures)->Unit(benchmark::kMillisecond);

MERAVO_BENCHMARK_MAIN()
