#pragma once
#include <cstdint>
#include <memory>

#include "CQK3SpotlightAnnotationEditorFace.h"
#include "CLifeToken.h"
#include "CQK2Control.h"
#include "CQK3SpotlightData.h"
#include "gCArray.h"
#include "gCCmdTarget.h"

class CWidget;

// The spotlight editor a recording author places a canvas highlight with:
// a root over the main window's backdrop holding the centre handle, the
// radius grip and a bar of OK, Cancel and the colour (black or white). OK
// records the highlight as a CanvasHighlight line; Cancel brings back the
// highlight that showed before, or removes a new one. The recording
// resumes unless it was paused before. The UI manager keeps one and shows
// it for each highlight.
class CQK3SpotlightAnnotationEditor : public gCCmdTarget, public CQK3SpotlightAnnotationEditorFace
{
public:
    static constexpr int32_t kRootID = 140200;
    static constexpr int32_t kHandleID = 140128;
    static constexpr int32_t kGripID = 140201;
    static constexpr int32_t kButtonBarID = 140205;
    static constexpr int32_t kAcceptID = 140206;
    static constexpr int32_t kCancelID = 140207;
    static constexpr int32_t kColourID = 140208;
    static constexpr uint32_t kAcceptText = 130071;
    static constexpr uint32_t kCancelText = 130070;
    static constexpr uint32_t kColourText = 130050;
    // The colour menu and its items.
    static constexpr int32_t kColourMenu = 140209;
    static constexpr uint32_t kWhiteItem = 0xB2D06075;
    static constexpr uint32_t kBlackItem = 0xB2D06076;
    static constexpr uint32_t kBlack = 0xFF000000u;
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;
    // A radius below this is not taken.
    static constexpr float kMinRadius = 50.0f;

    CQK3SpotlightAnnotationEditor();
    ~CQK3SpotlightAnnotationEditor() override;

    // The root from resource 140200 in the main backdrop, hidden, with its
    // controls: 0, or 24 when it cannot be made. Without a backdrop (no
    // window) the editor works without widgets.
    long SetupRoot(gCCmdTarget* target, CWidget* parent, int64_t value) override;
    // 6 without a canvas, 24 without the record. Shows the record's
    // highlight (a new one at the middle of the view, radius 100) and the
    // editor over it, every other panel hidden.
    long ShowEditor(const void* spotlight) override;
    // Hides the editor: accept records the highlight, cancel restores what
    // showed before; the recording resumes unless it was paused before.
    void HideEditor(long accept) override;
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    // Enter and Return accept, Escape cancels: claimed, answering 0.
    static long RootKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key);

    // The working highlight.
    float CentreX() const { return m_rCentreX; }
    float CentreY() const { return m_rCentreY; }
    float Radius() const { return m_rRadius; }
    uint32_t Colour() const { return m_pxColour; }
    // A new radius, refused below kMinRadius: whether it was taken.
    bool SetRadius(float radius);
    // Black becomes white and white black, shown at once.
    void ToggleColour();
    // The colour button's menu at the button, the colour shown ticked: 0,
    // or the menu manager's failure (6 without one).
    long ShowColourMenu();
    // A choice from the colour menu: its colour, shown at once. 2 when the
    // menu is the editor's, else 0.
    long HandlePopupSelection(long menu, long item);
    bool Shown() const { return m_fShown; }

    // A press on the centre handle or the radius grip follows the pointer
    // until the button goes up: 2 (the press is the editor's), else 0.
    long HandleButtonDown(const CQK2Control* control);
    // The handle moves while its centre stays on the root; the highlight,
    // the grip and the bar follow it.
    void HandlePOIDrag();
    // The radius follows the grip's distance from the handle; below 50 the
    // grip stays.
    void HandleGripDrag();
    // The bar centred under the handle, the grip's distance below it (or
    // above); with `fit`, a bar that would leave the root goes to the other
    // side and a grip that left it is mirrored onto it. Animated, both
    // glide there.
    void UpdateButtonPos(long animate, long fit);
    CWidget* Root() const { return m_pRoot; }
    // The control of a widget id (kHandleID .. kColourID); null when it
    // could not be made.
    CQK2Control* Control(int32_t id) const { return CQK2Control::FindInList(m_aControls, id); }

private:
    void UpdateHighlight(long redraw);
    CWidget* Find(int32_t id) const;

    CWidget* m_pRoot = nullptr;
    gCArray<CQK2Control*> m_aControls;
    CQK3SpotlightData m_Data;
    float m_rCentreX = 0.0f;
    float m_rCentreY = 0.0f;
    float m_rRadius = 100.0f;
    uint32_t m_pxColour = kBlack;
    bool m_fShown = false;
    CLifeToken m_Life;
};
