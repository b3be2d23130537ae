#include "tools/kelvctl/profile/profile_edit.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "icc/byte_order.h"
#include "icc/profile_header.h"
#include "tools/kelvctl/io/command_line.h"
#include "tools/kelvctl/io/safe_files.h"
#include "tools/kelvctl/panel/panel.h"
#include "tools/kelvctl/profile/icc_reader.h"
#include "tools/kelvctl/profile/profile_guard.h"
#include "tools/kelvctl/profile/profile_view.h"

namespace fs = std::filesystem;

namespace kelvctl {

namespace {

std::atomic<unsigned> dryRunCounter{0};

// A private folder of its own in the temporary folder, so the copy keeps
// the profile's file name.
std::string MakeScratchFolder(const char* option) {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error) throw InputError(std::string(option) + ": no temporary folder: " + error.message());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path folder = base / ("kelvctl-" + std::string(option + 2) + "-" + std::to_string(std::time(nullptr)) + "-" +
                                        std::to_string(dryRunCounter++) + "-" + std::to_string(attempt));
        if (KindOfPath(folder.u8string()) != PathKind::Missing) continue;
        CreatePrivateFolder(folder.u8string());
        return folder.u8string();
    }
    throw InputError(std::string(option) + ": cannot create a temporary folder in " + base.u8string());
}

// The MHC2 matrix is read by the display pipeline only: an RGB profile of
// another class (an input or colour space profile) takes it but nothing
// uses it there. Profiles that are not RGB the library refuses itself.
void WarnOfNonDisplayClass(const std::string& path, const std::string& bytes) {
    namespace icc = kelvapi::icc;
    icc::ProfileHeader header;
    if (!icc::ReadHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &header)) return;
    if (header.colourSpace != icc::kRgbColourSpace || header.deviceClass == icc::FourCC("mntr")) return;
    std::fprintf(stderr,
                 "kelvctl: warning: %s is an RGB profile of class '%s', not a display profile (mntr): "
                 "Windows applies an MHC2 matrix only from a display's profile\n",
                 path.c_str(), icc::SignatureText(header.deviceClass).c_str());
}

}  // namespace

ProfileEdit::ProfileEdit(const EditRequest& request) : request_(request), libraryPath_(request.profile) {
    if (request.out && request.dryRun) throw UsageError("--out and --dry-run do not go together: --dry-run writes nothing");
    RefuseSpecialFile(request.profile);
    const PathKind kind = KindOfPath(request.profile);
    // Held while the profile is read and kept, released before the library
    // call, which takes it itself.
    std::unique_ptr<ProfileLock> lock;
    if (kind != PathKind::Missing) {
        lock = std::make_unique<ProfileLock>(request.profile);
        // A profile an earlier edit left torn is put back first, so that the
        // backup or the copy is never the torn file.
        RecoverInterruptedEdit(request.profile);
        try {
            before_ = ReadRegularFile(request.profile);
        } catch (const InputError&) {
            // The library reports a profile it cannot open in its own words.
        }
    }
    if (before_) WarnOfNonDisplayClass(request.profile, *before_);
    if (request.out) {
        if (!before_) throw InputError(request.profile + ": cannot read the profile to copy it to " + *request.out);
        if (AbsolutePath(*request.out) == AbsolutePath(request.profile))
            throw InputError("--out " + *request.out + " is the profile itself; leave --out away to edit it in place");
        copy_ = std::make_unique<OutputFile>(*request.out);
        // The copy carries the profile's name, so the library treats it as
        // it would the profile itself.
        scratchFolder_ = MakeScratchFolder("--out");
        libraryPath_ = (fs::u8path(scratchFolder_) / fs::u8path(BaseName(request.profile))).u8string();
        OutputFile(libraryPath_, Privacy::UserOnly).Commit(*before_);
    } else if (request.dryRun) {
        if (!before_) throw InputError(request.profile + ": cannot read the profile for --dry-run");
        scratchFolder_ = MakeScratchFolder("--dry-run");
        libraryPath_ = (fs::u8path(scratchFolder_) / fs::u8path(BaseName(request.profile))).u8string();
        OutputFile(libraryPath_, Privacy::UserOnly).Commit(*before_);
    } else if (before_ && !request.noBackup) {
        backup_ = SaveBackup(request.profile, *before_);
    }
}

ProfileEdit::~ProfileEdit() {
    if (scratchFolder_.empty()) return;
    RemoveRegularFile(libraryPath_);
    std::error_code error;
    fs::remove(fs::u8path(scratchFolder_), error);  // the folder made above, now empty
}

void ProfileEdit::Finish(int32_t status) {
    std::string after;
    try {
        after = ReadRegularFile(libraryPath_);
    } catch (const InputError&) {
        after.clear();
    }
    changed_ = before_ && after != *before_;
    if (copy_) {
        if (status == 0) {
            copy_->Commit(after);
            copyWritten_ = true;
        }
        return;
    }
    if (backup_ && !changed_) {
        DropBackup(*backup_);
        backup_.reset();
    }
    // What the edit left is what a later undo expects to find.
    if (backup_) RecordEditResult(*backup_, after);
    if (request_.dryRun && before_) {
        try {
            const IccProfile a = ReadIccProfile(*before_, request_.profile);
            const IccProfile b = ReadIccProfile(after, request_.profile + " (edited copy)");
            const ProfileDifference difference = CompareProfiles(a, b);
            diffText_ = DiffReport(difference);
            diffJson_ = Json::object();
            WriteDiffJson(diffJson_, difference);
        } catch (const InputError& error) {
            note_ = std::string("the difference cannot be shown: ") + error.what();
        }
    }
}

std::string ProfileEdit::ProfileLine(const std::string& carried) const {
    std::string line = "profile: " + request_.profile;
    if (copy_) {
        line += copyWritten_ && !carried.empty() ? " is unchanged; the copy " + *request_.out + " carries " + carried
                                                 : " is unchanged";
    } else if (request_.dryRun) {
        line += carried.empty() ? " is unchanged" : " is unchanged; the dry run's temporary copy received " + carried;
    } else if (!carried.empty()) {
        line += " (now carries " + carried + ")";
    }
    return line + "\n";
}

std::string ProfileEdit::Report() const {
    std::string text;
    if (copy_) {
        text += copyWritten_ ? "wrote the edited copy: " + *request_.out + " (" + request_.profile + " is unchanged)\n"
                             : "no copy written: the call failed (" + request_.profile + " is unchanged)\n";
    } else if (request_.dryRun) {
        text += "dry run: the call edited a temporary copy; " + request_.profile + " is unchanged\n";
        if (!diffText_.empty()) text += "the edit would make these changes:\n" + diffText_;
    } else if (backup_) {
        text += "backup of the previous profile: " + backup_->file + " ('kelvctl undo " + request_.profile + "' restores it)\n";
    } else if (request_.noBackup && changed_) {
        text += "no backup kept (--no-backup)\n";
    }
    if (!note_.empty()) text += note_ + "\n";
    return text;
}

void ProfileEdit::WriteJson(Json& json) const {
    Json& edit = json["edit"];
    edit["profile"] = request_.profile;
    edit["mode"] = copy_ ? "copy" : request_.dryRun ? "dry-run" : "in-place";
    edit["changed"] = changed_;
    edit["copy"] = copyWritten_ ? Json(*request_.out) : Json(nullptr);
    edit["backup"] = backup_ ? Json(backup_->file) : Json(nullptr);
    edit["diff"] = diffJson_;
}

}  // namespace kelvctl
