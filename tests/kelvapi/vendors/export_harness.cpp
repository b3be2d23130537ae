#include "export_harness.h"

#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <system_error>

#include "support/log_file.h"

namespace kelvapi::test {

namespace {

std::function<void(EngineBlock&)>& EngineFill() {
    static std::function<void(EngineBlock&)> fill;
    return fill;
}

void RunEngineFill(int32_t, int32_t, EngineBlock* block, void*) {
    if (EngineFill() && block != nullptr) EngineFill()(*block);
}

}  // namespace

ScratchInstall& InstallOf(Install kind) {
    static std::map<Install, std::unique_ptr<ScratchInstall>> installs;
    std::unique_ptr<ScratchInstall>& slot = installs[kind];
    if (!slot) {
        SiblingChoice siblings;
        std::string name = "vendor_exports_fakes";
        if (kind == Install::NoEngine) {
            siblings.engine.clear();
            name = "vendor_exports_no_engine";
        } else if (kind == Install::NoKelvapi) {
            siblings.engine = "fake_RavoLumora_noKELVAPI";
            name = "vendor_exports_no_kelvapi";
        }
        slot = std::make_unique<ScratchInstall>(name, siblings);
    }
    return *slot;
}

FakeEngineControl& ResetEngine(ScratchInstall& install) {
    HostModule& engine = install.Sibling("RavoLumora");
    engine.Get<void (*)()>("FakeEngine_Reset")();
    FakeEngineControl& control = *engine.Get<FakeEngineControlFn>("FakeEngine_Control")();
    control.onCall = &RunEngineFill;
    return control;
}

FakeProfileControl& ResetProfile(ScratchInstall& install) {
    HostModule& profile = install.Sibling("RavoProfyle");
    profile.Get<void (*)()>("FakeProfile_Reset")();
    return *profile.Get<FakeProfileControlFn>("FakeProfile_Control")();
}

FakeKernelControl& ResetKernel(ScratchInstall& install) {
    HostModule& kernel = install.Sibling("RavoChromat");
    kernel.Get<void (*)()>("FakeKernel_Reset")();
    return *kernel.Get<FakeKernelControlFn>("FakeKernel_Control")();
}

void SetEngineFill(std::function<void(EngineBlock&)> fill) { EngineFill() = std::move(fill); }

ColorSettings PlainSettings() {
    ColorSettings settings;
    std::memset(&settings, 0, sizeof(settings));
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 256; ++i) settings.inputRamp[channel][i] = static_cast<uint16_t>(i * 256);
    settings.descriptionWord1 = "A";
    settings.descriptionWord2 = "B";
    settings.UIGain = 1.0;
    settings.lutDcModeScale = 1.0;
    settings.GamutMode = KELVAPI_GAMUT_NONE;
    return settings;
}

LogFolderMissing::LogFolderMissing() {
    std::error_code ignored;
    const std::filesystem::path folder = LogFilePath().parent_path();
    std::filesystem::remove_all(folder, ignored);
    WriteFileBytes(folder, "not a folder");
}

LogFolderMissing::~LogFolderMissing() {
    std::error_code ignored;
    std::filesystem::remove(LogFilePath().parent_path(), ignored);
    EnsureLogFolder();
}

std::vector<std::string> ProgressLines(const std::string& captured) {
    std::vector<std::string> lines;
    std::istringstream in(captured);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("Get dll path", 0) == 0 || line.rfind("Get dll folder", 0) == 0) continue;
        lines.push_back(line + "\n");
    }
    return lines;
}

std::vector<unsigned char> BytesOf(const void* data, std::size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

}  // namespace kelvapi::test
