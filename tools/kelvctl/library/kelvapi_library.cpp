#include "tools/kelvctl/library/kelvapi_library.h"

#include "tools/kelvctl/io/utf8.h"
#include "tools/kelvctl/panel/panel.h"

#include <filesystem>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace fs = std::filesystem;

namespace kelvctl {

#if defined(_WIN32)

namespace {
std::wstring ProgramPathWide() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::wstring();
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

// kelvctl's own paths are UTF-8.
std::string Narrow(const std::wstring& wide) {
    std::string narrow;
    return Utf8FromWide(wide, narrow) ? narrow : std::string();
}

// The ANSI code page's spelling of a path, when it has one for every character.
bool AnsiFromWide(const std::wstring& wide, std::string& narrow) {
    BOOL usedDefault = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, &usedDefault);
    if (length <= 1 || usedDefault) return false;
    narrow.assign(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, &narrow[0], length, nullptr, &usedDefault) != length ||
        usedDefault)
        return false;
    narrow.resize(static_cast<std::size_t>(length) - 1);
    return true;
}

std::wstring ProgramFolderWide() {
    const std::wstring path = ProgramPathWide();
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}
}  // namespace

std::string ProgramFolder() { return Narrow(ProgramFolderWide()); }
std::string LibraryFileName() { return "KELVAPI.dll"; }

KelvapiLibrary::KelvapiLibrary()
    : module_(Narrow(ProgramFolderWide() + L"\\KELVAPI.dll"), "kelvctl loads KELVAPI.dll from its own folder") {}

std::string LogFilePath() { return "C:\\ProgramData\\Ravo\\Ravo Corvane\\log\\KELVAPI_Log.txt"; }

std::string LibraryBackupFolder() { return "C:\\Windows\\System32\\spool\\drivers\\color\\RavoICM\\"; }

#else

std::string ProgramFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return ".";
    return self.parent_path().string();
}

std::string LibraryFileName() { return "libKELVAPI.so"; }

// The library beside kelvctl (a build's bin folder), else where an install
// puts it: kelvctl in <prefix>/bin, the library and its siblings in <prefix>/lib.
std::string LibraryPath() {
    const std::string beside = ProgramFolder() + "/libKELVAPI.so";
#if defined(KELVCTL_INSTALLED_LIBRARY_DIR)
    std::error_code error;
    const std::string installed = ProgramFolder() + "/" KELVCTL_INSTALLED_LIBRARY_DIR "/libKELVAPI.so";
    if (!fs::exists(beside, error) && fs::exists(installed, error)) return installed;
#endif
    return beside;
}

KelvapiLibrary::KelvapiLibrary()
    : module_(LibraryPath(), "kelvctl loads libKELVAPI.so from its own folder, or from the installed lib folder") {}

#if !defined(KELVCTL_LOG_FILE)
#error "KELVCTL_LOG_FILE must name the build's log file"
#endif
// The build's log path; a leading "~/" names the user's home folder, read as
// the library reads it (HOME, else the password database).
std::string LogFilePath() {
    const std::string configured = KELVCTL_LOG_FILE;
    if (configured.rfind("~/", 0) != 0) return configured;
    const char* home = std::getenv("HOME");
    std::string folder = home != nullptr && home[0] == '/' ? home : "";
    if (folder.empty()) {
        const passwd* entry = getpwuid(getuid());
        if (entry != nullptr && entry->pw_dir != nullptr) folder = entry->pw_dir;
    }
    if (folder.empty()) return std::string();  // no home: no log, as for the library
    if (folder.back() == '/') folder.pop_back();
    return folder + configured.substr(1);
}

#if !defined(KELVCTL_LIBRARY_BACKUP_DIR)
#error "KELVCTL_LIBRARY_BACKUP_DIR must name the library's backup folder"
#endif
std::string LibraryBackupFolder() { return KELVCTL_LIBRARY_BACKUP_DIR; }

#endif

bool EnsureLogFolder(std::string& note) {
#if defined(_WIN32)
    // The library makes its log folder itself on Windows, each folder
    // checked as a real directory and given its own access list; made here
    // it would inherit ProgramData's access and follow any junction.
    (void)note;
    return true;
#else
    const fs::path folder = fs::path(LogFilePath()).parent_path();
    std::error_code error;
    if (fs::is_directory(folder, error)) return true;
    if (fs::create_directories(folder, error)) {
        note = "created the log folder " + folder.string();
        return true;
    }
    note = "cannot create the log folder " + folder.string() + ": " + error.message();
    return false;
#endif
}

std::string LibraryPathArgument(const std::string& path) {
#if defined(_WIN32)
    if (GetACP() == CP_UTF8) return path;
    std::wstring wide;
    if (!WideFromUtf8(path, wide)) throw InputError(path + ": the path is not valid UTF-8");
    std::string narrow;
    if (AnsiFromWide(wide, narrow)) return narrow;
    const DWORD needed = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (needed > 0) {
        std::wstring shortPath(needed, L'\0');
        const DWORD length = GetShortPathNameW(wide.c_str(), &shortPath[0], needed);
        shortPath.resize(length < needed ? length : 0);
        if (!shortPath.empty() && AnsiFromWide(shortPath, narrow)) return narrow;
    }
    throw InputError(path + ": KELVAPI takes paths in the ANSI code page (" + std::to_string(GetACP()) +
                     "), which cannot name this file, and it has no short name that it can");
#else
    return path;
#endif
}

}  // namespace kelvctl
