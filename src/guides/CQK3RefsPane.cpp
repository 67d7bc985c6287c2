// The references pane's set-up, messages, clicks and colours. The rows:
// CQK3RefsPaneRows.cpp.
#include "CQK3RefsPane.h"

#include <memory>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CQK2Control.h"
#include "CQK2Reference.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3ReferenceManager.h"
#include "CQK3ReferencePanelFace.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3UIManagerFace.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCStringTable.h"

CQK3RefsPane::CQK3RefsPane()
{
    m_nContentsResource = kPanelID;
    // The id is above the largest int32_t, so the cast keeps its 32 bits and the field holds a
    // negative number.
    m_nPersistencyID = int32_t(kPanelStateID);
    m_fResizable = 1;
    m_nMinContentsHeight = kMinimumHeight;
}

CQK3RefsPane::~CQK3RefsPane()
{
    // The rows hold the visibility buttons as user objects, which the
    // widgets would delete a second time.
    for (long k = 0; k < m_aThumbButtons.GetSize(); ++k)
        if (CWidget* row = m_aThumbButtons[k]->Root())
            (void)row->SetUserObject(kObjVisibility, nullptr);
    // The loop above reaches each row through its thumbnail button's Root(), so it has to run
    // before any button is deleted.
    for (long k = 0; k < m_aItemButtons.GetSize(); ++k)
        delete m_aItemButtons[k];
    m_aItemButtons.RemoveAll();
    for (long k = 0; k < m_aThumbButtons.GetSize(); ++k)
        delete m_aThumbButtons[k];
    m_aThumbButtons.RemoveAll();
    delete m_pScrollBar;
    m_pScrollBar = nullptr;
    // Rows taken out earlier have no parent any more, so no widget would delete them along with
    // its children.
    DropRemovedRows();
}

// --- Helpers ---

CQK3ReferenceManager* CQK3RefsPane::Manager() const
{
    CQK3UIManagerFace* ui = UIManager();
    // The list is built with ReferenceByIndex on the concrete manager. Without a UI manager, or
    // with another kind of reference manager, this is null and UpdateListContents leaves the rows
    // as they are.
    return ui ? dynamic_cast<CQK3ReferenceManager*>(ui->ReferenceManager()) : nullptr;
}

CQK2Reference* CQK3RefsPane::PanelFrom(int64_t value)
{
    return CQK2Reference::FromNotice(reinterpret_cast<const void*>(intptr_t(value)));
}

CPixel CQK3RefsPane::StyleColour() const
{
    CQK3UIManagerFace* ui = UIManager();
    return CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu);
}

void CQK3RefsPane::RedrawContainer()
{
    if (CWidget* container = m_pContents ? m_pContents : m_pRoot)
        (void)container->InvalidateTotal(1);
}

// --- Set-up ---

long CQK3RefsPane::SetupContents(int64_t)
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    if (!root)
        return 24;
    if (auto* shaded = dynamic_cast<CCoWidget*>(root->FindByID(kShadedAreaID)))
        (void)GenerateShadedArea(nullptr, nullptr, 0, shaded);

    struct STopButton
    {
        int32_t m_nID;
        int32_t m_nCreator;
        uint32_t m_nCommand; // 0: the button opens the command menu
    };
    // Three of the buttons share kKindIcons with the rows: the picture on the button that adds a
    // kind is the one AddRowButton gives the rows of that kind.
    static constexpr STopButton kButtons[] = {
        {kLoadButtonID, kKindIcons[0], kCmdLoadReference},
        {kMenuButtonID, kMenuArrow, 0},
        {kScrapButtonID, kKindIcons[1], kCmdAddScrap},
        {kViewButtonID, kKindIcons[2], kCmdAddView},
    };
    for (const STopButton& b : kButtons)
    {
        CWidget* widget = root->FindByID(uint32_t(b.m_nID));
        if (!widget)
            return 24;
        auto* button = new CQK3PushButton;
        if (b.m_nCommand)
        {
            button->m_nCommandID = int32_t(b.m_nCommand);
            button->SetTipID(long(b.m_nCommand));
        }
        // AddControl deletes a button it cannot bind.
        if (!AddControl(button, widget, b.m_nCreator, b.m_nID))
            return 24;
    }

    m_pListHolder = root->FindByID(kListHolderID);
    m_pListContent = root->FindByID(kListContentID);
    if (!m_pListHolder || !m_pListContent)
    {
        // One missing widget clears both, so AddReferenceThumbnail and PositionThumbnails find no
        // m_pListContent and do nothing. The failure is told here, and the answer is still 0,
        // unlike the 24 for a missing top button.
        m_pListHolder = m_pListContent = nullptr;
        gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
        ReportError(24, table ? table->GetString(kNotMadeText, 0) : gCString());
        return 0;
    }
    // The rows' control holders fade their buttons in from their
    // heartbeats, which reach a widget only through ancestors that take
    // heartbeats themselves.
    (void)m_pListContent->EnableEvent(CWidget::kEventHeartbeat, 1);
    CWidget* bar = root->FindByID(kScrollBarID);
    if (!bar)
        return 0;
    CQK3ScrollBarConstruction construction;
    construction.m_pView = m_pListHolder;
    construction.m_pContent = m_pListContent;
    auto scroll = std::make_unique<CQK3ScrollBar>();
    // Nonzero means the bar could not be bound: m_pScrollBar stays null and the unique_ptr deletes
    // the bar. The construction goes in by address, so its view and content must be filled in
    // before this call.
    if (scroll->SetupRoot(bar, this, int64_t(intptr_t(&construction)), kScrollBarID))
        return 24;
    m_pScrollBar = scroll.release();
    return 0;
}

// --- Showing ---

long CQK3RefsPane::GetDefaultPositionForPane(CWidget::CPositioner* positioner, CXFormWidget::ERelativeScreen* screen)
{
    if (!positioner)
        return 0;
    const gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    positioner->m_rX = float(at.x);
    positioner->m_rY = float(at.y);
    if (screen)
        *screen = CXFormWidget::eScreenOfPoint;
    return 2;
}

long CQK3RefsPane::PrepareForShow(long, long, int64_t)
{
    // Removals and changes announced while the pane was hidden were dropped by ProcessContentData,
    // so the old rows may not match the manager's panels; the full rebuild replaces them all.
    return UpdateListContents(1);
}

long CQK3RefsPane::PrepareForClearCanvasEnd()
{
    return UpdateListContents(1);
}

long CQK3RefsPane::ContentsResized()
{
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateForSizeChange(1);
    return 0;
}

long CQK3RefsPane::UpdateLocalPanelStyle(CPixel colour)
{
    // Rows made later are not missed: AddRowButton gives each new button StyleColour() itself.
    for (long k = 0; k < m_aItemButtons.GetSize(); ++k)
        (void)m_aItemButtons[k]->UpdateCustomColourItems(colour, 0);
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateCustomColourItems(colour, 0);
    return 0;
}

// --- Messages ---

long CQK3RefsPane::ProcessContentData(uint32_t id, const void* data, int64_t value, long)
{
    // A removal names its panel in value, the change and visibility messages in data.
    switch (id)
    {
    case msgCreateProject:
        (void)UpdateListContents(1);
        return 0;
    case msgDeleteReference:
        // Another listener's panel is no row of ours; 0 removes every row.
        if (Visible() && (!value || PanelFrom(value)))
            (void)RemoveReferenceThumbnail(PanelFrom(value), 1);
        return 0;
    case msgReferenceChanged:
    case msgReferencesChanged:
        // A panel without a row gets one here, since UpdateRefThumbnailContents makes it first; a
        // new panel can so join the end of the list without a rebuild.
        if (Visible())
            if (CQK2Reference* panel = CQK2Reference::FromNotice(data))
                (void)UpdateRefThumbnailContents(panel, 1);
        return 0;
    case msgReferenceVisibility:
        // No Visible() test is needed: for a panel without a row UpdateRefVisibilityIcon finds no
        // button and changes nothing.
        if (CQK2Reference* panel = CQK2Reference::FromNotice(data))
            (void)UpdateRefVisibilityIcon(panel, nullptr, 1);
        return 0;
    default:
        return 0;
    }
}

// --- Clicks ---

long CQK3RefsPane::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    CWidget* widget = control ? control->Root() : nullptr;
    if (!widget)
        return 0;
    switch (int32_t(widget->GetResourceID()))
    {
    case kVisibilityButtonID:
        if (CQK2Reference* panel = PanelOf(widget))
            (void)ToggleRefVisibility(panel);
        return 2;
    case kKindButtonID:
        // The menu can remove the panel, which deletes this button through
        // RemoveReferenceThumbnail, so nothing after the call here touches control, widget or
        // panel.
        if (CQK2Reference* panel = PanelOf(widget))
            (void)panel->DoReferencePopupMenu();
        return 2;
    case kMenuButtonID:
    {
        CQK3UIManagerFace* ui = UIManager();
        CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
        if (!menus)
            return 0;
        CQK3MenuInfo info;
        info.m_nTextListID = kMenuID;
        info.m_nMenuID = kMenuID;
        info.m_pAnchor = widget;
        info.m_nPlacement = 6;
        (void)menus->DoPopupMenu(&info, this); // the menu manager tells its own failures
        return 0;
    }
    default:
        return 0;
    }
}

long CQK3RefsPane::ToggleRefVisibility(CQK2Reference* panel)
{
    if (!panel)
        return 0;
    // The icon is not changed here; UpdateRefVisibilityIcon does that when msgReferenceVisibility
    // comes in.
    return panel->SetTemporaryVisibilityState(panel->Visible() ? 0 : 1, 1);
}
