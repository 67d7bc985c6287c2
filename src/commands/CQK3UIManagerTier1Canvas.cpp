// Tier 1's canvas commands: the view's zoom, resets and lighting, canvas
// presets and their categories, the flips held by a key, and the colour
// behind the painting.
#include <cmath>
#include <cstdint>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CProjectInfo.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierSupport.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "gCPoint.h"

using namespace tiercommands;

namespace
{
constexpr uint32_t kCanvasZoomIn = 0xB2DFA08E;
constexpr uint32_t kCanvasZoomOut = 0xB2DFA08F;
constexpr uint32_t kCanvasResetScale = 0xB2DFA090;
constexpr uint32_t kCanvasResetRotation = 0xB2DFA091;
constexpr uint32_t kCanvasResetPosition = 0xB2DFA092;
constexpr uint32_t kCanvasResetAll = 0xB2DFA093;
constexpr uint32_t kCanvasToggleLighting = 0xB2DFA094;
constexpr uint32_t kAddCanvasPresetCategory = 0xB2DFA095;
constexpr uint32_t kAddPaperGrainCategory = 0xB2DFA096;
constexpr uint32_t kAddCanvasPreset = 0xB2DFA097;
constexpr uint32_t kCanvasTemporaryHFlip = 0xB2DFA098;
constexpr uint32_t kCanvasTemporaryVFlip = 0xB2DFA099;
constexpr uint32_t kSetBackgroundColour = 0xB2DFA09A;

// The tier-2 commands they hand their value to.
constexpr uint32_t kCanvasSetZoomLevel = 0xB2DFA189;
constexpr uint32_t kSetCanvasLightingState = 0xB2DFA18B;
constexpr uint32_t kAddCanvasPresetForCategory = 0xB2DFA18D;

// The prompt and the key of the purpose its answer carries back.
constexpr long kShowStringPrompt = 0xB2DFA190;
constexpr int32_t kPromptCommandKey = int32_t(0xB2DFA1DA);

// The colour behind the painting when no current colour is answered.
constexpr uint32_t kDefaultBackground = 0xFF535353;

// A change of the view, with the stencils, the selection outline and the
// transform overlay out of the way while it happens.
template <class Change> long ChangeView(CQK3UIManager& ui, Change change)
{
    (void)ui.SetBackboneData(msgViewChange, &ui, 0);
    (void)ui.SetUIData(msgTransformOverlayVisible, &ui, 0);
    const long r = change();
    (void)ui.SetUIData(msgTransformOverlayVisible, &ui, 1);
    (void)ui.SetBackboneData(msgViewChange, &ui, 1);
    return r;
}

// The window's root widget: the main window's backdrop, else the manager's.
const CBackdropFace* RootWidget(CQK3UIManager& ui)
{
    if (CAppBase::m_pMainWnd)
        if (const CBackdropFace* root = CAppBase::m_pMainWnd->GetBackdrop())
            return root;
    return ui.Backdrop();
}

// The painting centred in the window at the present zoom.
long ResetPosition(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    float zoom = 1.0f;
    (void)ui.GetBackboneData(msgSetViewScale, &ui, AddressOf(&zoom)); // no view: 1 stays
    CProjectInfo* painting = nullptr;
    const long code = ui.GetBackboneData(msgGetProjectInfo, &ui, AddressOf(&painting));
    gCPoint corner(0, 0);
    const CBackdropFace* root = RootWidget(ui);
    if (!code && painting && root)
    {
        // Rounded first, then halved toward zero: a 1301-pixel root around
        // 500 pixels of painting leaves 801, so 400 to the left.
        corner.x =
            int32_t(std::lround(double(root->Width()) - double(painting->m_nWidth) * zoom) / 2);
        corner.y =
            int32_t(std::lround(double(root->Height()) - double(painting->m_nHeight) * zoom) / 2);
    }
    (void)ChangeView(ui,
                     [&] { return ui.SetBackboneData(msgSetViewOrigin, &ui, AddressOf(&corner)); });
    if (!code)
        ui.Script(kCanvasResetPosition);
    return code;
}

long SetBackgroundColour(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    CPixel colour(kDefaultBackground);
    (void)ui.GetBackboneData(msgMainColourPixel, &ui, AddressOf(&colour)); // unanswered: the grey
    if (CBackdrop* backdrop = ui.Backdrop())
    {
        backdrop->m_pxBackground = colour;
        (void)backdrop->InvalidateClient(1);
    }
    return 0;
}
} // namespace

long CQK3UIManager::ShowCategoryPrompt(uint32_t id)
{
    const gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    CQK3StringPromptSetup setup(int32_t(kCategoryNameTitleText), at, gCString(),
                                CQK3StringPromptSetup::kAnyText, gCString(), -1, 0);
    if (setup.m_aCustomData.Add(CQK3StringPromptCustomData(kPromptCommandKey, int64_t(id))))
        return 0; // no room for the purpose: no prompt rather than one whose answer goes nowhere
    // The name comes back to this manager, which makes the category.
    (void)ExecuteCommand(kShowStringPrompt, AddressOf(&setup), this, 1);
    return 0;
}

CQK3UIManager::STierTable CQK3UIManager::Tier1CanvasCommands()
{
    static constexpr STierHandler kRows[] = {
        // The script writer leaves the zoom steps out: a script plays at
        // whatever zoom its player chose.
        {kCanvasZoomIn,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.SetBackboneData(msgZoomIn, &ui, 0);
             ui.Script(kCanvasZoomIn);
             return 0L;
         }},
        {kCanvasZoomOut,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.SetBackboneData(msgZoomOut, &ui, 0);
             ui.Script(kCanvasZoomOut);
             return 0L;
         }},
        {kCanvasResetScale,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         {
             float actual = 1.0f;
             return ChangeView(ui,
                               [&] {
                                   return ui.ExecuteTier2Command(kCanvasSetZoomLevel,
                                                                 AddressOf(&actual), target);
                               });
         }},
        {kCanvasResetRotation,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             float upright = 0.0f;
             (void)ChangeView(
                 ui,
                 [&] { return ui.SetBackboneData(msgSetViewRotation, &ui, AddressOf(&upright)); });
             ui.Script(kCanvasResetRotation);
             return 0L;
         }},
        {kCanvasResetPosition, &ResetPosition},
        {kCanvasResetAll,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.SetBackboneData(msgFitView, &ui, 0);
             ui.Script(kCanvasResetAll);
             return 0L;
         }},
        {kCanvasToggleLighting,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             int32_t lit = 0;
             (void)ui.GetBackboneData(msgCanvasLighting, &ui, AddressOf(&lit)); // no painting: off
             int32_t toggled = lit ? 0 : 1;
             return ui.ExecuteTier2Command(kSetCanvasLightingState, AddressOf(&toggled), &ui);
         }},
        {kAddCanvasPresetCategory, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.ShowCategoryPrompt(kAddCanvasPresetCategory); }},
        {kAddPaperGrainCategory, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.ShowCategoryPrompt(kAddPaperGrainCategory); }},
        // 0: no category chosen, the user's own.
        {kAddCanvasPreset, [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         { return ui.ExecuteTier2Command(kAddCanvasPresetForCategory, 0, target); }},
        {kCanvasTemporaryHFlip,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.DoQuickCanvasFlip(kCanvasTemporaryHFlip); // ends with the key
             return 0L;
         }},
        {kCanvasTemporaryVFlip,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.DoQuickCanvasFlip(kCanvasTemporaryVFlip);
             return 0L;
         }},
        {kSetBackgroundColour, &SetBackgroundColour},
    };
    return {kRows, std::size(kRows)};
}
