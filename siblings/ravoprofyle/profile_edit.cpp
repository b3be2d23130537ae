#include "siblings/ravoprofyle/profile_edit.h"

#include "siblings/ravoprofyle/atomic_replace.h"
#include "siblings/ravoprofyle/file_io.h"

#include <utility>

namespace ravoprofyle {

Status CheckProfile(const char* path) {
    if (path == nullptr) return kErrInvalidArgument;
    // Only read: the open follows links itself, and no journal or
    // temporary file is named after the path.
    NativePath native;
    if (!kelvapi::platform::NativePathFromNarrow(path, &native)) return kErrInvalidArgument;
    return CheckProfileFile(native);
}

Status EditProfile(const char* path, const TagBuilder& buildTags, uint64_t reserve) {
    if (path == nullptr) return kErrInvalidArgument;
    NativePath native;
    Status status = ResolvePath(path, &native);
    if (status != kOk) return status;

    if ((status = RecoverInterruptedEdit(native)) != kOk) return status;
    // The file read stays open: the rewrite takes its metadata from it.
    kelvapi::platform::RegularFile original;
    ProfileBytes file;
    if ((status = ReadWholeFile(native, &file, &original)) != kOk) return status;
    IccProfile profile;
    if ((status = ParseProfile(std::move(file), &profile)) != kOk) return status;
    if ((status = CheckWritable(native)) != kOk) return status;

    std::vector<TagReplacement> replacements;
    if ((status = buildTags(profile, &replacements)) != kOk) return status;
    // The new file is written from the pieces: the new header and table,
    // then the original's tag blocks where they lie in `profile` and the new
    // tags; nothing is joined into a second buffer.
    SerialisedProfile serialised;
    if ((status = SerialiseToPieces(profile, replacements, &serialised, reserve)) != kOk) return status;
    return ReplaceReadFileAtomically(native, std::move(original), serialised.pieces);
}

}  // namespace ravoprofyle
