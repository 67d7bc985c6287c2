/*
 * Edits a private copy of a shadow's radius, opacity, offset and colour, with a live preview, and
 * hands it to the opener on OK. PrepareForShow takes the copy; sliders, drags in the preview area
 * and picked colours then write to m_pShadow and call UpdateControls, which brings the controls
 * and the preview back in line with it. Sliders speak in fractions from 0 to 1, so
 * HandleSliderChange and UpdateControls must stay exact inverses. The drag and the swatch hold run
 * their own event loops, during which the pane can be destroyed.
 */
#include "CQK3ShadowEditPane.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CColourHi.h"
#include "CLifeToken.h"
#include "CQK2Button.h"
#include "CQK3Control.h"
#include "CQK3ShadowEditSetup.h"
#include "CQK3UIManagerFace.h"
#include "CQK4Slider.h"
#include "CQK4SliderCreator.h"
#include "CShadowSettings.h"
#include "CTimer.h"
#include "CWidgetEffectShadow.h"
#include "MessageIds.h"

namespace shadowedit
{
// Halves go away from zero, so offsets round alike on both sides: 2.5 gives 3 and -2.5 gives -3.
long RoundHalfAway(float value)
{
    return long(std::lround(value));
}
} // namespace shadowedit

CQK3ShadowEditPane::CQK3ShadowEditPane()
{
    m_nContentsResource = kPanelID;
    m_nTitleID = int32_t(kPanelID);
    m_fModal = 1;
    m_fDestroyOnHide = 1;
    m_fTitleMenu = 0;
}

CQK3ShadowEditPane::~CQK3ShadowEditPane() = default;

// m_pTarget is not owned. It is cleared when its object announces its end, so that PrepareForHide
// does not call into a deleted opener; the message still goes on to the base class.
long CQK3ShadowEditPane::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    // An opener that goes first hears nothing more.
    if (id == msgTargetGone && data && data == static_cast<const void*>(m_pTarget))
        m_pTarget = nullptr;
    return CQK3ControlPane::ProcessData(id, data, value, flag);
}

// --- Set-up ---

long CQK3ShadowEditPane::SetupContents(int64_t)
{
    CWidget* contents = m_pContents;
    if (!contents)
        return 24;
    if (CWidget* area = contents->FindByID(kDragAreaID))
    {
        (void)CQK3Control::CreateCurvedCutoutOverlay(area, 0);
        (void)AddControl(new CQK2Button, area, 0, kDragAreaID);
    }
    if (CWidget* preview = contents->FindByID(kPreviewID))
    {
        auto* shadow = new CWidgetEffectShadow;
        // A result of 6 means the widget did not take the effect, so it is deleted here. Otherwise
        // m_pPreviewShadow is a borrowed pointer for UpdateControls.
        if (preview->AddEffectU(shadow, 0, 0) == 6) // else the widget owns it
            delete shadow;
        else
            m_pPreviewShadow = shadow;
    }

    CQK4Slider* sliders[4] = {};
    // Counts through the ids, which must run without gaps from radius over opacity and X to Y: the
    // id minus the first is the slot in the array of four. A slider whose widget is missing leaves
    // its slot null.
    for (int32_t id = kRadiusSliderID; id <= kOffsetYSliderID; ++id)
    {
        CWidget* widget = contents->FindByID(uint32_t(id));
        if (!widget)
            continue;
        // These defaults, a percentage from 0 to 1, are what opacity uses. The branches below
        // switch radius and offsets to pixels with their own limits.
        CQK4SliderCreator creator(-1, 1, 1, 0.0f, 1.0f);
        if (id == kRadiusSliderID)
        {
            creator.m_nUnitStringID = int32_t(kPixelUnit);
            creator.m_fPercent = 0;
            creator.m_rMaximum = kMostRadius;
        }
        else if (id != kOpacitySliderID)
        {
            creator.m_nUnitStringID = int32_t(kPixelUnit);
            creator.m_fPercent = 0;
            creator.m_rMinimum = float(-kMostOffset);
            creator.m_rMaximum = float(kMostOffset);
        }
        sliders[id - kRadiusSliderID] = static_cast<CQK4Slider*>(AddControl(new CQK4Slider, widget, At(&creator), id));
    }
    // Tab moves typed entry from radius to opacity to the offsets and round.
    for (int k = 0; k < 4; ++k)
        if (sliders[k])
        {
            // Adding 3 modulo 4 steps back by one without going negative: for slot 0 the next is 1
            // and the previous is 3. A missing neighbour is linked as null.
            sliders[k]->m_pNextSlider = sliders[(k + 1) % 4];
            sliders[k]->m_pPreviousSlider = sliders[(k + 3) % 4];
        }

    if (CWidget* swatch = contents->FindByID(kSwatchID))
        (void)AddControl(new CQK2Button, swatch, 0, kSwatchID);
    return 0;
}

// --- Opening and closing ---

long CQK3ShadowEditPane::PrepareForShow(long, long, int64_t value)
{
    // The value carries the address of the opener's set-up record, which is needed just during
    // this call because the shadow is copied.
    const auto* setup = reinterpret_cast<const CQK3ShadowEditSetup*>(intptr_t(value));
    if (!setup || !setup->m_pShadow)
        return 6;
    std::unique_ptr<CShadowSettings> shadow(new (std::nothrow) CShadowSettings);
    if (!shadow)
        return 24;
    *shadow = *setup->m_pShadow;
    // The member is replaced after the copy is complete, so the controls updated below see the new
    // record. Editing the copy leaves the opener's shadow untouched, and closing without OK drops
    // the changes.
    m_pShadow = std::move(shadow);
    m_nTargetID = setup->m_nTargetID;
    (void)UpdateControls(-1, 0);
    (void)SetUIData(msgPlaySound, this, 2);
    return 0;
}

long CQK3ShadowEditPane::CloseModalPane(long result)
{
    return Hide(0, 1, result);
}

long CQK3ShadowEditPane::PrepareForHide(long, long, int64_t value)
{
    // The record stays the pane's until it is destroyed: the opener copies
    // it during the call.
    if (value == kOKID && m_pTarget && m_pShadow)
        (void)m_pTarget->ProcessData(msgShadowEdited, this, At(m_pShadow.get()), 1);
    return 0;
}

// --- Showing the record ---

void CQK3ShadowEditPane::Redraw()
{
    if (m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
}

// Pushes the record into the controls with the given id, or into all for -1. The preview is
// refreshed whatever the id, since every field of the record shows there.
long CQK3ShadowEditPane::UpdateControls(long id, long redraw)
{
    if (!m_pShadow)
        return 0;
    const CShadowSettings& shadow = *m_pShadow;
    for (long k = 0; k < m_aControls.GetSize(); ++k)
    {
        CQK2Control* control = m_aControls[k];
        if (!control || (id != -1 && control->ID() != id))
            continue;
        float shown = 0.0f;
        switch (control->ID())
        {
        case kRadiusSliderID:
            shown = shadow.m_rRadius / kMostRadius;
            break;
        case kOpacitySliderID:
            shown = shadow.m_rOpacity;
            break;
        case kOffsetXSliderID:
            // Maps the range from minus to plus kMostOffset onto 0 to 1, so an offset of 0 puts
            // the slider at 0.5.
            shown = float(shadow.m_nOffsetX + kMostOffset) / float(2 * kMostOffset);
            break;
        case kOffsetYSliderID:
            shown = float(shadow.m_nOffsetY + kMostOffset) / float(2 * kMostOffset);
            break;
        case kSwatchID:
            if (auto* swatch = dynamic_cast<CCoWidget*>(control->Root()))
                (void)swatch->SetClientColour(shadow.m_pxColour, 0);
            // The swatch shows a colour and has no slider value, so it skips the message after the
            // switch.
            continue;
        default:
            continue;
        }
        (void)control->ProcessData(msgControlValue, this, At(&shown), 1);
    }
    if (m_pPreviewShadow)
    {
        CPixel colour = m_pPreviewShadow->Colour();
        // Takes red, green and blue from the record but keeps the preview's own alpha; the
        // strength is set apart through SetOpacity. There 0.5 becomes 127.5 and rounds to 128.
        colour = CPixel(colour.A(), shadow.m_pxColour.R(), shadow.m_pxColour.G(), shadow.m_pxColour.B());
        (void)m_pPreviewShadow->SetColour(colour, 0);
        (void)m_pPreviewShadow->SetRadius(shadow.m_rRadius, 0);
        (void)m_pPreviewShadow->SetOpacity(
            std::clamp<long>(shadowedit::RoundHalfAway(shadow.m_rOpacity * 255.0f), 0, 255), 0);
        (void)m_pPreviewShadow->ShadowOffset(gCPoint(shadow.m_nOffsetX, shadow.m_nOffsetY), 0);
    }
    if (redraw)
        Redraw();
    return 0;
}

// Redraws with the second call alone, so a move on both axes is painted once.
long CQK3ShadowEditPane::UpdateOffsets(long redraw)
{
    (void)UpdateControls(kOffsetXSliderID, 0);
    return UpdateControls(kOffsetYSliderID, redraw);
}

long CQK3ShadowEditPane::HandleSliderChange(long id, float value, long)
{
    if (!m_pShadow)
        return 0;
    CShadowSettings& shadow = *m_pShadow;
    switch (id)
    {
    case kRadiusSliderID:
        shadow.m_rRadius = value * kMostRadius;
        break;
    case kOpacitySliderID:
        shadow.m_rOpacity = value;
        break;
    case kOffsetXSliderID:
        // Undoes the mapping in UpdateControls: 0.5 gives offset 0, and 1 gives plus kMostOffset.
        // Offsets are whole pixels, so the slider is then set to the rounded position.
        shadow.m_nOffsetX = int32_t(shadowedit::RoundHalfAway(value * float(2 * kMostOffset) - float(kMostOffset)));
        break;
    case kOffsetYSliderID:
        shadow.m_nOffsetY = int32_t(shadowedit::RoundHalfAway(value * float(2 * kMostOffset) - float(kMostOffset)));
        break;
    default:
        return 0;
    }
    return UpdateControls(id, 1);
}

// --- Messages and presses ---

long CQK3ShadowEditPane::ProcessContentData(uint32_t id, const void* data, int64_t value, long)
{
    switch (id)
    {
    case msgControlValueChanged:
    {
        auto* control = static_cast<CQK2Control*>(const_cast<void*>(data));
        const auto* v = reinterpret_cast<const float*>(intptr_t(value));
        // Takes changes from controls that report to this pane and ignores others. The value is
        // the address of a float, read during the call.
        if (control && v && control->Target() == static_cast<gCCmdTarget*>(this))
            (void)HandleSliderChange(control->ID(), *v, 0);
        return 0;
    }
    case msgColourPicked:
        return TakeColour(reinterpret_cast<const void*>(intptr_t(value)));
    case msgColourPickedForSender:
        // This form of the message names the pane that asked, so a colour meant for another one is
        // left alone.
        return data == static_cast<const void*>(this) ? TakeColour(reinterpret_cast<const void*>(intptr_t(value))) : 0;
    default:
        return 0;
    }
}

long CQK3ShadowEditPane::TakeColour(const void* at)
{
    const auto* point = static_cast<const CColourHi::CColourPoint*>(at);
    if (!point || !m_pShadow)
        return 0;
    CPixel colour = point->Pixel();
    // The stored colour is kept opaque because transparency lives in m_rOpacity.
    colour.SetAlpha(255);
    m_pShadow->m_pxColour = colour;
    return UpdateControls(kSwatchID, 1);
}

long CQK3ShadowEditPane::HandleLocalButtonDown(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    if (control->ID() == kDragAreaID)
        return DragOffset();
    if (control->ID() == kSwatchID)
        return HoldSwatch();
    return 0;
}

long CQK3ShadowEditPane::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    if (!control || control->ID() != kSwatchID || !m_pShadow)
        return 0;
    CColourHi::CColourPoint point;
    point.SetPixel(m_pShadow->m_pxColour);
    CQK3UIManagerFace* ui = UIManager();
    if (ui)
        (void)ui->ExecuteCommand(kCmdPreciseColour, At(&point), this, 1);
    return 0;
}

// Moves the offset with the mouse until the button is released. It works from the start offset
// plus the whole distance from the press, so clamping and skipped events add no drift: a start of
// 3, a press at 10 and a cursor at 15 give 8.
long CQK3ShadowEditPane::DragOffset()
{
    if (!m_pShadow)
        return 2;
    CAppBase* app = CAppBase::m_pApp;
    CWidget* area = m_pContents ? m_pContents->FindByID(kDragAreaID) : nullptr;
    CBackdrop* backdrop = area ? area->Backdrop() : nullptr;
    if (!app || !backdrop || backdrop->DoModal(area))
        return 2;
    // Taken before the loop, since handling events can destroy the pane.
    const CLifeToken::CCheck live = LiveCheck();
    const int32_t startX = m_pShadow->m_nOffsetX;
    const int32_t startY = m_pShadow->m_nOffsetY;
    gCPoint press = app->CursorLoc();
    area->DesktopToLocal(press);
    gCPoint last = app->CursorLoc();
    while (app->LButtonStillDown())
    {
        // Waiting for the next event keeps the loop from spinning.
        (void)app->WaitForEvent();
        (void)app->AppHeartbeat();
        // Must come before any member or widget is touched again. On this way out the backdrop is
        // left alone too, as it may have gone with the dialog.
        if (app != CAppBase::m_pApp || !live())
            return 2; // the dialog went meanwhile
        const gCPoint now = app->CursorLoc();
        if (now == last || !m_pShadow)
            continue;
        last = now;
        gCPoint local = now;
        area->DesktopToLocal(local);
        const int32_t x = std::clamp<int32_t>(startX + (local.x - press.x), -kMostOffset, kMostOffset);
        const int32_t y = std::clamp<int32_t>(startY + (local.y - press.y), -kMostOffset, kMostOffset);
        // Saves a repaint when the cursor moves but the clamped offset stays, as it does beyond
        // the limit.
        if (x == m_pShadow->m_nOffsetX && y == m_pShadow->m_nOffsetY)
            continue;
        m_pShadow->m_nOffsetX = x;
        m_pShadow->m_nOffsetY = y;
        (void)UpdateOffsets(1);
    }
    (void)backdrop->EndModal();
    return 2;
}

// Tells a hold from a click on the swatch. Holding for kHoldMilliseconds opens the floating colour
// command and returns 2; an earlier release returns 0 and leaves the click to
// HandleLocalButtonClick.
long CQK3ShadowEditPane::HoldSwatch()
{
    if (!m_pShadow)
        return 2;
    CAppBase* app = CAppBase::m_pApp;
    CWidget* swatch = m_pContents ? m_pContents->FindByID(kSwatchID) : nullptr;
    CBackdrop* backdrop = swatch ? swatch->Backdrop() : nullptr;
    if (!app || !backdrop || backdrop->DoModal(swatch))
        return 0;
    const CLifeToken::CCheck live = LiveCheck();
    const uint64_t pressed = CTimer::MilliSeconds();
    while (app->LButtonStillDown())
    {
        if (CTimer::MilliSeconds() - pressed >= kHoldMilliseconds)
        {
            (void)backdrop->EndModal();
            CColourHi::CColourPoint point;
            CPixel colour = m_pShadow->m_pxColour;
            colour.SetAlpha(255);
            point.SetPixel(colour);
            if (CQK3UIManagerFace* ui = UIManager())
                (void)ui->ExecuteCommand(kCmdFloatingColour, At(&point), this, 1);
            return 2;
        }
        // The wait ends at the next event or the idle timer's tick, which
        // also lets the hold's time pass.
        (void)app->WaitForEvent();
        (void)app->AppHeartbeat();
        // As in DragOffset, leaves without using the backdrop or any member once the pane or the
        // application has gone.
        if (app != CAppBase::m_pApp || !live())
            return 2;
    }
    (void)backdrop->EndModal();
    return 0;
}

long CQK3ShadowEditPane::UpdateLocalPanelStyle(CPixel colour)
{
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        if (m_aControls[k])
            (void)m_aControls[k]->UpdateCustomColourItems(colour, 0);
    return 0;
}
