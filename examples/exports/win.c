/*
 * win.c - KELVAPI_WIN: 5000 K on an sRGB office monitor with the sRGB
 * gamut, the plain Windows gamma ramp (3 x 256 u16, as SetDeviceGammaRamp
 * takes it). The gamut stage rewrites a copy of the sample profile:
 * its description becomes "Ravo_Host_8086_Panel_sRGB" and it gains the
 * MHC2 matrix.
 *   win [PROFILE]    (default: office-srgb.icm in the current folder)
 */
#include "kelvapi_example.h"

int main(int argc, char **argv) {
    static const char kWorking[] = "example-win.icm";
    ColorSettings settings;
    RampResultU16 result; /* 1,640 bytes: the header, then red, green, blue */
    KelvapiRampFn ramp;
    int32_t status;
    ExampleModule module = LoadKelvapi();
    if (module == NULL || !EXAMPLE_FIND(module, "KELVAPI_WIN", ramp)) {
        fprintf(stderr, "cannot load KELVAPI_WIN from this program's folder\n");
        return 2;
    }
    if (CopyProfile(argc, argv, kWorking) != 0) return 2;

    FillSettings(&settings, 5000.0);
    settings.GamutMode = KELVAPI_GAMUT_SRGB;
    settings.icmPath = kWorking;         /* narrow text in the ANSI code page */
    settings.descriptionWord1 = "Host";
    settings.descriptionWord2 = "Panel";
    memset(&result, 0, sizeof(result));

    status = ramp(2, &settings, &result.header, NULL); /* mode 2: colour temperature */
    PrintStatus("KELVAPI_WIN", status);
    printf("header: adjustedXYZValid %u, outputRampValid %u; white XYZ %.4f %.4f %.4f\n",
           (unsigned)result.header.adjustedXYZValid, (unsigned)result.header.outputRampValid,
           result.header.adjustedXYZ[9], result.header.adjustedXYZ[10], result.header.adjustedXYZ[11]);
    printf("ramp ends: red %u green %u blue %u\n", (unsigned)result.ramp[0][255], (unsigned)result.ramp[1][255],
           (unsigned)result.ramp[2][255]);
    printf("profile %s now carries the sRGB MHC2 matrix\n", kWorking);
    UnloadKelvapi(module);
    return status == KELVAPI_OK ? 0 : 1;
}
