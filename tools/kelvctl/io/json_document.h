// kelvctl's input JSON (panel descriptions), read by nlohmann-json with the
// line of every value kept, so that a caller can say where a bad field is.
// Strict JSON: no comments, no trailing commas, no duplicate member names.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvctl {

using Json = nlohmann::ordered_json;

// A syntax error at a line (and column) of the input.
class JsonError : public std::runtime_error {
public:
    JsonError(int line, int column, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line), column_(column), message_(message) {}
    int line() const { return line_; }
    int column() const { return column_; }
    const std::string& message() const { return message_; }

private:
    int line_;
    int column_;
    std::string message_;
};

class JsonDocument;

// One value of a parsed document and the line it is on.
class JsonNode {
public:
    const Json& value() const { return *value_; }
    int line() const;
    // "number", "string", "object", "array", "boolean", "null".
    const char* kind() const { return value_->type_name(); }
    // The member of an object of that name, if it has one.
    std::optional<JsonNode> Find(const std::string& name) const;
    // The members of an object in file order, and the items of an array.
    std::vector<std::pair<std::string, JsonNode>> Members() const;
    JsonNode Item(std::size_t index) const;

private:
    friend class JsonDocument;
    JsonNode(const JsonDocument* document, const Json* value, std::string pointer)
        : document_(document), value_(value), pointer_(std::move(pointer)) {}
    const JsonDocument* document_;
    const Json* value_;
    std::string pointer_;  // RFC 6901, "" for the root
};

class JsonDocument {
public:
    // Parses a whole document; throws JsonError.
    explicit JsonDocument(const std::string& text);

    JsonNode root() const { return JsonNode(this, &root_, ""); }

private:
    friend class JsonNode;
    friend class DocumentBuilder;
    Json root_;
    std::map<std::string, int> lines_;  // JSON pointer of each value -> its line
};

// The 1-based line and column of a byte offset of the text.
std::pair<int, int> LineAndColumn(const std::string& text, std::size_t offset);

}  // namespace kelvctl
