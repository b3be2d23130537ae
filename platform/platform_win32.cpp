// The platform layer on Windows: the module loader, CopyFileW and the fixed
// paths of a Windows installation.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <io.h>

#include <cstdio>
#include <cwchar>

#include "platform/platform.h"

namespace kelvapi::platform {

const wchar_t* SiblingFileName(Sibling sibling) {
    switch (sibling) {
        case Sibling::Engine: return L"RavoLumora.dll";
        case Sibling::Profile: return L"RavoProfyle.dll";
        case Sibling::Kernel: return L"RavoChromat.dll";
    }
    return L"";
}

bool OwnModulePath(std::wstring& path) {
    HMODULE self = nullptr;
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(&OwnModulePath), &self)) return false;
    wchar_t buffer[kMaxWidePath] = {};
    const DWORD length = GetModuleFileNameW(self, buffer, static_cast<DWORD>(kMaxWidePath));
    // A cut path would name the wrong folder: count it as not found.
    if (length == 0 || length >= kMaxWidePath) return false;
    path.assign(buffer, length);
    return true;
}

wchar_t PathSeparator() { return L'\\'; }

void SetLibrarySearchFolder(const wchar_t* folder) { SetDllDirectoryW(folder); }

namespace {
bool IsAbsolute(const std::wstring& path) {
    return (path.size() > 2 && path[1] == L':') || (path.size() > 1 && path[0] == L'\\' && path[1] == L'\\');
}
}  // namespace

ModuleHandle LoadModule(const std::wstring& pathOrName) {
    // A full path is loaded as it stands; its own dependencies are searched
    // for in its folder first.
    if (IsAbsolute(pathOrName))
        return reinterpret_cast<ModuleHandle>(LoadLibraryExW(pathOrName.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    return reinterpret_cast<ModuleHandle>(LoadLibraryW(pathOrName.c_str()));
}

void* FindEntryPoint(ModuleHandle module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void ReleaseModule(ModuleHandle module) {
    if (module != nullptr) FreeLibrary(static_cast<HMODULE>(module));
}

bool FileExists(const wchar_t* path) { return _waccess(path, 0) == 0; }

bool CopyFileOverwriting(const wchar_t* source, const wchar_t* destination) {
    return CopyFileW(source, destination, FALSE) != 0;
}

bool NarrowToWide(const char* text, wchar_t* out, std::size_t capacity) {
    if (capacity == 0) return false;
    out[0] = L'\0';
    if (text == nullptr || text[0] == '\0') return true;
    const int written = MultiByteToWideChar(CP_ACP, 0, text, -1, out, static_cast<int>(capacity));
    if (written <= 0) {
        out[0] = L'\0';
        return false;
    }
    return true;
}

std::wstring NarrowToWide(const char* text) {
    if (text == nullptr || text[0] == '\0') return std::wstring();
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    wide.resize(static_cast<std::size_t>(length) - 1);
    return wide;
}

std::string WideToNarrow(const wchar_t* text) {
    if (text == nullptr || text[0] == L'\0') return std::string();
    const int length = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &narrow[0], length, nullptr, nullptr);
    narrow.resize(static_cast<std::size_t>(length) - 1);
    return narrow;
}

void PrintOutWide(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfwprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}

bool ToLocalTime(std::time_t time, std::tm& out) { return localtime_s(&out, &time) == 0; }

const char* LogFilePath() { return "C:\\ProgramData\\Ravo\\Ravo Corvane\\log\\KELVAPI_Log.txt"; }
const char* BackupFolder() { return "C:\\Windows\\System32\\spool\\drivers\\color\\RavoICM\\"; }

// The log folder belongs to the installer on Windows.

}  // namespace kelvapi::platform
