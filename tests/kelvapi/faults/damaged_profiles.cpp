#include "damaged_profiles.h"

#include <cstdint>
#include <filesystem>

#include "siblings/ravoprofyle/profile_fixture.h"
#include "support/test_files.h"

namespace kelvapi::test::faults {

namespace {

namespace fs = std::filesystem;
using ravoprofyle::test::BuildProfile;
using ravoprofyle::test::Bytes;
using ravoprofyle::test::OpaqueTag;
using ravoprofyle::test::XyzTag;

void SetField(std::string& bytes, std::size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (24 - 8 * i));
}

std::size_t EntryOffset(uint32_t index) { return 132 + 12 * static_cast<std::size_t>(index); }

std::string FromBytes(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

uint32_t FieldAt(const std::string& bytes, std::size_t offset) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

std::string InstalledProfile(const char* relative) {
    const fs::path path = fs::path(KELVAPI_FAULTS_ICC_DIR) / relative;
    std::error_code ignored;
    if (!fs::exists(path, ignored)) return std::string();
    return ReadFileBytes(path);
}

std::string SoundV2() { return InstalledProfile("sRGB.icc"); }
std::string SoundV4() { return InstalledProfile("colord/sRGB.icc"); }

std::string TruncatedHeader() { return SoundV2().substr(0, 100); }

std::string EmptyFile() { return std::string(); }

std::string TruncatedTagTable() {
    std::string bytes = SoundV2();
    const uint32_t count = FieldAt(bytes, 128);
    bytes.resize(EntryOffset(count / 2) + 6);
    SetField(bytes, 0, static_cast<uint32_t>(bytes.size()));
    return bytes;
}

std::string TagPastTheEnd() {
    std::string bytes = SoundV2();
    const std::size_t last = EntryOffset(FieldAt(bytes, 128) - 1);
    SetField(bytes, last + 8, FieldAt(bytes, last + 8) + 100);
    return bytes;
}

std::string WrongSignature() {
    std::string bytes = SoundV2();
    bytes.replace(36, 4, "ascp");
    return bytes;
}

std::string SizeOneMore() {
    std::string bytes = SoundV2();
    SetField(bytes, 0, static_cast<uint32_t>(bytes.size() + 1));
    return bytes;
}

std::string SizeOneLess() {
    std::string bytes = SoundV2();
    SetField(bytes, 0, static_cast<uint32_t>(bytes.size() - 1));
    return bytes;
}

std::string SizeLittleEndian() {
    std::string bytes = SoundV2();
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(size >> (8 * i));
    return bytes;
}

std::string HugeTagCount() {
    std::string bytes = SoundV2();
    SetField(bytes, 128, 0x7FFFFFFF);
    return bytes;
}

std::string FirstTagInHeader() {
    std::string bytes = SoundV4();
    if (bytes.size() >= 140) SetField(bytes, 136, 16);
    return bytes;
}

std::string LargerThanAnEditHolds() {
    std::string bytes = SoundV2();
    if (bytes.empty()) return bytes;
    bytes.resize(64u * 1024u * 1024u + 1u, '\0');
    SetField(bytes, 0, static_cast<uint32_t>(bytes.size()));
    return bytes;
}

std::string ThousandAndOneTags() {
    const std::string sound = SoundV2();
    if (sound.empty()) return sound;
    const uint32_t count = FieldAt(sound, 128);
    const uint32_t added = 1025 - count;
    const uint32_t shift = 12 * added;
    std::string bytes = sound.substr(0, EntryOffset(count));
    for (uint32_t i = 0; i < count; ++i) SetField(bytes, EntryOffset(i) + 4, FieldAt(sound, EntryOffset(i) + 4) + shift);
    // The extra entries share the first tag's block under signatures of their own.
    for (uint32_t i = 0; i < added; ++i) {
        std::string entry(12, '\0');
        SetField(entry, 0, 0x78000000u + i);  // 'x' and a number
        SetField(entry, 4, FieldAt(bytes, EntryOffset(0) + 4));
        SetField(entry, 8, FieldAt(sound, EntryOffset(0) + 8));
        bytes += entry;
    }
    bytes += sound.substr(EntryOffset(count));
    SetField(bytes, 0, static_cast<uint32_t>(bytes.size()));
    SetField(bytes, 128, 1025);
    return bytes;
}

std::string OverlappingTags() {
    std::string bytes = SoundV2();
    // The second entry now starts 4 bytes into the first entry's block and
    // ends with it.
    const uint32_t offset = FieldAt(bytes, EntryOffset(0) + 4);
    const uint32_t size = FieldAt(bytes, EntryOffset(0) + 8);
    SetField(bytes, EntryOffset(1) + 4, offset + 4);
    SetField(bytes, EntryOffset(1) + 8, size - 4);
    return bytes;
}

std::string ZeroLengthTag() {
    std::string bytes = SoundV2();
    const std::size_t last = EntryOffset(FieldAt(bytes, 128) - 1);
    SetField(bytes, last + 8, 0);
    return bytes;
}

std::string DescOfWrongType() {
    return FromBytes(BuildProfile(4, {{"desc", XyzTag(0.25, 0.5, 0.75)}, {"wtpt", XyzTag(0.9505, 1, 1.089)}}));
}

std::string Mhc2OfWrongType() {
    return FromBytes(BuildProfile(4, {{"wtpt", XyzTag(0.9505, 1, 1.089)}, {"MHC2", OpaqueTag("text", 30)}}));
}

}  // namespace kelvapi::test::faults
