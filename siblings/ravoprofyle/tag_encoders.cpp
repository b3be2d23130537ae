#include "siblings/ravoprofyle/tag_encoders.h"

#include <utility>

#include "icc/byte_order.h"
#include "icc/s15fixed16.h"
#include "siblings/ravoprofyle/text_encoding.h"

namespace ravoprofyle {
namespace {

using kelvapi::icc::ByteWriter;

void PutUtf16BigEndian(ByteWriter* writer, const std::u16string& text) {
    for (char16_t unit : text) writer->U16(static_cast<uint16_t>(unit));
}

constexpr std::size_t kScriptCodeDescriptionSize = 67;

}  // namespace

std::vector<uint8_t> EncodeTextDescription(const std::u16string& text) {
    const std::string ascii = Utf16ToAscii(text);
    std::vector<uint8_t> out;
    ByteWriter writer(&out);
    writer.Signature("desc");
    writer.Zeros(4);
    writer.U32(static_cast<uint32_t>(ascii.size() + 1));  // counts the NUL
    writer.Bytes(reinterpret_cast<const uint8_t*>(ascii.data()), ascii.size());
    writer.U8(0);
    writer.U32(0);                                        // Unicode language code
    writer.U32(static_cast<uint32_t>(text.size() + 1));   // characters, with the NUL
    PutUtf16BigEndian(&writer, text);
    writer.U16(0);
    writer.U16(0);                                        // ScriptCode code
    writer.U8(0);                                         // ScriptCode count
    writer.Zeros(kScriptCodeDescriptionSize);
    return out;
}

std::vector<uint8_t> EncodeMultiLocalizedUnicode(const std::u16string& text) {
    constexpr uint32_t kRecordSize = 12;
    constexpr uint32_t kFirstString = 16 + kRecordSize;
    std::vector<uint8_t> out;
    ByteWriter writer(&out);
    writer.Signature("mluc");
    writer.Zeros(4);
    writer.U32(1);            // records
    writer.U32(kRecordSize);
    writer.U16(0x656E);       // "en"
    writer.U16(0x5553);       // "US"
    writer.U32(static_cast<uint32_t>(2 * text.size()));
    writer.U32(kFirstString);
    PutUtf16BigEndian(&writer, text);
    return out;
}

Status EncodeMhc2(const Mhc2Values& values, std::vector<uint8_t>* out) {
    int32_t matrix[12];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            if (!kelvapi::icc::EncodeS15Fixed16(values.matrix[r][c], &matrix[4 * r + c])) return kErrValueOutOfRange;
    int32_t minimum = 0;
    int32_t peak = 0;
    if (!kelvapi::icc::EncodeS15Fixed16(values.minLuminance, &minimum) || !kelvapi::icc::EncodeS15Fixed16(values.peakLuminance, &peak))
        return kErrValueOutOfRange;

    std::vector<uint8_t> tag;
    tag.reserve(kMhc2TagSize);
    ByteWriter writer(&tag);
    writer.Signature("MHC2");
    writer.Zeros(4);
    writer.U32(kMhc2LutEntries);
    writer.S32(minimum);
    writer.S32(peak);
    writer.U32(kMhc2MatrixOffset);
    for (uint32_t lut = 0; lut < 3; ++lut) writer.U32(kMhc2FirstLutOffset + lut * kMhc2LutSize);
    for (int32_t element : matrix) writer.S32(element);
    for (int lut = 0; lut < 3; ++lut) {
        writer.Signature("sf32");
        writer.Zeros(4);
        writer.S32(0);        // 0.0
        writer.S32(0x10000);  // 1.0
    }
    *out = std::move(tag);
    return kOk;
}

}  // namespace ravoprofyle
