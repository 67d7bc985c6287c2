#include "CLayerBase.h"

#include <bit>
#include <cstring>
#include <mutex>
#include <new>

#include "CLayerBlend.h"
#include "CLayerGroupProperties.h"
#include "PaintGamma.h"
#include "SDocResize.h"
#include "gCMemory.h"

// --- Render pipe entries ---

CLayerBase::CRenderLayerInfoArray::~CRenderLayerInfoArray()
{
    for (int k = 0; k < kSegments; ++k)
    {
        CRenderLayerInfo* segment = m_apSegments[k].load(std::memory_order_relaxed);
        if (!segment)
            continue;
        for (long i = 0; i < (1L << k); ++i)
            segment[i].~CRenderLayerInfo();
        gCMemory::m_pFreeProc(segment);
    }
}

// Segment k holds entries 2^k - 1 .. 2^(k+1) - 2, so a segment once made
// never has to move to make room for more.
int CLayerBase::CRenderLayerInfoArray::Segment(long n, long& offset)
{
    const unsigned long position = static_cast<unsigned long>(n) + 1;
    const int k = std::bit_width(position) - 1;
    offset = long(position - (1UL << k));
    return k;
}

CLayerBase::CRenderLayerInfo* CLayerBase::CRenderLayerInfoArray::At(long n) const
{
    // The count is published after the segment holding the entry, so an
    // index below it always finds its segment.
    if (n < 0 || n >= m_nCount.load(std::memory_order_acquire))
        return nullptr;
    long offset = 0;
    const int k = Segment(n, offset);
    return m_apSegments[k].load(std::memory_order_relaxed) + offset;
}

long CLayerBase::CRenderLayerInfoArray::Grow(long count, unsigned long rowWidth)
{
    const long current = m_nCount.load(std::memory_order_relaxed);
    if (count <= current)
        return 0;
    if (count > (1L << kSegments) - 1)
        return 5;
    long made = current;
    long result = 0;
    while (made < count)
    {
        long offset = 0;
        const int k = Segment(made, offset);
        CRenderLayerInfo* segment = m_apSegments[k].load(std::memory_order_relaxed);
        if (!segment)
        {
            const long entries = 1L << k;
            void* block =
                gCMemory::m_pAllocProc(static_cast<unsigned long>(entries) * sizeof(CRenderLayerInfo));
            if (!block)
            {
                result = 5;
                break;
            }
            segment = static_cast<CRenderLayerInfo*>(block);
            for (long i = 0; i < entries; ++i)
                ::new (static_cast<void*>(segment + i)) CRenderLayerInfo();
            m_apSegments[k].store(segment, std::memory_order_relaxed);
        }
        if (rowWidth > 0 && !segment[offset].m_LocalDest.Resize(rowWidth, 1))
        {
            result = 5;
            break;
        }
        ++made;
    }
    // Only whole entries, rows included, become visible to other threads.
    m_nCount.store(made, std::memory_order_release);
    return result;
}

// --- Construction ---

CLayerBase::CLayerBase() : m_nLayerUID(m_nNextLayerUID++) {}

CLayerBase::~CLayerBase() = default;

long CLayerBase::ProcessData(uint32_t, const void*, int64_t, long)
{
    return 0;
}


// --- Properties ---

long CLayerBase::LayerHasPaintMap() const
{
    const long type = LayerType();
    return type == kLayerPaint || type == kLayerText || type == kLayerSticker;
}

long CLayerBase::Resize(const SDocResize* resize)
{
    if (!resize)
        return 6;
    return SetSize(resize->m_nWidth, resize->m_nHeight);
}

long CLayerBase::RotateDocument90(long)
{
    return SetSize(Height(), Width());
}

void CLayerBase::GetLayerGroupProperties(CLayerGroupProperties& properties) const
{
    properties.m_nLayerType = int32_t(LayerType());
    properties.m_nGroupDepth = m_nGroupDepth;
    properties.m_nGroupParentIndex = m_nGroupParentIndex;
    properties.m_rGroupOpacity = m_rGroupOpacity;
    properties.m_fGroupShown = m_fGroupShown;
    properties.m_fGroupVisible = m_fGroupVisible;
}

long CLayerBase::SetLayerGroupProperties(const CLayerGroupProperties& properties)
{
    m_nGroupDepth = properties.m_nGroupDepth;
    m_nGroupParentIndex = properties.m_nGroupParentIndex;
    m_rGroupOpacity = properties.m_rGroupOpacity;
    m_fGroupShown = properties.m_fGroupShown;
    m_fGroupVisible = properties.m_fGroupVisible;
    return m_fGroupVisible ? Load() : Unload();
}

long CLayerBase::SetLayerVisible(long visible)
{
    m_fVisible = int32_t(visible);
    return visible ? Load() : Unload();
}

long CLayerBase::LayerLockAny() const
{
    return (LayerPreserveTransparency() || PreservePixels() || PreservePosition() || LayerLockAll()) ? 1 : 0;
}

long CLayerBase::SetSize(long width, long height)
{
    // A negative side would later size the render rows from it.
    if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX)
        return 6;
    m_nWidth = int32_t(width);
    m_nHeight = int32_t(height);
    return 0;
}

long CLayerBase::SetThumbnailSize(long, long)
{
    return 0;
}

long CLayerBase::Copy(const CLayerBase* source)
{
    if (!source || source->LayerType() != LayerType())
        return 6;
    if (long r = SetSize(source->Width(), source->Height()))
        return r;
    m_rOpacity = source->m_rOpacity;
    m_fVisible = source->m_fVisible;
    m_nBlendMode = source->m_nBlendMode;
    m_nBumpBlending = source->m_nBumpBlending;
    m_fPreserveTransparency = source->m_fPreserveTransparency;
    m_fPreservePixels = source->m_fPreservePixels;
    m_fPreservePosition = source->m_fPreservePosition;
    m_fLockAll = source->m_fLockAll;
    m_fLockAlphaToLayerBelow = source->m_fLockAlphaToLayerBelow;
    return 0;
}

long CLayerBase::HitTransformObject(const gCRPoint&)
{
    return 2;
}

void CLayerBase::UpdatePaperOffset(const SDocResize*, const gCPoint&) {}

long CLayerBase::SaveRedundantLayerDataForQK2(gCStream*, long, long, gCProgress*)
{
    return 0;
}

long CLayerBase::SetXFormOverlay(long)
{
    return 0;
}

long CLayerBase::Unload()
{
    return 0;
}

long CLayerBase::Load()
{
    return 0;
}

// --- Render pipe ---

long CLayerBase::EnsureRenderDestSize(long n)
{
    if (n < 0)
        return 6;
    const unsigned long width = static_cast<unsigned long>(Width() > 0 ? Width() : 0);
    if (const CRenderLayerInfo* entry = m_aRenderLayerInfo.At(n); entry && entry->m_LocalDest.m_nCount >= width)
        return 0;

    std::lock_guard<CMutex> lock(m_mtxRenderDest);
    const long before = m_aRenderLayerInfo.GetSize();
    // New entries get their rows before any thread can see them; of the older
    // ones only thread n's own is grown, because every other entry may be in
    // use by its thread right now, outside the lock.
    if (long r = m_aRenderLayerInfo.Grow(n + 1, width))
        return r;
    if (n < before)
    {
        CMemBlockT<CPixel>& row = m_aRenderLayerInfo.At(n)->m_LocalDest;
        if (row.m_nCount < width && !row.Resize(width, 1))
            return 5;
    }
    return 0;
}

CLayerBase::CRenderLayerInfo* CLayerBase::RenderEntry(long n)
{
    if (EnsureRenderDestSize(n) != 0)
        return nullptr;
    return m_aRenderLayerInfo.At(n);
}

long CLayerBase::SetRenderPipeParentPassThruOpac(float opacity, long n)
{
    CRenderLayerInfo* entry = RenderEntry(n);
    if (!entry)
        return n < 0 ? 6 : 5;
    entry->m_rParentPassThruOpac = opacity;
    return 0;
}

float CLayerBase::GetRenderPipeParentPassThruOpac(long n)
{
    const CRenderLayerInfo* entry = m_aRenderLayerInfo.At(n);
    return entry ? entry->m_rParentPassThruOpac : 1.0f;
}

long CLayerBase::SetRenderPipeParentDest(CPixel* dest, long n)
{
    CRenderLayerInfo* entry = RenderEntry(n);
    if (!entry)
        return n < 0 ? 6 : 5;
    entry->m_pParentDest = dest;
    return 0;
}

CPixel* CLayerBase::GetRenderPipeParentDest(long n)
{
    const CRenderLayerInfo* entry = RenderEntry(n);
    return entry ? entry->m_pParentDest : nullptr;
}

CPixel* CLayerBase::GetRenderPipeLocalDest(long n)
{
    CRenderLayerInfo* entry = RenderEntry(n);
    return entry ? entry->m_LocalDest.m_pData : nullptr;
}

namespace
{
// (x + 0.5) truncated, or (x - 0.5) for x not above 0: halves away from zero.
long RoundAway(float x)
{
    return long(x > 0.0f ? x + 0.5f : x - 0.5f);
}

// The group's row over the row below it: each pixel's alpha scaled by the
// group's weight a (0 .. 256), pixels that end below one step of alpha left
// out. Dissolve decides per pixel from the seed, which must be set right
// before each blend.
template <bool kDissolve>
void BlendRow(CPixel* dest, const CPixel* local, long count, uint32_t a, uint32_t seedBase, const CLayerBlend& blend,
              const CPixel::CGammaTable& gamma)
{
    for (long i = 0; i < count; ++i)
    {
        const uint32_t s = local[i].Value();
        const uint32_t t = (s >> 8) * a;
        if (t < 0x1000000u)
            continue;
        if constexpr (kDissolve)
            CLayerBlend::m_nRndSeed = seedBase + uint32_t(i);
        dest[i] = blend.Blend(dest[i], CPixel((t & 0xFF000000u) | (s & 0xFFFFFFu)), gamma);
    }
}
} // namespace

long CLayerBase::CompositeColourNonPaintLayer(long n, const gCArray<CLayerBase*>& layers, long b, long x0, long x1,
                                              long y, CPixel*& dest, float& passOpac)
{
    switch (LayerType())
    {
    case kLayerGroupOpen:
    case kLayerGroupClosed:
        return LeaveGroup(n, b, x0, x1, y, dest, passOpac);
    case kLayerGroupEnd:
        return EnterGroup(n, layers, x0, x1, dest, passOpac);
    default:
        return 0;
    }
}

long CLayerBase::EnterGroup(long n, const gCArray<CLayerBase*>& layers, long x0, long x1, CPixel*& dest,
                            float& passOpac)
{
    const long g = m_nGroupParentIndex;
    if (g < 0 || g >= layers.GetSize())
        return 0;
    CLayerBase* header = layers[g];
    if (!header || (header->LayerType() != kLayerGroupOpen && header->LayerType() != kLayerGroupClosed))
        return 0;

    if (header->LayerBlendMode() == kBlendPassThrough)
    {
        if (long r = header->SetRenderPipeParentPassThruOpac(passOpac, n))
            return r;
        passOpac = header->LayerOpacity() * passOpac;
        return 0;
    }

    // The parent row is recorded before anything can refuse, so that the
    // header always finds this row's own way back, never an earlier row's.
    if (long r = header->SetRenderPipeParentDest(dest, n))
        return r;
    const long span = x1 - x0;
    if (span > 0 && span > header->Width())
        return 6;
    CPixel* local = header->GetRenderPipeLocalDest(n);
    if (!local)
        return span > 0 ? 5 : 0;
    dest = local;
    if (span > 0)
        std::memset(static_cast<void*>(local), 0, static_cast<size_t>(span) * sizeof(CPixel));
    return 0;
}

long CLayerBase::LeaveGroup(long n, long b, long x0, long x1, long y, CPixel*& dest, float& passOpac)
{
    if (m_nBlendMode == kBlendPassThrough)
    {
        // Without an entry the marker saved nothing and left the factor as
        // it was, so there is nothing to restore.
        if (m_aRenderLayerInfo.At(n))
            passOpac = GetRenderPipeParentPassThruOpac(n);
        return 0;
    }

    CRenderLayerInfo* entry = m_aRenderLayerInfo.At(n);
    if (!entry || !entry->m_pParentDest)
        return 0; // no marker diverted this walk: dest is still the row below
    dest = entry->m_pParentDest;
    entry->m_pParentDest = nullptr;
    const CPixel* local = GetRenderPipeLocalDest(n);

    long a = RoundAway(m_rOpacity * 256.0f * passOpac);
    // Weights outside 0 .. 256 (setters do not range-check) would wrap the
    // alpha product.
    a = a < 0 ? 0 : a > 256 ? 256 : a;
    if (a == 0 || !m_fVisible || x0 >= x1)
        return 0;
    const long span = x1 - x0;
    if (span > Width() || !local || !dest)
        return 6;

    CLayerBlend blend;
    blend.SetBlendProc(m_nBlendMode, CLayerBlend::kFinalGammaAlphaBlend);
    const uint32_t seedBase = uint32_t(Width()) * uint32_t(y) + uint32_t(b) * 0x9E3779B9u;
    const CPixel::CGammaTable& gamma = PaintGammaTable();
    if (m_nBlendMode == kBlendDissolve)
        BlendRow<true>(dest, local, span, uint32_t(a), seedBase, blend, gamma);
    else
        BlendRow<false>(dest, local, span, uint32_t(a), seedBase, blend, gamma);
    return 0;
}
