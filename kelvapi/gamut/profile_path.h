// Small helpers for the host's profile path as the gamut steps use it.
#pragma once

#include "platform/regular_file.h"

namespace kelvapi {

// The path for a log line: %s of a null pointer is undefined, so it shows
// as "(null)".
const char* PrintablePath(const char* path);

// The existence test every step makes first: a regular file that opens for
// reading. Never blocks.
bool CanOpenForReading(const char* path);
// The same test, keeping the file open in `file` for the step's own reads.
bool OpenForReading(const char* path, platform::RegularFile* file);

}  // namespace kelvapi
