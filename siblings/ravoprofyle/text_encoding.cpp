#include "siblings/ravoprofyle/text_encoding.h"

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace ravoprofyle {

#if defined(_WIN32)
std::u16string NarrowToUtf16(const std::string& narrow) {
    if (narrow.empty()) return std::u16string();
    const int size = static_cast<int>(narrow.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, nullptr, 0);
    if (length <= 0) return std::u16string(narrow.size(), u'\uFFFD');
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, &wide[0], length);
    return std::u16string(wide.begin(), wide.end());
}
#else
namespace {

// Decodes one UTF-8 sequence at text[i]; returns its code point or -1 for
// an ill-formed sequence (overlong, surrogate, beyond U+10FFFF, truncated).
long DecodeUtf8(const std::string& text, std::size_t* i) {
    const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(*i);
    int extra = 0;
    long cp = 0;
    long minimum = 0;
    if (lead < 0x80) { ++*i; return lead; }
    if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; minimum = 0x10000; }
    else { ++*i; return -1; }
    std::size_t k = *i + 1;
    for (int n = 0; n < extra; ++n, ++k) {
        if (k >= text.size() || (byte(k) & 0xC0) != 0x80) { *i = k; return -1; }
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    *i = k;
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    return cp;
}

}  // namespace

std::u16string NarrowToUtf16(const std::string& narrow) {
    std::u16string out;
    out.reserve(narrow.size());
    for (std::size_t i = 0; i < narrow.size();) {
        const long cp = DecodeUtf8(narrow, &i);
        if (cp < 0) {
            out.push_back(u'\uFFFD');
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    return out;
}
#endif

std::string Utf16ToAscii(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t unit : text) {
        // A surrogate pair is one character: one '?' for the pair.
        if (unit >= 0xDC00 && unit <= 0xDFFF) continue;
        out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return out;
}

}  // namespace ravoprofyle
