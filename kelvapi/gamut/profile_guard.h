// What keeps an edit of the host's profile whole: the profile's lock, held
// across the whole edit so that two calls (threads or processes) never mix
// their results; the recovery of an in-place edit that was killed half-way;
// and the snapshot that puts the profile back when the second of the gamut
// stage's two edits fails after the first succeeded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_bytes.h"
#include "platform/profile_lock.h"

namespace kelvapi {

// Takes the profile's lock into `lock` (waiting up to
// platform::kProfileLockWait) and then undoes an interrupted in-place edit
// of it, logging what it did. ERR_PROFILE_BUSY when another edit held the
// lock for the whole wait; STATUS_OK otherwise (where no lock can be made,
// the edit goes on without one, as before there was a lock).
int32_t HoldProfileForEdit(const char* path, platform::ProfileLock& lock);

// The profile's bytes as an edit found them. Empty (`taken` false) when
// the file could not be read whole or is beyond what the profile library
// edits anyway.
struct ProfileSnapshot {
    bool taken = false;
    // Not cleared before the read fills it: zero-filling megabytes first
    // would touch every page twice.
    platform::FileBytes bytes;
    std::size_t size = 0;
};
ProfileSnapshot TakeSnapshot(const char* path);

// Writes the snapshot back over the profile through the durable rewrite
// (metadata kept, crash-safe) and logs the outcome, unless the profile
// still holds those bytes; false when it could not.
bool PutSnapshotBack(const char* path, const ProfileSnapshot& snapshot);

}  // namespace kelvapi
