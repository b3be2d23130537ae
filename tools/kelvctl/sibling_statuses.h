// Names and meanings of the siblings' own statuses, which KELVAPI passes
// through unchanged. A stopgap until the project's one status table covers
// them: DescribeStatus asks here for any value it does not know itself.
#pragma once

#include <cstdint>

#include "status_names.h"

namespace kelvctl {

// The sibling status of that value, or null when no sibling has it.
const StatusInfo* FindSiblingStatus(int32_t status);

}  // namespace kelvctl
