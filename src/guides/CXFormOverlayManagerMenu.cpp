// The transform frame's keys and its right-button menu: apply, revert,
// flip, nudge, and the resets of the settings the object offers.
#include <vector>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CTextList.h"
#include "CXFormOverlayManager.h"
#include "MessageIds.h"
#include "gCStringTable.h"

namespace xformmenu
{
// The framework's codes of the arrow keys.
constexpr uint32_t kKeyLeft = 0xFFFFFF00u, kKeyRight = 0xFFFFFF01u, kKeyUp = 0xFFFFFF02u, kKeyDown = 0xFFFFFF03u;
// The control character Control-Z gives.
constexpr uint32_t kKeyControlZ = 26;
// The menu's style: shown as a popup at the pointer.
constexpr int32_t kPopupStyle = 6;

// The argument is one of CAppBase's own key queries. With no application object yet, the key
// counts as not held.
bool KeyHeld(long (CAppBase::*held)() const)
{
    const CAppBase* app = CAppBase::m_pApp;
    return app && (app->*held)() != 0;
}

// Without an application or a string table the text comes back empty. RightButton still adds such
// an item, since the id it passes beside the text is what identifies the choice.
gCString ItemText(uint32_t id)
{
    const CAppBase* app = CAppBase::m_pApp;
    const gCStringTable* table = app ? app->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}
} // namespace xformmenu
using namespace xformmenu;

// ---------------------------------------------------------------------------
// Keys

long CXFormOverlayManager::HostKeyProc(void* context, CWidget*, CWidget*& handled, uint32_t key)
{
    auto* self = static_cast<CXFormOverlayManager*>(context);
    return self ? self->KeyProc(handled, key) : 0;
}

// The object gets its starting parameters back with code 10 while the manager is still attached to
// it. Detaching comes last because the earlier steps use m_pObject and m_nCookie.
void CXFormOverlayManager::Revert()
{
    (void)DoXFormProc(m_pObject, m_nCookie, m_xpStart, 10);
    // This runs before m_xpCurrent is overwritten, while it still describes the edited frame and
    // not the starting one.
    InvalidateCurrentOverlayPosition(0);
    m_xpCurrent = m_xpStart;
    DetachFrom(m_pObject, 1);
}

// The offset and the four stored corners describe the same frame, so both move by the same amount.
// Changing one alone would leave them disagreeing about where the frame lies.
void CXFormOverlayManager::MoveBy(const gCRPoint& by)
{
    m_xpCurrent.m_ptOffset = gCRPoint(m_xpCurrent.m_ptOffset.x + by.x, m_xpCurrent.m_ptOffset.y + by.y);
    for (gCRPoint& corner : m_xpCurrent.m_aptCorners)
        corner = gCRPoint(corner.x + by.x, corner.y + by.y);
}

// Every path returns 0, so the result does not say whether a key was used. A key that is taken
// sets handled to the host; one that is not leaves handled as it came.
long CXFormOverlayManager::KeyProc(CWidget*& handled, uint32_t key)
{
    if (!Live())
        return 0;
    CXFormParams& xp = m_xpCurrent;
    const bool flips = (xp.m_nFlags & CXFormParams::kFlip) != 0;
    switch (key)
    {
    case 3:
    case 13:
        handled = m_pHost;
        ApplyAndDetach(11);
        return 0;
    case 9:
        // Tab sends the current parameters twice: first with code 11, which Apply also passes,
        // then with 9 if Shift is held or 8 if not. There is no detach here.
        handled = m_pHost;
        (void)DoXFormProc(m_pObject, m_nCookie, m_xpCurrent, 11);
        (void)DoXFormProc(m_pObject, m_nCookie, m_xpCurrent, KeyHeld(&CAppBase::IsShiftKeyDown) ? 9 : 8);
        return 0;
    case 'Z':
    case 'z':
        // A plain Z is left alone. With Ctrl held it joins Escape and the control character below,
        // so Control-Z reverts whichever form it arrives in.
        if (!KeyHeld(&CAppBase::IsCtrlKeyDown))
            return 0;
        [[fallthrough]];
    case 27:
    case kKeyControlZ:
        handled = m_pHost;
        Revert();
        return 0;
    case 'H':
    case 'h':
        handled = m_pHost;
        // H and V are taken even when the object offers no flips; they then change nothing.
        if (flips)
        {
            xp.m_fFlipH = xp.m_fFlipH ? 0 : 1;
            UpdateHostWithChangedParams(nullptr, 1);
        }
        return 0;
    case 'V':
    case 'v':
        handled = m_pHost;
        if (flips)
        {
            xp.m_fFlipV = xp.m_fFlipV ? 0 : 1;
            UpdateHostWithChangedParams(nullptr, 1);
        }
        return 0;
    case kKeyLeft:
    case kKeyRight:
    case kKeyUp:
    case kKeyDown:
    {
        // Unlike the flip keys, an arrow key is not taken when the object cannot be moved.
        if (!(xp.m_nFlags & CXFormParams::kMove))
            return 0;
        handled = m_pHost;
        const float step = KeyHeld(&CAppBase::IsShiftKeyDown) ? 10.0f : 1.0f;
        // Y grows downwards, so Up is negative: Shift with Up gives (0, -10). The step is in
        // canvas units like m_ptOffset, so its length on screen depends on the zoom.
        MoveBy(gCRPoint(key == kKeyLeft ? -step : key == kKeyRight ? step : 0.0f,
                        key == kKeyUp ? -step : key == kKeyDown ? step : 0.0f));
        UpdateHostWithChangedParams(nullptr, 1);
        return 0;
    }
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// The right button and the menu

long CXFormOverlayManager::ButtonDownRProc(void* context, CWidget*, CWidget*& handled, gCPoint& point)
{
    auto* self = static_cast<CXFormOverlayManager*>(context);
    return self ? self->RightButton(handled, point) : 0;
}

long CXFormOverlayManager::RightButton(CWidget*& handled, const gCPoint& point)
{
    // This test comes before Live(), so the highlight's edit mode swallows the right button
    // whether or not a frame is live.
    if (m_Highlight.m_fEditMode && m_Highlight.Canvas())
    {
        handled = m_pHost;
        return 0;
    }
    if (!Live())
        return 0;
    handled = m_pHost;
    // A press clear of the frame, its handles and its rotate band detaches the frame and opens no
    // menu.
    if (GetHitComponent(point) == kHitNothing)
    {
        DetachFrom(m_pObject, 1);
        if (CBackdrop* backdrop = m_pHost->Backdrop(); backdrop && CBackdrop::TopModal() == m_pHost)
            (void)backdrop->EndModal();
        return 0;
    }
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    CTextList* list = CTextList::CreateSharedFromRes(kFrameMenu, nullptr, nullptr, nullptr);
    if (!menus || !list)
        return 0;
    std::vector<uint32_t> items;
    CQK3MenuInfo info;
    FrameMenuItems(items, info.m_aTicked, info.m_aDisabled);
    (void)list->Clear();
    for (uint32_t id : items)
        if (list->Add(ItemText(id), int32_t(id)) != 0)
            return 0; // no memory for the menu: nothing is shown
    info.m_nTextListID = kFrameMenu;
    info.m_pTextList = list;
    // HandlePopupSelection compares the menu id it receives with this value and ignores other
    // menus.
    info.m_nMenuID = kFrameMenu;
    info.m_nPlacement = kPopupStyle;
    info.m_fOnlyTheseTicks = 1;
    (void)menus->DoPopupMenu(&info, this); // the choice comes back as a message
    return 0;
}

// All three lists are overwritten. The ticked and disabled lists hold item ids that also appear in
// items, not positions.
void CXFormOverlayManager::FrameMenuItems(std::vector<uint32_t>& items, std::vector<uint32_t>& ticked,
                                          std::vector<uint32_t>& disabled) const
{
    items = {kItemApply, kItemRevert};
    ticked.clear();
    disabled.clear();
    const CXFormParams& xp = m_xpCurrent;
    const CXFormParams& start = m_xpStart;
    const uint32_t flags = xp.m_nFlags;
    long resettable = 0;
    if (flags & CXFormParams::kFlip)
    {
        items.insert(items.end(), {kItemSeparator, kItemFlipH, kItemFlipV});
        if (xp.m_fFlipH)
            ticked.push_back(kItemFlipH);
        if (xp.m_fFlipV)
            ticked.push_back(kItemFlipV);
        // The two flips are settings a reset can change.
        resettable = 2;
    }
    long resetsDisabled = 0;
    // Adds one reset and counts it. A setting still exactly equal to its starting value is listed
    // but disabled.
    const auto offer = [&](uint32_t item, bool unchanged) {
        items.push_back(item);
        ++resettable;
        if (unchanged)
        {
            disabled.push_back(item);
            ++resetsDisabled;
        }
    };
    if (flags & (CXFormParams::kMove | CXFormParams::kRotate | CXFormParams::kScale))
    {
        items.push_back(kItemSeparator);
        if (flags & CXFormParams::kMove)
            offer(kItemResetPosition, xp.m_ptOffset == start.m_ptOffset);
        if (flags & CXFormParams::kScale)
            offer(kItemResetScale, xp.m_rScaleX == start.m_rScaleX && xp.m_rScaleY == start.m_rScaleY);
        if (flags & CXFormParams::kRotate)
            offer(kItemResetRotation, xp.m_rRotation == start.m_rRotation);
    }
    // With a single resettable setting, Reset All would only repeat the item above it, so it is
    // left out.
    if (resettable >= 2)
    {
        items.insert(items.end(), {kItemSeparator, kItemResetAll});
        // With move, scale and rotate offered and only the rotation changed, 3 - 2 = 1: one single
        // reset does the same job, so Reset All is disabled. With two changed, 3 - 1 = 2 and it
        // stays enabled. Flips add 2 that are never counted as unchanged, so with them it is
        // always enabled.
        if (resettable - resetsDisabled <= 1)
            disabled.push_back(kItemResetAll);
    }
}

// Returns 0 for another menu and 2 for this one, even when the item is not recognised.
long CXFormOverlayManager::HandlePopupSelection(uint32_t menu, uint32_t item)
{
    if (menu != uint32_t(kFrameMenu))
        return 0;
    // The frame shows at full strength while the choice is carried out.
    const bool dimmed = m_fDimmed;
    m_fDimmed = false;
    CXFormParams& xp = m_xpCurrent;
    const CXFormParams& start = m_xpStart;
    switch (item)
    {
    case kItemApply:
        ApplyAndDetach(11);
        break;
    case kItemRevert:
        Revert();
        break;
    case kItemFlipH:
        // No flag test is needed as with the H key, because FrameMenuItems lists the flips only
        // when kFlip is set.
        xp.m_fFlipH = xp.m_fFlipH ? 0 : 1;
        UpdateHostWithChangedParams(nullptr, 1);
        break;
    case kItemFlipV:
        xp.m_fFlipV = xp.m_fFlipV ? 0 : 1;
        UpdateHostWithChangedParams(nullptr, 1);
        break;
    case kItemResetAll:
        // Copies the whole parameter set, so flips and corners go back too, not just the settings
        // with a reset of their own.
        xp = start;
        UpdateHostWithChangedParams(nullptr, 1);
        break;
    case kItemResetPosition:
        xp.m_ptOffset = start.m_ptOffset;
        UpdateHostWithChangedParams(nullptr, 1);
        break;
    case kItemResetScale:
        xp.m_rScaleX = start.m_rScaleX;
        xp.m_rScaleY = start.m_rScaleY;
        UpdateHostWithChangedParams(nullptr, 1);
        break;
    case kItemResetRotation:
        xp.m_rRotation = start.m_rRotation;
        UpdateHostWithChangedParams(nullptr, 1);
        break;
    default:
        break;
    }
    // Reached for every item, including after a detach, and before the dimmed state is put back.
    InvalidateCurrentOverlayPosition(1);
    m_fDimmed = dimmed;
    return 2;
}
