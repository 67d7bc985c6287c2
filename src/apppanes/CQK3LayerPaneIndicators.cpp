// What a layer row shows: the eye, the lock, the opacity pie, the blend
// icon, the name and the thumbnail, each read from the stack when it is
// brought up to date; the hover fade of the row's controls and their tint.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CColourSpace.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CLayerGroupProperties.h"
#include "CPreviewUpdate.h"
#include "CQK2Button.h"
#include "CQK3LayerPane.h"
#include "CStretcher.h"
#include "CTestLog.h"
#include "CTimeStep.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "gCStringTable.h"

namespace
{
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
long RoundHalfAway(float value)
{
    return long(std::lround(value));
}

// Without an application or a string table the text is empty, so callers need no check of their
// own.
gCString RowString(uint32_t id)
{
    const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

// The layer's real property (visibility, opacity, a lock); the failure of
// the fetch, with the value left at 0.
long FetchReal(uint32_t id, long index, float& value)
{
    SLayerProp request;
    request.m_nLayer = int32_t(index);
    const long r = gCCmdTarget::GetBackboneDataStatic(id, nullptr, int64_t(reinterpret_cast<intptr_t>(&request)));
    value = request.RealValue();
    return r;
}

// Where on the turn each pixel of an image of the size lies (0 at twelve
// o'clock, clockwise to 1) and the half-width of the pie's soft edge
// there. Only the indicator's size is ever asked for, so the one table is
// kept between calls: the pie is rebuilt on every pointer move of a drag.
struct SPieGeometry
{
    int32_t m_nWidth = -1;
    int32_t m_nHeight = -1;
    std::vector<float> m_aTurn;
    std::vector<float> m_aEdge;
};

// The returned reference is to the one shared table. A call with another size overwrites it, so a
// caller must not keep it across such a call.
const SPieGeometry& PieGeometry(int32_t width, int32_t height)
{
    static SPieGeometry geometry;
    if (geometry.m_nWidth == width && geometry.m_nHeight == height)
        return geometry;
    geometry.m_nWidth = width;
    geometry.m_nHeight = height;
    geometry.m_aTurn.assign(size_t(width) * size_t(height), 0.0f);
    geometry.m_aEdge.assign(size_t(width) * size_t(height), 0.0f);
    // The pie's radius stops 2 pixels short of the image's nearer edge. In an image of 4 pixels or
    // less it is not positive, and the edge widths below are then 0.
    const double radius = std::min(width, height) / 2.0 - 2.0;
    for (int32_t i = 0; i < height; ++i)
        for (int32_t j = 0; j < width; ++j)
        {
            const double u = height / 2.0 - i, v = width / 2.0 - j;
            const double r = std::sqrt(u * u + v * v);
            const size_t at = size_t(i) * size_t(width) + size_t(j);
            // At three o'clock u is 0 and v negative, so atan2 gives a quarter turn below zero and
            // the result is 0.25; six o'clock gives 0.5 and nine o'clock 0.75.
            geometry.m_aTurn[at] = float(std::atan2(v, -u) / (2.0 * std::numbers::pi) + 0.5);
            // The edge is a fraction of a turn, close to 0.008 near the centre and about 0.003 at
            // the radius. A fixed fraction would cover more pixels the farther out it lies, so it
            // narrows outwards.
            geometry.m_aEdge[at] = r == 0.0 || radius <= 0.0 ? 0.0f : float(0.008 / std::exp(r / radius));
        }
    return geometry;
}
} // namespace

// Marks a control that must stay visible without the pointer over the row. The mark is the
// toggle's user data 0, which LayerThumbControlHolderHeart reads to leave the holder out of the
// fade. Unpinning leaves the opacity as it is, and the next fade step adjusts it.
void CQK3LayerPane::Pin(CWidget* holder, long pinned)
{
    if (!holder)
        return;
    const uint32_t toggleID = holder->GetResourceID() == uint32_t(kBlendHolderID) ? kBlendButtonID : kToggleID;
    if (CWidget* toggle = holder->FindByID(toggleID))
        (void)toggle->SetUserData(0, pinned ? 1 : 0);
    if (pinned)
        (void)holder->SetOpacity(255, 0);
}

// --- The eye and the lock ---

long CQK3LayerPane::UpdateLayerVisibilityIcon(long index, long redraw, CWidget* row)
{
    auto show = [](CWidget* layerRow) -> bool
    {
        float value = 0;
        if (!layerRow->GetUserObject(kObjVisibility) ||
            FetchReal(msgLayerVisibility, long(layerRow->GetUserData(kDataIndex)), value))
            return false;
        auto* holder = dynamic_cast<CImWidget*>(layerRow->FindByID(kVisibilityHolderID));
        if (!holder)
            return false;
        // Only a layer shown at full strength counts as visible.
        const bool visible = value == 1.0f;
        (void)holder->SetImage(long(visible ? 0 : 1), 0, 0);
        // The eye is pinned in the unusual state, when the layer is not fully visible, so that
        // state shows without hovering.
        Pin(holder, visible ? 0 : 1);
        return true;
    };
    bool any = false;
    // A given row is brought up to date alone and the index is ignored. Otherwise -1 walks every
    // row button, and another index stops at its first match.
    if (row)
        any = show(row);
    else
        for (const auto& button : m_aRowButtons)
            if (index == -1 || button->ID() == index)
            {
                // The call stands first on purpose: with any first, the walk would skip every row
                // after the first success.
                any = show(button->Root()) || any;
                if (index != -1)
                    break;
            }
    if (any && redraw)
        Redraw();
    return 0;
}

// Works like UpdateLayerVisibilityIcon, with one difference: a walk leaves rows with a nonzero
// kDataType alone, while a row passed in directly is updated whatever its type.
long CQK3LayerPane::UpdateLayerPreserveIcon(long index, long redraw, CWidget* row)
{
    auto show = [](CWidget* layerRow, bool walking) -> bool
    {
        auto* holder = dynamic_cast<CImWidget*>(layerRow->FindByID(kLockHolderID));
        CWidget* toggle = holder ? holder->FindByID(kToggleID) : nullptr;
        // A text or sticker layer shows its kind there, whatever its locks.
        if (walking && toggle && toggle->GetUserData(kDataType) != 0)
            return false;
        float value = 0;
        if (!holder || !layerRow->GetUserObject(kObjLock) ||
            FetchReal(msgLayerAnyLock, long(layerRow->GetUserData(kDataIndex)), value))
            return false;
        const bool locked = value != 0.0f;
        (void)holder->SetImage(long(locked ? 1 : 0), 0, 0);
        // Here the pinned state is the locked one, so a lock stays in view and an open one fades
        // with the hover.
        Pin(holder, locked ? 1 : 0);
        return true;
    };
    bool any = false;
    if (row)
        any = show(row, false);
    else
        for (const auto& button : m_aRowButtons)
            if (index == -1 || button->ID() == index)
            {
                any = show(button->Root(), true) || any;
                if (index != -1)
                    break;
            }
    if (any && redraw)
        Redraw();
    return 0;
}

// --- The opacity pie ---

void CQK3LayerPane::MaskOpacityPie(CImage* image, float c)
{
    if (!image || !image->HasPixels())
        return;
    CImNav nav(image);
    const int32_t width = image->GetWidth(), height = image->GetHeight();
    // The tables are laid out row by row with the image's own width, so they share its indices.
    const SPieGeometry& geometry = PieGeometry(width, height);
    for (int32_t i = 0; i < height; ++i)
    {
        CPixel* pixel = nav.Row(i);
        const float* turn = &geometry.m_aTurn[size_t(i) * size_t(width)];
        const float* edge = &geometry.m_aEdge[size_t(i) * size_t(width)];
        for (int32_t j = 0; j < width; ++j)
        {
            const float d = turn[j], b = edge[j];
            uint32_t limit = 0;
            // Pixels before the cut at c stay whole and those past it vanish; within b of the cut
            // the limit falls evenly from 255 to 0, about half at c itself. Where b is 0 the
            // second test cannot hold, so the division never sees a zero.
            if (d <= c - b)
                limit = 255;
            else if (d < c + b)
                limit = uint32_t(RoundHalfAway((c + b - d) * 255.0f / (2.0f * b)));
            // The alpha is only ever lowered, which keeps the picture's own transparent parts
            // transparent.
            if (pixel[j].A() > limit)
                pixel[j].SetAlpha(limit);
        }
    }
}

// An opacity of -1 asks for the stack's value; another is shown as given, so a drag can preview
// it. The fetch uses index, not the row's own, so a row passed in must belong to that index.
long CQK3LayerPane::UpdateLayerOpacityIndicator(long index, float opacity, long redraw, CWidget* row)
{
    CImage* source = CImage::CreateSharedFromRes(kOpacityPieImage, nullptr, nullptr);
    if (!source)
        return 0;
    if (!row)
        row = LayerRowFor(index);
    CWidget* holder = row ? row->FindByID(kOpacityHolderID) : nullptr;
    auto* indicator = holder ? dynamic_cast<CImWidget*>(holder->FindByID(kOpacityIndicatorID)) : nullptr;
    if (!indicator)
        return 0;
    if (opacity == -1.0f)
        (void)FetchReal(msgLayerOpacity, index, opacity);
    // The tip, the pin and the pie all use the clamped value, so 1.2 shows as 100% with a full
    // pie.
    const float c = std::clamp(opacity, 0.0f, 1.0f);

    if (auto* control = dynamic_cast<CQK2Button*>(row->GetUserObject(kObjOpacity)))
    {
        gCString tip = RowString(kOpacityTip);
        tip += gCString(RoundHalfAway(100.0f * c));
        tip += gCString(u"%");
        control->SetTipString(tip);
    }
    // Only a fully opaque layer lets its pie fade with the hover.
    Pin(holder, c != 1.0f ? 1 : 0);

    // The indicator draws its own copy: the resource's picture is shared
    // by every row.
    CImage* image = indicator->Image();
    // A missing or pool-owned picture, or one of another size, is replaced by an image that may be
    // drawn into.
    if (!image || image->IsPoolOwned() || image->GetWidth() != indicator->Width() ||
        image->GetHeight() != indicator->Height())
    {
        auto* own = new CImage(indicator->Width(), indicator->Height());
        // On failure the indicator has not taken the image, so it is deleted here.
        if (indicator->SetImage(own, 0, 0))
        {
            delete own;
            return 0;
        }
        image = indicator->Image();
    }
    if (image && image->HasPixels())
    {
        // A cut at 0 would still leave a faint sliver just past twelve o'clock, where the soft
        // edge reaches beyond it, so the image is cleared instead.
        if (c == 0.0f)
        {
            CImNav nav(image);
            nav.Fill(CPixel(0u));
        }
        else
        {
            (void)CStretcher::Blit(image, source);
            // Masking only lowers alpha, so the whole picture is copied in first; otherwise the
            // pie could not grow back when the opacity rises. A full pie skips the mask, whose
            // soft edge would thin the seam at twelve o'clock.
            if (c < 1.0f)
                MaskOpacityPie(image, c);
        }
    }
    (void)indicator->InvalidateClient(redraw);
    return 0;
}

// --- The blend icon ---

long CQK3LayerPane::UpdateBlendModeIndicator(long index, long redraw, CWidget* holder)
{
    static constexpr uint32_t kNormal = 0xB2D05EA9;
    CWidget* row = nullptr;
    // A holder passed in lies two levels below its row, and the layer's index is then read from
    // that row, not from the index argument.
    if (holder)
        row = holder->Parent() ? holder->Parent()->Parent() : nullptr;
    else if ((row = LayerRowFor(index)))
        holder = row->FindByID(kBlendHolderID);
    if (!row || !holder)
        return 0;
    CWidget* button = holder->FindByID(kBlendButtonID);
    auto* icon = dynamic_cast<CImWidget*>(holder->FindByID(kBlendIconID));
    if (!button || !icon)
        return 0;
    SLayerProp request;
    request.m_nLayer = int32_t(long(row->GetUserData(kDataIndex)));
    // A failed fetch gives 0, which differs from kNormal, so the holder is shown with picture 3.
    const uint32_t name =
        gCCmdTarget::GetBackboneDataStatic(msgLayerBlendMode, nullptr, At(&request)) ? 0 : uint32_t(request.m_nValue);
    if (name == kNormal)
    {
        (void)holder->SetVisibility(0, 0);
        (void)button->SetUserData(0, 0);
    }
    else
    {
        long picture = 3;
        // The three names in this range map to pictures 0 to 2, so 0xB2D05EC1 gives 1. Any other
        // name keeps picture 3.
        if (name >= 0xB2D05EC0 && name <= 0xB2D05EC2)
            picture = long(name - 0xB2D05EC0);
        (void)icon->SetImage(picture, 0, 0);
        (void)holder->SetVisibility(1, 0);
        (void)button->SetUserData(0, 1);
    }
    // The blend mode's value also serves as the id of its text in the string table.
    if (auto* control = dynamic_cast<CQK2Button*>(row->GetUserObject(kObjBlend)))
        control->SetTipString(RowString(name));
    if (redraw)
        (void)row->InvalidateTotal(1);
    return 0;
}

// --- The name ---

void CQK3LayerPane::FitGroupName(CWidget* row, CWidget* widget)
{
    auto* text = dynamic_cast<CTxWidget*>(widget);
    if (!row || !text)
        return;
    // The name may take the row's width less 36; a row 200 wide leaves 164.
    const long room = long(row->Width()) - 36;
    // At most eight steps of 0.05 are taken, 0.4 points in all, so a very long name can still be
    // wider than the room.
    for (int step = 0; step < 8 && long(text->Width()) > room; ++step)
    {
        const float points = text->FontPointHeight();
        if (points <= 9.0f)
            break;
        (void)text->SetFontPointHeight(points - 0.05f, 1, 0);
    }
    // Smaller text is set lower, at 6 for sizes that round to 9 or 10 and at 4 for 12. Other sizes
    // keep their place.
    switch (RoundHalfAway(text->FontPointHeight()))
    {
    case 9:
    case 10:
        (void)text->SetYPos(6, 0);
        break;
    case 11:
        (void)text->SetYPos(5, 0);
        break;
    case 12:
        (void)text->SetYPos(4, 0);
        break;
    default:
        break;
    }
}

// Shows or hides a row's name and fits the row's height to it. Without redraw the other rows are
// not moved, so a caller that passes 0 must lay them out itself when the height changes.
long CQK3LayerPane::UpdateLayerWithName(long index, gCString name, long redraw, CWidget* row)
{
    if (!row)
        row = GetBaseWidgetForLayerIndex(index);
    if (!row)
        return 0;
    // The row's own index replaces the argument, so a row passed in decides which layer is read.
    index = long(row->GetUserData(kDataIndex));
    CLayerGroupProperties properties;
    if (FetchProperties(index, properties))
        return 0;
    const long type = properties.m_nLayerType;
    const bool group = type == kGroupOpen || type == kGroupClosed;
    // Group ends and other kinds have no name to show.
    if (!group && type != kPaint && type != kText && type != kSticker)
        return 0;
    auto* text = dynamic_cast<CTxWidget*>(row->FindByID(group ? kGroupNameID : kNameID));
    if (!text)
        return 0;
    const long height = RowHeight();
    if (CTestLog::IsOn())
        CTestLog::Line(("layername " + std::to_string(index) + " " + name.Ascii().c_str()).c_str());
    if (!name.IsEmpty())
    {
        (void)text->SetText(name, 1, 0);
        (void)text->SetVisibility(1, 0);
        // A group's row keeps its height and shrinks the text; a layer's row grows by kNameHeight
        // and drops back when the name is empty.
        if (group)
            FitGroupName(row, text);
        else if (long(row->Height()) != height + kNameHeight)
            (void)row->SetHeight(height + kNameHeight, 0);
    }
    else
    {
        (void)text->SetVisibility(0, 0);
        if (!group && long(row->Height()) != height)
            (void)row->SetHeight(height, 0);
    }
    if (redraw)
    {
        // Only a layer's row can have changed height here, so a group needs no new positions.
        if (!group)
            (void)RecalcLayerPositions(index, 1);
        (void)row->InvalidateTotal(1);
    }
    return 0;
}

// --- Thumbnails ---

long CQK3LayerPane::UpdateLayerTumbnailContents(long index, long redraw)
{
    // An index of -1 stands for the active layer, whose index is fetched in its place.
    if (index == -1)
        (void)Get(msgSetActiveLayer, At(&index));
    CWidget* row = LayerRowFor(index);
    if (!row)
        return 0;
    if (auto* thumb = dynamic_cast<CImWidget*>(row->FindByID(kThumbnailID)))
    {
        // The request carries the thumbnail's widget along with the layer's index.
        CPreviewUpdate update;
        update.m_pImWidget = thumb;
        update.m_nLayerIndex = int32_t(index);
        (void)Set(msgLayerPreview, At(&update));
        (void)thumb->AlphaChanged(0);
    }
    if (redraw)
        (void)row->InvalidateTotal(1);
    return 0;
}

// Copies the stack's stored thumbnails into the rows, for one layer or, with a negative index, for
// all of them. A layer without a row, a stored thumbnail or a picture is passed over and the walk
// goes on.
long CQK3LayerPane::RedrawLayerThumb(long index, long redraw)
{
    long count = 0;
    if (const long r = Get(msgLayerCount, At(&count)))
        return r;
    if (index >= count)
        return 0;
    // Every stack index is walked: group rows are not layer rows, so
    // stopping at the number of layer rows would leave the highest layers
    // of a stack with groups stale.
    for (long i = 0; i < count; ++i)
    {
        if (index >= 0 && i != index)
            continue;
        CWidget* row = LayerRowFor(i);
        if (!row)
            continue;
        CImage* stored = nullptr;
        if (gCCmdTarget::GetBackboneDataStatic(msgLayerThumbnail, &stored, i) || !stored)
            continue;
        auto* thumb = dynamic_cast<CImWidget*>(row->FindByID(kThumbnailID));
        if (!thumb || !thumb->Image())
            continue;
        if (CStretcher::StretchBlit(thumb->Image(), stored, 1))
            continue;
        // The pixels of a hidden row are updated too, but only a visible one needs drawing.
        if (row->Visible())
            (void)thumb->InvalidateClient(0);
        if (CAppBase::m_pApp)
            CAppBase::m_pApp->KeepAlive();
    }
    if (redraw)
        Redraw();
    return 0;
}

// --- The hover fade and the tint ---

long CQK3LayerPane::LayerThumbControlHolderHeart(void*, CWidget* holder)
{
    // The ramp kept in the holder's user object 0 carries the fade from one heartbeat to the next;
    // without it nothing fades.
    auto* ramp = holder ? dynamic_cast<CTimeStep*>(holder->GetUserObject(0)) : nullptr;
    CAppBase* app = CAppBase::m_pApp;
    if (!ramp || !app)
        return 0;
    gCPoint at = app->CursorLoc();
    // ClientRect is in the parent's coordinates, so the pointer is converted to those before the
    // test.
    if (CWidget* parent = holder->Parent())
        parent->DesktopToLocal(at);
    const gCRect& rect = holder->ClientRect();
    const bool inside = at.x >= rect.left && at.x <= rect.right && at.y >= rect.top && at.y <= rect.bottom;
    const float target = inside ? 255.0f : 0.0f;
    if (ramp->m_rEnd != target)
    {
        // A new fade starts from the value reached so far: if the pointer leaves at 100, it runs
        // from 100 to 0 without first jumping to 255.
        ramp->m_rStart = ramp->m_rCurrent;
        ramp->SetEndVal(target);
    }
    const float value = ramp->m_fRunning ? ramp->CalcVal() : ramp->m_rCurrent;
    const uint32_t g = uint32_t(std::clamp<long>(RoundHalfAway(value), 0, 255));
    bool changed = false;
    for (long k = 0; k < holder->ChildCount(); ++k)
    {
        CWidget* child = holder->Child(k);
        const uint32_t toggleID =
            child->GetResourceID() == uint32_t(kBlendHolderID) ? uint32_t(kBlendButtonID) : uint32_t(kToggleID);
        CWidget* toggle = child->FindByID(toggleID);
        // Pinned controls carry a 1 and keep their opacity. Skipping those already at the value
        // means a finished fade causes no more redraws.
        if (!toggle || !child->Visible() || toggle->GetUserData(0) == 1 || child->Opacity() == g)
            continue;
        (void)child->SetOpacity(g, 0);
        changed = true;
    }
    if (changed)
        (void)holder->InvalidateTotal(1);
    return 0;
}

// Tints a control's root widget. With greyGiven set, colour and grey are used as passed; otherwise
// grey is worked out from the colour.
long CQK3LayerPane::UpdateLayerButtonTint(CQK2Button* control, CPixel colour, long greyGiven, long grey)
{
    auto* widget = control ? dynamic_cast<CCoWidget*>(control->Root()) : nullptr;
    if (!widget)
        return 0;
    if (!greyGiven)
    {
        float hue = 0, lightness = 0, saturation = 0;
        CColourSpace::RGBtoHLS(float(colour.R()) / 255.0f, float(colour.G()) / 255.0f, float(colour.B()) / 255.0f, hue,
                               lightness, saturation);
        // Very dark, very light or weakly saturated colours count as grey and are replaced by one
        // light grey. Pure red has lightness 0.5 and saturation 1 and keeps its colour; white has
        // lightness 1 and does not.
        grey = lightness <= 0.2f || lightness > 0.9f || saturation < 0.2f ? 1 : 0;
        if (grey)
            colour = CPixel(0xFFD0D0D0u);
    }
    (void)widget->SetClientColour(colour, 0);
    (void)widget->SetBlendMode(grey ? 5 : 27, 0);
    return 0;
}
