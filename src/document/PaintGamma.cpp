/*
 * Builds the table from which PaintGammaTable initialises its one static copy.
 */
#include "PaintGamma.h"

namespace
{
constexpr double kPaintGamma = 1.7;
}

CPixel::CGammaTable MakePaintGammaTable()
{
    CPixel::CGammaTable table{};
    table.SetGamma(kPaintGamma);
    return table;
}
