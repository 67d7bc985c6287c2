#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "CClipboardService.h"
#include "CImageCodecService.h"

class gCString;

// Text and single images exchanged with the system clipboard through the
// clipboard service (CClipboardService). Whatever is copied replaces the
// clipboard's item.
//
// Text goes out twice: as the string's UTF-16 code units (little-endian, no
// terminator, no byte-order mark) under "text/plain;charset=utf-16", so that
// a paste here gets exactly the units back, and as UTF-8 under "text/plain"
// for every other program. Text comes in from the first flavour in the
// item's order that is text and has bytes, each read in its own encoding.
//
// Images go out as PNG and come in from a PDF document's first page when the
// platform reads PDF, or else from the first of TIFF, PNG and JPEG whose data
// can be had. Pixels are 32-bit words, alpha in the top byte, then red,
// green, blue, colours not multiplied by alpha.
//
// Main thread only.
class CPasteboard
{
public:
    // How a flavour's bytes are read as text.
    enum ETextEncoding
    {
        kNotText = 0,
        kUTF16, // code units in the machine's (little-endian) order
        kUTF8,
        kLatin1
    };

    // The encoding of a flavour named by MIME type or X11 target name:
    // "text/plain" with a charset of UTF-16 (or UTF-16LE), UTF-8, US-ASCII
    // or ISO-8859-1 (none means UTF-8), and UTF8_STRING and STRING. MIME
    // names and charsets are compared without regard to case, parameters
    // may be spaced and quoted. Anything else is not text.
    static ETextEncoding TextEncodingOf(const std::string& type);

    // 0, or 2 when nothing was exchanged. An empty string is copied as empty
    // flavours.
    static long CopyText(const gCString& text);
    // The flavours CopyText puts: UTF-16 units, then UTF-8.
    static std::vector<CClipboardService::SFlavour> TextFlavours(const gCString& text);
    // Sets the text from one flavour's bytes in their encoding: UTF-16 up to
    // the first 0 unit and the last whole unit, 8-bit text up to the first
    // 0 byte in composed normal form. 0, or 5 when there is no memory for
    // the text (the string then unchanged).
    [[nodiscard]] static long DecodeText(ETextEncoding encoding, const std::vector<uint8_t>& bytes,
                                         gCString& text);
    // Replaces the text with the clipboard's first text: UTF-16 up to its
    // first 0 unit and its last whole unit (one byte alone gives an empty
    // text); 8-bit text up to its first 0 byte, in composed normal form. 0;
    // 2 when the clipboard cannot be reached or holds no text with bytes, 5
    // when there is no memory for the text; the string then unchanged.
    static long PasteText(gCString& text);

    // 0; 2 when the pixels are not 32-bit pixels of a non-empty image, or
    // when the PNG cannot be made or put on the clipboard.
    static long CopyImage(const CImageCodecService::SPixels& pixels);
    // Sizes and fills the target's pixels from the clipboard. 0; 2 when the
    // clipboard cannot be reached or holds no image; otherwise the error of
    // the image decoder (16).
    static long PasteImage(CImageCodecService::CDecodeTarget& target);

    // A pixel with colours multiplied by alpha made straight: for alpha 1
    // to 254 each colour becomes c × 255 / a (integer division, at most
    // 255); alpha 0 and 255 leave the pixel as it is.
    static uint32_t Unpremultiply(uint32_t pixel);

    static constexpr const char* kUTF16Type = "text/plain;charset=utf-16";
    static constexpr const char* kUTF8Type = "text/plain";
    static constexpr const char* kPDFType = "application/pdf";
    static constexpr const char* kPNGType = "image/png";
    // Pictures put on the clipboard are read once and thrown away: encoding
    // speed matters more than size (about four times faster than the
    // default for a quarter more bytes).
    static constexpr int32_t kPNGQuality = 80;
};
