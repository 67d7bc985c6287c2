#include "CQK4ToolboxCollectionObject.h"

long CQK4ToolboxCollectionObject::LocalMatches(CQK4ToolboxObject* other)
{
    auto* item = dynamic_cast<CQK4ToolboxCollectionObject*>(other);
    return item && gCString::CompareStringsNoCase(m_csCollection, item->m_csCollection) == 0 &&
                   gCString::CompareStringsNoCase(m_csItem, item->m_csItem) == 0
               ? 1
               : 0;
}

long CQK4ToolboxCollectionObject::SetSourceData(const gCString& collection, const gCString& item)
{
    m_csCollection = collection;
    m_csItem = item;
    return LocalSetSourceData(collection, item);
}
