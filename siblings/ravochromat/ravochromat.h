/*
 * ravochromat.h - the interface of the colour kernel RavoChromat.
 *
 * RavoChromat computes the conversion matrices between two gamuts given by
 * their chromaticities. Its one export returns 0 or one of the
 * RAVOCHROMAT_ERR_* statuses below (0x430001..0x430005, apart from every
 * KELVAPI status, so a caller that passes one through keeps it
 * recognisable). The full contract is in siblings/ravochromat/README.md.
 * Valid C and C++.
 */
#ifndef RAVOCHROMAT_H
#define RAVOCHROMAT_H

#include <stdint.h>

#include "kelvapi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status codes ------------------------------------------------------ */
#define RAVOCHROMAT_OK                 0
#define RAVOCHROMAT_ERR_NULL_ARGUMENT  ((int32_t)0x430001) /* source, target or conversion is null */
#define RAVOCHROMAT_ERR_NOT_FINITE     ((int32_t)0x430002) /* a chromaticity is NaN or infinite */
#define RAVOCHROMAT_ERR_NON_POSITIVE_Y ((int32_t)0x430003) /* a y chromaticity is 0 or negative */
#define RAVOCHROMAT_ERR_SINGULAR       ((int32_t)0x430004) /* the primaries are (nearly) collinear, or the white lies on a side */
#define RAVOCHROMAT_ERR_OVERFLOW       ((int32_t)0x430005) /* an intermediate or the result is not finite */

/* ---- Export -------------------------------------------------------------- */
/* Each area the kernel writes is this many doubles long (a 3x3 matrix of
 * doubles, row-major, fits). */
#define RAVOCHROMAT_AREA_DOUBLES 10

/* source, target: xR yR xG yG xB yB xW yW of the panel and of the target.
 * area3: the panel's RGB-to-XYZ matrix; area4: the target's; area5: its
 * inverse; conversion: the MHC2 matrix. area3 to area5 may be null. Nothing
 * is written unless the result is 0. */
typedef int32_t (KELVAPI_CALL *RavoChromatGetCscMatrixAllFn)(const double *source, const double *target,
                                                             double *area3, double *area4, double *area5,
                                                             double *conversion);

#ifdef __cplusplus
}
#endif

#endif /* RAVOCHROMAT_H */
