#include "panel.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "json_reader.h"
#include "safe_files.h"

namespace kelvctl {

std::array<double, 12> Panel::ToArray() const {
    return {red.X, red.Y, red.Z, green.X, green.Y, green.Z, blue.X, blue.Y, blue.Z, white.X, white.Y, white.Z};
}

std::string ReadWholeFile(const std::string& path) { return ReadRegularFile(path); }

namespace {

const char* const kKnownFields[] = {"name", "comment", "red", "green", "blue", "white", "luminance", "gamma"};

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

// A colour as {"X": .., "Y": .., "Z": ..} or as [X, Y, Z].
Xyz ReadXyz(const std::string& source, const JsonValue& value, const std::string& field) {
    Xyz xyz;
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

std::string DefaultName(const std::string& source) {
    std::string name = source;
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

}  // namespace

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
                       "unknown field (known: name, comment, red, green, blue, white, luminance, gamma)");
    }

    Panel panel;
    panel.name = DefaultName(source);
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
    if (const JsonValue* gamma = root.Find("gamma")) {
        const double value = FiniteNumber(source, *gamma, "gamma");
        if (value < 1.0 || value > 4.0) FieldError(source, gamma->line, "gamma", "expected a number from 1.0 to 4.0");
        panel.gamma = value;
    }
    return panel;
}

Panel LoadPanel(const std::string& path) { return ParsePanel(ReadWholeFile(path), path); }

}  // namespace kelvctl
