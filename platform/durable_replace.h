// Rewriting a file so that its path holds either the old content or the
// complete new one at every instant, and its metadata survives:
//
// - normally the new bytes go to a temporary file beside the original, which
//   takes the original's owner, group, mode bits and extended attributes
//   (POSIX ACLs included) and is flushed before it replaces the original in
//   one step (rename; ReplaceFileW, which keeps the security descriptor, on
//   Windows);
// - where that cannot be done faithfully (no temporary file can be created in
//   the folder, the original has more than one link, its owner or an
//   attribute cannot be given to a new file, the replace step is refused for
//   a mount point) the file is rewritten in place: first a complete, flushed
//   copy of the old bytes goes to a journal in the user's private temporary
//   folder, then the new bytes are written from offset 0, the size is set and
//   the file flushed; the journal is removed after success. The journal
//   (the old bytes and the new ones, the file's identity and the writer's
//   process id and start time) is written under a name of its own and
//   renamed only once complete and flushed. A journal left by a killed
//   writer is put back by RecoverInterruptedRewrite before the next rewrite
//   when the file is still what that rewrite left, torn or complete;
//   otherwise it is stale and dropped.
//
// Temporary files are named after the file and carry the writer's process
// id, so a later rewrite of the same file removes those whose writer is gone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/regular_file.h"

namespace kelvapi::platform {

// The steps of a rewrite, in the order they are reached; test builds make a
// chosen step fail through RewriteHooks.
enum class RewriteStep : int32_t {
    kTempCreate = 1,       // creating the temporary file
    kWrite = 2,            // each write into it
    kFlush = 3,            // flushing it
    kClose = 4,            // closing it
    kReplace = 5,          // the temporary file taking the original's place
    kReplaceFallback = 6,  // the replacing move tried when that fails (Windows)
    kRemoveTemp = 7,       // removing the temporary file after a failure
    kJournal = 8,          // writing the journal of an in-place rewrite
    kInPlaceWrite = 9,     // writing the new bytes over the original
    kFolderRefuses = 10,   // the folder refuses the temporary file (access denied)
};

struct RewriteHooks {
    // True when the step is to fail this time; null: nothing fails.
    bool (*fails)(RewriteStep step) = nullptr;
};

enum class RewriteStatus {
    kOk,
    kTempCreate,   // no temporary file or journal could be created
    kTempWrite,    // writing or flushing the temporary file or journal failed
    kReplace,      // the original could not be replaced; it is as it was
    kBusy,         // another process's in-place rewrite of the file is at work (its journal is live)
};

struct RewriteReport {
    RewriteStatus status = RewriteStatus::kOk;
    bool inPlace = false;  // the in-place way was taken
};

// Rewrites `target` (links are followed: the link stays, its target is
// rewritten) with `size` bytes at `data`. On any failure the file keeps its
// old content.
RewriteReport RewriteFileDurably(const NativePath& target, const uint8_t* data, std::size_t size,
                                 const RewriteHooks* hooks = nullptr);

// The same with the new content given as pieces, written in order with
// gathered writes: a caller that builds a file from parts of another never
// joins them into one buffer.
RewriteReport RewriteFileFromPieces(const NativePath& target, const ByteSpan* pieces, std::size_t count,
                                    const RewriteHooks* hooks = nullptr);

// The same for a file the caller has just read: `original` is that file,
// open, at `resolvedTarget` (the path as ResolvedPath gives it). It is the
// source of the metadata the new file takes, so the file the content was
// read from is the one whose owner and attributes are kept, and it is not
// opened a second time. It is closed before the replace.
RewriteReport RewriteReadFileFromPieces(const NativePath& resolvedTarget, RegularFile&& original,
                                        const ByteSpan* pieces, std::size_t count,
                                        const RewriteHooks* hooks = nullptr);

enum class JournalRecovery {
    kNone,      // no journal for this file
    kCleared,   // a journal that needed nothing (the file holds the old or the complete new bytes) was removed
    kRestored,  // an interrupted in-place rewrite was undone: the old bytes are back
    kStale,     // a journal that no longer fits the file (another file in its place, written over since,
                // gone, or the journal damaged) was removed; the file was left alone
    kLive,      // the journal's writer (same process id and start time) is still at work; nothing done
    kFailed,    // a journal is there but could not be put back; it is kept
};

// Undoes an in-place rewrite of `target` that was interrupted. The journal
// applies only to the file it was made for (same device and file number) in
// a state that rewrite left: old bytes up to some offset, then the new
// bytes, then old bytes (what a write or an undo cut short leaves). Then
// the old bytes are written back; a file holding the old or the complete new
// bytes needs nothing; any other file makes the journal stale. (Half-written
// journals of gone writers are removed by the next in-place rewrite of the
// file.) Callers that
// must not race another edit hold the file's ProfileLock
// (platform/profile_lock.h) around it.
JournalRecovery RecoverInterruptedRewrite(const NativePath& target);
// The same for a path that is already resolved (ResolvedPath).
JournalRecovery RecoverInterruptedRewriteOfResolved(const NativePath& resolvedTarget);

// Where the journal of `target` lives; false when no private folder exists
// (it is made when `create` is set).
bool JournalPathFor(const NativePath& target, NativePath* journal, bool create = false);

// The prefix of the temporary files of `target` in its folder.
NativePath TempFilePrefix(const NativePath& target);

// A new name for a temporary file beside `target`: its prefix, this
// process's id and a number not used before, so that RemoveLeftoverTempFiles
// recognises it once its writer is gone. Short whatever the target's name.
NativePath TempPathFor(const NativePath& target);

// Removes temporary files of `target` whose writing process is gone.
void RemoveLeftoverTempFiles(const NativePath& target);

}  // namespace kelvapi::platform
