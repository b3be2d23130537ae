#include "kelvapi/gamut/backup_restore.h"

#include <cstring>
#include <vector>

#include "kelvapi/common/log.h"
#include "kelvapi/common/status.h"
#include "platform/durable_replace.h"
#include "platform/regular_file.h"
#include "platform/platform.h"

namespace kelvapi {

namespace {

// No backup larger than an edit of the profile library can hold is copied:
// the profile it made could not be described or given its matrix.
constexpr uint64_t kMaxBackupSize = 64u * 1024u * 1024u;

enum class BackupRead { kOk, kNotRegular, kFailed };

// The whole backup, from a file opened without blocking: a FIFO, a device or
// a link to one is refused, and any short read fails the copy.
BackupRead ReadBackup(const std::string& backupPath, std::vector<uint8_t>* bytes) {
    platform::NativePath native;
    if (!platform::NativePathFromNarrow(backupPath.c_str(), &native)) return BackupRead::kFailed;
    platform::RegularFile file;
    const platform::OpenStatus opened = file.Open(native, platform::RegularFile::Mode::kRead);
    if (opened == platform::OpenStatus::kNotRegular) return BackupRead::kNotRegular;
    uint64_t size = 0;
    if (opened != platform::OpenStatus::kOk || !file.SizeAtOpen(&size) || size > kMaxBackupSize) return BackupRead::kFailed;
    bytes->resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes->size()) {
        std::size_t got = 0;
        if (!file.ReadAt(done, bytes->data() + done, bytes->size() - done, &got) || got == 0)
            return BackupRead::kFailed;
        done += got;
    }
    return BackupRead::kOk;
}

int32_t RejectTooLong(const char* profilePath) {
    LogF("[CopyFileAndLowerPermission] Path too long: %s\n", profilePath);
    return ERR_PROFILE_RESTORE;
}

int32_t ReportCopyFailure(const char* profilePath) {
    LogF("[CopyFileAndLowerPermission] Failed to copy file: %s", profilePath);
    return ERR_PROFILE_RESTORE;
}

int32_t ReportNotReplaceable(const char* profilePath) {
    LogF("Error deleting file: %s\n", profilePath);
    LogF("Delete ICM file failed: %s\n", profilePath);
    return ERR_PROFILE_DELETE;
}

}  // namespace

const char* ProfileFileName(const char* path) {
    // Both separators count; the later one in the string wins.
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c)
        if (*c == '\\' || *c == '/') name = c + 1;
    return name;
}

std::string BackupPathFor(const char* profilePath) {
    return std::string(platform::BackupFolder()) + ProfileFileName(profilePath);
}

int32_t CopyFileAndLowerPermission(const char* profilePath) {
    if (profilePath == nullptr) return ERR_FILE_ACCESS;

    // A cut path would name another file: such paths are refused whole.
    const std::string backupPath = BackupPathFor(profilePath);
    if (backupPath.size() > kMaxBackupPath || std::strlen(profilePath) > kMaxProfilePath)
        return RejectTooLong(profilePath);
    wchar_t wideBackup[platform::kMaxWidePath] = {};
    wchar_t wideProfile[platform::kMaxWidePath] = {};
    if (!platform::NarrowToWide(backupPath.c_str(), wideBackup, platform::kMaxWidePath) ||
        !platform::NarrowToWide(profilePath, wideProfile, platform::kMaxWidePath))
        return RejectTooLong(profilePath);

    if (!platform::FileExists(wideBackup)) {
        LogF("[CopyFileAndLowerPermission] Source file does not exist: %s", backupPath.c_str());
        return ERR_PROFILE_RESTORE;
    }

    std::vector<uint8_t> bytes;
    switch (ReadBackup(backupPath, &bytes)) {
        case BackupRead::kOk: break;
        case BackupRead::kNotRegular:
            LogF("[CopyFileAndLowerPermission] Source file is not a regular file: %s", backupPath.c_str());
            return ERR_PROFILE_RESTORE;
        case BackupRead::kFailed: return ReportCopyFailure(profilePath);
    }

    // The backup goes to a flushed temporary file that takes the profile's
    // place in one step (or, where the folder allows no new file, over the
    // profile in place behind a journal): the path holds the old profile or
    // the whole backup at every instant.
    platform::NativePath nativeProfile;
    if (!platform::NativePathFromNarrow(profilePath, &nativeProfile)) return ReportCopyFailure(profilePath);
    switch (platform::RewriteFileDurably(nativeProfile, bytes.data(), bytes.size()).status) {
        case platform::RewriteStatus::kOk: break;
        case platform::RewriteStatus::kReplace:
        case platform::RewriteStatus::kBusy: return ReportNotReplaceable(profilePath);
        case platform::RewriteStatus::kTempCreate:
        case platform::RewriteStatus::kTempWrite: return ReportCopyFailure(profilePath);
    }
    LogF("File deleted successfully: %s\n", profilePath);

    LowerFilePermission(wideProfile);
    return STATUS_OK;
}

}  // namespace kelvapi
