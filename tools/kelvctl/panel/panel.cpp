#include "tools/kelvctl/panel/panel.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/kelvctl/colour/colorimetry.h"
#include "tools/kelvctl/io/json_document.h"
#include "tools/kelvctl/io/safe_files.h"

namespace kelvctl {

std::array<double, 12> Panel::ToArray() const {
    return {red.X, red.Y, red.Z, green.X, green.Y, green.Z, blue.X, blue.Y, blue.Z, white.X, white.Y, white.Z};
}

std::string ReadWholeFile(const std::string& path) { return ReadRegularFile(path); }

namespace {

const char* const kKnownFields[] = {"name", "comment", "red", "green", "blue", "white", "luminance", "gamma", "transfer"};

[[noreturn]] void FieldError(const std::string& source, int line, const std::string& field, const std::string& message) {
    std::ostringstream out;
    out << source << ":" << line << ": field \"" << field << "\": " << message;
    throw InputError(out.str());
}

double FiniteNumber(const std::string& source, const JsonNode& node, const std::string& field) {
    if (!node.value().is_number())
        FieldError(source, node.line(), field, std::string("expected a number, found ") + node.kind());
    const double number = node.value().get<double>();
    if (!std::isfinite(number)) FieldError(source, node.line(), field, "the number is not finite");
    return number;
}

// A colour as read: XYZ, or a primary's chromaticity alone (its Y comes from
// the white, see SolvePrimaryLuminances).
struct ColourRead {
    Xyz xyz;
    std::optional<Chromaticity> xyOnly;
    int line = 1;
};

// A colour as chromaticity and luminance, {"x": .., "y": .., "Y": ..}; a
// primary may leave Y out.
ColourRead ReadXyY(const std::string& source, const JsonNode& node, const std::string& field, bool primary) {
    for (const auto& member : node.Members())
        if (member.first != "x" && member.first != "y" && member.first != "Y")
            FieldError(source, member.second.line(), field + "." + member.first, "unknown member (expected x, y and Y)");
    double xyY[3] = {};
    const char* names[3] = {"x", "y", "Y"};
    const bool withY = node.Find("Y").has_value();
    for (int i = 0; i < (withY || !primary ? 3 : 2); ++i) {
        const std::optional<JsonNode> component = node.Find(names[i]);
        if (!component) {
            FieldError(source, node.line(), field,
                       std::string("missing member ") + names[i] +
                           (i == 2 ? " (the white needs its Y; a primary may give x and y alone when the white is given)" : ""));
        }
        xyY[i] = FiniteNumber(source, *component, field + "." + names[i]);
    }
    if (xyY[0] < 0 || xyY[1] <= 0 || xyY[0] + xyY[1] > 1)
        FieldError(source, node.line(), field, "x and y must be a chromaticity: x >= 0, y > 0, x + y <= 1");
    ColourRead colour;
    colour.line = node.line();
    if (!withY) {
        colour.xyOnly = Chromaticity{xyY[0], xyY[1]};
        return colour;
    }
    if (xyY[2] <= 0) FieldError(source, node.line(), field, "Y must be greater than 0");
    colour.xyz = {xyY[0] / xyY[1] * xyY[2], xyY[2], (1.0 - xyY[0] - xyY[1]) / xyY[1] * xyY[2]};
    return colour;
}

// A colour as {"X": .., "Y": .., "Z": ..}, as [X, Y, Z] or as xyY.
ColourRead ReadXyz(const std::string& source, const JsonNode& node, const std::string& field, bool primary) {
    const Json& value = node.value();
    if (value.is_object() && (node.Find("x") || node.Find("y"))) return ReadXyY(source, node, field, primary);
    ColourRead colour;
    colour.line = node.line();
    Xyz& xyz = colour.xyz;
    if (value.is_array()) {
        if (value.size() != 3)
            FieldError(source, node.line(), field, "expected [X, Y, Z], found " + std::to_string(value.size()) + " numbers");
        xyz.X = FiniteNumber(source, node.Item(0), field + "[0]");
        xyz.Y = FiniteNumber(source, node.Item(1), field + "[1]");
        xyz.Z = FiniteNumber(source, node.Item(2), field + "[2]");
    } else if (value.is_object()) {
        for (const auto& member : node.Members())
            if (member.first != "X" && member.first != "Y" && member.first != "Z")
                FieldError(source, member.second.line(), field + "." + member.first, "unknown member (expected X, Y and Z)");
        const char* names[3] = {"X", "Y", "Z"};
        double* slots[3] = {&xyz.X, &xyz.Y, &xyz.Z};
        for (int i = 0; i < 3; ++i) {
            const std::optional<JsonNode> component = node.Find(names[i]);
            if (!component) FieldError(source, node.line(), field, std::string("missing member ") + names[i]);
            *slots[i] = FiniteNumber(source, *component, field + "." + names[i]);
        }
    } else {
        FieldError(source, node.line(), field,
                   std::string("expected {\"X\":..,\"Y\":..,\"Z\":..} or [X, Y, Z], found ") + node.kind());
    }
    if (xyz.X < 0 || xyz.Y < 0 || xyz.Z < 0) FieldError(source, node.line(), field, "XYZ components must not be negative");
    if (xyz.Y <= 0) FieldError(source, node.line(), field, "Y must be greater than 0");
    return colour;
}

// The three primaries (colours[0..2]) given by chromaticity alone take the luminances that make red +
// green + blue add up to the white's XYZ, as SMPTE RP 177 derives a panel's
// matrix from its chromaticities and white.
void SolvePrimaryLuminances(const std::string& source, const ColourRead* primaries, const char* const* fields,
                            const Xyz& white, Panel& panel) {
    Mat3 unitLuminance{};
    for (int c = 0; c < 3; ++c) {
        const Vec3 xyz = XyzFromChromaticity(*primaries[c].xyOnly);
        for (int row = 0; row < 3; ++row) unitLuminance[row][c] = xyz[row];
    }
    const std::optional<Mat3> inverse = Inverse(unitLuminance);
    if (!inverse)
        FieldError(source, primaries[0].line, fields[0],
                   "the chromaticities of red, green and blue are collinear: their Y cannot be solved from the white");
    const Vec3 luminance = Multiply(*inverse, Vec3{white.X, white.Y, white.Z});
    Xyz* slots[3] = {&panel.red, &panel.green, &panel.blue};
    for (int c = 0; c < 3; ++c) {
        if (!(luminance[c] > 0))
            FieldError(source, primaries[c].line, fields[c],
                       "no positive Y for this primary adds up to the white: the white lies outside the triangle of "
                       "red, green and blue");
        const Vec3 xyz = XyzFromChromaticity(*primaries[c].xyOnly);
        *slots[c] = {xyz[0] * luminance[c], xyz[1] * luminance[c], xyz[2] * luminance[c]};
    }
}

double PanelGamma(const std::string& source, const JsonNode& node, const std::string& field) {
    const double gamma = FiniteNumber(source, node, field);
    if (gamma < 1.0 || gamma > 4.0) FieldError(source, node.line(), field, "expected a number from 1.0 to 4.0");
    return gamma;
}

// "transfer": "srgb" (the sRGB curve, the default) or a number, the panel's
// pure-power gamma.
std::optional<double> ReadTransfer(const std::string& source, const JsonNode& node) {
    if (node.value().is_string()) {
        const std::string text = node.value().get<std::string>();
        if (text != "srgb")
            FieldError(source, node.line(), "transfer", "expected \"srgb\" or a gamma from 1.0 to 4.0, found \"" + text + "\"");
        return std::nullopt;
    }
    if (!node.value().is_number())
        FieldError(source, node.line(), "transfer", std::string("expected \"srgb\" or a gamma from 1.0 to 4.0, found ") + node.kind());
    return PanelGamma(source, node, "transfer");
}

// Every real gamut's primaries run counter-clockwise in xy; a file whose
// run the other way has two of them in each other's place, and a ramp made
// for it would tint the white.
void RefuseClockwisePrimaries(const Panel& panel, const std::string& source) {
    double xy[3][2];
    const Xyz* colours[3] = {&panel.red, &panel.green, &panel.blue};
    for (int c = 0; c < 3; ++c) {
        const double sum = colours[c]->X + colours[c]->Y + colours[c]->Z;
        if (!(sum > 0) || !std::isfinite(sum)) return;  // the panel checks name what is wrong with these
        xy[c][0] = colours[c]->X / sum;
        xy[c][1] = colours[c]->Y / sum;
    }
    const double turn = (xy[1][0] - xy[0][0]) * (xy[2][1] - xy[0][1]) - (xy[1][1] - xy[0][1]) * (xy[2][0] - xy[0][0]);
    if (turn >= 0) return;
    char text[256];
    std::snprintf(text, sizeof(text),
                  ": the primaries run clockwise in xy (red x %.4f y %.4f, green x %.4f y %.4f, blue x %.4f y %.4f): "
                  "two of them are in each other's place",
                  xy[0][0], xy[0][1], xy[1][0], xy[1][1], xy[2][0], xy[2][1]);
    throw InputError(source + text);
}

}  // namespace

std::string NameFromFileName(const std::string& source) {
    std::string name = source;
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

Panel ParsePanel(const std::string& text, const std::string& source) {
    std::optional<JsonDocument> document;
    try {
        document.emplace(text);
    } catch (const JsonError& error) {
        throw InputError(source + ":" + std::to_string(error.line()) + ":" + std::to_string(error.column()) +
                         ": malformed JSON: " + error.message());
    }
    const JsonNode root = document->root();
    if (!root.value().is_object())
        throw InputError(source + ":" + std::to_string(root.line()) + ": the panel description must be a JSON object, found " +
                         root.kind());

    for (const auto& member : root.Members()) {
        bool known = false;
        for (const char* name : kKnownFields) known = known || member.first == name;
        if (!known)
            FieldError(source, member.second.line(), member.first,
                       "unknown field (known: name, comment, red, green, blue, white, luminance, gamma, transfer)");
    }

    Panel panel;
    panel.name = NameFromFileName(source);
    if (const std::optional<JsonNode> name = root.Find("name")) {
        if (!name->value().is_string()) FieldError(source, name->line(), "name", std::string("expected a string, found ") + name->kind());
        panel.name = name->value().get<std::string>();
        if (panel.name.empty()) FieldError(source, name->line(), "name", "must not be empty");
    }

    const char* const fields[4] = {"red", "green", "blue", "white"};
    ColourRead colours[4];
    for (int c = 0; c < 4; ++c) {
        const std::optional<JsonNode> value = root.Find(fields[c]);
        if (!value) FieldError(source, root.line(), fields[c], "missing (red, green, blue and white are required)");
        colours[c] = ReadXyz(source, *value, fields[c], c < 3);
    }
    const int xyOnly = int(colours[0].xyOnly.has_value()) + int(colours[1].xyOnly.has_value()) + int(colours[2].xyOnly.has_value());
    if (xyOnly == 0) {
        panel.red = colours[0].xyz;
        panel.green = colours[1].xyz;
        panel.blue = colours[2].xyz;
    } else if (xyOnly == 3) {
        SolvePrimaryLuminances(source, colours, fields, colours[3].xyz, panel);
    } else {
        for (int c = 0; c < 3; ++c)
            if (colours[c].xyOnly)
                FieldError(source, colours[c].line, fields[c],
                           "missing member Y: give x and y alone for all of red, green and blue (their Y then come "
                           "from the white) or Y for each");
    }
    panel.white = colours[3].xyz;

    if (const std::optional<JsonNode> luminance = root.Find("luminance")) {
        const double value = FiniteNumber(source, *luminance, "luminance");
        if (value <= 0 || value > 10000)
            FieldError(source, luminance->line(), "luminance", "expected cd/m2 greater than 0 and at most 10000");
        panel.luminance = value;
    }
    if (const std::optional<JsonNode> gamma = root.Find("gamma")) panel.gamma = PanelGamma(source, *gamma, "gamma");
    if (const std::optional<JsonNode> transfer = root.Find("transfer")) {
        if (panel.gamma) FieldError(source, transfer->line(), "transfer", "give either \"transfer\" or \"gamma\", not both");
        panel.gamma = ReadTransfer(source, *transfer);
    }
    RefuseClockwisePrimaries(panel, source);
    return panel;
}

Panel LoadPanel(const std::string& path) { return ParsePanel(ReadWholeFile(path), path); }

}  // namespace kelvctl
