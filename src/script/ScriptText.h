#pragma once
#include "gCString.h"

// Small readers of script text shared by the interpreter's files.
namespace ScriptText
{
// TAB, blank, LF and CR.
inline const gCString& Blanks()
{
    static const gCString set(u"\t \n\r");
    return set;
}

inline bool StartsWith(const gCString& text, const char16_t* prefix)
{
    for (long k = 0; prefix[k]; ++k)
        if (k >= text.GetLength() || text[k] != prefix[k])
            return false;
    return true;
}

// Removes n units from the front, then the blanks there.
inline void Drop(gCString& text, long n)
{
    text.RemoveChar(0, n);
    text.TrimLeft(Blanks());
}

// Takes the unit (and the blanks after it) off the front when it stands
// there.
inline bool Take(gCString& text, char16_t unit)
{
    if (text.IsEmpty() || text[0] != unit)
        return false;
    Drop(text, 1);
    return true;
}
} // namespace ScriptText
