// kelvctl's own store of a profile's previous bytes, kept before kelvctl has
// the library edit a profile in place, so that the edit can be undone. Per
// user: %LOCALAPPDATA%\KELVAPI\backups on Windows, $XDG_STATE_HOME/kelvapi/backups
// on POSIX ($HOME/.local/state when XDG_STATE_HOME is unset or relative).
// One folder per profile (named after the MD5 of its absolute path), one
// file per edit, numbered, each with a record of its digest and of the
// digest of what the edit left; folders and files private to the user, and
// trusted only while they are the user's own, writable by no one else and
// reached without links.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvctl {

struct BackupEntry {
    int number = 0;
    std::string file;     // the backup's path
    std::string created;  // "2026-12-31T10:15:00Z"
    std::size_t size = 0;
};

// The store's root folder; InputError when the platform gives none.
std::string BackupRoot();

// The folder of one profile's backups (it may not exist yet).
std::string BackupFolder(const std::string& profile);

// Oldest first; empty when there is none. InputError when a folder of the
// store is not the user's own (another owner, writable by others, a link).
std::vector<BackupEntry> ListBackups(const std::string& profile);

// The largest profile kept or restored: far above any real profile, and it
// keeps a store that someone filled with junk from being read whole.
constexpr std::size_t kMaxBackupBytes = std::size_t(64) << 20;

// Keeps bytes as the newest backup of the profile, with their digest; returns it.
BackupEntry SaveBackup(const std::string& profile, const std::string& bytes);

// Records the digest of the bytes the edit after a backup left in the
// profile, which undo later expects to find there.
void RecordEditResult(const BackupEntry& entry, const std::string& after);

// Removes one backup (an edit that changed nothing needs none).
void DropBackup(const BackupEntry& entry);

struct UndoResult {
    BackupEntry restored;
    int consumed = 0;  // backups removed: the restored one and every newer one
    // The profile's bytes from before the undo, kept as the newest backup
    // when they were not what kelvctl's last edit left (--force).
    std::optional<BackupEntry> keptCurrent;
};

// Puts the bytes of the backup taken `steps` edits ago back into the
// profile, then removes that backup and the newer ones. The profile is
// rewritten as the library rewrites it (metadata kept, in place behind a
// journal where a replace cannot keep it), under the profile's lock and
// after an interrupted edit's journal was put back. InputError when there
// are fewer backups than steps; when the backup is not a whole profile or
// not the bytes that were stored; and, unless `force`, when the profile is
// not what kelvctl's last edit left (a forced undo keeps those bytes as a
// backup first).
UndoResult Undo(const std::string& profile, int steps, bool force);

// What a user who never had a backup needs to hear.
std::string NoBackupExplanation(const std::string& profile);

}  // namespace kelvctl
