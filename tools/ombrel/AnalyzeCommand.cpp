/*
 * Measures the impulse response of a VST 2 plug-in, derives its frequency response and prints a
 * summary and a table, with CSV and SVG files on request. Options and output targets are checked
 * before the plug-in is loaded, and parameters are set before the measurement, since the response
 * holds for those settings alone. A fine grid of points feeds the magnitude range, the CSV and the
 * plot, while the printed table computes its own coarser grid. Group delay is kept in samples and
 * turned into milliseconds only on output, which is why the rate travels with the points.
 */
#include "tools/ombrel/AnalyzeCommand.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "interfaces/vst2/Opcodes.h"
#include "tools/ombrel/Arguments.h"
#include "tools/ombrel/AtomicFile.h"
#include "tools/ombrel/FrequencyResponse.h"
#include "tools/ombrel/ImpulseResponse.h"
#include "tools/ombrel/ModuleLocation.h"
#include "tools/ombrel/OutputFormat.h"
#include "tools/ombrel/ParameterSetting.h"
#include "tools/ombrel/SvgPlot.h"
#include "tools/ombrel/ToolError.h"
#include "tools/ombrel/Vst2Host.h"

using namespace ombrel::vst2;

namespace ombrel::tool {

namespace {

// A logarithmic grid cannot start at 0 Hz, so it begins here; the delay near 0 Hz is asked for
// separately in delaySummary.
constexpr double kLowest = 10.0;
constexpr int kTablePerOctave = 3;
// From 10 Hz to 22050 Hz is about 11 octaves, so this gives some 267 points against about 33 in
// the table.
constexpr int kFinePerOctave = 24;
constexpr std::int32_t kBlockSize = 4096;
constexpr double kSummaryFrequencies[] = {1000.0, 5000.0};

std::string csv(const std::vector<FrequencyResponse::Point>& points, double rate)
{
    std::ostringstream out;
    out << "frequency_hz,magnitude_db,phase_turns,group_delay_samples,group_delay_ms\n";
    // snprintf cuts a row that does not fit, and a cut row loses its newline; check this size when
    // adding columns or digits.
    char line[160];
    for (const auto& p : points) {
        // Samples become milliseconds through the rate: 441 samples at 44100 Hz are 10 ms.
        std::snprintf(line, sizeof line, "%.6f,%.9f,%.9f,%.6f,%.9f\n", p.frequency, p.magnitudeDb,
                      p.phaseTurns, p.groupDelaySamples, 1000.0 * p.groupDelaySamples / rate);
        out << line;
    }
    return out.str();
}

// Splits the points into parallel lists, where the same index in each list means the same
// frequency.
std::string plot(const std::string& title, const std::vector<FrequencyResponse::Point>& points,
                 double rate)
{
    std::vector<double> frequencies, magnitude, phase, delay;
    for (const auto& p : points) {
        frequencies.push_back(p.frequency);
        magnitude.push_back(p.magnitudeDb);
        phase.push_back(p.phaseTurns);
        delay.push_back(1000.0 * p.groupDelaySamples / rate);
    }
    SvgPlot chart(title, frequencies);
    chart.addPanel({"magnitude (dB)", magnitude, 2.0});
    chart.addPanel({"phase (turns)", phase, 1.0});
    chart.addPanel({"group delay (ms)", delay, 1.0});
    return chart.svg();
}

// The group delay near 0 Hz and at the summary's points the rate reaches;
// those above the Nyquist frequency are named as left out.
std::string delaySummary(const FrequencyResponse& response, double nyquist)
{
    const double rate = response.sampleRate();
    char text[128];
    const auto zero = response.at(0.0);
    std::snprintf(text, sizeof text, "group delay  %.1f samples (%.2f ms) near 0 Hz",
                  zero.groupDelaySamples, 1000.0 * zero.groupDelaySamples / rate);
    std::string summary = text;
    std::vector<std::string> above;
    // At a rate of 8000 Hz the Nyquist frequency is 4000 Hz, so 1000 Hz is reported and 5000 Hz
    // goes to the left-out list.
    for (double f : kSummaryFrequencies) {
        const std::string label = SvgPlot::frequencyLabel(f);
        if (f > nyquist) {
            above.push_back(label);
            continue;
        }
        const auto p = response.at(f);
        std::snprintf(text, sizeof text, ", %.1f (%.2f ms) at %s", p.groupDelaySamples,
                      1000.0 * p.groupDelaySamples / rate, label.c_str());
        summary += text;
    }
    // Two labels read "; not at A or B", and three would read "; not at A, B or C". The test for i
    // == 0 comes first, so a lone label gets the opening words and not " or ".
    for (std::size_t i = 0; i < above.size(); ++i)
        summary += (i == 0 ? "; not at " : i + 1 == above.size() ? " or " : ", ") + above[i];
    if (!above.empty()) {
        std::snprintf(text, sizeof text, ", above the Nyquist frequency (%g Hz)", nyquist);
        summary += text;
    }
    return summary;
}

bool isSvgName(const std::string& path)
{
    // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole path is the name.
    const std::string name = path.substr(path.rfind('/') + 1);
    // More than four characters are required, so a bare ".svg", as in "plots/.svg", is refused.
    return name.size() > 4 && hasExtension(name, ".svg");
}

}  // namespace

int analyzeCommand(const std::vector<std::string>& words)
{
    const Arguments arguments(words, {.flags = {"verbose"},
                                      .valued = {"plugin", "rate", "plot", "csv"},
                                      .repeatable = {"param"},
                                      .minPositional = 0,
                                      .maxPositional = 0});
    HostCallback::instance().setVerbose(arguments.has("verbose"));
    // The lower bound keeps the Nyquist frequency at 500 Hz or more, well above kLowest, so the
    // grids below have a range to cover.
    const double rate = arguments.number("rate", 44100.0, 1000.0, 768000.0);
    std::vector<ParameterSetting> settings;
    for (const std::string& text : arguments.values("param"))
        settings.push_back(ParameterSetting::parse(text));
    // Both targets are checked before the measurement, so a bad path costs no wasted run.
    for (const char* option : {"plot", "csv"})
        if (const auto path = arguments.value(option))
            AtomicFile::checkTarget(*path);
    if (const auto path = arguments.value("plot"); path && !isSvgName(*path))
        throw ToolError("--plot: " + *path + " does not end in .svg, and the plot is SVG");

    // Declared before the instance and so destroyed after it: the plug-in's code must stay loaded
    // while the instance lives.
    const PluginModule module(moduleLocation(arguments.value("plugin")));
    PluginInstance plugin(module, static_cast<float>(rate), kBlockSize);
    applyParameters(plugin, settings);
    const std::string name = plugin.text(effGetEffectName);
    const ImpulseResponse impulse = ImpulseResponse::measure(plugin, kBlockSize);
    const FrequencyResponse response(impulse.samples, rate);

    const double nyquist = rate / 2.0;
    std::vector<FrequencyResponse::Point> fine;
    for (double f : FrequencyResponse::logFrequencies(kLowest, nyquist, kFinePerOctave))
        fine.push_back(response.at(f));
    // These are iterators into fine, which therefore must not change before they are printed;
    // dereferencing them also needs fine to hold at least one point.
    const auto [quietest, loudest] = std::minmax_element(
        fine.begin(), fine.end(), [](auto& a, auto& b) { return a.magnitudeDb < b.magnitudeDb; });
    const auto ms = [&](double samples) { return 1000.0 * samples / rate; };

    std::printf("%s at %g Hz: impulse response of %zu samples (%s)\n", name.c_str(), rate,
                impulse.samples.size(),
                impulse.settled ? "until the tail is below -180 dB" : "cut at the length limit");
    std::printf("magnitude    %.4f to %.4f dB from %g Hz to %g Hz\n", quietest->magnitudeDb,
                loudest->magnitudeDb, kLowest, nyquist);
    // The last fine point is printed as the one at the Nyquist frequency, so this line relies on
    // logFrequencies ending its list there.
    std::printf("phase        %.3f turns at %g Hz\n", fine.back().phaseTurns, nyquist);
    std::printf("%s\n\n", delaySummary(response, nyquist).c_str());
    std::printf("%12s %14s %13s %21s %10s\n", "frequency Hz", "magnitude dB", "phase turns",
                "group delay samples", "ms");
    for (double f : FrequencyResponse::logFrequencies(kLowest, nyquist, kTablePerOctave)) {
        const auto p = response.at(f);
        std::printf("%12.1f %14.4f %13.4f %21.2f %10.3f\n", p.frequency, p.magnitudeDb,
                    p.phaseTurns, p.groupDelaySamples, ms(p.groupDelaySamples));
    }

    // The files come after the printed report, the CSV first, so a failure while writing the plot
    // leaves the report and the CSV in place.
    if (const auto path = arguments.value("csv"))
        AtomicFile::writeText(*path, csv(fine, rate));
    if (const auto path = arguments.value("plot")) {
        char title[256];
        // A very long plug-in name is cut to fit the title buffer.
        std::snprintf(title, sizeof title, "%s at %g Hz: magnitude, phase, group delay",
                      name.c_str(), rate);
        AtomicFile::writeText(*path, plot(title, fine, rate));
    }
    return 0;
}

}  // namespace ombrel::tool
