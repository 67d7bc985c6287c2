/*
 * Turns a tag into a text object using only the tag itself. The two add calls report success and
 * store nothing, so MakeFromTag does not depend on them.
 */
#include "CPSDictionarySuite.h"

#include "CMacRoman.h"
#include "CPSZStringSuite.h"

CPSDictionarySuite& CPSDictionarySuite::Instance()
{
    static CPSDictionarySuite suite;
    return suite;
}

void CPSDictionarySuite::SetupProcPointers(CPSFilter* filter)
{
    m_Suite = ASZStringDictionarySuite1{AddTags, AddTagsRsrc, MakeFromTag};
    m_pFilter = filter;
}

SPErr CPSDictionarySuite::AddTags(void*, const char**)
{
    return 0;
}

SPErr CPSDictionarySuite::AddTagsRsrc(void*, uint32_t, int16_t)
{
    return 0;
}

SPErr CPSDictionarySuite::MakeFromTag(void*, const char* tag, ASZString* out)
{
    if (!out)
        return paramErr;
    *out = nullptr;
    if (!tag)
        return paramErr;
    // Without "=" the whole tag is used; "a=b=c" gives "b=c".
    const char* text = tag;
    for (const char* p = tag; *p; ++p)
        if (*p == '=')
        {
            text = p + 1;
            break;
        }
    // The cast to uint8_t keeps bytes above 127 from turning negative.
    gCString decoded;
    for (; *text; ++text)
        decoded += CMacRoman::ToUnicode(uint8_t(*text));
    *out = CPSZStringSuite::Make(decoded);
    return *out ? 0 : kASOutOfMemory;
}
