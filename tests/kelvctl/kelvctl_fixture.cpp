#include "kelvctl_fixture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "support/test_files.h"

namespace fs = std::filesystem;

namespace kelvctl::test {

std::string KelvctlFileName() {
#if defined(_WIN32)
    return "kelvctl.exe";
#else
    return "kelvctl";
#endif
}

std::string ExampleFile(const std::string& relative) {
#if defined(_WIN32)
    // Wine sees the build machine's root as drive Z:.
    return std::string("Z:") + KELVAPI_TEST_SOURCE_DIR + "/examples/" + relative;
#else
    return std::string(KELVAPI_TEST_SOURCE_DIR) + "/examples/" + relative;
#endif
}

std::string ArgPath(const fs::path& path) {
#if defined(_WIN32)
    // kelvctl.exe reads its command line as UTF-16 and works in UTF-8.
    const std::wstring wide = path.wstring();
    if (wide.empty()) return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(length > 0 ? static_cast<std::size_t>(length) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &narrow[0], length, nullptr, nullptr);
    narrow.resize(narrow.size() - 1);
    return narrow;
#else
    return path.string();
#endif
}

KelvctlInstall::KelvctlInstall(const std::string& scenario, const kelvapi::test::SiblingChoice& siblings)
    : install_(scenario, siblings) {
    fs::copy_file(kelvapi::test::BinFolder() / KelvctlFileName(), install_.folder() / KelvctlFileName(),
                  fs::copy_options::overwrite_existing);
}

ProcessResult KelvctlInstall::Run(const std::vector<std::string>& args) const {
    return RunProcess(install_.folder() / KelvctlFileName(), args);
}

ProcessResult RunBuilt(const std::vector<std::string>& args) {
    return RunProcess(kelvapi::test::BinFolder() / KelvctlFileName(), args);
}

bool RealSiblingsBuilt() {
    for (const char* sibling : {"RavoLumora", "RavoProfyle", "RavoChromat"})
        if (!fs::exists(kelvapi::test::BinFolder() / kelvapi::test::ModuleFileName(sibling))) return false;
    return true;
}

const JsonValue* JsonValue::Find(const std::string& name) const {
    for (const auto& member : members)
        if (member.first == name) return &member.second;
    return nullptr;
}

namespace {
JsonValue FromDocument(const nlohmann::ordered_json& json) {
    JsonValue value;
    if (json.is_boolean()) {
        value.kind = JsonValue::Kind::Boolean;
        value.boolean = json.get<bool>();
    } else if (json.is_number()) {
        value.kind = JsonValue::Kind::Number;
        value.number = json.get<double>();
    } else if (json.is_string()) {
        value.kind = JsonValue::Kind::String;
        value.text = json.get<std::string>();
    } else if (json.is_array()) {
        value.kind = JsonValue::Kind::Array;
        for (const auto& item : json) value.items.push_back(FromDocument(item));
    } else if (json.is_object()) {
        value.kind = JsonValue::Kind::Object;
        for (auto it = json.begin(); it != json.end(); ++it) value.members.emplace_back(it.key(), FromDocument(it.value()));
    }
    return value;
}
}  // namespace

JsonValue ParseOutput(const ProcessResult& result) {
    try {
        return FromDocument(nlohmann::ordered_json::parse(result.out));
    } catch (const nlohmann::ordered_json::exception& error) {
        ADD_FAILURE() << "standard output is not one JSON document (" << error.what() << "):\n"
                      << result.out << "\nstandard error:\n"
                      << result.err;
        return JsonValue();
    }
}

const JsonValue& At(const JsonValue& root, const std::string& path) {
    static const JsonValue missing;
    const JsonValue* value = &root;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t dot = path.find('.', start);
        const std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        value = value->Find(name);
        if (value == nullptr) {
            ADD_FAILURE() << "no member " << path << " in the JSON output";
            return missing;
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return *value;
}

namespace {
#if defined(_WIN32)
const char kStoreVariable[] = "LOCALAPPDATA";
#else
const char kStoreVariable[] = "XDG_STATE_HOME";
#endif

void SetVariable(const char* name, const std::string* value) {
#if defined(_WIN32)
    SetEnvironmentVariableA(name, value ? value->c_str() : nullptr);
    _putenv_s(name, value ? value->c_str() : "");
#else
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
#endif
}
}  // namespace

ScratchBackupStore::ScratchBackupStore(const std::string& name) : folder_(kelvapi::test::FreshFolder(name)) {
    const char* old = std::getenv(kStoreVariable);
    hadValue_ = old != nullptr;
    if (old) saved_ = old;
    const std::string value = ArgPath(folder_);
    SetVariable(kStoreVariable, &value);
}

ScratchBackupStore::~ScratchBackupStore() { SetVariable(kStoreVariable, hadValue_ ? &saved_ : nullptr); }

namespace {
bool NameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':' || c == '.';
}
}  // namespace

std::string XmlProblem(const std::string& text) {
    std::vector<std::string> open;
    bool rootSeen = false;
    std::size_t i = 0;
    auto at = [&](std::size_t p) { return " at byte " + std::to_string(p); };
    while (i < text.size()) {
        if (text[i] != '<') {
            if (text[i] == '&') {
                const std::size_t semicolon = text.find(';', i);
                const std::string entity = semicolon == std::string::npos ? "" : text.substr(i, semicolon - i + 1);
                if (entity != "&amp;" && entity != "&lt;" && entity != "&gt;" && entity != "&quot;" && entity != "&apos;")
                    return "bad entity" + at(i);
            } else if (open.empty() && text[i] != ' ' && text[i] != '\n' && text[i] != '\r' && text[i] != '\t') {
                return "text outside the root element" + at(i);
            }
            ++i;
            continue;
        }
        if (text.compare(i, 5, "<?xml") == 0) {
            if (i != 0) return "XML declaration not at the start";
            const std::size_t end = text.find("?>", i);
            if (end == std::string::npos) return "unterminated declaration";
            i = end + 2;
            continue;
        }
        if (text.compare(i, 4, "<!--") == 0) {
            const std::size_t end = text.find("-->", i);
            if (end == std::string::npos) return "unterminated comment";
            i = end + 3;
            continue;
        }
        const bool closing = i + 1 < text.size() && text[i + 1] == '/';
        std::size_t p = i + (closing ? 2 : 1);
        const std::size_t nameStart = p;
        while (p < text.size() && NameChar(text[p])) ++p;
        const std::string name = text.substr(nameStart, p - nameStart);
        if (name.empty()) return "element without a name" + at(i);
        bool selfClosing = false;
        for (;;) {
            while (p < text.size() && (text[p] == ' ' || text[p] == '\n' || text[p] == '\t')) ++p;
            if (p >= text.size()) return "unterminated tag <" + name;
            if (text[p] == '>') break;
            if (text[p] == '/' && p + 1 < text.size() && text[p + 1] == '>') {
                selfClosing = true;
                ++p;
                break;
            }
            if (closing) return "attribute in a closing tag" + at(p);
            const std::size_t attrStart = p;
            while (p < text.size() && NameChar(text[p])) ++p;
            if (p == attrStart || p >= text.size() || text[p] != '=') return "bad attribute in <" + name + at(p);
            ++p;
            if (p >= text.size() || text[p] != '"') return "unquoted attribute in <" + name + at(p);
            const std::size_t close = text.find('"', p + 1);
            if (close == std::string::npos) return "unterminated attribute in <" + name;
            if (text.substr(p + 1, close - p - 1).find('<') != std::string::npos) return "'<' in an attribute" + at(p);
            p = close + 1;
        }
        if (closing) {
            if (open.empty() || open.back() != name) return "</" + name + "> does not close the open element" + at(i);
            open.pop_back();
        } else if (open.empty() && rootSeen) {
            return "second root element <" + name + ">";
        } else {
            rootSeen = true;
            if (!selfClosing) open.push_back(name);
        }
        i = p + 1;
    }
    if (!open.empty()) return "<" + open.back() + "> never closed";
    if (!rootSeen) return "no root element";
    return std::string();
}

}  // namespace kelvctl::test
