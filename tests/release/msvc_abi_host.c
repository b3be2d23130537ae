/*
 * A host built for the MSVC ABI (clang --target=x86_64-pc-windows-msvc,
 * linked by lld-link against KELVAPI.lib), with no C runtime at all: it
 * links KELVAPI_WIN through the import library, calls it once at 5000 K and
 * prints the status and the ramp's ends with kernel32 alone.
 */
#include "kelvapi.h"

/* The three kernel32 functions it needs, declared here: no SDK headers are
 * needed either (mingw's own do not suit the MSVC target). */
#define STD_OUTPUT_HANDLE ((unsigned long)-11)
__declspec(dllimport) void *__stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void *file, const void *bytes, unsigned long count, unsigned long *written,
                                              void *overlapped);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

/* What the compiler may call for a structure's initialisation, and the
 * floating-point marker the MSVC ABI expects, provided here without a CRT. */
int _fltused = 0;
void *memset(void *destination, int value, size_t count) {
    unsigned char *bytes = (unsigned char *)destination;
    while (count-- > 0) *bytes++ = (unsigned char)value;
    return destination;
}
void *memcpy(void *destination, const void *source, size_t count) {
    unsigned char *to = (unsigned char *)destination;
    const unsigned char *from = (const unsigned char *)source;
    while (count-- > 0) *to++ = *from++;
    return destination;
}

static ColorSettings settings;
static RampResultU16 result;

static void Print(const char *text) {
    unsigned long written = 0;
    unsigned long length = 0;
    while (text[length] != '\0') ++length;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, 0);
}

static void PrintNumber(long value) {
    char digits[24];
    int at = 23;
    int negative = value < 0;
    unsigned long magnitude = negative ? 0ul - (unsigned long)value : (unsigned long)value;
    digits[at] = '\0';
    do {
        digits[--at] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (negative) digits[--at] = '-';
    Print(digits + at);
}

int HostEntry(void) {
    static const double panel[12] = {0.409185, 0.211316, 0.019851, 0.360725, 0.715478, 0.118251,
                                     0.180014, 0.073206, 0.946875, 0.949924, 1.000000, 1.084977};
    int32_t status;
    int c, i;
    for (c = 0; c < 3; ++c)
        for (i = 0; i < KELVAPI_RAMP_ENTRIES; ++i) settings.inputRamp[c][i] = (uint16_t)(i * 257);
    for (i = 0; i < 12; ++i) settings.panelXYZ[i] = panel[i];
    settings.UIGain = 5000.0;
    settings.lutDcModeScale = 1.0;
    settings.GamutMode = KELVAPI_GAMUT_NONE;

    status = KELVAPI_WIN(2, &settings, &result.header, NULL);
    Print("MSVC-ABI host: KELVAPI_WIN status ");
    PrintNumber((long)status);
    Print("; ramp ends ");
    PrintNumber((long)result.ramp[0][255]);
    Print(" ");
    PrintNumber((long)result.ramp[1][255]);
    Print(" ");
    PrintNumber((long)result.ramp[2][255]);
    Print("\n");
    ExitProcess(status == KELVAPI_OK ? 0u : 1u);
    return 0;
}
