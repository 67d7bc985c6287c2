// Text and text-list resources ('text', 'txlt'): a resource file whose index
// gives the list layout its version, every indexed resource loaded as a text
// and as a list, by id and by name, and a shared list from the pool.
#include "CText.h"
#include "CTextList.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp app;
    static CFuzzFile file;
    static const bool table = [] {
        (void)app.m_Table.AddEntry(100, gCString(u"Small|Medium|Large"), gCString(u"Sizes"));
        return true;
    }();
    (void)table;
    if (!OpenResources(app, file, data, size))
        return 0;
    for (long k = 0; k < app.m_Index.GetEntryCount() && k < 8; ++k)
    {
        const gCResourceIndex::SResEntry* entry = app.m_Index.GetEntry(k);
        CText text;
        (void)text.GetFromRes(entry->m_nID, nullptr, nullptr);
        (void)text.GetFromRes(entry->m_csName, nullptr, nullptr);
        CTextList list;
        (void)list.GetFromRes(entry->m_nID, nullptr, nullptr, nullptr);
        (void)list.GetFromRes(entry->m_csName, &app.m_File, nullptr, &app.m_Table);
        (void)list.Find(gCString(u"Red"), 0, 1);
    }
    // The pool keeps what it loads; each input starts with an empty one.
    (void)CTextList::CreateSharedFromRes(500, nullptr, nullptr, nullptr);
    app.GetPool(eResourcePoolLists)->Empty();
    return 0;
}
