/*
 * Serves the table of functions through which a plug-in asks about, reads, writes and processes
 * channels. Calls on channels need SetupProcPointers to have stored the running filter, since the
 * callbacks are static and reach it through Instance. A call looks its port up among the run's
 * channels and describes the plug-in's memory as an SPortMemory; PortSuiteRead and PortSuiteWrite
 * then use a custom channel's own buffer, or trade a temporary one-plane buffer with the manager
 * by message for a document channel. ApplyOperation builds on the same two: it reads the source,
 * changes the copy and writes it to the destination.
 */
#include "CPSChannelPortSuite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <vector>

#include "CBlur.h"
#include "CImage16.h"
#include "CPSChannelDesc.h"
#include "CPSFilter.h"
#include "CPSFilterImageBuffer.h"
#include "CPSFilterPluginManagerFace.h"
#include "CPSLayerDesc.h"
#include "CPluginFilterTargetImageData.h"
#include "CPluginFilterTargetInfo.h"
#include "MessageIds.h"

namespace
{
// Where a plug-in's samples lie in its memory.
struct SPortMemory
{
    // Not owned: the memory is the plug-in's, a buffer's or a locked image's, and must outlive
    // this view of it.
    unsigned char* base = nullptr;
    int64_t rowBytes = 0;
    int64_t colBytes = 0;
    int32_t depth = 0;

    // With 1000-byte rows and 2-byte columns, column 3 of row 2 lies 2006 bytes in. The products
    // are 64-bit, so large rectangles do not overflow them.
    unsigned char* At(int64_t column, int64_t row) const { return base + row * rowBytes + column * colBytes; }
    uint32_t Get(int64_t column, int64_t row) const
    {
        const unsigned char* p = At(column, row);
        if (depth == 8)
            return *p;
        // Copied as bytes because a plug-in's 16-bit samples need not lie on even addresses.
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    void Put(int64_t column, int64_t row, uint32_t value) const
    {
        unsigned char* p = At(column, row);
        if (depth == 8)
            *p = uint8_t(value);
        else
        {
            const uint16_t v = uint16_t(value);
            std::memcpy(p, &v, 2);
        }
    }
};

// Copies a block of samples from one memory to another, converting the
// depth; rows of packed samples of one depth go whole.
void PortSuiteCopy(const SPortMemory& from, int64_t fromColumn, int64_t fromRow, const SPortMemory& to,
                   int64_t toColumn, int64_t toRow, int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0)
        return;
    const int64_t bytes = from.depth / 8;
    // Interleaved samples fail the column test and go one by one below, which leaves the bytes
    // between them untouched.
    if (from.depth == to.depth && from.colBytes == bytes && to.colBytes == bytes)
    {
        for (int64_t y = 0; y < height; ++y)
            std::memcpy(to.At(toColumn, toRow + y), from.At(fromColumn, fromRow + y), size_t(width * bytes));
        return;
    }
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x)
        {
            uint32_t v = from.Get(fromColumn + x, fromRow + y);
            if (from.depth != to.depth)
                v = from.depth == 8 ? CPSChannelPortSuite::Sample8To16(v) : CPSChannelPortSuite::Sample16To8(v);
            to.Put(toColumn + x, toRow + y, v);
        }
}

// Null unless the filter, its target and its manager are all there, so a caller that has tested
// the answer may use all three.
CPSFilter* PortSuiteFilter()
{
    CPSFilter* filter = CPSChannelPortSuite::Instance().m_pFilter;
    return filter && filter->m_pTarget && filter->m_pManager ? filter : nullptr;
}

int32_t PortSuiteTargetDepth(const CPSFilter& filter)
{
    return filter.m_pTarget->m_nBitsPerChannel;
}

// The plug-in's memory description checked: data, whole bytes, a depth of
// 8 or 16 equal to the target's.
SPErr PortSuiteMemory(const PixelMemoryDesc* desc, int32_t targetDepth, SPortMemory& out)
{
    // Steps and offset come in bits and must be whole bytes: colBits of 32 for 8-bit samples
    // becomes a step of 4 bytes to the next column.
    if (!desc || !desc->data || desc->rowBits % 8 || desc->colBits % 8 || desc->bitOffset % 8)
        return CPSChannelPortSuite::kParm;
    // The exchange buffers are made at the memory's depth, so this keeps them at the target's.
    // Only custom channels, whose depth is their own, can then need their samples converted.
    if ((desc->depth != 8 && desc->depth != 16) || desc->depth != targetDepth)
        return CPSChannelPortSuite::kParm;
    out.base = static_cast<unsigned char*>(desc->data) + desc->bitOffset / 8;
    out.rowBytes = desc->rowBits / 8;
    out.colBytes = desc->colBits / 8;
    out.depth = desc->depth;
    return 0;
}

uint32_t PortSuiteConvert(uint32_t value, int32_t from, int32_t to)
{
    if (from == to)
        return value;
    return from == 8 ? CPSChannelPortSuite::Sample8To16(value) : CPSChannelPortSuite::Sample16To8(value);
}

// The channel a port names, looked up among the channels of the run so that
// a stale or foreign pointer is refused rather than followed.
CPSChannelDesc* PortSuiteChannel(PIChannelPort port)
{
    if (!port)
        return nullptr;
    // Only addresses are compared; the port itself is never followed. Setup makes a channel's
    // address its port, and a channel not yet set up has a null port, which the test above has
    // already refused.
    const auto same = [port](const CPSChannelDesc* c) { return c && c->m_Desc.port == port; };
    for (const auto& layer : CPSFilter::m_LayerDescriptor)
    {
        for (const auto& c : layer->m_aChannels)
            if (same(c.get()))
                return c.get();
        if (same(&layer->m_Transparency))
            return &layer->m_Transparency;
    }
    for (const auto& c : CPSLayerDesc::m_MergedCompositeChannel)
        if (same(c.get()))
            return c.get();
    if (same(CPSLayerDesc::m_MergedTransparencyChannel.get()))
        return CPSLayerDesc::m_MergedTransparencyChannel.get();
    if (same(CPSFilter::m_SelectionChannel.get()))
        return CPSFilter::m_SelectionChannel.get();
    for (const auto& c : CPSFilter::m_aCustomChannel)
        if (same(c.get()))
            return c.get();
    return nullptr;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t PortSuiteRound(double v)
{
    return int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// The scales are source pixels per destination pixel: a source 200 wide for a destination 100 wide
// gives x = 2.
void PortSuiteScales(const PSScaling& s, float& x, float& y)
{
    y = float(s.sourceRect.bottom - s.sourceRect.top) / float(s.destinationRect.bottom - s.destinationRect.top);
    x = float(s.sourceRect.right - s.sourceRect.left) / float(s.destinationRect.right - s.destinationRect.left);
    // The negated comparison also catches the NaN of 0 / 0. A ratio that is zero, negative or
    // infinite falls back to 1 as well, so later divisions by the scale have a usable divisor.
    if (!(y > 0.0f) || !std::isfinite(y))
        y = 1.0f;
    if (!(x > 0.0f) || !std::isfinite(x))
        x = 1.0f;
}

// Scales the edges rather than the size, so rectangles that share an edge still share it after
// rounding: 3 to 5 at 1.5 becomes 5 to 8.
VRect PortSuiteScaled(const VRect& r, float x, float y)
{
    return VRect{PortSuiteRound(double(r.top) * double(y)), PortSuiteRound(double(r.left) * double(x)),
                 PortSuiteRound(double(r.bottom) * double(y)), PortSuiteRound(double(r.right) * double(x))};
}

// --- Scratch channels ---

SPErr PortSuiteWriteCustom(CPSChannelDesc& channel, const VRect& rect, const SPortMemory& source)
{
    CPSFilterImageBuffer* buffer = channel.m_pBuffer.get();
    if (!buffer || !buffer->m_pData || rect.right <= rect.left || rect.bottom <= rect.top)
        return CPSChannelPortSuite::kParm;
    const VRect& b = channel.m_Desc.bounds;
    // The rectangle is in document coordinates while the buffer begins at the channel's bounds: a
    // left edge of 110 with bounds from 100 is buffer column 10.
    const gCRect want(rect.left - b.left, rect.top - b.top, rect.right - b.left, rect.bottom - b.top);
    const gCRect clip = want.Intersection(gCRect(0, 0, buffer->m_nWidth, buffer->m_nHeight));
    if (clip.IsEmpty())
        return 0;
    buffer->SetActiveArea(clip);
    const int32_t depth = buffer->m_nBytesPerSample * 8;
    const SPortMemory own{buffer->m_pData, buffer->m_nRowBytes, buffer->m_nBytesPerSample, depth};
    // The source memory begins at the unclipped rectangle's corner, so the part clipped away is
    // skipped there: want.left of -5, clipped to 0, starts at source column 5.
    PortSuiteCopy(source, clip.left - want.left, clip.top - want.top, own, clip.left, clip.top, clip.Width(),
                  clip.Height());
    return 0;
}

// Equal sizes are copied, others resampled through SubSample. Either way, destination samples that
// correspond to nothing inside the buffer keep what they held.
SPErr PortSuiteReadCustom(CPSChannelDesc& channel, const VRect& rect, const VRect& sourceRect, float xScale,
                          float yScale, const SPortMemory& destination)
{
    CPSFilterImageBuffer* buffer = channel.m_pBuffer.get();
    if (!buffer || !buffer->m_pData)
        return CPSChannelPortSuite::kParm;
    const VRect& b = channel.m_Desc.bounds;
    const int32_t depth = buffer->m_nBytesPerSample * 8;
    const SPortMemory own{buffer->m_pData, buffer->m_nRowBytes, buffer->m_nBytesPerSample, depth};
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    const int32_t sw = sourceRect.right - sourceRect.left, sh = sourceRect.bottom - sourceRect.top;
    if (w <= 0 || h <= 0)
        return 0;
    // Sizes are compared after rounding, so a scale so near 1 that the size does not change is a
    // plain copy too.
    if (sw == w && sh == h)
    {
        const gCRect want(sourceRect.left - b.left, sourceRect.top - b.top, sourceRect.right - b.left,
                          sourceRect.bottom - b.top);
        const gCRect clip = want.Intersection(gCRect(0, 0, buffer->m_nWidth, buffer->m_nHeight));
        PortSuiteCopy(own, clip.left, clip.top, destination, clip.left - want.left, clip.top - want.top,
                      clip.Width(), clip.Height());
        return 0;
    }
    // Clipped in floating point; the destination shrinks in proportion.
    double sx0 = sourceRect.left - b.left, sy0 = sourceRect.top - b.top;
    double sx1 = sourceRect.right - b.left, sy1 = sourceRect.bottom - b.top;
    double dx0 = 0, dy0 = 0, dx1 = w, dy1 = h;
    // The source edges are in buffer cells, so dividing by the scale gives destination pixels: a
    // start of -10 at scale 2 moves dx0 to 5. In each of these four steps the destination edge is
    // worked out first, while the source edge still holds its unclipped value.
    if (sx0 < 0)
        dx0 -= sx0 / xScale, sx0 = 0;
    if (sy0 < 0)
        dy0 -= sy0 / yScale, sy0 = 0;
    if (sx1 > buffer->m_nWidth)
        dx1 -= (sx1 - buffer->m_nWidth) / xScale, sx1 = buffer->m_nWidth;
    if (sy1 > buffer->m_nHeight)
        dy1 -= (sy1 - buffer->m_nHeight) / yScale, sy1 = buffer->m_nHeight;
    const int32_t ox = PortSuiteRound(dx0), oy = PortSuiteRound(dy0);
    const int32_t dw = PortSuiteRound(dx1) - ox, dh = PortSuiteRound(dy1) - oy;
    const gCRect active(PortSuiteRound(sx0), PortSuiteRound(sy0), PortSuiteRound(sx1), PortSuiteRound(sy1));
    // Rounding may leave a sliver without a whole pixel. Returning here also keeps dw and dh from
    // being zero as the divisors below.
    if (dw <= 0 || dh <= 0 || active.IsEmpty())
        return 0;
    buffer->SetActiveArea(active);
    // The steps are 16.16 fixed point: 100 cells over 50 pixels is 0x20000. The shift is made in
    // 64 bits because a width of 32768 would already overflow 32.
    const int64_t xStep = (int64_t(buffer->m_ActiveArea.Width()) << 16) / dw;
    const int64_t yStep = (int64_t(buffer->m_ActiveArea.Height()) << 16) / dh;
    // The position of the first sample: a step of 2.0 starts at 1.0 and a step of 1.0 at 0. Below
    // 0.5, an enlargement of more than twice, the start is held at -0.5.
    const auto first = [](int64_t step) { return step < 0x8000 ? int64_t(-0x8000) : step - 0x10000; };
    // The fraction f of a position becomes f·f·(3 − 2f): a smoothed blend.
    const auto smooth = [](int64_t position)
    {
        // The shift rounds down, so -0.5 splits into whole -1 and f 0x8000, and f is not negative.
        // A quarter, 0x4000, becomes 0x2800 (0.15625), while a half stays a half. The product
        // stays below 2^50, inside 64 bits.
        const int64_t whole = position >> 16;
        const int64_t f = position - (whole << 16);
        return int32_t((whole << 16) + (f * f * (3 * 65536 - 2 * f) >> 32));
    };
    const int64_t x0 = first(xStep), y0 = first(yStep);
    // The column positions are the same for each row, so they are worked out once.
    std::vector<int32_t> columns(static_cast<size_t>(dw));
    for (int32_t j = 0; j < dw; ++j)
        columns[size_t(j)] = smooth(x0 + xStep * j);
    for (int32_t i = 0; i < dh; ++i)
    {
        const int32_t ys = smooth(y0 + yStep * i);
        for (int32_t j = 0; j < dw; ++j)
        {
            // A negative sample is raised to 0 before the cast to unsigned, which would turn it
            // into a huge value.
            const int32_t v = buffer->SubSample(columns[size_t(j)], ys);
            destination.Put(ox + j, oy + i, PortSuiteConvert(uint32_t(std::max(v, 0)), depth, destination.depth));
        }
    }
    return 0;
}

// --- Document channels: the layer side's pixel exchange ---

// The plane and layer of a document port and whether it reads the mask;
// 'Parm' for a transparency port of a target without one.
SPErr PortSuiteExchange(const CPSFilter& filter, const CPSChannelDesc& channel, CPluginFilterTargetImageData& out)
{
    const CPluginFilterTargetInfo& target = *filter.m_pTarget;
    const uint32_t port = channel.m_nPort;
    // The low byte is the plane and the rest the layer: port 0x0302 is plane 2 of layer 3.
    int32_t plane = int32_t(port & 0xFF);
    out.m_nLayer = int64_t(port >> 8);
    out.m_fMask = 0;
    if (port == CPSChannelDesc::kSelection)
    {
        // The selection is served as the mask of the target, not as a
        // plane of the merged document, which has none.
        out.m_nLayer = target.m_nLayer;
        out.m_fMask = 1;
        plane = 0;
    }
    else if (plane == int32_t(CPSChannelDesc::kLayerTransparency))
    {
        // The merged document comes here as well as the layers, since kMergedTransparency also
        // ends in 254. Testing the bits per channel keeps the division below from a zero divisor.
        if (!CPSLayerDesc::HasTransparency(target) || target.m_nBitsPerChannel <= 0)
            return CPSChannelPortSuite::kParm;
        // Transparency is the last plane: 32 bits per pixel at 8 per channel makes four planes, so
        // plane 3.
        plane = target.m_nBitsPerPixel / target.m_nBitsPerChannel - 1;
    }
    // Both ends of the plane range are the same because the buffers exchanged hold one plane.
    out.m_nLoPlane = out.m_nHiPlane = plane;
    out.m_fInterpolate = 1;
    return 0;
}

// Reads a rectangle of a channel at a scale into memory of depth 8 or 16.
SPErr PortSuiteRead(CPSFilter& filter, CPSChannelDesc& channel, const VRect& rect, const PSScaling& scaling,
                    const SPortMemory& destination)
{
    float xScale, yScale;
    PortSuiteScales(scaling, xScale, yScale);
    // The rectangle asked for is in destination coordinates; this is where its pixels lie in the
    // channel.
    const VRect source = PortSuiteScaled(rect, xScale, yScale);
    if (CPSChannelDesc::IsCustomPort(channel.m_nPort))
        return PortSuiteReadCustom(channel, rect, source, xScale, yScale, destination);
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0)
        return 0;
    CPSFilterImageBuffer buffer;
    if (buffer.SetSize(w, h, 1, destination.depth / 8, filter.m_nLayout))
        return CPSChannelPortSuite::kNoMemory;
    CPluginFilterTargetImageData exchange;
    if (SPErr e = PortSuiteExchange(filter, channel, exchange))
        return e;
    // The buffer has the size asked for and m_Rect the size to be read, so the scaling falls to
    // whoever answers the message. The exchange points at a buffer in this stack frame and must
    // not be kept after the call.
    exchange.m_pBuffer = &buffer;
    exchange.m_Rect = gCRect(source.left, source.top, source.right, source.bottom);
    CPSFilterPluginManagerFace* manager = filter.m_pManager;
    // The plug-in hears of any failure as a lack of memory, whatever code the manager gave.
    if (manager->GetBackboneData(msgFilterImageData, manager, int64_t(reinterpret_cast<intptr_t>(&exchange))))
        return CPSChannelPortSuite::kNoMemory;
    const SPortMemory own{buffer.m_pData, buffer.m_nRowBytes, buffer.m_nBytesPerSample, destination.depth};
    PortSuiteCopy(own, 0, 0, destination, 0, 0, w, h);
    return 0;
}

SPErr PortSuiteWrite(CPSFilter& filter, CPSChannelDesc& channel, const VRect& rect, const SPortMemory& source)
{
    if (CPSChannelDesc::IsCustomPort(channel.m_nPort))
        return PortSuiteWriteCustom(channel, rect, source);
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    // An empty rectangle succeeds before the channel is asked whether it may be written.
    if (w <= 0 || h <= 0)
        return 0;
    // Only the target's own channels are written: any other layer is not
    // protected for undo, and the merged document cannot take pixels.
    if (!channel.m_Desc.writePort)
        return CPSChannelPortSuite::kParm;
    CPSFilterImageBuffer buffer;
    if (buffer.SetSize(w, h, 1, source.depth / 8, filter.m_nLayout))
        return CPSChannelPortSuite::kNoMemory;
    const SPortMemory own{buffer.m_pData, buffer.m_nRowBytes, buffer.m_nBytesPerSample, source.depth};
    // Samples are packed out of the plug-in's own row and column steps first, so the exchange
    // carries one plain plane whatever the plug-in's layout. The buffer and m_Rect have the same
    // size here: writes are not scaled.
    PortSuiteCopy(source, 0, 0, own, 0, 0, w, h);
    CPluginFilterTargetImageData exchange;
    if (SPErr e = PortSuiteExchange(filter, channel, exchange))
        return e;
    exchange.m_pBuffer = &buffer;
    exchange.m_Rect = gCRect(rect.left, rect.top, rect.right, rect.bottom);
    CPSFilterPluginManagerFace* manager = filter.m_pManager;
    if (manager->SetBackboneData(msgFilterImageData, manager, int64_t(reinterpret_cast<intptr_t>(&exchange))))
        return CPSChannelPortSuite::kNoMemory;
    return 0;
}

// The column step is a single sample, which fits the one-plane buffers its callers make.
// OpGaussianBlur builds its own view, with a step that passes over further planes.
SPortMemory PortSuiteBufferMemory(CPSFilterImageBuffer& buffer)
{
    return SPortMemory{buffer.m_pData, buffer.m_nRowBytes, buffer.m_nBytesPerSample, buffer.m_nBytesPerSample * 8};
}

// Equal rectangles make both ratios 1; an empty one gives 0 / 0, which PortSuiteScales also turns
// into 1.
PSScaling PortSuiteUnscaled(const VRect& rect)
{
    return PSScaling{rect, rect};
}

// Case is ignored, as in the comparisons of ApplyOperation. A name added to this list needs a
// branch there too, or SupportsOperation would promise what ApplyOperation answers with
// kUnknownOperation.
bool PortSuiteHostOperation(const char* name)
{
    for (const char* host : {kPIChannelOpGaussianBlur, kPIChannelOpSetPixels, kPIChannelOpMinimum,
                             kPIChannelOpMaximum, kPIChannelOpMedian, kPIChannelOpCopyPixels})
        if (strcasecmp(name, host) == 0)
            return true;
    return false;
}
} // namespace

CPSChannelPortSuite& CPSChannelPortSuite::Instance()
{
    // Built on the first call and kept until the program ends, so the address of its function
    // table stays the same between runs.
    static CPSChannelPortSuite suite;
    return suite;
}

void CPSChannelPortSuite::SetupProcPointers(CPSFilter* filter)
{
    // The entries go into the record by position, so their order is part of the interface: two
    // functions of the same signature swapped here would compile, and the plug-in would call the
    // wrong one.
    m_Suite = PSChannelPortsSuite1{CountLevels,
                                   GetDepth,
                                   GetDataBounds,
                                   GetWriteLimit,
                                   GetTilingGrid,
                                   GetSupportRect,
                                   GetDependentRect,
                                   CanRead,
                                   CanWrite,
                                   ReadPixelsFromLevel,
                                   WritePixelsToBaseLevel,
                                   ReadScaledPixels,
                                   FindSourceForScaledRead,
                                   New,
                                   Dispose,
                                   SupportsOperation,
                                   ApplyOperation,
                                   AddOperation,
                                   RemoveOperation,
                                   NewCopyOnWrite,
                                   Freeze,
                                   Restore};
    // Only the table and the filter are replaced; operations added before stay in the list.
    m_pFilter = filter;
}

SPErr CPSChannelPortSuite::CountLevels(PIChannelPort port, int32_t* count)
{
    if (!PortSuiteFilter())
        return kNoFilter;
    // The count is 1 for any port that is not null; the port is not looked up among the run's
    // channels.
    if (!port || !count)
        return kParm;
    *count = 1;
    return 0;
}

SPErr CPSChannelPortSuite::GetDepth(PIChannelPort port, int32_t level, int32_t* depth)
{
    if (!PortSuiteFilter())
        return kNoFilter;
    CPSChannelDesc* channel = PortSuiteChannel(port);
    // CountLevels tells of a single level and this query counts levels from 1, so any other number
    // is refused.
    if (!channel || !depth || level != 1)
        return kParm;
    *depth = channel->m_Desc.depth;
    return 0;
}

SPErr CPSChannelPortSuite::GetDataBounds(PIChannelPort port, int32_t level, VRect* bounds)
{
    if (!PortSuiteFilter())
        return kNoFilter;
    CPSChannelDesc* channel = PortSuiteChannel(port);
    if (!channel || !bounds || level != 1)
        return kParm;
    *bounds = channel->m_Desc.bounds;
    return 0;
}

// A channel without a write port is answered with an empty rectangle, not an error, in step with
// the 0 that CanWrite gives for it.
SPErr CPSChannelPortSuite::GetWriteLimit(PIChannelPort port, int32_t level, VRect* bounds)
{
    if (!PortSuiteFilter())
        return kNoFilter;
    CPSChannelDesc* channel = PortSuiteChannel(port);
    if (!channel || !bounds || level != 1)
        return kParm;
    *bounds = channel->m_Desc.writePort ? channel->m_Desc.bounds : VRect{0, 0, 0, 0};
    return 0;
}

// CPSChannelDesc::Setup puts the same origin and size into each channel's record, so the two
// places must change together.
SPErr CPSChannelPortSuite::GetTilingGrid(PIChannelPort port, int32_t level, VPoint* origin, VPoint* size)
{
    if (!PortSuiteFilter())
        return kNoFilter;
    if (!PortSuiteChannel(port) || !origin || !size || level != 1)
        return kParm;
    *origin = VPoint{0, 0};
    *size = VPoint{256, 256};
    return 0;
}

// With one level, a rectangle needs no pixels from another level and is its own support;
// GetDependentRect gives it back for the same reason.
SPErr CPSChannelPortSuite::GetSupportRect(PIChannelPort port, int32_t level, const VRect* rect, int32_t* levelOut,
                                          VRect* rectOut)
{
    if (!PortSuiteFilter())
        return kNoFilter;
    if (!PortSuiteChannel(port) || !rect || !levelOut || !rectOut || level != 1)
        return kParm;
    *levelOut = 1;
    *rectOut = *rect;
    return 0;
}

SPErr CPSChannelPortSuite::GetDependentRect(PIChannelPort port, int32_t level, const VRect* rect,
                                            int32_t destinationLevel, VRect* rectOut)
{
    if (!PortSuiteFilter())
        return kNoFilter;
    if (!PortSuiteChannel(port) || !rect || !rectOut || level != 1 || destinationLevel != 1)
        return kParm;
    *rectOut = *rect;
    return 0;
}

SPErr CPSChannelPortSuite::CanRead(PIChannelPort port, Boolean* flag)
{
    if (!PortSuiteFilter())
        return kNoFilter;
    // Being found among the run's channels is enough to be readable, for merged, selection and
    // custom channels too.
    if (!PortSuiteChannel(port) || !flag)
        return kParm;
    *flag = 1;
    return 0;
}

SPErr CPSChannelPortSuite::CanWrite(PIChannelPort port, Boolean* flag)
{
    if (!PortSuiteFilter())
        return kNoFilter;
    CPSChannelDesc* channel = PortSuiteChannel(port);
    if (!channel || !flag)
        return kParm;
    *flag = channel->m_Desc.writePort ? 1 : 0;
    return 0;
}

SPErr CPSChannelPortSuite::ReadPixelsFromLevel(PIChannelPort port, int32_t, const VRect* rect,
                                               const PixelMemoryDesc* destination)
{
    // Tested ahead of the filter because the scaling is built from the rectangle. ReadScaledPixels
    // makes the remaining checks; the level has no effect.
    if (!rect)
        return kParm;
    const PSScaling scaling = PortSuiteUnscaled(*rect);
    return ReadScaledPixels(port, rect, &scaling, destination);
}

SPErr CPSChannelPortSuite::ReadScaledPixels(PIChannelPort port, const VRect* rect, const PSScaling* scaling,
                                            const PixelMemoryDesc* destination)
{
    CPSFilter* filter = PortSuiteFilter();
    if (!filter)
        return kNoFilter;
    CPSChannelDesc* channel = PortSuiteChannel(port);
    SPortMemory memory;
    if (!channel || !rect || !scaling || PortSuiteMemory(destination, PortSuiteTargetDepth(*filter), memory))
        return kParm;
    return PortSuiteRead(*filter, *channel, *rect, *scaling, memory);
}

SPErr CPSChannelPortSuite::WritePixelsToBaseLevel(PIChannelPort port, const VRect* rect,
                                                  const PixelMemoryDesc* source)
{
    CPSFilter* filter = PortSuiteFilter();
    if (!filter)
        return kNoFilter;
    CPSChannelDesc* channel = PortSuiteChannel(port);
    SPortMemory memory;
    // PortSuiteMemory fills the view only when it returns 0, so memory may be used only past this
    // test.
    if (!channel || !rect || PortSuiteMemory(source, PortSuiteTargetDepth(*filter), memory))
        return kParm;
    return PortSuiteWrite(*filter, *channel, *rect, memory);
}

SPErr CPSChannelPortSuite::FindSourceForScaledRead(PIChannelPort port, const VRect* rect, const PSScaling* scaling,
                                                   int32_t, int32_t* sourceLevel, VRect* sourceRect,
                                                   VRect* sourceBounds)
{
    CPSFilter* filter = PortSuiteFilter();
    if (!filter)
        return kNoFilter;
    if (!port || !rect || !scaling || !sourceLevel || !sourceRect || !sourceBounds)
        return kParm;
    float xScale, yScale;
    PortSuiteScales(*scaling, xScale, yScale);
    // The arithmetic is that of PortSuiteRead, so the plug-in learns which rectangle a scaled read
    // would take its pixels from, as long as the edges fit in 16 bits.
    const VRect s = PortSuiteScaled(*rect, xScale, yScale);
    *sourceLevel = 0;
    *sourceRect = VRect{int16_t(s.top), int16_t(s.left), int16_t(s.bottom), int16_t(s.right)};
    *sourceBounds = VRect{0, 0, filter->m_pTarget->m_nHeight, filter->m_pTarget->m_nWidth};
    return 0;
}

SPErr CPSChannelPortSuite::New(PIChannelPort* port, const VRect* rect, int32_t depth)
{
    CPSFilter* filter = PortSuiteFilter();
    if (!filter)
        return kNoFilter;
    if (!port || !rect)
        return kParm;
    // The plug-in's port is written in both cases, null on failure. Whatever made
    // CreateCustomChannel give null, the answer is kNoMemory.
    CPSChannelDesc* channel = filter->CreateCustomChannel(*rect, depth);
    *port = channel ? channel->m_Desc.port : nullptr;
    return channel ? 0 : kNoMemory;
}

SPErr CPSChannelPortSuite::Dispose(PIChannelPort* port)
{
    CPSFilter* filter = PortSuiteFilter();
    if (!filter)
        return kNoFilter;
    if (!port || !*port)
        return kParm;
    CPSChannelDesc* channel = PortSuiteChannel(*port);
    // Only custom channels are deleted. A document channel's port, or one no longer found, is just
    // set to null in the plug-in's variable, and the call still succeeds.
    if (channel && CPSChannelDesc::IsCustomPort(channel->m_nPort))
        filter->DeleteCustomChannel(channel);
    *port = nullptr;
    return 0;
}

SPErr CPSChannelPortSuite::SupportsOperation(const char* name, Boolean* flag)
{
    if (!name || !flag)
        return kParm;
    // Needs no filter, so a plug-in may ask outside a run.
    bool found = PortSuiteHostOperation(name);
    for (const CCustOPStruct& op : Instance().m_aOperations)
        found = found || op.m_csName == gCString(name);
    *flag = found ? 1 : 0;
    return 0;
}

SPErr CPSChannelPortSuite::AddOperation(const char* name, PIChannelOpProc proc, void* reference)
{
    if (!name || !proc)
        return kParm;
    try
    {
        // Duplicate names are not looked for. ApplyOperation and RemoveOperation take the first
        // match, so a later entry of the same name stays hidden until the earlier one is removed.
        Instance().m_aOperations.push_back(CCustOPStruct{gCString(name), proc, reference});
    }
    catch (const std::bad_alloc&)
    {
        return kNoMemory;
    }
    return 0;
}

SPErr CPSChannelPortSuite::RemoveOperation(const char* name, void** reference)
{
    if (!name || !reference)
        return kParm;
    auto& all = Instance().m_aOperations;
    const gCString wanted(name);
    const auto it = std::find_if(all.begin(), all.end(), [&](const CCustOPStruct& op) { return op.m_csName == wanted; });
    // An unknown name also answers 0 and leaves the caller's reference as it was. The reference is
    // read before the erase, after which the iterator is no longer valid.
    if (it != all.end())
    {
        *reference = it->m_pReference;
        all.erase(it);
    }
    return 0;
}

// This and the next two fill their places in the table, so a call gets an error code instead of
// going through a null pointer. Their arguments are not touched.
SPErr CPSChannelPortSuite::NewCopyOnWrite(PIChannelPort*, PIChannelPort)
{
    return kNotImplemented;
}

SPErr CPSChannelPortSuite::Freeze(PIChannelPort)
{
    return kNotImplemented;
}

SPErr CPSChannelPortSuite::Restore(PIChannelPort)
{
    return kNotImplemented;
}

SPErr CPSChannelPortSuite::ApplyOperation(const char* name, PIChannelPort source, PIChannelPort destination,
                                          PIChannelPort mask, void* parameters, const VRect* rect)
{
    if (!name)
        return kParm;
    CPSFilter* filter = PortSuiteFilter();
    VRect area = rect ? *rect : VRect{};
    // Without a rectangle the whole target is meant; without a filter as well, the area stays
    // empty.
    if (!rect && filter)
        area = VRect{0, 0, filter->m_pTarget->m_nHeight, filter->m_pTarget->m_nWidth};
    const gCString wanted(name);
    // Added operations are searched first, so one may take over a built-in name. They are called
    // even without a filter or with an empty area: the tests that follow hold for the built-in
    // operations alone.
    for (const CCustOPStruct& op : Instance().m_aOperations)
        if (op.m_csName == wanted)
            return op.m_pProc(source, destination, mask, parameters, &area, op.m_pReference);
    if (area.right <= area.left || area.bottom <= area.top)
        return 0;
    if (!filter)
        return kNoFilter;
    CPSChannelDesc* from = PortSuiteChannel(source);
    CPSChannelDesc* to = PortSuiteChannel(destination);
    if (!from || !to)
        return kParm;
    const int32_t w = area.right - area.left, h = area.bottom - area.top;
    const PSScaling unscaled = PortSuiteUnscaled(area);

    CPSFilterImageBuffer maskBuffer;
    bool useMask = false;
    // The mask is read at 8 bits whatever the target's depth, as the blend's weights need 0 to
    // 255. Both calls return 0 for success, hence the negations. With no mask channel found, or
    // one that cannot be read, useMask stays false and the result is written whole.
    if (CPSChannelDesc* maskChannel = PortSuiteChannel(mask))
        useMask = !maskBuffer.SetSize(w, h, 1, 1, CPSFilterImageBuffer::kTypeGray8) &&
                  !PortSuiteRead(*filter, *maskChannel, area, unscaled, PortSuiteBufferMemory(maskBuffer));

    const int32_t depth = PortSuiteTargetDepth(*filter);
    CPSFilterImageBuffer result;
    if (result.SetSize(w, h, 1, depth / 8, filter->m_nLayout))
        return kNoMemory;
    // The result starts as the source's pixels and the operations change it in place, so the
    // source channel is left alone unless it is also the destination.
    if (SPErr e = PortSuiteRead(*filter, *from, area, unscaled, PortSuiteBufferMemory(result)))
        return e;

    // Stays as it is when no name matches; the operations that need parameters return the same
    // code when they get none.
    SPErr e = kUnknownOperation;
    if (strcasecmp(name, kPIChannelOpGaussianBlur) == 0)
        e = OpGaussianBlur(result, parameters);
    else if (strcasecmp(name, kPIChannelOpSetPixels) == 0)
        e = OpSetPixels(result, parameters);
    else if (strcasecmp(name, kPIChannelOpMinimum) == 0 || strcasecmp(name, kPIChannelOpMaximum) == 0 ||
             strcasecmp(name, kPIChannelOpMedian) == 0)
        e = OpLevelFilter(result, parameters);
    else if (strcasecmp(name, kPIChannelOpCopyPixels) == 0)
        e = OpCopyPixels(result, parameters);
    if (e)
        return e;

    if (useMask && maskBuffer.m_nWidth == result.m_nWidth && maskBuffer.m_nHeight == result.m_nHeight)
    {
        CPSFilterImageBuffer blended;
        if (blended.SetSize(w, h, 1, depth / 8, filter->m_nLayout))
            return kNoMemory;
        // The destination's present pixels are the other half of the blend. They are read into
        // blended, which is then overwritten sample by sample.
        if (SPErr r = PortSuiteRead(*filter, *to, area, unscaled, PortSuiteBufferMemory(blended)))
            return r;
        const SPortMemory q = PortSuiteBufferMemory(result), d = PortSuiteBufferMemory(blended);
        const SPortMemory m = PortSuiteBufferMemory(maskBuffer);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
            {
                const int32_t mv = int32_t(m.Get(x, y)), qv = int32_t(q.Get(x, y)), dv = int32_t(d.Get(x, y));
                int32_t out;
                if (depth == 8)
                {
                    // Stretches the mask from 0..255 to 0..256, so that full mask divides out
                    // exactly: 0 gives 0, 127 gives 127, 128 gives 129 and 255 gives 256. The
                    // product for 255 is 2155872255, past the signed 32-bit range, hence the
                    // unsigned arithmetic.
                    const int32_t weight = int32_t((uint32_t(mv) * 0x810101u) >> 23);
                    // Each branch keeps the difference from being negative, so the division cuts
                    // the same way up and down. From 100 to 200 at weight 129 is 100 + 13027 / 256
                    // = 150; weight 256 gives 200 and weight 0 leaves 100.
                    out = qv >= dv ? dv + ((qv - dv) * weight + 127) / 256 : dv - ((dv - qv) * weight + 127) / 256;
                }
                else
                    out = dv + int32_t(std::floor(double(mv + 1) * double(qv - dv) / 256.0));
                d.Put(x, y, uint32_t(out));
            }
        return PortSuiteWrite(*filter, *to, area, d);
    }
    return PortSuiteWrite(*filter, *to, area, PortSuiteBufferMemory(result));
}

SPErr CPSChannelPortSuite::OpGaussianBlur(CPSFilterImageBuffer& buffer, const void* parameters)
{
    if (!parameters)
        return kUnknownOperation;
    int32_t radius;
    // The radius is 16.16 fixed point, so 0x18000 means 1.5 pixels. It is copied out because the
    // parameters are untyped memory that need not be aligned.
    std::memcpy(&radius, parameters, sizeof radius);
    const gCRect area = buffer.m_ActiveArea;
    if (area.IsEmpty())
        return 0;
    const bool wide = buffer.m_nBytesPerSample == 2;
    CImage16 image;
    if (image.Create(area.Width(), area.Height()))
        return 5;
    void* pixels = nullptr;
    if (image.Lock(pixels, nullptr) || !pixels)
        return 5;
    const int64_t rowBytes = image.GetLockedRowBytes();
    // The view starts at the active area's corner, so it and the work image are both indexed from
    // 0. Its column step passes over all planes, which makes it the first plane's samples.
    const SPortMemory own{buffer.m_pData + int64_t(area.top) * buffer.m_nRowBytes +
                              int64_t(area.left) * buffer.m_nBytesPerSample * buffer.m_nPlanes,
                          buffer.m_nRowBytes, int64_t(buffer.m_nBytesPerSample) * buffer.m_nPlanes,
                          buffer.m_nBytesPerSample * 8};
    const SPortMemory work{static_cast<unsigned char*>(pixels), rowBytes, 2, 16};
    // The blur works on 16-bit samples. Times 257 spreads 8 bits over the full range, 255 becoming
    // 65535, and the shift by 8 afterwards brings an unchanged sample back exactly: 200 becomes
    // 51400 and then 200 again.
    for (int32_t y = 0; y < area.Height(); ++y)
        for (int32_t x = 0; x < area.Width(); ++x)
            work.Put(x, y, wide ? own.Get(x, y) : own.Get(x, y) * 257u);
    (void)image.Unlock(nullptr);
    // The image is unlocked for the blur and locked again to read the result; the address and row
    // bytes are taken afresh then, not carried over from the first lock.
    if (CBlur::GaussianBlur(&image, float(radius) / 65536.0f))
        return 5;
    if (image.Lock(pixels, nullptr) || !pixels)
        return 5;
    const SPortMemory done{static_cast<unsigned char*>(pixels), int64_t(image.GetLockedRowBytes()), 2, 16};
    for (int32_t y = 0; y < area.Height(); ++y)
        for (int32_t x = 0; x < area.Width(); ++x)
            own.Put(x, y, wide ? done.Get(x, y) : done.Get(x, y) >> 8);
    (void)image.Unlock(nullptr);
    return 0;
}

SPErr CPSChannelPortSuite::OpSetPixels(CPSFilterImageBuffer& buffer, const void* parameters)
{
    if (!parameters)
        return kUnknownOperation;
    int32_t value;
    std::memcpy(&value, parameters, sizeof value);
    const gCRect area = buffer.m_ActiveArea;
    const bool wide = buffer.m_nBytesPerSample == 2;
    const SPortMemory own{buffer.m_pData, buffer.m_nRowBytes, buffer.m_nBytesPerSample,
                          buffer.m_nBytesPerSample * 8};
    // x counts samples rather than pixels, from left to right times the planes, so each plane of
    // the active area gets the value. Only the low bits that fit are kept: 300 at 8 bits becomes
    // 44.
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left * buffer.m_nPlanes; x < area.right * buffer.m_nPlanes; ++x)
            own.Put(x, y, wide ? uint32_t(value) & 0xFFFFu : uint32_t(value) & 0xFFu);
    return 0;
}

SPErr CPSChannelPortSuite::OpLevelFilter(CPSFilterImageBuffer&, const void*)
{
    return 0;
}

// Nothing is left to do: ApplyOperation has already read the source into the buffer and writes it
// to the destination afterwards, which is the copy.
SPErr CPSChannelPortSuite::OpCopyPixels(CPSFilterImageBuffer&, const void*)
{
    return 0;
}
