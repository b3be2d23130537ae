#include "gamut_test_support.h"

#include <cstdio>
#include <cstring>
#include <system_error>
#include <fstream>
#include <iterator>

#include "support/log_file.h"
#include "support/test_files.h"

namespace kelvapi::test {

void ClearLog() {
    EnsureLogFolder();
    WriteFileBytes(LogFilePath(), "");
}

std::vector<std::string> LogMessages() { return ReadLogMessages(); }

std::string LastLogMessage() {
    const std::vector<std::string> messages = ReadLogMessages();
    return messages.empty() ? std::string() : messages.back();
}

std::string IccBytes(std::size_t length, uint32_t declaredSize, const char* signature) {
    std::string bytes(length, '\0');
    const unsigned char size[4] = {static_cast<unsigned char>(declaredSize >> 24),
                                   static_cast<unsigned char>(declaredSize >> 16),
                                   static_cast<unsigned char>(declaredSize >> 8),
                                   static_cast<unsigned char>(declaredSize)};
    for (std::size_t i = 0; i < 4 && i < length; ++i) bytes[i] = static_cast<char>(size[i]);
    for (std::size_t i = 0; i < 4 && 36 + i < length; ++i) bytes[36 + i] = signature[i];
    // An RGB display profile's class and colour space, which the MHC2 edit
    // requires.
    const char kClassAndSpace[] = "mntrRGB ";
    for (std::size_t i = 0; i < 8 && 12 + i < length; ++i) bytes[12 + i] = kClassAndSpace[i];
    return bytes;
}

std::string ValidIccBytes(std::size_t length) { return IccBytes(length, static_cast<uint32_t>(length)); }

void WriteNarrow(const std::string& narrowPath, const std::string& bytes) {
    std::FILE* file = std::fopen(narrowPath.c_str(), "wb");
    if (file == nullptr) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

std::string ReadNarrow(const std::string& narrowPath) {
    std::ifstream in(narrowPath.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ExistsNarrow(const std::string& narrowPath) {
    std::FILE* file = std::fopen(narrowPath.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

const double kDisplayP3PanelXYZ[12] = {0.486571, 0.228975, 0.000000,  // red
                                       0.265668, 0.691738, 0.045113,  // green
                                       0.198217, 0.079287, 1.043944,  // blue
                                       0.950456, 1.000000, 1.089058}; // white

ColorSettings GamutHostSettings(uint32_t gamutMode, const char* icmPath) {
    ColorSettings settings;
    std::memset(&settings, 0, sizeof(settings));
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) settings.inputRamp[c][i] = static_cast<uint16_t>(i * 257);
    std::memcpy(settings.panelXYZ, kDisplayP3PanelXYZ, sizeof(settings.panelXYZ));
    settings.UIGain = 6500.0;
    settings.lutDcModeScale = 1.0;
    settings.GamutMode = gamutMode;
    settings.descriptionWord1 = "W1";
    settings.descriptionWord2 = "W2";
    settings.icmPath = icmPath;
    return settings;
}

void Chromaticity(const double* xyz, double& x, double& y) {
    const double sum = xyz[0] + xyz[1] + xyz[2];
    x = xyz[0] / sum;
    y = xyz[1] / sum;
}

MHC2Matrix Identity() {
    MHC2Matrix record{};
    for (int i = 0; i < 3; ++i) record.m[i][i] = 1.0f;
    return record;
}

MHC2Matrix RecordWithConversion(const double (&conversion)[9]) {
    MHC2Matrix record = Identity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) record.m[row][column] = static_cast<float>(conversion[3 * row + column]);
    return record;
}

MHC2Matrix MarkerRecord() {
    MHC2Matrix record;
    std::memset(&record, 0x5A, sizeof(record));
    return record;
}

bool SameRecord(const MHC2Matrix& a, const MHC2Matrix& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

void PutBackup(const std::string& fileName, const std::string& bytes) {
    RemoveBackup(fileName);
    WriteFileBytes(BackupFolder() / fileName, bytes);
}

void RemoveBackup(const std::string& fileName) {
    std::error_code ignored;
    std::filesystem::remove_all(BackupFolder() / fileName, ignored);
}

}  // namespace kelvapi::test
