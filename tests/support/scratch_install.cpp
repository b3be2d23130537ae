#include "support/scratch_install.h"

#include <stdexcept>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace kelvapi::test {

std::string ModuleFileName(const std::string& baseName) {
#if defined(_WIN32)
    return baseName + ".dll";
#else
    return "lib" + baseName + ".so";
#endif
}

fs::path TestProgramFolder() {
#if defined(_WIN32)
    wchar_t buffer[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(sizeof(buffer) / sizeof(buffer[0])));
    return fs::path(buffer).parent_path();
#else
    return fs::canonical("/proc/self/exe").parent_path();
#endif
}

// The build's folders are named relative to the test program's, so the same
// relation holds for the paths Wine shows.
fs::path BinFolder() { return (TestProgramFolder() / KELVAPI_TEST_RELEASE_BIN_FROM_TESTS).lexically_normal(); }

fs::path ScratchRoot() { return (TestProgramFolder() / KELVAPI_TEST_SCRATCH_FROM_TESTS).lexically_normal(); }

fs::path BuildOutputPath(const std::string& baseName) {
    static const char* const kShipped[] = {"KELVAPI", "RavoLumora", "RavoProfyle", "RavoChromat"};
    for (const char* shipped : kShipped)
        if (baseName == shipped) return BinFolder() / ModuleFileName(baseName);
    return (TestProgramFolder() / KELVAPI_TEST_MODULES_FROM_TESTS).lexically_normal() / ModuleFileName(baseName);
}

namespace {
void CopyInto(const fs::path& folder, const std::string& sourceBase, const std::string& targetBase) {
    if (sourceBase.empty()) return;
    fs::path source = BuildOutputPath(sourceBase);
    if (!fs::exists(source)) throw std::runtime_error("missing build output " + source.string());
    fs::copy_file(source, folder / ModuleFileName(targetBase), fs::copy_options::overwrite_existing);
}
}  // namespace

ScratchInstall::ScratchInstall(const std::string& scenario, const SiblingChoice& siblings) {
    folder_ = ScratchRoot() / scenario;
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    fs::create_directories(folder_);
    CopyInto(folder_, "KELVAPI", "KELVAPI");
    CopyInto(folder_, siblings.engine, "RavoLumora");
    CopyInto(folder_, siblings.profile, "RavoProfyle");
    CopyInto(folder_, siblings.kernel, "RavoChromat");
    RegisterScratch(folder_);
}

// The modules are released here, before the folder holding them goes.
ScratchInstall::~ScratchInstall() {
    library_.reset();
    engine_.reset();
    profile_.reset();
    kernel_.reset();
}

fs::path ScratchInstall::LibraryPath() const { return folder_ / ModuleFileName("KELVAPI"); }

fs::path ScratchInstall::SiblingPath(const std::string& realBaseName) const {
    return folder_ / ModuleFileName(realBaseName);
}

HostModule& ScratchInstall::Library() {
    if (!library_) library_ = std::make_unique<HostModule>(LibraryPath());
    return *library_;
}

HostModule& ScratchInstall::Sibling(const std::string& realBaseName) {
    std::unique_ptr<HostModule>* slot = &engine_;
    if (realBaseName == "RavoProfyle") slot = &profile_;
    if (realBaseName == "RavoChromat") slot = &kernel_;
    if (!*slot) *slot = std::make_unique<HostModule>(SiblingPath(realBaseName));
    return **slot;
}

}  // namespace kelvapi::test
