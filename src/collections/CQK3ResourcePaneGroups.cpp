// The resource pane's tabs: the fixed ones the derived pane adds, the
// category ones made from the collection, and the choice of the group to
// show.
#include <cmath>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CQK2Button.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3ResourcePane.h"
#include "CQK3ScrollBar.h"
#include "CTxWidget.h"
#include "gCFRef.h"
#include "gCStringTable.h"

namespace
{
// The blend mode tabs are tinted with.
constexpr long kTintBlend = 5;
// How far the group area reaches below the fixed tabs.
constexpr long kGroupAreaBelowFixed = 45;

// A tab's button widget, tinted and carrying its group.
bool DressTab(CWidget* tab, uint32_t data0, uint32_t groupID, CPixel tint)
{
    auto* button = dynamic_cast<CCoWidget*>(tab->FindByID(CQK3ResourcePane::kTabButtonID));
    if (!button)
        return false;
    (void)button->SetUserData(0, data0);
    (void)button->SetUserData(1, groupID);
    (void)button->SetClientColour(tint, 0);
    (void)button->SetBlendMode(kTintBlend, 0);
    return true;
}
} // namespace

// Shrinks a title that is wider than its tab less 6, and leaves one that fits untouched. The text
// must be set beforehand, since its width is measured here.
void CQK3ResourcePane::FitTitle(CTxWidget* title, CWidget* tab)
{
    if (!title || !tab)
        return;
    const long room = long(tab->Width()) - 6;
    if (long(title->Width()) <= room)
        return;
    float size = title->FontPointHeight();
    // At most six steps of one point, and none once the size is below 10: 18 can go down to 12,
    // and 12 to 9. The title may still be too wide afterwards.
    for (int k = 0; k < 6 && long(title->Width()) > room && size >= 10.0f; ++k)
    {
        size -= 1.0f;
        (void)title->SetFontPointHeight(size, 1, 0);
    }
    // The size is rounded to a whole point, and the smaller the text, the lower it is placed.
    // Sizes outside 9 to 13 keep their position.
    const long whole = std::lround(size);
    (void)title->SetFontPointHeight(float(whole), 1, 0);
    if (whole == 9 || whole == 10)
        (void)title->SetYPos(8, 0);
    else if (whole == 11 || whole == 12)
        (void)title->SetYPos(7, 0);
    else if (whole == 13)
        (void)title->SetYPos(6, 0);
}

// Appends one tab below those already in the fixed list and returns 0, or 24 on failure. The tab
// goes at the list's present height, and the list then grows to one past the tab's bottom: a
// bottom of 19 gives a height of 20, where the next tab starts.
long CQK3ResourcePane::AddFixedGroup(long groupID, uint32_t titleID)
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    if (!root)
        return 24;
    CWidget* list = root->FindByID(kFixedGroupListID);
    // The list is created by the first call and found by its ID in later ones.
    if (!list)
    {
        list = CWidget::CreateFromRes(kFixedGroupListID, nullptr, nullptr);
        if (!list)
            return 24;
        // A nonzero result means the child was not taken, so the list still has to be deleted
        // here.
        if (root->AddChild(list, 0))
        {
            delete list;
            return 24;
        }
    }
    CWidget* tab = CWidget::CreateFromRes(kTabID, nullptr, nullptr);
    if (!tab)
        return 24;
    if (!DressTab(tab, uint32_t(groupID), uint32_t(groupID), TabTint(InterfaceColour(), true)))
    {
        delete tab;
        return 24;
    }
    CQK2Button* button = MakePlainButton(tab->FindByID(kTabButtonID));
    if (!button)
    {
        delete tab;
        return 24;
    }
    if (list->AddChild(tab, 0) || m_aFixedGroupButtons.Add(button))
    {
        delete button;
        (void)list->RemoveChild(tab, 0);
        return 24;
    }
    // The tab is stretched to the full width of the list before the title is fitted, because
    // FitTitle measures against the tab's width.
    CWidget::CPositioner& place = *tab->Positioner();
    place.m_fWidthRelative = 1;
    place.m_rWidth = 1.0f;
    (void)tab->RecalcSizePosition(0);

    if (auto* title = dynamic_cast<CTxWidget*>(tab->FindByID(kTabTitleID)))
    {
        const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
        (void)title->SetText(strings ? strings->GetString(titleID, 0) : gCString(), 1, 0);
        FitTitle(title, tab);
    }
    (void)tab->SetYPos(list->Height(), 0);
    (void)list->SetHeight(tab->ClientRect().bottom + 1, 0);

    // The area and its scroll bar follow the height of the fixed list: a list 60 high gives both a
    // height of 105.
    if (m_pGroupArea)
    {
        m_pGroupArea->Positioner()->m_rHeight = float(list->Height() + kGroupAreaBelowFixed);
        (void)m_pGroupArea->RecalcSizePosition(0);
        if (m_pGroupScrollBar && m_pGroupScrollBar->Root())
        {
            m_pGroupScrollBar->Root()->Positioner()->m_rHeight = float(list->Height() + kGroupAreaBelowFixed);
            (void)m_pGroupScrollBar->Root()->RecalcSizePosition(0);
            (void)m_pGroupScrollBar->RebuildContents(0);
        }
    }
    return 0;
}

// Rebuilds the category tabs from scratch. It does not mark the chosen tab; that is left to
// SelectGroup.
long CQK3ResourcePane::UpdateGroupList()
{
    CQK3ResourceCollection* collection = Collection();
    if (!collection || !m_pGroupList)
        return 0;
    // The buttons go before the widgets they are attached to.
    DeleteButtons(m_aGroupButtons);
    (void)m_pGroupList->RemoveChildren(0);
    const CPixel tint = TabTint(InterfaceColour(), false);
    // y advances just for tabs that were completed, so a category that is skipped leaves no gap.
    long y = 0;
    const long count = collection->CategoryCount();
    for (long k = 0; k < count; ++k)
    {
        CQK3ResourceCategory* category = collection->CategoryByIndex(k);
        if (!category)
            continue;
        CWidget* tab = CWidget::CreateFromRes(kTabID, nullptr, nullptr);
        if (!tab)
            continue;
        if (m_pGroupList->AddChild(tab, 0))
        {
            delete tab;
            continue;
        }
        if (!DressTab(tab, uint32_t(k), uint32_t(category->UID()), tint))
            continue;
        (void)tab->SetPosition(0, y, 0);
        CQK2Button* button = MakePlainButton(tab->FindByID(kTabButtonID));
        // A button that cannot be recorded is deleted at once, since DeleteButtons would never
        // reach it. The tab stays and still gets its title.
        if (button && m_aGroupButtons.Add(button))
        {
            delete button;
            button = nullptr;
        }
        if (auto* title = dynamic_cast<CTxWidget*>(tab->FindByID(kTabTitleID)))
        {
            (void)title->SetText(category->CategoryName(), 1, 0);
            FitTitle(title, tab);
        }
        y = tab->ClientRect().bottom + 1;
    }
    (void)m_pGroupList->SetYPos(0, 0);
    (void)m_pGroupList->SetHeight(y, 0);
    // The list is back at the top, so the grip has to return there too.
    if (m_pGroupScrollBar)
    {
        (void)m_pGroupScrollBar->SetGripSize(0);
        (void)m_pGroupScrollBar->SetGripPos(0);
    }
    return 0;
}

// Resolves the group, marks its tab, fills m_aPageObjects and then builds the page from them. Each
// call deletes the previous page objects, so a pointer from PageObject must not be used after it;
// the rename and delete code works on copies for this reason.
long CQK3ResourcePane::SelectGroup(long groupID, long redraw)
{
    CQK3ResourceCollection* collection = Collection();
    if (!collection)
        return 0;
    (void)EnsureGroupVisible(groupID, 0);
    long g = groupID;
    // If no group has been remembered yet, m_nLastGroup is itself kLastGroup, and the choice falls
    // through to the default below.
    if (g == kLastGroup)
        g = m_nLastGroup == kLastGroup ? kDefaultGroup : m_nLastGroup;
    // The default is the favourites if there are any, otherwise the first category. With neither,
    // the method returns and the present page stays.
    if (g == kDefaultGroup)
    {
        if (collection->Favourites().ObjectCount() > 0)
            g = kFavouritesGroup;
        else
        {
            CQK3ResourceCategory* first = nullptr;
            for (long k = 0; k < collection->CategoryCount() && !first; ++k)
                first = collection->CategoryByIndex(k);
            if (!first)
                return 0;
            g = first->UID();
        }
    }

    // Runs over both button arrays, so choosing a tab in one releases the marked tab in the other.
    // Just lock state 1 is undone; a button locked in another state is left as it is.
    auto lock = [g](gCArray<CQK2Button*>& buttons)
    {
        for (long k = 0; k < buttons.GetSize(); ++k)
        {
            CQK2Button* button = buttons[k];
            if (button->Root() && long(button->Root()->GetUserData(1)) == g)
            {
                button->m_rRolloverOpacity = 200.0f;
                (void)button->LockState(1, 0, 0);
            }
            else if (button->m_nLockState == 1)
            {
                button->m_rRolloverOpacity = 100.0f;
                (void)button->UnlockState();
            }
        }
    };
    lock(m_aGroupButtons);
    lock(m_aFixedGroupButtons);

    DeletePageObjects();
    // The page owns copies, so they remain valid when the category reads its folder again. A copy
    // the array does not take is deleted on the spot.
    auto copyFrom = [this](CQK3ResourceCategory& category)
    {
        for (long k = 0; k < category.ObjectCount(); ++k)
            if (gCFRef* file = category.ObjectFileByIndex(k))
            {
                auto* copy = new gCFRef(*file);
                if (m_aPageObjects.Add(copy))
                    delete copy;
            }
    };
    // IDs from kFirstCategoryGroup up are category UIDs. Anything lower, apart from the
    // favourites, is filled by UpdateLocalGroupContents.
    if (g == kFavouritesGroup)
        copyFrom(collection->Favourites());
    else if (g >= kFirstCategoryGroup)
    {
        if (CQK3ResourceCategory* category = collection->CategoryByUID(g))
        {
            // The folder may have changed behind the collection's back.
            (void)category->InitialiseCategoryContents(0);
            copyFrom(*category);
        }
    }
    else
        (void)UpdateLocalGroupContents(g);

    (void)AddSpecialGroupContents(g);
    // The resolved ID is stored, not kLastGroup or kDefaultGroup. The page objects must be
    // complete by now, because UpdatePageContents may take its tile count from them.
    m_nSelectedGroup = int32_t(g);
    m_nLastGroup = int32_t(g);
    (void)UpdatePageContents(g, 0);
    if (m_pPageScrollBar)
    {
        (void)m_pPageScrollBar->SetGripSize(0);
        (void)m_pPageScrollBar->SetGripPos(0);
    }
    (void)LocalGroupSelected(g);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// Scrolls the list of category tabs just far enough to show the given one. Fixed tabs are not
// searched, and an ID without a tab changes nothing.
long CQK3ResourcePane::EnsureGroupVisible(long groupID, long gripPosition)
{
    if (!m_pGroupArea || !m_pGroupList)
        return 0;
    for (long k = 0; k < m_aGroupButtons.GetSize(); ++k)
    {
        CWidget* button = m_aGroupButtons[k]->Root();
        if (!button || long(button->GetUserData(1)) != groupID)
            continue;
        CWidget* tab = button->Parent() ? button->Parent() : button;
        gCRect place = tab->ClientRect();
        // The tab's rectangle in the group area's coordinates.
        tab->Parent()->LocalToParent(place);
        // In an area 200 high, a tab with its top at -15 moves down by 15, and one with its bottom
        // at 229 moves up by 29. The top is tested first, so it wins for a tab that overruns both
        // edges.
        long move = 0;
        if (place.top < 0)
            move = -place.top;
        else if (place.bottom > long(m_pGroupArea->Height()))
            move = long(m_pGroupArea->Height()) - place.bottom;
        if (move)
        {
            (void)m_pGroupList->MoveRelative(0, move, 0);
            if (m_pGroupScrollBar)
                (void)m_pGroupScrollBar->SetGripPos(gripPosition);
        }
        return 0;
    }
    return 0;
}
