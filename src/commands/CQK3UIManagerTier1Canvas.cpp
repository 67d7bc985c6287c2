// Tier 1's canvas commands: the view's zoom, resets and lighting, canvas
// presets and their categories, the flips held by a key, the colour behind
// the painting, and painting symmetry's switches.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CProjectInfo.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierSupport.h"
#include "CWindowBase.h"
#include "CommandIds.h"
#include "MessageIds.h"
#include "gCPoint.h"

using namespace tiercommands;

// Named, so that its helpers never meet another file's in a unity build.
namespace tier1canvas
{
constexpr uint32_t kCanvasResetScale = 0xB2DFA090;
constexpr uint32_t kCanvasResetRotation = 0xB2DFA091;
constexpr uint32_t kCanvasResetPosition = 0xB2DFA092;
constexpr uint32_t kCanvasResetAll = 0xB2DFA093;
constexpr uint32_t kShowCanvasMover = 0xB2DFA0BB;
constexpr long kCanvasMoverPanel = 128000;
constexpr uint32_t kAddCanvasPresetCategory = 0xB2DFA095;
constexpr uint32_t kAddPaperGrainCategory = 0xB2DFA096;
constexpr uint32_t kAddCanvasPreset = 0xB2DFA097;
constexpr uint32_t kCanvasTemporaryHFlip = 0xB2DFA098;
constexpr uint32_t kCanvasTemporaryVFlip = 0xB2DFA099;
constexpr uint32_t kSetBackgroundColour = 0xB2DFA09A;
constexpr uint32_t kToggleSymmetry = 0xB2DFA14E;
constexpr uint32_t kSymmetryRotate = 0xB2DFA150;
constexpr uint32_t kAddSymmetryAxis = 0xB2DFA154;
constexpr uint32_t kRemoveSymmetryAxis = 0xB2DFA155;
constexpr uint32_t kToggleSymmetryUI = 0xB2DFA156;
constexpr uint32_t kSetSymmetryState = 0xB2DFA1BD;
constexpr uint32_t kSetSymmetryAxisDrag = 0xB2DFA1C3;
// The symmetry kinds the menu chooses between, and the most axes it adds.
constexpr int32_t kSymmetryKindRotate = 3;
constexpr int32_t kSymmetryKindMirror = 4;
constexpr int32_t kMostSymmetryAxes = 12;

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

template <uint32_t Command, int32_t Kind> long SetSymmetryKind(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    int32_t kind = Kind;
    (void)ui.SetBackboneData(msgSymmetryKind, &ui, AddressOf(&kind)); // no symmetry: nothing changes
    ui.Script(Command);
    return 0;
}

// One axis more or fewer: a mirror's axes come in pairs, and at least two
// stay.
template <uint32_t Command, bool Add> long ChangeSymmetryAxes(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    int32_t n = 0, kind = 0;
    (void)ui.GetBackboneData(msgSymmetrySegments, &ui, AddressOf(&n)); // no symmetry: 0, left alone
    (void)ui.GetBackboneData(msgSymmetryKind, &ui, AddressOf(&kind));
    int32_t changed = n;
    if (kind == kSymmetryKindRotate)
        changed = Add ? n + 1 : (n >= 3 ? n - 1 : n);
    else if (kind == kSymmetryKindMirror)
        changed = Add ? n + 2 : (n >= 3 ? std::max(n - 2, 2) : n);
    changed = std::min(changed, kMostSymmetryAxes);
    if (changed != n)
        (void)ui.SetBackboneData(msgSymmetrySegments, &ui, AddressOf(&changed));
    ui.Script(Command);
    return 0;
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
} // namespace tier1canvas

long CQK3UIManager::ShowCategoryPrompt(uint32_t id)
{
    const gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    CQK3StringPromptSetup setup(int32_t(kCategoryNameTitleText), at, gCString(),
                                CQK3StringPromptSetup::kAnyText, gCString(), -1, 0);
    if (setup.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(cidPurposeKey), int64_t(id))))
        return 0; // no room for the purpose: no prompt rather than one whose answer goes nowhere
    // The name comes back to this manager, which makes the category.
    (void)ExecuteCommand(long(cidShowStringPrompt), AddressOf(&setup), this, 1);
    return 0;
}

CQK3UIManager::STierTable CQK3UIManager::Tier1CanvasCommands()
{
    static constexpr STierHandler kRows[] = {
        // The script writer leaves the zoom steps out: a script plays at
        // whatever zoom its player chose.
        {cidCanvasZoomIn, &SendAndRecord<cidCanvasZoomIn, msgZoomIn, EAbout::kManager>},
        {cidCanvasZoomOut, &SendAndRecord<cidCanvasZoomOut, msgZoomOut, EAbout::kManager>},
        {tier1canvas::kCanvasResetScale,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         {
             float actual = 1.0f;
             return tier1canvas::ChangeView(ui,
                               [&] {
                                   return ui.ExecuteTier2Command(cidCanvasSetZoomLevel,
                                                                 AddressOf(&actual), target);
                               });
         }},
        {tier1canvas::kCanvasResetRotation,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             float upright = 0.0f;
             (void)tier1canvas::ChangeView(
                 ui,
                 [&] { return ui.SetBackboneData(msgSetViewRotation, &ui, AddressOf(&upright)); });
             ui.Script(tier1canvas::kCanvasResetRotation);
             return 0L;
         }},
        {tier1canvas::kCanvasResetPosition, &tier1canvas::ResetPosition},
        {tier1canvas::kShowCanvasMover,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             // A panel that cannot be made or shown is told to the user by
             // ShowPanel; the command has done its part. The mover reports
             // to the interface, whoever asked for it.
             (void)ui.ShowPanel(tier1canvas::kCanvasMoverPanel, 0, nullptr, 1, 1, nullptr);
             return 0L;
         }},
        {tier1canvas::kCanvasResetAll, &SendAndRecord<tier1canvas::kCanvasResetAll, msgFitView, EAbout::kManager>},
        {cidCanvasToggleLighting,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             int32_t lit = 0;
             (void)ui.GetBackboneData(msgCanvasLighting, &ui, AddressOf(&lit)); // no painting: off
             int32_t toggled = lit ? 0 : 1;
             return ui.ExecuteTier2Command(cidSetCanvasLightingState, AddressOf(&toggled), &ui);
         }},
        {tier1canvas::kAddCanvasPresetCategory, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.ShowCategoryPrompt(tier1canvas::kAddCanvasPresetCategory); }},
        {tier1canvas::kAddPaperGrainCategory, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.ShowCategoryPrompt(tier1canvas::kAddPaperGrainCategory); }},
        // 0: no category chosen, the user's own.
        {tier1canvas::kAddCanvasPreset, [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         { return ui.ExecuteTier2Command(cidAddCanvasPresetForCategory, 0, target); }},
        {tier1canvas::kCanvasTemporaryHFlip,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.DoQuickCanvasFlip(tier1canvas::kCanvasTemporaryHFlip); // ends with the key
             return 0L;
         }},
        {tier1canvas::kCanvasTemporaryVFlip,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.DoQuickCanvasFlip(tier1canvas::kCanvasTemporaryVFlip);
             return 0L;
         }},
        {tier1canvas::kSetBackgroundColour, &tier1canvas::SetBackgroundColour},
        {tier1canvas::kToggleSymmetry, [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         { return ui.ExecuteTier2Command(tier1canvas::kSetSymmetryState, 0, &ui); }},
        {cidSymmetryMirror, &tier1canvas::SetSymmetryKind<cidSymmetryMirror, tier1canvas::kSymmetryKindMirror>},
        {tier1canvas::kSymmetryRotate, &tier1canvas::SetSymmetryKind<tier1canvas::kSymmetryRotate, tier1canvas::kSymmetryKindRotate>},
        {tier1canvas::kAddSymmetryAxis, &tier1canvas::ChangeSymmetryAxes<tier1canvas::kAddSymmetryAxis, true>},
        {tier1canvas::kRemoveSymmetryAxis, &tier1canvas::ChangeSymmetryAxes<tier1canvas::kRemoveSymmetryAxis, false>},
        {tier1canvas::kToggleSymmetryUI,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             int32_t shown = 0;
             (void)ui.GetBackboneData(msgSymmetryPuckShown, &ui, AddressOf(&shown)); // none: hidden
             int32_t toggled = shown ? 0 : 1;
             return ui.SetBackboneData(msgSymmetryPuckShown, &ui, AddressOf(&toggled));
         }},
        {cidAllowAxisDrag,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             int32_t editable = 0;
             (void)ui.GetBackboneData(msgSymmetryAxisDrag, &ui, AddressOf(&editable)); // none: fixed
             int32_t toggled = editable ? 0 : 1;
             (void)ui.ExecuteTier2Command(tier1canvas::kSetSymmetryAxisDrag, AddressOf(&toggled), &ui); // its failure is its own
             ui.Script(cidAllowAxisDrag);
             return 0L;
         }},
    };
    return {kRows, std::size(kRows)};
}
