#pragma once
#include <cstdint>

#include "CToolBase.h"

class CPaperGrain;

// The glitter tube. At every stroke point it scatters flakes over an oval
// around the point, denser at the centre and pushed along the spray by the
// stylus tilt, and paints each straight into the layer's cells: small
// squares, discs, beads or irregular blobs of the current colour (or the
// tracing image's under them), varied in hue, saturation and lightness,
// with full gloss and a relief of their own. Squares and discs are little
// tilted planes resting on the relief beneath; beads and blobs are domes.
//
// Every draw comes from the tool's own generator, which the engine seeds
// with the stroke number, in a fixed order: the same stroke number,
// settings and points give the same glitter. So the spray runs on the
// interface thread alone.
class CGlitterGun : public CToolBase
{
public:
    static constexpr uint32_t kSettingFlakeSize = 3000000060u;
    static constexpr uint32_t kSettingFlakeShape = 3000000061u;
    static constexpr uint32_t kSettingColourVariation = 3000000062u;
    // The text list and the images of the five shapes.
    static constexpr int32_t kShapeList = 50100;
    static constexpr int32_t kShapeImages = 50105;

    enum : int32_t
    {
        kSquare = 0,
        kRound = 1,
        kBead = 2,
        kBlob = 3,
        kMixed = 4,
    };

    CGlitterGun();

    void ResetTool() override;
    void SetupInputEffects() override;
    void CalcInputEffectsBeforeStrokeSegment() override;
    float ToolPixelSize(const CTabletPoint& point) override;
    void LoadToolHead() override {}
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    float CursorRotation(const CTabletPoint& point) override;
    void SetupDerivedTool() override {}
    float SizeLowLimit() override { return 5.0f; }
    float SizeHighLimit() override { return 140.0f; }
    float ToolAdvance(float pixelSize) override { return 0.0625f * pixelSize + 1.0f; }
    long ContinuousFlow() const override { return 1; }
    [[nodiscard]] long StrokeStart(CLayerNavs* navs, gCRect& area) override;
    // One spray; 2, the tool drew it itself.
    [[nodiscard]] long StrokeMain(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeEnd(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long PutToSurface(CPaintCell&, long, const gCRPoint&, float, uint32_t) override { return 0; }
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;

    // The plane a flake rests on, from the heights of its corners (those
    // on the canvas count), its radius and the largest grain term under
    // them: the corner heights become the plane's. False when the flake is
    // not laid: no corner on the canvas, or too tall for the height.
    static bool FlakePlane(int64_t (&heights)[4], const bool (&onCanvas)[4], float radius, int64_t grain);

    // The radius in pixels of the flakes of the current segment.
    float FlakeRadius() const { return m_rSegFlakeSize * 5.2f + 1.6f; }

    // Kept only in the tool data.
    float m_rReserved = 0.0f;
    float m_rFlakeSize = 0.25f;
    float m_rColourVariation = 0.0f;
    int32_t m_nFlakeShape = kSquare;
    float m_rSegFlakeSize = 0.25f;
    float m_rSegColourVariation = 0.0f;
    float m_rSegDensity = 0.5f;

    // The attempts the last spray made, for the benches and the tests.
    long m_nLastAttempts = 0;

private:
    struct SSpray;
    struct SFlake;
    // The spray's size, tilt, direction, box and working rectangle.
    void SprayArea(SSpray& spray);
    // The flakes' rectangle into the canvas's dirty area and the area to
    // render.
    void MarkDirty(const SSpray& spray, gCRect& area);
    // One flake attempt: its draws, tests and painting.
    [[nodiscard]] long Attempt(CLayerNavs* navs, SSpray& spray);
    // The heights of the flake's corners on the relief beneath; false when
    // the flake is skipped.
    bool CornerHeights(CLayerNavs* navs, const SSpray& spray, SFlake& flake);
    CPixel FlakeColour(const SFlake& flake);
    [[nodiscard]] long PaintFlake(CLayerNavs* navs, const SSpray& spray, const SFlake& flake, CPixel colour,
                                  int32_t shape);
    // A 16-bit draw and a fraction draw of the tool's generator.
    uint32_t Draw16() { return m_Random.Next() & 0xFFFFu; }
    float DrawFraction() { return m_Random.NextReal(); }
};
