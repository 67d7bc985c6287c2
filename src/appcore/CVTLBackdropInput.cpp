// The main backdrop's keys, heartbeat and messages, the refusal notice and
// the footprints.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CIdleBeat.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2CursorManagerFace.h"
#include "CRoRectWidget.h"
#include "CRotaterer.h"
#include "CScriptManagerFace.h"
#include "CShortcutManagerBase.h"
#include "CStartupUIManager.h"
#include "CTimeStep.h"
#include "CTxWidget.h"
#include "CVTLBackboneFace.h"
#include "CVTLBackdrop.h"
#include "CWindowBase.h"
#include "CXFormOverlayManagerFace.h"
#include "MessageIds.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace backdropinput
{
constexpr uint32_t kF4 = uint32_t(-245), kF11 = uint32_t(-238), kF12 = uint32_t(-237);
constexpr uint32_t kF13 = uint32_t(-236), kF14 = uint32_t(-235), kF15 = uint32_t(-234), kF16 = uint32_t(-233);
constexpr uint32_t kF17 = uint32_t(-232), kF18 = uint32_t(-231), kF19 = uint32_t(-230), kF20 = uint32_t(-229);
// Messages the transform overlay answers.
constexpr uint32_t kOverlayMessages[] = {0xFF00105B, msgTransformOverlayVisible, msgTransformOverlayShown};
// The refusal reasons with their icon and text indexes.
struct SReason
{
    uint32_t message;
    long icon;
    long text;
};
constexpr SReason kReasons[] = {{0xFF0010C6, 0, 0}, {0xFF0010C7, 1, 1}, {0xFF0010C9, 2, 5},
                                {0xFF0010CB, 2, 2}, {0xFF0010CC, 3, 3}, {0xFF0010CD, 4, 4}};
// The notice shows for this long, fading at its end.
constexpr float kNoticeMs = 1750.0f;

CVTLBackboneFace* Spine()
{
    return dynamic_cast<CVTLBackboneFace*>(gCCmdTarget::m_pBackboneModule);
}

int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

const SReason* ReasonOf(uint32_t message)
{
    for (const SReason& reason : kReasons)
        if (reason.message == message)
            return &reason;
    return nullptr;
}
} // namespace backdropinput

// ---------------------------------------------------------------------------
// The input queue

bool CVTLBackdrop::PeekQueuedKeyDown(std::u16string& keys)
{
    return CAppBase::m_pApp && CAppBase::m_pApp->PeekQueuedKeyDown(keys);
}

void CVTLBackdrop::DropQueuedKeyDown()
{
    if (CAppBase::m_pApp)
        (void)CAppBase::m_pApp->DropQueuedKeyDown(); // nothing waits without a platform
}

bool CVTLBackdrop::KeyDownQueued(uint32_t first, uint32_t second)
{
    return CAppBase::m_pApp && CAppBase::m_pApp->KeyDownQueued(first, second);
}

// The voice notes are the script player's: a note a script plays, or one
// being recorded, ends with Escape as a script's sound does.
void CVTLBackdrop::StopVoiceNotes()
{
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
        if (CScriptManagerFace* script = backbone->ScriptManager())
            script->StopSound();
}

bool CVTLBackdrop::ModifierDown()
{
    const CAppBase* app = CAppBase::m_pApp;
    return app && (app->IsShiftKeyDown() || app->IsCtrlKeyDown() || app->IsAltKeyDown() || app->IsMenuKeyDown());
}

// ---------------------------------------------------------------------------
// Keys

long CVTLBackdrop::KeyDown(CWidget*& handled, uint32_t key)
{
    handled = this;
    if (m_nFootprintState != kFootOff)
    {
        ResetFootprints();
        return 0;
    }
    const long offered = SetBackboneData(kOfferKey, this, int64_t(int32_t(key)));
    if (offered == 2)
        return 0;
    if (offered)
        return offered;
    CVTLBackboneFace* spine = backdropinput::Spine();
    if (CXFormOverlayManagerFace* overlay = spine ? spine->XFormOverlayManager() : nullptr;
        overlay && overlay->AttachedObject())
    {
        handled = nullptr;
        if (long r = overlay->KeyProc(handled, key))
            return r;
        if (handled)
            return 0;
        handled = this;
    }
    switch (key)
    {
    case 13:
        if (m_pUIManager)
            (void)m_pUIManager->ExecuteCommand(kClearCanvasCommand); // no such command yet
        return 0;
    case 27:
    {
        int32_t tool = 0;
        (void)GetBackboneData(msgCurrentToolType, this, backdropinput::At(&tool)); // no backbone: no tool
        if (tool == kSelectionTool)
        {
            int32_t used = 0;
            (void)SetBackboneData(msgViewAboutToChange, this, backdropinput::At(&used)); // the tool answers in `used`
            if (used)
                return 0;
        }
        StopVoiceNotes();
        return 0;
    }
    case backdropinput::kF4:
        if (CAppBase::m_pApp && CAppBase::m_pApp->IsAltKeyDown())
        {
            CAppBase::m_pApp->DoSystemQuit();
            return 0;
        }
        handled = nullptr;
        return 0;
    case backdropinput::kF11:
    case backdropinput::kF12:
        return 0;
    case backdropinput::kF13:
    case backdropinput::kF14:
        return RotateKeys(key);
    case backdropinput::kF15:
    case backdropinput::kF16:
        return ZoomKeys(key);
    case backdropinput::kF17:
    case backdropinput::kF18:
    case backdropinput::kF19:
    case backdropinput::kF20:
        return PanKeys(key);
    default:
        handled = nullptr;
        return 0;
    }
}

void CVTLBackdrop::RecordViewTransform()
{
    CVTLBackboneFace* spine = backdropinput::Spine();
    if (CScriptManagerFace* script = spine ? spine->ScriptManager() : nullptr; script && script->State() == 1)
        (void)script->ScriptCanvasXForm(); // a failed recording does not undo the view change
}

long CVTLBackdrop::RotateKeys(uint32_t key)
{
    CCanvas::CCanvasDragging dragging;
    float rotation = 0.0f;
    (void)GetBackboneData(msgSetViewRotation, this, backdropinput::At(&rotation)); // no canvas: from 0
    SetRedrawPrevented(1);
    (void)SetBackboneData(msgViewChange, this, 0);
    m_rRotateKeys += key == backdropinput::kF13 ? 1.0f : -1.0f;
    rotation += m_rRotateKeys / 72.0f;
    // Presses of the same key already waiting are folded into this one view
    // change. A different key ends the folding and stays queued.
    std::u16string keys;
    while (!ModifierDown() && PeekQueuedKeyDown(keys))
    {
        bool same = false;
        for (char16_t unit : keys)
            if (CShortcutManagerBase::OSKeyToFenwixKey(unit) == key)
            {
                rotation += m_rRotateKeys / 72.0f;
                same = true;
            }
        if (!same)
            break;
        DropQueuedKeyDown();
    }
    const long r = SetBackboneData(msgSetViewRotation, this, backdropinput::At(&rotation));
    SetRedrawPrevented(0);
    (void)SetBackboneData(msgViewChange, this, 1);
    (void)PassRedraw();
    m_rRotateKeys = 0.0f;
    RecordViewTransform();
    return r;
}

long CVTLBackdrop::ZoomKeys(uint32_t key)
{
    float scale = 1.0f;
    (void)GetBackboneData(msgSetViewScale, this, backdropinput::At(&scale)); // no canvas: from 1
    SetRedrawPrevented(1);
    (void)SetBackboneData(msgViewChange, this, 0);
    m_rZoomKeys += key == backdropinput::kF15 ? -1.0f : 1.0f;
    scale = std::clamp(m_rZoomKeys * 0.04f + scale, 0.05f, 8.0f);
    // A burst of zoom keys is one step: the last of them applies the sum.
    if (KeyDownQueued(backdropinput::kF15, backdropinput::kF16))
    {
        SetRedrawPrevented(0);
        return 0;
    }
    const long r = SetBackboneData(msgSetViewScale, this, backdropinput::At(&scale));
    (void)SetBackboneData(msgViewChange, this, 1);
    SetRedrawPrevented(0);
    (void)PassRedraw();
    m_rZoomKeys = 0.0f;
    RecordViewTransform();
    return r;
}

long CVTLBackdrop::PanKeys(uint32_t key)
{
    CVTLBackboneFace* spine = backdropinput::Spine();
    auto* canvas = spine ? dynamic_cast<CCanvas*>(spine->CurrentCanvas()) : nullptr;
    if (!canvas || !canvas->m_pCanvasWidget)
        return 0;
    const gCPoint delta = key == backdropinput::kF17 ? gCPoint(10, 0)
                          : key == backdropinput::kF18 ? gCPoint(-10, 0)
                          : key == backdropinput::kF19 ? gCPoint(0, -10)
                                        : gCPoint(0, 10);
    CWidget* widget = canvas->m_pCanvasWidget;
    CWidget* handled = nullptr;
    gCPoint point(0, 0);
    // The canvas widget's wheel handler scrolls the view.
    if (auto proc = reinterpret_cast<CWidget::WheelProcType>(widget->EventProc(CWidget::kMouseWheel)))
        (void)proc(widget->EventContext(CWidget::kMouseWheel), widget, handled, point, delta);
    RecordViewTransform();
    return 0;
}

// ---------------------------------------------------------------------------
// Heartbeat and messages

long CVTLBackdrop::Heartbeat()
{
    if (m_timRollover.ElapsedMilliSeconds() >= 21)
    {
        CQK2CursorManagerFace* cursors = m_pUIManager ? m_pUIManager->CursorManager() : nullptr;
        if (cursors)
        {
            // Redraw 1: the outline moved with the pointer shows at once.
            m_nCursorRolloverTold = RolloverChanges();
            m_fCursorRolloverTold = true;
            cursors->Rollover(PaletteWidgetRollover() ? nullptr : WidgetRollover(), nullptr, 1);
        }
        m_timRollover.StartTimer();
    }
    if (m_nFootprintState != kFootOff)
        DoFeet();
    return 0;
}

uint64_t CVTLBackdrop::HeartbeatDue(uint64_t)
{
    if (m_nFootprintState != kFootOff)
        return CIdleBeat::kNow;
    const bool told = m_fCursorRolloverTold && m_nCursorRolloverTold == RolloverChanges();
    return told || !(m_pUIManager && m_pUIManager->CursorManager()) ? CIdleBeat::kNever : CIdleBeat::kNow;
}

long CVTLBackdrop::PassHeartbeat()
{
    return CBackdrop::PassHeartbeat();
}

long CVTLBackdrop::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    for (uint32_t overlayMessage : backdropinput::kOverlayMessages)
        if (id == overlayMessage)
        {
            CVTLBackboneFace* spine = backdropinput::Spine();
            CXFormOverlayManagerFace* overlay = spine ? spine->XFormOverlayManager() : nullptr;
            return overlay ? overlay->ProcessData(id, data, value, flag) : 0;
        }
    switch (id)
    {
    case kFootprints:
        if (value)
        {
            m_nFootprintState = kFootWaiting;
            m_timFootprints.StartTimer();
        }
        else
            ResetFootprints();
        return 0;
    case msgUpdateTitle:
        UpdateWindowTitle();
        return 0;
    case msgCanvasLighting:
        if (flag)
            (void)InvalidateClient(1);
        return 0;
    default:
        if (backdropinput::ReasonOf(id))
            return ShowNoPaintIcon(long(id));
        return 0;
    }
}

// ---------------------------------------------------------------------------
// The refusal notice

long CVTLBackdrop::ShowNoPaintIcon(long message)
{
    if (m_pNotice && m_pNotice->Visible())
        return 0;
    if (!m_pNotice)
    {
        CRoRectWidget* notice = CRoRectWidget::CreateFromRes(kNoticeID, nullptr, nullptr);
        if (!notice)
            return 0;
        auto* step = new CTimeStep(backdropinput::kNoticeMs, backdropinput::kNoticeMs, 1.0f, 1.0f, 1);
        (void)notice->SetUserObject(0, step);
        (void)notice->SetHeartbeat(&CVTLBackdrop::PanelNoticeHeart, this);
        (void)notice->EnableEvent(kEventHeartbeat, 0);
        if (AddChild(notice, 0))
        {
            delete notice;
            return 0;
        }
        m_pNotice = notice;
    }
    const backdropinput::SReason* reason = backdropinput::ReasonOf(uint32_t(message));
    const long iconIndex = reason ? reason->icon : 0, textIndex = reason ? reason->text : 0;
    auto* icon = dynamic_cast<CImWidget*>(m_pNotice->FindByID(kNoticeIconID));
    auto* text = dynamic_cast<CTxWidget*>(m_pNotice->FindByID(kNoticeTextID));
    if (icon)
        (void)icon->SetImage(iconIndex, 0, 0); // a missing icon leaves the one before
    if (text)
        (void)text->SetText(textIndex, 1, 0); // a missing text leaves the one before
    if (icon && text)
    {
        (void)text->SetXPos(icon->Width() + 20, 0);
        (void)m_pNotice->SetWidth(text->ClientRect().right + 10, 0);
    }
    else
        (void)m_pNotice->SetWidth(64, 0);
    (void)m_pNotice->SetMeHighestPriority(0);
    (void)m_pNotice->SetVisibility(1, 0);
    (void)m_pNotice->SetOpacity(255, 1);
    if (auto* step = dynamic_cast<CTimeStep*>(m_pNotice->GetUserObject(0)))
    {
        step->m_rStart = backdropinput::kNoticeMs;
        step->m_rCurrent = backdropinput::kNoticeMs;
        step->m_rEnd = 0.0f;
        step->m_fRunning = 1;
        step->m_timTimer.StartTimer();
    }
    return 0;
}

long CVTLBackdrop::PanelNoticeHeart(void*, CWidget* widget)
{
    auto* step = widget ? dynamic_cast<CTimeStep*>(widget->GetUserObject(0)) : nullptr;
    if (!step)
        return 0;
    const float v = step->m_fRunning ? step->CalcVal() : step->m_rCurrent;
    const long value = CWidget::R(v);
    if (value == 0)
    {
        if (widget->Visible())
            (void)widget->SetVisibility(0, 1);
    }
    else if (value <= 254 && uint32_t(value) != widget->Opacity())
        (void)widget->SetOpacity(uint32_t(value), 1);
    return 0;
}

// ---------------------------------------------------------------------------
// Footprints

void CVTLBackdrop::ResetFootprints()
{
    m_nFootprintState = kFootOff;
    (void)InvalidateClient(1);
}

CPixel CVTLBackdrop::FootColour(const gCRPoint& point, CImage* colours)
{
    CPixel colour = m_pxBackground;
    if (CVTLBackboneFace* spine = backdropinput::Spine())
        colour = CPixel(spine->CurrentColour().Value() | 0xFF000000u);
    const int64_t W = std::max<int64_t>(ClientRect().Width(), 1), H = std::max<int64_t>(ClientRect().Height(), 1);
    const int64_t iw = colours->GetWidth(), ih = colours->GetHeight();
    // The colour image covers the window, centred, in 16.16 steps.
    const int64_t s = std::max((ih * 65536) / H, (iw * 65536) / W);
    const int64_t offX = (iw * 65536 - s * W) / 2, offY = (ih * 65536 - s * H) / 2;
    const int64_t x = int64_t(point.x * float(s)) + offX, y = int64_t(point.y * float(s)) + offY;
    if (x >= 0 && y >= 0 && (x >> 16) < W && (y >> 16) < H && (x >> 16) < iw && (y >> 16) < ih)
    {
        CImNav nav(colours);
        if (nav.IsLocked())
        {
            const CPixel sample = nav.SubSample(int32_t(x), int32_t(y));
            const uint32_t alpha = colour.A();
            colour.Blend(sample);
            colour = CPixel((colour.Value() & 0x00FFFFFFu) | (alpha << 24));
        }
    }
    return colour;
}

void CVTLBackdrop::DoFeet()
{
    const float W = float(ClientRect().Width()), H = float(ClientRect().Height());
    if (m_nFootprintState == kFootWaiting)
    {
        if (m_timFootprints.ElapsedSeconds() < 2)
            return;
        m_nFootprintState = kFootWalking;
        m_timFootprintStep.StartTimer();
        m_rFootProgress = 2.0f;
        m_ptFootStart = m_ptFootEnd = gCRPoint(0.0f, H * m_rndFootprints.NextReal());
        m_nFootColour = kFirstFootColour + long(m_rndFootprints.NextInt(5));
    }
    if (m_timFootprintStep.ElapsedMilliSeconds() < 301)
        return;
    m_timFootprintStep.StartTimer();
    const bool newPath = m_rFootProgress >= 1.0f;
    if (newPath)
    {
        m_ptFootStart = m_ptFootEnd;
        gCRPoint& S = m_ptFootStart;
        gCRPoint& E = m_ptFootEnd;
        switch (m_rndFootprints.Next() & 3)
        {
        case 0:
            E = gCRPoint(0.0f, H * m_rndFootprints.NextReal());
            break;
        case 1:
            E = gCRPoint(W, H * m_rndFootprints.NextReal());
            break;
        case 2:
            E = gCRPoint(W * m_rndFootprints.NextReal(), 0.0f);
            break;
        default:
            E = gCRPoint(W * m_rndFootprints.NextReal(), H);
            break;
        }
        // A path along one edge would walk off the window: cross it.
        if (E.x == W && S.x == W)
            E.x = 0.0f;
        else if (E.x == 0.0f && S.x == 0.0f)
            E.x = W;
        else if (E.y == H && S.y == H)
            E.y = 0.0f;
        else if (E.y == 0.0f && S.y == 0.0f)
            E.y = H;
        m_rFootProgress = 0.0f;
    }
    const float dx = m_ptFootEnd.x - m_ptFootStart.x, dy = m_ptFootEnd.y - m_ptFootStart.y;
    const float length = std::max(std::sqrt(dx * dx + dy * dy), 1.0f);
    const float step = 50.0f / length;
    if (newPath)
        m_rFootProgress = 0.5f * step * m_rndFootprints.NextReal();
    const float t = m_rFootProgress;
    gCRPoint p(m_ptFootStart.x + t * dx, m_ptFootStart.y + t * dy);
    const long k = CWidget::R(t * length / 50.0f);
    if (k % 2 == 0)
        p = gCRPoint(p.x + 20.0f * dy / length, p.y - 20.0f * dx / length);
    else
        p = gCRPoint(p.x - 20.0f * dy / length, p.y + 20.0f * dx / length);

    CImage* foot = CImage::CreateSharedFromRes(kFootprintImage, nullptr, nullptr);
    CImage* colours = CImage::CreateSharedFromRes(int32_t(m_nFootColour), nullptr, nullptr);
    if (!foot || !colours || !m_imBackdrop)
    {
        m_nFootprintState = kFootOff;
        (void)InvalidateClient(1);
        return;
    }
    const CPixel colour = FootColour(p, colours);
    {
        CImNav nav(foot);
        if (nav.IsLocked())
            for (int32_t y = 0; y < foot->GetHeight(); ++y)
                for (int32_t x = 0; x < foot->GetWidth(); ++x)
                {
                    CPixel& pixel = nav.Row(y)[x];
                    pixel = CPixel((pixel.Value() & 0xFF000000u) | (colour.Value() & 0x00FFFFFFu));
                }
    }
    gCRect touched;
    const float angle = -std::numbers::pi_v<float> / 2.0f - std::atan2(dy, dx);
    auto* image = static_cast<CImage*>(m_imBackdrop);
    if (!CRotaterer::FastRotateBlend(image, foot, angle, 1.0f, p.x / float(image->GetWidth()),
                                     p.y / float(image->GetHeight()), touched) &&
        m_pwndWindow)
    {
        gCArray<gCRect> rects;
        if (!rects.Add(touched))
            (void)m_pwndWindow->ShowBackdropRects(rects);
    }
    m_rFootProgress += step;
}
