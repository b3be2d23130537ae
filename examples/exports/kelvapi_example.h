/*
 * kelvapi_example.h - what the examples share: KELVAPI loaded from the
 * program's own folder (where its three siblings must be too), the XYZ of an
 * sRGB office monitor, the identity ramp and a copy of the sample profile to
 * edit. Each example is one .c file beside this header.
 */
#ifndef KELVAPI_EXAMPLE_H
#define KELVAPI_EXAMPLE_H

/* MSVC: fopen and wcscpy without the deprecation warnings. POSIX: readlink
 * and dlopen under a strict C standard. */
#if defined(_MSC_VER) && !defined(_CRT_SECURE_NO_WARNINGS)
#  define _CRT_SECURE_NO_WARNINGS
#endif
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#  define _POSIX_C_SOURCE 200809L
#endif

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kelvapi.h"

#if defined(_MSC_VER) && !defined(__cplusplus)
#  define EXAMPLE_FN static __inline
#else
#  define EXAMPLE_FN static inline
#endif

#if defined(_WIN32)
#include <windows.h>
typedef HMODULE ExampleModule;
/* Loads KELVAPI.dll by its full path: the folder of this program. */
EXAMPLE_FN ExampleModule LoadKelvapi(void) {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return NULL;
    while (length > 0 && path[length - 1] != L'\\') --length;
    if (length + wcslen(L"KELVAPI.dll") >= MAX_PATH) return NULL;
    wcscpy(path + length, L"KELVAPI.dll");
    return LoadLibraryW(path);
}
/* Stores the export's address into the function pointer at `fn`. */
EXAMPLE_FN int FindExportInto(ExampleModule module, const char *name, void *fn, size_t size) {
    FARPROC address = GetProcAddress(module, name);
    if (address == NULL || size != sizeof(address)) return 0;
    memcpy(fn, &address, size);
    return 1;
}
EXAMPLE_FN void UnloadKelvapi(ExampleModule module) { FreeLibrary(module); }
#else
#include <dlfcn.h>
#include <unistd.h>
typedef void *ExampleModule;
/* Loads libKELVAPI.so by its full path: the folder of this program. */
EXAMPLE_FN ExampleModule LoadKelvapi(void) {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 32);
    if (length <= 0) return NULL;
    while (length > 0 && path[length - 1] != '/') --length;
    strcpy(path + length, "libKELVAPI.so");
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}
/* Stores the export's address into the function pointer at `fn` (POSIX
 * guarantees object and function pointers convert). */
EXAMPLE_FN int FindExportInto(ExampleModule module, const char *name, void *fn, size_t size) {
    void *address = dlsym(module, name);
    if (address == NULL || size != sizeof(address)) return 0;
    memcpy(fn, &address, size);
    return 1;
}
EXAMPLE_FN void UnloadKelvapi(ExampleModule module) { dlclose(module); }
#endif

/* Looks an export up into a function pointer of its kelvapi.h type; true when found. */
#define EXAMPLE_FIND(module, name, fn) FindExportInto((module), (name), &(fn), sizeof(fn))

/* X, Y, Z of an sRGB office monitor's red, green, blue and white, white
 * Y = 1 (examples/panels/office-srgb.json). Any consistent unit will do. */
static const double kOfficePanelXYZ[12] = {0.409185, 0.211316, 0.019851, 0.360725, 0.715478, 0.118251,
                                           0.180014, 0.073206, 0.946875, 0.949924, 1.000000, 1.084977};

/* The identity ramp: entry i is i * 257 (0 to 65535). */
EXAMPLE_FN void FillIdentityRamp(uint16_t ramp[3][KELVAPI_RAMP_ENTRIES]) {
    int c, i;
    for (c = 0; c < 3; ++c)
        for (i = 0; i < KELVAPI_RAMP_ENTRIES; ++i) ramp[c][i] = (uint16_t)(i * 257);
}

/* Settings for a temperature on the office monitor, no gamut mapping. A
 * zero-filled record is not enough: lutDcModeScale 0 is refused. */
EXAMPLE_FN void FillSettings(ColorSettings *settings, double kelvin) {
    memset(settings, 0, sizeof(*settings));
    FillIdentityRamp(settings->inputRamp);
    memcpy(settings->panelXYZ, kOfficePanelXYZ, sizeof(settings->panelXYZ));
    settings->UIGain = kelvin;           /* the temperature in kelvin, 1000 to 25000 */
    settings->lutDcModeScale = 1.0;      /* full brightness; (0, 1) dims */
    settings->engineFlag = 0;            /* absolute white, sRGB panel response */
    settings->GamutMode = KELVAPI_GAMUT_NONE;
}

/* Copies the sample profile (first argument, else office-srgb.icm in the
 * current folder) to `working`, which the example then edits: the sample
 * itself stays as shipped. 0 on success. */
EXAMPLE_FN int CopyProfile(int argc, char **argv, const char *working) {
    const char *source = argc > 1 ? argv[1] : "office-srgb.icm";
    char buffer[4096];
    size_t got;
    int failed = 0;
    FILE *in = fopen(source, "rb");
    FILE *out;
    if (in == NULL) {
        fprintf(stderr, "cannot open the sample profile %s\n", source);
        return 1;
    }
    out = fopen(working, "wb");
    if (out == NULL) {
        fclose(in);
        fprintf(stderr, "cannot write %s\n", working);
        return 1;
    }
    while ((got = fread(buffer, 1, sizeof(buffer), in)) > 0)
        if (fwrite(buffer, 1, got, out) != got) failed = 1;
    if (ferror(in)) failed = 1;
    fclose(in);
    if (fclose(out) != 0) failed = 1;
    return failed;
}

EXAMPLE_FN void PrintStatus(const char *exportName, int32_t status) {
    printf("%s: status 0x%lX (%ld)%s\n", exportName, (unsigned long)(uint32_t)status, (long)status,
           status == KELVAPI_OK ? ", success" : ", see docs/statuses.md");
}

#endif /* KELVAPI_EXAMPLE_H */
