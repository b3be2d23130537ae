// The calls both benchmark programs time, built once for the native Google
// Benchmark program and the Windows loop under Wine: every ramp export
// without a gamut and with the sRGB gamut on each sample profile, the
// factory entry, CreateGamutMapping and CheckIcmHeader on each sample.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_host.h"
#include "floor_calls.h"
#include "kelvapi.h"

namespace kelvbench {

enum class CallKind { RampNoGamut, RampGamut, Factory, CreateGamutMapping, CheckIcmHeader };

struct ProfileSample {
    std::string label;   // "3KB", "20KB", ...
    std::string source;  // the installed profile, never written
    std::string work;    // the copy the calls edit
    std::string bytes;   // the source's content, for fresh copies
    bool hasProfileId = false;  // bytes 84-99 not all zero: each edit recomputes the MD5
};

struct CallCase {
    std::string name;  // e.g. "WIN/sRGB/3KB"; the programs prefix "ours/", "floor/"
    CallKind kind = CallKind::RampNoGamut;
    int vendor = -1;   // index into the vendor table for the ramp calls
    int profile = -1;  // index into profiles() for the profile calls
    bool floorCounted = false;
    FloorCounts floor;
};

class BenchContext {
public:
    // Lays out the install folder, loads KELVAPI from it, creates the log's
    // folder and the work folder, reads the sample profiles (throws when one
    // is missing).
    BenchContext();

    const std::vector<ProfileSample>& profiles() const { return profiles_; }
    const std::string& logPath() const { return logPath_; }
    const std::string& installFolder() const { return installFolder_; }
    const std::string& workFolder() const { return workFolder_; }

    // Every case, in the order to run them: the calls that unload all they
    // load first, the gamut ramp calls (which leave one reference per
    // sibling loaded, see README) after them.
    std::vector<CallCase> Cases() const;

    // Whether the case edits its profile and needs Prepare per iteration.
    static bool EditsProfile(const CallCase& c);
    // Outside the timed region: a fresh copy of the case's profile; for
    // CreateGamutMapping, which appends to the log without truncating it,
    // an empty log as well.
    void Prepare(const CallCase& c);
    // The call itself.
    int32_t Run(const CallCase& c);
    // One real call, after which the case's floor is counted from the log.
    // Returns the call's status (0 expected).
    int32_t CountFloor(CallCase& c);

    const std::string& PathOf(const CallCase& c) const;
    void FreshCopy(int profile);

private:
    kelvapi::test::ScratchInstall install_;
    std::string installFolder_;
    std::string logPath_;
    std::string workFolder_;
    std::vector<ProfileSample> profiles_;
    std::unique_ptr<KelvapiExports> exports_;
    ColorSettings settings_{};
    std::vector<double> result_;
    uint16_t factoryIn_[3][256] = {};
    uint16_t factoryOut_[3][256] = {};
    MHC2Matrix matrix_{};
    std::string noProfile_;

    void AddLargeSample(const ProfileSample& base, const char* label, std::size_t size, bool keepsProfileId);
};

const char* VendorLabel(int vendor);

}  // namespace kelvbench
