// VBTools::ReadIni against QSettings (IniFormat) reading every key of the same
// 2,000-key INI file. Each benchmark times both per iteration and reports
// ratio = ours / baseline.
// Neither side writes or reads a database file, so no journal is involved.
//
// Every ReadIni call stands alone and sees the file as it is at that moment:
// its parsed file stays cached, and one look at the file's modification time
// and size per call tells whether the cache still holds.
//
// perRead: the baseline reads each key as a ReadIni built on QSettings would,
// through its own QSettings object (QSettings keeps parsed files in a cache of
// its own and checks the file when an object is made).
// sharedObject: the baseline reads all keys through one QSettings object,
// which looks at the file once and not again for the following keys.
//
// Arg 0 reads the program INI file by its bare name (looked up in the Windows
// folder, the common case); arg 1 passes the full path.

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/win/Environment.h"
#include "util/ShellServices.h"
#include "util/VBToolsIni.h"

namespace {

constexpr int Sections = 20;
constexpr int KeysPerSection = 100;

struct Key {
    QString section, key;
};

QList<Key> writeIniFile(const QString &path)
{
    QList<Key> keys;
    QByteArray text = "; benchmark file\n";
    for (int s = 0; s < Sections; ++s) {
        const QString section = QStringLiteral("Section%1").arg(s);
        text += "[" + section.toUtf8() + "]\n";
        for (int k = 0; k < KeysPerSection; ++k) {
            const QString key = QStringLiteral("Key%1").arg(k);
            text += key.toUtf8() + "=Value " + QByteArray::number(s * KeysPerSection + k) + " /Daten/Plaene\n";
            keys.append({section, key});
        }
    }
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
    return keys;
}

void readIniAgainstQSettings(benchmark::State &state, bool sharedObject)
{
    QTemporaryDir dir;
    win::FakeEnvironment env;
    env.windowsDir = dir.path() + QLatin1Char('/');
    win::Environment::install(&env);
    const QString path = env.windowsDir + QStringLiteral("Meravo.INI");
    const QList<Key> keys = writeIniFile(path);
    const QString file = state.range(0) == 0 ? QString() : path;
    QStringList qtKeys;
    for (const Key &k : keys)
        qtKeys.append(k.section + QLatin1Char('/') + k.key);

    const vb::Variant def(QStringLiteral(""));
    qint64 oursNs = 0, baseNs = 0;
    QElapsedTimer timer;
    bool oursFirst = true;
    for (auto _ : state) {
        qsizetype oursChars = 0, baseChars = 0;
        auto runOurs = [&] {
            timer.start();
            for (const Key &k : keys)
                oursChars += VBTools::ReadIni(k.section, k.key, def, file).text().size();
            oursNs += timer.nsecsElapsed();
        };
        auto runBaseline = [&] {
            timer.start();
            if (sharedObject) {
                QSettings settings(path, QSettings::IniFormat);
                for (const QString &k : qtKeys)
                    baseChars += settings.value(k).toString().size();
            } else {
                for (const QString &k : qtKeys)
                    baseChars += QSettings(path, QSettings::IniFormat).value(k).toString().size();
            }
            baseNs += timer.nsecsElapsed();
        };
        // Alternating the order keeps warm caches from favouring either side.
        if (oursFirst) {
            runOurs();
            runBaseline();
        } else {
            runBaseline();
            runOurs();
        }
        oursFirst = !oursFirst;
        benchmark::DoNotOptimize(oursChars);
        if (oursChars != baseChars) {
            state.SkipWithError("the two readers disagree");
            break;
        }
    }
    win::Environment::install(nullptr);
    state.counters["ours_ms"] = benchmark::Counter(double(oursNs) / 1e6 / double(state.iterations()));
    state.counters["baseline_ms"] = benchmark::Counter(double(baseNs) / 1e6 / double(state.iterations()));
    state.counters["ratio"] = baseNs > 0 ? double(oursNs) / double(baseNs) : 0.0;
}

}  // namespace

void perRead(benchmark::State &state)
{
    readIniAgainstQSettings(state, false);
}

void sharedObject(benchmark::State &state)
{
    readIniAgainstQSettings(state, true);
}

BENCHMARK(perRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(sharedObject)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

MERAVO_BENCHMARK_MAIN()
