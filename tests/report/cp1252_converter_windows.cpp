#include "tests/report/cp1252_converter.h"

#include <windows.h>

int SystemCp1252Byte(char16_t unit)
{
    const wchar_t in = static_cast<wchar_t>(unit);
    char out[4] = {};
    BOOL usedDefault = FALSE;
    // Without WC_NO_BEST_FIT_CHARS Windows would write 'A' for 'Ā' and the like.
    const int written
        = WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, &in, 1, out, int(sizeof out), nullptr, &usedDefault);
    return written != 1 || usedDefault ? '?' : static_cast<unsigned char>(out[0]);
}
