#pragma once
#include "CImage24.h"

// A 24-bit image over pixel memory that belongs to someone else: rows at
// this depth's own padded stride. It never frees or resizes that memory.
class CIm24Wrapper : public CImage24
{
public:
    CIm24Wrapper(int32_t width, int32_t height, void* pixels);
    // Forgets the memory first, so the base destructor does not free it.
    ~CIm24Wrapper() override;

    void DestroySurface() override {}
    long SetSize(int32_t, int32_t) override { return 0; }
    using CImage24::SetSize;
};
