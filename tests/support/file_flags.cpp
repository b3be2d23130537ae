#include "support/file_flags.h"

#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace kelvapi::test {

#if defined(_WIN32)

ReadOnlyFile::ReadOnlyFile(std::filesystem::path path) : path_(std::move(path)) {
    ok_ = SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY) != 0;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (ok_) SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

bool ReadOnlyFile::ok() const { return ok_; }

#else

InodeFlag::InodeFlag(std::filesystem::path path, int flag) : path_(std::move(path)), flag_(flag) {
    ok_ = Change(true);
}

InodeFlag::~InodeFlag() {
    if (ok_) Change(false);
}

bool InodeFlag::Change(bool on) const {
    const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | flag_) : (flags & ~flag_);
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

ReadOnlyFile::ReadOnlyFile(std::filesystem::path path) : immutable_(std::move(path), FS_IMMUTABLE_FL) {}

ReadOnlyFile::~ReadOnlyFile() = default;

bool ReadOnlyFile::ok() const { return immutable_.ok(); }

#endif

}  // namespace kelvapi::test
