// The permission change on POSIX: read and write for everyone, set through
// the open descriptor so the file checked is the file changed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/own_file.h"
#include "platform/platform.h"

namespace kelvapi::platform {

namespace {

constexpr mode_t kEveryoneReadWrite = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

// Read access is enough for fchmod; a file the caller may only write to is
// opened for writing instead.
int OpenForPermissionChange(const std::string& path) {
    const int fd = OpenWithoutFollowing(path.c_str(), O_RDONLY);
    if (fd >= 0 || errno != EACCES) return fd;
    return OpenWithoutFollowing(path.c_str(), O_WRONLY);
}

}  // namespace

PermissionOutcome GrantEveryoneModify(const wchar_t* path) {
    const int fd = OpenForPermissionChange(WideToNarrow(path));
    if (fd < 0) return errno == ELOOP || errno == ENXIO ? PermissionOutcome::Refused : PermissionOutcome::Failed;
    PermissionOutcome outcome = PermissionOutcome::Failed;
    struct stat status {};
    if (!IsLoneRegularFile(fd) || fstat(fd, &status) != 0) {
        outcome = PermissionOutcome::Refused;
    } else if ((status.st_mode & kEveryoneReadWrite) == kEveryoneReadWrite) {
        outcome = PermissionOutcome::AlreadyGranted;
    } else if (fchmod(fd, (status.st_mode & 07777) | kEveryoneReadWrite) == 0) {
        outcome = PermissionOutcome::Granted;
    }
    CloseNativeFile(fd);
    return outcome;
}

}  // namespace kelvapi::platform
