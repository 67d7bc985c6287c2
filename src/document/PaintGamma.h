#pragma once
#include "CPixel.h"

// The gamma 1.7 table that every compositing of paint passes to the blend
// procedures and that painting an image onto cells uses. Made on first use,
// safely from any thread; the same object for the life of the process.
// Inline, so that a user reading it for every cell pays a check that it is
// made rather than a call.
CPixel::CGammaTable MakePaintGammaTable();
inline const CPixel::CGammaTable& PaintGammaTable()
{
    // A function-local static: the language makes its first construction
    // race-free, and workers compositing rows may be the first to ask.
    static const CPixel::CGammaTable table = MakePaintGammaTable();
    return table;
}
