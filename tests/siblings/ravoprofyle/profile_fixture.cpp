#include "profile_fixture.h"

#include <algorithm>

#include <cmath>
#include <stdexcept>

namespace ravoprofyle::test {

uint32_t Sig(const char (&four)[5]) {
    return (uint32_t{static_cast<uint8_t>(four[0])} << 24) | (uint32_t{static_cast<uint8_t>(four[1])} << 16) |
           (uint32_t{static_cast<uint8_t>(four[2])} << 8) | uint32_t{static_cast<uint8_t>(four[3])};
}

uint32_t GetU32(const Bytes& bytes, std::size_t offset) {
    if (offset + 4 > bytes.size()) throw std::out_of_range("GetU32");
    return (uint32_t{bytes[offset]} << 24) | (uint32_t{bytes[offset + 1]} << 16) |
           (uint32_t{bytes[offset + 2]} << 8) | uint32_t{bytes[offset + 3]};
}

void SetU32(Bytes* bytes, std::size_t offset, uint32_t value) {
    if (offset + 4 > bytes->size()) bytes->resize(offset + 4, 0);
    for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

uint32_t SigText(const std::string& text) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<uint8_t>(i < static_cast<int>(text.size()) ? text[i] : ' ');
    return value;
}

Bytes BuildProfile(uint8_t majorVersion, const std::vector<FixtureTag>& tags) {
    Bytes out(128, 0);
    out[8] = majorVersion;
    out[9] = majorVersion >= 4 ? 0x40 : 0x10;
    SetU32(&out, 12, Sig("mntr"));
    SetU32(&out, 16, Sig("RGB "));
    SetU32(&out, 20, Sig("XYZ "));
    SetU32(&out, 36, Sig("acsp"));
    SetU32(&out, 128, static_cast<uint32_t>(tags.size()));
    out.resize(132 + 12 * tags.size(), 0);

    std::vector<uint32_t> offsets;
    std::size_t end = out.size();
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const FixtureTag& tag = tags[i];
        uint32_t offset = 0;
        uint32_t size = static_cast<uint32_t>(tag.data.size());
        if (tag.shareWith >= 0) {
            offset = offsets.at(static_cast<std::size_t>(tag.shareWith));
            size = static_cast<uint32_t>(tags.at(static_cast<std::size_t>(tag.shareWith)).data.size());
        } else {
            offset = tag.offset != 0 ? tag.offset : static_cast<uint32_t>((end + 3) & ~std::size_t{3});
            if (out.size() < offset + tag.data.size()) out.resize(offset + tag.data.size(), 0);
            std::copy(tag.data.begin(), tag.data.end(), out.begin() + offset);
            end = offset + tag.data.size();
        }
        offsets.push_back(offset);
        SetU32(&out, 132 + 12 * i, SigText(tag.signature));
        SetU32(&out, 136 + 12 * i, offset);
        SetU32(&out, 140 + 12 * i, size);
    }
    SetU32(&out, 0, static_cast<uint32_t>(out.size()));
    return out;
}

Bytes XyzTag(double x, double y, double z) {
    Bytes out;
    SetU32(&out, 0, Sig("XYZ "));
    SetU32(&out, 4, 0);
    const double values[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        SetU32(&out, 8 + 4 * i, static_cast<uint32_t>(static_cast<int32_t>(std::lround(values[i] * 65536.0))));
    return out;
}

Bytes OpaqueTag(const char (&type)[5], std::size_t payload) {
    Bytes out;
    SetU32(&out, 0, Sig(type));
    SetU32(&out, 4, 0);
    for (std::size_t i = 0; i < payload; ++i) out.push_back(static_cast<uint8_t>(i * 7 + 1));
    return out;
}

std::vector<TableEntry> ReadTagTable(const Bytes& profile) {
    std::vector<TableEntry> table;
    const uint32_t count = GetU32(profile, 128);
    for (uint32_t i = 0; i < count; ++i)
        table.push_back({GetU32(profile, 132 + 12 * i), GetU32(profile, 136 + 12 * i), GetU32(profile, 140 + 12 * i)});
    return table;
}

int CountTags(const std::vector<TableEntry>& table, uint32_t signature) {
    int n = 0;
    for (const TableEntry& e : table) n += e.signature == signature ? 1 : 0;
    return n;
}

Bytes TagData(const Bytes& profile, uint32_t signature) {
    for (const TableEntry& e : ReadTagTable(profile))
        if (e.signature == signature) {
            if (uint64_t{e.offset} + e.size > profile.size()) throw std::out_of_range("TagData");
            return Bytes(profile.begin() + e.offset, profile.begin() + e.offset + e.size);
        }
    return Bytes();
}

Bytes CalibratedMhc2Tag(uint32_t entries, double minimum, double peak, bool matrixLast) {
    const uint32_t lutSize = 8 + 4 * entries;
    const uint32_t matrixAt = matrixLast ? 36 + 3 * lutSize : 36;
    const uint32_t firstLut = matrixLast ? 36 : 36 + 48;
    Bytes out;
    const auto fixed = [](double value) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * 65536))); };
    SetU32(&out, 0, Sig("MHC2"));
    SetU32(&out, 4, 0);
    SetU32(&out, 8, entries);
    SetU32(&out, 12, fixed(minimum));
    SetU32(&out, 16, fixed(peak));
    SetU32(&out, 20, matrixAt);
    for (uint32_t c = 0; c < 3; ++c) SetU32(&out, 24 + 4 * c, firstLut + c * lutSize);
    for (uint32_t i = 0; i < 12; ++i) SetU32(&out, matrixAt + 4 * i, fixed(i % 5 == 0 ? 0.9 + 0.01 * i : 0.02 * i));
    for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t at = firstLut + c * lutSize;
        SetU32(&out, at, Sig("sf32"));
        SetU32(&out, at + 4, 0);
        for (uint32_t i = 0; i < entries; ++i) {
            const double x = entries > 1 ? static_cast<double>(i) / (entries - 1) : 1.0;
            SetU32(&out, at + 8 + 4 * i, fixed(std::pow(x, 2.2 / (2.0 + 0.1 * c))));
        }
    }
    return out;
}

void SetColourSpace(Bytes* profile, const char (&space)[5]) { SetU32(profile, 16, Sig(space)); }

void AddEntriesPastTheEnd(Bytes* profile, const std::vector<std::string>& signatures, uint32_t startAfterEnd,
                          uint32_t size) {
    Bytes& b = *profile;
    const uint32_t count = GetU32(b, 128);
    const uint32_t growth = static_cast<uint32_t>(12 * signatures.size());
    for (uint32_t i = 0; i < count; ++i) SetU32(&b, 136 + 12 * i, GetU32(b, 136 + 12 * i) + growth);
    b.insert(b.begin() + 132 + 12 * count, growth, 0);
    const uint32_t end = static_cast<uint32_t>(b.size());
    for (std::size_t i = 0; i < signatures.size(); ++i) {
        const std::size_t entry = 132 + 12 * (count + i);
        SetU32(&b, entry, SigText(signatures[i]));
        SetU32(&b, entry + 4, end + startAfterEnd);
        SetU32(&b, entry + 8, size);
    }
    SetU32(&b, 128, count + static_cast<uint32_t>(signatures.size()));
    SetU32(&b, 0, end);
}

}  // namespace ravoprofyle::test
