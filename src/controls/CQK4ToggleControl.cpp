#include "CQK4ToggleControl.h"

#include "CAppBase.h"
#include "CImWidget.h"
#include "CMaskWidget.h"
#include "CQK3PushButton.h"
#include "CQK3ToggleControl.h"
#include "CTxWidget.h"
#include "CWidget.h"
#include "CWidgetEffectShadow.h"
#include "MessageIds.h"
#include "gCImageList8.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace togglecontrol
{
// An on toggle's button sits pressed in on a shallow shadow; an off one
// stands out on a deep one.
constexpr int32_t kOnShadowOffset = 0;
constexpr float kOnShadowRadius = 1.0f;
constexpr int32_t kOffShadowOffset = 2;
constexpr float kOffShadowRadius = 3.0f;
// Inactive toggles are drawn half through.
constexpr uint32_t kInactiveOpacity = 128;

// The first under-effect of a widget that is a drop shadow, or null.
CWidgetEffectShadow* DropShadow(CWidget* widget)
{
    for (long k = 0; k < 4; ++k)
        if (CWidgetEffectBase* effect = widget->EffectUnder(k))
            return dynamic_cast<CWidgetEffectShadow*>(effect);
    return nullptr;
}
} // namespace togglecontrol

CQK4ToggleControl::CQK4ToggleControl()
{
    m_nKind = kKindToggle;
}

// Here, where the button's class is complete. The button, a member, goes
// before the base forgets the root's callbacks, and takes its own callbacks
// off its widget as it goes.
CQK4ToggleControl::~CQK4ToggleControl() = default;

CTxWidget* CQK4ToggleControl::Label() const
{
    return m_pRoot ? dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kLabelID))) : nullptr;
}

long CQK4ToggleControl::LocalSetup(int64_t)
{
    (void)m_pRoot->SetButtonDownL(&RootClick, this);
    CQK3ToggleControl::SetupLabel(*this, Label(), kSetupLabelMargin, CQK3ToggleControl::kToggleColumn);
    (void)SetTextAlignment(m_nTextAlignment, 0);
    SetupButton();
    return 0;
}

void CQK4ToggleControl::SetupButton()
{
    m_pButton.reset();
    CWidget* widget = m_pRoot->FindByID(uint32_t(kButtonID));
    if (!widget)
        return;
    auto button = std::make_unique<CQK3PushButton>();
    button->m_fAutomaticSkin = 1;
    // The button reports its clicks to the toggle, which flips on them.
    if (button->SetupRoot(widget, this, kButtonCreator, -1) != 0)
        return;
    m_pButton = std::move(button);
    auto* icon = dynamic_cast<CMaskWidget*>(widget->FindByID(uint32_t(CQK3PushButton::kIconID)));
    if (!icon)
        return;
    CAppBase* app = CAppBase::m_pApp;
    gCImageList8* marks =
        app ? gCImageList8::CreateSharedFromRes(kIconList, app->GetResourceFile(), app->GetResourceIndex()) : nullptr;
    if (marks && icon->SetImageList(marks) == 0)
    {
        // The creator's picture would otherwise stand for the state until
        // the state is first set.
        (void)icon->SetVisibility(1, 0);
        (void)icon->SetImage(long(m_nState ? 1 : 0), 1, 0);
    }
}

long CQK4ToggleControl::SetTextAlignment(long alignment, long redraw)
{
    CTxWidget* label = Label();
    if (!label)
        return 0;
    m_nTextAlignment = int32_t(alignment);
    if (alignment == 1)
        (void)label->SetXPos(m_pRoot->Width() - label->Width() - kLabelInset, 0);
    else if (alignment == 0)
        (void)label->SetXPos(kLabelInset, 0);
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK4ToggleControl::SetString(const gCString& text, long redraw, long alignment)
{
    if (alignment == -1)
        alignment = m_nTextAlignment;
    if (CTxWidget* label = Label())
    {
        if (long r = label->SetText(text, 1, 0))
            return r;
        // A shrunk label keeps its size for later, shorter texts.
        CQK3ToggleControl::FitLabel(label, m_pRoot->Width() - kLabelMargin, CQK3ToggleControl::kToggleColumn);
    }
    return SetTextAlignment(alignment, redraw);
}

void CQK4ToggleControl::ShowButtonState(bool on)
{
    CWidget* face = m_pButton ? m_pButton->Root() : nullptr;
    if (!face)
        return;
    const long index = on ? 1 : 0;
    if (auto* picture = dynamic_cast<CImWidget*>(face); picture && picture->ImageList())
        (void)picture->SetImage(index, 1, 0);
    if (auto* icon = dynamic_cast<CMaskWidget*>(face->FindByID(uint32_t(CQK3PushButton::kIconID)));
        icon && icon->ImageList())
        (void)icon->SetImage(index, 1, 0);
    if (CWidgetEffectShadow* shadow = togglecontrol::DropShadow(face))
    {
        const int32_t offset = on ? togglecontrol::kOnShadowOffset : togglecontrol::kOffShadowOffset;
        (void)shadow->ShadowOffset(gCPoint(offset, offset), 0);
        (void)shadow->SetRadius(on ? togglecontrol::kOnShadowRadius : togglecontrol::kOffShadowRadius, 0);
        (void)face->EffectChanged(shadow, 0);
    }
    if (on)
        (void)m_pButton->LockState(1, 1, 0);
    else
        (void)m_pButton->UnlockState();
}

long CQK4ToggleControl::SetIndicatorState(long on, long redraw)
{
    ShowButtonState(on != 0);
    m_nState = on ? 1 : 0;
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK4ToggleControl::ResetAnimations()
{
    if (!m_pButton)
        return 0;
    const long r = m_pButton->ResetAnimations();
    // The reset rests the button's highlight, which an on toggle holds lit.
    if (m_nState)
        (void)m_pButton->LockState(1, 1, 0);
    return r;
}

long CQK4ToggleControl::UpdateCustomColourItems(CPixel colour, long redraw)
{
    return m_pButton ? m_pButton->UpdateCustomColourItems(colour, redraw) : 0;
}

long CQK4ToggleControl::SetActive(long active, long, long redraw)
{
    if (!m_pRoot || (Active() != 0) == (active != 0))
        return 0;
    (void)m_pRoot->SetActive(active);
    (void)m_pRoot->SetOpacity(active ? 255u : togglecontrol::kInactiveOpacity, 0);
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK4ToggleControl::Active()
{
    return m_pRoot ? m_pRoot->Active() : 0;
}

long CQK4ToggleControl::ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag)
{
    if (code == msgControlValue)
    {
        const long r = CQK3ToggleControl::ExchangeValue(*this, value, flag);
        return r ? r : 2;
    }
    // The button's own click is a click on the toggle.
    if (code == msgControlClicked && m_pButton && data == m_pButton.get())
    {
        Click();
        return 2;
    }
    return 0;
}

void CQK4ToggleControl::Click()
{
    FlipValue(m_nState);
}

long CQK4ToggleControl::RootClick(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* toggle = static_cast<CQK4ToggleControl*>(context);
    return toggle->FlipOnRelease(widget, handled, toggle->m_nState);
}
