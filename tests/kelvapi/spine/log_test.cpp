#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "kelvapi/common/log.h"
#include "kelvapi/common/status.h"
#include "kelvapi.h"
#include "platform/platform.h"
#include "support/log_file.h"
#include "support/test_files.h"

#if !defined(_WIN32)
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using kelvapi::test::ReadLogBytes;
using kelvapi::test::ReadLogMessages;

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        kelvapi::test::EnsureLogFolder();
        std::error_code ignored;
        fs::remove(kelvapi::test::LogFilePath(), ignored);
    }
};

#if defined(_WIN32)
const std::string kLineEnd = "\r\n";
#else
const std::string kLineEnd = "\n";
#endif

TEST_F(LogTest, RecordIsTimeStampBlankMessageWithPlatformLineEnds) {
    ASSERT_EQ(kelvapi::ResetLogFile(), kelvapi::STATUS_OK);
    kelvapi::WriteLog("hello\n");
    const std::string raw = ReadLogBytes();
    const std::string first = "] [LowerFilePermission] File exists!!!" + kLineEnd;
    // "[YYYY-MM-DD HH:MM:SS]" is 21 characters.
    ASSERT_GE(raw.size(), 21u);
    EXPECT_EQ(raw[0], '[');
    EXPECT_EQ(raw.substr(20, first.size()), first);
    EXPECT_EQ(raw.substr(raw.size() - (5 + kLineEnd.size())), "hello" + kLineEnd);
    EXPECT_EQ(raw[5], '-');
    EXPECT_EQ(raw[11], ' ');
    EXPECT_EQ(raw[14], ':');
}

TEST_F(LogTest, MessageWithoutLineEndRunsIntoTheNextRecord) {
    kelvapi::WriteLog("first");
    kelvapi::WriteLog("second\n");
    const std::string raw = ReadLogBytes();
    EXPECT_NE(raw.find("first["), std::string::npos) << raw;
}

TEST_F(LogTest, ResetTruncatesToThePermissionRecord) {
    kelvapi::WriteLog("old record\n");
    ASSERT_EQ(kelvapi::ResetLogFile(), kelvapi::STATUS_OK);
    EXPECT_EQ(ReadLogMessages(), std::vector<std::string>{"[LowerFilePermission] File exists!!!\n"});
}

TEST_F(LogTest, OverlongMessageIsCutToTheLineAndKeepsItsLineEnd) {
    const std::string path(5000, 'p');
    kelvapi::LogF("Gamut icm path : %s\n", path.c_str());
    kelvapi::LogF("%s", path.c_str());  // no line end: none added
    const std::vector<std::string> messages = ReadLogMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1].size(), kelvapi::kLogLineBufferSize - 1);
    EXPECT_EQ(messages[1].substr(0, 16), "Gamut icm path :");
    EXPECT_EQ(messages[1].back(), '\n');
    EXPECT_EQ(messages[2], std::string(kelvapi::kLogLineBufferSize - 1, 'p'));
}

// ---- A bounded log, and records that could not be written ---------------------

// A log of `size` bytes of old records.
void WriteOldLog(std::size_t size) {
    std::string old;
    while (old.size() < size) old += "[2026-01-01 00:00:00] an old record\n";
    old.resize(size);
    kelvapi::test::WriteFileBytes(kelvapi::test::LogFilePath(), old);
}

TEST_F(LogTest, HeaderCheckAndGamutMappingStartANewLogOnlyPastTheBound) {
    const struct {
        const char* name;
        std::function<void()> call;
        std::string firstRecord;
    } calls[] = {
        {"CheckIcmHeader", []() { CheckIcmHeader(nullptr); }, "Open file failed with path [(null)]\n"},
        {"CreateGamutMapping", []() { CreateGamutMapping(nullptr, nullptr, 0, nullptr); }, "Entry CreateGamutMapping\n"},
    };
    for (const auto& c : calls) {
        for (const std::size_t size : {std::size_t{kelvapi::kLogBound}, std::size_t{kelvapi::kLogBound + 1}}) {
            WriteOldLog(size);
            c.call();
            const std::vector<std::string> messages = ReadLogMessages();
            ASSERT_FALSE(messages.empty()) << c.name;
            if (size > kelvapi::kLogBound) {
                EXPECT_EQ(messages.front(), c.firstRecord) << c.name << ": a log past the bound was kept";
            } else {
                EXPECT_EQ(messages.front(), "an old record\n") << c.name << ": a log within the bound was emptied";
                EXPECT_GT(ReadLogBytes().size(), size) << c.name;
            }
        }
    }
}

// The bound is applied before a call's first record: a header check that
// passes writes none, and leaves even a log past the bound as it was.
TEST_F(LogTest, AHeaderCheckThatLogsNothingLeavesTheLogAlone) {
    const fs::path profile = kelvapi::test::FreshFolder("log_bound_quiet") / "p.icc";
    std::string header(128, '\0');
    header[2] = 0;
    header[3] = static_cast<char>(128);
    header.replace(36, 4, "acsp");
    kelvapi::test::WriteFileBytes(profile, header);
    WriteOldLog(kelvapi::kLogBound + 1);
    const std::string before = ReadLogBytes();

    EXPECT_EQ(CheckIcmHeader(kelvapi::test::NarrowPath(profile).c_str()), kelvapi::STATUS_OK);
    EXPECT_EQ(ReadLogBytes(), before);
    // Nor does the bound wait for a later call of the same thread.
    kelvapi::WriteLog("after\n");
    EXPECT_EQ(ReadLogBytes().substr(0, before.size()), before);
}

TEST_F(LogTest, RecordsThatCouldNotBeWrittenAreCountedBeforeTheNextOne) {
    kelvapi::WriteLog("written\n");  // nothing left uncounted from before
    const fs::path log = kelvapi::test::LogFilePath();
    fs::remove(log);
    fs::create_directory(log);  // no record can be written now
    for (int i = 0; i < 3; ++i) kelvapi::WriteLog("lost\n");
    fs::remove(log);

    kelvapi::WriteLog("back\n");
    kelvapi::WriteLog("next\n");
    EXPECT_EQ(ReadLogMessages(), (std::vector<std::string>{"3 log records could not be written\n",
                                                           "[LowerFilePermission] File exists!!!\n", "back\n",
                                                           "next\n"}));
}

#if !defined(_WIN32)
// A full disk under the log: the calls go on, the records are counted.
TEST_F(LogTest, AFullDiskUnderTheLogIsToldOnceThereIsRoomAgain) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system";
    const fs::path folder = kelvapi::test::LogFilePath().parent_path();
    const pid_t child = fork();
    if (child == 0) {
        // A mount of its own, seen by this process only.
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16k") != 0)
            _exit(77);
        kelvapi::WriteLog("before\n");
        const fs::path filler = folder / "filler";
        {
            std::ofstream out(filler, std::ios::binary);
            const std::string block(4096, 'f');
            for (int i = 0; i < 16; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        for (int i = 0; i < 120; ++i) kelvapi::WriteLog("a record for a full disk, long enough to need a page of its own\n");
        fs::remove(filler);
        kelvapi::WriteLog("after\n");
        const std::vector<std::string> messages = ReadLogMessages();
        if (messages.size() < 3 || messages[messages.size() - 1] != "after\n") _exit(1);
        const std::string notice = messages[messages.size() - 2];
        const std::string suffix = " log records could not be written\n";
        if (notice.size() <= suffix.size() || notice.compare(notice.size() - suffix.size(), suffix.size(), suffix) != 0)
            _exit(2);
        const int lost = std::atoi(notice.c_str());
        const int kept = static_cast<int>(std::count(messages.begin(), messages.end(),
                                                     "a record for a full disk, long enough to need a page of its own\n"));
        _exit(lost > 0 && lost + kept == 120 ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot mount a small tmpfs here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no 'after' record, 2: no count before it, 3: a record neither written nor counted";
}
#endif

// Moves the log folder aside for the object's lifetime (and puts it back).
class LogFolderAside {
public:
    LogFolderAside() {
        std::error_code ignored;
        fs::remove_all(aside_, ignored);
        fs::rename(folder_, aside_);
    }
    ~LogFolderAside() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        fs::rename(aside_, folder_, ignored);
    }
    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_ = kelvapi::test::LogFilePath().parent_path();
    fs::path aside_ = folder_.string() + ".aside";
};

// The reset makes the missing folders (on POSIX private to the user, on
// Windows closed to other users: log_folder_win32_test.cpp), so a fresh
// account's or a fresh machine's first call has its log.
TEST_F(LogTest, MissingFolderIsMadeByTheReset) {
    LogFolderAside aside;
    testing::internal::CaptureStdout();
    const int32_t status = kelvapi::ResetLogFile();
    const std::string printed = testing::internal::GetCapturedStdout();
    kelvapi::WriteLog("kept\n");

    EXPECT_EQ(status, kelvapi::STATUS_OK);
    EXPECT_EQ(printed, "");
#if !defined(_WIN32)
    EXPECT_EQ((fs::status(aside.folder()).permissions() & fs::perms::all), fs::perms::owner_all);
#endif
    EXPECT_EQ(ReadLogMessages(), (std::vector<std::string>{"[LowerFilePermission] File exists!!!\n", "kept\n"}));
}

// A folder that cannot be made (a file holds its name) still fails the reset.
TEST_F(LogTest, UnmakeableFolderFailsTheResetAndDropsMessages) {
    LogFolderAside aside;
    kelvapi::test::WriteFileBytes(aside.folder(), "not a folder");
    testing::internal::CaptureStdout();
    const int32_t status = kelvapi::ResetLogFile();
    const std::string printed = testing::internal::GetCapturedStdout();
    kelvapi::WriteLog("dropped\n");

    EXPECT_EQ(status, kelvapi::ERR_LIBRARY_UNAVAILABLE);
    EXPECT_EQ(printed, "Create log file failed...\n");
    EXPECT_TRUE(fs::is_regular_file(aside.folder()));
}

struct PermissionCase {
    const char* name;
    std::wstring path;
    std::vector<std::string> records;
};

TEST_F(LogTest, LowerFilePermissionRejectsWhatCannotBePassedSafely) {
    ASSERT_EQ(kelvapi::ResetLogFile(), kelvapi::STATUS_OK);
    const fs::path folder = kelvapi::test::FreshFolder("permission");
    const fs::path plain = folder / "plain.icm";
    kelvapi::test::WriteFileBytes(plain, "x");
    // A quote would end the quoted argument and let the rest of the name add
    // arguments of its own. Such a name cannot exist on Windows, only on POSIX.
    const std::wstring quoted = (folder / "a").wstring() + L"\" && calc \"x.icm";
#if !defined(_WIN32)
    kelvapi::test::WriteFileBytes(fs::path(kelvapi::platform::WideToNarrow(quoted.c_str())), "x");
#endif

    const std::vector<PermissionCase> cases = {
        {"missing file", (folder / "missing.icm").wstring(), {"[LowerFilePermission] File not exists!!!\n"}},
        {"plain file", plain.wstring(), {"[LowerFilePermission] File exists!!!\n"}},
#if !defined(_WIN32)
        {"double quote", quoted,
         {"[LowerFilePermission] File exists!!!\n", "[LowerFilePermission] Path rejected!!!\n"}},
#endif
    };
    for (const PermissionCase& c : cases) {
        ASSERT_EQ(kelvapi::ResetLogFile(), kelvapi::STATUS_OK);
        kelvapi::LowerFilePermission(c.path.c_str());
        std::vector<std::string> records = ReadLogMessages();
        records.erase(records.begin());  // the reset's own record
        EXPECT_EQ(records, c.records) << c.name;
    }
}

#if !defined(_WIN32)
TEST_F(LogTest, LowerFilePermissionOpensTheFileToEveryone) {
    const fs::path file = kelvapi::test::FreshFolder("permission-mode") / "profile.icm";
    kelvapi::test::WriteFileBytes(file, "x");
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    kelvapi::LowerFilePermission(file.wstring().c_str());
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666u);
}

#endif

TEST_F(LogTest, LowerFilePermissionRejectsPathsTooLongForTheCommand) {
    // 239 characters fit the command; 240 do not.
    const fs::path folder = kelvapi::test::FreshFolder("permission-length");
    const std::wstring base = folder.wstring() + kelvapi::platform::PathSeparator();
    ASSERT_LT(base.size(), 200u);
    for (std::size_t length : {std::size_t{239}, std::size_t{240}}) {
        const std::wstring file = base + std::wstring(length - base.size(), L'n');
        kelvapi::test::WriteFileBytes(fs::path(file), "x");
        ASSERT_EQ(kelvapi::ResetLogFile(), kelvapi::STATUS_OK);
        kelvapi::LowerFilePermission(file.c_str());
        const std::vector<std::string> records = ReadLogMessages();
        ASSERT_EQ(records.size(), length == 240 ? 3u : 2u) << length;
        EXPECT_EQ(records[1], "[LowerFilePermission] File exists!!!\n");
        if (length == 240) {
            EXPECT_EQ(records[2], "[LowerFilePermission] Path rejected!!!\n");
        }
    }
}

}  // namespace
