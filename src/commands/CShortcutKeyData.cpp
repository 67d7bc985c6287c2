/*
 * Compares a character's lower and upper case forms to detect case.
 */
#include "CShortcutKeyData.h"

#include "gCString.h"

int32_t CShortcutKeyData::DoesCodeIgnoreShift(uint32_t code)
{
    gCString lower;
    lower += char16_t(code & 0xFFFF);
    lower.ToLower();
    gCString upper(lower);
    upper.ToUpper();
    // 'A' gives 0, '7' gives 1.
    return lower == upper ? 1 : 0;
}
