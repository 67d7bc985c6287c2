#pragma once
#include <cstdint>

#include "CPixel.h"

// The tracing sheet's pixel for the drawing loops: the same bytes as
// CTracingManager::SheetOverWeighted, without branches on the channels,
// which vary too unpredictably in a photograph for branches to pay.
namespace tracingsheet
{
// CPixel::Step, branch-free.
[[gnu::always_inline]] inline uint32_t StepTo(uint32_t from, uint32_t to, uint32_t w)
{
    const int32_t d = int32_t(to) - int32_t(from);
    const int32_t sign = d >> 31;
    const auto t = int32_t((uint32_t((d ^ sign) - sign) * w + 127) >> 8);
    return uint32_t(int32_t(from) + ((t ^ sign) - sign));
}

[[gnu::always_inline]] inline CPixel SheetOver(CPixel painting, CPixel sample, uint32_t weight256)
{
    // The picture never shows more than 120 of 255 on the sheet; white
    // toward the sample only ever steps down.
    const uint32_t a = CPixel::Weight((sample.A() * 121) >> 8);
    const uint32_t r = 255 - (((255 - sample.R()) * a + 127) >> 8), g = 255 - (((255 - sample.G()) * a + 127) >> 8),
                   b = 255 - (((255 - sample.B()) * a + 127) >> 8);
    return CPixel((painting.Value() & 0xFF000000u) | StepTo(painting.R(), r, weight256) << 16 |
                  StepTo(painting.G(), g, weight256) << 8 | StepTo(painting.B(), b, weight256));
}
} // namespace tracingsheet
