#include "siblings/ravoprofyle/atomic_replace.h"

#include <utility>

#include "platform/durable_replace.h"
#include "siblings/ravoprofyle/fault_injection.h"

namespace ravoprofyle {
namespace {

namespace platform = kelvapi::platform;

// The fault hook's steps are the rewrite's steps, number for number.
static_assert(static_cast<int32_t>(platform::RewriteStep::kTempCreate) == fault::kTempCreate, "step numbers");
static_assert(static_cast<int32_t>(platform::RewriteStep::kRemoveTemp) == fault::kRemoveTemp, "step numbers");
static_assert(static_cast<int32_t>(platform::RewriteStep::kInPlaceWrite) == fault::kInPlaceWrite, "step numbers");
static_assert(static_cast<int32_t>(platform::RewriteStep::kFolderRefuses) == fault::kFolderRefuses, "step numbers");
static_assert(static_cast<int32_t>(platform::RewriteStep::kFolderRefuses) == fault::kStepCount - 1, "step numbers");

#if defined(RAVOPROFYLE_FAULT_INJECTION)
bool StepFails(platform::RewriteStep step) { return fault::Fails(static_cast<fault::Step>(step)); }
const platform::RewriteHooks kHooks{StepFails};
const platform::RewriteHooks* const kActiveHooks = &kHooks;
#else
const platform::RewriteHooks* const kActiveHooks = nullptr;
#endif

Status StatusOf(platform::RewriteStatus status) {
    switch (status) {
        case platform::RewriteStatus::kOk: return kOk;
        case platform::RewriteStatus::kTempCreate: return kErrTempCreate;
        case platform::RewriteStatus::kTempWrite: return kErrTempWrite;
        case platform::RewriteStatus::kReplace: return kErrReplace;
        case platform::RewriteStatus::kBusy: return kErrEditInProgress;
    }
    return kErrInternal;
}

}  // namespace

Status ReplaceReadFileAtomically(const NativePath& target, platform::RegularFile&& original,
                                 const std::vector<platform::ByteSpan>& pieces) {
    return StatusOf(
        platform::RewriteReadFileFromPieces(target, std::move(original), pieces.data(), pieces.size(), kActiveHooks)
            .status);
}

Status RecoverInterruptedEdit(const NativePath& target) {
    // The leftover temporary files of gone writers are removed by the
    // rewrite itself, before it makes its own: one scan of the folder.
    // Reading a file another process is rewriting in place would read it torn.
    return platform::RecoverInterruptedRewriteOfResolved(target) == platform::JournalRecovery::kLive ? kErrEditInProgress
                                                                                                     : kOk;
}

}  // namespace ravoprofyle
