#pragma once

// Runs the benchmarks named on the command line and tells whether any run
// reported an error, so that a program ends non-zero when a side failed or
// did nothing, and the checked pass notices it.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <vector>

namespace benchmain {

class ErrorNotingReporter : public benchmark::ConsoleReporter {
public:
    ErrorNotingReporter() : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.error_occurred)
                m_failed = true;
        benchmark::ConsoleReporter::ReportRuns(runs);
    }

    bool failed() const { return m_failed; }

private:
    bool m_failed = false;
};

// After benchmark::Initialize: runs what the flags select; 0 when every run
// ended without an error, 1 otherwise (also for unknown arguments and for a
// filter that selects nothing).
inline int runAll(int argc, char **argv)
{
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ErrorNotingReporter reporter;
    const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() || ran == 0 ? 1 : 0;
}

}  // namespace benchmain

// BENCHMARK_MAIN() with the exit status of benchmain::runAll.
#define MERAVO_BENCHMARK_MAIN()                        \
    int main(int argc, char **argv)                    \
    {                                                  \
        ::benchmark::Initialize(&argc, argv);          \
        return ::benchmain::runAll(argc, argv);        \
    }
