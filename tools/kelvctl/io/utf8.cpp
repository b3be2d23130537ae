#include "tools/kelvctl/io/utf8.h"

#include <cstdlib>
#include <memory>

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#endif

namespace kelvctl {

#if defined(_WIN32)

bool WideFromUtf8(const std::string& text, std::wstring& wide) {
    wide.clear();
    if (text.empty()) return true;
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return false;
    wide.resize(static_cast<std::size_t>(length));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &wide[0], length) == length;
}

bool Utf8FromWide(const std::wstring& wide, std::string& text) {
    text.clear();
    if (wide.empty()) return true;
    const int length =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) return false;
    text.resize(static_cast<std::size_t>(length));
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()), &text[0], length, nullptr,
                               nullptr) == length;
}

namespace {
struct LocalFreeDeleter {
    void operator()(wchar_t** block) const { LocalFree(block); }
};
}  // namespace

bool CommandLineArguments(int, char**, std::vector<std::string>& out) {
    out.clear();
    int count = 0;
    wchar_t** raw = CommandLineToArgvW(GetCommandLineW(), &count);
    if (raw == nullptr) return false;
    const std::unique_ptr<wchar_t*, LocalFreeDeleter> wide(raw);
    for (int i = 1; i < count; ++i) {
        std::string argument;
        if (!Utf8FromWide(raw[i], argument)) return false;
        out.push_back(std::move(argument));
    }
    return true;
}

std::string EnvironmentUtf8(const char* name) {
    std::wstring wideName;
    if (!WideFromUtf8(name, wideName)) return std::string();
    const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (needed == 0) return std::string();
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), &value[0], needed);
    if (length == 0 || length >= needed) return std::string();
    value.resize(length);
    std::string text;
    return Utf8FromWide(value, text) ? text : std::string();
}

#else

std::string EnvironmentUtf8(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool CommandLineArguments(int argc, char** argv, std::vector<std::string>& out) {
    out.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    return true;
}

#endif

}  // namespace kelvctl
