// The platform layer on POSIX: dladdr/dlopen for modules, chmod for
// permissions, build-time paths for the log and the backup folder.
#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/regular_file.h"

namespace kelvapi::platform {

const wchar_t* SiblingFileName(Sibling sibling) {
    switch (sibling) {
        case Sibling::Engine: return L"libRavoLumora.so";
        case Sibling::Profile: return L"libRavoProfyle.so";
        case Sibling::Kernel: return L"libRavoChromat.so";
    }
    return L"";
}

bool OwnModulePath(std::wstring& path) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnModulePath), &info) == 0 || info.dli_fname == nullptr) return false;
    path = NarrowToWide(info.dli_fname);
    return true;
}

wchar_t PathSeparator() { return L'/'; }

void SetLibrarySearchFolder(const wchar_t*) {}

ModuleHandle LoadModule(const std::wstring& pathOrName) {
    return dlopen(WideToNarrow(pathOrName.c_str()).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindEntryPoint(ModuleHandle module, const char* name) {
    if (module == nullptr) return nullptr;
    return dlsym(module, name);
}

void ReleaseModule(ModuleHandle module) {
    if (module != nullptr) dlclose(module);
}

bool FileExists(const wchar_t* path) { return access(WideToNarrow(path).c_str(), F_OK) == 0; }

bool CopyFileOverwriting(const wchar_t* source, const wchar_t* destination) {
    // Only a regular file is copied, opened without blocking (a FIFO or a
    // device would hang the copy or never end it); the first short read or
    // write ends the copy as a failure.
    RegularFile in;
    if (in.Open(WideToNarrow(source), RegularFile::Mode::kRead) != OpenStatus::kOk) return false;
    std::FILE* out = std::fopen(WideToNarrow(destination).c_str(), "wb");
    if (out == nullptr) return false;
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (uint64_t at = 0; ok;) {
        std::size_t got = 0;
        if (!in.ReadAt(at, buffer.data(), buffer.size(), &got)) ok = false;
        if (!ok || got == 0) break;
        if (std::fwrite(buffer.data(), 1, got, out) != got) ok = false;
        at += got;
    }
    if (std::fclose(out) != 0) ok = false;
    return ok;
}

// Paths are byte strings here: each byte becomes the wide character of the
// same value and back, so a path survives the round trip unchanged.
bool NarrowToWide(const char* text, wchar_t* out, std::size_t capacity) {
    if (capacity == 0) return false;
    out[0] = L'\0';
    if (text == nullptr) return true;
    std::size_t i = 0;
    for (; text[i] != '\0'; ++i) {
        if (i + 1 >= capacity) {
            out[0] = L'\0';
            return false;
        }
        out[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    }
    out[i] = L'\0';
    return true;
}

std::wstring NarrowToWide(const char* text) {
    std::wstring wide;
    if (text == nullptr) return wide;
    for (const char* c = text; *c != '\0'; ++c) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    return wide;
}

std::string WideToNarrow(const wchar_t* text) {
    std::string narrow;
    if (text == nullptr) return narrow;
    for (const wchar_t* c = text; *c != L'\0'; ++c)
        narrow.push_back(*c >= 0 && *c <= 0xFF ? static_cast<char>(*c) : '?');
    return narrow;
}

// stdout is byte-oriented here (wide and narrow output must not mix on one
// stream), so wide messages are formatted first and printed as bytes.
void PrintOutWide(const wchar_t* format, ...) {
    std::vector<wchar_t> buffer(4096);
    va_list args;
    va_start(args, format);
    const int written = std::vswprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    if (written < 0) buffer[buffer.size() - 1] = L'\0';
    std::fputs(WideToNarrow(buffer.data()).c_str(), stdout);
    std::fflush(stdout);
}

bool ToLocalTime(std::time_t time, std::tm& out) { return localtime_r(&time, &out) != nullptr; }

namespace {

// The home folder of the process's user: HOME, as POSIX programs read it,
// except in a set-user-ID or set-group-ID process, where the caller's
// environment must not choose the paths; then the password database.
std::string HomeFolder() {
    const bool setId = getuid() != geteuid() || getgid() != getegid();
    const char* home = setId ? nullptr : std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::string();
}

// A build-time path; a leading "~/" names the user's home folder. Without a
// home folder the path stays relative to nothing and every use of it fails.
std::string ResolveConfiguredPath(const char* configured) {
    const std::string path = configured;
    if (path.rfind("~/", 0) != 0) return path;
    const std::string home = HomeFolder();
    if (home.empty()) return std::string();
    return (home.back() == '/' ? home.substr(0, home.size() - 1) : home) + path.substr(1);
}

}  // namespace

const char* LogFilePath() {
    static const std::string path = ResolveConfiguredPath(KELVAPI_POSIX_LOG_FILE);
    return path.c_str();
}

const char* BackupFolder() {
    static const std::string path = ResolveConfiguredPath(KELVAPI_POSIX_BACKUP_DIR);
    return path.c_str();
}

bool LogFolderChainIsPlain() { return true; }

void EnsureLogFolder() {
#if KELVAPI_POSIX_CREATE_LOG_FOLDER
    // Each missing folder on the way is made, private to the user (as the
    // state folders under a home are); an existing one is left as it is.
    const std::string file = LogFilePath();
    const std::size_t end = file.find_last_of('/');
    if (end == std::string::npos || end == 0) return;
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos && slash <= end;
         slash = file.find('/', slash + 1)) {
        const std::string folder = file.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
#endif
}

}  // namespace kelvapi::platform
