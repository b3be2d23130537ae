// The library's log file read back by kelvctl: the lines one call added,
// so that a refusal can be explained where the user is looking.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kelvctl {

// The log's current size (0 when it is missing).
std::size_t LogFileSize();

// The lines written after the log had `offset` bytes (all of them when the
// log was replaced and is now shorter).
std::vector<std::string> LogLinesSince(std::size_t offset);

// Why a file fails the ICC header check, found from the file itself (the
// same rules: a regular file, at least 128 bytes, 'acsp' at byte 36, a
// declared size equal to the file's length); empty when it passes them.
std::string HeaderProblem(const std::string& file);

}  // namespace kelvctl
