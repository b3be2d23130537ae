#include "status_names.h"

#include <cstdio>

#include "kelvapi.h"
#include "sibling_statuses.h"

namespace kelvctl {

StatusInfo DescribeStatus(int32_t status) {
    switch (status) {
        case KELVAPI_OK: return {"OK", "success"};
        case KELVAPI_ERR_FILE_ACCESS: return {"ERR_FILE_ACCESS", "the ICC profile path is missing, or the profile file cannot be opened"};
        case KELVAPI_ERR_LIBRARY_UNAVAILABLE:
            return {"ERR_LIBRARY_UNAVAILABLE",
                    "a sibling library (RavoLumora, RavoProfyle, RavoChromat) is missing or lacks an entry point, "
                    "or the log file cannot be created"};
        case KELVAPI_ERR_PROFILE_HEADER: return {"ERR_PROFILE_HEADER", "the ICC profile header check failed"};
        case KELVAPI_ERR_PROFILE_DELETE: return {"ERR_PROFILE_DELETE", "the unusable profile could not be deleted"};
        case KELVAPI_ERR_PROFILE_RESTORE: return {"ERR_PROFILE_RESTORE", "restoring the profile from the backup folder failed"};
        case KELVAPI_ERR_GENERAL:
            return {"ERR_GENERAL", "a required input is missing, or a gamut was asked for with mode 1"};
        case KELVAPI_ERR_GV_DATA_MISSING:
            return {"ERR_GV_DATA_MISSING", "a mode with bit 0x10 needs gvData, which kelvctl does not pass"};
        default: {
            if (const StatusInfo* sibling = FindSiblingStatus(status)) return *sibling;
            return {"unknown status", "not a status of KELVAPI or of its siblings"};
        }
    }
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
