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
    std::string svg() const;

private:
    std::string title_;
    std::vector<double> frequencies_;
    std::vector<Panel> panels_;
};

}  // namespace ombrel::tool
