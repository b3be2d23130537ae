/*
 * check_icm_header.c - CheckIcmHeader on the sample profile (status 0) and
 * on a file that is no profile (ERR_PROFILE_HEADER, 0x200003).
 *   check_icm_header [PROFILE]    (default: office-srgb.icm)
 */
#include "kelvapi_example.h"

int main(int argc, char **argv) {
    static const char kNotAProfile[] = "example-not-a-profile.txt";
    const char *profile = argc > 1 ? argv[1] : "office-srgb.icm";
    KelvapiCheckIcmHeaderFn checkIcmHeader;
    int32_t good, bad;
    FILE *text;
    int i;
    ExampleModule module = LoadKelvapi();
    if (module == NULL || !EXAMPLE_FIND(module, "CheckIcmHeader", checkIcmHeader)) {
        fprintf(stderr, "cannot load CheckIcmHeader from this program's folder\n");
        return 2;
    }
    text = fopen(kNotAProfile, "wb");
    if (text == NULL) return 2;
    for (i = 0; i < 16; ++i) fputs("not a profile\n", text);
    fclose(text);

    good = checkIcmHeader(profile);
    PrintStatus(profile, good);
    bad = checkIcmHeader(kNotAProfile);
    PrintStatus(kNotAProfile, bad);
    remove(kNotAProfile);
    UnloadKelvapi(module);
    return good == KELVAPI_OK && bad == KELVAPI_ERR_PROFILE_HEADER ? 0 : 1;
}
