/*
 * nv.c - KELVAPI_NV: 3000 K for the NVIDIA interface. The record holds two
 * tables of 1024 red, green, blue float triplets on 0..1 (24,680 bytes in
 * all): too large for the stack of some hosts, so it is allocated.
 */
#include "kelvapi_example.h"

int main(void) {
    ColorSettings settings;
    RampResultNv *result;
    KelvapiRampFn ramp;
    int32_t status;
    ExampleModule module = LoadKelvapi();
    if (module == NULL || !EXAMPLE_FIND(module, "KELVAPI_NV", ramp)) {
        fprintf(stderr, "cannot load KELVAPI_NV from this program's folder\n");
        return 2;
    }
    result = (RampResultNv *)calloc(1, sizeof(*result));
    if (result == NULL) return 2;
    FillSettings(&settings, 3000.0);

    status = ramp(2, &settings, &result->header, NULL);
    PrintStatus("KELVAPI_NV", status);
    printf("table 1, entry 1023: red %.4f green %.4f blue %.4f\n", result->table1[1023][0], result->table1[1023][1],
           result->table1[1023][2]);
    printf("table 2, entry 1023: red %.4f green %.4f blue %.4f\n", result->table2[1023][0], result->table2[1023][1],
           result->table2[1023][2]);
    free(result);
    UnloadKelvapi(module);
    return status == KELVAPI_OK ? 0 : 1;
}
