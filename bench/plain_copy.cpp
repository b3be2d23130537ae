#include "plain_copy.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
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
    const std::string temp = destination + ".bench-tmp";
#if defined(_WIN32)
    const std::wstring wideTemp = fs::path(temp).wstring();
    HANDLE file = CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size() && FlushFileBuffers(file);
    CloseHandle(file);
    if (!ok) return false;
    return MoveFileExW(wideTemp.c_str(), fs::path(destination).wstring().c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && fsync(fd) == 0;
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

}  // namespace kelvbench
