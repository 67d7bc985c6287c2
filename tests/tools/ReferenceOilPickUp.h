#pragma once

#include "COilPaintNew.h"

// The oil brush taking paint up from the canvas as it did before that was
// made faster: each head cell's four canvas cells read and blended just
// before the head cell mixes them. Everything else is the brush itself.
class CReferenceMixOilBrush : public COilPaintNew
{
public:
    void MixFromSurface(CLayerNavs* navs) override;
};
