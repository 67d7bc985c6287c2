#pragma once
#include <cstdint>
#include <memory>

#include "CPixel.h"
#include "CWidgetEffectBase.h"

class CImage8;
class CImageBase;

// A texture tiled over the owner from its centre, or a plain colour,
// combined with the image through one of the 28 layer mix modes: gloss and
// tint overlays of controls and panels. A 32-bit texture gives colour and
// alpha; an 8-bit one weights the effect's colour. A shaped owner's alpha
// is kept at its size, so the paint stays inside its shape.
//
// The texture is the effect's own and deleted when replaced or with the
// effect, unless it is a shared image of the application's image pool.
class CWidgetEffectTexture : public CWidgetEffectBase
{
public:
    // 'txtr'.
    static constexpr uint32_t kTypeID = 0x74787472;

    // No texture, opaque yellow, mode 5 (Multiply), opacity 255.
    CWidgetEffectTexture();
    ~CWidgetEffectTexture() override;

    uint32_t TypeID() const override { return kTypeID; }
    long RenderEffect(const gCRect& rect, CImage* image, uint32_t opacity) override;
    long WidgetChanged() override;
    long WidgetChanged(CImage* image) override;

    // The previous texture goes unless shared; an owner recomputes the
    // effect (its answer).
    long SetTexture(CImageBase* texture, long redraw);
    CImageBase* Texture() const { return m_pTexture; }
    long SetColour(CPixel colour, long redraw);
    CPixel Colour() const { return m_pxColour; }
    // Stores the mode (a mode outside 0 to 27 is drawn as 0, Over); an owner
    // repaints.
    long SetBlendMode(long mode, long redraw);
    long BlendMode() const { return m_nBlendMode; }
    const CImage8* Shape() const { return m_pShape.get(); }

private:
    void DropTexture();

    std::unique_ptr<CImage8> m_pShape;
    CImageBase* m_pTexture = nullptr;
    CPixel m_pxColour = CPixel(0xFFFFFF00u);
    int32_t m_nBlendMode = 5;
};
