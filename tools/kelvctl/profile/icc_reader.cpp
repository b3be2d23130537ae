#include "tools/kelvctl/profile/icc_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "tools/kelvctl/profile/md5.h"
#include "tools/kelvctl/panel/panel.h"
#include "tools/kelvctl/io/utf8.h"

namespace kelvctl {

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr uint32_t kMaxTags = 4096;

// Bounds-checked big-endian reads of one block of bytes.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool Has(std::size_t at, std::size_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }
    uint8_t U8(std::size_t at) const { return static_cast<uint8_t>(bytes_[at]); }
    uint16_t U16(std::size_t at) const { return static_cast<uint16_t>(U8(at) << 8 | U8(at + 1)); }
    uint32_t U32(std::size_t at) const {
        return static_cast<uint32_t>(U8(at)) << 24 | static_cast<uint32_t>(U8(at + 1)) << 16 |
               static_cast<uint32_t>(U8(at + 2)) << 8 | U8(at + 3);
    }
    double S15Fixed16(std::size_t at) const { return static_cast<int32_t>(U32(at)) / 65536.0; }
    std::string Signature(std::size_t at) const {
        std::string text = bytes_.substr(at, 4);
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
        return text;
    }
    std::size_t size() const { return bytes_.size(); }

private:
    const std::string& bytes_;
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

struct TypeDecoder {
    const char* type;
    Decoder decode;
};

const TypeDecoder kDecoders[] = {
    {"mluc", DecodeMluc}, {"desc", DecodeTextDescription}, {"text", DecodeText},     {"XYZ ", DecodeXyz},
    {"sf32", DecodeSf32}, {"curv", DecodeCurve},           {"para", DecodeParametric}, {"MHC2", DecodeMhc2},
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

std::string Version(const Reader& r) {
    return std::to_string(r.U8(8)) + "." + std::to_string(r.U8(9) >> 4) + "." + std::to_string(r.U8(9) & 0x0F);
}

std::string Date(const Reader& r) {
    char text[40];
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", r.U16(24), r.U16(26), r.U16(28), r.U16(30), r.U16(32),
                  r.U16(34));
    return text;
}

// The MD5 of the profile with the flags, rendering intent and ID zeroed,
// over its declared size; a size field that ends inside the header leaves
// fewer bytes to zero.
std::string ComputedProfileId(const std::string& bytes, uint32_t declaredSize) {
    std::string copy = bytes.substr(0, std::min<std::size_t>(declaredSize, bytes.size()));
    const std::pair<std::size_t, std::size_t> zeroed[] = {{44, 48}, {64, 68}, {84, 100}};
    for (const auto& field : zeroed)
        for (std::size_t i = field.first; i < field.second && i < copy.size(); ++i) copy[i] = '\0';
    const auto digest = Md5(copy);
    return HexText(digest.data(), digest.size());
}

}  // namespace

IccProfile ReadIccProfile(const std::string& bytes, const std::string& source) {
    const Reader r(bytes);
    if (!r.Has(0, kHeaderSize + 4))
        throw InputError(source + ": not an ICC profile: " + std::to_string(bytes.size()) +
                         " bytes, shorter than the 128-byte header and the tag count");
    if (bytes.compare(36, 4, "acsp") != 0) throw InputError(source + ": not an ICC profile: no 'acsp' signature at byte 36");
    IccProfile profile;
    profile.declaredSize = r.U32(0);
    profile.fileSize = bytes.size();
    profile.version = Version(r);
    profile.deviceClass = r.Signature(12);
    profile.colourSpace = r.Signature(16);
    profile.pcs = r.Signature(20);
    profile.created = Date(r);
    profile.profileId = HexText(reinterpret_cast<const uint8_t*>(bytes.data() + 84), 16);
    profile.idComputed = profile.profileId != std::string(32, '0');
    profile.computedId = ComputedProfileId(bytes, profile.declaredSize);

    const uint32_t count = r.U32(kHeaderSize);
    if (count > kMaxTags || !r.Has(kHeaderSize + 4, static_cast<std::size_t>(count) * 12))
        throw InputError(source + ": the tag table (" + std::to_string(count) + " tags) runs past the end of the file");
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = kHeaderSize + 4 + 12 * static_cast<std::size_t>(i);
        IccTag tag;
        tag.signature = r.Signature(entry);
        tag.offset = r.U32(entry + 4);
        tag.size = r.U32(entry + 8);
        tag.inBounds = r.Has(tag.offset, tag.size) && tag.offset >= kHeaderSize;
        if (tag.inBounds) tag.bytes = bytes.substr(tag.offset, tag.size);
        else tag.problem = "the tag's data lies outside the file";
        DecodeTag(tag);
        profile.tags.push_back(tag);
    }
    return profile;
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

}  // namespace kelvctl
