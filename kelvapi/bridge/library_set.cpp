// Locating, loading and unloading the three sibling libraries.
#include "kelvapi/bridge/library_set.h"

#include <memory>
#include <string>

#include "kelvapi/common/status.h"

namespace kelvapi {

namespace {

// The one set of the process. Left in place, with its modules, by every call
// that ends early; the next call reuses it.
std::unique_ptr<LibrarySet>& ProcessLibrarySet() {
    static std::unique_ptr<LibrarySet> set;
    return set;
}

// The folder of this library, without a trailing separator; empty when the
// library's own path is unknown, in which case the siblings are loaded by
// their plain names through the standard search order.
std::wstring FindOwnFolder() {
    std::wstring path;
    if (!platform::OwnModulePath(path)) {
        platform::PrintOut("Get dll path failed...\n");
        platform::SetLibrarySearchFolder(nullptr);
        return std::wstring();
    }
    platform::PrintOutWide(L"Get dll path: [%ls]\n", path.c_str());
    const std::size_t cut = path.find_last_of(platform::PathSeparator());
    std::wstring folder = cut == std::wstring::npos ? path : path.substr(0, cut);
    platform::PrintOutWide(L"Get dll folder: [%ls]\n", folder.c_str());
    platform::SetLibrarySearchFolder(folder.c_str());
    if (cut == std::wstring::npos) return std::wstring();
    return folder;
}

// Each sibling by its full path in our own folder, so that a same-named file
// in the host's folder or the current folder is never loaded in its place.
platform::ModuleHandle LoadSibling(const std::wstring& folder, platform::Sibling sibling) {
    const wchar_t* name = platform::SiblingFileName(sibling);
    if (folder.empty()) return platform::LoadModule(name);
    return platform::LoadModule(folder + platform::PathSeparator() + name);
}

template <typename Fn>
Fn LookUp(platform::ModuleHandle LibrarySet::*module, Fn LibrarySet::*slot, const char* name) {
    LibrarySet* set = CurrentLibrarySet();
    if (set == nullptr || set->*module == nullptr) return nullptr;
    Fn found = reinterpret_cast<Fn>(platform::FindEntryPoint(set->*module, name));
    set->*slot = found;
    return found;
}

}  // namespace

LibrarySet* CurrentLibrarySet() { return ProcessLibrarySet().get(); }

LibrarySet& EnsureLibrarySet() {
    std::unique_ptr<LibrarySet>& set = ProcessLibrarySet();
    if (!set) set = std::make_unique<LibrarySet>();
    return *set;
}

int32_t LoadColorLibraries() {
    LibrarySet& set = EnsureLibrarySet();
    const std::wstring folder = FindOwnFolder();
    set.engineModule = LoadSibling(folder, platform::Sibling::Engine);
    if (set.engineModule == nullptr) return ERR_LIBRARY_UNAVAILABLE;
    set.profileModule = LoadSibling(folder, platform::Sibling::Profile);
    if (set.profileModule == nullptr) return ERR_LIBRARY_UNAVAILABLE;
    set.kernelModule = LoadSibling(folder, platform::Sibling::Kernel);
    if (set.kernelModule == nullptr) return ERR_LIBRARY_UNAVAILABLE;
    platform::SetLibrarySearchFolder(nullptr);
    return STATUS_OK;
}

void UnloadColorLibraries() {
    std::unique_ptr<LibrarySet>& set = ProcessLibrarySet();
    if (!set) return;
    platform::ReleaseModule(set->engineModule);
    platform::ReleaseModule(set->profileModule);
    platform::ReleaseModule(set->kernelModule);
    set.reset();
}

KelvapiEngineFn LookUpKelvapi() { return LookUp(&LibrarySet::engineModule, &LibrarySet::KELVAPI, "KELVAPI"); }
KelvapiEngineGvFn LookUpKelvapiGv() {
    return LookUp(&LibrarySet::engineModule, &LibrarySet::KELVAPI_GV, "KELVAPI_GV");
}
PreOpenIcmFn LookUpPreOpenIcm() {
    return LookUp(&LibrarySet::profileModule, &LibrarySet::PreOpenICM, "PreOpenICM");
}
ChangeDescriptionFn LookUpChangeDescription() {
    return LookUp(&LibrarySet::profileModule, &LibrarySet::changeDescription, "changeDescription");
}
AddMhc2Fn LookUpAddMhc2() { return LookUp(&LibrarySet::profileModule, &LibrarySet::addMHC2, "addMHC2"); }
GetCscMatrixAllFn LookUpGetCscMatrixAll() {
    return LookUp(&LibrarySet::kernelModule, &LibrarySet::GetCscMatrixAll, "GetCscMatrixAll");
}

}  // namespace kelvapi
