#include "tools/kelvctl/io/json_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "tools/kelvctl/io/utf8.h"

namespace kelvctl {

const JsonValue* JsonValue::Find(const std::string& name) const {
    for (const auto& member : members)
        if (member.first == name) return &member.second;
    return nullptr;
}

const char* KindName(JsonValue::Kind kind) {
    switch (kind) {
        case JsonValue::Kind::Null: return "null";
        case JsonValue::Kind::Boolean: return "boolean";
        case JsonValue::Kind::Number: return "number";
        case JsonValue::Kind::String: return "string";
        case JsonValue::Kind::Array: return "array";
        case JsonValue::Kind::Object: return "object";
    }
    return "value";
}

namespace {

// Deep enough for any panel file, shallow enough that hostile nesting cannot
// exhaust the stack.
constexpr int kMaxDepth = 64;

class Parser {
public:
    explicit Parser(const std::string& text) : text_(text) {}

    JsonValue Document() {
        SkipSpace();
        JsonValue value = Value(0);
        SkipSpace();
        if (pos_ < text_.size()) Fail("unexpected text after the end of the document");
        return value;
    }

private:
    const std::string& text_;
    std::size_t pos_ = 0;
    int line_ = 1;

    [[noreturn]] void Fail(const std::string& message) const { throw JsonError(line_, message); }

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    void SkipSpace() {
        while (!AtEnd()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return;
            }
            ++pos_;
        }
    }

    void Expect(char c, const char* what) {
        SkipSpace();
        if (Peek() != c) Fail(std::string("expected ") + what + Found());
        ++pos_;
    }

    std::string Found() const {
        if (AtEnd()) return ", found the end of the file";
        const unsigned char c = static_cast<unsigned char>(text_[pos_]);
        if (c < 0x20 || c >= 0x7F) return ", found byte " + std::to_string(c);
        return std::string(", found '") + static_cast<char>(c) + "'";
    }

    JsonValue Value(int depth) {
        if (depth > kMaxDepth) Fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        SkipSpace();
        JsonValue value;
        value.line = line_;
        const char c = Peek();
        if (c == '{') {
            Object(value, depth);
        } else if (c == '[') {
            Array(value, depth);
        } else if (c == '"') {
            value.kind = JsonValue::Kind::String;
            value.text = String();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            value.kind = JsonValue::Kind::Number;
            value.number = Number();
        } else if (Literal("true")) {
            value.kind = JsonValue::Kind::Boolean;
            value.boolean = true;
        } else if (Literal("false")) {
            value.kind = JsonValue::Kind::Boolean;
        } else if (Literal("null")) {
            value.kind = JsonValue::Kind::Null;
        } else {
            Fail("expected a value" + Found());
        }
        return value;
    }

    bool Literal(const char* word) {
        const std::string w(word);
        if (text_.compare(pos_, w.size(), w) != 0) return false;
        pos_ += w.size();
        return true;
    }

    void Object(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Object;
        ++pos_;  // '{'
        SkipSpace();
        if (Peek() == '}') {
            ++pos_;
            return;
        }
        for (;;) {
            SkipSpace();
            if (Peek() != '"') Fail("expected a member name in double quotes" + Found());
            const int nameLine = line_;
            std::string name = String();
            if (value.Find(name) != nullptr) throw JsonError(nameLine, "duplicate member \"" + name + "\"");
            Expect(':', "':' after the member name");
            JsonValue member = Value(depth + 1);
            value.members.emplace_back(std::move(name), std::move(member));
            SkipSpace();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            if (Peek() == '}') {
                ++pos_;
                return;
            }
            Fail("expected ',' or '}' in an object" + Found());
        }
    }

    void Array(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Array;
        ++pos_;  // '['
        SkipSpace();
        if (Peek() == ']') {
            ++pos_;
            return;
        }
        for (;;) {
            value.items.push_back(Value(depth + 1));
            SkipSpace();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            if (Peek() == ']') {
                ++pos_;
                return;
            }
            Fail("expected ',' or ']' in an array" + Found());
        }
    }

    unsigned HexDigits() {
        if (pos_ + 4 > text_.size()) Fail("incomplete \\u escape");
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            code <<= 4;
            if (c >= '0' && c <= '9') code |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') code |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') code |= static_cast<unsigned>(c - 'A' + 10);
            else Fail("bad hex digit in a \\u escape");
        }
        return code;
    }

    std::string String() {
        ++pos_;  // '"'
        std::string out;
        for (;;) {
            if (AtEnd()) Fail("unterminated string");
            const char c = text_[pos_++];
            if (c == '"') return out;
            if (static_cast<unsigned char>(c) < 0x20) Fail("control character inside a string (strings end on their line)");
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (AtEnd()) Fail("unterminated string");
            const char e = text_[pos_++];
            switch (e) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': {
                    unsigned code = HexDigits();
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        if (text_.compare(pos_, 2, "\\u") != 0) Fail("unpaired surrogate in a \\u escape");
                        pos_ += 2;
                        const unsigned low = HexDigits();
                        if (low < 0xDC00 || low > 0xDFFF) Fail("unpaired surrogate in a \\u escape");
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code <= 0xDFFF) {
                        Fail("unpaired surrogate in a \\u escape");
                    }
                    AppendUtf8(out, code);
                    break;
                }
                default: Fail(std::string("unknown escape \\") + e);
            }
        }
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    double Number() {
        const std::size_t start = pos_;
        if (Peek() == '-') ++pos_;
        if (Peek() == '0') {
            ++pos_;
        } else if (IsDigit(Peek())) {
            while (IsDigit(Peek())) ++pos_;
        } else {
            Fail("bad number: a digit must follow '-'");
        }
        if (Peek() == '.') {
            ++pos_;
            if (!IsDigit(Peek())) Fail("bad number: a digit must follow '.'");
            while (IsDigit(Peek())) ++pos_;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos_;
            if (Peek() == '+' || Peek() == '-') ++pos_;
            if (!IsDigit(Peek())) Fail("bad number: a digit must follow the exponent");
            while (IsDigit(Peek())) ++pos_;
        }
        if (IsDigit(Peek())) Fail("bad number: leading zeros are not allowed");
        // The grammar is checked above; strtod (in the "C" locale kelvctl
        // never leaves) converts the checked text.
        const std::string digits = text_.substr(start, pos_ - start);
        errno = 0;
        const double value = std::strtod(digits.c_str(), nullptr);
        if (errno == ERANGE && std::isinf(value)) Fail("number out of range: " + digits);
        return value;
    }
};

}  // namespace

JsonValue ParseJson(const std::string& text) {
    Parser parser(text);
    return parser.Document();
}

}  // namespace kelvctl
