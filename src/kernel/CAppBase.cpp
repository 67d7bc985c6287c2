/*
 * Runs the application's shared state: its folders, resource pools, windows, worker threads,
 * cursors and network connections. The constructor finds the installation and makes the thread
 * pool; InitServices and MakeWindow then add the tablet services and the main window. OnIdle
 * drives the running program, stepping the cursor, audio, networking, the application and each
 * window in that order, while IdleDue tells when the next step is wanted. Network calls mostly
 * mark sockets for closing, and the network heartbeat deletes them later. Most methods answer 0
 * for success and a nonzero code otherwise.
 */
#include "CAppBase.h"

#include "CIdleBeat.h"
#include "CScreenService.h"

#include <cstdio>
#include <new>

#include "CBackdropFace.h"
#include "CPasteboard.h"
#include "CRootsService.h"
#include "CScreenService.h"
#include "CTCPAppSocketFace.h"
#include "CTabletServices.h"
#include "CThreadPool.h"
#include "CTimer.h"
#include "CWindowBase.h"
#include "gCMaths.h"

// One buffer per thread, so asserts on two threads do not overwrite each other's text.
thread_local char g_GlobalErrorBuf[300];

namespace
{
// The worker pool of the application: the pixel work of the program splits
// into at most this many threads.
constexpr unsigned long kThreadPoolLimit = 20;
} // namespace

CAppBase::CAppBase()
{
    m_pApp = this;
    // The font manager and the text gamma table (gamma 1.3) belong to the
    // rich-text library, which builds on this one: the platform's
    // application class (CAppQt) starts them.

    // Where the installation lies, as the platform finds it from the running
    // executable; without it there are no resources to name and no pool.
    gCString root;
    CRootsService::Current()->GetApplicationRoot(root);
    if (root.IsEmpty())
        return;
    m_csApplicationRoot = root;
    // The last character can be read because an empty root has already returned. "/opt/app"
    // becomes "/opt/app/", while a root that ends in a slash stays as it is.
    if (m_csApplicationRoot[m_csApplicationRoot.GetLength() - 1] != u'/')
        m_csApplicationRoot += u"/";
    CRootsService::Current()->GetSupportRoot(m_csSupportRoot);

    m_pThreadPool = new CThreadPool(kThreadPoolLimit);
    if (m_pThreadPool)
        CThreadPool::SetApplicationPool(m_pThreadPool);

    m_csResourceFolder = u"Resources";
    m_csResourceFileName = u"system.grf";
    m_csStringFileName = u"system.gsf";
    m_fNetworkingInitialised = 0;
    m_fNetworkingActive = 0;
}

CAppBase::~CAppBase()
{
    // Sound is aborted first, before the pools drop the resources it may be playing.
    m_AudioManager.AbortAll();
    // Resources: shared objects go before anything they might still use.
    for (long k = 0; k < kResourcePoolCount; ++k)
        m_aPools[k].Empty();
    // (CAppQt's destructor has stopped the font manager by now.)
    if (m_pThreadPool)
    {
        // The registration is withdrawn before the pool is deleted, so no one can fetch a dead
        // pool. A different pool registered since then is left in place.
        if (CThreadPool::GetApplicationPool() == m_pThreadPool)
            CThreadPool::SetApplicationPool(nullptr);
        delete m_pThreadPool;
        m_pThreadPool = nullptr;
    }
    // The string table and the indexes are the platform side's: it clears
    // them in its own destructor, which has run by now.
    delete m_pTabletServices;
    m_pTabletServices = nullptr;
    if (m_fNetworkingActive)
        ShutDownNetworking();
    m_aObjectFactoryList.RemoveAll();
    // A newer application object may have taken over the pointer; only our own is cleared.
    if (m_pApp == this)
        m_pApp = nullptr;
}

// ---------------------------------------------------------------------------
// Windows and factories

long CAppBase::WndChangeState(CWindowBase* window, long add)
{
    // Adding makes no check for duplicates. Removing therefore takes out every entry of the
    // window, and walks backwards so that RemoveAt shifts only entries already visited.
    if (add)
        return m_awndWindows.Add(window);
    for (long k = m_awndWindows.GetSize() - 1; k >= 0; --k)
        if (m_awndWindows[k] == window)
            m_awndWindows.RemoveAt(k, 1);
    return 0;
}

// Hides every listed window but the main one, or shows them again when the argument is 0.
long CAppBase::HidePalettes(long hide)
{
    for (long k = 0; k < m_awndWindows.GetSize(); ++k)
        if (CWindowBase* window = m_awndWindows[k]; window && window != m_pMainWnd)
            window->ShowWindow(!hide);
    return 0;
}

// A null name is stored as an empty one, and a repeated name gets a second entry instead of
// replacing the first.
long CAppBase::RegisterFactory(const char* name, gCResourceObject* (*factory)())
{
    SFactoryEntry entry;
    entry.csName = gCString(name ? name : "");
    entry.pfnFactory = factory;
    return m_aObjectFactoryList.Add(entry);
}

long CAppBase::CalculateProcessorCount()
{
    return CThreadPool::CalculateProcessorCount();
}

long CAppBase::Initialize(gCString)
{
    return 0;
}

long CAppBase::InitServices()
{
    const long processors = CalculateProcessorCount();
    // The count is kept at 1 or more, so code that divides work by it never meets zero.
    m_nProcessorCount = processors > 0 ? processors : 1;
    // A repeated call refreshes the processor count but keeps the tablet services already there.
    if (m_pTabletServices)
        return 0;
    m_pTabletServices = new CTabletServices;
    if (!m_pTabletServices)
        return 5;
    return m_pTabletServices->SetupServices();
}

// ---------------------------------------------------------------------------
// The main window

// Named, so that its helpers never meet another file's in a unity build.
namespace appbasemainwindow
{
// A window given no title is called after the resource its root was built
// from.
gCString WindowTitle(const CBackdropFace* backdrop, const char* title)
{
    // An empty title counts as none, just like null.
    if (title && *title)
        return gCString(title);
    return backdrop ? backdrop->ResourceName() : gCString();
}
} // namespace appbasemainwindow

long CAppBase::MakeWindow(CBackdropFace* backdrop, long extra, long width, long height, const char* title,
                          long showMenuBar)
{
    CWindowBase* window = NewWindow();
    if (!window)
        return 5;
    m_pMainWnd = window;
    // Only when both sides are 0 does the backdrop's own size apply; a width of 0 with a height of
    // 300 is passed on as given.
    if (width == 0 && height == 0 && backdrop)
    {
        const gCPoint size = backdrop->PositionerSize();
        width = size.x;
        height = size.y;
    }
    if (!showMenuBar)
        window->m_fOSMenuHidden = 1;
    // The flag stays up while the backdrop is attached and the window built. Every way out, here
    // or in CompleteWindow, must lower it again.
    window->m_fHoldShow = 1;
    window->AttachBackdrop(backdrop, 1);
    if (!window->MakeWindow(width, height, appbasemainwindow::WindowTitle(backdrop, title), extra))
    {
        window->m_fHoldShow = 0;
        window->AttachBackdrop(nullptr, 0);
        return 1;
    }
    return CompleteWindow(window);
}

// The same sequence as the other overload, but with flags, a position and a real-valued size,
// which is passed on without falling back to the backdrop's size.
long CAppBase::MakeWindow(CBackdropFace* backdrop, long extra, long flags, gCRPoint size, gCRPoint position,
                          const char* title, long showMenuBar)
{
    CWindowBase* window = NewWindow();
    if (!window)
        return 5;
    m_pMainWnd = window;
    if (!showMenuBar)
        window->m_fOSMenuHidden = 1;
    window->m_fHoldShow = 1;
    window->AttachBackdrop(backdrop, 1);
    if (!window->MakeWindow(flags, size, position, appbasemainwindow::WindowTitle(backdrop, title), extra))
    {
        window->m_fHoldShow = 0;
        window->AttachBackdrop(nullptr, 0);
        return 1;
    }
    return CompleteWindow(window);
}

// Finishes a window that MakeWindow has built: the backdrop sets up its interface, is told that
// creation is complete, and only then is the window shown. A failed setup or show detaches the
// backdrop and answers that step's code.
long CAppBase::CompleteWindow(CWindowBase* window)
{
    // The window's own default backdrop when none was given.
    CBackdropFace* backdrop = window->GetBackdrop();
    if (!backdrop)
    {
        window->m_fHoldShow = 0;
        return window->ShowWindow(1);
    }
    if (long r = backdrop->SetupInterface())
    {
        window->m_fHoldShow = 0;
        window->AttachBackdrop(nullptr, 0);
        return r;
    }
    backdrop->CreationComplete();
    window->m_fHoldShow = 0;
    if (long r = window->ShowWindow(1))
    {
        window->AttachBackdrop(nullptr, 0);
        return r;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The idle step

long CAppBase::CursorHeartbeat()
{
    if (!m_pMainWnd || !m_fCursorHeart)
        return 0;
    CBackdropFace* backdrop = m_pMainWnd->GetBackdrop();
    return backdrop ? backdrop->UpdateCursorPos() : 0;
}

// One idle step. Cursor, audio and networking come before the test of m_fBeating, so they go on
// while the heartbeat is stopped, which is answered with 2. The audio collection runs on every
// 256th call. After that, the first nonzero answer from the application or a window ends the step,
// and later windows wait for the next one.
long CAppBase::OnIdle(uint32_t)
{
    CursorHeartbeat();
    // About every 2.5 s.
    if ((++m_nIdleTicks & 0xFF) == 0)
        if (CPlatformAudioManager* audio = PlatformAudioManager())
            audio->GarbageCollection();
    if (m_fClosing)
        return 0;
    if (m_fNetworkingActive)
        AppNetworkingHeartbeat();
    if (!m_fBeating)
        return 2;
    long r = Heartbeat();
    if (r || !m_pMainWnd)
        return r;
    // A window may come or go during a step: the count is read each time.
    for (long k = 0; k < m_awndWindows.GetSize(); ++k)
        if (CWindowBase* window = m_awndWindows[k])
            if ((r = window->OnRolloverTest()) != 0)
                return r;
    for (long k = 0; k < m_awndWindows.GetSize(); ++k)
        if (CWindowBase* window = m_awndWindows[k])
            if ((r = window->Heartbeat()) != 0)
                return r;
    return 0;
}

// Answers the earliest time at which the application or a window wants its next step. Closing, a
// stopped heartbeat, active networking or a live audio instance asks for a step at once, since
// these need OnIdle to keep running.
uint64_t CAppBase::IdleDue(uint64_t now)
{
    // The heartbeat stopped is a dialog or a long job, which restarts it
    // without an event of its own.
    if (m_fClosing || !m_fBeating || m_fNetworkingActive)
        return CIdleBeat::kNow;
    if (CPlatformAudioManager* audio = PlatformAudioManager(); audio && audio->GetInstanceCount() > 0)
        return CIdleBeat::kNow;
    uint64_t due = HeartbeatDue(now);
    // The loop ends early at kNow, as no window could ask for anything sooner.
    for (long k = 0; k < m_awndWindows.GetSize() && due != CIdleBeat::kNow; ++k)
        if (CWindowBase* window = m_awndWindows[k])
            due = CIdleBeat::Earlier(due, window->HeartbeatDue(now));
    return due;
}

uint64_t CAppBase::InputTime() const
{
    return CTimer::MilliSeconds();
}

// The 2 that OnIdle gives for a stopped heartbeat is no failure, so it becomes 0 here.
long CAppBase::AppHeartbeat()
{
    const long r = OnIdle(0);
    return r == 2 ? 0 : r;
}

// With multithreading off, the procedure runs on the caller's thread and has finished on return.
// Otherwise it is handed to the pool, so whatever the argument points to must last until the
// procedure is done with it. 22 means there is no pool.
long CAppBase::RunThread(void (*procedure)(void*), void* argument)
{
    if (!m_fMultiThreadEnabled)
    {
        procedure(argument);
        return 0;
    }
    if (!m_pThreadPool)
        return 22;
    auto* job = new CThreadPool::CSimpleJob(procedure, nullptr);
    if (!job)
        return 5;
    m_pThreadPool->Run(job, argument, 1);
    return 0;
}

// As above for a procedure of two arguments: the first is bound into the job, the second travels
// through Run.
long CAppBase::RunThread(void (*procedure)(void*, void*), void* first, void* argument)
{
    if (!m_fMultiThreadEnabled)
    {
        procedure(first, argument);
        return 0;
    }
    if (!m_pThreadPool)
        return 22;
    auto* job = new CThreadPool::CHandlerJob(procedure, first, nullptr);
    if (!job)
        return 5;
    m_pThreadPool->Run(job, argument, 1);
    return 0;
}

uint32_t CAppBase::GetScreenPixelAtPoint(long x, long y)
{
    CScreenService* screens = CScreenService::Current();
    const gCPoint where{int32_t(x), int32_t(y)};
    // Where long has 64 bits, the cast could fold a far coordinate onto the screen: 4294967301
    // would turn into 5. Comparing with the original value rejects it.
    if (x != long(where.x) || y != long(where.y) || !screens->OnScreen(where))
        return 0;
    uint32_t pixel = 0;
    // A value below 0x1000000 has an empty top byte and is answered as 0, the same as a point off
    // the screen or a failed read.
    if (!screens->DesktopPixel(where, pixel) || pixel < 0x1000000u)
        return 0;
    return pixel;
}

uint32_t CAppBase::GetScreenPixelAtMouse()
{
    const gCPoint where = CursorLoc();
    return GetScreenPixelAtPoint(where.x, where.y);
}

char* DoAssert(const char* path, unsigned long line)
{
    // A path too long for the buffer is cut off, and the line number after it is then lost; the
    // text stays terminated.
    std::snprintf(g_GlobalErrorBuf, sizeof g_GlobalErrorBuf, "Debug Assert: File:  %s   Line: %lu\n",
                  path ? path : "", line);
    return gC2PStr(g_GlobalErrorBuf);
}

void CAppBase::HideCursor()
{
    HideSystemCursor();
    HideFenwixCursor();
}

// Saves which cursors are visible and shows the system one. Calls are not counted: a second one
// changes nothing, which protects the saved states, and a single EndSystemCursorTemp undoes them
// all.
void CAppBase::DoSystemCursorTemp()
{
    if (m_fSystemCursorTemp)
        return;
    m_fSavedSystemCursorVisible = IsSystemCursorVisible();
    m_fSavedFenwixCursorVisible = IsFenwixCursorVisible();
    m_fSystemCursorTemp = 1;
    if (!m_fSavedSystemCursorVisible)
        ShowSystemCursor();
}

void CAppBase::EndSystemCursorTemp()
{
    if (!m_fSystemCursorTemp)
        return;
    m_fSystemCursorTemp = 0;
    // The system cursor takes precedence if both were visible. If neither was, it is hidden again.
    if (m_fSavedSystemCursorVisible)
        ShowSystemCursor();
    else if (m_fSavedFenwixCursorVisible)
        ShowFenwixCursor();
    else
        HideSystemCursor();
}

long CAppBase::ShowErrorMessage(long, gCString)
{
    return 0;
}

// ---------------------------------------------------------------------------
// Resources

CResourcePool* CAppBase::GetPool(EResourcePoolType type)
{
    // The range test also catches negative values, so a type that names no single pool gives null
    // instead of an address outside the array.
    return type >= 0 && type < kResourcePoolCount ? &m_aPools[type] : nullptr;
}

gCResourceObject* CAppBase::FindResourceByName(EResourcePoolType type, const gCString& name)
{
    if (type != eResourcePoolAll)
    {
        CResourcePool* pool = GetPool(type);
        return pool ? pool->FindByName(name) : nullptr;
    }
    // A search of all pools stops before eResourcePoolFonts, so fonts must be asked for by their
    // own type. The first match in pool order wins.
    for (long k = eResourcePoolLists; k < eResourcePoolFonts; ++k)
        if (gCResourceObject* found = m_aPools[k].FindByName(name))
            return found;
    return nullptr;
}

gCResourceObject* CAppBase::FindResourceByID(EResourcePoolType type, uint32_t id)
{
    if (type != eResourcePoolAll)
    {
        CResourcePool* pool = GetPool(type);
        return pool ? pool->FindByID(id) : nullptr;
    }
    // The same range as the search by name; if two pools hold the id, the earlier pool answers.
    for (long k = eResourcePoolLists; k < eResourcePoolFonts; ++k)
        if (gCResourceObject* found = m_aPools[k].FindByID(id))
            return found;
    return nullptr;
}
// --- end of resources

long CAppBase::PassMessage(uint32_t id, void* data, uint64_t value)
{
    // The application, then the hub, then the main window's backdrop get the message; the first
    // nonzero answer ends the chain.
    if (long r = Message(id, data, value))
        return r;
    if (long r = HubMessage(id, data, value))
        return r;
    if (m_pMainWnd && m_pMainWnd->GetBackdrop())
        return m_pMainWnd->GetBackdrop()->PassMessage(id, data, value);
    return 0;
}

long CAppBase::OSCopy(const gCString& text)
{
    return CPasteboard::CopyText(text);
}

long CAppBase::OSPaste(gCString& text)
{
    return CPasteboard::PasteText(text);
}

// Images are not put on the pasteboard here: both image overloads answer 2 and leave the image
// alone.
long CAppBase::OSCopy(CImage*)
{
    return 2;
}

long CAppBase::OSPaste(CImage*)
{
    return 2;
}

long CAppBase::OSFilesDropped(const gCArray<gCString>&)
{
    return 0;
}

// ---------------------------------------------------------------------------
// Networking registry

namespace
{
CNetInfo InfoOf(const CTCPAppSocketFace* socket)
{
    CNetInfo info;
    info.m_nID = socket->m_nUniqueID;
    info.m_nAddress = socket->m_nAddress;
    return info;
}

CTCPAppSocketFace* FindConnection(const gCArray<CTCPAppSocketFace*>& sockets, int32_t id)
{
    // A socket marked for closing is still found until the heartbeat deletes it.
    for (long k = 0; k < sockets.GetSize(); ++k)
        if (uint32_t(sockets[k]->m_nUniqueID) == uint32_t(id))
            return sockets[k];
    return nullptr;
}

// Deletes the sockets marked for closing, keeping the order of the others.
void DeleteClosed(gCArray<CTCPAppSocketFace*>& sockets)
{
    // The index moves on only past a socket that stays, because RemoveAt brings the next one into
    // the same place. With the middle two of four marked, k stays at 1 for both, and the first and
    // last remain.
    for (long k = 0; k < sockets.GetSize();)
    {
        if (sockets[k]->m_fClose)
        {
            CTCPAppSocketFace* socket = sockets[k];
            sockets.RemoveAt(k, 1);
            delete socket;
        }
        else
            ++k;
    }
}

void DeleteAll(gCArray<CTCPAppSocketFace*>& sockets)
{
    for (long k = 0; k < sockets.GetSize(); ++k)
        delete sockets[k];
    sockets.RemoveAll();
}
} // namespace

// Every call marks networking active, which makes OnIdle service the sockets and IdleDue ask for
// steps without pause; the library itself is initialised once.
void CAppBase::CheckAppNetworkingStarted()
{
    m_fNetworkingActive = 1;
    if (!m_fNetworkingInitialised)
    {
        CTCPAppSocketFace::InitialiseNetworking();
        m_fNetworkingInitialised = 1;
    }
}

// The socket returned is already in m_aConnections, which owns it from then on. Callers must mark
// it for closing, not delete it. Only a socket that could not be listed is deleted here.
CTCPAppSocketFace* CAppBase::NewSocket()
{
    CTCPAppSocketFace* socket = CTCPAppSocketFace::New();
    if (!socket)
        return nullptr;
    if (GiveSocketUniqueID(socket))
    {
        delete socket;
        return nullptr;
    }
    return socket;
}

// The id is written only on success.
long CAppBase::NetConnect(int32_t& id, const gCString& address)
{
    CheckAppNetworkingStarted();
    CTCPAppSocketFace* socket = NewSocket();
    if (!socket)
        return 24;
    if (long r = socket->InitialiseNewSession(address))
    {
        // A socket that never connected is no connection: it goes at the
        // next heartbeat instead of staying listed for the rest of the run.
        socket->m_fClose = 1;
        return r;
    }
    id = socket->m_nUniqueID;
    return 0;
}

long CAppBase::NetConnect(int32_t& id, uint32_t address, uint16_t port)
{
    CheckAppNetworkingStarted();
    CTCPAppSocketFace* socket = NewSocket();
    if (!socket)
        return 24;
    // On failure the socket is already listed, so it is marked and left to the heartbeat.
    if (long r = socket->InitialiseNewSession(address, port))
    {
        socket->m_fClose = 1;
        return r;
    }
    id = socket->m_nUniqueID;
    return 0;
}

// The socket only gets its mark here; the next network heartbeat still processes it once before
// deleting it. 1 means the id is unknown.
long CAppBase::NetDisconnect(int32_t id)
{
    CheckAppNetworkingStarted();
    CTCPAppSocketFace* socket = FindConnection(m_aConnections, id);
    if (!socket)
        return 1;
    socket->m_fClose = 1;
    return 0;
}

long CAppBase::NetListen(uint16_t port)
{
    CheckAppNetworkingStarted();
    // An earlier listener on this port must let go of it first, or binding could fail.
    NetListenStop(port);
    CTCPAppSocketFace* socket = CTCPAppSocketFace::New();
    if (!socket)
        return 24;
    long r = socket->Initialise(port);
    if (!r)
        r = socket->BindSocket(port, 0);
    if (!r)
        r = socket->ListenToSocket();
    if (!r)
        r = m_aListeners.Add(socket);
    // Listing is the last step, so after any failure the socket is in no list and still has to be
    // deleted here.
    if (r)
        delete socket;
    return r;
}

long CAppBase::NetListenStop(uint16_t port)
{
    CheckAppNetworkingStarted();
    for (long k = 0; k < m_aListeners.GetSize(); ++k)
    {
        CTCPAppSocketFace* socket = m_aListeners[k];
        // A listener already stopped keeps no port until it is deleted.
        if (socket->m_nPort == port && !socket->m_fClose)
        {
            // Closing at once frees the port for a NetListen that follows directly; the object
            // itself waits for the heartbeat.
            socket->CloseSocket();
            socket->m_nPort = 0;
            socket->m_fClose = 1;
            return 0;
        }
    }
    return 1;
}

long CAppBase::NetMessageSend(int32_t id, uint32_t message, gCMemFile* data)
{
    CheckAppNetworkingStarted();
    CTCPAppSocketFace* socket = FindConnection(m_aConnections, id);
    if (!socket)
        return 6;
    return socket->SendMessage(message, data);
}

// Appends to the caller's array without emptying it. If an append fails, the entries already added
// stay.
long CAppBase::NetGetConns(gCArray<CNetInfo>& conns)
{
    for (long k = 0; k < m_aConnections.GetSize(); ++k)
        if (long r = conns.Add(InfoOf(m_aConnections[k])))
            return r;
    return 0;
}

long CAppBase::NetGetInwardConns(gCArray<CNetInfo>& conns)
{
    for (long k = 0; k < m_aConnections.GetSize(); ++k)
        if (m_aConnections[k]->m_fAccepted)
            if (long r = conns.Add(InfoOf(m_aConnections[k])))
                return r;
    return 0;
}

long CAppBase::NetGetOutwardConns(gCArray<CNetInfo>& conns)
{
    // The complement of the inward list: each connection appears in exactly one of the two.
    for (long k = 0; k < m_aConnections.GetSize(); ++k)
        if (!m_aConnections[k]->m_fAccepted)
            if (long r = conns.Add(InfoOf(m_aConnections[k])))
                return r;
    return 0;
}

// Listing comes before numbering, so a failed append uses up no id and leaves the socket with the
// caller. With the counter at 7, the socket gets 8.
long CAppBase::GiveSocketUniqueID(CTCPAppSocketFace* socket)
{
    CheckAppNetworkingStarted();
    if (long r = m_aConnections.Add(socket))
        return r;
    socket->m_nUniqueID = ++CTCPAppSocketFace::m_snGenUniqueID;
    return 0;
}

// Takes over the socket, deleting it if it cannot be listed. IncomingConnection may refuse it by
// answering 1, which marks it for closing; other answers keep it. The info is a local, so a
// handler must copy what it wants to keep.
long CAppBase::AddIncomingConnSocket(CTCPAppSocketFace* socket)
{
    if (!socket)
        return 6;
    if (long r = GiveSocketUniqueID(socket))
    {
        delete socket;
        return r;
    }
    CNetInfo info = InfoOf(socket);
    const long r = IncomingConnection(&info);
    if (r == 1)
        socket->m_fClose = 1;
    return r;
}

long CAppBase::IncomingConnection(CNetInfo*)
{
    return 0;
}

long CAppBase::NetMessageReceived(CNetInfo*, uint32_t, gCMemFile*)
{
    return 0;
}

// Deletes every socket at once, marked or not, without waiting for a heartbeat.
void CAppBase::ShutDownNetworking()
{
    DeleteAll(m_aListeners);
    DeleteAll(m_aConnections);
}

// Processing a socket may append a new connection, so the sizes are read afresh on each round.
// Marked sockets are deleted only after both walks, so no list shrinks while it is being stepped
// through here.
void CAppBase::AppNetworkingHeartbeat()
{
    for (long k = 0; k < m_aListeners.GetSize(); ++k)
        m_aListeners[k]->Process();
    for (long k = 0; k < m_aConnections.GetSize(); ++k)
        m_aConnections[k]->Process();
    DeleteClosed(m_aListeners);
    DeleteClosed(m_aConnections);
}
