// Status codes returned by the exports of the profile library, as the
// library's own code names them (values from ravoprofyle.h). 0 is success;
// every failure has its own non-zero code, in a range of its own (0x52500000,
// "RP") so no code can be taken for one of the caller's own statuses.
#pragma once

#include <cstdint>

#include "siblings/ravoprofyle/ravoprofyle.h"

namespace ravoprofyle {

enum Status : int32_t {
    kOk = RAVOPROFYLE_OK,

    // Arguments
    kErrInvalidArgument = RAVOPROFYLE_ERR_INVALID_ARGUMENT,    // null or empty path, null description or matrix

    // The file itself
    kErrFileNotFound = RAVOPROFYLE_ERR_FILE_NOT_FOUND,       // no file at the path (or a folder on the way is missing)
    kErrNotRegularFile = RAVOPROFYLE_ERR_NOT_REGULAR_FILE,     // the path names a folder or another non-file object
    kErrFileRead = RAVOPROFYLE_ERR_FILE_READ,           // the file exists but cannot be opened or read
    kErrFileTooLarge = RAVOPROFYLE_ERR_FILE_TOO_LARGE,       // an edit's profile beyond 64 MiB, before or after it

    // The profile structure
    kErrNotAProfile = RAVOPROFYLE_ERR_NOT_A_PROFILE,        // shorter than header and tag count, or no 'acsp' signature
    kErrTruncated = RAVOPROFYLE_ERR_TRUNCATED,          // declared size larger than the file, or smaller than header and tag count
    kErrTagTable = RAVOPROFYLE_ERR_TAG_TABLE,           // the tag table runs past the end of the profile
    kErrTagOutOfBounds = RAVOPROFYLE_ERR_TAG_OUT_OF_BOUNDS,     // a tag's data lies over header or tag table
    kErrNotRgb = RAVOPROFYLE_ERR_NOT_RGB,                // an MHC2 tag asked for a profile whose data colour space is not RGB
    kErrTagUnreadable = RAVOPROFYLE_ERR_TAG_UNREADABLE,      // the vcgt or MHC2 tag a curve edit builds on cannot be decoded

    // The values to write
    kErrDescriptionTooLong = RAVOPROFYLE_ERR_DESCRIPTION_TOO_LONG, // description longer than 65,535 bytes
    kErrValueOutOfRange = RAVOPROFYLE_ERR_VALUE_OUT_OF_RANGE,    // a matrix element not finite or outside the s15Fixed16 range
    kErrCurveSize = RAVOPROFYLE_ERR_CURVE_SIZE,             // curves of fewer than 2 or more than 4096 entries

    // Writing the result
    kErrReadOnly = RAVOPROFYLE_ERR_READ_ONLY,           // the file is read-only for this process
    kErrTempCreate = RAVOPROFYLE_ERR_TEMP_CREATE,         // neither a temporary file beside the profile nor a journal can be created
    kErrTempWrite = RAVOPROFYLE_ERR_TEMP_WRITE,          // writing or flushing the temporary file or journal failed
    kErrReplace = RAVOPROFYLE_ERR_REPLACE,            // the original could be neither replaced nor rewritten in place
    kErrEditInProgress = RAVOPROFYLE_ERR_EDIT_IN_PROGRESS, // another process's in-place edit of the profile is at work

    kErrInternal = RAVOPROFYLE_ERR_INTERNAL,           // unexpected failure (out of memory)
};

}  // namespace ravoprofyle
