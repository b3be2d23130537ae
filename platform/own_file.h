// Files the library writes itself (the log, and the permission change of
// the log and of restored profiles). Each is opened by its path but never
// through a symbolic link, junction or other reparse point in the final
// component, never blocks on a FIFO or device, and is used only when it is
// a regular file with a single link: a link planted at a fixed path can
// then never redirect a truncate or a permission change to another file.
// The opening and the checks are RegularFile's (platform/regular_file.h).
#pragma once

#include <cstdio>
#include <memory>

#include "platform/regular_file.h"

namespace kelvapi::platform {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept {
        if (file != nullptr) std::fclose(file);
    }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

enum class OwnFileOutcome {
    Opened,
    Missing,  // no file at the path
    Exists,   // a new file was asked for and something is already there
    Refused,  // a link, not a regular file, or a file with more than one link
    Denied,   // there, but this process may not open it this way
    Failed,   // any other failure (folder missing, ...)
};

enum class OwnFileOpen { Existing, CreateNew };

// A text-mode stream appending to the file (line ends as the platform's C
// library writes them). Null unless the outcome is Opened.
UniqueFile OpenOwnFileForAppend(const char* path, OwnFileOpen how, OwnFileOutcome& outcome);

// Creates the file, or empties it when it exists.
OwnFileOutcome CreateOrTruncateOwnFile(const char* path);

// Opens `file` as `how` asks, never following a link in the final
// component, and keeps it open only when it is a regular file with a
// single link.
OwnFileOutcome OpenOwnFile(const NativePath& path, const NativeOpen& how, RegularFile& file);

}  // namespace kelvapi::platform
