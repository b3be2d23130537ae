#include "bench_host.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "support/log_file.h"

namespace kelvbench {

const char* const kSiblingBaseNames[3] = {"RavoLumora", "RavoProfyle", "RavoChromat"};

kelvapi::test::SiblingChoice RealSiblings() {
    kelvapi::test::SiblingChoice real;
    real.engine = kSiblingBaseNames[0];
    real.profile = kSiblingBaseNames[1];
    real.kernel = kSiblingBaseNames[2];
    return real;
}

namespace {
template <typename Fn>
Fn Required(const kelvapi::test::HostModule& module, const char* name) {
    void* entry = module.Symbol(name);
    if (entry == nullptr) throw std::runtime_error(std::string("KELVAPI has no export ") + name);
    return reinterpret_cast<Fn>(entry);
}
}  // namespace

KelvapiExports::KelvapiExports(const kelvapi::test::HostModule& module) {
    if (!module.loaded()) throw std::runtime_error("KELVAPI did not load from the install folder");
    const char* rampNames[6] = {"KELVAPI_WIN", "KELVAPI_CUI", "KELVAPI_AMD", "KELVAPI_NV", "KELVAPI_IGCL", "KELVAPI_QCOM"};
    for (int i = 0; i < 6; ++i) ramp[i] = Required<KelvapiRampFn>(module, rampNames[i]);
    factory = Required<KelvapiFactoryFn>(module, "KELVAPI_Factory");
    createGamutMapping = Required<KelvapiCreateGamutMappingFn>(module, "CreateGamutMapping");
    checkIcmHeader = Required<KelvapiCheckIcmHeaderFn>(module, "CheckIcmHeader");
}

bool TruncateFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

int CountLogRecords(const std::string& logText) {
    return static_cast<int>(kelvapi::test::SplitLogRecords(logText).size());
}

int CountOccurrences(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + what.size())) ++count;
    return count;
}

int GuardedMain(const char* program, int (*body)(int, char**), int argc, char** argv) {
    try {
        return body(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return 1;
    }
}

}  // namespace kelvbench
