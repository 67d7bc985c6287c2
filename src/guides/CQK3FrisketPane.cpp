/*
 * Runs a pane whose pages show the stencils on the canvas, favourites and categories of files. It
 * keeps no list of stencils: count and pointers are asked for by message at each use, so an index
 * holds only until that list changes. Notices enter through ProcessResourcePaneData, which passes
 * them to UpdateActiveCategory for whole tiles or to UpdateFrisketVisibilityIcon for the eye
 * alone. Both return early unless the canvas group is selected, and the first also waits on
 * m_fUpdate. Presses are told apart by control ID, and the tile's index is read from the pressed
 * widget's user data.
 */
#include "CQK3FrisketPane.h"

#include <iterator>

#include "CAppBase.h"
#include "CFrisketWidget.h"
#include "CQK2Button.h"
#include "CQK3FrisketManager.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManagerFace.h"
#include "CScriptManagerFace.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCStringTable.h"

namespace
{
template <class T> int64_t PaneAddress(T* p)
{
    // Message values are 64-bit integers. Going through intptr_t keeps the round trip exact on
    // narrower platforms, where ValuePointer casts back the same way.
    return int64_t(reinterpret_cast<intptr_t>(p));
}

gCString PaneText(uint32_t id)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

// Case ignored, as category names are compared.
bool SameNameAnyCase(const gCString& a, const gCString& b)
{
    // Equal lengths let one loop bound index both strings.
    if (a.GetLength() != b.GetLength())
        return false;
    for (long k = 0; k < a.GetLength(); ++k)
    {
        char16_t x = a[k], y = b[k];
        // Folds only a to z: u'g' (103) becomes u'G' (71), while accented letters must match
        // exactly.
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}
} // namespace

CQK3FrisketPane::CQK3FrisketPane()
{
    // Both fields are inherited. The tag is above the int32_t range, so the cast keeps its bits
    // and stores it as -16761196.
    m_nContentsResource = kPanelID;
    m_nPersistencyID = int32_t(kPersistencyTag);
}

CQK3FrisketPane::~CQK3FrisketPane()
{
    // Frees the tile buttons of a page still built when the pane goes; after DoLocalPageCleanup
    // the list is already empty.
    for (long k = 0; k < m_aButtons.GetSize(); ++k)
        delete m_aButtons[k];
    m_aButtons.RemoveAll();
}

// --- Lookups ---

CQK3FrisketManager* CQK3FrisketPane::Manager() const
{
    CQK3UIManagerFace* ui = UIManager();
    // The cast gives null both for no manager and for one of another type, so callers must test
    // the result.
    return ui ? dynamic_cast<CQK3FrisketManager*>(ui->Manager(CQK3FrisketManagerFace::kManagerKey)) : nullptr;
}

CQK3ResourceCollection* CQK3FrisketPane::Collection()
{
    CQK3FrisketManager* manager = Manager();
    return manager ? manager->Collection() : nullptr;
}

long CQK3FrisketPane::StencilCount() const
{
    int32_t count = 0;
    (void)gCCmdTarget::GetUIDataStatic(msgFrisketCount, nullptr, PaneAddress(&count)); // none: 0
    return count;
}

CFrisketWidget* CQK3FrisketPane::StencilAt(long index) const
{
    // The receiver fills in m_pWidget. A widget of another class ends as null through the cast
    // below, just as if there were no stencil at that index.
    SFrisketAtIndex request;
    request.m_nIndex = int32_t(index);
    (void)gCCmdTarget::GetUIDataStatic(msgFrisketAtIndex, nullptr, PaneAddress(&request)); // none: null
    return dynamic_cast<CFrisketWidget*>(request.m_pWidget);
}

long CQK3FrisketPane::IndexOfStencil(const CFrisketWidget* stencil) const
{
    // A null stencil makes n zero, so -1 comes back without a message sent. Otherwise each step
    // sends one message, on top of the one for the count.
    for (long k = 0, n = stencil ? StencilCount() : 0; k < n; ++k)
        if (StencilAt(k) == stencil)
            return k;
    return -1;
}

bool CQK3FrisketPane::IsRulerEntry(long index) const
{
    // The ruler entry is known by its reference text, not by its place at the front, so other code
    // need not assume index 0.
    gCFRef* file = PageObject(index);
    return file && file->Reference() == PaneText(kRulerReferenceText);
}

long CQK3FrisketPane::ModeForSelectedCategory()
{
    CQK3ResourceCollection* collection = Collection();
    // Group numbers from kFirstCategoryGroup up serve directly as category UIDs; the fixed groups
    // must not reach CategoryByUID.
    CQK3ResourceCategory* category =
        collection && m_nSelectedGroup >= kFirstCategoryGroup ? collection->CategoryByUID(m_nSelectedGroup) : nullptr;
    return category && SameNameAnyCase(category->CategoryName(), PaneText(kGuidesCategoryText)) ? 1 : 0;
}

long CQK3FrisketPane::Command(long id, int64_t value)
{
    // Without an interface manager the result is 0, which callers can't tell from a command that
    // itself returned 0.
    CQK3UIManagerFace* ui = UIManager();
    return ui ? ui->ExecuteCommand(id, value, this, 1) : 0;
}

// --- Set-up ---

long CQK3FrisketPane::SetupFixedGroups()
{
    // A nonzero result is an error: it ends the set-up at once and is handed to the caller.
    if (long r = AddFixedGroup(kCanvasGroup, kCanvasGroupTitle))
        return r;
    if (long r = AddFixedGroup(kFavouritesGroup, kFavouritesTitle))
        return r;
    m_fUpdate = 1;
    return 0;
}

long CQK3FrisketPane::SetupCustomControls()
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    if (!root)
        return 0;
    const struct
    {
        int32_t id;
        int64_t creator;
    } buttons[] = {{kPaneMenuButtonID, kMenuArrow}, {kAddStencilButtonID, 0}};
    for (const auto& b : buttons)
    {
        // A panel lacking one of these widgets is accepted, and the other button is still made.
        CWidget* widget = root->FindByID(uint32_t(b.id));
        if (!widget)
            continue;
        auto* button = new CQK3PushButton;
        // Add runs only if SetupRoot returned 0. When either fails, m_aControls does not hold the
        // button, so it has to be deleted here.
        if (button->SetupRoot(widget, this, b.creator, b.id) || m_aControls.Add(button))
        {
            // The pane works without it.
            delete button;
            (void)widget->SetVisibility(0, 0);
        }
    }
    return 0;
}

long CQK3FrisketPane::LocalPrepareForShow(int64_t)
{
    // Must come before the call, which returns at once while the flag is clear, as a view change
    // may have left it. The update is forced because the pane need not be visible yet.
    m_fUpdate = 1;
    return UpdateActiveCategory(nullptr, 0, 1);
}

// --- Groups ---

long CQK3FrisketPane::AddSpecialGroupContents(long group)
{
    CQK3ResourceCollection* collection = Collection();
    CQK3ResourceCategory* category = collection && group >= kFirstCategoryGroup ? collection->CategoryByUID(group) : nullptr;
    if (!category || !SameNameAnyCase(category->CategoryName(), PaneText(kGuidesCategoryText)))
        return 0;
    // Inserting at 0 moves the files up by one: the first file goes from index 0 to 1. The list
    // takes the object only when InsertAt returns 0. A failure is not reported, so the category
    // still opens, without its ruler.
    auto* ruler = new gCFRef(PaneText(kRulerReferenceText));
    if (m_aPageObjects.InsertAt(0, ruler))
        delete ruler;
    return 0;
}

long CQK3FrisketPane::TriggerGroupAdd()
{
    return Command(kAddStencilCategory, 0);
}

long CQK3FrisketPane::LocalGroupSelected(long group)
{
    // Files are added to a category only.
    if (CQK2Control* button = GetControl(kAddStencilButtonID))
        (void)button->SetActive(group >= kFirstCategoryGroup ? 1 : 0, 1, 1);
    return 0;
}

long CQK3FrisketPane::GetGroupContentCount(long group)
{
    // -1 means no count is given here for the group, unlike 0, which is an empty canvas.
    return group == kCanvasGroup ? StencilCount() : -1;
}

long CQK3FrisketPane::DoLocalPageCleanup()
{
    // Deletes the buttons made for the page's tiles. The pane's own two buttons are in m_aControls
    // and outlive a page change.
    for (long k = 0; k < m_aButtons.GetSize(); ++k)
        delete m_aButtons[k];
    m_aButtons.RemoveAll();
    return 0;
}

long CQK3FrisketPane::DoPostConstructionTileUpdates(long group, long index, CQK2Button*)
{
    if (group != kCanvasGroup)
        return 0;
    // Turns updates back on for later messages; the icon call below does not look at the flag.
    m_fUpdate = 1;
    return UpdateFrisketVisibilityIcon(nullptr, index, nullptr, 0);
}

long CQK3FrisketPane::UpdateDerivedResourcePanelStyle(CPixel colour)
{
    for (long k = 0; k < m_aButtons.GetSize(); ++k)
        (void)m_aButtons[k]->UpdateCustomColourItems(colour, 0);
    return 0;
}

// --- The stencils on the canvas ---

CWidget* CQK3FrisketPane::TileForIndex(long index) const
{
    // Compares the index stored in each tile rather than its position k, so the order of the tile
    // list does not matter.
    for (long k = 0; k < TileCount(); ++k)
        if (CWidget* tile = TileButton(k)->Root(); tile && long(tile->GetUserData(kDataIndex)) == index)
            return tile;
    return nullptr;
}

CQK3PushButton* CQK3FrisketPane::VisibilityButton(CWidget* tile) const
{
    // Every stencil tile uses the same ID for its eye, so the search starts at the tile. The
    // widget found is then matched to the push button that has it as root.
    CWidget* widget = tile ? tile->FindByID(uint32_t(kVisibilityButtonID)) : nullptr;
    for (long k = 0; widget && k < m_aButtons.GetSize(); ++k)
        if (m_aButtons[k]->Root() == widget)
            return m_aButtons[k];
    return nullptr;
}

long CQK3FrisketPane::UpdateActiveCategory(const SActiveInfo* info, long redraw, long force)
{
    // Force overrides the visibility test below but none of these. A skipped update is not queued;
    // LocalPrepareForShow rebuilds the page when the pane is next shown.
    if (!m_fUpdate || !Manager() || m_nSelectedGroup != kCanvasGroup)
        return 0;
    if (!force && !Visible())
        return 0;
    // Selecting the group again rebuilds its whole page, which is needed when stencils come or go
    // and the indexes shift.
    if (!info)
    {
        (void)SelectGroup(kCanvasGroup, 0);
    }
    else
    {
        // With {-1, s} and s third in the list, index becomes 2 and the tile holding 2 gets a new
        // thumbnail. An unlisted stencil stays at -1, and the icon call then does nothing.
        const long index = info->m_nIndex == -1 ? IndexOfStencil(info->m_pStencil) : info->m_nIndex;
        for (long k = 0; k < TileCount(); ++k)
            if (CWidget* tile = TileButton(k)->Root(); tile && long(tile->GetUserData(kDataIndex)) == index)
                (void)ConstructButtonThumbnailFromFrisket(tile, index);
        (void)UpdateFrisketVisibilityIcon(info->m_pStencil, index, nullptr, 0);
    }
    if (redraw && m_pPageList)
        (void)m_pPageList->InvalidateTotal(1);
    return 0;
}

long CQK3FrisketPane::UpdateFrisketVisibilityIcon(CFrisketWidget* stencil, long index, CQK3PushButton* button,
                                                  long animate)
{
    // m_fUpdate is not tested, so the eye keeps following the stencil even while thumbnails wait
    // for a view change to end.
    if (!Manager() || m_nSelectedGroup != kCanvasGroup)
        return 0;
    // Callers may give the stencil, the index or both; each missing one is found from the other.
    // The index has to be settled first, since StencilAt needs it.
    if (index == -1)
        index = IndexOfStencil(stencil);
    if (!stencil)
        stencil = StencilAt(index);
    // The stencil list can be longer than the tiles now built, so the index is checked against
    // TileCount rather than StencilCount.
    if (!stencil || index < 0 || index >= TileCount())
        return 0;
    if (!button)
        button = VisibilityButton(TileForIndex(index));
    CWidget* widget = button ? button->Root() : nullptr;
    if (!widget)
        return 0;
    // Icon 1 is the shut eye. It is made fully opaque so that a hidden stencil can be spotted
    // without the pointer over its tile; opening the eye leaves the opacity as it is.
    const long icon = stencil->Visible() ? 0 : 1;
    if (icon == 1)
        (void)widget->SetOpacity(255, 0);
    (void)button->SetIcon(icon, animate && Visible() ? 1 : 0);
    (void)widget->SetUserData(kDataIcon, uint32_t(icon));
    return 0;
}

long CQK3FrisketPane::ToggleFrisketActive(long index)
{
    // The index comes from a tile's user data, and the list may have shrunk since that tile was
    // built.
    if (index < 0 || index >= StencilCount())
        return 0;
    CFrisketWidget* stencil = StencilAt(index);
    if (!stencil)
        return 0;
    (void)gCCmdTarget::SetBackboneDataStatic(CFrisketWidget::kMsgProtectTransform, this,
                                             PaneAddress(static_cast<CFrisketWidgetFace*>(stencil))); // goes on
    // Worked out before SetShow, because Visible() may answer differently afterwards; the script
    // must record the same value that was applied.
    const long show = stencil->Visible() ? 0 : 1;
    const long result = stencil->SetShow(show, 1, 1);
    // Recorded by unique ID, since an index in the list would name another stencil once the list
    // changes.
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
        if (CScriptManagerFace* script = backbone->ScriptManager();
            script && script->State() == CScriptManagerFace::kRecording)
            (void)script->ScriptShowFrisket(stencil->UniqueID(), show);
    return result;
}

// --- Messages ---

namespace
{
// The listed stencil an address names, given as the widget or as its face.
CFrisketWidget* ListedStencil(const CQK3FrisketPane& pane, const void* address)
{
    if (!address)
        return nullptr;
    // The address is compared but not dereferenced, so one that belongs to no listed stencil
    // simply isn't found. Both forms are tried because a base class part can lie at a different
    // address than the whole object.
    for (long k = 0, n = pane.StencilCount(); k < n; ++k)
        if (CFrisketWidget* stencil = pane.StencilAt(k);
            stencil && (static_cast<const void*>(stencil) == address ||
                        static_cast<const void*>(static_cast<CFrisketWidgetFace*>(stencil)) == address))
            return stencil;
    return nullptr;
}

const void* ValuePointer(int64_t value)
{
    return reinterpret_cast<const void*>(intptr_t(value));
}
} // namespace

long CQK3FrisketPane::ProcessResourcePaneData(uint32_t id, const void* data, int64_t value, long)
{
    switch (id)
    {
    case CQK3FrisketManager::kMsgNewDocument:
    case CQK3FrisketManager::kMsgStencilAdded:
    case CQK3FrisketManager::kMsgCreateStencil:
    case CQK3FrisketManager::kMsgRemoved:
    case msgFrisketsChanged:
    case CQK3FrisketManager::kMsgFromLayerDone:
        // Set first so that these changes get through even if a view change had switched updates
        // off.
        m_fUpdate = 1;
        (void)UpdateActiveCategory(nullptr, 1, 0);
        return 0;
    case CQK3FrisketManager::kMsgViewChangeNotice:
        // The stencils hide while the view changes: their tiles wait.
        m_fUpdate = value != 0 ? 1 : 0;
        return 0;
    case CQK3FrisketManager::kMsgFlipX:
    case CQK3FrisketManager::kMsgFlipY:
    case CQK3FrisketManager::kMsgInvert:
    case CQK3FrisketManager::kMsgRotation:
    {
        // Every request of these starts with its stencil.
        const auto* request = static_cast<const CFrisketWidget* const*>(ValuePointer(value));
        // The value points to a request whose first member is read as the stencil pointer. That
        // pointer is looked up in the list before use, and a zero value is ignored.
        if (CFrisketWidget* stencil = request ? ListedStencil(*this, *request) : nullptr)
        {
            const SActiveInfo info{-1, stencil};
            (void)UpdateActiveCategory(&info, 1, 0);
        }
        return 0;
    }
    case CFrisketWidget::kMsgContentChanged:
    {
        // The stencil may arrive in either argument: data is tried first, then value.
        CFrisketWidget* stencil = ListedStencil(*this, data);
        if (!stencil)
            stencil = ListedStencil(*this, ValuePointer(value));
        if (stencil)
        {
            const SActiveInfo info{-1, stencil};
            (void)UpdateActiveCategory(&info, 1, 0);
        }
        return 0;
    }
    case CFrisketWidget::kMsgVisibilityChanged:
        // The one caller that asks for animation; the icon still changes at once if the pane is
        // not visible.
        if (CFrisketWidget* stencil = ListedStencil(*this, ValuePointer(value)))
            (void)UpdateFrisketVisibilityIcon(stencil, -1, nullptr, 1);
        return 0;
    case CQK3FrisketManager::kMsgCategoryFileAdded:
        // The value is the category that received the file. Its page is rebuilt if it is the one
        // shown; a file added elsewhere leaves the page alone.
        if (m_nSelectedGroup >= kFirstCategoryGroup && value == m_nSelectedGroup)
            (void)SelectGroup(m_nSelectedGroup, 1);
        return 0;
    default:
        return 0;
    }
}

// --- Presses ---

long CQK3FrisketPane::HandleLocalButtonDown(CQK2Control* control, int64_t)
{
    // File tiles act on the press itself because a drag may begin there. The other buttons wait
    // for HandleLocalButton.
    if (!control || control->ID() != kFileTileID)
        return 0;
    (void)HandleWellButton(control); // a failure is told where it happens
    // Handled: the press is over, no click follows.
    return 2;
}

long CQK3FrisketPane::PopupStencilMenu(CFrisketWidget* stencil)
{
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus || !stencil)
        return 0;
    CQK3MenuInfo info;
    // The stencil's own list even for a ruler: the pane leaves the ruler's
    // units to the canvas's menu.
    info.m_nTextListID = kStencilMenuID;
    info.m_nMenuID = kStencilMenuID;
    info.m_fOnlyTheseTicks = 1;
    if (stencil->Type() == CFrisketWidget::kTypeRuler)
        info.m_aDisabled.assign(std::begin(kItemsNotForRulers), std::end(kItemsNotForRulers));
    if (!stencil->Visible())
        info.m_aTicked.push_back(kItemHidden);
    // The range test guards the three-entry array; a mode outside 0 to 2 gets no mode tick. A
    // hidden stencil with mode 1 has two ticks: kItemHidden and kItemModes[1].
    if (stencil->Mode() >= 0 && stencil->Mode() <= 2)
        info.m_aTicked.push_back(kItemModes[stencil->Mode()]);
    // The stencil is passed along with its menu, while the pane's menu in HandleLocalButton passes
    // the pane.
    return menus->DoPopupMenu(&info, stencil);
}

long CQK3FrisketPane::HandleLocalButton(CQK2Control* control)
{
    if (!control)
        return 0;
    // May be null. The tile buttons then do nothing but still return 2, so the press counts as
    // handled.
    CWidget* widget = control->Root();
    switch (control->ID())
    {
    case kVisibilityButtonID:
        if (widget)
            (void)ToggleFrisketActive(long(widget->GetUserData(kDataIndex)));
        return 2;
    case kStencilMenuButtonID:
        if (widget)
            (void)PopupStencilMenu(StencilAt(long(widget->GetUserData(kDataIndex))));
        return 2;
    case kPaneMenuButtonID:
        if (CQK3MenuManagerFace* menus = MenuManager())
        {
            CQK3MenuInfo info;
            info.m_nTextListID = kPaneMenuID;
            info.m_nMenuID = kPaneMenuID;
            (void)menus->DoPopupMenu(&info, this);
        }
        return 2;
    case kAddStencilButtonID:
        // The selected group is passed as the category to add to; LocalGroupSelected keeps this
        // button inactive for groups that aren't categories.
        if (CQK3FrisketManager* manager = Manager())
            (void)manager->AddNewStencil(m_nSelectedGroup);
        return 2;
    default:
        return 0;
    }
}

long CQK3FrisketPane::HandleLocalRButton(CQK2Control* control)
{
    // Stencil tiles have another ID and get no edit menu, in line with GroupSupportsEditMenu
    // returning 0 for the canvas group.
    if (control && control->ID() == kFileTileID && control->Root())
        (void)DoEditMenuForObject(long(control->Root()->GetUserData(kDataIndex)));
    return 0;
}
