// What a user who can write to the log folder may plant at the log's fixed
// path, or hand over as a file to open to everyone: a symbolic link, a hard
// link to another file, a FIFO. The library must neither truncate, write to
// nor widen the access of anything but a plain file of its own, and must not
// block.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "kelvapi/common/log.h"
#include "kelvapi/common/status.h"
#include "support/log_file.h"
#include "support/test_files.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <aclapi.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace kelvapi::test {
namespace {

const char kVictimBytes[] = "a file the log must never reach\n";

#if defined(_WIN32)
// True when the file's DACL has an allow entry for Everyone with modify rights.
bool EveryoneMayModify(const fs::path& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    BYTE everyone[SECURITY_MAX_SID_SIZE] = {};
    DWORD size = sizeof(everyone);
    CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size);
    const DWORD modify = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
    bool found = false;
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount && !found; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) break;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        found = allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
                EqualSid(reinterpret_cast<PSID>(&allowed->SidStart), everyone) &&
                (allowed->Mask & modify) == modify;
    }
    LocalFree(descriptor);
    return found;
}
#else
unsigned ModeOf(const fs::path& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? static_cast<unsigned>(status.st_mode & 07777) : 0u;
}
#endif

// The victim: a file elsewhere with content and closed access.
struct Victim {
    explicit Victim(const fs::path& folder) : path(folder / "victim.txt") {
        WriteFileBytes(path, kVictimBytes);
#if !defined(_WIN32)
        chmod(path.c_str(), 0600);
#endif
    }
    // Unchanged: same bytes, and nobody else given access.
    ::testing::AssertionResult Untouched() const {
        if (ReadFileBytes(path) != kVictimBytes) return ::testing::AssertionFailure() << "bytes changed";
#if defined(_WIN32)
        if (EveryoneMayModify(path)) return ::testing::AssertionFailure() << "opened to Everyone";
#else
        if (ModeOf(path) != 0600) return ::testing::AssertionFailure() << "mode now " << std::oct << ModeOf(path);
#endif
        return ::testing::AssertionSuccess();
    }
    fs::path path;
};

struct Plant {
    const char* name;
    // Puts the thing at `at`, pointing to or naming the victim; false when
    // this platform or file system cannot make it.
    std::function<bool(const fs::path& at, const fs::path& victim)> make;
    bool needsVictim;
};

bool MakeSymlink(const fs::path& at, const fs::path& victim) {
    std::error_code error;
    fs::create_symlink(victim, at, error);
    return !error;
}

bool MakeHardLink(const fs::path& at, const fs::path& victim) {
    std::error_code error;
    fs::create_hard_link(victim, at, error);
    return !error;
}

std::vector<Plant> Plants() {
    std::vector<Plant> plants = {
        {"symbolic link to a file", MakeSymlink, true},
        {"dangling symbolic link", [](const fs::path& at, const fs::path& victim) {
             return MakeSymlink(at, victim.parent_path() / "not-yet-there.txt");
         }, false},
        {"hard link to a file", MakeHardLink, true},
    };
#if !defined(_WIN32)
    plants.push_back({"FIFO", [](const fs::path& at, const fs::path&) { return mkfifo(at.c_str(), 0666) == 0; },
                      false});
#endif
    return plants;
}

class LogLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureLogFolder();
        RemoveLog();
    }
    void TearDown() override { RemoveLog(); }
    static void RemoveLog() {
        std::error_code ignored;
        fs::remove(LogFilePath(), ignored);
    }
};

TEST_F(LogLinkTest, NothingPlantedAtTheLogPathIsTruncatedWrittenOrOpenedToEveryone) {
    for (const Plant& plant : Plants()) {
        SCOPED_TRACE(plant.name);
        RemoveLog();
        const fs::path folder = FreshFolder("log-plant");
        const Victim victim(folder);
        if (!plant.make(LogFilePath(), victim.path)) {
            std::cout << "skipped (cannot be made here): " << plant.name << "\n";
            continue;
        }

        testing::internal::CaptureStdout();
        const int32_t status = ResetLogFile();
        const std::string printed = testing::internal::GetCapturedStdout();
        WriteLog("a record\n");
        LowerFilePermission(LogFilePath().wstring().c_str());

        EXPECT_EQ(status, ERR_LIBRARY_UNAVAILABLE);
        EXPECT_EQ(printed, "Create log file failed...\n");
        EXPECT_TRUE(victim.Untouched());
        EXPECT_FALSE(fs::exists(folder / "not-yet-there.txt")) << "created through a dangling link";
    }
}

TEST_F(LogLinkTest, LowerFilePermissionRefusesLinksAndFilesWithTwoNames) {
    ASSERT_EQ(ResetLogFile(), STATUS_OK);
    for (const Plant& plant : Plants()) {
        if (!plant.needsVictim) continue;
        SCOPED_TRACE(plant.name);
        const fs::path folder = FreshFolder("permission-plant");
        const Victim victim(folder);
        const fs::path handed = folder / "profile.icm";
        if (!plant.make(handed, victim.path)) {
            std::cout << "skipped (cannot be made here): " << plant.name << "\n";
            continue;
        }
        ASSERT_EQ(ResetLogFile(), STATUS_OK);
        LowerFilePermission(handed.wstring().c_str());
        EXPECT_TRUE(victim.Untouched());
        const std::vector<std::string> expected = {"[LowerFilePermission] File exists!!!\n",
                                                   "[LowerFilePermission] File exists!!!\n",
                                                   "[LowerFilePermission] Not a regular file with a single link!!!\n"};
        EXPECT_EQ(ReadLogMessages(), expected);
    }
}

#if !defined(_WIN32)
TEST_F(LogLinkTest, LowerFilePermissionDoesNotBlockOnAFifo) {
    const fs::path fifo = FreshFolder("permission-fifo") / "profile.icm";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(ResetLogFile(), STATUS_OK);
    LowerFilePermission(fifo.wstring().c_str());
    EXPECT_EQ(ModeOf(fifo), 0600u);
    EXPECT_EQ(ReadLogMessages().back(), "[LowerFilePermission] Not a regular file with a single link!!!\n");
}
#endif

TEST_F(LogLinkTest, APlainLogIsOpenedToEveryone) {
    ASSERT_EQ(ResetLogFile(), STATUS_OK);
#if defined(_WIN32)
    EXPECT_TRUE(EveryoneMayModify(LogFilePath()));
#else
    EXPECT_EQ(ModeOf(LogFilePath()) & 0666, 0666u);
#endif
}

#if defined(_WIN32)
TEST_F(LogLinkTest, LowerFilePermissionGrantsEveryoneModifyInProcess) {
    const fs::path file = FreshFolder("permission-grant") / "profile.icm";
    WriteFileBytes(file, "x");
    ASSERT_FALSE(EveryoneMayModify(file));
    ASSERT_EQ(ResetLogFile(), STATUS_OK);
    LowerFilePermission(file.wstring().c_str());
    // The grant is in place when the call returns: nothing runs behind it.
    EXPECT_TRUE(EveryoneMayModify(file));
    // A second call finds the entry and changes nothing.
    LowerFilePermission(file.wstring().c_str());
    EXPECT_TRUE(EveryoneMayModify(file));
    EXPECT_EQ(ReadLogMessages().size(), 3u);
}
#endif

}  // namespace
}  // namespace kelvapi::test
