#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "CHeadlessImageCodecService.h"
#include "CImageBase.h"
#include "CImageEncoderFace.h"
#include "CScopedService.h"
#include "gCStream.h"
#include "gCString.h"

// An image format of the tests' own that the encoder face writes and the
// codec service reads back, so that a record holding an image can be
// written and read in one test without the platform's codecs:
//   "RAWI", int32 width, height, bits per pixel, then the rows unpadded.
// 32-bit pictures decode into 32-bit images, 8-bit ones (paper grains)
// into 8-bit images. Decoding anything else fails as an undecodable file does (16), as does
// a file cut short. While it lives it is the installed encoder and codec
// service; what was installed before comes back when it goes.
class CRawImageCodec : public CImageEncoderFace, public CHeadlessImageCodecService
{
public:
    static constexpr uint32_t kMagic = 0x49574152; // "RAWI" in little-endian bytes

    CRawImageCodec() : m_InstallCodec(this) { CImageEncoderFace::Install(this); }
    ~CRawImageCodec() override { CImageEncoderFace::Install(nullptr); }

    long WriteImage(gCStream& stream, CImageBase* image, const gCString& format,
                    const CParamsForWriteImage&) override
    {
        ++m_nWrites;
        m_csFormat = format;
        if (m_nFailWith)
            return m_nFailWith;
        void* p = nullptr;
        if (!image || image->Lock(p) != 0 || !p)
            return 6;
        const int32_t bytesPerRow = image->GetWidth() * image->GetBytesPerPixel();
        const int32_t rowBytes = image->GetLockedRowBytes();
        long r = stream.WriteUint32(kMagic);
        if (!r)
            r = stream.WriteInt32(image->GetWidth());
        if (!r)
            r = stream.WriteInt32(image->GetHeight());
        if (!r)
            r = stream.WriteInt32(image->GetBitsPerPixel());
        for (int32_t y = 0; !r && y < image->GetHeight(); ++y)
            r = stream.WriteBlock(static_cast<const uint8_t*>(p) + size_t(y) * size_t(rowBytes),
                                  bytesPerRow);
        (void)image->Unlock(); // an unlock has nothing to report
        return r;
    }

    long Decode(const void* data, uint64_t size, CDecodeTarget& target, SResolution*,
                int32_t* hasResolution) override
    {
        ++m_nDecodes;
        if (hasResolution)
            *hasResolution = 0;
        const auto* bytes = static_cast<const uint8_t*>(data);
        int32_t header[4];
        if (size < sizeof header)
            return 16;
        std::memcpy(header, bytes, sizeof header);
        const int32_t width = header[1], height = header[2], bits = header[3];
        if (uint32_t(header[0]) != kMagic || width <= 0 || height <= 0 || (bits != 32 && bits != 8))
            return 16;
        const uint64_t bytesPerRow = uint64_t(width) * uint64_t(bits / 8);
        if ((size - sizeof header) / bytesPerRow < uint64_t(height))
            return 16;
        SPixels pixels;
        if (!target.Prepare(width, height, pixels) || pixels.nBitsPerPixel != bits)
            return 16;
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(pixels.pPixels) + size_t(y) * size_t(pixels.nRowBytes),
                        bytes + sizeof header + size_t(y) * bytesPerRow, bytesPerRow);
        return 0;
    }

    // With m_fEncodesRaw set the codec service's own encoding writes this
    // format too, whatever format is asked for, so that pictures the image
    // dispatcher writes read back; otherwise it encodes as the headless
    // service does.
    long Encode(const SPixels& pixels, const char* mimeType, int32_t quality, const SResolution& resolution,
                CByteSink& sink) override
    {
        if (!m_fEncodesRaw)
            return CHeadlessImageCodecService::Encode(pixels, mimeType, quality, resolution, sink);
        ++m_nWrites;
        if (m_nFailWith)
            return m_nFailWith;
        const int32_t header[4] = {int32_t(kMagic), pixels.nWidth, pixels.nHeight, pixels.nBitsPerPixel};
        if (!sink.Put(header, sizeof header))
            return 16;
        const uint64_t bytesPerRow = uint64_t(pixels.nWidth) * uint64_t(pixels.nBitsPerPixel / 8);
        for (int32_t y = 0; y < pixels.nHeight; ++y)
            if (!sink.Put(static_cast<const uint8_t*>(pixels.pPixels) + size_t(y) * size_t(pixels.nRowBytes),
                          bytesPerRow))
                return 16;
        return 0;
    }

    bool m_fEncodesRaw = false;
    // Non-zero: every write fails with it, writing nothing.
    long m_nFailWith = 0;
    int m_nWrites = 0;
    int m_nDecodes = 0;
    gCString m_csFormat;

private:
    CScopedService<CImageCodecService> m_InstallCodec;
};
