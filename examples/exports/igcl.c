/*
 * igcl.c - KELVAPI_IGCL: 5500 K for the Intel IGCL interface: 3 x 256
 * doubles on 0..1 (6,248 bytes). This export also prints its progress on
 * standard output ("[Enter KELVAPI] param=[0x2]", ...).
 */
#include "kelvapi_example.h"

int main(void) {
    ColorSettings settings;
    RampResultIgcl result;
    KelvapiRampFn ramp;
    int32_t status;
    ExampleModule module = LoadKelvapi();
    if (module == NULL || !EXAMPLE_FIND(module, "KELVAPI_IGCL", ramp)) {
        fprintf(stderr, "cannot load KELVAPI_IGCL from this program's folder\n");
        return 2;
    }
    FillSettings(&settings, 5500.0);
    memset(&result, 0, sizeof(result));

    status = ramp(2, &settings, &result.header, NULL);
    PrintStatus("KELVAPI_IGCL", status);
    printf("ramp ends: red %.4f green %.4f blue %.4f\n", result.ramp[0][255], result.ramp[1][255], result.ramp[2][255]);
    UnloadKelvapi(module);
    return status == KELVAPI_OK ? 0 : 1;
}
