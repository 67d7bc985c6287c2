// The record's data pointers for the rectangles the plug-in asks for: the
// input and mask through exchange buffers filled by the layer side, the
// output straight in the layer side's output image.
#include <algorithm>
#include <cmath>

#include "CImageBase.h"
#include "CPSFilter.h"
#include "CPSFilterPluginManagerFace.h"
#include "CPluginFilterTargetImageData.h"
#include "CPluginFilterTargetInfo.h"
#include "MessageIds.h"

namespace
{
bool IsEmpty(const VRect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

VRect From16(const Rect16& r)
{
    return VRect{r.top, r.left, r.bottom, r.right};
}

// A coordinate times a 16.16 rate, rounded half away from zero.
int32_t Scale(int32_t v, int64_t rate)
{
    const int64_t product = int64_t(v) * rate;
    const int64_t magnitude = (std::llabs(product) + 0x8000) >> 16;
    return int32_t(product < 0 ? -magnitude : magnitude);
}

VRect ScaleRect(const VRect& r, Fixed rate)
{
    const int64_t f = rate ? int64_t(rate) : 0x10000;
    return VRect{Scale(r.top, f), Scale(r.left, f), Scale(r.bottom, f), Scale(r.right, f)};
}

// Whether the rectangle lies inside the filter's area: the plug-in's
// rectangles become addresses, so one reaching outside would read or write
// past the pixels.
bool Inside(const VRect& r, int32_t width, int32_t height)
{
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left <= r.right &&
           r.top <= r.bottom;
}
// Sizes an exchange buffer, keeping the block when the layout is the one it
// has: the tiles of a run are mostly of one size, and a fresh block for each
// would cost the system a cleared page for every page of every tile. The
// layer side writes every sample of the rectangle it is asked for.
long SizeBuffer(CPSFilterImageBuffer& buffer, int32_t w, int32_t h, int32_t planes, int32_t bytes, int32_t type)
{
    if (buffer.m_pData && buffer.m_nWidth == w && buffer.m_nHeight == h && buffer.m_nPlanes == planes &&
        buffer.m_nBytesPerSample == bytes && buffer.m_nType == type)
    {
        buffer.SetActiveArea(gCRect(0, 0, w, h));
        return 0;
    }
    return buffer.SetSize(w, h, planes, bytes, type);
}
} // namespace

VRect CPSFilter::InRect()
{
    return m_BigDocStruct.PluginUsing32BitCoordinates ? m_BigDocStruct.inRect32 : From16(m_sFRec.inRect);
}

VRect CPSFilter::OutRect()
{
    return m_BigDocStruct.PluginUsing32BitCoordinates ? m_BigDocStruct.outRect32 : From16(m_sFRec.outRect);
}

VRect CPSFilter::MaskRect()
{
    return m_BigDocStruct.PluginUsing32BitCoordinates ? m_BigDocStruct.maskRect32 : From16(m_sFRec.maskRect);
}

long CPSFilter::ExchangePixels(CPSFilterImageBuffer& buffer, int32_t lo, int32_t hi, const VRect& source,
                               int32_t mask, int32_t interpolate)
{
    CPluginFilterTargetImageData exchange;
    exchange.m_nLayer = m_pTarget->m_nLayer;
    exchange.m_pBuffer = &buffer;
    exchange.m_nLoPlane = lo;
    exchange.m_nHiPlane = hi;
    exchange.m_fInterpolate = interpolate;
    exchange.m_Rect = gCRect(source.left, source.top, source.right, source.bottom);
    exchange.m_fMask = mask;
    return m_pManager->GetBackboneData(msgFilterImageData, m_pManager, int64_t(reinterpret_cast<intptr_t>(&exchange)));
}

long CPSFilter::MapInput(int32_t planesOfTarget)
{
    FilterRecord& r = m_sFRec;
    const VRect in = InRect();
    if (IsEmpty(in))
    {
        r.inData = nullptr;
        r.inRowBytes = 0;
        r.inColumnBytes = 0;
        return 0;
    }
    const int32_t n = r.inHiPlane - r.inLoPlane + 1;
    if (r.inLoPlane < 0 || r.inHiPlane >= planesOfTarget || n > planesOfTarget || n < 1)
        return 6;
    const VRect source = ScaleRect(in, r.inputRate);
    if (in.left < 0 || in.top < 0 || !Inside(source, m_pTarget->m_nWidth, m_pTarget->m_nHeight))
        return 6;
    const int32_t w = in.right - in.left, h = in.bottom - in.top;
    const int32_t bytes = std::max<int32_t>(r.inPlaneBytes, 1);
    if (bytes > 2)
        return 6;
    if (long e = SizeBuffer(m_InputBuffer, w, h, n, bytes, m_nLayout))
        return e;
    if (long e = ExchangePixels(m_InputBuffer, r.inLoPlane, r.inHiPlane, source, 0, 1))
        return e;
    m_InputBuffer.SetActiveArea(gCRect(0, 0, w, h));
    r.inColumnBytes = n * bytes;
    r.inData = m_InputBuffer.m_pData;
    r.inRowBytes = m_InputBuffer.m_nRowBytes;
    return 0;
}

long CPSFilter::MapOutput(int32_t planesOfTarget)
{
    FilterRecord& r = m_sFRec;
    CPluginFilterTargetInfo& target = *m_pTarget;
    const VRect out = OutRect();
    if (IsEmpty(out))
    {
        r.outData = nullptr;
        r.outRowBytes = 0;
        r.outColumnBytes = 0;
        return 0;
    }
    const int32_t n = r.outHiPlane - r.outLoPlane + 1;
    if (r.outLoPlane < 0 || r.outHiPlane >= planesOfTarget || n > planesOfTarget || n < 1)
        return 6;
    CImageBase* image = target.m_pOutputImage;
    if (!image)
        return 5;
    const int32_t width = image->GetWidth(), height = image->GetHeight();
    const int32_t bytesPerPixel = image->GetBitsPerPixel() / 8;
    const int32_t bytesPerSample = std::max(1, target.m_nBitsPerChannel / 8);
    const int32_t imagePlanes = bytesPerPixel / bytesPerSample;
    // The image may have fewer planes than the target's kind (an opaque
    // copy has no alpha), and the plug-in's rectangle may be anything.
    if (r.outHiPlane >= imagePlanes || !Inside(out, width, height))
        return 6;
    void* pixels = nullptr;
    if (image->Lock(pixels) || !pixels)
        return 5;
    const int32_t rowBytes = image->GetLockedRowBytes();
    (void)image->Unlock(); // the pixels stay where they are for the run

    if (r.outLoPlane == r.outHiPlane && planesOfTarget >= 2 && !target.m_fPlanarOutput)
    {
        target.m_fPlanarOutput = 1;
        if (target.m_fCopySource)
        {
            // The plug-in's planes follow each other from the image's first
            // byte: each starts as the layer's plane.
            CPSFilterImageBuffer plane;
            const gCRect bounds = CPSLayerDesc::TargetBounds(target);
            for (int32_t i = 0; i < imagePlanes; ++i)
            {
                if (long e = plane.SetSize(width, height, 1, bytesPerSample, bytesPerSample == 2 ? 1 : 0))
                    return e;
                if (long e = ExchangePixels(plane, i, i, VRect{bounds.top, bounds.left, bounds.bottom, bounds.right},
                                            0, 0))
                    return e;
                const size_t planeBytes = size_t(width) * size_t(bytesPerSample);
                for (int32_t y = 0; y < height; ++y)
                    std::copy_n(plane.m_pData + size_t(y) * size_t(plane.m_nRowBytes), planeBytes,
                                static_cast<unsigned char*>(pixels) + (size_t(i) * size_t(height) + size_t(y)) *
                                                                          planeBytes);
            }
        }
    }
    auto* base = static_cast<unsigned char*>(pixels);
    if (target.m_fPlanarOutput)
    {
        // Planar blocks are width × height samples each, without padding;
        // the plane chosen must be one of the image's.
        r.outColumnBytes = bytesPerSample * n;
        r.outData = base + size_t(r.outColumnBytes) *
                               (size_t(width) * size_t(out.top) + size_t(out.left) +
                                size_t(r.outLoPlane) * size_t(width) * size_t(height));
        r.outRowBytes = r.outColumnBytes * width;
    }
    else
    {
        r.outColumnBytes = bytesPerPixel;
        r.outData = base + size_t(out.top) * size_t(rowBytes) + size_t(out.left) * size_t(bytesPerPixel) +
                    size_t(r.outLoPlane) * size_t(bytesPerSample);
        r.outRowBytes = rowBytes;
    }
    return 0;
}

long CPSFilter::MapMask()
{
    FilterRecord& r = m_sFRec;
    const VRect mask = MaskRect();
    if (IsEmpty(mask) || !m_pTarget->m_fSelection)
    {
        r.maskData = nullptr;
        r.maskRowBytes = 0;
        return 0;
    }
    const VRect source = ScaleRect(mask, r.maskRate);
    if (mask.left < 0 || mask.top < 0 || !Inside(source, m_pTarget->m_nWidth, m_pTarget->m_nHeight))
        return 6;
    const int32_t w = mask.right - mask.left, h = mask.bottom - mask.top;
    // Cleared for every tile: the layer side leaves a mask it cannot
    // serve untouched.
    if (long e = m_MaskBuffer.SetSize(w, h, 1, 1, 0))
        return e;
    if (long e = ExchangePixels(m_MaskBuffer, 0, 0, source, 1, 1))
        return e;
    m_MaskBuffer.SetActiveArea(gCRect(0, 0, w, h));
    r.maskData = m_MaskBuffer.m_pData;
    r.maskRowBytes = m_MaskBuffer.m_nRowBytes;
    return 0;
}

long CPSFilter::LockFilterRecordMapsFromTarget()
{
    if (!m_pTarget || !m_pManager || m_pTarget->m_nBitsPerChannel <= 0)
        return 6;
    const int32_t planes = m_pTarget->m_nBitsPerPixel / m_pTarget->m_nBitsPerChannel;
    long e = MapInput(planes);
    if (!e)
        e = MapOutput(planes);
    if (!e)
        e = MapMask();
    // A refused rectangle leaves the plug-in no address at all, not the
    // ones of the rectangles that passed before it.
    if (e)
        m_sFRec.inData = m_sFRec.outData = m_sFRec.maskData = nullptr;
    return e;
}
