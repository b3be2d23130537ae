/*
 * ravoprofyle.h - the interface of the profile library RavoProfyle.
 *
 * RavoProfyle checks and edits ICC display profiles in place: the
 * description tag, the MHC2 tag and the calibration curves (vcgt, MHC2 LUTs). Each export runs one whole operation on
 * the file named by path and returns 0 or one of the RAVOPROFYLE_ERR_*
 * statuses below (a range of their own, 0x525000xx, so none equals a KELVAPI
 * status). An edit either completes or leaves the file as it was. The full
 * contract is in siblings/ravoprofyle/README.md. Valid C and C++.
 */
#ifndef RAVOPROFYLE_H
#define RAVOPROFYLE_H

#include <stdint.h>

#include "kelvapi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status codes ------------------------------------------------------ */
#define RAVOPROFYLE_OK                        0
/* Arguments */
#define RAVOPROFYLE_ERR_INVALID_ARGUMENT      ((int32_t)0x52500001) /* null or empty path, null description or matrix */
/* The file itself */
#define RAVOPROFYLE_ERR_FILE_NOT_FOUND        ((int32_t)0x52500010) /* no file at the path (or a folder on the way is missing) */
#define RAVOPROFYLE_ERR_NOT_REGULAR_FILE      ((int32_t)0x52500011) /* the path names a folder or another non-file object */
#define RAVOPROFYLE_ERR_FILE_READ             ((int32_t)0x52500012) /* the file exists but cannot be opened or read */
#define RAVOPROFYLE_ERR_FILE_TOO_LARGE        ((int32_t)0x52500013) /* an edit's profile beyond 64 MiB, before or after it */
/* The profile structure */
#define RAVOPROFYLE_ERR_NOT_A_PROFILE         ((int32_t)0x52500020) /* shorter than header and tag count, or no 'acsp' signature */
#define RAVOPROFYLE_ERR_TRUNCATED             ((int32_t)0x52500021) /* declared size larger than the file, or smaller than header and tag count */
#define RAVOPROFYLE_ERR_TAG_TABLE             ((int32_t)0x52500022) /* the tag table runs past the end of the profile */
#define RAVOPROFYLE_ERR_TAG_OUT_OF_BOUNDS     ((int32_t)0x52500023) /* a tag's data lies over header or tag table */
#define RAVOPROFYLE_ERR_NOT_RGB               ((int32_t)0x52500024) /* addMHC2 on a profile whose data colour space is not RGB */
#define RAVOPROFYLE_ERR_TAG_UNREADABLE        ((int32_t)0x52500025) /* the vcgt or MHC2 tag a curve edit builds on cannot be decoded */
/* The values to write */
#define RAVOPROFYLE_ERR_DESCRIPTION_TOO_LONG  ((int32_t)0x52500030) /* description longer than 65,535 bytes */
#define RAVOPROFYLE_ERR_VALUE_OUT_OF_RANGE    ((int32_t)0x52500031) /* a matrix element not finite or outside the s15Fixed16 range */
#define RAVOPROFYLE_ERR_CURVE_SIZE            ((int32_t)0x52500032) /* curves of fewer than 2 or more than 4096 entries */
/* Writing the result */
#define RAVOPROFYLE_ERR_READ_ONLY             ((int32_t)0x52500040) /* the file is read-only for this process */
#define RAVOPROFYLE_ERR_TEMP_CREATE           ((int32_t)0x52500041) /* neither a temporary file beside the profile nor (in place) its journal can be created */
#define RAVOPROFYLE_ERR_TEMP_WRITE            ((int32_t)0x52500042) /* writing or flushing the temporary file or journal failed */
#define RAVOPROFYLE_ERR_REPLACE               ((int32_t)0x52500043) /* the original could be neither replaced nor rewritten in place */
#define RAVOPROFYLE_ERR_EDIT_IN_PROGRESS      ((int32_t)0x52500044) /* another process is editing the profile in place (its journal is live) */
#define RAVOPROFYLE_ERR_INTERNAL              ((int32_t)0x525000FF) /* unexpected failure (out of memory) */

/* ---- Exports ------------------------------------------------------------ */
/* Checks that path holds a profile the library can edit. */
typedef int32_t (KELVAPI_CALL *RavoProfylePreOpenIcmFn)(const char *path);
/* Replaces the profile's description with description (UTF-8). */
typedef int32_t (KELVAPI_CALL *RavoProfyleChangeDescriptionFn)(const char *path, const char *description);
/* Writes matrix into the profile's MHC2 tag, adding the tag when missing. */
typedef int32_t (KELVAPI_CALL *RavoProfyleAddMhc2Fn)(const char *path, const MHC2Matrix *matrix);

/* The curve edits take 3 x entries 16-bit values (0 black, 65535 full),
 * red, green, then blue, entries from 2 to 4096. With this flag the stored
 * curve is the profile's own vcgt calibration applied after the given one,
 * cal(curve(x)); without it the given curve is stored as it is. */
#define RAVOPROFYLE_CURVES_AFTER_CALIBRATION  0x1u
/* writeVcgt: the profile's vcgt tag becomes the table form of the curves
 * (3 channels of 16-bit entries). */
typedef int32_t (KELVAPI_CALL *RavoProfyleWriteVcgtFn)(const char *path, const uint16_t *curves, uint32_t entries,
                                                        uint32_t flags);
/* writeMHC2Curves: the MHC2 tag's three LUTs become the curves; an existing
 * tag's matrix and luminances are kept, a new tag has the identity matrix. */
typedef int32_t (KELVAPI_CALL *RavoProfyleWriteMhc2CurvesFn)(const char *path, const uint16_t *curves,
                                                              uint32_t entries, uint32_t flags);

#ifdef __cplusplus
}
#endif

#endif /* RAVOPROFYLE_H */
