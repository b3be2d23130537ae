/*
 * Composes a profile's description from the vendor code, two caller-supplied words and the gamut
 * mode, and has the profile library write it. ChangeDes also notes which tag entries the edit will
 * drop and logs them once it succeeds. In the gamut stage this runs before the matrix is written.
 */
#include "kelvapi/gamut/profile_description.h"

#include "kelvapi/bridge/library_set.h"
#include "kelvapi/common/log.h"
#include "kelvapi/common/status.h"
#include "kelvapi/gamut/dropped_tags.h"

namespace kelvapi {

const char* VendorToken(int32_t vendorCode) {
    switch (vendorCode) {
        case KELVAPI_VENDOR_CUI:
        case KELVAPI_VENDOR_WIN:
        case KELVAPI_VENDOR_IGCL: return "_8086_";
        case KELVAPI_VENDOR_AMD: return "_1002_";
        case KELVAPI_VENDOR_NV: return "_10DE_";
        default: return "";
    }
}

const char* GamutName(uint32_t gamutMode) {
    switch (gamutMode) {
        case KELVAPI_GAMUT_SRGB: return "sRGB";
        case KELVAPI_GAMUT_ADOBE_RGB: return "AdobeRGB";
        case KELVAPI_GAMUT_DCI_P3: return "DCIP3";
        case KELVAPI_GAMUT_DISPLAY_P3: return "Display_P3";
        default: return "";
    }
}

// With words "A" and "B", vendor code 2 and mode 3, the text after the prefix is
// "A_10DE_B_Display_P3". An unlisted vendor code adds no separator, so the words join as "AB"; an
// unknown mode leaves a trailing underscore.
std::string ComposeDescription(int32_t vendorCode, const ColorSettings& settings) {
    std::string description = "Ravo_";
    if (settings.descriptionWord1 != nullptr) description += settings.descriptionWord1;
    description += VendorToken(vendorCode);
    if (settings.descriptionWord2 != nullptr) description += settings.descriptionWord2;
    description += "_";
    description += GamutName(settings.GamutMode);
    return description;
}

int32_t ChangeDes(int32_t vendorCode, const ColorSettings* settings, const ProfileSnapshot* current) {
    if (settings == nullptr || settings->icmPath == nullptr) return ERR_FILE_ACCESS;
    const char* path = settings->icmPath;
    LogF("Gamut icm path : %s\n", path);
    if (path[0] == '\0') return ERR_GENERAL;

    const std::string description = ComposeDescription(vendorCode, *settings);
    LogF("Description: %s\n", description.c_str());

    // Looked up before the tag scan, so that no profile is scanned when there is no function to
    // edit it.
    const ChangeDescriptionFn changeDescription = LookUpChangeDescription();
    // The stage's first edit: the one that drops the entries past the end.
    TagsPastTheEnd pastTheEnd;
    // Must come before the edit, which removes these entries from the table. A snapshot saves
    // reading the file again but has to match it, which is why GamutMappingProcess takes a new one
    // after restoring a backup.
    if (changeDescription != nullptr)
        pastTheEnd = current != nullptr && current->taken ? FindTagsPastTheEndIn(current->bytes.get(), current->size)
                                                          : FindTagsPastTheEnd(path);
    const int32_t status =
        changeDescription != nullptr ? changeDescription(path, description.c_str()) : ERR_LIBRARY_UNAVAILABLE;
    LogF("changeDescription() return with error code %d\n", status);
    if (status == STATUS_OK) LogDroppedTags(pastTheEnd);
    return status;
}

}  // namespace kelvapi
