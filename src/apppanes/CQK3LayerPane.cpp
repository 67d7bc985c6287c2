// The layer pane's set-up, messages, showing and hiding, and colours.
// Building and placing rows: CQK3LayerPaneRows.cpp; what a row shows:
// CQK3LayerPaneIndicators.cpp.
#include "CQK3LayerPane.h"

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CColourSpace.h"
#include "CLayerThumbnailBox.h"
#include "CLayerGroupProperties.h"
#include "CProjectInfo.h"
#include "CQK2Button.h"
#include "CQK3PushButton.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3UIManagerFace.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "gCStringTable.h"

// Sets only plain values the base class keeps. No widget exists yet: the content, viewport, scroll
// bar and buttons are looked up or made in SetupContents.
CQK3LayerPane::CQK3LayerPane()
{
    m_nContentsResource = kPanelID;
    m_nPersistencyID = int32_t(kPanelStateID);
    m_fResizable = 1;
    m_nMinContentsHeight = kMinimumHeight;
}

// Left to themselves the members would go in reverse order of declaration, which would destroy the
// row controls last. Clearing them by hand puts them first.
CQK3LayerPane::~CQK3LayerPane()
{
    // The row controls hold callbacks on widgets the content still has.
    m_aRowButtons.clear();
    m_pScrollBar.reset();
    m_aGroupRows.RemoveAll();
}

// --- Talking to the stack ---

long CQK3LayerPane::Get(uint32_t id, int64_t value)
{
    // The answer comes back through the record whose address is packed into value, so that record
    // must outlive the call. The long returned is the status, 0 for success.
    return gCCmdTarget::GetBackboneDataStatic(id, nullptr, value);
}

long CQK3LayerPane::Set(uint32_t id, int64_t value)
{
    return gCCmdTarget::SetBackboneDataStatic(id, nullptr, value);
}

long CQK3LayerPane::FetchProperties(long index, CLayerGroupProperties& properties) const
{
    // Reset first, so nothing of an earlier query survives in a reused record. The index goes in
    // after the reset because it tells the stack which layer is asked for.
    properties = CLayerGroupProperties();
    properties.m_nLayerIndex = int32_t(index);
    return Get(msgLayerGroupProperties, At(&properties));
}

long CQK3LayerPane::RowHeight() const
{
    // A thumbnail 80 high gives a row of 100. One of 40 would give 60 and is raised to 66, as is
    // the starting height of -1 before any painting size is known.
    return std::max<long>(long(m_nThumbHeight) + kRowMargin, kMinRowHeight);
}

void CQK3LayerPane::TakeThumbnailSize(long width, long height)
{
    gCPoint fitted;
    (void)CLayerThumbnailBox::SetLayerThumbnailSize(width, height, fitted); // the rows take the size anyway
    m_nThumbWidth = fitted.x;
    m_nThumbHeight = fitted.y;
}

// --- Colours ---

CPixel CQK3LayerPane::InterfaceColour() const
{
    CQK3UIManagerFace* ui = UIManager();
    // The fixed colour stands in when there is no interface manager, so callers always get a
    // usable colour.
    return CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu);
}

namespace
{
// Scales the 0 to 255 channels to 0 to 1 before converting. The hue is dropped because the callers
// judge a colour by lightness and saturation alone.
void ToHLS(CPixel colour, float& lightness, float& saturation)
{
    float hue = 0;
    CColourSpace::RGBtoHLS(float(colour.R()) / 255.0f, float(colour.G()) / 255.0f, float(colour.B()) / 255.0f, hue,
                           lightness, saturation);
}
} // namespace

CPixel CQK3LayerPane::HighlightFor(CPixel colour)
{
    float lightness = 0, saturation = 0;
    ToHLS(colour, lightness, saturation);
    // Very dark, very light and washed-out colours give way to light grey. A mid grey such as
    // 808080 has saturation 0 and is replaced; the fallback D3FF4C, with lightness about 0.65 and
    // full saturation, is kept.
    return lightness <= 0.2f || lightness > 0.9f || saturation < 0.2f ? CPixel(0xFFD0D0D0u) : colour;
}

CPixel CQK3LayerPane::ButtonTintFor(CPixel colour, long& grey)
{
    float lightness = 0, saturation = 0;
    ToHLS(colour, lightness, saturation);
    // Lightness of exactly 0.2 still counts as a colour here, unlike in HighlightFor. The flag
    // also tells the caller that grey was chosen, which the returned pixel alone would not.
    grey = lightness < 0.2f || lightness > 0.9f || saturation < 0.2f ? 1 : 0;
    return grey ? CPixel(0xFFD0D0D0u) : colour;
}

CPixel CQK3LayerPane::LayerHighlightColour()
{
    return HighlightFor(InterfaceColour());
}

// Recolours the rows already built, without rebuilding them and without asking for a redraw: each
// call below passes 0 where it takes a redraw flag.
long CQK3LayerPane::UpdateLocalPanelStyle(CPixel colour)
{
    long grey = 0;
    const CPixel tint = ButtonTintFor(colour, grey);
    for (const auto& button : m_aRowButtons)
    {
        auto* row = dynamic_cast<CCoWidget*>(button->Root());
        if (!row)
            continue;
        // A row whose client colour is opaque white keeps it; only rows showing another colour
        // take the new tint.
        if (row->GetClientColour().Value() != 0xFFFFFFFFu)
            (void)row->SetClientColour(tint, 0);
        // Relies on the user object numbers 0 to 4 being consecutive controls. The name, number 5,
        // lies outside the loop and is not tinted. An object of another type arrives as null.
        for (uint32_t k = kObjVisibility; k <= kObjBlend; ++k)
            (void)UpdateLayerButtonTint(dynamic_cast<CQK2Button*>(row->GetUserObject(k)), tint, 1, grey);
    }
    for (long k = 0; k < m_aGroupRows.GetSize(); ++k)
    {
        CWidget* row = m_aGroupRows[k];
        if (row->GetResourceID() == uint32_t(kGroupRowID))
        {
            if (auto* options = dynamic_cast<CCoWidget*>(row->FindByID(kGroupOptionsID)))
                (void)options->SetClientColour(tint, 0);
        }
        else if (auto* bar = dynamic_cast<CCoWidget*>(row->FindByID(kGroupEndBarID)))
            (void)bar->SetClientColour(colour, 0);
    }
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateCustomColourItems(colour, 0);
    return 0;
}

// --- Set-up ---

long CQK3LayerPane::SetupContents(int64_t)
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    if (!root)
        return 22;
    CQK3UIManagerFace* ui = UIManager();
    const gCString tip = ui ? ui->GetLocalisedStringForCommandID(long(kLockTipCommand)) : gCString();
    // Keeps the text before the first ">". With "Lock>All" the cut is 4 and "Lock" remains; a text
    // without the sign is kept whole.
    const long cut = tip.Find(gCString(u">"));
    m_csLockTip = cut >= 0 ? tip.GetLeft(cut) : tip;

    if (auto* shaded = dynamic_cast<CCoWidget*>(root->FindByID(kShadedAreaID)))
        (void)GenerateShadedArea(nullptr, nullptr, 0, shaded);

    // The content is the widget that scrolls and its parent is the window it scrolls in. The
    // scroll bar needs both, so set-up stops with 22 if either is absent.
    m_pContent = root->FindByID(kContentID);
    m_pViewport = m_pContent ? m_pContent->Parent() : nullptr;
    if (!m_pContent || !m_pViewport)
        return 22;
    (void)m_pContent->SetButtonDownR(&ScrollPaneRClick, this);
    // The rows' control holders fade their controls in under the pointer
    // from their heartbeats, which reach a widget only through ancestors
    // that take heartbeats themselves.
    (void)m_pContent->EnableEvent(CWidget::kEventHeartbeat, 1);

    if (CWidget* bar = root->FindByID(kScrollBarID))
    {
        CQK3ScrollBarConstruction construction;
        construction.m_pView = m_pViewport;
        construction.m_pContent = m_pContent;
        auto scroll = std::make_unique<CQK3ScrollBar>();
        if (scroll->SetupRoot(bar, this, At(&construction), kScrollBarID))
            return 24;
        // Kept only once its set-up has succeeded. On failure the local pointer destroys it and
        // the member stays null, which its users check for.
        m_pScrollBar = std::move(scroll);
    }

    struct SListButton
    {
        int32_t m_nID;
        int32_t m_nImage;
        long m_nTip;
    };
    static constexpr SListButton kButtons[] = {
        {kAddLayerButtonID, kAddLayerImage, long(kCmdAddNewLayer)},
        {kListMenuButtonID, kMenuArrowImage, -1},
        {kAddGroupButtonID, kAddGroupImage, long(kCmdAddLayerGroup)},
        {kDeleteButtonID, kDeleteImage, long(kCmdDeleteLayer)},
    };
    for (const SListButton& b : kButtons)
    {
        // A button absent from the resource is skipped and the others are still made.
        CWidget* widget = root->FindByID(uint32_t(b.m_nID));
        if (!widget)
            continue;
        auto* button = new CQK3PushButton;
        if (b.m_nTip >= 0)
            button->SetTipID(b.m_nTip);
        if (!AddControl(button, widget, b.m_nImage, b.m_nID))
            return 24;
    }

    // Not forced, so a hidden pane builds no rows here; PrepareForShow builds them. The scroll bar
    // is sized afterwards, when the content's height is settled.
    if (const long r = ConstructThumbnails(0, 0))
        return r;
    return SetupPanelSize(0);
}

long CQK3LayerPane::SetupPanelSize(long redraw)
{
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateForSizeChange(0);
    if (redraw)
        Redraw();
    return 0;
}

long CQK3LayerPane::ContentsResized()
{
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateForSizeChange(1);
    return 0;
}

void CQK3LayerPane::Redraw()
{
    if (m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
}

// --- Showing and hiding ---

long CQK3LayerPane::GetDefaultPositionForPane(CWidget::CPositioner* positioner, CXFormWidget::ERelativeScreen* screen)
{
    if (!positioner)
        return 0;
    // Measured in the painting's window, which the placing keeps it in: on
    // the screen it could stand beyond a window smaller than the screen.
    if (screen)
        *screen = CXFormWidget::eMainWindowRoot;
    // The 92 is counted from the right edge. The vertical place is half the window's height, so
    // 801 gives 400, and 0 when there is no window.
    positioner->m_rX = 92.0f;
    positioner->m_fXFromRight = 1;
    positioner->m_rY = float((m_pXForm ? m_pXForm->Height() : 0) / 2);
    return 2;
}

long CQK3LayerPane::PrepareForShow(long, long, int64_t)
{
    // Forced, because the pane does not yet count as visible and an ordinary rebuild would do
    // nothing. Colouring follows, as it works on existing rows.
    if (const long r = ConstructThumbnails(0, 1))
        return r;
    return UpdateLocalPanelStyle(InterfaceColour());
}

long CQK3LayerPane::PrepareForClearCanvasEnd()
{
    return PrepareForShow(0, 0, 0);
}

long CQK3LayerPane::HideAnimationComplete()
{
    // The rows stay until the animation ends, so the pane does not empty while still on screen.
    // The next PrepareForShow makes them anew.
    return ClearLayers();
}

// --- Messages ---

long CQK3LayerPane::ProcessContentData(uint32_t id, const void* data, int64_t value, long flag)
{
    // The cast is made for every message, but value is a property record only for some. Elsewhere
    // it is an index, a flag or another record, so prop must be read only in the cases that carry
    // one.
    const auto* prop = reinterpret_cast<const SLayerProp*>(intptr_t(value));
    switch (id)
    {
    case msgCreateProject:
    {
        const auto* info = reinterpret_cast<const CProjectInfo*>(intptr_t(value));
        if (!info)
            return 6;
        // The size is taken even while the pane is hidden, when the rebuild below does nothing, so
        // the next showing uses the right row height.
        TakeThumbnailSize(info->m_nWidth, info->m_nHeight);
        return ConstructThumbnails(1, 0);
    }
    case msgLayerChanged:
    case msgLayerContentsChanged:
    case msgClearLayerCommand:
    case msgUndoAreaRestored:
        return UpdateLayerTumbnailContents(long(value), 1);
    case msgCanvasRefresh:
        return value ? ConstructThumbnails(1, 0) : 0;
    case msgActiveLayerChanged:
        return UpdateLayerSelection(long(value), 1);
    case msgRevealLayer:
        return EnsureLayerVisible(long(value), 1, 1);
    case msgLayerOpacity:
        if (flag && prop)
            return UpdateLayerOpacityIndicator(prop->m_nLayer, prop->RealValue(), 1, nullptr);
        return 0;
    case msgLayerVisibility:
        // A real value of -1 means all layers: a record for layer 3 holding -1 refreshes every
        // row, while one holding 1 refreshes row 3 alone.
        if (prop)
            return UpdateLayerVisibilityIcon(prop->RealValue() == -1.0f ? -1 : prop->m_nLayer, 1, nullptr);
        return 0;
    case msgLayerListChanged:
    case msgAddLayerOfType:
    {
        long active = 0;
        // Sent as a get, this message reads the active index into the local. A failed fetch
        // returns its error before any scrolling.
        if (const long r = Get(msgSetActiveLayer, At(&active)))
            return r;
        return EnsureLayerVisible(active, 1, 1);
    }
    case msgDeleteLayer:
        return 0;
    case msgLayerBlendMode:
        if (flag && prop && Visible())
            return UpdateBlendModeIndicator(prop->m_nLayer, 1, nullptr);
        return 0;
    case msgLayerName:
        if (prop)
            if (const auto* name = prop->PointerValue<const gCString>())
                return UpdateLayerWithName(prop->m_nLayer, *name, 1, nullptr);
        return 0;
    case msgLayerGroupOpen:
        // Opening or closing a group changes which rows take up space, so rows are placed again
        // from this layer instead of being rebuilt.
        if (flag && prop)
            return RecalcLayerPositions(prop->m_nLayer, 1);
        return 0;
    case msgLayerLock:
    case msgLayerPositionLock:
    case msgLayerPaintLock:
    case msgLayerLockAll:
        if (prop)
            return UpdateLayerPreserveIcon(prop->RealValue() == -1.0f ? -1 : prop->m_nLayer, 1, nullptr);
        return 0;
    case msgLayersRasterised:
        return ConstructThumbnails(1, 0);
    case msgRedrawLayerThumb:
        return RedrawLayerThumb(long(value), 1);
    default:
        return CQK3ControlPane::ProcessContentData(id, data, value, flag);
    }
}
