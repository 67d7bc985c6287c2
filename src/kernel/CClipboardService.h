#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "CImageCodecService.h"

// The platform's clipboard: one item offered in several flavours, each named
// by its MIME type ("text/plain", "image/png") and carried as bytes. Current()
// never answers null: until a platform service is installed it is a built-in
// headless one (CHeadlessClipboardService) that keeps its item in memory. The
// installed service must outlive its use; Install(nullptr) goes back to the
// built-in one. Main thread only.
class CClipboardService
{
public:
    struct SFlavour
    {
        std::string sType;
        std::vector<uint8_t> aBytes;
    };

    virtual ~CClipboardService();

    // Clears the clipboard and puts one item with these flavours, in this
    // order. 0, or 2 when the clipboard cannot be reached or refuses them.
    virtual long Put(const std::vector<SFlavour>& flavours) = 0;
    // Replaces `types` with the flavours the clipboard offers, in its order
    // (none when it is empty). 0, or 2 when it cannot be reached.
    virtual long Types(std::vector<std::string>& types) = 0;
    // Replaces `bytes` with one flavour's data. 0; 2 when the clipboard
    // cannot be reached or the data cannot be had; 5 when there is no memory
    // for the data.
    virtual long Data(const std::string& type, std::vector<uint8_t>& bytes) = 0;
    // Draws the first page of a PDF document at the size of its media box,
    // one pixel a point, each side rounded half away from zero, into the
    // 32-bit pixels that the target gives for that size: colours multiplied
    // by alpha, the page's unpainted parts transparent. 0; 10 when the
    // platform reads no PDF; 16 when the document cannot be read, has no
    // page, or the target refuses it.
    virtual long RenderPDFPage(const void* data, uint64_t size,
                               CImageCodecService::CDecodeTarget& target) = 0;

    // A one-page PDF document whose page is the picture's size in points,
    // without margins, showing the 32-bit pixels (colours already multiplied
    // by alpha). 0; 10 when the platform writes no PDF (the base); 16 when
    // the document cannot be made.
    virtual long WritePDFPage(const CImageCodecService::SPixels& pixels, std::vector<uint8_t>& pdf);

    static CClipboardService* Current();
    // Answers the service that was installed before.
    static CClipboardService* Install(CClipboardService* service);
};
