#pragma once
#include <cstdint>

#include "CImageCodecService.h"

class CImageBase;

// Encoded image bytes (a PNG, a JPEG, …) decoded by the platform's codec
// service straight into an image of 8, 16 or 32 bits, which takes the
// picture's size. Fully transparent 32-bit pixels come out as 0, whatever
// colour the file kept for them, as every decoded image of the system does,
// unless the caller asks to keep it: pictures that carry other values than
// colour in their pixels store them whatever the alpha.
class CImageDecoder
{
public:
    // 0; 16 when the bytes are no picture the service can read or the image
    // cannot take it (another depth, no memory). The resolution is filled
    // when both pointers are given and the picture has one.
    [[nodiscard]] static long Decode(const void* bytes, uint64_t size, CImageBase& image,
                                     CImageCodecService::SResolution* resolution = nullptr,
                                     int32_t* hasResolution = nullptr, bool keepTransparentColour = false);
    // As Decode, for a picture that may have at most `mostPixels` pixels: a
    // larger one is refused with 16 before anything is decoded when its
    // header tells its size ahead, and before its pixels are laid otherwise.
    // For small pictures (icons, thumbnails) that a file of a few kilobytes
    // could otherwise declare hundreds of megabytes of.
    [[nodiscard]] static long DecodeAtMost(const void* bytes, uint64_t size, CImageBase& image, int64_t mostPixels);
};
