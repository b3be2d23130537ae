#include "tools/kelvctl/report/chromaticity_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tools/kelvctl/colour/cie_observer.h"
#include "tools/kelvctl/io/output_files.h"
#include "tools/kelvctl/colour/white_locus.h"

namespace kelvctl {

namespace {

using kelvapi::colour3::Chromaticity;

constexpr double kLeft = 60, kTop = 50, kScale = 640;  // pixels per unit of x and y
constexpr double kMaxX = 0.8, kMaxY = 0.9;
// The column right of the diagram: the chart of distances, then the legend.
constexpr double kChartX = kLeft + kMaxX * kScale + 70, kChartY = kTop + 20, kChartWidth = 250, kChartHeight = 180;
constexpr double kWidth = kChartX + kChartWidth + 30, kHeight = kTop + kMaxY * kScale + 60;
constexpr double kPlanckMarks[] = {1000, 1500, 2000, 3000, 4000, 5000, 6500, 10000};
constexpr double kDaylightMarks[] = {4000, 6500, 25000};
constexpr int kWavelengthMarks[] = {460, 480, 490, 500, 510, 520, 540, 560, 580, 600, 620, 700};
const char kPassColour[] = "#2ca02c", kFailColour[] = "#d62728";

std::string Fixed(double v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", v);
    return text;
}

// Maps chromaticities into a square of pixels.
struct View {
    double x0, y0, span;       // the xy window: [x0, x0 + span] x [y0, y0 + span * h / w]
    double left, top, width, height;
    double X(double x) const { return left + (x - x0) / span * width; }
    double Y(double y) const { return top + height - (y - y0) / span * width; }
    std::string Point(const Chromaticity& c) const { return Fixed(X(c.x)) + "," + Fixed(Y(c.y)); }
    bool Inside(const Chromaticity& c) const {
        return c.x >= x0 && c.x <= x0 + span && c.y >= y0 && c.y <= y0 + span * height / width;
    }
};

View MainView() { return {0.0, 0.0, kMaxX, kLeft, kTop, kMaxX * kScale, kMaxY * kScale}; }

std::vector<Chromaticity> PlanckianPath(double from, double to) {
    std::vector<Chromaticity> path;
    for (double mired = 1e6 / from; mired >= 1e6 / to; mired -= 2.0) path.push_back(PlanckianXy(1e6 / mired));
    path.push_back(PlanckianXy(to));
    return path;
}

std::vector<Chromaticity> DaylightPath(double from, double to) {
    std::vector<Chromaticity> path;
    for (double mired = 1e6 / from; mired >= 1e6 / to; mired -= 2.0) path.push_back(DaylightXy(1e6 / mired));
    path.push_back(DaylightXy(to));
    return path;
}

std::string Polyline(const View& view, const std::vector<Chromaticity>& path, const std::string& attributes) {
    std::string points;
    for (const Chromaticity& c : path) points += (points.empty() ? "" : " ") + view.Point(c);
    return "<polyline fill=\"none\" " + attributes + " points=\"" + points + "\"/>\n";
}

std::string Triangle(const View& view, const GamutTriangle& gamut, const char* id, const std::string& attributes) {
    return "<polygon id=\"" + std::string(id) + "\" fill=\"none\" " + attributes + " points=\"" + view.Point(gamut.red) +
           " " + view.Point(gamut.green) + " " + view.Point(gamut.blue) + "\"><title>" + XmlEscape(gamut.name) +
           "</title></polygon>\n";
}

// A short tick across a locus at a temperature, labelled on one side.
std::string Mark(const View& view, const Chromaticity& at, const Chromaticity& next, double kelvin, double side,
                 const char* cls) {
    const double dx = view.X(next.x) - view.X(at.x), dy = view.Y(next.y) - view.Y(at.y);
    const double length = std::hypot(dx, dy);
    const double nx = length > 0 ? -dy / length : 0, ny = length > 0 ? dx / length : 1;
    const double x = view.X(at.x), y = view.Y(at.y);
    std::ostringstream out;
    out << "<line class=\"" << cls << "\" x1=\"" << Fixed(x - 4 * nx) << "\" y1=\"" << Fixed(y - 4 * ny) << "\" x2=\""
        << Fixed(x + 4 * nx) << "\" y2=\"" << Fixed(y + 4 * ny) << "\" stroke=\"#444444\"/>\n";
    char label[32];
    std::snprintf(label, sizeof(label), "%.0f K", kelvin);
    out << "<text class=\"" << cls << "\" x=\"" << Fixed(x + side * 14 * nx) << "\" y=\"" << Fixed(y + side * 14 * ny + 3)
        << "\" font-size=\"9\" text-anchor=\"middle\" fill=\"#444444\">" << label << "</text>\n";
    return out.str();
}

std::string SpectralLocusSvg(const View& view) {
    const std::vector<SpectralPoint> locus = SpectralLocus(380, 700);
    std::string points;
    for (const SpectralPoint& p : locus) points += (points.empty() ? "" : " ") + view.Point(p.xy);
    std::ostringstream out;
    // Closed by the line of purples.
    out << "<polygon id=\"spectral-locus\" fill=\"#f7f7f7\" stroke=\"black\" stroke-width=\"1.2\" points=\"" << points
        << "\"><title>spectral locus, CIE 1931 2-degree observer, 380-700 nm</title></polygon>\n";
    for (const SpectralPoint& p : locus) {
        if (std::find(std::begin(kWavelengthMarks), std::end(kWavelengthMarks), p.nm) == std::end(kWavelengthMarks)) continue;
        // Labels outward from the white point.
        const double dx = p.xy.x - 0.3127, dy = p.xy.y - 0.3290, d = std::hypot(dx, dy);
        const double x = view.X(p.xy.x) + 16 * dx / d, y = view.Y(p.xy.y) - 16 * dy / d;
        out << "<circle class=\"wavelength\" cx=\"" << Fixed(view.X(p.xy.x)) << "\" cy=\"" << Fixed(view.Y(p.xy.y))
            << "\" r=\"1.5\" fill=\"black\"/>\n"
            << "<text class=\"wavelength\" x=\"" << Fixed(x) << "\" y=\"" << Fixed(y + 3)
            << "\" font-size=\"9\" text-anchor=\"middle\">" << p.nm << "</text>\n";
    }
    return out.str();
}

std::string LociSvg(const View& view, bool marks) {
    std::ostringstream out;
    out << "<g id=\"" << (marks ? "planckian-locus" : "planckian-locus-zoom") << "\">\n"
        << Polyline(view, PlanckianPath(1000, 15000), "stroke=\"#333333\" stroke-width=\"1.2\"");
    if (marks)
        for (double k : kPlanckMarks) out << Mark(view, PlanckianXy(k), PlanckianXy(k * 1.02), k, 1.4, "planckian-mark");
    out << "</g>\n<g id=\"" << (marks ? "daylight-locus" : "daylight-locus-zoom") << "\">\n"
        << Polyline(view, DaylightPath(4000, 25000), "stroke=\"#1f77b4\" stroke-width=\"1\" stroke-dasharray=\"4 2\"");
    if (marks)
        for (double k : kDaylightMarks) out << Mark(view, DaylightXy(k), DaylightXy(k * 1.02), k, -1.8, "daylight-mark");
    out << "</g>\n";
    return out.str();
}

std::string WhitesSvg(const View& view, const std::vector<PlottedWhite>& whites, double radius, bool targets) {
    std::ostringstream out;
    for (const PlottedWhite& w : whites) {
        if (targets && view.Inside(w.target))
            out << "<circle class=\"target\" cx=\"" << Fixed(view.X(w.target.x)) << "\" cy=\"" << Fixed(view.Y(w.target.y))
                << "\" r=\"" << Fixed(radius + 1.5) << "\" fill=\"none\" stroke=\"#888888\" stroke-width=\"0.8\"/>\n";
        if (!view.Inside(w.reached)) continue;
        out << "<circle class=\"white " << (w.pass ? "pass" : "fail") << "\" cx=\"" << Fixed(view.X(w.reached.x))
            << "\" cy=\"" << Fixed(view.Y(w.reached.y)) << "\" r=\"" << Fixed(radius) << "\" fill=\""
            << (w.pass ? kPassColour : kFailColour) << "\"><title>" << XmlEscape(w.label) << "</title></circle>\n";
    }
    return out.str();
}

// Each white's distance to its target against the temperature, with the
// tolerance as a dashed line.
std::string DistanceChartSvg(const ChromaticityPlot& plot) {
    if (plot.whites.empty()) return std::string();
    double k0 = plot.whites.front().kelvin, k1 = k0, top = plot.tolerance * 1.5;
    for (const PlottedWhite& w : plot.whites) {
        k0 = std::min(k0, w.kelvin), k1 = std::max(k1, w.kelvin);
        if (std::isfinite(w.deltaUv)) top = std::max(top, w.deltaUv * 1.1);
    }
    if (!(top > 0)) top = 0.001;
    if (k1 <= k0) k1 = k0 + 1;
    // A little room at both ends, so that the end points are not cut by the frame.
    const double pad = (k1 - k0) * 0.03;
    const double label0 = k0, label1 = k1;
    k0 -= pad, k1 += pad;
    auto px = [&](double k) { return kChartX + (k - k0) / (k1 - k0) * kChartWidth; };
    auto py = [&](double d) { return kChartY + kChartHeight - std::min(d, top) / top * kChartHeight; };
    std::ostringstream out;
    out << "<g id=\"distance-chart\">\n"
        << "<text x=\"" << Fixed(kChartX) << "\" y=\"" << Fixed(kChartY - 8) << "\" font-size=\"12\">distance to the target (uv)</text>\n"
        << "<rect x=\"" << Fixed(kChartX) << "\" y=\"" << Fixed(kChartY) << "\" width=\"" << Fixed(kChartWidth)
        << "\" height=\"" << Fixed(kChartHeight) << "\" fill=\"white\" stroke=\"black\"/>\n";
    for (int i = 0; i <= 4; ++i) {
        const double d = top * i / 4.0;
        char label[32];
        std::snprintf(label, sizeof(label), "%.4f", d);
        out << "<line x1=\"" << Fixed(kChartX) << "\" y1=\"" << Fixed(py(d)) << "\" x2=\"" << Fixed(kChartX + kChartWidth)
            << "\" y2=\"" << Fixed(py(d)) << "\" stroke=\"#e4e4e4\"/>\n<text x=\"" << Fixed(kChartX - 4) << "\" y=\""
            << Fixed(py(d) + 3) << "\" font-size=\"9\" text-anchor=\"end\">" << label << "</text>\n";
    }
    char range[64];
    std::snprintf(range, sizeof(range), "%.0f K", label0);
    out << "<text x=\"" << Fixed(kChartX) << "\" y=\"" << Fixed(kChartY + kChartHeight + 14) << "\" font-size=\"10\">" << range
        << "</text>\n";
    std::snprintf(range, sizeof(range), "%.0f K", label1);
    out << "<text x=\"" << Fixed(kChartX + kChartWidth) << "\" y=\"" << Fixed(kChartY + kChartHeight + 14)
        << "\" font-size=\"10\" text-anchor=\"end\">" << range << "</text>\n"
        << "<line id=\"tolerance\" x1=\"" << Fixed(kChartX) << "\" y1=\"" << Fixed(py(plot.tolerance)) << "\" x2=\""
        << Fixed(kChartX + kChartWidth) << "\" y2=\"" << Fixed(py(plot.tolerance)) << "\" stroke=\"" << kFailColour
        << "\" stroke-dasharray=\"5 3\"><title>tolerance</title></line>\n";
    for (const PlottedWhite& w : plot.whites)
        out << "<circle class=\"distance " << (w.pass ? "pass" : "fail") << "\" cx=\"" << Fixed(px(w.kelvin)) << "\" cy=\""
            << Fixed(py(w.deltaUv)) << "\" r=\"2\" fill=\"" << (w.pass ? kPassColour : kFailColour) << "\"><title>"
            << XmlEscape(w.label) << "</title></circle>\n";
    out << "</g>\n";
    return out.str();
}

std::string AxesSvg(const View& view) {
    std::ostringstream out;
    for (int i = 0; i <= 8; ++i) {
        const double x = view.X(i / 10.0);
        out << "<line x1=\"" << Fixed(x) << "\" y1=\"" << Fixed(view.Y(0)) << "\" x2=\"" << Fixed(x) << "\" y2=\""
            << Fixed(view.Y(kMaxY)) << "\" stroke=\"#e4e4e4\"/>\n<text x=\"" << Fixed(x) << "\" y=\""
            << Fixed(view.Y(0) + 16) << "\" text-anchor=\"middle\">" << Fixed(i / 10.0).substr(0, 3) << "</text>\n";
    }
    for (int i = 0; i <= 9; ++i) {
        const double y = view.Y(i / 10.0);
        out << "<line x1=\"" << Fixed(view.X(0)) << "\" y1=\"" << Fixed(y) << "\" x2=\"" << Fixed(view.X(kMaxX)) << "\" y2=\""
            << Fixed(y) << "\" stroke=\"#e4e4e4\"/>\n<text x=\"" << Fixed(view.X(0) - 8) << "\" y=\"" << Fixed(y + 4)
            << "\" text-anchor=\"end\">" << Fixed(i / 10.0).substr(0, 3) << "</text>\n";
    }
    out << "<rect x=\"" << Fixed(view.X(0)) << "\" y=\"" << Fixed(view.Y(kMaxY)) << "\" width=\"" << Fixed(kMaxX * kScale)
        << "\" height=\"" << Fixed(kMaxY * kScale) << "\" fill=\"none\" stroke=\"black\"/>\n"
        << "<text x=\"" << Fixed(view.X(kMaxX / 2)) << "\" y=\"" << Fixed(view.Y(0) + 36) << "\" text-anchor=\"middle\">x</text>\n"
        << "<text x=\"20\" y=\"" << Fixed(view.Y(kMaxY / 2)) << "\">y</text>\n";
    return out.str();
}

std::string LegendSvg(const ChromaticityPlot& plot) {
    std::ostringstream out;
    const double x = kChartX;
    double y = kChartY + kChartHeight + 50;  // below the chart
    auto line = [&](const std::string& style, const std::string& text) {
        out << "<line x1=\"" << Fixed(x) << "\" y1=\"" << Fixed(y) << "\" x2=\"" << Fixed(x + 22) << "\" y2=\"" << Fixed(y)
            << "\" " << style << "/>\n<text x=\"" << Fixed(x + 28) << "\" y=\"" << Fixed(y + 4) << "\" font-size=\"11\">"
            << XmlEscape(text) << "</text>\n";
        y += 16;
    };
    auto dot = [&](const char* colour, const std::string& text) {
        out << "<circle cx=\"" << Fixed(x + 11) << "\" cy=\"" << Fixed(y) << "\" r=\"3\" fill=\"" << colour << "\"/>\n<text x=\""
            << Fixed(x + 28) << "\" y=\"" << Fixed(y + 4) << "\" font-size=\"11\">" << XmlEscape(text) << "</text>\n";
        y += 16;
    };
    line("stroke=\"#333333\" stroke-width=\"1.2\"", "Planckian locus");
    line("stroke=\"#1f77b4\" stroke-dasharray=\"4 2\"", "CIE daylight locus");
    line("stroke=\"black\" stroke-width=\"1.5\"", "panel: " + plot.panel.name);
    if (plot.target) line("stroke=\"#9467bd\" stroke-width=\"1.5\" stroke-dasharray=\"6 3\"", "target: " + plot.target->name);
    const auto passed = std::count_if(plot.whites.begin(), plot.whites.end(), [](const PlottedWhite& w) { return w.pass; });
    dot(kPassColour, "white reached, pass (" + std::to_string(passed) + ")");
    dot(kFailColour, "white reached, fail (" + std::to_string(plot.whites.size() - static_cast<std::size_t>(passed)) + ")");
    if (!plot.points.empty())
        dot(kPassColour, "greys and primaries read, smaller, red when failing (" + std::to_string(plot.points.size()) + ")");
    out << "<circle cx=\"" << Fixed(x + 11) << "\" cy=\"" << Fixed(y) << "\" r=\"3.5\" fill=\"none\" stroke=\"#888888\"/>\n<text x=\""
        << Fixed(x + 28) << "\" y=\"" << Fixed(y + 4) << "\" font-size=\"11\">the engine's target</text>\n";
    return out.str();
}

std::string StripDeclaration(const std::string& svg) {
    if (svg.compare(0, 5, "<?xml") != 0) return svg;
    const std::size_t end = svg.find("?>");
    return end == std::string::npos ? svg : svg.substr(svg.find_first_not_of("\r\n", end + 2));
}

double Attribute(const std::string& svg, const char* name, double fallback) {
    const std::string key = std::string(" ") + name + "=\"";
    const std::size_t at = svg.find(key);
    if (at == std::string::npos) return fallback;
    return std::atof(svg.c_str() + at + key.size());
}

}  // namespace

std::string ChromaticitySvg(const ChromaticityPlot& plot) {
    const View view = MainView();
    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Fixed(kWidth) << "\" height=\"" << Fixed(kHeight)
        << "\" viewBox=\"0 0 " << Fixed(kWidth) << " " << Fixed(kHeight) << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<title>" << XmlEscape(plot.title) << "</title>\n"
        << "<rect x=\"0\" y=\"0\" width=\"" << Fixed(kWidth) << "\" height=\"" << Fixed(kHeight) << "\" fill=\"white\"/>\n"
        << "<text x=\"" << Fixed(kLeft) << "\" y=\"30\" font-size=\"15\">" << XmlEscape(plot.title) << "</text>\n"
        << AxesSvg(view) << SpectralLocusSvg(view) << LociSvg(view, true)
        << Triangle(view, plot.panel, "panel-gamut", "stroke=\"black\" stroke-width=\"1.5\"");
    if (plot.target)
        svg << Triangle(view, *plot.target, "target-gamut", "stroke=\"#9467bd\" stroke-width=\"1.5\" stroke-dasharray=\"6 3\"");
    if (!plot.points.empty()) svg << "<g id=\"points\">\n" << WhitesSvg(view, plot.points, 1.2, false) << "</g>\n";
    svg << "<g id=\"whites\">\n" << WhitesSvg(view, plot.whites, 2.0, true) << "</g>\n"
        << DistanceChartSvg(plot) << LegendSvg(plot) << "</svg>\n";
    return svg.str();
}

std::string SideBySideSvg(const std::string& left, const std::string& right) {
    const double leftWidth = Attribute(left, "width", 640), leftHeight = Attribute(left, "height", 480);
    const double rightWidth = Attribute(right, "width", 640), rightHeight = Attribute(right, "height", 480);
    const double width = leftWidth + rightWidth, height = std::max(leftHeight, rightHeight);
    std::string rightBody = StripDeclaration(right);
    // The nested document is placed by its x attribute.
    rightBody.insert(4, " x=\"" + Fixed(leftWidth) + "\" y=\"0\"");
    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Fixed(width) << "\" height=\"" << Fixed(height)
        << "\" viewBox=\"0 0 " << Fixed(width) << " " << Fixed(height) << "\">\n"
        << "<rect x=\"0\" y=\"0\" width=\"" << Fixed(width) << "\" height=\"" << Fixed(height) << "\" fill=\"white\"/>\n"
        << StripDeclaration(left) << rightBody << "</svg>\n";
    return svg.str();
}

}  // namespace kelvctl
