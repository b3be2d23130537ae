#include "platform/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelvapi::platform {

namespace {

FolderCheck Judge(const struct stat& info) {
    if (!S_ISDIR(info.st_mode)) return FolderCheck::kNotAFolder;
    if (info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return FolderCheck::kNotPrivate;
    return FolderCheck::kOk;
}

FolderCheck Examine(const NativePath& folder, bool followLinks) {
    struct stat info {};
    const int found = followLinks ? stat(folder.c_str(), &info) : lstat(folder.c_str(), &info);
    if (found != 0) return errno == ENOENT ? FolderCheck::kMissing : FolderCheck::kFailed;
    return Judge(info);
}

}  // namespace

FolderCheck PrivateFolder(const NativePath& folder, bool create) {
    if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return FolderCheck::kFailed;
    // Checked after creating too: someone may have put a link there meanwhile.
    return Examine(folder, false);
}

FolderCheck UsersOwnFolder(const NativePath& folder) { return Examine(folder, true); }

}  // namespace kelvapi::platform
