// The log's folder on a fresh Windows: made on the first call with an
// access list of its own, and never through a junction planted on the way.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kelvapi/common/log.h"
#include "kelvapi/common/status.h"
#include "support/log_file.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

const std::wstring kRavo = L"C:\\ProgramData\\Ravo";
const std::wstring kChain[] = {kRavo, kRavo + L"\\Ravo Corvane", kRavo + L"\\Ravo Corvane\\log"};

bool IsReparsePoint(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Removes what is at the path; a junction goes as a link, never by
// emptying the folder it names.
void RemoveTree(const std::wstring& path) {
    if (IsReparsePoint(path)) {
        RemoveDirectoryW(path.c_str());
        return;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        DeleteFileW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

// A directory junction (a mount-point reparse point) at `link` naming `target`.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const std::wstring substitute = L"\\??\\" + target;
    const std::size_t substituteBytes = substitute.size() * sizeof(wchar_t);
    const std::size_t printBytes = target.size() * sizeof(wchar_t);
    const std::size_t pathBytes = substituteBytes + sizeof(wchar_t) + printBytes + sizeof(wchar_t);
    std::vector<unsigned char> buffer(8 + 8 + pathBytes, 0);
    auto put16 = [&buffer](std::size_t at, std::size_t value) {
        buffer[at] = static_cast<unsigned char>(value & 0xFF);
        buffer[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, sizeof(tag));
    put16(4, 8 + pathBytes);                        // ReparseDataLength
    put16(8, 0);                                    // SubstituteNameOffset
    put16(10, substituteBytes);                     // SubstituteNameLength
    put16(12, substituteBytes + sizeof(wchar_t));   // PrintNameOffset
    put16(14, printBytes);                          // PrintNameLength
    std::memcpy(buffer.data() + 16, substitute.c_str(), substituteBytes);
    std::memcpy(buffer.data() + 16 + substituteBytes + sizeof(wchar_t), target.c_str(), printBytes);
    DWORD returned = 0;
    const BOOL set = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                     static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
    CloseHandle(handle);
    if (!set) RemoveDirectoryW(link.c_str());
    return set && IsReparsePoint(link);
}

std::wstring SidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return std::wstring();
    std::wstring out = text;
    LocalFree(text);
    return out;
}

std::wstring ProcessUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::wstring();
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size > 0 ? size : 1);
    std::wstring sid;
    if (GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        sid = SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
    CloseHandle(token);
    return sid;
}

// What the folder's access list lets anyone but SYSTEM, the administrators
// and the process's user do that could replace the folder or plant an entry
// in it; empty when nothing. With `protectedList`, also reports an access
// list that takes its parent's entries.
std::string OpenRightsForOthers(const std::wstring& folder, bool protectedList) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return "no access list readable";
    std::string found;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    if (protectedList && (control & SE_DACL_PROTECTED) == 0) found += "inherits its parent's entries; ";
    if (dacl == nullptr) found += "no access list at all (everyone may do anything); ";
    const std::wstring user = ProcessUserSid();
    const DWORD planting = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                           WRITE_OWNER | GENERIC_ALL | GENERIC_WRITE;
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        const std::wstring sid = SidText(&allowed->SidStart);
        if (sid == L"S-1-5-18" || sid == L"S-1-5-32-544" || sid == user) continue;
        if ((allowed->Mask & planting) != 0) found += "an entry opens it to " + fs::path(sid).string() + "; ";
    }
    LocalFree(descriptor);
    return found;
}

// Wine 8 keeps no access list on a file: it maps one onto the Unix mode
// bits and reads back a list made from them (the owner and SYSTEM), without
// the protection flag. Probed on a folder made with a list of its own.
bool SystemKeepsAccessLists() {
    const fs::path probe = kelvapi::test::FreshFolder("log_folder_acl_probe") / "probe";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)", SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    const bool made = CreateDirectoryW(probe.wstring().c_str(), &attributes) != 0;
    LocalFree(descriptor);
    if (!made) return false;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR read = nullptr;
    if (GetNamedSecurityInfoW(probe.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &read) != ERROR_SUCCESS)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(read, &control, &revision);
    const bool kept = (control & SE_DACL_PROTECTED) != 0 && dacl != nullptr && dacl->AceCount == 3;
    LocalFree(read);
    return kept;
}

class LogFolderTest : public ::testing::Test {
protected:
    void SetUp() override { RemoveTree(kRavo); }
    // Later tests find the log's folder as a fresh call leaves it.
    void TearDown() override {
        RemoveTree(kRavo);
        kelvapi::test::EnsureLogFolder();
    }
};

TEST_F(LogFolderTest, FirstCallMakesTheMissingFoldersClosedToOtherUsers) {
    ASSERT_FALSE(fs::exists(fs::path(kRavo)));
    ASSERT_EQ(kelvapi::ResetLogFile(), kelvapi::STATUS_OK);
    EXPECT_TRUE(fs::is_regular_file(kelvapi::test::LogFilePath()));
    const bool keptLists = SystemKeepsAccessLists();
    if (!keptLists) std::printf("this system keeps no access lists on files: only the rights it reads back are checked\n");
    for (const std::wstring& folder : kChain) {
        EXPECT_TRUE(fs::is_directory(fs::path(folder))) << fs::path(folder);
        EXPECT_EQ(OpenRightsForOthers(folder, keptLists), "") << fs::path(folder);
    }
}

TEST_F(LogFolderTest, FoundFoldersAreUsedAsTheyAre) {
    ASSERT_TRUE(CreateDirectoryW(kRavo.c_str(), nullptr));
    ASSERT_EQ(kelvapi::ResetLogFile(), kelvapi::STATUS_OK);
    EXPECT_TRUE(fs::is_regular_file(kelvapi::test::LogFilePath()));
}

// Something other than a folder of its own anywhere on the way: no log, the
// call fails as a missing folder always did, and nothing is written through
// the plant.
class PlantedOnTheWay : public LogFolderTest, public ::testing::WithParamInterface<int> {};

// The junction names a folder that holds the rest of the way, so that a
// path-based open would reach a log there without any folder being made.
TEST_P(PlantedOnTheWay, JunctionIsNeverFollowed) {
    const fs::path decoy = kelvapi::test::FreshFolder("log_folder_decoy");
    const std::wstring planted = kChain[GetParam()];
    for (int i = 0; i < GetParam(); ++i) ASSERT_TRUE(CreateDirectoryW(kChain[i].c_str(), nullptr));
    const std::wstring rest = std::wstring(kChain[2]).substr(planted.size());
    fs::create_directories(fs::path(decoy.wstring() + rest));
    if (!MakeJunction(planted, decoy.wstring()))
        GTEST_SKIP() << "this system cannot make a junction (Wine 8 refuses FSCTL_SET_REPARSE_POINT)";
    EXPECT_EQ(kelvapi::ResetLogFile(), kelvapi::ERR_LIBRARY_UNAVAILABLE);
    kelvapi::WriteLog("through the junction?\n");
    EXPECT_FALSE(fs::exists(fs::path(decoy.wstring() + rest) / "KELVAPI_Log.txt"))
        << "written through the junction at " << fs::path(planted);
}

TEST_P(PlantedOnTheWay, FileInPlaceOfAFolderFails) {
    const std::wstring planted = kChain[GetParam()];
    for (int i = 0; i < GetParam(); ++i) ASSERT_TRUE(CreateDirectoryW(kChain[i].c_str(), nullptr));
    kelvapi::test::WriteFileBytes(fs::path(planted), "not a folder");
    EXPECT_EQ(kelvapi::ResetLogFile(), kelvapi::ERR_LIBRARY_UNAVAILABLE);
    EXPECT_TRUE(fs::is_regular_file(fs::path(planted)));
}

INSTANTIATE_TEST_SUITE_P(EachFolder, PlantedOnTheWay, ::testing::Values(0, 1, 2));

}  // namespace
