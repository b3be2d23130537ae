#include "tools/kelvctl/library/log_reader.h"

#include <sstream>

#include "tools/kelvctl/library/kelvapi_library.h"
#include "tools/kelvctl/panel/panel.h"
#include "tools/kelvctl/io/safe_files.h"

namespace kelvctl {

namespace {

std::string ReadLog() {
    try {
        return ReadRegularFile(LogFilePath());
    } catch (const InputError&) {
        return std::string();
    }
}

uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 | static_cast<unsigned char>(bytes[at + 3]);
}

}  // namespace

std::size_t LogFileSize() { return ReadLog().size(); }

std::vector<std::string> LogLinesSince(std::size_t offset) {
    const std::string log = ReadLog();
    std::istringstream in(offset <= log.size() ? log.substr(offset) : log);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::string HeaderProblem(const std::string& file) {
    const PathKind kind = KindOfPath(file);
    if (kind == PathKind::Missing) return "there is no file at this path";
    if (kind == PathKind::Directory) return "the path names a folder, not a file";
    std::string bytes;
    try {
        bytes = ReadRegularFile(file);
    } catch (const InputError& error) {
        return error.what();
    }
    if (bytes.size() < 128)
        return "the file has " + std::to_string(bytes.size()) + " bytes, fewer than the 128 of an ICC header";
    if (bytes.compare(36, 4, "acsp") != 0) return "there is no 'acsp' signature at byte 36: this is not an ICC profile";
    const uint32_t declared = BigEndian32(bytes, 0);
    if (declared != bytes.size())
        return "the header declares " + std::to_string(declared) + " bytes but the file has " + std::to_string(bytes.size());
    return std::string();
}

}  // namespace kelvctl
