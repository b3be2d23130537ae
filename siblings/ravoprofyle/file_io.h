// Reading a profile file and the checks made before one is replaced. Paths
// arrive as narrow strings: the process ANSI code page on Windows, bytes on
// POSIX; NativePath is the form the platform's file functions take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/regular_file.h"
#include "siblings/ravoprofyle/byte_buffer.h"
#include "siblings/ravoprofyle/status.h"

namespace ravoprofyle {

using NativePath = kelvapi::platform::NativePath;

// No profile an edit holds in memory may be larger than this, before or
// after the edit. Checking a profile's structure has no such limit.
constexpr uint64_t kMaxProfileSize = 64u * 1024u * 1024u;

// The path the edit works on. On POSIX a symbolic link is followed, so the
// link stays a link and its target is edited. Fails with kErrInvalidArgument
// for a path the code page cannot convert.
Status ResolvePath(const char* path, NativePath* out);

// The whole file, in one buffer sized once from the file's length and not
// cleared before the read. kErrFileNotFound, kErrNotRegularFile,
// kErrFileTooLarge or kErrFileRead on failure. Never blocks on a FIFO or
// device. The file stays open in `file` for the rewrite that follows.
Status ReadWholeFile(const NativePath& path, ProfileBytes* out, kelvapi::platform::RegularFile* file);

// The structure checks of ParseProfile on the file itself, reading only the
// header and the tag table, whatever the file's size.
Status CheckProfileFile(const NativePath& path);

// kErrReadOnly when this process may not write the file (read-only
// attribute on Windows; no write permission, an immutable file or a
// read-only file system on POSIX).
Status CheckWritable(const NativePath& path);

}  // namespace ravoprofyle
