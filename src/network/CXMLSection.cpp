/*
 * Holds the child list of a tree node and frees, searches and extends it. Deleting a section
 * deletes its children in turn, so a whole subtree goes with its top node. Searches look at direct
 * children only.
 */
#include "CXMLSection.h"

#include "CXMLElement.h"

CXMLSection::~CXMLSection()
{
    for (long k = 0; k < m_aChildren.GetSize(); ++k)
        delete m_aChildren[k];
    m_aChildren.RemoveAll();
}

void CXMLSection::ShowDebug(long depth)
{
    for (long k = 0; k < m_aChildren.GetSize(); ++k)
        m_aChildren[k]->ShowDebug(depth + 1);
}

CXMLSection* CXMLSection::GetSubElementByName(const gCString& name)
{
    if (name.IsEmpty())
        return nullptr;
    for (long k = 0; k < m_aChildren.GetSize(); ++k)
    {
        CXMLDataHolder* child = m_aChildren[k];
        // Text nodes are not sections, so the cast below must not reach them.
        if (child->Type() == 4)
            continue;
        if (gCString::CompareStringsNoCase(child->Name(), name) == 0)
            return static_cast<CXMLSection*>(child);
    }
    return nullptr;
}

gCString CXMLSection::GetText()
{
    gCString text;
    for (long k = 0; k < m_aChildren.GetSize(); ++k)
        if (m_aChildren[k]->Type() == 4)
            text += static_cast<CXMLText*>(m_aChildren[k])->m_csText;
    return text;
}

long CXMLSection::AddElement(CXMLElement* element)
{
    if (!element)
        return 6;
    // On failure the element is not in the list and still belongs to the caller.
    return m_aChildren.Add(element);
}

long CXMLSection::AddElementAt(CXMLElement* element, long index)
{
    // An index equal to the count is allowed and appends.
    if (!element || index < 0 || index > m_aChildren.GetSize())
        return 6;
    return m_aChildren.InsertAt(index, element);
}
