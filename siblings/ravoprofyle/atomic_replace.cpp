#include "siblings/ravoprofyle/atomic_replace.h"

#include "siblings/ravoprofyle/fault_injection.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ravoprofyle {
namespace {

constexpr int kNameAttempts = 32;

// A name no other writer in this folder is likely to pick; creation with
// "must not exist" settles any collision.
uint64_t UniqueNumber() {
    static std::atomic<uint64_t> counter{0};
    const uint64_t ticks = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#if defined(_WIN32)
    const uint64_t process = GetCurrentProcessId();
#else
    const uint64_t process = static_cast<uint64_t>(getpid());
#endif
    return (ticks * 0x9E3779B97F4A7C15ull) ^ (process << 40) ^ counter.fetch_add(1);
}

// The folder part of a path with its trailing separator, or empty.
NativePath FolderOf(const NativePath& path) {
#if defined(_WIN32)
    const std::size_t slash = path.find_last_of(L"\\/");
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    return slash == NativePath::npos ? NativePath() : path.substr(0, slash + 1);
}

}  // namespace

#if defined(_WIN32)

namespace {

NativePath TempName(const NativePath& folder) {
    wchar_t name[40];
    std::swprintf(name, sizeof(name) / sizeof(name[0]), L"~rpf%016llx.tmp",
                  static_cast<unsigned long long>(UniqueNumber()));
    return folder + name;
}

bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (RAVOPROFYLE_FAULT(kWrite)) return false;
        const std::size_t chunk = bytes.size() - done < (1u << 30) ? bytes.size() - done : (1u << 30);
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, static_cast<DWORD>(chunk), &wrote, nullptr) || wrote == 0)
            return false;
        done += wrote;
    }
    return true;
}

bool Exists(const NativePath& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void RemoveTemp(const NativePath& temp) {
    if (!RAVOPROFYLE_FAULT(kRemoveTemp)) DeleteFileW(temp.c_str());
}

}  // namespace

Status ReplaceFileAtomically(const NativePath& target, const std::vector<uint8_t>& bytes) {
    const NativePath folder = FolderOf(target);
    NativePath temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (RAVOPROFYLE_FAULT(kTempCreate)) return kErrTempCreate;
    for (int attempt = 0; attempt < kNameAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = TempName(folder);
        file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return kErrTempCreate;
    }
    if (file == INVALID_HANDLE_VALUE) return kErrTempCreate;

    const bool written = WriteAll(file, bytes) && !RAVOPROFYLE_FAULT(kFlush) && FlushFileBuffers(file);
    const bool closed = CloseHandle(file) != 0 && !RAVOPROFYLE_FAULT(kClose);
    if (!written || !closed) {
        RemoveTemp(temp);
        return kErrTempWrite;
    }

    // ReplaceFileW keeps the original's attributes and security descriptor.
    if (!RAVOPROFYLE_FAULT(kReplace) &&
        ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return kOk;
    // Where ReplaceFileW is unavailable for this file (or it removed the
    // original but could not rename), a replacing move does the same step.
    if (!RAVOPROFYLE_FAULT(kReplaceFallback) &&
        MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return kOk;
    // The temporary file is deleted only while the original is still there:
    // otherwise it is the one copy of the profile left.
    if (Exists(target)) RemoveTemp(temp);
    return kErrReplace;
}

#else

namespace {

NativePath TempName(const NativePath& folder) {
    char name[48];
    std::snprintf(name, sizeof(name), ".ravoprofyle-%016llx.tmp", static_cast<unsigned long long>(UniqueNumber()));
    return folder + name;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (RAVOPROFYLE_FAULT(kWrite)) return false;
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

void RemoveTemp(const NativePath& temp) {
    if (!RAVOPROFYLE_FAULT(kRemoveTemp)) unlink(temp.c_str());
}

// Makes the rename itself durable; best effort, the data is already safe.
void SyncFolder(const NativePath& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

Status ReplaceFileAtomically(const NativePath& target, const std::vector<uint8_t>& bytes) {
    struct stat original{};
    const bool haveOriginal = stat(target.c_str(), &original) == 0;

    const NativePath folder = FolderOf(target);
    NativePath temp;
    int fd = -1;
    if (RAVOPROFYLE_FAULT(kTempCreate)) return kErrTempCreate;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temp = TempName(folder);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return kErrTempCreate;
    }
    if (fd < 0) return kErrTempCreate;

    // The new file takes the original's permissions and, where allowed, its
    // owner, as an in-place write would have kept them.
    if (haveOriginal) {
        if (fchown(fd, original.st_uid, original.st_gid) != 0) {
            // Not the owner's to give away: the file stays ours.
        }
        fchmod(fd, original.st_mode & 07777);
    }

    const bool written = WriteAll(fd, bytes) && !RAVOPROFYLE_FAULT(kFlush) && fsync(fd) == 0;
    const bool closed = close(fd) == 0 && !RAVOPROFYLE_FAULT(kClose);
    if (!written || !closed) {
        RemoveTemp(temp);
        return kErrTempWrite;
    }
    if (RAVOPROFYLE_FAULT(kReplace) || rename(temp.c_str(), target.c_str()) != 0) {
        RemoveTemp(temp);
        return kErrReplace;
    }
    SyncFolder(folder);
    return kOk;
}

#endif

}  // namespace ravoprofyle
