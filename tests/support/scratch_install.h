// A scratch folder per test scenario holding the library and the chosen
// siblings under their real file names, so that a test loads the library
// from there exactly as a host does.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/host_module.h"

namespace kelvapi::test {

// "KELVAPI" -> "KELVAPI.dll" on Windows, "libKELVAPI.so" on POSIX.
std::string ModuleFileName(const std::string& baseName);

// The build's bin folder: the shipped binaries only (KELVAPI, the three real
// siblings, kelvctl). Test programs run from the test tree's own bin folder.
std::filesystem::path BinFolder();

// The folder of the running test program (build/<tree>/tests/bin).
std::filesystem::path TestProgramFolder();

// The test tree's scratch root (build/<tree>/tests/scratch).
std::filesystem::path ScratchRoot();

// Where a build output lives: the shipped modules (KELVAPI and the three real
// siblings) in bin/, every test-only module (fake_*, faulty_*) in the test
// tree's module folder.
std::filesystem::path BuildOutputPath(const std::string& baseName);

// Marks a scratch folder as the current test's: it is removed once the test
// (or, made outside a test, its suite or the whole program) has passed, and
// kept for a look when it failed.
void RegisterScratch(const std::filesystem::path& folder);

// Which build output stands in for each sibling; an empty name leaves that
// sibling out. "fake_RavoLumora" is the test double, "RavoLumora" the real one.
struct SiblingChoice {
    std::string engine = "fake_RavoLumora";
    std::string profile = "fake_RavoProfyle";
    std::string kernel = "fake_RavoChromat";
};

class ScratchInstall {
public:
    // Lays out <scratch root>/<scenario>/ anew.
    ScratchInstall(const std::string& scenario, const SiblingChoice& siblings = SiblingChoice());
    ~ScratchInstall();
    ScratchInstall(const ScratchInstall&) = delete;
    ScratchInstall& operator=(const ScratchInstall&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path LibraryPath() const;
    std::filesystem::path SiblingPath(const std::string& realBaseName) const;

    // KELVAPI loaded from the folder (kept loaded for the scenario).
    HostModule& Library();
    // A sibling loaded from the folder: the same instance KELVAPI gets.
    HostModule& Sibling(const std::string& realBaseName);

private:
    std::filesystem::path folder_;
    std::unique_ptr<HostModule> library_;
    std::unique_ptr<HostModule> engine_;
    std::unique_ptr<HostModule> profile_;
    std::unique_ptr<HostModule> kernel_;
};

}  // namespace kelvapi::test
