#pragma once
#include "CXMLElementAttribute.h"
#include "CXMLSection.h"
#include "CXMLText.h"

// An element: a section with attributes, kept in the order read or added
// (duplicates allowed).
class CXMLElement : public CXMLSection
{
public:
    ~CXMLElement() override;

    void ShowDebug(long depth) override;
    long Type() override { return 3; }

    // Reads an attribute text: name=value tokens separated by spaces outside
    // quotes; either quote toggles quoting and is never copied. 0.
    long SetAttributes(const gCString& text);
    // One name=value token; an empty token or name is ignored; the value is
    // unescaped. 0.
    long MakeAttribute(const gCString& token);
    // Exactly these strings; 0, or 5 when the array cannot grow.
    [[nodiscard]] long AddAttribute(const gCString& name, const gCString& value);
    // The first attribute of that name (case-free); 0 whether found or not.
    long RemoveAttribute(const gCString& name);
    // The first attribute of that name (case-free); a missing one is added
    // empty when `create` is set. Valid until the attributes change.
    CXMLElementAttribute* GetAttributeByName(const gCString& name, long create);
    void ShowAttributes();

    gCArray<CXMLElementAttribute> m_aAttributes;
};
