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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvbench {

namespace {

// A message of the length the library's records typically have.
const char kRecordText[] = "Gamut icm path : /a/typical/profile/path.icc\n";
// A line of the length the library's standard-output lines typically have.
const char kOutputLine[] = "Get dll folder: [/a/typical/install/folder/]\n";

#if defined(_WIN32)
std::wstring Wide(const std::string& path) { return std::wstring(path.begin(), path.end()); }
#endif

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
           std::to_string(c.permissionChanges) + " permission, " + std::to_string(c.profileOpenTests) + " open, " +
           std::to_string(c.headerReads) + " header, " + std::to_string(c.profileTableReads) + " tag table, " +
           std::to_string(c.outputLines) + " lines";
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

// As the library writes a record: the time stamp and the message formatted
// into one buffer, then one open for appending, one write and one close.
void FloorCall::AppendLogRecord() {
    char record[256] = {};
    std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    std::size_t used = 0;
    record[used++] = '[';
    used += std::strftime(record + used, sizeof(record) - used, "%Y-%m-%d %H:%M:%S", &local);
    record[used++] = ']';
    record[used++] = ' ';
    for (const char* c = kRecordText; *c != '\0'; ++c) record[used++] = *c;
#if defined(_WIN32)
    HANDLE file = CreateFileW(Wide(logPath_).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, record, static_cast<DWORD>(used), &written, nullptr);
    CloseHandle(file);
#else
    const int fd = open(logPath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    (void)!write(fd, record, used);
    close(fd);
#endif
}

// As the library makes it: its existence test, then the file opened, its
// mode (on Windows its DACL) read from the handle and changed only when
// everyone may not yet write it.
void FloorCall::ChangePermission() {
    if (!Exists(logPath_)) return;
#if defined(_WIN32)
    HANDLE file = CreateFileW(Wide(logPath_).c_str(), READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
        CloseHandle(file);
        return;
    }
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
            SetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, merged, nullptr);
            LocalFree(merged);
        }
    }
    LocalFree(descriptor);
    CloseHandle(file);
#else
    const int fd = open(logPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat status {};
    const mode_t everyone = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
    if (fstat(fd, &status) == 0 && (status.st_mode & everyone) != everyone)
        fchmod(fd, (status.st_mode & 07777) | everyone);
    close(fd);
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

void FloorCall::PrintOutputLine() {
    std::fputs(kOutputLine, stdout);
    std::fflush(stdout);
}

void FloorCall::TestProfileOpens(const std::string& profilePath) {
#if defined(_WIN32)
    HANDLE file = CreateFileW(Wide(profilePath).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
#else
    const int fd = open(profilePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) close(fd);
#endif
}

namespace {

// The profile opened for reading; the first `length` bytes into `bytes`, the
// file's size into `size`. False when it could not be opened or read.
class ProfileReader {
public:
    explicit ProfileReader(const std::string& path) {
#if defined(_WIN32)
        handle_ = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
#else
        fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    }
    ~ProfileReader() {
#if defined(_WIN32)
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#else
        if (fd_ >= 0) close(fd_);
#endif
    }
    ProfileReader(const ProfileReader&) = delete;
    ProfileReader& operator=(const ProfileReader&) = delete;

    bool Size(unsigned long long* size) const {
#if defined(_WIN32)
        LARGE_INTEGER length{};
        if (handle_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle_, &length)) return false;
        *size = static_cast<unsigned long long>(length.QuadPart);
#else
        struct stat status {};
        if (fd_ < 0 || fstat(fd_, &status) != 0) return false;
        *size = static_cast<unsigned long long>(status.st_size);
#endif
        return true;
    }
    bool Read(unsigned char* bytes, std::size_t length) const {
#if defined(_WIN32)
        DWORD got = 0;
        return handle_ != INVALID_HANDLE_VALUE && ReadFile(handle_, bytes, static_cast<DWORD>(length), &got, nullptr) &&
               got == length;
#else
        return fd_ >= 0 && read(fd_, bytes, length) == static_cast<ssize_t>(length);
#endif
    }

private:
#if defined(_WIN32)
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
};

constexpr std::size_t kHeaderBytes = 128;
constexpr std::size_t kMaxTags = 1000;

}  // namespace

// The header check: one open, the size the open's handle knows, one read of
// the header, one close.
void FloorCall::ReadHeader(const std::string& profilePath) {
    ProfileReader file(profilePath);
    unsigned long long size = 0;
    unsigned char header[kHeaderBytes];
    volatile bool ok = file.Size(&size) && size >= kHeaderBytes && file.Read(header, sizeof(header));
    (void)ok;
}

// PreOpenICM's least: one open, the size, one read of the header and the tag
// count, one of the tag table, one close.
void FloorCall::ReadTagTable(const std::string& profilePath) {
    ProfileReader file(profilePath);
    unsigned long long size = 0;
    unsigned char head[kHeaderBytes + 4];
    if (!file.Size(&size) || !file.Read(head, sizeof(head))) return;
    const std::size_t count = (std::size_t{head[128]} << 24) | (std::size_t{head[129]} << 16) |
                              (std::size_t{head[130]} << 8) | head[131];
    if (count == 0 || count > kMaxTags) return;
    static unsigned char table[12 * kMaxTags];
    volatile bool ok = file.Read(table, 12 * count);
    (void)ok;
}

void FloorCall::Run(const FloorCounts& counts, const std::string& profilePath) {
    for (int i = 0; i < counts.logTruncates; ++i) TruncateLog();
    for (int i = 0; i < counts.permissionChanges; ++i) ChangePermission();
    for (int i = 0; i < counts.profileOpenTests; ++i) TestProfileOpens(profilePath);
    for (int i = 0; i < counts.headerReads; ++i) ReadHeader(profilePath);
    for (int i = 0; i < counts.profileTableReads; ++i) ReadTagTable(profilePath);
    LoadAndUnloadSiblings(counts.librarySetLoads, counts.librarySetUnloads);
    for (int i = 0; i < counts.logRecords; ++i) AppendLogRecord();
    for (int i = 0; i < counts.outputLines; ++i) PrintOutputLine();
}

}  // namespace kelvbench
