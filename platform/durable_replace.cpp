#include "platform/durable_replace.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace kelvapi::platform {

namespace {

constexpr std::size_t kChunk = 1u << 20;
constexpr int kNameAttempts = 32;
// Enough of the file's name to recognise its temporary files; the rest of a
// long name would only push the temporary path past the platform's limits.
constexpr std::size_t kNameInTemp = 64;

// The journal: this header, the file's path, the file's old bytes, then the
// new bytes the rewrite puts in their place. With both, recovery tells the
// file this rewrite left (torn anywhere, or complete) from a file that took
// its place or was written over it since. Written and read on the same
// machine, in its own byte order.
struct JournalHeader {
    char magic[8];
    uint64_t oldSize;      // the file's size when the rewrite began
    uint64_t newSize;
    uint64_t oldHash;
    uint64_t newHash;      // digest of the new bytes
    uint64_t device;
    uint64_t file;
    uint64_t writerStart;  // ProcessStartTime of the writer
    uint32_t pathBytes;
    uint32_t writer;       // the process id of the rewrite
};
static_assert(sizeof(JournalHeader) == 72, "journal header size");
static_assert(offsetof(JournalHeader, oldSize) == 8, "journal header layout");
static_assert(offsetof(JournalHeader, writerStart) == 56, "journal header layout");
static_assert(offsetof(JournalHeader, pathBytes) == 64, "journal header layout");

constexpr char kJournalMagic[8] = {'R', 'V', 'J', 'R', 'N', 'L', '0', '2'};
// What the state checks of a recovery read at a time.
constexpr std::size_t kCompareChunk = 1u << 16;

bool Fails(const RewriteHooks* hooks, RewriteStep step) {
    return hooks != nullptr && hooks->fails != nullptr && hooks->fails(step);
}

// FNV-1a, 64 bits: tells a complete journal or rewrite from a torn one.
struct Fnv64 {
    uint64_t value = 0xcbf29ce484222325ull;
    void Add(const uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) value = (value ^ data[i]) * 0x100000001b3ull;
    }
};

uint64_t HashOf(const uint8_t* data, std::size_t size) {
    Fnv64 hash;
    hash.Add(data, size);
    return hash.value;
}

// Hashes `size` bytes of `file` from `offset`; false on a read error or when
// the file ends early.
bool HashFile(const RegularFile& file, uint64_t offset, uint64_t size, uint64_t* hash) {
    std::vector<uint8_t> buffer(kChunk);
    Fnv64 sum;
    uint64_t done = 0;
    while (done < size) {
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), size - done));
        std::size_t got = 0;
        if (!file.ReadAt(offset + done, buffer.data(), want, &got) || got == 0) return false;
        sum.Add(buffer.data(), got);
        done += got;
    }
    *hash = sum.value;
    return true;
}

// Copies `size` bytes from `from` at `fromOffset` to `to` at `toOffset`.
bool CopyRange(const RegularFile& from, uint64_t fromOffset, const RegularFile& to, uint64_t toOffset, uint64_t size,
               Fnv64* hash) {
    std::vector<uint8_t> buffer(kChunk);
    uint64_t done = 0;
    while (done < size) {
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), size - done));
        std::size_t got = 0;
        if (!from.ReadAt(fromOffset + done, buffer.data(), want, &got) || got == 0) return false;
        if (!to.WriteAt(toOffset + done, buffer.data(), got)) return false;
        if (hash != nullptr) hash->Add(buffer.data(), got);
        done += got;
    }
    return true;
}

uint64_t UniqueNumber() {
    static std::atomic<uint64_t> counter{0};
    const uint64_t ticks = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return (ticks * 0x9E3779B97F4A7C15ull) ^ counter.fetch_add(1);
}

#if defined(_WIN32)
NativePath Text(const char* ascii) { return NativePath(ascii, ascii + std::strlen(ascii)); }
#else
NativePath Text(const char* ascii) { return NativePath(ascii); }
#endif

NativePath Hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(value));
    return Text(text);
}

NativePath Decimal(uint64_t value) { return Text(std::to_string(value).c_str()); }

// The writer's process id in a temporary file's name; 0 when the rest of the
// name is not "<pid>-<hex>.tmp".
uint64_t WriterOf(const NativePath& name, std::size_t prefixLength) {
    uint64_t pid = 0;
    std::size_t i = prefixLength;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && i - prefixLength < 19; ++i)
        pid = pid * 10 + static_cast<uint64_t>(name[i] - '0');
    if (i == prefixLength || i >= name.size() || name[i] != '-') return 0;
    const NativePath suffix = Text(".tmp");
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return 0;
    return pid;
}

void RemoveTemp(const NativePath& temp, const RewriteHooks* hooks) {
    if (!Fails(hooks, RewriteStep::kRemoveTemp)) RemoveFileAt(temp);
}

// The new content: its pieces in order, and its length.
struct Content {
    const ByteSpan* pieces;
    std::size_t count;
    uint64_t size;
};

uint64_t HashOf(const Content& content) {
    Fnv64 hash;
    for (std::size_t i = 0; i < content.count; ++i) hash.Add(content.pieces[i].data, content.pieces[i].size);
    return hash.value;
}

bool WriteContent(const RegularFile& file, const Content& content, const RewriteHooks* hooks) {
    if (Fails(hooks, RewriteStep::kWrite)) return false;
    return file.WriteGatherAt(0, content.pieces, content.count);
}

bool PathBytes(const NativePath& path, std::vector<uint8_t>* out) {
    const auto* first = reinterpret_cast<const uint8_t*>(path.data());
    out->assign(first, first + path.size() * sizeof(path[0]));
    return out->size() <= 0xFFFFFFFFu;
}

// ---- Metadata and the one-step replace (per platform) ----------------------

#if defined(_WIN32)

// ReplaceFileW is documented to give the new file the original's attributes
// and access list, but Wine's keeps neither (the hidden attribute is lost, an
// access grant narrowed to the new file's default): both are given to the
// temporary file first, so every implementation ends the same. Through the
// open handles, as SetFileSecurityW would by path but without opening the
// two files twice more; the access list is set as it is, with no inherited
// entries merged in.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

DWORD KeptAttributes(DWORD attributes) {
    return (attributes & kKeptAttributes) != 0 ? (attributes & kKeptAttributes) : FILE_ATTRIBUTE_NORMAL;
}

// The temporary file is opened with the right to set its access list, which
// its creator has unless the folder's owner-rights entry takes it away;
// `byHandle` tells which open succeeded.
OpenStatus CreateTemp(RegularFile& file, const NativePath& temp, bool* byHandle) {
    NativeOpen how;
    how.access = GENERIC_READ | GENERIC_WRITE | WRITE_DAC;
    how.share = 0;
    how.disposition = CREATE_NEW;
    how.noFollow = true;
    const OpenStatus opened = file.Open(temp, how);
    *byHandle = opened == OpenStatus::kOk;
    if (opened != OpenStatus::kDenied) return opened;
    return file.Open(temp, RegularFile::Mode::kCreateNew);
}

bool GiveMetadata(const RegularFile& original, const RegularFile& temp, bool byHandle) {
    if (!byHandle) return true;  // given by path once the file is closed
    // Room for the usual access list, so that one query does.
    std::vector<unsigned char> descriptor(1024);
    DWORD needed = 0;
    if (!GetKernelObjectSecurity(original.handle(), DACL_SECURITY_INFORMATION, descriptor.data(),
                                 static_cast<DWORD>(descriptor.size()), &needed)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return false;
        descriptor.resize(needed);
        if (!GetKernelObjectSecurity(original.handle(), DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed))
            return false;
    }
    FILE_BASIC_INFO from{};
    FILE_BASIC_INFO to{};  // times left as they are: zero changes nothing
    if (!SetKernelObjectSecurity(temp.handle(), DACL_SECURITY_INFORMATION, descriptor.data()) ||
        !GetFileInformationByHandleEx(original.handle(), FileBasicInfo, &from, sizeof(from)))
        return false;
    to.FileAttributes = KeptAttributes(from.FileAttributes);
    return SetFileInformationByHandle(temp.handle(), FileBasicInfo, &to, sizeof(to)) != 0;
}

bool GiveMetadataByPath(const NativePath& original, const NativePath& temp, bool byHandle) {
    if (byHandle) return true;
    DWORD needed = 0;
    GetFileSecurityW(original.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed == 0) return false;
    std::vector<unsigned char> descriptor(needed);
    if (!GetFileSecurityW(original.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed) ||
        !SetFileSecurityW(temp.c_str(), DACL_SECURITY_INFORMATION, descriptor.data()))
        return false;
    const DWORD attributes = GetFileAttributesW(original.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return SetFileAttributesW(temp.c_str(), KeptAttributes(attributes)) != 0;
}

enum class ReplaceOutcome { kDone, kTryInPlace, kFailed };

ReplaceOutcome ReplaceOriginal(const NativePath& temp, const NativePath& target, const RewriteHooks* hooks) {
    if (!Fails(hooks, RewriteStep::kReplace) &&
        ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return ReplaceOutcome::kDone;
    // Where ReplaceFileW is unavailable for this file (or it removed the
    // original but could not rename), a replacing move does the same step.
    if (!Fails(hooks, RewriteStep::kReplaceFallback) &&
        MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return ReplaceOutcome::kDone;
    return ReplaceOutcome::kFailed;
}

bool TargetExists(const NativePath& target) { return GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A read-only file is not to be replaced, as it cannot be deleted; the
// replacing move would otherwise take its place regardless.
bool RefusesReplacement(const NativePath& target) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

#else

bool ListAttributes(int fd, std::vector<std::string>* names) {
    names->clear();
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;  // no attributes on this file system
        if (size == 0) return true;
        std::vector<char> list(static_cast<std::size_t>(size));
        const ssize_t got = flistxattr(fd, list.data(), list.size());
        if (got < 0 && errno == ERANGE) continue;  // grew meanwhile
        if (got < 0) return false;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const std::string name(&list[at]);
            if (!name.empty()) names->push_back(name);
            at += name.size() + 1;
        }
        return true;
    }
    return false;
}

bool AttributeValue(int fd, const std::string& name, std::vector<char>* value) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value->resize(static_cast<std::size_t>(size));
        const ssize_t got = fgetxattr(fd, name.c_str(), value->data(), value->size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return false;
        value->resize(static_cast<std::size_t>(got));
        return true;
    }
    return false;
}

// The original's owner, group, mode bits and every extended attribute (the
// POSIX ACLs are two of them) on the new file; false when any of it cannot
// be given, so that the rewrite goes in place instead.
bool GiveMetadata(const RegularFile& original, const RegularFile& temp, bool) {
    RegularFile::Ownership from;
    RegularFile::Ownership made;
    if (!original.OwnershipAtOpen(&from) || !temp.OwnershipAtOpen(&made)) return false;
    // A new file usually has the owner and group already (the same user
    // rewrites its own file in a folder without set-group-ID).
    const bool sameOwner = made.owner == from.owner && made.group == from.group;
    if (!sameOwner && fchown(temp.fd(), from.owner, from.group) != 0) return false;

    std::vector<std::string> wanted;
    std::vector<std::string> present;
    if (!ListAttributes(original.fd(), &wanted) || !ListAttributes(temp.fd(), &present)) return false;
    // Attributes the new file got from its folder (an inherited ACL) but the
    // original does not have.
    for (const std::string& name : present)
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() && fremovexattr(temp.fd(), name.c_str()) != 0)
            return false;
    // The mode first: setting the access ACL afterwards puts the ACL's mask,
    // not the group entry, into the group bits, as on the original.
    const mode_t mode = static_cast<mode_t>(from.mode & 07777);
    if (fchmod(temp.fd(), mode) != 0) return false;
    std::vector<char> value;
    for (const std::string& name : wanted) {
        if (!AttributeValue(original.fd(), name, &value)) return false;
        if (fsetxattr(temp.fd(), name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    // What a successful fchown and fchmod may still leave unlike the
    // original: the kernel drops a set-group-ID bit the caller may not give,
    // and a change of owner drops the set-ID bits.
    if (sameOwner && (mode & S_ISGID) == 0) return true;
    struct stat to {};
    return fstat(temp.fd(), &to) == 0 && to.st_uid == from.owner && to.st_gid == from.group &&
           (to.st_mode & 07777) == mode;
}

enum class ReplaceOutcome { kDone, kTryInPlace, kFailed };

ReplaceOutcome ReplaceOriginal(const NativePath& temp, const NativePath& target, const RewriteHooks* hooks) {
    if (Fails(hooks, RewriteStep::kReplace)) return ReplaceOutcome::kFailed;
    if (rename(temp.c_str(), target.c_str()) == 0) return ReplaceOutcome::kDone;
    // A bind-mounted file, or a sticky folder whose file is someone else's:
    // the name cannot change hands, but the file may still be writable.
    const int error = errno;
    return (error == EBUSY || error == EXDEV || error == EPERM || error == EACCES) ? ReplaceOutcome::kTryInPlace
                                                                                : ReplaceOutcome::kFailed;
}

bool TargetExists(const NativePath& target) { return access(target.c_str(), F_OK) == 0; }

// The file system itself refuses what must not be replaced (immutable and
// append-only files).
bool RefusesReplacement(const NativePath&) { return false; }

OpenStatus CreateTemp(RegularFile& file, const NativePath& temp, bool* byHandle) {
    *byHandle = true;
    return file.Open(temp, RegularFile::Mode::kCreateNew);
}

// Everything was given through the open descriptor.
bool GiveMetadataByPath(const NativePath&, const NativePath&, bool) { return true; }

#endif

// ---- In place, with a journal ---------------------------------------------

// Asked once per process: a child forked after the first ask has an id, and
// a start time, of its own.
uint64_t OwnStartTime() {
    static std::atomic<uint64_t> askedBy{0};
    static std::atomic<uint64_t> start{0};
    const uint64_t self = CurrentProcessId();
    if (askedBy.load() != self) {
        start.store(ProcessStartTime(self));
        askedBy.store(self);
    }
    return start.load();
}

// The journals this process is writing now. A journal carrying this
// process's id and start time is another thread's rewrite at work while it
// is listed, and the leftover of an earlier call of this process otherwise.
std::mutex& ActiveMutex() {
    static std::mutex mutex;
    return mutex;
}
std::vector<NativePath>& ActiveJournals() {
    static std::vector<NativePath> journals;
    return journals;
}

class ActiveJournal {
public:
    explicit ActiveJournal(const NativePath& path) : path_(path) {
        std::lock_guard<std::mutex> guard(ActiveMutex());
        ActiveJournals().push_back(path_);
    }
    ~ActiveJournal() {
        std::lock_guard<std::mutex> guard(ActiveMutex());
        std::vector<NativePath>& journals = ActiveJournals();
        const auto found = std::find(journals.begin(), journals.end(), path_);
        if (found != journals.end()) journals.erase(found);
    }
    ActiveJournal(const ActiveJournal&) = delete;
    ActiveJournal& operator=(const ActiveJournal&) = delete;

    static bool Lists(const NativePath& path) {
        std::lock_guard<std::mutex> guard(ActiveMutex());
        const std::vector<NativePath>& journals = ActiveJournals();
        return std::find(journals.begin(), journals.end(), path) != journals.end();
    }

private:
    NativePath path_;
};

// The writer is the very process that wrote the journal, and still at its
// rewrite: an id in use again by a later process does not count.
bool WriterIsAtWork(const JournalHeader& header, const NativePath& journalPath) {
    if (header.writer == CurrentProcessId() && header.writerStart == OwnStartTime())
        return ActiveJournal::Lists(journalPath);
    return ProcessIsRunningSince(header.writer, header.writerStart);
}

bool ReadHeader(const RegularFile& journal, JournalHeader* header, NativePath* path) {
    std::size_t got = 0;
    if (!journal.ReadAt(0, header, sizeof(*header), &got) || got != sizeof(*header)) return false;
    if (std::memcmp(header->magic, kJournalMagic, sizeof(kJournalMagic)) != 0) return false;
    if (header->pathBytes % sizeof(NativePath::value_type) != 0 || header->pathBytes > 65536) return false;
    std::vector<uint8_t> bytes(header->pathBytes);
    if (!bytes.empty() && (!journal.ReadAt(sizeof(*header), bytes.data(), bytes.size(), &got) || got != bytes.size()))
        return false;
    path->assign(reinterpret_cast<const NativePath::value_type*>(bytes.data()),
                 bytes.size() / sizeof(NativePath::value_type));
    return true;
}

uint64_t OldBytesAt(const JournalHeader& header) { return sizeof(header) + header.pathBytes; }
uint64_t NewBytesAt(const JournalHeader& header) { return OldBytesAt(header) + header.oldSize; }

// The name a journal is written under until it is complete; the writer's
// id in it lets a later recovery remove those whose writer is gone.
NativePath JournalTempPrefix(const NativePath& journalPath) { return journalPath + Text("."); }

NativePath JournalTempPath(const NativePath& journalPath) {
    return JournalTempPrefix(journalPath) + Decimal(CurrentProcessId()) + Text("-") + Hex(UniqueNumber()) +
           Text(".tmp");
}

void RemoveLeftoverJournalTemps(const NativePath& journalPath) {
    const NativePath folder = FolderOf(journalPath);
    const NativePath prefix = NameOf(JournalTempPrefix(journalPath));
    for (const NativePath& name : RegularFilesStartingWith(folder, prefix)) {
        const uint64_t writer = WriterOf(name, prefix.size());
        if (writer != 0 && !ProcessIsRunning(writer)) RemoveFileAt(folder + name);
    }
}

// A complete, flushed journal of `file` about to receive the new content.
// It is written under a name of its own and takes the journal's name only
// once whole, so a journal found under that name is never half-written;
// kBusy when another rewrite's journal has the name meanwhile.
RewriteStatus WriteJournal(const NativePath& journalPath, const NativePath& target, const RegularFile& file,
                           const Content& content, const RewriteHooks* hooks) {
    JournalHeader header{};
    std::memcpy(header.magic, kJournalMagic, sizeof(kJournalMagic));
    FileIdentity identity;
    std::vector<uint8_t> path;
    if (!file.Size(&header.oldSize) || !file.Identity(&identity) || !PathBytes(target, &path))
        return RewriteStatus::kReplace;
    header.newSize = content.size;
    header.newHash = HashOf(content);
    header.device = identity.device;
    header.file = identity.file;
    header.writerStart = OwnStartTime();
    header.pathBytes = static_cast<uint32_t>(path.size());
    header.writer = static_cast<uint32_t>(CurrentProcessId());

    const NativePath temp = JournalTempPath(journalPath);
    RegularFile journal;
    if (journal.Open(temp, RegularFile::Mode::kCreateNew) != OpenStatus::kOk) return RewriteStatus::kTempCreate;
    Fnv64 oldHash;
    bool ok = !Fails(hooks, RewriteStep::kJournal) &&
              (path.empty() || journal.WriteAt(sizeof(header), path.data(), path.size())) &&
              CopyRange(file, 0, journal, OldBytesAt(header), header.oldSize, &oldHash) &&
              journal.WriteGatherAt(NewBytesAt(header), content.pieces, content.count);
    header.oldHash = oldHash.value;
    ok = ok && journal.WriteAt(0, &header, sizeof(header)) && journal.Flush();
    ok = journal.Close() && ok;
    if (!ok) {
        RemoveFileAt(temp);
        return RewriteStatus::kTempWrite;
    }
    bool taken = false;
    if (!MoveToFreeName(temp, journalPath, &taken)) {
        RemoveFileAt(temp);
        return taken ? RewriteStatus::kBusy : RewriteStatus::kTempCreate;
    }
    FlushFolder(FolderOf(journalPath));
    return RewriteStatus::kOk;
}

// The journal's old bytes over the file, from offset 0, and its old size.
bool PutJournalBack(const RegularFile& journal, const JournalHeader& header, const RegularFile& file) {
    return CopyRange(journal, OldBytesAt(header), file, 0, header.oldSize, nullptr) && file.Truncate(header.oldSize) &&
           file.Flush();
}

// Compares the file's bytes [from, end) with the journal's from `at + from`.
// Forward: *where is the first offset where they differ (end when none).
bool FirstDifference(const RegularFile& file, const RegularFile& journal, uint64_t at, uint64_t from, uint64_t end,
                     uint64_t* where) {
    std::vector<uint8_t> mine(kCompareChunk), theirs(kCompareChunk);
    for (uint64_t offset = from; offset < end;) {
        const std::size_t size = static_cast<std::size_t>(std::min<uint64_t>(kCompareChunk, end - offset));
        if (!file.ReadExactlyAt(offset, mine.data(), size) || !journal.ReadExactlyAt(at + offset, theirs.data(), size))
            return false;
        const auto differs = std::mismatch(mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(size), theirs.begin());
        if (differs.first != mine.begin() + static_cast<std::ptrdiff_t>(size)) {
            *where = offset + static_cast<uint64_t>(differs.first - mine.begin());
            return true;
        }
        offset += size;
    }
    *where = end;
    return true;
}

// Backward: *where is the smallest offset from which the two agree up to
// `end` (`from` at the lowest).
bool AgreeingTail(const RegularFile& file, const RegularFile& journal, uint64_t at, uint64_t from, uint64_t end,
                  uint64_t* where) {
    std::vector<uint8_t> mine(kCompareChunk), theirs(kCompareChunk);
    for (uint64_t stop = end; stop > from;) {
        const std::size_t size = static_cast<std::size_t>(std::min<uint64_t>(kCompareChunk, stop - from));
        const uint64_t offset = stop - size;
        if (!file.ReadExactlyAt(offset, mine.data(), size) || !journal.ReadExactlyAt(at + offset, theirs.data(), size))
            return false;
        for (std::size_t i = size; i > 0; --i) {
            if (mine[i - 1] != theirs[i - 1]) {
                *where = offset + i;
                return true;
            }
        }
        stop = offset;
    }
    *where = from;
    return true;
}

enum class FileState {
    kOld,         // the bytes before the rewrite
    kNew,         // the rewrite's complete result
    kTorn,        // what the rewrite, or an undo of it, left when cut short
    kOther,       // anything else: not this rewrite's file any longer
    kUnreadable,
};

// The rewrite writes the new bytes in order from offset 0 and sets the size
// last, and an undo writes the old bytes back the same way: a file it left
// is old bytes up to some offset, then new bytes, then old bytes to the old
// size (or new bytes to its end, when it grew).
FileState StateOf(const RegularFile& file, uint64_t size, const RegularFile& journal, const JournalHeader& header) {
    const uint64_t oldAt = OldBytesAt(header);
    const uint64_t newAt = NewBytesAt(header);
    uint64_t where = 0;
    if (size == header.newSize) {
        if (!FirstDifference(file, journal, newAt, 0, size, &where)) return FileState::kUnreadable;
        if (where == size) return FileState::kNew;
    }
    if (size < header.oldSize || (size > header.oldSize && size > header.newSize)) return FileState::kOther;
    uint64_t oldPrefix = 0;
    if (!FirstDifference(file, journal, oldAt, 0, header.oldSize, &oldPrefix)) return FileState::kUnreadable;
    if (oldPrefix == size) return FileState::kOld;
    uint64_t oldTail = size;
    if (size == header.oldSize && !AgreeingTail(file, journal, oldAt, oldPrefix, size, &oldTail))
        return FileState::kUnreadable;
    if (oldTail > header.newSize) return FileState::kOther;
    if (!FirstDifference(file, journal, newAt, oldPrefix, oldTail, &where)) return FileState::kUnreadable;
    return where == oldTail ? FileState::kTorn : FileState::kOther;
}

// Born whole, a journal is short or fails its digests only by outside hands.
bool JournalIsWhole(const RegularFile& journal, const JournalHeader& header, uint64_t journalSize) {
    const uint64_t data = journalSize - std::min<uint64_t>(journalSize, OldBytesAt(header));
    if (header.oldSize > data || header.newSize > data - header.oldSize ||
        journalSize != NewBytesAt(header) + header.newSize)
        return false;
    uint64_t hash = 0;
    return HashFile(journal, OldBytesAt(header), header.oldSize, &hash) && hash == header.oldHash &&
           HashFile(journal, NewBytesAt(header), header.newSize, &hash) && hash == header.newHash;
}

RewriteReport InPlace(const NativePath& target, const Content& content, const RewriteHooks* hooks) {
    RewriteReport report;
    report.inPlace = true;
    NativePath journalPath;
    if (!JournalPathFor(target, &journalPath, true)) return {RewriteStatus::kTempCreate, true};
    // Here, not in every recovery: the journal folder is scanned only by
    // the rare rewrite that makes a journal itself. First, because a writer
    // killed between giving its journal the journal's name and dropping the
    // temporary one leaves a journal with two links, which recovery rightly
    // refuses to trust (and which would hold the name) until the gone
    // writer's temporary name is removed.
    RemoveLeftoverJournalTemps(journalPath);
    // A journal still there belongs to an earlier, interrupted rewrite, or
    // to one another process is making now.
    switch (RecoverInterruptedRewriteOfResolved(target)) {
        case JournalRecovery::kLive: return {RewriteStatus::kBusy, true};
        case JournalRecovery::kFailed: return {RewriteStatus::kReplace, true};
        default: break;
    }

    RegularFile file;
    const OpenStatus opened = file.Open(target, RegularFile::Mode::kReadWrite);
    // Refused (immutable, append-only, no write permission): the original
    // can be neither replaced nor rewritten.
    if (opened != OpenStatus::kOk) return {RewriteStatus::kReplace, true};

    const ActiveJournal active(journalPath);
    const RewriteStatus journaled = WriteJournal(journalPath, target, file, content, hooks);
    if (journaled != RewriteStatus::kOk) return {journaled, true};

    const bool written = !Fails(hooks, RewriteStep::kInPlaceWrite) &&
                         file.WriteGatherAt(0, content.pieces, content.count) && file.Truncate(content.size) &&
                         file.Flush();
    if (!written) {
        // Undo at once; if even that fails, the journal stays for the next call.
        RegularFile journal;
        JournalHeader header{};
        NativePath recorded;
        if (journal.Open(journalPath, RegularFile::Mode::kRead, true) == OpenStatus::kOk &&
            ReadHeader(journal, &header, &recorded) && PutJournalBack(journal, header, file)) {
            journal.Close();
            RemoveFileAt(journalPath);
        }
        report.status = RewriteStatus::kReplace;
        return report;
    }
    file.Close();
    RemoveFileAt(journalPath);
    return report;
}

// Folders this module has replaced a file in, each as it looked just after
// (its own temporary file renamed away): a sweep there finds nothing new
// until another entry comes or goes. A leftover made in the instant between
// a sweep and the rename waits for the folder's next change, or for the next
// load of the module.
class SweptFolderStamps {
public:
    bool Unchanged(const NativePath& folder, const FolderStamp& now) {
        const std::lock_guard<std::mutex> hold(mutex_);
        for (const Entry& entry : entries_)
            if (entry.folder == folder) return entry.stamp == now;
        return false;
    }
    void Note(const NativePath& folder, const FolderStamp& stamp) {
        const std::lock_guard<std::mutex> hold(mutex_);
        for (Entry& entry : entries_)
            if (entry.folder == folder) {
                entry.stamp = stamp;
                return;
            }
        // A host edits a handful of folders; past that, start over.
        if (entries_.size() >= kMostFolders) entries_.clear();
        entries_.push_back(Entry{folder, stamp});
    }
    void Forget(const NativePath& folder) {
        const std::lock_guard<std::mutex> hold(mutex_);
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [&](const Entry& entry) { return entry.folder == folder; }),
                       entries_.end());
    }

private:
    static constexpr std::size_t kMostFolders = 32;
    struct Entry {
        NativePath folder;
        FolderStamp stamp;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

SweptFolderStamps& SweptFolders() {
    static SweptFolderStamps folders;
    return folders;
}

void NoteSweptFolder(const NativePath& folder) {
    FolderStamp stamp;
    if (FolderStampOf(folder, &stamp))
        SweptFolders().Note(folder, stamp);
    else
        SweptFolders().Forget(folder);
}

}  // namespace

NativePath TempFilePrefix(const NativePath& target) {
    const NativePath name = NameOf(target).substr(0, kNameInTemp);
#if defined(_WIN32)
    return Text("~") + name + Text(".ravo-");
#else
    return Text(".") + name + Text(".ravo-");
#endif
}

NativePath TempPathFor(const NativePath& target) {
    return FolderOf(target) + TempFilePrefix(target) + Decimal(CurrentProcessId()) + Text("-") + Hex(UniqueNumber()) +
           Text(".tmp");
}

void RemoveLeftoverTempFiles(const NativePath& target) {
    const NativePath folder = FolderOf(target);
    FolderStamp now;
    // Unchanged since this module last replaced a file there (the second
    // edit of a gamut stage, say): a new leftover would have come with a
    // new entry.
    if (FolderStampOf(folder, &now) && SweptFolders().Unchanged(folder, now)) return;
    const NativePath prefix = TempFilePrefix(target);
    for (const NativePath& name : RegularFilesStartingWith(folder, prefix)) {
        const uint64_t writer = WriterOf(name, prefix.size());
        if (writer != 0 && !ProcessIsRunning(writer)) RemoveFileAt(folder + name);
    }
}

bool JournalPathFor(const NativePath& target, NativePath* journal, bool create) {
    NativePath folder;
    if (!PrivateTempFolder(&folder, create)) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(target.data());
    *journal = folder + Hex(HashOf(bytes, target.size() * sizeof(target[0]))) + Text(".journal");
    return true;
}

JournalRecovery RecoverInterruptedRewrite(const NativePath& target) {
    return RecoverInterruptedRewriteOfResolved(ResolvedPath(target));
}

JournalRecovery RecoverInterruptedRewriteOfResolved(const NativePath& path) {
    NativePath journalPath;
    if (!JournalPathFor(path, &journalPath)) return JournalRecovery::kNone;
    // Nearly always there is none: asked first without opening anything.
    if (!MayExist(journalPath)) return JournalRecovery::kNone;
    RegularFile journal;
    if (journal.Open(journalPath, RegularFile::Mode::kRead, true) != OpenStatus::kOk) return JournalRecovery::kNone;
    // Only a journal this user wrote is ever put back into a file.
    if (!journal.OwnedByMeAndPrivate()) return JournalRecovery::kNone;
    JournalHeader header{};
    NativePath recorded;
    uint64_t journalSize = 0;
    if (!journal.Size(&journalSize)) return JournalRecovery::kFailed;
    const bool readable = ReadHeader(journal, &header, &recorded);
    if (readable && recorded != path) return JournalRecovery::kNone;  // another file's, same name by chance
    if (readable && WriterIsAtWork(header, journalPath)) return JournalRecovery::kLive;

    auto clear = [&](JournalRecovery outcome) {
        journal.Close();
        RemoveFileAt(journalPath);
        return outcome;
    };
    if (!readable || !JournalIsWhole(journal, header, journalSize)) return clear(JournalRecovery::kStale);

    RegularFile file;
    const OpenStatus opened = file.Open(path, RegularFile::Mode::kReadWrite);
    if (opened == OpenStatus::kMissing) return clear(JournalRecovery::kStale);
    if (opened != OpenStatus::kOk) return JournalRecovery::kFailed;
    FileIdentity identity;
    uint64_t size = 0;
    if (!file.Identity(&identity) || !file.Size(&size)) return JournalRecovery::kFailed;
    // Replaced by another file since: the journal is not about this one.
    if (identity.device != header.device || identity.file != header.file) return clear(JournalRecovery::kStale);
    switch (StateOf(file, size, journal, header)) {
        case FileState::kOld:
        case FileState::kNew: return clear(JournalRecovery::kCleared);
        case FileState::kOther: return clear(JournalRecovery::kStale);
        case FileState::kUnreadable: return JournalRecovery::kFailed;
        case FileState::kTorn: break;
    }
    if (!PutJournalBack(journal, header, file)) return JournalRecovery::kFailed;
    file.Close();
    clear(JournalRecovery::kRestored);
    return JournalRecovery::kRestored;
}

RewriteReport RewriteFileDurably(const NativePath& target, const uint8_t* data, std::size_t size,
                                 const RewriteHooks* hooks) {
    const ByteSpan whole{data, size};
    return RewriteFileFromPieces(target, &whole, 1, hooks);
}

RewriteReport RewriteFileFromPieces(const NativePath& target, const ByteSpan* pieces, std::size_t count,
                                    const RewriteHooks* hooks) {
    const NativePath path = ResolvedPath(target);
    RegularFile original;
    const OpenStatus found = original.Open(path, RegularFile::Mode::kRead);
    // Only a regular file is ever replaced (a folder or device at the path
    // stays what it is), and only one that can be read: its metadata must be
    // known to be kept.
    if (found != OpenStatus::kOk && found != OpenStatus::kMissing) return {RewriteStatus::kReplace, false};
    return RewriteReadFileFromPieces(path, std::move(original), pieces, count, hooks);
}

RewriteReport RewriteReadFileFromPieces(const NativePath& path, RegularFile&& source, const ByteSpan* pieces,
                                        std::size_t count, const RewriteHooks* hooks) {
    Content content{pieces, count, 0};
    for (std::size_t i = 0; i < count; ++i) content.size += pieces[i].size;
    RegularFile original = std::move(source);
    if (RefusesReplacement(path)) return {RewriteStatus::kReplace, false};
    // Closed: nothing was at the path, and the rewrite creates the file.
    const bool haveOriginal = original.IsOpen();
    // With no file at the path, a gone writer's temporary file may be all
    // that is left of it (a replace that took the original away and died
    // before its rename, as Wine's ReplaceFileW can): it stays.
    if (haveOriginal) RemoveLeftoverTempFiles(path);
    uint64_t links = 1;
    // A second link would keep the old bytes after a replace.
    if (haveOriginal && original.LinkCount(&links) && links > 1) return InPlace(path, content, hooks);

    if (Fails(hooks, RewriteStep::kTempCreate)) return {RewriteStatus::kTempCreate, false};
    NativePath temp;
    RegularFile file;
    OpenStatus created = OpenStatus::kExists;
    if (Fails(hooks, RewriteStep::kFolderRefuses)) created = OpenStatus::kDenied;
    bool metadataByHandle = true;
    for (int attempt = 0; attempt < kNameAttempts && created == OpenStatus::kExists; ++attempt) {
        temp = TempPathFor(path);
        created = CreateTemp(file, temp, &metadataByHandle);
    }
    // The folder does not let this user create files: the file itself may
    // still be writable.
    if (created == OpenStatus::kDenied && haveOriginal) return InPlace(path, content, hooks);
    if (created != OpenStatus::kOk) return {RewriteStatus::kTempCreate, false};

    if (haveOriginal && !GiveMetadata(original, file, metadataByHandle)) {
        file.Close();
        RemoveFileAt(temp);
        return InPlace(path, content, hooks);
    }
    original.Close();

    const bool written = WriteContent(file, content, hooks) && !Fails(hooks, RewriteStep::kFlush) && file.Flush();
    const bool closed = file.Close() && !Fails(hooks, RewriteStep::kClose);
    if (!written || !closed) {
        RemoveTemp(temp, hooks);
        return {RewriteStatus::kTempWrite, false};
    }
    if (haveOriginal && !GiveMetadataByPath(path, temp, metadataByHandle)) {
        RemoveTemp(temp, hooks);
        return InPlace(path, content, hooks);
    }

    switch (ReplaceOriginal(temp, path, hooks)) {
        case ReplaceOutcome::kDone: {
            const NativePath folder = FolderOf(path);
            FlushFolder(folder);
            NoteSweptFolder(folder);
            return {RewriteStatus::kOk, false};
        }
        case ReplaceOutcome::kTryInPlace: RemoveTemp(temp, hooks); return InPlace(path, content, hooks);
        case ReplaceOutcome::kFailed: break;
    }
    // The temporary file is removed only while the original is still there:
    // otherwise it is the one copy of the content left.
    if (TargetExists(path)) RemoveTemp(temp, hooks);
    return {RewriteStatus::kReplace, false};
}

}  // namespace kelvapi::platform
