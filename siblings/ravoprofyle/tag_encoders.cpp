#include "siblings/ravoprofyle/tag_encoders.h"

#include <utility>

#include "icc/byte_order.h"
#include "icc/s15fixed16.h"
#include "siblings/ravoprofyle/text_encoding.h"

namespace ravoprofyle {
namespace {

using kelvapi::icc::ByteReader;
using kelvapi::icc::ByteWriter;
using kelvapi::icc::FourCC;
using kelvapi::icc::PutU32At;

void PutUtf16BigEndian(ByteWriter* writer, const std::u16string& text) {
    for (char16_t unit : text) writer->U16(static_cast<uint16_t>(unit));
}

constexpr std::size_t kScriptCodeDescriptionSize = 67;

// 'MHC2', reserved, N, minimum, peak, matrix offset, three LUT offsets.
constexpr std::size_t kMhc2FixedPartSize = 36;
constexpr std::size_t kMhc2MatrixSize = 48;
constexpr std::size_t kMhc2MatrixOffsetField = 20;

bool EncodeMatrix(const float (&values)[3][4], int32_t (&matrix)[12]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            if (!kelvapi::icc::EncodeS15Fixed16(values[r][c], &matrix[4 * r + c])) return false;
    return true;
}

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

std::vector<uint8_t> WriteMhc2Tag(const Mhc2Stored& stored, uint32_t entries, const int32_t* luts) {
    const uint32_t lutSize = 8 + 4 * entries;
    std::vector<uint8_t> tag;
    tag.reserve(kMhc2FixedPartSize + kMhc2MatrixSize + 3 * lutSize);
    ByteWriter writer(&tag);
    writer.Signature("MHC2");
    writer.Zeros(4);
    writer.U32(entries);
    writer.S32(stored.minimum);
    writer.S32(stored.peak);
    writer.U32(kMhc2MatrixOffset);
    for (uint32_t lut = 0; lut < 3; ++lut) writer.U32(kMhc2FirstLutOffset + lut * lutSize);
    for (int32_t element : stored.matrix) writer.S32(element);
    for (uint32_t lut = 0; lut < 3; ++lut) {
        writer.Signature("sf32");
        writer.Zeros(4);
        for (uint32_t i = 0; i < entries; ++i) writer.S32(luts[lut * entries + i]);
    }
    return tag;
}

Status EncodeMhc2(const Mhc2Values& values, std::vector<uint8_t>* out) {
    Mhc2Stored stored{};
    if (!EncodeMatrix(values.matrix, stored.matrix)) return kErrValueOutOfRange;
    if (!kelvapi::icc::EncodeS15Fixed16(values.minLuminance, &stored.minimum) ||
        !kelvapi::icc::EncodeS15Fixed16(values.peakLuminance, &stored.peak))
        return kErrValueOutOfRange;
    static_assert(kMhc2LutEntries == 2, "identity LUTs of two entries");
    const int32_t identity[3 * kMhc2LutEntries] = {0, 0x10000, 0, 0x10000, 0, 0x10000};  // 0.0, 1.0
    *out = WriteMhc2Tag(stored, kMhc2LutEntries, identity);
    return kOk;
}

bool LocateMhc2Matrix(const uint8_t* tag, std::size_t size, std::size_t* matrixOffset) {
    const ByteReader reader(tag, size);
    uint32_t type = 0;
    uint32_t offset = 0;
    if (size < kMhc2FixedPartSize || !reader.U32(0, &type) || type != FourCC("MHC2") ||
        !reader.U32(kMhc2MatrixOffsetField, &offset))
        return false;
    if (offset < kMhc2FixedPartSize || !reader.Contains(offset, kMhc2MatrixSize)) return false;
    *matrixOffset = offset;
    return true;
}

Status ReplaceMhc2Matrix(const uint8_t* tag, std::size_t size, std::size_t matrixOffset,
                         const float (&matrix)[3][4], std::vector<uint8_t>* out) {
    int32_t encoded[12];
    if (!EncodeMatrix(matrix, encoded)) return kErrValueOutOfRange;
    std::vector<uint8_t> data(tag, tag + size);
    for (std::size_t i = 0; i < 12; ++i) PutU32At(&data, matrixOffset + 4 * i, static_cast<uint32_t>(encoded[i]));
    *out = std::move(data);
    return kOk;
}

}  // namespace ravoprofyle
