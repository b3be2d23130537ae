#include "tools/kelvctl/measure/cgats.h"

#include <cstdlib>
#include <set>

#include "tools/kelvctl/panel/panel.h"

namespace kelvctl {

namespace {

// A .ti3 of a dense chart holds a few thousand rows; far more is not a
// reading file.
constexpr std::size_t kMaxRows = 200000;
constexpr std::size_t kMaxFields = 200;

const std::set<std::string>& StandardKeywords() {
    static const std::set<std::string> names = {"DESCRIPTOR", "ORIGINATOR", "CREATED", "KEYWORD", "NUMBER_OF_FIELDS",
                                                "NUMBER_OF_SETS", "INSTRUMENTATION", "MEASUREMENT_SOURCE",
                                                "PRINT_CONDITIONS", "MANUFACTURER", "PROD_DATE", "SERIAL", "MATERIAL",
                                                "FILTER", "WEIGHTING_FUNCTION", "SAMPLE_BACKING", "MEASUREMENT_GEOMETRY"};
    return names;
}

class LineTokens {
public:
    LineTokens(const std::string& source, std::size_t line) : source_(source), line_(line) {}

    // Words and quoted strings; a '#' outside quotes starts a comment.
    std::vector<std::string> Split(const std::string& text) const {
        std::vector<std::string> tokens;
        std::size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (c == '#') {
                break;
            } else if (c == '"') {
                const std::size_t end = text.find('"', i + 1);
                if (end == std::string::npos) Fail("a quoted value is not closed");
                tokens.push_back(text.substr(i + 1, end - i - 1));
                i = end + 1;
            } else {
                std::size_t end = i;
                while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r') ++end;
                tokens.push_back(text.substr(i, end - i));
                i = end;
            }
        }
        return tokens;
    }

    [[noreturn]] void Fail(const std::string& why) const {
        throw InputError(source_ + ":" + std::to_string(line_) + ": " + why);
    }

private:
    const std::string& source_;
    std::size_t line_;
};

bool Printable(const std::string& text) {
    for (char c : text)
        if (c < 0x21 || c > 0x7E) return false;
    return true;
}

// A line quoted in a message, unless it is not text.
std::string Shown(const std::string& line) {
    for (char c : line)
        if ((c < 0x20 || c > 0x7E) && c != '\t' && c != '\r') return "a line that is not text";
    return "\"" + line.substr(0, 80) + "\"";
}

std::optional<std::size_t> CountValue(const std::string& text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    return static_cast<std::size_t>(std::strtoul(text.c_str(), nullptr, 10));
}

enum class Section { Header, Format, Data };

struct TableBuilder {
    CgatsTable table;
    std::optional<std::size_t> declaredFields, declaredSets;
    std::size_t startLine = 0;
    bool formatSeen = false, dataSeen = false;
};

void FinishTable(const TableBuilder& builder, const std::string& source, std::vector<CgatsTable>& tables) {
    const LineTokens at(source, builder.startLine);
    const CgatsTable& t = builder.table;
    if (!builder.formatSeen) at.Fail("table " + t.identifier + " has no BEGIN_DATA_FORMAT section");
    if (!builder.dataSeen) at.Fail("table " + t.identifier + " has no BEGIN_DATA section");
    if (builder.declaredSets && *builder.declaredSets != t.rows.size())
        at.Fail("table " + t.identifier + " declares NUMBER_OF_SETS " + std::to_string(*builder.declaredSets) + " but holds " +
                std::to_string(t.rows.size()) + " rows");
    tables.push_back(t);
}

}  // namespace

std::optional<std::size_t> CgatsTable::Field(const std::string& name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == name) return i;
    return std::nullopt;
}

std::optional<std::string> CgatsTable::Keyword(const std::string& name) const {
    for (const auto& keyword : keywords)
        if (keyword.first == name) return keyword.second;
    return std::nullopt;
}

std::vector<CgatsTable> ParseCgats(const std::string& text, const std::string& source) {
    std::vector<CgatsTable> tables;
    std::optional<TableBuilder> current;
    Section section = Section::Header;
    std::size_t lineNumber = 0, begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        ++lineNumber;
        const LineTokens at(source, lineNumber);
        const std::vector<std::string> tokens = at.Split(line);
        if (tokens.empty()) continue;
        const std::string& head = tokens.front();

        if (section == Section::Format) {
            if (head == "END_DATA_FORMAT") {
                if (current->table.fields.empty()) at.Fail("the data format names no fields");
                if (current->declaredFields && *current->declaredFields != current->table.fields.size())
                    at.Fail("NUMBER_OF_FIELDS is " + std::to_string(*current->declaredFields) + " but the format names " +
                            std::to_string(current->table.fields.size()));
                section = Section::Header;
                continue;
            }
            for (const std::string& field : tokens) {
                if (current->table.Field(field)) at.Fail("the data format names " + field + " twice");
                current->table.fields.push_back(field);
            }
            if (current->table.fields.size() > kMaxFields) at.Fail("more than " + std::to_string(kMaxFields) + " fields");
            continue;
        }
        if (section == Section::Data) {
            if (head == "END_DATA") {
                section = Section::Header;
                continue;
            }
            if (tokens.size() != current->table.fields.size())
                at.Fail("a row has " + std::to_string(tokens.size()) + " values where the format names " +
                        std::to_string(current->table.fields.size()) + " fields");
            if (current->table.rows.size() >= kMaxRows) at.Fail("more than " + std::to_string(kMaxRows) + " rows");
            current->table.rows.push_back(tokens);
            continue;
        }

        // A new table starts with its identifier: the first line of the
        // file, or any line after a table's data.
        if (!current || current->dataSeen) {
            if (current) FinishTable(*current, source, tables);
            if (tokens.size() != 1 || !Printable(head) || StandardKeywords().count(head) || head.rfind("BEGIN_", 0) == 0)
                at.Fail("expected a CGATS file identifier such as CTI3, found " + Shown(line));
            current = TableBuilder();
            current->table.identifier = head;
            current->startLine = lineNumber;
            continue;
        }
        if (head == "BEGIN_DATA_FORMAT") {
            if (current->formatSeen) at.Fail("a second BEGIN_DATA_FORMAT in one table");
            current->formatSeen = true;
            section = Section::Format;
            continue;
        }
        if (head == "BEGIN_DATA") {
            if (!current->formatSeen) at.Fail("BEGIN_DATA before the data format");
            current->dataSeen = true;
            section = Section::Data;
            continue;
        }
        if (head == "END_DATA" || head == "END_DATA_FORMAT") at.Fail(head + " without its BEGIN");
        if (head == "KEYWORD") continue;  // a declaration; the value follows on its own line
        if (tokens.size() < 2) at.Fail("expected a keyword and its value, found " + Shown(line));
        if (head == "NUMBER_OF_FIELDS" || head == "NUMBER_OF_SETS") {
            const std::optional<std::size_t> count = tokens.size() == 2 ? CountValue(tokens[1]) : std::nullopt;
            if (!count) at.Fail(head + " must be a count, found " + Shown(line));
            (head == "NUMBER_OF_FIELDS" ? current->declaredFields : current->declaredSets) = count;
        }
        // Argyll quotes every value; other writers leave words unquoted.
        std::string value = tokens[1];
        for (std::size_t i = 2; i < tokens.size(); ++i) value += " " + tokens[i];
        current->table.keywords.emplace_back(head, value);
    }
    if (section == Section::Format) LineTokens(source, lineNumber).Fail("the file ends inside BEGIN_DATA_FORMAT");
    if (section == Section::Data) LineTokens(source, lineNumber).Fail("the file ends inside BEGIN_DATA");
    if (!current) throw InputError(source + ": not a CGATS file (it is empty)");
    FinishTable(*current, source, tables);
    return tables;
}

namespace {
bool PlainWord(const std::string& value) {
    if (value.empty()) return false;
    for (char c : value)
        if (c == ' ' || c == '\t' || c == '"' || c == '#' || c == '\n' || c == '\r') return false;
    return true;
}
std::string Quoted(const std::string& value) {
    std::string clean;
    for (char c : value)
        if (c != '"' && c != '\n' && c != '\r') clean += c;
    return "\"" + clean + "\"";
}
}  // namespace

std::string WriteCgats(const CgatsTable& table) {
    std::string out = table.identifier + "\n\n";
    for (const auto& keyword : table.keywords) {
        if (keyword.first == "NUMBER_OF_FIELDS" || keyword.first == "NUMBER_OF_SETS") continue;
        if (!StandardKeywords().count(keyword.first)) out += "KEYWORD \"" + keyword.first + "\"\n";
        out += keyword.first + " " + Quoted(keyword.second) + "\n";
    }
    out += "\nNUMBER_OF_FIELDS " + std::to_string(table.fields.size()) + "\nBEGIN_DATA_FORMAT\n";
    for (const std::string& field : table.fields) out += field + " ";
    out += "\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS " + std::to_string(table.rows.size()) + "\nBEGIN_DATA\n";
    for (const auto& row : table.rows) {
        for (std::size_t i = 0; i < row.size(); ++i) out += (i ? " " : "") + (PlainWord(row[i]) ? row[i] : Quoted(row[i]));
        out += "\n";
    }
    out += "END_DATA\n";
    return out;
}

}  // namespace kelvctl
