// The boundary of every export: nothing thrown inside gets out to the host.
#pragma once

#include <cstdint>
#include <exception>

#include "kelvapi/common/log.h"
#include "kelvapi/common/status.h"

namespace kelvapi {

template <typename Body>
int32_t GuardExport(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& error) {
        try {
            LogF("Unexpected failure: %s\n", error.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            LogF("Unexpected failure: %s\n", "unknown exception");
        } catch (...) {
        }
    }
    return ERR_GENERAL;
}

}  // namespace kelvapi
