/* Prints the profile Windows (or Wine) gives a display's device context:
 * GetICMProfileW on \\.\DISPLAY1, the check that an association reached the
 * system, made apart from kelvctl. Exit 1 when there is none. */
#include <windows.h>

#include <stdio.h>

int main(void) {
    wchar_t path[MAX_PATH * 2];
    DWORD size = MAX_PATH * 2;
    HDC dc = CreateDCW(L"DISPLAY", L"\\\\.\\DISPLAY1", NULL, NULL);
    if (dc == NULL) {
        fprintf(stderr, "CreateDCW failed (%lu)\n", GetLastError());
        return 1;
    }
    const BOOL found = GetICMProfileW(dc, &size, path);
    DeleteDC(dc);
    if (!found) {
        fprintf(stderr, "GetICMProfileW failed (%lu)\n", GetLastError());
        return 1;
    }
    char utf8[MAX_PATH * 8];
    WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, sizeof(utf8), NULL, NULL);
    printf("%s\n", utf8);
    return 0;
}
