// Status codes returned by the exports of the profile library. 0 is success;
// every failure has its own non-zero code, in a range of its own (0x52500000,
// "RP") so no code can be taken for one of the caller's own statuses.
#pragma once

#include <cstdint>

namespace ravoprofyle {

enum Status : int32_t {
    kOk = 0,

    // Arguments
    kErrInvalidArgument = 0x52500001,    // null or empty path, null description or matrix

    // The file itself
    kErrFileNotFound = 0x52500010,       // no file at the path (or a folder on the way is missing)
    kErrNotRegularFile = 0x52500011,     // the path names a folder or another non-file object
    kErrFileRead = 0x52500012,           // the file exists but cannot be opened or read
    kErrFileTooLarge = 0x52500013,       // beyond the library's size limit (64 MiB), before or after an edit

    // The profile structure
    kErrNotAProfile = 0x52500020,        // shorter than header and tag count, or no 'acsp' signature
    kErrTruncated = 0x52500021,          // declared size larger than the file, or smaller than header and tag count
    kErrTagTable = 0x52500022,           // tag count above the cap (also after an edit), or the table runs past the end
    kErrTagOutOfBounds = 0x52500023,     // a tag's data lies outside the profile or over header and tag table

    // The values to write
    kErrDescriptionTooLong = 0x52500030, // description longer than 65,535 bytes
    kErrValueOutOfRange = 0x52500031,    // a matrix element not finite or outside the s15Fixed16 range

    // Writing the result
    kErrReadOnly = 0x52500040,           // the file is read-only for this process
    kErrTempCreate = 0x52500041,         // the temporary file in the profile's folder cannot be created
    kErrTempWrite = 0x52500042,          // writing or flushing the temporary file failed
    kErrReplace = 0x52500043,            // the original could not be replaced by the temporary file

    kErrInternal = 0x525000FF,           // unexpected failure (out of memory)
};

}  // namespace ravoprofyle
