#include "fakes_in_set.h"

#include <cstring>
#include <stdexcept>

#include "kelvapi/bridge/library_set.h"
#include "platform/platform.h"
#include "support/scratch_install.h"

namespace kelvapi::test {

namespace {
platform::ModuleHandle LoadFake(const std::string& name) {
    if (name.empty()) return nullptr;
    const std::filesystem::path path = BuildOutputPath(name);
    platform::ModuleHandle module = platform::LoadModule(path.wstring());
    if (module == nullptr) throw std::runtime_error("cannot load " + path.string());
    return module;
}

template <typename Control>
Control* ControlOf(platform::ModuleHandle module, const char* name) {
    if (module == nullptr) return nullptr;
    typedef Control* (*ControlFn)();
    ControlFn control = reinterpret_cast<ControlFn>(platform::FindEntryPoint(module, name));
    if (control == nullptr) return nullptr;
    Control* record = control();
    std::memset(static_cast<void*>(record), 0, sizeof(Control));
    return record;
}
}  // namespace

FakesInSet::FakesInSet(const std::string& profile, const std::string& kernel) {
    UnloadColorLibraries();
    LibrarySet& set = EnsureLibrarySet();
    set.profileModule = LoadFake(profile);
    set.kernelModule = LoadFake(kernel);
    profile_ = ControlOf<FakeProfileControl>(set.profileModule, "FakeProfile_Control");
    kernel_ = ControlOf<FakeKernelControl>(set.kernelModule, "FakeKernel_Control");
}

FakesInSet::~FakesInSet() { UnloadColorLibraries(); }

}  // namespace kelvapi::test
