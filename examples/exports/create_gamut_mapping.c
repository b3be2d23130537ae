/*
 * create_gamut_mapping.c - CreateGamutMapping: the MHC2 matrix that maps
 * the office monitor's primaries onto sRGB, written into a copy of
 * the sample profile, and returned.
 *   create_gamut_mapping [PROFILE]    (default: office-srgb.icm)
 */
#include "kelvapi_example.h"

int main(int argc, char **argv) {
    static const char kWorking[] = "example-gamut.icm";
    MHC2Matrix matrix;
    KelvapiCreateGamutMappingFn createGamutMapping;
    int32_t status;
    int row;
    ExampleModule module = LoadKelvapi();
    if (module == NULL || !EXAMPLE_FIND(module, "CreateGamutMapping", createGamutMapping)) {
        fprintf(stderr, "cannot load CreateGamutMapping from this program's folder\n");
        return 2;
    }
    if (CopyProfile(argc, argv, kWorking) != 0) return 2;
    memset(&matrix, 0, sizeof(matrix));

    status = createGamutMapping(kOfficePanelXYZ, kWorking, KELVAPI_GAMUT_SRGB, &matrix);
    PrintStatus("CreateGamutMapping", status);
    for (row = 0; row < 3; ++row)
        printf("%10.6f %10.6f %10.6f %10.6f\n", matrix.m[row][0], matrix.m[row][1], matrix.m[row][2], matrix.m[row][3]);
    UnloadKelvapi(module);
    return status == KELVAPI_OK ? 0 : 1;
}
