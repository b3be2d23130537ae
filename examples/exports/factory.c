/*
 * factory.c - KELVAPI_Factory: the engine's factory mode on ramps and
 * primaries given by a factory tool. White-balances the ramps so that the
 * panel's white lands on D65 (sRGB curve); no settings record, no profile.
 */
#include "kelvapi_example.h"

int main(void) {
    uint16_t input[3][KELVAPI_RAMP_ENTRIES];
    uint16_t output[3][KELVAPI_RAMP_ENTRIES];
    KelvapiFactoryFn factory;
    int32_t status;
    ExampleModule module = LoadKelvapi();
    if (module == NULL || !EXAMPLE_FIND(module, "KELVAPI_Factory", factory)) {
        fprintf(stderr, "cannot load KELVAPI_Factory from this program's folder\n");
        return 2;
    }
    FillIdentityRamp(input);
    memset(output, 0, sizeof(output));

    status = factory(&input[0][0], kOfficePanelXYZ, &output[0][0]);
    PrintStatus("KELVAPI_Factory", status);
    printf("ramp ends: red %u green %u blue %u\n", (unsigned)output[0][255], (unsigned)output[1][255],
           (unsigned)output[2][255]);
    UnloadKelvapi(module);
    return status == KELVAPI_OK ? 0 : 1;
}
