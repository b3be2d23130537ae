// A small JSON reader for kelvctl's input files (panel descriptions).
// It keeps the line of every value so that a caller can say where a bad
// field is. Strict JSON: no comments, no trailing commas, no duplicate keys.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kelvctl {

// A syntax error, or a value of the wrong shape, at a line of the input.
class JsonError : public std::runtime_error {
public:
    JsonError(int line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line), message_(message) {}
    int line() const { return line_; }
    const std::string& message() const { return message_; }

private:
    int line_;
    std::string message_;
};

class JsonValue {
public:
    enum class Kind { Null, Boolean, Number, String, Array, Object };

    Kind kind = Kind::Null;
    int line = 1;  // where the value starts
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<JsonValue> items;                            // Array
    std::vector<std::pair<std::string, JsonValue>> members;  // Object, in file order

    bool is(Kind k) const { return kind == k; }
    // The member of an object, or null when it has none of that name.
    const JsonValue* Find(const std::string& name) const;
};

// "number", "string", "object", ... for messages.
const char* KindName(JsonValue::Kind kind);

// Parses a whole document; throws JsonError.
JsonValue ParseJson(const std::string& text);

}  // namespace kelvctl
