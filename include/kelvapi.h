/*
 * kelvapi.h - the host interface of KELVAPI.
 *
 * KELVAPI changes a display panel's colour temperature and colour gamut. A
 * host calls one export at a time. Every export uses the C calling
 * convention and returns a 32-bit signed status: 0 for success, one of the
 * KELVAPI_ERR_* codes below, or any other value, which is the status of a
 * sibling library passed through unchanged.
 *
 * Valid C (C99 or later) and C++. All records are little-endian with the
 * exact byte layouts given in the comments; each offset is checked at compile
 * time below.
 */
#ifndef KELVAPI_H
#define KELVAPI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#  define KELVAPI_CALL __cdecl
#  if defined(KELVAPI_BUILDING_LIBRARY)
#    define KELVAPI_API __declspec(dllexport)
#  else
#    define KELVAPI_API __declspec(dllimport)
#  endif
#else
#  define KELVAPI_CALL
#  if defined(KELVAPI_BUILDING_LIBRARY)
#    define KELVAPI_API __attribute__((visibility("default")))
#  else
#    define KELVAPI_API
#  endif
#endif

/* ---- Status codes ---------------------------------------------------- */
#define KELVAPI_OK                       0
#define KELVAPI_ERR_FILE_ACCESS          ((int32_t)0x200001) /* profile path missing or unopenable */
#define KELVAPI_ERR_LIBRARY_UNAVAILABLE  ((int32_t)0x200002) /* sibling or entry point missing; log file not creatable */
#define KELVAPI_ERR_PROFILE_HEADER       ((int32_t)0x200003) /* ICC header check failed */
#define KELVAPI_ERR_PROFILE_DELETE       ((int32_t)0x200004) /* unusable profile could not be deleted */
#define KELVAPI_ERR_PROFILE_RESTORE      ((int32_t)0x200005) /* restore from the backup folder failed */
#define KELVAPI_ERR_PROFILE_BUSY         ((int32_t)0x200006) /* another edit held the profile for the whole wait */
#define KELVAPI_ERR_GENERAL              ((int32_t)-1)       /* required input missing; gamut asked with mode 1 */
#define KELVAPI_ERR_GV_DATA_MISSING      ((int32_t)-9)       /* GV mode (bit 0x10) without gvData */

/* ---- GamutMode values ------------------------------------------------ */
#define KELVAPI_GAMUT_SRGB        0u
#define KELVAPI_GAMUT_ADOBE_RGB   1u
#define KELVAPI_GAMUT_DCI_P3      2u
#define KELVAPI_GAMUT_DISPLAY_P3  3u
#define KELVAPI_GAMUT_NONE        0xFFFFu

/* ---- VendorCode values (EngineBlock.VendorCode) ------------------------ */
#define KELVAPI_VENDOR_CUI        0
#define KELVAPI_VENDOR_AMD        1
#define KELVAPI_VENDOR_NV         2
#define KELVAPI_VENDOR_WIN        3  /* also the QCOM engine pass and the factory */
#define KELVAPI_VENDOR_IGCL       4
#define KELVAPI_VENDOR_QCOM_GAMUT 5

#define KELVAPI_RAMP_ENTRIES   256
#define KELVAPI_NV_ENTRIES     1024
#define KELVAPI_QCOM_ENTRIES   257
#define KELVAPI_FACTORY_MODE   0xC2

/* The host's settings record (at least 1,720 bytes). Read during the call;
 * KELVAPI_QCOM writes vendorCodeIn. */
typedef struct ColorSettings {
    uint8_t     engineFlag;            /* +0    option byte for the engine */
    uint8_t     reserved1;             /* +1 */
    uint16_t    inputRamp[3][256];     /* +2    red, +514 green, +1026 blue */
    uint8_t     vendorCodeIn;          /* +1538 seed for the block's VendorCode */
    uint8_t     reserved2[13];         /* +1539 */
    const char *descriptionWord1;      /* +1552 first word of the profile description */
    const char *descriptionWord2;      /* +1560 second word */
    double      panelXYZ[12];          /* +1568 X,Y,Z of red, green, blue, white */
    double      UIGain;                /* +1664 */
    uint32_t    engineWord;            /* +1672 */
    uint8_t     reserved3[4];          /* +1676 */
    uint64_t    engineValue1;          /* +1680 passed through bit for bit */
    uint64_t    engineValue2;          /* +1688 passed through bit for bit */
    double      lutDcModeScale;        /* +1696 */
    uint32_t    GamutMode;             /* +1704 KELVAPI_GAMUT_* */
    uint8_t     reserved4[4];          /* +1708 */
    const char *icmPath;               /* +1712 ICC display profile the gamut stage edits */
} ColorSettings;                       /* 1,720 bytes */

/* The 35,728-byte block exchanged with the engine library. */
typedef struct EngineBlock {
    uint8_t  reserved0[8];             /* +0 */
    double   Interval;                 /* +8 */
    double   panelXYZ[12];             /* +16 */
    double   adjustedXYZ[12];          /* +112 */
    int32_t  adjustedXYZValid;         /* +208 */
    uint16_t inputRamp[3][256];        /* +212, +724, +1236 */
    uint16_t outputRamp[3][256];       /* +1748, +2260, +2772 */
    uint8_t  reserved1[4];             /* +3284 */
    double   igclRamp[3][256];         /* +3288, +5336, +7384 */
    uint8_t  reserved2[120];           /* +9432 */
    double   RDLevels;                 /* +9552 */
    double   index;                    /* +9560 */
    int32_t  outputRampValid;          /* +9568 */
    uint16_t factoryRamp[3][256];      /* +9572, +10084, +10596 */
    uint8_t  reserved3[8];             /* +11108 */
    uint32_t engineWord;               /* +11116 */
    uint64_t engineValue1;             /* +11120 */
    uint64_t engineValue2;             /* +11128 */
    uint32_t engineFlag;               /* +11136 */
    int32_t  VendorCode;               /* +11140 */
    double   lutDcModeScale;           /* +11144 */
    float    nvTable1[1024][3];        /* +11152 RGB triplets */
    float    nvTable2[1024][3];        /* +23440 RGB triplets, to the end (+35728) */
} EngineBlock;

/* The common 104-byte header of every result record. */
typedef struct RampResult {
    uint8_t adjustedXYZValid;          /* +0 */
    uint8_t outputRampValid;           /* +1 */
    uint8_t reserved[6];               /* +2  never written */
    double  adjustedXYZ[12];           /* +8 */
    /* +104: the vendor payload; see the RampResult* records below */
} RampResult;

/* KELVAPI_WIN, KELVAPI_CUI and KELVAPI_AMD: 1,640 bytes. */
typedef struct RampResultU16 {
    RampResult header;
    uint16_t   ramp[3][256];           /* +104 red, +616 green, +1128 blue */
} RampResultU16;

/* KELVAPI_NV: 24,680 bytes. */
typedef struct RampResultNv {
    RampResult header;
    float      table1[1024][3];        /* +104 */
    float      table2[1024][3];        /* +12392 */
} RampResultNv;

/* KELVAPI_IGCL: 6,248 bytes. */
typedef struct RampResultIgcl {
    RampResult header;
    double     ramp[3][256];           /* +104, +2152, +4200 */
} RampResultIgcl;

/* KELVAPI_QCOM: the host provides at least 1,646 bytes; the struct is padded
 * to 1,648 and the library never writes the two padding bytes. */
typedef struct RampResultQcom {
    RampResult header;
    uint16_t   table[3][257];          /* +104, +618, +1132; 12-bit values */
} RampResultQcom;

/* The conversion matrix handed to the profile library and to the caller of
 * CreateGamutMapping: 3 rows of 4 floats; column 3 is the offset column. */
typedef struct MHC2Matrix {
    float m[3][4];
} MHC2Matrix;

/* ---- Exports ---------------------------------------------------------- */
/* Ramp exports: mode, the host's settings, the result record (of the size the
 * export needs, see above) and opaque gvData for modes with bit 0x10. */
KELVAPI_API int32_t KELVAPI_CALL KELVAPI_WIN(int32_t mode, ColorSettings *settings, RampResult *result, void *gvData);
KELVAPI_API int32_t KELVAPI_CALL KELVAPI_CUI(int32_t mode, ColorSettings *settings, RampResult *result, void *gvData);
KELVAPI_API int32_t KELVAPI_CALL KELVAPI_AMD(int32_t mode, ColorSettings *settings, RampResult *result, void *gvData);
KELVAPI_API int32_t KELVAPI_CALL KELVAPI_NV(int32_t mode, ColorSettings *settings, RampResult *result, void *gvData);
KELVAPI_API int32_t KELVAPI_CALL KELVAPI_IGCL(int32_t mode, ColorSettings *settings, RampResult *result, void *gvData);
KELVAPI_API int32_t KELVAPI_CALL KELVAPI_QCOM(int32_t mode, ColorSettings *settings, RampResult *result, void *gvData);

/* Runs the engine in the factory mode 0xC2 on the caller's ramps
 * (3 x 256 u16, 1536 bytes) and primaries (12 doubles); writes 3 x 256 u16. */
KELVAPI_API int32_t KELVAPI_CALL KELVAPI_Factory(const uint16_t *inputRamps, const double *panelXYZ, uint16_t *outputRamps);

/* Writes the MHC2 matrix for gamutMode into the profile at icmPath from the
 * host's primaries (12 doubles); copies the record into matrixOut when given. */
KELVAPI_API int32_t KELVAPI_CALL CreateGamutMapping(const double *primariesXYZ, const char *icmPath, uint32_t gamutMode, MHC2Matrix *matrixOut);

/* 0 when the file's 128-byte header is that of a well-formed ICC profile. */
KELVAPI_API int32_t KELVAPI_CALL CheckIcmHeader(const char *path);

/* Function pointer types for hosts that load the library at run time. */
typedef int32_t (KELVAPI_CALL *KelvapiRampFn)(int32_t, ColorSettings *, RampResult *, void *);
typedef int32_t (KELVAPI_CALL *KelvapiFactoryFn)(const uint16_t *, const double *, uint16_t *);
typedef int32_t (KELVAPI_CALL *KelvapiCreateGamutMappingFn)(const double *, const char *, uint32_t, MHC2Matrix *);
typedef int32_t (KELVAPI_CALL *KelvapiCheckIcmHeaderFn)(const char *);

/* ---- Layout checks ---------------------------------------------------- */
#if defined(__cplusplus)
#  define KELVAPI_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#  define KELVAPI_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
#ifdef KELVAPI_STATIC_ASSERT
KELVAPI_STATIC_ASSERT(sizeof(ColorSettings) == 1720, "ColorSettings size");
KELVAPI_STATIC_ASSERT(sizeof(EngineBlock) == 35728, "EngineBlock size");
KELVAPI_STATIC_ASSERT(sizeof(RampResult) == 104, "RampResult header size");
KELVAPI_STATIC_ASSERT(sizeof(RampResultU16) == 1640, "RampResultU16 size");
KELVAPI_STATIC_ASSERT(sizeof(RampResultNv) == 24680, "RampResultNv size");
KELVAPI_STATIC_ASSERT(sizeof(RampResultIgcl) == 6248, "RampResultIgcl size");
KELVAPI_STATIC_ASSERT(offsetof(RampResultQcom, table) + sizeof(((RampResultQcom *)0)->table) == 1646, "RampResultQcom payload end");
KELVAPI_STATIC_ASSERT(sizeof(MHC2Matrix) == 48, "MHC2Matrix size");
#endif

#ifdef __cplusplus
}
#endif

#endif /* KELVAPI_H */
