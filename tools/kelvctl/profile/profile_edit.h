// How kelvctl hands a profile to the library for an edit: in place with a
// backup kept first (the default), on a copy (--out COPY), or on a
// temporary copy whose difference is only reported (--dry-run).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tools/kelvctl/profile/backup_store.h"
#include "tools/kelvctl/report/json_output.h"
#include "tools/kelvctl/io/safe_files.h"

namespace kelvctl {

struct EditRequest {
    std::string profile;
    std::optional<std::string> out;  // --out COPY
    bool dryRun = false;
    bool noBackup = false;
};

// The option specs these three add to a command.
#define KELVCTL_EDIT_OPTIONS {"out", 1}, {"dry-run", 0}, {"no-backup", 0}

class ProfileEdit {
public:
    // Checks and reserves everything before the library call: the copy's
    // path, the profile's bytes, the backup. Throws InputError.
    explicit ProfileEdit(const EditRequest& request);
    ~ProfileEdit();
    ProfileEdit(const ProfileEdit&) = delete;
    ProfileEdit& operator=(const ProfileEdit&) = delete;

    // The path the library edits.
    const std::string& libraryPath() const { return libraryPath_; }

    // After the call: keeps the copy, drops a backup of an edit that changed
    // nothing, works out the dry run's difference.
    void Finish(int32_t status);

    // The summary's line on the profile: what the edit left in it, or, for
    // --out and --dry-run, that it is unchanged and what the copy carries.
    // `carried` names what the edit adds ("the sRGB MHC2 matrix"); empty
    // when the call failed.
    std::string ProfileLine(const std::string& carried) const;

    // Lines for the summary, and the same as a JSON member "edit".
    std::string Report() const;
    void WriteJson(Json& json) const;

private:
    EditRequest request_;
    std::string libraryPath_;
    std::optional<std::string> before_;  // the profile's bytes, when it could be read
    std::unique_ptr<OutputFile> copy_;
    std::optional<BackupEntry> backup_;
    std::string scratchFolder_;  // the temporary copy's folder (--out, --dry-run)
    std::string diffText_;
    Json diffJson_;  // null until a dry run has its difference
    bool copyWritten_ = false;
    bool changed_ = false;
    std::string note_;
};

}  // namespace kelvctl
