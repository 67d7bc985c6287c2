#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "CMessageHub.h"
#include "CNetInfo.h"
#include "CPlatformAudioManager.h"
#include "CResourcePool.h"
#include "gCArray.h"
#include "gCCmdTarget.h"
#include "gCRelocatable.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCString.h"

class CBackdropFace;
class CQK3UIManagerFace;
class CImage;
class CShortcutManagerBase;
class CTabletServices;
class CTCPAppSocketFace;
class CThreadPool;
class CWindowBase;
class gCFile;
class gCResourceIndex;
class gCResourceObject;
class gCStringTable;
class gCMemFile;

// A class name and the procedure that makes one of its objects.
struct SAppFactoryEntry
{
    gCString csName;
    gCResourceObject* (*pfnFactory)() = nullptr;
};
template <> struct gCRelocatable<SAppFactoryEntry> : std::true_type
{
};

// The one application object. Every part of the program reaches it through
// m_pApp and its virtual operations; the platform's application class
// (CAppQt) supplies those that need the window system, and the program's
// own class derives from that.
//
// It owns the six resource pools, the message hub, the audio manager, the
// tablet services, the worker-thread pool, the socket registry and the window
// list; the platform side owns the
// resource file, its index and the string table (objects of the streams
// library, which the kernel does not link) and sets the pointers to them.
//
// The idle step (OnIdle) runs from the platform's timer, a hundred times a
// second while anything needs it and once a second at rest (CIdleBeat);
// while the heartbeat runs it gives the application and every window their
// heartbeat. The input state, the cursors and the start-up sequence that
// needs the window system come from the platform's class; the operations
// here answer what holds without one (no button or key down, no pixel).
//
// Main thread only.
class CAppBase : public gCCmdTarget
{
public:
    using SFactoryEntry = SAppFactoryEntry;

    // Registers the object in m_pApp, fills the sine table, takes the roots
    // of the installation from the roots service and, when they are known,
    // makes the worker pool (20 threads at most) and registers it as the
    // application's pool and names the resource files. Without roots the
    // names stay empty and there is no pool.
    CAppBase();
    // Aborts every sound, empties the pools (0 to 5), deletes the thread
    // pool and the tablet services, shuts the socket registry down when
    // networking was used, empties the factory list and clears m_pApp when
    // it is this object.
    ~CAppBase() override;
    CAppBase(const CAppBase&) = delete;
    CAppBase& operator=(const CAppBase&) = delete;

    // --- Closing and the operating system's requests ---
    virtual void AppClosing() {}
    virtual long IsAppClosing() const { return m_fClosing; }
    virtual void SetExclusive(gCString) {}
    // Marks the application closing; the platform closes its windows.
    virtual void DoSystemQuit() { m_fClosing = 1; }
    virtual long ExitApp() { return 2; }
    // 4 asks the platform to cancel a termination.
    virtual long DoOSShutDown() { return 0; }
    virtual long AppWindowWillHide() { return 0; }
    // Miniaturises and restores the main window; nothing without a platform.
    virtual long Hide() { return 0; }
    virtual long Show() { return 0; }
    // The application's four-character type code, '????' at first.
    virtual long MacType() { return m_nMacType; }
    virtual long SetMacType(long type) { return m_nMacType = type; }

    // The heartbeat: while it is stopped the idle step gives no heartbeats.
    virtual long IsBeating() const { return m_fBeating; }
    virtual void StartHeartbeat() { m_fBeating = 1; }
    virtual void StopHeartbeat() { m_fBeating = 0; }
    // The framework cursor follows the mouse at every idle step while the
    // cursor heartbeat runs: the main window's backdrop moves it (its answer
    // is given back; 0 without a main window or backdrop).
    virtual long CursorHeartbeat();
    virtual void StartCursorHeart() { m_fCursorHeart = 1; }
    virtual void StopCursorHeart() { m_fCursorHeart = 0; }

    // One idle step; the argument means nothing. First the cursor heartbeat
    // and, every 256th step, the collection of finished sounds; while
    // closing nothing more (0). Then the sockets' step when networking is
    // on. With the heartbeat stopped the answer is 2. Otherwise the
    // application's Heartbeat, then every window's rollover test, then every
    // window's Heartbeat, in list order: the first non-zero answer ends the
    // step and is given back; without a main window no window is visited.
    virtual long OnIdle(uint32_t);
    // When the idle step is next needed (CIdleBeat's answers), asked after a
    // step: at once while closing, while sounds are playing, while the
    // sockets are served or while the heartbeat is stopped; otherwise the
    // earliest of the application's heartbeat and every window's.
    virtual uint64_t IdleDue(uint64_t now);
    // The step of a nested loop that waits for the mouse: OnIdle, with its 2
    // (heartbeat stopped) made 0. The platform first dispatches one pending
    // mouse-up or drag event.
    virtual long AppHeartbeat();
    // Dispatches at most one pending mouse-up or drag event and leaves every
    // other event queued: the platform does it; 0.
    virtual long PumpMessage() { return 0; }
    // Waits until an event arrives or 10 ms have passed, dispatching
    // nothing, so that a loop waiting for a key or a button to change does
    // not spin; the platform does it. 0.
    virtual long WaitForEvent() { return 0; }
    // Lets the operating system repaint and move windows while long work
    // runs, and dispatches nothing: input stays queued and runs once the
    // work is over, so a click cannot start a second operation inside the
    // first. The platform does it; 0.
    virtual long PumpWindowEvents() { return 0; }
    // Runs the procedure on a pool thread and returns at once; the caller is
    // not told when it ends (a thread group waits). With multithreading off
    // it runs before this returns. 0; 22 without a pool; 5 when the job
    // cannot be made (the procedure has then not run).
    virtual long RunThread(void (*procedure)(void*), void* argument);
    virtual long RunThread(void (*procedure)(void*, void*), void* first, void* argument);
    // The platform's own event loop; without one there is nothing to run.
    virtual long Run() { return 0; }

    // --- Input state. The platform keeps the state of the buttons and keys
    // as its events arrive; without one nothing is down. ---
    // The primary button; the secondary button, or the primary button with
    // the Control key (a Control-click is a right click); the middle button.
    virtual long LButtonDown() const { return LButtonStillDown(); }
    virtual long RButtonDown() const { return RButtonStillDown(); }
    virtual long MButtonDown() const { return MButtonStillDown(); }
    virtual long LButtonStillDown() const { return 0; }
    virtual long RButtonStillDown() const { return 0; }
    virtual long MButtonStillDown() const { return 0; }
    // Any button at all.
    virtual long AnyButtonDown() const { return 0; }
    virtual long AnyButtonStillDown() const { return AnyButtonDown(); }
    virtual long ButtonDownsInQueue() const { return 0; }
    // Moves or a release of the pointer wait in the queue behind the one
    // being handled: a press loop has fallen behind the hand.
    virtual bool PointerMovesQueued() const { return false; }
    // The hand's clock, on CTimer's millisecond clock: when the hand made
    // the pointer input being handled. It is that event's own time, running
    // on as long as its handling takes, but never past the time of the next
    // event waiting in the queue (nor past now). A busy machine then
    // handles late what the hand did, but at the times the hand did it.
    // Without a platform, now.
    virtual uint64_t InputTime() const;
    // How long after the pointer event before it the hand made the one
    // being handled, in milliseconds; very long when not known.
    virtual uint64_t InputInterval() const { return UINT64_MAX; }
    // While held, a heartbeat serves the interface but hands on no pointer
    // move or release: a press loop's step (a tool laying a stretch of
    // paint) lets the interface run, and the hand's samples wait in the
    // queue for the loop to read each in turn, none passed over. Holds
    // nest.
    void HoldPointerInput(bool hold) { m_nPointerHolds += hold ? 1 : -1; }
    bool PointerInputHeld() const { return m_nPointerHolds > 0; }
    // The key-state codes: 9 Tab, 13 keypad Enter, 27 Escape, '0' to '9',
    // the letters (either case), 129 Shift, 130 Control, 131 and 132
    // Option, 133 Command, 134 Caps Lock, 136 and 137 Return, 140 Clear,
    // 141 forward delete, 142 delete, 143 Space, 144 to 147 right, left, up
    // and down, 148 Home, 149 End, 150 Page Up, 151 Page Down, 152 to 163 F1
    // to F12, 164 Help (Insert).
    // Non-zero while the key is down; any other code answers 0.
    virtual long IsKeyDown(uint32_t) const { return 0; }
    // Shift, Option and Command; the Command key plays the part of a
    // control key for the shortcuts, and IsMenuKeyDown is the Control key.
    virtual long IsShiftKeyDown() const { return IsKeyDown(kKeyShift); }
    virtual long IsCtrlKeyDown() const { return IsKeyDown(kKeyCommand); }
    virtual long IsAltKeyDown() const { return IsKeyDown(kKeyOption); }
    virtual long IsMenuKeyDown() const { return IsKeyDown(kKeyControl); }
    // The mouse in desktop coordinates, and moving it there (0).
    virtual gCPoint CursorLoc() const { return gCPoint(); }
    virtual long SetCursorLoc(gCPoint) { return 0; }
    // The colour shown at a desktop point, 0xFF000000 | red << 16 | green <<
    // 8 | blue: what an own window shows there, else what the screen service
    // can read of the desktop. 0 for a point on no screen (nothing is read
    // there), for a pixel nobody lets us read, and for one with alpha 0.
    virtual uint32_t GetScreenPixelAtPoint(long x, long y);
    uint32_t GetScreenPixelAtMouse();
    // The tablet's real-time stylus service has no counterpart on this
    // platform: there is nothing to flush and its button is never down.
    void FlushRTS() {}
    long IsRTSButtonDown() const { return 0; }

    enum
    {
        kKeyShift = 129,
        kKeyControl = 130,
        kKeyOption = 131,
        kKeyCommand = 133,
    };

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
    // A hook for the application's own cursor.
    virtual void DoCustomCursor() {}
    // A hook called while long work keeps the interface waiting.
    virtual void KeepAlive() {}


    // --- Message chain ---
    // Offers a message to this object's Message, then to the hub's targets
    // in the order they were added, then to the main window's root widget;
    // the first non-zero answer ends the chain and is returned.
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
    // A single image, through the platform (which can read images): here 2,
    // nothing exchanged.
    virtual long OSCopy(CImage* image);
    virtual long OSPaste(CImage* image);

    // Files dropped on the window or opened by the system; the application
    // takes them. 0.
    virtual long OSFilesDropped(const gCArray<gCString>& paths);

    // The application's sound playback and recording.
    virtual CPlatformAudioManager* PlatformAudioManager() { return &m_AudioManager; }
    // The tablet services, owned; made by the start-up's service step, null
    // until then.
    virtual CTabletServices* TabletServices() { return m_pTabletServices; }
    // Drops the queued key events; the platform does it.
    virtual void FlushKeyboard() {}
    // Drops the queued mouse-down, mouse-up, move and drag events (for the
    // tablet services' flush); the platform does it.
    virtual void FlushMouseEvents() {}
    // The key characters of the first key-down still queued, earlier
    // key-ups passed over; any other event in front of it ends the look
    // (false). The platform keeps the queue; without one nothing waits.
    virtual bool PeekQueuedKeyDown(std::u16string&) const { return false; }
    // Drops that key-down: true when there was one.
    virtual bool DropQueuedKeyDown() { return false; }
    // Whether any queued key-down gives one of the two framework key codes.
    virtual bool KeyDownQueued(uint32_t, uint32_t) const { return false; }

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
    CTCPAppSocketFace* NewSocket();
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
    long GiveSocketUniqueID(CTCPAppSocketFace* socket);
    // Called by a listening socket for every connection it accepts; the
    // registry owns the socket from then on. Asks IncomingConnection: 0 keeps
    // it; 1 refuses it (it goes at the next heartbeat) and is returned; any
    // other answer is returned as it is. 5 when it cannot be listed (it is
    // then deleted).
    long AddIncomingConnSocket(CTCPAppSocketFace* socket);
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

    virtual void PopupMenuClosed() {}
    // An error shown under a title looked up by its code; the application
    // overrides it. The framework's own does nothing and answers 0.
    virtual long ShowErrorMessage(long code, gCString message);
    // The user's language as the platform names it; -1 here.
    virtual long GetOSLanguageID() const { return -1; }
    // Settings of the machine and of the user: they persist through the
    // settings store instead, so each answers 10 and touches nothing.
    virtual long LocalMachineString(const gCString&, const gCString&, gCString&) { return 10; }
    virtual long LocalMachineUint32(const gCString&, const gCString&, uint32_t&) { return 10; }
    virtual long SetLocalMachineString(const gCString&, const gCString&, const gCString&) { return 10; }
    virtual long SetLocalMachineUint32(const gCString&, const gCString&, uint32_t) { return 10; }
    virtual long CurrentUserString(const gCString&, const gCString&, gCString&) { return 10; }
    virtual long CurrentUserUint32(const gCString&, const gCString&, uint32_t&) { return 10; }
    virtual long SetCurrentUserString(const gCString&, const gCString&, const gCString&) { return 10; }
    virtual long SetCurrentUserUint32(const gCString&, const gCString&, uint32_t) { return 10; }
    // The stylus in use, and its finger wheel, changed.
    virtual void StylusIDChanged(uint64_t) {}
    virtual void StylusFingerWheelChanged(float) {}
    // The operating system's count of processors.
    virtual long CalculateProcessorCount();
    // The application's own start-up with the paths of the documents to
    // open joined by '%': 0 on success.
    virtual long Initialize(gCString paths);
    // Runs after a failed Initialize: 0, nothing more to report.
    virtual long ExitInstance() { return 0; }
    virtual long Heartbeat() { return 0; }
    // When Heartbeat is next needed; an application that beats says so
    // itself, any other counts as needing every beat.
    virtual uint64_t HeartbeatDue(uint64_t) { return 0; }
    // Makes the main window for the root widget, which the window owns from
    // then on: a new window (5 when none can be made) becomes m_pMainWnd,
    // keeps the system's menu bar hidden when showMenuBar is 0, takes the
    // backdrop and is made by the window system (1 when it is not: the
    // backdrop is then detached and stays the caller's). Then the backdrop
    // builds its interface (its failure detaches it and is answered), is
    // told that its window exists, and the window is shown. `extra` and the
    // title (the backdrop's resource name when none is given) go to the
    // window, which ignores them: the caller titles it. Asked for 0 x 0, the
    // size form takes the backdrop's positioner size, then makes nothing on
    // this platform; the position form takes CWindowBase::MakeWindow's.
    virtual long MakeWindow(CBackdropFace* backdrop, long extra, long width, long height, const char* title,
                            long showMenuBar);
    virtual long MakeWindow(CBackdropFace* backdrop, long extra, long flags, gCRPoint size, gCRPoint position,
                            const char* title, long showMenuBar);
    // A new window of the application's main window class; null without a
    // platform or when memory runs out.
    virtual CWindowBase* NewWindow() { return nullptr; }
    virtual long PaintMessageQueued() { return 0; }
    // Opens the resource files and loads the string tables; the platform,
    // which owns them, does it. 0.
    virtual long InitResFile() { return 0; }
    // Counts the processors and makes the tablet services (once): 0, 5 when
    // they cannot be made, else their setup's answer.
    virtual long InitServices();
    // A forced shut-down and the next start after it.
    virtual long ForceShutdown(long) { return 0; }
    virtual long RecoverFromShutdown(long) { return 0; }

    // 0 not started, 1 initialising (and after a failed start), 2 running.
    long GetStartupState() const { return m_nStartupState; }
    // The main window was closed while the start-up was still running (its
    // steps pump events): the quit waits until the start is complete, for
    // the start-up holds the window and its backdrop until then.
    long m_fQuitAfterStart = 0;

    // --- The window list ---
    // With add non-zero appends the window (0, or 5 when the list cannot
    // grow); with 0 removes every entry of it, last to first, and answers 0.
    static long WndChangeState(CWindowBase* window, long add);
    // Shows (hide 0) or hides every window but the main window, in list
    // order: the palettes follow the main window into and out of the dock.
    // 0.
    static long HidePalettes(long hide);
    // Appends {name read as 8-bit text, factory}: 0, or 5.
    static long RegisterFactory(const char* name, gCResourceObject* (*factory)());

    // --- Resources: the resource file, its index, the font resource file,
    // its index, the string table and the six pools. The files, indexes and
    // table are objects of the streams library, which the kernel does not
    // link: the platform's application class owns them, opens and loads them
    // in InitResFile and sets these pointers; null until then. ---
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

    CThreadPool* GetThreadPool() const { return m_pThreadPool; }
    const gCString& GetApplicationRoot() const { return m_csApplicationRoot; }
    const gCString& GetSupportRoot() const { return m_csSupportRoot; }

    static inline constinit CAppBase* m_pApp = nullptr;
    // The main window; null until one is made.
    static inline constinit CWindowBase* m_pMainWnd = nullptr;
    // Every live window, in the order they were made.
    static inline gCArray<CWindowBase*> m_awndWindows;
    // Filled by RegisterFactory, emptied by the destructor.
    static inline gCArray<SFactoryEntry> m_aObjectFactoryList;
    // How many parts work is split into for the pool; InitServices counts
    // the processors. When the switch is 0, RunThread and thread groups run
    // their jobs at once on the caller's thread. Both are read by workers
    // too, hence atomic.
    static inline constinit std::atomic<long> m_nProcessorCount{1};
    static inline constinit std::atomic<long> m_fMultiThreadEnabled{1};

    // The last push-button click, stamped by the buttons: calendar seconds,
    // the low 32 bits of the millisecond clock and the microsecond clock
    // (CTimer). Presses on guarded widgets shortly after it are dropped.
    int64_t m_nButtonClickSeconds = 0;
    uint32_t m_nButtonClickMilliSeconds = 0;
    uint64_t m_nButtonClickMicroSeconds = 0;

    // The key being handled came from the numeric keypad.
    long m_fNumericKeypad = 0;
    // The current shortcut manager; its setup sets it, its destructor
    // clears it.
    CShortcutManagerBase* m_pShortcutManager = nullptr;
    // The application's UI manager, not owned: the application class makes
    // and deletes it; interface objects register with it and the glue asks
    // it to end tooltips. A manager being destroyed clears it.
    CQK3UIManagerFace* m_pUIManager = nullptr;

protected:
    // The end of MakeWindow once the window system made the window.
    long CompleteWindow(CWindowBase* window);

    long m_nMacType = 0x3F3F3F3F;
    long m_fBeating = 0;
    long m_fClosing = 0;
    long m_nPointerHolds = 0;
    // 0 not started, 1 initialising, 2 running.
    long m_nStartupState = 0;
    long m_fSavedSystemCursorVisible = 1;
    long m_fSavedFenwixCursorVisible = 0;
    // Hides of the system cursor not yet undone.
    long m_nSystemCursorHideCount = 0;
    long m_fSystemCursorTemp = 0;
    long m_fCursorHeart = 1;
    // The folder that holds the resource folder, and the folder that holds
    // the installation; both end in '/', or are empty when not known.
    gCString m_csApplicationRoot;
    gCString m_csSupportRoot;
    gCString m_csResourceFolder;
    gCString m_csResourceFileName;
    gCString m_csStringFileName;
    // The font resource file's name in the resource folder; empty until the
    // start-up names it.
    gCString m_csFontFileName;
    CMessageHub m_Hub;
    CPlatformAudioManager m_AudioManager;
    // Idle steps so far; wraps.
    uint32_t m_nIdleTicks = 0;
    CTabletServices* m_pTabletServices = nullptr;
    long m_fNetworkingInitialised = 0;
    long m_fNetworkingActive = 0;
    gCArray<CTCPAppSocketFace*> m_aConnections;
    gCArray<CTCPAppSocketFace*> m_aListeners;
    CThreadPool* m_pThreadPool = nullptr;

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

// The text of a failed assertion, "Debug Assert: File:  <path>   Line: <n>"
// and a line feed, in g_GlobalErrorBuf as a length-prefixed string (at most
// 255 characters); answers the buffer. Each thread has a buffer of its own,
// so an assertion on a worker never overwrites the text another thread is
// reading; the answer stays valid until this thread's next DoAssert.
char* DoAssert(const char* path, unsigned long line);
extern thread_local char g_GlobalErrorBuf[300];
