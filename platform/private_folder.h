// Folders a program keeps its own state in (backups, saved settings): made
// readable and writable by the user only, and trusted only while they are
// real folders (no link, no junction) that belong to the user and that no
// one else may write. A folder another user could write, or reached through
// a link someone planted, would let that user put files there that the
// program later reads back as its own.
#pragma once

#include "platform/regular_file.h"

namespace kelvapi::platform {

enum class FolderCheck {
    kOk,
    kMissing,     // nothing at the path (and it was not to be created)
    kNotAFolder,  // a file, or a link / junction in the final component
    kNotPrivate,  // another user's, or writable by the group or others (POSIX)
    kFailed,      // it could not be created or examined
};

// Creates the folder user-only when it is missing and `create` is set
// (0700 on POSIX; on Windows an access list for the user and SYSTEM alone,
// inherited by what it holds), then checks it: a real folder, never through
// a link in the final component, the user's own and not writable by anyone
// else.
FolderCheck PrivateFolder(const NativePath& folder, bool create);

// The same checks for a folder the user chose (a state or home folder) with
// every link on the way followed: links there are the user's own choice,
// but the folder they reach must still be the user's, and not writable by
// all (a group write bit is allowed: many systems give each user a group
// of their own). Never creates it.
FolderCheck UsersOwnFolder(const NativePath& folder);

}  // namespace kelvapi::platform
