// The boundary of every export: calls are serialised by one process-wide
// lock, and nothing thrown inside gets out to the host.
#pragma once

#include <cstdint>
#include <exception>
#include <mutex>

#include "kelvapi/common/log.h"
#include "kelvapi/common/status.h"

namespace kelvapi {

// The sibling set, the loaded modules and the log file are process-wide, so
// two calls running at once would free what the other still uses. Every
// export holds this lock for its whole length. It is recursive so that an
// export reached again on the same thread (a sibling calling back) cannot
// deadlock the host.
inline std::recursive_mutex& ExportLock() noexcept {
    static std::recursive_mutex lock;
    return lock;
}

namespace detail {

inline void LogUnexpectedFailure(const char* what) noexcept {
    try {
        LogF("Unexpected failure: %s\n", what);
    } catch (...) {
    }
}

}  // namespace detail

template <typename Body>
int32_t GuardExport(Body&& body) noexcept {
    std::unique_lock<std::recursive_mutex> serialised(ExportLock(), std::defer_lock);
    try {
        serialised.lock();
    } catch (...) {
        // Without the lock the call cannot run safely; the log is shared
        // state too, so nothing is written.
        return ERR_GENERAL;
    }
    try {
        return body();
    } catch (const std::exception& error) {
        detail::LogUnexpectedFailure(error.what());
    } catch (...) {
        detail::LogUnexpectedFailure("unknown exception");
    }
    return ERR_GENERAL;
}

}  // namespace kelvapi
