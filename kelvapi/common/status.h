// The library's own status codes. Any other non-zero value a function returns
// is a sibling library's status, passed through unchanged.
#pragma once

#include <cstdint>

#include "kelvapi.h"

namespace kelvapi {

constexpr int32_t STATUS_OK = 0;
constexpr int32_t ERR_FILE_ACCESS = KELVAPI_ERR_FILE_ACCESS;
constexpr int32_t ERR_LIBRARY_UNAVAILABLE = KELVAPI_ERR_LIBRARY_UNAVAILABLE;
constexpr int32_t ERR_PROFILE_HEADER = KELVAPI_ERR_PROFILE_HEADER;
constexpr int32_t ERR_PROFILE_DELETE = KELVAPI_ERR_PROFILE_DELETE;
constexpr int32_t ERR_PROFILE_RESTORE = KELVAPI_ERR_PROFILE_RESTORE;
constexpr int32_t ERR_PROFILE_BUSY = KELVAPI_ERR_PROFILE_BUSY;
constexpr int32_t ERR_GENERAL = KELVAPI_ERR_GENERAL;
constexpr int32_t ERR_GV_DATA_MISSING = KELVAPI_ERR_GV_DATA_MISSING;

}  // namespace kelvapi
