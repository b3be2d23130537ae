/*
 * kelvapi.h - the host interface of KELVAPI. Full reference: docs/api.md;
 * every status: docs/statuses.md; one example per export: examples/exports/.
 *
 * KELVAPI changes a display panel's colour temperature and colour gamut.
 * Every export uses the C calling convention and returns a 32-bit signed
 * status: 0 for success, one of the KELVAPI_ERR_* codes below, or any other
 * value, which is the status of a sibling library passed through unchanged.
 *
 * Thread safety: every export holds one process-wide lock for its whole length, so calls from several threads are safe and run one after another.
 *
 * Files: KELVAPI.dll loads RavoLumora.dll, RavoProfyle.dll and
 * RavoChromat.dll from its own folder. It makes its log's folder
 * (C:\ProgramData\Ravo\Ravo Corvane\log) when missing; the backup folder
 * C:\Windows\System32\spool\drivers\color\RavoICM\ is the installer's.
 * The library prints a few progress lines on standard output (docs/api.md).
 *
 * Languages: C99 or later, C++98 or later (MSVC 2010 or later). The records'
 * sizes are checked when this header is compiled (static_assert in C++11,
 * _Static_assert in C11, an array size before). Records are little-endian,
 * x64 layouts, with the byte offsets given in the comments.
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

/* ---- engineFlag bits ---------------------------------------------------- */
#define KELVAPI_FLAG_RELATIVE_WHITE  0x01u /* adapt the target from D65 onto the panel's own white */
#define KELVAPI_FLAG_PANEL_GAMMA     0x02u /* engineValue1 holds the panel's gamma (a double) */

/* ---- mode values of the ramp exports --------------------------------------
 * 1 initial gain only (the host's ramp back); 2 (or 3) the temperature in
 * UIGain; 5 (or 7) the neutral white, D65 or with GamutMode 2 the DCI white;
 * 6 (or 8) the panel's native white. The library remaps 3, 5, 6 to 2, 7, 8.
 * Bit 0x10 (0x12, 0x17, 0x18) multiplies in the user gains of gvData. */

/* The host's settings record (1,720 bytes). Read during the call only;
 * KELVAPI_QCOM writes vendorCodeIn. A zero-filled record is not enough:
 * set panelXYZ, inputRamp, UIGain, lutDcModeScale and GamutMode. */
typedef struct ColorSettings {
    uint8_t     engineFlag;            /* +0    KELVAPI_FLAG_* bits; 0: absolute white, sRGB panel curve */
    uint8_t     reserved1;             /* +1 */
    uint16_t    inputRamp[3][256];     /* +2    the display's ramp now (red, +514 green, +1026 blue), 0..65535;
                                                the identity is i * 257 */
    uint8_t     vendorCodeIn;          /* +1538 ignored (each export sets its own); KELVAPI_QCOM writes 3 */
    uint8_t     reserved2[13];         /* +1539 */
    const char *descriptionWord1;      /* +1552 first word of the profile description, or NULL */
    const char *descriptionWord2;      /* +1560 second word, or NULL */
    double      panelXYZ[12];          /* +1568 X,Y,Z of red, green, blue, white, one consistent unit
                                                (cd/m2, or white Y = 1); 0 is refused */
    double      UIGain;                /* +1664 the colour temperature in kelvin (modes 2, 3), 1000..25000;
                                                0 is refused */
    uint32_t    engineWord;            /* +1672 not read by the engine */
    uint8_t     reserved3[4];          /* +1676 */
    uint64_t    engineValue1;          /* +1680 with KELVAPI_FLAG_PANEL_GAMMA: the bits of a double gamma,
                                                1.0..4.0 (memcpy it); else ignored */
    uint64_t    engineValue2;          /* +1688 not read by the engine */
    double      lutDcModeScale;        /* +1696 brightness in linear light: (0, 1) dims, 1.0 is full;
                                                0 is refused (0x4C0005) */
    uint32_t    GamutMode;             /* +1704 KELVAPI_GAMUT_*; 0 is sRGB, KELVAPI_GAMUT_NONE skips the
                                                profile edit */
    uint8_t     reserved4[4];          /* +1708 */
    const char *icmPath;               /* +1712 the ICC display profile the gamut stage edits: narrow text,
                                                on Windows in the ANSI code page; NULL only with
                                                KELVAPI_GAMUT_NONE */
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

/* The common 104-byte header of every result record. Written only when the
 * engine succeeded; the payload holds neutral ramps (i * 256 for the u16
 * records) from before the engine ran, so a failed call's ramps must not be
 * programmed. */
typedef struct RampResult {
    uint8_t adjustedXYZValid;          /* +0  1 when adjustedXYZ is filled */
    uint8_t outputRampValid;           /* +1  1 when the ramp is filled */
    uint8_t reserved[6];               /* +2  never written */
    double  adjustedXYZ[12];           /* +8  X,Y,Z of R, G, B and the white reached, in panelXYZ's unit */
    /* +104: the vendor payload; see the RampResult* records below */
} RampResult;

/* KELVAPI_WIN, KELVAPI_CUI and KELVAPI_AMD: 1,640 bytes. */
typedef struct RampResultU16 {
    RampResult header;
    uint16_t   ramp[3][256];           /* +104 red, +616 green, +1128 blue */
} RampResultU16;

/* KELVAPI_NV: 24,680 bytes; floats 0..1. */
typedef struct RampResultNv {
    RampResult header;
    float      table1[1024][3];        /* +104 */
    float      table2[1024][3];        /* +12392 */
} RampResultNv;

/* KELVAPI_IGCL: 6,248 bytes; doubles 0..1. */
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
 * export needs, see above) and gvData for modes with bit 0x10 (a 32-byte
 * record: u32 tag 0x3156474C, u32 size 32, three gains 0..1), else NULL.
 * Returns KELVAPI_ERR_GENERAL for a NULL settings or result; with a gamut the
 * profile at icmPath gets a description and the MHC2 matrix. */
KELVAPI_API int32_t KELVAPI_CALL KELVAPI_WIN(int32_t mode, ColorSettings *settings, RampResult *result, void *gvData);
KELVAPI_API int32_t KELVAPI_CALL KELVAPI_CUI(int32_t mode, ColorSettings *settings, RampResult *result, void *gvData);
KELVAPI_API int32_t KELVAPI_CALL KELVAPI_AMD(int32_t mode, ColorSettings *settings, RampResult *result, void *gvData);
KELVAPI_API int32_t KELVAPI_CALL KELVAPI_NV(int32_t mode, ColorSettings *settings, RampResult *result, void *gvData);
KELVAPI_API int32_t KELVAPI_CALL KELVAPI_IGCL(int32_t mode, ColorSettings *settings, RampResult *result, void *gvData);
KELVAPI_API int32_t KELVAPI_CALL KELVAPI_QCOM(int32_t mode, ColorSettings *settings, RampResult *result, void *gvData);

/* Runs the engine in the factory mode 0xC2 on the caller's ramps
 * (3 x 256 u16, 1536 bytes) and primaries (12 doubles); writes 3 x 256 u16
 * (the identity i * 256 when the engine fails). No argument may be NULL. */
KELVAPI_API int32_t KELVAPI_CALL KELVAPI_Factory(const uint16_t *inputRamps, const double *panelXYZ, uint16_t *outputRamps);

/* Writes the MHC2 matrix for gamutMode into the profile at icmPath from the
 * host's primaries (12 doubles); copies the record into matrixOut when it is
 * not NULL. Does not truncate the log. */
KELVAPI_API int32_t KELVAPI_CALL CreateGamutMapping(const double *primariesXYZ, const char *icmPath, uint32_t gamutMode, MHC2Matrix *matrixOut);

/* 0 when the file's 128-byte header is that of a well-formed ICC profile;
 * KELVAPI_ERR_FILE_ACCESS or KELVAPI_ERR_PROFILE_HEADER otherwise. */
KELVAPI_API int32_t KELVAPI_CALL CheckIcmHeader(const char *path);

/* Function pointer types for hosts that load the library at run time. */
typedef int32_t (KELVAPI_CALL *KelvapiRampFn)(int32_t, ColorSettings *, RampResult *, void *);
typedef int32_t (KELVAPI_CALL *KelvapiFactoryFn)(const uint16_t *, const double *, uint16_t *);
typedef int32_t (KELVAPI_CALL *KelvapiCreateGamutMappingFn)(const double *, const char *, uint32_t, MHC2Matrix *);
typedef int32_t (KELVAPI_CALL *KelvapiCheckIcmHeaderFn)(const char *);

/* ---- Layout checks ----------------------------------------------------
 * The records' sizes, checked when the header is compiled: static_assert in
 * C++11 and later (MSVC 2010 and later), _Static_assert in C11 and later, a
 * negative array size in C99 and C++98. */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600))
#  define KELVAPI_STATIC_ASSERT(cond, name) static_assert(cond, #name)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#  define KELVAPI_STATIC_ASSERT(cond, name) _Static_assert(cond, #name)
#else
#  define KELVAPI_STATIC_ASSERT(cond, name) typedef char kelvapi_layout_check_##name[(cond) ? 1 : -1]
#endif
KELVAPI_STATIC_ASSERT(sizeof(ColorSettings) == 1720, ColorSettings_size);
KELVAPI_STATIC_ASSERT(offsetof(ColorSettings, icmPath) == 1712, ColorSettings_icmPath);
KELVAPI_STATIC_ASSERT(sizeof(EngineBlock) == 35728, EngineBlock_size);
KELVAPI_STATIC_ASSERT(sizeof(RampResult) == 104, RampResult_size);
KELVAPI_STATIC_ASSERT(sizeof(RampResultU16) == 1640, RampResultU16_size);
KELVAPI_STATIC_ASSERT(sizeof(RampResultNv) == 24680, RampResultNv_size);
KELVAPI_STATIC_ASSERT(sizeof(RampResultIgcl) == 6248, RampResultIgcl_size);
KELVAPI_STATIC_ASSERT(offsetof(RampResultQcom, table) + sizeof(((RampResultQcom *)0)->table) == 1646,
                      RampResultQcom_payload_end);
KELVAPI_STATIC_ASSERT(sizeof(MHC2Matrix) == 48, MHC2Matrix_size);

#ifdef __cplusplus
}
#endif

#endif /* KELVAPI_H */
