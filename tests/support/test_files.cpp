#include "support/test_files.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "support/scratch_install.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace kelvapi::test {

std::string ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path FreshFolder(const std::string& name) {
    fs::path folder = ScratchRoot() / name;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    RegisterScratch(folder);
    return folder;
}

fs::path BackupFolder() {
#if defined(_WIN32)
    fs::path folder(L"C:\\Windows\\System32\\spool\\drivers\\color\\RavoICM");
#else
    fs::path folder(KELVAPI_TEST_BACKUP_DIR);
#endif
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

std::string NarrowPath(const fs::path& path) {
#if defined(_WIN32)
    const std::wstring wide = path.wstring();
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(length > 0 ? static_cast<std::size_t>(length) : 1, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &narrow[0], length, nullptr, nullptr);
    narrow.resize(narrow.size() - 1);
    return narrow;
#else
    return path.string();
#endif
}

std::string HostPathOf(const std::string& posixPath) {
#if defined(_WIN32)
    std::string path = "Z:" + posixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
#else
    return posixPath;
#endif
}

uint64_t GoneProcessId() {
#if defined(_WIN32)
    return 0xFFFFFFF0u;  // never a process id: ids are multiples of four
#else
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return static_cast<uint64_t>(child);
#endif
}

}  // namespace kelvapi::test
