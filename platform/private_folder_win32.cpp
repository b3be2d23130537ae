#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <sddl.h>

#include <string>

#include "platform/private_folder.h"

namespace kelvapi::platform {

namespace {

// A protected access list granting the current user and SYSTEM full access
// and no one else, inherited by what the folder holds.
class UserOnlySecurity {
public:
    UserOnlySecurity() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::string buffer(size, '\0');
        LPWSTR sid = nullptr;
        if (size > 0 && GetTokenInformation(token, TokenUser, &buffer[0], size, &size) &&
            ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(&buffer[0])->User.Sid, &sid)) {
            const std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")(A;OICI;FA;;;SY)";
            LocalFree(sid);
            ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr);
        }
        CloseHandle(token);
        attributes_.nLength = sizeof(attributes_);
        attributes_.lpSecurityDescriptor = descriptor_;
        attributes_.bInheritHandle = FALSE;
    }
    ~UserOnlySecurity() {
        if (descriptor_ != nullptr) LocalFree(descriptor_);
    }
    UserOnlySecurity(const UserOnlySecurity&) = delete;
    UserOnlySecurity& operator=(const UserOnlySecurity&) = delete;

    // Null when the descriptor could not be built: the parent's access list
    // applies then.
    SECURITY_ATTRIBUTES* get() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

FolderCheck Examine(const NativePath& folder, bool followLinks) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FolderCheck::kMissing
                                                                              : FolderCheck::kFailed;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return FolderCheck::kNotAFolder;
    if (!followLinks && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return FolderCheck::kNotAFolder;
    // The per-user profile folders are the user's own on Windows; their
    // access lists are not second-guessed here.
    return FolderCheck::kOk;
}

}  // namespace

FolderCheck PrivateFolder(const NativePath& folder, bool create) {
    // Looked at first: it is there on every call but the first, and the
    // access list for a new one costs a token query (under Wine, a few round
    // trips to its server).
    const FolderCheck found = Examine(folder, false);
    if (found != FolderCheck::kMissing || !create) return found;
    UserOnlySecurity userOnly;
    if (!CreateDirectoryW(folder.c_str(), userOnly.get()) && GetLastError() != ERROR_ALREADY_EXISTS)
        return FolderCheck::kFailed;
    // Checked after creating too: someone may have put a junction there meanwhile.
    return Examine(folder, false);
}

FolderCheck UsersOwnFolder(const NativePath& folder) { return Examine(folder, true); }

}  // namespace kelvapi::platform
