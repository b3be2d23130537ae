// Reads the export table of KELVAPI.dll from the file itself: the host finds
// every export under its plain C name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/scratch_install.h"
#include "support/test_files.h"

namespace {

uint32_t Read32(const std::string& file, std::size_t at) {
    if (at + 4 > file.size()) throw std::out_of_range("read past the end");
    uint32_t value;
    std::memcpy(&value, file.data() + at, 4);
    return value;
}

uint16_t Read16(const std::string& file, std::size_t at) {
    if (at + 2 > file.size()) throw std::out_of_range("read past the end");
    uint16_t value;
    std::memcpy(&value, file.data() + at, 2);
    return value;
}

// The file offset of a relative virtual address, through the section table.
std::size_t FileOffset(const std::string& file, std::size_t sections, unsigned count, uint32_t rva) {
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t section = sections + 40 * i;
        const uint32_t virtualSize = Read32(file, section + 8);
        const uint32_t virtualAddress = Read32(file, section + 12);
        const uint32_t rawOffset = Read32(file, section + 20);
        if (rva >= virtualAddress && rva < virtualAddress + virtualSize) return rawOffset + (rva - virtualAddress);
    }
    throw std::out_of_range("address outside every section");
}

std::vector<std::string> ExportNames(const std::string& file) {
    const uint32_t peHeader = Read32(file, 0x3C);
    if (file.compare(peHeader, 4, std::string("PE\0\0", 4)) != 0) throw std::runtime_error("not a PE file");
    const std::size_t coff = peHeader + 4;
    const unsigned sectionCount = Read16(file, coff + 2);
    const std::size_t optional = coff + 20;
    if (Read16(file, optional) != 0x20B) throw std::runtime_error("not PE32+");
    const std::size_t sections = optional + Read16(file, coff + 16);
    const uint32_t exportRva = Read32(file, optional + 112);  // data directory 0
    const std::size_t exports = FileOffset(file, sections, sectionCount, exportRva);
    const uint32_t nameCount = Read32(file, exports + 24);
    const std::size_t names = FileOffset(file, sections, sectionCount, Read32(file, exports + 32));
    std::vector<std::string> result;
    for (uint32_t i = 0; i < nameCount; ++i) {
        const std::size_t name = FileOffset(file, sections, sectionCount, Read32(file, names + 4 * i));
        result.emplace_back(file.c_str() + name);
    }
    return result;
}

TEST(PeExports, EveryExportHasItsPlainCName) {
    const std::string file = kelvapi::test::ReadFileBytes(kelvapi::test::BinFolder() / "KELVAPI.dll");
    ASSERT_FALSE(file.empty());
    std::vector<std::string> names = ExportNames(file);
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = {"CheckIcmHeader", "CreateGamutMapping", "KELVAPI_AMD",
                                               "KELVAPI_CUI",    "KELVAPI_Factory",    "KELVAPI_IGCL",
                                               "KELVAPI_NV",     "KELVAPI_QCOM",       "KELVAPI_WIN"};
    EXPECT_EQ(names, expected);
}

}  // namespace
