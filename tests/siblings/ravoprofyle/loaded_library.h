// The built profile library, loaded once per test program by its path in
// the bin folder, and its three exports.
#pragma once

#include "siblings/ravoprofyle/ravoprofyle.h"
#include "support/host_module.h"
#include "support/scratch_install.h"

namespace ravoprofyle::test {

struct Exports {
    kelvapi::test::HostModule module{kelvapi::test::BinFolder() / kelvapi::test::ModuleFileName("RavoProfyle")};
    RavoProfylePreOpenIcmFn preOpen = module.Get<RavoProfylePreOpenIcmFn>("PreOpenICM");
    RavoProfyleChangeDescriptionFn changeDescription =
        module.Get<RavoProfyleChangeDescriptionFn>("changeDescription");
    RavoProfyleAddMhc2Fn addMhc2 = module.Get<RavoProfyleAddMhc2Fn>("addMHC2");
};

inline Exports& Library() {
    static Exports exports;
    return exports;
}

}  // namespace ravoprofyle::test
