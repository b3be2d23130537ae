#include "tools/kelvctl/display/display_gamma.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelvctl {

GammaRamp IdentityGammaRamp(std::size_t size) {
    GammaRamp ramp;
    for (auto& channel : ramp.channel) {
        channel.resize(size);
        for (std::size_t i = 0; i < size; ++i)
            channel[i] = size > 1 ? static_cast<uint16_t>(std::lround(65535.0 * double(i) / double(size - 1))) : 0;
    }
    return ramp;
}

GammaRamp ResampleGammaRamp(const GammaRamp& ramp, std::size_t size) {
    if (ramp.size() == size || ramp.size() == 0) return ramp;
    GammaRamp out;
    const std::size_t n = ramp.size();
    for (int c = 0; c < 3; ++c) {
        out.channel[c].resize(size);
        for (std::size_t i = 0; i < size; ++i) {
            const double at = size > 1 ? double(i) * double(n - 1) / double(size - 1) : 0.0;
            const std::size_t lo = static_cast<std::size_t>(std::floor(at));
            const std::size_t hi = lo + 1 < n ? lo + 1 : lo;
            const double f = at - double(lo);
            const double value = ramp.channel[c][lo] * (1.0 - f) + ramp.channel[c][hi] * f;
            out.channel[c][i] = static_cast<uint16_t>(std::lround(value));
        }
    }
    return out;
}

int MaxGammaDifference(const GammaRamp& a, const GammaRamp& b) {
    if (a.size() != b.size()) return 65535;
    int worst = 0;
    for (int c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < a.size(); ++i) {
            const int d = std::abs(int(a.channel[c][i]) - int(b.channel[c][i]));
            if (d > worst) worst = d;
        }
    return worst;
}

GammaRamp ComposeGammaRamps(const GammaRamp& outer, const GammaRamp& inner) {
    GammaRamp out;
    const std::size_t n = outer.size();
    for (int c = 0; c < 3; ++c) {
        out.channel[c].resize(inner.size());
        for (std::size_t i = 0; i < inner.size(); ++i) {
            if (n < 2) {
                out.channel[c][i] = inner.channel[c][i];
                continue;
            }
            const double at = inner.channel[c][i] / 65535.0 * double(n - 1);
            const std::size_t lo = std::min(static_cast<std::size_t>(at), n - 2);
            const double f = at - double(lo);
            const double value = outer.channel[c][lo] * (1.0 - f) + outer.channel[c][lo + 1] * f;
            out.channel[c][i] = static_cast<uint16_t>(std::lround(value));
        }
    }
    return out;
}

std::string GammaRampProblem(const GammaRamp& ramp) {
    static const char* const kNames[3] = {"red", "green", "blue"};
    bool allZero = true;
    for (const auto& channel : ramp.channel)
        for (uint16_t v : channel) allZero = allZero && v == 0;
    if (allZero) return "all zero";
    for (int c = 0; c < 3; ++c)
        for (std::size_t i = 1; i < ramp.size(); ++i)
            if (ramp.channel[c][i] < ramp.channel[c][i - 1])
                return std::string("not monotonic: ") + kNames[c] + " falls at entry " + std::to_string(i);
    return std::string();
}

std::string SafeFileKey(const std::string& text) {
    std::string key;
    for (char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        key += plain ? c : '_';
    }
    if (key.empty() || key[0] == '.') key.insert(key.begin(), '_');
    return key;
}

}  // namespace kelvctl
