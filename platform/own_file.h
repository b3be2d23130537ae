// Files the library writes itself (the log, and the permission change of
// the log and of restored profiles). Each is opened by its path but never
// through a symbolic link, junction or other reparse point in the final
// component, never blocks on a FIFO or device, and is used only when it is
// a regular file with a single link: a link planted at a fixed path can
// then never redirect a truncate or a permission change to another file.
#pragma once

#include <cstdio>
#include <memory>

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
    Failed,   // any other failure (folder missing, access denied, ...)
};

enum class OwnFileOpen { Existing, CreateNew };

// A text-mode stream appending to the file (line ends as the platform's C
// library writes them). Null unless the outcome is Opened.
UniqueFile OpenOwnFileForAppend(const char* path, OwnFileOpen how, OwnFileOutcome& outcome);

// Creates the file, or empties it when it exists.
OwnFileOutcome CreateOrTruncateOwnFile(const char* path);

// The low-level pieces, for every writer of the library that must not
// follow a link. The opening functions add the no-follow flag (and on POSIX
// O_NONBLOCK, cleared again once the file is open, and O_CLOEXEC).
#if defined(_WIN32)
using NativeFile = void*;  // HANDLE; INVALID_HANDLE_VALUE when not open
NativeFile OpenWithoutFollowing(const wchar_t* path, unsigned long access, unsigned long disposition);
#else
using NativeFile = int;  // -1 when not open, errno says why
NativeFile OpenWithoutFollowing(const char* path, int flags, unsigned mode = 0);
#endif
// True when the open file is a regular file (no reparse point, not a
// directory or device) with exactly one link.
bool IsLoneRegularFile(NativeFile file);
void CloseNativeFile(NativeFile file);

}  // namespace kelvapi::platform
