/*
 * qcom.c - KELVAPI_QCOM: 6500 K for the Qualcomm interface: 3 x 257 12-bit
 * values (0 to 4095) in u16. The host provides at least 1,646 bytes; the
 * struct is 1,648. The call sets settings.vendorCodeIn to 3.
 */
#include "kelvapi_example.h"

int main(void) {
    ColorSettings settings;
    RampResultQcom result;
    KelvapiRampFn ramp;
    int32_t status;
    ExampleModule module = LoadKelvapi();
    if (module == NULL || !EXAMPLE_FIND(module, "KELVAPI_QCOM", ramp)) {
        fprintf(stderr, "cannot load KELVAPI_QCOM from this program's folder\n");
        return 2;
    }
    FillSettings(&settings, 6500.0);
    memset(&result, 0, sizeof(result));

    status = ramp(2, &settings, &result.header, NULL);
    PrintStatus("KELVAPI_QCOM", status);
    printf("table ends (entry 256): red %u green %u blue %u; vendorCodeIn now %u\n", (unsigned)result.table[0][256],
           (unsigned)result.table[1][256], (unsigned)result.table[2][256], (unsigned)settings.vendorCodeIn);
    UnloadKelvapi(module);
    return status == KELVAPI_OK ? 0 : 1;
}
