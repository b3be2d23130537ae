// The library's C interface. Each export runs one whole operation on the
// file and returns a status of status.h; no exception leaves it.
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kelvapi.h"
#include "icc/byte_order.h"
#include "siblings/ravoprofyle/calibration_tags.h"
#include "siblings/ravoprofyle/icc_profile.h"
#include "siblings/ravoprofyle/luminance.h"
#include "siblings/ravoprofyle/profile_edit.h"
#include "siblings/ravoprofyle/ravoprofyle.h"
#include "siblings/ravoprofyle/status.h"
#include "siblings/ravoprofyle/tag_encoders.h"
#include "siblings/ravoprofyle/text_encoding.h"

#if defined(_WIN32)
#define RAVOPROFYLE_EXPORT extern "C" __declspec(dllexport)
#else
#define RAVOPROFYLE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace ravoprofyle {
namespace {

constexpr std::size_t kMaxDescriptionBytes = 65535;

// What an MHC2 edit can add to a profile at the most: a table entry, the
// 132-byte tag and the padding before it. The description edit leaves this
// much room, so the MHC2 edit that follows it never fails for the size.
constexpr uint64_t kMhc2EditGrowth = kTagEntrySize + 132 + 3;

bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

template <typename Operation>
int32_t Guarded(Operation operation) {
    try {
        return operation();
    } catch (...) {
        return kErrInternal;
    }
}

// The MHC2 tag the edit writes. A profile that has one keeps its
// calibration: only the matrix changes, its LUTs and luminances stay. A new
// tag gets identity LUTs and the luminances of the profile's own tags.
Status EncodeMhc2For(const IccProfile& profile, Mhc2Values values, std::vector<uint8_t>* out) {
    const TagEntry* existing = profile.Find(FourCC("MHC2"));
    std::size_t matrixOffset = 0;
    if (existing != nullptr) {
        const uint8_t* data = profile.bytes.data() + existing->offset;
        if (LocateMhc2Matrix(data, existing->size, &matrixOffset))
            return ReplaceMhc2Matrix(data, existing->size, matrixOffset, values.matrix, out);
    }
    const LuminanceRange luminance = ReadLuminanceRange(profile);
    values.minLuminance = luminance.minimum;
    values.peakLuminance = luminance.peak;
    return EncodeMhc2(values, out);
}

// Length of a C string, giving up just past `limit`.
std::size_t BoundedLength(const char* text, std::size_t limit) {
    std::size_t n = 0;
    while (n <= limit && text[n] != '\0') ++n;
    return n;
}

// The arguments every curve edit shares; kOk when the edit may start.
Status CheckCurveArguments(const char* path, const uint16_t* curves, uint32_t entries, uint32_t flags) {
    if (IsEmpty(path) || curves == nullptr || (flags & ~RAVOPROFYLE_CURVES_AFTER_CALIBRATION) != 0)
        return kErrInvalidArgument;
    if (entries < kMinCurveEntries || entries > kMaxCurveEntries) return kErrCurveSize;
    return kOk;
}

// The curves to store in `profile`: after its own calibration when asked.
Status CurvesFor(const IccProfile& profile, const uint16_t* data, uint32_t entries, uint32_t flags, Curves* curves) {
    *curves = CurvesFromU16(data, entries);
    if ((flags & RAVOPROFYLE_CURVES_AFTER_CALIBRATION) == 0) return kOk;
    return ApplyProfileCalibration(profile, curves);
}

}  // namespace
}  // namespace ravoprofyle

using namespace ravoprofyle;

RAVOPROFYLE_EXPORT int32_t KELVAPI_CALL PreOpenICM(const char* path) {
    return Guarded([&]() -> int32_t {
        if (IsEmpty(path)) return kErrInvalidArgument;
        return CheckProfile(path);
    });
}

RAVOPROFYLE_EXPORT int32_t KELVAPI_CALL changeDescription(const char* path, const char* description) {
    return Guarded([&]() -> int32_t {
        if (IsEmpty(path) || description == nullptr) return kErrInvalidArgument;
        const std::size_t length = BoundedLength(description, kMaxDescriptionBytes);
        if (length > kMaxDescriptionBytes) return kErrDescriptionTooLong;
        const std::u16string text = NarrowToUtf16(std::string(description, length));
        return EditProfile(path, [&](const IccProfile& profile, std::vector<TagReplacement>* replacements) {
            // Version 4 readers expect 'mluc'; older ones textDescriptionType.
            std::vector<uint8_t> data = profile.MajorVersion() >= 4 ? EncodeMultiLocalizedUnicode(text)
                                                                    : EncodeTextDescription(text);
            replacements->push_back({FourCC("desc"), std::move(data)});
            return kOk;
        }, kMhc2EditGrowth);
    });
}

RAVOPROFYLE_EXPORT int32_t KELVAPI_CALL addMHC2(const char* path, const MHC2Matrix* matrix) {
    return Guarded([&]() -> int32_t {
        if (IsEmpty(path) || matrix == nullptr) return kErrInvalidArgument;
        Mhc2Values values{};
        std::memcpy(values.matrix, matrix->m, sizeof(values.matrix));
        return EditProfile(path, [&](const IccProfile& profile, std::vector<TagReplacement>* replacements) {
            // The matrix converts RGB: written into a CMYK, Gray or Lab
            // profile it would describe colours that profile has not got.
            if (profile.ColourSpace() != kelvapi::icc::kRgbColourSpace) return kErrNotRgb;
            std::vector<uint8_t> data;
            const Status encoded = EncodeMhc2For(profile, values, &data);
            if (encoded != kOk) return encoded;
            replacements->push_back({FourCC("MHC2"), std::move(data)});
            return kOk;
        });
    });
}

namespace {

// The two curve exports: the arguments checked, the curves worked out
// against the profile, then stored as the tag `signature` by `encode`.
template <typename Encode>
int32_t WriteCurvesAs(const char* path, const uint16_t* curves, uint32_t entries, uint32_t flags,
                      uint32_t signature, Encode encode) {
    return Guarded([&]() -> int32_t {
        const Status checked = CheckCurveArguments(path, curves, entries, flags);
        if (checked != kOk) return checked;
        return EditProfile(path, [&](const IccProfile& profile, std::vector<TagReplacement>* replacements) {
            Curves stored;
            Status status = CurvesFor(profile, curves, entries, flags, &stored);
            if (status != kOk) return status;
            std::vector<uint8_t> data;
            if ((status = encode(profile, stored, &data)) != kOk) return status;
            replacements->push_back({signature, std::move(data)});
            return kOk;
        });
    });
}

}  // namespace

RAVOPROFYLE_EXPORT int32_t KELVAPI_CALL writeVcgt(const char* path, const uint16_t* curves, uint32_t entries,
                                                   uint32_t flags) {
    return WriteCurvesAs(path, curves, entries, flags, FourCC("vcgt"),
                         [](const IccProfile&, const Curves& stored, std::vector<uint8_t>* data) {
                             *data = EncodeVcgtTable(stored);
                             return kOk;
                         });
}

RAVOPROFYLE_EXPORT int32_t KELVAPI_CALL writeMHC2Curves(const char* path, const uint16_t* curves, uint32_t entries,
                                                         uint32_t flags) {
    return WriteCurvesAs(path, curves, entries, flags, FourCC("MHC2"), EncodeMhc2WithCurves);
}

// The exports have exactly the types that ravoprofyle.h gives callers.
static_assert(std::is_same<decltype(&PreOpenICM), RavoProfylePreOpenIcmFn>::value, "PreOpenICM type");
static_assert(std::is_same<decltype(&changeDescription), RavoProfyleChangeDescriptionFn>::value,
              "changeDescription type");
static_assert(std::is_same<decltype(&addMHC2), RavoProfyleAddMhc2Fn>::value, "addMHC2 type");
static_assert(std::is_same<decltype(&writeVcgt), RavoProfyleWriteVcgtFn>::value, "writeVcgt type");
static_assert(std::is_same<decltype(&writeMHC2Curves), RavoProfyleWriteMhc2CurvesFn>::value, "writeMHC2Curves type");
