// Loads a library as a host does (LoadLibraryW / dlopen) and looks its
// exports up by name. Frees it when it goes out of scope.
#pragma once

#include <filesystem>
#include <string>

namespace kelvapi::test {

class HostModule {
public:
    explicit HostModule(const std::filesystem::path& path);
    ~HostModule();
    HostModule(const HostModule&) = delete;
    HostModule& operator=(const HostModule&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    void* Symbol(const char* name) const;

    template <typename Fn>
    Fn Get(const char* name) const {
        return reinterpret_cast<Fn>(Symbol(name));
    }

private:
    void* handle_ = nullptr;
};

}  // namespace kelvapi::test

namespace kelvapi::test {
// True while the module at this path is loaded in the process.
bool IsModuleLoaded(const std::filesystem::path& path);
}  // namespace kelvapi::test
