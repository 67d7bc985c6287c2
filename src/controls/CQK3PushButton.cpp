#include "CQK3PushButton.h"

#include <algorithm>
#include <memory>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CIdleBeat.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CMaskWidget.h"
#include "CStretcher.h"
#include "CTimeStep.h"
#include "CTimer.h"
#include "CTxWidget.h"
#include "CWidget.h"
#include "CWidgetEffectBase.h"
#include "CWidgetEffectGradient.h"
#include "gCImageList8.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace pushbutton
{
// The string whose number moves every control label down (or up), for
// languages whose letters sit differently on the line.
constexpr uint32_t kLabelOffsetString = 294;
// Labels keep this much room across the button, shrink a point at a time at
// most this often, and never below this size.
constexpr int32_t kLabelMargin = 6;
constexpr int kMaxShrinkSteps = 6;
constexpr float kSmallestLabelPoints = 9.0f;
// A 30-pixel button's label sits this much lower, whatever its size.
constexpr int32_t kThirtyHighDrop = 3;

gCFile* ResourceFile()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->GetResourceFile() : nullptr;
}

gCResourceIndex* ResourceIndex()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->GetResourceIndex() : nullptr;
}

gCString AppString(uint32_t id)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString(u"%%");
}

bool NoText(const gCString& text)
{
    return text.GetLeft(2) == gCString(u"%%");
}

// A label shrunk to fit lands here, by its size in whole points: smaller
// text sits lower so that its middle stays where a full-size label's was.
bool FittedLabelTop(float points, int32_t& top)
{
    switch (long(points >= 0.0f ? points + 0.5f : points - 0.5f))
    {
    case 9:
    case 10:
        top = 6;
        return true;
    case 11:
        top = 5;
        return true;
    case 12:
        top = 4;
        return true;
    case 13:
        top = 3;
        return true;
    default:
        return false;
    }
}

// The skin of a root of that size, 0 for none: the rounded bar comes in a
// few heights, and standing up only at 30 pixels wide.
int32_t SkinFor(int32_t width, int32_t height, bool alternative)
{
    if (width >= height)
    {
        switch (height)
        {
        case 24:
            return CQK3PushButton::kSkin24;
        case 30:
            return CQK3PushButton::kSkin30;
        case 40:
            return alternative ? CQK3PushButton::kSkin40 + 1 : CQK3PushButton::kSkin40;
        case 50:
            return CQK3PushButton::kSkin50;
        case 60:
            return CQK3PushButton::kSkin60;
        default:
            return 0;
        }
    }
    return width == 30 ? CQK3PushButton::kSkinVertical30 : 0;
}

// The click clock of the application: presses that land right after a
// button's click on the widgets the window guards are taken for the same
// click and dropped.
void RestartClickClock(CAppBase* app)
{
    if (!app)
        return;
    const CTimer now;
    app->m_nButtonClickSeconds = now.m_nStartSeconds;
    app->m_nButtonClickMilliSeconds = now.m_nStartMilliSeconds;
    app->m_nButtonClickMicroSeconds = now.m_nStartMicroSeconds;
}
} // namespace pushbutton

CTimeStep* CQK3PushButton::Ramp() const
{
    return RootRamp();
}

long CQK3PushButton::LocalSetup(int64_t creator)
{
    (void)m_pRoot->SetButtonDownL(&ButtonClick, this);
    // A press reaches a widget only through ancestors that take presses,
    // whatever the pane's resource made its holders take.
    (void)m_pRoot->EnableEvent(CWidget::kEventButtonL, 1);
    if (m_pRoot->EventsHandled() & CWidget::kEventButtonR)
        (void)m_pRoot->SetButtonDownR(&ButtonRClick, this);
    SetupHighlight();
    SetupLabel(uint32_t(creator ? creator : m_pRoot->GetResourceID()));
    SetupIcon(int32_t(creator));
    return RebuildContents(0);
}

void CQK3PushButton::SetupHighlight()
{
    m_pHighlightEffect = nullptr;
    for (long k = 0; k < 4 && !m_pHighlightEffect; ++k)
        m_pHighlightEffect = m_pRoot->EffectOver(k);
    if (!m_pHighlightEffect)
    {
        (void)m_pRoot->SetHeartbeat(&CQK2Control::DefaultTooltipHeart, this);
        (void)m_pRoot->SetHeartbeatDue(&CQK2Control::DefaultTooltipHeartDue);
        return;
    }
    (void)m_pHighlightEffect->SetOpacity(long(RoundedOpacity(m_rIdleHighlight)), 0);
    auto ramp = std::make_unique<CTimeStep>(m_rIdleHighlight, m_rIdleHighlight, m_rStepTime, 1.0f, 1);
    // Whatever the slot held before belongs to an earlier binding.
    (void)m_pRoot->DestroyUserObjectAt(0);
    if (!m_pRoot->SetUserObject(0, ramp.get()))
    {
        // Without its ramp the highlight rests; the tip still works.
        (void)m_pRoot->SetHeartbeat(&CQK2Control::DefaultTooltipHeart, this);
        (void)m_pRoot->SetHeartbeatDue(&CQK2Control::DefaultTooltipHeartDue);
        return;
    }
    (void)ramp.release();
    (void)m_pRoot->SetHeartbeat(&ButtonHeart, this);
    (void)m_pRoot->SetHeartbeatDue(&ButtonHeartDue);
}

void CQK3PushButton::SetupLabel(uint32_t textID)
{
    auto* label = dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kLabelID)));
    if (!label)
        return;
    const gCString text = pushbutton::AppString(textID);
    if (!pushbutton::NoText(text))
        (void)label->SetText(text, 1, 0);
    const gCString offset = pushbutton::AppString(pushbutton::kLabelOffsetString);
    if (offset.GetLeft(1) != gCString(u"%"))
        if (const int32_t by = offset.Int32())
            (void)label->SetYPos(label->ClientRect().top + by, 0);
    FitLabel(label);
    if (m_pRoot->Height() == 30)
        (void)label->SetYPos(label->ClientRect().top + pushbutton::kThirtyHighDrop, 0);
}

void CQK3PushButton::FitLabel(CTxWidget* label)
{
    const int32_t room = m_pRoot->Width() - pushbutton::kLabelMargin;
    if (label->Width() <= room)
        return;
    for (int step = 0; step < pushbutton::kMaxShrinkSteps && label->Width() > room &&
                       label->FontPointHeight() > pushbutton::kSmallestLabelPoints;
         ++step)
        (void)label->SetFontPointHeight(label->FontPointHeight() - 1.0f, 1, 0);
    int32_t top = 0;
    if (pushbutton::FittedLabelTop(label->FontPointHeight(), top))
        (void)label->SetYPos(top, 0);
}

void CQK3PushButton::SetupIcon(int32_t imageID)
{
    auto* icon = dynamic_cast<CMaskWidget*>(m_pRoot->FindByID(uint32_t(kIconID)));
    if (!icon)
        return;
    if (imageID != 0)
    {
        if (gCImageList8* list = gCImageList8::CreateSharedFromRes(imageID, pushbutton::ResourceFile(), pushbutton::ResourceIndex()))
        {
            if (CImage8* first = list->GetCount() > 0 ? list->Image(0) : nullptr)
            {
                (void)icon->SetImageList(list);
                (void)icon->SetSize(first->GetWidth(), first->GetHeight(), 0);
                (void)icon->SetImage(long(0), 0, 0);
                return;
            }
        }
        else if (CImage8* image = CImage8::CreateSharedFromRes(imageID, pushbutton::ResourceFile(), pushbutton::ResourceIndex()))
        {
            // The icon never grows past the button.
            const int32_t w = std::min(image->GetWidth(), m_pRoot->Width());
            const int32_t h = std::min(image->GetHeight(), m_pRoot->Height());
            auto own = std::make_unique<CImage8>();
            if (w > 0 && h > 0 && own->Create(w, h) == 0 && CStretcher::StretchBlit(own.get(), image, 0) == 0)
            {
                (void)icon->SetSize(w, h, 0);
                if (icon->SetImage(own.get(), 0, 0) == 0)
                {
                    (void)own.release();
                    return;
                }
            }
        }
    }
    (void)icon->SetVisibility(0, 0);
}

long CQK3PushButton::RebuildContents(long redraw)
{
    if (!m_fAutomaticSkin || !m_pRoot)
        return 0;
    const int32_t w = m_pRoot->Width(), h = m_pRoot->Height();
    m_fHorizontal = w >= h ? 1 : 0;
    ShowPooledSkin(dynamic_cast<CImWidget*>(m_pRoot), u"CQK3PushButton_",
                   pushbutton::SkinFor(w, h, m_fAlternativeSkin != 0), m_fHorizontal, redraw);
    return 0;
}

void CQK3PushButton::ShowHighlight(float value, long redraw)
{
    const uint32_t opacity = RoundedOpacity(value);
    if (m_pHighlightEffect && int32_t(opacity) != m_pHighlightEffect->Opacity())
        (void)m_pHighlightEffect->SetOpacity(long(opacity), redraw);
}

long CQK3PushButton::LockState(long on, long apply, long redraw)
{
    CTimeStep* ramp = Ramp();
    if (!ramp)
        return 0;
    m_nLockState = on ? 1 : 2;
    RestRamp(ramp, on ? m_rRolloverHighlight : m_rIdleHighlight);
    if (apply && m_pHighlightEffect)
        (void)m_pHighlightEffect->SetOpacity(long(RoundedOpacity(ramp->m_rCurrent)), redraw);
    return 0;
}

long CQK3PushButton::UnlockState()
{
    if (Ramp())
        m_nLockState = 0;
    return 0;
}

long CQK3PushButton::ResetAnimations()
{
    CTimeStep* ramp = Ramp();
    if (!ramp)
        return 0;
    m_nLockState = 0;
    RestRamp(ramp, m_rIdleHighlight);
    if (m_pHighlightEffect)
        (void)m_pHighlightEffect->SetOpacity(long(RoundedOpacity(m_rIdleHighlight)), 0);
    return 0;
}

long CQK3PushButton::SetActive(long active, long apply, long redraw)
{
    return SetRootActive(active, apply, redraw);
}

long CQK3PushButton::Active()
{
    return RootActive();
}

long CQK3PushButton::UpdateCustomColourItems(CPixel colour, long redraw)
{
    return TintHighlight(m_pHighlightEffect, colour, redraw);
}

long CQK3PushButton::SetText(const gCString& text, long redraw)
{
    auto* label = m_pRoot ? dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kLabelID))) : nullptr;
    if (!label)
        return 0;
    if (long r = label->SetText(text, 1, 0))
        return r;
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK3PushButton::SetIcon(long index, long redraw)
{
    auto* icon = m_pRoot ? dynamic_cast<CMaskWidget*>(m_pRoot->FindByID(uint32_t(kIconID))) : nullptr;
    gCImageList8* list = icon ? icon->ImageList() : nullptr;
    if (list && index >= 0 && index < list->GetCount())
        (void)icon->SetImage(index, 0, redraw);
    return 0;
}

gCString CQK3PushButton::Text() const
{
    auto* label = m_pRoot ? dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kLabelID))) : nullptr;
    return label ? label->String() : gCString();
}

long CQK3PushButton::ButtonClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    bool clicked = false;
    const long r = static_cast<CQK3PushButton*>(context)->RunLeftPress(widget, handled, point, clicked);
    // The click may have closed the pane and this button with it: only the
    // application is touched now.
    if (clicked)
        pushbutton::RestartClickClock(CAppBase::m_pApp);
    return r;
}

long CQK3PushButton::ButtonRClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    return static_cast<CQK3PushButton*>(context)->RunRightPress(widget, handled, point, true);
}

bool CQK3PushButton::Resting(const CTimeStep* ramp) const
{
    return m_fResting && m_nRestingSince == CBackdropFace::RolloverChanges() && ramp && m_pHighlightEffect &&
           !ramp->m_fRunning && (m_nLockState != 0 || ramp->m_rEnd == m_rIdleHighlight) &&
           m_pHighlightEffect->Opacity() == int32_t(RoundedOpacity(ramp->m_rCurrent));
}

void CQK3PushButton::NoteRest(const CTimeStep* ramp)
{
    m_fResting = false;
    if (!ramp || ramp->m_fRunning || PointerOver())
        return;
    // The tip looks for the pointer in the main window's names.
    if (CBackdrop* main = MainBackdrop(); main && (main->m_wgRollover == m_pRoot || main->m_wgPaletteRollover == m_pRoot))
        return;
    m_fResting = true;
    m_nRestingSince = CBackdropFace::RolloverChanges();
}

uint64_t CQK3PushButton::ButtonHeartDue(void* context, CWidget*, uint64_t)
{
    auto* button = static_cast<CQK3PushButton*>(context);
    // A resting button beats nothing, not even its tip, until the rollover
    // changes, which only an event does.
    return button->Resting(button->Ramp()) ? CIdleBeat::kNever : CIdleBeat::kNow;
}

long CQK3PushButton::ButtonHeart(void* context, CWidget*)
{
    auto* button = static_cast<CQK3PushButton*>(context);
    CTimeStep* ramp = button->Ramp();
    if (button->Resting(ramp))
        return 0;
    button->m_fResting = false;
    button->DoTipCheck();
    // Asked again after the tip, as it always was: the tip opens a pane.
    ramp = button->Ramp();
    if (!ramp || !button->m_pHighlightEffect)
        return 0;
    const bool locked = button->m_nLockState != 0;
    if (!locked)
        button->FollowPointer(ramp, button->m_rIdleHighlight, button->m_rRolloverHighlight, true);
    button->ShowHighlight(ramp->m_fRunning ? ramp->CalcVal() : ramp->m_rCurrent, locked ? 0 : 1);
    button->NoteRest(ramp);
    return 0;
}
