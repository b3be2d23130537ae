// For tests linked with the library's core: loads the sibling test doubles
// straight into the process-wide LibrarySet and frees them afterwards.
#pragma once

#include <string>

#include "fakes/fake_control.h"

namespace kelvapi::test {

class FakesInSet {
public:
    // Build outputs of the fakes ("fake_RavoProfyle", ...); empty leaves the
    // module out of the set.
    FakesInSet(const std::string& profile = "fake_RavoProfyle", const std::string& kernel = "fake_RavoChromat");
    ~FakesInSet();
    FakesInSet(const FakesInSet&) = delete;
    FakesInSet& operator=(const FakesInSet&) = delete;

    FakeProfileControl* profile() const { return profile_; }
    FakeKernelControl* kernel() const { return kernel_; }

private:
    FakeProfileControl* profile_ = nullptr;
    FakeKernelControl* kernel_ = nullptr;
};

}  // namespace kelvapi::test
