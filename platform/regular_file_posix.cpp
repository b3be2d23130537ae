#include "platform/regular_file.h"

#include "platform/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kelvapi::platform {

namespace {

OpenStatus StatusForErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return OpenStatus::kMissing;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY: return OpenStatus::kDenied;
        case EEXIST: return OpenStatus::kExists;
        case ELOOP:
        case ENXIO:
        case EISDIR: return OpenStatus::kNotRegular;
        default: return OpenStatus::kFailed;
    }
}

int FlagsFor(RegularFile::Mode mode) {
    switch (mode) {
        case RegularFile::Mode::kRead: return O_RDONLY;
        case RegularFile::Mode::kReadWrite: return O_RDWR;
        case RegularFile::Mode::kCreateNew: return O_RDWR | O_CREAT | O_EXCL;
    }
    return O_RDONLY;
}

// What an open file is, without its time stamps. A kernel that keeps
// fine-grained time stamps only on demand takes any stat that reports them
// as a demand: every later write to the file (each log record) then dirties
// its inode for a new stamp. statx asked for none of them leaves writes
// within one clock tick as cheap as if the file had never been looked at.
struct OpenFileFacts {
    uint32_t mode = 0;
    uint64_t size = 0;
    uint64_t links = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t owner = 0;
    uint32_t group = 0;
};

bool FactsOf(int fd, OpenFileFacts* facts) {
#if defined(__linux__) && defined(STATX_TYPE)
    struct statx found {};
    constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_UID | STATX_GID | STATX_INO | STATX_SIZE;
    if (statx(fd, "", AT_EMPTY_PATH, kWanted, &found) == 0 && (found.stx_mask & kWanted) == kWanted) {
        facts->mode = found.stx_mode;
        facts->size = found.stx_size;
        facts->links = found.stx_nlink;
        facts->device = makedev(found.stx_dev_major, found.stx_dev_minor);
        facts->inode = found.stx_ino;
        facts->owner = found.stx_uid;
        facts->group = found.stx_gid;
        return true;
    }
    // No statx (an old kernel, a seccomp filter): fstat tells the same.
#endif
    struct stat info {};
    if (fstat(fd, &info) != 0) return false;
    facts->mode = static_cast<uint32_t>(info.st_mode);
    facts->size = static_cast<uint64_t>(info.st_size);
    facts->links = static_cast<uint64_t>(info.st_nlink);
    facts->device = static_cast<uint64_t>(info.st_dev);
    facts->inode = static_cast<uint64_t>(info.st_ino);
    facts->owner = static_cast<uint32_t>(info.st_uid);
    facts->group = static_cast<uint32_t>(info.st_gid);
    return true;
}

}  // namespace

bool NativePathFromNarrow(const char* path, NativePath* out) {
    if (path == nullptr || path[0] == '\0') return false;
    *out = path;
    return true;
}

NativePath FolderOf(const NativePath& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == NativePath::npos ? NativePath() : path.substr(0, slash + 1);
}

NativePath NameOf(const NativePath& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == NativePath::npos ? path : path.substr(slash + 1);
}

#if defined(__linux__)
// The name the kernel keeps for what the path leads to: one open and one
// readlink, where realpath reads every component of the path as a link.
// False when there is none to be had (no /proc, a file removed meanwhile).
bool KernelNameOf(const NativePath& path, NativePath* out) {
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    char link[32];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    char name[4096];
    const ssize_t length = readlink(link, name, sizeof(name));
    close(fd);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof(name) || name[0] != '/') return false;
    const NativePath found(name, static_cast<std::size_t>(length));
    static const NativePath kRemoved = " (deleted)";
    if (found.size() >= kRemoved.size() &&
        found.compare(found.size() - kRemoved.size(), kRemoved.size(), kRemoved) == 0)
        return false;
    *out = found;
    return true;
}
#endif

NativePath ResolvedPath(const NativePath& path) {
#if defined(__linux__)
    NativePath named;
    if (KernelNameOf(path, &named)) return named;
#endif
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    NativePath out = resolved;
    std::free(resolved);
    return out;
}

RegularFile::~RegularFile() { Close(); }

RegularFile::RegularFile(RegularFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) { TakeFactsOf(other); }

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        TakeFactsOf(other);
    }
    return *this;
}

OpenStatus RegularFile::Open(const NativePath& path, Mode mode, bool noFollow) {
    NativeOpen how;
    how.flags = FlagsFor(mode);
    how.noFollow = noFollow || mode == Mode::kCreateNew;
    return Open(path, how);
}

OpenStatus RegularFile::Open(const NativePath& path, const NativeOpen& how) {
    Close();
    // O_NONBLOCK: opening a FIFO without a writer or a device must not wait.
    int flags = how.flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (how.noFollow) flags |= O_NOFOLLOW;
    const int fd = open(path.c_str(), flags, static_cast<mode_t>(how.createMode));
    if (fd < 0) {
        const int error = errno;
        // Write access asked of a folder fails with EISDIR; reading it opens.
        return StatusForErrno(error);
    }
    OpenFileFacts facts;
    if (!FactsOf(fd, &facts) || !S_ISREG(facts.mode)) {
        close(fd);
        return OpenStatus::kNotRegular;
    }
    // O_NONBLOCK stays set: on a regular file reads and writes never wait
    // anyway, so clearing it would only cost two more system calls per open.
    fd_ = fd;
    KeepFacts(facts.size, facts.links, FileIdentity{facts.device, facts.inode},
              Ownership{facts.owner, facts.group, facts.mode});
    return OpenStatus::kOk;
}

bool RegularFile::IsOpen() const { return fd_ >= 0; }

int RegularFile::ReleaseFd() { return std::exchange(fd_, -1); }

bool RegularFile::Size(uint64_t* size) const {
    OpenFileFacts facts;
    if (fd_ < 0 || !FactsOf(fd_, &facts)) return false;
    *size = facts.size;
    return true;
}

bool RegularFile::Identity(FileIdentity* identity) const {
    *identity = identity_;
    return IsOpen();
}

bool RegularFile::OwnedByMeAndPrivate() const {
    return IsOpen() && ownership_.owner == geteuid() && (ownership_.mode & (S_IWGRP | S_IWOTH)) == 0 &&
           linksAtOpen_ == 1;
}

bool RegularFile::ReadAt(uint64_t offset, void* buffer, std::size_t capacity, std::size_t* got) const {
    for (;;) {
        const ssize_t n = pread(fd_, buffer, capacity, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        *got = static_cast<std::size_t>(n);
        return true;
    }
}

bool RegularFile::WriteAt(uint64_t offset, const void* data, std::size_t size) const {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool RegularFile::WriteGatherAt(uint64_t offset, const ByteSpan* pieces, std::size_t count) const {
    // At most this many pieces per call (IOV_MAX is 1024 on Linux and the BSDs).
    constexpr std::size_t kMaxPiecesPerCall = 1024;
    std::vector<iovec> batch;
    std::size_t next = 0;
    std::size_t skip = 0;  // bytes of pieces[next] already written
    while (next < count) {
        batch.clear();
        for (std::size_t i = next; i < count && batch.size() < kMaxPiecesPerCall; ++i) {
            const std::size_t from = i == next ? skip : 0;
            if (pieces[i].size > from)
                batch.push_back({const_cast<uint8_t*>(pieces[i].data) + from, pieces[i].size - from});
        }
        if (batch.empty()) return true;
        const ssize_t n = pwritev(fd_, batch.data(), static_cast<int>(batch.size()), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        offset += static_cast<uint64_t>(n);
        // Move past what was written, whole pieces first.
        std::size_t left = static_cast<std::size_t>(n);
        while (next < count && left >= pieces[next].size - skip) {
            left -= pieces[next].size - skip;
            skip = 0;
            ++next;
        }
        skip += left;
    }
    return true;
}

bool RegularFile::Append(const void* data, std::size_t size) const {
    // Only for a file opened with O_APPEND: each write() then lands at the end.
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd_, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool RegularFile::Truncate(uint64_t size) const { return ftruncate(fd_, static_cast<off_t>(size)) == 0; }

bool RegularFile::Flush() const { return fsync(fd_) == 0; }

bool RegularFile::Close() {
    if (fd_ < 0) return true;
    const int fd = std::exchange(fd_, -1);
    return close(fd) == 0;
}

bool MayExist(const NativePath&) { return true; }

bool RemoveFileAt(const NativePath& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

void FlushFolder(const NativePath& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

std::vector<NativePath> RegularFilesStartingWith(const NativePath& folder, const NativePath& prefix) {
    std::vector<NativePath> names;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return names;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const NativePath name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        struct stat info {};
        if (fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

bool FolderStampOf(const NativePath& folder, FolderStamp* stamp) {
    struct stat info {};
    if (stat(folder.empty() ? "." : folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    stamp->identity = (static_cast<uint64_t>(info.st_dev) << 40) ^ static_cast<uint64_t>(info.st_ino);
    stamp->seconds = static_cast<uint64_t>(info.st_mtim.tv_sec);
    stamp->nanoseconds = static_cast<uint64_t>(info.st_mtim.tv_nsec);
    return true;
}

uint64_t CurrentProcessId() { return static_cast<uint64_t>(getpid()); }

bool ProcessIsRunning(uint64_t processId) {
    if (processId == 0 || processId > static_cast<uint64_t>(INT32_MAX)) return false;
    if (kill(static_cast<pid_t>(processId), 0) == 0) return true;
    return errno == EPERM;  // someone else's process, still running
}

uint64_t ProcessStartTime(uint64_t processId) {
    if (processId == 0 || processId > static_cast<uint64_t>(INT32_MAX)) return 0;
    const std::string path = "/proc/" + std::to_string(processId) + "/stat";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[1024] = {};
    const ssize_t got = read(fd, text, sizeof(text) - 1);
    close(fd);
    if (got <= 0) return 0;
    // The command name (field 2) may hold spaces and parentheses: the
    // fields are counted from its last ')'.
    const char* at = std::strrchr(text, ')');
    if (at == nullptr) return 0;
    ++at;
    for (int field = 3; field < 22; ++field) {
        while (*at == ' ') ++at;
        while (*at != ' ' && *at != '\0') ++at;
    }
    while (*at == ' ') ++at;
    uint64_t ticks = 0;
    for (; *at >= '0' && *at <= '9'; ++at) ticks = ticks * 10 + static_cast<uint64_t>(*at - '0');
    return ticks;
}

bool ProcessIsRunningSince(uint64_t processId, uint64_t startTime) {
    if (!ProcessIsRunning(processId)) return false;
    if (startTime == 0) return true;
    const uint64_t now = ProcessStartTime(processId);
    return now == 0 || now == startTime;
}

bool MoveToFreeName(const NativePath& from, const NativePath& to, bool* taken) {
    *taken = false;
    // A second name, then the first removed: link never replaces an entry.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    const int error = errno;
    *taken = error == EEXIST;
    // A file system without hard links: a rename once the name is seen free
    // (the folder is the user's own, so only the user's own processes race).
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS) return false;
    struct stat info {};
    if (lstat(to.c_str(), &info) == 0) {
        *taken = true;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

bool PrivateTempFolder(NativePath* folder, bool create) {
    // TMPDIR is the user's own choice of temporary folder; the checks below
    // make any choice safe (a folder only this user owns and may write).
    const char* base = std::getenv("TMPDIR");
    NativePath path = (base != nullptr && base[0] == '/') ? NativePath(base) : NativePath("/tmp");
    if (path.back() != '/') path += '/';
    path += "ravo-journals-" + std::to_string(static_cast<unsigned long>(geteuid()));
    if (PrivateFolder(path, create) != FolderCheck::kOk) return false;
    *folder = path + '/';
    return true;
}

}  // namespace kelvapi::platform
