// A library file loaded by its full path (LoadLibraryW / dlopen) for the
// object's lifetime, its exports looked up by name. KELVAPI and the profile
// library are both loaded through it.
#pragma once

#include <stdexcept>
#include <string>

namespace kelvctl {

// A library cannot be loaded, or lacks an export.
class LibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LoadedModule {
public:
    // Loads the file at `path` (UTF-8); throws LibraryError with the loader's
    // reason and `whereFrom`, which says where kelvctl looks for the file.
    LoadedModule(const std::string& path, const std::string& whereFrom);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    const std::string& path() const { return path_; }
    // The export of that name; throws LibraryError when it is missing.
    void* Lookup(const char* name) const;

private:
    std::string path_;
    void* handle_ = nullptr;
};

}  // namespace kelvctl
