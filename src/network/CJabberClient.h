#pragma once
#include "CJabberEntity.h"
#include "CJabberRosterManager.h"
#include "CTCPXMLStream.h"
#include "CXMLParser.h"

class CJabberClient;

using TJabberProc = long (*)(CJabberClient* client, void* userData);
using TJabberMessageProc = long (*)(CJabberClient* client, const gCString& from, const gCString& resource,
                                    const gCString& type, const gCString& id, const gCString& body,
                                    void* userData);
using TJabberPresenceProc = long (*)(CJabberClient* client, const gCString& from, EPresence presence,
                                     const gCString& status, void* userData);
using TJabberSubscribeProc = long (*)(CJabberClient* client, const gCString& from, long& accept, void* userData);
using TJabberServiceProc = long (*)(CJabberClient* client, CJabberEntity* service, void* userData);

// A small client for the early XMPP protocol: non-SASL login, in-band
// registration, roster, presence, messages and browsed services. The owner
// fills in the server, port, account and procedures, calls Initialise, then
// Process from its heartbeat, and Finalise at the end; everything else
// happens in the parser's procedures as stanzas arrive. Every value put into
// a stanza is escaped.
//
// There is no TLS: a password would cross the network in plain text, so it
// is sent only when the owner sets m_fAllowPlainPassword.
class CJabberClient : public gCBaseObject
{
public:
    CJabberClient();
    virtual ~CJabberClient();
    CJabberClient(const CJabberClient&) = delete;
    CJabberClient& operator=(const CJabberClient&) = delete;

    // --- Connection ---
    // Connects to m_csServer:m_nPort and queues the stream header; the
    // connection's error is answered with nothing queued.
    [[nodiscard]] long Initialise();
    // Writes what is queued and runs the socket's events. 0.
    long Process();
    // Sends the offline presence when logged in and the stream's end when it
    // is open, writes them, and closes the socket. 0.
    long Finalise();

    // --- Login ---
    long SendLoginRequest();
    long AuthRequiredAuthenticationFields(CXMLElement* query);
    long LoginSuccess();
    long LoginFailure(const gCString& reason);

    // --- Account ---
    long RequestNewAccount(const gCString& username, const gCString& password, const gCString& email);
    // Answers email, password, name and username, in that order, for the
    // fields the form holds.
    long RegRequiredDataFields(CXMLElement* query);
    long RegSuccessful();
    long RegFailed();
    long DeregistrationProcess();
    // 1 when not logged in.
    [[nodiscard]] long DeregisterAccount();

    // --- Dispatch ---
    static long XMLTagOpenCallback(CXMLParser* parser, CXMLSection* element, void* client);
    static long XMLTagCloseCallback(CXMLParser* parser, CXMLSection* element, long& keep, void* client);
    long InfoQueryElementReceived(CXMLElement* iq);
    long InfoQueryResultReceived(CXMLElement* iq);
    long InfoQueryErrorReceived(CXMLElement* iq);
    long MessageElementReceived(CXMLElement* message);
    long PresenceElementReceived(CXMLElement* presence);
    long MessageErrorReceived(CXMLElement*) { return 0; }
    long PresenceErrorReceived(CXMLElement*) { return 0; }
    static long ConnectFailed(CTCPXMLStream* stream, void* client);
    static long ConnectClosed(CTCPXMLStream* stream, void* client);

    // --- Roster, presence and messages: 1 and nothing sent when not
    // logged in ---
    [[nodiscard]] long SetPresence(EPresence presence, const gCString& status);
    static gCString GetPresenceDescription(EPresence presence);
    [[nodiscard]] long SendMessage(const gCString& to, const gCString& body);
    [[nodiscard]] long SendExtendedMessage(const gCString& to, const gCString& type, const gCString& id, const gCString& body);
    [[nodiscard]] long Subscribe(const gCString& jid, const gCString& name);
    // The contact stays in the local roster.
    [[nodiscard]] long Unsubscribe(const gCString& jid);
    [[nodiscard]] long GetRoster();
    // At the first '/': the bare address and the resource.
    static void SplitServiceName(const gCString& address, gCString& left, gCString& right);
    long RosterInfoElementReceived(CXMLElement* iq);
    long MessageReceived(CXMLElement* message);
    long PresenceReceived(CXMLElement* presence);
    long PresenceSubscribeReceived(CXMLElement* presence);

    // --- Services ---
    long CheckServices();
    long ServicesElementReceived(CXMLElement* iq);
    // 24 when the entity cannot be made.
    long ServiceReceived(CXMLElement* element);
    long GetEntityCount() const { return m_aEntities.GetSize(); }
    CJabberEntity* GetEntityByIndex(long index);
    CJabberEntity* GetEntityByName(const gCString& name);
    CJabberEntity* GetEntityByType(const gCString& type);
    CJabberEntity* GetEntityByJabberID(const gCString& jid);
    // 6 for a null entity.
    [[nodiscard]] long RegisterWithEntity(CJabberEntity* entity, const gCString& username, const gCString& password);
    long ServiceRegisterElementReceived(CXMLElement* iq);
    long ServiceRegisterCompleteElementReceived(CXMLElement* iq);

    gCString m_csLastError;
    CXMLParser m_XMLParser;
    CTCPXMLStream m_XMLStream;
    gCString m_csServer;
    uint16_t m_nPort = 5222;
    gCString m_csUsername;
    gCString m_csPassword;
    gCString m_csRegUsername;
    gCString m_csRegPassword;
    gCString m_csRegEmail;
    long m_fStreamOpen = 0;
    long m_fLoggedIn = 0;
    gCArray<CJabberEntity*> m_aEntities;
    long m_fServicesKnown = 0;
    CJabberRosterManager m_RosterManager;

    TJabberProc m_pLoginSuccessProc = nullptr;
    void* m_pLoginSuccessUserData = nullptr;
    TJabberProc m_pLoginFailureProc = nullptr;
    void* m_pLoginFailureUserData = nullptr;
    TJabberMessageProc m_pMessageProc = nullptr;
    void* m_pMessageUserData = nullptr;
    TJabberProc m_pRegSuccessProc = nullptr;
    void* m_pRegSuccessUserData = nullptr;
    TJabberProc m_pRegFailureProc = nullptr;
    void* m_pRegFailureUserData = nullptr;
    TJabberProc m_pDeregisterProc = nullptr;
    void* m_pDeregisterUserData = nullptr;
    TJabberPresenceProc m_pPresenceProc = nullptr;
    void* m_pPresenceUserData = nullptr;
    TJabberSubscribeProc m_pSubscribeProc = nullptr;
    void* m_pSubscribeUserData = nullptr;
    TJabberProc m_pServicesProc = nullptr;
    void* m_pServicesUserData = nullptr;
    TJabberServiceProc m_pServiceRegisteredProc = nullptr;
    void* m_pServiceRegisteredUserData = nullptr;

    // Passwords go out (in plain text) only while this is set.
    long m_fAllowPlainPassword = 0;

    // The resource the client logs in with.
    static constexpr const char16_t* kResource = u"Fenwix-Jabber";

private:
    void DeleteEntities();
};

// The value escaped for a stanza.
gCString JabberEscaped(const gCString& value);
// An attribute's value (names case-free), empty when it is missing.
gCString JabberAttribute(CXMLElement* element, const char16_t* name);
bool JabberHasAttribute(CXMLElement* element, const char16_t* name);
