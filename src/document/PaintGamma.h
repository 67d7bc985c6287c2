#pragma once
#include "CPixel.h"

// The gamma 1.7 table that every compositing of paint passes to the blend
// procedures and that painting an image onto cells uses. Made on first use,
// safely from any thread; the same object for the life of the process.
const CPixel::CGammaTable& PaintGammaTable();
