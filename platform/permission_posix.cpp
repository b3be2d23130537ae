// The permission change on POSIX: read and write for everyone, set through
// the open descriptor so the file checked is the file changed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/own_file.h"
#include "platform/platform.h"

namespace kelvapi::platform {

namespace {

constexpr mode_t kEveryoneReadWrite = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

// Read access is enough for fchmod; a file the caller may only write to is
// opened for writing instead.
OwnFileOutcome OpenForPermissionChange(const std::string& path, RegularFile& file) {
    NativeOpen how;
    how.flags = O_RDONLY;
    const OwnFileOutcome outcome = OpenOwnFile(path, how, file);
    if (outcome != OwnFileOutcome::Denied) return outcome;
    how.flags = O_WRONLY;
    return OpenOwnFile(path, how, file);
}

}  // namespace

PermissionOutcome GrantEveryoneModify(const wchar_t* path) {
    RegularFile file;
    const OwnFileOutcome opened = OpenForPermissionChange(WideToNarrow(path), file);
    if (opened == OwnFileOutcome::Refused) return PermissionOutcome::Refused;
    if (opened != OwnFileOutcome::Opened) return PermissionOutcome::Failed;
    RegularFile::Ownership status;
    if (!file.OwnershipAtOpen(&status)) return PermissionOutcome::Refused;
    const mode_t mode = static_cast<mode_t>(status.mode);
    if ((mode & kEveryoneReadWrite) == kEveryoneReadWrite) return PermissionOutcome::AlreadyGranted;
    if (fchmod(file.fd(), (mode & 07777) | kEveryoneReadWrite) == 0) return PermissionOutcome::Granted;
    return PermissionOutcome::Failed;
}

}  // namespace kelvapi::platform
