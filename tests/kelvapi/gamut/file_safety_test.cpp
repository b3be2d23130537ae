// The gamut stage's own file handling under attack: FIFOs and devices where a
// profile or a backup should be, restores killed or read half-way, and two
// edits of one profile at once.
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
#include "platform/profile_lock.h"
#include "fakes_in_set.h"
#include "support/test_files.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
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

// ---- One edit of a profile at a time -----------------------------------------

platform::NativePath NativeOf(const std::string& narrow) {
    platform::NativePath native;
    platform::NativePathFromNarrow(narrow.c_str(), &native);
    return native;
}

TEST(ProfileLock, ASecondHolderWaitsItsBoundAndIsThenRefused) {
    const fs::path folder = FreshFolder("lock_threads");
    const std::string profile = NarrowPath(folder / "p.icm");
    const std::string other = NarrowPath(folder / "q.icm");
    WriteNarrow(profile, ValidIccBytes());
    platform::ProfileLock first;
    ASSERT_EQ(first.Acquire(NativeOf(profile), std::chrono::milliseconds(0)), platform::LockOutcome::kHeld);

    std::atomic<int> outcome{-1};
    std::atomic<long long> waited{0};
    std::thread second([&]() {
        platform::ProfileLock lock;
        const auto start = std::chrono::steady_clock::now();
        outcome = static_cast<int>(lock.Acquire(NativeOf(profile), std::chrono::milliseconds(200)));
        waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    });
    second.join();
    EXPECT_EQ(outcome.load(), static_cast<int>(platform::LockOutcome::kBusy));
    EXPECT_GE(waited.load(), 200);

    // Another profile's lock is its own.
    platform::ProfileLock unrelated;
    EXPECT_EQ(unrelated.Acquire(NativeOf(other), std::chrono::milliseconds(0)), platform::LockOutcome::kHeld);

    // Released while the second waits: it gets the lock.
    std::thread third([&]() {
        platform::ProfileLock lock;
        outcome = static_cast<int>(lock.Acquire(NativeOf(profile), std::chrono::milliseconds(5000)));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    first.Release();
    third.join();
    EXPECT_EQ(outcome.load(), static_cast<int>(platform::LockOutcome::kHeld));
}

TEST(ProfileLock, GamutStageFailsWithItsOwnStatusWhileAnotherEditHoldsTheProfile) {
    FakesInSet fakes;
    const fs::path folder = FreshFolder("lock_gamut_stage");
    const std::string profile = NarrowPath(folder / "busy.icm");
    const std::string bytes = ValidIccBytes();
    WriteNarrow(profile, bytes);
    platform::ProfileLock held;
    ASSERT_EQ(held.Acquire(NativeOf(profile), std::chrono::milliseconds(0)), platform::LockOutcome::kHeld);
    ColorSettings settings = GamutHostSettings(KELVAPI_GAMUT_SRGB, profile.c_str());
    EngineBlock block{};
    ClearLog();

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GamutMappingProcess(2, &settings, &block), ERR_PROFILE_BUSY);
    EXPECT_GE(std::chrono::steady_clock::now() - start, platform::kProfileLockWait);

    EXPECT_EQ(LastLogMessage(), "Another edit holds the profile: " + profile + "\n");
    EXPECT_EQ(fakes.profile()->callCount, 0) << "the profile library was called while another edit held the profile";
    EXPECT_EQ(ReadNarrow(profile), bytes);
    held.Release();
    // The refused stage left no hold of its own behind.
    platform::ProfileLock after;
    EXPECT_EQ(after.Acquire(NativeOf(profile), std::chrono::milliseconds(0)), platform::LockOutcome::kHeld);
}

#if !defined(_WIN32)

TEST(ProfileLock, PairedProcessesNeverHoldItTogether) {
    const fs::path folder = FreshFolder("lock_processes");
    const std::string profile = NarrowPath(folder / "p.icm");
    const std::string inside = NarrowPath(folder / "inside");
    WriteNarrow(profile, ValidIccBytes());
    // Each holder marks its time under the lock with a file only one can
    // create; a second holder at the same time fails to.
    auto holder = [&]() {
        for (int i = 0; i < 25; ++i) {
            platform::ProfileLock lock;
            if (lock.Acquire(NativeOf(profile), std::chrono::milliseconds(5000)) != platform::LockOutcome::kHeld) _exit(2);
            const int fd = open(inside.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
            if (fd < 0) _exit(1);
            close(fd);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            unlink(inside.c_str());
        }
        _exit(0);
    };
    for (int round = 0; round < 10; ++round) {
        pid_t children[2];
        for (pid_t& child : children) {
            child = fork();
            if (child == 0) holder();
        }
        for (const pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status)) << "round " << round;
            ASSERT_EQ(WEXITSTATUS(status), 0) << "round " << round << (WEXITSTATUS(status) == 1 ? ": both held the lock"
                                                                                              : ": the lock was not had");
        }
    }
}

TEST(ProfileLock, KilledHolderLeavesItFree) {
    const fs::path folder = FreshFolder("lock_killed");
    const std::string profile = NarrowPath(folder / "p.icm");
    WriteNarrow(profile, ValidIccBytes());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        platform::ProfileLock lock;
        lock.Acquire(NativeOf(profile), std::chrono::milliseconds(0));
        if (write(ready[1], "x", 1) != 1) _exit(1);
        for (;;) pause();
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    platform::ProfileLock lock;
    EXPECT_EQ(lock.Acquire(NativeOf(profile), std::chrono::milliseconds(50)), platform::LockOutcome::kBusy);
    ::kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(lock.Acquire(NativeOf(profile), std::chrono::milliseconds(1000)), platform::LockOutcome::kHeld);
    close(ready[0]);
    close(ready[1]);
}

#endif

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
