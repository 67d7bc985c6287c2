// The resource pane's set-up, showing and hiding, messages and colours.
// The tabs live in CQK3ResourcePaneGroups.cpp, the tiles in
// CQK3ResourcePanePage.cpp and the edit menu in CQK3ResourcePaneEditing.cpp.
#include "CQK3ResourcePane.h"

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CColourSpace.h"
#include "CQK2Button.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3UIManagerFace.h"
#include "CTimer.h"
#include "CTxWidget.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCStringTable.h"

// The modal object is made here and changed in place from then on, so the pane has a reference to
// hand out before a file has been chosen.
CQK3ResourcePane::CQK3ResourcePane()
{
    m_nContentsResource = kContentsID;
    m_fResizable = 1;
    m_nMinContentsHeight = kMinimumHeight;
    m_pModalObject = new gCFRef;
}

// The scroll bars, controls, tabs, tiles, page objects, modal reference and timer belong to the
// pane and go here. The list and area widgets and the last clicked control are borrowed pointers
// and are left alone.
CQK3ResourcePane::~CQK3ResourcePane()
{
    delete m_pGroupScrollBar;
    m_pGroupScrollBar = nullptr;
    delete m_pPageScrollBar;
    m_pPageScrollBar = nullptr;
    CQK2Control::DeleteAllIn(m_aControls);
    DeleteButtons(m_aGroupButtons);
    DeleteButtons(m_aFixedGroupButtons);
    DeleteButtons(m_aTileButtons);
    DeletePageObjects();
    delete m_pModalObject;
    m_pModalObject = nullptr;
    delete m_pClickTimer;
    m_pClickTimer = nullptr;
}

// The array is emptied after the deletes, so no dead pointer stays in it and a second call does
// nothing.
void CQK3ResourcePane::DeleteButtons(gCArray<CQK2Button*>& buttons)
{
    for (long k = 0; k < buttons.GetSize(); ++k)
        delete buttons[k];
    buttons.RemoveAll();
}

void CQK3ResourcePane::DeletePageObjects()
{
    for (long k = 0; k < m_aPageObjects.GetSize(); ++k)
        delete m_aPageObjects[k];
    m_aPageObjects.RemoveAll();
}

// An index out of range gives null instead of failing, which lets ChooseTile pass a tile's stored
// number straight in.
gCFRef* CQK3ResourcePane::PageObject(long index) const
{
    return index >= 0 && index < m_aPageObjects.GetSize() ? m_aPageObjects[index] : nullptr;
}

CPixel CQK3ResourcePane::InterfaceColour() const
{
    CQK3UIManagerFace* ui = UIManager();
    return CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu);
}

// Lightness alone decides here, not saturation. Black (0) and white (1.0) both become the dull
// tint, while a pure blue of 0, 0, 255 has lightness 0.5 and is kept.
CPixel CQK3ResourcePane::ChosenTint(CPixel colour)
{
    float hue = 0, lightness = 0, saturation = 0;
    CColourSpace::RGBtoHLS(float(colour.R()) / 255.0f, float(colour.G()) / 255.0f, float(colour.B()) / 255.0f, hue,
                           lightness, saturation);
    return lightness < 0.5f || lightness > 0.95f ? CPixel(kDullTint) : colour;
}

// User data 0 of the tile's root widget is the index of its page object. A control without a root,
// or with an index that has no object, changes nothing.
long CQK3ResourcePane::ChooseTile(CQK2Control* control)
{
    gCFRef* shown = control && control->Root() ? PageObject(long(control->Root()->GetUserData(0))) : nullptr;
    CQK3ResourceCollection* collection = Collection();
    if (!shown || !collection)
        return 0;
    // This copy does not depend on the page objects. AddFavourite may send msgFavouriteAdded,
    // whose handling can select the favourites group again while the file is still in use.
    gCFRef file(*shown);
    SetModalObjectRef(file.Reference());
    (void)collection->AddFavourite(&file, 1);
    if (!m_pClickTimer)
        m_pClickTimer = new CTimer;
    // The control is compared first, so a timer that was just made is not asked for its time.
    // Clicks on one tile 400 ms apart accept the pane; 600 ms apart, the second counts as a new
    // first click. A click on another tile in between also starts over, because it replaces the
    // remembered control.
    if (control == m_pLastClickedControl && m_pClickTimer->ElapsedMilliSeconds() < kDoubleClickMs)
    {
        // Forgotten before closing, so a further click on this tile cannot pair with the one that
        // accepted.
        m_pLastClickedControl = nullptr;
        return CloseModalPane(kAcceptValue);
    }
    const CPixel chosen = ChosenTint(InterfaceColour());
    // Tiles other than the clicked one go back to white, which removes the tint of the previous
    // choice. The pane is then invalidated once for the whole change.
    for (long k = 0; k < TileCount(); ++k)
        if (auto* tile = dynamic_cast<CCoWidget*>(TileButton(k)->Root()))
            (void)tile->SetClientColour(TileButton(k) == control ? chosen : CPixel(0xFFFFFFFFu), 0);
    if (m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    m_pClickTimer->StartTimer();
    m_pLastClickedControl = control;
    return 0;
}

long CQK3ResourcePane::ShowPaneMenu(int32_t menuID)
{
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = menuID;
    info.m_nMenuID = menuID;
    return menus->DoPopupMenu(&info, this);
}

// A dull colour would make the tabs hard to tell apart, so it gives way to grey. A dark red of
// 128, 0, 0 has full saturation but lightness 0.25: the fixed test keeps it and the category test
// turns it grey. With saturation 0.25 and lightness 0.7 it is the other way round.
CPixel CQK3ResourcePane::TabTint(CPixel colour, bool fixed)
{
    float hue = 0, lightness = 0, saturation = 0;
    CColourSpace::RGBtoHLS(float(colour.R()) / 255.0f, float(colour.G()) / 255.0f, float(colour.B()) / 255.0f, hue,
                           lightness, saturation);
    const bool dull = fixed ? saturation < 0.3f || lightness > 0.95f
                            : saturation < 0.2f || lightness < 0.5f || lightness > 0.95f;
    return dull ? CPixel(0xFFD0D0D0u) : colour;
}

// The button takes the widget's resource id as its own, and HandleButton later recognises a tab by
// that id. The caller owns the result.
CQK2Button* CQK3ResourcePane::MakePlainButton(CWidget* widget)
{
    auto* button = new CQK2Button;
    if (button->SetupRoot(widget, this, 0, widget ? long(widget->GetResourceID()) : 0))
    {
        delete button;
        return nullptr;
    }
    return button;
}

// --- Set-up ---

long CQK3ResourcePane::SetupContents(int64_t)
{
    // Contents that were not loaded separately are looked for in the pane's root widget.
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    if (!root)
        return 22;
    if (auto* shaded = dynamic_cast<CCoWidget*>(root->FindByID(kShadedAreaID)))
        (void)GenerateShadedArea(nullptr, nullptr, 1, shaded);

    m_pGroupArea = root->FindByID(kGroupAreaID);
    m_pGroupList = m_pGroupArea ? m_pGroupArea->FindByID(kGroupListID) : nullptr;
    if (!m_pGroupArea || !m_pGroupList)
        return 22;
    // A missing bar widget is no error: the member stays null and the pane works without that bar,
    // so later users test it. The construction data lives on this function's stack, so its address
    // must not be used once SetupRoot has returned.
    auto makeBar = [&](int32_t id, CWidget* view, CWidget* content, CQK3ScrollBar*& bar) -> long
    {
        CWidget* widget = root->FindByID(uint32_t(id));
        if (!widget)
            return 0;
        CQK3ScrollBarConstruction construction;
        construction.m_pView = view;
        construction.m_pContent = content;
        bar = new CQK3ScrollBar;
        if (bar->SetupRoot(widget, this, int64_t(reinterpret_cast<intptr_t>(&construction)), id))
        {
            // The member is cleared along with the delete, or the destructor would delete the bar
            // a second time.
            delete bar;
            bar = nullptr;
            return 24;
        }
        return 0;
    };
    if (makeBar(kGroupScrollID, m_pGroupArea, m_pGroupList, m_pGroupScrollBar))
        return 24;

    m_pPageArea = root->FindByID(kPageAreaID);
    m_pPageList = m_pPageArea ? m_pPageArea->FindByID(kPageListID) : nullptr;
    if (!m_pPageArea || !m_pPageList)
        return 22;
    if (makeBar(kPageScrollID, m_pPageArea, m_pPageList, m_pPageScrollBar))
        return 24;

    // The label is optional and starts hidden. Its two lines are fields 0 and 1 of one string.
    if (auto* empty = dynamic_cast<CTxWidget*>(m_pPageArea->FindByID(kEmptyLabelID)))
    {
        const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
        if (strings)
        {
            gCString text = strings->GetString(uint32_t(kEmptyLabelID), 0);
            text += u"\n";
            text += strings->GetString(uint32_t(kEmptyLabelID), 1);
            (void)empty->SetText(text, 0, 0);
        }
        (void)empty->SetJustify(CTextRenderer::EJustify(2), 0, 0);
        (void)empty->SetVisibility(0, 0);
    }

    if (CWidget* add = root->FindByID(kAddButtonID))
    {
        auto* button = new CQK3PushButton;
        // Add is tried after a successful set-up and hands the button to m_aControls, which frees
        // it in the destructor. If either step fails the button is still ours to delete, and its
        // widget is hidden so that no dead button shows.
        if (button->SetupRoot(add, this, 0, kAddButtonID) || m_aControls.Add(button))
        {
            delete button;
            (void)add->SetVisibility(0, 0);
        }
    }

    // The derived pane's hooks run once the group and page widgets have been found, so they can
    // rely on those. The scroll bars may still be null.
    if (long r = SetupFixedGroups())
        return r;
    if (long r = SetupCustomControls())
        return r;
    (void)UpdateDerivedResourcePanelStyle(InterfaceColour());
    return 0;
}

// --- Showing and hiding ---

long CQK3ResourcePane::PrepareForShow(long, long, int64_t value)
{
    CQK3ResourceCollection* collection = Collection();
    if (!collection)
        return 0;
    // Even a temporary show drops the earlier choice and the pending first click, so neither can
    // be accepted by accident.
    SetModalObjectRef(gCString());
    if (!m_pClickTimer)
        m_pClickTimer = new CTimer;
    m_pLastClickedControl = nullptr;
    // 1 is the value TemporaryShow passes: tabs, tiles and page objects stay as they were.
    if (value == 1)
        return 0;
    (void)ResetAnimations();
    DeletePageObjects();
    (void)UpdateGroupList();
    // The category is remembered by name and turned into its present id here. If the name is empty
    // or no longer found, m_nLastGroup keeps its value, which is the default group at first.
    if (!collection->LastCategory().IsEmpty())
        if (CQK3ResourceCategory* last = collection->CategoryByName(collection->LastCategory()))
            m_nLastGroup = last->UID();
    (void)SelectGroup(m_nLastGroup, 0);
    // The derived pane comes last, when the tabs are made and a group has been selected.
    return LocalPrepareForShow(value);
}

long CQK3ResourcePane::PrepareForHide(long, long, int64_t value)
{
    CQK3ResourceCollection* collection = Collection();
    gCFRef* chosen = ModalDataObject();
    // A choice is reported when a modal pane with a target closes through its accept value and the
    // chosen file still exists. Cancelling, or a temporary hide with value 1, reports nothing.
    if (!m_fModal || !m_pTarget || value != kAcceptValue || !chosen || !chosen->IsValid() || !chosen->Exists())
        return 0;
    // Ids below 1000 are not categories, so accepting from the favourites leaves the remembered
    // category as it was. The target then receives a pointer to the pane's own reference, which
    // the next show invalidates in place unless a derived pane supplies another object.
    if (collection && m_nSelectedGroup >= kFirstCategoryGroup)
        if (CQK3ResourceCategory* category = collection->CategoryByUID(m_nSelectedGroup))
            (void)collection->SetLastCategoryByName(category->CategoryName());
    (void)m_pTarget->ProcessData(msgCanvasPickerChoice, this, int64_t(reinterpret_cast<intptr_t>(chosen)), 1);
    return 0;
}

long CQK3ResourcePane::DoPostHideOperations(int64_t value)
{
    // A temporary hide must keep the page objects, because the matching show does not make them
    // again.
    if (value == 1)
        return 0;
    if (CWindowBase* main = CWindowBase::AppWindow())
        if (auto* backdrop = dynamic_cast<CBackdrop*>(main->GetBackdrop()))
            (void)backdrop->SetFocus(0);
    DeletePageObjects();
    return 0;
}

long CQK3ResourcePane::TemporaryShow(long animate, long redraw, int64_t, gCCmdTarget* target)
{
    // The caller's value is ignored: 1 is what PrepareForShow takes as temporary.
    return Show(animate, redraw, 1, target);
}

long CQK3ResourcePane::TemporaryHide(long animate, long redraw, int64_t)
{
    return Hide(animate, redraw, 1);
}

long CQK3ResourcePane::PrepareForClearCanvasEnd()
{
    // The value 0 asks for the full preparation, with tabs and page made again.
    return PrepareForShow(0, 0, 0);
}

void CQK3ResourcePane::SetModalObjectRef(const gCString& path)
{
    if (!m_pModalObject)
        m_pModalObject = new gCFRef;
    // An empty path means no choice. The reference is kept but invalidated, which PrepareForHide
    // checks before it reports.
    if (path.IsEmpty())
        m_pModalObject->Invalidate();
    else
        (void)m_pModalObject->SetReference(path);
    LocalSetModalObjectRef(path);
}

long CQK3ResourcePane::ForceRescan(long redraw)
{
    SetModalObjectRef(gCString());
    (void)ResetAnimations();
    DeletePageObjects();
    (void)UpdateGroupList();
    // Unlike PrepareForShow, this does not return to the remembered category, and later shows
    // without one start from the default group too.
    m_nLastGroup = kDefaultGroup;
    (void)SelectGroup(kDefaultGroup, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK3ResourcePane::ResetAnimations()
{
    // The category tabs are unlocked and put back to full opacity here; fixed tabs and tiles are
    // left to the derived pane's hook.
    for (long k = 0; k < m_aGroupButtons.GetSize(); ++k)
    {
        CQK2Button* button = m_aGroupButtons[k];
        (void)button->UnlockState();
        button->m_rRolloverOpacity = 100.0f;
        (void)button->ResetAnimations();
    }
    return LocalResetAnimations();
}

long CQK3ResourcePane::ContentsResized()
{
    if (m_pGroupScrollBar)
        (void)m_pGroupScrollBar->UpdateForSizeChange(1);
    if (m_pPageScrollBar)
        (void)m_pPageScrollBar->UpdateForSizeChange(1);
    return DerivedPanelContentsResize();
}

// --- Messages ---

long CQK3ResourcePane::ProcessContentData(uint32_t code, const void* data, int64_t value, long flag)
{
    // The derived pane can take over a message by answering non-zero, and the handling below is
    // then skipped.
    if (long r = ProcessResourcePaneData(code, data, value, flag))
        return r;
    switch (code)
    {
    // For this message the data argument carries the menu id itself, not an address, so it must
    // not be dereferenced.
    case msgPopupMenuChoice:
        // 3: the menu manager hears the choice was taken and runs no
        // command of the item.
        return HandleResourcePaneMenuSelection(long(intptr_t(data)), long(value)) == 2 ? 3 : 0;
    case msgYesNoAnswer:
        return HandleQuestionAnswer(data, value);
    case msgPromptAccepted:
        return HandlePromptAnswer(data, value);
    case msgCategoryListed:
    {
        // The value is the new category's id. The data may be null, in which case finding that id
        // in our collection is enough.
        CQK3ResourceCollection* collection = Collection();
        const auto* category = static_cast<const CQK3ResourceCategory*>(data);
        // Category ids are unique among all collections, but a notice of
        // another collection is never taken for one of ours.
        if (!Visible() || !collection || (category && category->Collection() != collection) ||
            !collection->CategoryByUID(long(value)))
            return 0;
        (void)UpdateGroupList();
        (void)SelectGroup(long(value), 1);
        return 0;
    }
    case msgFavouriteAdded:
        // A favourite of this collection: its tab may now be offered, and
        // the favourites page, when shown, takes the new tile.
        if (Visible() && Collection() && data == Collection())
        {
            (void)UpdateGroupList();
            // Another group stays on show undisturbed; the new favourite appears when its tab is
            // chosen.
            if (m_nSelectedGroup == kFavouritesGroup)
                (void)SelectGroup(kFavouritesGroup, 1);
        }
        return 0;
    case msgCollectionsRescanned:
        (void)ForceRescan(1);
        return 0;
    default:
        return 0;
    }
}

long CQK3ResourcePane::HandleButtonDown(CQK2Control* control)
{
    return control ? HandleLocalButtonDown(control, 0) : 0;
}

long CQK3ResourcePane::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    // 0 lets the frame's own buttons (close box, OK, Cancel) go on.
    return HandleButton(control);
}

long CQK3ResourcePane::HandleButton(CQK2Control* control)
{
    if (!control)
        return 0;
    // Only 2 stops here. With another answer the tab and add buttons are still checked.
    if (HandleLocalButton(control) == 2)
        return 2;
    // User data 1 holds the group id, so a click on the tab of category 1004 selects group 1004.
    if (control->ID() == kTabButtonID && control->Root())
    {
        (void)SelectGroup(long(control->Root()->GetUserData(1)), 1);
        return 2;
    }
    if (control->ID() == kAddButtonID)
    {
        (void)TriggerGroupAdd();
        return 2;
    }
    return 0;
}

long CQK3ResourcePane::HandleLocalButtonRightClick(CQK2Control* control, int64_t)
{
    return HandleRButton(control);
}

long CQK3ResourcePane::HandleRButton(CQK2Control* control)
{
    return control ? HandleLocalRButton(control) : 0;
}

// --- Colours ---

long CQK3ResourcePane::UpdateLocalPanelStyle(CPixel colour)
{
    // The tabs get the tint after the dullness test, while the scroll bars and the derived pane
    // get the colour unchanged.
    const CPixel tint = TabTint(colour, false);
    auto tintAll = [&](gCArray<CQK2Button*>& buttons)
    {
        for (long k = 0; k < buttons.GetSize(); ++k)
            if (auto* widget = dynamic_cast<CCoWidget*>(buttons[k]->Root()))
                (void)widget->SetClientColour(tint, 0);
    };
    tintAll(m_aGroupButtons);
    tintAll(m_aFixedGroupButtons);
    if (m_pGroupScrollBar)
        (void)m_pGroupScrollBar->UpdateCustomColourItems(colour, 0);
    if (m_pPageScrollBar)
        (void)m_pPageScrollBar->UpdateCustomColourItems(colour, 0);
    return UpdateDerivedResourcePanelStyle(colour);
}

// Call this once the contents exist, for example from SetupCustomControls. A non-null result means
// that the root was found, not that the buttons were made.
CWidget* CQK3ResourcePane::SetupPaneButtons(std::initializer_list<SPaneButton> buttons)
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    if (!root)
        return nullptr;
    for (const SPaneButton& b : buttons)
    {
        CWidget* widget = root->FindByID(uint32_t(b.m_nID));
        if (!widget)
            continue;
        auto* button = new CQK3PushButton;
        // As with the add button, ownership passes to m_aControls when Add succeeds; otherwise the
        // button is deleted here and the loop goes on with the next one.
        if (button->SetupRoot(widget, this, b.m_nCreator, b.m_nID) || m_aControls.Add(button))
        {
            delete button;
            (void)widget->SetVisibility(0, 0);
        }
    }
    return root;
}

long CQK3ResourcePane::RunAddCategoryCommand(uint32_t command)
{
    CQK3UIManagerFace* ui = UIManager();
    // A result of 0 does not prove that the command ran, since a missing UI manager gives the
    // same.
    return ui ? ui->ExecuteCommand(command, 0, this, 1) : 0;
}
