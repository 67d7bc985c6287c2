#pragma once
#include "CImageCodecService.h"

// The image services through Qt: decoding and encoding with Qt's image
// readers and writers (PNG, JPEG, GIF, BMP, TIFF and WebP, as the installed
// plug-ins offer them) and drawing into a QPainter. Decoding and encoding
// need no application object and may run on any thread.
class CQtImageCodecService : public CImageCodecService
{
public:
    // Lets Qt's decoders allocate up to one layer of the largest painting
    // (2^28 pixels at up to 8 bytes; Qt's own limit, 256 MB, is less than a
    // large layer). Process-wide.
    CQtImageCodecService();

    // A picture stored with colours weighted by alpha is divided back
    // truncating, c × 255 / a. The resolution of a picture counts as
    // carried when it differs from what Qt gives a picture without one (96
    // dots per inch). 16, before decoding, for a picture whose declared
    // size is over 32767 pixels on a side or 2^28 pixels, or would cost more
    // than 256 MB and 4096 bytes of pixels per byte of the file, and for PNG
    // data with a text, profile or other ancillary chunk longer than the
    // data or than 16 MB.
    long Decode(const void* data, uint64_t size, CDecodeTarget& target, SResolution* resolution,
                int32_t* hasResolution) override;
    long Encode(const SPixels& pixels, const char* mimeType, int32_t quality,
                const SResolution& resolution, CByteSink& sink) override;
    // The context is a QPainter*.
    long DrawImage(void* context, const SPixels& pixels, int32_t x, int32_t y) override;

    // One entry per MIME type that Qt's readers (writers) support, in Qt's
    // order; description and extensions come from the MIME database (empty
    // for a type it does not know). The platform has no Mac
    // file type codes: 0 throughout.
    std::vector<SImageType> ReadableTypes() override;
    std::vector<SImageType> WritableTypes() override;
    // The format Qt's readers detect from the bytes' signature.
    gCString MimeTypeOf(const void* data, uint64_t size) override;
    // The size Qt's reader finds in the header, the frame an MNG header
    // declares, and for GIF the larger of its logical screen and first
    // frame (the decoder allocates both); sides over 2^31 - 1 tell as that.
    bool DeclaredSize(const void* data, uint64_t size, int32_t* width, int32_t* height) override;
};
