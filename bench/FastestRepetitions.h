#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Google Benchmark's table (the aggregates only, where there are
// repetitions), keeping the frames per second of each benchmark's fastest
// repetition: the one least disturbed by the rest of the machine. A
// program's summary reads them through nsPerFrame.
class FastestRepetitions : public benchmark::ConsoleReporter {
public:
    FastestRepetitions();

    void ReportRuns(const std::vector<Run>& runs) override;

    // ns per stereo frame of the fastest repetition of `name`/`frames`, 0 if it did not run.
    double nsPerFrame(const std::string& name, int frames) const;

private:
    std::map<std::string, double> framesPerSecond_;
};

// Google Benchmark initialised for side-by-side figures: nine repetitions of
// each benchmark, in random order, so that every benchmark sees the same load
// from the rest of the machine; arguments on the command line override these.
// False, after Google Benchmark has named it, for an argument it does not know.
bool initializeRepetitions(int argc, char** argv);
