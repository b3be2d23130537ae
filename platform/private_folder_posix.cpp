#include "platform/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelvapi::platform {

namespace {

// `othersMayNot`: the write bits no one but the owner may have.
FolderCheck Examine(const NativePath& folder, bool followLinks, mode_t othersMayNot) {
    struct stat info {};
    const int found = followLinks ? stat(folder.c_str(), &info) : lstat(folder.c_str(), &info);
    if (found != 0) return errno == ENOENT ? FolderCheck::kMissing : FolderCheck::kFailed;
    if (!S_ISDIR(info.st_mode)) return FolderCheck::kNotAFolder;
    if (info.st_uid != geteuid() || (info.st_mode & othersMayNot) != 0) return FolderCheck::kNotPrivate;
    return FolderCheck::kOk;
}

}  // namespace

FolderCheck PrivateFolder(const NativePath& folder, bool create) {
    // Looked at first: it is there on every call but the first.
    const FolderCheck found = Examine(folder, false, S_IWGRP | S_IWOTH);
    if (found != FolderCheck::kMissing || !create) return found;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return FolderCheck::kFailed;
    // Checked after creating too: someone may have put a link there meanwhile.
    return Examine(folder, false, S_IWGRP | S_IWOTH);
}

// A group write bit is common on a user's own folders where each user has a
// group of their own (a umask of 002); others' write bit never is.
FolderCheck UsersOwnFolder(const NativePath& folder) { return Examine(folder, true, S_IWOTH); }

}  // namespace kelvapi::platform
