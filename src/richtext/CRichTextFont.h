#pragma once
#include <cstdint>
#include <type_traits>

#include "gCRelocatable.h"
#include "gCString.h"

// One font of the installed-font list: a family name and a value kept with
// it (all bits set for installed fonts and for fonts handed over by the
// editor widget, 0 for names built while matching; nothing reads it).
class CRichTextFont
{
public:
    void Set(const gCString& name, uint64_t value)
    {
        m_csName = name;
        m_nReference = value;
    }

    // The list's order, as a dictionary's compare procedure: positive when
    // a sorts before b. An empty name sorts after every other; otherwise the
    // names are compared code unit by code unit as signed 16-bit values (b's
    // minus a's at the first difference), so a name sorts before a longer
    // one it starts.
    static long FontCompareProc(const CRichTextFont& a, const CRichTextFont& b, void* context);
    // The same order of a's name against b's name with every tab, space, LF,
    // CR and '-' taken out of b's.
    static long FontCompareProcSansSpace(const CRichTextFont& a, const CRichTextFont& b, void* context);
    // What FontCompareProcSansSpace takes out of a name.
    static gCString WithoutSpaces(const gCString& name);

    gCString m_csName;
    uint64_t m_nReference = 0;
};

template <> struct gCRelocatable<CRichTextFont> : std::true_type
{
};
