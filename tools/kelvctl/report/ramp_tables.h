// The vendor payloads of the ramp exports, read back into one shape: named
// tables of red, green and blue entries in the vendor's own numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kelvapi.h"

namespace kelvctl {

enum class Vendor { Win, Cui, Amd, Nv, Igcl, Qcom };

struct VendorInfo {
    Vendor vendor;
    const char* flag;        // "win", ...
    const char* exportName;  // "KELVAPI_WIN", ...
    const char* format;      // for people: "3 x 256 u16", ...
};

const VendorInfo& Describe(Vendor vendor);
// False when the name is not one of win, cui, amd, nv, igcl, qcom.
bool ParseVendor(const std::string& flag, Vendor& vendor);

struct RampTable {
    std::string name;      // "ramp", "table1", ...
    double fullScale;      // 65535, 4095 or 1.0
    bool linearLight;      // QCOM's 12-bit tables hold linear light
    bool integer;          // u16 entries (printed without decimals)
    std::vector<double> channel[3];  // red, green, blue; entry i is input i / (size - 1)
};

// A result record of the largest size any export needs, zero-filled.
union ResultRecord {
    RampResult header;
    RampResultU16 u16;
    RampResultNv nv;
    RampResultIgcl igcl;
    RampResultQcom qcom;
};

std::vector<RampTable> ReadTables(Vendor vendor, const ResultRecord& record);

// 256 identity entries of a 16-bit ramp: i * 257, 0 to 65535.
uint16_t IdentityEntry(int i);

}  // namespace kelvctl
