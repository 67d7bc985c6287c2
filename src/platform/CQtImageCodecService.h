#pragma once
#include "CImageCodecService.h"

// The image services through Qt: decoding and encoding with Qt's image
// readers and writers (PNG, JPEG, GIF, BMP, TIFF and WebP, as the installed
// plug-ins offer them) and drawing into a QPainter. Decoding and encoding
// need no application object and may run on any thread.
class CQtImageCodecService : public CImageCodecService
{
public:
    // Lets Qt decode pictures of up to 4 GB of pixels (its own limit is
    // 256 MB, less than one large painting layer). Process-wide.
    CQtImageCodecService();

    // The resolution of a picture counts as carried when it differs from
    // what Qt gives a picture without one (96 dots per inch).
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
};
