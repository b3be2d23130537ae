#include "tools/kelvctl/panel/panel.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/kelvctl/io/json_reader.h"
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

double FiniteNumber(const std::string& source, const JsonValue& value, const std::string& field) {
    if (!value.is(JsonValue::Kind::Number))
        FieldError(source, value.line, field, std::string("expected a number, found ") + KindName(value.kind));
    if (!std::isfinite(value.number)) FieldError(source, value.line, field, "the number is not finite");
    return value.number;
}

// A colour as chromaticity and luminance, {"x": .., "y": .., "Y": ..}.
Xyz ReadXyY(const std::string& source, const JsonValue& value, const std::string& field) {
    for (const auto& member : value.members)
        if (member.first != "x" && member.first != "y" && member.first != "Y")
            FieldError(source, member.second.line, field + "." + member.first, "unknown member (expected x, y and Y)");
    double xyY[3] = {};
    const char* names[3] = {"x", "y", "Y"};
    for (int i = 0; i < 3; ++i) {
        const JsonValue* component = value.Find(names[i]);
        if (component == nullptr) FieldError(source, value.line, field, std::string("missing member ") + names[i]);
        xyY[i] = FiniteNumber(source, *component, field + "." + names[i]);
    }
    if (xyY[0] < 0 || xyY[1] <= 0 || xyY[0] + xyY[1] > 1)
        FieldError(source, value.line, field, "x and y must be a chromaticity: x >= 0, y > 0, x + y <= 1");
    if (xyY[2] <= 0) FieldError(source, value.line, field, "Y must be greater than 0");
    return {xyY[0] / xyY[1] * xyY[2], xyY[2], (1.0 - xyY[0] - xyY[1]) / xyY[1] * xyY[2]};
}

// A colour as {"X": .., "Y": .., "Z": ..}, as [X, Y, Z] or as xyY.
Xyz ReadXyz(const std::string& source, const JsonValue& value, const std::string& field) {
    Xyz xyz;
    if (value.is(JsonValue::Kind::Object) && (value.Find("x") != nullptr || value.Find("y") != nullptr))
        return ReadXyY(source, value, field);
    if (value.is(JsonValue::Kind::Array)) {
        if (value.items.size() != 3)
            FieldError(source, value.line, field,
                       "expected [X, Y, Z], found " + std::to_string(value.items.size()) + " numbers");
        xyz.X = FiniteNumber(source, value.items[0], field + "[0]");
        xyz.Y = FiniteNumber(source, value.items[1], field + "[1]");
        xyz.Z = FiniteNumber(source, value.items[2], field + "[2]");
    } else if (value.is(JsonValue::Kind::Object)) {
        for (const auto& member : value.members)
            if (member.first != "X" && member.first != "Y" && member.first != "Z")
                FieldError(source, member.second.line, field + "." + member.first,
                           "unknown member (expected X, Y and Z)");
        const char* names[3] = {"X", "Y", "Z"};
        double* slots[3] = {&xyz.X, &xyz.Y, &xyz.Z};
        for (int i = 0; i < 3; ++i) {
            const JsonValue* component = value.Find(names[i]);
            if (component == nullptr) FieldError(source, value.line, field, std::string("missing member ") + names[i]);
            *slots[i] = FiniteNumber(source, *component, field + "." + names[i]);
        }
    } else {
        FieldError(source, value.line, field,
                   std::string("expected {\"X\":..,\"Y\":..,\"Z\":..} or [X, Y, Z], found ") + KindName(value.kind));
    }
    if (xyz.X < 0 || xyz.Y < 0 || xyz.Z < 0) FieldError(source, value.line, field, "XYZ components must not be negative");
    if (xyz.Y <= 0) FieldError(source, value.line, field, "Y must be greater than 0");
    return xyz;
}

double PanelGamma(const std::string& source, const JsonValue& value, const std::string& field) {
    const double gamma = FiniteNumber(source, value, field);
    if (gamma < 1.0 || gamma > 4.0) FieldError(source, value.line, field, "expected a number from 1.0 to 4.0");
    return gamma;
}

// "transfer": "srgb" (the sRGB curve, the default) or a number, the panel's
// pure-power gamma.
std::optional<double> ReadTransfer(const std::string& source, const JsonValue& value) {
    if (value.is(JsonValue::Kind::String)) {
        if (value.text != "srgb")
            FieldError(source, value.line, "transfer", "expected \"srgb\" or a gamma from 1.0 to 4.0, found \"" + value.text + "\"");
        return std::nullopt;
    }
    if (!value.is(JsonValue::Kind::Number))
        FieldError(source, value.line, "transfer",
                   std::string("expected \"srgb\" or a gamma from 1.0 to 4.0, found ") + KindName(value.kind));
    return PanelGamma(source, value, "transfer");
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
    JsonValue root;
    try {
        root = ParseJson(text);
    } catch (const JsonError& error) {
        throw InputError(source + ":" + std::to_string(error.line()) + ": malformed JSON: " + error.message());
    }
    if (!root.is(JsonValue::Kind::Object))
        throw InputError(source + ":" + std::to_string(root.line) + ": the panel description must be a JSON object, found " +
                         KindName(root.kind));

    for (const auto& member : root.members) {
        bool known = false;
        for (const char* name : kKnownFields) known = known || member.first == name;
        if (!known)
            FieldError(source, member.second.line, member.first,
                       "unknown field (known: name, comment, red, green, blue, white, luminance, gamma, transfer)");
    }

    Panel panel;
    panel.name = NameFromFileName(source);
    if (const JsonValue* name = root.Find("name")) {
        if (!name->is(JsonValue::Kind::String))
            FieldError(source, name->line, "name", std::string("expected a string, found ") + KindName(name->kind));
        if (name->text.empty()) FieldError(source, name->line, "name", "must not be empty");
        panel.name = name->text;
    }

    struct Primary {
        const char* field;
        Xyz* slot;
    } primaries[] = {{"red", &panel.red}, {"green", &panel.green}, {"blue", &panel.blue}, {"white", &panel.white}};
    for (const Primary& primary : primaries) {
        const JsonValue* value = root.Find(primary.field);
        if (value == nullptr) FieldError(source, root.line, primary.field, "missing (red, green, blue and white are required)");
        *primary.slot = ReadXyz(source, *value, primary.field);
    }

    if (const JsonValue* luminance = root.Find("luminance")) {
        const double value = FiniteNumber(source, *luminance, "luminance");
        if (value <= 0 || value > 10000)
            FieldError(source, luminance->line, "luminance", "expected cd/m2 greater than 0 and at most 10000");
        panel.luminance = value;
    }
    if (const JsonValue* gamma = root.Find("gamma")) panel.gamma = PanelGamma(source, *gamma, "gamma");
    if (const JsonValue* transfer = root.Find("transfer")) {
        if (panel.gamma) FieldError(source, transfer->line, "transfer", "give either \"transfer\" or \"gamma\", not both");
        panel.gamma = ReadTransfer(source, *transfer);
    }
    RefuseClockwisePrimaries(panel, source);
    return panel;
}

Panel LoadPanel(const std::string& path) { return ParsePanel(ReadWholeFile(path), path); }

}  // namespace kelvctl
