#include "tools/kelvctl/io/json_document.h"

#include <algorithm>
#include <sstream>

namespace kelvctl {

namespace {

constexpr std::size_t kMaxDepth = 64;

std::string PointerToken(const std::string& name) {
    std::string token;
    for (char c : name) {
        if (c == '~') token += "~0";
        else if (c == '/') token += "~1";
        else token.push_back(c);
    }
    return token;
}

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// "[json.exception.parse_error.101] parse error at line 3, column 3: syntax
// error ..." without the parts kelvctl's own message says already.
std::string BareMessage(const std::string& what) {
    std::string message = what;
    if (!message.empty() && message[0] == '[') {
        const std::size_t close = message.find("] ");
        if (close != std::string::npos) message.erase(0, close + 2);
    }
    if (message.rfind("parse error", 0) == 0) {
        const std::size_t colon = message.find(": ");
        if (colon != std::string::npos) message.erase(0, colon + 2);
    }
    return message;
}

}  // namespace

std::pair<int, int> LineAndColumn(const std::string& text, std::size_t offset) {
    offset = std::min(offset, text.size());
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return {line, static_cast<int>(offset - lineStart) + 1};
}

// nlohmann-json's SAX events build the document and note where each value
// is: the reader's position in the stream is just past the value's token
// (one character further for a number, which ends where the next token
// starts).
class DocumentBuilder : public nlohmann::json_sax<Json> {
public:
    DocumentBuilder(JsonDocument& document, const std::string& text, std::stringbuf& stream)
        : document_(document), text_(text), stream_(stream) {
        lineStarts_.push_back(0);
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') lineStarts_.push_back(i + 1);
    }

    bool null() override { return Place(nullptr); }
    bool boolean(bool value) override { return Place(value); }
    bool number_integer(number_integer_t value) override { return Place(value); }
    bool number_unsigned(number_unsigned_t value) override { return Place(value); }
    bool number_float(number_float_t value, const string_t&) override { return Place(value); }
    bool string(string_t& value) override { return Place(value); }
    bool binary(binary_t&) override { return Fail(Offset(), "binary values are not JSON"); }
    bool start_object(std::size_t) override { return Open(Json::object()); }
    bool start_array(std::size_t) override { return Open(Json::array()); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t& name) override {
        Frame& frame = frames_.back();
        if (frame.container->contains(name)) return Fail(StringStart(Offset()), "duplicate member \"" + name + "\"");
        frame.key = name;
        return true;
    }

    // The position is just past the token that does not fit: the error is
    // where that token starts.
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) override {
        const std::size_t end = std::min(position, text_.size());
        const std::size_t start = token.size() < end ? end - token.size() : 0;
        return Fail(start, BareMessage(error.what()));
    }

    // The error of a parse that stopped, if one did.
    const std::optional<JsonError>& error() const { return error_; }

private:
    struct Frame {
        Json* container;
        std::string pointer;
        std::string key;  // the member being read, in an object
    };

    std::size_t Consumed() { return static_cast<std::size_t>(stream_.pubseekoff(0, std::ios_base::cur, std::ios_base::in)); }

    // Where the token just read ends: its last character, before any space
    // the number's look-ahead reached.
    std::size_t Offset() {
        std::size_t end = std::min(Consumed(), text_.size());
        while (end > 1 && IsJsonSpace(text_[end - 1])) --end;
        return end > 0 ? end - 1 : 0;
    }

    int Line() {
        const std::size_t offset = Offset();
        const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
        return static_cast<int>(next - lineStarts_.begin());
    }

    // The opening quote of the string whose closing quote is at `end`.
    std::size_t StringStart(std::size_t end) const {
        for (std::size_t at = end; at-- > 0;) {
            if (text_[at] != '"') continue;
            std::size_t backslashes = 0;
            while (backslashes < at && text_[at - 1 - backslashes] == '\\') ++backslashes;
            if (backslashes % 2 == 0) return at;
        }
        return end;
    }

    bool Fail(std::size_t offset, const std::string& message) {
        if (!error_) {
            const std::pair<int, int> at = LineAndColumn(text_, offset);
            error_.emplace(at.first, at.second, message);
        }
        return false;
    }

    // Puts a value where the document is at and returns it with its pointer.
    std::pair<Json*, std::string> Put(Json value) {
        if (frames_.empty()) {
            document_.root_ = std::move(value);
            return {&document_.root_, ""};
        }
        Frame& frame = frames_.back();
        if (frame.container->is_object()) {
            Json& slot = (*frame.container)[frame.key];
            slot = std::move(value);
            return {&slot, frame.pointer + "/" + PointerToken(frame.key)};
        }
        const std::string pointer = frame.pointer + "/" + std::to_string(frame.container->size());
        frame.container->push_back(std::move(value));
        return {&frame.container->back(), pointer};
    }

    bool Place(Json value) {
        const int line = Line();
        document_.lines_[Put(std::move(value)).second] = line;
        return true;
    }

    bool Open(Json container) {
        if (frames_.size() >= kMaxDepth) return Fail(Offset(), "nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        const int line = Line();
        const std::pair<Json*, std::string> placed = Put(std::move(container));
        document_.lines_[placed.second] = line;
        frames_.push_back({placed.first, placed.second, std::string()});
        return true;
    }

    bool Close() {
        frames_.pop_back();
        return true;
    }

    JsonDocument& document_;
    const std::string& text_;
    std::stringbuf& stream_;
    std::vector<std::size_t> lineStarts_;  // the offset of each line's first character
    std::vector<Frame> frames_;
    std::optional<JsonError> error_;
};

JsonDocument::JsonDocument(const std::string& text) {
    std::istringstream in(text);
    DocumentBuilder builder(*this, text, *in.rdbuf());
    const bool parsed = Json::sax_parse(in, &builder);
    if (builder.error()) throw *builder.error();
    if (!parsed) throw JsonError(1, 1, "not a JSON document");
}

int JsonNode::line() const {
    const auto found = document_->lines_.find(pointer_);
    return found == document_->lines_.end() ? 1 : found->second;
}

std::optional<JsonNode> JsonNode::Find(const std::string& name) const {
    if (!value_->is_object()) return std::nullopt;
    const auto found = value_->find(name);
    if (found == value_->end()) return std::nullopt;
    return JsonNode(document_, &*found, pointer_ + "/" + PointerToken(name));
}

std::vector<std::pair<std::string, JsonNode>> JsonNode::Members() const {
    std::vector<std::pair<std::string, JsonNode>> members;
    if (!value_->is_object()) return members;
    for (auto it = value_->begin(); it != value_->end(); ++it)
        members.emplace_back(it.key(), JsonNode(document_, &it.value(), pointer_ + "/" + PointerToken(it.key())));
    return members;
}

JsonNode JsonNode::Item(std::size_t index) const {
    return JsonNode(document_, &value_->at(index), pointer_ + "/" + std::to_string(index));
}

}  // namespace kelvctl
