#pragma once
#include <cstdarg>

// Number text that reads and writes the same whatever the user's locale:
// printf and strtod in the C locale, on this thread only.
class CCLocale
{
public:
    // vsnprintf in the C locale; answers what vsnprintf answers.
    static int FormatV(char* out, unsigned long size, const char* format, va_list args);
    static int Format(char* out, unsigned long size, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    // strtod in the C locale: optional white space and sign, digits, '.',
    // fraction, exponent; 0 when nothing fits.
    static double ParseDouble(const char* text, char** end = nullptr);
};
