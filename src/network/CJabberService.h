#pragma once
#include "CJabberEntity.h"

// A service, with what its "ns" children announce.
class CJabberService : public CJabberEntity
{
public:
    long CreateFrom(CXMLElement* element) override;
    // Sets the flag whose namespace the element's first child, a text,
    // names exactly; flags already set stay set. 0.
    long NamespaceFound(CXMLElement* ns);

    long m_fRegister = 0;
    long m_fReminder = 0;
    long m_fGateway = 0;
    long m_fSearch = 0;
};
