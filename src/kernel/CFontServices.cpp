/*
 * Turns the platform's font list into a sorted one without repeats, by passing the names through a
 * dictionary ordered by CompareStrings.
 */
#include "CFontServices.h"

#include "CFontService.h"
#include "gCDictionary.h"

long CFontServices::CompareStrings(const gCString& a, const gCString& b, void*)
{
    if (a.IsEmpty())
        return b.IsEmpty() ? 0 : 1;
    if (b.IsEmpty())
        return -1;
    const char16_t* p = a.c_str();
    const char16_t* q = b.c_str();
    long k = 0;
    while (p[k] && p[k] == q[k])
        ++k;
    // Positive puts a first: "B" (66) against "a" (97) gives 31. The signed cast turns 0x8000 into
    // -32768, ahead of the ending 0.
    return long(int16_t(q[k])) - long(int16_t(p[k]));
}

long CFontServices::EnumFonts(gCArray<gCString>& names)
{
    gCArray<gCString> reported;
    if (long r = CFontService::Current()->FontNames(reported))
        return r;
    gCDictionary<gCString> sorted;
    sorted.SetCompareCallback(&CompareStrings, nullptr);
    for (long k = 0; k < reported.GetSize(); ++k)
    {
        const long r = sorted.AddKey(reported[k]);
        if (r == 5)
            return 5;
        // 29: a face reported twice is listed once.
    }
    return names.Append(sorted);
}
