#pragma once
#include <atomic>

class gCStream;
class gCString;
class CImageBase;

// Writing an image by format name, as the streams' record writers call it.
// The image formats library derives its encoder from this and installs it at
// start-up; tests of the record writers install a recording one.
class CImageEncoderFace
{
public:
    // Quality in percent (JPEG only) and resolutions in dots per inch.
    struct CParamsForWriteImage
    {
        long m_nQuality = 85;
        long m_nHorizontalResolution = 72;
        long m_nVerticalResolution = 72;
    };

    virtual ~CImageEncoderFace() = default;

    // Writes the image encoded in the named format ("PNG") at the stream's
    // position and leaves the position after it; 0, 6 for an image held
    // run-length compressed, or the encoder's error.
    [[nodiscard]] virtual long WriteImage(gCStream& stream, CImageBase* image, const gCString& format,
                            const CParamsForWriteImage& params) = 0;

    // Through the installed encoder. Until one is installed every request
    // answers 10 (the function has not been written yet).
    [[nodiscard]] static long Write(gCStream& stream, CImageBase* image, const gCString& format,
                      const CParamsForWriteImage& params)
    {
        CImageEncoderFace* encoder = m_pEncoder.load(std::memory_order_acquire);
        return encoder ? encoder->WriteImage(stream, image, format, params) : 10;
    }

    // The encoder stays the caller's; null removes it.
    static void Install(CImageEncoderFace* encoder) { m_pEncoder.store(encoder, std::memory_order_release); }

    // {85, 72, 72}: what the record writers encode with.
    static inline const CParamsForWriteImage m_sDefaultParams{85, 72, 72};

private:
    static inline std::atomic<CImageEncoderFace*> m_pEncoder{nullptr};
};
