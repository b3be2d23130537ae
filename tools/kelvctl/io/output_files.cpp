#include "tools/kelvctl/io/output_files.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tools/kelvctl/panel/panel.h"
#include "tools/kelvctl/io/safe_files.h"

namespace kelvctl {

void WriteFileAtomically(const std::string& path, const std::string& bytes) { OutputFile(path).Commit(bytes); }

namespace {
const char* const kChannelNames[3] = {"red", "green", "blue"};

std::string FormatEntry(double value, bool integer) {
    char text[40];
    if (integer) std::snprintf(text, sizeof(text), "%.0f", value);
    else std::snprintf(text, sizeof(text), "%.17g", value);
    return text;
}
}  // namespace

std::string RampCsv(const std::vector<RampTable>& tables) {
    std::ostringstream out;
    out << "index";
    for (const RampTable& table : tables)
        for (const char* channel : kChannelNames)
            out << "," << (tables.size() > 1 ? table.name + "_" : std::string()) << channel;
    out << "\n";
    const std::size_t rows = tables.empty() ? 0 : tables.front().channel[0].size();
    for (std::size_t i = 0; i < rows; ++i) {
        out << i;
        for (const RampTable& table : tables)
            for (int c = 0; c < 3; ++c) out << "," << FormatEntry(table.channel[c][i], table.integer);
        out << "\n";
    }
    return out.str();
}

std::string Ramps16Csv(const Ramps16& ramps) {
    RampTable table{"ramp", 65535.0, false, true, {}};
    for (int c = 0; c < 3; ++c) table.channel[c].assign(ramps[c].begin(), ramps[c].end());
    return RampCsv({table});
}

namespace {
std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(Trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

// A decimal integer from 0 to max, or false.
bool ParseUnsigned(const std::string& field, unsigned long max, unsigned long& value) {
    if (field.empty() || field.size() > 9) return false;
    for (char c : field)
        if (c < '0' || c > '9') return false;
    value = std::strtoul(field.c_str(), nullptr, 10);
    return value <= max;
}
}  // namespace

Ramps16 ParseRamps16Csv(const std::string& text, const std::string& source) {
    Ramps16 ramps{};
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    int row = 0;
    auto fail = [&](const std::string& message) -> void {
        throw InputError(source + ":" + std::to_string(lineNumber) + ": " + message);
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Trim(line).empty()) continue;
        const std::vector<std::string> fields = SplitFields(line);
        if (lineNumber == 1 && !fields[0].empty() && !(fields[0][0] >= '0' && fields[0][0] <= '9'))
            continue;  // the header line
        if (row >= 256) fail("more than 256 ramp rows (expected indexes 0 to 255)");
        if (fields.size() != 4)
            fail("expected 4 fields (index,red,green,blue), found " + std::to_string(fields.size()));
        unsigned long index = 0;
        if (!ParseUnsigned(fields[0], 255, index) || static_cast<int>(index) != row)
            fail("expected index " + std::to_string(row) + ", found \"" + fields[0] + "\"");
        for (int c = 0; c < 3; ++c) {
            unsigned long value = 0;
            if (!ParseUnsigned(fields[c + 1], 65535, value))
                fail(std::string(kChannelNames[c]) + " value \"" + fields[c + 1] +
                     "\" is not a whole number from 0 to 65535");
            ramps[c][row] = static_cast<uint16_t>(value);
        }
        ++row;
    }
    if (row != 256) {
        lineNumber = std::max(lineNumber, 1);
        fail("expected 256 ramp rows (indexes 0 to 255), found " + std::to_string(row));
    }
    return ramps;
}

std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out.push_back(c);
        }
    }
    return out;
}

namespace {

std::string Fixed(double v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", v);
    return text;
}
}  // namespace

std::string RampSvg(const std::vector<RampTable>& tables, const std::string& title) {
    const double left = 70, top = 50, width = 520, height = 400;
    double top_value = 1.0;
    for (const RampTable& table : tables)
        for (const auto& channel : table.channel)
            for (double v : channel)
                if (std::isfinite(v)) top_value = std::max(top_value, v / table.fullScale);
    top_value = std::min(top_value, 4.0);
    auto px = [&](double x) { return left + x * width; };
    auto py = [&](double y) { return top + height - std::min(y, top_value) / top_value * height; };

    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"660\" height=\"520\" viewBox=\"0 0 660 520\""
        << " font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<title>" << XmlEscape(title) << "</title>\n"
        << "<rect x=\"0\" y=\"0\" width=\"660\" height=\"520\" fill=\"white\"/>\n"
        << "<text x=\"" << Fixed(left) << "\" y=\"30\" font-size=\"15\">" << XmlEscape(title) << "</text>\n";
    for (int i = 0; i <= 4; ++i) {
        const double f = i / 4.0;
        svg << "<line x1=\"" << Fixed(px(f)) << "\" y1=\"" << Fixed(top) << "\" x2=\"" << Fixed(px(f)) << "\" y2=\""
            << Fixed(top + height) << "\" stroke=\"#dddddd\"/>\n"
            << "<text x=\"" << Fixed(px(f)) << "\" y=\"" << Fixed(top + height + 18) << "\" text-anchor=\"middle\">"
            << Fixed(f) << "</text>\n";
        const double v = f * top_value;
        svg << "<line x1=\"" << Fixed(left) << "\" y1=\"" << Fixed(py(v)) << "\" x2=\"" << Fixed(left + width)
            << "\" y2=\"" << Fixed(py(v)) << "\" stroke=\"#dddddd\"/>\n"
            << "<text x=\"" << Fixed(left - 8) << "\" y=\"" << Fixed(py(v) + 4) << "\" text-anchor=\"end\">" << Fixed(v)
            << "</text>\n";
    }
    svg << "<rect x=\"" << Fixed(left) << "\" y=\"" << Fixed(top) << "\" width=\"" << Fixed(width) << "\" height=\""
        << Fixed(height) << "\" fill=\"none\" stroke=\"black\"/>\n"
        << "<text x=\"" << Fixed(left + width / 2) << "\" y=\"" << Fixed(top + height + 40)
        << "\" text-anchor=\"middle\">input level</text>\n"
        << "<text x=\"18\" y=\"" << Fixed(top + height / 2) << "\" text-anchor=\"middle\" transform=\"rotate(-90 18 "
        << Fixed(top + height / 2) << ")\">output (of full scale)</text>\n";

    const char* const colours[3] = {"#d62728", "#2ca02c", "#1f77b4"};
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const RampTable& table = tables[t];
        for (int c = 0; c < 3; ++c) {
            const std::vector<double>& values = table.channel[c];
            svg << "<polyline fill=\"none\" stroke=\"" << colours[c] << "\" stroke-width=\"1.5\"";
            if (t > 0) svg << " stroke-dasharray=\"2 3\"";
            svg << " points=\"";
            const std::size_t n = values.size();
            for (std::size_t i = 0; i < n; ++i) {
                const double x = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
                const double y = std::isfinite(values[i]) ? std::max(0.0, values[i] / table.fullScale) : 0.0;
                svg << (i ? " " : "") << Fixed(px(x)) << "," << Fixed(py(y));
            }
            svg << "\"><title>" << XmlEscape(table.name + " " + kChannelNames[c]) << "</title></polyline>\n";
        }
    }
    // The identity on top, so that a curve lying on it does not hide it.
    svg << "<polyline fill=\"none\" stroke=\"#888888\" stroke-dasharray=\"6 4\" points=\"" << Fixed(px(0)) << ","
        << Fixed(py(0)) << " " << Fixed(px(1)) << "," << Fixed(py(1)) << "\"><title>identity</title></polyline>\n";
    // Legend.
    const double legendX = left + 12, legendY = top + 18;
    for (int c = 0; c < 3; ++c) {
        const double y = legendY + 18 * c;
        svg << "<line x1=\"" << Fixed(legendX) << "\" y1=\"" << Fixed(y) << "\" x2=\"" << Fixed(legendX + 24) << "\" y2=\""
            << Fixed(y) << "\" stroke=\"" << colours[c] << "\" stroke-width=\"2\"/>\n"
            << "<text x=\"" << Fixed(legendX + 30) << "\" y=\"" << Fixed(y + 4) << "\">" << kChannelNames[c] << "</text>\n";
    }
    const double y = legendY + 54;
    svg << "<line x1=\"" << Fixed(legendX) << "\" y1=\"" << Fixed(y) << "\" x2=\"" << Fixed(legendX + 24) << "\" y2=\""
        << Fixed(y) << "\" stroke=\"#888888\" stroke-dasharray=\"6 4\"/>\n"
        << "<text x=\"" << Fixed(legendX + 30) << "\" y=\"" << Fixed(y + 4) << "\">identity</text>\n";
    if (tables.size() > 1)
        svg << "<text x=\"" << Fixed(legendX) << "\" y=\"" << Fixed(y + 20) << "\">solid: " << XmlEscape(tables[0].name)
            << ", dotted: " << XmlEscape(tables[1].name) << "</text>\n";
    svg << "</svg>\n";
    return svg.str();
}

}  // namespace kelvctl
