#include "siblings/ravoprofyle/file_io.h"

#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ravoprofyle {

#if defined(_WIN32)

namespace {

struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

bool IsMissingError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
           error == ERROR_BAD_NETPATH || error == ERROR_INVALID_DRIVE;
}

}  // namespace

Status ResolvePath(const char* path, NativePath* out) {
    const int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (length <= 1) return kErrInvalidArgument;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], length) != length) return kErrInvalidArgument;
    wide.resize(static_cast<std::size_t>(length) - 1);
    *out = wide;
    return kOk;
}

Status ReadWholeFile(const NativePath& path, std::vector<uint8_t>* out) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return IsMissingError(GetLastError()) ? kErrFileNotFound : kErrFileRead;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return kErrNotRegularFile;

    // Others may keep the profile open for reading or writing meanwhile.
    HandleCloser file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE) return IsMissingError(GetLastError()) ? kErrFileNotFound : kErrFileRead;
    if (GetFileType(file.handle) != FILE_TYPE_DISK) return kErrNotRegularFile;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.handle, &size)) return kErrFileRead;
    if (static_cast<uint64_t>(size.QuadPart) > kMaxProfileSize) return kErrFileTooLarge;

    std::vector<uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        if (!ReadFile(file.handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr))
            return kErrFileRead;
        if (got == 0) break;  // shrank while being read
        done += got;
    }
    bytes.resize(done);
    *out = std::move(bytes);
    return kOk;
}

Status CheckWritable(const NativePath& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return IsMissingError(GetLastError()) ? kErrFileNotFound : kErrFileRead;
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? kErrReadOnly : kOk;
}

#else

namespace {

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) close(fd);
    }
};

Status StatusForOpenError(int error) {
    return (error == ENOENT || error == ENOTDIR) ? kErrFileNotFound : kErrFileRead;
}

}  // namespace

Status ResolvePath(const char* path, NativePath* out) {
    if (path[0] == '\0') return kErrInvalidArgument;
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr) {
        // Missing or unreadable: the read reports it with the path as given.
        *out = path;
        return kOk;
    }
    *out = resolved;
    std::free(resolved);
    return kOk;
}

Status ReadWholeFile(const NativePath& path, std::vector<uint8_t>* out) {
    FdCloser file{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) {
        const int error = errno;
        struct stat info{};
        if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return kErrNotRegularFile;
        return StatusForOpenError(error);
    }
    struct stat info{};
    if (fstat(file.fd, &info) != 0) return kErrFileRead;
    if (!S_ISREG(info.st_mode)) return kErrNotRegularFile;
    if (static_cast<uint64_t>(info.st_size) > kMaxProfileSize) return kErrFileTooLarge;

    std::vector<uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(file.fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return kErrFileRead;
        if (got == 0) break;  // shrank while being read
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    *out = std::move(bytes);
    return kOk;
}

Status CheckWritable(const NativePath& path) {
    if (access(path.c_str(), W_OK) == 0) return kOk;
    return errno == ENOENT ? kErrFileNotFound : kErrReadOnly;
}

#endif

}  // namespace ravoprofyle
