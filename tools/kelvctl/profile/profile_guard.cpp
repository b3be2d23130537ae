#include "tools/kelvctl/profile/profile_guard.h"

#include "platform/durable_replace.h"
#include "tools/kelvctl/io/safe_files.h"
#include "tools/kelvctl/panel/panel.h"

namespace kelvctl {

ProfileLock::ProfileLock(const std::string&) {}

ProfileLock::~ProfileLock() = default;

void RecoverInterruptedEdit(const std::string& profile) {
    if (kelvapi::platform::RecoverInterruptedRewrite(NativePathOf(profile)) == kelvapi::platform::JournalRecovery::kFailed)
        throw InputError(profile + ": an edit of this profile was interrupted and its journal cannot be put back (is the "
                                   "profile writable?); kelvctl does not copy or restore a torn profile");
}

}  // namespace kelvctl
