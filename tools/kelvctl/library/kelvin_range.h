// The colour temperatures every kelvctl command takes: the engine's range.
// Asking for more would only have the engine clamp it, so a temperature
// outside is a bad command line, reported the same way by every command.
#pragma once

#include <string>

namespace kelvctl {

constexpr double kMinKelvin = 1000;
constexpr double kMaxKelvin = 25000;

// The option's value as a temperature; UsageError naming the option and the
// range when it is not a number within it.
double ParseKelvinOption(const std::string& option, const std::string& text);

}  // namespace kelvctl
