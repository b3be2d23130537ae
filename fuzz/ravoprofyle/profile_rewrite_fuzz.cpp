// The three exports of the profile library on a scratch copy of each input.
// The first byte picks the call (modulo 3) and the bytes after it its
// argument; the rest is the profile file:
//   0  PreOpenICM(path)                  [0] profile...
//   1  changeDescription(path, text)     [1] n, n bytes of text, profile...
//   2  addMHC2(path, matrix)             [2] 48 bytes (12 floats), profile...
// Properties: the status is the parser's verdict on the file (then the
// encoder's); a refusal or a read leaves the file byte
// for byte as it was; an accepted edit leaves a file that parses, whose size
// field is its length, every tag in bounds, the other tags unchanged, the new
// tag the expected encoding, which CheckIcmHeader accepts, and no temporary
// file beside it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kelvapi.h"
#include "icc/byte_order.h"
#include "siblings/ravoprofyle/icc_profile.h"
#include "siblings/ravoprofyle/luminance.h"
#include "siblings/ravoprofyle/profile_writer.h"
#include "siblings/ravoprofyle/status.h"
#include "siblings/ravoprofyle/tag_encoders.h"
#include "siblings/ravoprofyle/text_encoding.h"
#include "profile_properties.h"
#include "scratch_file.h"

extern "C" int32_t KELVAPI_CALL PreOpenICM(const char* path);
extern "C" int32_t KELVAPI_CALL changeDescription(const char* path, const char* description);
extern "C" int32_t KELVAPI_CALL addMHC2(const char* path, const MHC2Matrix* matrix);

using namespace ravoprofyle;
using kelvfuzz::Check;

namespace {

enum class Call { PreOpen, Description, Mhc2 };

struct Request {
    Call call = Call::PreOpen;
    std::string text;     // up to its first NUL, as the export reads it
    MHC2Matrix matrix{};
    std::vector<uint8_t> file;
};

bool Decode(const uint8_t* data, std::size_t size, Request* request) {
    if (size < 1) return false;
    request->call = static_cast<Call>(data[0] % 3);
    std::size_t at = 1;
    if (request->call == Call::Description) {
        if (size < 2) return false;
        const std::size_t length = std::min<std::size_t>(data[1], size - 2);
        const char* text = reinterpret_cast<const char*>(data + 2);
        request->text.assign(text, std::find(text, text + length, '\0'));
        at = 2 + length;
    } else if (request->call == Call::Mhc2) {
        if (size < 1 + sizeof(MHC2Matrix)) return false;
        std::memcpy(&request->matrix, data + 1, sizeof(MHC2Matrix));
        at = 1 + sizeof(MHC2Matrix);
    }
    request->file.assign(data + at, data + size);
    return true;
}

int32_t Run(const Request& request, const std::string& path) {
    switch (request.call) {
        case Call::PreOpen: return PreOpenICM(path.c_str());
        case Call::Description: return changeDescription(path.c_str(), request.text.c_str());
        case Call::Mhc2: return addMHC2(path.c_str(), &request.matrix);
    }
    return kErrInternal;
}

// What the edit should write, or the status it should refuse with.
Status ExpectedTag(const Request& request, const IccProfile& profile, TagReplacement* tag) {
    if (request.call == Call::Description) {
        const std::u16string text = NarrowToUtf16(request.text);
        *tag = {FourCC("desc"), profile.MajorVersion() >= 4 ? EncodeMultiLocalizedUnicode(text)
                                                            : EncodeTextDescription(text)};
        return kOk;
    }
    if (profile.ColourSpace() != FourCC("RGB ")) return kErrNotRgb;
    Mhc2Values values{};
    std::memcpy(values.matrix, request.matrix.m, sizeof(values.matrix));
    tag->signature = FourCC("MHC2");
    // A readable MHC2 tag already there gets only the new matrix.
    const TagEntry* existing = profile.Find(FourCC("MHC2"));
    std::size_t matrixAt = 0;
    if (existing != nullptr &&
        LocateMhc2Matrix(profile.bytes.data() + existing->offset, existing->size, &matrixAt))
        return ReplaceMhc2Matrix(profile.bytes.data() + existing->offset, existing->size, matrixAt, values.matrix,
                                 &tag->data);
    const LuminanceRange luminance = ReadLuminanceRange(profile);
    values.minLuminance = luminance.minimum;
    values.peakLuminance = luminance.peak;
    return EncodeMhc2(values, &tag->data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Request request;
    if (!Decode(data, size, &request)) return 0;
    static const std::string folder = kelvfuzz::ScratchFolder("ravoprofyle_rewrite");
    static const std::string name = "profile.icm";
    static const std::string path = folder + "/" + name;
    kelvfuzz::WriteScratchFile(path, request.file.data(), request.file.size());

    const int32_t status = Run(request, path);
    // KELVAPI_FUZZ_VERBOSE=1 shows each call and its status, for replaying one input.
    static const bool verbose = std::getenv("KELVAPI_FUZZ_VERBOSE") != nullptr;
    if (verbose) std::fprintf(stderr, "call %d on %zu bytes: status 0x%x\n", static_cast<int>(request.call),
                              request.file.size(), static_cast<unsigned>(status));
    const std::vector<uint8_t> after = kelvfuzz::ReadScratchFile(path);
    Check(kelvfuzz::OtherEntries(folder, {name}).empty(), "a temporary file was left beside the profile");

    IccProfile profile;
    Status expected = ParseProfile(request.file, &profile);
    TagReplacement tag;
    if (expected == kOk && request.call != Call::PreOpen) {
        expected = ExpectedTag(request, profile, &tag);
    }
    Check(status == expected, "the status is not the expected one");
    if (status != kOk || request.call == Call::PreOpen) {
        Check(after == request.file, "a refused edit or a read changed the file");
        return 0;
    }

    kelvfuzz::CheckRewrite(profile, {tag}, after);
    Check(CheckIcmHeader(path.c_str()) == 0, "the header check refuses the edited profile");
    Check(PreOpenICM(path.c_str()) == kOk, "the library refuses its own output");
    return 0;
}
