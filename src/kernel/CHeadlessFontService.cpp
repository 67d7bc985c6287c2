#include "CHeadlessFontService.h"

long CHeadlessFontService::FontNames(gCArray<gCString>& names)
{
    if (m_fUnreadable)
        return 24;
    for (const gCString& name : m_aNames)
        if (long r = names.Add(name))
            return r;
    return 0;
}
