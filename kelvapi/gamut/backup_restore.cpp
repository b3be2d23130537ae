#include "kelvapi/gamut/backup_restore.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kelvapi/common/log.h"
#include "kelvapi/common/status.h"
#include "platform/platform.h"

namespace kelvapi {

namespace {

// The profile's bytes, kept while it is replaced so that a failed copy does
// not leave the host without its profile. Empty when the file is unreadable.
struct SavedContent {
    bool valid = false;
    std::string bytes;
};

SavedContent SaveContent(const char* path) {
    SavedContent saved;
    try {
        std::ifstream in(path, std::ios::in | std::ios::binary);
        if (!in.is_open()) return saved;
        saved.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        saved.valid = !in.bad();
    } catch (...) {
        saved = SavedContent();
    }
    return saved;
}

void PutContentBack(const char* path, const SavedContent& saved) {
    if (!saved.valid) return;
    std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out.is_open()) return;
    out.write(saved.bytes.data(), static_cast<std::streamsize>(saved.bytes.size()));
}

int32_t RejectTooLong(const char* profilePath) {
    LogF("[CopyFileAndLowerPermission] Path too long: %s\n", profilePath);
    return ERR_PROFILE_RESTORE;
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

    const SavedContent previous = SaveContent(profilePath);
    if (std::remove(profilePath) != 0) {
        LogF("Error deleting file: %s\n", profilePath);
        LogF("Delete ICM file failed: %s\n", profilePath);
        return ERR_PROFILE_DELETE;
    }
    LogF("File deleted successfully: %s\n", profilePath);

    if (!platform::CopyFileOverwriting(wideBackup, wideProfile)) {
        LogF("[CopyFileAndLowerPermission] Failed to copy file: %s", profilePath);
        PutContentBack(profilePath, previous);
        return ERR_PROFILE_RESTORE;
    }

    LowerFilePermission(wideProfile);
    return STATUS_OK;
}

}  // namespace kelvapi
