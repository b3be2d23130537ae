#include "tools/kelvctl/library/status_names.h"

#include <cstdio>

#include "kelvapi.h"

namespace kelvctl {

namespace {

struct StatusRow {
    int32_t value;
    const char* name;
    const char* meaning;
};

// Every status of the library and its siblings, generated at build time from
// the project's status table (docs/status_table.txt), so kelvctl and the
// documentation name the same statuses.
constexpr StatusRow kStatusRows[] = {
#include "status_table.inc"
};

}  // namespace

StatusInfo DescribeStatus(int32_t status) {
    for (const StatusRow& row : kStatusRows)
        if (row.value == status) return {row.name, row.meaning};
    return {"unknown status", "not a status of KELVAPI or its sibling libraries"};
}

std::string StatusValueText(int32_t status) {
    char text[32];
    if (status < 0) {
        std::snprintf(text, sizeof(text), "%ld", static_cast<long>(status));
    } else {
        std::snprintf(text, sizeof(text), "0x%lx", static_cast<unsigned long>(status));
    }
    return text;
}

std::string StatusLine(int32_t status) {
    const StatusInfo info = DescribeStatus(status);
    std::string line = std::string(info.name) + " (" + StatusValueText(status);
    if (status > 9 || status < -9) line += ", " + std::to_string(status);
    return line + "): " + info.meaning;
}

}  // namespace kelvctl
