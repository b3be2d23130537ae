// Shared set-up of the vendor export tests: the library and the fake siblings
// in scratch folders, the fakes' control records, a hook that writes the
// engine's results into the block, and captured standard output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fakes/fake_control.h"
#include "kelvapi.h"
#include "support/scratch_install.h"
#include "support/test_files.h"

namespace kelvapi::test {

enum class Install {
    Fakes,      // all three fakes
    NoEngine,   // the engine library missing
    NoKelvapi,  // an engine library without its KELVAPI export
};

// One install of each kind per test program, laid out on first use.
ScratchInstall& InstallOf(Install kind);

// The fakes' control records in that install, reset.
FakeEngineControl& ResetEngine(ScratchInstall& install);
FakeProfileControl& ResetProfile(ScratchInstall& install);
FakeKernelControl& ResetKernel(ScratchInstall& install);

// What the fake engine writes into the block on every call (none by default).
void SetEngineFill(std::function<void(EngineBlock&)> fill);

// Settings a host would send without a gamut: UIGain 1, GamutMode 0xFFFF,
// description words "A" and "B", no profile.
ColorSettings PlainSettings();

// The log folder cannot be made for the object's lifetime, so the log cannot
// be reset: the library makes a missing folder, so a plain file stands in
// its place.
class LogFolderMissing {
public:
    LogFolderMissing();
    ~LogFolderMissing();
};

// Captured standard output as lines (with their "\n"), without the loader's
// own "Get dll path"/"Get dll folder" lines, whose text depends on the folder.
std::vector<std::string> ProgressLines(const std::string& captured);

// Bytes of a value or an area, for bit-for-bit comparisons.
std::vector<unsigned char> BytesOf(const void* data, std::size_t size);

}  // namespace kelvapi::test
