#pragma once
#include <cstdint>

#include "CWidgetEffectShadow.h"
#include "PixelGlow.h"

// A shadow that adds light instead of darkening: the same area, tables and
// mask, each pixel brightened by Add and left opaque. It has no destination
// containers and no matte.
class CWidgetEffectGlow : public CWidgetEffectShadow
{
public:
    // 'glfx'.
    static constexpr uint32_t kTypeID = 0x676C6678;

    // Opaque yellow, radius 10, no offset, opacity 100.
    CWidgetEffectGlow();
    ~CWidgetEffectGlow() override;

    uint32_t TypeID() const override { return kTypeID; }
    long RenderEffect(const gCRect& rect, CImage* image, uint32_t opacity) override;

    // The glow's pixel operation (strength 0 to 512). Inline, and the
    // formula lives in the image library, because the light previews of the
    // generators draw their globes with it without linking the toolkit.
    static void Add(CPixel* pixel, CPixel colour, long strength) { AddGlow(pixel, colour, strength); }

private:
    long GlowFromMask(const gCRect& rect, CImage* image, uint32_t strength);
    long GlowFromTables(const gCRect& rect, CImage* image, uint32_t strength);
};
