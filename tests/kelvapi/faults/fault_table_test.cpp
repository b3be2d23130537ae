// One table of faults over all nine exports, loaded from a scratch folder as
// a host loads the library. Every row names the export, the fault, the
// status the host gets, the log lines that report it (in order, the last
// one being the log's last record) and what became of the host's profile:
// IDENTICAL (byte for byte as before, or still absent), VALID_PROFILE (a
// complete profile that the header check and the test's ICC readers accept)
// or NOT_TOUCHED (the export takes no profile).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "damaged_profiles.h"
#include "fakes/fake_control.h"
#include "kelvapi/gamut/gamut_test_support.h"
#include "kelvapi/gamut/icc_test_reader.h"
#include "kelvapi.h"
#include "platform/durable_replace.h"
#include "platform/profile_lock.h"
#include "siblings/ravoprofyle/fault_injection.h"
#include "siblings/ravoprofyle/status.h"
#include "support/file_flags.h"
#include "support/log_file.h"
#include "support/scratch_install.h"
#include "support/test_files.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#if defined(KELVAPI_FAULTS_WITH_LCMS)
#include <lcms2.h>
#endif

namespace kelvapi::test::faults {
namespace {

namespace fs = std::filesystem;
namespace rp = ravoprofyle;
using rp::fault::Step;

// ---- The vocabulary of the table -------------------------------------------

enum class Fn { kWin, kCui, kAmd, kNv, kIgcl, kQcom, kFactory, kCreateGamutMapping, kCheckIcmHeader };
enum class Outcome { kIdentical, kValidProfile, kNotTouched };
enum class PathKind { kPlain, kMissing, kDirectory, kReadOnly, kTooLong, kQuoted, kNonAscii };
// The argument a row passes as a null pointer.
enum class NullArg { kNone, kSettings, kResult, kIcmPath, kInputRamps, kPrimaries, kOutputRamps, kPath, kMatrixOut };

const char* ExportName(Fn fn) {
    switch (fn) {
        case Fn::kWin: return "KELVAPI_WIN";
        case Fn::kCui: return "KELVAPI_CUI";
        case Fn::kAmd: return "KELVAPI_AMD";
        case Fn::kNv: return "KELVAPI_NV";
        case Fn::kIgcl: return "KELVAPI_IGCL";
        case Fn::kQcom: return "KELVAPI_QCOM";
        case Fn::kFactory: return "KELVAPI_Factory";
        case Fn::kCreateGamutMapping: return "CreateGamutMapping";
        case Fn::kCheckIcmHeader: return "CheckIcmHeader";
    }
    return "";
}

bool IsRamp(Fn fn) { return fn != Fn::kFactory && fn != Fn::kCreateGamutMapping && fn != Fn::kCheckIcmHeader; }

const Fn kRampExports[] = {Fn::kWin, Fn::kCui, Fn::kAmd, Fn::kNv, Fn::kIgcl, Fn::kQcom};

// The description a ramp export gives the profile: the words "W1" and "W2"
// around its vendor token, and the sRGB gamut.
const char* DescriptionOf(Fn fn) {
    switch (fn) {
        case Fn::kAmd: return "Ravo_W1_1002_W2_sRGB";
        case Fn::kNv: return "Ravo_W1_10DE_W2_sRGB";
        case Fn::kQcom: return "Ravo_W1W2_sRGB";
        default: return "Ravo_W1_8086_W2_sRGB";
    }
}

// The fakes' and the fault hook's control records of one install; null
// where the install holds no such library.
struct Controls {
    FakeEngineControl* engine = nullptr;
    FakeProfileControl* profile = nullptr;
    FakeKernelControl* kernel = nullptr;
    rp::fault::Control* fault = nullptr;
};

const SiblingChoice kFakes{"fake_RavoLumora", "fake_RavoProfyle", "fake_RavoChromat"};
const SiblingChoice kReal{"RavoLumora", "RavoProfyle", "RavoChromat"};
const SiblingChoice kFaultyProfile{"RavoLumora", "faulty_RavoProfyle", "RavoChromat"};

std::string Dec(int32_t value) { return std::to_string(value); }

// The last log line of a successful call of each export.
const char* SuccessLastLine(Fn fn) {
    if (IsRamp(fn)) return "Gamut mapping process exit with return code 0\n";
    if (fn == Fn::kCreateGamutMapping) return "Free lib success!\n";
    return "[LowerFilePermission] File exists!!!\n";
}

// The only log line of a ramp or factory call that failed to load a sibling:
// the reset's record (KELVAPI_CUI logs the failure after it).
std::vector<std::string> LoadFailureLog(Fn fn) {
    if (fn == Fn::kCui) return {"[LowerFilePermission] File exists!!!\n", "Load library failed with: [0x200002]...\n"};
    if (fn == Fn::kCreateGamutMapping) return {"LUM_LoadLibrary\n", "LUM_LoadLibrary failed...\n"};
    return {"[LowerFilePermission] File exists!!!\n"};
}

constexpr const char* kLogStaysEmpty = "<the log stays empty>";
// The gamut stage's last line when a failed matrix edit undid the description's.
constexpr const char* kPutBack = "Description put back, the profile is as before the call: {path}\n";

struct Row {
    Fn fn = Fn::kWin;
    std::string fault;

    // Set-up.
    SiblingChoice siblings = kFakes;
    std::string (*content)() = SoundV2;  // the profile's bytes; null: no file
    PathKind path = PathKind::kPlain;
    bool backup = false;                 // a sound profile of the same name in the backup folder
    bool backupIsFolder = false;         // a folder of that name in the backup folder instead
    std::function<void(Controls&)> arrange;
    std::function<void(const std::string& path)> arrangeProfile;  // after the profile is written
    int32_t mode = 2;
    bool gvData = false;
    NullArg null = NullArg::kNone;

    // Expected.
    int32_t status = 0;
    std::vector<std::string> log;  // "{path}", "{backup}" stand for the paths
    Outcome outcome = Outcome::kIdentical;
    const char* description = nullptr;  // VALID_PROFILE: the description it must carry (null: not checked)
    int mhc2 = -1;                       // VALID_PROFILE: 1 an MHC2 tag, 0 none, -1 not checked
    bool tempFileLeft = false;           // the profile library could not remove its temporary file
    bool lcmsReads = true;               // VALID_PROFILE: Little CMS can open it (it reads at most 100 tags)
    Step fires = static_cast<Step>(0);   // the armed fault step that must have fired
    bool thenNormalCall = false;         // a clean call right after must succeed
};

void PrintTo(const Row& row, std::ostream* os) { *os << ExportName(row.fn) << " / " << row.fault; }

// ---- Row builders ----------------------------------------------------------

Row Make(Fn fn, const std::string& fault) {
    Row row;
    row.fn = fn;
    row.fault = fault;
    if (!IsRamp(fn)) row.outcome = fn == Fn::kFactory ? Outcome::kNotTouched : Outcome::kIdentical;
    if (fn == Fn::kFactory) row.content = nullptr;
    return row;
}

Row& Expect(Row& row, int32_t status, std::vector<std::string> log, Outcome outcome) {
    row.status = status;
    row.log = std::move(log);
    row.outcome = outcome;
    return row;
}

// Arms the profile library's hook: `step` fails its `occurrence`-th time.
std::function<void(Controls&)> FailStep(Step step, int occurrence, Step also = static_cast<Step>(0)) {
    return [=](Controls& c) {
        c.fault->failAt[step] = occurrence;
        if (also != 0) c.fault->failAt[also] = 1;
    };
}

// Another edit of the profile, holding its lock for the whole call.
platform::ProfileLock g_otherEdit;

platform::NativePath NativeOf(const std::string& path) {
    platform::NativePath native;
    platform::NativePathFromNarrow(path.c_str(), &native);
    return native;
}

void HoldProfile(const std::string& path) {
    ASSERT_EQ(g_otherEdit.Acquire(NativeOf(path), std::chrono::milliseconds(0)), platform::LockOutcome::kHeld);
}

// An in-place rewrite of the profile killed half-way (the exception stands
// for the kill), and then another profile copied over the torn file: the
// journal no longer fits it.
struct Killed {};
std::string g_tornPath;
bool TearAndDie(platform::RewriteStep step) {
    if (step != platform::RewriteStep::kInPlaceWrite) return false;
    const std::string torn = ReadNarrow(g_tornPath);
    WriteNarrow(g_tornPath, std::string(torn.size() / 2, 'n') + torn.substr(torn.size() / 2));
    throw Killed();
}

void LeaveStaleJournal(const std::string& path) {
    std::error_code error;
    fs::create_hard_link(path, path + ".link", error);  // an in-place rewrite
    ASSERT_FALSE(error);
    g_tornPath = path;
    const std::string fresh(ReadNarrow(path).size(), 'n');
    const platform::RewriteHooks hooks{TearAndDie};
    try {
        platform::RewriteFileDurably(NativeOf(path), reinterpret_cast<const uint8_t*>(fresh.data()), fresh.size(), &hooks);
    } catch (const Killed&) {
    }
    fs::remove(path + ".link");
    WriteNarrow(path, SoundV4());
}

// ---- The table -------------------------------------------------------------

// Null arguments, a missing sibling at each position, a missing entry point,
// the engine's errors and a throw from each sibling double, for each export
// that reaches them.
void AddSiblingAndArgumentRows(std::vector<Row>& rows) {
    for (Fn fn : kRampExports) {
        Row r = Make(fn, "NullSettings");
        r.null = NullArg::kSettings;
        rows.push_back(Expect(r, KELVAPI_ERR_GENERAL, {kLogStaysEmpty}, Outcome::kNotTouched));

        r = Make(fn, "NullResult");
        r.null = NullArg::kResult;
        rows.push_back(Expect(r, KELVAPI_ERR_GENERAL, {kLogStaysEmpty}, Outcome::kIdentical));

        const struct {
            const char* fault;
            SiblingChoice siblings;
        } missing[] = {
            {"EngineMissing", {"", "fake_RavoProfyle", "fake_RavoChromat"}},
            {"ProfileLibraryMissing", {"fake_RavoLumora", "", "fake_RavoChromat"}},
            {"KernelMissing", {"fake_RavoLumora", "fake_RavoProfyle", ""}},
        };
        for (const auto& m : missing) {
            r = Make(fn, m.fault);
            r.siblings = m.siblings;
            rows.push_back(Expect(r, KELVAPI_ERR_LIBRARY_UNAVAILABLE, LoadFailureLog(fn), Outcome::kIdentical));
        }

        r = Make(fn, "EngineWithoutKELVAPI");
        r.siblings.engine = "fake_RavoLumora_noKELVAPI";
        rows.push_back(Expect(r, KELVAPI_ERR_LIBRARY_UNAVAILABLE, {"KELVAPI_INIT_GAIN return code: 2097154\n"},
                              Outcome::kIdentical));

        r = Make(fn, "EngineMainCallFails");
        r.arrange = [](Controls& c) { c.engine->statuses[1] = 0x77; };
        rows.push_back(Expect(r, 0x77, {"Process with param: [0x2]\n"}, Outcome::kIdentical));

        r = Make(fn, "EngineThrows");
        r.arrange = [](Controls& c) { c.engine->throwFromCall = 1; };
        r.thenNormalCall = true;
        rows.push_back(Expect(r, KELVAPI_ERR_GENERAL,
                              {"Process with param: [0x2]\n", "Unexpected failure: fake engine threw from call 1\n"},
                              Outcome::kIdentical));

        r = Make(fn, "ProfileLibraryThrowsFromChangeDescription");
        r.arrange = [](Controls& c) { c.profile->throwFromCall = 2; };
        r.thenNormalCall = true;
        rows.push_back(Expect(r, KELVAPI_ERR_GENERAL,
                              {"Description: " + std::string(DescriptionOf(fn)) + "\n",
                               "Unexpected failure: fake profile library threw from call 2\n"},
                              Outcome::kIdentical));

        r = Make(fn, "KernelThrows");
        r.arrange = [](Controls& c) { c.kernel->throwFromCall = 1; };
        r.thenNormalCall = true;
        rows.push_back(Expect(r, KELVAPI_ERR_GENERAL,
                              {"Entry AddMHC2tag...\n", "Unexpected failure: fake kernel threw from call 1\n"},
                              Outcome::kIdentical));
    }

    // The engine's other failures, once.
    Row r = Make(Fn::kWin, "InitGainFails");
    r.arrange = [](Controls& c) { c.engine->statuses[0] = 5; };
    rows.push_back(Expect(r, 5, {"KELVAPI_INIT_GAIN return code: 5\n"}, Outcome::kIdentical));

    r = Make(Fn::kWin, "GvModeWithoutGvData");
    r.mode = 0x12;
    rows.push_back(Expect(r, KELVAPI_ERR_GV_DATA_MISSING, {"Process with param: [0x12]\n"}, Outcome::kIdentical));

    r = Make(Fn::kWin, "EngineWithoutKELVAPI_GV");
    r.siblings.engine = "fake_RavoLumora_noGV";
    r.mode = 0x12;
    r.gvData = true;
    rows.push_back(Expect(r, KELVAPI_ERR_LIBRARY_UNAVAILABLE, {"Process with param: [0x12]\n"}, Outcome::kIdentical));

    // KELVAPI_Factory.
    const struct {
        const char* fault;
        NullArg null;
    } factoryNulls[] = {{"NullInputRamps", NullArg::kInputRamps},
                        {"NullPrimaries", NullArg::kPrimaries},
                        {"NullOutputRamps", NullArg::kOutputRamps}};
    for (const auto& n : factoryNulls) {
        r = Make(Fn::kFactory, n.fault);
        r.null = n.null;
        rows.push_back(Expect(r, KELVAPI_ERR_GENERAL, {kLogStaysEmpty}, Outcome::kNotTouched));
    }
    const struct {
        const char* fault;
        SiblingChoice siblings;
    } factoryMissing[] = {
        {"EngineMissing", {"", "fake_RavoProfyle", "fake_RavoChromat"}},
        {"ProfileLibraryMissing", {"fake_RavoLumora", "", "fake_RavoChromat"}},
        {"KernelMissing", {"fake_RavoLumora", "fake_RavoProfyle", ""}},
        {"EngineWithoutKELVAPI", {"fake_RavoLumora_noKELVAPI", "fake_RavoProfyle", "fake_RavoChromat"}},
    };
    for (const auto& m : factoryMissing) {
        r = Make(Fn::kFactory, m.fault);
        r.siblings = m.siblings;
        rows.push_back(Expect(r, KELVAPI_ERR_LIBRARY_UNAVAILABLE, LoadFailureLog(Fn::kFactory), Outcome::kNotTouched));
    }
    r = Make(Fn::kFactory, "EngineFails");
    r.arrange = [](Controls& c) { c.engine->statuses[0] = 0x77; };
    rows.push_back(Expect(r, 0x77, LoadFailureLog(Fn::kFactory), Outcome::kNotTouched));
    r = Make(Fn::kFactory, "EngineThrows");
    r.arrange = [](Controls& c) { c.engine->throwFromCall = 1; };
    r.thenNormalCall = true;
    rows.push_back(Expect(r, KELVAPI_ERR_GENERAL,
                          {"[LowerFilePermission] File exists!!!\n", "Unexpected failure: fake engine threw from call 1\n"},
                          Outcome::kNotTouched));
    r = Make(Fn::kFactory, "RealEngine");
    r.siblings = kReal;
    rows.push_back(Expect(r, 0, LoadFailureLog(Fn::kFactory), Outcome::kNotTouched));

    // CreateGamutMapping with the doubles.
    r = Make(Fn::kCreateGamutMapping, "NullPrimaries");
    r.null = NullArg::kPrimaries;
    rows.push_back(Expect(r, KELVAPI_ERR_GENERAL,
                          {"Entry CreateGamutMapping\n", "[CreateGamutMapping] Primaries missing\n"}, Outcome::kIdentical));
    r = Make(Fn::kCreateGamutMapping, "NullPath");
    r.null = NullArg::kPath;
    r.content = nullptr;
    rows.push_back(Expect(r, KELVAPI_ERR_FILE_ACCESS, {"Entry AddMHC2tag...\n", "Success!\n", "Free lib success!\n"},
                          Outcome::kNotTouched));
    const struct {
        const char* fault;
        SiblingChoice siblings;
    } gamutMissing[] = {
        {"EngineMissing", {"", "fake_RavoProfyle", "fake_RavoChromat"}},
        {"ProfileLibraryMissing", {"fake_RavoLumora", "", "fake_RavoChromat"}},
        {"KernelMissing", {"fake_RavoLumora", "fake_RavoProfyle", ""}},
    };
    for (const auto& m : gamutMissing) {
        r = Make(Fn::kCreateGamutMapping, m.fault);
        r.siblings = m.siblings;
        rows.push_back(Expect(r, KELVAPI_ERR_LIBRARY_UNAVAILABLE, LoadFailureLog(Fn::kCreateGamutMapping),
                              Outcome::kIdentical));
    }
    r = Make(Fn::kCreateGamutMapping, "ProfileLibraryWithoutAddMHC2");
    r.siblings.profile = "fake_RavoProfyle_noAddMHC2";
    rows.push_back(Expect(r, KELVAPI_ERR_LIBRARY_UNAVAILABLE,
                          {"LUM_addMHC2 with return code: 2097154\n", "Success!\n", "Free lib success!\n"},
                          Outcome::kIdentical));
    r = Make(Fn::kCreateGamutMapping, "AddMHC2Fails");
    r.arrange = [](Controls& c) { c.profile->addMhc2Status = 0x66; };
    rows.push_back(Expect(r, 0x66, {"LUM_addMHC2 with return code: 102\n", "Success!\n", "Free lib success!\n"},
                          Outcome::kIdentical));
    r = Make(Fn::kCreateGamutMapping, "KernelFailsIdentityIsWritten");
    r.arrange = [](Controls& c) { c.kernel->status = 9; };
    rows.push_back(Expect(r, 0, {"Calculate csc matrix with return code: 9\n", "Free lib success!\n"}, Outcome::kIdentical));
    r = Make(Fn::kCreateGamutMapping, "ProfileLibraryThrows");
    r.arrange = [](Controls& c) { c.profile->throwFromCall = 1; };
    r.thenNormalCall = true;
    rows.push_back(Expect(r, KELVAPI_ERR_GENERAL,
                          {"Access icm file path :{path}\n", "Unexpected failure: fake profile library threw from call 1\n"},
                          Outcome::kIdentical));
    r = Make(Fn::kCreateGamutMapping, "KernelThrows");
    r.arrange = [](Controls& c) { c.kernel->throwFromCall = 1; };
    r.thenNormalCall = true;
    rows.push_back(Expect(r, KELVAPI_ERR_GENERAL,
                          {"Entry AddMHC2tag...\n", "Unexpected failure: fake kernel threw from call 1\n"},
                          Outcome::kIdentical));

    // CheckIcmHeader with a null path.
    r = Make(Fn::kCheckIcmHeader, "NullPath");
    r.null = NullArg::kPath;
    r.content = nullptr;
    rows.push_back(Expect(r, KELVAPI_ERR_FILE_ACCESS, {"Open file failed with path [(null)]\n"}, Outcome::kNotTouched));
}

// The gamut stage's own faults with the doubles: what the profile library
// and the kernel answer, and a missing entry point of each.
void AddGamutStageRows(std::vector<Row>& rows) {
    Row r = Make(Fn::kWin, "NullIcmPath");
    r.null = NullArg::kIcmPath;
    rows.push_back(Expect(r, KELVAPI_ERR_FILE_ACCESS,
                          {"Gamut icm path : (null)\n", "Open file failed with path [(null)]\n"}, Outcome::kIdentical));

    r = Make(Fn::kWin, "PreOpenRejectsWithoutBackup");
    r.arrange = [](Controls& c) { c.profile->preOpenStatus = rp::kErrTruncated; };
    rows.push_back(Expect(r, KELVAPI_ERR_PROFILE_RESTORE,
                          {"Preopen icm return with error code: [0x52500021]\n",
                           "icm file exist but failed when trying to open with path [{path}]\n",
                           "[CopyFileAndLowerPermission] Source file does not exist: {backup}",
                           "Use backup icm failed with return code: 0x[200005]\n"},
                          Outcome::kIdentical));

    r = Make(Fn::kWin, "ProfileLibraryWithoutPreOpenICM");
    r.siblings.profile = "fake_RavoProfyle_noPreOpen";
    rows.push_back(Expect(r, KELVAPI_ERR_PROFILE_RESTORE,
                          {"Preopen icm return with error code: [0x200002]\n",
                           "Use backup icm failed with return code: 0x[200005]\n"},
                          Outcome::kIdentical));

    r = Make(Fn::kWin, "ChangeDescriptionFails");
    r.arrange = [](Controls& c) { c.profile->changeDescriptionStatus = rp::kErrReadOnly; };
    rows.push_back(Expect(r, rp::kErrReadOnly,
                          {"changeDescription() return with error code " + Dec(rp::kErrReadOnly) + "\n",
                           "ChangeDes with return code: " + Dec(rp::kErrReadOnly) + "\n"},
                          Outcome::kIdentical));

    r = Make(Fn::kWin, "ProfileLibraryWithoutChangeDescription");
    r.siblings.profile = "fake_RavoProfyle_noDescription";
    rows.push_back(Expect(r, KELVAPI_ERR_LIBRARY_UNAVAILABLE,
                          {"changeDescription() return with error code 2097154\n", "ChangeDes with return code: 2097154\n"},
                          Outcome::kIdentical));

    r = Make(Fn::kWin, "AddMHC2Fails");
    r.arrange = [](Controls& c) { c.profile->addMhc2Status = rp::kErrReplace; };
    rows.push_back(Expect(r, rp::kErrReplace,
                          {"LUM_addMHC2 with return code: " + Dec(rp::kErrReplace) + "\n",
                           "AddMHC2tag with return code: " + Dec(rp::kErrReplace) + "\n"},
                          Outcome::kIdentical));

    r = Make(Fn::kWin, "ProfileLibraryWithoutAddMHC2");
    r.siblings.profile = "fake_RavoProfyle_noAddMHC2";
    rows.push_back(Expect(r, KELVAPI_ERR_LIBRARY_UNAVAILABLE,
                          {"LUM_addMHC2 with return code: 2097154\n", "AddMHC2tag with return code: 2097154\n"},
                          Outcome::kIdentical));

    for (Fn fn : {Fn::kWin, Fn::kQcom}) {  // QCOM also refines the identity the failure leaves
        r = Make(fn, "KernelFailsIdentityIsWritten");
        r.arrange = [](Controls& c) { c.kernel->status = 9; };
        rows.push_back(Expect(r, 0, {"Calculate csc matrix with return code: 9\n", SuccessLastLine(fn)},
                              Outcome::kIdentical));
        r = Make(fn, "KernelWithoutGetCscMatrixAll");
        r.siblings.kernel = "fake_RavoChromat_noCsc";
        rows.push_back(Expect(r, 0, {"Calculate csc matrix with return code: 2097154\n", SuccessLastLine(fn)},
                              Outcome::kIdentical));
    }

    r = Make(Fn::kWin, "ProfileLibraryThrowsFromPreOpenICM");
    r.arrange = [](Controls& c) { c.profile->throwFromCall = 1; };
    r.thenNormalCall = true;
    rows.push_back(Expect(r, KELVAPI_ERR_GENERAL, {"Unexpected failure: fake profile library threw from call 1\n"},
                          Outcome::kIdentical));
    r = Make(Fn::kWin, "ProfileLibraryThrowsFromAddMHC2");
    r.arrange = [](Controls& c) { c.profile->throwFromCall = 3; };
    r.thenNormalCall = true;
    rows.push_back(Expect(r, KELVAPI_ERR_GENERAL,
                          {"Access icm file path :{path}\n", "Unexpected failure: fake profile library threw from call 3\n"},
                          Outcome::kIdentical));
}

std::string SizeMismatchLine(const std::string& profile) {
    if (profile.size() < 4) return std::string();
    return "Declared file size [" + std::to_string(FieldAt(profile, 0)) + "] does not match actual file size [" +
           std::to_string(profile.size()) + "].\n";
}

// Real siblings on real and damaged profiles.
void AddProfileRows(std::vector<Row>& rows) {
    // Every ramp export describes the profile with its own vendor token.
    for (Fn fn : kRampExports) {
        Row r = Make(fn, "SoundV2Profile");
        r.siblings = kReal;
        r.description = DescriptionOf(fn);
        r.mhc2 = 1;
        rows.push_back(Expect(r, 0, {"Description: " + std::string(DescriptionOf(fn)) + "\n", SuccessLastLine(fn)},
                              Outcome::kValidProfile));
    }
    Row r = Make(Fn::kWin, "SoundV4Profile");
    r.siblings = kReal;
    r.content = SoundV4;
    r.description = DescriptionOf(Fn::kWin);
    r.mhc2 = 1;
    rows.push_back(Expect(r, 0, {SuccessLastLine(Fn::kWin)}, Outcome::kValidProfile));

    // Damage the header check finds: the call ends before any library edits.
    const struct {
        const char* fault;
        std::string (*content)();
        std::vector<std::string> checkLines;
    } headerDamage[] = {
        {"TruncatedHeader", TruncatedHeader, {"[{path}] File is too small to be a valid ICC profile.\n"}},
        {"EmptyFile", EmptyFile, {"[{path}] File is too small to be a valid ICC profile.\n"}},
        {"WrongAcsp", WrongSignature, {"[{path}] Invalid ICC signature. The file is not a valid ICC profile.\n"}},
        {"SizeOneMore", SizeOneMore, {SizeMismatchLine(SizeOneMore())}},
        {"SizeOneLess", SizeOneLess, {SizeMismatchLine(SizeOneLess())}},
        {"SizeLittleEndian", SizeLittleEndian, {SizeMismatchLine(SizeLittleEndian())}},
    };
    for (const auto& d : headerDamage) {
        r = Make(Fn::kWin, d.fault);
        r.siblings = kReal;
        r.content = d.content;
        std::vector<std::string> log = d.checkLines;
        log.push_back("Check icm header failed with path [{path}]\n");
        rows.push_back(Expect(r, KELVAPI_ERR_PROFILE_HEADER, log, Outcome::kIdentical));

        r = Make(Fn::kCheckIcmHeader, d.fault);
        r.content = d.content;
        rows.push_back(Expect(r, KELVAPI_ERR_PROFILE_HEADER, d.checkLines, Outcome::kIdentical));

        // CreateGamutMapping makes no header check: the profile library's
        // own parser refuses the file.
        r = Make(Fn::kCreateGamutMapping, d.fault);
        r.siblings = kReal;
        r.content = d.content;
        const int32_t parser = d.content == WrongSignature || d.content == TruncatedHeader || d.content == EmptyFile
                                   ? rp::kErrNotAProfile
                               : d.content == SizeOneMore || d.content == SizeLittleEndian ? rp::kErrTruncated
                                                                                            : 0;
        if (parser != 0) {
            rows.push_back(Expect(r, parser,
                                  {"LUM_addMHC2 with return code: " + Dec(parser) + "\n", "Free lib success!\n"},
                                  Outcome::kIdentical));
        } else {
            // A declared size below the length: the byte past it is not
            // part of the profile, and the edit writes a sound one.
            r.mhc2 = 1;
            rows.push_back(Expect(r, 0, {"Free lib success!\n"}, Outcome::kValidProfile));
        }
    }

    // Damage behind a sound header: the profile library refuses the file,
    // so the stage replaces it from the backup folder when it can.
    const struct {
        const char* fault;
        std::string (*content)();
        int32_t parser;
    } bodyDamage[] = {
        {"TruncatedTagTable", TruncatedTagTable, rp::kErrTagTable},
        {"HugeTagCount", HugeTagCount, rp::kErrTagTable},
    };
    for (const auto& d : bodyDamage) {
        char preOpen[80];
        std::snprintf(preOpen, sizeof(preOpen), "Preopen icm return with error code: [0x%x]\n",
                      static_cast<unsigned>(d.parser));
        r = Make(Fn::kWin, std::string(d.fault) + "WithoutBackup");
        r.siblings = kReal;
        r.content = d.content;
        rows.push_back(Expect(r, KELVAPI_ERR_PROFILE_RESTORE,
                              {preOpen, "[CopyFileAndLowerPermission] Source file does not exist: {backup}",
                               "Use backup icm failed with return code: 0x[200005]\n"},
                              Outcome::kIdentical));

        r = Make(Fn::kWin, std::string(d.fault) + "RestoredFromBackup");
        r.siblings = kReal;
        r.content = d.content;
        r.backup = true;
        r.description = DescriptionOf(Fn::kWin);
        r.mhc2 = 1;
        rows.push_back(Expect(r, 0, {preOpen, "File deleted successfully: {path}\n", SuccessLastLine(Fn::kWin)},
                              Outcome::kValidProfile));

        r = Make(Fn::kCheckIcmHeader, d.fault);
        r.content = d.content;
        rows.push_back(Expect(r, 0, {kLogStaysEmpty}, Outcome::kIdentical));

        r = Make(Fn::kCreateGamutMapping, d.fault);
        r.siblings = kReal;
        r.content = d.content;
        rows.push_back(Expect(r, d.parser, {"LUM_addMHC2 with return code: " + Dec(d.parser) + "\n", "Free lib success!\n"},
                              Outcome::kIdentical));
    }

    // A tag whose data runs past the end holds nothing anyone can read: the
    // profile is edited without that entry (no backup needed), and the log
    // names it.
    {
        const std::string damaged = TagPastTheEnd();
        const std::size_t last = 132 + 12 * static_cast<std::size_t>(FieldAt(damaged, 128) - 1);
        char dropped[160];
        std::snprintf(dropped, sizeof(dropped),
                      "Tag 'cprt' (offset %u, %u bytes) lay past the end of the %u-byte profile: the edit dropped it\n",
                      static_cast<unsigned>(FieldAt(damaged, last + 4)), static_cast<unsigned>(FieldAt(damaged, last + 8)),
                      static_cast<unsigned>(FieldAt(damaged, 0)));
        r = Make(Fn::kWin, "TagPastTheEndIsDroppedByTheEdit");
        r.siblings = kReal;
        r.content = TagPastTheEnd;
        r.description = DescriptionOf(Fn::kWin);
        r.mhc2 = 1;
        rows.push_back(Expect(r, 0, {"changeDescription() return with error code 0\n", dropped, SuccessLastLine(Fn::kWin)},
                              Outcome::kValidProfile));

        r = Make(Fn::kCheckIcmHeader, "TagPastTheEnd");
        r.content = TagPastTheEnd;
        rows.push_back(Expect(r, 0, {kLogStaysEmpty}, Outcome::kIdentical));

        r = Make(Fn::kCreateGamutMapping, "TagPastTheEnd");
        r.siblings = kReal;
        r.content = TagPastTheEnd;
        r.mhc2 = 1;
        rows.push_back(Expect(r, 0, {"LUM_addMHC2 with return code: 0\n", dropped, "Free lib success!\n"},
                              Outcome::kValidProfile));
    }

    // A profile whose first tag points into the header: damaged, so the
    // backup of the same name takes its place.
    r = Make(Fn::kWin, "FirstTagInHeaderRestoredFromBackup");
    r.siblings = kReal;
    r.content = FirstTagInHeader;
    r.backup = true;
    r.description = DescriptionOf(Fn::kWin);
    r.mhc2 = 1;
    rows.push_back(Expect(r, 0, {"Preopen icm return with error code: [0x52500023]\n", "File deleted successfully: {path}\n",
                                 SuccessLastLine(Fn::kWin)},
                          Outcome::kValidProfile));

    // Sound profiles are never restored over: one too large for an edit is
    // refused by the edit and left as it is, even with a backup at hand; one
    // with 1,025 tags gets both edits.
    r = Make(Fn::kWin, "LargerThanAnEditHoldsIsNotRestoredOver");
    r.siblings = kReal;
    r.content = LargerThanAnEditHolds;
    r.backup = true;
    rows.push_back(Expect(r, rp::kErrFileTooLarge,
                          {"ChangeDes with return code: " + Dec(rp::kErrFileTooLarge) + "\n"}, Outcome::kIdentical));
    r = Make(Fn::kWin, "ThousandAndOneTags");
    r.siblings = kReal;
    r.content = ThousandAndOneTags;
    r.lcmsReads = false;
    r.description = DescriptionOf(Fn::kWin);
    r.mhc2 = 1;
    rows.push_back(Expect(r, 0, {SuccessLastLine(Fn::kWin)}, Outcome::kValidProfile));

    // Unusual but readable structure: the edit goes through and keeps the
    // profile sound.
    const struct {
        const char* fault;
        std::string (*content)();
    } accepted[] = {
        {"OverlappingTags", OverlappingTags},
        {"ZeroLengthTag", ZeroLengthTag},
        {"DescOfWrongType", DescOfWrongType},
        {"Mhc2OfWrongType", Mhc2OfWrongType},
    };
    for (const auto& a : accepted) {
        r = Make(Fn::kWin, a.fault);
        r.siblings = kReal;
        r.content = a.content;
        r.description = DescriptionOf(Fn::kWin);
        r.mhc2 = 1;
        rows.push_back(Expect(r, 0, {SuccessLastLine(Fn::kWin)}, Outcome::kValidProfile));

        r = Make(Fn::kCreateGamutMapping, a.fault);
        r.siblings = kReal;
        r.content = a.content;
        r.mhc2 = 1;
        rows.push_back(Expect(r, 0, {"LUM_addMHC2 with return code: 0\n", "Free lib success!\n"}, Outcome::kValidProfile));
    }

    for (std::string (*content)() : {SoundV2, SoundV4}) {
        const std::string name = content == SoundV2 ? "SoundV2Profile" : "SoundV4Profile";
        r = Make(Fn::kCheckIcmHeader, name);
        r.content = content;
        rows.push_back(Expect(r, 0, {kLogStaysEmpty}, Outcome::kIdentical));
        r = Make(Fn::kCreateGamutMapping, name);
        r.siblings = kReal;
        r.content = content;
        r.mhc2 = 1;
        rows.push_back(Expect(r, 0, {"LUM_addMHC2 with return code: 0\n", "Free lib success!\n"}, Outcome::kValidProfile));
    }
    r = Make(Fn::kCreateGamutMapping, "NullMatrixBuffer");
    r.siblings = kReal;
    r.null = NullArg::kMatrixOut;
    r.mhc2 = 1;
    rows.push_back(Expect(r, 0, {"Free lib success!\n"}, Outcome::kValidProfile));
}

// Paths that are missing, folders, read-only, too long, quoted or not ASCII.
// Another edit holds the profile, or left a journal that no longer fits it.
void AddConcurrentEditRows(std::vector<Row>& rows) {
    Row r = Make(Fn::kWin, "AnotherEditHoldsTheProfile");
    r.siblings = kReal;
    r.arrangeProfile = HoldProfile;
    rows.push_back(Expect(r, KELVAPI_ERR_PROFILE_BUSY, {"Another edit holds the profile: {path}\n"}, Outcome::kIdentical));

    r = Make(Fn::kCreateGamutMapping, "AnotherEditHoldsTheProfile");
    r.siblings = kReal;
    r.arrangeProfile = HoldProfile;
    rows.push_back(Expect(r, KELVAPI_ERR_PROFILE_BUSY, {"Another edit holds the profile: {path}\n"}, Outcome::kIdentical));

    for (Fn fn : {Fn::kWin, Fn::kCreateGamutMapping}) {
        r = Make(fn, "StaleJournalOfAnEarlierEdit");
        r.siblings = kReal;
        r.arrangeProfile = LeaveStaleJournal;
        r.mhc2 = 1;
        if (fn == Fn::kWin) r.description = DescriptionOf(fn);
        rows.push_back(Expect(r, 0,
                              {"Journal of an earlier profile edit no longer fits the profile, removed: {path}\n",
                               SuccessLastLine(fn)},
                              Outcome::kValidProfile));
    }
}

void AddPathRows(std::vector<Row>& rows) {
    // Anything but a regular file is no profile: refused as one that cannot
    // be opened, on every platform.
    const int32_t directoryStatus = KELVAPI_ERR_FILE_ACCESS;
    const std::vector<std::string> directoryLog = {"Open file failed with path [{path}]\n"};
    Row r = Make(Fn::kWin, "MissingProfile");
    r.siblings = kReal;
    r.path = PathKind::kMissing;
    rows.push_back(Expect(r, KELVAPI_ERR_FILE_ACCESS,
                          {"Gamut icm path : {path}\n", "Open file failed with path [{path}]\n"}, Outcome::kIdentical));
    r = Make(Fn::kCheckIcmHeader, "MissingProfile");
    r.path = PathKind::kMissing;
    rows.push_back(Expect(r, KELVAPI_ERR_FILE_ACCESS, {"Open file failed with path [{path}]\n"}, Outcome::kIdentical));
    r = Make(Fn::kCreateGamutMapping, "MissingProfile");
    r.siblings = kReal;
    r.path = PathKind::kMissing;
    rows.push_back(Expect(r, rp::kErrFileNotFound,
                          {"LUM_addMHC2 with return code: " + Dec(rp::kErrFileNotFound) + "\n", "Free lib success!\n"},
                          Outcome::kIdentical));

    r = Make(Fn::kWin, "ProfilePathIsAFolder");
    r.siblings = kReal;
    r.path = PathKind::kDirectory;
    std::vector<std::string> log = directoryLog;
    rows.push_back(Expect(r, directoryStatus, log, Outcome::kIdentical));
    r = Make(Fn::kCheckIcmHeader, "ProfilePathIsAFolder");
    r.path = PathKind::kDirectory;
    rows.push_back(Expect(r, directoryStatus, directoryLog, Outcome::kIdentical));
    r = Make(Fn::kCreateGamutMapping, "ProfilePathIsAFolder");
    r.siblings = kReal;
    r.path = PathKind::kDirectory;
    rows.push_back(Expect(r, rp::kErrNotRegularFile,
                          {"LUM_addMHC2 with return code: " + Dec(rp::kErrNotRegularFile) + "\n", "Free lib success!\n"},
                          Outcome::kIdentical));

    r = Make(Fn::kWin, "ReadOnlyProfile");
    r.siblings = kReal;
    r.path = PathKind::kReadOnly;
    rows.push_back(Expect(r, rp::kErrReadOnly, {"ChangeDes with return code: " + Dec(rp::kErrReadOnly) + "\n"},
                          Outcome::kIdentical));
    r = Make(Fn::kWin, "ReadOnlyRejectedProfileCannotBeDeleted");
    r.siblings = kReal;
    r.path = PathKind::kReadOnly;
    r.content = FirstTagInHeader;
    r.backup = true;
    rows.push_back(Expect(r, KELVAPI_ERR_PROFILE_DELETE,
                          {"Error deleting file: {path}\n", "Delete ICM file failed: {path}\n",
                           "Use backup icm failed with return code: 0x[200004]\n"},
                          Outcome::kIdentical));
    // A backup that is not a regular file is refused before the profile is
    // touched.
    r = Make(Fn::kWin, "BackupIsNotARegularFile");
    r.siblings = kReal;
    r.content = FirstTagInHeader;
    r.backupIsFolder = true;
    rows.push_back(Expect(r, KELVAPI_ERR_PROFILE_RESTORE,
                          {"[CopyFileAndLowerPermission] Source file is not a regular file: {backup}",
                           "Use backup icm failed with return code: 0x[200005]\n"},
                          Outcome::kIdentical));
    r = Make(Fn::kCheckIcmHeader, "ReadOnlyProfile");
    r.path = PathKind::kReadOnly;
    rows.push_back(Expect(r, 0, {kLogStaysEmpty}, Outcome::kIdentical));
    r = Make(Fn::kCreateGamutMapping, "ReadOnlyProfile");
    r.siblings = kReal;
    r.path = PathKind::kReadOnly;
    rows.push_back(Expect(r, rp::kErrReadOnly,
                          {"LUM_addMHC2 with return code: " + Dec(rp::kErrReadOnly) + "\n", "Free lib success!\n"},
                          Outcome::kIdentical));

    // Too long for the restore's buffers: refused whole, nothing touched.
    r = Make(Fn::kWin, "TooLongPathRejectedProfile");
    r.path = PathKind::kTooLong;
    r.backup = true;
    r.arrange = [](Controls& c) { c.profile->preOpenStatus = rp::kErrTagOutOfBounds; };
    rows.push_back(Expect(r, KELVAPI_ERR_PROFILE_RESTORE,
                          {"[CopyFileAndLowerPermission] Path too long: {path}\n",
                           "Use backup icm failed with return code: 0x[200005]\n"},
                          Outcome::kIdentical));
    r = Make(Fn::kCheckIcmHeader, "TooLongPath");
    r.path = PathKind::kTooLong;
    rows.push_back(Expect(r, 0, {kLogStaysEmpty}, Outcome::kIdentical));

#if defined(_WIN32)
    // No Windows file name holds a '"': the profile cannot exist.
    r = Make(Fn::kWin, "QuotedPath");
    r.path = PathKind::kQuoted;
    rows.push_back(Expect(r, KELVAPI_ERR_FILE_ACCESS, {"Open file failed with path [{path}]\n"}, Outcome::kIdentical));
#else
    // Restored, but the quote keeps the path away from the permission tool.
    r = Make(Fn::kWin, "QuotedPathRestored");
    r.path = PathKind::kQuoted;
    r.backup = true;
    r.arrange = [](Controls& c) { c.profile->preOpenStatus = rp::kErrTagOutOfBounds; };
    r.description = "sRGB";  // the backup's own; the fake edits nothing
    rows.push_back(Expect(r, 0,
                          {"File deleted successfully: {path}\n", "[LowerFilePermission] File exists!!!\n",
                           "[LowerFilePermission] Path rejected!!!\n", SuccessLastLine(Fn::kWin)},
                          Outcome::kValidProfile));
#endif
    r = Make(Fn::kCheckIcmHeader, "QuotedPath");
    r.path = PathKind::kQuoted;
#if defined(_WIN32)
    rows.push_back(Expect(r, KELVAPI_ERR_FILE_ACCESS, {"Open file failed with path [{path}]\n"}, Outcome::kIdentical));
#else
    rows.push_back(Expect(r, 0, {kLogStaysEmpty}, Outcome::kIdentical));
#endif

    // Every step reads a non-ASCII path in the same code page.
    r = Make(Fn::kWin, "NonAsciiPath");
    r.siblings = kReal;
    r.path = PathKind::kNonAscii;
    r.description = DescriptionOf(Fn::kWin);
    r.mhc2 = 1;
    rows.push_back(Expect(r, 0, {"Gamut icm path : {path}\n", SuccessLastLine(Fn::kWin)}, Outcome::kValidProfile));
    r = Make(Fn::kWin, "NonAsciiPathRestoredFromBackup");
    r.siblings = kReal;
    r.path = PathKind::kNonAscii;
    r.content = TruncatedTagTable;
    r.backup = true;
    r.description = DescriptionOf(Fn::kWin);
    r.mhc2 = 1;
    rows.push_back(Expect(r, 0, {"File deleted successfully: {path}\n", SuccessLastLine(Fn::kWin)},
                          Outcome::kValidProfile));
    r = Make(Fn::kCheckIcmHeader, "NonAsciiPath");
    r.path = PathKind::kNonAscii;
    rows.push_back(Expect(r, 0, {kLogStaysEmpty}, Outcome::kIdentical));
    r = Make(Fn::kCreateGamutMapping, "NonAsciiPath");
    r.siblings = kReal;
    r.path = PathKind::kNonAscii;
    r.mhc2 = 1;
    rows.push_back(Expect(r, 0, {"Access icm file path :{path}\n", "Free lib success!\n"}, Outcome::kValidProfile));
}

// A write failure injected into the profile library at each write step.
void AddWriteFaultRows(std::vector<Row>& rows) {
    const struct {
        const char* step;
        Step fault;
        int32_t status;
    } steps[] = {
        {"TempCreate", rp::fault::kTempCreate, rp::kErrTempCreate},
        {"Write", rp::fault::kWrite, rp::kErrTempWrite},
        {"Flush", rp::fault::kFlush, rp::kErrTempWrite},
        {"Close", rp::fault::kClose, rp::kErrTempWrite},
#if !defined(_WIN32)
        {"Replace", rp::fault::kReplace, rp::kErrReplace},
#endif
    };
    for (const auto& s : steps) {
        // The description's edit fails: the profile stays as it was.
        Row r = Make(Fn::kWin, std::string(s.step) + "FailsInChangeDescription");
        r.siblings = kFaultyProfile;
        r.arrange = FailStep(s.fault, 1);
        r.fires = s.fault;
        rows.push_back(Expect(r, s.status, {"ChangeDes with return code: " + Dec(s.status) + "\n"}, Outcome::kIdentical));

        // The MHC2 edit fails after the description's succeeded: the
        // description is put back, and the profile is as it was.
        r = Make(Fn::kWin, std::string(s.step) + "FailsInAddMHC2");
        r.siblings = kFaultyProfile;
        r.arrange = FailStep(s.fault, 2);
        r.fires = s.fault;
        rows.push_back(Expect(r, s.status, {"AddMHC2tag with return code: " + Dec(s.status) + "\n", kPutBack},
                              Outcome::kIdentical));

        r = Make(Fn::kCreateGamutMapping, std::string(s.step) + "Fails");
        r.siblings = kFaultyProfile;
        r.arrange = FailStep(s.fault, 1);
        r.fires = s.fault;
        rows.push_back(Expect(r, s.status, {"LUM_addMHC2 with return code: " + Dec(s.status) + "\n", "Free lib success!\n"},
                              Outcome::kIdentical));
    }

#if defined(_WIN32)
    // ReplaceFileW failing alone is made good by the replacing move.
    Row r = Make(Fn::kWin, "ReplaceFailsFallbackMoves");
    r.siblings = kFaultyProfile;
    r.arrange = FailStep(rp::fault::kReplace, 1);
    r.fires = rp::fault::kReplace;
    r.description = DescriptionOf(Fn::kWin);
    r.mhc2 = 1;
    rows.push_back(Expect(r, 0, {SuccessLastLine(Fn::kWin)}, Outcome::kValidProfile));

    r = Make(Fn::kWin, "ReplaceAndFallbackFail");
    r.siblings = kFaultyProfile;
    r.arrange = FailStep(rp::fault::kReplace, 1, rp::fault::kReplaceFallback);
    r.fires = rp::fault::kReplaceFallback;
    rows.push_back(Expect(r, rp::kErrReplace, {"ChangeDes with return code: " + Dec(rp::kErrReplace) + "\n"},
                          Outcome::kIdentical));

    r = Make(Fn::kCreateGamutMapping, "ReplaceAndFallbackFail");
    r.siblings = kFaultyProfile;
    r.arrange = FailStep(rp::fault::kReplace, 1, rp::fault::kReplaceFallback);
    r.fires = rp::fault::kReplaceFallback;
    rows.push_back(Expect(r, rp::kErrReplace,
                          {"LUM_addMHC2 with return code: " + Dec(rp::kErrReplace) + "\n", "Free lib success!\n"},
                          Outcome::kIdentical));

    // The temporary file cannot be removed either: it stays, the profile too.
    r = Make(Fn::kWin, "ReplaceFallbackAndTempRemovalFail");
    r.siblings = kFaultyProfile;
    r.arrange = [](Controls& c) {
        c.fault->failAt[rp::fault::kReplace] = 1;
        c.fault->failAt[rp::fault::kReplaceFallback] = 1;
        c.fault->failAt[rp::fault::kRemoveTemp] = 1;
    };
    r.fires = rp::fault::kRemoveTemp;
    r.tempFileLeft = true;
    rows.push_back(Expect(r, rp::kErrReplace, {"ChangeDes with return code: " + Dec(rp::kErrReplace) + "\n"},
                          Outcome::kIdentical));
#else
    Row r = Make(Fn::kWin, "ReplaceAndTempRemovalFail");
    r.siblings = kFaultyProfile;
    r.arrange = FailStep(rp::fault::kReplace, 1, rp::fault::kRemoveTemp);
    r.fires = rp::fault::kRemoveTemp;
    r.tempFileLeft = true;
    rows.push_back(Expect(r, rp::kErrReplace, {"ChangeDes with return code: " + Dec(rp::kErrReplace) + "\n"},
                          Outcome::kIdentical));
#endif

    // The profile's folder lets no new file be made (spool\drivers\color for
    // an ordinary user): that edit goes in place behind a journal; a failure
    // of the in-place write is undone at once from the journal.
    r = Make(Fn::kWin, "FolderRefusesNewFilesEditsInPlace");
    r.siblings = kFaultyProfile;
    r.arrange = FailStep(rp::fault::kFolderRefuses, 1);
    r.fires = rp::fault::kFolderRefuses;
    r.description = DescriptionOf(Fn::kWin);
    r.mhc2 = 1;
    rows.push_back(Expect(r, 0, {SuccessLastLine(Fn::kWin)}, Outcome::kValidProfile));
    for (int occurrence : {1, 2}) {
        r = Make(Fn::kWin, std::string("InPlaceWriteFailsIn") + (occurrence == 1 ? "ChangeDescription" : "AddMHC2"));
        r.siblings = kFaultyProfile;
        r.arrange = [occurrence](Controls& c) {
            c.fault->failAt[rp::fault::kFolderRefuses] = occurrence;
            c.fault->failAt[rp::fault::kInPlaceWrite] = 1;
        };
        r.fires = rp::fault::kInPlaceWrite;
        if (occurrence == 1) {
            rows.push_back(Expect(r, rp::kErrReplace, {"ChangeDes with return code: " + Dec(rp::kErrReplace) + "\n"},
                                  Outcome::kIdentical));
        } else {
            rows.push_back(Expect(r, rp::kErrReplace, {"AddMHC2tag with return code: " + Dec(rp::kErrReplace) + "\n", kPutBack},
                                  Outcome::kIdentical));
        }
    }

    r = Make(Fn::kWin, "WriteFailsThenAnEditWorks");
    r.siblings = kFaultyProfile;
    r.arrange = FailStep(rp::fault::kWrite, 1);
    r.fires = rp::fault::kWrite;
    r.thenNormalCall = true;
    rows.push_back(Expect(r, rp::kErrTempWrite, {"ChangeDes with return code: " + Dec(rp::kErrTempWrite) + "\n"},
                          Outcome::kIdentical));
}

std::vector<Row> AllRows() {
    std::vector<Row> rows;
    AddSiblingAndArgumentRows(rows);
    AddGamutStageRows(rows);
    AddProfileRows(rows);
    AddPathRows(rows);
    AddWriteFaultRows(rows);
    AddConcurrentEditRows(rows);
    return rows;
}

// ---- Running a row ---------------------------------------------------------

std::string RowName(const Row& row) {
    std::string name = std::string(ExportName(row.fn)) + "_" + row.fault;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// The scenario's profile file name for each kind of path.
std::string FileNameFor(PathKind kind) {
    switch (kind) {
        case PathKind::kTooLong: return std::string(200, 'L') + ".icm";
        case PathKind::kQuoted: return "q\"uoted.icm";
#if defined(_WIN32)
        case PathKind::kNonAscii: return "\xE9t\xE9.icm";  // été in code page 1252
#else
        case PathKind::kNonAscii: return "\xC3\xA9t\xC3\xA9.icm";  // été in UTF-8
#endif
        default: return "profile.icm";
    }
}

std::string Substitute(std::string line, const std::string& path, const std::string& backup) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{path}", path}, {"{backup}", backup}}) {
        for (std::size_t at = line.find(key); at != std::string::npos; at = line.find(key, at + value.size()))
            line.replace(at, key.size(), value);
    }
    return line;
}

std::string ShowLog(const std::vector<std::string>& messages) {
    std::string shown;
    for (const std::string& m : messages) shown += "  | " + m + (m.empty() || m.back() != '\n' ? "\n" : "");
    return shown;
}

// Every expected line in order, the last one being the log's last record.
void ExpectLog(const std::vector<std::string>& expected, const std::vector<std::string>& messages) {
    if (expected.size() == 1 && expected[0] == kLogStaysEmpty) {
        EXPECT_TRUE(messages.empty()) << "log:\n" << ShowLog(messages);
        return;
    }
    std::size_t at = 0;
    for (const std::string& line : expected) {
        while (at < messages.size() && messages[at] != line) ++at;
        ASSERT_LT(at, messages.size()) << "missing, or out of order: " << line << "log:\n" << ShowLog(messages);
        ++at;
    }
    if (!expected.empty()) {
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), expected.back()) << "log:\n" << ShowLog(messages);
    }
}

// Whether the row's kind of path can name a profile file at all.
bool CanHoldProfile(PathKind kind) {
    if (kind == PathKind::kMissing || kind == PathKind::kDirectory) return false;
#if defined(_WIN32)
    if (kind == PathKind::kQuoted) return false;  // no Windows file name holds a '"'
#endif
    return true;
}

// Files in the profile's folder other than the profile. Wine's ReplaceFileW
// leaves its own empty "rf*.tmp" when a replace fails; Windows makes none.
std::vector<std::string> Leftovers(const fs::path& folder, const std::string& profileName) {
    std::vector<std::string> left;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        const std::string name = NarrowPath(entry.path().filename());
        if (name == profileName) continue;
        if (name.rfind("rf", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) continue;
        left.push_back(name);
    }
    return left;
}

void ExpectValidProfile(const Row& row, const std::string& path, KelvapiCheckIcmHeaderFn check) {
    const std::string bytes = ReadNarrow(path);
    ASSERT_GE(bytes.size(), 132u) << "no complete profile at " << path;
    EXPECT_EQ(check(path.c_str()), 0) << "the header check refuses the result";
    EXPECT_EQ(FieldAt(bytes, 0), bytes.size());
    double matrix[12] = {};
    if (row.description != nullptr) {
        EXPECT_EQ(DescriptionText(bytes), row.description);
    }
    if (row.mhc2 >= 0) {
        EXPECT_EQ(Mhc2MatrixOf(bytes, matrix), row.mhc2 == 1);
    }
#if defined(KELVAPI_FAULTS_WITH_LCMS)
    if (!row.lcmsReads) return;
    cmsHPROFILE handle = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    ASSERT_NE(handle, nullptr) << "Little CMS cannot open the result";
    if (row.description != nullptr) {
        char text[256] = {};
        cmsGetProfileInfoASCII(handle, cmsInfoDescription, "en", "US", text, sizeof(text));
        EXPECT_STREQ(text, row.description);
    }
    if (row.mhc2 >= 0) {
        const cmsInt32Number size = cmsReadRawTag(handle, static_cast<cmsTagSignature>(0x4D484332), nullptr, 0);
        EXPECT_EQ(size > 0, row.mhc2 == 1) << "Little CMS's view of the MHC2 tag";
    }
    cmsCloseProfile(handle);
#endif
}

// The fake engine's answer: plain output ramps, as a real engine would give,
// so that the Qualcomm pass has ramps to refine its matrix against.
void WriteOutputRamps(int32_t, int32_t, EngineBlock* block, void*) {
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) block->outputRamp[c][i] = static_cast<uint16_t>(i * 257);
    block->outputRampValid = 1;
}

void ResetControls(Controls& c) {
    if (c.engine) {
        std::memset(c.engine, 0, sizeof(*c.engine));
        c.engine->onCall = WriteOutputRamps;
    }
    if (c.profile) std::memset(c.profile, 0, sizeof(*c.profile));
    if (c.kernel) std::memset(c.kernel, 0, sizeof(*c.kernel));
    if (c.fault) std::memset(c.fault, 0, sizeof(*c.fault));
}

Controls ControlsOf(ScratchInstall& install, const SiblingChoice& siblings) {
    Controls c;
    auto isFake = [](const std::string& name) { return name.rfind("fake_", 0) == 0; };
    if (isFake(siblings.engine)) c.engine = install.Sibling("RavoLumora").Get<FakeEngineControlFn>("FakeEngine_Control")();
    if (isFake(siblings.profile))
        c.profile = install.Sibling("RavoProfyle").Get<FakeProfileControlFn>("FakeProfile_Control")();
    if (siblings.profile == "faulty_RavoProfyle")
        c.fault = install.Sibling("RavoProfyle").Get<rp::fault::ControlFn>("RavoProfyleFault_Control")();
    if (isFake(siblings.kernel)) c.kernel = install.Sibling("RavoChromat").Get<FakeKernelControlFn>("FakeKernel_Control")();
    ResetControls(c);
    return c;
}

ColorSettings HostSettings(const char* icmPath) { return GamutHostSettings(KELVAPI_GAMUT_SRGB, icmPath); }

// Calls the row's export as a host does, with the row's null argument.
int32_t CallExport(const Row& row, ScratchInstall& install, const std::string& path) {
    HostModule& library = install.Library();
    const NullArg null = row.null;
    switch (row.fn) {
        case Fn::kFactory: {
            uint16_t ramps[3][256];
            uint16_t output[3][256];
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 256; ++i) ramps[c][i] = static_cast<uint16_t>(i * 257);
            auto factory = library.Get<KelvapiFactoryFn>("KELVAPI_Factory");
            return factory(null == NullArg::kInputRamps ? nullptr : &ramps[0][0],
                           null == NullArg::kPrimaries ? nullptr : kDisplayP3PanelXYZ,
                           null == NullArg::kOutputRamps ? nullptr : &output[0][0]);
        }
        case Fn::kCreateGamutMapping: {
            MHC2Matrix matrix{};
            auto create = library.Get<KelvapiCreateGamutMappingFn>("CreateGamutMapping");
            return create(null == NullArg::kPrimaries ? nullptr : kDisplayP3PanelXYZ,
                          null == NullArg::kPath ? nullptr : path.c_str(), KELVAPI_GAMUT_SRGB,
                          null == NullArg::kMatrixOut ? nullptr : &matrix);
        }
        case Fn::kCheckIcmHeader:
            return library.Get<KelvapiCheckIcmHeaderFn>("CheckIcmHeader")(null == NullArg::kPath ? nullptr : path.c_str());
        default: {
            ColorSettings settings = HostSettings(null == NullArg::kIcmPath ? nullptr : path.c_str());
            // Room for the largest payload (NV).
            std::vector<double> result(sizeof(RampResultNv) / sizeof(double) + 1, 0.0);
            int gvData = 0;
            auto ramp = library.Get<KelvapiRampFn>(ExportName(row.fn));
            return ramp(row.mode, null == NullArg::kSettings ? nullptr : &settings,
                        null == NullArg::kResult ? nullptr : reinterpret_cast<RampResult*>(result.data()),
                        row.gvData ? &gvData : nullptr);
        }
    }
}

// A clean call of the same export right after the row's: it succeeds and its
// log is complete (a ramp or factory call starts a fresh log).
void ExpectNormalCallWorks(const Row& row, ScratchInstall& install, Controls& controls, const std::string& path) {
    ResetControls(controls);
    ClearLog();
    Row clean = row;
    clean.null = NullArg::kNone;
    testing::internal::CaptureStdout();
    const int32_t status = CallExport(clean, install, path);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << "the call after the fault";
    const std::vector<std::string> messages = ReadLogMessages();
    ASSERT_FALSE(messages.empty());
    if (row.fn != Fn::kCreateGamutMapping) {
        EXPECT_EQ(messages.front(), "[LowerFilePermission] File exists!!!\n");
    }
    EXPECT_EQ(messages.back(), SuccessLastLine(row.fn)) << ShowLog(messages);
}

// The backup folder as the library spells it, with its trailing separator.
std::string LibraryBackupFolder() {
#if defined(_WIN32)
    return "C:\\Windows\\System32\\spool\\drivers\\color\\RavoICM\\";
#else
    return KELVAPI_TEST_BACKUP_DIR;
#endif
}

char Separator() {
#if defined(_WIN32)
    return '\\';
#else
    return '/';
#endif
}

class FaultTable : public ::testing::TestWithParam<Row> {
protected:
    void TearDown() override {
        g_otherEdit.Release();
        if (backupPath_.empty()) return;
        std::remove(backupPath_.c_str());
        std::error_code ignored;
        fs::remove(BackupFolder() / "profile.icm", ignored);  // the folder standing in for a backup
    }
    std::string backupPath_;
};

TEST_P(FaultTable, StatusLogAndProfile) {
    const Row& row = GetParam();
    if (row.content != nullptr && row.content != EmptyFile && row.content().empty())
        GTEST_SKIP() << "the installed profiles are missing (icc-profiles-free, colord-data)";
    if (SoundV2().empty()) GTEST_SKIP() << "the installed profiles are missing (icc-profiles-free)";
    for (const std::string& sibling : {row.siblings.engine, row.siblings.profile, row.siblings.kernel})
        if (!sibling.empty() && !fs::exists(BuildOutputPath(sibling)))
            GTEST_SKIP() << sibling << " is not built";
#if defined(_WIN32)
    if (row.path == PathKind::kNonAscii && GetACP() != 1252)
        GTEST_SKIP() << "ANSI code page " << GetACP() << " is not 1252";
#endif

    const std::string name = RowName(row);
    EnsureLogFolder();
    ScratchInstall install("fault_" + name, row.siblings);
    ASSERT_TRUE(install.Library().loaded()) << install.LibraryPath();
    Controls controls = ControlsOf(install, row.siblings);

    // The profile, named as the row's kind of path asks, and its backup.
    const fs::path folder = FreshFolder("fault_" + name + "_data");
    const std::string fileName = FileNameFor(row.path);
    const std::string path = NarrowPath(folder) + Separator() + fileName;
    const std::string backupPath = LibraryBackupFolder() + fileName;
    BackupFolder();  // creates the folder
    std::remove(backupPath.c_str());
    if (row.backup) {
        WriteNarrow(backupPath, SoundV2());
        backupPath_ = backupPath;
    }
    if (row.backupIsFolder) {
        fs::create_directory(BackupFolder() / fileName);
        backupPath_ = backupPath;
    }
    const bool writesFile = row.content != nullptr && CanHoldProfile(row.path) && row.null != NullArg::kSettings;
    if (row.path == PathKind::kDirectory) fs::create_directory(folder / "profile.icm");
    std::string before;
    if (writesFile) {
        before = row.content();
        WriteNarrow(path, before);
    }
    std::unique_ptr<ReadOnlyFile> readOnly;
    if (row.path == PathKind::kReadOnly) {
        readOnly = std::make_unique<ReadOnlyFile>(path);
        if (!readOnly->ok()) GTEST_SKIP() << "cannot make the profile read-only here (chattr +i unavailable)";
    }
    if (row.arrange) row.arrange(controls);
    if (row.arrangeProfile && writesFile) row.arrangeProfile(path);
    if (row.arrangeProfile && writesFile) before = ReadNarrow(path);

    ClearLog();
    testing::internal::CaptureStdout();
    const int32_t status = CallExport(row, install, path);
    testing::internal::GetCapturedStdout();
    const std::vector<std::string> messages = ReadLogMessages();

    EXPECT_EQ(status, row.status) << std::hex << "0x" << status << " instead of 0x" << row.status << std::dec
                                  << "\nlog:\n" << ShowLog(messages);
    std::vector<std::string> expected;
    for (const std::string& line : row.log) expected.push_back(Substitute(line, path, backupPath));
    ExpectLog(expected, messages);
    if (row.fires != 0) {
        ASSERT_NE(controls.fault, nullptr);
        EXPECT_EQ(controls.fault->fired[row.fires], 1) << "the armed step was not reached";
    }

    readOnly.reset();
    auto check = install.Library().Get<KelvapiCheckIcmHeaderFn>("CheckIcmHeader");
    switch (row.outcome) {
        case Outcome::kIdentical:
            if (writesFile) {
                EXPECT_EQ(ReadNarrow(path), before) << "the profile changed";
            } else if (row.path != PathKind::kDirectory) {
                EXPECT_FALSE(ExistsNarrow(path)) << "a profile appeared";
            }
            break;
        case Outcome::kValidProfile: ExpectValidProfile(row, path, check); break;
        case Outcome::kNotTouched: break;
    }
    if (row.outcome != Outcome::kNotTouched && row.path != PathKind::kDirectory) {
        const std::vector<std::string> left = Leftovers(folder, fileName);
        EXPECT_EQ(left.size(), row.tempFileLeft ? 1u : 0u) << "files beside the profile: " << ::testing::PrintToString(left);
    }
    if (row.backup) {
        EXPECT_EQ(ReadNarrow(backupPath), SoundV2()) << "the backup itself changed";
    }

    if (row.thenNormalCall) {
        if (writesFile) WriteNarrow(path, SoundV2());
        ExpectNormalCallWorks(row, install, controls, path);
    }
}

INSTANTIATE_TEST_SUITE_P(AllExports, FaultTable, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return RowName(info.param); });

}  // namespace
}  // namespace kelvapi::test::faults
