// What kelvctl does before it touches a profile itself (a backup, undo):
// one change of the profile at a time, and never on a profile an
// interrupted edit left torn.
#pragma once

#include <string>

#include "platform/profile_lock.h"

namespace kelvctl {

// Held while kelvctl reads a profile for a backup or rewrites it (undo):
// the platform's per-profile lock, which the library's edits take too, so
// that no edit runs on the profile meanwhile. It waits as the library does
// for another edit to end; InputError when that edit holds it for the whole
// wait, or no lock can be made. Never held across a library call: the
// library takes it itself.
class ProfileLock {
public:
    explicit ProfileLock(const std::string& profile);
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

private:
    kelvapi::platform::ProfileLock lock_;
};

// Puts back the old bytes of an in-place edit of the profile that was
// killed half-way (the platform's journal, which the library reads the
// same way), so that what kelvctl copies or compares is a whole profile.
// Taken under the profile's lock. InputError when a journal is there but
// cannot be put back, or its writer is still at work.
void RecoverInterruptedEdit(const std::string& profile);

}  // namespace kelvctl
