#include "tools/kelvctl/library/profile_library.h"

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
#else
std::string ProfileLibraryFileName() { return "libRavoProfyle.so"; }
#endif

ProfileLibrary::ProfileLibrary(const KelvapiLibrary& kelvapi)
    : module_(FolderOf(kelvapi.path()) + ProfileLibraryFileName(),
              "kelvctl loads the profile library from KELVAPI's folder") {}

ProfyleCurveEditFn ProfileLibrary::CurveEdit(const char* name) const {
    return reinterpret_cast<ProfyleCurveEditFn>(module_.Lookup(name));
}

}  // namespace kelvctl
