// KELVAPI's statuses as a person reads them: name, value and meaning.
#pragma once

#include <cstdint>
#include <string>

namespace kelvctl {

struct StatusInfo {
    const char* name;     // "OK", "ERR_FILE_ACCESS", "LUMORA_ERR_BAD_SCALE", ... or "unknown status"
    const char* meaning;  // one line for the summary
};

StatusInfo DescribeStatus(int32_t status);

// "0x200001" for positive values, "-1" / "-9" style for negative ones.
std::string StatusValueText(int32_t status);

// "ERR_FILE_ACCESS (0x200001): the ICC profile path is missing or ..."
std::string StatusLine(int32_t status);

}  // namespace kelvctl
