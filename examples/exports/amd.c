/*
 * amd.c - KELVAPI_AMD: 4000 K at 80 % brightness on a panel of gamma 2.2
 * (engineFlag bit 0x02, the gamma's double in engineValue1). Same record as
 * KELVAPI_WIN: 3 x 256 u16, here encoded for the AMD interface.
 */
#include "kelvapi_example.h"

int main(void) {
    ColorSettings settings;
    RampResultU16 result;
    KelvapiRampFn ramp;
    int32_t status;
    double gamma = 2.2;
    ExampleModule module = LoadKelvapi();
    if (module == NULL || !EXAMPLE_FIND(module, "KELVAPI_AMD", ramp)) {
        fprintf(stderr, "cannot load KELVAPI_AMD from this program's folder\n");
        return 2;
    }
    FillSettings(&settings, 4000.0);
    settings.lutDcModeScale = 0.8;       /* linear light, every channel */
    settings.engineFlag = 0x02;          /* engineValue1 holds the panel's gamma */
    memcpy(&settings.engineValue1, &gamma, sizeof(gamma));
    memset(&result, 0, sizeof(result));

    status = ramp(2, &settings, &result.header, NULL);
    PrintStatus("KELVAPI_AMD", status);
    printf("ramp ends: red %u green %u blue %u\n", (unsigned)result.ramp[0][255], (unsigned)result.ramp[1][255],
           (unsigned)result.ramp[2][255]);
    UnloadKelvapi(module);
    return status == KELVAPI_OK ? 0 : 1;
}
