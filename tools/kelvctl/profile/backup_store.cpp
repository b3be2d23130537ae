#include "tools/kelvctl/profile/backup_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "icc/md5.h"
#include "platform/durable_replace.h"
#include "tools/kelvctl/io/safe_files.h"
#include "tools/kelvctl/io/utf8.h"
#include "tools/kelvctl/panel/panel.h"
#include "tools/kelvctl/profile/icc_reader.h"
#include "tools/kelvctl/profile/profile_guard.h"

namespace fs = std::filesystem;

namespace kelvctl {

namespace {

const char kPathNote[] = "profile-path.txt";
// Beside "000042-20261231T101500Z.icc": "000042-20261231T101500Z.digest".
const char kBackupSuffix[] = ".icc";
const char kRecordSuffix[] = ".digest";
const char kBackupDigestKey[] = "backup-md5 ";
const char kEditedDigestKey[] = "edited-md5 ";
constexpr std::size_t kMaxRecordBytes = 4096;

std::string Environment(const char* name) { return EnvironmentUtf8(name); }

#if !defined(_WIN32)
bool IsAbsolute(const std::string& path) { return fs::u8path(path).is_absolute(); }
#endif

// "000042-20261231T101500Z.icc" -> 42; 0 for any other name.
int BackupNumber(const std::string& name) {
    if (name.size() < 11 || name.compare(name.size() - 4, 4, ".icc") != 0 || name[6] != '-') return 0;
    int number = 0;
    for (int i = 0; i < 6; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

std::string UtcStamp(bool forFileName) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#if defined(_WIN32)
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof(text), forFileName ? "%Y%m%dT%H%M%SZ" : "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// "20261231T101500Z" back to "2026-12-31T10:15:00Z".
std::string StampFromName(const std::string& name) {
    const std::string s = name.substr(7, 16);
    if (s.size() != 16) return "";
    return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + "T" + s.substr(9, 2) + ":" + s.substr(11, 2) +
           ":" + s.substr(13, 2) + "Z";
}

std::string Join(const std::string& folder, const std::string& name) {
#if defined(_WIN32)
    return folder + "\\" + name;
#else
    return folder + "/" + name;
#endif
}

std::string ProfileKey(const std::string& profile) {
    std::string absolute = AbsolutePath(profile);
#if defined(_WIN32)
    // Windows paths name the same file whatever their case.
    for (char& c : absolute)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::replace(absolute.begin(), absolute.end(), '/', '\\');
#endif
    return kelvapi::icc::HexText(
        kelvapi::icc::ComputeMd5(reinterpret_cast<const uint8_t*>(absolute.data()), absolute.size()));
}

}  // namespace

namespace {

// The user's own folder the store lives in, and the store's levels below it.
std::string StoreBase() {
#if defined(_WIN32)
    const std::string local = Environment("LOCALAPPDATA");
    if (local.empty()) throw InputError("LOCALAPPDATA is not set: kelvctl has no place for its backups (use --no-backup)");
    return local;
#else
    const std::string state = Environment("XDG_STATE_HOME");
    if (!state.empty() && IsAbsolute(state)) return state;
    const std::string home = Environment("HOME");
    if (home.empty() || !IsAbsolute(home))
        throw InputError("neither XDG_STATE_HOME nor HOME is set: kelvctl has no place for its backups (use --no-backup)");
    return home + "/.local/state";
#endif
}

#if defined(_WIN32)
const char* const kStoreLevels[] = {"KELVAPI", "backups"};
#else
const char* const kStoreLevels[] = {"kelvapi", "backups"};
#endif

}  // namespace

std::string BackupRoot() {
    std::string root = StoreBase();
    for (const char* level : kStoreLevels) root = Join(root, level);
    return root;
}

std::string BackupFolder(const std::string& profile) { return Join(BackupRoot(), ProfileKey(profile)); }

namespace {

// Every folder from the user's base down to the profile's own, checked (and
// made where missing when `create` is set); false when one is missing.
bool StoreFoldersAreSafe(const std::string& profile, bool create) {
    // The user's own base may be reached through links; the store's folders
    // are kelvctl's and must be real folders.
    std::string level = StoreBase();
    if (create) CreateUserFolders(level);
    else if (!UsersOwnFolderExists(level)) return false;
    for (const char* name : kStoreLevels) {
        level = Join(level, name);
        if (create) CreatePrivateFolder(level);
        else if (!PrivateFolderExists(level)) return false;
    }
    const std::string folder = BackupFolder(profile);
    if (create) CreatePrivateFolder(folder);
    return create || PrivateFolderExists(folder);
}

std::string RecordOf(const BackupEntry& entry) {
    return entry.file.substr(0, entry.file.size() - (sizeof(kBackupSuffix) - 1)) + kRecordSuffix;
}

std::string DigestOf(const std::string& bytes) {
    return kelvapi::icc::HexText(kelvapi::icc::ComputeMd5(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

struct BackupRecord {
    std::string backupDigest;  // of the backup's bytes, when it was stored
    std::string editedDigest;  // of what the edit after it left; empty when unknown
};

void WriteRecord(const BackupEntry& entry, const BackupRecord& record) {
    std::string text = kBackupDigestKey + record.backupDigest + "\n";
    if (!record.editedDigest.empty()) text += kEditedDigestKey + record.editedDigest + "\n";
    OutputFile(RecordOf(entry), Privacy::UserOnly).Commit(text);
}

// The record of a backup; empty fields when it has none (a backup kept
// before kelvctl recorded digests).
BackupRecord ReadRecord(const BackupEntry& entry) {
    BackupRecord record;
    const std::string path = RecordOf(entry);
    if (KindOfPath(path) == PathKind::Missing) return record;
    const std::string text = ReadPrivateFile(path, kMaxRecordBytes);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.rfind(kBackupDigestKey, 0) == 0) record.backupDigest = line.substr(sizeof(kBackupDigestKey) - 1);
        if (line.rfind(kEditedDigestKey, 0) == 0) record.editedDigest = line.substr(sizeof(kEditedDigestKey) - 1);
        start = end + 1;
    }
    return record;
}

// Why the bytes are not a whole ICC profile; empty when they are one. A tag
// entry pointing past the end is no reason: real profiles have them, and
// the backup is what the user had.
std::string ProfileProblem(const std::string& bytes, const std::string& source) {
    try {
        const IccProfile profile = ReadIccProfile(bytes, source);
        if (profile.declaredSize != bytes.size())
            return "its header declares " + std::to_string(profile.declaredSize) + " bytes but it has " +
                   std::to_string(bytes.size());
    } catch (const InputError& error) {
        return error.what();
    }
    return std::string();
}

// The bytes of a backup, only when they are a whole profile and the ones
// that were stored.
std::string VerifiedBackup(const BackupEntry& entry, bool force) {
    const std::string bytes = ReadPrivateFile(entry.file, kMaxBackupBytes);
    const std::string problem = ProfileProblem(bytes, entry.file);
    if (!problem.empty())
        throw InputError(entry.file + ": this backup is not a whole ICC profile (" + problem +
                         "); kelvctl does not restore it");
    const BackupRecord record = ReadRecord(entry);
    if (record.backupDigest.empty() && !force)
        throw InputError(entry.file + ": this backup has no record of its digest (an older kelvctl kept it), so it "
                                      "cannot be told from one changed since; --force restores it all the same");
    if (!record.backupDigest.empty() && record.backupDigest != DigestOf(bytes))
        throw InputError(entry.file + ": this backup is not the bytes kelvctl stored (its MD5 differs from the one "
                                      "recorded then); kelvctl does not restore it");
    return bytes;
}

}  // namespace

std::vector<BackupEntry> ListBackups(const std::string& profile) {
    const std::string folder = BackupFolder(profile);
    std::vector<BackupEntry> entries;
    if (!StoreFoldersAreSafe(profile, false)) return entries;
    std::error_code error;
    for (const fs::directory_entry& item : fs::directory_iterator(fs::u8path(folder), error)) {
        const std::string name = item.path().filename().u8string();
        const int number = BackupNumber(name);
        const std::string file = Join(folder, name);
        if (number == 0 || KindOfPath(file) != PathKind::Regular) continue;
        BackupEntry entry;
        entry.number = number;
        entry.file = file;
        entry.created = StampFromName(name);
        std::error_code sizeError;
        entry.size = static_cast<std::size_t>(fs::file_size(item.path(), sizeError));
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) { return a.number < b.number; });
    return entries;
}

BackupEntry SaveBackup(const std::string& profile, const std::string& bytes) {
    if (bytes.size() > kMaxBackupBytes)
        throw InputError(profile + ": larger than the " + std::to_string(kMaxBackupBytes) +
                         " bytes kelvctl keeps as a backup (use --no-backup)");
    StoreFoldersAreSafe(profile, true);
    const std::string folder = BackupFolder(profile);
    const std::string note = Join(folder, kPathNote);
    if (KindOfPath(note) == PathKind::Missing) OutputFile(note, Privacy::UserOnly).Commit(AbsolutePath(profile) + "\n");
    const std::vector<BackupEntry> existing = ListBackups(profile);
    BackupEntry entry;
    entry.number = existing.empty() ? 1 : existing.back().number + 1;
    entry.size = bytes.size();
    OutputFile file(Join(folder, "pending.icc"), Privacy::UserOnly);
    file.Fill(bytes);
    // Another kelvctl may take a number at the same moment: the next one then.
    for (int attempt = 0; attempt < 100; ++attempt, ++entry.number) {
        if (entry.number > 999999) break;
        char number[16];
        std::snprintf(number, sizeof(number), "%06d", entry.number);
        const std::string name = std::string(number) + "-" + UtcStamp(true) + kBackupSuffix;
        entry.file = Join(folder, name);
        entry.created = StampFromName(name);
        file.Retarget(entry.file);
        if (!file.CommitAsNew()) continue;
        WriteRecord(entry, {DigestOf(bytes), std::string()});
        return entry;
    }
    throw InputError(folder + ": no free backup number; remove old backups");
}

void RecordEditResult(const BackupEntry& entry, const std::string& after) {
    BackupRecord record = ReadRecord(entry);
    record.editedDigest = DigestOf(after);
    WriteRecord(entry, record);
}

void DropBackup(const BackupEntry& entry) {
    RemoveRegularFile(entry.file);
    RemoveRegularFile(RecordOf(entry));
}

UndoResult Undo(const std::string& profile, int steps, bool force) {
    const ProfileLock lock(profile);
    RecoverInterruptedEdit(profile);
    const std::vector<BackupEntry> entries = ListBackups(profile);
    if (entries.empty()) throw InputError(NoBackupExplanation(profile));
    if (steps < 1 || static_cast<std::size_t>(steps) > entries.size())
        throw InputError(profile + ": --steps " + std::to_string(steps) + " goes back further than the " +
                         std::to_string(entries.size()) + " backup(s) kelvctl keeps of it ('kelvctl history " + profile +
                         "' lists them)");
    UndoResult result;
    const std::size_t first = entries.size() - static_cast<std::size_t>(steps);
    result.restored = entries[first];
    const std::string bytes = VerifiedBackup(result.restored, force);

    // What the profile holds now must be what kelvctl's last edit left:
    // anything else is someone's newer work, which an undo would throw away.
    std::optional<std::string> current;
    if (KindOfPath(profile) != PathKind::Missing) current = ReadRegularFile(profile);
    const std::string lastEdit = ReadRecord(entries.back()).editedDigest;
    const bool asLeft = current && !lastEdit.empty() && DigestOf(*current) == lastEdit;
    if (!asLeft && current && !force)
        throw InputError(profile + ": the profile is not what kelvctl's last edit of it left (another program, or an "
                                   "edit with --no-backup, changed it since); undo would lose that. --force restores "
                                   "the backup all the same and keeps the current bytes as a backup first");
    if (!asLeft && current) {
        result.keptCurrent = SaveBackup(profile, *current);
        // Undoing the undo puts these bytes back: the "edit" they precede is this restore.
        RecordEditResult(*result.keptCurrent, bytes);
    }

    const kelvapi::platform::RewriteReport report = kelvapi::platform::RewriteFileDurably(
        NativePathOf(profile), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (report.status != kelvapi::platform::RewriteStatus::kOk)
        throw InputError(profile + ": " + RewriteProblem(report.status));
    // Only once the profile holds the old bytes are the backups it went past removed.
    for (std::size_t i = first; i < entries.size(); ++i) DropBackup(entries[i]);
    result.consumed = steps;
    return result;
}

std::string NoBackupExplanation(const std::string& profile) {
    return profile + ": kelvctl has no backup of this profile. A backup is the profile's previous bytes, which kelvctl "
                     "keeps in " + BackupRoot() + " each time 'ramp --gamut' or 'gamut' has the library edit the profile "
                     "in place (not with --no-backup, --out or --dry-run); there is nothing to undo";
}

}  // namespace kelvctl
