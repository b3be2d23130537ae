#include "kelvapi/gamut/profile_guard.h"

#include <algorithm>

#include "kelvapi/common/log.h"
#include "kelvapi/common/status.h"
#include "kelvapi/gamut/profile_path.h"
#include "platform/durable_replace.h"
#include "platform/regular_file.h"

namespace kelvapi {

namespace {

// Beyond this the profile library refuses the edit before writing: nothing
// to put back.
constexpr uint64_t kLargestEditedProfile = 64ull << 20;

void LogRecovery(platform::JournalRecovery recovery, const char* path) {
    switch (recovery) {
        case platform::JournalRecovery::kRestored:
            LogF("Interrupted profile edit undone from its journal: %s\n", path);
            break;
        case platform::JournalRecovery::kStale:
            LogF("Journal of an earlier profile edit no longer fits the profile, removed: %s\n", path);
            break;
        case platform::JournalRecovery::kLive:
            LogF("Another process is editing the profile in place: %s\n", path);
            break;
        case platform::JournalRecovery::kFailed:
            LogF("Journal of an interrupted profile edit could not be put back: %s\n", path);
            break;
        case platform::JournalRecovery::kNone:
        case platform::JournalRecovery::kCleared: break;
    }
}

}  // namespace

int32_t HoldProfileForEdit(const char* path, platform::ProfileLock& lock) {
    platform::NativePath native;
    if (path == nullptr || !platform::NativePathFromNarrow(path, &native)) return STATUS_OK;
    // Resolved once for the lock and the journal, which are both named after it.
    const platform::NativePath resolved = platform::ResolvedPath(native);
    switch (lock.AcquireResolved(resolved, platform::kProfileLockWait)) {
        case platform::LockOutcome::kHeld: break;
        case platform::LockOutcome::kBusy:
            LogF("Another edit holds the profile: %s\n", path);
            return ERR_PROFILE_BUSY;
        case platform::LockOutcome::kFailed:
            LogF("Profile lock unavailable, editing without it: %s\n", path);
            break;
    }
    // An in-place edit killed half-way left its journal: the old profile is
    // put back before anything judges the file, so that the header check and
    // the profile library see the profile the edit started from, not a torn
    // one (and the backup folder is not needed).
    LogRecovery(platform::RecoverInterruptedRewriteOfResolved(resolved), path);
    return STATUS_OK;
}

ProfileSnapshot TakeSnapshot(const char* path) {
    ProfileSnapshot snapshot;
    platform::RegularFile file;
    uint64_t size = 0;
    if (!OpenForReading(path, &file) || !file.SizeAtOpen(&size) || size > kLargestEditedProfile) return snapshot;
    snapshot.size = static_cast<std::size_t>(size);
    snapshot.bytes = platform::FileBytes(snapshot.size);
    if (!snapshot.bytes || !file.ReadExactlyAt(0, snapshot.bytes.get(), snapshot.size)) return ProfileSnapshot{};
    snapshot.taken = true;
    return snapshot;
}

bool PutSnapshotBack(const char* path, const ProfileSnapshot& snapshot) {
    // An edit that failed before it wrote anything leaves nothing to undo.
    if (snapshot.taken) {
        const ProfileSnapshot now = TakeSnapshot(path);
        if (now.taken && now.size == snapshot.size &&
            std::equal(now.bytes.get(), now.bytes.get() + now.size, snapshot.bytes.get()))
            return true;
    }
    platform::NativePath native;
    const bool put = snapshot.taken && platform::NativePathFromNarrow(path, &native) &&
                     platform::RewriteFileDurably(native, snapshot.bytes.get(), snapshot.size).status ==
                         platform::RewriteStatus::kOk;
    if (put)
        LogF("Description put back, the profile is as before the call: %s\n", path);
    else
        LogF("Description could not be put back: %s\n", path);
    return put;
}

}  // namespace kelvapi
