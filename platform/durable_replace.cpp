#include "platform/durable_replace.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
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

// The journal: this header, the file's path, then the file's old bytes.
// Written and read on the same machine, in its own byte order.
struct JournalHeader {
    char magic[8];
    uint64_t oldSize;
    uint64_t newSize;
    uint64_t oldHash;
    uint64_t newHash;
    uint64_t device;
    uint64_t file;
    uint32_t pathBytes;
    uint32_t writer;  // the process id of the rewrite
};
static_assert(sizeof(JournalHeader) == 64, "journal header size");
static_assert(offsetof(JournalHeader, oldSize) == 8, "journal header layout");
static_assert(offsetof(JournalHeader, pathBytes) == 56, "journal header layout");

constexpr char kJournalMagic[8] = {'R', 'V', 'J', 'R', 'N', 'L', '0', '1'};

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

// Nothing to give through the open handle; see GiveMetadataByPath.
bool GiveMetadata(const RegularFile&, const RegularFile&) { return true; }

// ReplaceFileW is documented to give the new file the original's attributes
// and access list, but Wine's keeps neither (the hidden attribute is lost, an
// access grant narrowed to the new file's default): both are given to the
// closed temporary file first, so every implementation ends the same.
bool GiveMetadataByPath(const NativePath& original, const NativePath& temp) {
    DWORD needed = 0;
    GetFileSecurityW(original.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed == 0) return false;
    std::vector<unsigned char> descriptor(needed);
    if (!GetFileSecurityW(original.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed) ||
        !SetFileSecurityW(temp.c_str(), DACL_SECURITY_INFORMATION, descriptor.data()))
        return false;
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = GetFileAttributesW(original.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    const DWORD wanted = (attributes & kept) != 0 ? (attributes & kept) : FILE_ATTRIBUTE_NORMAL;
    return SetFileAttributesW(temp.c_str(), wanted) != 0;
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
bool GiveMetadata(const RegularFile& original, const RegularFile& temp) {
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

// Everything was given through the open descriptor.
bool GiveMetadataByPath(const NativePath&, const NativePath&) { return true; }

#endif

// ---- In place, with a journal ---------------------------------------------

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

// A complete, flushed journal of `file` about to receive the new content.
RewriteStatus WriteJournal(const NativePath& journalPath, const NativePath& target, const RegularFile& file,
                           uint64_t newSize, uint64_t newHash, const RewriteHooks* hooks) {
    JournalHeader header{};
    std::memcpy(header.magic, kJournalMagic, sizeof(kJournalMagic));
    FileIdentity identity;
    std::vector<uint8_t> path;
    if (!file.Size(&header.oldSize) || !file.Identity(&identity) || !PathBytes(target, &path))
        return RewriteStatus::kReplace;
    header.newSize = newSize;
    header.newHash = newHash;
    header.device = identity.device;
    header.file = identity.file;
    header.pathBytes = static_cast<uint32_t>(path.size());
    header.writer = static_cast<uint32_t>(CurrentProcessId());

    RegularFile journal;
    if (journal.Open(journalPath, RegularFile::Mode::kCreateNew) != OpenStatus::kOk) return RewriteStatus::kTempCreate;
    const uint64_t dataAt = sizeof(header) + path.size();
    Fnv64 oldHash;
    // The header goes first, so that another process finding the journal
    // half-written sees whose it is; its old bytes' hash only at the end.
    bool ok = !Fails(hooks, RewriteStep::kJournal) && journal.WriteAt(0, &header, sizeof(header)) &&
              (path.empty() || journal.WriteAt(sizeof(header), path.data(), path.size())) &&
              CopyRange(file, 0, journal, dataAt, header.oldSize, &oldHash);
    header.oldHash = oldHash.value;
    ok = ok && journal.WriteAt(0, &header, sizeof(header)) && journal.Flush();
    ok = journal.Close() && ok;
    if (!ok) {
        RemoveFileAt(journalPath);
        return RewriteStatus::kTempWrite;
    }
    FlushFolder(FolderOf(journalPath));
    return RewriteStatus::kOk;
}

// The journal's old bytes over the file, from offset 0, and its old size.
bool PutJournalBack(const RegularFile& journal, const JournalHeader& header, const RegularFile& file) {
    const uint64_t dataAt = sizeof(header) + header.pathBytes;
    return CopyRange(journal, dataAt, file, 0, header.oldSize, nullptr) && file.Truncate(header.oldSize) &&
           file.Flush();
}

RewriteReport InPlace(const NativePath& target, const Content& content, const RewriteHooks* hooks) {
    RewriteReport report;
    report.inPlace = true;
    NativePath journalPath;
    if (!JournalPathFor(target, &journalPath, true)) return {RewriteStatus::kTempCreate, true};
    // A journal still there belongs to an earlier, interrupted rewrite.
    if (RecoverInterruptedRewrite(target) == JournalRecovery::kFailed) return {RewriteStatus::kReplace, true};

    RegularFile file;
    const OpenStatus opened = file.Open(target, RegularFile::Mode::kReadWrite);
    // Refused (immutable, append-only, no write permission): the original
    // can be neither replaced nor rewritten.
    if (opened != OpenStatus::kOk) return {RewriteStatus::kReplace, true};

    const RewriteStatus journaled = WriteJournal(journalPath, target, file, content.size, HashOf(content), hooks);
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
    // Another process is rewriting the file right now: its journal is live.
    if (readable && header.writer != CurrentProcessId() && ProcessIsRunning(header.writer))
        return JournalRecovery::kNone;

    auto clear = [&]() {
        journal.Close();
        RemoveFileAt(journalPath);
        return JournalRecovery::kCleared;
    };
    // Cut short or damaged: the writer died before the file was touched.
    uint64_t oldHash = 0;
    if (!readable || journalSize != sizeof(header) + header.pathBytes + header.oldSize ||
        !HashFile(journal, sizeof(header) + header.pathBytes, header.oldSize, &oldHash) || oldHash != header.oldHash)
        return clear();

    RegularFile file;
    const OpenStatus opened = file.Open(path, RegularFile::Mode::kReadWrite);
    if (opened == OpenStatus::kMissing) return clear();
    if (opened != OpenStatus::kOk) return JournalRecovery::kFailed;
    FileIdentity identity;
    uint64_t size = 0;
    if (!file.Identity(&identity) || !file.Size(&size)) return JournalRecovery::kFailed;
    // Replaced by another file since: the journal is not about this one.
    if (identity.device != header.device || identity.file != header.file) return clear();
    uint64_t hash = 0;
    if (size == header.newSize && HashFile(file, 0, size, &hash) && hash == header.newHash) return clear();
    if (size == header.oldSize && HashFile(file, 0, size, &hash) && hash == header.oldHash) return clear();

    if (!PutJournalBack(journal, header, file)) return JournalRecovery::kFailed;
    file.Close();
    clear();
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
    RemoveLeftoverTempFiles(path);
    // Closed: nothing was at the path, and the rewrite creates the file.
    const bool haveOriginal = original.IsOpen();
    uint64_t links = 1;
    // A second link would keep the old bytes after a replace.
    if (haveOriginal && original.LinkCount(&links) && links > 1) return InPlace(path, content, hooks);

    if (Fails(hooks, RewriteStep::kTempCreate)) return {RewriteStatus::kTempCreate, false};
    NativePath temp;
    RegularFile file;
    OpenStatus created = OpenStatus::kExists;
    if (Fails(hooks, RewriteStep::kFolderRefuses)) created = OpenStatus::kDenied;
    for (int attempt = 0; attempt < kNameAttempts && created == OpenStatus::kExists; ++attempt) {
        temp = TempPathFor(path);
        created = file.Open(temp, RegularFile::Mode::kCreateNew);
    }
    // The folder does not let this user create files: the file itself may
    // still be writable.
    if (created == OpenStatus::kDenied && haveOriginal) return InPlace(path, content, hooks);
    if (created != OpenStatus::kOk) return {RewriteStatus::kTempCreate, false};

    if (haveOriginal && !GiveMetadata(original, file)) {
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
    if (haveOriginal && !GiveMetadataByPath(path, temp)) {
        RemoveTemp(temp, hooks);
        return InPlace(path, content, hooks);
    }

    switch (ReplaceOriginal(temp, path, hooks)) {
        case ReplaceOutcome::kDone: FlushFolder(FolderOf(path)); return {RewriteStatus::kOk, false};
        case ReplaceOutcome::kTryInPlace: RemoveTemp(temp, hooks); return InPlace(path, content, hooks);
        case ReplaceOutcome::kFailed: break;
    }
    // The temporary file is removed only while the original is still there:
    // otherwise it is the one copy of the content left.
    if (TargetExists(path)) RemoveTemp(temp, hooks);
    return {RewriteStatus::kReplace, false};
}

}  // namespace kelvapi::platform
