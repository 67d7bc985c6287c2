#pragma once
#include "CAppBase.h"
#include "gCFile.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

// The application object's Qt side: the windows, the cursors, the image
// clipboard and the system's menu-bar state, over the Qt application that
// main makes before it. It owns the resource file with its index, the font
// resource file with its index and the string table, and hands them to the
// framework (CAppBase's resource pointers).
//
// INCOMPLETE: the start-up sequence (opening those files, the services, the
// main window through the application's MakeWindow), the idle timer, the
// input state, the screen pixels and the user's language come with the
// start-up work; the font manager and the text gamma table are started here
// once the rich-text library exists.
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

    void AppClosing() override {}
    // Marks the application closing, ends every window (the last made
    // first) and, the first time, asks the Qt application to quit.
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

protected:
    long m_fCommandKeyOverride = 0;
    long m_fMBarHidden = 0;
    long m_fMBarWasHidden = 0;
    long m_fEventTimerInstalled = 0;
    long m_fInIdle = 0;

    gCFile m_fileResource;
    gCStringTable m_StringTable;
    gCResourceIndex m_ResourceIndex;
    gCFile m_fileFont;
    gCResourceIndex m_FontIndex;
};
