/*
 * Keeps the list of what the server offers and registers the user with its entries. CheckServices
 * asks, ServicesElementReceived fills m_aEntities from the answer, and the lookups search that
 * list. Registration takes two exchanges: RegisterWithEntity parks the credentials on the entity
 * and requests the form, then ServiceRegisterElementReceived returns the form's key with them.
 * ServiceRegisterCompleteElementReceived finally tells the owner.
 */
#include "CJabberClient.h"
#include "CJabberConference.h"
#include "CJabberService.h"

long CJabberClient::CheckServices()
{
    return m_XMLStream.Send(u"<iq type=\"get\" to=\"" + JabberEscaped(m_csServer) +
                            u"\" id=\"checkservices_1\"><query xmlns=\"jabber:iq:browse\"/></iq>");
}

long CJabberClient::ServicesElementReceived(CXMLElement* iq)
{
    // Only the first child is looked at; the size is tested first because index 0 need not exist.
    if (!iq->m_aChildren.GetSize() || iq->m_aChildren[0]->Type() != 3)
        return 0;
    auto* server = static_cast<CXMLElement*>(iq->m_aChildren[0]);
    if (!(server->m_csName == u"service") || !JabberHasAttribute(server, u"type") ||
        !(JabberAttribute(server, u"type") == u"jabber"))
        return 0;
    // Comes after the checks, so an answer that is not a jabber service leaves the known entities
    // alone.
    DeleteEntities();
    for (long k = 0; k < server->m_aChildren.GetSize(); ++k)
        if (server->m_aChildren[k]->Type() == 3)
            (void)ServiceReceived(static_cast<CXMLElement*>(server->m_aChildren[k]));
    // Set before the call, so the procedure already finds the list filled and marked as known.
    m_fServicesKnown = 1;
    if (m_pServicesProc)
        m_pServicesProc(this, m_pServicesUserData);
    return 0;
}

long CJabberClient::ServiceReceived(CXMLElement* element)
{
    CJabberEntity* entity = nullptr;
    if (element->m_csName == u"service")
        entity = new CJabberService;
    else if (element->m_csName == u"conference")
        entity = new CJabberConference;
    else
        return 0;
    if (!entity)
        return 24;
    (void)entity->CreateFrom(element);
    // Until Add succeeds only this method holds the entity, so a failed Add has to delete it here.
    if (m_aEntities.Add(entity))
    {
        delete entity;
        return 24;
    }
    return 0;
}

CJabberEntity* CJabberClient::GetEntityByIndex(long index)
{
    if (index < 0 || index >= m_aEntities.GetSize())
        return nullptr;
    return m_aEntities[index];
}

CJabberEntity* CJabberClient::GetEntityByName(const gCString& name)
{
    // The first match in list order wins when several entities share a name.
    for (long k = 0; k < m_aEntities.GetSize(); ++k)
        if (m_aEntities[k]->m_csName == name)
            return m_aEntities[k];
    return nullptr;
}

CJabberEntity* CJabberClient::GetEntityByType(const gCString& type)
{
    for (long k = 0; k < m_aEntities.GetSize(); ++k)
        if (m_aEntities[k]->m_csType == type)
            return m_aEntities[k];
    return nullptr;
}

CJabberEntity* CJabberClient::GetEntityByJabberID(const gCString& jid)
{
    for (long k = 0; k < m_aEntities.GetSize(); ++k)
        if (m_aEntities[k]->m_csJID == jid)
            return m_aEntities[k];
    return nullptr;
}

long CJabberClient::RegisterWithEntity(CJabberEntity* entity, const gCString& username, const gCString& password)
{
    if (!entity)
        return 6;
    // Kept on the entity because they can only be sent once the service's form has supplied its
    // key; a second call before then replaces them.
    entity->m_csUsername = username;
    entity->m_csPassword = password;
    return m_XMLStream.Send(u"<iq type=\"get\" to=\"" + JabberEscaped(entity->m_csJID) +
                            u"\" id=\"servregister_1\"><query xmlns=\"jabber:iq:register\"/></iq>");
}

long CJabberClient::ServiceRegisterElementReceived(CXMLElement* iq)
{
    if (!JabberHasAttribute(iq, u"from"))
        return 0;
    const gCString from = JabberAttribute(iq, u"from");
    // Matched by sender, as the request id is the same for each service; registrations with
    // several services can therefore overlap.
    CJabberEntity* entity = GetEntityByJabberID(from);
    if (!entity)
        return 0;
    CXMLSection* query = iq->GetSubElementByName(gCString(u"query"));
    CXMLSection* key = query ? query->GetSubElementByName(gCString(u"key")) : nullptr;
    if (!key)
        return 0;
    // The key as the service wrote it, escapes and all.
    gCString keyText = key->GetText();
    CXMLParser::DeXMLiseString(keyText);
    gCString text = u"<iq type=\"set\" id=\"servregister_2\" to=\"" + JabberEscaped(from) +
                    u"\"><query xmlns=\"jabber:iq:register\"><key>" + JabberEscaped(keyText) + u"</key><username>" +
                    JabberEscaped(entity->m_csUsername) + u"</username>";
    if (m_fAllowPlainPassword)
        text += u"<password>" + JabberEscaped(entity->m_csPassword) + u"</password>";
    text += u"</query></iq>";
    // The stanza text already holds what it needs, so the credentials are dropped whatever Send
    // returns; another try must start at RegisterWithEntity.
    entity->m_csUsername = gCString();
    entity->m_csPassword = gCString();
    return m_XMLStream.Send(text);
}

long CJabberClient::ServiceRegisterCompleteElementReceived(CXMLElement* iq)
{
    CJabberEntity* entity = GetEntityByJabberID(JabberAttribute(iq, u"from"));
    // A missing from reads as empty and would match an entity that has no jid, hence the separate
    // attribute test.
    if (entity && JabberHasAttribute(iq, u"from") && m_pServiceRegisteredProc)
        m_pServiceRegisteredProc(this, entity, m_pServiceRegisteredUserData);
    return 0;
}
