#pragma once
// Copies of the airbrush's and the watercolour's per-cell loops as they
// stood before their rows were restructured for speed, on one thread. The
// tests run these beside the tools at several worker counts and compare
// every value written, bit for bit.
#include "CAirBrushNew.h"
#include "CWaterColour.h"

class CReferenceAirBrush : public CAirBrushNew
{
public:
    [[nodiscard]] long StrokeMain(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeEnd(CLayerNavs* navs, gCRect& area) override { return StrokeMain(navs, area); }

private:
    void Spot(CLayerNavs* navs, const gCRect& rc, float r, float s, float c, float G, float I);
    void Spatter(CLayerNavs* navs, float X, float Y, float r, float s, float c, float G, float I);
};
