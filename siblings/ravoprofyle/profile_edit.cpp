#include "siblings/ravoprofyle/profile_edit.h"

#include "siblings/ravoprofyle/atomic_replace.h"
#include "siblings/ravoprofyle/file_io.h"

namespace ravoprofyle {
namespace {

Status LoadResolved(const NativePath& path, IccProfile* profile) {
    std::vector<uint8_t> file;
    const Status read = ReadWholeFile(path, &file);
    if (read != kOk) return read;
    return ParseProfile(file, profile);
}

}  // namespace

Status LoadProfile(const char* path, IccProfile* profile) {
    if (path == nullptr) return kErrInvalidArgument;
    NativePath native;
    const Status resolved = ResolvePath(path, &native);
    if (resolved != kOk) return resolved;
    return LoadResolved(native, profile);
}

Status EditProfile(const char* path, const TagBuilder& buildTags) {
    if (path == nullptr) return kErrInvalidArgument;
    NativePath native;
    Status status = ResolvePath(path, &native);
    if (status != kOk) return status;

    IccProfile profile;
    if ((status = LoadResolved(native, &profile)) != kOk) return status;
    if ((status = CheckWritable(native)) != kOk) return status;

    std::vector<TagReplacement> replacements;
    if ((status = buildTags(profile, &replacements)) != kOk) return status;
    std::vector<uint8_t> bytes;
    if ((status = SerialiseProfile(profile, replacements, &bytes)) != kOk) return status;
    return ReplaceFileAtomically(native, bytes);
}

}  // namespace ravoprofyle
