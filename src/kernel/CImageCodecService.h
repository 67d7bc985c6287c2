#pragma once
#include <cstdint>
#include <vector>

#include "gCString.h"

// The platform's image services: decoding and encoding image files, and
// drawing a block of pixels into a window's drawing context, and the lists of
// image formats the platform reads and writes. Current() never
// answers null: until a platform service is installed it is a built-in
// headless one (CHeadlessImageCodecService) that decodes nothing, records what
// it is asked to encode and draw, and encodes nothing. The installed service
// must outlive its use; Install(nullptr) goes back to the built-in one.
// Decoding and encoding may run on any thread; drawing on the main thread.
class CImageCodecService
{
public:
    // Pixels in memory, rows top down, each nRowBytes long. 32 bits: words
    // with alpha in the top byte, then red, green, blue, colours straight (not
    // multiplied by alpha). 8 bits: grey without alpha. 16 bits: grey in
    // native 16-bit words.
    struct SPixels
    {
        void* pPixels = nullptr;
        int32_t nWidth = 0;
        int32_t nHeight = 0;
        int32_t nRowBytes = 0;
        int32_t nBitsPerPixel = 0;
    };

    // Where a decoded picture goes: asked once, with the picture's size, for
    // the memory to fill and its depth. Answering false ends the decoding.
    class CDecodeTarget
    {
    public:
        virtual ~CDecodeTarget();
        virtual bool Prepare(int32_t width, int32_t height, SPixels& pixels) = 0;
    };

    // Where encoded bytes go, in order. Answering false ends the encoding.
    class CByteSink
    {
    public:
        virtual ~CByteSink();
        virtual bool Put(const void* bytes, uint64_t count) = 0;
    };

    // Dots per inch.
    struct SResolution
    {
        double rHorizontal = 0;
        double rVertical = 0;
    };

    // One image format as the platform describes it. Any text may be empty
    // when the platform does not know it.
    struct SImageType
    {
        // In the user's language ("PNG image").
        gCString csDescription;
        gCString csMime;
        // The preferred file name extension, without a dot ("jpg").
        gCString csExtension;
        // Its other extensions, without dots ("jpeg", "jpe").
        std::vector<gCString> aOtherExtensions;
        // The Mac file type code; 0 when the format has none.
        uint32_t nMacType = 0;
    };

    virtual ~CImageCodecService();

    // Decodes the first picture of an image file held in memory into the
    // target. With a resolution record, fills it and sets *hasResolution to 1
    // when the picture carries both resolutions, else sets it to 0. Answers
    // 0, or 16 when the bytes are no picture the platform reads, the picture
    // is empty or the target refuses it.
    virtual long Decode(const void* data, uint64_t size, CDecodeTarget& target,
                        SResolution* resolution, int32_t* hasResolution) = 0;

    // Encodes the pixels (32 or 8 bits) as a file of the format with the
    // given MIME type ("image/png"). quality is 0 to 100 for the lossy
    // formats, negative for the format's default; for PNG it weighs speed
    // against size (100 fastest and largest, 0 smallest and slowest). Answers 0, or 16 when the
    // format is not written by the platform or encoding fails.
    virtual long Encode(const SPixels& pixels, const char* mimeType, int32_t quality,
                        const SResolution& resolution, CByteSink& sink) = 0;

    // Draws the pixels unscaled with their top-left corner at (x, y) into a
    // drawing context of the platform (the window's painter). 32-bit pixels
    // are taken as colours already weighted by alpha, 8-bit ones as grey;
    // other depths draw nothing. Answers 0, or 6 for no context or a depth it
    // cannot draw.
    virtual long DrawImage(void* context, const SPixels& pixels, int32_t x, int32_t y) = 0;

    // The formats Decode reads and Encode writes, in the platform's order.
    // A service that does not list its formats offers none.
    virtual std::vector<SImageType> ReadableTypes();
    virtual std::vector<SImageType> WritableTypes();

    // The MIME type, as ReadableTypes names it, of the image format whose
    // signature the bytes begin with; empty when they begin no format Decode
    // reads. The bytes may be only the start of a file. A service that does
    // not recognise formats recognises none.
    virtual gCString MimeTypeOf(const void* data, uint64_t size);

    // The size of the picture the bytes hold as its header declares it,
    // before anything is decoded or allocated; false when the bytes declare
    // none the service can tell ahead. The bytes may be only the start of a
    // file. A service that does not read headers tells none.
    virtual bool DeclaredSize(const void* data, uint64_t size, int32_t* width, int32_t* height);

    static CImageCodecService* Current();
    // Answers the service that was installed before.
    static CImageCodecService* Install(CImageCodecService* service);
};
