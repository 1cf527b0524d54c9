/*
 * Collects benchmark results as they are reported and turns the best rate of each into ns per
 * frame for a program's summary. initializeRepetitions sets the flags and comes before the run;
 * ReportRuns then fills the map during it, and nsPerFrame reads the map afterwards.
 */
#include "FastestRepetitions.h"

#include <algorithm>

#include <unistd.h>

FastestRepetitions::FastestRepetitions() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

void FastestRepetitions::ReportRuns(const std::vector<Run>& runs)
{
    std::vector<Run> shown;
    for (const Run& run : runs) {
        const bool measured = !run.error_occurred && run.counters.count("frames/s");
        if (measured && run.run_type == Run::RT_Iteration) {
            // A new key starts at 0.0, so the first repetition's rate always replaces it.
            double& fastest = framesPerSecond_[run.run_name.str()];
            fastest = std::max(fastest, static_cast<double>(run.counters.at("frames/s")));
        }
        if (!measured || run.run_type == Run::RT_Aggregate || run.repetitions <= 1)
            shown.push_back(run);
    }
    if (!shown.empty())
        ConsoleReporter::ReportRuns(shown);
}

double FastestRepetitions::nsPerFrame(const std::string& name, int frames) const
{
    const auto found = framesPerSecond_.find(name + "/" + std::to_string(frames));
    return found == framesPerSecond_.end() || found->second <= 0.0 ? 0.0 : 1e9 / found->second;
}

bool initializeRepetitions(int argc, char** argv)
{
    std::string defaults[] = {"--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true",
                              "--benchmark_min_time=0.05"};
    std::vector<char*> args = {argv[0]};
    for (std::string& d : defaults)
        args.push_back(d.data());
    // The user's arguments follow the defaults because the last value given for a flag holds.
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}
