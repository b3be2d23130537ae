// Flags held on a file for the life of an object, so a test can make a path
// refuse writes and give it back afterwards. Tests run as root on POSIX,
// where permission bits stop no write: there the inode flags (what chattr
// sets) do it.
#pragma once

#include <filesystem>

namespace kelvapi::test {

#if !defined(_WIN32)
// One inode flag: FS_IMMUTABLE_FL, FS_APPEND_FL, ... from <linux/fs.h>.
class InodeFlag {
public:
    InodeFlag(std::filesystem::path path, int flag);
    ~InodeFlag();
    InodeFlag(const InodeFlag&) = delete;
    InodeFlag& operator=(const InodeFlag&) = delete;

    // False where the file system or the process cannot set the flag.
    bool ok() const { return ok_; }

private:
    bool Change(bool on) const;

    std::filesystem::path path_;
    int flag_;
    bool ok_ = false;
};
#endif

// A file no write can change: the read-only attribute on Windows, the
// immutable flag on POSIX.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::filesystem::path path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // False where the platform or the process cannot make it read-only.
    bool ok() const;

private:
#if defined(_WIN32)
    std::filesystem::path path_;
    bool ok_ = false;
#else
    InodeFlag immutable_;
#endif
};

}  // namespace kelvapi::test
