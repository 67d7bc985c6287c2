/*
 * Builds roster, presence and message stanzas as text for m_XMLStream.Send, and takes arriving
 * ones apart. The outgoing methods test m_fLoggedIn, escape the caller's values and hand back
 * Send's result. The incoming ones read attributes and child texts, split the sender's address
 * where the bare form is needed, then update m_RosterManager, call the owner's procedure or both.
 * A roster item must exist before presence can be recorded on it, so presence from an unlisted
 * sender reaches only the owner's procedure.
 */
#include "CJabberClient.h"

gCString CJabberClient::GetPresenceDescription(EPresence presence)
{
    switch (presence)
    {
    case ePresenceAvailable: return gCString(u"Available");
    case ePresenceAway: return gCString(u"Away");
    case ePresenceChat: return gCString(u"Available for Chat");
    case ePresenceExtendedAway: return gCString(u"Extended Away");
    case ePresenceDoNotDisturb: return gCString(u"Do Not Disturb");
    case ePresenceOffline: return gCString(u"Offline");
    }
    // A value outside the enumeration matches no case and gets the empty string.
    return gCString();
}

long CJabberClient::SetPresence(EPresence presence, const gCString& status)
{
    if (!m_fLoggedIn)
        return 1;
    // Available and offline carry no show element: a plain presence means available, and the
    // unavailable type means offline. ePresenceAway with the status lunch gives a show of away
    // followed by a status of lunch.
    gCString text(presence == ePresenceOffline ? u"<presence type=\"unavailable\">" : u"<presence>");
    if (presence != ePresenceAvailable && presence != ePresenceOffline)
    {
        const char16_t* show = u"";
        switch (presence)
        {
        case ePresenceAway: show = u"away"; break;
        case ePresenceChat: show = u"chat"; break;
        case ePresenceExtendedAway: show = u"xa"; break;
        case ePresenceDoNotDisturb: show = u"dnd"; break;
        default: break;
        }
        text += u"<show>" + gCString(show) + u"</show>";
    }
    if (!status.IsEmpty())
        text += u"<status>" + JabberEscaped(status) + u"</status>";
    text += u"</presence>";
    return m_XMLStream.Send(text);
}

long CJabberClient::SendMessage(const gCString& to, const gCString& body)
{
    if (!m_fLoggedIn)
        return 1;
    return m_XMLStream.Send(u"<message to=\"" + JabberEscaped(to) + u"\"><body>" + JabberEscaped(body) +
                            u"</body></message>");
}

long CJabberClient::SendExtendedMessage(const gCString& to, const gCString& type, const gCString& id,
                                        const gCString& body)
{
    if (!m_fLoggedIn)
        return 1;
    return m_XMLStream.Send(u"<message to=\"" + JabberEscaped(to) + u"\" type=\"" + JabberEscaped(type) +
                            u"\" id=\"" + JabberEscaped(id) + u"\"><body>" + JabberEscaped(body) +
                            u"</body></message>");
}

long CJabberClient::Subscribe(const gCString& jid, const gCString& name)
{
    if (!m_fLoggedIn)
        return 1;
    // Both stanzas go out in one Send, the roster entry ahead of the subscription request, and the
    // escaped address doubles as the iq's id. m_RosterManager is not touched here;
    // RosterInfoElementReceived is what adds contacts to it.
    const gCString address = JabberEscaped(jid);
    return m_XMLStream.Send(u"<iq type=\"set\" id=\"" + address + u"\"><query xmlns=\"jabber:iq:roster\"><item jid=\"" +
                            address + u"\" name=\"" + JabberEscaped(name) + u"\"/></query></iq><presence to=\"" +
                            address +
                            u"\" type=\"subscribe\"><status>I would like to add you to my roster.</status></presence>");
}

long CJabberClient::Unsubscribe(const gCString& jid)
{
    if (!m_fLoggedIn)
        return 1;
    const gCString address = JabberEscaped(jid);
    return m_XMLStream.Send(u"<presence to=\"" + address +
                            u"\" type=\"unsubscribe\"/><iq type=\"set\"><query xmlns=\"jabber:iq:roster\"><item jid=\"" +
                            address + u"\" subscription=\"remove\"/></query></iq>");
}

long CJabberClient::GetRoster()
{
    if (!m_fLoggedIn)
        return 1;
    return m_XMLStream.Send(gCString(u"<iq type=\"get\" id=\"roster_1\"><query xmlns=\"jabber:iq:roster\"/></iq>"));
}

void CJabberClient::SplitServiceName(const gCString& address, gCString& left, gCString& right)
{
    // A non-zero result means there was nothing to split at. desk/home gives desk and home, while
    // plain desk gives desk and an empty resource, so left is usable either way.
    if (address.SplitString(left, right, gCString(u"/"), 0))
    {
        left = address;
        right = gCString();
    }
}

long CJabberClient::RosterInfoElementReceived(CXMLElement* iq)
{
    CXMLSection* query = iq->GetSubElementByName(gCString(u"query"));
    if (!query || !(query->m_csName == u"query"))
        return 0;
    for (long k = 0; k < query->m_aChildren.GetSize(); ++k)
    {
        // Type 3 is what makes the cast to CXMLElement valid; other children, such as text between
        // the items, are skipped.
        if (query->m_aChildren[k]->Type() != 3)
            continue;
        auto* item = static_cast<CXMLElement*>(query->m_aChildren[k]);
        if (!JabberHasAttribute(item, u"jid"))
            continue;
        const gCString jid = JabberAttribute(item, u"jid");
        // A contact without a name attribute is listed under its address; a name that is present
        // but empty stays empty.
        const gCString name = JabberHasAttribute(item, u"name") ? JabberAttribute(item, u"name") : jid;
        const ESubscription subscription =
            CJabberRosterManager::GetSubscriptionByName(JabberAttribute(item, u"subscription"));
        // The first failure ends the loop, but items handled before it stay updated and their
        // procedures have already run.
        if (long r = m_RosterManager.UpdateRosterItem(name, jid, subscription))
            return r;
    }
    return 0;
}

namespace
{
// The text of the named child, unescaped; empty without one.
gCString JabberChildText(CXMLElement* element, const char16_t* name)
{
    CXMLSection* child = element->GetSubElementByName(gCString(name));
    if (!child)
        return gCString();
    gCString text = child->GetText();
    CXMLParser::DeXMLiseString(text);
    return text;
}
} // namespace

long CJabberClient::PresenceReceived(CXMLElement* presence)
{
    gCString from(u"Unknown");
    gCString bare = from;
    gCString resource;
    if (JabberHasAttribute(presence, u"from"))
    {
        from = JabberAttribute(presence, u"from");
        // Roster items are looked up by bare address, so the resource is cut off for that, while
        // the owner's procedure still gets the full from.
        SplitServiceName(from, bare, resource);
    }
    const EPresence state =
        JabberAttribute(presence, u"type") == u"unavailable" ? ePresenceOffline : ePresenceAvailable;
    const gCString status = JabberChildText(presence, u"status");
    (void)m_RosterManager.SetItemPresence(bare, state, status);
    // Runs after the roster item is updated, and also for senders the roster does not hold.
    if (m_pPresenceProc)
        m_pPresenceProc(this, from, state, status, m_pPresenceUserData);
    return 0;
}

long CJabberClient::PresenceSubscribeReceived(CXMLElement* presence)
{
    if (!JabberHasAttribute(presence, u"from"))
        return 0;
    const gCString from = JabberAttribute(presence, u"from");
    gCString bare;
    gCString resource;
    SplitServiceName(from, bare, resource);
    // The procedure takes accept by reference: 0 answers unsubscribed, any other value subscribed.
    // The starting 1 stands when no procedure is asked.
    long accept = 1;
    // A service the user registered with asks for its subscription itself.
    if (!(resource == u"registered") && m_pSubscribeProc)
        m_pSubscribeProc(this, from, accept, m_pSubscribeUserData);
    return m_XMLStream.Send(u"<presence to=\"" + JabberEscaped(from) +
                            (accept ? u"\" type=\"subscribed\"/>" : u"\" type=\"unsubscribed\"/>"));
}

long CJabberClient::MessageReceived(CXMLElement* message)
{
    gCString bare(u"Unknown");
    gCString resource;
    // Unlike in PresenceReceived, the owner's procedure gets the sender already split; without a
    // from it sees Unknown and an empty resource.
    if (JabberHasAttribute(message, u"from"))
        SplitServiceName(JabberAttribute(message, u"from"), bare, resource);
    const gCString type = JabberAttribute(message, u"type");
    const gCString id = JabberAttribute(message, u"id");
    const gCString body = JabberChildText(message, u"body");
    if (m_pMessageProc)
        m_pMessageProc(this, bare, resource, type, id, body, m_pMessageUserData);
    return 0;
}
