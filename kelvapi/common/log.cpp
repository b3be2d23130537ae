// The diagnostic log. Every record opens and closes the file, so nothing
// stays open between calls and a crash of the host loses no record.
#include "kelvapi/common/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "kelvapi/common/status.h"
#include "platform/platform.h"

namespace kelvapi {

namespace {

// Formatted parameters of the icacls start hold 259 wide characters at the
// most; the quotes and " /grant *S-1-1-0:M" take 20 of them.
constexpr std::size_t kMaxPermissionPath = 239;

bool LogFileExists() {
    std::FILE* file = std::fopen(platform::LogFilePath(), "r");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

bool CreateLogFile() {
    std::FILE* file = std::fopen(platform::LogFilePath(), "w");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

void LowerLogFilePermission() {
    wchar_t widePath[platform::kMaxWidePath] = {};
    if (platform::NarrowToWide(platform::LogFilePath(), widePath, platform::kMaxWidePath))
        LowerFilePermission(widePath);
}

void AppendRecord(const char* message) {
    char stamp[100] = {};
    std::tm local{};
    if (platform::ToLocalTime(std::time(nullptr), local)) std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    std::FILE* file = std::fopen(platform::LogFilePath(), "a+");
    if (file == nullptr) return;
    std::fprintf(file, "[%s] %s", stamp, message);
    std::fclose(file);
}

bool EndsWithNewline(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return false;
    try {
        std::vector<char> whole(static_cast<std::size_t>(length) + 1);
        va_copy(copy, args);
        std::vsnprintf(whole.data(), whole.size(), format, copy);
        va_end(copy);
        return whole[static_cast<std::size_t>(length) - 1] == '\n';
    } catch (...) {
        const std::size_t formatLength = std::strlen(format);
        return formatLength > 0 && format[formatLength - 1] == '\n';
    }
}

}  // namespace

void WriteLog(const char* message) {
    if (message == nullptr) return;
    if (!LogFileExists()) {
        if (!CreateLogFile()) return;
        LowerLogFilePermission();
    }
    AppendRecord(message);
}

void LogF(const char* format, ...) {
    char line[kLogLineBufferSize] = {};
    va_list args;
    va_start(args, format);
    va_list forCheck;
    va_copy(forCheck, args);
    const int length = std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (length < 0) {
        va_end(forCheck);
        return;
    }
    // Too long for the line: keep what fits, and keep the record's line end.
    if (static_cast<std::size_t>(length) >= sizeof(line) && EndsWithNewline(format, forCheck))
        line[sizeof(line) - 2] = '\n';
    va_end(forCheck);
    WriteLog(line);
}

int32_t ResetLogFile() {
    platform::EnsureLogFolder();
    std::FILE* file = std::fopen(platform::LogFilePath(), "w+");
    if (file == nullptr) {
        platform::PrintOut("Create log file failed...\n");
        return ERR_LIBRARY_UNAVAILABLE;
    }
    std::fclose(file);
    LowerLogFilePermission();
    return STATUS_OK;
}

void LowerFilePermission(const wchar_t* path) {
    if (path == nullptr || !platform::FileExists(path)) {
        WriteLog("[LowerFilePermission] File not exists!!!\n");
        return;
    }
    WriteLog("[LowerFilePermission] File exists!!!\n");
    // A path that would not fit the command, or whose quote would end the
    // quoted argument early and add arguments of its own, is never passed on.
    if (std::wcslen(path) > kMaxPermissionPath || std::wcschr(path, L'"') != nullptr) {
        WriteLog("[LowerFilePermission] Path rejected!!!\n");
        return;
    }
    platform::GrantEveryoneModify(path);
}

}  // namespace kelvapi
