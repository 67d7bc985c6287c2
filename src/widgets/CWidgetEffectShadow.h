#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "CMemBlockT.h"
#include "CPixel.h"
#include "CRLE8.h"
#include "CWidgetEffectBase.h"
#include "gCArray.h"
#include "gCPoint.h"

class CImage8;

// A soft drop shadow of the owner, moved by an offset; normally in the
// owner's under list. A rectangular owner's shadow is the product of two
// one-dimensional Gaussian fall-off tables (one multiply per pixel, no
// per-pixel mask); a shaped owner's is a blurred, moved copy of its alpha
// kept run-length coded and read row by row.
//
// The area reaches g = radius × 2.2 (truncated) beyond the owner on every
// side before the offset moves it. A shadow may also be cast onto
// destination containers (widgets with a layer shadow, CWidgetEffectLayerShadow)
// through their mattes: the container's matte pass marks the render cycle
// in which it gathered the shadow, and the shadow draws only in that cycle.
//
// Changing the radius, the offset or a clip flag goes through the owner's
// EffectChanged (WidgetChanged rebuilds the tables or the mask); changing
// the colour only repaints.
class CWidgetEffectShadow : public CWidgetEffectBase
{
public:
    // 'shfx'.
    static constexpr uint32_t kTypeID = 0x73686678;

    // Opaque black, radius 7, offset (8, 8), opacity 200.
    CWidgetEffectShadow();
    ~CWidgetEffectShadow() override;

    uint32_t TypeID() const override { return kTypeID; }
    long RenderEffect(const gCRect& rect, CImage* image, uint32_t opacity) override;
    long WidgetChanged() override;
    long WidgetChanged(CImage* image) override;
    // Reports the owner's move to the layer shadows above it while the
    // shadow is drawn by one (m_fInLayerShadow).
    long EffectParentMoved(CWidget* widget, gCRect& rect) override;

    // Draws inside rect, weighted by an 8-bit matte when one is given (its
    // origin places it in local coordinates). 5 when the image cannot be
    // opened.
    virtual long DoShadowRender(const gCRect& rect, CImage* image, uint32_t opacity, CImage8* matte);
    virtual long AddDestContainerID(uint32_t id, long redraw);
    // Removes every occurrence.
    virtual long RemoveDestContainerID(uint32_t id, long redraw);
    virtual long DestContainerCount() const { return m_aDestContainerIDs.GetSize(); }
    // The index is held to the array; 0 when it is empty.
    virtual uint32_t DestContainerID(long index) const;
    virtual void SetInDestHierarchyPendingCycle(uint32_t cycle) { m_nPendingCycle = cycle; }
    // The fall-off tables for an area of width × height: 0; 5 without
    // memory.
    virtual long RebuildLUT(int32_t width, int32_t height);

    // Stores the offset; an owner recomputes the effect (its answer).
    long ShadowOffset(const gCPoint& offset, long redraw);
    gCPoint Offset() const { return m_ptOffset; }
    // The owner's coverage at its size, made when first asked for while the
    // shadow is drawn by a layer shadow or has destination containers;
    // null otherwise or without memory.
    CRLE8* ParentAlpha();

    // Red, green and blue; the colour's alpha stays. The owner repaints.
    long SetColour(CPixel colour, long redraw);
    CPixel Colour() const { return m_pxColour; }
    // These three recompute through the owner's EffectChanged (its answer).
    long SetRadius(float radius, long redraw);
    float Radius() const { return m_rRadius; }
    long SetClipToWidget(long flag, long redraw);
    long ClipToWidget() const { return m_fClipToWidget; }
    long SetKnockout(long flag, long redraw);
    long Knockout() const { return m_fKnockout; }
    // Public setting: an enclosing layer shadow draws this shadow.
    void SetInLayerShadow(long flag) { m_fInLayerShadow = flag ? 1 : 0; }
    long InLayerShadow() const { return m_fInLayerShadow; }
    uint32_t PendingCycle() const { return m_nPendingCycle; }

    // The blurred coverage of a shaped owner, made now if it waits to be
    // drawn; null for a rectangular one.
    const CRLE8* Mask();
    const CMemBlockT<float>& LUTX() const { return m_aLUTX; }
    const CMemBlockT<float>& LUTY() const { return m_aLUTY; }
    // The margin g of the current radius.
    int32_t Margin() const;

protected:
    // The owner's local rectangle (0, 0, w, h).
    gCRect OwnerRect() const;
    // The rectangles to draw of rect: rect minus the owner's rectangle when
    // knocked out (cut is set), else rect. The count.
    long Pieces(const gCRect& rect, bool cut, gCRect* out) const;
    // m_rcArea moved by the offset and, with the clip flag, cut to the owner.
    void PlaceArea();
    // m_pParentAlpha made from coverage (or dropped when nobody needs it),
    // then the layer shadows told: 0, or 5 without memory.
    template <class TFill> long KeepParentAlpha(TFill&& fill);
    // The mask made from the coverage kept at the last change, when it has
    // not been yet: 0, or 5 without memory.
    long MakePendingMask();

    std::unique_ptr<CRLE8> m_pMask;
    CPixel m_pxColour = CPixel(0xFF000000u);
    float m_rRadius = 7.0f;
    gCPoint m_ptOffset = gCPoint(8, 8);
    int32_t m_fClipToWidget = 0;
    int32_t m_fKnockout = 0;
    CMemBlockT<float> m_aLUTX;
    CMemBlockT<float> m_aLUTY;
    int32_t m_fInLayerShadow = 0;
    uint32_t m_nPendingCycle = 0xFFFFFFFFu;
    std::unique_ptr<CRLE8> m_pParentAlpha;
    gCArray<uint32_t> m_aDestContainerIDs;

private:
    // What the mask was last made from: the owner's size and coverage and
    // the settings that shape it. A pane redrawn with an unchanged outline
    // keeps its mask instead of blurring the same coverage again.
    struct SMaskSource
    {
        int32_t w = 0, h = 0, margin = 0, knockout = 0;
        float radius = 0.0f;
        gCPoint offset;
        gCRect owned;
        bool operator==(const SMaskSource& o) const
        {
            return w == o.w && h == o.h && margin == o.margin && knockout == o.knockout && radius == o.radius &&
                   offset == o.offset && owned == o.owned;
        }
    };
    // Whether the mask was made from this source and the picture's coverage
    // over it; without `image` the coverage is recorded instead.
    bool MaskMadeFrom(const SMaskSource& source, CImage* image) const;
    // False when the picture cannot be opened.
    bool RecordMaskSource(const SMaskSource& source, CImage* image);
    // The picture's alpha over `owned`, row by row.
    static bool CopyCoverage(const gCRect& owned, CImage* image, std::vector<uint8_t>& coverage);
    // The 16-bit work picture: the coverage at the margin, clear around it.
    static bool FillWork(CImage& work, const SMaskSource& source, const uint8_t* coverage);
    // The work picture blurred, knocked out by the coverage when asked, and
    // kept as the mask.
    long MaskFromWork(CImage& work, const SMaskSource& source, const uint8_t* coverage);
    // The few masks made last, each with the source and coverage it was
    // blurred from (CWidgetEffectShadow.cpp).
    struct SMadeMask;
    static std::deque<SMadeMask>& MadeMasks();
    // A copy of a mask made lately from this source and coverage (owners
    // drawn from one picture, a row of like buttons, share both), or null.
    static std::unique_ptr<CRLE8> MadeMaskCopy(const SMaskSource& source, const std::vector<uint8_t>& coverage);
    // The mask just made from them, kept for the next owner like it.
    static void KeepMadeMask(const SMaskSource& source, const std::vector<uint8_t>& coverage, const CRLE8& mask);
    SMaskSource m_MaskSource;
    std::vector<uint8_t> m_aMaskCoverage;
    // m_aMaskCoverage and m_MaskSource describe a mask not made yet.
    int32_t m_fMaskPending = 0;

    long DrawFromMask(const gCRect& rect, CImage* image, uint32_t op, CImage8* matte);
    long DrawFromTables(const gCRect& rect, CImage* image, uint32_t op, CImage8* matte);
    // The destination containers' mattes, each drawn through.
    long RenderThroughContainers(const gCRect& rect, CImage* image, uint32_t opacity);
};
