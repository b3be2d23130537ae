// kelvctl's machine-readable output: nlohmann-json documents whose members
// keep the order they were set in.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kelvctl {

using Json = nlohmann::ordered_json;

// The compact text of a document. Non-finite numbers are written as null;
// text that is not UTF-8 (a profile's own bytes) gets U+FFFD in place of the
// bad bytes, so the output is always valid JSON.
std::string JsonText(const Json& document);

// null for an absent value.
template <typename T>
Json OrNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace kelvctl
