/*
 * Fills an entity's type, jid and name from one element's attributes, leaving the credentials
 * untouched; CJabberService extends CreateFrom and calls it last.
 */
#include "CJabberEntity.h"

#include "CXMLElement.h"

namespace
{
gCString JabberEntityAttribute(CXMLElement* element, const char16_t* name)
{
    CXMLElementAttribute* attribute = element->GetAttributeByName(gCString(name), 0);
    return attribute ? attribute->m_csValue : gCString();
}
} // namespace

long CJabberEntity::CreateFrom(CXMLElement* element)
{
    m_csType = JabberEntityAttribute(element, u"type");
    m_csJID = JabberEntityAttribute(element, u"jid");
    m_csName = JabberEntityAttribute(element, u"name");
    return 0;
}
