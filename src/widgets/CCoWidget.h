#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CWidget.h"

class CImNav;

// A widget that paints its whole area in one colour: laid over what lies
// beneath by the colour's alpha (blend mode 0), or combined with it by one
// of the layer mix modes 1 to 27. It is the base of every widget with a
// colour of its own, and the kind whose resource chunks carry render
// effects ('brde', 'ctot', 'glow', 'grdf', 'shad', built by
// CWidgetEffectConstructor).
//
// A colour drawn at a pass opacity o gets as its alpha the top byte of
// (o + 1) × (colour >> 8); an opaque blit draws it with alpha 255.
// Translucent colours go through the process-wide blend procedure of CPixel,
// which a window with transparency swaps while it draws.
class CCoWidget : public CWidget
{
public:
    // 'cowg'.
    static constexpr uint32_t kTypeID = 0x636F7767;

    CCoWidget() = default;
    ~CCoWidget() override;

    uint32_t TypeID() const override { return kTypeID; }

    // A new colour widget loaded from its resource; null on failure.
    [[nodiscard]] static CCoWidget* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] static CCoWidget* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);

    // A different colour is stored and the client area invalidated; redraw
    // runs the redraw pass either way. 0, or the pass's failure.
    virtual long SetClientColour(CPixel colour, long redraw);
    virtual CPixel GetClientColour() const { return m_pxClientColour; }
    virtual long BlendMode() const { return m_nBlendMode; }
    // As SetClientColour, for the mode.
    virtual long SetBlendMode(long mode, long redraw);

    long RenderArea(const gCRect& rect, CImage* image, uint32_t opacity) override;
    // 1 when the widget's opacity reaches its opaque threshold, whatever the
    // point and the colour.
    long OpaquePixel(gCPoint& point) override;
    // The overlap of the widget (from its top-left corner) and a plain mask
    // receives the colour's alpha (255 for an opaque blit). 0; 5 when the
    // mask cannot be locked.
    long GetAlpha(CImage8* mask) override;

    [[nodiscard]] long SetFromResData(gCFile* file) override;
    // 'colr' and the effect chunks; every other tag goes to CWidget's parser.
    [[nodiscard]] long ParseResData(uint32_t tag, gCMemFile* stream, CWidgetDataHolder* holder);

    // The colour as a pass at that opacity draws it: the alpha scaled by the
    // opacity, or forced to 255 for an opaque blit.
    static CPixel EffectiveColour(CPixel colour, uint32_t opacity, long opaqueBlit)
    {
        if (opaqueBlit)
            return CPixel(colour.Value() | 0xFF000000u);
        return CPixel((((opacity + 1) * (colour.Value() >> 8)) & 0xFF000000u) | colour.Colour());
    }

protected:
    // Paints the effective colour over a navigator's pixels by the mode (0:
    // laid over; 1 to 27: the mix mode; anything else paints nothing).
    static void PaintColour(CImNav& nav, CPixel colour, long mode);

    CPixel m_pxClientColour = CPixel(0xFFFFFFFFu);
    int32_t m_nBlendMode = 0;
};
