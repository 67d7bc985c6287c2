/*
 * Turns a table of settings into heap-allocated properties, appended in table order until the
 * first failure.
 */
#include "HeadToolMaths.h"

#include "CToolProperty.h"

namespace HeadTool
{
long AppendProperties(gCArray<CToolProperty*>* list, const SSetting* settings, int count)
{
    if (!list)
        return 6;
    for (int i = 0; i < count; ++i)
    {
        auto* property = new CToolProperty(settings[i].m_nID, settings[i].m_nKind, settings[i].m_nExtra1,
                                          settings[i].m_nExtra2, settings[i].m_nExtra3);
        if (!property)
            return 5;
        if (long r = list->Add(property))
        {
            // A failed Add leaves this one to be freed here; those added earlier stay in the list.
            delete property;
            return r;
        }
    }
    return 0;
}
} // namespace HeadTool
