/*
 * Draws curves over a shared logarithmic frequency axis as one SVG document, with panels stacked
 * in the order they were added. Everything is computed when the document is requested: the
 * horizontal mapping once, then for each panel its own value range, grid, labels and curve. The
 * frequencies must be positive and ascending with at least two different values, and each panel
 * needs a value for each frequency; neither is checked here.
 */
#include "tools/ombrel/SvgPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace ombrel::tool {

namespace {

constexpr double kWidth = 860, kPanelHeight = 220, kLeft = 90, kRight = 30, kTop = 50, kGap = 50,
                 kBottom = 60;

// The pattern must hold exactly one conversion for a double. Output beyond 63 characters is cut
// off.
std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Works one character at a time on the source text, so the '&' of an entity just added is not
// escaped again.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The room a frequency label needs beside another.
constexpr double kLabelWidth = 60;

// About five round steps (1, 2 or 5 times a power of ten) across [low, high].
double tickStep(double low, double high)
{
    // The range must have high above low, as the logarithm needs a positive step. From 0 to 6 the
    // rough step is 1.2 and the result 2; from 0 to 30 it is 6, which exceeds 5, so the result is
    // 10.
    const double rough = (high - low) / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0})
        if (factor * power >= rough)
            return factor * power;
    return 10.0 * power;
}

}  // namespace

std::string SvgPlot::frequencyLabel(double hz)
{
    return hz >= 1000.0 ? format("%g kHz", hz / 1000.0) : format("%g Hz", hz);
}

SvgPlot::SvgPlot(std::string title, std::vector<double> frequencies)
    : title_(std::move(title)), frequencies_(std::move(frequencies))
{
}

void SvgPlot::addPanel(Panel panel)
{
    panels_.push_back(std::move(panel));
}

std::string SvgPlot::svg() const
{
    const double plotWidth = kWidth - kLeft - kRight;
    // Each panel brings a gap with it, and the one after the last is taken off again: one panel
    // gives 330, two give 600.
    const double height =
        kTop + static_cast<double>(panels_.size()) * (kPanelHeight + kGap) - kGap + kBottom;
    const double logLow = std::log10(frequencies_.front()),
                 logHigh = std::log10(frequencies_.back());
    // Equal ratios take equal widths. From 20 to 20000 Hz the plot's 740 units span three decades,
    // so 200 Hz lies a third of the way along, at about 336.7.
    const auto x = [&](double hz) {
        return kLeft + (std::log10(hz) - logLow) / (logHigh - logLow) * plotWidth;
    };

    std::ostringstream out;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
        << height << "\" viewBox=\"0 0 " << kWidth << " " << height
        << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << kWidth / 2 << "\" y=\"28\" text-anchor=\"middle\" font-size=\"16\">"
        << escaped(title_) << "</text>\n";

    for (std::size_t p = 0; p < panels_.size(); ++p) {
        const Panel& panel = panels_[p];
        const double top = kTop + static_cast<double>(p) * (kPanelHeight + kGap);
        const double bottom = top + kPanelHeight;
        double low = *std::min_element(panel.values.begin(), panel.values.end());
        double high = *std::max_element(panel.values.begin(), panel.values.end());
        // Widens a flat or nearly flat curve around its middle, so that tiny differences are not
        // blown up to full height. A positive minimum span also keeps the range above zero, which
        // tickStep needs.
        if (high - low < panel.minimumSpan) {
            const double middle = (high + low) / 2.0;
            low = middle - panel.minimumSpan / 2.0;
            high = middle + panel.minimumSpan / 2.0;
        }
        const double step = tickStep(low, high);
        // Values a rounding error beyond a tick keep that tick as the end.
        low = std::floor(low / step + 1e-6) * step;
        // Both ends now lie on ticks. A flat curve at 0 with a minimum span of 6 goes from -3 to
        // 3, gets a step of 2 and ends up running from -4 to 4.
        high = std::ceil(high / step - 1e-6) * step;
        // SVG's y grows downwards, so the low end maps to the bottom edge and larger values are
        // subtracted from it.
        const auto y = [&](double v) { return bottom - (v - low) / (high - low) * kPanelHeight; };

        out << "<g>\n<rect x=\"" << kLeft << "\" y=\"" << top << "\" width=\"" << plotWidth
            << "\" height=\"" << kPanelHeight << "\" fill=\"none\" stroke=\"black\"/>\n";
        // Repeated addition gathers rounding errors; the half step of slack keeps the top tick
        // from being lost to them.
        for (double v = low; v <= high + step / 2; v += step) {
            const double at = y(v);
            // The same errors can leave a tiny remainder where the tick should be zero, which
            // would print as something like 1e-17.
            const double shown = std::fabs(v) < step / 1e6 ? 0.0 : v;
            out << "<line x1=\"" << kLeft << "\" y1=\"" << at << "\" x2=\"" << kLeft + plotWidth
                << "\" y2=\"" << at << "\" stroke=\"#ddd\"/>\n"
                << "<text x=\"" << kLeft - 6 << "\" y=\"" << at + 4 << "\" text-anchor=\"end\">"
                << format("%g", shown) << "</text>\n";
        }
        // Starts at the first power of ten at or above the lowest frequency: 20 Hz gives 100.
        for (double decade = std::pow(10.0, std::ceil(logLow)); decade <= frequencies_.back();
             decade *= 10.0) {
            for (int multiple = 1; multiple < 10; ++multiple) {
                const double hz = decade * multiple;
                if (hz > frequencies_.back())
                    break;
                out << "<line x1=\"" << x(hz) << "\" y1=\"" << top << "\" x2=\"" << x(hz)
                    << "\" y2=\"" << bottom << "\" stroke=\"" << (multiple == 1 ? "#bbb" : "#eee")
                    << "\"/>\n";
                // The highest frequency gets its own label below, so a decade too close to it goes
                // without. From 20 to 12000 Hz, 10 kHz is only about 21 units from the end and is
                // not labelled.
                if (multiple == 1 && x(frequencies_.back()) - x(hz) >= kLabelWidth)
                    out << "<text x=\"" << x(hz) << "\" y=\"" << bottom + 16
                        << "\" text-anchor=\"middle\">" << frequencyLabel(hz) << "</text>\n";
            }
        }
        out << "<text x=\"" << x(frequencies_.back()) << "\" y=\"" << bottom + 16
            << "\" text-anchor=\"middle\">" << frequencyLabel(frequencies_.back()) << "</text>\n";
        out << "<text transform=\"translate(22 " << (top + bottom) / 2
            << ") rotate(-90)\" text-anchor=\"middle\">" << escaped(panel.label) << "</text>\n"
            << "<polyline fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"1.8\" points=\"";
        // Values are paired with frequencies by index. Two decimals keep the point list short and
        // are far finer than the line is wide.
        for (std::size_t i = 0; i < frequencies_.size(); ++i)
            out << format("%.2f", x(frequencies_[i])) << "," << format("%.2f", y(panel.values[i]))
                << " ";
        out << "\"/>\n</g>\n";
    }
    out << "<text x=\"" << kLeft + plotWidth / 2 << "\" y=\"" << height - 18
        << "\" text-anchor=\"middle\">frequency (Hz, logarithmic)</text>\n</svg>\n";
    return out.str();
}

}  // namespace ombrel::tool
