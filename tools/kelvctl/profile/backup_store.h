// kelvctl's own store of a profile's previous bytes, kept before kelvctl has
// the library edit a profile in place, so that the edit can be undone. Per
// user: %LOCALAPPDATA%\KELVAPI\backups on Windows, $XDG_STATE_HOME/kelvapi/backups
// on POSIX ($HOME/.local/state when XDG_STATE_HOME is unset or relative).
// One folder per profile (named after the MD5 of its absolute path), one
// file per edit, numbered; folders and files private to the user.
#pragma once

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

// Oldest first; empty when there is none.
std::vector<BackupEntry> ListBackups(const std::string& profile);

// Keeps bytes as the newest backup of the profile; returns it.
BackupEntry SaveBackup(const std::string& profile, const std::string& bytes);

// Removes one backup (an edit that changed nothing needs none).
void DropBackup(const BackupEntry& entry);

struct UndoResult {
    BackupEntry restored;
    int consumed = 0;  // backups removed: the restored one and every newer one
};

// Puts the bytes of the backup taken `steps` edits ago back into the
// profile (a temporary file renamed over it), then removes that backup and
// the newer ones. InputError when there are fewer backups than steps.
UndoResult Undo(const std::string& profile, int steps);

// What a user who never had a backup needs to hear.
std::string NoBackupExplanation(const std::string& profile);

}  // namespace kelvctl
