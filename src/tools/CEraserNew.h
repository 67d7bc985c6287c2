#pragma once
#include <cstdint>

#include "CToolBase.h"

// The eraser. On a paint layer it takes paint away cell by cell: first the
// paint's height, and only once that is used up the colour's alpha, the
// gloss and the metallicity by what is left of its amount, which also
// dries the cell. The amount follows a bell across the head that the
// softness leaves soft or flattens to a hard edge; pressure drives the
// weight, its strength. On a sticker layer it removes whole stickers
// instead and writes no paint.
//
// Threads: PutToSurface runs on the workers, reads only the tool's members
// and the head pair table and writes only its own cell; the sticker path
// runs on the calling thread.
class CEraserNew : public CToolBase
{
public:
    static constexpr uint32_t kSettingSoftness = 3000000055u;

    CEraserNew();

    void ResetTool() override;
    void SetupInputEffects() override;
    void CalcInputEffectsBeforeStrokeSegment() override;
    float ToolPixelSize(const CTabletPoint& point) override;
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    void SetupDerivedTool() override {}
    float SizeLowLimit() override { return 1.0f; }
    float SizeHighLimit() override { return 100.0f; }
    float ToolAdvance(float pixelSize) override { return pixelSize / 12.0f + 1.0f; }
    [[nodiscard]] long StrokeStart(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeMain(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeEnd(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long PutToSurface(CPaintCell& cell, long grain, const gCRPoint& position, float width,
                                    uint32_t coverage) override;
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;

    float m_rSoftness = 0.5f;
    // The head profile was last built for this softness; -1 until the
    // first segment builds it.
    float m_rSegSoftness = -1.0f;
    float m_rSegWeight = 0.5f;

private:
    // The amount at (x along, y across), shaped by the segment kind.
    float Amount(float x, float y, float width);
    // A segment on a sticker layer: the stickers under the head removed, the
    // drawn positions and the stroke length moved on. Always 2.
    long StickerSegment(CLayerNavs* navs, gCRect& area);
};
