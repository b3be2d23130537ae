#include "support/log_file.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace kelvapi::test {

fs::path LogFilePath() {
#if defined(_WIN32)
    return fs::path(L"C:\\ProgramData\\Ravo\\Ravo Corvane\\log\\KELVAPI_Log.txt");
#else
    return fs::path(KELVAPI_TEST_LOG_FILE);
#endif
}

void EnsureLogFolder() {
    std::error_code ignored;
    fs::create_directories(LogFilePath().parent_path(), ignored);
}

std::string ReadLogBytes() {
    std::ifstream in(LogFilePath(), std::ios::binary);
    if (!in) return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {
// True when text[at..] starts a record: "[dddd-dd-dd dd:dd:dd] ".
bool IsRecordStart(const std::string& text, std::size_t at) {
    static const char kShape[] = "[dddd-dd-dd dd:dd:dd] ";
    const std::size_t length = sizeof(kShape) - 1;
    if (at + length > text.size()) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const char want = kShape[i];
        const char got = text[at + i];
        if (want == 'd' ? !std::isdigit(static_cast<unsigned char>(got)) : want != got) return false;
    }
    return true;
}

std::string NormaliseLineEnds(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out.push_back(text[i]);
    }
    return out;
}
}  // namespace

std::vector<std::string> SplitLogRecords(const std::string& raw) {
    const std::string text = NormaliseLineEnds(raw);
    std::vector<std::string> messages;
    const std::size_t stampLength = 22;
    std::size_t at = 0;
    while (at < text.size()) {
        if (!IsRecordStart(text, at)) {
            messages.push_back(text.substr(at));  // not a record: keep it visible
            break;
        }
        std::size_t next = at + stampLength;
        while (next < text.size() && !IsRecordStart(text, next)) ++next;
        messages.push_back(text.substr(at + stampLength, next - at - stampLength));
        at = next;
    }
    return messages;
}

std::vector<std::string> ReadLogMessages() { return SplitLogRecords(ReadLogBytes()); }

}  // namespace kelvapi::test
