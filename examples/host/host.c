/*
 * host.c - how a C host drives KELVAPI: load the library from the host's own
 * folder, look the export up by name, fill ColorSettings, call, read the
 * result record. Asks KELVAPI_WIN for 5000 K on an sRGB panel.
 */
#include <stdio.h>
#include <string.h>

#include "kelvapi.h"

#if defined(_WIN32)
#include <windows.h>
typedef HMODULE Module;
static Module LoadBesideMe(void) {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return NULL;
    while (length > 0 && path[length - 1] != L'\\') --length;
    if (length + wcslen(L"KELVAPI.dll") >= MAX_PATH) return NULL;
    wcscpy(path + length, L"KELVAPI.dll");
    return LoadLibraryW(path);
}
static void *Find(Module module, const char *name) { return (void *)GetProcAddress(module, name); }
static void Unload(Module module) { FreeLibrary(module); }
#else
#include <dlfcn.h>
#include <unistd.h>
typedef void *Module;
static Module LoadBesideMe(void) {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 32);
    if (length <= 0) return NULL;
    while (length > 0 && path[length - 1] != '/') --length;
    strcpy(path + length, "libKELVAPI.so");
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}
static void *Find(Module module, const char *name) { return dlsym(module, name); }
static void Unload(Module module) { dlclose(module); }
#endif

int main(void) {
    /* XYZ of an sRGB panel's red, green, blue and white (white Y = 1). */
    static const double panel[12] = {0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192,
                                     0.1805, 0.0722, 0.9505, 0.9505, 1.0000, 1.0890};
    ColorSettings settings;
    RampResultU16 result;
    KelvapiRampFn ramp;
    int32_t status;
    int i, c;
    Module module = LoadBesideMe();
    if (module == NULL) {
        fprintf(stderr, "cannot load KELVAPI beside this program\n");
        return 2;
    }
    /* Conversion through a union-free cast: object and function pointers
     * share a size on every platform KELVAPI supports. */
    *(void **)&ramp = Find(module, "KELVAPI_WIN");
    if (ramp == NULL) {
        fprintf(stderr, "KELVAPI has no KELVAPI_WIN\n");
        Unload(module);
        return 2;
    }

    memset(&settings, 0, sizeof(settings));
    for (c = 0; c < 3; ++c)
        for (i = 0; i < KELVAPI_RAMP_ENTRIES; ++i) settings.inputRamp[c][i] = (uint16_t)(i * 257);
    memcpy(settings.panelXYZ, panel, sizeof(panel));
    settings.UIGain = 5000.0;            /* the colour temperature the engine reads */
    settings.lutDcModeScale = 1.0;
    settings.GamutMode = KELVAPI_GAMUT_NONE;
    settings.descriptionWord1 = "Host";
    settings.descriptionWord2 = "Panel";
    memset(&result, 0, sizeof(result));

    status = ramp(2, &settings, &result.header, NULL);
    printf("KELVAPI_WIN status %ld; ramp ends: red %u green %u blue %u\n", (long)status,
           (unsigned)result.ramp[0][255], (unsigned)result.ramp[1][255], (unsigned)result.ramp[2][255]);
    Unload(module);
    return status == KELVAPI_OK ? 0 : 1;
}
