// The plainest way to rewrite a profile: copy its bytes to another file.
#pragma once

#include <cstddef>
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
bool DurableReplace(const char* data, std::size_t size, const std::string& destination);

// The least one profile edit costs, for the bound: one whole read of the
// file (open, size, read, close), an MD5 pass over it when the profile
// carries an ID (a fast MD5 written apart from the project, see
// reference_md5.h), and one durable replace of the same length.
bool LeastProfileEdit(const std::string& path, bool hasProfileId);

}  // namespace kelvbench
