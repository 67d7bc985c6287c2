/*
 * Paints a widget's area in one colour and loads that colour and its render effects from resource
 * chunks. A render pass first folds the pass opacity into the colour's alpha, then PaintColour
 * chooses between a mix-mode loop, a plain fill and a per-pixel blend. The setters store the new
 * value before they invalidate, and run the redraw pass only when asked. Loading hands the chunks
 * to ParseResData, which leaves unknown tags to CWidget.
 */
#include "CCoWidget.h"

#include <algorithm>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayerMix.h"
#include "CWidgetEffectConstructor.h"
#include "WidgetResData.h"

using widgetres::Tag;

CCoWidget::~CCoWidget() = default;

CCoWidget* CCoWidget::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CCoWidget>(id, file, index);
}

CCoWidget* CCoWidget::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CCoWidget>(name, file, index);
}

long CCoWidget::SetClientColour(CPixel colour, long redraw)
{
    // The whole value is compared, alpha included, so a change of transparency alone also
    // invalidates.
    if (colour.Value() != m_pxClientColour.Value())
    {
        m_pxClientColour = colour;
        (void)InvalidateClient(0); // the colour is stored whatever the repaint finds
    }
    return redraw ? PassRedraw() : 0;
}

long CCoWidget::SetBlendMode(long mode, long redraw)
{
    if (mode != m_nBlendMode)
    {
        m_nBlendMode = int32_t(mode);
        (void)InvalidateClient(0);
    }
    if (redraw)
        (void)PassRedraw();
    return 0;
}

void CCoWidget::PaintColour(CImNav& nav, CPixel colour, long mode)
{
    if (mode != 0)
    {
        // The mode's own loop, with the colour as the top and the pixels as
        // both the bottom and the destination. Beyond 27 there is no mode.
        if (mode > 0 && mode < CLayerMix::kMixModeCount)
            (void)CLayerMix::Mix(&nav, colour, &nav, CLayerMix::EMixMode(mode)); // the navigator is locked
        return;
    }
    // At alpha 255 nothing beneath shows through, so the pixels can be overwritten without being
    // read.
    if (colour.A() == 255)
    {
        nav.Fill(colour);
        return;
    }
    // The procedure is fetched once, so the whole area is blended by the one installed when
    // painting began.
    const CPixel::BlendProcType blend = CPixel::m_pBlendProc;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
    {
        CPixel* row = nav.Row(y);
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            blend(&row[x], colour);
    }
}

long CCoWidget::RenderArea(const gCRect& rect, CImage* image, uint32_t opacity)
{
    if (opacity == 0)
        return 0;
    CImNav nav(image, &rect);
    if (!nav.IsLocked())
        return 5;
    // 0x80FF0000 at opacity 127 is painted as 0x40FF0000: 128 × 0x80FF00 has 0x40 as its top byte.
    // At opacity 255 the alpha stays 0x80.
    PaintColour(nav, EffectiveColour(m_pxClientColour, opacity, OpaqueBlit()), m_nBlendMode);
    return 0;
}

long CCoWidget::OpaquePixel(gCPoint&)
{
    return Opacity() >= OpaqueThreshold() ? 1 : 0;
}

long CCoWidget::GetAlpha(CImage8* mask)
{
    // A missing, empty or compressed mask is left alone and reported as success, not as an error.
    if (!mask || !mask->HasPixels() || mask->IsCompressed())
        return 0;
    // A 100×40 widget and a 64×64 mask share 64×40; the mask's lower 24 rows keep their values.
    const gCRect overlap(0, 0, std::min(Width(), mask->GetWidth()), std::min(Height(), mask->GetHeight()));
    if (overlap.IsEmpty())
        return 0;
    CImNav8 nav(mask, &overlap);
    if (!nav.IsLocked())
        return 5;
    nav.Fill(uint8_t(OpaqueBlit() ? 255 : m_pxClientColour.A()));
    return 0;
}

long CCoWidget::SetFromResData(gCFile* file)
{
    CWidgetDataHolder holder;
    return widgetres::ReadWidgetBlock(*this, file, holder, [&](uint32_t tag, gCMemFile* stream)
                                      { return ParseResData(tag, stream, &holder); });
}

long CCoWidget::ParseResData(uint32_t tag, gCMemFile* stream, CWidgetDataHolder* holder)
{
    struct SEffect
    {
        uint32_t tag;
        const char16_t* failure;
    };
    // The table ties an effect's tag to its failure message. The same tag goes on to the
    // constructor, so a new effect needs a row here as well as support there.
    static const SEffect kEffects[] = {
        {Tag("brde"), u"Widget border effect failed."},   {Tag("ctot"), u"Widget cutout effect failed."},
        {Tag("glow"), u"Widget glow effect failed."},     {Tag("grdf"), u"Widget gradient effect failed."},
        {Tag("shad"), u"Widget shadow effect failed."},
    };
    if (tag == Tag("colr"))
    {
        int32_t v = 0;
        if (long r = widgetres::ReadInt(stream, v, u"CoWidget colr."))
            return r;
        m_pxClientColour = CPixel(uint32_t(v));
        return 0;
    }
    for (const SEffect& effect : kEffects)
        if (effect.tag == tag)
        {
            if (CWidgetEffectConstructor::ConstructEffect(tag, this, stream))
                return 0;
            ReportError(24, gCString(effect.failure));
            return 23;
        }
    return CWidget::ParseResData(tag, stream, holder);
}
