#pragma once
#include <cstdint>

#include "CMessageHub.h"
#include "CNetInfo.h"
#include "CResourcePool.h"
#include "gCArray.h"
#include "gCCmdTarget.h"
#include "gCString.h"

class CTCPAppSocket;
class gCFile;
class gCResourceIndex;
class gCResourceObject;
class gCStringTable;
class gCMemFile;

// The one application object: INCOMPLETE. So far it holds what the kernel's
// error report, progress indicators, clipboard text and networking registry
// need of it: the registration in m_pApp, the heartbeat switch, the cursor
// operations behind the cursor guards and the temporary system cursor, the
// localisable error message hook, the message chain with its hub, the text
// clipboard, the socket registry, and the resource pools with the pointers
// to the resource file, its index and the string table. Windows, opening
// the resources at start-up, the idle step (which runs
// AppNetworkingHeartbeat), the image clipboard and the platform side join it
// with the full application class.
class CAppBase : public gCCmdTarget
{
public:
    // Registers the object in m_pApp.
    CAppBase();
    // Shuts the registry's sockets down when networking was used, then
    // clears m_pApp when it is this object.
    ~CAppBase() override;
    CAppBase(const CAppBase&) = delete;
    CAppBase& operator=(const CAppBase&) = delete;

    // The heartbeat: while it is stopped the idle step gives no heartbeats.
    virtual long IsBeating() const { return m_fBeating; }
    virtual void StartHeartbeat() { m_fBeating = 1; }
    virtual void StopHeartbeat() { m_fBeating = 0; }

    // The two cursors: the operating system's and the framework's own, which
    // the main window draws. Supplied by the platform side.
    virtual long IsSystemCursorVisible() const = 0;
    virtual void HideSystemCursor() = 0;
    virtual void ShowSystemCursor() = 0;
    virtual long IsFenwixCursorVisible() const = 0;
    virtual void HideFenwixCursor() = 0;
    virtual void ShowFenwixCursor() = 0;
    // Hides both.
    virtual void HideCursor();

    // The operating system's cursor for the time of an operation that shows
    // its own interface (an alert, a dialog, a progress indicator). Scopes
    // do not nest: while one is open a second DoSystemCursorTemp does
    // nothing, and the one EndSystemCursorTemp brings back the cursor that
    // was shown before; a second End does nothing.
    virtual void DoSystemCursorTemp();
    virtual void EndSystemCursorTemp();
    // The platform has no cursor types: 0, and setting one does nothing.
    virtual uint32_t GetSystemCursorType() { return 0; }
    virtual void SetSystemCursorType(uint32_t) {}

    // An error shown under a title looked up by its code; the application
    // overrides it. The framework's own does nothing and answers 0.
    virtual long ShowErrorMessage(long code, gCString message);

    // --- Message chain ---
    // Offers a message to this object's Message, then to the hub's targets
    // in the order they were added; the first non-zero answer ends the chain
    // and is returned. (The main window's root widget joins the chain as its
    // last member with the windows.)
    virtual long PassMessage(uint32_t id, void* data, uint64_t value);
    // Appends a target to the hub (no duplicate check): 0, or 5 when the
    // list cannot grow.
    virtual long AddMessageTarget(gCCmdTarget* target) { return m_Hub.AddTarget(target); }
    virtual void RemoveMessageTarget(gCCmdTarget* target) { m_Hub.RemoveTarget(target); }
    virtual long HubMessage(uint32_t id, void* data, uint64_t value)
    {
        return m_Hub.Message(id, data, value);
    }

    // --- Clipboard text (see CPasteboard) ---
    // 0, or 2 when nothing was exchanged.
    virtual long OSCopy(const gCString& text);
    // 0; 2 when the clipboard holds no text or cannot be reached, the string
    // then unchanged.
    virtual long OSPaste(gCString& text);

    // --- Networking registry ---
    // Connections (opened here or accepted) and listening sockets, owned.
    // Every operation but the three enquiries first starts networking.
    void CheckAppNetworkingStarted();
    // A new connection to a host name, or to an address and port; its id in
    // `id`. 0; 24 when no socket can be made; else the session's error (the
    // failed socket is then closed and goes at the next heartbeat).
    long NetConnect(int32_t& id, const gCString& address);
    long NetConnect(int32_t& id, uint32_t address, uint16_t port);
    // A socket with the next id, appended to the connections; null when
    // none can be made or listed.
    CTCPAppSocket* NewSocket();
    // Marks the connection for closing: 0, or 1 when there is none.
    long NetDisconnect(int32_t id);
    // Listens on the port, replacing a listener already there (which goes
    // at the next heartbeat). 0; 24 when no socket can be made; else the
    // first failing step's code.
    long NetListen(uint16_t port);
    // Closes the listener on the port: 0, or 1 when none listens there.
    long NetListenStop(uint16_t port);
    // The connection's SendMessage result; 6 for an unknown id.
    long NetMessageSend(int32_t id, uint32_t message, gCMemFile* data);
    // Append one entry per connection: all, accepted ones, or those opened
    // here. 0, or 5 when the array cannot grow.
    long NetGetConns(gCArray<CNetInfo>& conns);
    long NetGetInwardConns(gCArray<CNetInfo>& conns);
    long NetGetOutwardConns(gCArray<CNetInfo>& conns);
    // Gives the socket the next id and lists it: 0, or 5 (not listed).
    long GiveSocketUniqueID(CTCPAppSocket* socket);
    // Called by a listening socket for every connection it accepts; the
    // registry owns the socket from then on. Asks IncomingConnection: 0 keeps
    // it; 1 refuses it (it goes at the next heartbeat) and is returned; any
    // other answer is returned as it is. 5 when it cannot be listed (it is
    // then deleted).
    long AddIncomingConnSocket(CTCPAppSocket* socket);
    virtual long IncomingConnection(CNetInfo* info);
    virtual long NetMessageReceived(CNetInfo* info, uint32_t message, gCMemFile* data);
    // Deletes every listener, then every connection.
    void ShutDownNetworking();
    // The sockets' step: every listener's and then every connection's
    // Process, then deletes the sockets marked for closing, so a socket
    // closed during its Process goes in the same heartbeat.
    void AppNetworkingHeartbeat();

    long IsNetworkingActive() const { return m_fNetworkingActive; }
    long GetConnectionCount() const { return m_aConnections.GetSize(); }
    long GetListenerCount() const { return m_aListeners.GetSize(); }

    // --- Resources: the resource file, its index, the string table and the
    // six pools (INCOMPLETE: opening the files and loading the tables at
    // start-up come with the full application object). The files, indexes
    // and table are objects of the streams library, which the kernel does
    // not link: the application's platform side owns them and sets these
    // pointers; null until then. ---
    gCFile* GetResourceFile() const { return m_pfileResource; }
    gCResourceIndex* GetResourceIndex() const { return m_pResourceIndex; }
    gCFile* GetFontFile() const { return m_pfileFont; }
    gCResourceIndex* GetFontIndex() const { return m_pFontIndex; }
    gCStringTable* GetStringTable() const { return m_pStringTable; }
    // The pool of a type 0 to 5; null for any other.
    CResourcePool* GetPool(EResourcePoolType type);
    // The first object of that name or id in the pool of the type; with
    // eResourcePoolAll in pools 0 to 4, in that order (never in the font
    // pool). Null when none, or for an unknown type.
    gCResourceObject* FindResourceByName(EResourcePoolType type, const gCString& name);
    gCResourceObject* FindResourceByID(EResourcePoolType type, uint32_t id);
    // --- end of resources ---

    static inline constinit CAppBase* m_pApp = nullptr;

protected:
    long m_fBeating = 0;
    long m_fSavedSystemCursorVisible = 1;
    long m_fSavedFenwixCursorVisible = 0;
    long m_fSystemCursorTemp = 0;
    CMessageHub m_Hub;
    long m_fNetworkingInitialised = 0;
    long m_fNetworkingActive = 0;
    gCArray<CTCPAppSocket*> m_aConnections;
    gCArray<CTCPAppSocket*> m_aListeners;

    // --- Resources (see above); the pools are emptied, 0 to 5, first thing
    // in the destructor, deleting every shared resource. ---
    gCFile* m_pfileResource = nullptr;
    gCResourceIndex* m_pResourceIndex = nullptr;
    gCFile* m_pfileFont = nullptr;
    gCResourceIndex* m_pFontIndex = nullptr;
    gCStringTable* m_pStringTable = nullptr;
    CResourcePool m_aPools[kResourcePoolCount];
    // --- end of resources ---
};
