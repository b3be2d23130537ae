// Reading a profile file and the checks made before one is replaced. Paths
// arrive as narrow strings: the process ANSI code page on Windows, bytes on
// POSIX; NativePath is the form the platform's file functions take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "siblings/ravoprofyle/status.h"

namespace ravoprofyle {

#if defined(_WIN32)
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

// No profile the library edits may be larger than this, before or after.
constexpr uint64_t kMaxProfileSize = 64u * 1024u * 1024u;

// The path the edit works on. On POSIX a symbolic link is followed, so the
// link stays a link and its target is edited. Fails with kErrInvalidArgument
// for a path the code page cannot convert.
Status ResolvePath(const char* path, NativePath* out);

// The whole file. kErrFileNotFound, kErrNotRegularFile, kErrFileTooLarge or
// kErrFileRead on failure.
Status ReadWholeFile(const NativePath& path, std::vector<uint8_t>* out);

// kErrReadOnly when this process may not write the file (read-only
// attribute on Windows; no write permission, an immutable file or a
// read-only file system on POSIX).
Status CheckWritable(const NativePath& path);

}  // namespace ravoprofyle
