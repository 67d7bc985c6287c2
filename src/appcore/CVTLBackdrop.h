#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "CBackdrop.h"
#include "CRandom.h"
#include "CTimer.h"
#include "CVTLBackdropFace.h"
#include "gCArray.h"
#include "gCRPoint.h"

class CImage;
class CImage8;
class gCStream;
class CQK3PaneFace;
class CRoRectWidget;
class CStartupUIManager;

// The root widget of the application's main window. Its tree (the canvas
// area 5, the transform overlay's and symmetry guide's hosts 100912 and
// 100913, the resize grip 54100 and the panel container 110000) comes from
// the "Pigmora" widget resource. Once the window exists it tells the
// backbone, hands the hosts out, takes the saved backdrop colour and titles
// the window; afterwards it follows the window's size with the edge map and
// the marquee bits other subsystems draw into, keeps the canvas view's point
// in place about the window centre, switches between a desktop-filling and
// a normal window, drives the grip, and relays presses for popups
// (CVTLBackdrop.cpp). Its keys, heartbeat, messages, refusal notice and
// footprints are in CVTLBackdropInput.cpp.
//
// The marquee's bounds are the selection fields of CVTLBackdropFace, which
// the canvas and the undo of a selection change already set.
//
// Interface thread only.
class CVTLBackdrop : public CBackdrop, public CVTLBackdropFace
{
public:
    // Widget ids of the tree and its parts.
    static constexpr uint32_t kInterfaceRootID = 5;
    static constexpr uint32_t kOverlayHostID = 100912;
    static constexpr uint32_t kSymmetryHostID = 100913;
    static constexpr uint32_t kResizeGripID = 54100;
    static constexpr uint32_t kPanelContainerID = 110000;
    static constexpr uint32_t kRightClickPanelID = 100903;
    static constexpr int32_t kOverlayImageA = 121000;
    static constexpr int32_t kOverlayImageB = 121001;
    // The refusal notice and its icon and text children.
    static constexpr int32_t kNoticeID = 151300;
    static constexpr uint32_t kNoticeIconID = 151302;
    static constexpr uint32_t kNoticeTextID = 151303;
    // The footprint and the first of its five colour images.
    static constexpr int32_t kFootprintImage = 54301;
    static constexpr int32_t kFirstFootColour = 54302;
    // The preferences record of the backdrop colour, and the window's
    // menu-bar record.
    static constexpr uint32_t kColourRecord = 0xFF0030A1;
    static constexpr uint32_t kMenuBarRecord = 0xFF003022;
    // Sent to the managers when the window changed size, with the address of
    // the old size (two longs).
    static constexpr uint32_t kWindowResized = 0xFF00105A;
    // The edge map was resized, to the interface.
    static constexpr uint32_t kEdgeMapResized = 0xFF0010A8;
    // Footprints on or off.
    static constexpr uint32_t kFootprints = 0xFF001088;
    // Offers a key to the backbone; 2 means taken.
    static constexpr uint32_t kOfferKey = 0xFF0010DC;
    // The command "Toggle Clear Canvas Mode".
    static constexpr uint32_t kClearCanvasCommand = 0xB2DFA0AE;
    // The selection tool's type.
    static constexpr long kSelectionTool = 4922;
    // The footprint walk's states.
    enum : long
    {
        kFootOff = 0,
        kFootWaiting = 1,
        kFootWalking = 2
    };

    // Widget rollover on; the footprints' generator seeded from the clock.
    CVTLBackdrop();
    // Detaches the overlay's and symmetry guide's hosts when a backbone
    // exists; the maps, the notice and the overlay images go with it.
    ~CVTLBackdrop() override;

    // --- Set-up and the window ---
    // Tells the backbone the window is there, sizes the canvas area to the
    // backdrop, hands out the hosts and the grip, takes the saved colour,
    // marks the interface ready and titles the window. 0, or 22 when child
    // 5, 100912 or 100913 is missing (the later steps then do not run).
    long SetupInterface() override;
    // The painting's name, or string 200 less its last character followed
    // by the version of string 100. Nothing without a main window.
    void UpdateWindowTitle();
    // At least 30 × 30; new edge map and marquee bits of that size; the
    // canvas point at the window centre kept in place; the managers told;
    // the saved window size updated while the window does not fill the
    // desktop. 0, the base resize's error, or 5 when a map cannot be had.
    long SetSize(long width, long height, long redraw) override;
    using CBackdrop::SetSize;
    // Fills the desktop, or back from it to a normal window. 0.
    long ToggleWindowSize();
    // The grip's left press: resizes the window with the pointer until the
    // button is up, never below 200 × 200. 0.
    static long OSXResizeClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);
    // The window's menu-bar-hidden flag from its record; anything else is
    // ignored. 0.
    long ReadPersistency(long id, gCStream* file);
    // Hides (show 0) or shows again the panes and the grip for a moment. 0.
    long SetBaseUIVisibility(long show, long mode, long redraw);
    // The edge map grown (or, with force, shrunk) to the size, never below
    // the backdrop's. 0; 24 when it cannot be made; the resize's error.
    long ProcessScriptSetEdgeMapSize(long width, long height, long force);
    // Child 110000, or null.
    CWidget* PanelContainer();
    // A popup's press outside itself becomes a real press here (0xF0000005
    // left, 0xF0000006 middle, 0xF0000007 right; the point in desktop
    // coordinates): the press's result; 0 for other messages.
    long TriggerClickEvent(long message, gCPoint point);
    // 1 over the canvas area, or over widget 100903 with user datum 0 set.
    long DisableRightClickHelper() override;

    // --- Input and feedback (CVTLBackdropInput.cpp) ---
    long KeyDown(CWidget*& handled, uint32_t key) override;
    long Heartbeat() override;
    // Footprints beat; the cursor manager is told the widget under the
    // pointer until it has heard the latest (the pointer moves by events).
    uint64_t HeartbeatDue(uint64_t now) override;
    long PassHeartbeat() override;
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    // Shows the refusal notice for the reason message unless it shows
    // already. 0.
    long ShowNoPaintIcon(long message);
    // The notice's fade. 0.
    static long PanelNoticeHeart(void* context, CWidget* widget);
    // One step of the footprints.
    void DoFeet();
    // The canvas asks whether the footprints walk, and stops them with a
    // press.
    long ShowingFootprints() const override { return m_nFootprintState != kFootOff; }
    void ResetFootprints() override;

    // --- Parts ---
    CWidget* m_pInterfaceRoot = nullptr;
    std::unique_ptr<CImage8> m_pEdgeMap;
    std::unique_ptr<CImage> m_pMarqueeBits;
    CWidget* m_pResizeGrip = nullptr;
    // Footprints.
    long m_nFootprintState = kFootOff;
    CTimer m_timFootprints;
    CTimer m_timFootprintStep;
    gCRPoint m_ptFootStart;
    gCRPoint m_ptFootEnd;
    float m_rFootProgress = 0.0f;
    CRandom m_rndFootprints;
    long m_nFootColour = kFirstFootColour;
    // A child once made.
    CRoRectWidget* m_pNotice = nullptr;
    // Not owned; nothing registers panes yet.
    gCArray<CQK3PaneFace*> m_aPanes;
    gCArray<CQK3PaneFace*> m_aHiddenPanes;
    // Not owned: the UI module at set-up.
    CStartupUIManager* m_pUIManager = nullptr;
    // The overlay's handle images, kept here while the overlay uses them.
    std::unique_ptr<CImage> m_imOverlayA;
    std::unique_ptr<CImage> m_imOverlayB;

    // The accumulators of the view keys between key events (0 otherwise).
    static inline float m_rRotateKeys = 0.0f;
    static inline float m_rZoomKeys = 0.0f;

protected:
    // Where the operating system's pieces come in, so that tests can
    // stand in for them.
    // The next queued key-down's characters when one is waiting at the head
    // of the input queue (key-ups of earlier presses skipped): true.
    virtual bool PeekQueuedKeyDown(std::u16string& keys);
    // Removes that key-down from the queue.
    virtual void DropQueuedKeyDown();
    // Whether any queued key-down is one of the two keys.
    virtual bool KeyDownQueued(uint32_t first, uint32_t second);
    // Stops voice-note playback and recording.
    virtual void StopVoiceNotes();
    // Any modifier key down.
    virtual bool ModifierDown();

private:
    long RotateKeys(uint32_t key);
    long ZoomKeys(uint32_t key);
    long PanKeys(uint32_t key);
    void RecordViewTransform();
    // The pixel colour of the footprint at a window point.
    CPixel FootColour(const gCRPoint& point, CImage* colours);
    // A field of an application string, "" when it is missing.
    static gCString AppText(uint32_t id, long field);
    CTimer m_timRollover;
    // The rollover changes (CBackdropFace::RolloverChanges) the cursor
    // manager was last told with; told once at least.
    uint32_t m_nCursorRolloverTold = 0;
    bool m_fCursorRolloverTold = false;
};
