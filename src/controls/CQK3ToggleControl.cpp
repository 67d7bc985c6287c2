#include "CQK3ToggleControl.h"

#include <memory>

#include "CAppBase.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CStretcher.h"
#include "CTxWidget.h"
#include "CWidget.h"
#include "CWidgetEffectBase.h"
#include "MessageIds.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace oldtoggle
{
// The string whose number moves every control label down (or up), for
// languages whose letters sit differently on the line.
constexpr uint32_t kLabelOffsetString = 294;
// Labels shrink a point at a time at most this often, and only while they
// are at least this large.
constexpr int kMaxShrinkSteps = 6;
constexpr float kShrinkFloor = 10.0f;
// Room the old toggle leaves beside its label for the indicators.
constexpr int32_t kLabelMargin = 70;

gCString AppString(uint32_t id)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString(u"%%");
}

// Where a shrunk label sits, by its size in whole points: smaller text sits
// lower so that its middle stays where a full-size label's was. False for
// sizes the toggles do not place.
bool ShrunkLabelTop(float points, CQK3ToggleControl::ELabelColumn column, int32_t& top)
{
    const bool old = column == CQK3ToggleControl::kOldToggleColumn;
    switch (long(points >= 0.0f ? points + 0.5f : points - 0.5f))
    {
    case 9:
    case 10:
        top = old ? 6 : 10;
        return true;
    case 11:
    case 12:
        top = old ? 5 : 9;
        return true;
    case 13:
        top = old ? 3 : 8;
        return true;
    default:
        return false;
    }
}

// A widget's rectangle in the coordinates of one of its ancestors.
gCRect RectIn(CWidget* widget, const CWidget* ancestor)
{
    gCRect rect(0, 0, widget->Width(), widget->Height());
    for (CWidget* w = widget; w && w != ancestor; w = w->Parent())
    {
        rect.left += w->ClientRect().left;
        rect.right += w->ClientRect().left;
        rect.top += w->ClientRect().top;
        rect.bottom += w->ClientRect().top;
    }
    return rect;
}
} // namespace oldtoggle

void CQK3ToggleControl::SetupLabel(CQK2Control& control, CTxWidget* label, int32_t margin, ELabelColumn column)
{
    if (!label || !control.Root())
        return;
    const gCString text = oldtoggle::AppString(uint32_t(control.ID()));
    if (text.GetLeft(2) != gCString(u"%%"))
        (void)label->SetText(text, 1, 0);
    const gCString offset = oldtoggle::AppString(oldtoggle::kLabelOffsetString);
    if (offset.GetLeft(1) != gCString(u"%"))
        if (const int32_t by = offset.Int32())
            (void)label->SetYPos(label->ClientRect().top + by, 0);
    FitLabel(label, control.Root()->Width() - margin, column);
}

void CQK3ToggleControl::FitLabel(CTxWidget* label, int32_t room, ELabelColumn column)
{
    if (!label || label->Width() <= room)
        return;
    for (int step = 0; step < oldtoggle::kMaxShrinkSteps && label->Width() > room &&
                       label->FontPointHeight() >= oldtoggle::kShrinkFloor;
         ++step)
        (void)label->SetFontPointHeight(label->FontPointHeight() - 1.0f, 1, 0);
    int32_t top = 0;
    if (oldtoggle::ShrunkLabelTop(label->FontPointHeight(), column, top))
        (void)label->SetYPos(top, 0);
}

CTxWidget* CQK3ToggleControl::Label() const
{
    return m_pRoot ? dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kLabelID))) : nullptr;
}

CWidgetEffectBase* CQK3ToggleControl::Highlight() const
{
    CWidgetEffectBase* found = nullptr;
    for (long k = 0; m_pRoot && k < 4 && !found; ++k)
        found = m_pRoot->EffectOver(k);
    return found;
}

long CQK3ToggleControl::LocalSetup(int64_t)
{
    (void)m_pRoot->SetButtonDownL(&RootClick, this);
    SetupLabel(*this, Label(), oldtoggle::kLabelMargin, kOldToggleColumn);
    // A bar without its skin still works as a toggle.
    (void)RebuildContents(0);
    return 0;
}

long CQK3ToggleControl::RebuildContents(long redraw)
{
    CAppBase* app = CAppBase::m_pApp;
    CImage* skin = app ? CImage::CreateSharedFromRes(kSkin, app->GetResourceFile(), app->GetResourceIndex()) : nullptr;
    if (!skin)
        return 24;
    auto* root = dynamic_cast<CImWidget*>(m_pRoot);
    if (!root)
        return 0;
    // The bar is built into a picture of its own at the present picture's
    // size: the present one may be shared with other widgets and is never
    // drawn into.
    const CImage* present = root->Image();
    const int32_t w = present ? present->GetWidth() : root->Width();
    const int32_t h = present ? present->GetHeight() : root->Height();
    auto made = std::make_unique<CImage>();
    if (w > 0 && h > 0 && made->Create(w, h) == 0 && CStretcher::ConstructFromEdges(made.get(), skin, 1, 1) == 0)
    {
        (void)made->Compress();
        if (root->SetImage(made.get(), 0, 0) == 0)
            (void)made.release();
    }
    if (CWidgetEffectBase* highlight = Highlight())
        (void)highlight->AddExclusion(gCRect(0, 0, root->Width(), root->Height()), 0);
    (void)root->AlphaChanged(redraw);
    return 0;
}

long CQK3ToggleControl::SetIndicatorState(long on, long redraw)
{
    if (!m_pRoot)
        return 0;
    CWidget* indicator = m_pRoot->FindByID(uint32_t(on ? kOnIndicatorID : kOffIndicatorID));
    if (!indicator)
        return 0;
    m_nState = on ? 1 : 0;
    if (CWidgetEffectBase* highlight = Highlight())
    {
        // Everything is kept from the tint but the indicator of the state.
        (void)highlight->ResetExclusion(0);
        (void)highlight->AddExclusion(gCRect(0, 0, m_pRoot->Width(), m_pRoot->Height()), 0);
        (void)highlight->RemoveExclusion(oldtoggle::RectIn(indicator, m_pRoot), 0);
    }
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK3ToggleControl::SetString(const gCString& text, long redraw)
{
    CTxWidget* label = Label();
    if (!label)
        return 0;
    if (long r = label->SetText(text, 1, 0))
        return r;
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK3ToggleControl::ProcessLocalData(uint32_t code, const void*, int64_t value, long flag)
{
    if (code != msgControlValue)
        return 0;
    const long r = ExchangeValue(*this, value, flag);
    return r ? r : 2;
}

long CQK3ToggleControl::UpdateCustomColourItems(CPixel colour, long redraw)
{
    return TintHighlight(Highlight(), colour, redraw);
}

long CQK3ToggleControl::RootClick(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* toggle = static_cast<CQK3ToggleControl*>(context);
    return toggle->FlipOnRelease(widget, handled, toggle->m_nState);
}
