#pragma once

#include <string>
#include <vector>

namespace ombrel::tool {

// Curves over a shared logarithmic frequency axis, one stacked panel per
// curve, as a self-contained SVG document.
class SvgPlot {
public:
    struct Panel {
        std::string label;  // the y axis, with its unit
        std::vector<double> values;
        double minimumSpan;  // a flat curve still gets a readable axis
    };

    SvgPlot(std::string title, std::vector<double> frequencies);
    void addPanel(Panel panel);
    // The frequency axis runs from the first frequency to the last, and
    // each end is labelled.
    std::string svg() const;

    // "500 Hz", "22.05 kHz".
    static std::string frequencyLabel(double hz);

private:
    std::string title_;
    std::vector<double> frequencies_;
    std::vector<Panel> panels_;
};

}  // namespace ombrel::tool
