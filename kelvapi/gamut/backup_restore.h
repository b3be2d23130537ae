// Replacing a profile that the profile library cannot open with the file of
// the same name from the backup folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvapi {

// The backup path holds at most 255 characters, the profile path at most 259
// (room for the NUL of its wide form).
constexpr std::size_t kMaxBackupPath = 255;
constexpr std::size_t kMaxProfilePath = 259;

// The part of the path after its last "\" or "/"; the whole path when it
// holds neither.
const char* ProfileFileName(const char* path);

// The backup folder followed by the profile's file name.
std::string BackupPathFor(const char* profilePath);

// Replaces the profile with a copy of the backup in one step and opens the
// new file's permissions. 0 when replaced; ERR_PROFILE_DELETE when the
// profile cannot be replaced; ERR_PROFILE_RESTORE when the backup is
// missing, is not a regular file, cannot be read whole, its copy fails or a
// path is too long for the buffers. On every failure the profile is as it
// was.
int32_t CopyFileAndLowerPermission(const char* profilePath);

}  // namespace kelvapi
