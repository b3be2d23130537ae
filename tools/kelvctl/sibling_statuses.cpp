#include "sibling_statuses.h"

namespace kelvctl {

namespace {

struct SiblingStatus {
    int32_t value;
    StatusInfo info;
};

// RavoLumora 0x4C00xx, RavoChromat 0x4300xx, RavoProfyle 0x525000xx.
const SiblingStatus kSiblingStatuses[] = {
    {0x4C0001, {"LUMORA_ERR_NULL_BLOCK", "RavoLumora (engine): the engine block pointer is null"}},
    {0x4C0002, {"LUMORA_ERR_UNKNOWN_MODE", "RavoLumora (engine): the mode value is not one this export accepts"}},
    {0x4C0003, {"LUMORA_ERR_BAD_PRIMARIES",
                "RavoLumora (engine): the panel's XYZ values are unusable (not finite, zero, collinear or not a panel)"}},
    {0x4C0004, {"LUMORA_ERR_BAD_TEMPERATURE", "RavoLumora (engine): the temperature is NaN, infinite, 0 or negative"}},
    {0x4C0005, {"LUMORA_ERR_BAD_SCALE", "RavoLumora (engine): the brightness scale is NaN, infinite, 0 or negative"}},
    {0x4C0006, {"LUMORA_ERR_NOT_PREPARED", "RavoLumora (engine): a main call without a matching init pass on this block"}},
    {0x4C0007, {"LUMORA_ERR_GAMUT_FLAG_MISMATCH", "RavoLumora (engine): the main call's gamut flag differs from the init pass's"}},
    {0x4C0008, {"LUMORA_ERR_BAD_GV_DATA", "RavoLumora (engine): gvData is null, of the wrong tag or size, or a gain is outside 0..1"}},
    {0x4C0009, {"LUMORA_ERR_BAD_OPTION", "RavoLumora (engine): engineFlag has a bit the engine does not know"}},
    {0x4C000A, {"LUMORA_ERR_INTERNAL", "RavoLumora (engine): an unexpected failure inside the engine"}},
    {0x430001, {"RAVOCHROMAT_ERR_NULL_ARGUMENT", "RavoChromat (colour kernel): a source, target or result address is null"}},
    {0x430002, {"RAVOCHROMAT_ERR_NOT_FINITE", "RavoChromat (colour kernel): a chromaticity is NaN or infinite"}},
    {0x430003, {"RAVOCHROMAT_ERR_NON_POSITIVE_Y", "RavoChromat (colour kernel): a y chromaticity is 0 or negative"}},
    {0x430004, {"RAVOCHROMAT_ERR_SINGULAR",
                "RavoChromat (colour kernel): a matrix is singular: the primaries are (nearly) collinear, or the white lies on a side of their triangle"}},
    {0x430005, {"RAVOCHROMAT_ERR_OVERFLOW", "RavoChromat (colour kernel): an intermediate value or the result is not finite"}},
    {0x52500001, {"RAVOPROFYLE_ERR_INVALID_ARGUMENT", "RavoProfyle (profile library): a null or empty path, description or matrix"}},
    {0x52500010, {"RAVOPROFYLE_ERR_FILE_NOT_FOUND", "RavoProfyle (profile library): no file at the path, or a folder on the way is missing"}},
    {0x52500011, {"RAVOPROFYLE_ERR_NOT_REGULAR_FILE", "RavoProfyle (profile library): the path names a folder or another non-file object"}},
    {0x52500012, {"RAVOPROFYLE_ERR_FILE_READ", "RavoProfyle (profile library): the file exists but cannot be opened or read"}},
    {0x52500013, {"RAVOPROFYLE_ERR_FILE_TOO_LARGE", "RavoProfyle (profile library): the file, or the edited profile, is larger than 64 MiB"}},
    {0x52500020, {"RAVOPROFYLE_ERR_NOT_A_PROFILE", "RavoProfyle (profile library): shorter than 132 bytes, or no 'acsp' signature"}},
    {0x52500021, {"RAVOPROFYLE_ERR_TRUNCATED", "RavoProfyle (profile library): the declared size is larger than the file, or below 132"}},
    {0x52500022, {"RAVOPROFYLE_ERR_TAG_TABLE", "RavoProfyle (profile library): too many tags, or the tag table runs past the profile"}},
    {0x52500023, {"RAVOPROFYLE_ERR_TAG_OUT_OF_BOUNDS", "RavoProfyle (profile library): a tag's data lies outside the profile or over the header and tag table"}},
    {0x52500030, {"RAVOPROFYLE_ERR_DESCRIPTION_TOO_LONG", "RavoProfyle (profile library): the description is longer than 65,535 bytes"}},
    {0x52500031, {"RAVOPROFYLE_ERR_VALUE_OUT_OF_RANGE", "RavoProfyle (profile library): a matrix element is not finite or outside the s15Fixed16 range"}},
    {0x52500040, {"RAVOPROFYLE_ERR_READ_ONLY", "RavoProfyle (profile library): the profile file is read-only for this process"}},
    {0x52500041, {"RAVOPROFYLE_ERR_TEMP_CREATE", "RavoProfyle (profile library): the temporary file in the profile's folder cannot be created"}},
    {0x52500042, {"RAVOPROFYLE_ERR_TEMP_WRITE", "RavoProfyle (profile library): writing or flushing the temporary file failed"}},
    {0x52500043, {"RAVOPROFYLE_ERR_REPLACE", "RavoProfyle (profile library): the original could not be replaced by the temporary file"}},
    {0x525000FF, {"RAVOPROFYLE_ERR_INTERNAL", "RavoProfyle (profile library): an unexpected failure, such as running out of memory"}},
};

}  // namespace

const StatusInfo* FindSiblingStatus(int32_t status) {
    for (const SiblingStatus& entry : kSiblingStatuses)
        if (entry.value == status) return &entry.info;
    return nullptr;
}

}  // namespace kelvctl
