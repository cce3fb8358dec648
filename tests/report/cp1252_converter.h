#pragma once

// One UTF-16 code unit in code page 1252 as the system's own converter gives it, independent
// of the writer's table: the C library's iconv, or Windows' WideCharToMultiByte without its
// best-fit guesses. '?' where 1252 has no such character; -1 when there is no converter.
int SystemCp1252Byte(char16_t unit);
