// The log's folder on Windows, made on the first call as the POSIX build
// makes its own, so a fresh installation needs no set-up. The folder sits
// under C:\ProgramData, where every user may create folders: an elevated
// host must never be led elsewhere by a junction or a symbolic link planted
// on the way, and a folder made here must not be open to such plants later.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <sddl.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace kelvapi::platform {

namespace {

// The folders on the way to the log, below the volume's root. The first
// belongs to Windows and is only checked, never made.
const wchar_t* const kVolumeRoot = L"C:\\";
const wchar_t* const kFolderChain[] = {L"ProgramData", L"Ravo", L"Ravo Corvane", L"log"};

class FolderHandle {
public:
    explicit FolderHandle(HANDLE handle) : handle_(handle) {}
    ~FolderHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    FolderHandle(FolderHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    FolderHandle& operator=(FolderHandle&& other) noexcept {
        if (this != &other) {
            if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
            handle_ = other.handle_;
            other.handle_ = INVALID_HANDLE_VALUE;
        }
        return *this;
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Opens what is at the path itself, a reparse point included, and shares it
// for everything but deletion: while the handle is held nobody can rename,
// remove or replace the folder, so the path below it stays the one checked.
FolderHandle OpenFolderItself(const std::wstring& path) {
    return FolderHandle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// A directory of its own: no junction, symbolic link or other reparse point.
// Asked of the folder's own record: GetFileInformationByHandle would also
// query the volume for its serial number (under Wine a round trip to its
// mount manager), on every call that checks the chain.
bool IsPlainFolder(const FolderHandle& folder) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (folder.get() == INVALID_HANDLE_VALUE ||
        !GetFileInformationByHandleEx(folder.get(), FileAttributeTagInfo, &info, sizeof(info)))
        return false;
    return (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// The same asked by path: the query never follows a reparse point at the
// end of the path, so it tells what opening the folder itself would.
bool IsPlainFolderAttributes(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool PathIsPlainFolder(const std::wstring& path) { return IsPlainFolderAttributes(GetFileAttributesW(path.c_str())); }

// The process's user as an SDDL SID string ("S-1-5-21-..."), empty when the
// token cannot be read.
std::wstring ProcessUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::wstring();
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size > 0 ? size : 1);
    std::wstring sid;
    LPWSTR text = nullptr;
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        sid = text;
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

// The access list of a folder made here, not inherited from C:\ProgramData
// (which lets every user add folders and files): full control for SYSTEM,
// the administrators and the user who made it, read and traverse for the
// other users. Nobody else may add, rename or remove an entry, so no link
// can be planted in it and it cannot be replaced. The log file itself is
// opened to everyone afterwards, as before.
class FolderSecurity {
public:
    FolderSecurity() {
        const std::wstring user = ProcessUserSid();
        if (user.empty()) return;
        const std::wstring sddl = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + user +
                                  L")(A;OICI;0x1200a9;;;BU)";
        ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr);
    }
    ~FolderSecurity() {
        if (descriptor_ != nullptr) LocalFree(descriptor_);
    }
    FolderSecurity(const FolderSecurity&) = delete;
    FolderSecurity& operator=(const FolderSecurity&) = delete;
    PSECURITY_DESCRIPTOR get() const { return descriptor_; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// The folder at the path, found or made, as a plain folder held open; an
// invalid handle when it is anything else or cannot be made.
FolderHandle FindOrMakeFolder(const std::wstring& path, bool mayMake, const FolderSecurity& security) {
    FolderHandle found = OpenFolderItself(path);
    if (found.get() == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (!mayMake || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)) return found;
        if (security.get() == nullptr) return found;
        SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), security.get(), FALSE};
        // Made meanwhile by another caller: then it is checked like any found one.
        if (!CreateDirectoryW(path.c_str(), &attributes) && GetLastError() != ERROR_ALREADY_EXISTS) return found;
        found = OpenFolderItself(path);
    }
    // The handle's own record and the path's: Wine reports a symbolic link
    // on the way as a reparse point only to a query by path.
    if (!IsPlainFolder(found) || !PathIsPlainFolder(path)) return FolderHandle(INVALID_HANDLE_VALUE);
    return found;
}

}  // namespace

// Each folder asked by path, without a handle: under Wine a handle costs
// three round trips to its server per folder on every call, and a query by
// handle does not even see a symbolic link there.
bool LogFolderChainIsPlain() {
    std::wstring path = kVolumeRoot;
    bool first = true;
    for (const wchar_t* name : kFolderChain) {
        if (!first) path += L'\\';
        path += name;
        first = false;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            // Nothing is there yet: nothing on the way can redirect, and what
            // is made is checked as it is made.
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        }
        if (!IsPlainFolderAttributes(attributes)) return false;
    }
    return true;
}

void EnsureLogFolder() {
    const FolderSecurity security;
    std::vector<FolderHandle> held;  // every folder on the way stays open until the log's is there
    std::wstring path = kVolumeRoot;
    bool first = true;
    for (const wchar_t* name : kFolderChain) {
        if (!first) path += L'\\';
        path += name;
        FolderHandle folder = FindOrMakeFolder(path, !first, security);
        if (folder.get() == INVALID_HANDLE_VALUE) return;
        held.push_back(std::move(folder));
        first = false;
    }
}

}  // namespace kelvapi::platform
