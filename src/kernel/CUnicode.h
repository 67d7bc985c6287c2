#pragma once

// The platform's Unicode services: composed normal form and the
// locale-independent full case mapping. Each writes at most `capacity` units
// into `out` and answers the length the whole result needs, or -1 on failure;
// call with a null `out` to learn the length first.
class CUnicode
{
public:
    static long ToNFC(const char16_t* text, long length, char16_t* out, long capacity);
    static long ToUpper(const char16_t* text, long length, char16_t* out, long capacity);
    static long ToLower(const char16_t* text, long length, char16_t* out, long capacity);
    // True when the text is already in composed form (no work to do).
    static bool IsNFC(const char16_t* text, long length);
};
