/*
 * Reads which namespaces a service announces in its ns children and turns the four known ones into
 * flags, then leaves the common attributes to the base class. Other namespaces are ignored.
 */
#include "CJabberService.h"

#include "CXMLElement.h"

long CJabberService::CreateFrom(CXMLElement* element)
{
    for (long k = 0; k < element->m_aChildren.GetSize(); ++k)
    {
        CXMLDataHolder* child = element->m_aChildren[k];
        if (child->Type() == 3 && static_cast<CXMLElement*>(child)->m_csName == u"ns")
            (void)NamespaceFound(static_cast<CXMLElement*>(child));
    }
    return CJabberEntity::CreateFrom(element);
}

long CJabberService::NamespaceFound(CXMLElement* ns)
{
    // Type 4 makes the cast to CXMLText valid; an empty ns element sets no flag.
    if (!ns->m_aChildren.GetSize() || ns->m_aChildren[0]->Type() != 4)
        return 0;
    const gCString& text = static_cast<CXMLText*>(ns->m_aChildren[0])->m_csText;
    if (text == u"jabber:iq:register")
        m_fRegister = 1;
    if (text == u"jabber:iq:reminder")
        m_fReminder = 1;
    if (text == u"jabber:iq:gateway")
        m_fGateway = 1;
    if (text == u"jabber:iq:search")
        m_fSearch = 1;
    return 0;
}
