/*
 * Holds the category and item names that identify a collection-backed toolbox object, compares
 * them with another object's, and hands them to the shared string-record helpers in toolboxfile
 * for storing and reading.
 */
#include "CQK4ToolboxCollectionObject.h"

#include "ToolboxFile.h"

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
    // The members already hold the new names when the hook runs, so an override may read either
    // them or its arguments. A failing answer is returned without restoring the old names.
    return LocalSetSourceData(collection, item);
}

long CQK4ToolboxCollectionObject::WriteNames(gCStream* stream, int32_t categoryTag, int32_t itemTag)
{
    return toolboxfile::WriteNames(stream, categoryTag, itemTag, m_csCollection, m_csItem);
}

bool CQK4ToolboxCollectionObject::ReadName(long tag, int64_t size, gCStream* stream, int32_t categoryTag,
                                           int32_t itemTag, long& code)
{
    return toolboxfile::ReadNames(tag, size, stream, categoryTag, itemTag, m_csCollection, m_csItem, code);
}
