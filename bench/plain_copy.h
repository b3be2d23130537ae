// The plainest way to rewrite a profile: copy its bytes to another file.
#pragma once

#include <string>

namespace kelvbench {

// Copies source over destination (std::filesystem natively, CopyFileW on
// Windows). False when the copy failed.
bool PlainCopy(const std::string& source, const std::string& destination);

// What a crash-safe rewrite costs at the least: the bytes written to a
// temporary file beside the destination, flushed to the disk, renamed over
// the destination (and, on POSIX, the folder flushed). The profile library
// rewrites a profile this way on every edit.
bool DurableReplace(const std::string& bytes, const std::string& destination);

}  // namespace kelvbench
