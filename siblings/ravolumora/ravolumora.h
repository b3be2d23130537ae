/*
 * ravolumora.h - the interface of the engine library RavoLumora.
 *
 * RavoLumora computes colour-temperature ramps for a display panel from the
 * panel's own primaries and writes them into the result area of the
 * EngineBlock that the block's VendorCode names (see include/kelvapi.h for
 * its layout).
 * The full contract is in ravolumora/README.md.
 *
 * Both exports take a mode value and the block; KELVAPI_GV also takes a
 * pointer to a LumoraGvGains record. Status 0 is success; every other status
 * is one of the LUMORA_ERR_* codes below (none equals a KELVAPI status).
 */
#ifndef RAVOLUMORA_H
#define RAVOLUMORA_H

#include <stdint.h>

#include "kelvapi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Mode values ------------------------------------------------------ */
/* Bit 0x80 on a KELVAPI mode is the gamut flag: DCI white becomes the
 * neutral (see LUMORA_FLAG_DCI_NEUTRAL). 0xC2 is a mode value of its own. */
#define LUMORA_MODE_INIT_GAIN     0x01 /* validate the panel, prepare the block, neutral result */
#define LUMORA_MODE_TEMPERATURE   0x02 /* white at the correlated colour temperature in Interval */
#define LUMORA_MODE_NEUTRAL_WHITE 0x07 /* white at the neutral (6500 K equivalent) */
#define LUMORA_MODE_NATIVE_WHITE  0x08 /* the panel's own white; brightness scale only */
#define LUMORA_MODE_GV_BIT        0x10 /* KELVAPI_GV: the mode above plus user gains */
#define LUMORA_MODE_GV_TEMPERATURE   (LUMORA_MODE_GV_BIT | LUMORA_MODE_TEMPERATURE)   /* 0x12 */
#define LUMORA_MODE_GV_NEUTRAL_WHITE (LUMORA_MODE_GV_BIT | LUMORA_MODE_NEUTRAL_WHITE) /* 0x17 */
#define LUMORA_MODE_GV_NATIVE_WHITE  (LUMORA_MODE_GV_BIT | LUMORA_MODE_NATIVE_WHITE)  /* 0x18 */
#define LUMORA_FLAG_DCI_NEUTRAL   0x80
#define LUMORA_MODE_FACTORY       0xC2 /* white-balance factoryRamp onto D65 */

/* ---- engineFlag bits -------------------------------------------------- */
/* Clear: absolute (the panel's white moves onto the target white).
 * Set: relative (the target is taken relative to the panel's native white,
 * so the neutral temperature leaves any panel unchanged). */
#define LUMORA_OPTION_RELATIVE    0x01u
/* Set: engineValue1 holds the panel's transfer function as an IEEE double,
 * a pure power gamma from LUMORA_GAMMA_MIN to LUMORA_GAMMA_MAX. Clear: the
 * panel follows the sRGB curve. */
#define LUMORA_OPTION_PANEL_GAMMA 0x02u
#define LUMORA_GAMMA_MIN          1.0
#define LUMORA_GAMMA_MAX          4.0

/* ---- Temperature ------------------------------------------------------ */
#define LUMORA_KELVIN_MIN      1000.0
#define LUMORA_KELVIN_MAX      25000.0
#define LUMORA_KELVIN_NEUTRAL  6500.0

/* ---- Status codes ------------------------------------------------------ */
#define LUMORA_OK                        0
#define LUMORA_ERR_NULL_BLOCK            ((int32_t)0x4C0001) /* block pointer is null */
#define LUMORA_ERR_UNKNOWN_MODE          ((int32_t)0x4C0002) /* mode not accepted by this export */
#define LUMORA_ERR_BAD_PRIMARIES         ((int32_t)0x4C0003) /* panelXYZ non-finite, zero, singular or not a panel */
#define LUMORA_ERR_BAD_TEMPERATURE       ((int32_t)0x4C0004) /* Interval NaN, infinite or not above 0 */
#define LUMORA_ERR_BAD_SCALE             ((int32_t)0x4C0005) /* lutDcModeScale NaN, infinite or not above 0 */
#define LUMORA_ERR_NOT_PREPARED          ((int32_t)0x4C0006) /* main call without a matching init gain */
#define LUMORA_ERR_GAMUT_FLAG_MISMATCH   ((int32_t)0x4C0007) /* main call's 0x80 differs from the init gain's */
#define LUMORA_ERR_BAD_GV_DATA           ((int32_t)0x4C0008) /* gvData null, wrong tag or size, or a gain outside 0..1 */
#define LUMORA_ERR_BAD_OPTION            ((int32_t)0x4C0009) /* engineFlag has a bit this engine does not know */
#define LUMORA_ERR_INTERNAL              ((int32_t)0x4C000A) /* unexpected failure inside the engine */
#define LUMORA_ERR_BAD_TRANSFER          ((int32_t)0x4C000B) /* panel gamma in engineValue1 not a number in 1.0..4.0 */

/* ---- gvData: the user gains of the GV modes ---------------------------- */
#define LUMORA_GV_TAG  0x3156474Cu /* "LGV1" in memory */
typedef struct LumoraGvGains {
    uint32_t tag;      /* +0  LUMORA_GV_TAG */
    uint32_t size;     /* +4  sizeof(LumoraGvGains), 32 */
    double   gain[3];  /* +8  red, green, blue, each 0.0 to 1.0, linear light */
} LumoraGvGains;

/* ---- What the init gain leaves in the block ----------------------------- */
/* Written into EngineBlock.reserved2 (+9432, 120 bytes) by the init gain;
 * the main calls read it back. */
#define LUMORA_PREPARED_TAG 0x504D554Cu /* "LUMP" in memory */
typedef struct LumoraPrepared {
    uint32_t tag;            /* +0  LUMORA_PREPARED_TAG */
    uint32_t gamutFlag;      /* +4  0 or 0x80, as the init gain received it */
    uint64_t seal;           /* +8  FNV-1a 64 over the block's panelXYZ (96 bytes), then
                                    gamutFlag and rgbToXyz..neutralXy (92 bytes) */
    double   rgbToXyz[9];    /* +16 the panel's RGB-to-XYZ matrix, row-major, white Y = 1 */
    double   neutralXy[2];   /* +88 the neutral white's chromaticity */
} LumoraPrepared;            /* 104 bytes */

/* Exports. Hosts load the library at run time and use these types. */
typedef int32_t (KELVAPI_CALL *LumoraEngineFn)(int32_t mode, EngineBlock *block);
typedef int32_t (KELVAPI_CALL *LumoraEngineGvFn)(int32_t mode, EngineBlock *block, void *gvData);

#if defined(__cplusplus)
static_assert(sizeof(LumoraGvGains) == 32, "LumoraGvGains size");
static_assert(sizeof(LumoraPrepared) == 104, "LumoraPrepared size");
static_assert(sizeof(LumoraPrepared) <= sizeof(((EngineBlock *)0)->reserved2), "LumoraPrepared fits reserved2");
#endif

#ifdef __cplusplus
}
#endif

#endif /* RAVOLUMORA_H */
