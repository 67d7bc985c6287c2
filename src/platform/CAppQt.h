#pragma once
#include <memory>

#include "CAppBase.h"
#include "MessageIds.h"
#include "gCFile.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

class CQtPointerTracker;
struct SQtInputEvent;

// The application object's Qt side: the start-up sequence (MacMain), the
// idle step the application glue's timer drives (IdleTick), the input state
// the content views keep up to date, the framework's event queue of the
// nested loops (PumpMessage), the windows, the cursors, the image clipboard,
// screen pixels and the user's language, over the Qt application that main
// makes before it. It owns the resource file with its index, the font
// resource file with its index and the string table, and hands them to the
// framework (CAppBase's resource pointers). It starts the font manager and
// builds the text gamma tables (gamma 1.3) when it is made, and stops the
// font manager when it goes.
//
// This header names no Qt type, so that the program's application class
// derives from it without Qt. Main thread only.
class CAppQt : public CAppBase
{
public:
    CAppQt();
    // Forgets the string table and the indexes, closes the files and
    // releases the operating system's image type lists.
    ~CAppQt() override;

    // Documents opened while the application runs: data is the application
    // object and the value the address of a gCArray<gCString> of their
    // paths, valid for the time of the call. The application object answers
    // it by handing the paths to OSFilesDropped.
    static constexpr uint32_t kMsgOpenFiles = msgOpenFiles;
    // Bits of ModifierState: the keys as the framework names them. Command
    // is Qt's Ctrl, Option is Alt and Control is Meta.
    enum
    {
        kModCommand = 0x100,
        kModShift = 0x200,
        kModCapsLock = 0x400,
        kModOption = 0x800,
        kModControl = 0x1000,
    };
    // Bits of ButtonState.
    enum
    {
        kButtonPrimary = 1,
        kButtonSecondary = 2,
        kButtonMiddle = 4,
    };

    // --- Start-up ---
    // The whole start after launching, with the documents to open: the
    // resources (InitResFile), the services (InitServices), then the
    // application's Initialize with the paths joined by '%' (the list itself
    // stays in LaunchPaths, so that a name holding '%' is not split). 0 once
    // the application runs. A failure is reported and ends the application
    // (the Qt event loop returns 1): after a failed Initialize the main
    // window is destroyed and ExitInstance runs (its own failure reported
    // too); the start-up state stays 1. Answers the failure.
    long MacMain(const gCArray<gCString>& paths);
    const gCArray<gCString>& LaunchPaths() const { return m_aLaunchPaths; }
    static gCString JoinPaths(const gCArray<gCString>& paths);
    // Loads the operating system's image types, opens Resources/system.grf
    // under the application root and indexes it, appends Resources/system.gsf
    // to the string table with replacement when it exists, and indexes the
    // font resource file (system.grf unless named otherwise). A missing
    // system.grf answers 9; the other codes are those of the index and the
    // table.
    long InitResFile() override;
    // The message of the last start-up failure, for the report.
    const gCString& StartFailureDetail() const { return m_csStartFailure; }
    // Takes the paths of kMsgOpenFiles.
    long Message(uint32_t id, void* data, uint64_t value) override;

    // --- The idle timer and the event queue ---
    // One tick of the 0.01 s timer: the idle step, unless the timer is not
    // installed, a tick is still running or a nested loop is pumping; such
    // a tick is lost, not queued. Then the input events queued meanwhile are
    // dispatched. With askDue, the step's need of the next one (IdleDue) is
    // asked before the queue is dispatched; otherwise, and for a lost tick,
    // the answer is CIdleBeat::kNow.
    uint64_t IdleTick(bool askDue = false);
    // What the application needs, and at once while the platform holds
    // something a beat serves: events queued or pumped, a menu tracked, a
    // button or key held, the pointer somewhere else than at the last
    // question.
    uint64_t IdleDue(uint64_t now) override;
    long IsEventTimerInstalled() const { return m_fEventTimerInstalled; }
    void SetEventTimerInstalled(long installed) { m_fEventTimerInstalled = installed; }
    long IsInIdle() const { return m_fInIdle; }
    // Lets Qt deliver what is pending (into the framework's queue, nothing
    // dispatched), then dispatches the first queued mouse-up or drag event,
    // if any, unless pointer input is held; keys and every other event stay
    // queued. 0.
    long PumpMessage() override;
    // Serves Qt until an event arrives or 10 ms have passed; nothing is
    // dispatched from the framework's queue.
    long WaitForEvent() override;
    // Lets Qt deliver what is pending into the framework's queue and
    // dispatches none of it.
    long PumpWindowEvents() override;
    // PumpMessage; when nothing was dispatched, and no held pointer input
    // waits, waits for an event or 10 ms; then the idle step (its 2 made
    // 0).
    long AppHeartbeat() override;
    // Pumps and waits until the application closes; then AppClosing. 0.
    long Run() override;
    // Drops up to 200 queued key events.
    void FlushKeyboard() override;
    // Drops the mouse events queued before the next queued press (see
    // CQtEventQueue::DropMouseBeforeNextPress).
    void FlushMouseEvents() override;
    bool PeekQueuedKeyDown(std::u16string& keys) const override;
    bool DropQueuedKeyDown() override;
    bool KeyDownQueued(uint32_t first, uint32_t second) const override;

    // --- Input state, kept by the content views as Qt delivers events; the
    // buttons as the framework's queue dispatches the mouse events ---
    void SetButtonState(uint32_t buttons) { m_nButtonState = buttons; }
    // The mouse event about to be handled: its buttons become the
    // application's and its time (0: none) the hand's clock. While a press
    // is handled (its button held, or its handler still running), the
    // pointer is where the mouse events handled so far left it and the
    // modifiers are theirs: a busy machine handles a click after the hand
    // has gone on, and the release and the keys let go after it must not
    // turn it into a click elsewhere or a drag without its modifier.
    void TakePointerEvent(const SQtInputEvent& event);
    void SetModifierState(uint32_t modifiers) { m_nModifierState = modifiers; }
    // A modifier key went down or up: the live state, and a running press's
    // too when none of its mouse events waits in the queue before the key.
    void ModifierKeysChanged(uint32_t modifiers);
    // The modifiers held when the key being handled went down, answered
    // until it is handled or the handler pumps for newer events (a queued
    // Ctrl+Shift+Z is a redo, though Shift and Ctrl came up long ago).
    void HoldKeyModifiers(uint32_t modifiers);
    void LetGoKeyModifiers() { m_fKeyModifiersHeld = 0; }
    uint32_t ButtonState() const { return m_nButtonState; }
    uint32_t ModifierState() const { return m_nModifierState; }
    // A key of the key-state codes (see IsKeyDown) went down or up.
    void SetKeyState(uint32_t code, long down);
    // Every key up (the keyboard went to another application).
    void ReleaseAllKeys();
    // Every button up: the release went where it never reaches us (the
    // window holding the press was hidden, another application took the
    // pointer), and the loops that wait for it must still end. Mouse events
    // still queued no longer hold a button either.
    void ReleaseAllButtons();

    // The primary button without the Control key; the secondary button, or
    // the primary with the Control key; the middle button.
    long LButtonStillDown() const override;
    long RButtonStillDown() const override;
    long MButtonStillDown() const override;
    long AnyButtonDown() const override { return m_nButtonState != 0; }
    bool PointerMovesQueued() const override;
    uint64_t InputTime() const override;
    uint64_t InputInterval() const override { return m_nInputInterval; }
    long IsKeyDown(uint32_t code) const override;
    // The pointer in desktop coordinates, and warping it. The position is
    // followed through Qt's events rather than asked of the window system
    // each time (CQtPointerTracker); the idle step may take an answer a few
    // steps old where no event would tell of motion.
    gCPoint CursorLoc() const override;
    // The modifier bits the program answers with now (see TakePointerEvent
    // and HoldKeyModifiers).
    uint32_t HeldModifiers() const;
    // A press is being handled: its button held, or its handler running.
    bool PressInHand() const;
    long SetCursorLoc(gCPoint point) override;
    // How often the window system has been asked where the pointer is.
    long PointerQuestions() const;
    // What follows the pointer through Qt's events; null without a Qt GUI
    // application.
    CQtPointerTracker* PointerTracker() const;
    // What a window of this application shows at the desktop point.
    uint32_t GetScreenPixelAtPoint(long x, long y) override;
    // 1 while this application is the active one.
    virtual long IsFrontProcess();
    // The language the user prefers, as LanguageIDOf names it.
    long GetOSLanguageID() const override;
    // The id of a language identifier ("de_AT", "zh-Hant", "pt-BR"): its
    // language (and script) before any region, lower-cased, looked up in
    // the framework's table: 0 English, 1 French, 2 German, 3 Italian, 4
    // Spanish, 5 Dutch, 6 Russian, 7 Chinese (Simplified), 8 Chinese
    // (Traditional), 9 Japanese, 15 Korean; anything else -1.
    static long LanguageIDOf(const gCString& identifier);
    // The system's raw events: none reach the application on this platform.
    virtual long PlatformMessage(void*, void*, void*) { return 0; }

    void AppClosing() override {}
    // Marks the application closing, ends every window (the last made
    // first) and, the first time, asks for the application's termination
    // (through the application glue, which asks DoOSShutDown).
    void DoSystemQuit() override;
    // The main window goes to the dock and comes back. 0.
    long Hide() override;
    long Show() override;

    // The system cursor is hidden as often as it is hidden and shown again
    // by one ShowSystemCursor, which also hides the framework cursor of the
    // main window's backdrop when that is showing.
    long IsSystemCursorVisible() const override { return m_nSystemCursorHideCount == 0; }
    void HideSystemCursor() override { LowLevelCursorVisible(0); }
    void ShowSystemCursor() override;
    // The framework cursor, a widget of the main window's backdrop: nothing
    // (or 0) without one.
    long IsFenwixCursorVisible() const override;
    void HideFenwixCursor() override;
    void ShowFenwixCursor() override;

    using CAppBase::OSCopy;
    using CAppBase::OSPaste;
    // A 32-bit image to the clipboard (as PNG). 0; 2 for a null, empty,
    // compressed or not 32-bit image, or when nothing could be put there.
    long OSCopy(CImage* image) override;
    // Sizes and fills the image from the clipboard, colours not weighted by
    // alpha. 0; 2 for a null image or when the clipboard holds no image; the
    // decoder's code when the image is unreadable.
    long OSPaste(CImage* image) override;

    // A CAppWindow; null when memory runs out.
    CWindowBase* NewWindow() override;

    // With 0 hides the system cursor once more; otherwise shows it, however
    // often it was hidden.
    virtual void LowLevelCursorVisible(long show);
    // The system's menu bar for a full-screen main window that allows it:
    // there is no system-wide menu bar on this platform, so hiding it means
    // fitting the main window to its whole screen. Both answer 1.
    virtual long HideMBar();
    virtual long ShowMBar();
    virtual long ToggleMBar();
    virtual long MBarHidden() { return m_fMBarHidden; }
    virtual long MBarWasHidden() { return m_fMBarWasHidden; }
    virtual long SetMBarWasHidden(long hidden) { return m_fMBarWasHidden = hidden; }

    // Asks the application object, when there is one, for a forced
    // shut-down.
    static void CrashHandler();

    // The count of menus being tracked; the application class keeps it.
    long m_nMenuTrackingCount = 0;

protected:
    // Ends the application after a failed start: closing, every window
    // destroyed, no more idle steps, and the Qt event loop asked to return 1.
    void EndFailedStart();

    long m_fKeyModifiersHeld = 0;
    uint32_t m_nKeyModifiers = 0;
    long m_fMBarHidden = 0;
    long m_fMBarWasHidden = 0;
    long m_fEventTimerInstalled = 0;
    long m_fInIdle = 0;

    uint32_t m_nButtonState = 0;
    // The time of the mouse event being handled (0: none yet) and when its
    // handling began, on CTimer's clock.
    uint64_t m_nEventTime = 0;
    uint64_t m_nEventTakenAt = 0;
    uint64_t m_nInputInterval = UINT64_MAX;
    uint32_t m_nModifierState = 0;
    // What the mouse events handled so far left (TakePointerEvent).
    long m_fPointerTaken = 0;
    gCPoint m_ptTakenPointer;
    uint32_t m_nTakenModifiers = 0;
    // Indexed by the key-state codes; letters under their capitals.
    uint8_t m_aKeysDown[256] = {};
    // Where IdleDue last saw the pointer.
    gCPoint m_ptDuePointer;
    bool m_fDuePointerSeen = false;
    long m_fLastPumpDispatched = 0;
    gCArray<gCString> m_aLaunchPaths;
    // Made with the Qt application it watches (or when first needed).
    mutable std::unique_ptr<CQtPointerTracker> m_pPointer;
    gCString m_csStartFailure;

    gCFile m_fileResource;
    gCStringTable m_StringTable;
    gCResourceIndex m_ResourceIndex;
    gCFile m_fileFont;
    gCResourceIndex m_FontIndex;
};
