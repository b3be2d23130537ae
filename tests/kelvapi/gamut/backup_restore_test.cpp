#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kelvapi/common/status.h"
#include "kelvapi/gamut/backup_restore.h"
#include "gamut_test_support.h"
#include "platform/platform.h"
#include "support/test_files.h"

namespace kelvapi::test {
namespace {

namespace fs = std::filesystem;

const char kBackupContent[] = "backup profile bytes";
const char kBrokenContent[] = "broken";

TEST(BackupRestore, FileNameIsAfterTheLastSeparatorOfEitherKind) {
    EXPECT_STREQ(ProfileFileName("C:\\profiles\\a/b.icm"), "b.icm");
    EXPECT_STREQ(ProfileFileName("C:/profiles\\b.icm"), "b.icm");
    EXPECT_STREQ(ProfileFileName("b.icm"), "b.icm");
    EXPECT_STREQ(ProfileFileName("dir/"), "");
    for (const char* path : {"C:\\profiles\\a/b.icm", "C:/profiles\\b.icm", "b.icm"})
        EXPECT_EQ(BackupPathFor(path), std::string(platform::BackupFolder()) + "b.icm") << path;
}

TEST(BackupRestore, ReplacesTheProfileWithTheBackup) {
    const std::string profile = NarrowPath(FreshFolder("restore_ok") / "restore_ok.icm");
    WriteNarrow(profile, kBrokenContent);
    PutBackup("restore_ok.icm", kBackupContent);
    ClearLog();

    EXPECT_EQ(CopyFileAndLowerPermission(profile.c_str()), STATUS_OK);

    EXPECT_EQ(ReadNarrow(profile), kBackupContent);
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{"File deleted successfully: " + profile + "\n",
                                                       "[LowerFilePermission] File exists!!!\n"}));
}

TEST(BackupRestore, MixedSeparatorsFindTheBackupByTheLastName) {
    const fs::path folder = FreshFolder("restore_mixed");
    fs::create_directories(folder / "sub");
    // On Windows this is folder\sub\restore_mixed.icm; on POSIX, where "\" is
    // an ordinary character, the file "sub\restore_mixed.icm" in folder.
    const std::string profile = NarrowPath(folder) + "/sub\\restore_mixed.icm";
    WriteNarrow(profile, kBrokenContent);
    PutBackup("restore_mixed.icm", kBackupContent);

    EXPECT_EQ(CopyFileAndLowerPermission(profile.c_str()), STATUS_OK);
    EXPECT_EQ(ReadNarrow(profile), kBackupContent);
}

TEST(BackupRestore, NonAsciiNameIsReadInOneCodePageThroughout) {
    // U+00E9 exists in every single-byte ANSI code page Wine and Windows
    // default to; on POSIX the UTF-8 bytes are the name.
    const fs::path folder = FreshFolder("restore_non_ascii");
    const fs::path profilePath = folder / fs::u8path(u8"profil\u00e9.icm");
    const std::string profile = NarrowPath(profilePath);
    const std::string fileName = profile.substr(profile.size() - std::string(ProfileFileName(profile.c_str())).size());
    if (fileName.find('?') != std::string::npos) GTEST_SKIP() << "the code page has no e-acute";
    WriteFileBytes(profilePath, kBrokenContent);
    WriteFileBytes(BackupFolder() / fs::u8path(u8"profil\u00e9.icm"), kBackupContent);

    EXPECT_EQ(CopyFileAndLowerPermission(profile.c_str()), STATUS_OK);
    EXPECT_EQ(ReadFileBytes(profilePath), kBackupContent);
    EXPECT_EQ(ReadFileBytes(BackupFolder() / fs::u8path(u8"profil\u00e9.icm")), kBackupContent);
}

TEST(BackupRestoreFailure, MissingBackupLeavesTheProfile) {
    const std::string profile = NarrowPath(FreshFolder("restore_nobackup") / "restore_nobackup.icm");
    WriteNarrow(profile, kBrokenContent);
    RemoveBackup("restore_nobackup.icm");
    ClearLog();

    EXPECT_EQ(CopyFileAndLowerPermission(profile.c_str()), ERR_PROFILE_RESTORE);

    EXPECT_EQ(ReadNarrow(profile), kBrokenContent);
    EXPECT_EQ(LogMessages(), std::vector<std::string>{"[CopyFileAndLowerPermission] Source file does not exist: " +
                                                      BackupPathFor(profile.c_str())});
}

TEST(BackupRestoreFailure, UndeletableProfileIsADeleteFailure) {
    // A folder that holds a file cannot be removed as a file.
    const fs::path folder = FreshFolder("restore_undeletable");
    fs::create_directories(folder / "restore_undeletable.icm");
    WriteFileBytes(folder / "restore_undeletable.icm" / "inside", "x");
    const std::string profile = NarrowPath(folder / "restore_undeletable.icm");
    PutBackup("restore_undeletable.icm", kBackupContent);
    ClearLog();

    EXPECT_EQ(CopyFileAndLowerPermission(profile.c_str()), ERR_PROFILE_DELETE);

    EXPECT_TRUE(fs::exists(folder / "restore_undeletable.icm" / "inside"));
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{"Error deleting file: " + profile + "\n",
                                                       "Delete ICM file failed: " + profile + "\n"}));
}

TEST(BackupRestoreFailure, BackupThatIsNoRegularFileIsRefusedBeforeTheProfileIsTouched) {
    // A folder in the backup's place exists but is no file to copy.
    const std::string profile = NarrowPath(FreshFolder("restore_copyfails") / "restore_copyfails.icm");
    WriteNarrow(profile, kBrokenContent);
    RemoveBackup("restore_copyfails.icm");
    fs::create_directories(BackupFolder() / "restore_copyfails.icm");
    ClearLog();

    EXPECT_EQ(CopyFileAndLowerPermission(profile.c_str()), ERR_PROFILE_RESTORE);

    EXPECT_EQ(ReadNarrow(profile), kBrokenContent);
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{"[CopyFileAndLowerPermission] Source file is not a regular file: " +
                                                       BackupPathFor(profile.c_str())}));
    RemoveBackup("restore_copyfails.icm");
}

TEST(BackupRestoreFailure, PathsTooLongForTheBuffersAreRefusedWhole) {
    const std::string folder = NarrowPath(FreshFolder("restore_toolong"));
    const std::size_t backupFolderLength = std::string(platform::BackupFolder()).size();
    // A file name that makes the backup path 256 characters, in a short
    // profile path; and a profile path of 260 characters with a short name.
    const std::string longName(kMaxBackupPath + 1 - backupFolderLength, 'n');
    const std::string longBackup = "x/" + longName;
    std::string longProfile = folder + "/";
    longProfile += std::string(kMaxProfilePath + 1 - longProfile.size() - 6, 'd') + "/p.icm";
    ASSERT_EQ(longProfile.size(), kMaxProfilePath + 1);

    for (const std::string& profile : {longBackup, longProfile}) {
        ClearLog();
        EXPECT_EQ(CopyFileAndLowerPermission(profile.c_str()), ERR_PROFILE_RESTORE) << profile;
        EXPECT_EQ(LogMessages(), std::vector<std::string>{"[CopyFileAndLowerPermission] Path too long: " + profile + "\n"});
    }

    // One character less of each is accepted (and then finds no backup).
    const std::string fittingBackup = "x/" + longName.substr(1);
    ClearLog();
    EXPECT_EQ(CopyFileAndLowerPermission(fittingBackup.c_str()), ERR_PROFILE_RESTORE);
    EXPECT_EQ(LastLogMessage(), "[CopyFileAndLowerPermission] Source file does not exist: " +
                                    BackupPathFor(fittingBackup.c_str()));
}

}  // namespace
}  // namespace kelvapi::test
