// One edit of a profile at a time, across threads and processes. Every
// caller that edits a profile (the gamut stage, CreateGamutMapping, kelvctl's
// undo) holds the profile's lock across its whole edit, recovery of an
// interrupted edit included:
//
//     platform::ProfileLock lock;
//     if (lock.Acquire(path, platform::kProfileLockWait) == platform::LockOutcome::kBusy) ...fail
//     platform::RecoverInterruptedRewrite(path);   // platform/durable_replace.h
//     ... read, edit, write ...
//
// The lock is a file in the user's journal folder named after the profile's
// resolved path (links followed), so a profile replaced by a new file keeps
// its lock; it is taken with flock on POSIX and LockFileEx on Windows, both
// of which a second open in the same process also waits for, and the system
// drops it when its holder ends, however that happens. The lock files stay
// (one small file per profile ever edited): removing one could let two
// callers hold two different files each believing it holds the lock.
#pragma once

#include <chrono>

#include "platform/regular_file.h"

namespace kelvapi::platform {

// How long a caller waits for another edit of the same profile to end: far
// longer than an edit of the largest profile takes.
constexpr std::chrono::milliseconds kProfileLockWait{5000};

enum class LockOutcome {
    kHeld,    // this object holds the lock until Release or its end
    kBusy,    // another edit held it for the whole wait
    kFailed,  // no lock file could be made or locked (no private journal folder, ...)
};

class ProfileLock {
public:
    ProfileLock() = default;
    ~ProfileLock();
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;
    ProfileLock(ProfileLock&& other) noexcept = default;
    ProfileLock& operator=(ProfileLock&& other) noexcept;

    // Takes the lock of the profile at `target` (resolved here), waiting up
    // to `wait` for its holder. A lock this object already holds is
    // released first.
    LockOutcome Acquire(const NativePath& target, std::chrono::milliseconds wait);
    // The same for a path already resolved (ResolvedPath).
    LockOutcome AcquireResolved(const NativePath& resolvedTarget, std::chrono::milliseconds wait);
    bool Held() const { return file_.IsOpen(); }
    void Release();

private:
    RegularFile file_;
};

// The lock file of `target` (a resolved path); false when there is no
// private journal folder (it is made when `create` is set).
bool LockPathFor(const NativePath& resolvedTarget, NativePath* lock, bool create = false);

}  // namespace kelvapi::platform
