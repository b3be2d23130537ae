#include "tools/kelvctl/profile/backup_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "icc/md5.h"
#include "tools/kelvctl/panel/panel.h"
#include "tools/kelvctl/io/safe_files.h"
#include "tools/kelvctl/io/utf8.h"

namespace fs = std::filesystem;

namespace kelvctl {

namespace {

const char kPathNote[] = "profile-path.txt";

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

std::vector<BackupEntry> ListBackups(const std::string& profile) {
    const std::string folder = BackupFolder(profile);
    std::vector<BackupEntry> entries;
    if (KindOfPath(folder) != PathKind::Directory) return entries;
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
    const std::string folder = BackupFolder(profile);
    // The user's own base may be reached through links; the store's folders
    // are kelvctl's and must be real folders.
    std::string level = StoreBase();
    CreateUserFolders(level);
    for (const char* name : kStoreLevels) CreatePrivateFolder(level = Join(level, name));
    CreatePrivateFolder(folder);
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
        const std::string name = std::string(number) + "-" + UtcStamp(true) + ".icc";
        entry.file = Join(folder, name);
        entry.created = StampFromName(name);
        file.Retarget(entry.file);
        if (file.CommitAsNew()) return entry;
    }
    throw InputError(folder + ": no free backup number; remove old backups");
}

void DropBackup(const BackupEntry& entry) { RemoveRegularFile(entry.file); }

UndoResult Undo(const std::string& profile, int steps) {
    const std::vector<BackupEntry> entries = ListBackups(profile);
    if (entries.empty()) throw InputError(NoBackupExplanation(profile));
    if (steps < 1 || static_cast<std::size_t>(steps) > entries.size())
        throw InputError(profile + ": --steps " + std::to_string(steps) + " goes back further than the " +
                         std::to_string(entries.size()) + " backup(s) kelvctl keeps of it ('kelvctl history " + profile +
                         "' lists them)");
    UndoResult result;
    const std::size_t first = entries.size() - static_cast<std::size_t>(steps);
    result.restored = entries[first];
    const std::string bytes = ReadRegularFile(result.restored.file);
    OutputFile(profile).Commit(bytes);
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
