#pragma once
#include "FilterPluginAbi.h"

class CPSFilter;

// The dictionary of localised texts for plug-ins. The host keeps no
// dictionary: a tag's text is its default, what follows its first "=".
class CPSDictionarySuite
{
public:
    static CPSDictionarySuite& Instance();
    void SetupProcPointers(CPSFilter* filter);

    static SPErr AddTags(void* plugin, const char** tags);
    static SPErr AddTagsRsrc(void* plugin, uint32_t type, int16_t id);
    static SPErr MakeFromTag(void* plugin, const char* tag, ASZString* out);

    ASZStringDictionarySuite1 m_Suite{};
    CPSFilter* m_pFilter = nullptr;

private:
    CPSDictionarySuite() = default;
};
