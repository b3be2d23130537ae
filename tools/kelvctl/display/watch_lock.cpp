#include "tools/kelvctl/display/watch_lock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>

#include "tools/kelvctl/display/display_gamma.h"
#include "tools/kelvctl/io/safe_files.h"
#include "tools/kelvctl/panel/panel.h"

namespace kelvctl {

namespace {
std::string Busy(const std::string& path) {
    return "another 'kelvctl apply --watch' is already keeping this display (its lock: " + path +
           "); end it first (Ctrl-C, or kill it)";
}
}  // namespace

#if defined(_WIN32)

WatchLock::WatchLock(const std::string& path) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], length);
    // No sharing: a second open fails while this handle lives. A link is
    // opened as itself, never followed.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_SHARING_VIOLATION) throw DisplayError(Busy(path));
        throw InputError("cannot open the watch lock " + path + " (Windows error " + std::to_string(GetLastError()) + ")");
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        CloseHandle(handle);
        throw InputError("the watch lock " + path + " is not a regular file");
    }
    handle_ = handle;
}

WatchLock::~WatchLock() {
    if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

#else

WatchLock::WatchLock(const std::string& path) {
    // O_NONBLOCK: a FIFO planted in its place must not hang the open.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) throw InputError("cannot open the watch lock " + path + " (not a regular file, or not writable)");
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        throw InputError("the watch lock " + path + " is not a regular file");
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        throw DisplayError(Busy(path));
    }
    // The holder's pid, for a user who wonders which process it is.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0 && write(fd, pid.data(), pid.size()) < 0) {
        // The lock holds without the note.
    }
    fd_ = fd;
}

WatchLock::~WatchLock() {
    if (fd_ >= 0) close(fd_);
}

#endif

}  // namespace kelvctl
