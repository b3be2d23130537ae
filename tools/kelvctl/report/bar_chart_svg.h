// A bar chart as SVG: one bar per item, coloured by pass or fail, against a
// dashed limit; for the ΔE2000 of each measured patch.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvctl {

struct Bar {
    std::string label;    // under the bar
    double value = 0.0;
    std::optional<bool> pass;  // grey when not judged
    std::string tooltip;
};

struct BarChart {
    std::string title;
    std::string axis;            // the value's name, beside the axis
    std::vector<Bar> bars;
    std::optional<double> limit;  // drawn dashed
};

// One standalone SVG document, as tall as the chromaticity diagram.
std::string BarChartSvg(const BarChart& chart);

}  // namespace kelvctl
