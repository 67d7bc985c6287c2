#pragma once
#include "CImage.h"

// A 32-bit image over pixel memory that belongs to someone else (a filter
// plug-in's buffer): it never frees, resizes or compresses that memory.
// Every other operation is the base class's.
class CImWrapper : public CImage
{
public:
    // Rows of width × 4 bytes, unpadded, starting at `pixels`.
    CImWrapper(int32_t width, int32_t height, void* pixels);
    // Forgets the memory first, so the base destructor does not free it.
    ~CImWrapper() override;

    void DestroySurface() override {}
    long SetSize(int32_t, int32_t) override { return 0; }
    using CImage::SetSize;
    long Compress() override { return 0; }
};
