/*
 * Holds the picture being traced and its settings, works out which picture pixel lies under a
 * canvas point, and answers the requests that read or change them. A loaded picture is decoded,
 * handed to the backbone and comes back through ProcessData, where this manager takes ownership of
 * it. Colour picking goes through one fixed-point mapping built from the settings. In the free and
 * tiled placements the transform overlay starts from the same settings and writes the user's moves
 * and scalings back into them.
 */
#include "CTracingManager.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "CCanvas.h"
#include "CImNav.h"
#include "CImage.h"
#include "CImageDecoder.h"
#include "CMemBlock.h"
#include "CQK3UIManagerFace.h"
#include "CScriptManagerFace.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCMaths.h"
#include "gCProgress.h"
#include "gCRPoint.h"
#include "gCRect.h"
#include "gCStream.h"

namespace
{
// Ids of this manager's requests that no other part of the canvas names.
constexpr uint32_t kTracingDefRequest = 0xFF000033;
constexpr uint32_t kTracingToPaint = 0xFF000038;
constexpr uint32_t kTracingLoadFromStream = 0xB2DFA1C9;
// The overlay moves and scales the picture, never by its free corners.
constexpr uint32_t kTracingXFormFlags = CXFormOverlayManagerFace::CXFormParams::kMove |
                                 CXFormOverlayManagerFace::CXFormParams::kScale |
                                 CXFormOverlayManagerFace::CXFormParams::kNoFreeCorners;
constexpr long kTracingXFormApply = 11;

// Requests carry addresses as plain integers, and nothing checks the type: the sender must pass
// the address of exactly the type that the request's case names. Zero becomes null.
template <class T> T* TracingAt(int64_t value)
{
    return reinterpret_cast<T*>(static_cast<intptr_t>(value));
}

int64_t TracingValue(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// Never negative, whatever the sign of the position.
int64_t TracingWrap(int64_t position, int64_t span)
{
    // The remainder takes the sign of the position in C++, so a negative one is moved up by a
    // span: -3 in a span of 10 gives 7. The span must not be zero.
    const int64_t r = position % span;
    return r < 0 ? r + span : r;
}

// Half a canvas side, rounded half away from zero as the overlay's offset
// is measured from it.
int32_t TracingHalfSide(int32_t side)
{
    // A side of 5 gives 3, a side of 6 also 3. The overlay's set-up and its callback must both use
    // this rounding, or an untouched picture would shift by a pixel on odd sides.
    return int32_t(std::lround(double(side) / 2.0));
}

CScriptManagerFace* TracingScript()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->ScriptManager() : nullptr;
}

// Without a backbone or a script manager the state counts as idle, so a caller that sees recording
// knows there is a script manager to call.
long TracingScriptState()
{
    CScriptManagerFace* script = TracingScript();
    return script ? script->State() : CScriptManagerFace::kIdle;
}
} // namespace

CTracingManager::~CTracingManager() = default;

// ---------------------------------------------------------------------------
// Placement

float CTracingManager::HeldScale(float scale)
{
    return std::clamp(scale, 0.1f, 10.0f);
}

// Opacity is held to 0..1 and scaled to at most 220: the default 0.4 gives 88.
uint32_t CTracingManager::SheetWeight(float opacity)
{
    return uint32_t(std::lround(double(std::clamp(opacity, 0.0f, 1.0f)) * 220.0));
}

// Describes the placement as picture position = origin + step * canvas position, per axis, in
// 16.16 fixed point, where 65536 is one picture pixel. A side that is zero or negative returns the
// mapping as constructed, before anything divides by it.
CTracingManager::SMapping CTracingManager::Mapping(const CTracingImageDef& def, int32_t canvasWidth,
                                                   int32_t canvasHeight, int32_t width, int32_t height)
{
    SMapping m;
    if (canvasWidth <= 0 || canvasHeight <= 0 || width <= 0 || height <= 0)
        return m;
    // 64-bit sides, because a side of 32768 shifted by 16 bits would already overflow 32.
    const int64_t W = canvasWidth, H = canvasHeight, w = width, h = height;
    switch (def.m_nFitMode)
    {
    case CTracingImageDef::kStretch:
        // Each axis gets its own step, so the proportions give way and the picture spans the whole
        // canvas.
        m.m_nStepX = w * 65536 / W;
        m.m_nStepY = h * 65536 / H;
        return m;
    case CTracingImageDef::kInside:
    case CTracingImageDef::kOutside:
    {
        const int64_t sx = w * 65536 / W, sy = h * 65536 / H;
        // The larger step shrinks the picture until all of it fits; the smaller one lets it cover
        // the canvas and overhang. For a 200x100 picture on a 100x100 canvas the steps are 131072
        // and 65536. Inside takes 131072 and a vertical origin of -50 picture pixels, so the
        // picture starts at canvas row 25; outside takes 65536 and starts 50 picture pixels in
        // from the left.
        const int64_t step = def.m_nFitMode == CTracingImageDef::kInside ? std::max(sx, sy) : std::min(sx, sy);
        m.m_nStepX = m.m_nStepY = step;
        m.m_nOriginX = (w * 65536 - W * step) / 2;
        m.m_nOriginY = (h * 65536 - H * step) / 2;
        return m;
    }
    default:
    {
        // The step is the inverse of the scale, and holding the scale keeps the division away from
        // zero. At 0.5 the step is 131072, two picture pixels per canvas pixel, so an offset of 10
        // canvas pixels lowers the origin by 20 picture pixels and the picture moves right. Any
        // mode not named above lands here too.
        const int64_t step = std::llround(65536.0 / double(HeldScale(def.m_rScale)));
        m.m_nStepX = m.m_nStepY = step;
        m.m_nOriginX = (w * 65536 - W * step) / 2 - step * def.m_ptOffset.x;
        m.m_nOriginY = (h * 65536 - H * step) / 2 - step * def.m_ptOffset.y;
        m.m_fWrap = def.m_nFitMode == CTracingImageDef::kTile;
        return m;
    }
    }
}

CPixel CTracingManager::SheetOver(CPixel painting, CPixel sample, uint32_t weight)
{
    return SheetOverWeighted(painting, sample, CPixel::Weight(weight));
}

// ---------------------------------------------------------------------------
// The picture

long CTracingManager::LoadCloneSource(gCStream* stream)
{
    gCProgress progress(100, gCString(), 0);
    if (!stream)
        return 6;
    std::unique_ptr<CImage> image(new CImage());
    if (!image)
        return 5;
    (void)progress.SetPos(0.3f);
    // The decoder wants the encoded bytes in one piece.
    const int64_t size = stream->Length() - stream->GetFilePos();
    // Only the bytes from the current position on are decoded, so the caller must have placed the
    // stream at the start of the image.
    if (size <= 0)
        return 16;
    CMemBlock bytes;
    if (!bytes.Resize((unsigned long)size, 0))
        return 5;
    if (stream->ReadBlock(bytes.m_pData, size))
        return 16;
    if (CImageDecoder::Decode(bytes.m_pData, uint64_t(size), *image) || !image->HasPixels())
        return 16;
    (void)progress.SetPos(0.9f);
    // Through the backbone, so that every view of the picture hears of it;
    // it comes back to this manager as msgCloneSourceChanged.
    CImage* handed = image.release();
    // The raw pointer is in flight during this call. If it fails, the image is deleted here only
    // when this manager has not already adopted it; otherwise it would be freed twice.
    if (long r = SetBackboneData(msgCloneSourceChanged, this, TracingValue(handed)))
    {
        if (m_pImage.get() != handed)
            delete handed;
        return r;
    }
    return 0;
}

long CTracingManager::LoadCloneSource(gCFRef& file)
{
    gCFile stream;
    if (stream.Open(&file, 1) != 0)
        return 16;
    const long r = LoadCloneSource(&stream);
    // The path names the picture shown: a failed load keeps the old one.
    if (r == 0)
        m_TracingDef.m_csPath = file.Reference();
    (void)stream.Close();
    return r;
}

// Takes ownership of the image and frees the previous one; null just drops the picture. The
// comparison matters because resetting to the pointer already held would delete the picture still
// in use.
long CTracingManager::CloneSourceChanged(CImage* image)
{
    if (image != m_pImage.get())
        m_pImage.reset(image);
    InvalidateView(0);
    return 0;
}

// Unlike a change to a null image, this also forgets the path.
void CTracingManager::RemoveCloneSource(long redraw)
{
    m_pImage.reset();
    m_TracingDef.m_csPath = gCString();
    InvalidateView(redraw);
}

void CTracingManager::InvalidateView(long redraw)
{
    if (m_pCanvas)
        m_pCanvas->InvalidateVCanvasTotal(redraw);
}

void CTracingManager::InvalidateSheet(bool onlyWhenVisible, long redraw)
{
    if (m_pImage && (!onlyWhenVisible || m_TracingDef.m_fVisible))
        InvalidateView(redraw);
}

// ---------------------------------------------------------------------------
// Colours

CPixel CTracingManager::GetCloneColourAtPoint(const gCRPoint& point)
{
    // Visibility is not asked: with auto trace on, colours are taken from a hidden sheet as well.
    // The point is copied because the translation to canvas coordinates works in place.
    if (!m_pCanvas || !m_pImage || !m_TracingDef.m_fAutoTrace)
        return CPixel(0);
    gCRPoint at = point;
    m_pCanvas->Translate(at);
    return CloneColourAtCanvasPoint(at.x, at.y);
}

CPixel CTracingManager::CloneColourAtCanvasPoint(float x, float y) const
{
    if (!m_pCanvas || !m_pImage || !m_TracingDef.m_fAutoTrace)
        return CPixel(0);
    CImNav picture(m_pImage.get());
    if (!picture.IsLocked())
        return CPixel(0);
    const int32_t w = picture.m_nWidth, h = picture.m_nHeight;
    const SMapping m = Mapping(m_TracingDef, m_pCanvas->m_nWidth, m_pCanvas->m_nHeight, w, h);
    // The fraction is kept for the blend. With a zero origin and a step of 131072, x = 10.25 gives
    // 20.5 picture pixels.
    int64_t px = m.m_nOriginX + std::llround(double(m.m_nStepX) * double(x));
    int64_t py = m.m_nOriginY + std::llround(double(m.m_nStepY) * double(y));
    if (m.m_fWrap)
    {
        px = TracingWrap(px, int64_t(w) << 16);
        py = TracingWrap(py, int64_t(h) << 16);
    }
    // The shift rounds down, so a position just left of or above the picture becomes -1 and is
    // refused, where a division would give 0.
    const int64_t ix = px >> 16, iy = py >> 16;
    // The blend reaches the next pixel: the last row and column give none.
    if (ix < 0 || iy < 0 || ix >= w - 1 || iy >= h - 1)
        return CPixel(0);
    const CPixel* r0 = picture.Row(int32_t(iy)) + ix;
    const CPixel* r1 = picture.Row(int32_t(iy + 1)) + ix;
    // The top eight bits of each fraction are the blend weights: 1.5 pixels is 98304, which gives
    // pixel 1 and weight 128.
    return CPixel(SafeBlerp(r0[0], r0[1], r1[0], r1[1], uint32_t((px >> 8) & 0xFF), uint32_t((py >> 8) & 0xFF)));
}

long CTracingManager::CheckForCloneColour(const gCPoint& point)
{
    const CPixel colour = GetCloneColourAtPoint(gCRPoint(float(point.x), float(point.y)));
    // Zero alpha stands for no colour here, so the current colour stays as it is.
    if (colour.A() == 0)
        return 0;
    // The array lives on this stack frame, so a receiver must copy the values and not keep the
    // address.
    float rgb[3] = {float(colour.R()) / 255.0f, float(colour.G()) / 255.0f, float(colour.B()) / 255.0f};
    (void)SetBackboneData(msgSetCurrentColour, this, TracingValue(rgb));
    return 0;
}

// ---------------------------------------------------------------------------
// The transform overlay

void CTracingManager::SetXFormOverlay()
{
    // Only the free and tiled placements use the scale and offset that the overlay edits, and a
    // hidden or fully transparent sheet would give the user nothing to drag.
    const CTracingImageDef& def = m_TracingDef;
    if (!m_pCanvas || !m_pImage || def.m_rOpacity == 0.0f || !def.m_fVisible ||
        (def.m_nFitMode != CTracingImageDef::kFree && def.m_nFitMode != CTracingImageDef::kTile))
        return;
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CXFormOverlayManagerFace* overlay = backbone ? backbone->XFormOverlayManager() : nullptr;
    if (!overlay)
        return;
    const float w = float(m_pImage->GetWidth()), h = float(m_pImage->GetHeight());
    CXFormOverlayManagerFace::CXFormParams params;
    params.m_nFlags = kTracingXFormFlags;
    // The bounds are centred on the picture's middle, which makes the pin at 0,0 that middle and
    // the offset the place where it lands on the canvas.
    const float left = -w / 2.0f, top = -h / 2.0f;
    params.m_rcBounds = gCRRect(left, top, left + w, top + h);
    params.m_rScaleX = params.m_rScaleY = def.m_rScale;
    params.m_rRotation = 0.0f;
    params.m_ptPin = gCRPoint(0.0f, 0.0f);
    // The settings measure from the canvas centre, the overlay from its corner. On a canvas 801
    // wide an offset of 10 becomes 411, and the callback takes the same 401 off again.
    params.m_ptOffset = gCRPoint(float(TracingHalfSide(m_pCanvas->m_nWidth) + def.m_ptOffset.x),
                                 float(TracingHalfSide(m_pCanvas->m_nHeight) + def.m_ptOffset.y));
    (void)overlay->AttachToObject(params, &CTracingManager::XFormCallbackProc, this, 0);
}

long CTracingManager::XFormCallbackProc(void* object, int64_t, CXFormOverlayManagerFace::CXFormParams& params,
                                        long code)
{
    auto* self = static_cast<CTracingManager*>(object);
    if (!self || !self->m_pCanvas || !self->m_pCanvas->CanvasWidget())
        return 0;
    CTracingImageDef& def = self->m_TracingDef;
    const gCPoint offset(
        int32_t(std::lround(double(params.m_ptOffset.x) - TracingHalfSide(self->m_pCanvas->m_nWidth))),
        int32_t(std::lround(double(params.m_ptOffset.y) - TracingHalfSide(self->m_pCanvas->m_nHeight))));
    // Redraws only on a real change. The horizontal scale alone is taken, since the settings hold
    // one scale for both axes.
    if (!(offset == def.m_ptOffset) || params.m_rScaleX != def.m_rScale)
    {
        def.m_ptOffset = offset;
        def.m_rScale = params.m_rScaleX;
        self->InvalidateView(1);
    }
    // Moves before the apply code only update the settings, so they leave no steps in the recorded
    // script.
    if (code == kTracingXFormApply && TracingScriptState() == CScriptManagerFace::kRecording)
        return TracingScript()->ScriptTracingXForm(def.m_ptOffset, def.m_rScale);
    return 0;
}

// ---------------------------------------------------------------------------
// Requests

long CTracingManager::SetVisibility(int64_t value)
{
    // 2 asks for a toggle. It is sent to the backbone as a plain 0 or 1, so that receivers get the
    // resulting state.
    if (value == 2)
        return SetBackboneData(msgTracingVisibility, this, m_TracingDef.m_fVisible ? 0 : 1);
    const int32_t visible = value ? 1 : 0;
    if (visible == m_TracingDef.m_fVisible)
        return 0;
    m_TracingDef.m_fVisible = visible;
    if (m_pImage)
        InvalidateView(1);
    return 0;
}

// Checks the file before touching the settings: 6 without settings or when the file is not a
// recognised image, 9 when the reference does not verify, 14 when it cannot be opened. In each of
// these cases the current settings stay.
long CTracingManager::SetSettingsFromDef(const CTracingImageDef* def)
{
    if (!def)
        return 6;
    gCFRef ref(def->m_csPath);
    if (!gCFileIO::Verify(ref))
        return 9;
    gCFile file;
    if (file.Open(&ref, 1) != 0)
        return 14;
    CImageCodecService* codec = CImageCodecService::Current();
    {
        // The start of the file tells an image from anything else.
        unsigned char head[64] = {};
        // A file shorter than the buffer is tested on what it has. The rewind afterwards is needed
        // because loading starts from the current position.
        const int64_t length = std::min<int64_t>(file.Length(), int64_t(sizeof head));
        if (length <= 0 || file.ReadBlock(head, length) || codec->MimeTypeOf(head, uint64_t(length)).IsEmpty() ||
            file.SetFilePos(0))
            return 6;
    }
    m_TracingDef = *def;
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    // The file is a local object passed by address, so the command must be done with it before it
    // returns.
    return ui ? ui->ExecuteCommand(kTracingLoadFromStream, TracingValue(&file), this, 1) : 0;
}

long CTracingManager::ConvertToPaint(CImage* image)
{
    if (!m_pCanvas || !image)
        return 0;
    (void)SetBackboneData(msgDocumentModified, this, 0);
    const gCRPoint offset(float(m_TracingDef.m_ptOffset.x), float(m_TracingDef.m_ptOffset.y));
    // The scale is held as in the mapping, so a free picture is painted at the size at which it
    // was traced.
    if (long r = m_pCanvas->m_LayerManager.LoadPaintImage(image, m_TracingDef.m_nFitMode,
                                                          HeldScale(m_TracingDef.m_rScale), offset))
        return r;
    (void)SetBackboneData(msgCanvasRefresh, this, 0);
    return 0;
}

// The flag tells setting from reading. Depending on the id, the value is a plain number or an
// address; unknown ids are answered with 0.
long CTracingManager::ProcessData(uint32_t id, const void*, int64_t value, long flag)
{
    CTracingImageDef& def = m_TracingDef;
    // A setting by address: set or got. Answers whether the value was set.
    auto exchange = [&](auto& field) -> bool
    {
        // The type comes from the field, so the sender's variable must match it: int32_t for the
        // placement, float for the scale, gCPoint for the offset. A null address changes nothing
        // and answers false, which also spares the redraw.
        auto* at = TracingAt<std::remove_reference_t<decltype(field)>>(value);
        if (!at)
            return false;
        if (flag)
            field = *at;
        else
            *at = field;
        return flag != 0;
    };
    auto modified = [&] { (void)SetBackboneData(msgDocumentModified, this, 0); };
    switch (id)
    {
    case msgLoadTracingImage:
        return LoadCloneSource(TracingAt<gCStream>(value));
    case msgCloneSourceChanged:
        return CloneSourceChanged(TracingAt<CImage>(value));
    case msgTracingVisibility:
        if (flag)
            return SetVisibility(value);
        // Setting takes the value itself, but reading takes the address of an int32_t to fill.
        if (auto* at = TracingAt<int32_t>(value))
            *at = def.m_fVisible ? 1 : 0;
        return 0;
    // No redraw: this setting only decides whether colours are picked from the picture.
    case msgTracingAutoTrace:
        (void)exchange(def.m_fAutoTrace);
        return 0;
    case msgTracingImage:
        // Lends the pointer; the manager still owns the image, and the next picture change frees
        // it. Setting through this id is ignored.
        if (!flag)
            if (auto* at = TracingAt<CImage*>(value))
                *at = m_pImage.get();
        return 0;
    case msgClearTracingImage:
        return CloneSourceChanged(nullptr);
    case msgTracingTransformMode:
        if (flag && value)
            modified();
        if (exchange(def.m_nFitMode) && m_pImage)
            InvalidateView(1);
        return 0;
    case msgTracingOpacity:
    case msgTracingExtra:
        if (flag && value)
            modified();
        if (exchange(id == msgTracingOpacity ? def.m_rOpacity : def.m_rExtra))
            InvalidateSheet(true, 1);
        return 0;
    case msgTracingScale:
        if (exchange(def.m_rScale))
        {
            // Sent after the exchange, so a read or a null address does not mark the document.
            modified();
            InvalidateSheet(true, 1);
        }
        return 0;
    case msgTracingOffset:
        if (flag && value)
            modified();
        if (exchange(def.m_ptOffset))
            InvalidateSheet(true, 1);
        return 0;
    case msgTracingPath:
        (void)exchange(def.m_csPath);
        return 0;
    case kTracingDefRequest:
        // Setting all the settings at once also loads the picture they name, while reading only
        // copies them out.
        if (flag)
            return SetSettingsFromDef(TracingAt<const CTracingImageDef>(value));
        if (auto* at = TracingAt<CTracingImageDef>(value))
            *at = def;
        return 0;
    case kTracingToPaint:
        return flag && m_pImage ? ConvertToPaint(m_pImage.get()) : 0;
    case msgTracingChanged:
        // A playing script does not bring up the overlay.
        if (TracingScriptState() != CScriptManagerFace::kPlaying)
            SetXFormOverlay();
        return 0;
    default:
        return 0;
    }
}
