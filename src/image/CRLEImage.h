#pragma once
#include <cstddef>
#include <cstdint>

#include "CImageBase.h"
#include "gCMemory.h"

// What the image classes that can trade their pixels for a run-length form
// share (CImage with CRLE, CImage8 with CRLE8): while compressed, an image
// has pixels but no pixel buffer, only its form in m_pRLE.
template <class TImage, class TRLE> class CRLEImage
{
public:
    static long IsCompressed(const TImage& image)
    {
        return image.m_pRLE && image.m_pRLE->m_fCompressed ? 1 : 0;
    }

    // Nothing (0) for a platform image, an image already compressed, one
    // under 9 pixels on a side or one whose run-length form would not be
    // below 80 % of its pixels; 5 when memory runs out (the pixels stay).
    static long Compress(TImage& image)
    {
        if (image.m_fPlatformImage || IsCompressed(image))
            return 0;
        delete image.m_pRLE;
        image.m_pRLE = new TRLE;
        if (!image.m_pRLE)
            return 5;
        long result = 0;
        if (image.m_pRLE->TestCompression(&image) <
            TRLE::Threshold(image.m_nWidth, image.m_nHeight))
        {
            result = image.m_pRLE->CreateFromImage(&image);
            if (result == 0 && image.m_pRLE->m_fCompressed)
            {
                image.CImageBase::DestroySurface();
                image.m_fHasPixels = 1;
                return 0;
            }
        }
        Forget(image);
        return result;
    }

    // Back to plain pixels; 5 when memory runs out, 16 when the run-length
    // form is damaged (the run-length form stays).
    static long Decompress(TImage& image)
    {
        if (image.m_fPlatformImage || !IsCompressed(image))
            return 0;
        if (!image.m_pRLE->IsSound())
            return 16;
        using Value = typename TRLE::Value;
        const int32_t width = image.m_nWidth, height = image.m_nHeight;
        const size_t bytes = size_t(height) * size_t(width) * sizeof(Value);
        auto* pixels = static_cast<Value*>(gCMemory::m_pAllocProc(bytes));
        if (!pixels)
            return 5;
        if (image.m_pPixels)
            gCMemory::m_pFreeProc(image.m_pPixels);
        image.m_pPixels = reinterpret_cast<unsigned char*>(pixels);
        TRLE& rle = *image.m_pRLE;
        for (int32_t y = 0; y < height; ++y)
            rle.ReadRow(y, pixels + size_t(y) * size_t(width));
        Forget(image);
        image.m_fHasPixels = 1;
        return 0;
    }

    // Drops the run-length form.
    static void Forget(TImage& image)
    {
        delete image.m_pRLE;
        image.m_pRLE = nullptr;
    }
};
