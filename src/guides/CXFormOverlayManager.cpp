// The transform overlay's attachment, messages and frame. What the pointer,
// the keys, the wheel, the trackpad and the menu do to the frame lies in
// CXFormOverlayManagerHit.cpp, CXFormOverlayManagerDrag.cpp and
// CXFormOverlayManagerMenu.cpp; SetHost installs their procedures.
#include "CIdleBeat.h"
#include "CXFormOverlayManager.h"

#include <cmath>
#include <cstring>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CColourSpace.h"
#include "CHostDrawnArea.h"
#include "CImage.h"
#include "CLine.h"
#include "CQK3UIManagerFace.h"
#include "CRotaterer.h"
#include "MessageIds.h"
#include "gCRRect.h"

namespace
{
// A plain widget with a zero threshold lets the pointer through; any other
// takes every press over its whole area.
constexpr uint32_t kHostPassesClicks = 0;
constexpr uint32_t kHostTakesClicks = 1;
// AttachToObject switches to this tool, and ProcessData ends a shown transform when a sender other
// than the overlay chooses a different one.
constexpr long kMoveToolType = 4910;
constexpr float kEdgeWidth = 3.0f;
// The turn of the handle at each corner (top-left, top-right,
// bottom-right, bottom-left) and at each edge's midpoint (top, right,
// bottom, left: the turn of the corner that ends it).
constexpr float kCornerTurn[4] = {0.5f, 0.75f, 0.0f, 0.25f};
constexpr float kEdgeTurn[4] = {0.75f, 0.0f, 0.25f, 0.5f};

// UpdateHostWithChangedParams uses memcmp to see whether the callback altered the record. Padding
// bytes could differ between equal records, so a new field must leave no gaps, and this number
// changes with it.
static_assert(sizeof(CXFormOverlayManagerFace::CXFormParams) == 88,
              "the record is compared byte by byte: it has no padding");

// The layer-state messages: the layers were rebuilt or the active one
// changed, a layer's visibility, group or locks changed, or a workbench
// popup opens.
constexpr uint32_t kLayerStateMessages[] = {msgCanvasRefresh,      msgActiveLayerChanged, msgLayerVisibility,
                                            msgLayerGroupOpen,     msgLayerLock,          msgLayerPositionLock,
                                            msgLayerPaintLock,     msgLayerLockAll,       msgWorkbenchPopupShowing};

bool IsLayerState(uint32_t id)
{
    for (uint32_t m : kLayerStateMessages)
        if (m == id)
            return true;
    return false;
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
float RoundHalfAway(float v)
{
    return std::round(v);
}

// Messages carry addresses in their 64-bit value. Nothing here checks the type, so the caller must
// know from the message id what the value points at, and must test for 0 before reading through
// it.
template <class T> T* Address(int64_t value)
{
    return reinterpret_cast<T*>(static_cast<intptr_t>(value));
}

// The area a handle image covers when drawn turned by `turns` about a
// point, with a pixel to spare on each side.
gCRect HandleArea(const CImage& image, const gCRPoint& at, float turns)
{
    // The image is centred on the point, so its box runs half a side each way before turning. A 10
    // × 10 image at (100.5, 50) with no turn covers 95.5 to 105.5 across; floor and ceil with the
    // spare pixel make that 94 to 107, and 44 to 56 down.
    const float w = float(image.GetWidth()), h = float(image.GetHeight());
    const gCRRect box = gCRRect(-w * 0.5f, -h * 0.5f, w * 0.5f, h * 0.5f)
                            .GetBoundsRotate(turns * CXFormOverlayManager::kTwoPi, gCRPoint(0.0f, 0.0f));
    return gCRect(int32_t(std::floor(at.x + box.left)) - 1, int32_t(std::floor(at.y + box.top)) - 1,
                  int32_t(std::ceil(at.x + box.right)) + 1, int32_t(std::ceil(at.y + box.bottom)) + 1);
}

gCRPoint Midpoint(const gCRPoint& a, const gCRPoint& b)
{
    return gCRPoint((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
}

// The colour mixed toward another by weight/256.
CPixel Mix(CPixel a, CPixel b, uint32_t weight)
{
    // The weight must lie in 0 to 256: above that, 256 - weight wraps round as unsigned. Halfway
    // (128) from 204 toward 255 gives 229, truncated. Alpha is mixed like the colours.
    const auto channel = [weight](uint32_t x, uint32_t y) { return (x * (256 - weight) + y * weight) >> 8; };
    return CPixel((channel(a.A(), b.A()) << 24) | (channel(a.R(), b.R()) << 16) | (channel(a.G(), b.G()) << 8) |
                  channel(a.B(), b.B()));
}

CPixel ScaleAlpha(CPixel c, uint32_t numerator, uint32_t denominator)
{
    // Multiplied before dividing, so that a fraction below one does not truncate to zero: 255 × 1
    // / 3 gives 85. The colour bytes stay as they are.
    return CPixel(((c.A() * numerator / denominator) << 24) | (c.Value() & 0x00FFFFFFu));
}
} // namespace

CXFormOverlayManager::CXFormOverlayManager()
{
    // The highlight shares this overlay's host: SetHost and msgCanvasChanged pass on the widget
    // and the canvas, and the render and heartbeat procedures run it along with the frame.
    CCanvasHighlightOverlayManager::Install(&m_Highlight);
}

// The handle images are the backdrop's; the highlight uninstalls itself.
CXFormOverlayManager::~CXFormOverlayManager() = default;

// One object can have a different address for each of its bases, and a sender arrives as a bare
// pointer, so both addresses are compared. ProcessData needs this to tell the overlay's own tool
// selections from those of others.
bool CXFormOverlayManager::IsSender(const void* sender) const
{
    return sender && (sender == static_cast<const gCCmdTarget*>(this) ||
                      sender == static_cast<const CXFormOverlayManagerFace*>(this));
}

// ---------------------------------------------------------------------------
// Host, images and the colour

void CXFormOverlayManager::SetHost(CWidget* host)
{
    m_pHost = host;
    // RenderProc draws the highlight into this same widget, so the two must be given the same
    // host.
    m_Highlight.SetHostWidget(host);
    if (!host)
        return;
    (void)host->SetOpaqueThreshold(kHostPassesClicks);
    (void)host->SetRenderProc(&CXFormOverlayManager::RenderProc, this);
    (void)host->SetKeyDown(&CXFormOverlayManager::HostKeyProc, this);
    (void)host->SetButtonDownR(&CXFormOverlayManager::ButtonDownRProc, this);
    (void)host->SetButtonDownL(&CXFormOverlayManager::ButtonDownLProc, this);
    (void)host->SetMouseWheel(&CXFormOverlayManager::MouseWheelProc, this);
    (void)host->SetHeartbeat(&CXFormOverlayManager::HeartbeatProc, this);
    (void)host->SetHeartbeatDue(&CXFormOverlayManager::HeartbeatDueProc);
    (void)host->SetGesture(&CXFormOverlayManager::GestureProc, this);
}

void CXFormOverlayManager::SetImages(CImage* corner, CImage* edge, CImage* pivot)
{
    // The old place is marked before the images are swapped, because InvalidateFrame sizes the
    // handle areas from the images currently set. Larger old handles would otherwise leave remains
    // outside the new areas.
    if (m_fOldFrameValid)
        InvalidateFrame(m_aptOldFrame);
    m_pCornerImage = corner;
    m_pEdgeImage = edge;
    m_pPivotImage = pivot;
    InvalidateCurrentOverlayPosition(1);
}

// Keeps the style's hue and saturation but forces the lightness to 0.8, so the frame stays pale
// whatever the style. Pure red (255, 0, 0) becomes (255, 153, 153).
CPixel CXFormOverlayManager::FrameColourFor(CPixel style, uint32_t alpha)
{
    float h = 0.0f, l = 0.0f, s = 0.0f;
    CColourSpace::RGBtoHLS(float(style.R()) / 255.0f, float(style.G()) / 255.0f, float(style.B()) / 255.0f, h, l,
                           s);
    uint32_t rgb = 0xCCCCCCu;
    // A grey has no hue to keep. It gets 0xCC in each channel, which is the same lightness: 0.8 ×
    // 255 = 204.
    if (s != 0.0f)
    {
        float r = 0.0f, g = 0.0f, b = 0.0f;
        CColourSpace::HLStoRGB(h, 0.8f, s, r, g, b);
        // Clamped before scaling, since a conversion result slightly outside 0 to 1 would spill
        // into the neighbouring channel when shifted. fmax also turns a NaN into 0.
        const auto byte = [](float v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
        rgb = (byte(r) << 16) | (byte(g) << 8) | byte(b);
    }
    return CPixel((alpha << 24) | rgb);
}

// Asks for the panel colour by passing the address of a local word for the answer. The alpha the
// frame colour already has is kept, as it is when ProcessData is told of a new colour.
void CXFormOverlayManager::RecomputeFrameColour()
{
    // A black style colour is opaque: a zero word means no answer came.
    uint32_t style = 0;
    (void)GetUIData(msgPanelColour, this, int64_t(reinterpret_cast<intptr_t>(&style)));
    if (style != 0)
        m_pxFrameColour = FrameColourFor(CPixel(style), m_pxFrameColour.A());
}

// ---------------------------------------------------------------------------
// Attachment

long CXFormOverlayManager::AttachToObject(CXFormParams& params, XFormCallback callback, void* object,
                                          int64_t cookie)
{
    RecomputeFrameColour();
    // This must come before the tool is asked for below: detaching can select the tool remembered
    // for the previous object, and that is the one to remember again for this object.
    if (m_pObject)
        DetachFrom(m_pObject, 0);
    m_pObject = object;
    m_nCookie = cookie;
    m_pfnCallback = callback;
    int32_t tool = 0;
    (void)GetBackboneData(msgCurrentToolType, this, int64_t(reinterpret_cast<intptr_t>(&tool)));
    m_nRememberedTool = tool;
    if (tool != kMoveToolType)
        (void)SetBackboneData(msgSelectTool, this, kMoveToolType); // the tool's answer changes nothing here

    // The starting corners are the bounds moved by the offset, clockwise from the top left,
    // without scale or rotation. Bounds (0, 0, 100, 50) with offset (10, 20) give (10, 20), (110,
    // 20), (110, 70), (10, 70). They are written into the caller's record too, and before the two
    // copies below are taken.
    const gCRRect& b = params.m_rcBounds;
    const gCRPoint& o = params.m_ptOffset;
    params.m_aptCorners[0] = gCRPoint(b.left + o.x, b.top + o.y);
    params.m_aptCorners[1] = gCRPoint(b.right + o.x, b.top + o.y);
    params.m_aptCorners[2] = gCRPoint(b.right + o.x, b.bottom + o.y);
    params.m_aptCorners[3] = gCRPoint(b.left + o.x, b.bottom + o.y);
    (void)SetBackboneData(msgMoveToolModeChoice, this, (params.m_nFlags & CXFormParams::kNoFreeCorners) ? 0 : 1);
    m_xpStart = params;
    m_xpCurrent = params;

    if (m_pHost)
        (void)m_pHost->SetOpaqueThreshold(kHostTakesClicks);
    (void)DoXFormProc(m_pObject, m_nCookie, m_xpCurrent, 0);
    // Set before InvalidateCurrentOverlayPosition below, which computes the frame's corners only
    // while the visibility is not zero.
    m_nVisibility = 255;
    if (m_pHost)
        (void)m_pHost->SetFocus(0);
    // The callback just made went through DoXFormProc, which dims an undimmed frame. A newly
    // attached frame is to start at full strength.
    m_fDimmed = false;
    (void)SetUIData(msgXFormObjectAttached, this, 0); // a notice
    InvalidateCurrentOverlayPosition(1);
    // A press that is still held (the click that chose the object) drags it.
    DragAfterAttachment();
    return 0;
}

void CXFormOverlayManager::DetachFrom(const void* object, long redraw)
{
    if (!m_pHost || !m_pObject)
        return;
    InvalidateFrame(m_aptFrame);
    m_nVisibility = 0;
    // For any other object the frame is hidden and the tool restored, but the attachment, with its
    // callback and cookie, stays.
    if (object == m_pObject)
    {
        // Code 1 is the last call the attachment gets. It goes out before the fields are cleared,
        // because DoXFormProc does nothing without an object and a callback.
        if (m_pfnCallback)
            (void)DoXFormProc(m_pObject, m_nCookie, m_xpCurrent, 1);
        m_pObject = nullptr;
        m_pfnCallback = nullptr;
        m_nCookie = 0;
    }
    if (CBackdrop* backdrop = m_pHost->Backdrop())
        (void)backdrop->SetFocus(0);
    (void)m_pHost->SetOpaqueThreshold(kHostPassesClicks);
    if (redraw)
        Redraw();
    m_fOldFrameValid = false;
    const int32_t tool = m_nRememberedTool;
    // Copied and cleared before the messages below go out, so that a detach they might set off
    // cannot restore the tool a second time.
    m_nRememberedTool = 0;
    // If the move tool was already in use at attachment, only its mode choice is set back to 1. A
    // remembered 0 restores nothing; ProcessData sets it to 0 when a newly chosen tool must stay.
    if (tool == kMoveToolType)
        (void)SetBackboneData(msgMoveToolModeChoice, this, 1);
    else if (tool != 0)
        (void)SetBackboneData(msgSelectTool, this, tool);
}

void CXFormOverlayManager::SetVisibility(long show, long redraw)
{
    if (!m_pCanvas || !m_pHost)
        return;
    if (show)
    {
        // Only a change from hidden to shown acts, so a repeated request sends the object no
        // second code 7. Hiding likewise acts only while the visibility is not zero, and keeps the
        // object attached so that it can be shown again.
        if (m_pObject && m_pfnCallback && m_nVisibility == 0)
        {
            if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
                ui->HideWorkbenchPopup();
            m_nVisibility = 255;
            (void)m_pHost->SetOpaqueThreshold(kHostTakesClicks);
            m_fDimmed = false;
            InvalidateCurrentOverlayPosition(0);
            (void)DoXFormProc(m_pObject, m_nCookie, m_xpCurrent, 7);
        }
    }
    else if (m_nVisibility != 0)
    {
        (void)m_pHost->SetOpaqueThreshold(kHostPassesClicks);
        InvalidateFrame(m_aptFrame);
        m_nVisibility = 0;
        // The frame has just been marked for repainting. With this cleared, the callback's own
        // InvalidateOldOverlayPosition marks nothing more.
        m_fOldFrameValid = false;
        if (m_pObject && m_pfnCallback)
            (void)DoXFormProc(m_pObject, m_nCookie, m_xpCurrent, 7);
    }
    if (redraw)
        Redraw();
}

long CXFormOverlayManager::DoXFormProc(void* object, int64_t cookie, CXFormParams& params, long code)
{
    if (!m_pfnCallback || !object)
        return 0;
    // While this is set, ProcessData ignores the layer-state, text-editing and tool-mode messages.
    // A callback that changes a layer would otherwise get its own object detached in the middle of
    // the call.
    m_fInCallback = true;
    // The first call dims the frame, and code 4 restores it only if it was dimmed already. Codes
    // 3, 3, 4 in turn dim it, leave it dimmed and bring it back.
    if (!m_fDimmed)
    {
        InvalidateOldOverlayPosition(0);
        m_fDimmed = true;
    }
    else if (code == 4)
    {
        m_fDimmed = false;
        InvalidateCurrentOverlayPosition(1);
    }
    const long result = m_pfnCallback(object, cookie, params, code);
    m_fInCallback = false;
    return result;
}

void CXFormOverlayManager::UpdateHostWithChangedParams(void*, long redraw)
{
    // Only the offset is rounded, so scale and rotation can still put corners at fractional
    // positions.
    if (m_fWholePixel)
    {
        m_xpCurrent.m_ptOffset.x = RoundHalfAway(m_xpCurrent.m_ptOffset.x);
        m_xpCurrent.m_ptOffset.y = RoundHalfAway(m_xpCurrent.m_ptOffset.y);
    }
    // The order matters: the second call overwrites the remembered old corners with the new ones,
    // so the old place has to be marked first.
    InvalidateOldOverlayPosition(0);
    InvalidateCurrentOverlayPosition(0);
    // The callback receives the record by reference and may correct it, for instance by limiting a
    // move. The copy shows whether the frame must be placed a second time.
    const CXFormParams before = m_xpCurrent;
    (void)DoXFormProc(m_pObject, m_nCookie, m_xpCurrent, 3); // the object's answer is not looked at
    if (std::memcmp(&before, &m_xpCurrent, sizeof before) != 0)
    {
        InvalidateOldOverlayPosition(0);
        InvalidateCurrentOverlayPosition(0);
    }
    if (redraw)
        Redraw();
    // Restarted after the callback, so that a slow one does not use up the delay before
    // HeartbeatProc brings the frame back to full strength.
    m_timLastChange.StartTimer();
}

void CXFormOverlayManager::ApplyAndDetach(long code)
{
    (void)DoXFormProc(m_pObject, m_nCookie, m_xpCurrent, code);
    // The object therefore hears two codes in a row: the one given here, then 1 from the
    // detachment.
    DetachFrom(m_pObject, 1);
}

// ---------------------------------------------------------------------------
// Messages

long CXFormOverlayManager::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    if (IsLayerState(id))
    {
        // A non-zero value ends the transform with code 11, zero with code 10.
        if (flag && Shown() && !m_fInCallback)
            ApplyAndDetach(value ? 11 : 10);
        return 0;
    }
    switch (id)
    {
    case msgSelectTool:
        if (value != kMoveToolType && Shown() && !IsSender(data))
        {
            // The tool just chosen stays: the one remembered at
            // attachment does not come back over it.
            m_nRememberedTool = 0;
            ApplyAndDetach(11);
        }
        return 0;
    case msgStopTextEditing: // script recording paused or stopped
        if (flag && Shown() && !m_fInCallback)
            ApplyAndDetach(11);
        return 0;
    case msgMoveToolModeChanged:
        if (flag && Shown() && !m_fInCallback)
        {
            // The object may change the record in answer to code 6, so the old place is marked
            // before the call and the new corners are worked out after it.
            InvalidateOldOverlayPosition(0);
            (void)DoXFormProc(m_pObject, m_nCookie, m_xpCurrent, 6);
            InvalidateCurrentOverlayPosition(1);
        }
        return 0;
    case msgCanvasChanged:
        // A value of 0 leaves no canvas; RenderProc then skips the frame and draws the highlight
        // alone.
        m_pCanvas = Address<CCanvas>(value);
        m_Highlight.SetCanvas(m_pCanvas);
        return 0;
    case msgPanelColour:
        if (flag && value)
        {
            m_pxFrameColour = FrameColourFor(*Address<const CPixel>(value), m_pxFrameColour.A());
            InvalidateCurrentOverlayPosition(1);
        }
        return 0;
    case msgTransformOverlayVisible:
        SetVisibility(value != 0, 0);
        return 0;
    case msgTransformOverlayShown:
        if (!flag && value)
            *Address<int32_t>(value) = Shown() ? 1 : 0;
        return 0;
    case msgCursorIDQuery:
        // Only for its own host: a pane over the canvas keeps its cursor.
        if (value && Live() && data == m_pHost)
            if (CAppBase* app = CAppBase::m_pApp)
            {
                // The cursor position is converted in place from desktop to host coordinates,
                // which is what GetCursorValue is given.
                gCPoint at = app->CursorLoc();
                m_pHost->DesktopToLocal(at);
                *Address<int32_t>(value) = GetCursorValue(at);
            }
        return 0;
    case msgPopupMenuChoice:
        // Here the data pointer itself holds a number and must not be followed.
        return HandlePopupSelection(uint32_t(reinterpret_cast<uintptr_t>(data)), uint32_t(value));
    case msgXFormWholePixelMoves:
        // The value is an address in both directions: with the flag set the setting is read from
        // it, otherwise written to it. Any non-zero input is stored as 1.
        if (value)
        {
            if (flag)
                m_fWholePixel = *Address<const int32_t>(value) ? 1 : 0;
            else
                *Address<int32_t>(value) = m_fWholePixel;
        }
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// The frame

void CXFormOverlayManager::FrameCorners(const CXFormParams& params, gCRPoint corners[4])
{
    // Free corners are final positions: bounds, scale, rotation and offset are not applied to
    // them.
    if (params.m_nFlags & CXFormParams::kFreeCorners)
    {
        for (int i = 0; i < 4; ++i)
            corners[i] = params.m_aptCorners[i];
        return;
    }
    const gCRRect& b = params.m_rcBounds;
    const gCRPoint c = b.Centre();
    const float a = kTwoPi * params.m_rRotation;
    const float cs = std::cos(a), sn = std::sin(a);
    const gCRPoint rect[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
    for (int i = 0; i < 4; ++i)
    {
        // Each corner is taken relative to the centre, scaled, turned, then moved back with the
        // offset added; scaling after the turn would skew the frame. With bounds (0, 0, 100, 50),
        // scales 2 and 1, a quarter turn and offset (10, 0), the top left has A = -100 and B = -25
        // and lands at (85, -75).
        const float A = (rect[i].x - c.x) * params.m_rScaleX;
        const float B = (rect[i].y - c.y) * params.m_rScaleY;
        corners[i] = gCRPoint(A * cs - B * sn + c.x + params.m_ptOffset.x, B * cs + A * sn + c.y + params.m_ptOffset.y);
    }
}

float CXFormOverlayManager::ViewRotation() const
{
    // Measured in turns like the record's own rotation, so callers can add the two directly.
    return m_pCanvas ? m_pCanvas->m_rRotation : 0.0f;
}

void CXFormOverlayManager::InvalidateCurrentOverlayPosition(long redraw)
{
    if (!m_pCanvas || !m_pHost)
        return;
    // While hidden, the last corners are kept and marked again. When shown, they are computed
    // afresh from the record and converted by the canvas to the positions the frame is drawn at,
    // so this also has to run after the record changes.
    if (m_nVisibility != 0)
    {
        FrameCorners(m_xpCurrent, m_aptFrame);
        for (gCRPoint& p : m_aptFrame)
            m_pCanvas->UnTranslate(p);
    }
    InvalidateFrame(m_aptFrame);
    for (int i = 0; i < 4; ++i)
        m_aptOldFrame[i] = m_aptFrame[i];
    m_fOldFrameValid = true;
    if (redraw)
        Redraw();
}

void CXFormOverlayManager::InvalidateOldOverlayPosition(long redraw)
{
    if (!m_pHost)
        return;
    if (m_fOldFrameValid)
        InvalidateFrame(m_aptOldFrame);
    if (redraw)
        Redraw();
}

void CXFormOverlayManager::InvalidateFrame(const gCRPoint frame[4]) const
{
    if (!m_pHost)
        return;
    CHostDrawnArea area(m_pHost);
    for (int i = 0; i < 4; ++i)
        CLine::InvalidateLine(frame[i], frame[(i + 1) % 4], kEdgeWidth, &area, 0);
    const float b = m_xpCurrent.m_rRotation + ViewRotation();
    for (int i = 0; i < 4; ++i)
    {
        // The bounds of the handles as the corner's own quarter turns them.
        const float quarter = (i == 1 || i == 3) ? 0.25f : 0.0f;
        if (m_pCornerImage)
            (void)area.InvalidateArea(HandleArea(*m_pCornerImage, frame[i], b + quarter), 0);
        if (m_pEdgeImage)
            (void)area.InvalidateArea(HandleArea(*m_pEdgeImage, Midpoint(frame[i], frame[(i + 1) % 4]), b + quarter),
                                      0);
    }
}

void CXFormOverlayManager::Redraw() const
{
    if (m_pHost)
        (void)m_pHost->PassRedraw();
}

long CXFormOverlayManager::RenderProc(void* context, CWidget*, const gCRect& rect, CImage* image, uint32_t)
{
    auto* self = static_cast<CXFormOverlayManager*>(context);
    if (!self || !image)
        return 0;
    // The frame is drawn first, so the highlight lies over it. The highlight is drawn even when no
    // object is attached.
    if (self->m_pCanvas && self->m_pHost && self->Shown())
        self->Render(rect, image);
    return self->m_Highlight.RenderHighlight(rect, image);
}

void CXFormOverlayManager::Render(const gCRect& rect, CImage* image) const
{
    const uint32_t v = m_nVisibility;
    // Alpha times (v + 1)/256, and a third of that while dimmed.
    const auto shade = [this, v](CPixel c) {
        // Full visibility, 255, multiplies by 256/256 and leaves alpha unchanged; dimming then
        // takes an alpha of 255 down to 85.
        const CPixel shown = ScaleAlpha(c, v + 1, 256);
        return m_fDimmed ? ScaleAlpha(shown, 1, 3) : shown;
    };
    // The dashes alternate between a lighter and a darker mix of the frame colour, so that one of
    // them shows up on either a dark or a light picture.
    const CPixel light = shade(Mix(m_pxFrameColour, CPixel(0xFFFFFFFFu), 128));
    const CPixel dark = shade(Mix(m_pxFrameColour, CPixel(0xFF000000u), 128));
    for (int i = 0; i < 4; ++i)
        CLine::RenderDashedLine(light, dark, m_aptFrame[i], m_aptFrame[(i + 1) % 4], rect, image);
    const float b = m_xpCurrent.m_rRotation + ViewRotation();
    if (m_pCornerImage)
        for (int i = 0; i < 4; ++i)
            (void)CRotaterer::FastRotate(image, m_pCornerImage, -kTwoPi * (b + kCornerTurn[i]), m_aptFrame[i], rect, 1);
    if ((m_xpCurrent.m_nFlags & CXFormParams::kEdgeHandles) && m_pEdgeImage)
        for (int i = 0; i < 4; ++i)
            (void)CRotaterer::FastRotate(image, m_pEdgeImage, -kTwoPi * (b + kEdgeTurn[i]),
                                         Midpoint(m_aptFrame[i], m_aptFrame[(i + 1) % 4]), rect, 1);
}

uint64_t CXFormOverlayManager::HeartbeatDueProc(void* context, CWidget*, uint64_t)
{
    auto* self = static_cast<CXFormOverlayManager*>(context);
    if (!self)
        return CIdleBeat::kNever;
    // A dimmed frame asks for beats at once, because HeartbeatProc has to keep checking the timer
    // to undim it. Otherwise the highlight alone decides when the next beat is due.
    if (self->m_fDimmed && self->Shown())
        return CIdleBeat::kNow;
    return self->m_Highlight.HeartbeatDue();
}

long CXFormOverlayManager::HeartbeatProc(void* context, CWidget*)
{
    auto* self = static_cast<CXFormOverlayManager*>(context);
    if (!self)
        return 0;
    // A non-zero answer from the highlight ends this beat, and the undimming waits for a later
    // one.
    if (long r = self->m_Highlight.Heartbeat())
        return r;
    if (self->m_fDimmed && self->Shown() && self->m_timLastChange.ElapsedMilliSeconds() > kUndimMilliSeconds)
    {
        // Cleared before the repaint is requested, since Render reads it to choose the strength of
        // the dashes.
        self->m_fDimmed = false;
        self->InvalidateCurrentOverlayPosition(1);
    }
    return 0;
}
