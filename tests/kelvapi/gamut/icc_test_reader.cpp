#include "icc_test_reader.h"

#include <cstring>

namespace kelvapi::test {

namespace {

bool Read32(const std::string& bytes, std::size_t at, uint32_t& value) {
    if (at > bytes.size() || bytes.size() - at < 4) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    value = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    return true;
}

}  // namespace

bool FindTag(const std::string& profile, const char* signature, std::string& data) {
    uint32_t count = 0;
    if (!Read32(profile, 128, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 132 + 12 * static_cast<std::size_t>(i);
        uint32_t offset = 0, size = 0;
        if (entry + 12 > profile.size() || !Read32(profile, entry + 4, offset) || !Read32(profile, entry + 8, size))
            return false;
        if (profile.compare(entry, 4, signature, 4) != 0) continue;
        if (offset > profile.size() || profile.size() - offset < size) return false;
        data = profile.substr(offset, size);
        return true;
    }
    return false;
}

std::string DescriptionText(const std::string& profile) {
    std::string tag;
    if (!FindTag(profile, "desc", tag)) return std::string();
    uint32_t length = 0;
    if (tag.compare(0, 4, "desc") == 0) {
        if (!Read32(tag, 8, length) || length == 0 || tag.size() - 12 < length) return std::string();
        return std::string(tag.data() + 12, length - 1);
    }
    uint32_t records = 0, offset = 0;
    if (tag.compare(0, 4, "mluc") != 0 || !Read32(tag, 8, records) || records == 0 || !Read32(tag, 20, length) ||
        !Read32(tag, 24, offset) || offset > tag.size() || tag.size() - offset < length)
        return std::string();
    std::string text;
    for (uint32_t i = 0; i + 1 < length; i += 2) {
        const unsigned high = static_cast<unsigned char>(tag[offset + i]);
        const unsigned low = static_cast<unsigned char>(tag[offset + i + 1]);
        text.push_back(high == 0 && low < 0x80 ? static_cast<char>(low) : '?');
    }
    return text;
}

bool Mhc2MatrixOf(const std::string& profile, double (&matrix)[12]) {
    std::string tag;
    uint32_t matrixOffset = 0;
    if (!FindTag(profile, "MHC2", tag) || tag.compare(0, 4, "MHC2") != 0 || !Read32(tag, 20, matrixOffset))
        return false;
    for (int i = 0; i < 12; ++i) {
        uint32_t raw = 0;
        if (!Read32(tag, matrixOffset + 4 * static_cast<std::size_t>(i), raw)) return false;
        int32_t fixed;
        std::memcpy(&fixed, &raw, sizeof(fixed));
        matrix[i] = fixed / 65536.0;
    }
    return true;
}

}  // namespace kelvapi::test
