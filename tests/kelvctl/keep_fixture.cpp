#include "keep_fixture.h"

#include <gtest/gtest.h>

#include "kelvctl_fixture.h"

namespace kelvctl::test {

Curves LibraryCurves(const std::string& kelvin, const std::string& panel) {
    const ProcessResult result = RunBuilt({"ramp", "--vendor", "win", "--kelvin", kelvin, "--panel", panel, "--json"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const JsonValue json = ParseOutput(result);
    const JsonValue& table = At(json, "tables").items.at(0);
    Curves curves;
    for (const char* name : {"red", "green", "blue"})
        for (const JsonValue& v : At(table, name).items) curves.push_back(static_cast<uint16_t>(v.number));
    return curves;
}

uint32_t BigU32(const std::string& b, std::size_t at) {
    if (at + 4 > b.size()) return 0;
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) |
           uint32_t(uint8_t(b[at + 3]));
}

uint16_t BigU16(const std::string& b, std::size_t at) {
    if (at + 2 > b.size()) return 0;
    return static_cast<uint16_t>((uint8_t(b[at]) << 8) | uint8_t(b[at + 1]));
}

std::string RawTag(const std::string& profile, const char (&signature)[5]) {
    const uint32_t wanted = BigU32(std::string(signature, 4), 0);
    const uint32_t count = BigU32(profile, 128);
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 132 + 12 * std::size_t{i};
        if (entry + 12 > profile.size()) break;
        if (BigU32(profile, entry) != wanted) continue;
        const uint32_t offset = BigU32(profile, entry + 4), size = BigU32(profile, entry + 8);
        if (uint64_t{offset} + size > profile.size()) return std::string();
        return profile.substr(offset, size);
    }
    return std::string();
}

Curves VcgtTableEntries(const std::string& tag) {
    if (tag.size() < 18 || tag.compare(0, 4, "vcgt") != 0 || BigU32(tag, 8) != 0 || BigU16(tag, 12) != 3 ||
        BigU16(tag, 16) != 2)
        return Curves();
    const uint16_t entries = BigU16(tag, 14);
    if (tag.size() < 18 + 6 * std::size_t{entries}) return Curves();
    Curves curves;
    for (std::size_t i = 0; i < 3 * std::size_t{entries}; ++i) curves.push_back(BigU16(tag, 18 + 2 * i));
    return curves;
}

}  // namespace kelvctl::test
