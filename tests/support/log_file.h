// Reading the library's fixed log file back in tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelvapi::test {

// The log file of this platform's build (the fixed Windows path, or the
// build-time POSIX path) and its folder, which EnsureLogFolder creates.
std::filesystem::path LogFilePath();
void EnsureLogFolder();

// The raw bytes of the log file ("" when missing).
std::string ReadLogBytes();

// The messages of the log, time stamps removed, in order. Each record is
// "[YYYY-MM-DD HH:MM:SS] message"; CR LF line ends come back as "\n".
std::vector<std::string> ReadLogMessages();

// Splits raw log text into messages (exposed for the log's own tests).
std::vector<std::string> SplitLogRecords(const std::string& raw);

}  // namespace kelvapi::test
