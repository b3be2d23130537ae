#include "support/host_module.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace kelvapi::test {

#if defined(_WIN32)
HostModule::HostModule(const std::filesystem::path& path)
    : handle_(reinterpret_cast<void*>(LoadLibraryW(path.wstring().c_str()))) {}
HostModule::~HostModule() {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}
void* HostModule::Symbol(const char* name) const {
    if (handle_ == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}
#else
HostModule::HostModule(const std::filesystem::path& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
HostModule::~HostModule() {
    if (handle_ != nullptr) dlclose(handle_);
}
void* HostModule::Symbol(const char* name) const {
    if (handle_ == nullptr) return nullptr;
    return dlsym(handle_, name);
}
#endif

bool IsModuleLoaded(const std::filesystem::path& path) {
#if defined(_WIN32)
    return GetModuleHandleW(path.wstring().c_str()) != nullptr;
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
#endif
}

}  // namespace kelvapi::test
