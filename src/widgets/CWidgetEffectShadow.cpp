// The drop shadow's settings and geometry: its area, the fall-off tables of
// a rectangular owner, the blurred mask of a shaped one, the owner's
// coverage kept for layer shadows, and the destination containers.
// Drawing is in CWidgetEffectShadowRender.cpp.
#include "CWidgetEffectShadow.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "CBlur.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CWidget.h"
#include "CWidgetEffectLayerShadow.h"
#include "EffectDraw.h"

CWidgetEffectShadow::CWidgetEffectShadow()
{
    m_nOpacity = 200;
}

CWidgetEffectShadow::~CWidgetEffectShadow() = default;

// The area, the fall-off tables, the work images and the layer shadow's matte take their border
// from this one value, so their pixels line up.
int32_t CWidgetEffectShadow::Margin() const
{
    return effectdraw::Margin(m_rRadius);
}

gCRect CWidgetEffectShadow::OwnerRect() const
{
    if (!m_pWidget)
        return gCRect();
    return gCRect(0, 0, m_pWidget->Width(), m_pWidget->Height());
}

// m_rcArea must have been set anew, since a second call would move it again. The offset comes
// before the clip: for a width of 100, a margin of 8 and an offset of 10, -8 to 108 becomes 2 to
// 118 and then 2 to 100.
void CWidgetEffectShadow::PlaceArea()
{
    m_rcArea.Offset(m_ptOffset.x, m_ptOffset.y);
    if (m_fClipToWidget)
        m_rcArea = m_rcArea.Intersection(OwnerRect());
}

long CWidgetEffectShadow::Pieces(const gCRect& rect, bool cut, gCRect* out) const
{
    if (!cut)
    {
        out[0] = rect;
        return 1;
    }
    return gCRect::Difference(rect, OwnerRect(), out);
}

// An index out of range gives the nearest entry, and an empty list gives 0.
uint32_t CWidgetEffectShadow::DestContainerID(long index) const
{
    const long n = m_aDestContainerIDs.GetSize();
    if (n == 0)
        return 0;
    return m_aDestContainerIDs[std::clamp<long>(index, 0, n - 1)];
}

long CWidgetEffectShadow::AddDestContainerID(uint32_t id, long redraw)
{
    if (long r = m_aDestContainerIDs.Add(id))
        return r;
    return m_pWidget ? m_pWidget->InvalidateTotal(redraw) : 0;
}

long CWidgetEffectShadow::RemoveDestContainerID(uint32_t id, long redraw)
{
    // Going backwards, a removal does not shift the entries still to be looked at, so repeated IDs
    // all go.
    for (long k = m_aDestContainerIDs.GetSize() - 1; k >= 0; --k)
        if (m_aDestContainerIDs[k] == id)
            m_aDestContainerIDs.RemoveAt(k, 1);
    return m_pWidget ? m_pWidget->InvalidateTotal(redraw) : 0;
}

long CWidgetEffectShadow::ShadowOffset(const gCPoint& offset, long redraw)
{
    m_ptOffset = offset;
    return m_pWidget ? m_pWidget->EffectChanged(this, redraw) : 0;
}

long CWidgetEffectShadow::SetColour(CPixel colour, long redraw)
{
    // The top byte of the stored colour survives. Neither the area nor the mask depends on the
    // colour, so a repaint is enough, where offset, radius, clip and knockout go through
    // EffectChanged.
    m_pxColour = CPixel((m_pxColour.Value() & 0xFF000000u) | colour.Colour());
    return m_pWidget ? m_pWidget->InvalidateTotal(redraw) : 0;
}

long CWidgetEffectShadow::SetRadius(float radius, long redraw)
{
    m_rRadius = radius;
    return m_pWidget ? m_pWidget->EffectChanged(this, redraw) : 0;
}

long CWidgetEffectShadow::SetClipToWidget(long flag, long redraw)
{
    m_fClipToWidget = flag ? 1 : 0;
    return m_pWidget ? m_pWidget->EffectChanged(this, redraw) : 0;
}

long CWidgetEffectShadow::SetKnockout(long flag, long redraw)
{
    m_fKnockout = flag ? 1 : 0;
    return m_pWidget ? m_pWidget->EffectChanged(this, redraw) : 0;
}

long CWidgetEffectShadow::RebuildLUT(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    if (!m_aLUTX.Resize(static_cast<unsigned long>(width), 1) || !m_aLUTY.Resize(static_cast<unsigned long>(height), 1))
        return 5;
    effectdraw::FillFalloff(m_aLUTX.m_pData, width, m_rRadius, true, true);
    effectdraw::FillFalloff(m_aLUTY.m_pData, height, m_rRadius, true, true);
    return 0;
}

// The coverage is made on demand because a destination container can be added after the last
// WidgetChanged(), which had then kept none. A failure leaves the pointer null, and the next call
// tries again.
CRLE8* CWidgetEffectShadow::ParentAlpha()
{
    if (!m_pParentAlpha && m_pWidget && (m_fInLayerShadow || DestContainerCount() > 0))
    {
        CImage8 coverage(m_pWidget->Width(), m_pWidget->Height());
        if (coverage.HasPixels() && m_pWidget->GetAlpha(&coverage) == 0)
        {
            auto made = std::make_unique<CRLE8>();
            if (made->CreateFromImage(&coverage) == 0)
                m_pParentAlpha = std::move(made);
        }
    }
    return m_pParentAlpha.get();
}

// fill writes into a fresh object, so its failure leaves the old coverage in place. The new one is
// stored before the layer shadows are told, since they read it through ParentAlpha() when they
// regather. Callers must have checked m_pWidget.
template <class TFill> long CWidgetEffectShadow::KeepParentAlpha(TFill&& fill)
{
    if (!m_fInLayerShadow && DestContainerCount() == 0)
    {
        m_pParentAlpha.reset();
        return 0;
    }
    auto made = std::make_unique<CRLE8>();
    if (!made)
        return 5;
    if (long r = fill(*made))
        return r;
    m_pParentAlpha = std::move(made);
    gCRect moved = m_pWidget->ClientRect();
    return EffectParentMoved(m_pWidget, moved);
}

long CWidgetEffectShadow::WidgetChanged()
{
    if (!m_pWidget)
        return 0;
    const int32_t w = m_pWidget->Width(), h = m_pWidget->Height();
    if (w <= 0 || h <= 0)
        return 0;
    const int32_t g = Margin();
    m_rcArea = gCRect(-g, -g, w + g, h + g);
    const long kept = KeepParentAlpha(
        [&](CRLE8& alpha) -> long
        {
            CImage8 opaque(w, h);
            CImNav8 nav(&opaque);
            if (!nav.IsLocked())
                return 5;
            nav.Fill(255);
            nav.Unlock();
            return alpha.CreateFromImage(&opaque) ? 5 : 0;
        });
    if (kept)
        return kept;
    // A rectangular owner is drawn from the tables. A mask left here, or one still pending, would
    // belong to the earlier shape.
    m_pMask.reset();
    m_fMaskPending = 0;
    if (long r = RebuildLUT(w + 2 * g, h + 2 * g))
        return r;
    PlaceArea();
    return 0;
}

long CWidgetEffectShadow::WidgetChanged(CImage* image)
{
    // Without a readable picture, or with an owner that blits opaquely, the shadow is that of a
    // full rectangle.
    if (!image || !image->HasPixels() || image->IsCompressed() || !m_pWidget || m_pWidget->OpaqueBlit())
        return WidgetChanged();
    const int32_t w = m_pWidget->Width(), h = m_pWidget->Height();
    if (w <= 0 || h <= 0)
        return 0;
    const int32_t g = Margin();
    m_rcArea = gCRect(-g, -g, w + g, h + g);
    // The owner's pixels that exist: its picture may be smaller than it.
    const gCRect owned(0, 0, std::min(w, image->GetWidth()), std::min(h, image->GetHeight()));
    const SMaskSource source{w, h, g, m_fKnockout, m_rRadius, m_ptOffset, owned};
    // Nobody needs the parent's coverage then, so the mask is all there is.
    const bool maskOnly = !m_fInLayerShadow && DestContainerCount() == 0;
    if (maskOnly)
    {
        m_pParentAlpha.reset();
        // A finished or pending mask is kept when the settings and each alpha value are the same,
        // so a change of colour alone costs no blur. The pending flag is raised only after the
        // source is recorded, so a failed copy leaves nothing half recorded to blur.
        if (!((m_pMask || m_fMaskPending) && MaskMadeFrom(source, image)))
        {
            // A pane being built changes its coverage many times before it
            // is first drawn, and some are never drawn: the coverage is
            // kept and blurred when the shadow is first drawn.
            m_pMask.reset();
            m_fMaskPending = 0;
            if (!RecordMaskSource(source, image))
                return 5;
            m_fMaskPending = 1;
        }
        PlaceArea();
        return 0;
    }
    // The mask made below does not come from the recorded coverage. Emptying it keeps MaskMadeFrom
    // from matching a later picture against the old record.
    m_aMaskCoverage.clear();
    m_fMaskPending = 0;
    std::vector<uint8_t> coverage;
    if (!CopyCoverage(owned, image, coverage))
        return 5;
    CImage work(w + 2 * g, h + 2 * g);
    if (!FillWork(work, source, coverage.data()))
        return 5;
    const gCRect inner(g, g, g + w, g + h);
    // The coverage has to be taken from the work image now, as MaskFromWork blurs that same image
    // in place.
    const long kept = KeepParentAlpha(
        [&](CRLE8& alpha) -> long
        {
            CImNav nav(&work, &inner);
            return nav.IsLocked() && alpha.CreateFromImage16(nav, 0) == 0 ? 0 : 5;
        });
    if (kept)
        return kept;
    if (long r = MaskFromWork(work, source, coverage.data()))
        return r;
    PlaceArea();
    return 0;
}

// coverage must hold owned.Width() × owned.Height() bytes with no gaps between rows, the form in
// which CopyCoverage leaves them.
bool CWidgetEffectShadow::FillWork(CImage& work, const SMaskSource& source, const uint8_t* coverage)
{
    if (!work.HasPixels())
        return false;
    const gCRect& owned = source.owned;
    const int32_t g = source.margin;
    const gCRect inner(g, g, g + owned.Width(), g + owned.Height());
    if (inner.IsEmpty())
        return true;
    CImNav to(&work, &inner);
    if (!to.IsLocked())
        return false;
    for (int32_t y = 0; y < to.m_nHeight; ++y, coverage += to.m_nWidth)
        effectdraw::CoverageRow(coverage, to.m_nWidth, to.Row(y));
    return true;
}

long CWidgetEffectShadow::MaskFromWork(CImage& work, const SMaskSource& source, const uint8_t* coverage)
{
    if (!CBlur::GaussianBlur(&work, effectdraw::UsableRadius(source.radius), 0))
        return 5;
    if (source.knockout)
    {
        // Where the owner, moved back by the offset, covers the shadow, it
        // takes the shadow away by its coverage.
        const int32_t g = source.margin, w = source.w, h = source.h;
        const gCPoint& offset = source.offset;
        const int32_t ow = source.owned.Width(), oh = source.owned.Height();
        // Mask pixel p is drawn at local p - g + offset, so the owner's corner lies at g - offset
        // in the mask. With g = 8 and an offset of 4 that is pixel 4.
        gCRect under(g - offset.x, g - offset.y, w + g - offset.x, h + g - offset.y);
        under = under.Intersection(gCRect(0, 0, work.GetWidth(), work.GetHeight()));
        CImNav nav(&work, &under);
        if (!nav.IsLocked())
            return 5;
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
        {
            // The clipping can only raise under.top, so oy is never negative, nor is ox, and the
            // test below needs upper bounds alone. Beyond the picture's edge the owner has no
            // coverage and the shadow stays whole.
            const int32_t oy = under.top + y - (g - offset.y);
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
            {
                const int32_t ox = under.left + x - (g - offset.x);
                if (ox >= ow || oy >= oh)
                    continue;
                CPixel& p = nav.Row(y)[x];
                const uint32_t value = p.Value() & 0xFFFFu;
                const uint32_t a = coverage[size_t(oy) * size_t(ow) + size_t(ox)];
                // Coverage 0 keeps the value, 128 halves it and 255 leaves a 256th: 65535 becomes
                // 255. The upper 16 bits stay as they were.
                p = CPixel((p.Value() & 0xFFFF0000u) | (((256u - a) * value) >> 8));
            }
        }
    }
    auto mask = std::make_unique<CRLE8>();
    if (!mask || mask->CreateFromImage16(&work, 0))
        return 5;
    m_pMask = std::move(mask);
    return 0;
}

namespace
{
// A mask's block, size and form in a mask of its own, read from its start.
std::unique_ptr<CRLE8> CopyOfMask(const CRLE8& mask)
{
    auto copy = std::make_unique<CRLE8>();
    if (!copy->Resize(mask.m_nCount, 0) || (mask.m_nCount && !copy->m_pData))
        return nullptr;
    if (mask.m_nCount)
        std::memcpy(copy->m_pData, mask.m_pData, mask.m_nCount);
    copy->m_nWidth = mask.m_nWidth;
    copy->m_nHeight = mask.m_nHeight;
    copy->m_fCompressed = mask.m_fCompressed;
    // The fields are copied by hand, so the copy is checked as a whole before it is handed out.
    if (copy->CheckBlock())
        return nullptr;
    return copy;
}

// Enough for the few kinds of like owners a pane is built of.
constexpr size_t kMadeMasksKept = 4;
// MadeMasks() returns the shared list without locking, so a caller must hold this for as long as
// it uses the reference.
std::mutex s_MadeMasksLock;
} // namespace

struct CWidgetEffectShadow::SMadeMask
{
    SMaskSource source;
    std::vector<uint8_t> coverage;
    std::unique_ptr<CRLE8> mask;
};

std::deque<CWidgetEffectShadow::SMadeMask>& CWidgetEffectShadow::MadeMasks()
{
    static std::deque<SMadeMask> s_aMade;
    return s_aMade;
}

std::unique_ptr<CRLE8> CWidgetEffectShadow::MadeMaskCopy(const SMaskSource& source,
                                                         const std::vector<uint8_t>& coverage)
{
    // The mask is copied while the lock is held, because another thread's KeepMadeMask could drop
    // the entry afterwards. A failed copy looks like a miss, and the caller then blurs for itself.
    const std::lock_guard<std::mutex> hold(s_MadeMasksLock);
    for (const SMadeMask& made : MadeMasks())
        if (made.source == source && made.coverage == coverage)
            return CopyOfMask(*made.mask);
    return nullptr;
}

void CWidgetEffectShadow::KeepMadeMask(const SMaskSource& source, const std::vector<uint8_t>& coverage,
                                       const CRLE8& mask)
{
    std::unique_ptr<CRLE8> copy = CopyOfMask(mask);
    if (!copy)
        return; // the next owner like this one blurs its own
    const std::lock_guard<std::mutex> hold(s_MadeMasksLock);
    std::deque<SMadeMask>& made = MadeMasks();
    // New entries go in front and the last is dropped, so a fifth mask pushes out the first one
    // made. A hit does not move an entry forward.
    made.push_front(SMadeMask{source, coverage, std::move(copy)});
    if (made.size() > kMadeMasksKept)
        made.pop_back();
}

long CWidgetEffectShadow::MakePendingMask()
{
    if (!m_fMaskPending)
        return 0;
    const SMaskSource& source = m_MaskSource;
    // FillWork and MaskFromWork index the coverage by the source's size without checking, so a
    // record of another length is refused here.
    if (m_aMaskCoverage.size() != size_t(source.owned.Width()) * size_t(source.owned.Height()))
        return 5;
    // The mask is the blur of the source's coverage alone: one made from
    // the same is the same.
    if (std::unique_ptr<CRLE8> made = MadeMaskCopy(source, m_aMaskCoverage))
    {
        m_pMask = std::move(made);
        m_fMaskPending = 0;
        return 0;
    }
    CImage work(source.w + 2 * source.margin, source.h + 2 * source.margin);
    if (!FillWork(work, source, m_aMaskCoverage.data()))
        return 5;
    if (long r = MaskFromWork(work, source, m_aMaskCoverage.data()))
        return r;
    KeepMadeMask(source, m_aMaskCoverage, *m_pMask);
    // Cleared only after success: a failure above leaves the mask pending, and the next Mask()
    // tries again.
    m_fMaskPending = 0;
    return 0;
}

// A mask becomes pending only after the old one is dropped, so when making it fails the answer is
// null and not an outdated mask.
const CRLE8* CWidgetEffectShadow::Mask()
{
    (void)MakePendingMask();
    return m_pMask.get();
}

bool CWidgetEffectShadow::CopyCoverage(const gCRect& owned, CImage* image, std::vector<uint8_t>& coverage)
{
    coverage.clear();
    if (owned.IsEmpty())
        return true;
    CImNav from(image, &owned);
    if (!from.IsLocked())
        return false;
    coverage.resize(size_t(from.m_nWidth) * size_t(from.m_nHeight));
    uint8_t* kept = coverage.data();
    for (int32_t y = 0; y < from.m_nHeight; ++y, kept += from.m_nWidth)
        effectdraw::AlphaRow(from.Row(y), from.m_nWidth, kept);
    return true;
}

bool CWidgetEffectShadow::MaskMadeFrom(const SMaskSource& source, CImage* image) const
{
    if (!(source == m_MaskSource) ||
        m_aMaskCoverage.size() != size_t(source.owned.Width()) * size_t(source.owned.Height()))
        return false;
    CImNav from(image, &source.owned);
    if (!from.IsLocked())
        return false;
    const uint8_t* kept = m_aMaskCoverage.data();
    for (int32_t y = 0; y < from.m_nHeight; ++y, kept += from.m_nWidth)
        if (!effectdraw::SameAlphaRow(from.Row(y), from.m_nWidth, kept))
            return false;
    return true;
}

bool CWidgetEffectShadow::RecordMaskSource(const SMaskSource& source, CImage* image)
{
    if (!CopyCoverage(source.owned, image, m_aMaskCoverage))
    {
        // The old m_MaskSource is still in place, and without coverage the size test keeps it from
        // being matched or blurred.
        m_aMaskCoverage.clear();
        return false;
    }
    m_MaskSource = source;
    return true;
}

long CWidgetEffectShadow::EffectParentMoved(CWidget* widget, gCRect& rect)
{
    // The count spares a moving widget the climb through its parents while no layer shadow exists.
    if (CWidgetEffectLayerShadow::m_nRefCount <= 0 || !m_pWidget || widget != m_pWidget || !m_fInLayerShadow)
        return 0;
    auto* ls = static_cast<CWidgetEffectLayerShadow*>(
        m_pWidget->FindFirstParentEffect(CWidgetEffectLayerShadow::kTypeID));
    while (ls && ls->Widget())
    {
        CWidget* holder = ls->Widget();
        // The conversions change r in place, so each round starts again from rect, in the parent's
        // coordinates, and goes by way of the backdrop to the holder's own.
        gCRect r = rect;
        m_pWidget->ParentToLocal(r);
        m_pWidget->LocalToBackdrop(r);
        holder->BackdropToLocal(r);
        if (long failed = ls->AddChangeRect(r))
            return failed;
        if (!holder->Parent())
            break;
        // The search goes on above the holder, so layer shadows nested around one another are each
        // told. A failure ends the climb before the outer ones.
        ls = static_cast<CWidgetEffectLayerShadow*>(
            holder->Parent()->FindFirstParentEffect(CWidgetEffectLayerShadow::kTypeID));
    }
    return 0;
}
