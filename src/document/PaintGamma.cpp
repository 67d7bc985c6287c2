#include "PaintGamma.h"

namespace
{
constexpr double kPaintGamma = 1.7;
}

const CPixel::CGammaTable& PaintGammaTable()
{
    // A function-local static: the language makes its first construction
    // race-free, and workers compositing rows may be the first to ask.
    static const CPixel::CGammaTable table = []
    {
        CPixel::CGammaTable t{};
        t.SetGamma(kPaintGamma);
        return t;
    }();
    return table;
}
