#include "tools/kelvctl/library/loaded_module.h"

#if defined(_WIN32)
#include <windows.h>

#include "tools/kelvctl/io/utf8.h"
#else
#include <dlfcn.h>
#endif

namespace kelvctl {

#if defined(_WIN32)

namespace {
HMODULE LoadByFullPath(const std::string& path, std::string& reason) {
    std::wstring wide;
    if (!WideFromUtf8(path, wide)) {
        reason = "the path is not valid UTF-8";
        return nullptr;
    }
    HMODULE module = LoadLibraryW(wide.c_str());
    if (module == nullptr) reason = "Windows error " + std::to_string(GetLastError());
    return module;
}
}  // namespace

LoadedModule::LoadedModule(const std::string& path, const std::string& whereFrom) : path_(path) {
    std::string reason;
    handle_ = reinterpret_cast<void*>(LoadByFullPath(path_, reason));
    if (handle_ == nullptr) throw LibraryError("cannot load " + path_ + " (" + reason + "); " + whereFrom);
}

LoadedModule::~LoadedModule() {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* LoadedModule::Lookup(const char* name) const {
    void* entry = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
    if (entry == nullptr) throw LibraryError(path_ + " has no export " + name);
    return entry;
}

#else

LoadedModule::LoadedModule(const std::string& path, const std::string& whereFrom) : path_(path) {
    handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        throw LibraryError("cannot load " + path_ + " (" + (reason ? reason : "unknown error") + "); " + whereFrom);
    }
}

LoadedModule::~LoadedModule() {
    if (handle_ != nullptr) dlclose(handle_);
}

void* LoadedModule::Lookup(const char* name) const {
    void* entry = dlsym(handle_, name);
    if (entry == nullptr) throw LibraryError(path_ + " has no export " + name);
    return entry;
}

#endif

}  // namespace kelvctl
