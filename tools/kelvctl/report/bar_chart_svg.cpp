#include "tools/kelvctl/report/bar_chart_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "tools/kelvctl/io/output_files.h"

namespace kelvctl {

namespace {

constexpr double kLeft = 70, kTop = 70, kPlotHeight = 480, kBarStep = 26, kMinPlotWidth = 300;
const char kPassColour[] = "#2ca02c", kFailColour[] = "#d62728", kUnjudgedColour[] = "#7f7f7f";

std::string Fixed(double v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", v);
    return text;
}

const char* Colour(const std::optional<bool>& pass) {
    if (!pass) return kUnjudgedColour;
    return *pass ? kPassColour : kFailColour;
}

}  // namespace

std::string BarChartSvg(const BarChart& chart) {
    const double plotWidth = std::max(kMinPlotWidth, kBarStep * static_cast<double>(chart.bars.size()));
    const double width = kLeft + plotWidth + 40, height = kTop + kPlotHeight + 110;
    double top = chart.limit ? *chart.limit * 1.5 : 0.0;
    for (const Bar& bar : chart.bars)
        if (std::isfinite(bar.value)) top = std::max(top, bar.value * 1.1);
    if (!(top > 0)) top = 1.0;
    auto py = [&](double v) { return kTop + kPlotHeight - std::min(std::max(v, 0.0), top) / top * kPlotHeight; };

    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Fixed(width) << "\" height=\"" << Fixed(height)
        << "\" viewBox=\"0 0 " << Fixed(width) << " " << Fixed(height) << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<title>" << XmlEscape(chart.title) << "</title>\n"
        << "<rect x=\"0\" y=\"0\" width=\"" << Fixed(width) << "\" height=\"" << Fixed(height) << "\" fill=\"white\"/>\n"
        << "<text x=\"" << Fixed(kLeft) << "\" y=\"30\" font-size=\"15\">" << XmlEscape(chart.title) << "</text>\n"
        << "<text x=\"" << Fixed(kLeft) << "\" y=\"" << Fixed(kTop - 10) << "\">" << XmlEscape(chart.axis) << "</text>\n";
    for (int i = 0; i <= 5; ++i) {
        const double v = top * i / 5.0;
        svg << "<line x1=\"" << Fixed(kLeft) << "\" y1=\"" << Fixed(py(v)) << "\" x2=\"" << Fixed(kLeft + plotWidth)
            << "\" y2=\"" << Fixed(py(v)) << "\" stroke=\"#e4e4e4\"/>\n<text x=\"" << Fixed(kLeft - 6) << "\" y=\""
            << Fixed(py(v) + 4) << "\" text-anchor=\"end\" font-size=\"10\">" << Fixed(v) << "</text>\n";
    }
    svg << "<rect x=\"" << Fixed(kLeft) << "\" y=\"" << Fixed(kTop) << "\" width=\"" << Fixed(plotWidth) << "\" height=\""
        << Fixed(kPlotHeight) << "\" fill=\"none\" stroke=\"black\"/>\n<g id=\"bars\">\n";
    for (std::size_t i = 0; i < chart.bars.size(); ++i) {
        const Bar& bar = chart.bars[i];
        const double x = kLeft + kBarStep * static_cast<double>(i) + 4;
        const double value = std::isfinite(bar.value) ? bar.value : 0.0;
        svg << "<rect class=\"bar " << (!bar.pass ? "unjudged" : *bar.pass ? "pass" : "fail") << "\" x=\"" << Fixed(x)
            << "\" y=\"" << Fixed(py(value)) << "\" width=\"" << Fixed(kBarStep - 8) << "\" height=\""
            << Fixed(kTop + kPlotHeight - py(value)) << "\" fill=\"" << Colour(bar.pass) << "\"><title>"
            << XmlEscape(bar.tooltip) << "</title></rect>\n"
            << "<text x=\"" << Fixed(x + (kBarStep - 8) / 2) << "\" y=\"" << Fixed(kTop + kPlotHeight + 10)
            << "\" font-size=\"9\" text-anchor=\"end\" transform=\"rotate(-60 " << Fixed(x + (kBarStep - 8) / 2) << " "
            << Fixed(kTop + kPlotHeight + 10) << ")\">" << XmlEscape(bar.label) << "</text>\n";
    }
    svg << "</g>\n";
    if (chart.limit)
        svg << "<line id=\"limit\" x1=\"" << Fixed(kLeft) << "\" y1=\"" << Fixed(py(*chart.limit)) << "\" x2=\""
            << Fixed(kLeft + plotWidth) << "\" y2=\"" << Fixed(py(*chart.limit)) << "\" stroke=\"" << kFailColour
            << "\" stroke-dasharray=\"5 3\"><title>limit " << Fixed(*chart.limit) << "</title></line>\n";
    svg << "</svg>\n";
    return svg.str();
}

}  // namespace kelvctl
