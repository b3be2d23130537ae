// The permission change on Windows: Everyone (S-1-1-0) gets modify access
// through an entry merged into the file's DACL, in process, on the handle
// whose file was checked. icacls, started through the shell and not waited
// for, is left as the fallback for when the DACL cannot be written.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <aclapi.h>
#include <shellapi.h>

#include <cwchar>
#include <vector>

#include "platform/own_file.h"
#include "platform/platform.h"

namespace kelvapi::platform {

namespace {

// What icacls grants with ":M".
constexpr DWORD kModifyRights = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;

// Memory the security functions allocate with LocalAlloc.
class LocalMemory {
public:
    LocalMemory() = default;
    ~LocalMemory() {
        if (memory_ != nullptr) LocalFree(memory_);
    }
    LocalMemory(const LocalMemory&) = delete;
    LocalMemory& operator=(const LocalMemory&) = delete;
    void set(void* memory) { memory_ = memory; }

private:
    void* memory_ = nullptr;
};

struct EveryoneSid {
    EveryoneSid() {
        DWORD size = sizeof(bytes);
        valid = CreateWellKnownSid(WinWorldSid, nullptr, bytes, &size) != 0;
    }
    PSID get() { return bytes; }
    BYTE bytes[SECURITY_MAX_SID_SIZE] = {};
    bool valid = false;
};

bool GrantsEveryoneModify(PACL dacl, PSID everyone) {
    if (dacl == nullptr) return true;  // a null DACL lets everyone do anything
    GENERIC_MAPPING fileMapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* entry = nullptr;
        if (!GetAce(dacl, index, &entry)) return false;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        if (!EqualSid(reinterpret_cast<PSID>(&allowed->SidStart), everyone)) continue;
        DWORD mask = allowed->Mask;
        MapGenericMask(&mask, &fileMapping);
        if ((mask & kModifyRights) == kModifyRights) return true;
    }
    return false;
}

PermissionOutcome MergeEveryoneModify(HANDLE file) {
    EveryoneSid everyone;
    if (!everyone.valid) return PermissionOutcome::Failed;
    // Read into room that fits nearly every file's DACL in one query (under
    // Wine each query is a round trip to its server; GetSecurityInfo makes
    // two, the first for the size).
    std::vector<BYTE> descriptor(1024);
    DWORD needed = 0;
    while (!GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor.data(),
                                    static_cast<DWORD>(descriptor.size()), &needed)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= descriptor.size())
            return PermissionOutcome::Failed;
        descriptor.resize(needed);
    }
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted)) return PermissionOutcome::Failed;
    if (!present) dacl = nullptr;  // no DACL at all: as a null one, open to everyone
    if (GrantsEveryoneModify(dacl, everyone.get())) return PermissionOutcome::AlreadyGranted;

    EXPLICIT_ACCESS_W grant{};
    grant.grfAccessPermissions = kModifyRights;
    grant.grfAccessMode = GRANT_ACCESS;
    grant.grfInheritance = NO_INHERITANCE;
    grant.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    grant.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    grant.Trustee.ptstrName = static_cast<LPWSTR>(everyone.get());
    PACL merged = nullptr;
    LocalMemory mergedMemory;
    if (SetEntriesInAclW(1, &grant, dacl, &merged) != ERROR_SUCCESS) return PermissionOutcome::Failed;
    mergedMemory.set(merged);
    if (SetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, merged, nullptr) !=
        ERROR_SUCCESS)
        return PermissionOutcome::Failed;
    return PermissionOutcome::Granted;
}

PermissionOutcome StartIcacls(const wchar_t* path) {
    wchar_t parameters[kMaxWidePath] = {};
    if (std::swprintf(parameters, kMaxWidePath, L"\"%ls\" /grant *S-1-1-0:M", path) < 0)
        return PermissionOutcome::Failed;
    // icacls by its full path in the system folder, so that a same-named
    // program in the current folder is never started instead.
    wchar_t tool[kMaxWidePath] = {};
    const UINT length = GetSystemDirectoryW(tool, static_cast<UINT>(kMaxWidePath));
    if (length == 0 || length + 12 >= kMaxWidePath) return PermissionOutcome::Failed;
    std::wcscat(tool, L"\\icacls.exe");
    const auto started = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", tool, parameters, nullptr, SW_HIDE));
    return started > 32 ? PermissionOutcome::ToolStarted : PermissionOutcome::Failed;
}

// Read attributes, and the rights to read and rewrite the DACL (or, where
// those are not granted, only to see what the file is).
NativeOpen ForSecurity(DWORD access) {
    NativeOpen how;
    how.access = access;
    how.share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    how.disposition = OPEN_EXISTING;
    return how;
}

}  // namespace

PermissionOutcome GrantEveryoneModify(const wchar_t* path) {
    RegularFile file;
    const OwnFileOutcome opened =
        OpenOwnFile(path, ForSecurity(READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES), file);
    if (opened == OwnFileOutcome::Refused) return PermissionOutcome::Refused;
    if (opened == OwnFileOutcome::Opened) {
        const PermissionOutcome merged = MergeEveryoneModify(file.handle());
        if (merged != PermissionOutcome::Failed) return merged;
    } else {
        // Not allowed to write the DACL in process: the file is still checked
        // before the tool is asked to try.
        RegularFile checked;
        const OwnFileOutcome seen = OpenOwnFile(path, ForSecurity(FILE_READ_ATTRIBUTES), checked);
        if (seen == OwnFileOutcome::Refused) return PermissionOutcome::Refused;
        if (seen != OwnFileOutcome::Opened) return PermissionOutcome::Failed;
    }
    return StartIcacls(path);
}

}  // namespace kelvapi::platform
