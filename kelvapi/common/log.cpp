// The diagnostic log. Every record opens and closes the file, so nothing
// stays open between calls and a crash of the host loses no record. The log
// sits at a fixed path in a folder others may write to, so it is written
// only when it is a plain file of its own, never through a link.
#include "kelvapi/common/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "kelvapi/common/status.h"
#include "platform/own_file.h"
#include "platform/platform.h"

namespace kelvapi {

namespace {

// Formatted parameters of the icacls start hold 259 wide characters at the
// most; the quotes and " /grant *S-1-1-0:M" take 20 of them.
constexpr std::size_t kMaxPermissionPath = 239;

void LowerLogFilePermission() {
    wchar_t widePath[platform::kMaxWidePath] = {};
    if (platform::NarrowToWide(platform::LogFilePath(), widePath, platform::kMaxWidePath))
        LowerFilePermission(widePath);
}

// Records WriteLog could not write since the last one it wrote (no log
// file, a full disk, ...): the next record written says how many.
std::atomic<unsigned long long>& UnwrittenRecords() {
    static std::atomic<unsigned long long> count{0};
    return count;
}

// The bound the call at work on this thread set for its first record (0: none): the log
// is emptied when past it, before that record, so a call that logs nothing
// costs no look at the log.
uint64_t& PendingBound() {
    thread_local uint64_t bound = 0;
    return bound;
}

// Empties the just opened log when the call's bound is pending and the log
// has grown past it; the file is then open on the empty log.
void ApplyPendingBound(platform::RegularFile& file) {
    const uint64_t bound = std::exchange(PendingBound(), 0);
    uint64_t size = 0;
    if (bound == 0 || !file.IsOpen() || !file.SizeAtOpen(&size) || size <= bound) return;
    file.Close();
    const char* path = platform::LogFilePath();
    if (platform::CreateOrTruncateOwnFile(path) == platform::OwnFileOutcome::Opened)
        platform::OpenOwnFileForAppend(path, platform::OwnFileOpen::Existing, file);
}

// The record's time stamp, "%Y-%m-%d %H:%M:%S" in local time, into `out`
// (room for 32); its length. A call writes dozens of records a second: the
// text is made once per second.
std::size_t StampFor(std::time_t now, char* out) {
    static std::mutex guard;
    static std::time_t madeFor = static_cast<std::time_t>(-1);
    static char made[32] = {};
    static std::size_t madeLength = 0;
    const std::lock_guard<std::mutex> hold(guard);
    if (now != madeFor) {
        std::tm local{};
        const bool known = platform::ToLocalTime(now, local);
        madeLength = known ? std::strftime(made, sizeof(made), "%Y-%m-%d %H:%M:%S", &local) : 0;
        madeFor = now;
    }
    std::memcpy(out, made, madeLength);
    return madeLength;
}

// "[time stamp] message", written with one write so that a record never
// interleaves with another writer's. False when it is not all written.
bool AppendRecord(const platform::RegularFile& file, const char* message) {
    char record[kLogLineBufferSize + 32];
    std::size_t used = 0;
    record[used++] = '[';
    used += StampFor(std::time(nullptr), record + used);
    record[used++] = ']';
    record[used++] = ' ';
    const std::size_t length = std::strlen(message);
    if (used + length <= sizeof(record)) {
        std::memcpy(record + used, message, length);
        return platform::AppendText(file, record, used + length);
    }
    return platform::AppendText(file, record, used) && platform::AppendText(file, message, length);
}

bool WriteRecord(const platform::RegularFile& file, const char* message) {
    return file.IsOpen() && AppendRecord(file, message);
}

// The log opened for appending, created (and opened to everyone) when
// missing. Closed when it cannot be created or what is at its path is not a
// plain file of its own (a link, a FIFO, a second name of another file).
void OpenLogForAppend(platform::RegularFile& file) {
    using platform::OwnFileOpen;
    using platform::OwnFileOutcome;
    // The log's path never changes in a process; converted once, not per record.
    static const platform::NativePath nativePath = [] {
        platform::NativePath converted;
        return platform::NativePathFromNarrow(platform::LogFilePath(), &converted) ? converted : platform::NativePath();
    }();
    if (nativePath.empty()) return;
    const char* path = platform::LogFilePath();
    if (platform::OpenOwnFileForAppend(nativePath, OwnFileOpen::Existing, file) != OwnFileOutcome::Missing) return;
    if (!platform::LogFolderChainIsPlain()) return;  // never created through a junction on the way
    const OwnFileOutcome creation = platform::OpenOwnFileForAppend(path, OwnFileOpen::CreateNew, file);
    // Another writer may have created it meanwhile; it is then opened as it is.
    if (creation != OwnFileOutcome::Opened && creation != OwnFileOutcome::Exists) return;
    file.Close();
    // The permission change logs into the new file itself, so a new log
    // begins with its record.
    if (creation == OwnFileOutcome::Opened) LowerLogFilePermission();
    platform::OpenOwnFileForAppend(path, OwnFileOpen::Existing, file);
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
    platform::RegularFile file;
    OpenLogForAppend(file);
    ApplyPendingBound(file);
    const unsigned long long unwritten = UnwrittenRecords().exchange(0);
    if (unwritten != 0) {
        char notice[64];
        std::snprintf(notice, sizeof(notice), "%llu log records could not be written\n", unwritten);
        if (!WriteRecord(file, notice)) {
            UnwrittenRecords() += unwritten + 1;
            return;
        }
    }
    if (!WriteRecord(file, message)) ++UnwrittenRecords();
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
    PendingBound() = 0;  // the log starts anew anyway
    // Never through a junction planted on the way to the folder.
    platform::OwnFileOutcome outcome = platform::OwnFileOutcome::Refused;
    if (platform::LogFolderChainIsPlain()) outcome = platform::CreateOrTruncateOwnFile(platform::LogFilePath());
    // Its folder is made only when it is missing, not on every call.
    if (outcome == platform::OwnFileOutcome::Missing) {
        platform::EnsureLogFolder();
        outcome = platform::CreateOrTruncateOwnFile(platform::LogFilePath());
    }
    if (outcome != platform::OwnFileOutcome::Opened) {
        platform::PrintOut("Create log file failed...\n");
        return ERR_LIBRARY_UNAVAILABLE;
    }
    LowerLogFilePermission();
    return STATUS_OK;
}

LogBoundForCall::LogBoundForCall(uint64_t bound) { PendingBound() = bound; }

LogBoundForCall::~LogBoundForCall() { PendingBound() = 0; }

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
    switch (platform::GrantEveryoneModify(path)) {
        case platform::PermissionOutcome::Refused:
            // A link or a second name would open another file to everyone.
            WriteLog("[LowerFilePermission] Not a regular file with a single link!!!\n");
            break;
        case platform::PermissionOutcome::Failed:
            WriteLog("[LowerFilePermission] Permission change failed!!!\n");
            break;
        default: break;
    }
}

}  // namespace kelvapi
