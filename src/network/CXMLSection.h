#pragma once
#include "CXMLDataHolder.h"
#include "gCArray.h"

class CXMLElement;

// A node with a name and children, which it owns.
class CXMLSection : public CXMLDataHolder
{
public:
    CXMLSection() = default;
    ~CXMLSection() override;

    void ShowDebug(long depth) override;
    gCString Name() override { return m_csName; }
    long Type() override { return 1; }

    // The first child whose name equals `name` without regard to case; null
    // for an empty name (text children have none).
    CXMLSection* GetSubElementByName(const gCString& name);
    // The direct text children, joined in order.
    gCString GetText();
    // 6 for a null element; else the array's result. The parent link is
    // left to the caller.
    [[nodiscard]] long AddElement(CXMLElement* element);
    // 6 for a null element or an index outside 0..count.
    [[nodiscard]] long AddElementAt(CXMLElement* element, long index);

    gCArray<CXMLDataHolder*> m_aChildren;
    gCString m_csName;
};
