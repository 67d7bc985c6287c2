/*
 * Shows one entry of a shared text list on a bar and keeps its index in the text widget's user
 * data. A press on the root that is released over it opens the list as a menu; the choice comes
 * back through ProcessLocalData, where its item id is turned into an index, shown by UpdateValue
 * and sent on by Report. Beside this, a pair of heartbeat callbacks fades the highlight by a ramp
 * kept on the root, unless LockState holds it fixed. LocalSetup ties list, text, ramp and
 * callbacks together and must come before the rest.
 */
#include "CQK3PopupListControl.h"

#include <memory>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CIdleBeat.h"
#include "CImage.h"
#include "CImWidget.h"
#include "CTextList.h"
#include "CTimeStep.h"
#include "CTxWidget.h"
#include "CWidget.h"
#include "CWidgetEffectBase.h"
#include "CWidgetEffectGradient.h"
#include "ChoiceListSupport.h"
#include "MessageIds.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace popuplist
{
// A text shrunk to fit lands here, by its final size in whole points, so
// that its middle stays where a full-size text's was.
bool FittedTop(float points, int32_t& top)
{
    // A text shrunk to 11.6 points counts as 12 and gets top 4. Outside 9 to 14 points top is left
    // unset and the answer is false, so the caller must not use it.
    switch (choicelist::Rounded(points))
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
    case 14:
        top = 3;
        return true;
    default:
        return false;
    }
}
} // namespace popuplist

// Looked up afresh at each call; null before there is a root, and also when the widget with this
// id is not a text widget.
CTxWidget* CQK3PopupListControl::Text() const
{
    return m_pRoot ? dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kTextID))) : nullptr;
}

CWidgetEffectBase* CQK3PopupListControl::Highlight() const
{
    return m_pRoot ? m_pRoot->EffectOver(0) : nullptr;
}

CTextList* CQK3PopupListControl::List() const
{
    CTxWidget* text = Text();
    return text ? text->TextList() : nullptr;
}

long CQK3PopupListControl::Value() const
{
    CTxWidget* text = Text();
    // The word is stored unsigned, so the cast through int32_t brings a negative index back as
    // negative.
    return text ? long(int32_t(text->GetUserData(0))) : -1;
}

long CQK3PopupListControl::LocalSetup(int64_t creator)
{
    m_nListID = int32_t(creator);
    CTextList* list = choicelist::SharedList(m_nListID);
    // Leaves before any callback is installed, so a control without its list does not react to
    // clicks.
    if (!list)
        return 24;
    (void)m_pRoot->SetButtonDownL(&RootClick, this);
    if (CWidgetEffectBase* highlight = Highlight())
    {
        (void)highlight->SetOpacity(0, 0);
        // The pointer owns the ramp until the slot has taken it; if the slot refuses, the ramp is
        // freed here and neither heartbeat is installed.
        auto ramp = std::make_unique<CTimeStep>(0.0f, 0.0f, 1.0f, 1.0f, 1);
        // Whatever the slot held before belongs to an earlier binding.
        (void)m_pRoot->DestroyUserObjectAt(0);
        // The slot answers non-zero once it holds the ramp.
        if (m_pRoot->SetUserObject(0, ramp.get()))
        {
            (void)ramp.release();
            (void)m_pRoot->SetHeartbeat(&ButtonHeart, this);
            (void)m_pRoot->SetHeartbeatDue(&ButtonHeartDue);
        }
    }
    if (CTxWidget* text = Text())
    {
        m_csLabel = choicelist::ControlLabel(m_nID);
        (void)text->SetTextList(list);
        const gCString offset = choicelist::AppString(kTextOffsetString);
        // A leading percent sign means that there is no number to read, and the text stays where
        // it is. A string of "2" moves it down by two.
        if (offset.GetLeft(1) != gCString(u"%"))
            if (const int32_t by = offset.Int32())
                (void)text->SetYPos(text->ClientRect().top + by, 0);
    }
    (void)RebuildContents(0);
    return 0;
}

void CQK3PopupListControl::UpdateValue(long index, long redraw)
{
    CTxWidget* text = Text();
    CTextList* list = List();
    if (!text || !m_nListID || !list || index < 0 || index >= list->GetCount())
        return;
    // The text is built and set at full size before it is fitted; without going back to
    // kTextPoints, a short choice following a long one would stay small.
    gCString shown = m_csLabel;
    shown += u" ";
    shown += list->GetTextByIndex(index);
    (void)text->SetFontPointHeight(kTextPoints, 0, 0);
    (void)text->SetText(shown, 1, 0);
    // A text that fits keeps its place: a short choice after a long one
    // stays where the long one put it.
    int32_t top = 0;
    // A bar 200 wide leaves 166 for the text. The top is looked up only after a shrink, from the
    // size that the shrink arrived at.
    if (choicelist::ShrinkToFit(text, m_pRoot->Width() - kTextMargin) &&
        popuplist::FittedTop(text->FontPointHeight(), top))
        (void)text->SetYPos(top, 0);
    (void)text->SetUserData(0, uint32_t(int32_t(index)));
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
}

void CQK3PopupListControl::Report(long index)
{
    float value = float(index);
    (void)Notify(msgControlValueChanged, &value);
}

void CQK3PopupListControl::HandlePopupSelection(long menuID, long itemID)
{
    CTextList* list = choicelist::SharedList(m_nListID);
    if (!list || int32_t(menuID) != m_nListID)
        return;
    // Item ids need not match positions: with ids 10, 20 and 30, a choice of 20 is reported as
    // index 1. The first match wins.
    for (long k = 0; k < list->GetCount(); ++k)
    {
        if (list->ID(k) != int32_t(itemID))
            continue;
        UpdateValue(k, 0);
        Report(k);
        return;
    }
}

void CQK3PopupListControl::SelectItemByName(const gCString& name, long notify)
{
    CTextList* list = List();
    if (!list)
        return;
    for (long k = 0; k < list->GetCount(); ++k)
    {
        if (gCString::CompareStringsNoCase(list->GetTextByIndex(k), name) != 0)
            continue;
        UpdateValue(k, 0);
        // Without notify the new text is set but neither reported nor redrawn here, so the caller
        // has to see to the redraw.
        if (notify)
        {
            Report(k);
            if (m_pRoot)
                (void)m_pRoot->InvalidateTotal(1);
        }
        return;
    }
}

long CQK3PopupListControl::ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag)
{
    switch (code)
    {
    case msgPopupMenuChoice:
        HandlePopupSelection(long(int32_t(reinterpret_cast<intptr_t>(data))), long(int32_t(value)));
        return 2;
    case msgControlValue:
    {
        auto* real = reinterpret_cast<float*>(intptr_t(value));
        if (!real || !Text())
            return 0;
        // A real of 2.6 selects index 3; UpdateValue ignores an index outside the list, so the old
        // choice then stays.
        if (flag)
            UpdateValue(choicelist::Rounded(*real), 0);
        else
            *real = float(Value());
        return 0;
    }
    default:
        return 0;
    }
}

long CQK3PopupListControl::RootClick(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* self = static_cast<CQK3PopupListControl*>(context);
    handled = widget;
    // The press counts as handled even when it is ignored, as it is while the root itself is the
    // top modal widget.
    if (!self->m_nListID || CBackdrop::TopModal() == self->m_pRoot)
        return 0;
    if (long r = self->TrackPress())
        return r;
    // Released elsewhere: no menu.
    if (!self->PointerOver())
        return 0;
    (void)self->OpenMenu();
    return 0;
}

long CQK3PopupListControl::OpenMenu()
{
    CTextList* list = List();
    if (!Text() || !list)
        return 0;
    const long current = Value();
    // The kept index may lie outside the list, so it is checked before its id is asked for; the
    // menu then opens with no tick.
    const bool tick = current >= 0 && current < list->GetCount();
    return choicelist::OpenListMenu(list, m_nListID, tick, tick ? list->ID(current) : -1, this);
}

// Tests the same conditions on which ButtonHeart acts. The two must change together, or a fade
// would wait for the next tip check instead of running at once.
uint64_t CQK3PopupListControl::ButtonHeartDue(void* context, CWidget*, uint64_t now)
{
    auto* self = static_cast<CQK3PopupListControl*>(context);
    const uint64_t tip = self->TipCheckDue(now);
    const CTimeStep* ramp = self->RootRamp();
    CWidgetEffectBase* highlight = self->Highlight();
    if (!ramp || !highlight)
        return tip;
    if (ramp->m_fRunning)
        return CIdleBeat::kNow;
    const bool locked = self->m_nLockState == 1 || self->m_nLockState == 2;
    if (!locked && ramp->m_rEnd != (self->PointerOver() ? kRolloverHighlight : 0.0f))
        return CIdleBeat::kNow;
    // Catches a ramp already at rest whose value is not yet on the screen, as after LockState
    // without apply.
    return int32_t(RoundedOpacity(ramp->m_rCurrent)) != highlight->Opacity() ? CIdleBeat::kNow : tip;
}

long CQK3PopupListControl::ButtonHeart(void* context, CWidget*)
{
    auto* self = static_cast<CQK3PopupListControl*>(context);
    self->DoTipCheck();
    CTimeStep* ramp = self->RootRamp();
    CWidgetEffectBase* highlight = self->Highlight();
    if (!ramp || !highlight)
        return 0;
    const bool locked = self->m_nLockState == 1 || self->m_nLockState == 2;
    if (!locked)
    {
        const float end = self->PointerOver() ? kRolloverHighlight : 0.0f;
        // The target is set only when it changes, to 180 as the pointer enters and to 0 as it
        // leaves, not at every beat.
        if (ramp->m_rEnd != end)
            ramp->SetEndVal(end);
    }
    const uint32_t opacity = RoundedOpacity(ramp->m_fRunning ? ramp->CalcVal() : ramp->m_rCurrent);
    if (int32_t(opacity) != highlight->Opacity())
        (void)highlight->SetOpacity(long(opacity), locked ? 0 : 1);
    return 0;
}

long CQK3PopupListControl::LockState(long on, long apply, long redraw)
{
    CTimeStep* ramp = RootRamp();
    if (!ramp)
        return 0;
    // States 1 and 2 are both locked, lit and dark; only 0 lets the highlight follow the pointer.
    m_nLockState = on ? 1 : 2;
    RestRamp(ramp, on ? kLockedHighlight : 0.0f);
    if (apply)
        if (CWidgetEffectBase* highlight = Highlight())
            (void)highlight->SetOpacity(long(RoundedOpacity(ramp->m_rCurrent)), redraw);
    return 0;
}

// Leaves ramp and opacity alone; the next heartbeat turns the highlight towards the pointer's
// state from wherever the lock held it.
long CQK3PopupListControl::UnlockState()
{
    if (RootRamp())
        m_nLockState = 0;
    return 0;
}

long CQK3PopupListControl::ResetAnimations()
{
    CTimeStep* ramp = RootRamp();
    if (!ramp)
        return 0;
    m_nLockState = 0;
    RestRamp(ramp, 0.0f);
    if (CWidgetEffectBase* highlight = Highlight())
        (void)highlight->SetOpacity(0, 0);
    return 0;
}

long CQK3PopupListControl::SetActive(long active, long apply, long redraw)
{
    return SetRootActive(active, apply, redraw);
}

long CQK3PopupListControl::Active()
{
    return RootActive();
}

long CQK3PopupListControl::RebuildContents(long redraw)
{
    if (!m_pRoot)
        return 0;
    CAppBase* app = CAppBase::m_pApp;
    // The image is asked for only to learn whether it loads, so that a missing skin answers 24
    // before the root's picture is touched.
    if (!app || !CImage::CreateSharedFromRes(kSkinID, app->GetResourceFile(), app->GetResourceIndex()))
        return 24;
    ShowPooledSkin(dynamic_cast<CImWidget*>(m_pRoot), u"CQK3PopupListControl_", kSkinID, 1, redraw);
    return 0;
}

long CQK3PopupListControl::UpdateCustomColourItems(CPixel colour, long redraw)
{
    // A highlight of another kind, or none, gives null here and the colour is ignored.
    auto* gradient = dynamic_cast<CWidgetEffectGradient*>(Highlight());
    if (!gradient)
        return 0;
    gradient->Gradient().SetColourAtIndex(0, colour);
    gradient->Gradient().SetColourAtIndex(1, colour);
    // The stops were changed directly in the gradient, so its widget has to be told before the new
    // colour can show.
    if (CWidget* owner = gradient->Widget())
        (void)owner->EffectChanged(gradient, redraw);
    return 0;
}
