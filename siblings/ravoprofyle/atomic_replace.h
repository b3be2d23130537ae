// Replaces a file's contents so that readers see either the old file or the
// new one, never a mix, and the file keeps its owner, mode, ACLs and other
// attributes: the shared durable rewrite of platform/, which replaces the
// file with a flushed temporary file beside it, or rewrites it in place
// behind a journal where a replacement could not be faithful.
#pragma once

#include <vector>

#include "siblings/ravoprofyle/file_io.h"
#include "siblings/ravoprofyle/status.h"

namespace ravoprofyle {

// The pieces written over `target`, in order: a resolved path
// (ResolvePath) whose file the edit has just read through `original`, the
// source of the metadata the new file takes. kErrTempCreate, kErrTempWrite
// or kErrReplace on failure; the original then keeps its content and the
// temporary file is removed.
Status ReplaceReadFileAtomically(const NativePath& target, kelvapi::platform::RegularFile&& original,
                                 const std::vector<kelvapi::platform::ByteSpan>& pieces);
// Before an edit reads the file (`target` resolved by ResolvePath): undoes
// an in-place edit that was killed half-way (its journal is put back). The temporary files of edits whose
// process is gone are removed when the new file is written. kErrEditInProgress
// while another process's in-place edit of the file is at work.
Status RecoverInterruptedEdit(const NativePath& target);

}  // namespace ravoprofyle
