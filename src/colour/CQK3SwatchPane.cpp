// The swatch pane's set-up, messages, clicks and menus. Blocks, buttons,
// layout and scrolling: CQK3SwatchPaneLayout.cpp; renaming in place:
// CQK3SwatchPaneEdit.cpp.
#include "CQK3SwatchPane.h"

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CQK2Button.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3SwatchInfo.h"
#include "CQK3TextEdit.h"
#include "CQK3UIManagerFace.h"
#include "CQK4ToolboxFace.h"
#include "CTxEdWidget.h"
#include "MessageIds.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace swatchpane
{
int64_t At(const void* record)
{
    return int64_t(reinterpret_cast<intptr_t>(record));
}

// Whether a message's sender is the object, by any of the addresses it is
// sent under (the object itself, its command target, its whole).
bool IsObject(const void* sender, const gCCmdTarget* object)
{
    return sender && object &&
           (sender == static_cast<const void*>(object) ||
            sender == dynamic_cast<const void*>(object));
}

// Counts a handler of the pane for as long as it runs.
class CHandlerScope
{
public:
    explicit CHandlerScope(int& depth) : m_nDepth(depth) { ++m_nDepth; }
    ~CHandlerScope() { --m_nDepth; }
    CHandlerScope(const CHandlerScope&) = delete;
    CHandlerScope& operator=(const CHandlerScope&) = delete;

private:
    int& m_nDepth;
};
} // namespace swatchpane

CQK3SwatchPane::CQK3SwatchPane()
{
    // The frame is built first; the contents then name the pane.
    m_nContentsResource = kPanelID;
    m_nPersistencyID = int32_t(kPanelStateID);
    m_fTitleBar = 1;
    m_fResizable = 1;
    m_nMinContentsHeight = kMinimumHeight;
}

CQK3SwatchPane::~CQK3SwatchPane()
{
    // An editor still open gives back the menus and the modal count.
    if (m_fEditOpen)
        (void)HideNameEdit(0, 0);
    // The swatch controls go before the widgets they are bound to.
    CQK2Control::DeleteAllIn(m_aLocalControls);
    CQK2Control::DeleteAllIn(m_aGlobalControls);
    m_pScrollBar.reset();
    m_aBlocks.RemoveAll();
}

// --- What the pane asks of others ---

CQK3SwatchManager* CQK3SwatchPane::Swatches()
{
    return dynamic_cast<CQK3SwatchManager*>(CQK3SwatchManagerFace::Current());
}

CQK4ToolboxFace* CQK3SwatchPane::Toolbox()
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? dynamic_cast<CQK4ToolboxFace*>(ui->Manager(CQK4ToolboxFace::kManagerKey)) : nullptr;
}

long CQK3SwatchPane::NamesShown() const
{
    int32_t named = 0;
    // Asking changes nothing, whatever the interface answers.
    (void)const_cast<CQK3SwatchPane*>(this)->GetUIData(
        msgSwatchDisplayMode, this, swatchpane::At(&named)); // unanswered: without names
    return named ? 1 : 0;
}

long CQK3SwatchPane::Command(uint32_t id, int64_t value)
{
    CQK3UIManagerFace* ui = UIManager();
    return ui ? ui->ExecuteCommand(long(id), value, this, 1) : 0;
}

void CQK3SwatchPane::Redraw()
{
    if (m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
}

gCString CQK3SwatchPane::TableText(uint32_t id)
{
    const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

long CQK3SwatchPane::SetOf(const CWidget* widget)
{
    return widget ? long(int32_t(widget->GetUserData(kDataSet))) : -1;
}

long CQK3SwatchPane::UIDOf(const CWidget* widget)
{
    return widget ? long(int32_t(widget->GetUserData(kDataUID))) : -1;
}

gCPoint CQK3SwatchPane::OffsetIn(const CWidget* widget, const CWidget* ancestor)
{
    gCPoint at(0, 0);
    for (const CWidget* w = widget; w && w != ancestor; w = w->Parent())
    {
        at.x += w->ClientRect().left;
        at.y += w->ClientRect().top;
    }
    return at;
}

// --- Set-up ---

long CQK3SwatchPane::SetupContents(int64_t)
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    CWidget* frame = root ? root->FindByID(kFrameID) : nullptr;
    if (!frame)
        return 22;
    if (auto* shaded = dynamic_cast<CCoWidget*>(root->FindByID(kShadedAreaID)))
        (void)GenerateShadedArea(nullptr, nullptr, 0, shaded);

    // A button that cannot be set up is deleted, and the pane does without.
    if (CWidget* add = frame->FindByID(kAddGlobalButtonID))
        (void)AddControl(new CQK3PushButton, add, int64_t(kPlusText), kAddGlobalButtonID);
    if (CWidget* menu = frame->FindByID(kMenuButtonID))
        (void)AddControl(new CQK3PushButton, menu, int64_t(kMenuArrow), kMenuButtonID);

    m_pListContainer = frame->FindByID(kListContainerID);
    m_pListContent = frame->FindByID(kListContentID);
    if (!m_pListContainer || !m_pListContent)
        return 24;
    if (CWidget* bar = frame->FindByID(kScrollBarID))
    {
        CQK3ScrollBarConstruction construction;
        construction.m_pView = m_pListContainer;
        construction.m_pContent = m_pListContent;
        auto scroll = std::make_unique<CQK3ScrollBar>();
        if (scroll->SetupRoot(bar, this, swatchpane::At(&construction), kScrollBarID))
            return 24;
        m_pScrollBar = std::move(scroll);
    }

    CWidget* editWidget = root->FindByID(kNameEditID);
    if (!editWidget)
        return 0;
    m_pNameEdit =
        static_cast<CQK3TextEdit*>(AddControl(new CQK3TextEdit, editWidget, 0, kNameEditID));
    if (CTxEdWidget* editor = NameEditor())
    {
        editor->m_nMaxLength = int32_t(kMaxNameLength);
        (void)editor->SetMessage(&CQK3SwatchPane::EditMessage, this);
        (void)editor->SetKeyDown(&CQK3SwatchPane::EditKey, this);
    }
    (void)editWidget->SetVisibility(0, 0);
    return 0;
}

CTxEdWidget* CQK3SwatchPane::NameEditor() const
{
    return m_pNameEdit ? m_pNameEdit->TextEdit() : nullptr;
}

long CQK3SwatchPane::ContentsResized()
{
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateForSizeChange(0);
    return 0;
}

long CQK3SwatchPane::UpdateLocalPanelStyle(CPixel colour)
{
    // The controls of the list were restyled by the frame; the scroll bar
    // is not among them.
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateCustomColourItems(colour, 0);
    return 0;
}

// --- Showing ---

long CQK3SwatchPane::GetDefaultPositionForPane(CWidget::CPositioner* positioner,
                                               CXFormWidget::ERelativeScreen* relative)
{
    if (!positioner)
        return 0;
    const gCPoint cursor = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    positioner->m_rX = float(cursor.x);
    positioner->m_rY = float(cursor.y);
    if (relative)
        *relative = CXFormWidget::eScreenOfPoint;
    return 2;
}

long CQK3SwatchPane::PrepareForShow(long, long, int64_t)
{
    FreeDetached();
    (void)SetupSwatches(2, 0);
    return 0;
}

long CQK3SwatchPane::PrepareForHide(long, long, int64_t)
{
    // A hidden editor would keep the keys and the menus: a pane put away
    // while a name is typed keeps the name, as a press elsewhere does.
    if (m_fEditOpen)
        (void)HideNameEdit(1, 0);
    return 0;
}

long CQK3SwatchPane::PrepareForClearCanvasEnd()
{
    return PrepareForShow(0, 0, 0);
}

// --- Messages ---

long CQK3SwatchPane::ProcessContentData(uint32_t id, const void* data, int64_t value, long flag)
{
    switch (id)
    {
    case msgSwatchSetChanged:
    case msgOpenProject:
        if (Visible())
            (void)SetupSwatches(2, 1);
        return 0;
    case msgSwatchDisplayMode:
        // A new mode is set before it goes round; a question is not ours.
        if (flag)
            (void)SetupSwatches(2, 1);
        return 0;
    case msgSwatchesRemoved:
        if (Visible() && value)
            (void)RemoveSwatchWidget(
                reinterpret_cast<const CQK3SwatchManager::CSwatchRetriever*>(intptr_t(value)), 1,
                1);
        return 0;
    case msgLocalSwatchAdded:
        // Only a swatch the user just added here, or through a command of
        // the interface, is named on the spot.
        if (!m_fNoEdit &&
            (swatchpane::IsObject(data, UIManager()) || swatchpane::IsObject(data, this)) &&
            Swatches())
            (void)ShowEditForSwatch(long(value), 1);
        return 0;
    case msgSwatchAdded:
    {
        CQK3SwatchManager* swatches = Swatches();
        CQK3SwatchInfo* swatch = swatches ? swatches->SwatchByUID(long(value)) : nullptr;
        if (!swatch)
            return 0;
        if (CQK2Control* control = WidgetForSwatchByUID(swatch->m_nUID))
            return UpdateSwatchContents(swatch, control, 1);
        CQK2Control* control = AddSwatchWidget(swatch);
        if (!control)
            return 0;
        (void)LayoutBlockContents(swatch->m_nSet, nullptr, 0);
        (void)PositionListContents(0, swatch->m_nSet);
        return EnsureSwatchVisible(swatch->m_nUID, control, 1);
    }
    default:
        return 0;
    }
}

// --- Clicks ---

long CQK3SwatchPane::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    // What earlier presses detached is no longer on any stack.
    FreeDetached();
    swatchpane::CHandlerScope scope(m_nHandlerDepth);
    CWidget* widget = control ? control->Root() : nullptr;
    if (!widget)
        return 0;
    switch (control->ID())
    {
    case kAddGlobalButtonID:
        (void)Command(kCmdAddGlobal, 0);
        return 2;
    case kMenuButtonID:
        if (CQK3MenuManagerFace* menus = UIManager() ? UIManager()->m_pMenuManager : nullptr)
        {
            CQK3MenuInfo info;
            info.m_nTextListID = kSwatchMenuID;
            info.m_nMenuID = kSwatchMenuID;
            info.m_pAnchor = widget;
            (void)menus->DoPopupMenu(&info, this);
        }
        return 2;
    case kPlusID:
    {
        // The plus widget, not the new swatch, stays in view: a row of new
        // swatches can be added by clicking on the same place.
        m_fNoScroll = 1;
        (void)Command(SetOf(widget) == 1 ? kCmdAddLocal : kCmdAddGlobal, 0);
        m_fNoScroll = 0;
        (void)EnsureSwatchVisible(-1, control, 1);
        return 2;
    }
    case kHeaderID:
        (void)ToggleBlockCollapsed(SetOf(widget), 1);
        return 2;
    case kSwatchID:
        break;
    default:
        return 0;
    }

    CQK3SwatchManager* swatches = Swatches();
    const long uid = UIDOf(widget);
    CQK3SwatchInfo* swatch = swatches ? swatches->SwatchByUID(uid) : nullptr;
    if (!swatch)
        return 2;
    const CAppBase* app = CAppBase::m_pApp;
    if (app && app->IsAltKeyDown())
        (void)swatches->RemoveSwatch(uid, -1, 1);
    else if (app && app->IsCtrlKeyDown())
    {
        if (swatch->m_nSet == 0)
            (void)Command(kCmdAddLocalSwatch, swatchpane::At(swatch));
    }
    else if (swatch->m_pxColour.Value() != CQK3SwatchInfo::kNoColour)
    {
        // Only red, green and blue: the current colour keeps its alpha.
        float rgb[3] = {float(double(swatch->m_pxColour.R()) / 255.0),
                        float(double(swatch->m_pxColour.G()) / 255.0),
                        float(double(swatch->m_pxColour.B()) / 255.0)};
        (void)SetBackboneData(msgSetCurrentColour, this, swatchpane::At(rgb));
    }
    return 2;
}

// --- Menus ---

long CQK3SwatchPane::HandleLocalButtonRightClick(CQK2Control* control, int64_t)
{
    FreeDetached();
    swatchpane::CHandlerScope scope(m_nHandlerDepth);
    CWidget* widget = control ? control->Root() : nullptr;
    if (!widget || control->ID() != kSwatchID)
        return 0;
    const long uid = UIDOf(widget);
    const long set = SetOf(widget);
    CQK3MenuInfo info;
    info.m_nTextListID = set == 1 ? kLocalMenuID : kGlobalMenuID;
    info.m_pAnchor = widget;
    info.m_fOnlyTheseTicks = 1;
    if (!NamesShown())
        info.m_aDisabled.push_back(kItemRename);
    CQK4ToolboxFace* toolbox = Toolbox();
    if (set == 1 && toolbox && toolbox->IsSwatchOnBoard(uid))
        info.m_aTicked.push_back(kItemPin);
    m_nMenuSwatch = int32_t(uid);
    if (CQK3MenuManagerFace* menus = UIManager() ? UIManager()->m_pMenuManager : nullptr)
        (void)menus->DoPopupMenu(&info, this);
    return 2;
}

long CQK3SwatchPane::HandlePopupSelection(long menu, long item)
{
    if (menu != kGlobalMenuID && menu != kLocalMenuID)
        return 0;
    swatchpane::CHandlerScope scope(m_nHandlerDepth);
    CQK3SwatchManager* swatches = Swatches();
    const long uid = m_nMenuSwatch;
    switch (uint32_t(item))
    {
    case kItemDelete:
        if (uid != -1 && swatches)
            (void)swatches->RemoveSwatch(uid, -1, 1);
        m_nMenuSwatch = -1;
        Redraw();
        break;
    case kItemRename:
        (void)ShowEditForSwatch(uid, 1);
        m_nMenuSwatch = -1;
        break;
    case kItemCopyToLocal:
        if (CQK3SwatchInfo* swatch = swatches ? swatches->SwatchByUID(uid) : nullptr)
        {
            // A copy made from the menu is not named on the spot.
            m_fNoScroll = 1;
            m_fNoEdit = 1;
            (void)Command(kCmdAddLocalSwatch, swatchpane::At(swatch));
            m_fNoScroll = 0;
            m_fNoEdit = 0;
        }
        break;
    case kItemPin:
        if (CQK4ToolboxFace* toolbox = Toolbox())
        {
            if (toolbox->IsSwatchOnBoard(uid))
                (void)toolbox->UnpinSwatchFromBoard(uid);
            else
                (void)toolbox->PinSwatchToBoard(uid, 1);
        }
        break;
    default:
        break;
    }
    return 2;
}
