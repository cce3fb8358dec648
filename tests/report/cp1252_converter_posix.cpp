#include "tests/report/cp1252_converter.h"

#include <iconv.h>

#include <cstddef>

int SystemCp1252Byte(char16_t unit)
{
    // One converter for the whole run: opening one takes longer than a conversion.
    static const iconv_t convert = iconv_open("CP1252", "UTF-16LE");
    if (convert == iconv_t(-1))
        return -1;
    char in[2] = {char(unit & 0xff), char(unit >> 8)};
    char out[4] = {};
    char* inPos = in;
    char* outPos = out;
    std::size_t inLeft = sizeof in, outLeft = sizeof out;
    const std::size_t done = iconv(convert, &inPos, &inLeft, &outPos, &outLeft);
    iconv(convert, nullptr, nullptr, nullptr, nullptr); // back to the initial state
    return done == std::size_t(-1) || outPos != out + 1 ? '?' : static_cast<unsigned char>(out[0]);
}
