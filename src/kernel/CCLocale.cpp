/*
 * Formats and parses numbers with a "C" locale handle made on first use and shared by later calls.
 */
#include "CCLocale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace
{
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}
} // namespace

int CCLocale::FormatV(char* out, unsigned long size, const char* format, va_list args)
{
    const locale_t c = CLocale();
    // Switches this thread only; the earlier locale must be put back before returning.
    const locale_t previous = c ? uselocale(c) : static_cast<locale_t>(0);
    const int n = std::vsnprintf(out, size, format, args);
    if (c)
        uselocale(previous);
    return n;
}

int CCLocale::Format(char* out, unsigned long size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = FormatV(out, size, format, args);
    va_end(args);
    return n;
}

double CCLocale::ParseDouble(const char* text, char** end)
{
    const locale_t c = CLocale();
    // If the handle could not be made, parsing falls back to the current locale.
    if (c)
        return strtod_l(text, end, c);
    return std::strtod(text, end);
}
