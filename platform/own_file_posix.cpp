// POSIX: O_NOFOLLOW refuses a symbolic link in the final component (ELOOP),
// O_NONBLOCK keeps a FIFO from blocking the open, fstat checks what was
// opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/own_file.h"

namespace kelvapi::platform {

namespace {

// The descriptor closes itself unless handed on.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { CloseNativeFile(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

OwnFileOutcome OutcomeOfFailedOpen(int error) {
    switch (error) {
        case ENOENT: return OwnFileOutcome::Missing;
        case EEXIST: return OwnFileOutcome::Exists;
        case ELOOP: return OwnFileOutcome::Refused;
        case ENXIO: return OwnFileOutcome::Refused;  // a FIFO without a reader
        default: return OwnFileOutcome::Failed;
    }
}

constexpr unsigned kNewFileMode = 0666;  // narrowed by the umask, as fopen does

}  // namespace

NativeFile OpenWithoutFollowing(const char* path, int flags, unsigned mode) {
    const int fd = open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return -1;
    if ((flags & O_NONBLOCK) == 0) {
        const int status = fcntl(fd, F_GETFL);
        if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    }
    return fd;
}

bool IsLoneRegularFile(NativeFile file) {
    struct stat status {};
    return file >= 0 && fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1;
}

void CloseNativeFile(NativeFile file) {
    if (file >= 0) close(file);
}

UniqueFile OpenOwnFileForAppend(const char* path, OwnFileOpen how, OwnFileOutcome& outcome) {
    const int create = how == OwnFileOpen::CreateNew ? O_CREAT | O_EXCL : 0;
    Descriptor file(OpenWithoutFollowing(path, O_WRONLY | O_APPEND | create, kNewFileMode));
    if (file.get() < 0) {
        outcome = OutcomeOfFailedOpen(errno);
        return nullptr;
    }
    if (!IsLoneRegularFile(file.get())) {
        outcome = OwnFileOutcome::Refused;
        return nullptr;
    }
    UniqueFile stream(fdopen(file.get(), "a"));
    if (stream == nullptr) {
        outcome = OwnFileOutcome::Failed;
        return nullptr;
    }
    file.release();
    outcome = OwnFileOutcome::Opened;
    return stream;
}

OwnFileOutcome CreateOrTruncateOwnFile(const char* path) {
    // Not O_TRUNC: what is at the path is checked before anything is lost.
    Descriptor file(OpenWithoutFollowing(path, O_WRONLY | O_CREAT, kNewFileMode));
    if (file.get() < 0) return OutcomeOfFailedOpen(errno);
    struct stat status {};
    if (fstat(file.get(), &status) != 0) return OwnFileOutcome::Failed;
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1) return OwnFileOutcome::Refused;
    // An empty log needs no truncate; a long one costs what the file system
    // takes to free its blocks, and no more.
    if (status.st_size != 0 && ftruncate(file.get(), 0) != 0) return OwnFileOutcome::Failed;
    return OwnFileOutcome::Opened;
}

}  // namespace kelvapi::platform
