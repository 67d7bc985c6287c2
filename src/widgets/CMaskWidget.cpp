// The mask widget's mask: who owns it, setting it from a mask or a frame,
// fitting it to the widget, and loading it from the widget's resource; its
// drawing and hit test follow.
#include "CMaskWidget.h"

#include <memory>

#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayerMix.h"
#include "CWidgetEffectBase.h"
#include "CWidgetPicture.h"
#include "PictureDraw.h"
#include "gCImageList8.h"

// The compression chunk's message names the image widget, as the resources
// have always been reported.
const widgetres::SPictureWords CMaskWidget::kWords = {
    u"MaskWidget imag.",
    u"MaskWidget imsh.",
    u"ImWidget imcm.",
    u"MaskWidget imls.",
    u"MaskWidget imlx.",
    u"MaskWidget stim.",
    u"MaskWidget image load.",
    u"MaskWidget image load failed!",
    u"MaskWidget assign image failed.",
    u"MaskWidget image list load failed!",
    u"MaskWidget assign image list failed.",
    u"MaskWidget change image idx failed.",
};

CMaskWidget::~CMaskWidget()
{
    Picture().Destroy();
}

// The same helper as the image widget's, here for 8-bit masks and their lists. The ownership flag
// belongs to the mask pointer, so neither should be changed without the other.
CWidgetPicture<CImage8, gCImageList8> CMaskWidget::Picture()
{
    return {m_imMask, m_fOwnsMask, m_pMaskList};
}

CMaskWidget* CMaskWidget::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CMaskWidget>(id, file, index);
}

CMaskWidget* CMaskWidget::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CMaskWidget>(name, file, index);
}

long CMaskWidget::ResizeAroundImage(long redraw)
{
    return Picture().ResizeAround(*this, redraw);
}

long CMaskWidget::SetImage(CImage8* mask, long resize, long redraw)
{
    return Picture().Set(*this, mask, resize, redraw);
}

long CMaskWidget::SetImageList(gCImageList8* list)
{
    return Picture().SetList(list);
}

long CMaskWidget::SetImage(long index, long resize, long redraw)
{
    // The index goes to the helper as it is and is not remembered here, because ImageIndex asks
    // the list.
    return Picture().SetFrame(*this, index, resize, redraw);
}

long CMaskWidget::AdvanceFrame(long resize, long redraw)
{
    return Picture().Advance(*this, resize, redraw);
}

long CMaskWidget::MakeContents()
{
    if (!m_imMask)
        return 0;
    CImNav8 nav(m_imMask);
    if (!nav.IsLocked())
        return 5;
    // A mask holds coverage only, so just the colour's alpha is used: 0x80FF0000 fills it with
    // 0x80.
    nav.Fill(uint8_t(m_pxClientColour.A()));
    return 0;
}

long CMaskWidget::CompressImage()
{
    return Picture().Compress();
}

long CMaskWidget::DecompressImage()
{
    return Picture().Decompress();
}

long CMaskWidget::ImageIndex() const
{
    // The answer is the list's current index, not a value kept by this widget, so it can change
    // without a call to SetImage here.
    return m_pMaskList ? m_pMaskList->GetCurrentIndex() : 0;
}

long CMaskWidget::SetStretchImageOnSet(long flag)
{
    m_fStretchImageOnSet = flag ? 1 : 0;
    return 0;
}

long CMaskWidget::Compressed() const
{
    return m_imMask && m_imMask->IsCompressed() ? 1 : 0;
}

long CMaskWidget::AlphaChanged(long redraw)
{
    return CWidgetPicture<CImage8, gCImageList8>::AlphaFollows(*this, redraw);
}

long CMaskWidget::SizeChanged()
{
    return Picture().Fit(*this);
}

// Chooses one of four ways to paint: a solid fill for opaque blit, the colour widget's drawing
// without a mask, a layer mix for a non-zero blend mode, and plain blending otherwise. The order
// matters, as opaque blit wins over both the mask and the blend mode.
long CMaskWidget::RenderArea(const gCRect& rect, CImage* image, uint32_t opacity)
{
    if (opacity == 0)
        return 0;
    picturedraw::STarget target(image, rect);
    if (!target.nav.IsLocked())
        return 5;
    const uint32_t colour = m_pxClientColour.Value();
    if (OpaqueBlit())
    {
        // The whole target area is filled; mask, opacity and the colour's own alpha play no part.
        target.nav.Fill(CPixel(colour | 0xFF000000u));
        return 0;
    }
    if (!m_imMask)
        return CCoWidget::RenderArea(rect, image, opacity);
    CPictureRows<CImage8> rows(m_imMask, target.area);
    if (!rows.IsOpen())
        return 5;
    const gCRect& part = rows.Area();
    const int32_t w = part.Width(), h = part.Height();
    // Multiplying an alpha by k leaves the opacity-scaled weight in the top byte. At opacity 127,
    // k is 0x800000 and alpha 128 gives 0x40000000, a weight of 64. Opacity must stay within 255
    // to keep the product in 32 bits.
    const uint32_t k = (opacity + 1) << 16;
    const uint32_t rgb = colour & 0x00FFFFFFu;
    // The colour's alpha scaled by the coverage m: ((colour >> 8) × (m + 1))
    // >> 24.
    auto alphaOf = [colour](uint32_t m) { return ((colour >> 8) * (m + 1)) >> 24; };
    if (m_nBlendMode != 0)
    {
        // The mode is checked against the table's range before the cast. A mode outside it yields
        // no function, and then nothing is painted.
        const CLayerMix::MixFunction mix =
            m_nBlendMode > 0 && m_nBlendMode < CLayerMix::kMixModeCount
                ? CLayerMix::GetMixFunction(CLayerMix::EMixMode(m_nBlendMode))
                : nullptr;
        if (!mix)
            return 0;
        for (int32_t y = 0; y < h; ++y)
        {
            CPixel* d = target.At(part, y);
            const unsigned char* m = rows.Row(y);
            for (int32_t x = 0; x < w; ++x)
            {
                // The test below asks whether the top byte is at least 1. Pixels with a weight of
                // 0 are skipped and keep what the target held.
                const uint32_t t = alphaOf(m[x]) * k;
                // Coverage and opacity together are the strength of the mode.
                if (t > 0xFFFFFFu)
                    d[x] = mix(CPixel((t & 0xFF000000u) | rgb), d[x]);
            }
        }
        return 0;
    }
    // The policy arrives as a type, so the loops are compiled for each policy and need no choice
    // of blend per pixel.
    picturedraw::WithBlend(
        [&](auto policy)
        {
            using TBlend = decltype(policy);
            for (int32_t y = 0; y < h; ++y)
            {
                CPixel* d = target.At(part, y);
                const unsigned char* m = rows.Row(y);
                for (int32_t x = 0; x < w; ++x)
                {
                    // Full coverage of 255 keeps the colour's alpha, and coverage 0 gives 0. In
                    // between, coverage 127 on alpha 128 gives 64 when the colour is black.
                    const uint32_t a = alphaOf(m[x]);
                    // The pixel carries its alpha before opacity, while the last argument carries
                    // the weight with opacity included.
                    picturedraw::Put<TBlend>(&d[x], CPixel(a << 24 | rgb), a * k);
                }
            }
        });
    return 0;
}

long CMaskWidget::OpaquePixel(gCPoint& point)
{
    return Picture().Opaque(OpaqueThreshold(), point);
}

long CMaskWidget::GetAlpha(CImage8* alpha)
{
    return Picture().Alpha(*this, alpha);
}

long CMaskWidget::EffectChanged(CWidgetEffectBase* effect, long redraw)
{
    // Effects see an image of the colour shaped by the mask.
    const uint32_t rgb = m_pxClientColour.Colour();
    return Picture().EffectFollows(
        *this, effect, redraw,
        [rgb](CImage8* mask, std::unique_ptr<CImage>& shaped) -> CImage*
        {
            // The whole mask is converted, not just the part being redrawn.
            const gCRect bounds = CPictureRows<CImage8>::Bounds(mask);
            shaped.reset(new CImage(bounds.Width(), bounds.Height()));
            CPictureRows<CImage8> rows(mask, bounds);
            // A failed image or unreadable mask answers null, so no half-built picture is handed
            // on.
            if (!shaped || !shaped->HasPixels() || !rows.IsOpen())
                return nullptr;
            CImNav out(shaped.get());
            if (!out.IsLocked())
                return nullptr;
            for (int32_t y = 0; y < rows.Area().Height(); ++y)
            {
                const unsigned char* m = rows.Row(y);
                CPixel* o = out.Row(y);
                // Coverage becomes the pixel's alpha: coverage 0x40 with an rgb of 0x00FF0000
                // gives 0x40FF0000.
                for (int32_t x = 0; x < rows.Area().Width(); ++x)
                    o[x] = CPixel(uint32_t(m[x]) << 24 | rgb);
            }
            // The caller's unique_ptr owns the image, so this pointer is valid only as long as
            // that holds it.
            return shaped.get();
        });
}

long CMaskWidget::SetFromResData(gCFile* file)
{
    CMaskWidgetDataHolder holder;
    // The callback passes this holder on, so that the chunks of the whole block gather in one
    // place before LoadPicture uses them.
    if (long r = widgetres::ReadWidgetBlock(*this, file, holder, [&](uint32_t tag, gCMemFile* stream)
                                            { return ParseResData(tag, stream, &holder); }))
        return r;
    return widgetres::LoadPicture<CImage8, gCImageList8>(*this, holder, file, kWords);
}

long CMaskWidget::ParseResData(uint32_t tag, gCMemFile* stream, CMaskWidgetDataHolder* holder)
{
    CMaskWidgetDataHolder scratch;
    bool known = false;
    // A null holder is allowed: the chunk is still parsed, but into scratch. Tags that are not
    // picture chunks leave known false and go on to the colour widget's parser with the holder as
    // it was given.
    const long r = widgetres::ParsePictureChunk(tag, stream, holder ? *holder : scratch, kWords, known);
    return known ? r : CCoWidget::ParseResData(tag, stream, holder);
}
