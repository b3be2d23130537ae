// Files the library writes itself (the log, and the permission change of
// the log and of restored profiles). Each is opened by its path but never
// through a symbolic link, junction or other reparse point in the final
// component, never blocks on a FIFO or device, and is used only when it is
// a regular file with a single link: a link planted at a fixed path can
// then never redirect a truncate or a permission change to another file.
// The opening and the checks are RegularFile's (platform/regular_file.h).
#pragma once

#include <cstddef>

#include "platform/regular_file.h"

namespace kelvapi::platform {

enum class OwnFileOutcome {
    Opened,
    Missing,  // no file at the path
    Exists,   // a new file was asked for and something is already there
    Refused,  // a link, not a regular file, or a file with more than one link
    Denied,   // there, but this process may not open it this way
    Failed,   // any other failure (folder missing, ...)
};

enum class OwnFileOpen { Existing, CreateNew };

// Opens the file for appending with AppendText; `file` stays closed unless
// the outcome is Opened.
OwnFileOutcome OpenOwnFileForAppend(const char* path, OwnFileOpen how, RegularFile& file);
OwnFileOutcome OpenOwnFileForAppend(const NativePath& path, OwnFileOpen how, RegularFile& file);

// Appends text as a text-mode stream of the platform's C library would
// store it (on Windows each "\n" as CR LF), in one write where it fits.
bool AppendText(const RegularFile& file, const char* text, std::size_t length);

// Creates the file, or empties it when it exists.
OwnFileOutcome CreateOrTruncateOwnFile(const char* path);

// Opens `file` as `how` asks, never following a link in the final
// component, and keeps it open only when it is a regular file with a
// single link.
OwnFileOutcome OpenOwnFile(const NativePath& path, const NativeOpen& how, RegularFile& file);

}  // namespace kelvapi::platform
