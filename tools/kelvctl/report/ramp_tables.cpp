#include "tools/kelvctl/report/ramp_tables.h"

#include "tools/kelvctl/io/command_line.h"

namespace kelvctl {

namespace {
const VendorInfo kVendors[] = {
    {Vendor::Win, "win", "KELVAPI_WIN", "3 x 256 u16"},
    {Vendor::Cui, "cui", "KELVAPI_CUI", "3 x 256 u16"},
    {Vendor::Amd, "amd", "KELVAPI_AMD", "3 x 256 u16"},
    {Vendor::Nv, "nv", "KELVAPI_NV", "2 tables of 1024 RGB float triplets"},
    {Vendor::Igcl, "igcl", "KELVAPI_IGCL", "3 x 256 doubles"},
    {Vendor::Qcom, "qcom", "KELVAPI_QCOM", "3 x 257 u16, 12-bit linear light"},
};

RampTable U16Planes(const char* name, const uint16_t (&planes)[3][256]) {
    RampTable table{name, 65535.0, false, true, {}};
    for (int c = 0; c < 3; ++c) table.channel[c].assign(planes[c], planes[c] + 256);
    return table;
}

RampTable FloatTriplets(const char* name, const float (&entries)[1024][3]) {
    RampTable table{name, 1.0, false, false, {}};
    for (int c = 0; c < 3; ++c) {
        table.channel[c].resize(1024);
        for (int i = 0; i < 1024; ++i) table.channel[c][i] = entries[i][c];
    }
    return table;
}
}  // namespace

const VendorInfo& Describe(Vendor vendor) {
    for (const VendorInfo& info : kVendors)
        if (info.vendor == vendor) return info;
    return kVendors[0];
}

bool ParseVendor(const std::string& flag, Vendor& vendor) {
    const std::string lower = LowerCase(flag);
    for (const VendorInfo& info : kVendors)
        if (lower == info.flag) {
            vendor = info.vendor;
            return true;
        }
    return false;
}

std::vector<RampTable> ReadTables(Vendor vendor, const ResultRecord& record) {
    std::vector<RampTable> tables;
    switch (vendor) {
        case Vendor::Win:
        case Vendor::Cui:
        case Vendor::Amd: tables.push_back(U16Planes("ramp", record.u16.ramp)); break;
        case Vendor::Nv:
            tables.push_back(FloatTriplets("table1", record.nv.table1));
            tables.push_back(FloatTriplets("table2", record.nv.table2));
            break;
        case Vendor::Igcl: {
            RampTable table{"ramp", 1.0, false, false, {}};
            for (int c = 0; c < 3; ++c) table.channel[c].assign(record.igcl.ramp[c], record.igcl.ramp[c] + 256);
            tables.push_back(table);
            break;
        }
        case Vendor::Qcom: {
            RampTable table{"table", 4095.0, true, true, {}};
            for (int c = 0; c < 3; ++c) table.channel[c].assign(record.qcom.table[c], record.qcom.table[c] + 257);
            tables.push_back(table);
            break;
        }
    }
    return tables;
}

uint16_t IdentityEntry(int i) { return static_cast<uint16_t>(i * 257); }

}  // namespace kelvctl
