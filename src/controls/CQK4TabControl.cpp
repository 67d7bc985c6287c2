/*
 * Shows a list of choices as a row of tabs with one of them chosen. LocalSetup takes the text and
 * image lists named by the setup record, prepares the shadow and the skins, and has CreateTabs
 * share the root's width among the tabs that AddTab builds. UpdateValue then marks the chosen tab
 * through ShowTab, which remembers in each widget how it was last shown and skips those that need
 * no change.
 */
#include "CQK4TabControl.h"

#include <memory>
#include <vector>

#include "CAppBase.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK4TabControlData.h"
#include "CTextList.h"
#include "CWidget.h"
#include "CWidgetConstructor.h"
#include "CWidgetEffectCutout.h"
#include "ChoiceListSupport.h"
#include "MessageIds.h"
#include "gCImageList.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace tabcontrol
{
// The soft inner shadow the tabs sit in.
constexpr float kCutoutRadius = 2.0f;
constexpr uint32_t kCutoutOpacity = 100;
// The chosen tab's content shows almost whole, the others' faded.
constexpr uint32_t kChosenContentOpacity = 250;
constexpr uint32_t kOtherContentOpacity = 120;
// The chosen tab stands at the top edge, the others a pixel higher, tucked
// under the edge.
constexpr int32_t kChosenY = 0;
constexpr int32_t kOtherY = -1;
} // namespace tabcontrol

long CQK4TabControl::LocalSetup(int64_t creator)
{
    const auto* record = reinterpret_cast<const CQK3TypeControlData*>(intptr_t(creator));
    // The record is required here, as it names the lists; there are no defaults to fall back on.
    if (!record)
        return 6;
    gCImageList* images = nullptr;
    CTextList* list = TakeLists(record->m_nTextListID, record->m_nImageListID, images);
    if (!list)
        return 24;
    (void)m_pRoot->SetButtonDownR(&ListMenuPress, this);
    auto cutout = std::make_unique<CWidgetEffectCutout>();
    (void)cutout->SetRadius(tabcontrol::kCutoutRadius, 0);
    (void)cutout->SetOpacity(tabcontrol::kCutoutOpacity, 0);
    (void)cutout->ShadowOffset(gCPoint(2, 2), 0);
    // A result of 0 means the root has taken the effect over, so the pointer lets go of it;
    // otherwise it is deleted on return.
    if (m_pRoot->AddEffectB(cutout.get(), 0, 0) == 0)
        (void)cutout.release();
    CAppBase* app = CAppBase::m_pApp;
    if (app)
    {
        m_pSelectedSkin = CImage::CreateSharedFromRes(kSelectedSkinID, app->GetResourceFile(), app->GetResourceIndex());
        m_pUnselectedSkin =
            CImage::CreateSharedFromRes(kUnselectedSkinID, app->GetResourceFile(), app->GetResourceIndex());
    }
    (void)CreateTabs(list, images);
    return 0;
}

void CQK4TabControl::RemoveTabs()
{
    // Each button lets go of its tab before the tab goes.
    for (auto& tab : m_aButtons)
    {
        // Fetched before the reset, since the root can only be asked for through the button.
        CWidget* widget = tab->Root();
        tab.reset();
        if (widget && widget->Parent())
            (void)widget->Parent()->RemoveChild(widget, 0);
    }
    m_aButtons.clear();
}

long CQK4TabControl::CreateTabs(CTextList* list, gCImageList* images)
{
    if (!ListsToShow(list, images))
        return 24;
    const long n = list->GetCount();
    // Returning before RemoveTabs leaves the present tabs standing when the list is too long.
    if (n > kMaxChoices)
        return 0;
    RemoveTabs();
    // No tab is chosen until UpdateValue names one.
    m_nCurrent = -1;
    if (n <= 0)
        return 0;
    // The tabs overlap: together they span the root, a pixel past each
    // edge.
    std::vector<int32_t> widths(size_t(n), 0);
    // One kOverlap a tab is taken off the width to share, because the loop below adds one to x
    // after each tab: with three tabs, three come off and three are added back.
    choicelist::ShareWidths(m_pRoot->Width() + 5 - kOverlap * int32_t(n), n, true, widths.data());
    int32_t x = kFirstX;
    for (long j = 0; j < n; ++j)
    {
        if (long r = AddTab(list, images, j, x, widths[size_t(j)]))
            return r;
        x += widths[size_t(j)] + kOverlap;
    }
    return 0;
}

// Builds one tab and its button. The widget's user data holds the choice's list id, its index and
// the state last shown; kNotShown makes the first ShowTab do its full work.
long CQK4TabControl::AddTab(CTextList* list, gCImageList* images, long j, int32_t x, int32_t w)
{
    const bool image = images != nullptr;
    CWidget* tab =
        CWidgetConstructor::Construct(image ? kImageTabID : kTextTabID, CImWidget::kTypeID, nullptr, nullptr);
    if (!tab)
        return 24;
    if (m_pRoot->AddChild(tab, 0))
    {
        // The root did not take the widget, so it is still owned here. Once added, it is left to
        // the root.
        delete tab;
        return 24;
    }
    (void)tab->SetUserData(0, uint32_t(list->ID(j)));
    (void)tab->SetUserData(1, uint32_t(j));
    (void)tab->SetUserData(2, kNotShown);
    (void)tab->SetWidth(w, 0);
    (void)tab->SetXPos(x, 0);
    choicelist::ShowCellChoice(tab, kTabImageID, kTabTextID, list, images, j);
    std::unique_ptr<CQK2Button> button = choicelist::MakeCellButton(tab, this, list, j, image);
    if (!button)
        return 24;
    m_aButtons.push_back(std::move(button));
    return 0;
}

void CQK4TabControl::ShowTab(CWidget* tab, bool chosen)
{
    const uint32_t state = chosen ? kShownSelected : kShownUnselected;
    if (tab->GetUserData(2) == state)
        return;
    (void)tab->SetUserData(2, state);
    auto* picture = dynamic_cast<CImWidget*>(tab);
    if (picture && (chosen ? m_pSelectedSkin : m_pUnselectedSkin))
    {
        // The name carries the size, so tabs of equal size and state share one skin: a chosen tab
        // of 80 by 24 uses "CQK4TabControl_Selected_80x24".
        gCString name(chosen ? u"CQK4TabControl_Selected_" : u"CQK4TabControl_Unselected_");
        name += long(tab->Width());
        name += u"x";
        name += long(tab->Height());
        ShowNamedPooledSkin(picture, name, chosen ? kSelectedSkinID : kUnselectedSkinID, 1, 0);
    }
    if (chosen)
        (void)tab->SetMeHighestPriority(0);
    else
        (void)tab->SetMeLowestPriority(0);
    (void)tab->SetYPos(chosen ? tabcontrol::kChosenY : tabcontrol::kOtherY, 0);
    if (tab->ChildCount() > 0)
        (void)tab->Child(0)->SetOpacity(chosen ? tabcontrol::kChosenContentOpacity : tabcontrol::kOtherContentOpacity, 0);
    if (picture)
        (void)picture->AlphaChanged(0);
}

void CQK4TabControl::UpdateValue(long index, long redraw)
{
    CQK2Button* chosen = GetControlByIndex(index);
    // An index without a button leaves the current choice and its look as they are.
    if (!chosen)
        return;
    m_nCurrent = int32_t(index);
    // All tabs are visited, so the one chosen before falls back to the plain look without being
    // tracked.
    for (const auto& tab : m_aButtons)
        if (CWidget* widget = tab->Root())
            ShowTab(widget, tab.get() == chosen);
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
}

long CQK4TabControl::UpdateCustomColourItems(CPixel colour, long redraw)
{
    for (const auto& tab : m_aButtons)
        (void)tab->UpdateCustomColourItems(colour, redraw);
    return 0;
}
