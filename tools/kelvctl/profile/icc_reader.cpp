#include "tools/kelvctl/profile/icc_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "icc/byte_order.h"
#include "icc/md5.h"
#include "icc/profile_header.h"
#include "icc/profile_id.h"
#include "icc/s15fixed16.h"
#include "icc/tag_table.h"
#include "tools/kelvctl/panel/panel.h"
#include "tools/kelvctl/io/utf8.h"

namespace kelvctl {

namespace icc = kelvapi::icc;

namespace {

constexpr uint32_t kMaxTags = 4096;

// Bounds-checked big-endian reads of one tag's bytes (the shared ICC
// layer's reader): a read past the end gives 0, and the decoders check
// with Has before they trust a count or an offset.
class Reader {
public:
    explicit Reader(const std::string& bytes)
        : bytes_(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), text_(bytes) {}
    bool Has(std::size_t at, std::size_t count) const { return bytes_.Contains(at, count); }
    uint8_t U8(std::size_t at) const {
        uint8_t value = 0;
        bytes_.U8(at, &value);
        return value;
    }
    uint16_t U16(std::size_t at) const {
        uint16_t value = 0;
        bytes_.U16(at, &value);
        return value;
    }
    uint32_t U32(std::size_t at) const {
        uint32_t value = 0;
        bytes_.U32(at, &value);
        return value;
    }
    double S15Fixed16(std::size_t at) const { return icc::DecodeS15Fixed16(static_cast<int32_t>(U32(at))); }
    double U16Fixed16(std::size_t at) const { return U32(at) / 65536.0; }
    std::string Signature(std::size_t at) const { return icc::SignatureText(U32(at)); }
    std::size_t size() const { return bytes_.size(); }

private:
    icc::ByteReader bytes_;
    const std::string& text_;
};

TagField Text(const std::string& name, const std::string& text) {
    TagField field;
    field.name = name;
    field.isText = true;
    field.text = text;
    return field;
}

TagField Numbers(const std::string& name, std::vector<double> numbers) {
    TagField field;
    field.name = name;
    field.numbers = std::move(numbers);
    return field;
}

// UTF-16BE code units to UTF-8; a lone surrogate becomes U+FFFD, a trailing
// NUL ends the text.
std::string Utf16BeToUtf8(const Reader& r, std::size_t at, std::size_t units) {
    std::string out;
    for (std::size_t i = 0; i < units; ++i) {
        uint32_t unit = r.U16(at + 2 * i);
        if (unit == 0) break;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
            const uint32_t low = r.U16(at + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;
        AppendUtf8(out, unit);
    }
    return out;
}

std::string AsciiText(const Reader& r, std::size_t at, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t c = r.U8(at + i);
        if (c == 0) break;
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

using Decoder = bool (*)(const Reader&, std::vector<TagField>&);

bool DecodeMluc(const Reader& r, std::vector<TagField>& fields) {
    if (!r.Has(8, 8)) return false;
    const uint32_t count = r.U32(8), recordSize = r.U32(12);
    if (recordSize < 12 || count > 1000 || !r.Has(16, static_cast<std::size_t>(count) * recordSize)) return false;
    // Field names are keys (of show's JSON, of diff's matching): a second
    // record of one language is "en-US 2", which no language code can be.
    std::map<std::string, int> seen;
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t record = 16 + static_cast<std::size_t>(i) * recordSize;
        const uint32_t length = r.U32(record + 4), offset = r.U32(record + 8);
        if (!r.Has(offset, length)) return false;
        const std::string language = r.Signature(record).substr(0, 2) + "-" + r.Signature(record + 2).substr(0, 2);
        const int occurrence = ++seen[language];
        const std::string name = occurrence == 1 ? language : language + " " + std::to_string(occurrence);
        fields.push_back(Text(name, Utf16BeToUtf8(r, offset, length / 2)));
    }
    return true;
}

bool DecodeTextDescription(const Reader& r, std::vector<TagField>& fields) {
    if (!r.Has(8, 4)) return false;
    const uint32_t asciiCount = r.U32(8);
    if (!r.Has(12, asciiCount)) return false;
    fields.push_back(Text("ascii", AsciiText(r, 12, asciiCount)));
    const std::size_t unicode = 12 + static_cast<std::size_t>(asciiCount);
    if (r.Has(unicode, 8)) {
        const uint32_t units = r.U32(unicode + 4);
        if (units > 0 && r.Has(unicode + 8, static_cast<std::size_t>(units) * 2))
            fields.push_back(Text("unicode", Utf16BeToUtf8(r, unicode + 8, units)));
    }
    return true;
}

bool DecodeText(const Reader& r, std::vector<TagField>& fields) {
    fields.push_back(Text("text", AsciiText(r, 8, r.size() - 8)));
    return true;
}

bool DecodeXyz(const Reader& r, std::vector<TagField>& fields) {
    const std::size_t count = (r.size() - 8) / 12;
    if (count == 0) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 8 + 12 * i;
        const double X = r.S15Fixed16(at), Y = r.S15Fixed16(at + 4), Z = r.S15Fixed16(at + 8);
        const std::string suffix = count > 1 ? " " + std::to_string(i) : std::string();
        fields.push_back(Numbers("XYZ" + suffix, {X, Y, Z}));
        if (X + Y + Z > 0) fields.push_back(Numbers("xy" + suffix, {X / (X + Y + Z), Y / (X + Y + Z)}));
    }
    return true;
}

bool DecodeSf32(const Reader& r, std::vector<TagField>& fields) {
    std::vector<double> values;
    for (std::size_t at = 8; r.Has(at, 4); at += 4) values.push_back(r.S15Fixed16(at));
    fields.push_back(Numbers("values", values));
    return true;
}

bool DecodeCurve(const Reader& r, std::vector<TagField>& fields) {
    if (!r.Has(8, 4)) return false;
    const uint32_t count = r.U32(8);
    if (!r.Has(12, static_cast<std::size_t>(count) * 2)) return false;
    if (count == 0) {
        fields.push_back(Text("curve", "identity"));
    } else if (count == 1) {
        fields.push_back(Numbers("gamma", {r.U16(12) / 256.0}));
    } else {
        fields.push_back(Numbers("entries", {static_cast<double>(count)}));
        const double first = r.U16(12) / 65535.0, last = r.U16(12 + 2 * (count - 1)) / 65535.0;
        fields.push_back(Numbers("ends", {first, last}));
        const std::size_t middle = (count - 1) / 2;
        const double input = static_cast<double>(middle) / (count - 1), output = r.U16(12 + 2 * middle) / 65535.0;
        if (input > 0 && output > 0) fields.push_back(Numbers("gamma at the middle", {std::log(output) / std::log(input)}));
    }
    return true;
}

// Y = f(X) of the ICC parametric curves, types 0 to 4.
double EvaluateParametric(uint16_t type, const std::vector<double>& p, double x) {
    const double g = p[0];
    switch (type) {
        case 0: return std::pow(x, g);
        case 1: return x >= -p[2] / p[1] ? std::pow(p[1] * x + p[2], g) : 0.0;
        case 2: return x >= -p[2] / p[1] ? std::pow(p[1] * x + p[2], g) + p[3] : p[3];
        case 3: return x >= p[4] ? std::pow(p[1] * x + p[2], g) : p[3] * x;
        default: return x >= p[4] ? std::pow(p[1] * x + p[2], g) + p[5] : p[3] * x + p[6];
    }
}

bool DecodeParametric(const Reader& r, std::vector<TagField>& fields) {
    static const int kParameters[5] = {1, 3, 4, 5, 7};
    if (!r.Has(8, 4)) return false;
    const uint16_t type = r.U16(8);
    if (type > 4 || !r.Has(12, 4u * kParameters[type])) return false;
    std::vector<double> parameters;
    for (int i = 0; i < kParameters[type]; ++i) parameters.push_back(r.S15Fixed16(12 + 4 * i));
    fields.push_back(Numbers("function type", {static_cast<double>(type)}));
    fields.push_back(Numbers("parameters", parameters));
    fields.push_back(Numbers("value at 50%", {EvaluateParametric(type, parameters, 0.5)}));
    return true;
}

bool DecodeMhc2(const Reader& r, std::vector<TagField>& fields) {
    if (!r.Has(8, 28)) return false;
    const uint32_t entries = r.U32(8), matrixOffset = r.U32(20);
    if (entries > 4096 || !r.Has(matrixOffset, 48)) return false;
    fields.push_back(Numbers("minimum luminance", {r.S15Fixed16(12)}));
    fields.push_back(Numbers("peak luminance", {r.S15Fixed16(16)}));
    std::vector<double> matrix;
    for (int i = 0; i < 12; ++i) matrix.push_back(r.S15Fixed16(matrixOffset + 4 * i));
    fields.push_back(Numbers("matrix", matrix));
    const char* names[3] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c) {
        const uint32_t lut = r.U32(24 + 4 * c);
        if (!r.Has(lut, 8 + 4 * static_cast<std::size_t>(entries)) || entries == 0) return false;
        fields.push_back(Numbers(std::string(names[c]) + " LUT size", {static_cast<double>(entries)}));
        fields.push_back(Numbers(std::string(names[c]) + " LUT ends",
                                 {r.S15Fixed16(lut + 8), r.S15Fixed16(lut + 8 + 4 * (entries - 1))}));
    }
    return true;
}

// chromaticityType: the colorants' xy as u16Fixed16 pairs, after the
// channel count and the phosphor or colorant encoding.
bool DecodeChromaticity(const Reader& r, std::vector<TagField>& fields) {
    if (!r.Has(8, 4)) return false;
    const uint16_t channels = r.U16(8), encoding = r.U16(10);
    if (channels == 0 || !r.Has(12, 8u * channels)) return false;
    static const char* const kEncodings[] = {"unknown", "ITU-R BT.709", "SMPTE RP145", "EBU Tech. 3213-E", "P22"};
    fields.push_back(encoding < 5 ? Text("encoding", kEncodings[encoding])
                                  : Numbers("encoding", {static_cast<double>(encoding)}));
    for (uint16_t c = 0; c < channels; ++c)
        fields.push_back(Numbers("channel " + std::to_string(c + 1) + " xy",
                                 {r.U16Fixed16(12 + 8u * c), r.U16Fixed16(16 + 8u * c)}));
    return true;
}

// dictType: name and value pairs of UTF-16BE strings, the records 16, 24 or
// 32 bytes long (with display names and values, which are not shown).
bool DecodeDictionary(const Reader& r, std::vector<TagField>& fields) {
    if (!r.Has(8, 8)) return false;
    const uint32_t count = r.U32(8), recordSize = r.U32(12);
    if ((recordSize != 16 && recordSize != 24 && recordSize != 32) || count > 10000 ||
        !r.Has(16, static_cast<std::size_t>(count) * recordSize))
        return false;
    std::map<std::string, int> seen;
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t record = 16 + static_cast<std::size_t>(i) * recordSize;
        const uint32_t nameOffset = r.U32(record), nameSize = r.U32(record + 4);
        const uint32_t valueOffset = r.U32(record + 8), valueSize = r.U32(record + 12);
        if (!r.Has(nameOffset, nameSize) || nameSize % 2 != 0 || valueSize % 2 != 0) return false;
        if (valueOffset != 0 && !r.Has(valueOffset, valueSize)) return false;
        std::string name = Utf16BeToUtf8(r, nameOffset, nameSize / 2);
        if (++seen[name] > 1) name += " " + std::to_string(seen[name]);
        fields.push_back(Text(name, valueOffset == 0 ? std::string() : Utf16BeToUtf8(r, valueOffset, valueSize / 2)));
    }
    return true;
}

struct TypeDecoder {
    const char* type;
    Decoder decode;
};

const TypeDecoder kDecoders[] = {
    {"mluc", DecodeMluc}, {"desc", DecodeTextDescription}, {"text", DecodeText},     {"XYZ ", DecodeXyz},
    {"sf32", DecodeSf32}, {"curv", DecodeCurve},           {"para", DecodeParametric}, {"MHC2", DecodeMhc2},
    {"chrm", DecodeChromaticity}, {"dict", DecodeDictionary},
};

void DecodeTag(IccTag& tag) {
    if (!tag.inBounds || tag.bytes.size() < 8) return;
    const Reader r(tag.bytes);
    tag.type = r.Signature(0);
    for (const TypeDecoder& decoder : kDecoders) {
        if (tag.type != decoder.type) continue;
        std::vector<TagField> fields;
        if (decoder.decode(r, fields)) tag.fields = fields;
        else tag.problem = "malformed " + tag.type + " data";
        return;
    }
}

std::string VersionText(const icc::ProfileVersion& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.bugFix);
}

std::string DateText(const icc::DateTime& d) {
    char text[96];
    if (d.IsValid())
        std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", unsigned(d.year), unsigned(d.month),
                      unsigned(d.day), unsigned(d.hour), unsigned(d.minute), unsigned(d.second));
    else
        std::snprintf(text, sizeof(text), "not a valid date (year %u, month %u, day %u, %u:%u:%u)", unsigned(d.year),
                      unsigned(d.month), unsigned(d.day), unsigned(d.hour), unsigned(d.minute), unsigned(d.second));
    return text;
}

std::string Hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", unsigned(value));
    return text;
}

// A signature field: its four characters, or "none" when it is zero.
std::string SignatureField(uint32_t signature) {
    return signature == 0 ? std::string("none") : icc::SignatureText(signature);
}

std::string IntentText(uint32_t intent) {
    static const char* const kIntents[] = {"perceptual", "media-relative colorimetric", "saturation",
                                           "ICC-absolute colorimetric"};
    return intent < 4 ? std::string(kIntents[intent]) + " (" + std::to_string(intent) + ")" : "unknown (" + Hex32(intent) + ")";
}

std::string FlagsText(uint32_t flags) {
    std::string text = Hex32(flags) + ": ";
    text += (flags & 1) ? "embedded" : "not embedded";
    text += (flags & 2) ? ", not to be used independently" : ", may be used independently";
    return text;
}

std::string AttributesText(uint64_t attributes) {
    char hex[24];
    std::snprintf(hex, sizeof(hex), "0x%016llX", static_cast<unsigned long long>(attributes));
    std::string text = std::string(hex) + ": ";
    text += (attributes & 1) ? "transparency" : "reflective";
    text += (attributes & 2) ? ", matte" : ", glossy";
    text += (attributes & 4) ? ", negative" : ", positive";
    text += (attributes & 8) ? ", black and white" : ", colour";
    return text;
}

std::string HexBytes(const std::string& bytes) {
    return icc::HexText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::vector<TagField> OtherHeaderFields(const icc::ProfileHeader& h, const std::string& headerBytes) {
    const std::string reserved = headerBytes.substr(icc::kReservedOffset, icc::kReservedSize);
    return {Text("preferred CMM", SignatureField(h.cmm)),
            Text("primary platform", SignatureField(h.platform)),
            Text("flags", FlagsText(h.flags)),
            Text("device manufacturer", SignatureField(h.manufacturer)),
            Text("device model", SignatureField(h.model)),
            Text("device attributes", AttributesText(h.attributes)),
            Text("rendering intent", IntentText(h.renderingIntent)),
            Numbers("PCS illuminant", {h.illuminant.X(), h.illuminant.Y(), h.illuminant.Z()}),
            Text("creator", SignatureField(h.creator)),
            Text("reserved", reserved == std::string(icc::kReservedSize, '\0') ? std::string("zero") : HexBytes(reserved))};
}

const char* TagProblem(icc::TagPlacement placement) {
    switch (placement) {
        case icc::TagPlacement::kInHeader: return "the tag's data starts inside the 128-byte header";
        case icc::TagPlacement::kInTagTable: return "the tag's data starts inside the tag table";
        case icc::TagPlacement::kPastEnd: return "the tag's data lies outside the file: it ends past the profile's end";
        default: return "";
    }
}

std::string LayoutProblemText(icc::LayoutProblem problem, const icc::ProfileLayout& layout, std::size_t size) {
    switch (problem) {
        case icc::LayoutProblem::kShorterThanHeader:
            return std::to_string(size) + " bytes, shorter than the 128-byte header and the tag count";
        case icc::LayoutProblem::kNoFileSignature: return "no 'acsp' signature at byte 36";
        case icc::LayoutProblem::kDeclaredSizePastFile:
            return "the header declares " + std::to_string(layout.declaredSize) + " bytes, the file holds " + std::to_string(size);
        case icc::LayoutProblem::kDeclaredSizeTooSmall:
            return "the header declares " + std::to_string(layout.declaredSize) + " bytes, which ends before the tag table";
        case icc::LayoutProblem::kTableRunsPastProfile:
            return "the tag table (" + std::to_string(layout.tagCount) + " tags) runs past the end of the profile";
        default: return "";
    }
}

const uint8_t* Data(const std::string& bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

}  // namespace

IccProfile ReadIccProfile(const std::string& bytes, const std::string& source) {
    icc::ProfileLayout layout;
    const icc::LayoutProblem problem = icc::ReadLayout(Data(bytes), bytes.size(), bytes.size(), &layout);
    // show and diff read what they can: a declared size that disagrees with
    // the file is reported, not refused; a table past the file's end is.
    if (problem == icc::LayoutProblem::kShorterThanHeader || problem == icc::LayoutProblem::kNoFileSignature)
        throw InputError(source + ": not an ICC profile: " + LayoutProblemText(problem, layout, bytes.size()));
    if (layout.tagCount > kMaxTags || layout.tableEnd > bytes.size())
        throw InputError(source + ": the tag table (" + std::to_string(layout.tagCount) + " tags) runs past the end of the file");
    icc::ProfileHeader header;
    icc::ReadHeader(Data(bytes), bytes.size(), &header);
    IccProfile profile;
    profile.declaredSize = header.size;
    profile.fileSize = bytes.size();
    profile.version = VersionText(header.version);
    profile.deviceClass = icc::SignatureText(header.deviceClass);
    profile.colourSpace = icc::SignatureText(header.colourSpace);
    profile.pcs = icc::SignatureText(header.pcs);
    profile.dateValid = header.created.IsValid();
    profile.created = DateText(header.created);
    profile.profileId = icc::HexText(header.id);
    profile.idComputed = header.HasProfileId();
    // The ID covers the declared size, or what the file holds of it.
    profile.computedId = icc::HexText(
        icc::ComputeProfileId(Data(bytes), std::min<std::size_t>(header.size, bytes.size())));
    profile.header = bytes.substr(0, icc::kHeaderSize);
    profile.otherHeaderFields = OtherHeaderFields(header, profile.header);

    // Tags are placed against the file itself, as a reader sees them.
    icc::ProfileLayout asRead = layout;
    asRead.declaredSize = static_cast<uint32_t>(std::min<std::size_t>(bytes.size(), UINT32_MAX));
    for (const icc::PlacedTag& placed : icc::ReadTagTable(Data(bytes), bytes.size(), asRead)) {
        IccTag tag;
        tag.signature = icc::SignatureText(placed.entry.signature);
        tag.offset = placed.entry.offset;
        tag.size = placed.entry.size;
        tag.inBounds = placed.placement == icc::TagPlacement::kInside;
        if (tag.inBounds) tag.bytes = bytes.substr(tag.offset, tag.size);
        else tag.problem = TagProblem(placed.placement);
        DecodeTag(tag);
        profile.tags.push_back(tag);
    }
    return profile;
}

std::string ProfileDamage(const std::string& bytes) {
    icc::ProfileLayout layout;
    const icc::LayoutProblem problem = icc::ReadLayout(Data(bytes), bytes.size(), bytes.size(), &layout);
    if (problem != icc::LayoutProblem::kNone) return "the header: " + LayoutProblemText(problem, layout, bytes.size());
    for (const icc::PlacedTag& placed : icc::ReadTagTable(Data(bytes), bytes.size(), layout))
        if (placed.placement != icc::TagPlacement::kInside)
            return "the '" + icc::SignatureText(placed.entry.signature) + "' tag (" + std::to_string(placed.entry.size) +
                   " bytes at " + std::to_string(placed.entry.offset) + "): " + TagProblem(placed.placement) + " (" +
                   std::to_string(layout.declaredSize) + " bytes)";
    return std::string();
}

std::string DeviceClassTitle(const std::string& signature) {
    struct Title {
        const char* signature;
        const char* title;
    };
    static const Title kTitles[] = {{"mntr", "display"}, {"scnr", "input"},      {"prtr", "output"},   {"link", "device link"},
                                    {"spac", "colour space"}, {"abst", "abstract"}, {"nmcl", "named colour"}};
    for (const Title& title : kTitles)
        if (signature == title.signature) return std::string(title.title) + " (" + signature + ")";
    return "'" + signature + "'";
}

std::vector<TagField> HeaderFields(const IccProfile& profile) {
    return {Text("version", profile.version),
            Text("class", DeviceClassTitle(profile.deviceClass)),
            Text("colour space", profile.colourSpace),
            Text("PCS", profile.pcs),
            Numbers("declared size", {static_cast<double>(profile.declaredSize)}),
            Numbers("file size", {static_cast<double>(profile.fileSize)}),
            Text("created", profile.created),
            Text("profile ID", profile.profileId)};
}

std::vector<TagField> AllHeaderFields(const IccProfile& profile) {
    std::vector<TagField> fields = HeaderFields(profile);
    fields.insert(fields.end(), profile.otherHeaderFields.begin(), profile.otherHeaderFields.end());
    return fields;
}

}  // namespace kelvctl

namespace kelvctl {

std::vector<HeaderBytesChange> HeaderBytesChanges(const IccProfile& before, const IccProfile& after) {
    std::vector<HeaderBytesChange> changes;
    for (const icc::HeaderField& field : icc::kHeaderFields) {
        const std::string a = before.header.substr(field.offset, field.size), b = after.header.substr(field.offset, field.size);
        if (a == b) continue;
        const std::string shared = field.name;
        const std::string name = shared == "size" ? "declared size" : shared == "device class" ? "class" : shared;
        changes.push_back({name, HexBytes(a), HexBytes(b)});
    }
    return changes;
}

}  // namespace kelvctl
