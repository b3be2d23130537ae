// Small helpers for the host's profile path as the gamut steps use it.
#pragma once

namespace kelvapi {

// The path for a log line: %s of a null pointer is undefined, so it shows
// as "(null)".
const char* PrintablePath(const char* path);

// The existence test every step makes first: a regular file that opens for
// reading. Never blocks.
bool CanOpenForReading(const char* path);

}  // namespace kelvapi
