// A host's view of the library for the export tests: the library and the
// fake siblings in a scratch folder, the fakes' control records, and a
// settings record with recognisable values.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "fakes/fake_control.h"
#include "kelvapi.h"
#include "support/log_file.h"
#include "support/scratch_install.h"

namespace kelvapi::test {

inline ColorSettings MakeHostSettings(uint32_t gamutMode = KELVAPI_GAMUT_NONE) {
    ColorSettings settings;
    std::memset(&settings, 0, sizeof(settings));
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) settings.inputRamp[c][i] = static_cast<uint16_t>(i * 257);
    const double srgb[12] = {0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192,
                             0.1805, 0.0722, 0.9505, 0.9505, 1.0,    1.089};
    std::memcpy(settings.panelXYZ, srgb, sizeof(srgb));
    settings.UIGain = 2.0;
    settings.lutDcModeScale = 1.0;
    settings.GamutMode = gamutMode;
    return settings;
}

class ExportTest : public ::testing::Test {
protected:
    void Install(const std::string& scenario, const SiblingChoice& siblings = SiblingChoice()) {
        EnsureLogFolder();
        scratch_ = std::make_unique<ScratchInstall>(scenario, siblings);
        ASSERT_TRUE(scratch_->Library().loaded()) << scratch_->LibraryPath();
        if (!siblings.engine.empty() && siblings.engine.rfind("fake_", 0) == 0) {
            engine_ = scratch_->Sibling("RavoLumora").Get<FakeEngineControlFn>("FakeEngine_Control")();
            std::memset(engine_, 0, sizeof(*engine_));
        }
    }

    KelvapiRampFn Ramp(const char* name) {
        auto fn = scratch_->Library().Get<KelvapiRampFn>(name);
        EXPECT_NE(fn, nullptr) << name;
        return fn;
    }

    std::unique_ptr<ScratchInstall> scratch_;
    FakeEngineControl* engine_ = nullptr;
};

}  // namespace kelvapi::test
