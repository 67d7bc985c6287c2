/*
 * Wraps ICU's normalizer and case mapping. Lengths go through Fits before they are narrowed to
 * ICU's int32_t, and the writing calls turn ICU's status into their answer through Result.
 */
#include "CUnicode.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

namespace
{
const UNormalizer2* Composer()
{
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* n = unorm2_getNFCInstance(&error);
    return U_SUCCESS(error) ? n : nullptr;
}

// Negatives are refused because ICU reads a length of -1 as "zero-terminated"; the upper bound
// keeps the int32_t casts from changing the value.
bool Fits(long length)
{
    return length >= 0 && length <= 0x7FFFFFFF;
}

long Result(int32_t length, UErrorCode error)
{
    // Overflow counts as success since ICU still returns the full length: upper-casing "ß" with
    // capacity 0 overflows and answers 2. An answer above the capacity means out is incomplete.
    if (error == U_BUFFER_OVERFLOW_ERROR || error == U_STRING_NOT_TERMINATED_WARNING ||
        U_SUCCESS(error))
        return length;
    return -1;
}
} // namespace

bool CUnicode::IsNFC(const char16_t* text, long length)
{
    const UNormalizer2* n = Composer();
    if (!n || !Fits(length))
        return false;
    UErrorCode error = U_ZERO_ERROR;
    UBool yes = unorm2_isNormalized(n, text, int32_t(length), &error);
    // False also covers a failed check, so it does not prove that the text needs composing.
    return U_SUCCESS(error) && yes;
}

long CUnicode::ToNFC(const char16_t* text, long length, char16_t* out, long capacity)
{
    const UNormalizer2* n = Composer();
    if (!n || !Fits(length) || !Fits(capacity))
        return -1;
    UErrorCode error = U_ZERO_ERROR;
    int32_t r = unorm2_normalize(n, text, int32_t(length), out, int32_t(capacity), &error);
    return Result(r, error);
}

long CUnicode::ToUpper(const char16_t* text, long length, char16_t* out, long capacity)
{
    if (!Fits(length) || !Fits(capacity))
        return -1;
    UErrorCode error = U_ZERO_ERROR;
    int32_t r = u_strToUpper(out, int32_t(capacity), text, int32_t(length), "", &error);
    return Result(r, error);
}

long CUnicode::ToLower(const char16_t* text, long length, char16_t* out, long capacity)
{
    if (!Fits(length) || !Fits(capacity))
        return -1;
    UErrorCode error = U_ZERO_ERROR;
    int32_t r = u_strToLower(out, int32_t(capacity), text, int32_t(length), "", &error);
    return Result(r, error);
}
