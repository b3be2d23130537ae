// kelvctl as a new user meets it, with the sibling test doubles: outputs
// checked before any call, folders never replaced, statuses named, the
// temperature asked and used, command-line conventions, JSON errors, and
// the documentation matching --help.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kelvctl_fixture.h"
#include "platform/durable_replace.h"
#include "platform/profile_lock.h"
#include "tools/kelvctl/library/status_names.h"
#include "support/log_file.h"
#include "support/test_files.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using kelvapi::test::ReadFileBytes;
using kelvapi::test::WriteFileBytes;

namespace kelvctl::test {
namespace {

// Two panels that give different profile bytes: MakeProfileKeepsTheFileItReplaces asserts so.
// Tests switch between them to make an edit, and its undo, visible in the file.
const std::string kLaptop = ExampleFile("panels/laptop-display-p3.json");
const std::string kOffice = ExampleFile("panels/office-srgb.json");

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts regular files at any depth by adding the bool as 0 or 1. An error ends the walk and keeps
// the count so far, so a folder that was never created counts as 0, which suits tests that expect
// an untouched store.
std::size_t FilesUnder(const fs::path& folder) {
    std::size_t count = 0;
    std::error_code error;
    // The increment that takes an error code is used because a plain ++ throws when a folder
    // cannot be read.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        count += it->is_regular_file();
    return count;
}

// Looks only at the direct entries of the folder and finds either marker anywhere in a name, not
// just at its start. A missing folder throws here instead of answering false, so a mistyped path
// cannot pass as "no leftovers".
bool HasTemporaryFile(const fs::path& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (Contains(name, ".kelvctl-") || Contains(name, ".ravo-")) return true;
    }
    return false;
}

// Each test starts from the same scene: a scratch backup store, a kelvctl install, and a profile
// t.icc made from the laptop panel, whose bytes are kept for later comparison. The profile did not
// exist before it was made, so the store holds no files yet; tests that count files or expect "no
// backup" depend on that.
class KelvctlFindings : public ::testing::Test {
protected:
    void SetUp() override {
        kelvapi::test::EnsureLogFolder();
        store_ = std::make_unique<ScratchBackupStore>("kelvctl_findings_store");
        install_ = std::make_unique<KelvctlInstall>("kelvctl_findings");
        folder_ = install_->folder();
        profile_ = folder_ / "t.icc";
        // A fatal assertion in SetUp makes gtest skip the test body, so no test runs against a
        // profile that was not made.
        ASSERT_EQ(Run({"make-profile", "--panel", kLaptop, ArgPath(profile_)}).exitCode, 0);
        profileBytes_ = ReadFileBytes(profile_);
    }
    ProcessResult Run(const std::vector<std::string>& args) const { return install_->Run(args); }

    std::unique_ptr<ScratchBackupStore> store_;
    std::unique_ptr<KelvctlInstall> install_;
    fs::path folder_, profile_;
    // The baseline for "unchanged" and "restored". Tests compare with these saved bytes and do not
    // make the profile a second time for it.
    std::string profileBytes_;
};

// A bad output path stops the command before the library is called: the
// profile keeps its bytes, no backup is taken, a folder stays a folder.
TEST_F(KelvctlFindings, OutputsAreCheckedBeforeAnyCall) {
    // An empty folder is the telling case: a plain remove can delete it, so a command that clears
    // the output path before writing would fail the is_directory check below.
    const fs::path folder = folder_ / "an-empty-folder";
    fs::create_directories(folder);
    const std::string dir = ArgPath(folder), missing = ArgPath(folder_ / "nodir" / "o.csv"), p = ArgPath(profile_);
    // Complete and valid as it stands, with a profile to edit, so a failure in a row can only come
    // from the one output option the row adds.
    const std::vector<std::string> ramp = {"ramp", "--vendor", "win", "--kelvin", "5000", "--gamut", "srgb",
                                           "--profile", p, "--panel", kLaptop};
    // Copies the base command and appends to the copy, so that rows do not see each other's
    // options.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = ramp;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    struct Row {
        const char* label;
        std::vector<std::string> args;
        const char* message;
    };
    const Row rows[] = {
        {"ramp csv in a missing folder", with({"--csv", missing}), "does not exist"},
        {"ramp csv is a folder", with({"--csv", dir}), "is a folder"},
        {"ramp svg is a folder", with({"--svg", dir}), "is a folder"},
        {"ramp copy is a folder", with({"--out", dir}), "is a folder"},
        {"make-profile to a folder", {"make-profile", "--panel", kLaptop, dir}, "is a folder"},
        {"factory out is a folder",
         {"factory", "--panel", kLaptop, "--ramps", ExampleFile("ramps/identity.csv"), "--out", dir},
         "is a folder"},
        {"gamut matrix-out is a folder",
         {"gamut", "--panel", kLaptop, "--profile", p, "--gamut", "srgb", "--matrix-out", dir},
         "is a folder"},
        {"gamut matrix-out in a missing folder",
         {"gamut", "--panel", kLaptop, "--profile", p, "--gamut", "srgb", "--matrix-out", missing},
         "does not exist"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const ProcessResult result = Run(row.args);
        // Exit codes follow one scheme through these tests: 2 for a command line that is wrong in
        // itself, 3 for a file or folder that cannot be used, 1 for a command that ran and has a
        // negative answer, such as check on a bad profile or diff on two that differ.
        EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
        EXPECT_TRUE(Contains(result.err, row.message)) << result.err;
        EXPECT_TRUE(fs::is_directory(folder)) << "the folder was replaced";
        EXPECT_EQ(ReadFileBytes(profile_), profileBytes_) << "the profile was edited";
        EXPECT_EQ(FilesUnder(store_->folder()), 0u) << "a backup was taken for a call that never ran";
        EXPECT_FALSE(HasTemporaryFile(folder_));
    }
}

// Makes a file, gives it an unusual mode, then makes it again from another panel to see that the
// replacement takes over the mode. The second half names a symbolic link as the output, which must
// be refused and left as a link.
TEST_F(KelvctlFindings, ReplacedOutputsKeepTheirPermissionsAndLinksAreRefused) {
    const fs::path out = folder_ / "made.icc";
    ASSERT_EQ(Run({"make-profile", "--panel", kOffice, ArgPath(out)}).exitCode, 0);
#if !defined(_WIN32)
    // 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement that
    // forgot to copy the mode would show.
    ASSERT_EQ(chmod(out.c_str(), 0640), 0);
#endif
    ASSERT_EQ(Run({"make-profile", "--panel", kLaptop, ArgPath(out)}).exitCode, 0);
    // Only the sizes are compared, because two profiles made from the same panel can differ in
    // their creation time.
    EXPECT_EQ(ReadFileBytes(out).size(), profileBytes_.size());
    EXPECT_FALSE(HasTemporaryFile(folder_));
#if !defined(_WIN32)
    struct stat info;
    ASSERT_EQ(stat(out.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries, which leaves the permissions
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // A link is not written through: its target keeps its bytes.
    const fs::path target = folder_ / "target.txt", link = folder_ / "link.icc";
    WriteFileBytes(target, "keep me");
    fs::create_symlink(target, link);
    // The target is an ordinary file, so this refusal is possible only if the path itself is
    // examined without following the link.
    const ProcessResult linked = Run({"make-profile", "--panel", kLaptop, ArgPath(link)});
    EXPECT_EQ(linked.exitCode, 3);
    EXPECT_TRUE(Contains(linked.err, "not a regular file")) << linked.err;
    EXPECT_EQ(ReadFileBytes(target), "keep me");
    EXPECT_TRUE(fs::is_symlink(link));
#endif
}

// The names need the siblings' statuses in the table DescribeStatus reads
// (until the project's one table is merged, the interim one here).
TEST(KelvctlStatusNames, SiblingStatusesAreNamed) {
    // Runs without the fixture, since it calls the naming functions directly and starts no
    // process.
    for (int32_t status : {0x52500040, 0x4C0003, 0x430004}) {
        SCOPED_TRACE(StatusValueText(status));
        const StatusInfo info = DescribeStatus(status);
        EXPECT_STRNE(info.name, "sibling status");  // needs the status table
        EXPECT_STRNE(info.name, "unknown status");  // needs the status table
        // A meaning of more than ten characters rules out an empty text or a bare placeholder
        // word.
        EXPECT_GT(std::string(info.meaning).size(), 10u);
        EXPECT_TRUE(Contains(StatusLine(status), info.name));
    }
}

TEST_F(KelvctlFindings, StatusCommandExplainsHexAndDecimalCodes) {
    struct Row {
        const char* code;
        int32_t value;
        int exitCode;
    };
    // The same status is given in hex and decimal: 0x4C0003 is 76 * 65536 + 3 = 4980739.
    // 0xFFFFFFFF fills all 32 bits and must read as the signed value -1, not as 4294967295. 12 is
    // a readable number and still gets its status line and JSON, but exits with 1.
    const Row rows[] = {
        {"0x200001", 0x200001, 0}, {"2097153", 0x200001, 0},   {"-1", -1, 0},
        {"0xFFFFFFFF", -1, 0},     {"0x52500040", 0x52500040, 0}, {"4980739", 0x4C0003, 0},
        {"0X430004", 0x430004, 0}, {"12", 12, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const ProcessResult text = Run({"status", row.code});
        EXPECT_EQ(text.exitCode, row.exitCode) << text.err;
        // The expected line is built by the same function in the test process, so this checks that
        // the command prints exactly that line and a newline, whatever its wording.
        EXPECT_EQ(text.out, StatusLine(row.value) + "\n");
        const ProcessResult json = Run({"status", row.code, "--json"});
        const JsonValue parsed = ParseOutput(json);
        EXPECT_EQ(At(parsed, "status.value").number, row.value);
        EXPECT_EQ(At(parsed, "status.name").text, DescribeStatus(row.value).name);
    }
    // No digits at all, a prefix without digits, a 33-bit value that does not fit a status, and an
    // empty argument are all usage errors, not statuses with an odd value.
    for (const char* bad : {"warm", "0x", "0x1FFFFFFFF", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Run({"status", bad}).exitCode, 2);
    }
}

TEST_F(KelvctlFindings, CheckSaysWhyTheHeaderWasRefused) {
    std::string wrongSize = profileBytes_;
    // Bytes 0 to 3 of an ICC header hold the profile size with the highest byte first. Adding 4 to
    // the last one makes the declared size disagree with the file, and that holds even if the byte
    // wraps round, since no carry reaches byte 2.
    wrongSize[3] = static_cast<char>(wrongSize[3] + 4);
    std::string noSignature = profileBytes_;
    // The signature 'acsp' sits at bytes 36 to 39 of the header. The size field is left correct,
    // so the signature is the only thing to object to.
    noSignature[36] = 'x';
    WriteFileBytes(folder_ / "short.icc", std::string(100, 'a'));
    WriteFileBytes(folder_ / "size.icc", wrongSize);
    WriteFileBytes(folder_ / "sig.icc", noSignature);
    // A folder with a profile's extension, so the name gives no hint and the kind of the path has
    // to be looked up.
    fs::create_directories(folder_ / "folder.icc");
    struct Row {
        const char* file;
        const char* reason;
    };
    const Row rows[] = {
        {"short.icc", "reason: the file has 100 bytes, fewer than the 128"},
        {"size.icc", "reason: the header declares"},
        {"sig.icc", "reason: there is no 'acsp' signature"},
        {"none.icc", "reason: there is no file at this path"},
        {"folder.icc", "reason: the path names a folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const ProcessResult result = Run({"check", ArgPath(folder_ / row.file)});
        // For check, even a missing file is an answer about the path and exits with 1, where show
        // exits with 3 for a file it cannot use.
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(Contains(result.out, row.reason)) << result.out;
        const JsonValue json = ParseOutput(Run({"check", ArgPath(folder_ / row.file), "--json"}));
        // substr(8) drops the eight characters of "reason: ", which belong to the text form only.
        // The JSON field has to carry the same sentence without that label.
        EXPECT_TRUE(Contains(At(json, "reason").text, std::string(row.reason).substr(8))) << At(json, "reason").text;
    }
}

// Every command takes the engine's range, 1000 to 25000 K, and refuses what
// lies outside with the same words; inside, the temperature asked is the one
// the engine uses.
TEST_F(KelvctlFindings, TemperaturesOutsideTheEnginesRangeAreRefused) {
    struct Row {
        const char* kelvin;
        bool inRange;
    };
    // 999 and 1000 sit on either side of the lower limit, and 25000 shows that the upper limit is
    // included. 0x10 would be 16 in hex and 1e-300 is tiny but above zero; both must get the range
    // message, so a check for positive numbers would not be enough.
    const Row rows[] = {
        {"999", false}, {"0x10", false}, {"1e-300", false}, {"30000", false},
        {"1000", true}, {"4500", true}, {"25000", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kelvin);
        const std::vector<std::string> args = {"ramp", "--vendor", "win", "--kelvin", row.kelvin, "--panel", kLaptop, "--json"};
        const ProcessResult result = Run(args);
        if (!row.inRange) {
            EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
            // The message is expected on standard error although --json is given, so the JSON form
            // adds to the plain message and does not replace it.
            EXPECT_TRUE(Contains(result.err, "--kelvin must be from 1000 to 25000 K (the engine's range)")) << result.err;
            continue;
        }
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const JsonValue json = ParseOutput(result);
        // Equal numbers show that a temperature within the range is not clamped or rounded on its
        // way to the engine, the two limits included.
        EXPECT_EQ(At(json, "kelvinAsked").number, At(json, "kelvinUsed").number);
        for (const JsonValue& warning : At(json, "warnings").items)
            EXPECT_FALSE(Contains(warning.text, "outside the engine's")) << warning.text;
    }
}

// A panel kelvctl cannot compute with is named for what is wrong with it.
TEST_F(KelvctlFindings, DegeneratePanelsSayWhatIsWrong) {
    // Red and green have the same XYZ values, so the three primaries no longer span a colour space
    // and a matrix built from them has no inverse.
    WriteFileBytes(folder_ / "same.json",
                   "{\"red\": [0.4, 0.2, 0.02], \"green\": [0.4, 0.2, 0.02], \"blue\": [0.18, 0.07, 0.95],"
                   " \"white\": [0.95, 1, 1.09]}");
    // 1e308 is still a finite double, but the sum of three of them, 3e308, exceeds the largest
    // double of about 1.8e308. The trouble appears only once the values are added, not when the
    // file is read.
    WriteFileBytes(folder_ / "huge.json",
                   "{\"red\": [1e308, 1e308, 1e308], \"green\": [0.36, 0.72, 0.12], \"blue\": [0.18, 0.07, 0.95],"
                   " \"white\": [0.95, 1, 1.09]}");
    struct Row {
        const char* file;
        const char* message;
    };
    for (const Row& row : {Row{"same.json", "red and green have the same chromaticity"}, Row{"huge.json", "too large"}}) {
        SCOPED_TRACE(row.file);
        const ProcessResult result =
            Run({"ramp", "--vendor", "win", "--kelvin", "5000", "--panel", ArgPath(folder_ / row.file)});
        // The reason is looked for on standard output, as part of the command's normal report. The
        // exit code is not asserted here.
        EXPECT_TRUE(Contains(result.out, std::string("white reached: cannot be computed: the panel's ")))
            << result.out;
        EXPECT_TRUE(Contains(result.out, row.message)) << result.out;
        // A white that cannot be computed must not be passed off as ramps that were computed and
        // came out black.
        EXPECT_FALSE(Contains(result.out, "ramps end at black")) << result.out;
    }
}

TEST_F(KelvctlFindings, OptionsTakeEqualsAndNamesAnyCase) {
    const std::string p = ArgPath(profile_);
    // Mixes "--name=value" with "--name value" and varies the letter case of vendors and gamuts.
    // The last two rows edit the fixture's profile in turn, the second on top of the first, so
    // only exit codes are checked.
    const std::vector<std::vector<std::string>> rows = {
        {"ramp", "--vendor", "win", "--kelvin=5000", "--panel", kLaptop},
        {"ramp", "--vendor=AMD", "--kelvin", "5000", "--panel=" + kLaptop},
        {"ramp", "--vendor", "Win", "--kelvin", "5000", "--gamut", "sRGB", "--profile", p, "--panel", kLaptop},
        {"gamut", "--panel", kLaptop, "--profile=" + p, "--gamut=Display-P3"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const ProcessResult result = Run(rows[i]);
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }
    const ProcessResult canonical =
        Run({"ramp", "--vendor", "NV", "--kelvin", "5000", "--gamut", "DCI-P3", "--profile", p, "--panel", kLaptop, "--json"});
    const JsonValue json = ParseOutput(canonical);
    // JSON reports the lower-case name however it was typed, so a script can compare it without
    // caring about case: NV becomes nv and DCI-P3 becomes dci-p3.
    EXPECT_EQ(At(json, "vendor").text, "nv");
    EXPECT_EQ(At(json, "gamut").text, "dci-p3");
    EXPECT_EQ(Run({"check", p, "--json=yes"}).exitCode, 2) << "a flag takes no value";
}

// With --json, failures are one JSON document on standard output too.
TEST_F(KelvctlFindings, JsonErrorsAreDocuments) {
    struct Row {
        const char* label;
        std::vector<std::string> args;
        int exitCode;
    };
    // The first three rows are wrong on the command line alone and give 2. The bad gamut row also
    // names a profile that this test does not create, and still gives 2, so the gamut name is
    // judged before the file. The others fail on a file: "show" is given a panel description, and
    // the fixture's profile has no backup to undo.
    const Row rows[] = {
        {"unknown command", {"frobnicate", "--json"}, 2},
        {"missing option", {"ramp", "--vendor", "win", "--json"}, 2},
        {"bad gamut", {"gamut", "--panel", kLaptop, "--profile", "x.icc", "--gamut", "rec2020", "--json"}, 2},
        {"missing panel file", {"ramp", "--vendor", "win", "--kelvin", "5000", "--panel", "none.json", "--json"}, 3},
        {"make-profile to a missing folder", {"make-profile", "--panel", kLaptop, ArgPath(folder_ / "no" / "x.icc"), "--json"}, 3},
        {"show a non-profile", {"show", kLaptop, "--json"}, 3},
        {"undo without a backup", {"undo", ArgPath(profile_), "--json"}, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const ProcessResult result = Run(row.args);
        EXPECT_EQ(result.exitCode, row.exitCode) << result.err;
        const JsonValue json = ParseOutput(result);
        EXPECT_FALSE(At(json, "error").text.empty());
        // These failures come from kelvctl's own checks, so the status field is present but null.
        // A reader can tell them from errors that carry a library status, and "exit" repeats the
        // process's exit code.
        EXPECT_TRUE(At(json, "status").is(JsonValue::Kind::Null));
        EXPECT_EQ(At(json, "exit").number, row.exitCode);
    }
}

TEST_F(KelvctlFindings, EveryCommandSpeaksJson) {
    const std::string p = ArgPath(profile_);
    // The rows share one profile and run in order: gamut edits it before check, show, diff and
    // history read it. diff gets the same path twice, because two different profiles would make it
    // exit with 1.
    const std::vector<std::vector<std::string>> rows = {
        {"ramp", "--vendor", "win", "--kelvin", "5000", "--panel", kLaptop},
        {"factory", "--panel", kLaptop, "--ramps", ExampleFile("ramps/identity.csv"), "--out", ArgPath(folder_ / "f.csv")},
        {"gamut", "--panel", kLaptop, "--profile", p, "--gamut", "srgb"},
        {"check", p},
        {"make-profile", "--panel", kOffice, ArgPath(folder_ / "office.icc")},
        {"show", p},
        {"diff", p, p},
        {"history", p},
        {"status", "0"},
        {"--version"},
    };
    // Each row is copied, not taken by reference, because --json is appended to it and the table
    // is const.
    for (std::vector<std::string> args : rows) {
        SCOPED_TRACE(args.front());
        args.push_back("--json");
        const ProcessResult result = Run(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const JsonValue json = ParseOutput(result);
        EXPECT_TRUE(json.is(JsonValue::Kind::Object));
        EXPECT_EQ(At(json, "command").text, args.front() == "--version" ? "version" : args.front());
    }
    const ProcessResult version = Run({"--version"});
    // rfind with position 0 matches only at the start of the text, so the line must begin with the
    // name while the version after it stays free.
    EXPECT_EQ(version.out.rfind("kelvctl ", 0), 0u) << version.out;
}

TEST_F(KelvctlFindings, UndoWithoutABackupSaysWhatABackupIs) {
    const ProcessResult result = Run({"undo", ArgPath(profile_)});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_TRUE(Contains(result.err, "has no backup of this profile. A backup is the profile's previous bytes")) << result.err;
    // Having no history is a valid answer, so the command succeeds and explains the term, whereas
    // undo cannot do what was asked and fails.
    const ProcessResult history = Run({"history", ArgPath(profile_)});
    EXPECT_EQ(history.exitCode, 0);
    EXPECT_TRUE(Contains(history.out, "A backup is")) << history.out;
    // Zero steps is refused as a usage error before the question of backups arises, or the exit
    // code would be 3 as above.
    EXPECT_EQ(Run({"undo", ArgPath(profile_), "--steps", "0"}).exitCode, 2);
}

// No gamut means no gamut stage: the profile is not touched, so nothing is
// kept to undo, and copies and dry runs have nothing to work on.
TEST_F(KelvctlFindings, GamutNoneLeavesTheProfileAlone) {
    const std::string p = ArgPath(profile_);
    const ProcessResult result =
        Run({"ramp", "--vendor", "win", "--kelvin", "5000", "--gamut", "none", "--profile", p, "--panel", kLaptop});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(Contains(result.out, "now carries")) << result.out;
    EXPECT_EQ(ReadFileBytes(profile_), profileBytes_);
    EXPECT_EQ(FilesUnder(store_->folder()), 0u);
    // These commands leave --gamut out altogether, which must count as no gamut just like "none"
    // above. An option that only shapes the profile edit is then refused with 2, so that nobody
    // waits for a copy that is never made.
    for (const char* option : {"--dry-run", "--out"}) {
        std::vector<std::string> args = {"ramp", "--vendor", "win", "--kelvin", "5000", "--profile", p, "--panel", kLaptop, option};
        if (std::string(option) == "--out") args.push_back(ArgPath(folder_ / "copy.icc"));
        const ProcessResult refused = Run(args);
        EXPECT_EQ(refused.exitCode, 2) << option;
        EXPECT_TRUE(Contains(refused.err, "applies to the profile edit of a gamut")) << refused.err;
    }
}

// Reads four bytes with the highest first, as ICC stores numbers: 00 00 01 2C gives 300. Each byte
// passes through unsigned char because char may be signed, and then 0xFF would widen to all ones
// and spoil the higher bytes. The caller must make sure that at + 3 lies inside the string.
uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 | static_cast<unsigned char>(bytes[at + 3]);
}

// The counterpart of BigEndian: the shifts are 24, 16, 8 and 0, so 300 is stored as 00 00 01 2C.
// It overwrites four bytes in place and never lengthens the string.
void PutBigEndian(std::string& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// show and diff on damaged profiles: a bad tag is reported, never trusted;
// a damaged header or tag table is an input error.
TEST_F(KelvctlFindings, DamagedProfilesAreReportedNotTrusted) {
    // After the 128-byte header comes a four-byte tag count, then entries of 12 bytes: signature
    // at 132, offset at 136 and size at 140 for the first one. The rows below patch these
    // positions, so desc has to be that first entry.
    ASSERT_EQ(profileBytes_.compare(132, 4, "desc"), 0) << "the made profile starts its tag table with desc";
    const uint32_t descOffset = BigEndian(profileBytes_, 136);
    struct Row {
        const char* label;
        std::size_t at;  // where a big-endian value is replaced (or the length to cut to)
        uint32_t value;
        bool cut;
        int exitCode;
        const char* message;  // in the desc tag's problem, or on standard error
    };
    // Inside the mluc data, the record count is at byte 8 and the first record's text length at
    // byte 20. A size of 12 ends before the 16 fixed bytes do. 0x7FFFFFFF records of 12 bytes come
    // to 25769803764, which overflows 32 bits, so a check that multiplies in 32 bits could let it
    // through. Cutting at 130 keeps the header and half of the tag count.
    const Row rows[] = {
        {"desc beyond the file", 136, 0xFFFFFF00u, false, 0, "outside the file"},
        {"desc shorter than its records", 140, 12, false, 0, "malformed mluc data"},
        {"mluc text beyond the tag", descOffset + 20, 0xFFFF, false, 0, "malformed mluc data"},
        {"mluc record count huge", descOffset + 8, 0x7FFFFFFF, false, 0, "malformed mluc data"},
        {"tag count huge", 128, 0x7FFFFFFF, false, 3, "runs past the end of the file"},
        {"cut inside the tag count", 130, 0, true, 3, "shorter than the 128-byte header"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::string bytes = profileBytes_;
        // A cut row uses only the length; its value field is ignored.
        if (row.cut) bytes.resize(row.at);
        else PutBigEndian(bytes, row.at, row.value);
        const fs::path file = folder_ / "damaged.icc";
        WriteFileBytes(file, bytes);
        const ProcessResult show = Run({"show", ArgPath(file), "--json"});
        EXPECT_EQ(show.exitCode, row.exitCode) << show.err;
        const ProcessResult diff = Run({"diff", ArgPath(profile_), ArgPath(file)});
        // diff exits with 1 when it could compare and found a difference, so a damaged tag still
        // counts as comparable. With a damaged header or tag table there is nothing to compare,
        // and it exits with 3.
        EXPECT_EQ(diff.exitCode, row.exitCode == 0 ? 1 : 3) << diff.out << diff.err;
        if (row.exitCode != 0) {
            EXPECT_TRUE(Contains(show.err, row.message)) << show.err;
            continue;
        }
        const JsonValue json = ParseOutput(show);
        // The tags keep the order of the profile's table, so the first one is the desc tag. at(0)
        // throws if the list is empty, where an index would be undefined.
        const JsonValue& desc = At(json, "tags").items.at(0);
        EXPECT_TRUE(Contains(At(desc, "problem").text, row.message)) << At(desc, "problem").text;
        // Once a tag has a problem, no field decoded from it may be shown, not even those read
        // before the fault was found.
        EXPECT_TRUE(At(desc, "fields").members.empty());
        EXPECT_TRUE(Contains(diff.out, "changed  desc")) << diff.out;
    }
}

#if !defined(_WIN32)
// The store's own folders are never links; the user's base may be one.
TEST_F(KelvctlFindings, BackupStoreNeverWritesThroughALink) {
    const std::string p = ArgPath(profile_);
    // The store's location is asked of kelvctl itself, so the test holds no copy of the naming
    // rule. history must not create that folder, or the link below could not be made in its place.
    const fs::path store = At(ParseOutput(Run({"history", p, "--json"})), "store").text;
    const fs::path elsewhere = folder_ / "elsewhere";
    fs::create_directories(elsewhere);
    // The link needs its parent folder to exist, and at this point no backup has been taken that
    // would have created it.
    fs::create_directories(store.parent_path());
    fs::create_directory_symlink(elsewhere, store);
    const ProcessResult refused = Run({"gamut", "--panel", kLaptop, "--profile", p, "--gamut", "srgb"});
    EXPECT_EQ(refused.exitCode, 3) << refused.out << refused.err;
    EXPECT_TRUE(Contains(refused.err, "is not a folder of its own")) << refused.err;
    EXPECT_EQ(ReadFileBytes(profile_), profileBytes_) << "no backup, no edit";
    EXPECT_EQ(FilesUnder(elsewhere), 0u);
    // Removes the link itself and not the folder it points to, so the next edit can create a real
    // store.
    fs::remove(store);

    // A base folder reached through a link (a linked ~/.local) is the user's choice.
    const fs::path realBase = folder_ / "real-state", linkedBase = folder_ / "linked-state";
    fs::create_directories(realBase);
    fs::create_directory_symlink(realBase, linkedBase);
    // The final 1 replaces a value that is already set. kelvctl takes its store's base from this
    // variable, so the run below goes through the linked folder.
    setenv("XDG_STATE_HOME", linkedBase.c_str(), 1);
    const ProcessResult linked = Run({"gamut", "--panel", kLaptop, "--profile", p, "--gamut", "srgb"});
    EXPECT_EQ(linked.exitCode, 0) << linked.err;
    EXPECT_GE(FilesUnder(realBase / "kelvapi" / "backups"), 1u) << "at least the note of the profile's path";
}
#endif

#if !defined(_WIN32)
// A pipe named as any file is refused at once, not waited on.
TEST_F(KelvctlFindings, PipesAreRefusedWithoutWaiting) {
    // Opening a pipe for reading blocks until a writer opens the other end, and here no writer
    // ever comes. A command that opened the path in the usual way before checking its kind would
    // hang the test instead of failing it.
    const fs::path fifo = folder_ / "pipe.icc";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string f = ArgPath(fifo);
    // Puts the pipe in each role a file can have: profile to read, profile to edit, panel, ramp
    // table and output.
    const std::vector<std::vector<std::string>> rows = {
        {"check", f},
        {"show", f},
        {"diff", f, ArgPath(profile_)},
        {"ramp", "--vendor", "win", "--kelvin", "5000", "--gamut", "srgb", "--profile", f, "--panel", kLaptop},
        {"gamut", "--panel", kLaptop, "--profile", f, "--gamut", "srgb"},
        {"ramp", "--vendor", "win", "--kelvin", "5000", "--panel", f},
        {"factory", "--panel", kLaptop, "--ramps", f, "--out", ArgPath(folder_ / "o.csv")},
        {"make-profile", "--panel", kLaptop, f},
    };
    for (const std::vector<std::string>& args : rows) {
        SCOPED_TRACE(args.front());
        const ProcessResult result = Run(args);
        EXPECT_EQ(result.exitCode, 3) << result.err;
        EXPECT_TRUE(Contains(result.err, "not a regular file")) << result.err;
    }
}
#endif

// tools/kelvctl/README.md carries every command's --help word for word.
TEST_F(KelvctlFindings, ReadmeMatchesHelp) {
    // The path climbs out of the examples folder to reach the tool's own documentation in the
    // source tree.
    const std::string readme = ReadFileBytes(ExampleFile("../tools/kelvctl/README.md"));
    ASSERT_FALSE(readme.empty());
    std::string top = Run({"--help"}).out;
    // The help is cut where it begins to speak of the build's own log file, which a shared README
    // cannot quote. If that phrase is absent, find returns npos and substr keeps the whole text.
    top = top.substr(0, top.find("log file of this build"));
    EXPECT_TRUE(Contains(readme, "### kelvctl\n\n```text\n" + top + "```\n")) << "top-level help:\n" << top;
    // The list is kept by hand, so a new command needs an entry here before its section is
    // checked.
    for (const char* command : {"ramp", "factory", "gamut", "check", "make-profile", "show", "diff", "history", "undo", "status"}) {
        SCOPED_TRACE(command);
        const ProcessResult help = Run({command, "--help"});
        EXPECT_TRUE(Contains(help.out, "\nExample:\n  kelvctl ")) << "one example per command";
        // Heading, blank line, fence, output and closing fence are matched as one string. A
        // changed space or a missing last newline in either place fails the test.
        EXPECT_TRUE(Contains(readme, std::string("### kelvctl ") + command + "\n\n```text\n" + help.out + "```\n"))
            << "README section for " << command << " should be (tools/kelvctl/update-readme-help rewrites it):\n"
            << help.out;
    }
}

// ---- Undo as safe as the library's own rewrite ------------------------------


// The newest backup kelvctl keeps of a profile, as history names it.
fs::path NewestBackup(const KelvctlInstall& install, const fs::path& profile) {
    const JsonValue history = ParseOutput(install.Run({"history", ArgPath(profile), "--json"}));
    const auto& backups = At(history, "backups").items;
    return backups.empty() ? fs::path() : fs::path(At(backups.front(), "file").text);
}

// undo restores only a whole profile with the digest recorded when it was
// stored, from a store that is the user's own; it leaves the profile alone
// otherwise and says why.
TEST_F(KelvctlFindings, UndoRefusesBackupsAndStoresItCannotTrust) {
    const fs::path officeFile = folder_ / "office.icc";
    ASSERT_EQ(Run({"make-profile", "--panel", kOffice, ArgPath(officeFile)}).exitCode, 0);
    // A whole and valid profile, but not the one that was backed up. Only the recorded digest can
    // tell it from the real backup.
    const std::string office = ReadFileBytes(officeFile);
    struct Row {
        const char* label;
        // A plain function pointer, which a lambda converts to only if it captures nothing. That
        // is why the other profile's bytes arrive as an argument.
        void (*spoil)(const fs::path& backup, const std::string& otherProfile);
        const char* message;
    };
    // Each row spoils one property. Resizing to 200 << 20, or 209715200 bytes, leaves the backup's
    // own bytes at the front and only adds length. The extra hard link raises the file's link
    // count to two, under a name that is not a temporary one of kelvctl's.
    const Row rows[] = {
        {"junk", [](const fs::path& b, const std::string&) { WriteFileBytes(b, std::string(3000, 'j')); },
         "not a whole ICC profile"},
        {"cut short",
         [](const fs::path& b, const std::string&) {
             // Half of the file keeps its header intact, so the fault shows only when the declared
             // size is held against the real length.
             std::string bytes = ReadFileBytes(b);
             bytes.resize(bytes.size() / 2);
             WriteFileBytes(b, bytes);
         },
         "not a whole ICC profile"},
        {"200 MiB of zeros", [](const fs::path& b, const std::string&) { fs::resize_file(b, std::uintmax_t(200) << 20); },
         "larger than"},
        {"another profile", [](const fs::path& b, const std::string& other) { WriteFileBytes(b, other); },
         "MD5 differs"},
#if !defined(_WIN32)
        {"group-writable backup", [](const fs::path& b, const std::string&) { chmod(b.c_str(), 0660); },
         "not the user's own private file"},
        {"backup with a second name",
         [](const fs::path& b, const std::string&) { fs::create_hard_link(b, b.parent_path().parent_path() / "x.icc"); },
         "not the user's own private file"},
        {"store folder writable by all", [](const fs::path& b, const std::string&) { chmod(b.parent_path().c_str(), 0777); },
         "others may write it"},
        // Another user's state folder, as 'sudo -E' hands root: that user
        // could have planted any backup there.
        {"store planted by another user",
         [](const fs::path& b, const std::string& other) {
             // Writes the other profile's bytes, then walks up from the backup and hands the file
             // and each folder below kelvapi to user 65534. Giving files away needs root. lchown
             // changes a link itself and not what it points to.
             WriteFileBytes(b, other);
             for (fs::path at = b; at.filename() != "kelvapi"; at = at.parent_path())
                 ASSERT_EQ(lchown(at.c_str(), 65534, 65534), 0);
             ASSERT_EQ(lchown(b.parent_path().parent_path().parent_path().c_str(), 65534, 65534), 0);
         },
         "belongs to another user"},
#endif
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Rows leave damaged files, loose modes or foreign owners behind, so each begins with an
        // emptied store and the original profile. The make-profile run then takes the one backup
        // that the row spoils.
        fs::remove_all(store_->folder());
        fs::create_directories(store_->folder());
        WriteFileBytes(profile_, profileBytes_);
        ASSERT_EQ(Run({"make-profile", "--panel", kOffice, ArgPath(profile_)}).exitCode, 0);
        const std::string edited = ReadFileBytes(profile_);
        const fs::path backup = NewestBackup(*install_, profile_);
        ASSERT_FALSE(backup.empty());
        row.spoil(backup, office);
        const ProcessResult undo = Run({"undo", ArgPath(profile_)});
        EXPECT_EQ(undo.exitCode, 3) << undo.out << undo.err;
        EXPECT_TRUE(Contains(undo.err, row.message)) << undo.err;
        // Compared with the bytes after the edit, since a refused undo must leave the edit in
        // place and not half restore the old profile.
        EXPECT_EQ(ReadFileBytes(profile_), edited) << "the profile was written";
    }
    // The last row's store is still spoiled at this point, so it is emptied once more before the
    // fixture is torn down.
    fs::remove_all(store_->folder());
    fs::create_directories(store_->folder());
}

#if !defined(_WIN32)
// A kelvctl killed between naming a new backup (or its record) and dropping
// the name it was written under leaves it with a second name, a gone
// writer's temporary one. That is no reason to distrust the backup: undo
// removes the leftover name and restores.
TEST_F(KelvctlFindings, UndoTrustsABackupWhoseOnlyOtherNameIsAGoneWritersLeftover) {
    // The id of a process that no longer runs. Leftover names contain their writer's id, which
    // lets kelvctl tell an abandoned name from one that a live process is still using.
    const uint64_t gone = kelvapi::test::GoneProcessId();
    const struct {
        const char* label;
        const char* suffix;  // of the file that keeps the second name
    } rows[] = {{"backup", ".icc"}, {"its record", ".digest"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        fs::remove_all(store_->folder());
        fs::create_directories(store_->folder());
        WriteFileBytes(profile_, profileBytes_);
        ASSERT_EQ(Run({"make-profile", "--panel", kOffice, ArgPath(profile_)}).exitCode, 0);
        const fs::path backup = NewestBackup(*install_, profile_);
        ASSERT_FALSE(backup.empty());
        // Replaces .icc with .digest to reach the record beside the backup; for the .icc row the
        // path stays the same. The change is made on a copy, so backup itself is not altered.
        const fs::path named = fs::path(backup).replace_extension(row.suffix);
        ASSERT_TRUE(fs::exists(named));
        // Built with the platform's own prefix function, so the name follows the scheme that real
        // writers use. A made-up name would be treated like the second name in the test before,
        // which is refused.
        const fs::path leftover = named.parent_path() / (kelvapi::platform::TempFilePrefix(named.filename().native()) +
                                                         std::to_string(gone) + "-1f.tmp");
        // The link count is now two, the same condition that
        // UndoRefusesBackupsAndStoresItCannotTrust expects to be refused. Only the leftover's name
        // and its dead writer make the difference.
        fs::create_hard_link(named, leftover);

        const ProcessResult undo = Run({"undo", ArgPath(profile_)});
        EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
        EXPECT_EQ(ReadFileBytes(profile_), profileBytes_);
        EXPECT_FALSE(fs::exists(leftover));
    }
    fs::remove_all(store_->folder());
    fs::create_directories(store_->folder());
}
#endif

// Bytes someone else wrote after kelvctl's edit (or an edit without a
// backup) are not thrown away: undo refuses, and --force keeps them as a
// backup before it restores, so a second undo brings them back.
TEST_F(KelvctlFindings, UndoKeepsNewerWorkUnlessForced) {
    // Three different contents are in play: the laptop profile in the backup, the office profile
    // that kelvctl wrote last, and the wide one written straight into the file without kelvctl.
    // The current bytes match neither the backup nor the last edit, which is what undo has to
    // notice.
    const std::string p = ArgPath(profile_);
    ASSERT_EQ(Run({"make-profile", "--panel", kOffice, p}).exitCode, 0);
    const fs::path other = folder_ / "wide.icc";
    ASSERT_EQ(Run({"make-profile", "--panel", ExampleFile("panels/wide-gamut-monitor.json"), ArgPath(other)}).exitCode, 0);
    const std::string newer = ReadFileBytes(other);
    WriteFileBytes(profile_, newer);

    const ProcessResult refused = Run({"undo", p});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_TRUE(Contains(refused.err, "not what kelvctl's last edit of it left")) << refused.err;
    EXPECT_EQ(ReadFileBytes(profile_), newer);

    const ProcessResult forced = Run({"undo", p, "--force", "--json"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(ReadFileBytes(profile_), profileBytes_);
    // Names where the replaced bytes were kept, so the user learns that --force lost nothing.
    EXPECT_FALSE(At(ParseOutput(forced), "keptCurrent").text.empty());
    // No --force is needed this time: the forced undo is itself kelvctl's last edit, so the
    // profile is as kelvctl left it and the newest backup holds the wide profile.
    const ProcessResult back = Run({"undo", p});
    EXPECT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(ReadFileBytes(profile_), newer) << "the kept bytes come back";

    // An edit with --no-backup after the last backup counts as a change.
    ASSERT_EQ(Run({"make-profile", "--panel", kOffice, p}).exitCode, 0);
    // The newest backup was taken before the office edit, and this edit adds none. Restoring it
    // now would skip a step the user made, so undo refuses and names the option as a possible
    // cause.
    ASSERT_EQ(Run({"make-profile", "--panel", kLaptop, p, "--no-backup"}).exitCode, 0);
    const ProcessResult afterNoBackup = Run({"undo", p});
    EXPECT_EQ(afterNoBackup.exitCode, 3);
    EXPECT_TRUE(Contains(afterNoBackup.err, "--no-backup")) << afterNoBackup.err;
}

// undo and make-profile take the profile's lock, as the library's edits do:
// while another edit holds it, they wait, then refuse and leave the file.
TEST_F(KelvctlFindings, UndoWaitsForAnotherEditOfTheProfile) {
    const std::string p = ArgPath(profile_);
    ASSERT_EQ(Run({"make-profile", "--panel", kOffice, p}).exitCode, 0);
    const std::string office = ReadFileBytes(profile_);
    // Held by the test process while kelvctl runs as another process, so the two really compete
    // for it. The zero timeout asserts that nobody else has the lock.
    kelvapi::platform::ProfileLock held;
    ASSERT_EQ(held.Acquire(profile_.native(), std::chrono::milliseconds(0)), kelvapi::platform::LockOutcome::kHeld);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"undo", p},
                                                 std::vector<std::string>{"make-profile", "--panel", kLaptop, p}}) {
        SCOPED_TRACE(args.front());
        const ProcessResult refused = Run(args);
        EXPECT_EQ(refused.exitCode, 3) << refused.out << refused.err;
        EXPECT_TRUE(Contains(refused.err, "another edit holds this profile")) << refused.err;
        EXPECT_EQ(ReadFileBytes(profile_), office);
    }
    // Must come before the last undo, which would otherwise be refused as well. That undo also
    // shows that the refused attempts neither used up the backup nor added a new one: it still
    // brings back the laptop profile.
    held.Release();
    EXPECT_EQ(Run({"undo", p}).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(profile_), profileBytes_);
}

// make-profile over an existing file keeps its bytes as a backup first.
TEST_F(KelvctlFindings, MakeProfileKeepsTheFileItReplaces) {
    const std::string p = ArgPath(profile_);
    const ProcessResult made = Run({"make-profile", "--panel", kOffice, p});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_TRUE(Contains(made.out, "backup of the file it replaced")) << made.out;
    const std::string office = ReadFileBytes(profile_);
    // If both panels gave the same bytes, the comparison after undo would pass without anything
    // having been restored.
    ASSERT_NE(office, profileBytes_);
    ASSERT_EQ(Run({"undo", p}).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(profile_), profileBytes_);

    const ProcessResult unkept = Run({"make-profile", "--panel", kOffice, p, "--no-backup", "--json"});
    ASSERT_EQ(unkept.exitCode, 0) << unkept.err;
    EXPECT_EQ(At(ParseOutput(unkept), "backup").kind, JsonValue::Kind::Null);
    // The count is zero for two reasons: undo used up the only backup when it restored it, and
    // --no-backup kept a new one from being taken.
    EXPECT_EQ(At(ParseOutput(Run({"history", p, "--json"})), "backups").items.size(), 0u);
}

// --out and --dry-run say the profile is unchanged and what the copy got.
TEST_F(KelvctlFindings, CopiesAndDryRunsDescribeTheCopy) {
    const std::string p = ArgPath(profile_), copy = ArgPath(folder_ / "copy.icc");
    const std::vector<std::string> ramp = {"ramp", "--vendor", "win", "--kelvin", "5000", "--gamut", "srgb",
                                           "--profile", p, "--panel", kLaptop};
    // Both variants start from the same command and differ only in the option appended, so they
    // differ only in where the edited bytes go.
    std::vector<std::string> out = ramp, dry = ramp;
    out.insert(out.end(), {"--out", copy});
    dry.push_back("--dry-run");
    const ProcessResult toCopy = Run(out);
    EXPECT_EQ(toCopy.exitCode, 0) << toCopy.err;
    EXPECT_TRUE(Contains(toCopy.out, "profile: " + p + " is unchanged; the copy " + copy + " carries the sRGB MHC2 matrix"))
        << toCopy.out;
    const ProcessResult dryRun = Run(dry);
    EXPECT_EQ(dryRun.exitCode, 0) << dryRun.err;
    EXPECT_TRUE(Contains(dryRun.out, "profile: " + p + " is unchanged; the dry run's temporary copy received"))
        << dryRun.out;
    // "now carries" is the wording for a profile that was really edited, so neither report may use
    // it.
    for (const ProcessResult* result : {&toCopy, &dryRun}) EXPECT_FALSE(Contains(result->out, "now carries")) << result->out;
    EXPECT_EQ(ReadFileBytes(profile_), profileBytes_);
}

#if !defined(_WIN32)
// Returns an empty string if the attribute is missing, cannot be read or is longer than 4096
// bytes, so callers cannot tell these from an empty value. The string is built from the returned
// length, because attribute values have no terminator and access lists contain zero bytes.
std::string Attribute(const fs::path& file, const char* name) {
    char value[4096];
    const ssize_t got = getxattr(file.c_str(), name, value, sizeof(value));
    return got < 0 ? std::string() : std::string(value, static_cast<std::size_t>(got));
}

// undo rewrites the profile as the library does: mode, access list, user
// attributes and every name of it kept.
TEST_F(KelvctlFindings, UndoKeepsTheFilesMetadataAndNames) {
    const std::string p = ArgPath(profile_);
    ASSERT_EQ(Run({"make-profile", "--panel", kOffice, p}).exitCode, 0);
    ASSERT_EQ(chmod(profile_.c_str(), 0640), 0);
    // Some file systems have no user attributes. The result is remembered, and both later checks
    // then expect an empty value instead of failing.
    const bool haveAttributes = setxattr(profile_.c_str(), "user.kelvctl-test", "keep", 4, 0) == 0;
    if (RunProcess("/usr/bin/setfacl", {"-m", "u:65534:r--", p}).exitCode != 0)
        ADD_FAILURE() << "setfacl is missing or this file system has no access lists";
    const std::string acl = Attribute(profile_, "system.posix_acl_access");
    const fs::path second = folder_ / "second-name.icc";
    // With a second name for the file, replacing the profile by a rename would leave that name on
    // the old bytes. Undo has to write into the existing file, which the equal inode numbers below
    // confirm.
    fs::create_hard_link(profile_, second);
    struct stat before {};
    // Read after the access list is set, since with a list present the group bits of the mode show
    // the list's mask.
    ASSERT_EQ(stat(profile_.c_str(), &before), 0);

    const ProcessResult undo = Run({"undo", p});
    ASSERT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_EQ(ReadFileBytes(profile_), profileBytes_);
    EXPECT_EQ(ReadFileBytes(second), profileBytes_) << "the hard link was split";
    struct stat after {};
    ASSERT_EQ(stat(profile_.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // 07777 also covers the set-id and sticky bits, which a plain 0777 comparison would miss.
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(Attribute(profile_, "user.kelvctl-test"), haveAttributes ? "keep" : "");
    EXPECT_EQ(Attribute(profile_, "system.posix_acl_access"), acl) << "the access list changed";

    // Without a second name the rewrite goes through a new file, which
    // takes the same metadata.
    fs::remove(second);
    // make-profile and undo each rewrite the file before it is looked at again, so both have to
    // carry the metadata over; a loss in either shows below. The inode is not compared this time,
    // because a new file is allowed.
    ASSERT_EQ(Run({"make-profile", "--panel", kOffice, p}).exitCode, 0);
    ASSERT_EQ(Run({"undo", p}).exitCode, 0);
    struct stat replaced {};
    ASSERT_EQ(stat(profile_.c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(Attribute(profile_, "user.kelvctl-test"), haveAttributes ? "keep" : "");
    EXPECT_EQ(Attribute(profile_, "system.posix_acl_access"), acl);
}

// Names of 250 bytes (the file system's limit is 255): made, replaced,
// copied to and undone.
TEST_F(KelvctlFindings, LongNamesAreEditedCopiedAndUndone) {
    // 246 letters and the four of ".icc" make 250 bytes, five short of the limit. A temporary name
    // that added more than five bytes to the full name could not be created, so such names have to
    // shorten it.
    const fs::path longName = folder_ / (std::string(246, 'n') + ".icc");
    const fs::path longCopy = folder_ / (std::string(246, 'c') + ".icc");
    const std::string p = ArgPath(longName);
    ASSERT_EQ(Run({"make-profile", "--panel", kLaptop, p}).exitCode, 0);
    // Read back rather than compared with the fixture's profile: a made
    // profile carries the second it was made in.
    const std::string original = ReadFileBytes(longName);
    const ProcessResult edit = Run({"make-profile", "--panel", kOffice, p});
    ASSERT_EQ(edit.exitCode, 0) << edit.err;
    // Writes only to the copy. The long-named profile stays as make-profile left it, which is why
    // the undo below needs no --force.
    const ProcessResult copy = Run({"ramp", "--vendor", "win", "--kelvin", "5000", "--gamut", "srgb", "--profile", p,
                                    "--panel", kLaptop, "--out", ArgPath(longCopy)});
    EXPECT_EQ(copy.exitCode, 0) << copy.err;
    EXPECT_TRUE(fs::exists(longCopy));
    const ProcessResult undo = Run({"undo", p});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_EQ(ReadFileBytes(longName), original);
    EXPECT_FALSE(HasTemporaryFile(folder_));
}

// An unprivileged user's profile in a folder only root may write: neither
// a replace nor a temporary file is possible there, so make-profile and
// undo rewrite it in place.
TEST_F(KelvctlFindings, UnprivilegedUserUndoesInARootOwnedFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to set up another user's files";
    const fs::path setpriv = "/usr/bin/setpriv";
    if (!fs::exists(setpriv)) GTEST_SKIP() << "setpriv is not installed";
    // The build tree may sit below a folder only root may enter (a private
    // temporary folder, say), so the user's whole scene, kelvctl and the
    // library included, is laid out under a folder of its own in /tmp.
    std::string base = "/tmp/kelvctl-unprivileged-XXXXXX";
    // mkdtemp writes the chosen letters over the X characters inside the string, so scene can be
    // taken from base only after this call.
    ASSERT_NE(mkdtemp(&base[0]), nullptr);
    const fs::path scene = base;
    // Removes the scene from a destructor because each ASSERT below returns from the test at once.
    // The error code keeps a failed removal from throwing out of the destructor.
    struct RemoveScene {
        fs::path path;
        ~RemoveScene() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removeScene{scene};
    // mkdtemp creates the folder with mode 0700, which would keep user 65534 out of everything
    // below it.
    ASSERT_EQ(chmod(scene.c_str(), 0755), 0);
    const fs::path bin = scene / "bin";
    fs::create_directories(bin);
    // Copies only the regular files that lie directly in the install folder, all into one folder,
    // so that kelvctl and the library stay side by side.
    for (const fs::directory_entry& entry : fs::directory_iterator(install_->folder()))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), bin / entry.path().filename());
    const fs::path panel = scene / "office.json";
    fs::copy_file(fs::path(kOffice), panel);
    // Three folders with different owners: the profile's stays with root, while the state and
    // temporary folders go to the user, private with mode 0700. An undo needs such a store, since
    // one that others may write is refused.
    const fs::path folder = scene / "root-owned", state = scene / "user-state", temp = scene / "user-temp";
    for (const fs::path& made : {folder, state, temp}) fs::create_directories(made);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    for (const fs::path& own : {state, temp}) {
        ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(own.c_str(), 0700), 0);
    }
    const fs::path profile = folder / "user.icc";
    WriteFileBytes(profile, profileBytes_);
    // The user owns the file but not its folder. Writing into the file is allowed, while creating,
    // renaming or removing a name beside it is not.
    ASSERT_EQ(chown(profile.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(profile.c_str(), 0644), 0);
    // setpriv gives up root's user, group and extra groups, then env sets the variables and starts
    // kelvctl. Without --clear-groups the process would keep root's supplementary groups and might
    // reach files the user cannot. The three variables keep it away from root's home, store and
    // temporary folder.
    auto asUser = [&](std::vector<std::string> args) {
        std::vector<std::string> full = {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/env",
                                         "XDG_STATE_HOME=" + state.string(), "TMPDIR=" + temp.string(),
                                         "HOME=" + state.string(), (bin / KelvctlFileName()).string()};
        full.insert(full.end(), args.begin(), args.end());
        return RunProcess(setpriv, full);
    };
    const ProcessResult made = asUser({"make-profile", "--panel", ArgPath(panel), ArgPath(profile)});
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    // Shows that the first command really changed the file; otherwise the comparison after undo
    // would prove nothing.
    ASSERT_NE(ReadFileBytes(profile), profileBytes_);
    const ProcessResult undo = asUser({"undo", ArgPath(profile)});
    EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
    EXPECT_EQ(ReadFileBytes(profile), profileBytes_);
    struct stat info {};
    ASSERT_EQ(stat(profile.c_str(), &info), 0);
    // The owner is still the user and the mode still 0644, as set before both rewrites.
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}
#endif

}  // namespace
}  // namespace kelvctl::test
