#pragma once
#include "gCBaseObject.h"
#include "gCString.h"

class CXMLElement;

// One entity the server offers, read from its browse answer.
class CJabberEntity : public gCBaseObject
{
public:
    virtual ~CJabberEntity() = default;
    // The type, jid and name attributes (names case-free; a missing one
    // gives an empty field). 0.
    virtual long CreateFrom(CXMLElement* element);

    gCString m_csName;
    gCString m_csJID;
    gCString m_csType;
    // Held from RegisterWithEntity until the service's form is answered.
    gCString m_csUsername;
    gCString m_csPassword;
};
