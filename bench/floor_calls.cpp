#include "floor_calls.h"

#include <cstdio>
#include <ctime>
#include <utility>

#include "bench_host.h"
#include "support/scratch_install.h"

#if defined(_WIN32)
#include <windows.h>
#include <aclapi.h>
#include <shellapi.h>
#include <io.h>
#include <cwchar>
#else
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvbench {

namespace {

// A message of the length the library's records typically have.
const char kRecordText[] = "Gamut icm path : /a/typical/profile/path.icc\n";

void* LoadByPath(const std::string& path) {
#if defined(_WIN32)
    std::wstring wide(path.begin(), path.end());
    return reinterpret_cast<void*>(LoadLibraryW(wide.c_str()));
#else
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void Release(void* module) {
    if (module == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(module));
#else
    dlclose(module);
#endif
}

bool Exists(const std::string& path) {
#if defined(_WIN32)
    std::wstring wide(path.begin(), path.end());
    return _waccess(wide.c_str(), 0) == 0;
#else
    return access(path.c_str(), F_OK) == 0;
#endif
}

}  // namespace

std::string Describe(const FloorCounts& c) {
    return std::to_string(c.librarySetLoads) + "x3 loads, " + std::to_string(c.librarySetUnloads) + "x3 unloads, " +
           std::to_string(c.logTruncates) + " truncate, " + std::to_string(c.logRecords) + " records, " +
           std::to_string(c.permissionChanges) + " permission, " + std::to_string(c.headerReads) + " header";
}

FloorCall::FloorCall(std::string installFolder, std::string logPath) : logPath_(std::move(logPath)) {
    for (const char* base : kSiblingBaseNames) siblingPaths_.push_back(installFolder + kelvapi::test::ModuleFileName(base));
}

// The library loads the set once per LoadColorLibraries and releases one
// reference per module at the end; with more loads than unloads the extra
// references stay, in the floor as in the library.
void FloorCall::LoadAndUnloadSiblings(int loads, int unloads) {
    std::vector<void*> handles;
    for (int set = 0; set < loads; ++set)
        for (const std::string& path : siblingPaths_) handles.push_back(LoadByPath(path));
    for (int set = 0; set < unloads && !handles.empty(); ++set)
        for (int module = 0; module < 3 && !handles.empty(); ++module) {
            Release(handles.back());
            handles.pop_back();
        }
}

void FloorCall::TruncateLog() {
    std::FILE* file = std::fopen(logPath_.c_str(), "w+");
    if (file != nullptr) std::fclose(file);
}

void FloorCall::TestLogExists() {
    std::FILE* probe = std::fopen(logPath_.c_str(), "r");
    if (probe != nullptr) std::fclose(probe);
}

void FloorCall::AppendLogRecord() {
    TestLogExists();
    char stamp[100] = {};
    std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    std::FILE* file = std::fopen(logPath_.c_str(), "a+");
    if (file == nullptr) return;
    std::fprintf(file, "[%s] %s", stamp, kRecordText);
    std::fclose(file);
}

void FloorCall::ChangePermission() {
    if (!Exists(logPath_)) return;
#if defined(_WIN32)
    // As the library does it: Everyone's modify entry merged into the DACL
    // when it is not there yet.
    const std::wstring widePath(logPath_.begin(), logPath_.end());
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(widePath.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return;
    BYTE everyone[SECURITY_MAX_SID_SIZE] = {};
    DWORD size = sizeof(everyone);
    CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size);
    const DWORD modify = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
    bool granted = false;
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount && !granted; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) break;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        granted = allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
                  EqualSid(reinterpret_cast<PSID>(&allowed->SidStart), everyone) && (allowed->Mask & modify) == modify;
    }
    if (!granted) {
        EXPLICIT_ACCESS_W grant{};
        grant.grfAccessPermissions = modify;
        grant.grfAccessMode = GRANT_ACCESS;
        grant.grfInheritance = NO_INHERITANCE;
        grant.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        grant.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
        grant.Trustee.ptstrName = reinterpret_cast<LPWSTR>(everyone);
        PACL merged = nullptr;
        if (SetEntriesInAclW(1, &grant, dacl, &merged) == ERROR_SUCCESS) {
            SetNamedSecurityInfoW(const_cast<LPWSTR>(widePath.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, merged, nullptr);
            LocalFree(merged);
        }
    }
    LocalFree(descriptor);
#else
    struct stat status {};
    if (stat(logPath_.c_str(), &status) != 0) return;
    chmod(logPath_.c_str(), (status.st_mode & 07777) | S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
#endif
}

#if defined(_WIN32)
void FloorCall::StartIcacls() {
    // As the library once did it on every call: icacls from the system
    // folder, started through the shell with a hidden window, not waited for.
    const std::wstring widePath(logPath_.begin(), logPath_.end());
    wchar_t parameters[MAX_PATH] = {};
    std::swprintf(parameters, MAX_PATH, L"\"%ls\" /grant *S-1-1-0:M", widePath.c_str());
    wchar_t tool[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(tool, MAX_PATH);
    if (length == 0 || length + 12 >= MAX_PATH) return;
    std::wcscat(tool, L"\\icacls.exe");
    ShellExecuteW(nullptr, L"open", tool, parameters, nullptr, SW_HIDE);
}
#endif

void FloorCall::ReadHeader(const std::string& profilePath) {
    std::FILE* file = std::fopen(profilePath.c_str(), "rb");
    if (file == nullptr) return;
    unsigned char header[128];
    if (std::fread(header, 1, sizeof(header), file) == sizeof(header)) {
        std::fseek(file, 0, SEEK_END);
        (void)std::ftell(file);
    }
    std::fclose(file);
}

void FloorCall::Run(const FloorCounts& counts, const std::string& profilePath) {
    for (int i = 0; i < counts.logTruncates; ++i) TruncateLog();
    for (int i = 0; i < counts.permissionChanges; ++i) ChangePermission();
    for (int i = 0; i < counts.headerReads; ++i) ReadHeader(profilePath);
    LoadAndUnloadSiblings(counts.librarySetLoads, counts.librarySetUnloads);
    for (int i = 0; i < counts.logRecords; ++i) AppendLogRecord();
}

}  // namespace kelvbench
