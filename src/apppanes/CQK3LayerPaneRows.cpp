// The layer pane's rows: building them from the stack, placing them,
// scrolling one into view, the selection highlight and panning.
#include <algorithm>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CLayerGroupProperties.h"
#include "CPreviewUpdate.h"
#include "CProjectInfo.h"
#include "CQK2Button.h"
#include "CQK3LayerPane.h"
#include "CQK3ScrollBar.h"
#include "CRedrawHold.h"
#include "CQK3UIManagerFace.h"
#include "CTimeStep.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "gCStringTable.h"

// The id is the layer index that the click handlers later read with ID(). If the setup fails, the
// button is deleted here; otherwise the caller owns it and has to hand it on, either to a widget
// as a user object or to m_aRowButtons.
CQK2Button* CQK3LayerPane::MakeButton(CWidget* widget, long id, float rolloverOpacity, long fading)
{
    if (!widget)
        return nullptr;
    auto button = std::make_unique<CQK2Button>();
    button->m_rRolloverOpacity = rolloverOpacity;
    button->m_fRolloverHighlight = fading ? 1 : 0;
    if (button->SetupRoot(widget, this, 0, id))
        return nullptr;
    return button.release();
}

// Searches the content's children by their stored index, so it also finds group headers and end
// rows, unlike LayerRowFor.
CWidget* CQK3LayerPane::GetBaseWidgetForLayerIndex(long index)
{
    if (!m_pContent)
        return nullptr;
    for (long k = 0; k < m_pContent->ChildCount(); ++k)
        if (CWidget* row = m_pContent->Child(k); long(row->GetUserData(kDataIndex)) == index)
            return row;
    return nullptr;
}

// Looks only through m_aRowButtons, which holds paint, text and sticker rows. For a group or an
// end marker the result is null, and so it is for a row still being built.
CWidget* CQK3LayerPane::LayerRowFor(long index) const
{
    for (const auto& button : m_aRowButtons)
        if (button->ID() == index)
            return button->Root();
    return nullptr;
}

// A holder's place in this table is also the slot of its button among the row's user objects. The
// order has to stay in step with the slots SetupPaintLayerEntry fills, or the wrong button comes
// back.
CQK2Button* CQK3LayerPane::GetControlForLayer(long holderID, long index)
{
    static constexpr int32_t kHolders[] = {kVisibilityHolderID, kLayerMenuHolderID, kOpacityHolderID, kLockHolderID,
                                           kBlendHolderID};
    const auto* found = std::find(std::begin(kHolders), std::end(kHolders), int32_t(holderID));
    if (found == std::end(kHolders))
        return nullptr;
    CWidget* row = LayerRowFor(index);
    return row ? dynamic_cast<CQK2Button*>(row->GetUserObject(uint32_t(found - std::begin(kHolders)))) : nullptr;
}

// The row buttons and the list of group rows go first because both refer to widgets that the last
// step removes. Without a content widget only these lists are emptied.
long CQK3LayerPane::ClearLayers()
{
    m_aRowButtons.clear();
    m_aGroupRows.RemoveAll();
    if (!m_pContent)
        return 0;
    // The rows' controls go before their widgets.
    for (long k = 0; k < m_pContent->ChildCount(); ++k)
        (void)m_pContent->Child(k)->DestroyUserObjects();
    return m_pContent->RemoveChildren(0);
}

// --- Building ---

long CQK3LayerPane::ConstructThumbnails(long redraw, long force)
{
    // OpacityDrag is using a row's button at this moment. The flag makes it call back here once
    // the drag is over, so the rebuild is late but not lost.
    if (m_nDragDepth > 0)
    {
        m_fRebuildPending = 1;
        return 0;
    }
    // A hidden pane is not rebuilt unless the caller forces it.
    if (!force && !Visible())
        return 0;
    long result = 0;
    {
        // Holds redraws while the rows are torn down and built again. The block ends before the
        // Redraw below, and an early return lets go of the hold too.
        CRedrawHold hold(m_pRoot ? m_pRoot->Backdrop() : nullptr);
        CProjectInfo* info = nullptr;
        if (!Get(msgGetProjectInfo, At(&info)) && info)
        {
            // If the stack gives no answer, the -1 values stay. They differ from a real size, so
            // the thumbnail size is then taken from the project again.
            long size[2] = {-1, -1};
            (void)Get(msgLayerThumbnailSize, At(size));
            // This has to come before the rows are built, since each layer row sizes its thumbnail
            // from m_nThumbWidth and m_nThumbHeight.
            if (size[0] != m_nThumbWidth || size[1] != m_nThumbHeight)
                TakeThumbnailSize(info->m_nWidth, info->m_nHeight);
        }
        const CPixel highlight = LayerHighlightColour();
        long grey = 0;
        (void)ButtonTintFor(InterfaceColour(), grey);
        (void)ClearLayers();

        long active = 0, count = 0;
        if (const long r = Get(msgSetActiveLayer, At(&active)))
            return r;
        if (const long r = Get(msgLayerCount, At(&count)))
            return r;
        // The highest index is the top row, so building runs downwards. The first row that fails
        // stops the loop, and the rows made so far are still placed below.
        for (long i = count - 1; i >= 0 && !result; --i)
        {
            CLayerGroupProperties properties;
            if (FetchProperties(i, properties))
            {
                result = 24;
                break;
            }
            switch (properties.m_nLayerType)
            {
            case kPaint:
            case kText:
            case kSticker:
            {
                const long isActive = i == active ? 1 : 0;
                result = SetupPaintLayerEntry(&properties, 0, &isActive);
                break;
            }
            case kGroupOpen:
            case kGroupClosed:
                result = BuildGroupRow(properties, highlight, grey);
                break;
            case kGroupEnd:
                result = BuildGroupEndRow(properties, highlight);
                break;
            default:
                break;
            }
        }
        (void)RecalcLayerPositions(-1, 0);
    }
    if (redraw)
        Redraw();
    return result;
}

// The row belongs to this method until the content accepts it, hence the delete on failure. After
// that the content owns it, so callers that fail later just return and leave the row for
// ClearLayers.
CWidget* CQK3LayerPane::AddGroupRow(int32_t resourceID, long index)
{
    CWidget* row = CCoWidget::CreateFromRes(resourceID, nullptr, nullptr);
    if (!row)
        return nullptr;
    if (m_pContent->AddChild(row, 0))
    {
        delete row;
        return nullptr;
    }
    (void)m_aGroupRows.Add(row);
    (void)row->SetUserData(kDataIndex, uint32_t(index));
    return row;
}

// The header gets two buttons with the same layer index: slot 0 covers the whole row and slot 1
// the options. The click handler tells them apart by the widget's resource id.
long CQK3LayerPane::BuildGroupRow(const CLayerGroupProperties& properties, CPixel highlight, long grey)
{
    const long index = properties.m_nLayerIndex;
    CWidget* row = AddGroupRow(kGroupRowID, index);
    if (!row)
        return 24;
    CQK2Button* control = MakeButton(row, index, 240.0f, 0);
    if (!control)
        return 24;
    control->SetTipString(CAppBase::m_pApp && CAppBase::m_pApp->GetStringTable()
                              ? CAppBase::m_pApp->GetStringTable()->GetString(kGroupRowTip, 0)
                              : gCString());
    (void)row->SetUserObject(0, control);
    if (auto* arrow = dynamic_cast<CImWidget*>(row->FindByID(kGroupArrowID)))
        (void)arrow->SetImage(long(properties.m_nLayerType == kGroupOpen ? 1 : 0), 0, 0);
    gCString name;
    SLayerProp request;
    request.m_nLayer = int32_t(index);
    // The record carries the address of the local string, which the stack fills in. The string
    // therefore has to outlive the query.
    request.SetPointerValue(&name);
    if (!Get(msgLayerName, At(&request)))
        if (auto* text = dynamic_cast<CTxWidget*>(row->FindByID(kGroupNameID)))
        {
            (void)text->SetText(name, 1, 0);
            // The fitting works on the text widget, so it comes after the name has been set.
            FitGroupName(row, text);
        }
    if (auto* options = dynamic_cast<CCoWidget*>(row->FindByID(kGroupOptionsID)))
    {
        (void)options->SetUserData(kDataIndex, uint32_t(index));
        CQK2Button* button = MakeButton(options, index, 240.0f, 1);
        if (!button)
            return 24;
        (void)row->SetUserObject(1, button);
        (void)options->SetClientColour(highlight, 0);
        (void)options->SetBlendMode(grey ? 5 : 27, 0);
    }
    return 0;
}

// The button's ID is the end marker's own index. The click handlers go from there to the group
// through the marker's parent index.
long CQK3LayerPane::BuildGroupEndRow(const CLayerGroupProperties& properties, CPixel highlight)
{
    const long index = properties.m_nLayerIndex;
    CWidget* row = AddGroupRow(kGroupEndRowID, index);
    if (!row)
        return 24;
    if (auto* bar = dynamic_cast<CCoWidget*>(row->FindByID(kGroupEndBarID)))
        (void)bar->SetClientColour(highlight, 0);
    CQK2Button* control = MakeButton(row, index, 240.0f, 1);
    if (!control)
        return 24;
    control->SetTipString(CAppBase::m_pApp && CAppBase::m_pApp->GetStringTable()
                              ? CAppBase::m_pApp->GetStringTable()->GetString(kGroupRowTip, 0)
                              : gCString());
    (void)row->SetUserObject(2, control);
    return 0;
}

long CQK3LayerPane::SetupPaintLayerEntry(const CLayerGroupProperties* properties, long, const long* isActive)
{
    if (!properties || !m_pContent)
        return 6;
    const long index = properties->m_nLayerIndex;
    long active = -1;
    // A caller that already knows the active layer passes a flag, which saves a query for each
    // row. A null pointer makes this method ask for itself. The -1 matches no index, so such a row
    // stays unhighlighted.
    if (isActive)
        active = *isActive == 1 ? index : -1;
    else
        (void)Get(msgSetActiveLayer, At(&active));
    const long height = RowHeight();
    long grey = 0;
    const CPixel tint = ButtonTintFor(InterfaceColour(), grey);

    CCoWidget* row = CCoWidget::CreateFromRes(kLayerRowID, nullptr, nullptr);
    if (!row)
        return 24;
    // From here each early return frees the row. The row's button is declared after it and so is
    // destroyed before it, the same order ClearLayers keeps.
    std::unique_ptr<CCoWidget> owned(row);
    (void)row->SetHeight(height, 0);
    (void)row->SetUserData(kDataIndex, uint32_t(index));
    (void)row->SetUserData(kDataType, uint32_t(properties->m_nLayerType));
    std::unique_ptr<CQK2Button> control(MakeButton(row, index, 240.0f, 0));
    if (!control)
        return 24;
    (void)row->SetClientColour(index == active ? LayerHighlightColour() : CPixel(0xFFFFFFFFu), 0);

    // Centres the thumbnail in the row: a height of 60 and a thumbnail of 40 give 30 - 20 = 10.
    const long thumbY = height / 2 - m_nThumbHeight / 2;
    if (auto* thumb = dynamic_cast<CImWidget*>(row->FindByID(kThumbnailID)))
    {
        (void)thumb->SetSize(m_nThumbWidth, m_nThumbHeight, 0);
        (void)thumb->SetYPos(thumbY, 0);
        (void)thumb->SetUserData(kDataIndex, uint32_t(index));
        (void)thumb->SetButtonDownL(&ThumbClick, this);
        (void)thumb->SetButtonDownR(&ThumbRClick, this);
        // The stack is handed the widget and the layer index and asked for the whole thumbnail.
        CPreviewUpdate update;
        update.m_pImWidget = thumb;
        update.m_nLayerIndex = int32_t(index);
        update.m_fWholeThumbnail = 1;
        (void)Set(msgLayerPreview, At(&update));
    }
    if (CWidget* frame = row->FindByID(kThumbnailFrameID))
    {
        (void)frame->SetSize(m_nThumbWidth, m_nThumbHeight, 0);
        (void)frame->SetYPos(thumbY, 0);
    }
    if (CWidget* holder = row->FindByID(kControlHolderID))
    {
        // Here a nonzero result means the holder has taken the ramp, so only then is it released.
        // Otherwise it is deleted at the end of the block and no heartbeat is set.
        auto ramp = std::make_unique<CTimeStep>(0.0f, 0.0f, 1.0f, 1.0f, 1);
        if (holder->SetUserObject(0, ramp.get()))
        {
            (void)ramp.release();
            (void)holder->SetHeartbeat(&LayerThumbControlHolderHeart, this);
        }
        (void)holder->SetHeight(height, 0);
    }
    // The four holders are found by counting up from kVisibilityHolderID, so their resource ids
    // must stay consecutive. The same counter is the button's slot in the row.
    for (uint32_t k = 0; k < 4; ++k)
    {
        auto* holder = dynamic_cast<CImWidget*>(row->FindByID(uint32_t(kVisibilityHolderID) + k));
        CWidget* toggle = holder ? holder->FindByID(kToggleID) : nullptr;
        if (!toggle)
            continue;
        const long type = properties->m_nLayerType;
        // The lock holder doubles as a marker of the layer's kind. The type stored on its toggle,
        // 0 for paint, later decides which menu a click opens.
        if (k == kObjLock)
        {
            (void)toggle->SetUserData(kDataType, uint32_t(type == kText || type == kSticker ? type : 0));
            if (type == kSticker || type == kText)
                if (CImage* kind = CImage::CreateSharedFromRes(type == kSticker ? kStickerLayerImage : kTextLayerImage,
                                                               nullptr, nullptr))
                    (void)holder->SetImage(kind, 0, 0);
        }
        CQK2Button* button = MakeButton(toggle, index, 180.0f, 1);
        if (!button)
            return 24;
        (void)row->SetUserObject(k, button);
        (void)UpdateLayerButtonTint(button, tint, 1, grey);
        // The update calls are given the row itself, because LayerRowFor cannot find it until its
        // button is in m_aRowButtons at the end.
        switch (k)
        {
        case kObjVisibility:
            button->SetTipString(CAppBase::m_pApp && CAppBase::m_pApp->GetStringTable()
                                     ? CAppBase::m_pApp->GetStringTable()->GetString(kVisibilityTip, 0)
                                     : gCString());
            (void)UpdateLayerVisibilityIcon(index, 0, row);
            break;
        case kObjOpacity:
            (void)UpdateLayerOpacityIndicator(index, -1.0f, 0, row);
            break;
        case kObjLock:
            if (type == kText || type == kSticker)
            {
                (void)holder->SetOpacity(255, 0);
                (void)toggle->SetUserData(0, 1);
            }
            else
            {
                button->SetTipString(m_csLockTip);
                (void)UpdateLayerPreserveIcon(index, 0, row);
            }
            break;
        default:
            break;
        }
    }
    if (CWidget* blend = row->FindByID(kBlendHolderID))
        if (CWidget* button = blend->FindByID(kBlendButtonID))
        {
            (void)button->SetUserData(0, 0);
            CQK2Button* control4 = MakeButton(button, index, 180.0f, 1);
            if (!control4)
                return 24;
            (void)row->SetUserObject(kObjBlend, control4);
            (void)UpdateLayerButtonTint(control4, tint, 1, grey);
            (void)UpdateBlendModeIndicator(index, 0, blend);
        }
    if (CWidget* nameWidget = row->FindByID(kNameID))
    {
        CQK2Button* nameControl = MakeButton(nameWidget, index, 240.0f, 1);
        if (!nameControl)
            return 24;
        (void)row->SetUserObject(kObjName, nameControl);
    }
    // A nonzero result means the content refused the row, so it is still owned here and is freed
    // on return. Ownership is given up only after success.
    if (m_pContent->AddChild(row, 0))
        return 24;
    (void)owned.release();
    gCString name;
    SLayerProp request;
    request.m_nLayer = int32_t(index);
    request.SetPointerValue(&name);
    if (!Get(msgLayerName, At(&request)) && !name.IsEmpty())
        (void)UpdateLayerWithName(index, name, 0, row);
    // Comes last, so lookups through LayerRowFor only meet rows that are complete and attached.
    m_aRowButtons.push_back(std::move(control));
    return 0;
}

// --- Placing ---

long CQK3LayerPane::RecalcLayerPositions(long first, long redraw)
{
    if (!m_pContent)
        return 0;
    long count = 0;
    if (Get(msgLayerCount, At(&count)))
        return 0;
    // An index outside the stack, such as the usual -1, means placing everything from the top. A
    // valid one places that row and those under it, leaving the rows above alone.
    const long start = first >= 0 && first < count ? first : count - 1;
    long y = 1;
    // Carries on one pixel under the row above: with that row's bottom at 120, the first row
    // placed goes to 121.
    if (start < count - 1)
        if (CWidget* above = GetBaseWidgetForLayerIndex(start + 1))
            y = above->ClientRect().bottom + 1;
    for (long i = start; i >= 0; --i)
    {
        CWidget* row = GetBaseWidgetForLayerIndex(i);
        CLayerGroupProperties properties;
        // Entries without a row, or whose properties cannot be read, are passed over and take up
        // no space.
        if (!row || FetchProperties(i, properties))
            continue;
        // A row inside a closed group is hidden and y stays put, so the next shown row closes the
        // gap.
        if (!properties.m_fGroupShown)
        {
            (void)row->SetVisibility(0, 0);
            continue;
        }
        // Opening or closing a group can lead here without a rebuild, so the arrow is brought up
        // to date along with the positions.
        if (properties.m_nLayerType == kGroupOpen || properties.m_nLayerType == kGroupClosed)
            if (auto* arrow = dynamic_cast<CImWidget*>(row->FindByID(kGroupArrowID)))
                (void)arrow->SetImage(long(properties.m_nLayerType == kGroupOpen ? 1 : 0), 0, 0);
        (void)row->SetVisibility(1, 0);
        (void)row->SetYPos(y, 0);
        // Rows are one pixel apart, but nothing is added after index 0, so the content's height
        // ends at the last row. A bottom of 52 puts the next row at 53.
        y = row->ClientRect().bottom + (i != 0 ? 1 : 0);
    }
    (void)m_pContent->SetHeight(y, 0);
    // The content's height has just changed, so the scroll bar is adjusted after it.
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateForSizeChange(0);
    if (redraw)
        Redraw();
    return 0;
}

long CQK3LayerPane::EnsureLayerVisible(long index, long redraw, long reveal)
{
    if (!m_pViewport)
        return 0;
    CLayerGroupProperties properties;
    const long failed = FetchProperties(index, properties);
    long target = index;
    if (reveal)
    {
        // Opening the parents changes which rows are shown, so all rows are placed again before
        // any position is measured. The parents are also opened when the properties could not be
        // read.
        if (failed || properties.m_nGroupParentIndex >= 0)
        {
            if (!Set(msgOpenLayerParents, index))
                (void)RecalcLayerPositions(-1, 0);
        }
    }
    else if (!failed && !properties.m_fGroupShown)
        target = properties.m_nGroupParentIndex;
    CWidget* row = LayerRowFor(target);
    if (!row)
        return 0;
    // The row's rectangle is in the content's coordinates. It is moved into the viewport's, so
    // that 0 and the view height are the edges to compare with.
    gCRect rect = row->ClientRect();
    m_pContent->LocalToParent(rect);
    const long viewHeight = m_pViewport->Height();
    if (rect.top > 0 && rect.bottom < viewHeight)
    {
        if (redraw)
            Redraw();
        return 0;
    }
    // The content moves by just the part that sticks out. With the content at -100, a row top at
    // -30 moves it to -70; with a view of 300, a row bottom at 340 moves it to -140. A row exactly
    // on an edge moves nothing.
    if (rect.top < 0)
        (void)m_pContent->SetYPos(m_pContent->ClientRect().top - rect.top, 0);
    else if (rect.bottom > viewHeight)
        (void)m_pContent->SetYPos(m_pContent->ClientRect().top - (rect.bottom - viewHeight), 0);
    if (m_pScrollBar)
        (void)m_pScrollBar->SetGripPos(0);
    if (redraw)
        Redraw();
    return 0;
}

// Repaints each layer row, not just the two that changed, so no record of the former selection is
// needed. Scrolling to the row also opens the groups around it.
long CQK3LayerPane::UpdateLayerSelection(long index, long redraw)
{
    if (!Visible())
        return 0;
    const CPixel highlight = LayerHighlightColour();
    for (const auto& button : m_aRowButtons)
        if (auto* row = dynamic_cast<CCoWidget*>(button->Root()))
            (void)row->SetClientColour(button->ID() == index ? highlight : CPixel(0xFFFFFFFFu), 0);
    (void)EnsureLayerVisible(index, 0, 1);
    if (redraw)
        Redraw();
    return 0;
}

// Only runs the command and leaves the highlight alone; UpdateLayerSelection is what recolours the
// rows. Without a UI manager the result is 0.
long CQK3LayerPane::SelectLayer(long index, long redraw)
{
    CQK3UIManagerFace* ui = UIManager();
    const long r = ui ? ui->ExecuteCommand(long(kCmdSelectSpecificLayer), index, this, 1) : 0;
    if (redraw)
        Redraw();
    return r;
}

long CQK3LayerPane::AddNewLayer(long, long redraw)
{
    long r = 0;
    {
        // The inner block ends the hold before the Redraw below, and so the result is declared
        // outside it.
        CRedrawHold hold(m_pRoot ? m_pRoot->Backdrop() : nullptr);
        r = Set(msgLayerListChanged, -1);
    }
    if (redraw)
        Redraw();
    return r;
}

long CQK3LayerPane::AddNewGroup(long, long redraw)
{
    const long r = Set(msgLayerListChanged, 2);
    if (redraw)
        Redraw();
    return r;
}

// --- Panning ---

long CQK3LayerPane::ScrollPaneRClick(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    // The context is the pane whose content is dragged, while the widget is only the one that was
    // pressed.
    auto* pane = static_cast<CQK3LayerPane*>(context);
    handled = widget;
    CAppBase* app = CAppBase::m_pApp;
    if (!pane || !app || !pane->m_pContent || !pane->m_pViewport)
        return 0;
    CWidget* content = pane->m_pContent;
    const long viewHeight = pane->m_pViewport->Height();
    // Content that fits the view has nowhere to go. Leaving here also means the lower limit passed
    // to clamp starts out below its upper limit of 0.
    if (long(content->Height()) <= viewHeight)
        return 0;
    CBackdrop* backdrop = content->Backdrop();
    if (!backdrop || backdrop->DoModal(content))
        return 0;
    // The new position is worked out from the start of the drag rather than step by step, so the
    // content stays with the pointer after it has run past a limit and come back.
    const long startTop = content->ClientRect().top;
    const long startY = app->CursorLoc().y;
    long lastY = startY;
    const CLifeToken::CCheck live = pane->LiveCheck();
    while (app->RButtonStillDown())
    {
        (void)app->WaitForEvent();
        (void)app->AppHeartbeat();
        if (app != CAppBase::m_pApp || !live())
            return 0; // the content may be gone with the pane
        const long y = app->CursorLoc().y;
        if (y == lastY)
            continue;
        lastY = y;
        // With a view of 300 and content of 500, the top stays between -200 and 0. A drag from y
        // 100 to 130 that began with the top at -50 puts it at -20.
        const long top = std::clamp(startTop + (y - startY), viewHeight - long(content->Height()), 0L);
        (void)content->SetYPos(top, 1);
        // The content was moved directly, so the grip has to be told to follow at each step.
        if (pane->m_pScrollBar)
            (void)pane->m_pScrollBar->SetGripPos(1);
    }
    (void)backdrop->EndModal();
    return 0;
}
