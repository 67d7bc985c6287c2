/*
 * Builds the navigator from the widgets found under its root and keeps its zoom text, rotation
 * text and dial in step with the view. LocalSetup binds the controls and prepares the dial's
 * picture, PrepareForShow reads scale and rotation from the canvas, and from then on view messages
 * refresh the texts while the pane is visible. The dial has two drivers: UpdateRotateIndicator
 * when the view turns, and the heartbeat when the pointer changes the highlight. Both redraw the
 * same picture in place through RedrawScale and share the highlight level kept in the dial's user
 * data 0.
 */
#include "CQK3CanvasMoverPane.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "CAppBase.h"
#include "CColourSpace.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CQK2Button.h"
#include "CQK2Control.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CTimeStep.h"
#include "CTxWidget.h"
#include "CWidgetEffectGradient.h"
#include "MessageIds.h"
#include "PaneLookups.h"
#include "PodPaneSupport.h"
#include "gCMaths.h"
#include "gCStringTable.h"

using panelookup::Address;
using panelookup::At;

namespace moverpane
{
// The opacity of the dial's shading.
constexpr long kShadingOpacity = 25;
// A scale no larger than this asks the canvas for the scale.
constexpr float kAskScale = -9999.0f;
// The accent a panel colour too dark or too grey gives way to.
constexpr uint32_t kPlainAccent = 0xFFD0D0D0;
// Lightness and saturation must both lie above this for the panel colour to serve as the accent.
constexpr float kLeastAccent = 0.2f;

// The field of a string of the table; empty without a table.
gCString Field(uint32_t id, long field)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, field) : gCString();
}

// The controls of the pane, in the order they are made, and how each looks
// under the pointer.
struct SControl
{
    int32_t m_nID;
    float m_rRollover;
    // 0 is a real value here, the button that turns the view upright, so -1 has to mark the other
    // controls.
    int32_t m_nTurnDegrees; // -1: no quarter-turn button
};
constexpr SControl kControls[] = {
    {CQK3CanvasMoverPane::kZoomControlID, 240.0f, -1}, {CQK3CanvasMoverPane::kZoomInID, 240.0f, -1},
    {CQK3CanvasMoverPane::kPanControlID, 240.0f, -1},  {CQK3CanvasMoverPane::kZoomOutID, 240.0f, -1},
    {CQK3CanvasMoverPane::kTurn90ID, 200.0f, 90},      {CQK3CanvasMoverPane::kTurn180ID, 200.0f, 180},
    {CQK3CanvasMoverPane::kTurn270ID, 200.0f, 270},    {CQK3CanvasMoverPane::kTurn0ID, 200.0f, 0},
    {CQK3CanvasMoverPane::kRotationTextID, 240.0f, -1},
};
} // namespace moverpane

CQK3CanvasMoverPane::CQK3CanvasMoverPane()
    : m_pHighlight(std::make_unique<CTimeStep>(0.0f, 1.0f, 40.0f, 0.1f, 1))
{
    m_nPanelID = kPanelID;
    m_nPersistencyID = kPersistencyID;
    // The pane has its own close box and no title.
    m_fTitleBar = 0;
    m_fCloseButton = 0;
}

CQK3CanvasMoverPane::~CQK3CanvasMoverPane()
{
    // The array holds plain pointers to controls that LocalSetup made with new, so each is deleted
    // before the array is emptied.
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        delete m_aControls[k];
    m_aControls.RemoveAll();
}

CPixel CQK3CanvasMoverPane::PanelColour() const
{
    CQK3UIManagerFace* ui = UIManager();
    return CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu);
}

// Null is an ordinary answer: LocalSetup makes controls only for the widgets it finds, so callers
// have to check.
CQK2Control* CQK3CanvasMoverPane::Control(long id) const
{
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        if (m_aControls[k] && m_aControls[k]->ID() == id)
            return m_aControls[k];
    return nullptr;
}

// --- Set-up ---

long CQK3CanvasMoverPane::LocalSetup(int64_t)
{
    if (!m_pRoot)
        return 24;
    CAppBase* app = CAppBase::m_pApp;
    if (m_pPlatter && app)
        if (CImage* background =
                CImage::CreateSharedFromRes(kBackgroundImage, app->GetResourceFile(), app->GetResourceIndex()))
            (void)m_pPlatter->SetImage(background, 0, 0);

    // Takes over the control in every case: it ends up in m_aControls, or it is deleted here when
    // its widget is missing, its set-up fails or the array cannot take it. The caller must not use
    // the pointer afterwards.
    auto bind = [&](CQK2Control* control, int32_t id)
    {
        CWidget* widget = m_pRoot->FindByID(uint32_t(id));
        if (!widget || control->SetupRoot(widget, this, 0, -1) || m_aControls.Add(control))
        {
            delete control;
            return;
        }
    };
    if (m_pRoot->FindByID(uint32_t(kCloseID)))
    {
        auto* close = new CQK3PushButton;
        close->m_fAutomaticSkin = 0;
        bind(close, kCloseID);
    }
    for (const moverpane::SControl& row : moverpane::kControls)
    {
        if (!m_pRoot->FindByID(uint32_t(row.m_nID)))
            continue;
        auto* button = new CQK2Button;
        button->m_rIdleOpacity = 255.0f;
        button->m_rRolloverOpacity = row.m_rRollover;
        button->m_rStepTime = 1.0f;
        button->m_fRolloverHighlight = 1;
        // The tooltip is put together from the table's text, the number and the degree suffix, so
        // one string serves all four buttons.
        if (row.m_nTurnDegrees >= 0)
        {
            gCString tip = moverpane::Field(kTurnTipText, 0);
            tip += long(row.m_nTurnDegrees);
            tip += moverpane::Field(kDegreesText, 2);
            button->SetTipID(-1);
            button->SetTipString(tip);
        }
        bind(button, row.m_nID);
    }
    // The zoom text is looked up inside its holder, not from the root. A missing text leaves a
    // null pointer, which the indicator methods accept.
    if (CWidget* holder = m_pRoot->FindByID(uint32_t(kZoomTextHolderID)))
        m_pZoomText = dynamic_cast<CTxWidget*>(holder->FindByID(uint32_t(kZoomTextID)));
    m_pRotateText = dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kRotationTextID)));

    m_pDial = dynamic_cast<CImWidget*>(m_pRoot->FindByID(uint32_t(kDialID)));
    if (m_pDial)
    {
        // The dial draws on a picture of its own, of its size.
        const int32_t w = m_pDial->Width(), h = m_pDial->Height();
        CImage* picture = m_pDial->Image();
        // The mask and the scale are written straight into the pixels, so a picture owned by the
        // resource pool cannot be used, nor one whose size differs from the widget's.
        if (!picture || picture->IsPoolOwned() || picture->GetWidth() != w || picture->GetHeight() != h)
        {
            std::unique_ptr<CImage> own(new CImage(w, h));
            if (!own || !own->HasPixels() || m_pDial->SetImage(own.get(), 0, 0))
                return 5;
            // Released only after SetImage has accepted the picture; on the failure path above,
            // the unique_ptr still frees it.
            picture = own.release();
        }
        // The mask has to come before the scale: DoGradeLines recolours only pixels that are not
        // fully transparent, so the ring's alpha decides where the colour goes.
        if (long r = AlphaCircle(picture, kRingOuter, kRingInner))
            return r;
        (void)m_pDial->AlphaChanged(0);
        auto shading = std::make_unique<CWidgetEffectGradient>();
        shading->Gradient().SetColourAtIndex(0, CPixel(0xFFFFFFFFu));
        shading->Gradient().SetColourAtIndex(1, CPixel(0xFF000000u));
        (void)shading->GradientChanged(0);
        (void)shading->SetOpacity(moverpane::kShadingOpacity, 0);
        // The effect is let go only when the widget took it (0); otherwise the unique_ptr deletes
        // it.
        if (m_pDial->AddEffectO(shading.get(), 0, 0) == 0)
            (void)shading.release();
        // Drawn upright and idle for now; PrepareForShow draws the canvas's real rotation.
        if (long r = DoGradeLines(picture, kRingInner, 0.0f, CPixel(kIdleColour)))
            return r;
        (void)m_pDial->SetButtonDownL(&RingProc, this);
        (void)m_pDial->SetHeartbeat(&RingHeartbeatProc, this);
        (void)m_pDial->SetUserData(0, 0);
    }
    // A full change of the highlight takes 255 ms.
    m_pHighlight->m_rStart = m_pHighlight->m_rCurrent = m_pHighlight->m_rEnd = 0.0f;
    m_pHighlight->m_rStepInterval = 1.0f;
    m_pHighlight->m_rStepSize = 1.0f;
    return UpdatePanelStyle(PanelColour(), 0);
}

long CQK3CanvasMoverPane::UpdatePlatterContents()
{
    return m_pXForm ? m_pXForm->DoPostConstruction(0) : 0;
}

long CQK3CanvasMoverPane::PrepareForShow(long, long, int64_t)
{
    (void)ResetAnimations();
    (void)UpdateZoomIndicator(moverpane::kAskScale, 0);
    if (long r = UpdateRotateIndicator(-1.0f, 0))
        return r;
    float turns = 0.0f;
    (void)GetBackboneData(msgSetViewRotation, this, At(&turns)); // no canvas: upright
    // UpdateRotateIndicator colours the scale by the highlight level left in the dial, so the
    // scale is drawn once more in the idle colour for a fresh showing.
    if (long r = RedrawScale(turns, CPixel(kIdleColour)))
        return r;
    return UpdatePanelStyle(PanelColour(), 0);
}

long CQK3CanvasMoverPane::ResetAnimations()
{
    CQK2Control::ResetAnimationsOf(m_aControls);
    return 0;
}

long CQK3CanvasMoverPane::UpdatePanelStyle(CPixel colour, long redraw)
{
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        if (m_aControls[k])
            (void)m_aControls[k]->UpdateCustomColourItems(colour, 0);
    float hue = 0.0f, lightness = 0.0f, saturation = 0.0f;
    CColourSpace::RGBtoHLS(float(colour.R()) / 255.0f, float(colour.G()) / 255.0f, float(colour.B()) / 255.0f, hue,
                           lightness, saturation);
    // Both values must pass. The grey 0xFF808080 has a lightness of about 0.5 but a saturation of
    // 0, so it gives way to the plain accent; a nearly black colour fails on lightness.
    m_pxAccent = lightness > moverpane::kLeastAccent && saturation > moverpane::kLeastAccent
                     ? colour
                     : CPixel(moverpane::kPlainAccent);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// --- Messages ---

long CQK3CanvasMoverPane::ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag)
{
    switch (id)
    {
    case msgCreateProject:
    case msgFitView:
        // A hidden pane skips the update, since PrepareForShow reads both values again. The zoom
        // text is set without a redraw because the rotation update after it invalidates the whole
        // pane.
        if (flag && Visible())
        {
            (void)UpdateZoomIndicator(moverpane::kAskScale, 0);
            (void)UpdateRotateIndicator(-1.0f, 1);
        }
        return 0;
    case msgControlPressed:
        // The result is passed on, unlike that of a click, because 2 tells the sender that the
        // press was used up.
        return HandleButtonDown(static_cast<CQK2Control*>(const_cast<void*>(data)));
    case msgControlClicked:
        (void)HandleButton(static_cast<CQK2Control*>(const_cast<void*>(data)));
        return 0;
    case msgPromptAccepted:
        return TakePromptAnswer(static_cast<const CQK3PromptPane*>(data), Address<const gCString>(value));
    case msgSetViewScale:
        // The value is the address of a float, so 0 must be ruled out before it is read.
        if (flag && value && Visible())
            (void)UpdateZoomIndicator(*Address<const float>(value), 1);
        return 0;
    case msgSetViewRotation:
        if (flag && value && Visible())
            (void)UpdateRotateIndicator(*Address<const float>(value), 1);
        return 0;
    default:
        return 0;
    }
}

// --- The indicators ---

long CQK3CanvasMoverPane::ZoomPercent(float scale)
{
    // Infinity and NaN are replaced by the least scale before the comparison, so both show as 5
    // and not as 800. A scale of 0.02 also shows 5, and 2.5 shows 250.
    const float shown = std::max(std::isfinite(scale) ? scale : kLeastScale, kLeastScale);
    return shown >= kMostScale ? 800 : RoundFloatToLong(shown * 100.0f);
}

long CQK3CanvasMoverPane::RotationDegrees(float turns)
{
    const long degrees = RoundFloatToLong(NormalTurns(turns) * 360.0f);
    // Rounding can reach a full turn although NormalTurns stays below 1: 0.999 turns is 359.64
    // degrees, which rounds to 360 and is shown as 0. A turn of -0.25 shows 270.
    return degrees == 360 ? 0 : degrees;
}

gCString CQK3CanvasMoverPane::ZoomText(float scale) const
{
    gCString text;
    text += ZoomPercent(scale);
    text += moverpane::Field(kPercentText, 0);
    return text;
}

gCString CQK3CanvasMoverPane::RotationText(float turns) const
{
    gCString text;
    text += RotationDegrees(turns);
    text += moverpane::Field(kDegreesText, 2);
    return text;
}

bool CQK3CanvasMoverPane::ReadNumber(const gCString& text, double& value)
{
    gCString trimmed = text;
    trimmed.Trim(gCString(u" \t\r\n"));
    // Parsing alone is not enough, as the number must also be finite. The value counts only when
    // the result is true.
    return podpane::ParseDecimal(trimmed, value) && std::isfinite(value);
}

long CQK3CanvasMoverPane::UpdateZoomIndicator(float scale, long redraw)
{
    if (!m_pZoomText)
        return 0;
    // Any scale at or below the marker asks the canvas. The answer's code is ignored, so the
    // preset 1.0 stands when nothing fills it in.
    if (scale <= moverpane::kAskScale)
    {
        scale = 1.0f;
        (void)GetBackboneData(msgSetViewScale, this, At(&scale)); // no canvas: 100 %
    }
    (void)m_pZoomText->SetText(ZoomText(scale), 1, redraw);
    return 0;
}

CPixel CQK3CanvasMoverPane::HighlightColour(CPixel base, uint32_t level)
{
    // Stretches the level from 0..255 to a weight of 0..256: 128 stays 128 and 255 becomes 256.
    // The cap comes first, so a larger level counts as 255.
    return CPixel::LerpPixel256(CPixel(kIdleColour), TickColour(base), std::min(level, 255u) * 256 / 255);
}

long CQK3CanvasMoverPane::UpdateRotateIndicator(float turns, long redraw)
{
    if (!m_pRotateText)
        return 0;
    // Only exactly -1 asks the canvas. Other negative rotations are real ones and are normalised
    // below, so -0.25 becomes 0.75.
    if (turns == -1.0f)
    {
        turns = 0.0f;
        (void)GetBackboneData(msgSetViewRotation, this, At(&turns)); // no canvas: upright
    }
    turns = NormalTurns(turns);
    (void)m_pRotateText->SetText(RotationText(turns), 1, 0);
    // Reuses the level the heartbeat stored last, so turning the view does not drop the highlight
    // while the pointer is on the dial.
    const uint32_t level = m_pDial ? m_pDial->GetUserData(0) : 0;
    if (long r = RedrawScale(turns, HighlightColour(PanelColour(), level)))
        return r;
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK3CanvasMoverPane::RedrawScale(float turns, CPixel colour)
{
    if (!m_pDial || !m_pDial->Image())
        return 0;
    // The picture keeps its alpha from set-up, so it can be redrawn in place for each new rotation
    // or colour without making the mask again.
    if (long r = DoGradeLines(m_pDial->Image(), kRingInner, turns, colour))
        return r;
    (void)m_pDial->InvalidateTotal(0);
    return 0;
}

long CQK3CanvasMoverPane::RingHeartbeatProc(void* context, CWidget* widget)
{
    auto* pane = static_cast<CQK3CanvasMoverPane*>(context);
    if (!pane || !widget || !pane->m_pHighlight)
        return 0;
    CTimeStep& ramp = *pane->m_pHighlight;
    CBackdrop* backdrop = widget->Backdrop();
    // A drag is tested before the rollover, so the highlight stays full even when the pointer
    // leaves the ring while dragging.
    if (CBackdrop::TopModal() == widget)
    {
        // A ring drag runs: held at full highlight.
        ramp.SetVal(255.0f);
        ramp.SetEndVal(255.0f);
    }
    else if (backdrop && backdrop->WidgetRollover() == widget)
    {
        // The end value is set only when it differs, so a beat that brings nothing new leaves the
        // ramp alone.
        if (ramp.m_rEnd != 255.0f)
            ramp.SetEndVal(255.0f);
    }
    else if (ramp.m_rEnd != 0.0f)
        ramp.SetEndVal(0.0f);
    const float value = ramp.m_fRunning ? ramp.CalcVal() : ramp.m_rCurrent;
    const uint32_t level = uint32_t(std::clamp<long>(RoundFloatToLong(value), 0, 255));
    // Most of the cost lies in redrawing the dial, so a beat whose rounded level equals the stored
    // one ends here.
    if (level == widget->GetUserData(0))
        return 0;
    (void)widget->SetUserData(0, level);
    float turns = 0.0f;
    (void)pane->GetBackboneData(msgSetViewRotation, pane, At(&turns));
    // The whole scale is drawn again, not just tinted, which is why the current rotation is
    // fetched first; it stays upright when no canvas answers.
    return pane->RedrawScale(turns, HighlightColour(pane->m_pxAccent, level));
}
