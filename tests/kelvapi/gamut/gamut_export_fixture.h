// The gamut stage as a host meets it: KELVAPI and the sibling doubles in a
// scratch folder, their control records, a profile file and host settings.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_control.h"
#include "gamut_test_support.h"
#include "kelvapi.h"
#include "support/log_file.h"
#include "support/scratch_install.h"
#include "support/test_files.h"

namespace kelvapi::test {

class GamutExportTest : public ::testing::Test {
protected:
    void Install(const std::string& scenario, const SiblingChoice& siblings = SiblingChoice()) {
        EnsureLogFolder();
        scratch_ = std::make_unique<ScratchInstall>("gamut_" + scenario, siblings);
        ASSERT_TRUE(scratch_->Library().loaded()) << scratch_->LibraryPath();
        if (siblings.engine.rfind("fake_", 0) == 0) {
            engine_ = scratch_->Sibling("RavoLumora").Get<FakeEngineControlFn>("FakeEngine_Control")();
            std::memset(engine_, 0, sizeof(*engine_));
        }
        if (siblings.profile.rfind("fake_", 0) == 0) {
            profile_ = scratch_->Sibling("RavoProfyle").Get<FakeProfileControlFn>("FakeProfile_Control")();
            std::memset(profile_, 0, sizeof(*profile_));
        }
        if (siblings.kernel.rfind("fake_", 0) == 0) {
            kernel_ = scratch_->Sibling("RavoChromat").Get<FakeKernelControlFn>("FakeKernel_Control")();
            std::memset(kernel_, 0, sizeof(*kernel_));
        }
        dataFolder_ = FreshFolder("gamut_" + scenario + "_data");
        profilePath_ = NarrowPath(dataFolder_ / (scenario + ".icm"));
    }

    template <typename Fn>
    Fn Export(const char* name) {
        Fn fn = scratch_->Library().Get<Fn>(name);
        EXPECT_NE(fn, nullptr) << name;
        return fn;
    }

    ColorSettings HostSettings(uint32_t gamutMode) const { return GamutHostSettings(gamutMode, profilePath_.c_str()); }

    // KELVAPI_WIN as a host calls it.
    int32_t RunWin(int32_t mode, ColorSettings& settings) {
        RampResultU16 result{};
        return Export<KelvapiRampFn>("KELVAPI_WIN")(mode, &settings, &result.header, nullptr);
    }

    // The log from the gamut stage's first line on.
    static std::vector<std::string> StageMessages() {
        const std::vector<std::string> messages = ReadLogMessages();
        for (std::size_t i = 0; i < messages.size(); ++i)
            if (messages[i].rfind("Param: ", 0) == 0) return std::vector<std::string>(messages.begin() + i, messages.end());
        return std::vector<std::string>();
    }

    std::vector<int32_t> ProfileCalls() const {
        std::vector<int32_t> calls;
        for (int i = 0; i < profile_->callCount && i < kFakeMaxCalls; ++i) calls.push_back(profile_->calls[i].function);
        return calls;
    }

    std::unique_ptr<ScratchInstall> scratch_;
    FakeEngineControl* engine_ = nullptr;
    FakeProfileControl* profile_ = nullptr;
    FakeKernelControl* kernel_ = nullptr;
    std::filesystem::path dataFolder_;
    std::string profilePath_;
};

}  // namespace kelvapi::test
