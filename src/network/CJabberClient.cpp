/*
 * Talks to a Jabber server over one long-lived XML stream: logs in, registers or removes an
 * account, and sorts incoming stanzas to their handlers. Nothing waits for an answer; each request
 * made here carries a fixed id, and the reply with that id triggers the next step. Login runs from
 * the opened stream through auth_1 and auth_2 to LoginSuccess, and registration through reg_1 and
 * reg_2. Initialise must come first, since it ties the parser's call-backs to this client, and
 * Process must then be pumped for the exchange to advance.
 */
#include "CJabberClient.h"

// Escapes a copy, so the stored value stays as it was. Text put into a stanza goes through here,
// or a character such as < would break the markup.
gCString JabberEscaped(const gCString& value)
{
    gCString escaped = value;
    CXMLParser::XMLiseString(escaped);
    return escaped;
}

// A missing attribute and an empty one both give an empty string; JabberHasAttribute tells them
// apart.
gCString JabberAttribute(CXMLElement* element, const char16_t* name)
{
    CXMLElementAttribute* attribute = element->GetAttributeByName(gCString(name), 0);
    return attribute ? attribute->m_csValue : gCString();
}

bool JabberHasAttribute(CXMLElement* element, const char16_t* name)
{
    return element->GetAttributeByName(gCString(name), 0) != nullptr;
}

CJabberClient::CJabberClient() : m_csServer(u"jabber.org")
{
}

CJabberClient::~CJabberClient()
{
    DeleteEntities();
}

// The client owns the entities. The array is emptied after the deletes so that no dead pointers
// remain and a second call does nothing.
void CJabberClient::DeleteEntities()
{
    for (long k = 0; k < m_aEntities.GetSize(); ++k)
        delete m_aEntities[k];
    m_aEntities.RemoveAll();
}

long CJabberClient::Initialise()
{
    gCString address = m_csServer + u":";
    address += long(m_nPort);
    (void)m_XMLStream.SetXMLParser(&m_XMLParser);
    // The call-backs are in place before the session starts, so the server's first tag already
    // finds its handler. They are static, and the user data brings them back to this object.
    m_XMLParser.m_pTagOpenProc = XMLTagOpenCallback;
    m_XMLParser.m_pTagOpenUserData = this;
    m_XMLParser.m_pTagCloseProc = XMLTagCloseCallback;
    m_XMLParser.m_pTagCloseUserData = this;
    if (long r = m_XMLStream.InitialiseNewSession(1, address))
        return r;
    // The stream element is deliberately left open: later stanzas are its children, and Finalise
    // sends the closing tag.
    return m_XMLStream.Send(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><stream:stream xmlns=\"jabber:client\" "
                            u"xmlns:stream=\"http://etherx.jabber.org/streams\" to=\"" +
                            JabberEscaped(m_csServer) + u"\">");
}

long CJabberClient::Process()
{
    (void)m_XMLStream.Process();
    return 0;
}

long CJabberClient::Finalise()
{
    // The order matters: the offline presence has to go inside the stream, before its closing tag,
    // and the stream gets one more pump before the socket is closed.
    if (m_fLoggedIn)
        (void)SetPresence(ePresenceOffline, gCString());
    if (m_fStreamOpen)
        (void)m_XMLStream.Send(gCString(u"</stream:stream>"));
    (void)m_XMLStream.Process();
    (void)m_XMLStream.CloseSocket();
    return 0;
}

// Asks which fields the server wants for this user; the auth_1 result is answered by
// AuthRequiredAuthenticationFields.
long CJabberClient::SendLoginRequest()
{
    return m_XMLStream.Send(u"<iq type=\"get\" id=\"auth_1\"><query xmlns=\"jabber:iq:auth\"><username>" +
                            JabberEscaped(m_csUsername) + u"</username></query></iq>");
}

long CJabberClient::AuthRequiredAuthenticationFields(CXMLElement* query)
{
    gCString text(u"<iq type=\"set\" id=\"auth_2\"><query xmlns=\"jabber:iq:auth\">");
    // Only fields named in the server's query are filled in. The password also needs
    // m_fAllowPlainPassword; without it the request still goes out, but with no password element.
    if (query->GetSubElementByName(gCString(u"username")))
        text += u"<username>" + JabberEscaped(m_csUsername) + u"</username>";
    if (query->GetSubElementByName(gCString(u"password")) && m_fAllowPlainPassword)
        text += u"<password>" + JabberEscaped(m_csPassword) + u"</password>";
    // Digest and zero-knowledge login are not offered.
    if (query->GetSubElementByName(gCString(u"resource")))
        text += u"<resource>" + gCString(kResource) + u"</resource>";
    text += u"</query></iq>";
    return m_XMLStream.Send(text);
}

long CJabberClient::LoginSuccess()
{
    // Set before the call-back, so the owner already sees a logged-in client there. The services
    // are requested after it returns.
    m_fLoggedIn = 1;
    if (m_pLoginSuccessProc)
        m_pLoginSuccessProc(this, m_pLoginSuccessUserData);
    return CheckServices();
}

long CJabberClient::LoginFailure(const gCString& reason)
{
    // Stored before the call-back, which gets no reason of its own and can read it from here.
    m_csLastError = u"Login failure - " + reason;
    m_fLoggedIn = 0;
    if (m_pLoginFailureProc)
        m_pLoginFailureProc(this, m_pLoginFailureUserData);
    return 0;
}

long CJabberClient::RequestNewAccount(const gCString& username, const gCString& password, const gCString& email)
{
    // Kept until the server's reg_1 reply lists the fields it wants. A second call before that
    // reply replaces these values.
    m_csRegUsername = username;
    m_csRegPassword = password;
    m_csRegEmail = email;
    return m_XMLStream.Send(u"<iq type=\"get\" to=\"" + JabberEscaped(m_csServer) +
                            u"\" id=\"reg_1\"><query xmlns=\"jabber:iq:register\"/></iq>");
}

long CJabberClient::RegRequiredDataFields(CXMLElement* query)
{
    gCString text = u"<iq type=\"set\" to=\"" + JabberEscaped(m_csServer) +
                    u"\" id=\"reg_2\"><query xmlns=\"jabber:iq:register\">";
    if (query->GetSubElementByName(gCString(u"email")))
        text += u"<email>" + JabberEscaped(m_csRegEmail) + u"</email>";
    if (query->GetSubElementByName(gCString(u"password")) && m_fAllowPlainPassword)
        text += u"<password>" + JabberEscaped(m_csRegPassword) + u"</password>";
    // The name field gets the user name too, as no separate display name is collected.
    if (query->GetSubElementByName(gCString(u"name")))
        text += u"<name>" + JabberEscaped(m_csRegUsername) + u"</name>";
    if (query->GetSubElementByName(gCString(u"username")))
        text += u"<username>" + JabberEscaped(m_csRegUsername) + u"</username>";
    text += u"</query></iq>";
    return m_XMLStream.Send(text);
}

long CJabberClient::RegSuccessful()
{
    // Registering does not log in: m_csUsername is not set here, so that remains a separate step
    // for the owner.
    if (m_pRegSuccessProc)
        m_pRegSuccessProc(this, m_pRegSuccessUserData);
    return 0;
}

long CJabberClient::RegFailed()
{
    if (m_pRegFailureProc)
        m_pRegFailureProc(this, m_pRegFailureUserData);
    return 0;
}

long CJabberClient::DeregistrationProcess()
{
    if (m_pDeregisterProc)
        m_pDeregisterProc(this, m_pDeregisterUserData);
    return 0;
}

long CJabberClient::DeregisterAccount()
{
    // Answers 1 without sending anything when not logged in. The request names no user, as the
    // server removes the account that this stream is logged in with.
    if (!m_fLoggedIn)
        return 1;
    return m_XMLStream.Send(u"<iq type=\"set\" to=\"" + JabberEscaped(m_csServer) +
                            u"\" id=\"unreg_1\"><query xmlns=\"jabber:iq:register\"><remove/></query></iq>");
}

long CJabberClient::XMLTagOpenCallback(CXMLParser*, CXMLSection* element, void* client)
{
    auto* self = static_cast<CJabberClient*>(client);
    // Handled on the opening tag because the stream element does not close until the session ends.
    // With an empty user name no login is sent, which leaves the stream free for
    // RequestNewAccount.
    if (element->m_csName == u"stream:stream")
    {
        self->m_fStreamOpen = 1;
        if (!self->m_csUsername.IsEmpty())
            (void)self->SendLoginRequest();
    }
    return 0;
}

long CJabberClient::XMLTagCloseCallback(CXMLParser*, CXMLSection* element, long& keep, void* client)
{
    auto* self = static_cast<CJabberClient*>(client);
    auto* stanza = static_cast<CXMLElement*>(element);
    // Dispatched on the closing tag, when the element's children have been parsed and can be
    // looked up.
    if (element->m_csName == u"iq")
        (void)self->InfoQueryElementReceived(stanza);
    else if (element->m_csName == u"message")
        (void)self->MessageElementReceived(stanza);
    else if (element->m_csName == u"presence")
        (void)self->PresenceElementReceived(stanza);
    // An iq has two ancestors, the stream and the document, so keep becomes 0. Its query has three
    // and stays, because the iq's handler needs it when the iq closes; the stream has one.
    // Handlers must not hold on to a stanza's pointers afterwards.
    long ancestors = 0;
    for (CXMLSection* parent = element->m_pParent; parent; parent = parent->m_pParent)
        ++ancestors;
    // A whole stanza (under the document and the stream element) goes once
    // handled; the stream element and a stanza's children stay.
    keep = ancestors == 2 ? 0 : 1;
    return 0;
}

long CJabberClient::InfoQueryElementReceived(CXMLElement* iq)
{
    // Requests from the server, of type get or set, are ignored and get no reply.
    const gCString type = JabberAttribute(iq, u"type");
    if (type == u"result")
        return InfoQueryResultReceived(iq);
    if (type == u"error")
        return InfoQueryErrorReceived(iq);
    return 0;
}

namespace
{
// The query child when its namespace is exactly the one given.
CXMLElement* JabberQueryOf(CXMLElement* iq, const char16_t* xmlns)
{
    auto* query = static_cast<CXMLElement*>(iq->GetSubElementByName(gCString(u"query")));
    // The tests depend on their order: the pointer is checked first, then the type, and only then
    // is the attribute read.
    if (!query || query->Type() != 3 || !(JabberAttribute(query, u"xmlns") == xmlns))
        return nullptr;
    return query;
}
} // namespace

long CJabberClient::InfoQueryResultReceived(CXMLElement* iq)
{
    // The server repeats the id of the request it answers, so these strings must match the ones
    // sent. A result with an unknown id, or with a query in another namespace, is dropped with 0.
    const gCString id = JabberAttribute(iq, u"id");
    if (id.IsEmpty())
        return 0;
    if (id == u"auth_1")
    {
        if (CXMLElement* query = JabberQueryOf(iq, u"jabber:iq:auth"))
            return AuthRequiredAuthenticationFields(query);
    }
    else if (id == u"auth_2")
        return LoginSuccess();
    else if (id == u"reg_1")
    {
        if (CXMLElement* query = JabberQueryOf(iq, u"jabber:iq:register"))
            return RegRequiredDataFields(query);
    }
    else if (id == u"reg_2")
        return RegSuccessful();
    else if (id == u"unreg_1")
        return DeregistrationProcess();
    else if (id == u"checkservices_1")
        return ServicesElementReceived(iq);
    else if (id == u"servregister_1")
        return ServiceRegisterElementReceived(iq);
    else if (id == u"servregister_2")
        return ServiceRegisterCompleteElementReceived(iq);
    else if (id == u"roster_1")
        return RosterInfoElementReceived(iq);
    return 0;
}

long CJabberClient::InfoQueryErrorReceived(CXMLElement* iq)
{
    const gCString id = JabberAttribute(iq, u"id");
    // The reason is chosen by the id alone; the content of the error element is not read. Errors
    // for ids not listed here are ignored.
    if (id == u"auth_1")
        return LoginFailure(gCString(u"Unknown user"));
    if (id == u"auth_2")
        return LoginFailure(gCString(u"Bad password"));
    if (id == u"reg_2")
        return RegFailed();
    return 0;
}

long CJabberClient::MessageElementReceived(CXMLElement* message)
{
    // A message without a type counts as an ordinary one.
    if (JabberAttribute(message, u"type") == u"error")
        return MessageErrorReceived(message);
    return MessageReceived(message);
}

long CJabberClient::PresenceElementReceived(CXMLElement* presence)
{
    // No type at all means the sender is available, so absence is tested separately from an empty
    // value, which is ignored. "unavailable" goes to the same handler, which has to look at the
    // type itself.
    if (!JabberHasAttribute(presence, u"type"))
        return PresenceReceived(presence);
    const gCString type = JabberAttribute(presence, u"type");
    if (type == u"unavailable")
        return PresenceReceived(presence);
    if (type == u"subscribe")
        return PresenceSubscribeReceived(presence);
    if (type == u"error")
        return PresenceErrorReceived(presence);
    return 0;
}

long CJabberClient::ConnectFailed(CTCPXMLStream*, void*)
{
    gCString line(u"Connect failed");
    (void)line;
    return 0;
}

long CJabberClient::ConnectClosed(CTCPXMLStream*, void*)
{
    gCString line(u"Connect closed");
    (void)line;
    return 0;
}
