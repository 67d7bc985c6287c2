#pragma once
#include "gCResourceObject.h"
#include "gCString.h"

class CXMLSection;

// A node of an XML tree. Type() tells the kinds apart: 0 a bare holder,
// 1 a section, 2 a document, 3 an element, 4 a text run.
class CXMLDataHolder : public gCResourceObject
{
public:
    CXMLDataHolder() = default;
    ~CXMLDataHolder() override = default;
    CXMLDataHolder(const CXMLDataHolder&) = delete;
    CXMLDataHolder& operator=(const CXMLDataHolder&) = delete;

    // Composes the node's debug line; nothing is written anywhere.
    virtual void ShowDebug(long depth);
    virtual gCString Name() { return gCString(); }
    virtual long Type() { return 0; }

    // The section whose children hold this node; null outside a tree and
    // for the root.
    CXMLSection* m_pParent = nullptr;
};
