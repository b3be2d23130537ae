/*
 * cui.c - KELVAPI_CUI: the neutral white (host mode 5, which the library
 * sends to the engine as 7) for the Intel CUI interface. Same record as
 * KELVAPI_WIN: 3 x 256 u16. No gamut mapping, so no profile is touched.
 */
#include "kelvapi_example.h"

int main(void) {
    ColorSettings settings;
    RampResultU16 result;
    KelvapiRampFn ramp;
    int32_t status;
    ExampleModule module = LoadKelvapi();
    if (module == NULL || !EXAMPLE_FIND(module, "KELVAPI_CUI", ramp)) {
        fprintf(stderr, "cannot load KELVAPI_CUI from this program's folder\n");
        return 2;
    }
    FillSettings(&settings, 6500.0);     /* mode 5 aims at D65 whatever UIGain says */
    memset(&result, 0, sizeof(result));

    status = ramp(5, &settings, &result.header, NULL);
    PrintStatus("KELVAPI_CUI", status);
    printf("ramp ends: red %u green %u blue %u\n", (unsigned)result.ramp[0][255], (unsigned)result.ramp[1][255],
           (unsigned)result.ramp[2][255]);
    UnloadKelvapi(module);
    return status == KELVAPI_OK ? 0 : 1;
}
