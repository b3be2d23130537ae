// What kelvctl does before it touches a profile itself (a backup, undo):
// one change of the profile at a time, and never on a profile an
// interrupted edit left torn.
#pragma once

#include <string>

namespace kelvctl {

// Held while kelvctl rewrites a profile (undo), so that no edit of the
// library runs on it meanwhile. The seam for the platform's per-profile
// lock, which the library's edits take too; until the platform has one it
// holds nothing.
class ProfileLock {
public:
    explicit ProfileLock(const std::string& profile);
    ~ProfileLock();
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;
};

// Puts back the old bytes of an in-place edit of the profile that was
// killed half-way (the platform's journal, which the library reads the
// same way), so that what kelvctl copies or compares is a whole profile.
// InputError when a journal is there but cannot be put back.
void RecoverInterruptedEdit(const std::string& profile);

}  // namespace kelvctl
