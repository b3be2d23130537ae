#include "tools/kelvctl/profile/profile_guard.h"

#include "platform/durable_replace.h"
#include "tools/kelvctl/io/safe_files.h"
#include "tools/kelvctl/panel/panel.h"

namespace platform = kelvapi::platform;

namespace kelvctl {

namespace {

std::string BusyMessage(const std::string& profile) {
    return profile + ": another edit holds this profile (a library call or another kelvctl); try again once it "
                     "has ended";
}

}  // namespace

ProfileLock::ProfileLock(const std::string& profile) {
    switch (lock_.Acquire(NativePathOf(profile), platform::kProfileLockWait)) {
        case platform::LockOutcome::kHeld: return;
        case platform::LockOutcome::kBusy: throw InputError(BusyMessage(profile));
        case platform::LockOutcome::kFailed: break;
    }
    throw InputError(profile + ": the profile's edit lock cannot be taken (is the user's temporary folder, where the "
                               "library keeps its journals, missing or not the user's own?)");
}

void RecoverInterruptedEdit(const std::string& profile) {
    switch (platform::RecoverInterruptedRewrite(NativePathOf(profile))) {
        case platform::JournalRecovery::kLive: throw InputError(BusyMessage(profile));
        case platform::JournalRecovery::kFailed:
            throw InputError(profile + ": an edit of this profile was interrupted and its journal cannot be put back "
                                       "(is the profile writable?); kelvctl does not copy or restore a torn profile");
        default: return;
    }
}

}  // namespace kelvctl
