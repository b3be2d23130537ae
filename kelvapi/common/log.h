// The diagnostic log: one time-stamped record per WriteLog call, appended to a
// fixed file that every ramp and factory call truncates first, and that
// CreateGamutMapping and CheckIcmHeader truncate before their first record
// when it has grown beyond kLogBound.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvapi {

constexpr std::size_t kLogLineBufferSize = 2048;
constexpr uint64_t kLogBound = 1u << 20;

// Appends "[<local time>] <message>" to the log file. Never fails towards
// its caller: a message that cannot be written is dropped and counted, and
// the next record written is preceded by one saying
// "N log records could not be written".
void WriteLog(const char* message);

// Formats printf-style into a 2048-byte line and logs it. A message too long
// for the line is cut to fit and keeps its closing "\n" when it had one.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void LogF(const char* format, ...);

// Creates or truncates the log file and opens its permissions.
// 0, or ERR_LIBRARY_UNAVAILABLE when the file cannot be created.
int32_t ResetLogFile();

// For the calls that do not start a new log each time, while it lives: the
// first record this thread writes empties the log first when it is larger
// than `bound` bytes. A call that writes no record leaves the log as it is,
// and does not look at it at all.
class LogBoundForCall {
public:
    explicit LogBoundForCall(uint64_t bound);
    ~LogBoundForCall();
    LogBoundForCall(const LogBoundForCall&) = delete;
    LogBoundForCall& operator=(const LogBoundForCall&) = delete;
};

// Grants the group Everyone modify access to an existing file.
void LowerFilePermission(const wchar_t* path);

}  // namespace kelvapi
