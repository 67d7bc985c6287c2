/*
 * Each class derives from the real tool and overrides its virtual stroke calls, so a test can set
 * up and drive either one through a reference to the base tool. Settings, tool head and random
 * state are the inherited ones; only the laying of paint is replaced. The stroke calls lead to
 * StrokeMain, and two public entries let single stages be compared without a whole stroke.
 */
#pragma once
// Copies of the airbrush's and the watercolour's per-cell loops as they
// stood before their rows were restructured for speed, on one thread. The
// tests run these beside the tools at several worker counts and compare
// every value written, bit for bit.
#include "CAirBrushNew.h"
#include "CWaterColour.h"

// Class-wide state such as m_rLastBuildHard is shared with CAirBrushNew, so the tests reset it
// before each run to have the tables built afresh.
class CReferenceAirBrush : public CAirBrushNew
{
public:
    [[nodiscard]] long StrokeMain(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeEnd(CLayerNavs* navs, gCRect& area) override { return StrokeMain(navs, area); }

private:
    void Spot(CLayerNavs* navs, const gCRect& rc, float r, float s, float c, float G, float I);
    void Spatter(CLayerNavs* navs, float X, float Y, float r, float s, float c, float G, float I);
};

class CReferenceWaterColour : public CWaterColour
{
public:
    [[nodiscard]] long StrokeStart(CLayerNavs* navs, gCRect& area) override { return StrokeMain(navs, area); }
    [[nodiscard]] long StrokeMain(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeEnd(CLayerNavs* navs, gCRect& area) override { return StrokeMain(navs, area); }

private:
    [[nodiscard]] long BlurPaintWellH(const gCRect& square, int32_t first, int32_t count);
    [[nodiscard]] long BlurPaintWellV(const gCRect& square, int32_t first, int32_t count);
    bool Wet(CPaintCellNav& layer, int32_t x, int32_t y) const;
    bool SeepSide(CPaintCellNav& layer, const SBlob& blob, const gCRect& rect, CImNav16& map, int side, int32_t k);
    void BuildDiffuseMap(CLayerNavs* navs, const SBlob& blob, const gCRect& rect, CImNav16& map);
    void NormalizeDiffuseMap(const SBlob& blob);
    [[nodiscard]] long SampleBlob(CLayerNavs* navs, const SBlob& blob, const gCRect& rect, int32_t firstWellRow,
                                  int32_t wellRows);
    bool LayPaint(CPaintCell& cell, const CPaintCell& source, float K, float L, float M, float Ie, bool preserve,
                  CPixel paper) const;
    [[nodiscard]] long DiffuseBlob(CLayerNavs* navs, const SBlob& blob, const gCRect& rect, int32_t firstRow,
                                   int32_t rows);
    void PaperExtents(CLayerNavs* navs, const SBlob& blob, const gCRect& rect);

public:
    // Opens the private growth to tests. They pass a locked map spanning the blob's mapFirst and
    // mapSide square, and a rect clipped to the document that is not empty.
    void ReferenceDiffuseMap(CLayerNavs* navs, const SBlob& blob, const gCRect& rect, CImNav16& map)
    {
        BuildDiffuseMap(navs, blob, rect, map);
    }
    // Answers 0 on success; the extents are read from m_segEnd, whose minimum and maximum the test
    // first sets to 999999999 and 0.
    long ReferencePaperExtents(CLayerNavs* navs, const gCRect& area, float size, long rowOffset, long rows,
                               long shift);
};
