#pragma once

// Times our side and the baseline once per benchmark iteration, alternating
// which goes first so that warm caches favour neither, and reports
// ours_ms, baseline_ms and ratio = ours / baseline.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QString>

class OursAgainstBaseline {
public:
    template <typename Ours, typename Baseline>
    void run(Ours &&ours, Baseline &&baseline)
    {
        auto timed = [this](auto &&side, qint64 &total) {
            m_timer.start();
            side();
            total += m_timer.nsecsElapsed();
        };
        if (m_oursFirst) {
            timed(ours, m_oursNs);
            timed(baseline, m_baseNs);
        } else {
            timed(baseline, m_baseNs);
            timed(ours, m_oursNs);
        }
        m_oursFirst = !m_oursFirst;
    }

    void report(benchmark::State &state) const
    {
        const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["ours_ms"] = benchmark::Counter(double(m_oursNs) / 1e6 / iterations);
        state.counters["baseline_ms"] = benchmark::Counter(double(m_baseNs) / 1e6 / iterations);
        state.counters["ratio"] = m_baseNs > 0 ? double(m_oursNs) / double(m_baseNs) : 0.0;
    }

private:
    QElapsedTimer m_timer;
    qint64 m_oursNs = 0;
    qint64 m_baseNs = 0;
    bool m_oursFirst = true;
};

// Ends the run with `failure` as its error unless it is empty (a side that
// failed or did nothing); true when it did.
inline bool failsRun(benchmark::State &state, const QString &failure)
{
    if (failure.isEmpty())
        return false;
    state.SkipWithError(failure.toUtf8().constData());
    return true;
}
