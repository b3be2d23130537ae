// What an edit does to the file around the bytes: size and tag-count bounds,
// hard links, metadata (mode, owner, ACLs, extended attributes), folders the
// caller cannot write, leftovers of killed edits and the journal of an
// in-place edit. The exports come from the built library, loaded by path;
// the durable rewrite is also driven directly where a crash is simulated.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/durable_replace.h"
#include "platform/regular_file.h"
#include "loaded_library.h"
#include "profile_fixture.h"
#include "siblings/ravoprofyle/file_io.h"
#include "siblings/ravoprofyle/icc_profile.h"
#include "siblings/ravoprofyle/status.h"
#include "support/host_module.h"
#include "support/scratch_install.h"
#include "support/test_files.h"

#if defined(_WIN32)
#include <windows.h>
#include <sddl.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
namespace platform = kelvapi::platform;
using kelvapi::test::BinFolder;
using kelvapi::test::FreshFolder;
using kelvapi::test::GoneProcessId;
using kelvapi::test::HostModule;
using kelvapi::test::ModuleFileName;
using kelvapi::test::NarrowPath;

namespace ravoprofyle::test {
namespace {

// Identity in the first three columns and zero in the fourth. The tests here look at what an edit
// does to the file, so no check depends on the matrix values.
const MHC2Matrix kMatrix = {{{1.f, 0.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f}, {0.f, 0.f, 1.f, 0.f}}};

// These three wrappers pass the path to the library's exports as narrow text and hand back the raw
// status, which the tests compare with 0 or a kErr code. The string made by NarrowPath is a
// temporary that lives until the end of the full expression, so its c_str() stays valid for the
// whole call.
int32_t PreOpen(const fs::path& p) { return Library().preOpen(NarrowPath(p).c_str()); }
int32_t Describe(const fs::path& p, const char* text) { return Library().changeDescription(NarrowPath(p).c_str(), text); }
int32_t AddMhc2(const fs::path& p) { return Library().addMhc2(NarrowPath(p).c_str(), &kMatrix); }

// Takes the whole file in one go, so that tests can compare a profile before and after an edit by
// value and hand the result to ParsesWhole or ReadTagTable.
Bytes ReadBytes(const fs::path& p) {
    const std::string s = kelvapi::test::ReadFileBytes(p);
    return Bytes(s.begin(), s.end());
}

void WriteBytes(const fs::path& p, const Bytes& b) { kelvapi::test::WriteFileBytes(p, std::string(b.begin(), b.end())); }

// Holds two tags and no description, so a successful Describe adds exactly one tag. The recovery
// tests use this: a count of 3 afterwards is 2 old tags plus the new one.
Bytes SmallProfile() {
    return BuildProfile(2, {{"wtpt", XyzTag(0.9642, 1.0, 0.8249)}, {"cprt", OpaqueTag("text", 9)}});
}

// A sound profile of exactly `size` bytes: one opaque tag fills it.
Bytes ProfileOfSize(std::size_t size) {
    // `size` must be at least the size of this two-tag base profile, because the growth below is
    // computed in unsigned arithmetic. The filler tag comes last, so the appended zeros extend its
    // data and move nothing else.
    Bytes bytes = BuildProfile(2, {{"wtpt", XyzTag(0.9642, 1.0, 0.8249)}, {"zzzz", OpaqueTag("data", 0)}});
    const std::size_t grow = size - bytes.size();
    bytes.resize(size, 0);
    // Two fields have to follow the new length: the profile size at offset 0 of the header and the
    // size of the last tag.
    SetU32(&bytes, 0, static_cast<uint32_t>(size));
    // The offset is 152: 128 bytes of header, 4 of tag count, 12 for the first table entry, then 8
    // into the second entry, past its signature and data offset, to its size field.
    SetU32(&bytes, 128 + 4 + 12 + 8, GetU32(bytes, 128 + 4 + 12 + 8) + static_cast<uint32_t>(grow));
    return bytes;
}

// Asks for more than a clean parse: the size the header declares must equal the number of bytes
// there. A profile with a cut tail or with stray bytes after its end therefore fails.
bool ParsesWhole(const Bytes& bytes) {
    IccProfile profile;
    return ParseProfile(bytes, &profile) == kOk && GetU32(bytes, 0) == bytes.size();
}

// Directory iteration has no defined order, so the names are sorted; expected lists must be in the
// same sorted order. As every entry is listed, comparing the whole list also shows temporary files
// an edit left behind.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(NarrowPath(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// The platform functions take wide paths on Windows and narrow ones elsewhere, while the exports
// are called with narrow text on both. Tests go through this for each direct platform call.
platform::NativePath Native(const fs::path& p) {
#if defined(_WIN32)
    return p.wstring();
#else
    return p.string();
#endif
}

class FileSafety : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test calls an export of a
    // library that did not load.
    void SetUp() override {
        ASSERT_TRUE(Library().module.loaded()) << "cannot load " << (BinFolder() / ModuleFileName("RavoProfyle"));
    }
};

// ---- Sizes and tag counts ------------------------------------------------

TEST_F(FileSafety, TagCountIsBoundByTheFileAndBothEditsSucceed) {
    const fs::path file = FreshFolder("safety_tags") / "many.icc";
    std::vector<FixtureTag> tags;
    // Each name comes to four characters, the length of a tag signature: i = 7 gives "10007", cut
    // to "007", and so "t007". Only the first tag carries data; the other 1024 have no bytes of
    // their own and give 0 as their last field, so the file is nearly all tag table.
    for (int i = 0; i < 1025; ++i)
        tags.push_back({"t" + std::to_string(10000 + i).substr(2), i == 0 ? OpaqueTag("text", 4) : Bytes{}, 0,
                        i == 0 ? -1 : 0});
    WriteBytes(file, BuildProfile(2, tags));
    EXPECT_EQ(PreOpen(file), 0);
    EXPECT_EQ(Describe(file, "Ravo_Many"), 0);
    EXPECT_EQ(AddMhc2(file), 0);
    const Bytes after = ReadBytes(file);
    EXPECT_TRUE(ParsesWhole(after));
    // 1025 tags from the fixture, one from the description edit and one from the MHC2 edit make
    // 1027. A lower count would mean that an edit dropped entries of the long table.
    EXPECT_EQ(ReadTagTable(after).size(), 1027u);
}

TEST_F(FileSafety, ProfileTooLargeForAnEditPassesTheCheckAndIsLeftByteIdentical) {
    const fs::path file = FreshFolder("safety_large") / "large.icc";
    // One byte over the limit, the smallest size that an edit has to refuse. The check and the
    // edits thus have different bounds: PreOpen accepts this profile, both edits return
    // kErrFileTooLarge.
    const Bytes large = ProfileOfSize(kMaxProfileSize + 1);
    WriteBytes(file, large);
    EXPECT_EQ(PreOpen(file), 0) << "a sound profile is not damaged for being large";
    EXPECT_EQ(Describe(file, "Ravo_X"), kErrFileTooLarge);
    EXPECT_EQ(AddMhc2(file), kErrFileTooLarge);
    EXPECT_TRUE(ReadBytes(file) == large);
    // A refused edit must not leave a temporary file either, so the profile has to be the only
    // entry in its folder.
    EXPECT_EQ(Entries(file.parent_path()), std::vector<std::string>{"large.icc"});
}

TEST_F(FileSafety, WhenTheDescriptionFitsTheMhc2EditFitsToo) {
    // Near the limit, the description edit either refuses at once or leaves
    // room for the MHC2 edit that follows it.
    const fs::path file = FreshFolder("safety_edge") / "edge.icc";
    for (const std::size_t below : {100u, 400u}) {
        // The file is written anew in each pass, so the second distance does not start from what
        // the edits of the first one made of it.
        const Bytes before = ProfileOfSize(kMaxProfileSize - below);
        WriteBytes(file, before);
        const int32_t described = Describe(file, "Ravo_Edge");
        // Both outcomes are allowed, as the test does not fix where the description stops fitting.
        // A refusal has to give the size error and leave the bytes alone; after a success the MHC2
        // edit must not run out of room.
        if (described != 0) {
            EXPECT_EQ(described, kErrFileTooLarge) << below;
            EXPECT_TRUE(ReadBytes(file) == before) << below;
            continue;
        }
        EXPECT_EQ(AddMhc2(file), 0) << below << " bytes below the limit";
    }
}

// ---- Links and leftovers -------------------------------------------------

bool MakeHardLink(const fs::path& existing, const fs::path& link) {
    // The error_code form reports a file system without hard links as false instead of throwing,
    // so callers can skip. Tests need the second link because it forces a rewrite in place:
    // putting a new file under one name would leave the other name with the old bytes.
    std::error_code error;
    fs::create_hard_link(existing, link, error);
    return !error;
}

TEST_F(FileSafety, HardLinkedProfileIsEditedInPlaceForEveryLink) {
    const fs::path folder = FreshFolder("safety_hardlink");
    const fs::path file = folder / "p.icc";
    const fs::path other = folder / "other.icc";
    WriteBytes(file, SmallProfile());
    if (!MakeHardLink(file, other)) GTEST_SKIP() << "no hard links here";
    ASSERT_EQ(Describe(file, "Ravo_Linked"), 0);
    // Equal bytes under both names show that the shared file itself was written. The link count of
    // 2 further down confirms it, since a replaced p.icc would have a count of 1.
    EXPECT_TRUE(ReadBytes(other) == ReadBytes(file)) << "the other link kept the old bytes";
    // The count as the platform gives it (the C runtime's stat says 1 on Windows).
    platform::RegularFile opened;
    uint64_t links = 0;
    ASSERT_EQ(opened.Open(Native(file), platform::RegularFile::Mode::kRead), platform::OpenStatus::kOk);
    EXPECT_TRUE(opened.LinkCount(&links));
    EXPECT_EQ(links, 2u);
    EXPECT_TRUE(ParsesWhole(ReadBytes(file)));
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"other.icc", "p.icc"}));
    platform::NativePath journal;
    // The journal is named after the resolved path, so the path goes through ResolvedPath first.
    // Asking for the journal of an unresolved path could look at another name and pass without
    // proving anything.
    ASSERT_TRUE(platform::JournalPathFor(platform::ResolvedPath(Native(file)), &journal));
    EXPECT_FALSE(fs::exists(fs::path(journal))) << "the journal stays after success";
}

#if !defined(_WIN32)
// Journals, locks and temporary files are named after the resolved path:
// every way to the same file must resolve to the one name realpath gives,
// and a path to nothing stays as it was given.
TEST_F(FileSafety, EveryWayToAFileResolvesToItsOneName) {
    // The scratch folder may itself be reached through a symbolic link. Making it canonical first
    // lets the expected strings below be compared as plain text with what ResolvedPath returns.
    const fs::path folder = fs::canonical(FreshFolder("safety_resolved"));
    fs::create_directory(folder / "real");
    WriteBytes(folder / "real" / "p.icc", SmallProfile());
    // The link targets are relative, so they are looked up from the folder that holds the link.
    // chain.icc needs two steps to reach the file: first link.icc, then real/p.icc.
    fs::create_symlink("real/p.icc", folder / "link.icc");
    fs::create_symlink("link.icc", folder / "chain.icc");
    fs::create_directory_symlink("real", folder / "linked-folder");
    const std::string real = (folder / "real" / "p.icc").string();
    const struct {
        std::string given;
        std::string resolved;
    } cases[] = {
        {real, real},
        {(folder / "link.icc").string(), real},
        {(folder / "chain.icc").string(), real},
        {(folder / "linked-folder" / "p.icc").string(), real},
        {(folder / "real" / "." / ".." / "real" / "p.icc").string(), real},
        {(folder / "missing.icc").string(), (folder / "missing.icc").string()},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::ResolvedPath(c.given), c.resolved) << c.given;
}
#endif

// Many small pieces (more than one gathered write takes), empty ones and a
// large one, through both ways a rewrite can go.
TEST_F(FileSafety, RewriteFromPiecesWritesEveryPieceInOrder) {
    // 3 MiB with a pattern that changes from byte to byte, so that a part written twice, left out
    // or put at a wrong offset shows in the comparison.
    Bytes large(3u << 20);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 7 + 3);
    Bytes small(4096);
    for (std::size_t i = 0; i < small.size(); ++i) small[i] = static_cast<uint8_t>(i);
    // The spans only point into `small` and `large`, so neither buffer may be resized or go away
    // before the last rewrite. `expected` collects the same bytes by copying and is what the file
    // must hold.
    std::vector<platform::ByteSpan> pieces;
    Bytes expected;
    for (std::size_t i = 0; i < 2500; ++i) {
        // Sizes run 0, 1, 2, 3, 4 and start over, which gives 5000 bytes in 2500 pieces. The last
        // piece starts at offset 2499 and takes 4 bytes, well inside the 4096 of `small`.
        const std::size_t size = i % 5;  // every fifth piece empty
        pieces.push_back({small.data() + i, size});
        expected.insert(expected.end(), small.begin() + static_cast<std::ptrdiff_t>(i),
                        small.begin() + static_cast<std::ptrdiff_t>(i + size));
        // Puts the large piece in the middle of the small ones, right after an empty piece (1200 %
        // 5 is 0), so the writer has to carry its position correctly both into and out of a big
        // span.
        if (i == 1200) {
            pieces.push_back({large.data(), large.size()});
            expected.insert(expected.end(), large.begin(), large.end());
        }
    }
    for (const bool hardLinked : {false, true}) {
        const fs::path folder = FreshFolder("safety_pieces");
        const fs::path file = folder / "p.icc";
        WriteBytes(file, SmallProfile());
        // Without hard links only the in-place half is dropped; the replace half has already run
        // by then.
        if (hardLinked && !MakeHardLink(file, folder / "other.icc")) continue;
        const platform::RewriteReport report =
            platform::RewriteFileFromPieces(Native(file), pieces.data(), pieces.size());
        EXPECT_EQ(report.status, platform::RewriteStatus::kOk) << "hard linked " << hardLinked;
        // The report has to name the way that was taken: a replace for a single name, in place for
        // a linked file. This also proves that the two passes did not go the same way.
        EXPECT_EQ(report.inPlace, hardLinked);
        EXPECT_TRUE(ReadBytes(file) == expected) << "hard linked " << hardLinked;
    }
}

TEST_F(FileSafety, LeftoversOfGoneWritersAreRemovedByTheNextEdit) {
    const fs::path folder = FreshFolder("safety_leftovers");
    const fs::path file = folder / "p.icc";
    WriteBytes(file, SmallProfile());
    // A temporary file's name is the profile's prefix, the writer's process id, a dash, 16 hex
    // digits and ".tmp". The sweep can thus tell from the name alone whose file it is and which
    // profile it belongs to.
    const std::string prefix = NarrowPath(fs::path(platform::TempFilePrefix(Native(file))));
    const std::string gone = prefix + std::to_string(GoneProcessId()) + "-00000000deadbeef.tmp";
    // Named after this running process, so it might belong to a rewrite still at work and has to
    // stay. The one for q.icc has a gone writer but another profile's prefix, and an edit of p.icc
    // must leave it too.
    const std::string mine = prefix + std::to_string(platform::CurrentProcessId()) + "-00000000cafef00d.tmp";
    const std::string otherProfile = NarrowPath(fs::path(platform::TempFilePrefix(Native(folder / "q.icc")))) +
                                     std::to_string(GoneProcessId()) + "-0000000000000001.tmp";
    for (const std::string& name : {gone, mine, otherProfile}) WriteBytes(folder / name, Bytes(100, 7));

    ASSERT_EQ(Describe(file, "Ravo_Clean"), 0);
    std::vector<std::string> expected = {mine, otherProfile, "p.icc"};
    // Sorted at run time because the names depend on the prefix and the process ids, so their
    // order is not known here.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(folder), expected) << "only the gone writer's file of this profile goes";
}

// A folder is swept again once anything has come into it since this
// process last replaced a file there.
TEST_F(FileSafety, LeftoverPlantedBetweenTwoEditsIsRemovedByTheSecond) {
    const fs::path folder = FreshFolder("safety_leftover_between");
    const fs::path file = folder / "p.icc";
    const Bytes bytes = SmallProfile();
    WriteBytes(file, bytes);
    // Calls the platform rewrite directly with unchanged bytes, since only the sweep matters here.
    // The first call has to come before the leftover is planted: it puts the process in the state
    // of having already replaced a file in this folder.
    const auto rewrite = [&] { return platform::RewriteFileDurably(Native(file), bytes.data(), bytes.size()).status; };
    ASSERT_EQ(rewrite(), platform::RewriteStatus::kOk);
    const std::string prefix = NarrowPath(fs::path(platform::TempFilePrefix(Native(file))));
    WriteBytes(folder / (prefix + std::to_string(GoneProcessId()) + "-00000000deadbeef.tmp"), Bytes(100, 7));

    ASSERT_EQ(rewrite(), platform::RewriteStatus::kOk);
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"p.icc"});
}

TEST_F(FileSafety, GoneWritersFileStaysWhileTheProfileIsMissing) {
    const fs::path folder = FreshFolder("safety_leftover_only_copy");
    const fs::path file = folder / "p.icc";
    const std::string prefix = NarrowPath(fs::path(platform::TempFilePrefix(Native(file))));
    const std::string gone = prefix + std::to_string(GoneProcessId()) + "-00000000deadbeef.tmp";
    // There is no p.icc at this point, so the rewrite below creates the file instead of replacing
    // one. The planted file is a whole profile whose writer is gone; in the two tests before, such
    // a file was removed, but there the profile itself was present.
    WriteBytes(folder / gone, SmallProfile());

    const Bytes fresh = SmallProfile();
    ASSERT_EQ(platform::RewriteFileDurably(Native(file), fresh.data(), fresh.size()).status,
              platform::RewriteStatus::kOk);
    std::vector<std::string> expected = {gone, "p.icc"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(folder), expected) << "the only copy of a profile taken away mid-replace was swept";
}

// ---- A crash in the middle of an in-place rewrite ---------------------------

// Stands for the writer being killed at a step: the exception leaves the
// rewrite there, as a kill would, with the journal where it was.
struct Killed : std::runtime_error {
    Killed() : std::runtime_error("killed") {}
};

// The hook is given only the step, so the step to stop at, the file to tear and the new bytes
// reach it through these globals. A test sets them before it starts the rewrite; in tests that
// fork, before the fork, because the child works on its own copy.
platform::RewriteStep g_killAt = platform::RewriteStep::kInPlaceWrite;
fs::path g_tornFile;
Bytes g_newBytes;  // what the rewrite that is cut short writes

// The first `count` of the new bytes over the file, as a write cut short
// leaves it.
void WriteNewBytesUpTo(std::size_t count) {
    // `count` must not exceed the size of g_newBytes. With 2500 of 5000 new bytes over an old file
    // of 2048, the file grows to 2500 and holds only new bytes. With 1024 of 2048 over an old file
    // of 5000, it keeps its size and 3976 old bytes follow the new ones.
    Bytes torn = ReadBytes(g_tornFile);
    if (torn.size() < count) torn.resize(count);
    std::copy(g_newBytes.begin(), g_newBytes.begin() + static_cast<std::ptrdiff_t>(count), torn.begin());
    WriteBytes(g_tornFile, torn);
}

bool KillAtStep(platform::RewriteStep step) {
    // Returning false lets the rewrite carry on to its next step, so steps before the chosen one
    // run as usual.
    if (step != g_killAt) return false;
    // Only a kill at the in-place write tears the file. A kill at the journal step comes earlier,
    // while the profile still has its old bytes, so nothing is written here.
    if (step == platform::RewriteStep::kInPlaceWrite) WriteNewBytesUpTo(g_newBytes.size() / 2);
    throw Killed();
}

// `recovery` is what the first recovery after the kill must report. A second one has to find
// nothing left to do.
struct CrashCase {
    const char* name;
    platform::RewriteStep killAt;
    platform::JournalRecovery recovery;
};

TEST_F(FileSafety, InterruptedInPlaceRewriteIsUndoneFromItsJournal) {
    const CrashCase cases[] = {
        {"killed while writing the new bytes", platform::RewriteStep::kInPlaceWrite, platform::JournalRecovery::kRestored},
        // Born whole: a journal cut short never has the journal's name.
        {"killed while writing the journal", platform::RewriteStep::kJournal, platform::JournalRecovery::kNone},
    };
    for (const CrashCase& c : cases) {
        const fs::path folder = FreshFolder("safety_crash");
        const fs::path file = folder / "p.icc";
        const Bytes old = SmallProfile();
        WriteBytes(file, old);
        if (!MakeHardLink(file, folder / "link.icc")) GTEST_SKIP() << "no hard links here";  // forces in place
        g_killAt = c.killAt;
        g_tornFile = file;
        const platform::RewriteHooks hooks{KillAtStep};
        const Bytes fresh = ProfileOfSize(4096);
        g_newBytes = fresh;
        // The exception has to come out of the rewrite itself. If the chosen step were not
        // reached, the rewrite would finish normally and the checks below would be looking at a
        // completed file.
        EXPECT_THROW(platform::RewriteFileDurably(Native(file), fresh.data(), fresh.size(), &hooks), Killed) << c.name;

        EXPECT_EQ(platform::RecoverInterruptedRewrite(Native(file)), c.recovery) << c.name;
        // Holds for both rows, for different reasons: in the first the journal puts the old bytes
        // back, in the second the file had not been touched yet.
        EXPECT_TRUE(ReadBytes(file) == old) << c.name;
        // The first recovery uses the journal up, so repeating it is harmless. A journal that
        // stayed could later be applied to a file that had moved on.
        EXPECT_EQ(platform::RecoverInterruptedRewrite(Native(file)), platform::JournalRecovery::kNone) << c.name;
        // The next edit starts from the old profile.
        EXPECT_EQ(Describe(file, "Ravo_After"), 0) << c.name;
    }
}

TEST_F(FileSafety, EditFindsTheJournalOfATornProfileAndStartsFromTheOldBytes) {
    const fs::path folder = FreshFolder("safety_torn_edit");
    const fs::path file = folder / "p.icc";
    const Bytes old = SmallProfile();
    WriteBytes(file, old);
    if (!MakeHardLink(file, folder / "link.icc")) GTEST_SKIP() << "no hard links here";
    g_killAt = platform::RewriteStep::kInPlaceWrite;
    g_tornFile = file;
    const platform::RewriteHooks hooks{KillAtStep};
    const Bytes fresh = ProfileOfSize(4096);
    g_newBytes = fresh;
    EXPECT_THROW(platform::RewriteFileDurably(Native(file), fresh.data(), fresh.size(), &hooks), Killed);
    // Makes sure that the file really is torn. Otherwise the edit below would succeed without any
    // recovery and the test would prove nothing.
    ASSERT_FALSE(ReadBytes(file) == old);

    // No explicit recovery comes before this call: the export has to find the journal, undo the
    // tear and only then read the profile it edits.
    EXPECT_EQ(Describe(file, "Ravo_Recovered"), 0);
    const Bytes after = ReadBytes(file);
    EXPECT_TRUE(ParsesWhole(after));
    EXPECT_EQ(ReadTagTable(after).size(), ReadTagTable(old).size() + 1) << "the edit did not start from the old profile";
}

TEST_F(FileSafety, CompletedRewriteWhoseJournalWasLeftIsKept) {
    const fs::path folder = FreshFolder("safety_complete");
    const fs::path file = folder / "p.icc";
    WriteBytes(file, SmallProfile());
    if (!MakeHardLink(file, folder / "link.icc")) GTEST_SKIP() << "no hard links here";
    const Bytes fresh = ProfileOfSize(4096);
    // A complete in-place rewrite first, which also confirms that the hard link forces that way.
    // The next rewrite therefore starts from `fresh`, and its journal is the one under test.
    ASSERT_EQ(platform::RewriteFileDurably(Native(file), fresh.data(), fresh.size()).inPlace, true);
    // A journal as a writer killed after its last flush leaves it.
    g_killAt = platform::RewriteStep::kInPlaceWrite;
    // Points the hook's tearing at a scratch file, so p.icc keeps its bytes when the exception is
    // thrown. The hook writes half of the 8 bytes set below, that is 4, into scratch.icc, and the
    // journal for p.icc is left behind.
    g_tornFile = folder / "scratch.icc";
    WriteBytes(g_tornFile, Bytes(8, 1));
    const platform::RewriteHooks hooks{KillAtStep};
    const Bytes newer = ProfileOfSize(2048);
    g_newBytes = Bytes(8, 2);
    EXPECT_THROW(platform::RewriteFileDurably(Native(file), newer.data(), newer.size(), &hooks), Killed);
    WriteBytes(file, newer);  // the in-place write completed before the kill
    // The file already matches the new profile, so recovery only has to drop the journal. Putting
    // the old bytes back here would undo a rewrite that had in fact finished.
    EXPECT_EQ(platform::RecoverInterruptedRewrite(Native(file)), platform::JournalRecovery::kCleared);
    EXPECT_TRUE(ReadBytes(file) == newer);
}

// The journal of a rewrite cut short at the in-place write, the file torn
// half-way; false when no hard link forces the rewrite in place here.
bool LeaveTornRewrite(const fs::path& file, const Bytes& old, const Bytes& fresh) {
    WriteBytes(file, old);
    std::error_code ignored;
    // Creating a hard link fails when the name exists, so a link from an earlier call is removed
    // first. Usually there is none, which is why the error is ignored.
    fs::remove(fs::path(file).concat(".link"), ignored);
    if (!MakeHardLink(file, fs::path(file).concat(".link"))) return false;
    g_killAt = platform::RewriteStep::kInPlaceWrite;
    g_tornFile = file;
    g_newBytes = fresh;
    const platform::RewriteHooks hooks{KillAtStep};
    // Only the simulated kill is swallowed; another exception would still reach the test. True
    // says that the link was made and the rewrite was run, so a test that depends on the journal
    // can ask JournalExists.
    try {
        platform::RewriteFileDurably(Native(file), fresh.data(), fresh.size(), &hooks);
    } catch (const Killed&) {
    }
    return true;
}

// Goes through ResolvedPath like the rewrite's own naming does, so it also works after the profile
// was removed, as a missing path stays as given. When no journal path can be made, the answer is
// false.
bool JournalExists(const fs::path& file) {
    platform::NativePath journal;
    return platform::JournalPathFor(platform::ResolvedPath(Native(file)), &journal) && fs::exists(fs::path(journal));
}

// A row changes the torn file in some way before recovery runs. `oldBytesBack` asks for the old
// profile afterwards; otherwise the file has to be exactly as the change left it, or still be
// missing.
struct AfterTearCase {
    const char* name;
    std::function<void(const fs::path& file, const Bytes& old, const Bytes& fresh)> change;  // null: left torn
    platform::JournalRecovery recovery;
    bool oldBytesBack;  // otherwise the file is as the change left it
};

TEST_F(FileSafety, JournalAppliesOnlyToTheFileItsRewriteLeft) {
    // 3000 bytes, unlike the 2048 of the old profile and the 4096 of the new one, so this file
    // cannot pass for a state that the interrupted rewrite left.
    const Bytes other = ProfileOfSize(3000);
    const AfterTearCase cases[] = {
        {"left torn", nullptr, platform::JournalRecovery::kRestored, true},
        {"another profile copied over it", [&](const fs::path& f, const Bytes&, const Bytes&) { WriteBytes(f, other); },
         platform::JournalRecovery::kStale, false},
        {"removed, another profile copied to its name", [&](const fs::path& f, const Bytes&, const Bytes&) {
             fs::remove(f);
             WriteBytes(f, other);
         }, platform::JournalRecovery::kStale, false},
        {"removed", [](const fs::path& f, const Bytes&, const Bytes&) { fs::remove(f); },
         platform::JournalRecovery::kStale, false},
        {"grown by a byte after the tear", [](const fs::path& f, const Bytes&, const Bytes&) {
             // The torn file holds the first 2048 of the 4096 new bytes. One more makes 2049, and
             // that last byte matches neither the new profile nor the old one, which ends at 2048.
             // A single byte that does not fit is enough to make the journal stale.
             Bytes now = ReadBytes(f);
             now.push_back(0x5A);  // the new bytes hold zeros there
             WriteBytes(f, now);
         }, platform::JournalRecovery::kStale, false},
        {"the old bytes written back by hand", [](const fs::path& f, const Bytes& old, const Bytes&) { WriteBytes(f, old); },
         platform::JournalRecovery::kCleared, true},
        {"the new bytes completed by hand", [](const fs::path& f, const Bytes&, const Bytes& fresh) { WriteBytes(f, fresh); },
         platform::JournalRecovery::kCleared, false},
    };
    for (const AfterTearCase& c : cases) {
        const fs::path folder = FreshFolder("safety_stale");
        const fs::path file = folder / "p.icc";
        const Bytes old = ProfileOfSize(2048);
        const Bytes fresh = ProfileOfSize(4096);
        if (!LeaveTornRewrite(file, old, fresh)) GTEST_SKIP() << "no hard links here";
        // Checked before the change is made, so that the journal's absence after recovery shows
        // that recovery removed it.
        ASSERT_TRUE(JournalExists(file)) << c.name;
        if (c.change) c.change(file, old, fresh);
        // Taken after the change and before recovery, because it is the changed file that a stale
        // journal must leave untouched.
        const bool existed = fs::exists(file);
        const Bytes before = existed ? ReadBytes(file) : Bytes();

        EXPECT_EQ(platform::RecoverInterruptedRewrite(Native(file)), c.recovery) << c.name;

        // Applies to every row: whether the journal was used, found unneeded or found stale, it
        // has to be gone, or it would be weighed again at the next edit.
        EXPECT_FALSE(JournalExists(file)) << c.name << ": the journal stayed";
        if (c.oldBytesBack) {
            EXPECT_TRUE(ReadBytes(file) == old) << c.name;
        } else if (existed) {
            EXPECT_TRUE(ReadBytes(file) == before) << c.name << ": a file the journal does not fit was written";
        } else {
            // Recovery must not bring a removed profile back from the journal.
            EXPECT_FALSE(fs::exists(file)) << c.name;
        }
    }
}

// The file as a rewrite cut short leaves it, or an undo of it cut short in
// turn: old bytes below `oldUpTo`, new ones up to `newUpTo`, old ones to the
// old size (the size grows with the new bytes, and is set only at the end).
Bytes CutShort(const Bytes& old, const Bytes& fresh, std::size_t oldUpTo, std::size_t newUpTo) {
    // Needs `oldUpTo` within the old size and `newUpTo` within the new one. The last branch is
    // reached only past `newUpTo`, where the length can come only from the old profile, so reading
    // old[i] stays in range.
    Bytes out(std::max(old.size(), newUpTo));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = i < oldUpTo ? old[i] : i < newUpTo ? fresh[i] : old[i];
    return out;
}

// Covers both directions, because they differ in what lies past the shorter profile. When growing,
// the file may be longer than the old one and must be cut back; when shrinking, the old tail stays
// in the file until the size is set.
TEST_F(FileSafety, EveryStateACutShortRewriteOrUndoLeavesIsPutBack) {
    const struct {
        const char* name;
        std::size_t oldSize, newSize;
    } sizes[] = {{"growing", 2048, 5000}, {"shrinking", 5000, 2048}};
    for (const auto& s : sizes) {
        const Bytes old = ProfileOfSize(s.oldSize);
        const Bytes fresh = ProfileOfSize(s.newSize);
        // The states are counted in bytes of the new profile. For the growing pair n is 5000, so
        // half is 2500, already past the 2048 old bytes; for the shrinking pair n is 2048 and half
        // is 1024.
        const std::size_t n = fresh.size();
        const struct {
            const char* name;
            std::size_t oldUpTo, newUpTo;
        } states[] = {
            {"one new byte", 0, 1},
            {"half the new bytes", 0, n / 2},
            {"all new bytes but one", 0, n - 1},
            {"all new bytes, size not yet set", 0, n},
            {"undo cut short below the tear", n / 4, n / 2},
            {"undo cut short past the old size", std::min(old.size(), n) - 1, n},
        };
        for (const auto& state : states) {
            const fs::path folder = FreshFolder("safety_states");
            const fs::path file = folder / "p.icc";
            if (!LeaveTornRewrite(file, old, fresh)) GTEST_SKIP() << "no hard links here";
            const Bytes cut = CutShort(old, fresh, state.oldUpTo, state.newUpTo);
            // Replaces the tear that the hook made with the state under test. What is still needed
            // from LeaveTornRewrite is the journal, which records the old and the new profile of
            // this pair.
            WriteBytes(file, cut);
            // Where the state is the old or the new profile, nothing is torn.
            const platform::JournalRecovery expected = cut == fresh || cut == old ? platform::JournalRecovery::kCleared
                                                                                  : platform::JournalRecovery::kRestored;
            EXPECT_EQ(platform::RecoverInterruptedRewrite(Native(file)), expected) << s.name << ", " << state.name;
            // A cleared state may be the new profile as well as the old one, so the comparison
            // with the old bytes below does not apply.
            if (expected == platform::JournalRecovery::kCleared) continue;
            EXPECT_TRUE(ReadBytes(file) == old) << s.name << ", " << state.name;
        }
    }
}

// ---- Whose journal: the writer's id and start time --------------------------

// The journal header's writer fields (offsets as its layout has them).
void SetJournalWriter(const fs::path& file, uint32_t writer, uint64_t writerStart) {
    platform::NativePath journal;
    ASSERT_TRUE(platform::JournalPathFor(platform::ResolvedPath(Native(file)), &journal));
    Bytes bytes = ReadBytes(fs::path(journal));
    // 72 is the end of the last field patched here, 68 plus the 4 bytes of the id. A fatal
    // assertion in a helper returns from the helper only, so the calling test goes on with an
    // unpatched journal and a recorded failure.
    ASSERT_GE(bytes.size(), 72u);
    // The start time takes the 8 bytes from 56 to 63 and the id the 4 bytes from 68 to 71, both in
    // the byte order of this machine. The rest of the header, with the bytes 64 to 67 between
    // them, stays as the rewrite wrote it.
    std::memcpy(bytes.data() + 56, &writerStart, sizeof(writerStart));
    std::memcpy(bytes.data() + 68, &writer, sizeof(writer));
    WriteBytes(fs::path(journal), bytes);
#if !defined(_WIN32)
    // chmod is not subject to the umask, so the journal ends up readable and writable by its owner
    // alone, whatever mode the write left it with.
    chmod(journal.c_str(), 0600);
#endif
}

TEST_F(FileSafety, ProcessStartTimeTellsAProcessFromAnEarlierOneWithItsId) {
    const uint64_t self = platform::CurrentProcessId();
    const uint64_t start = platform::ProcessStartTime(self);
    // 0 stands for an unknown start time, as the last check shows, and would also make start - 1
    // below wrap around.
    ASSERT_NE(start, 0u);
    EXPECT_EQ(platform::ProcessStartTime(self), start);
    EXPECT_TRUE(platform::ProcessIsRunningSince(self, start));
    // The start time has to match exactly. One unit earlier already counts as another process that
    // had the same id before.
    EXPECT_FALSE(platform::ProcessIsRunningSince(self, start - 1));
    EXPECT_TRUE(platform::ProcessIsRunningSince(self, 0)) << "an unknown start time leaves the id alone";
}

// This process named as the writer: once as itself (a journal an earlier
// call of it left), once with a start time it does not have (a process that
// had its id before it).
TEST_F(FileSafety, JournalOfThisProcessIsLiveOnlyWhileItsRewriteIsAtWork) {
    const struct {
        const char* name;
        bool ownStartTime;
    } cases[] = {{"this process, no rewrite at work", true}, {"an earlier process with this id", false}};
    for (const auto& c : cases) {
        const fs::path folder = FreshFolder("safety_own_journal");
        const fs::path file = folder / "p.icc";
        const Bytes old = ProfileOfSize(2048);
        // The exception has ended the rewrite by the time this returns, while the process that
        // wrote the journal is still running. The id and start time alone would therefore call the
        // journal live; recovery has to know that no rewrite is at work.
        if (!LeaveTornRewrite(file, old, ProfileOfSize(4096))) GTEST_SKIP() << "no hard links here";
        const uint64_t start = platform::ProcessStartTime(platform::CurrentProcessId());
        // The first row writes this process's real start time, the second one a unit less. Both
        // must lead to the old bytes coming back; otherwise a long-running process could not
        // repair what its own failed call left.
        SetJournalWriter(file, static_cast<uint32_t>(platform::CurrentProcessId()), c.ownStartTime ? start : start - 1);
        EXPECT_EQ(platform::RecoverInterruptedRewrite(Native(file)), platform::JournalRecovery::kRestored) << c.name;
        EXPECT_TRUE(ReadBytes(file) == old) << c.name;
    }
}

#if defined(_WIN32)

// ---- What ReplaceFileW keeps ------------------------------------------------

// The file's DACL in SDDL; "" when it cannot be read.
std::wstring Dacl(const fs::path& p) {
    // The first call has no buffer and only reports the size needed; the second one fills the
    // descriptor. If the size stays 0, the list cannot be read and the result is empty.
    DWORD needed = 0;
    GetFileSecurityW(p.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<unsigned char> buffer(needed);
    if (needed == 0 || !GetFileSecurityW(p.c_str(), DACL_SECURITY_INFORMATION, buffer.data(), needed, &needed))
        return std::wstring();
    // The conversion allocates the text, so it is copied into the result and then released with
    // LocalFree.
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(buffer.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &text, nullptr))
        return std::wstring();
    std::wstring out = text;
    LocalFree(text);
    return out;
}

// False when the text cannot be converted or the file system does not take the list; the caller
// then checks the attributes alone. The converted descriptor belongs to this function and is
// released on both outcomes of the set call.
bool SetDacl(const fs::path& p, const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) return false;
    const bool set = SetFileSecurityW(p.c_str(), DACL_SECURITY_INFORMATION, descriptor) != 0;
    LocalFree(descriptor);
    return set;
}

TEST_F(FileSafety, ReplaceKeepsAttributesAndTheAccessList) {
    const fs::path folder = FreshFolder("safety_windows_metadata");
    const fs::path file = folder / "p.icc";
    WriteBytes(file, SmallProfile());
    // An access grant as the restore's permission step makes it, and the
    // hidden and archive attributes.
    const bool haveDacl = SetDacl(file, L"D:P(A;;FA;;;WD)(A;;FR;;;BU)");
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    // Read back from the file instead of being compared with the text above, because the system
    // may write the same list in another form.
    const std::wstring daclBefore = Dacl(file);
    const DWORD attributesBefore = GetFileAttributesW(file.c_str());

    ASSERT_EQ(Describe(file, "Ravo_Meta"), 0);

    // Only the two attributes set above are compared, so a change in another attribute does not
    // fail the test.
    EXPECT_EQ(GetFileAttributesW(file.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
              attributesBefore & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    if (haveDacl) {
        EXPECT_EQ(Dacl(file), daclBefore);
    } else {
        std::printf("access lists cannot be set here; only the attributes were checked\n");
    }
    EXPECT_TRUE(ParsesWhole(ReadBytes(file)));
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"p.icc"});
}

TEST_F(FileSafety, ReplaceKeepsNamedStreamsWhereTheFileSystemHasThem) {
    const fs::path folder = FreshFolder("safety_windows_streams");
    const fs::path file = folder / "p.icc";
    WriteBytes(file, SmallProfile());
    const std::wstring stream = file.wstring() + L":calibration";
    HANDLE handle = CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no named streams on this file system (Wine on a Unix one)";
    DWORD wrote = 0;
    WriteFile(handle, "panel-7", 7, &wrote, nullptr);
    CloseHandle(handle);
    // A stream does not show up as a folder entry. Two entries mean that the name with the colon
    // became a plain second file, which no replace of p.icc could lose.
    if (Entries(folder).size() != 1u) GTEST_SKIP() << "the stream is a file of its own here (Wine on a Unix file system)";

    ASSERT_EQ(Describe(file, "Ravo_Stream"), 0);

    // OPEN_EXISTING makes the open fail when the stream is gone. CREATE_ALWAYS, as used above,
    // would make a new empty one and hide the loss.
    handle = CreateFileW(stream.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << "the named stream was lost";
    char text[16] = {};
    DWORD read = 0;
    ReadFile(handle, text, sizeof(text), &read, nullptr);
    CloseHandle(handle);
    // The buffer is cut to the count that was read, so both a shortened value and extra bytes
    // would show.
    EXPECT_EQ(std::string(text, read), "panel-7");
}

#else

// ---- POSIX metadata ------------------------------------------------------

std::string Run(const std::string& command) {
    // Returns what the command printed, or an empty string when no shell could be started. The
    // exit status is not looked at, so callers judge by the text alone.
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) out += buffer;
        pclose(pipe);
    }
    return out;
}

bool HaveAclTools() { return std::system("command -v setfacl >/dev/null 2>&1 && command -v getfacl >/dev/null 2>&1") == 0; }

// The options leave out the comment header and keep the absolute path. Without getfacl the text is
// empty before and after the edit, so the comparison passes and the other metadata checks still
// count.
std::string Acl(const fs::path& p) { return Run("getfacl -cp '" + p.string() + "' 2>/dev/null"); }

struct MetadataCase {
    const char* name;
    std::function<bool(const fs::path& folder, const fs::path& file)> arrange;  // false: skip the row
};

TEST_F(FileSafety, EditKeepsModeOwnerAclAndAttributes) {
    const MetadataCase cases[] = {
        {"ACL with a wider mask than the group", [](const fs::path&, const fs::path& f) {
             // Adding a named user with rw widens the mask to rw, and from then on the group bits
             // in st_mode show that mask: 0640 reads as 0660 although the group itself has only r.
             // Copying the mode without the ACL would give the group write access.
             chmod(f.c_str(), 0640);
             return HaveAclTools() && std::system(("setfacl -m u:daemon:rw '" + f.string() + "'").c_str()) == 0;
         }},
        {"user attribute", [](const fs::path&, const fs::path& f) {
             return setxattr(f.c_str(), "user.calibration", "panel-7", 7, 0) == 0;
         }},
        {"another user's file", [](const fs::path&, const fs::path& f) {
             chmod(f.c_str(), 0604);
             // Only root can give a file away, so the row is skipped for other users. An edit that
             // puts a new file in place has to set both ids again, as the new file would otherwise
             // belong to the user running the test.
             return geteuid() == 0 && chown(f.c_str(), 1234, 2345) == 0;
         }},
        {"folder default ACL the file does not have", [](const fs::path& d, const fs::path&) {
             // The default entry is set after the file was created, so the file itself does not
             // have it. A temporary file created in the folder during the edit does inherit it,
             // and that entry must not end up on the profile.
             return HaveAclTools() && std::system(("setfacl -d -m u:daemon:rwx '" + d.string() + "'").c_str()) == 0;
         }},
        {"setgid and sticky bits", [](const fs::path&, const fs::path& f) { return chmod(f.c_str(), 03640) == 0; }},
    };
    for (const MetadataCase& c : cases) {
        const fs::path folder = FreshFolder("safety_metadata");
        const fs::path file = folder / "p.icc";
        WriteBytes(file, SmallProfile());
        // A false return means that the system or the user does not allow this arrangement. Only
        // this row is left out, with a note in the output, so the rest still runs.
        if (!c.arrange(folder, file)) {
            std::printf("skipped row: %s\n", c.name);
            continue;
        }
        struct stat before{};
        ASSERT_EQ(stat(file.c_str(), &before), 0);
        const std::string aclBefore = Acl(file);
        char value[32] = {};
        // Returns -1 in the rows that set no such attribute. The same -1 is then expected after
        // the edit, and the two zeroed buffers compare as empty strings.
        const ssize_t valueBefore = getxattr(file.c_str(), "user.calibration", value, sizeof(value));

        ASSERT_EQ(Describe(file, "Ravo_Meta"), 0) << c.name;

        struct stat after{};
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        // The mask 07777 covers the permission bits with setuid, setgid and sticky, so the row
        // with mode 03640 is compared in full, where 0777 would miss its two special bits.
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << c.name;
        EXPECT_EQ(after.st_uid, before.st_uid) << c.name;
        EXPECT_EQ(after.st_gid, before.st_gid) << c.name;
        EXPECT_EQ(Acl(file), aclBefore) << c.name;
        char valueAfter[32] = {};
        EXPECT_EQ(getxattr(file.c_str(), "user.calibration", valueAfter, sizeof(valueAfter)), valueBefore) << c.name;
        EXPECT_STREQ(valueAfter, value) << c.name;
        EXPECT_TRUE(ParsesWhole(ReadBytes(file))) << c.name;
        EXPECT_EQ(Entries(folder), std::vector<std::string>{"p.icc"}) << c.name;
    }
}

TEST_F(FileSafety, BindMountedProfileIsEditedInPlace) {
    // The mount point's name cannot be renamed over (EBUSY): the edit goes
    // in place, into the file mounted there.
    const fs::path folder = FreshFolder("safety_bind");
    const fs::path source = folder / "source.icc";
    const fs::path file = folder / "p.icc";
    WriteBytes(source, SmallProfile());
    // The name has to exist to serve as a mount point. Its 4 zero bytes are hidden while the
    // source is mounted over it.
    WriteBytes(file, Bytes(4, 0));
    const std::string mount = "mount --bind '" + source.string() + "' '" + file.string() + "' 2>/dev/null";
    if (geteuid() != 0 || std::system(mount.c_str()) != 0) GTEST_SKIP() << "cannot bind-mount here";
    const int32_t status = Describe(file, "Ravo_Bound");
    // Read while the mount is in place, since afterwards p.icc shows its own 4 bytes again. Status
    // and bytes are kept and checked only after the unmount, so a failed check cannot leave the
    // mount behind.
    const Bytes seen = ReadBytes(file);
    std::system(("umount '" + file.string() + "'").c_str());
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ReadBytes(source) == seen) << "the mounted file itself holds the edit";
    EXPECT_TRUE(ParsesWhole(seen));
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"p.icc", "source.icc"}));
}

// ---- Another user: a child process that drops root ------------------------

constexpr uid_t kNobody = 65534;

// Runs `body` in a child process as the unprivileged user; its exit code is
// the result (127 when the child could not drop to that user).
int AsNobody(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        // The group has to change first: once the user id is dropped, the process no longer has
        // the right to change its group.
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(127);
        // _exit leaves at once, without the exit handlers and the buffered output that the child
        // copied from the test process. Only the low 8 bits of the result reach the parent, so
        // `body` should return small numbers.
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // 126 stands for a child that ended by a signal, so that a crash is not taken for a result of
    // `body`.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 126;
}

struct OtherUserCase {
    const char* name;
    mode_t folderMode;  // the folder belongs to root
};

// In both rows the user may write the file's bytes but does not own it. Even where the folder
// would allow a replace, the new file would belong to the user, so the edit has to go in place for
// the owner to stay root.
TEST_F(FileSafety, AnotherUsersWritableProfileIsEditedInPlaceKeepingItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const OtherUserCase cases[] = {
        {"folder the user cannot write", 0755},
        {"folder the user can write, file not the user's", 0777},
    };
    for (const OtherUserCase& c : cases) {
        const fs::path folder = FreshFolder("safety_other_user");
        const fs::path file = folder / "p.icc";
        WriteBytes(file, SmallProfile());
        // chmod sets the mode exactly, while the mode given at creation is narrowed by the umask.
        chmod(file.c_str(), 0666);
        chmod(folder.c_str(), c.folderMode);
        // Every folder on the way must let the user through.
        for (fs::path up = folder.parent_path(); up != up.root_path(); up = up.parent_path()) {
            struct stat info{};
            // Opening a path needs the search bit on every folder above it. One closed to others
            // would make the edit fail for a reason unrelated to the profile, so the test is
            // skipped instead.
            if (stat(up.c_str(), &info) == 0 && (info.st_mode & S_IXOTH) == 0) GTEST_SKIP() << up << " is closed to others";
        }
        const std::string path = file.string();
        // The child runs with the library that the parent loaded before the fork, so the
        // unprivileged user does not need to be able to read the library's file.
        const int result = AsNobody([&]() { return Describe(path, "Ravo_Other") == 0 ? 0 : 1; });
        if (result == 127) GTEST_SKIP() << "cannot become user " << kNobody;
        EXPECT_EQ(result, 0) << c.name;
        struct stat info{};
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 0u) << c.name;
        EXPECT_EQ(info.st_mode & 07777, 0666u) << c.name;
        std::string ascii;
        EXPECT_TRUE(ParsesWhole(ReadBytes(file))) << c.name;
        EXPECT_EQ(Entries(folder), std::vector<std::string>{"p.icc"}) << c.name;
        chmod(folder.c_str(), 0755);
    }
}

// Writes 100 of the new bytes and then stays in the hook, so the rewrite is neither finished nor
// abandoned. Only a signal from the parent ends it.
bool TearAndWait(platform::RewriteStep step) {
    if (step != platform::RewriteStep::kInPlaceWrite) return false;
    WriteNewBytesUpTo(100);
    for (;;) pause();  // a writer still at work
}

TEST_F(FileSafety, JournalOfAWriterStillAtWorkIsLeftAlone) {
    const fs::path folder = FreshFolder("safety_live_writer");
    const fs::path file = folder / "p.icc";
    const Bytes old = SmallProfile();
    WriteBytes(file, old);
    if (!MakeHardLink(file, folder / "link.icc")) GTEST_SKIP() << "no hard links here";
    // Set before the fork, because the child's hook reads its own copy of these globals.
    g_tornFile = file;
    g_newBytes = ProfileOfSize(4096);
    const pid_t child = fork();
    if (child == 0) {
        const platform::RewriteHooks hooks{TearAndWait};
        const Bytes fresh = g_newBytes;
        platform::RewriteFileDurably(Native(file), fresh.data(), fresh.size(), &hooks);
        _exit(0);
    }
    // Waits for the change to show in the file, looking about once a millisecond for up to 5000
    // rounds. The profiles differ in the size field at the very start, so the first 100 new bytes
    // are enough to tell them apart.
    for (int i = 0; i < 5000 && ReadBytes(file) == old; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const Bytes torn = ReadBytes(file);
    ASSERT_FALSE(torn == old) << "the writer did not get to its write";

    EXPECT_EQ(platform::RecoverInterruptedRewrite(Native(file)), platform::JournalRecovery::kLive);
    EXPECT_TRUE(ReadBytes(file) == torn) << "another process's rewrite was undone under it";
    // An edit of its own finds the journal live and says so, touching nothing.
    EXPECT_EQ(Describe(file, "Ravo_Second"), kErrEditInProgress);
    EXPECT_TRUE(ReadBytes(file) == torn);

    ::kill(child, SIGKILL);
    // A killed child keeps its process id until it is waited for. Reaping it before the next
    // recovery makes sure that the writer no longer counts as running.
    waitpid(child, nullptr, 0);
    EXPECT_EQ(platform::RecoverInterruptedRewrite(Native(file)), platform::JournalRecovery::kRestored);
    EXPECT_TRUE(ReadBytes(file) == old);
}

pid_t SleepingChild() {
    // The child does nothing but hold a process id and a start time. The caller has to kill it and
    // wait for it on every way out, since it does not end by itself.
    const pid_t child = fork();
    if (child == 0) {
        for (;;) pause();
    }
    return child;
}

TEST_F(FileSafety, JournalIsLiveOnlyWhileItsVeryWriterRuns) {
    const struct {
        const char* name;
        bool childsStartTime;  // the record names the running child as it is
        platform::JournalRecovery recovery;
    } cases[] = {
        {"the writer's id now used by another process", false, platform::JournalRecovery::kRestored},
        {"the writer itself still running", true, platform::JournalRecovery::kLive},
    };
    for (const auto& c : cases) {
        const fs::path folder = FreshFolder("safety_reused_pid");
        const fs::path file = folder / "p.icc";
        const Bytes old = ProfileOfSize(2048);
        if (!LeaveTornRewrite(file, old, ProfileOfSize(4096))) GTEST_SKIP() << "no hard links here";
        // The journal was left by this process and is then made to name the child. That way the
        // test decides exactly whether the id and the start time in it belong to a running
        // process.
        const pid_t child = SleepingChild();
        const uint64_t childStart = platform::ProcessStartTime(static_cast<uint64_t>(child));
        // Without a start time the two rows could not be told apart, as an unknown time leaves
        // only the id to go by. The child is ended first, so that the skip does not leave it
        // running.
        if (childStart == 0) {
            ::kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            GTEST_SKIP() << "no process start times here (/proc)";
        }
        // A start time the child does not have: a writer that was gone
        // before the child took its id.
        SetJournalWriter(file, static_cast<uint32_t>(child), c.childsStartTime ? childStart : childStart - 1);

        EXPECT_EQ(platform::RecoverInterruptedRewrite(Native(file)), c.recovery) << c.name;
        // Compares two truths: the old bytes must be back if the journal was applied, and must not
        // be back if it was live, in which case the file stays torn.
        EXPECT_EQ(ReadBytes(file) == old, c.recovery == platform::JournalRecovery::kRestored) << c.name;
        ::kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        // A live journal is only put off, not given up: once its writer is gone, the same journal
        // must still restore the old profile.
        if (c.recovery == platform::JournalRecovery::kLive) {
            EXPECT_EQ(platform::RecoverInterruptedRewrite(Native(file)), platform::JournalRecovery::kRestored) << c.name;
            EXPECT_TRUE(ReadBytes(file) == old) << c.name;
        }
    }
}

// Holds the writer at the journal step, before the in-place write, so the profile still has its
// old bytes while the journal is unfinished.
bool StopInJournal(platform::RewriteStep step) {
    if (step != platform::RewriteStep::kJournal) return false;
    for (;;) pause();  // a writer half-way through its journal
}

TEST_F(FileSafety, AJournalBeingWrittenIsUnseenAndGoesWithItsWriter) {
    const fs::path folder = FreshFolder("safety_born_whole");
    const fs::path file = folder / "p.icc";
    WriteBytes(file, SmallProfile());
    if (!MakeHardLink(file, folder / "link.icc")) GTEST_SKIP() << "no hard links here";
    platform::NativePath journal;
    ASSERT_TRUE(platform::JournalPathFor(platform::ResolvedPath(Native(file)), &journal, true));
    const fs::path journalFolder = fs::path(journal).parent_path();
    const std::string journalName = fs::path(journal).filename().string();
    // Finds the journal and whatever is named after it with a suffix, such as a temporary file.
    // One match while the journal's own name is missing therefore means that a temporary file is
    // there.
    auto journalFiles = [&]() {
        std::vector<std::string> names;
        for (const std::string& name : Entries(journalFolder))
            if (name.compare(0, journalName.size(), journalName) == 0) names.push_back(name);
        return names;
    };
    const pid_t child = fork();
    if (child == 0) {
        const platform::RewriteHooks hooks{StopInJournal};
        const Bytes fresh = ProfileOfSize(4096);
        platform::RewriteFileDurably(Native(file), fresh.data(), fresh.size(), &hooks);
        _exit(0);
    }
    for (int i = 0; i < 5000 && journalFiles().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(journalFiles().size(), 1u) << "the writer did not start its journal";
    EXPECT_FALSE(fs::exists(fs::path(journal))) << "the journal is visible before it is whole";

    // Another edit neither sees nor removes it, and goes through.
    EXPECT_EQ(Describe(file, "Ravo_Meanwhile"), 0);
    // The count is still 1: the edit has removed its own journal and left the file of the other
    // writer, which is still running.
    EXPECT_EQ(journalFiles().size(), 1u);
    const Bytes edited = ReadBytes(file);
    EXPECT_TRUE(ParsesWhole(edited));

    ::kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // The unfinished journal has no claim on the file even though its writer is dead. Were it
    // applied, it would undo the edit made in the meantime.
    EXPECT_EQ(platform::RecoverInterruptedRewrite(Native(file)), platform::JournalRecovery::kNone);
    EXPECT_TRUE(ReadBytes(file) == edited);
    // The next in-place edit removes what the gone writer left.
    EXPECT_EQ(Describe(file, "Ravo_After"), 0);
    EXPECT_TRUE(journalFiles().empty()) << "the gone writer's half journal stayed";
}

// A writer killed between the journal's two names (the journal's own given,
// the temporary one not yet dropped) leaves a whole journal with two links
// and the file untouched. Recovery does not trust it, and the next edit must
// neither be refused for its name nor lose the file.
TEST_F(FileSafety, JournalLeftUnderBothItsNamesNeitherBlocksNorHarmsTheNextEdit) {
    const fs::path folder = FreshFolder("safety_two_names");
    const fs::path file = folder / "p.icc";
    const Bytes old = SmallProfile();
    if (!LeaveTornRewrite(file, old, ProfileOfSize(4096))) GTEST_SKIP() << "no hard links here";
    WriteBytes(file, old);  // the kill came before the in-place write
    platform::NativePath journal;
    ASSERT_TRUE(platform::JournalPathFor(platform::ResolvedPath(Native(file)), &journal));
    // Built like the name of a writer's temporary journal: the journal's name, a dot, the process
    // id and a suffix. The id is that of a gone process, so the next in-place edit may remove it.
    const fs::path temp = fs::path(journal + "." + std::to_string(GoneProcessId()) + "-1f.tmp");
    std::error_code error;
    fs::create_hard_link(fs::path(journal), temp, error);
    ASSERT_FALSE(error) << error.message();

    // The journal exists and is whole, yet recovery reports that there is none because of its
    // second link. Nothing is lost, as the file still has its old bytes.
    EXPECT_EQ(platform::RecoverInterruptedRewrite(Native(file)), platform::JournalRecovery::kNone);
    EXPECT_TRUE(ReadBytes(file) == old);
    EXPECT_EQ(Describe(file, "Ravo_After"), 0);
    const Bytes after = ReadBytes(file);
    EXPECT_TRUE(ParsesWhole(after));
    EXPECT_EQ(ReadTagTable(after).size(), ReadTagTable(old).size() + 1) << "the edit did not start from the old profile";
    EXPECT_FALSE(fs::exists(temp)) << "the gone writer's temporary name stayed";
    EXPECT_FALSE(fs::exists(fs::path(journal))) << "the journal stayed after the edit";
}

// ---- kill -9 during edits --------------------------------------------------

struct KillCase {
    const char* name;
    bool hardLinked;        // in place behind a journal instead of a replace
    bool copiedOverAfter;   // another profile copied over the file after each kill
};

TEST_F(FileSafety, KilledEditsLeaveTheOldOrTheNewProfileAndNoLitter) {
    const KillCase cases[] = {
        {"replace", false, false},
        {"in place", true, false},
        {"in place, another profile copied over after the kill", true, true},
    };
    // A fixed seed gives the same row of delays in every run. Where a kill lands within an edit
    // still depends on the machine.
    std::mt19937 random(12345);
    const Bytes other = ProfileOfSize(200 * 1024);
    // Kills spread over about one edit (the flushes take most of it).
    for (const KillCase& c : cases) {
        const fs::path folder = FreshFolder("safety_kill");
        const fs::path file = folder / "p.icc";
        WriteBytes(file, ProfileOfSize(256 * 1024));
        if (c.hardLinked && !MakeHardLink(file, folder / "link.icc")) GTEST_SKIP() << "no hard links here";
        int undone = 0, stale = 0;
        for (int kill = 0; kill < 150; ++kill) {
            // A whole profile in each round, as the round before either checked it or wrote it
            // back. Read before the fork, while no writer is at work.
            const Bytes before = ReadBytes(file);
            const pid_t child = fork();
            if (child == 0) {
                // Edits without end until it is killed. The two texts differ in length, so each
                // edit changes both the bytes and the size of the profile.
                for (int i = 0;; ++i) Describe(file, i % 2 == 0 ? "Ravo_Even" : "Ravo_Odd_Longer_Text");
            }
            // Waits from 0 to just under 25 milliseconds, so some kills come before the first edit
            // gets going and others in a later one.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 25000));
            ::kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            if (c.copiedOverAfter) WriteBytes(file, other);
            // What the next edit does first, then the profile must be whole;
            // a journal of a killed edit always fits the file it left, and
            // never a profile copied over it.
            const platform::JournalRecovery recovery = platform::RecoverInterruptedRewrite(Native(file));
            if (c.copiedOverAfter) {
                // The journal may be missing, stale or cleared here, depending on where the kill
                // fell. What must not happen is that old bytes are put back over a profile that
                // came from elsewhere.
                ASSERT_NE(recovery, platform::JournalRecovery::kRestored) << c.name << ", kill " << kill;
                ASSERT_TRUE(ReadBytes(file) == other) << c.name << ", kill " << kill << ": the copied profile was written over";
                if (recovery == platform::JournalRecovery::kStale) ++stale;
                // Puts the edited profile back, so the next round again kills an edit of that one
                // and not of the copied file.
                WriteBytes(file, before);
                continue;
            }
            // Nothing but the killed edit has touched the file in this case. A stale verdict would
            // mean that recovery took a state the rewrite itself can leave for a foreign file, and
            // dropped the journal needed to repair it.
            ASSERT_NE(recovery, platform::JournalRecovery::kStale) << c.name << ", kill " << kill;
            if (recovery == platform::JournalRecovery::kRestored) ++undone;
            const Bytes now = ReadBytes(file);
            ASSERT_TRUE(ParsesWhole(now)) << c.name << ", kill " << kill << ": " << now.size() << " bytes";
            ASSERT_EQ(PreOpen(file), 0) << c.name << ", kill " << kill;
        }
        if (c.copiedOverAfter)
            std::printf("%s: %d of 150 kills left a journal found stale\n", c.name, stale);
        else
            std::printf("%s: %d of 150 kills left a half-done rewrite that was undone\n", c.name, undone);
        // The last edit runs to its end and has to sweep what the killed writers left, so it must
        // come before the folder is listed. The numbers printed above are not checked, because
        // they depend on timing.
        ASSERT_EQ(Describe(file, "Ravo_Last"), 0);
        std::vector<std::string> expected = {"p.icc"};
        // Inserted at the front because "link.icc" sorts before "p.icc", and Entries returns
        // sorted names.
        if (c.hardLinked) expected.insert(expected.begin(), "link.icc");
        EXPECT_EQ(Entries(folder), expected) << c.name << ": litter after the kills";
    }
}

#endif

}  // namespace
}  // namespace ravoprofyle::test
