#include "plain_copy.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "reference_md5.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace kelvbench {

bool PlainCopy(const std::string& source, const std::string& destination) {
#if defined(_WIN32)
    return CopyFileW(fs::path(source).wstring().c_str(), fs::path(destination).wstring().c_str(), FALSE) != 0;
#else
    std::error_code error;
    fs::copy_file(source, destination, fs::copy_options::overwrite_existing, error);
    return !error;
#endif
}

bool DurableReplace(const std::string& bytes, const std::string& destination) {
    return DurableReplace(bytes.data(), bytes.size(), destination);
}

bool DurableReplace(const char* data, std::size_t size, const std::string& destination) {
    const std::string temp = destination + ".bench-tmp";
#if defined(_WIN32)
    const std::wstring wideTemp = fs::path(temp).wstring();
    HANDLE file = CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) &&
                    written == size && FlushFileBuffers(file);
    CloseHandle(file);
    if (!ok) return false;
    return MoveFileExW(wideTemp.c_str(), fs::path(destination).wstring().c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = write(fd, data, size) == static_cast<ssize_t>(size) && fsync(fd) == 0;
    close(fd);
    if (!ok || std::rename(temp.c_str(), destination.c_str()) != 0) return false;
    const std::string folder = fs::path(destination).parent_path().string();
    const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
#endif
}

namespace {

// The whole file into a buffer that is not cleared first; false on failure.
bool ReadWhole(const std::string& path, std::unique_ptr<char[]>* bytes, std::size_t* size) {
#if defined(_WIN32)
    HANDLE file = CreateFileW(fs::path(path).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER length{};
    DWORD got = 0;
    bool ok = GetFileSizeEx(file, &length) != 0;
    if (ok) {
        *size = static_cast<std::size_t>(length.QuadPart);
        bytes->reset(new char[*size]);
        ok = ReadFile(file, bytes->get(), static_cast<DWORD>(*size), &got, nullptr) && got == *size;
    }
    CloseHandle(file);
    return ok;
#else
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    if (ok) {
        *size = static_cast<std::size_t>(info.st_size);
        bytes->reset(new char[*size]);
        ok = read(fd, bytes->get(), *size) == static_cast<ssize_t>(*size);
    }
    close(fd);
    return ok;
#endif
}

}  // namespace

bool LeastProfileEdit(const std::string& path, bool hasProfileId) {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    if (!ReadWhole(path, &bytes, &size)) return false;
    if (hasProfileId) {
        const ReferenceDigest id = ReferenceMd5(reinterpret_cast<const uint8_t*>(bytes.get()), size);
        volatile uint8_t sink = id[0];
        (void)sink;
    }
    return DurableReplace(bytes.get(), size, path);
}

}  // namespace kelvbench
