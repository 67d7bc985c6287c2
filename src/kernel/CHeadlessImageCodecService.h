#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "CImageCodecService.h"

// Image services without a platform: every request is recorded so that tests
// can inspect it. Decoding answers one scripted picture, for any bytes, or 16
// while none is set; encoding records the request and writes the scripted
// bytes (16 while none are set); drawing records what would have been drawn.
// The lists of readable and writable formats are whatever was set (none at
// first), and so is the format any bytes are recognised as (none at first).
class CHeadlessImageCodecService : public CImageCodecService
{
public:
    struct SDraw
    {
        void* pContext;
        const void* pPixels;
        int32_t nWidth, nHeight, nRowBytes, nBitsPerPixel;
        int32_t nX, nY;
    };
    struct SEncode
    {
        std::string sMimeType;
        int32_t nQuality;
        SResolution resolution;
        int32_t nWidth, nHeight, nBitsPerPixel;
    };

    long Decode(const void* data, uint64_t size, CDecodeTarget& target, SResolution* resolution,
                int32_t* hasResolution) override;
    long Encode(const SPixels& pixels, const char* mimeType, int32_t quality,
                const SResolution& resolution, CByteSink& sink) override;
    long DrawImage(void* context, const SPixels& pixels, int32_t x, int32_t y) override;
    std::vector<SImageType> ReadableTypes() override;
    std::vector<SImageType> WritableTypes() override;
    gCString MimeTypeOf(const void* data, uint64_t size) override;
    // For any bytes but none: the size set by SetDeclaredSize, else the
    // scripted picture's; none without either.
    bool DeclaredSize(const void* data, uint64_t size, int32_t* width, int32_t* height) override;

    // The picture every decoding gives: 32-bit straight colours, row by row.
    // 8-bit targets get the grey (blue + green + red) / 3, 16-bit ones that
    // grey × 257.
    void SetPicture(int32_t width, int32_t height, std::vector<uint32_t> pixels);
    void ClearPicture();
    void SetEncodedBytes(std::vector<uint8_t> bytes);
    void SetImageTypes(std::vector<SImageType> readable, std::vector<SImageType> writable);
    // What MimeTypeOf answers for any bytes but none; empty: nothing is
    // recognised.
    void SetRecognisedMimeType(const gCString& mime);
    // What a header declares, whatever picture decoding gives; 0, 0: the
    // picture's own size again.
    void SetDeclaredSize(int32_t width, int32_t height);

    std::vector<SDraw> Draws() const;
    std::vector<SEncode> Encodes() const;
    void Clear();

private:
    mutable std::mutex m_Mutex;
    bool m_fHasPicture = false;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    std::vector<uint32_t> m_aPicture;
    bool m_fHasBytes = false;
    std::vector<uint8_t> m_aBytes;
    std::vector<SDraw> m_aDraws;
    std::vector<SEncode> m_aEncodes;
    std::vector<SImageType> m_aReadable;
    std::vector<SImageType> m_aWritable;
    gCString m_csRecognised;
    int32_t m_nDeclaredWidth = 0;
    int32_t m_nDeclaredHeight = 0;
};
