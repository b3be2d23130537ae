// The gamut stage's own file handling under attack: FIFOs and devices where a
// profile or a backup should be, and restores killed or read half-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kelvapi/common/records.h"
#include "kelvapi/common/status.h"
#include "kelvapi/gamut/backup_restore.h"
#include "kelvapi/gamut/gamut_process.h"
#include "kelvapi/gamut/icm_header_check.h"
#include "gamut_test_support.h"
#include "platform/durable_replace.h"
#include "support/test_files.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kelvapi::test {
namespace {

namespace fs = std::filesystem;

// ---- What is not a regular file ------------------------------------------

// A path naming something that is no regular file, made for one test.
struct NotAFile {
    const char* name;
    std::string path;  // empty: this platform cannot make it
};

std::vector<NotAFile> NotFiles(const fs::path& folder) {
    std::vector<NotAFile> out;
#if defined(_WIN32)
    (void)folder;
    out.push_back({"the NUL device", "NUL"});
#else
    const std::string fifo = NarrowPath(folder / "fifo.icm");
    out.push_back({"a FIFO without a writer", mkfifo(fifo.c_str(), 0644) == 0 ? fifo : std::string()});
    out.push_back({"a character device", "/dev/null"});
    const std::string link = NarrowPath(folder / "zero.icm");
    std::error_code error;
    fs::create_symlink("/dev/zero", link, error);
    out.push_back({"a link to /dev/zero", error ? std::string() : link});
#endif
    out.push_back({"a folder", NarrowPath(folder)});
    return out;
}

TEST(NotAFile, HeaderCheckAndGamutStageRefuseItAtOnce) {
    const fs::path folder = FreshFolder("notafile_header");
    for (const NotAFile& n : NotFiles(folder)) {
        if (n.path.empty()) continue;
        ClearLog();
        EXPECT_EQ(CheckIcmHeaderFile(n.path.c_str()), ERR_FILE_ACCESS) << n.name;
        EXPECT_EQ(LogMessages(), std::vector<std::string>{"Open file failed with path [" + n.path + "]\n"}) << n.name;

        ColorSettings settings = GamutHostSettings(KELVAPI_GAMUT_SRGB, n.path.c_str());
        EngineBlock block{};
        ClearLog();
        EXPECT_EQ(GamutMappingProcess(2, &settings, &block), ERR_FILE_ACCESS) << n.name;
        EXPECT_EQ(LastLogMessage(), "Open file failed with path [" + n.path + "]\n") << n.name;
    }
}

#if !defined(_WIN32)

TEST(NotAFile, BackupThatIsNoRegularFileLeavesTheProfile) {
    const fs::path folder = FreshFolder("notafile_backup");
    const std::string profile = NarrowPath(folder / "notafile_backup.icm");
    const std::string damaged = "damaged profile";
    const fs::path backup = BackupFolder() / "notafile_backup.icm";
    const struct {
        const char* name;
        bool (*make)(const fs::path& at);
    } kinds[] = {
        {"a FIFO", [](const fs::path& at) { return mkfifo(at.c_str(), 0644) == 0; }},
        {"a link to /dev/zero", [](const fs::path& at) {
             std::error_code error;
             fs::create_symlink("/dev/zero", at, error);
             return !error;
         }},
    };
    for (const auto& kind : kinds) {
        WriteNarrow(profile, damaged);
        RemoveBackup("notafile_backup.icm");
        std::error_code ignored;
        fs::remove(backup, ignored);
        if (!kind.make(backup)) continue;
        ClearLog();
        EXPECT_EQ(CopyFileAndLowerPermission(profile.c_str()), ERR_PROFILE_RESTORE) << kind.name;
        EXPECT_EQ(ReadNarrow(profile), damaged) << kind.name;
        EXPECT_EQ(LogMessages(), std::vector<std::string>{"[CopyFileAndLowerPermission] Source file is not a regular file: " +
                                                          BackupPathFor(profile.c_str())})
            << kind.name;
        fs::remove(backup, ignored);
    }
}

// ---- Restores under kill -9 and under a reader -----------------------------

// The damaged profile, put in place in one step as a host would write it.
void PutDamaged(const std::string& profile, const std::string& bytes) {
    const std::string temp = profile + ".writing";
    WriteNarrow(temp, bytes);
    std::rename(temp.c_str(), profile.c_str());
}

TEST(RestoreIsAtomic, KilledRestoresLeaveTheOldProfileOrTheWholeBackup) {
    const struct {
        const char* name;
        bool hardLinked;  // restored in place behind a journal instead of replaced
    } cases[] = {{"replace", false}, {"in place", true}};
    std::mt19937 random(777);
    for (const auto& c : cases) {
        const fs::path folder = FreshFolder("restore_kill");
        const std::string profile = NarrowPath(folder / "restore_kill.icm");
        const std::string damaged(20000, 'd');
        const std::string backup(300000, 'b');
        PutBackup("restore_kill.icm", backup);
        WriteNarrow(profile, damaged);
        std::error_code error;
        if (c.hardLinked) fs::create_hard_link(profile, profile + ".link", error);
        ASSERT_FALSE(error);
        // In place the damaged bytes go back crash-safely through the same
        // file, so both links keep seeing one file.
        auto putDamaged = [&]() {
            if (c.hardLinked)
                platform::RewriteFileDurably(profile, reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size());
            else
                PutDamaged(profile, damaged);
        };
        int undone = 0;
        for (int kill = 0; kill < 150; ++kill) {
            const pid_t child = fork();
            if (child == 0) {
                for (;;) {
                    putDamaged();
                    CopyFileAndLowerPermission(profile.c_str());
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
            ::kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            // What the next gamut stage does first.
            if (platform::RecoverInterruptedRewrite(profile) == platform::JournalRecovery::kRestored) ++undone;
            const std::string now = ReadNarrow(profile);
            ASSERT_TRUE(now == damaged || now == backup) << c.name << ", kill " << kill << ": " << now.size() << " bytes";
        }
        std::printf("%s: %d of 150 kills left a half-done rewrite that was undone\n", c.name, undone);
        // The next restore works and leaves no temporary file of the killed ones.
        ASSERT_EQ(CopyFileAndLowerPermission(profile.c_str()), STATUS_OK) << c.name;
        EXPECT_EQ(ReadNarrow(profile), backup) << c.name;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(NarrowPath(entry.path().filename()));
        names.erase(std::remove(names.begin(), names.end(), "restore_kill.icm.writing"), names.end());
        names.erase(std::remove(names.begin(), names.end(), "restore_kill.icm.link"), names.end());
        EXPECT_EQ(names, std::vector<std::string>{"restore_kill.icm"}) << c.name;
        RemoveBackup("restore_kill.icm");
    }
}

TEST(RestoreIsAtomic, AReaderNeverFindsTheProfileMissingOrPartial) {
    const fs::path folder = FreshFolder("restore_reader");
    const std::string profile = NarrowPath(folder / "restore_reader.icm");
    const std::string damaged(20000, 'd');
    const std::string backup(300000, 'b');
    PutBackup("restore_reader.icm", backup);
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    PutDamaged(profile, damaged);
    std::thread reader([&]() {
        while (!done) {
            const std::string now = ReadNarrow(profile);
            if (now != damaged && now != backup) ++bad;
        }
    });
    for (int i = 0; i < 100; ++i) {
        PutDamaged(profile, damaged);
        EXPECT_EQ(CopyFileAndLowerPermission(profile.c_str()), STATUS_OK);
    }
    done = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0) << "reads that found the profile missing or partial";
    RemoveBackup("restore_reader.icm");
}

#endif

}  // namespace
}  // namespace kelvapi::test
