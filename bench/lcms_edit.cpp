#include "lcms_edit.h"

#include <lcms2.h>

#include <cstdint>
#include <vector>

#include "support/test_files.h"

namespace kelvbench {

namespace {

// The profile library's MHC2 tag with a 3x4 matrix and two-entry LUTs.
constexpr std::size_t kMhc2TagBytes = 132;
const cmsTagSignature kMhc2Signature = static_cast<cmsTagSignature>(0x4D484332);  // 'MHC2'

std::vector<std::uint8_t> Mhc2Blob() {
    std::vector<std::uint8_t> blob(kMhc2TagBytes, 0);
    const char signature[4] = {'M', 'H', 'C', '2'};
    for (int i = 0; i < 4; ++i) blob[i] = static_cast<std::uint8_t>(signature[i]);
    return blob;
}

}  // namespace

bool LcmsEditAndSave(const std::string& path) {
    const std::string bytes = kelvapi::test::ReadFileBytes(path);
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    if (profile == nullptr) return false;
    static const std::vector<std::uint8_t> blob = Mhc2Blob();
    bool ok = cmsWriteRawTag(profile, kMhc2Signature, blob.data(), static_cast<cmsUInt32Number>(blob.size())) != 0;
    cmsMLU* description = cmsMLUalloc(cmsGetProfileContextID(profile), 1);
    ok = ok && description != nullptr && cmsMLUsetASCII(description, "en", "US", "Ravo_Bench_8086_Panel_sRGB") &&
         cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    if (description != nullptr) cmsMLUfree(description);
    ok = ok && cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
    return ok;
}

bool LcmsOpenAndClose(const std::string& path) {
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (profile == nullptr) return false;
    cmsCloseProfile(profile);
    return true;
}

}  // namespace kelvbench
