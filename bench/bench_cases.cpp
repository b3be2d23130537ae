#include "bench_cases.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "icc/md5.h"
#include "support/log_file.h"
#include "support/test_files.h"

#if defined(_WIN32)
#include <io.h>
#define KELVBENCH_DUP _dup
#define KELVBENCH_DUP2 _dup2
#define KELVBENCH_CLOSE _close
#define KELVBENCH_FILENO _fileno
#else
#include <unistd.h>
#define KELVBENCH_DUP dup
#define KELVBENCH_DUP2 dup2
#define KELVBENCH_CLOSE close
#define KELVBENCH_FILENO fileno
#endif

namespace fs = std::filesystem;

namespace kelvbench {

namespace {

const char* const kVendorLabels[6] = {"WIN", "CUI", "AMD", "NV", "IGCL", "QCOM"};

// The Display P3 laptop panel of examples/panels: X, Y, Z of red, green,
// blue and white.
const double kPanelXyz[12] = {0.479724, 0.226131, 0.000141, 0.267746, 0.695032, 0.043786,
                              0.200700, 0.078837, 1.056683, 0.948171, 1.000000, 1.100610};

constexpr int32_t kRampMode = 2;
constexpr double kKelvin = 4500.0;

const char* const kPermissionRecord = "[LowerFilePermission] File exists!!!";

std::string WithSeparator(const fs::path& folder) {
    return kelvapi::test::NarrowPath(folder) + static_cast<char>(fs::path::preferred_separator);
}

struct SampleSpec {
    const char* label;
    const char* path;  // POSIX path; Wine sees the root as drive Z:
};

// Real profiles of four sizes, from the packages the tests use.
const SampleSpec kSamples[] = {
    {"3KB", "/usr/share/color/argyll/ref/sRGB.icm"},     // argyll, 3,268 bytes
    {"20KB", "/usr/share/color/icc/colord/sRGB.icc"},    // colord-data, 20,420 bytes
    {"154KB", "/usr/share/color/icc/LCMSLABI.ICM"},      // icc-profiles-free, 154,327 bytes
    {"432KB", "/usr/share/color/icc/ITULab.icc"},        // icc-profiles-free, 431,756 bytes
};

// The large samples: the colord sRGB profile (it carries a profile ID) with a
// private tag that brings it to 4 or 32 MiB; the largest once more with its
// ID cleared, so both kinds are timed at the largest size.
struct LargeSpec {
    const char* label;
    std::size_t size;
    bool keepsProfileId;
};
const LargeSpec kLargeSamples[] = {
    {"4MB", std::size_t{4} << 20, true},
    {"32MB", std::size_t{32} << 20, true},
    {"32MB-noID", std::size_t{32} << 20, false},
};
constexpr const char* kLargeBase = "20KB";

uint32_t GetU32(const std::string& bytes, std::size_t at) {
    return (uint32_t{static_cast<uint8_t>(bytes[at])} << 24) | (uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 16) |
           (uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 8) | uint32_t{static_cast<uint8_t>(bytes[at + 3])};
}

void PutU32(std::string& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

bool HasProfileId(const std::string& bytes) {
    for (std::size_t i = 84; i < 100; ++i)
        if (bytes[i] != 0) return true;
    return false;
}

// `profile` with one more tag table entry (every block moves 12 bytes on)
// and a 'data' tag of a private signature filling it up to `total` bytes;
// the profile ID recomputed when it had one.
std::string WithLargePrivateTag(const std::string& profile, std::size_t total) {
    const uint32_t count = GetU32(profile, 128);
    const std::size_t tableEnd = 132 + std::size_t{count} * 12;
    std::string out = profile.substr(0, tableEnd);
    PutU32(out, 128, count + 1);
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t offsetAt = 136 + std::size_t{i} * 12;
        PutU32(out, offsetAt, GetU32(out, offsetAt) + 12);
    }
    out.append(12, '\0');
    out += profile.substr(tableEnd);
    out.resize((out.size() + 3) & ~std::size_t{3}, '\0');
    const std::size_t tagAt = out.size();
    const std::size_t tagSize = total - tagAt;
    PutU32(out, tableEnd, 0x6B76627Au);  // 'kvbz', a private signature
    PutU32(out, tableEnd + 4, static_cast<uint32_t>(tagAt));
    PutU32(out, tableEnd + 8, static_cast<uint32_t>(tagSize));
    out += "data";
    out.append(4, '\0');
    for (std::size_t i = 8; i < tagSize; ++i) out.push_back(static_cast<char>(i * 7));
    PutU32(out, 0, static_cast<uint32_t>(out.size()));
    if (HasProfileId(profile)) {
        std::string hashed = out;
        std::fill(hashed.begin() + 44, hashed.begin() + 48, '\0');
        std::fill(hashed.begin() + 64, hashed.begin() + 68, '\0');
        std::fill(hashed.begin() + 84, hashed.begin() + 100, '\0');
        const kelvapi::icc::Md5Digest id =
            kelvapi::icc::ComputeMd5(reinterpret_cast<const uint8_t*>(hashed.data()), hashed.size());
        std::copy(id.begin(), id.end(), out.begin() + 84);
    }
    return out;
}

// Standard output sent to a file while it lives, to count the lines a call
// prints; put back when it ends.
class CapturedOutput {
public:
    explicit CapturedOutput(std::string path) : path_(std::move(path)) {
        std::fflush(stdout);
        saved_ = KELVBENCH_DUP(KELVBENCH_FILENO(stdout));
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        if (saved_ < 0 || file == nullptr) {
            if (file != nullptr) std::fclose(file);
            return;
        }
        KELVBENCH_DUP2(KELVBENCH_FILENO(file), KELVBENCH_FILENO(stdout));
        std::fclose(file);
    }
    ~CapturedOutput() { Restore(); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // The lines printed so far; standard output is back in place after it.
    int Lines() {
        Restore();
        const std::string text = kelvapi::test::ReadFileBytes(path_);
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }

private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        KELVBENCH_DUP2(saved_, KELVBENCH_FILENO(stdout));
        KELVBENCH_CLOSE(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

}  // namespace

const char* VendorLabel(int vendor) { return vendor >= 0 && vendor < 6 ? kVendorLabels[vendor] : "?"; }

BenchContext::BenchContext()
    : install_("bench", RealSiblings()),
      installFolder_(WithSeparator(install_.folder())),
      logPath_(kelvapi::test::NarrowPath(kelvapi::test::LogFilePath())),
      workFolder_(WithSeparator(kelvapi::test::FreshFolder("bench-work"))),
      result_(sizeof(RampResultNv) / sizeof(double) + 1, 0.0) {
    kelvapi::test::EnsureLogFolder();
    for (const SampleSpec& spec : kSamples) {
        ProfileSample sample;
        sample.label = spec.label;
        sample.source = kelvapi::test::HostPathOf(spec.path);
        sample.bytes = kelvapi::test::ReadFileBytes(sample.source);
        if (sample.bytes.empty()) throw std::runtime_error("sample profile missing: " + sample.source);
        // The gamut edit is made on RGB profiles only: a Lab sample is
        // marked RGB (same size, same tags), and copied from there.
        if (sample.bytes.compare(16, 4, "RGB ") != 0) {
            sample.bytes.replace(16, 4, "RGB ");
            sample.source = workFolder_ + sample.label + "-source.icc";
            kelvapi::test::WriteFileBytes(sample.source, sample.bytes);
        }
        sample.hasProfileId = HasProfileId(sample.bytes);
        sample.work = workFolder_ + sample.label + ".icc";
        profiles_.push_back(sample);
        FreshCopy(static_cast<int>(profiles_.size()) - 1);
    }
    for (const ProfileSample& sample : std::vector<ProfileSample>(profiles_))
        if (sample.label == kLargeBase)
            for (const LargeSpec& large : kLargeSamples) AddLargeSample(sample, large.label, large.size, large.keepsProfileId);
    exports_ = std::make_unique<KelvapiExports>(install_.Library());

    // The settings a host fills for a 4500 K call (kelvctl does the same).
    std::memset(&settings_, 0, sizeof(settings_));
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) {
            settings_.inputRamp[c][i] = static_cast<uint16_t>(i * 257);
            factoryIn_[c][i] = static_cast<uint16_t>(i * 257);
        }
    settings_.descriptionWord1 = "Bench";
    settings_.descriptionWord2 = "Panel";
    std::memcpy(settings_.panelXYZ, kPanelXyz, sizeof(kPanelXyz));
    settings_.UIGain = kKelvin;
    settings_.lutDcModeScale = 1.0;
}

void BenchContext::AddLargeSample(const ProfileSample& base, const char* label, std::size_t size, bool keepsProfileId) {
    ProfileSample sample;
    sample.label = label;
    std::string baseBytes = base.bytes;
    if (!keepsProfileId) std::fill(baseBytes.begin() + 84, baseBytes.begin() + 100, '\0');
    sample.bytes = WithLargePrivateTag(baseBytes, size);
    sample.hasProfileId = HasProfileId(sample.bytes);
    // Made once; the plain copy reads it from here as it reads the
    // installed profiles.
    sample.source = workFolder_ + sample.label + "-source.icc";
    kelvapi::test::WriteFileBytes(sample.source, sample.bytes);
    sample.work = workFolder_ + sample.label + ".icc";
    profiles_.push_back(sample);
    FreshCopy(static_cast<int>(profiles_.size()) - 1);
}

std::vector<CallCase> BenchContext::Cases() const {
    std::vector<CallCase> cases;
    auto add = [&](std::string name, CallKind kind, int vendor, int profile) {
        CallCase c;
        c.name = std::move(name);
        c.kind = kind;
        c.vendor = vendor;
        c.profile = profile;
        cases.push_back(c);
    };
    for (int v = 0; v < 6; ++v) add(std::string(kVendorLabels[v]) + "/none", CallKind::RampNoGamut, v, -1);
    add("Factory", CallKind::Factory, -1, -1);
    const int count = static_cast<int>(profiles_.size());
    for (int p = 0; p < count; ++p) add("CheckIcmHeader/" + profiles_[p].label, CallKind::CheckIcmHeader, -1, p);
    for (int p = 0; p < count; ++p)
        add("CreateGamutMapping/" + profiles_[p].label, CallKind::CreateGamutMapping, -1, p);
    for (int p = 0; p < count; ++p)
        for (int v = 0; v < 6; ++v)
            add(std::string(kVendorLabels[v]) + "/sRGB/" + profiles_[p].label, CallKind::RampGamut, v, p);
    // Once a gamut call has run, the siblings stay loaded; the same plain
    // call again shows what that changes.
    add("WIN/none/after-gamut", CallKind::RampNoGamut, 0, -1);
    return cases;
}

bool BenchContext::EditsProfile(const CallCase& c) {
    return c.kind == CallKind::RampGamut || c.kind == CallKind::CreateGamutMapping;
}

const std::string& BenchContext::PathOf(const CallCase& c) const {
    return c.profile >= 0 ? profiles_[static_cast<std::size_t>(c.profile)].work : noProfile_;
}

void BenchContext::FreshCopy(int profile) {
    const ProfileSample& sample = profiles_[static_cast<std::size_t>(profile)];
    kelvapi::test::WriteFileBytes(sample.work, sample.bytes);
    if (fs::file_size(sample.work) != sample.bytes.size()) throw std::runtime_error("cannot write " + sample.work);
}

void BenchContext::Prepare(const CallCase& c) {
    if (EditsProfile(c)) FreshCopy(c.profile);
    if (c.kind == CallKind::CreateGamutMapping) TruncateFile(logPath_);
}

int32_t BenchContext::Run(const CallCase& c) {
    switch (c.kind) {
        case CallKind::RampNoGamut:
        case CallKind::RampGamut: {
            ColorSettings settings = settings_;
            settings.GamutMode = c.kind == CallKind::RampGamut ? KELVAPI_GAMUT_SRGB : KELVAPI_GAMUT_NONE;
            settings.icmPath = c.kind == CallKind::RampGamut ? PathOf(c).c_str() : nullptr;
            return exports_->ramp[c.vendor](kRampMode, &settings, reinterpret_cast<RampResult*>(result_.data()),
                                            nullptr);
        }
        case CallKind::Factory:
            return exports_->factory(&factoryIn_[0][0], kPanelXyz, &factoryOut_[0][0]);
        case CallKind::CreateGamutMapping:
            return exports_->createGamutMapping(kPanelXyz, PathOf(c).c_str(), KELVAPI_GAMUT_SRGB, &matrix_);
        case CallKind::CheckIcmHeader:
            return exports_->checkIcmHeader(PathOf(c).c_str());
    }
    return -1;
}

int32_t BenchContext::CountFloor(CallCase& c) {
    Prepare(c);
    // The exports that do not truncate the log start from an empty one, so
    // the log holds this call's records only.
    if (c.kind == CallKind::CheckIcmHeader || c.kind == CallKind::CreateGamutMapping) TruncateFile(logPath_);
    CapturedOutput output(workFolder_ + "counted-output.txt");
    const int32_t status = Run(c);
    const int lines = output.Lines();
    const std::string log = kelvapi::test::ReadLogBytes();

    FloorCounts& f = c.floor;
    f = FloorCounts();
    f.outputLines = lines;
    f.logRecords = CountLogRecords(log);
    f.permissionChanges = CountOccurrences(log, kPermissionRecord);
    switch (c.kind) {
        case CallKind::RampGamut:
            // The gamut stage loads the set a second time; the end of the
            // call unloads it once.
            f.librarySetLoads = 2;
            f.librarySetUnloads = 1;
            f.logTruncates = 1;
            // The stage's check that the profile opens, the header check,
            // and PreOpenICM's read of the header and tag table.
            f.profileOpenTests = 1;
            f.headerReads = 1;
            f.profileTableReads = 1;
            break;
        case CallKind::RampNoGamut:
        case CallKind::Factory:
            f.librarySetLoads = 1;
            f.librarySetUnloads = 1;
            f.logTruncates = 1;
            break;
        case CallKind::CreateGamutMapping:
            f.librarySetLoads = 1;
            f.librarySetUnloads = 1;
            break;
        case CallKind::CheckIcmHeader:
            f.headerReads = 1;
            break;
    }
    c.floorCounted = true;
    return status;
}

}  // namespace kelvbench
