#include "tools/kelvctl/library/profile_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace kelvctl {

namespace {
// The folder part of a library path, with its separator.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
}  // namespace

#if defined(_WIN32)

std::string ProfileLibraryFileName() { return "RavoProfyle.dll"; }

namespace {
std::wstring Widen(const std::string& narrow) {
    if (narrow.empty()) return std::wstring();
    const int length = MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, &wide[0], length);
    wide.resize(static_cast<std::size_t>(length) - 1);
    return wide;
}
}  // namespace

ProfileLibrary::ProfileLibrary(const KelvapiLibrary& kelvapi) : path_(FolderOf(kelvapi.path()) + ProfileLibraryFileName()) {
    // A full path: the loader's search order plays no part.
    handle_ = reinterpret_cast<void*>(LoadLibraryExW(Widen(path_).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (handle_ == nullptr)
        throw LibraryError("cannot load " + path_ + " (Windows error " + std::to_string(GetLastError()) +
                           "); kelvctl loads the profile library from KELVAPI's folder");
}

ProfileLibrary::~ProfileLibrary() {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

ProfyleCurveEditFn ProfileLibrary::CurveEdit(const char* name) const {
    FARPROC entry = GetProcAddress(static_cast<HMODULE>(handle_), name);
    if (entry == nullptr) throw LibraryError(path_ + " has no export " + name);
    return reinterpret_cast<ProfyleCurveEditFn>(reinterpret_cast<void*>(entry));
}

#else

std::string ProfileLibraryFileName() { return "libRavoProfyle.so"; }

ProfileLibrary::ProfileLibrary(const KelvapiLibrary& kelvapi) : path_(FolderOf(kelvapi.path()) + ProfileLibraryFileName()) {
    handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        throw LibraryError("cannot load " + path_ + " (" + (reason ? reason : "unknown error") +
                           "); kelvctl loads the profile library from KELVAPI's folder");
    }
}

ProfileLibrary::~ProfileLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
}

ProfyleCurveEditFn ProfileLibrary::CurveEdit(const char* name) const {
    void* entry = dlsym(handle_, name);
    if (entry == nullptr) throw LibraryError(path_ + " has no export " + name);
    return reinterpret_cast<ProfyleCurveEditFn>(entry);
}

#endif

}  // namespace kelvctl
