#include "siblings/ravoprofyle/profile_edit.h"

#include "siblings/ravoprofyle/atomic_replace.h"
#include "siblings/ravoprofyle/file_io.h"

namespace ravoprofyle {

Status CheckProfile(const char* path) {
    if (path == nullptr) return kErrInvalidArgument;
    NativePath native;
    const Status resolved = ResolvePath(path, &native);
    if (resolved != kOk) return resolved;
    return CheckProfileFile(native);
}

Status EditProfile(const char* path, const TagBuilder& buildTags, uint64_t reserve) {
    if (path == nullptr) return kErrInvalidArgument;
    NativePath native;
    Status status = ResolvePath(path, &native);
    if (status != kOk) return status;

    RecoverInterruptedEdit(native);
    std::vector<uint8_t> file;
    if ((status = ReadWholeFile(native, &file)) != kOk) return status;
    IccProfile profile;
    if ((status = ParseProfile(file, &profile)) != kOk) return status;
    if ((status = CheckWritable(native)) != kOk) return status;

    std::vector<TagReplacement> replacements;
    if ((status = buildTags(profile, &replacements)) != kOk) return status;
    std::vector<uint8_t> bytes;
    if ((status = SerialiseProfile(profile, replacements, &bytes, reserve)) != kOk) return status;
    return ReplaceFileAtomically(native, bytes);
}

}  // namespace ravoprofyle
